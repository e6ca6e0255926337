// "Program settings": preview size of the style editor, coordinate format,
// interface language, quick help and colour scheme, edited on local copies.
#include "app/app.h"
#include "core/core.h"
#include "app/requester_layouts.h"
#include "toolkit/toolkit.h"

namespace {

// Builds the gadgets of a layout table at the requester's corner.
void AddLayoutGadgets(GadgetList* G, const LayoutEntry* table, int count, int L, int T,
                      const int* cycleValues) {
  // Advances only on a cycle entry, so cycleValues needs one value for each LayoutCycle in table
  // order: the third cycle takes cycleValues[2], whatever labels or buttons stand between.
  int cycle = 0;
  for (int i = 0; i < count; i++) {
    const LayoutEntry& e = table[i];
    switch (e.kind) {
      case LayoutLabel: case LayoutGreyLabel: case LayoutLargeLabel:
        // A label gets only its place here; DrawLayoutLabels draws the text later and finds the
        // place by the same id.
        AddLabel(G, L + e.x, T + e.y, e.w, e.h, GadgetFlagAlignLeft, e.id);
        break;
      case LayoutCycle:
        AddCycle(G, L + e.x, T + e.y, e.w, e.id, cycleValues[cycle++], e.choices, nullptr);
        MakeCycleImages(G, e.id, GetUiText(e.textId), e.choices);
        break;
      case LayoutToggle:
        AddToggleButton(G, L + e.x, T + e.y, e.w, e.h, e.id, 0, nullptr);
        // For a toggle, `choices` is the id of a second text, not a number handed on as for a
        // cycle.
        MakeOnOffSwitchImages(G, e.id, GetUiText(e.textId), GetUiText(e.choices), 0, 32);
        break;
      case LayoutButton:
        AddImageButton(G, L + e.x, T + e.y, e.w, e.h, e.id, nullptr, nullptr, nullptr, nullptr);
        MakeTextButtonImages(G, e.id, GetUiText(e.textId));
        break;
    }
    SetGadgetState(G, e.id, GadgetShown);
  }
}

void DrawLayoutLabels(GadgetList* G, const LayoutEntry* table, int count) {
  // GuiFont is global, so its colour is put back at the end; the grey and large fonts are drawn in
  // the colour they already have.
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  for (int i = 0; i < count; i++) {
    const LayoutEntry& e = table[i];
    if (e.kind == LayoutLabel) DrawGadgetText(MainWindow, G, e.id, GetUiText(e.textId), &GuiFont);
    else if (e.kind == LayoutGreyLabel) DrawGadgetText(MainWindow, G, e.id, GetUiText(e.textId), &GuiFontGrey);
    else if (e.kind == LayoutLargeLabel) DrawGadgetText(MainWindow, G, e.id, GetUiText(e.textId), &GuiFontLarge);
  }
  SetFontColor(&GuiFont, saved);
}

// Mirrors the picture calls of AddLayoutGadgets: a kind that makes pictures there needs its branch
// here. Labels have none to free.
void FreeLayoutPictures(GadgetList* G, const LayoutEntry* table, int count) {
  for (int i = 0; i < count; i++) {
    const LayoutEntry& e = table[i];
    if (e.kind == LayoutCycle) FreeCycleImages(G, e.id);
    else if (e.kind == LayoutToggle) FreeToggleImages(G, e.id);
    else if (e.kind == LayoutButton) FreeButtonImages(G, e.id);
  }
}

}  // namespace

// Returns 0 when accepted, 2 when accepted with another language, 1 when left by gadget 101, and
// -1 when it could not open or the event loop ended it. Only the accepted cases write to
// `settings`.
int ProgramSettingsRequester(ProgramSettings* settings, int /*ignored*/, int clientWidth, int clientHeight) {
  if (!MainWindow || !settings) return -1;
  SaveAndDimMapArea();
  int showQuickHelp = settings->showQuickHelp;
  int imageFormat = settings->imageFormat, quality = settings->quality;
  int language = settings->language, coordinateFormat = settings->coordinateFormat;
  int previewSize = settings->editorPreviewSize, theme = settings->uiTheme;
  int L = RequesterLeft(clientWidth, kSettingsWidth), T = RequesterTop(clientHeight, kSettingsHeight);
  GadgetList* G = NewGadgetList(50);
  if (!G) {
    ShowButtonInitFailure();
    RestoreMapArea();
    return -1;
  }
  constexpr int n = int(sizeof kSettingsLayout / sizeof kSettingsLayout[0]);
  // Values out of range (a damaged settings file) show the first choice.
  auto inRange = [](int v, int count) { return v >= 0 && v < count ? v : 0; };
  // Must follow the order of the cycles in kSettingsLayout, since AddLayoutGadgets hands the
  // values out by position. A stored coordinate format of 3 becomes 0, as three choices allow 0 to
  // 2.
  const int cycles[4] = {inRange(previewSize, 3), inRange(coordinateFormat, 3), inRange(language, 5),
                         inRange(theme, 2)};
  AddLayoutGadgets(G, kSettingsLayout, n, L, T, cycles);
  GadgetById(G, 108)->selected = showQuickHelp ? 1 : 0;
  // Drawn back to front: the frame, the panels on it, then labels and gadgets on the panels.
  DrawRequesterFrame(L, T, kSettingsWidth, kSettingsHeight);
  for (const auto& p : kSettingsPanels) DrawRequesterPanel(L + p[0], T + p[1], p[2], p[3]);
  DrawLayoutLabels(G, kSettingsLayout, n);
  ShowRequesterGadgets(G);

  // -2 means still open; it is no return value, so each way out of the loop sets another.
  int result = -2;
  GadgetEvent ev;
  while (result == -2) {
    const int next = NextRequesterEvent(G, ev);
    if (next < 0) { result = -1; break; }
    if (next == 0) continue;
    // ev.gadget is an index into the list; the layout's ids have to be looked up through it.
    int id = G->gadgets[ev.gadget].id;
    // Cycles are read on the press, the switch and the two closing buttons on the release.
    if (ev.kind == EventLeftDown) {
      if (id == 110) previewSize = GetCycleValue(G, 110);
      else if (id == 116) coordinateFormat = GetCycleValue(G, 116);
      else if (id == 115) language = GetCycleValue(G, 115);
      else if (id == 117) theme = GetCycleValue(G, 117);
    } else if (ev.kind == EventLeftUp) {
      if (id == 108) showQuickHelp = GetGadgetSelected(G, 108);
      else if (id == 100) result = 0;
      else if (id == 101) result = 1;
    }
  }
  if (result == 0) {
    settings->showQuickHelp = showQuickHelp;
    settings->imageFormat = uint16_t(imageFormat);
    settings->quality = quality;
    settings->coordinateFormat = coordinateFormat;
    settings->editorPreviewSize = uint16_t(previewSize);
    // Compared before the store, while `settings` still holds the old theme; the message appears
    // over the open requester.
    if (theme != settings->uiTheme) {
      ShowMessageRequester(GetUiText(15), 9, clientWidth, clientHeight);
      settings->uiTheme = theme;
    }
    // Has to precede the assignment below, or the change could not be seen and 2 would not be
    // returned.
    if (language != settings->language) result = 2;
    settings->language = language;
  }
  // The pictures go first, because they are found through the gadget list that is freed next.
  FreeLayoutPictures(G, kSettingsLayout, n);
  FreeGadgetList(G);
  RestoreMapArea();
  MarkMainWindowForRedraw();
  return result;
}
