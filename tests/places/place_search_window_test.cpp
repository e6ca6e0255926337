// The place search window over the scripted back-end: its layout, searching
// and choosing a place, the country and region choices, the result list's
// arrows and rows, the GPS point list and its bounds, Cancel, and the
// progress bar of the search.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "places/place_list_records.h"
#include "places/places.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "test_support.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_fixture.h"

namespace {

const uint16_t kAD = CountryCodeOf('A', 'D'), kDE = CountryCodeOf('D', 'E'), kLI = CountryCodeOf('L', 'I');

// Tree order (English): Andorra, the country group ("Country"), Germany
// (Bavaria, Lower Saxony), Liechtenstein (Triesenberg, Vaduz). The choices
// put " Countries" first instead. Results of an empty search: Sant Julià,
// Deutschland, München, Augsburg, Hannover, Triesenberg, Vaduz.
const std::vector<Rec> kPlaces = {
    {1.49129f, 42.46372f, 8022, 3039162, 1002, kAD, u"Sant Julià de Lòria", u""},
    {10.45f, 51.16f, 83000000, kCountryGroupCode, 1000, kCountryGroupCode, u"Deutschland", u"Germany"},
    {11.57549f, 48.13743f, 1260391, 2951839, 1002, kDE, u"München", u"Munich,Monaco di Baviera"},
    {10.89851f, 48.37154f, 259196, 2951839, 1000, kDE, u"Augsburg", u""},
    {9.73322f, 52.37052f, 515140, 2862926, 1002, kDE, u"Hannover", u"Hanover"},
    {9.52154f, 47.14151f, 5197, 3042031, 1004, kLI, u"Vaduz", u""},
    {9.54197f, 47.11815f, 2689, 3042034, 1002, kLI, u"Triesenberg", u""},
};

struct SeenGadget {
  int x, y, w, h, type, shown;
};

class PlaceSearchWindow : public ::testing::Test {
 protected:
  static constexpr int kW = 1024, kH = 768;
  void SetUp() override {
    ws = OpenScriptedMainWindow(background, kW, kH);
    ASSERT_NE(MainWindow, nullptr);
    UiLanguage = 2;
    AppSettings.uiTheme = 0;
    AppSettings.coordinateFormat = 2;
    *SettingsWindowStateFlags &= ~8u;
    MatchCase = WholeNameOnly = MarkedPlacesOnly = 0;
    SearchAlternativeNames = 1;
    SetPopulationChoice(0);
    SelectedCountry = SelectedRegion = 0;
    DeleteAllGpsPoints();
    LoadList(kPlaces);
    current = this;
    PlaceSearchShownHook = [] { current->OnShown(); };
  }
  void TearDown() override {
    PlaceSearchShownHook = nullptr;
    current = nullptr;
    FreePlaceList();
    CloseToolkitWindow(nullptr);
    WsUseBackend(nullptr);
    UiLanguage = 0;
  }
  void LoadList(const std::vector<Rec>& recs) {
    static const std::string folder = MakeScratchFolder("place-search-window");
    const std::string path = folder + "places.bin";
    const std::string bytes = Encode(recs);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    FreePlaceList();
    ASSERT_EQ(LoadPlaceListFile(path), 0);
  }
  // What the window showed once it was drawn.
  void OnShown() {
    seen.clear();
    doubled.clear();
    for (int i = 0; i < PlaceSearchGadgets->count; i++) {
      const Gadget& g = PlaceSearchGadgets->gadgets[i];
      if (seen.count(g.id)) doubled.push_back(g.id);
      seen[g.id] = SeenGadget{g.x - Left(), g.y - Top(), g.width, g.height, g.type, g.state};
    }
    shownResults = PlaceResultCount;
    shownLongitude = LongitudeText;
    if (!shot.empty()) SaveWindow(shot);
    if (onShown) onShown();
  }
  void SaveWindow(const std::string& name) {
    const std::vector<uint8_t> rgba = BackBufferRgba(MainWindow, kW, kH);
    SaveTestPng(name, rgba.data(), kW, kH);
  }
  int Height() const { return gps ? 649 : 453; }
  int Left() const { return (kW - 730) / 2; }
  int Top() const { return (kH - Height()) / 2; }
  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = MainWindow->backBuffer + (size_t(y) * MainWindow->stride + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // A click at an offset of the window.
  void Click(int x, int y) { WsScriptClick(ws, Left() + x, Top() + y); }
  void Ok() { Click(525 + 40, Height() - 41 + 12); }
  void Cancel() { Click(619 + 40, Height() - 41 + 12); }
  // Typing into the field being edited, ended by Enter.
  void Type(const std::u16string& text) {
    if (!text.empty()) WsScriptText(ws, text);
    WsScriptKey(ws, WsKeyReturn, 13);
  }
  // Clicks into a field, empties it and types.
  void Retype(int x, int y, const std::u16string& text) {
    Click(x + 20, y + 8);
    WsScriptKey(ws, WsKeyEnd);
    for (int i = 0; i < 32; i++) WsScriptChar(ws, 8);
    Type(text);
  }
  // Opens the choice at (x, y) showing `current` and picks `choice` in place.
  void Choose(int x, int y, int currentChoice, int choice) {
    const int cx = Left() + x + 10, cy = Top() + y + 10;
    WsScriptPress(ws, cx, cy);
    WsScriptRelease(ws, cx, cy);
    const int ty = cy + (choice - currentChoice) * 24;
    WsScriptMove(ws, cx, ty);
    WsScriptPress(ws, cx, ty);
    WsScriptRelease(ws, cx, ty);
  }
  // The script's offsets follow `gps`: set it before scripting a GPS opening.
  PlaceNode* Open(bool gpsMode, GpsBounds* bounds = nullptr) {
    EXPECT_EQ(gps, gpsMode);
    const int ticks = WsScriptState(ws).ticksServed;
    PlaceNode* place = PlaceSearchRequester(kW, kH, gpsMode ? bounds : nullptr);
    // The window ended by the scripted actions, not by running out of them.
    EXPECT_EQ(WsScriptQueued(ws), 0u);
    EXPECT_LT(WsScriptState(ws).ticksServed - ticks, 1000);
    return place;
  }

  std::vector<uint8_t> background;
  WsWindow* ws = nullptr;
  bool gps = false;
  std::map<int, SeenGadget> seen;
  std::vector<int> doubled;  // ids of gadgets made more than once
  int shownResults = -1;
  std::u16string shownLongitude;
  std::string shot;
  std::function<void()> onShown;
  static inline PlaceSearchWindow* current = nullptr;
};

TEST_F(PlaceSearchWindow, LayoutOfBothOpenings) {
  struct Row {
    int id, x, y, w, h;
  };
  // Offsets from the window's origin (the text fields are 16 high, the
  // choices 24); 100 and 101 stand 41 above the bottom edge.
  const Row common[] = {
      {1000, 20, 5, 262, 26},  {204, 143, 51, 212, 16}, {300, 18, 46, 28, 24},  {301, 46, 46, 28, 24},
      {302, 74, 46, 28, 24},   {303, 102, 46, 28, 24},  {313, 356, 46, 28, 24}, {1005, 404, 46, 80, 26},
      {1003, 22, 74, 80, 26},  {1004, 404, 74, 80, 26}, {1010, 22, 107, 150, 26}, {1011, 222, 107, 150, 26},
      {1012, 422, 107, 150, 26}, {207, 490, 46, 222, 24}, {200, 692, 154, 10, 168}, {201, 684, 131, 28, 18},
      {202, 684, 327, 28, 18}, {203, 18, 135, 670, 206}, {205, 134, 74, 250, 24}, {206, 490, 74, 222, 24},
  };
  const Row gpsOnly[] = {
      {250, 390, 461, 321, 24}, {251, 390, 489, 321, 24}, {252, 390, 573, 321, 24}, {209, 500, 383, 212, 16},
      {210, 500, 411, 212, 16}, {1007, 393, 378, 80, 26}, {1008, 393, 406, 80, 26}, {310, 354, 400, 10, 171},
      {311, 346, 377, 28, 18},  {312, 346, 576, 28, 18},  {309, 18, 381, 330, 209}, {1015, 393, 352, 80, 26},
      {1013, 18, 352, 80, 26},  {1016, 393, 436, 80, 26},
  };
  const Row placeOnly[] = {
      {209, 115, 383, 241, 16}, {210, 471, 383, 241, 16}, {1015, 18, 352, 80, 26},
      {1007, 18, 378, 80, 26},  {1008, 372, 378, 80, 26},
  };
  for (bool gpsMode : {false, true}) {
    GpsBounds bounds{1, 1, 1, 1};
    gps = gpsMode;
    shot = gpsMode ? "places_search_window_gps" : "places_search_window_place";
    Type(u"");
    Cancel();
    EXPECT_EQ(Open(gpsMode, &bounds), nullptr);
    const int H = Height();
    auto check = [&](const Row& r) {
      ASSERT_TRUE(seen.count(r.id)) << r.id;
      const SeenGadget& g = seen[r.id];
      EXPECT_EQ(g.x, r.x) << r.id;
      EXPECT_EQ(g.y, r.y) << r.id;
      EXPECT_EQ(g.w, r.w) << r.id;
      EXPECT_EQ(g.h, r.h) << r.id;
    };
    for (const Row& r : common) check(r);
    check({100, 525, H - 41, 93, 24});
    check({101, 619, H - 41, 93, 24});
    for (const Row& r : gpsMode ? std::vector<Row>(std::begin(gpsOnly), std::end(gpsOnly))
                                : std::vector<Row>(std::begin(placeOnly), std::end(placeOnly)))
      check(r);
    EXPECT_EQ(seen.count(250), gpsMode ? 1u : 0u);
    EXPECT_TRUE(doubled.empty()) << "gadget " << (doubled.empty() ? 0 : doubled[0]) << " made twice";
    EXPECT_LE(seen.size(), 60u);
    // Labels stay hidden; the controls are shown.
    EXPECT_EQ(seen[1000].shown, GadgetHidden);
    EXPECT_EQ(seen[205].shown, GadgetShown);
    if (gpsMode) {
      EXPECT_EQ(bounds.west, 0);  // Cancel clears the bounds
      EXPECT_EQ(bounds.north, 0);
    }
  }
}

TEST_F(PlaceSearchWindow, BoxIsClampedIntoTheArea) {
  // A narrow, low area: the origin is clamped to the area's right and bottom
  // edges (the window is wider than the area minus the client offset).
  MainLayout.clientX = 200;
  Type(u"");
  Cancel();
  onShown = [&] { EXPECT_EQ(PlaceSearchGadgets->gadgets[0].x, 800 - 730 + 20); };
  gps = false;
  EXPECT_EQ(PlaceSearchRequester(800, 600, nullptr), nullptr);
}

TEST_F(PlaceSearchWindow, OpeningListsEveryPlaceWithTheFirstInTheMiddleRow) {
  // Rows above the first result stay in the list colour; the middle row is
  // highlighted in the first theme's colours.
  const uint32_t list = Rgb3(SkinTrackFillPixel);
  auto rowPixel = [&](int column, int row) { return Pixel(Left() + column, Top() + 135 + 19 * row + 1); };
  onShown = [&] {
    EXPECT_EQ(rowPixel(100, 4), list);
    EXPECT_EQ(rowPixel(100, 5), 0xC65E0Cu);  // 198, 94, 12
    EXPECT_EQ(rowPixel(300, 5), 0xBE580Au);  // 190, 88, 10 in the region column
    EXPECT_EQ(rowPixel(600, 5), 0xC65E0Cu);
    // The search's progress bar ended full: three rows of the bar picture.
    const int bx = Left() + 135, by = Top() + 70;
    for (int r = 0; r < 3; r++) {
      const uint8_t* c = SkinProgressColumn + r * 3;
      EXPECT_EQ(Pixel(bx + 247, by + r), uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
    }
  };
  Type(u"");
  Cancel();
  EXPECT_EQ(Open(false), nullptr);
  EXPECT_EQ(shownResults, 7);
  // The first place of the tree (Andorra's) stands in the coordinate field.
  EXPECT_EQ(shownLongitude.substr(0, 6), u"1.4912");
}

TEST_F(PlaceSearchWindow, ProgressBarIsShownWhileTheSearchRuns) {
  // 300 places: the bar grows by more than 10 pixels about every 5 percent,
  // and each growth is shown, so the opening search shows the window about
  // twenty times before the window is complete.
  std::vector<Rec> many;
  for (int i = 0; i < 300; i++)
    many.push_back({9.5f, 47.1f, 1000 + i, 3042031, 1000, kLI, u"Ort " + ToUtf16(std::to_string(i)), u""});
  LoadList(many);
  const int before = WsScriptState(ws).presents;
  int atShown = 0;
  onShown = [&] { atShown = WsScriptState(ws).presents; };
  Type(u"");
  Cancel();
  EXPECT_EQ(Open(false), nullptr);
  EXPECT_GE(atShown - before, 15);
  EXPECT_LE(atShown - before, 30);  // not once per place
}

TEST_F(PlaceSearchWindow, SearchAndChooseAPlace) {
  Type(u"vaduz");
  Ok();
  PlaceNode* place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place, &ChosenPlace);
  EXPECT_EQ(std::u16string(place->name), u"Vaduz");
  EXPECT_NEAR(place->longitude, 9.52154, 1e-5);
  EXPECT_NEAR(place->latitude, 47.14151, 1e-5);
  EXPECT_EQ(place->kind, 1004);
  EXPECT_EQ(place->region->regionId, 3042031);

  // Found by an alternative name, the place is chosen under that name.
  Type(u"munich");
  Ok();
  place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(std::u16string(place->name), u"Munich");
  EXPECT_NEAR(place->longitude, 11.57549, 1e-5);

  // Coordinates typed into the fields replace the place's position.
  Type(u"hannover");
  Retype(115, 383, u"8.25");
  Retype(471, 383, u"-3.5");
  Ok();
  place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(std::u16string(place->name), u"Hannover");
  EXPECT_NEAR(place->longitude, 8.25, 1e-5);
  EXPECT_NEAR(place->latitude, -3.5, 1e-5);
}

TEST_F(PlaceSearchWindow, NothingFoundOrCancelGivesNoPlace) {
  Type(u"atlantis");
  Ok();
  EXPECT_EQ(Open(false), nullptr);
  Type(u"vaduz");
  Cancel();
  EXPECT_EQ(Open(false), nullptr);
  // Quitting while open ends the window with no place.
  onShown = [] { QuitRequested = 1; };
  EXPECT_EQ(Open(false), nullptr);
}

TEST_F(PlaceSearchWindow, CountryChoiceResetsTheRegionAndSearchesAtOnce) {
  Type(u"");
  // Choices: all, " Countries", Andorra, Germany, Liechtenstein.
  Choose(134, 74, 0, 4);
  Ok();
  PlaceNode* place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(SelectedCountry, 4);  // Liechtenstein's position in the tree
  EXPECT_EQ(SelectedRegion, 0);
  EXPECT_EQ(std::u16string(place->name), u"Triesenberg");  // its first region's

  // Reopened, the choice shows the kept country and the list its places;
  // the region choice lists its regions after "All regions".
  onShown = [&] {
    EXPECT_EQ(GadgetById(PlaceSearchGadgets, 205)->currentChoice(), 4);
    EXPECT_EQ(GadgetById(PlaceSearchGadgets, 206)->gridRows(), 3);
    EXPECT_EQ(PlaceResultCount, 2);
  };
  Type(u"");
  Choose(490, 74, 0, 2);  // all, Triesenberg, Vaduz
  Ok();
  place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(std::u16string(place->name), u"Vaduz");
  EXPECT_EQ(SelectedRegion, 2);
  onShown = nullptr;

  Type(u"");
  Choose(134, 74, 4, 3);  // Germany
  Click(684 + 14, 327 + 9);  // one down: Augsburg after München
  Ok();
  place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(SelectedCountry, 3);
  EXPECT_EQ(SelectedRegion, 0);
  EXPECT_EQ(std::u16string(place->name), u"Augsburg");
}

TEST_F(PlaceSearchWindow, RegionChoiceMovesAfterACountryChange) {
  Type(u"");
  Choose(134, 74, 0, 3);  // Germany
  // The region choice now sits at 462 with width 250: a click at 470 opens it.
  Choose(462, 74, 0, 2);  // Germany's regions: all, Bavaria, Lower Saxony
  Ok();
  PlaceNode* place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(std::u16string(place->name), u"Hannover");
}

TEST_F(PlaceSearchWindow, ArrowsAndRowClicksStayWithinTheResults) {
  struct Case {
    std::vector<std::pair<int, int>> clicks;  // offsets
    const char16_t* chosen;
  } cases[] = {
      {{{684 + 14, 131 + 9}}, u"Sant Julià de Lòria"},               // up at the first: nothing
      {{{684 + 14, 327 + 9}, {684 + 14, 327 + 9}}, u"München"},         // two down
      {{{300, 140 + 19 * 10 + 2}}, u"Triesenberg"},                  // the last row: five on
      {{{300, 140 + 19 * 10 + 2}, {300, 140 + 19 * 10 + 2}}, u"Vaduz"},  // clamped to the last
      {{{300, 140 + 19 * 9 + 2}, {300, 140 + 2}}, u"Sant Julià de Lòria"},     // and to the first
  };
  for (const Case& c : cases) {
    Type(u"");
    for (auto [x, y] : c.clicks) Click(x, y);
    Ok();
    PlaceNode* place = Open(false);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(std::u16string(place->name), c.chosen) << ToUtf8(c.chosen);
  }
  // Down at the last result changes nothing.
  Type(u"");
  for (int i = 0; i < 9; i++) Click(684 + 14, 327 + 9);
  Ok();
  PlaceNode* place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(std::u16string(place->name), u"Vaduz");
}

TEST_F(PlaceSearchWindow, GpsPointsGiveTheBounds) {
  // A place found by name is added under its main name; with an empty
  // search word the typed coordinates are added as "GPS Point".
  gps = true;
  Type(u"vaduz");
  Click(390 + 100, 461 + 12);  // Add GPS point
  Retype(143, 51, u"");
  Retype(500, 383, u"9.6");
  Retype(500, 411, u"47.3");
  Click(390 + 100, 461 + 12);
  Ok();
  GpsBounds bounds{};
  PlaceNode* place = Open(true, &bounds);
  ASSERT_NE(place, nullptr);
  ASSERT_EQ(GpsPointCount, 2);
  EXPECT_EQ(std::u16string(GpsPointNames[0]), u"Vaduz");
  EXPECT_EQ(std::u16string(GpsPointNames[1]), u"GPS Point");
  EXPECT_NEAR(bounds.west, 9.52154, 1e-5);
  EXPECT_NEAR(bounds.east, 9.6, 1e-5);
  EXPECT_NEAR(bounds.north, 47.3, 1e-5);
  EXPECT_NEAR(bounds.south, 47.14151, 1e-5);

  // The points outlive the window; "Delete GPS point" removes the point at
  // the list's top, "Delete all" the rest. Ok without points: bounds all 0.
  Type(u"");
  Click(390 + 100, 489 + 12);
  onShown = [] { EXPECT_EQ(GpsPointCount, 2); };
  Cancel();
  bounds = GpsBounds{5, 5, 5, 5};
  EXPECT_EQ(Open(true, &bounds), nullptr);
  EXPECT_EQ(GpsPointCount, 1);
  EXPECT_EQ(std::u16string(GpsPointNames[0]), u"GPS Point");
  EXPECT_EQ(bounds.west, 0);
  onShown = nullptr;
  Type(u"");
  Click(390 + 100, 573 + 12);
  Ok();
  bounds = GpsBounds{5, 5, 5, 5};
  EXPECT_NE(Open(true, &bounds), nullptr);
  EXPECT_EQ(GpsPointCount, 0);
  EXPECT_EQ(bounds.west, 0);
  EXPECT_EQ(bounds.east, 0);
  EXPECT_EQ(bounds.north, 0);
  EXPECT_EQ(bounds.south, 0);
}

TEST_F(PlaceSearchWindow, GpsListRowsShowThePoints) {
  for (int i = 0; i < 3; i++) {
    SearchText[0] = u'x';
    PlaceSearchResult r{PlaceTree->regions->places->name, PlaceTree->regions->places, 0};
    AddGpsPoint(&r);
  }
  shot = "places_search_window_gps_points";
  gps = true;
  onShown = [&] {
    // The middle row of the GPS list is highlighted; the first point stands in it.
    EXPECT_EQ(Pixel(Left() + 18 + 300, Top() + 476 + 1), 0x9A9798u);
    EXPECT_EQ(Pixel(Left() + 18 + 300, Top() + 381 + 1), Rgb3(SkinTrackFillPixel));
    // Text of the middle row: some pixel darker than the highlight.
    bool text = false;
    for (int x = Left() + 28; x < Left() + 128 && !text; x++)
      for (int y = Top() + 478; y < Top() + 493 && !text; y++) text = (Pixel(x, y) & 0xFF) < 0x60;
    EXPECT_TRUE(text);
  };
  Type(u"");
  Cancel();
  GpsBounds bounds{};
  EXPECT_EQ(Open(true, &bounds), nullptr);
}

TEST_F(PlaceSearchWindow, GermanCountryChoicesAreSortedByFoldedNames) {
  // German names: the tree sorts by the umlaut-folded name (Andorra,
  // Deutschland, Land, Liechtenstein, Österreich); the choice list puts the
  // group first and keeps Österreich among the O's, and its value map leads
  // back to the tree positions.
  UiLanguage = 1;
  std::vector<Rec> places = kPlaces;
  places.push_back({16.37208f, 48.20849f, 1691468, 2761367, 1004, CountryCodeOf('A', 'T'), u"Wien", u"Vienna"});
  LoadList(places);
  std::vector<int32_t> valueMap;
  onShown = [&] {
    Gadget* g = GadgetById(PlaceSearchGadgets, 205);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->valueMap, nullptr);
    valueMap.assign(g->valueMap, g->valueMap + g->gridRows());
  };
  Type(u"");
  Choose(134, 74, 0, 5);  // Österreich
  Ok();
  PlaceNode* place = Open(false);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(valueMap, (std::vector<int32_t>{0, 3, 1, 2, 4, 5}));
  EXPECT_EQ(SelectedCountry, 5);
  EXPECT_EQ(std::u16string(place->name), u"Wien");
}

TEST_F(PlaceSearchWindow, EmptyTreeOffersNoPlace) {
  FreePlaceList();
  onShown = [&] {
    EXPECT_EQ(GadgetById(PlaceSearchGadgets, 205)->gridRows(), 1);
    EXPECT_EQ(GadgetById(PlaceSearchGadgets, 206)->gridRows(), 1);
  };
  Type(u"vaduz");
  Ok();
  EXPECT_EQ(Open(false), nullptr);
  // With the result list empty, Ok gives no place even with GPS points.
  gps = true;
  GpsPointCount = 0;
  U16Copy(LongitudeText, kCoordinateTextUnits, u"9.5");
  U16Copy(LatitudeText, kCoordinateTextUnits, u"47.1");
  AddGpsPoint(nullptr);
  Type(u"");
  Ok();
  GpsBounds bounds{};
  EXPECT_EQ(Open(true, &bounds), nullptr);
}

}  // namespace
