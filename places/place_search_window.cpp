// The place search window: finds places of the place tree by name, country,
// region, population and kind, and either takes one place as the new map
// area or collects GPS points whose bounds become the area. The search itself
// lives in place_search.cpp; this file is the window around it: its gadgets,
// its frame, the result and GPS rows, and the search's progress bar.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "places/place_search_layout_data.h"
#include "places/places.h"
#include "platform/platform.h"
#include "toolkit/toolkit.h"

namespace L = place_search_layout;

// Runs a modal window on one shared state record, W: the requester builds the gadgets, runs a
// first search, then handles events until Ok, Cancel or quitting. In both lists the scroller's top
// value is the index of the entry in the highlighted middle row, so scrolling is selecting.
// Drawing the results also writes the selected place's coordinates into the two text fields and
// its name into W; Ok reads these back to build the returned copy. The drawing functions do
// nothing while W.list is null, so the list must exist before they are called and is cleared again
// on closing. A search draws its own rows, so it has to follow any redraw of the frame.
PlaceNode ChosenPlace;
// A buffer of its own is needed because a name found among the alternative names is only a piece
// of a comma-separated string and has no terminator there.
char16_t ChosenPlaceName[kChosenNameUnits];
void (*PlaceSearchShownHook)() = nullptr;

namespace {

// The state is shared because the scroller and progress callbacks receive no window argument. A
// null list means that no window is open.
struct PlaceWindow {
  GadgetList* list = nullptr;
  int left = 0, top = 0, height = 0;
  bool gpsMode = false;
  std::u16string countryText, regionText;
  int countryCount = 0, regionCount = 0;
  char16_t shownName[kChosenNameUnits] = {};  // the middle row's name
  // W.barStyle points at this member, so the two must stay in the same long-lived object; a copy
  // of the record would still point at the original.
  ProgressFillRecord barFill{};
  ProgressBarStyle barStyle{};
};
PlaceWindow W;

// Subtracts darker from each colour channel and stops at 0, so a dark skin cannot wrap round to a
// bright value.
void FillListColour(int x, int y, int w, int h, int darker = 0) {
  FillRectangle(MainWindow, x, y, w, h, std::max(SkinTrackFillPixel[0] - darker, 0),
                std::max(SkinTrackFillPixel[1] - darker, 0), std::max(SkinTrackFillPixel[2] - darker, 0));
}

// Takes a gadget id and turns it into the list index the drawing calls want; an id that is not in
// the list is ignored. The old picture is erased first so that the new one does not blend over it.
void RedrawGadget(int id) {
  const int i = FindGadget(W.list, id);
  if (i < 0) return;
  EraseGadget(MainWindow, W.list, i);
  DrawGadget(MainWindow, W.list, i);
}

void Refresh() {
  if (!WindowMinimised()) RefreshWindow(MainWindow);
}

bool InMode(int mode) {
  // Rows marked Both always count. For the others the two tests must agree: a GpsOnly row needs
  // gpsMode true, a row of the remaining mode needs it false.
  return mode == L::Both || (mode == L::GpsOnly) == W.gpsMode;
}

// The k-th (from 1) comma-separated part of a place's alternative names, cut
// to the buffer.
void AlternativeName(const char16_t* names, int k, char16_t* out, size_t units) {
  // Set first, so that a null list or a part number beyond the last comma gives an empty text.
  // With "Rom,Roma,Rome" and k = 2 the loop below skips one comma and the copy yields "Roma".
  out[0] = 0;
  if (names == nullptr) return;
  const char16_t* start = names;
  for (int part = 1; part < k; ++part) {
    while (*start != 0 && *start != u',') ++start;
    if (*start == 0) return;
    ++start;
  }
  size_t n = 0;
  // The test n + 1 < units keeps one unit free for the terminator: a buffer of 200 units takes at
  // most 199 characters.
  while (start[n] != 0 && start[n] != u',' && n + 1 < units) {
    out[n] = start[n];
    ++n;
  }
  out[n] = 0;
}

void ShownNameOf(const PlaceSearchResult& r, char16_t* out, size_t units) {
  // An index of 0 means the place matched by its main name. From 1 on it counts the alternative
  // names, so the list shows the name that was actually found.
  if (r.alternativeIndex >= 1) {
    AlternativeName(r.place->alternativeNames, r.alternativeIndex, out, units);
  } else {
    const size_t n = U16Length(r.place->name, units - 1);
    std::memcpy(out, r.place->name, n * sizeof(char16_t));
    out[n] = 0;
  }
}

// Only the kinds 1004 and 1002 get a marker; other places return without drawing. The picture is
// 64 pixels of one colour, and the 8 by 8 mask gives it its shape.
void DrawMarker(const PlaceNode& place, int x, int y) {
  const bool capital = place.kind == 1004;
  if (!capital && place.kind != 1002) return;
  const uint8_t(*mask)[8] = capital ? L::kCapitalMarker : L::kSeatMarker;
  const uint8_t* colour = capital ? L::kCapitalMarkerColor : L::kSeatMarkerColor;
  uint8_t pixels[8 * 8 * 3];
  for (int i = 0; i < 64; ++i) std::memcpy(pixels + i * 3, colour, 3);
  BlitImage(MainWindow, pixels, x, y, 8, 8, BlitRgb24, &mask[0][0]);
}

// The progress of a running search, drawn straight into the back buffer.
void DrawSearchProgress(int /*filledWidth*/, int percent) {
  // The search calls this through PlaceSearchProgress. The width it passes is not used, since the
  // bar is drawn from the percentage.
  if (!W.list) return;
  DrawProgressBar(W.left + L::kBarX, W.top + L::kBarY, kSearchProgressWidth, L::kBarHeight, &W.barStyle,
                  float(percent));
  Refresh();
}

void RunSearch() {
  RunPlaceSearch();
  SetScrollerTop(W.list, 200, 0);
  // The 10 extra entries let the last result reach the middle row. With 3 results the total is 13,
  // and with eleven rows visible the largest top is 13 - 11 = 2, the index of the last result. The
  // total is set after the search because only then is PlaceResultCount known.
  SetPlaceScrollerTotal(200, PlaceResultCount + 10);
  DrawPlaceResults();
}

// A click into a list of eleven rows makes the clicked row's entry the middle
// one, kept within the first and the last entry.
void ClickRow(int scroller, int clickY, int rowsTop) {
  const int top = GetScrollerTop(W.list, scroller), total = GetScrollerTotal(W.list, scroller);
  // The row number counted from the top of the list, less the middle row, is the distance to
  // scroll. A click on the middle row itself therefore changes nothing.
  int next = top + (clickY - rowsTop) / L::kRowHeight - L::kMiddleRow;
  next = std::min(next, total - L::kRows);
  // This has to come after the upper limit: an empty list has a total of 10, which makes that
  // limit 10 - 11 = -1, and this line brings it back to 0.
  next = std::max(next, 0);
  SetScrollerTop(W.list, scroller, next);
}

// Moves the list by one entry, whatever the size of delta, and stops at both ends. It only changes
// the scroller; the caller redraws the rows.
void StepList(int scroller, int delta) {
  const int top = GetScrollerTop(W.list, scroller), total = GetScrollerTotal(W.list, scroller);
  if (delta < 0 && top > 0) SetScrollerTop(W.list, scroller, top - 1);
  if (delta > 0 && top + L::kRows < total) SetScrollerTop(W.list, scroller, top + 1);
}

void GpsListChanged() {
  SetScrollerTop(W.list, 310, 0);
  // Uses the same 10 extra entries as the result list, so that every GPS point can be brought to
  // the middle row, where deletion acts.
  SetPlaceScrollerTotal(310, GpsPointCount + 10);
  DrawGpsPointList();
}

// The frame paints the panels and so must come before the gadgets and the GPS rows. The result
// rows are not drawn here; callers run a search afterwards, which draws them.
void DrawFrameAndGadgets() {
  DrawPlaceSearchFrame();
  DrawAllGadgets(W.list);
  if (W.gpsMode) DrawGpsPointList();
  Refresh();
}

void MakeRegionChoices(int x, int width, bool reset) {
  // The choices depend on SelectedCountry, so that has to be set before this call. A kept region
  // number that no longer fits the new count falls back to 0, the entry for all regions.
  W.regionCount = BuildRegionChoices(W.regionText);
  if (SelectedRegion < 0 || SelectedRegion >= W.regionCount) SelectedRegion = 0;
  // With reset the existing gadget 206 is changed in place, otherwise it is added. The caller
  // frees the old pictures before a reset, because new ones are made below in either case.
  if (reset)
    ResetCycle(W.list, W.left + x, W.top + 74, width, 24, -1, 206, SelectedRegion, W.regionCount);
  else
    AddCycle(W.list, W.left + x, W.top + 74, width, 206, SelectedRegion, W.regionCount, nullptr);
  MakeCycleImages(W.list, 206, W.regionText.c_str(), W.regionCount);
}

// Pictures are freed through the list, so they go before the list itself. Clearing W.list then
// turns later calls of the drawing functions into no-ops, and RestoreMapArea undoes the
// SaveAndDimMapArea of the opening.
void CloseWindow() {
  GadgetList* G = W.list;
  for (int id : {100, 101}) FreeButtonImages(G, id);
  // The switches and the search button carry six pictures each.
  for (int id : {313, 300, 301, 302, 303}) FreeToggleImages(G, id);
  for (int id : {205, 206, 207}) FreeCycleImages(G, id);
  if (W.gpsMode)
    for (int id : {250, 251, 252}) FreeButtonImages(G, id);
  // The arrows show the skin's own pictures: not freed.
  FreeGadgetList(G);
  W.list = nullptr;
  PlaceSearchGadgets = nullptr;
  RestoreMapArea();
}

}  // namespace

void DrawPlaceSearchFrame() {
  if (!W.list) return;
  const int x0 = W.left, y0 = W.top;
  for (const L::FrameRow& f : L::kFrameRows) {
    if (!InMode(f.mode)) continue;
    // Rows marked fromBottom measure y upwards from the lower edge, so one table serves both
    // window heights.
    const int x = x0 + f.x, y = y0 + (f.fromBottom ? W.height - f.y : f.y);
    const int h = f.kind == L::RequesterBox ? W.height : f.h;
    switch (f.kind) {
      case L::RequesterBox: DrawRequesterFrame(x, y, f.w, h); break;
      case L::Panel: DrawRequesterPanel(x, y, f.w, h); break;
      case L::Group: DrawGroupFrame(x, y, f.w, h, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]); break;
      default:
        DrawSkinnedFrame(MainWindow, x, y, f.w, h, 8, SkinTrackFillPixel[0], SkinTrackFillPixel[1],
                         SkinTrackFillPixel[2], FrameToBackBuffer, SkinListFramePieces);
        break;
    }
  }
  // The fonts are shared with the rest of the program, so their colours are saved here and put
  // back after the labels.
  const uint32_t saved = GetFontColor(&GuiFont), savedLarge = GetFontColor(&GuiFontLarge);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  for (const L::LabelRow& r : L::kLabelRows)
    if (InMode(r.mode)) DrawGadgetText(MainWindow, W.list, r.id, GetUiText(r.text), r.large ? &GuiFontLarge : &GuiFont);
  SetFontColor(&GuiFont, saved);
  SetFontColor(&GuiFontLarge, savedLarge);
  // The gadgets' pictures follow with DrawAllGadgets wherever the frame is
  // drawn (drawn twice, the faded pictures would blend over themselves).
}

void DrawPlaceResults() {
  if (!W.list) return;
  // Cleared before anything is drawn, so that with no result in the middle row the coordinate
  // fields and the remembered name are empty instead of showing the previous selection.
  LongitudeText[0] = 0;
  LatitudeText[0] = 0;
  W.shownName[0] = 0;
  const int x0 = W.left, y0 = W.top;
  const int rowsHeight = L::kRows * L::kRowHeight - 3;
  // The three columns are repainted to remove the old rows; the middle column is 8 steps darker to
  // set it apart.
  if (PlaceCount >= 1) {
    for (int c = 0; c < 3; ++c)
      FillListColour(x0 + L::kColumns[c].x, y0 + L::kResultTop, L::kColumns[c].w, rowsHeight, c == 1 ? 8 : 0);
  }
  const int top = GetScrollerTop(W.list, 200);
  const int theme = AppSettings.uiTheme != 0 ? 1 : 0;
  const uint32_t saved = GetFontColor(&GuiFont);
  if (PlaceResults != nullptr && PlaceResultCount > 0) {
    for (int j = 0; j < L::kRows; ++j) {
      // Row kMiddleRow shows entry top. With top 0 the rows above it get negative indices and stay
      // blank, and the rows past the last result stay blank likewise.
      const int index = top - L::kMiddleRow + j;
      if (index < 0 || index >= PlaceResultCount) continue;
      const PlaceSearchResult& r = PlaceResults[index];
      const int y = y0 + L::kTextTop + L::kRowHeight * j;
      char16_t name[kChosenNameUnits];
      ShownNameOf(r, name, kChosenNameUnits);
      // The highlight is filled before the text is drawn over it. This row also sets the data that
      // Ok will use: the coordinate texts and W.shownName. Coordinates typed by hand are therefore
      // replaced as soon as the results are redrawn.
      if (j == L::kMiddleRow) {
        for (int c = 0; c < 3; ++c) {
          const uint8_t* h = L::kHighlight[theme][c == 1 ? 1 : 0];
          FillRectangle(MainWindow, x0 + L::kColumns[c].x, y0 + L::kResultTop + L::kRowHeight * j, L::kColumns[c].w,
                        L::kRowHeight, h[0], h[1], h[2]);
        }
        SetFontColor(&GuiFont, L::kHighlightText[theme]);
        FormatLongitudeText(r.place->longitude);
        FormatLatitudeText(r.place->latitude);
        std::memcpy(W.shownName, name, sizeof name);
      } else {
        SetFontColor(&GuiFont, L::kRowText);
      }
      const char16_t* texts[3] = {name, RegionNameOf(r.place->region->regionId),
                                  CountryNameOf(r.place->region->country->code)};
      for (int c = 0; c < 3; ++c)
        DrawWrappedText(texts[c], &GuiFont, x0 + L::kColumns[c].textX, y, L::kColumns[c].textW, 20, 0);
      DrawMarker(*r.place, x0 + L::kResultX, y);
    }
  }
  SetFontColor(&GuiFont, saved);
  InvalidateArea(MainWindow, x0 + L::kResultX, y0 + L::kResultTop, L::kResultWidth, rowsHeight);
  // The two coordinate fields show LongitudeText and LatitudeText, which were rewritten above, so
  // they are drawn again to match.
  RedrawGadget(209);
  RedrawGadget(210);
}

void DrawGpsPointList() {
  if (!W.list || PlaceCount < 1) return;
  const int x0 = W.left + L::kGpsX, y0 = W.top + L::kGpsTop;
  FillListColour(x0, y0, L::kGpsWidth, L::kGpsHeight);
  // The middle row is highlighted even when there are no points; the texts are drawn over it
  // afterwards.
  FillRectangle(MainWindow, x0, y0 + L::kMiddleRow * L::kRowHeight, L::kGpsWidth, L::kRowHeight,
                L::kGpsHighlight[0], L::kGpsHighlight[1], L::kGpsHighlight[2]);
  const int top = GetScrollerTop(W.list, 310);
  const uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, L::kRowText);
  for (int k = 0; k < L::kRows; ++k) {
    const int index = top - L::kMiddleRow + k;
    if (index < 0 || index >= GpsPointCount) continue;
    DrawWrappedText(GpsPointNames[index], &GuiFont, W.left + L::kGpsTextX,
                    W.top + L::kGpsTextTop + L::kRowHeight * k, L::kGpsTextWidth, 20, 0);
  }
  SetFontColor(&GuiFont, saved);
  InvalidateArea(MainWindow, x0, y0, L::kGpsWidth, L::kGpsHeight);
}

PlaceNode* PlaceSearchRequester(int areaWidth, int areaHeight, GpsBounds* gpsBounds) {
  if (!MainWindow) return nullptr;
  // Starts from a clean record, so nothing from an earlier opening remains. The search settings
  // and GPS points are globals outside it and keep their values.
  W = PlaceWindow{};
  W.gpsMode = gpsBounds != nullptr;
  W.height = W.gpsMode ? L::kHeightGps : L::kHeightPlace;
  // The empty part of the progress bar is the list colour.
  W.barFill.column = SkinProgressColumn;
  W.barStyle.one = 1;
  W.barStyle.fill = &W.barFill;
  W.barStyle.red = SkinTrackFillPixel[0];
  W.barStyle.green = SkinTrackFillPixel[1];
  W.barStyle.blue = SkinTrackFillPixel[2];
  // From here on every way out must call RestoreMapArea; the failure branch below does so itself,
  // the normal end does it through CloseWindow.
  SaveAndDimMapArea();

  // A tree loaded anew may have fewer countries than the kept filter names.
  W.countryCount = BuildCountryChoices(W.countryText);  // "all" and one per country
  // The region number counts within the chosen country, so it is meaningless once the country is
  // dropped and both go back to 0.
  if (SelectedCountry < 0 || SelectedCountry >= W.countryCount) SelectedCountry = SelectedRegion = 0;

  W.left = std::max((areaWidth - L::kWidth) / 2 + MainLayout.clientX, 0);
  W.top = std::max((areaHeight - W.height) / 2, 0);
  // Adding clientX can push the centred window past the right edge of the area; it is then moved
  // back until it ends exactly there.
  if (W.left + L::kWidth >= areaWidth) W.left = areaWidth - L::kWidth;
  if (W.top + W.height >= areaHeight) W.top = areaHeight - W.height;
  // Without room for the results the window opens with an empty list.
  AllocatePlaceResults();
  // The search word starts empty at each opening, unlike the switches and the country, region and
  // population filters.
  SearchText[0] = 0;
  W.list = NewGadgetList(L::kGadgetCapacity);
  if (!W.list) {
    ShowRequestBox(MainWindow, GetUiText(2), GetUiText(3), GetUiText(16), GetUiText(16));
    FreePlaceResults();
    RestoreMapArea();
    return nullptr;
  }
  PlaceSearchGadgets = W.list;
  GadgetList* G = W.list;
  const int x0 = W.left, y0 = W.top, H = W.height;

  // The labels of an id range, in the window's gadget order; each label
  // once, also where the ranges overlap.
  bool labelAdded[std::size(L::kLabelRows)] = {};
  auto addLabels = [&](int from, int to) {
    for (size_t k = 0; k < std::size(L::kLabelRows); ++k) {
      const L::LabelRow& r = L::kLabelRows[k];
      if (labelAdded[k] || r.id < from || r.id > to || !InMode(r.mode)) continue;
      labelAdded[k] = true;
      AddLabel(G, x0 + r.x, y0 + r.y, r.w, r.h, GadgetFlagAlignLeft, r.id);
    }
  };
  addLabels(1000, 1000);
  // Text and icon buttons are added without pictures; these are made further down, once all
  // gadgets exist, and freed in CloseWindow.
  AddImageButton(G, x0 + 525, y0 + H - 41, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, x0 + 619, y0 + H - 41, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  AddTextField(G, x0 + 143, y0 + 51, 212, GadgetFlagAlignLeft, 204, SearchText, kSearchTextUnits,
               Rgb3(SkinTrackFillPixel));
  // The order must match L::kSwitchRows, because the index alone pairs a setting with its switch.
  const int switches[4] = {MatchCase, WholeNameOnly, SearchAlternativeNames, MarkedPlacesOnly};
  for (int k = 0; k < 4; ++k) {
    const L::IconButtonRow& s = L::kSwitchRows[k];
    AddToggleButton(G, x0 + s.x, y0 + s.y, 28, 24, s.id, switches[k] ? 1 : 0, nullptr);
  }
  AddImageButton(G, x0 + L::kSearchButton.x, y0 + L::kSearchButton.y, 28, 24, L::kSearchButton.id, nullptr,
                 nullptr, nullptr, nullptr);
  addLabels(1003, 1012);
  AddCycle(G, x0 + 490, y0 + 46, 222, 207, PopulationChoice, 6, nullptr);
  // The total of 10 stands for an empty list; the first RunSearch sets the real one. Dragging the
  // scroller redraws the rows through DrawPlaceResults.
  AddScroller(G, x0 + 692, y0 + 154, 10, 168, 200, 0, 10, L::kRows, 1, SkinVKnobPieces, DrawPlaceResults);
  AddImageButton(G, x0 + 684, y0 + 131, 28, 18, 201, SkinScrollArrowPieces[0][0], SkinScrollArrowPieces[0][1],
                 SkinScrollArrowPieces[0][2], nullptr);
  AddImageButton(G, x0 + 684, y0 + 327, 28, 18, 202, SkinScrollArrowPieces[1][0], SkinScrollArrowPieces[1][1],
                 SkinScrollArrowPieces[1][2], nullptr);
  AddArea(G, x0 + L::kResultX, y0 + L::kResultTop, L::kResultWidth, 206, 203);
  if (W.gpsMode) {
    AddImageButton(G, x0 + 390, y0 + 461, 321, 24, 250, nullptr, nullptr, nullptr, nullptr);
    AddImageButton(G, x0 + 390, y0 + 489, 321, 24, 251, nullptr, nullptr, nullptr, nullptr);
    AddImageButton(G, x0 + 390, y0 + 573, 321, 24, 252, nullptr, nullptr, nullptr, nullptr);
    AddTextField(G, x0 + 500, y0 + 383, 212, GadgetFlagAlignLeft, 209, LongitudeText, 30, Rgb3(SkinTrackFillPixel));
    AddTextField(G, x0 + 500, y0 + 411, 212, GadgetFlagAlignLeft, 210, LatitudeText, 30, Rgb3(SkinTrackFillPixel));
    addLabels(1007, 1008);
    AddScroller(G, x0 + 354, y0 + 400, 10, 171, 310, 0, GpsPointCount + 10, L::kRows, 1, SkinVKnobPieces,
                DrawGpsPointList);
    AddImageButton(G, x0 + 346, y0 + 377, 28, 18, 311, SkinScrollArrowPieces[0][0], SkinScrollArrowPieces[0][1],
                   SkinScrollArrowPieces[0][2], nullptr);
    AddImageButton(G, x0 + 346, y0 + 576, 28, 18, 312, SkinScrollArrowPieces[1][0], SkinScrollArrowPieces[1][1],
                   SkinScrollArrowPieces[1][2], nullptr);
    AddArea(G, x0 + L::kGpsX, y0 + L::kGpsTop, 330, L::kGpsHeight, 309);
    addLabels(1013, 1016);
  } else {
    AddTextField(G, x0 + 115, y0 + 383, 241, GadgetFlagAlignLeft, 209, LongitudeText, 30, Rgb3(SkinTrackFillPixel));
    AddTextField(G, x0 + 471, y0 + 383, 241, GadgetFlagAlignLeft, 210, LatitudeText, 30, Rgb3(SkinTrackFillPixel));
    addLabels(1007, 1015);
  }
  // The country choices sorted by name; the value map gives each sorted
  // entry's position in the tree. The kept filter is shown by its country,
  // not by its tree position (the two orders differ).
  const std::vector<int32_t> order = SortNameList(W.countryText, W.countryCount);
  auto* valueMap = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(std::max(W.countryCount, 1))));
  int countryChoice = 0;
  // If order is 0, 2, 1 and SelectedCountry is 2, the cycle opens on entry 1, and choosing that
  // entry gives the value 2 again. Without memory for the map the loop is skipped and the cycle
  // opens on entry 0.
  for (int k = 0; valueMap != nullptr && k < W.countryCount && k < int(order.size()); ++k) {
    valueMap[k] = order[size_t(k)];
    if (order[size_t(k)] == SelectedCountry) countryChoice = k;
  }
  AddCycle(G, x0 + 134, y0 + 74, 250, 205, countryChoice, W.countryCount, valueMap);
  // When the gadget could not be added nothing else refers to the map, so it is freed here;
  // otherwise the gadget goes on using it.
  if (GadgetById(G, 205) == nullptr) std::free(valueMap);
  MakeCycleImages(G, 205, W.countryText.c_str(), W.countryCount);
  MakeCycleImages(G, 207, GetUiText(395), 6);
  MakeRegionChoices(490, 222, false);

  MakeTextButtonImages(G, 100, GetUiText(27));
  MakeTextButtonImages(G, 101, GetUiText(28));
  for (const L::IconButtonRow& s : L::kSwitchRows)
    MakePlaceIconButtonImages(G, s.id, SkinSmallIcons[s.icon][0], SkinSmallIcons[s.icon][1], SkinSmallIcons[s.icon][2]);
  MakePlaceIconButtonImages(G, L::kSearchButton.id, SkinSmallIcons[L::kSearchButton.icon][0],
                            SkinSmallIcons[L::kSearchButton.icon][1], SkinSmallIcons[L::kSearchButton.icon][2]);
  if (W.gpsMode) {
    MakeTextButtonImages(G, 250, GetUiText(408));
    MakeTextButtonImages(G, 251, GetUiText(409));
    MakeTextButtonImages(G, 252, GetUiText(410));
  }
  for (int id : {100, 101, 313, 300, 301, 302, 303, 200, 201, 202, 203, 309, 204, 209, 210, 205, 206, 207})
    SetGadgetState(G, id, GadgetShown);
  if (W.gpsMode)
    for (int id : {250, 251, 252, 310, 311, 312}) SetGadgetState(G, id, GadgetShown);

  // The previous handler is kept and put back when the loop ends. The window's own must be in
  // place before the first RunSearch so that this search shows its progress too.
  void (*const previousProgress)(int, int) = PlaceSearchProgress;
  PlaceSearchProgress = DrawSearchProgress;
  DrawPlaceSearchFrame();
  DrawAllGadgets(G);
  RunSearch();
  if (W.gpsMode) DrawGpsPointList();
  Refresh();
  if (PlaceSearchShownHook) PlaceSearchShownHook();
  // The search field is being edited as soon as the loop starts.
  MainWindow->pendingTextField = 0;

  // Stays -1 on Cancel and on quitting, which makes the result null.
  int chosen = -1;
  GadgetEvent ev;
  for (bool done = false; !done;) {
    // Leaving by this break, or by the one for a vanished window, writes nothing to gpsBounds, so
    // the caller's starting values remain.
    if (QuitRequested == 1) break;
    WaitGadgetEvent(&ev, MainWindow, G, 0);
    if (ev.kind == EventNone) break;  // the window is gone
    // Ticks show what the hover animation drew.
    if (ev.kind == EventTick) {
      Refresh();
      continue;
    }
    if ((ev.kind != EventLeftDown && ev.kind != EventLeftUp) || ev.gadget < 0 || ev.gadget >= G->count) continue;
    const int id = G->gadgets[ev.gadget].id;
    // The three cycles act on the press, all other gadgets on the release. The continue at the end
    // of this branch keeps presses out of the switch below.
    if (ev.kind == EventLeftDown) {
      if (id == 205) {
        // The country is stored first because the new region list is built from it. The full
        // redraw is needed since the region cycle changes its place and width.
        SelectedCountry = GetCycleValue(G, 205);
        SelectedRegion = 0;
        FreeCycleImages(G, 206);
        // From now on the region choice stands further left, with the same right edge.
        MakeRegionChoices(462, 250, true);
        DrawFrameAndGadgets();
        RunSearch();
      } else if (id == 206) {
        SelectedRegion = GetCycleValue(G, 206);
        DrawFrameAndGadgets();
        RunSearch();
      } else if (id == 207) {
        SetPopulationChoice(GetCycleValue(G, 207));
        RunSearch();
        Refresh();
      }
      continue;
    }
    switch (id) {
      // The four switches only store their setting; the list stays as it is until the next search.
      case 300: MatchCase = GetGadgetSelected(G, 300); break;
      case 301: WholeNameOnly = GetGadgetSelected(G, 301); break;
      case 302: SearchAlternativeNames = GetGadgetSelected(G, 302); break;
      case 303: MarkedPlacesOnly = GetGadgetSelected(G, 303); break;
      case 313:
      case 204: RunSearch(); break;
      case 209:
        // Reads the typed text as a number and writes it back in the format of the settings, so
        // the field shows how the entry was understood.
        FormatLongitudeText(ParseLongitudeText());
        RedrawGadget(209);
        break;
      case 210:
        FormatLatitudeText(ParseLatitudeText());
        RedrawGadget(210);
        break;
      case 201: StepList(200, -1); DrawPlaceResults(); break;
      case 202: StepList(200, 1); DrawPlaceResults(); break;
      case 311: StepList(310, -1); DrawGpsPointList(); break;
      case 312: StepList(310, 1); DrawGpsPointList(); break;
      case 203:
        // Clicks outside the rows or beside them only redraw. The test also keeps ClickRow from
        // getting a position above the first row.
        if (ev.x >= x0 + L::kResultX && ev.x < x0 + L::kResultX + L::kResultWidth &&
            ev.y >= y0 + L::kResultClickTop && ev.y < y0 + L::kResultClickTop + L::kRows * L::kRowHeight)
          ClickRow(200, ev.y, y0 + L::kResultClickTop);
        DrawPlaceResults();
        break;
      case 309:
        if (ev.x >= x0 + L::kGpsX && ev.x < x0 + L::kGpsX + L::kGpsClickWidth && ev.y >= y0 + L::kGpsTop &&
            ev.y < y0 + L::kGpsTop + L::kRows * L::kRowHeight)
          ClickRow(310, ev.y, y0 + L::kGpsTop);
        DrawGpsPointList();
        break;
      case 250: {
        if (GpsPointCount >= kMaxGpsPoints) break;
        const int top = GetScrollerTop(G, 200);
        // Null when the middle row holds no result; AddGpsPoint then takes the typed coordinates
        // instead of a place.
        const PlaceSearchResult* selected =
            PlaceResults != nullptr && top >= 0 && top < PlaceResultCount ? &PlaceResults[top] : nullptr;
        AddGpsPoint(selected);
        GpsListChanged();
        break;
      }
      case 251:
        if (GpsPointCount < 1) break;
        // Deletes the point in the highlighted middle row, whose index is the scroller's top.
        DeleteGpsPoint(GetScrollerTop(G, 310));
        GpsListChanged();
        break;
      case 252:
        if (GpsPointCount < 1) break;
        DeleteAllGpsPoints();
        GpsListChanged();
        break;
      case 100:
        // Read now because the scroller is gone after CloseWindow. With no results the top is 0,
        // which the range test after the loop rejects.
        chosen = PlaceCount > 0 ? GetScrollerTop(G, 200) : -1;
        if (W.gpsMode) ComputeGpsBounds(gpsBounds);
        done = true;
        break;
      case 101:
        if (W.gpsMode) *gpsBounds = GpsBounds{0, 0, 0, 0};
        done = true;
        break;
      default: break;
    }
    if (!done) Refresh();
  }
  PlaceSearchProgress = previousProgress;
  CloseWindow();

  PlaceNode* result = nullptr;
  if (chosen >= 0 && PlaceResults != nullptr && chosen < PlaceResultCount) {
    // A copy is changed, so the tree keeps its own coordinates and name. Its links, region and
    // alternative names still point into the loaded place data and are valid only as long as that
    // is. The next successful call overwrites the copy.
    ChosenPlace = *PlaceResults[chosen].place;
    ChosenPlace.longitude = float(ParseLongitudeText());
    ChosenPlace.latitude = float(ParseLatitudeText());
    std::memcpy(ChosenPlaceName, W.shownName, sizeof ChosenPlaceName);
    ChosenPlace.name = ChosenPlaceName;
    result = &ChosenPlace;
  }
  // Comes after the copy, which reads the chosen place through the result list.
  FreePlaceResults();
  return result;
}

namespace {

// The main loop's seam: the bounds as four floats west, east, north, south.
void* PlaceSearchSeamCall(int /*ignored*/, int areaWidth, int areaHeight, int* /*out*/, float* pointBounds) {
  // A null pointBounds chooses the plain place mode, anything else the GPS mode.
  if (pointBounds == nullptr) return PlaceSearchRequester(areaWidth, areaHeight, nullptr);
  // The zeros matter when the window is left by quitting, since the requester then writes no
  // bounds and these values are passed on.
  GpsBounds bounds{0, 0, 0, 0};
  PlaceNode* place = PlaceSearchRequester(areaWidth, areaHeight, &bounds);
  pointBounds[0] = bounds.west;
  pointBounds[1] = bounds.east;
  pointBounds[2] = bounds.north;
  pointBounds[3] = bounds.south;
  return place;
}

}  // namespace

void InstallPlaceSearchRequester() { PlaceSearchRequesterSeam = PlaceSearchSeamCall; }
