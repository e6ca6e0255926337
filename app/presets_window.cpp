// The presets window: pick a colour scheme by name and its three previews,
// add one from any preset or project file, and apply it to the project. The
// project keeps its own geometry (size, area, mode, zoom, tiles, projection).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "toolkit/toolkit.h"

// Runs a modal window in which a preset is chosen from a list around a fixed middle row and seen
// in one of three preview pictures. SelectPreset is the centre: scroller, arrows and clicks on
// rows lead to it, and it moves the scroller, redraws the list and loads the preset. OK copies the
// loaded style over MapStyle, and the closing step then puts the project's geometry back.
// PresetSelected and W are shared by the drawing functions and the scroller callback, so W must be
// filled in before they run. This index outlives the window, so the next opening starts with the
// same picture.
int PresetPreviewIndex = 0;

namespace {

// What the project keeps when a preset replaces its style. A new field has to be added here, in
// TakeGeometry and in PutGeometry, or the preset's value would win.
struct Geometry {
  int32_t imageWidth, imageHeight;
  double west, north, east, south;
  int32_t mapMode, pieceSizeIndex, zoomLevel, tileSize, projection;
};

Geometry TakeGeometry(const MapStyleRecord& s) {
  // Filled by position, so the order must follow the struct: west, north, east, south.
  return {s.imageWidth, s.imageHeight, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth,
          s.mapMode,    s.pieceSizeIndex, s.zoomLevel, s.tileSize, s.projection};
}

void PutGeometry(MapStyleRecord& s, const Geometry& g) {
  s.imageWidth = g.imageWidth; s.imageHeight = g.imageHeight;
  s.areaWest = g.west; s.areaNorth = g.north; s.areaEast = g.east; s.areaSouth = g.south;
  s.mapMode = g.mapMode; s.pieceSizeIndex = g.pieceSizeIndex; s.zoomLevel = g.zoomLevel;
  s.tileSize = g.tileSize; s.projection = g.projection;
}

struct PresetsLayout {
  int rows = 1, edge = 24, left = 0, top = 0;
  GadgetList* list = nullptr;
};
// Global because OnPresetScroll takes no arguments. The list pointer is null while no window is
// open.
PresetsLayout W;
// The caller's record as it was at opening, copied back on cancel.
MapStyleRecord CancelCopy;

void FillPanel(int x, int y, int w, int h) {
  FillRectangle(MainWindow, x, y, w, h, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
}

}  // namespace

int PresetRowsFor(int clientWidth, int clientHeight) {
  // Rows are 24 pixels high, and the rest of the window needs 475 by 138. A client area of 1024 x
  // 768 gives min(549, 630) / 24 = 22, made 21 because an odd count has a true middle row. A tiny
  // area still gets one row. The preview square is as high as the list, so this also sets its
  // size.
  int q = std::min(clientWidth - 475, clientHeight - 138) / 24;
  if (q % 2 == 0) q--;
  return std::max(q, 1);
}

namespace {

// A preset's name as the list shows it: without its ".prs".
std::u16string PresetDisplayName(int index) {
  // The length is bounded by the size of the name's slot.
  std::u16string name(PresetNames[index], U16Length(PresetNames[index], kPresetNameUnits));
  // A name that is nothing but ".prs" is left alone, so the row is not blank. The ending is
  // compared in lower case on a copy, so the name keeps its own capitals.
  if (name.size() > 4) {
    std::u16string tail = name.substr(name.size() - 4);
    for (char16_t& c : tail) c = char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c);
    if (tail == u".prs") name.resize(name.size() - 4);
  }
  return name;
}

// A preview that could be neither decoded nor rendered: a plain panel with
// the preset's name and "No preview", never a blank picture or the last
// preset's.
void ShowPresetPlaceholder(int x, int y) {
  const int s = W.edge;
  FillRectangle(MainWindow, x, y, s, s, 72, 72, 72);
  FillRectangle(MainWindow, x + 8, y + 8, s - 16, s - 16, 96, 96, 96);
  // Both fonts are shared, so their colours are saved here and restored at the end.
  const uint32_t saved = GetFontColor(&GuiFont), savedLarge = GetFontColor(&GuiFontLarge);
  SetFontColor(&GuiFont, 0xE8E8E8);
  SetFontColor(&GuiFontLarge, 0xFFFFFF);
  if (PresetSelected >= 0 && PresetSelected < PresetCount) {
    const std::u16string name = PresetDisplayName(PresetSelected);
    // Centred, but never closer than 8 pixels to the left edge: 100 pixels of text in a square of
    // 504 start at 202.
    DrawFontText(MainWindow, name.c_str(), &GuiFontLarge,
                 x + std::max(8, (s - MeasureText(name.c_str(), &GuiFontLarge)) / 2), y + s / 2 - 28);
  }
  const char16_t* none = GetUiText(483);  // "No preview"
  DrawFontText(MainWindow, none, &GuiFont, x + std::max(8, (s - MeasureText(none, &GuiFont)) / 2),
               y + s / 2 + 6);
  SetFontColor(&GuiFont, saved);
  SetFontColor(&GuiFontLarge, savedLarge);
  InvalidateArea(MainWindow, x, y, s, s);
}

}  // namespace

void ShowPresetPreview() {
  if (!MainWindow) return;
  const int entry = std::clamp(PresetPreviewIndex, 0, 2);
  const uint8_t* picture = PresetPreviewImages[entry];
  int x = W.left + 14, y = W.top + 67;
  // The buffers are allocated at opening, so a pointer alone does not prove there is a picture;
  // the ready flag does.
  if (!picture || !PresetPreviewReady[entry]) {
    ShowPresetPlaceholder(x, y);
    return;
  }
  // At its stored size the picture is copied straight, otherwise it is scaled to the square.
  if (W.edge == kPresetPreviewEdge)
    BlitImage(MainWindow, const_cast<uint8_t*>(picture), x, y, W.edge, W.edge, BlitRgb24, nullptr);
  else
    DrawScaledSquareImage(MainWindow, picture, x, y, W.edge, W.edge);
}

// The selected preset always sits in the middle row, highlighted.
void DrawPresetList() {
  int x = W.left + W.edge + 30, y0 = W.top + 72, middle = W.rows / 2;
  uint32_t saved = GetFontColor(&GuiFont);
  for (int r = 0; r < W.rows; r++) {
    int y = y0 + 24 * r;
    uint32_t mark = GetFontColor(&GuiFontLarge);  // the theme's accent
    // The accent colour is packed as 0xRRGGBB and is split into its three parts here.
    if (r == middle)
      FillRectangle(MainWindow, x, y, 380, 24, (mark >> 16) & 255, (mark >> 8) & 255, mark & 255);
    else
      FillPanel(x, y, 380, 24);
    // With 21 rows and preset 0 selected, row 10 shows preset 0 and rows 0 to 9 stay empty. The
    // background is painted before this test, so old names vanish from the empty rows too.
    int index = PresetSelected + r - middle;
    if (index < 0 || index >= PresetCount) continue;
    const std::u16string name = PresetDisplayName(index);
    SetFontColor(&GuiFont, r == middle ? 0x202020 : Rgb3(ButtonTextColor));
    DrawFontText(MainWindow, name.c_str(), &GuiFont, x + 8, y + 4);
  }
  SetFontColor(&GuiFont, saved);
  InvalidateArea(MainWindow, x, y0, 380, 24 * W.rows);
}

namespace {

void SelectPreset(int index) {
  // The inner max keeps the upper bound at 0 for an empty list, as clamp needs bounds in order.
  PresetSelected = std::clamp(index, 0, std::max(PresetCount - 1, 0));
  // PresetSelected is already set, so OnPresetScroll finds the same value and does not come back
  // here.
  SetScrollerTop(W.list, 103, PresetSelected);
  int i = FindGadget(W.list, 103);
  if (i >= 0) DrawGadget(MainWindow, W.list, i);
  DrawPresetList();
  // A preset that cannot be read leaves the previous pictures on screen.
  if (LoadPreset() == 0) ShowPresetPreview();
  if (!WindowMinimised()) RefreshWindow(MainWindow);
}

}  // namespace

// Reached both as the scroller's callback and from the event loop. The comparison turns the second
// call for one movement into nothing, so the preset is not loaded twice.
void OnPresetScroll() {
  if (!W.list) return;
  int top = GetScrollerTop(W.list, 103);
  if (top != PresetSelected) SelectPreset(top);
}

// Returns 0 when a preset was applied, 1 when the style stays or there are no presets, and -1 on
// failure or quit.
int PresetsWindow(MapStyleRecord* record, int /*ignored*/, int clientWidth, int clientHeight) {
  if (!MainWindow || !record) return -1;
  // Taken before a preset can touch MapStyle; close puts it back on every path from there on.
  const Geometry geometry = TakeGeometry(MapStyle);
  ScanPresetsFolder();
  W = PresetsLayout{};
  W.rows = PresetRowsFor(clientWidth, clientHeight);
  W.edge = 24 * W.rows;
  const int S = W.edge, width = S + 459, height = S + 122;
  W.left = RequesterLeft(clientWidth, width);
  W.top = RequesterTop(clientHeight, height);
  SaveAndDimMapArea();
  std::memcpy(&CancelCopy, record, sizeof CancelCopy);
  FreePresetPreviewBlobs();
  bool pictures = true;
  // A reference to the array's own pointer, so a new buffer is stored there. A buffer that already
  // exists is kept.
  for (uint8_t*& p : PresetPreviewImages) {
    if (!p) p = static_cast<uint8_t*>(std::calloc(kPresetPreviewBytes, 1));
    pictures = pictures && p;
  }
  // The shared way out once the map area is dimmed. It does not free the gadget list, so the end
  // of the function does that first.
  auto close = [&](int result) {
    PutGeometry(MapStyle, geometry);
    FreePresetPreviewBlobs();
    FreePresetPreviewImages();
    RestoreMapArea();
    MarkMainWindowForRedraw();
    return result;
  };
  if (!pictures) return close(-1);
  if (PresetCount == 0) return close(1);
  PresetSelected = 0;
  W.list = NewGadgetList(30);
  GadgetList* G = W.list;
  if (!G) {
    ShowButtonInitFailure();
    return close(-1);
  }
  const int L = W.left, T = W.top;
  AddLabel(G, L + 20, T + 8, 262, 26, GadgetFlagAlignLeft, 120);
  AddLabel(G, L + S + 31, T + 44, 160, 19, GadgetFlagAlignLeft, 121);
  for (int k = 0; k < 3; k++) {
    AddRadioButton(G, L + 18 + 160 * k, T + 41, 160, 24, 108 + k, k == PresetPreviewIndex, k, 3, nullptr);
    MakeTextToggleImages(G, 108 + k, GetUiText(469 + k));
  }
  AddArea(G, L + S + 30, T + 72, 380, S, 106);
  AddImageButton(G, L + S + 415, T + 68, 28, 18, 105, SkinScrollArrowPieces[0][0], SkinScrollArrowPieces[0][1],
                 SkinScrollArrowPieces[0][2], nullptr);
  AddImageButton(G, L + S + 415, T + S + 50, 28, 18, 104, SkinScrollArrowPieces[1][0],
                 SkinScrollArrowPieces[1][1], SkinScrollArrowPieces[1][2], nullptr);
  // The total is larger than the preset count so that the last preset can reach the top position:
  // 10 presets and 21 rows give 30, and 30 - 21 = 9.
  AddScroller(G, L + S + 422, T + 91, 14, S - 46, 103, 0, PresetCount + W.rows - 1, W.rows, 1, SkinVKnobPieces,
              OnPresetScroll);
  AddImageButton(G, L + 18, T + S + 82, 200, 24, 102, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, L + S + 247, T + S + 82, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, L + S + 341, T + S + 82, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(G, 102, GetUiText(472));
  MakeTextButtonImages(G, 100, GetUiText(27));
  MakeTextButtonImages(G, 101, GetUiText(28));
  // Shown before the drawing loop further down.
  for (int i = 0; i < G->count; i++) G->gadgets[i].state = GadgetShown;

  DrawRequesterFrame(L, T, width, height);
  DrawRequesterPanel(L + 10, T + 41, S + 8, S + 31);
  DrawRequesterPanel(L + S + 25, T + 41, 418, S + 31);
  DrawRequesterPanel(L + 10, T + S + 78, 216, 32);
  DrawRequesterPanel(L + S + 240, T + S + 78, 203, 32);
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  DrawGadgetText(MainWindow, G, 120, GetUiText(467), &GuiFontLarge);
  DrawGadgetText(MainWindow, G, 121, GetUiText(468), &GuiFont);
  SetFontColor(&GuiFont, saved);
  for (int i = 0; i < G->count; i++) DrawGadget(MainWindow, G, i);
  DrawPresetList();
  if (LoadPreset() == 0) ShowPresetPreview();
  if (!WindowMinimised()) RefreshWindow(MainWindow);
  if (RequesterShownHook) RequesterShownHook();

  int result = -2;
  GadgetEvent ev;
  while (result == -2) {
    const int next = NextRequesterEvent(G, ev);
    if (next < 0) { result = -1; break; }
    if (next == 0) continue;
    int id = G->gadgets[ev.gadget].id;
    // Handled before the test for a released button, so the list follows the knob while it is
    // dragged.
    if (id == 103) {
      OnPresetScroll();
      continue;
    }
    if (ev.kind == EventLeftDown && id == 106) {
      int row = (ev.y - (T + 72)) / 24;
      // The test on ev.y is needed because division rounds towards zero: 5 pixels above the list
      // would count as row 0. With 21 rows, a click on row 12 moves the selection by 2. A click on
      // an empty row goes to the nearest end, as SelectPreset clamps.
      if (ev.y >= T + 72 && row >= 0 && row < W.rows) SelectPreset(PresetSelected + row - W.rows / 2);
      continue;
    }
    if (ev.kind != EventLeftUp) continue;
    if (id >= 108 && id <= 110) {
      // Only the choice among the three pictures changes, so the preset is not loaded again.
      PresetPreviewIndex = id - 108;
      ShowPresetPreview();
      if (!WindowMinimised()) RefreshWindow(MainWindow);
    } else if (id == 105) {
      if (PresetSelected > 0) SelectPreset(PresetSelected - 1);
    } else if (id == 104) {
      if (PresetSelected < PresetCount - 1) SelectPreset(PresetSelected + 1);
    } else if (id == 100) {
      // A preset that could not be read is not applied: the style stays.
      if (PresetStyleValid == 1) {
        // Copies the preset's geometry along with its colours; close replaces that part with the
        // project's own.
        std::memcpy(&MapStyle, &PresetStyle, sizeof MapStyle);
        result = 0;
      } else {
        std::memcpy(record, &CancelCopy, sizeof CancelCopy);
        result = 1;
      }
    } else if (id == 101) {
      std::memcpy(record, &CancelCopy, sizeof CancelCopy);
      result = 1;
    } else if (id == 102) {
      // LoadStyleFromFile fills MapStyle itself, so the current style is set aside and put back
      // whether or not loading works. On failure the window carries on unchanged.
      std::memcpy(&StyleBackup, &MapStyle, sizeof StyleBackup);
      if (LoadStyleFromFile() != 0) {
        std::memcpy(&MapStyle, &StyleBackup, sizeof MapStyle);
        continue;
      }
      // The loaded style must be moved out before the next line overwrites it with the project's.
      std::memcpy(&PresetStyle, &MapStyle, sizeof PresetStyle);
      std::memcpy(&MapStyle, &StyleBackup, sizeof MapStyle);
      SavePreset(0);
      // The new preset's name: the chosen file's name with ".prs".
      std::u16string chosen(ChosenFilePath, U16Length(ChosenFilePath, kPathUnits));
      size_t slash = chosen.find_last_of(u'/');
      // Only the last dot counts, so "city.v2.map" becomes "city.v2.prs", and a name without a dot
      // just gets the ending.
      std::u16string name = slash == std::u16string::npos ? chosen : chosen.substr(slash + 1);
      size_t dot = name.find_last_of(u'.');
      name = (dot == std::u16string::npos ? name : name.substr(0, dot)) + u".prs";
      ScanPresetsFolder();
      // The folder has been read again and indices may have moved, so the preset is looked up by
      // its full name, capitals included.
      int found = -1;
      for (int i = 0; i < PresetCount; i++)
        if (name == std::u16string(PresetNames[i], U16Length(PresetNames[i], kPresetNameUnits))) found = i;
      // If the name is not found, the old index is kept but held within the new count.
      int selected = found >= 0 ? found : std::min(PresetSelected, std::max(PresetCount - 1, 0));
      // The range grows first, so that a preset at the new end of the list can be reached by the
      // position set below.
      SetScrollerRange(G, 103, W.rows, PresetCount + W.rows - 1);
      PresetSelected = selected;
      SetScrollerTop(G, 103, selected);
      DrawPresetList();
      ShowPresetPreview();
      if (!WindowMinimised()) RefreshWindow(MainWindow);
    }
  }
  // Pictures go first because they are found through the list. Clearing W.list then makes
  // OnPresetScroll return at once.
  for (int k = 0; k < 3; k++) FreeToggleImages(G, 108 + k);
  for (int id : {100, 101, 102}) FreeButtonImages(G, id);
  FreeGadgetList(G);
  W.list = nullptr;
  return close(result);
}
