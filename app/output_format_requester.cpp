// "Output format": the image format of one map, the merge option and formats
// of a map in pieces, or the storage and format of tiles, with the
// compression quality, edited on local copies of the program settings.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "core/core.h"
#include "app/requester_layouts.h"
#include "platform/platform.h"
#include "toolkit/toolkit.h"

namespace {

// Lets the user edit the output format in a modal requester whose rows depend on the map mode. The
// settings are copied into O, the events change O and the gadgets, and only the OK button writes
// the values back. Each change of format or merging goes through ApplyQualityEnable, which
// switches the quality controls on or off. The quality has three controls, a wheel, two arrows and
// a text field, which SetQuality and SetQualityText keep in step. The gadget list in O is valid
// only while the requester is open.
struct OutputState {
  int mode = 0;
  int quality = 80, mbtiles = 0, merge = 0, tifJpeg = 0, format = 0;
  int left = 0, top = 0;
  GadgetList* list = nullptr;
};
// One shared copy, because the wheel's callback receives only a list, an id and a value. It is
// reset at each opening, so two of these requesters cannot be open at once.
OutputState O;
// The text field edits this buffer directly: 31 characters and the closing zero.
char16_t QualityText[32];

// "%d%%" of the localised text with the value put in.
void FormatQuality(int value) {
  // Expanded by hand because the text is UTF-16. "%d" becomes the number and "%%" a single sign,
  // so the fallback pattern with 80 gives "80%". A percent sign followed by something else is
  // copied as it stands.
  std::u16string pattern = GetUiText(50);
  if (pattern.empty()) pattern = u"%d%%";
  std::u16string out;
  std::u16string number;
  for (char c : std::to_string(value)) number += char16_t(c);
  for (size_t i = 0; i < pattern.size(); i++) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'd') { out += number; i++; }
    else if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'%') { out += u'%'; i++; }
    else out += pattern[i];
  }
  // Cut to 31 so that a long translation still leaves room for the zero.
  out.resize(std::min<size_t>(out.size(), 31));
  std::copy(out.begin(), out.end(), QualityText);
  QualityText[out.size()] = 0;
}

// Whether the chosen format has a quality. Mode 2 picks from the tile format list, which numbers
// its entries differently, so it has its own test. While merging, only the TIF compression counts
// and the image format is ignored.
bool QualityUsed() {
  switch (O.mode) {
    case 0: return O.format == 1 || O.format == 6;
    case 1: return O.merge ? O.tifJpeg == 1 : (O.format == 1 || O.format == 6);
    default: return O.format == 0 || O.format == 3 || O.format == 4;
  }
}

void ApplyQualityEnable() {
  int disabled = QualityUsed() ? 0 : 1;
  // The wheel, both arrows and the text field, so that none of them can change a value the format
  // does not use.
  for (int id : {105, 106, 107, 110}) SetGadgetDisabled(O.list, id, disabled);
}

void DrawQualityField() {
  int i = FindGadget(O.list, 110);
  if (i >= 0) DrawTextFieldContent(MainWindow, O.list, i, &GuiFont);
}

// The way in for the arrows and for typed text: it moves the wheel as well as rewriting the field.
// SetQualityText is the way in from the wheel, which does not need moving.
void SetQuality(int value) {
  O.quality = std::clamp(value, 1, 100);
  SetWheelValue(O.list, 105, O.quality);
  FormatQuality(O.quality);
  DrawQualityField();
}

void DrawLabels() {
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  auto text = [](int id, int textId, ToolkitFont* font) {
    // A label missing in this mode gives null, and a hidden one is skipped. Without the state
    // test, 1102 and 1106 would be written over each other, as they share one place.
    Gadget* g = GadgetById(O.list, id);
    if (g && g->state == GadgetShown) DrawGadgetText(MainWindow, O.list, id, GetUiText(textId), font);
  };
  text(102, 85, &GuiFontLarge);
  text(1100, 82, &GuiFont);
  text(1107, 74, &GuiFont);
  text(1101, 83, &GuiFontGrey);
  text(1102, 69, &GuiFontGrey);
  text(1105, 72, &GuiFontGrey);
  text(1106, 75, &GuiFontGrey);
  // The caption of the quality row changes with merging, so labels must be redrawn after the
  // switch.
  text(1103, (O.mode == 1 && O.merge) ? 78 : 77, &GuiFontGrey);
  SetFontColor(&GuiFont, saved);
}

// Mode 1: the lower panel shows either the image format or the TIF compression.
void ShowMergeChoice() {
  // Each cycle and its label share a place with the other pair, so exactly one pair is shown. This
  // sets states only; the caller repaints.
  SetGadgetState(O.list, 104, O.merge ? GadgetHidden : GadgetShown);
  SetGadgetState(O.list, 1102, O.merge ? GadgetHidden : GadgetShown);
  SetGadgetState(O.list, 109, O.merge ? GadgetShown : GadgetHidden);
  SetGadgetState(O.list, 1106, O.merge ? GadgetShown : GadgetHidden);
}

void AddCycleWithImages(int x, int y, int id, int value, int textId, int count) {
  // A stored value outside the list opens on the nearest entry: 9 in a list of 7 shows entry 6.
  AddCycle(O.list, O.left + x, O.top + y, 239, id, std::clamp(value, 0, count - 1), count, nullptr);
  MakeCycleImages(O.list, id, GetUiText(textId), count);
}

}  // namespace

// Called by the value wheel as it turns. The field is redrawn only for the list that is open now.
void SetQualityText(GadgetList* list, int /*id*/, int value) {
  O.quality = std::clamp(value, 1, 100);
  FormatQuality(O.quality);
  if (list == O.list) DrawQualityField();
}

// Returns 0 for OK, 1 for cancel and -1 when it could not open or the program is quitting. The
// settings change only with 0.
int OutputFormatRequester(ProgramSettings* settings, int /*ignored*/, int clientWidth, int clientHeight) {
  if (!MainWindow || !settings) return -1;
  SaveAndDimMapArea();
  O = OutputState{};
  // The mode picks a row of the geometry table, so it is held to 0..2 first.
  O.mode = std::clamp(MapStyle.mapMode, 0, 2);
  const OutputModeGeometry geo = kOutputModeGeometry[O.mode];
  O.left = RequesterLeft(clientWidth, kOutputWidth);
  O.top = RequesterTop(clientHeight, geo.height);
  O.list = NewGadgetList(50);
  if (!O.list) {
    ShowButtonInitFailure();
    RestoreMapArea();
    return -1;
  }
  GadgetList* G = O.list;
  const int L = O.left, T = O.top, q = geo.qualityY, b = geo.buttonY;
  O.quality = std::clamp(settings->quality, 1, 100);
  O.mbtiles = settings->tilesAsMbtiles;
  O.merge = settings->geotiffPieces ? 1 : 0;
  O.tifJpeg = settings->geotiffJpeg ? 1 : 0;
  // Tiles keep their format in a setting of their own, so changing it leaves the image format of
  // the other modes alone.
  O.format = O.mode == 2 ? settings->tileFormat : settings->imageFormat;

  AddLabel(G, L + 20, T + 8, 262, 26, GadgetFlagAlignLeft, 102);
  if (O.mode == 0) {
    AddLabel(G, L + 20, T + 45, 262, 19, GadgetFlagAlignLeft, 1100);
    AddLabel(G, L + 20, T + 67, 170, 23, GadgetFlagAlignLeft, 1102);
    AddCycleWithImages(200, 67, 104, O.format, 70, 7);
  } else if (O.mode == 1) {
    AddLabel(G, L + 20, T + 45, 262, 19, GadgetFlagAlignLeft, 1107);
    AddLabel(G, L + 20, T + 67, 170, 23, GadgetFlagAlignLeft, 1105);
    AddToggleButton(G, L + 200, T + 67, 239, 24, 108, O.merge, nullptr);
    MakeOnOffSwitchImages(G, 108, GetUiText(34), GetUiText(33), 0, 32);
    AddLabel(G, L + 20, T + 101, 262, 19, GadgetFlagAlignLeft, 1100);
    AddLabel(G, L + 20, T + 123, 170, 23, GadgetFlagAlignLeft, 1102);
    AddLabel(G, L + 20, T + 123, 170, 23, GadgetFlagAlignLeft, 1106);
    AddCycleWithImages(200, 123, 104, O.format == 5 ? 5 : O.format, 70, 7);
    AddCycleWithImages(200, 123, 109, O.tifJpeg, 76, 2);
  } else {
    AddLabel(G, L + 20, T + 45, 262, 19, GadgetFlagAlignLeft, 1100);
    AddLabel(G, L + 20, T + 67, 170, 23, GadgetFlagAlignLeft, 1101);
    AddCycleWithImages(200, 67, 103, O.mbtiles, 84, 2);
    AddLabel(G, L + 20, T + 95, 170, 23, GadgetFlagAlignLeft, 1102);
    AddCycleWithImages(200, 95, 104, O.format, 71, 5);
  }
  AddLabel(G, L + 20, T + q, 170, 23, GadgetFlagAlignLeft, 1103);
  AddValueWheel(G, L + 218, T + q, 105, 1, 100, O.quality, SetQualityText);
  AddImageButton(G, L + 200, T + q, 18, 24, 106, SkinStepArrowPieces[0][0], SkinStepArrowPieces[0][1],
                 SkinStepArrowPieces[0][2], nullptr);
  AddImageButton(G, L + 298, T + q, 18, 24, 107, SkinStepArrowPieces[1][0], SkinStepArrowPieces[1][1],
                 SkinStepArrowPieces[1][2], nullptr);
  // Fills the buffer before the text field is made from it.
  FormatQuality(O.quality);
  AddTextField(G, L + 324, T + q + 6, 114, GadgetFlagIntegerInput | GadgetFlagAlignLeft, 110, QualityText, 31,
               Rgb3(SkinTrackFillPixel));
  AddImageButton(G, L + 252, T + b, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, L + 346, T + b, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(G, 100, GetUiText(27));
  MakeTextButtonImages(G, 101, GetUiText(28));
  // Everything is shown first and ShowMergeChoice then hides one pair. The other way round, this
  // loop would bring the hidden pair back.
  for (int i = 0; i < G->count; i++) G->gadgets[i].state = GadgetShown;
  if (O.mode == 1) ShowMergeChoice();
  ApplyQualityEnable();

  DrawRequesterFrame(L, T, kOutputWidth, geo.height);
  if (O.mode == 0) DrawRequesterPanel(L + 10, T + 41, 438, 80);
  else if (O.mode == 1) { DrawRequesterPanel(L + 10, T + 41, 438, 52); DrawRequesterPanel(L + 10, T + 97, 438, 80); }
  else DrawRequesterPanel(L + 10, T + 41, 438, 108);
  DrawRequesterPanel(L + 245, T + b - 4, 203, 32);
  DrawLabels();
  ShowRequesterGadgets(G);

  int result = -2;
  GadgetEvent ev;
  while (result == -2) {
    const int next = NextRequesterEvent(G, ev);
    if (next < 0) { result = -1; break; }
    if (next == 0) continue;
    const Gadget& g = G->gadgets[ev.gadget];
    int id = g.id;
    // Cycles are read when the button goes down, the other gadgets when it is released.
    if (ev.kind == EventLeftDown && g.type == GadgetCycle) {
      if (id == 103) O.mbtiles = GetCycleValue(G, 103);
      else if (id == 104) O.format = GetCycleValue(G, 104);
      else if (id == 109) O.tifJpeg = GetCycleValue(G, 109);
      ApplyQualityEnable();
    } else if (ev.kind == EventLeftUp) {
      if (id == 108) {
        O.merge = GetGadgetSelected(G, 108);
        // The order matters: the fresh panel covers the old controls, then the states and the
        // enabling are set, and only then are labels and gadgets drawn on top.
        DrawRequesterPanel(L + 10, T + 97, 438, 80);
        ShowMergeChoice();
        ApplyQualityEnable();
        DrawLabels();
        for (int k = 0; k < G->count; k++) {
          const Gadget& h = G->gadgets[k];
          // The panel just painted runs from T + 97 for 80 pixels, so the gadgets starting within
          // it must be drawn again. Labels are left out because DrawLabels has done them.
          if (h.y >= T + 97 && h.y < T + 177 && h.type != GadgetLabel) DrawGadget(MainWindow, G, k);
        }
      } else if (id == 106) {
        // At 1 the arrow does nothing, which saves a needless redraw; the other arrow stops at 100
        // in the same way.
        if (O.quality >= 2) SetQuality(O.quality - 1);
      } else if (id == 107) {
        if (O.quality <= 99) SetQuality(O.quality + 1);
      } else if (id == 110) {
        // The leading whole number, saturating (atoi's overflow made 1 of
        // a long digit run), held to 1..100.
        SetQuality(std::clamp(ReadTypedInteger(QualityText), 1, 100));
      } else if (id == 100) {
        result = 0;
      } else if (id == 101) {
        result = 1;
      }
    }
  }
  // Cancel and quit skip this, so the edits in O are simply dropped.
  if (result == 0) {
    if (O.mode == 0) {
      settings->imageFormat = uint16_t(O.format);
    } else if (O.mode == 1) {
      settings->geotiffJpeg = uint16_t(O.tifJpeg);
      settings->geotiffPieces = uint16_t(O.merge);
      // Merging stores format 5 in place of the one chosen in cycle 104.
      settings->imageFormat = uint16_t(O.merge ? 5 : O.format);
    } else {
      settings->tileFormat = uint16_t(O.format);
    }
    // Stored in each mode. In modes 0 and 1 there is no storage cycle, so the value read at
    // opening goes back. The quality is kept even if the chosen format does not use it.
    settings->quality = O.quality;
    settings->tilesAsMbtiles = uint16_t(O.mbtiles);
  }
  FreeButtonImages(G, 100);
  FreeButtonImages(G, 101);
  // Pictures are freed by gadget id, so this comes before the list is freed, and gadgets that
  // belong to one mode are freed only in that mode.
  if (GadgetById(G, 104)) FreeCycleImages(G, 104);
  if (O.mode == 1) { FreeToggleImages(G, 108); FreeCycleImages(G, 109); }
  if (O.mode == 2) FreeCycleImages(G, 103);
  FreeGadgetList(G);
  // Leaves no pointer to the freed list in the shared state.
  O.list = nullptr;
  RestoreMapArea();
  MarkMainWindowForRedraw();
  return result;
}
