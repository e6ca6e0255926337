// The editor window on the scripted back-end with a fake render side: the
// fixed gadgets where the design puts them, Ok / Cancel / quit semantics,
// every way the opening can fail, the category cycles and picking in the
// preview, and the record's map area and size after each of them.
#include "editor_fixture.h"

namespace {

struct Snapshot {
  int objectType;
  int mainChoice, mainCount, subChoice, subCount;
  RoadLineStyle* road;
};
std::vector<Snapshot> Snapshots;

void TakeSnapshot() {
  Gadget* m = GadgetById(EditorGadgets, 110);
  Gadget* s = GadgetById(EditorGadgets, 111);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(s, nullptr);
  Snapshots.push_back({EditorObjectType, GetCycleValue(EditorGadgets, 110), m->gridRows(),
                       GetCycleValue(EditorGadgets, 111), s->gridRows(), EditorRoadLineStyle});
}

TEST_F(EditorTest, OpensWithItsFixedGadgetsAndOkKeepsTheRecord) {
  struct Seen {
    int x, y, w, h, state;
  };
  std::map<int, Seen> seen;
  OnPreviewRender = [&] {
    if (!seen.empty()) return;
    for (int i = 0; i < EditorGadgets->count; ++i) {
      const Gadget& g = EditorGadgets->gadgets[i];
      if (g.id >= 100 && g.id <= 118)
        seen[g.id] = {g.x - WinX, g.y - WinY, g.width, g.height, g.state};
    }
    TakeSnapshot();
  };
  Snapshots.clear();
  EditorObjectType = 55;
  const MapStyleRecord before = MapStyle;
  const int depth = BackdropStackDepth;
  ClickOk();
  EXPECT_EQ(Run(), 0);

  // Window 991 x 673, preview origin (15, 46), Z = 512.
  const std::map<int, Seen> expected = {
      {100, {783, 633, 93, 24, 1}},  {101, {877, 633, 93, 24, 1}}, {102, {18, 633, 154, 24, 1}},
      {110, {742, 67, 229, 24, 1}},  {111, {742, 95, 229, 24, 1}}, {112, {25, 565, 492, 10, 1}},
      {113, {534, 56, 10, 492, 1}},  {114, {527, 558, 24, 24, 1}}, {115, {15, 46, 512, 512, 1}},
      {116, {571, 45, 110, 19, 0}},  {117, {571, 67, 161, 23, 0}}, {118, {571, 95, 161, 23, 0}},
  };
  for (const auto& [id, e] : expected) {
    ASSERT_TRUE(seen.count(id)) << id;
    const Seen& s = seen[id];
    EXPECT_EQ(s.x, e.x) << id;
    EXPECT_EQ(s.y, e.y) << id;
    EXPECT_EQ(s.w, e.w) << id;
    EXPECT_EQ(s.h, e.h) << id;
    EXPECT_EQ(s.state, e.state) << id;
  }
  // It opens on object type 0: "Nature" / "Land" of 19 subcategories.
  ASSERT_EQ(Snapshots.size(), 1u);
  EXPECT_EQ(Snapshots[0].objectType, 0);
  EXPECT_EQ(Snapshots[0].mainChoice, 6);
  EXPECT_EQ(Snapshots[0].mainCount, 9);
  EXPECT_EQ(Snapshots[0].subChoice, 0);
  EXPECT_EQ(Snapshots[0].subCount, 19);

  // One full preview render, inside the preview window at offset (0, 0).
  ASSERT_FALSE(RenderLog.empty());
  EXPECT_EQ(RenderLog[0].kind, 'P');
  const double dx = (9.64 - 9.47) / 2000, dy = (47.27 - 47.1425) / 1500;
  const AreaSeen view{9.47, 47.27, 9.47 + 512 * dx, 47.27 - 512 * dy, 512, 512};
  ExpectSameArea(RenderLog[0].area, view);

  EXPECT_TRUE(ChangedOffsets(before, MapStyle).empty());
  EXPECT_EQ(BackdropStackDepth, depth);
  EXPECT_EQ(EditorGadgets, nullptr);
  EXPECT_EQ(EditorPreviewImage, nullptr);
  EXPECT_EQ(EditorPreviewRgb, nullptr);
  for (int c = 0; c < kLayerClassCount; ++c) EXPECT_EQ(LayerImages[c], nullptr) << c;
}

// Edits made while the editor is open (here by the render hook, as a page or
// a sub-requester would) stay after Ok and a quit, and vanish after Cancel.
TEST_F(EditorTest, OkCancelAndQuitSemantics) {
  Scene = {{17, {100, 100, 50, 50}}};
  auto edit = [] {
    MapStyle.landColor ^= 0x00FFFFFF;
    MapStyle.effects[13].glowSize += 3;
    MapStyle.fonts[2].fontFile[0] = u'Q';
    MapStyle.motorwayLine.lineWidth += 5;
  };
  struct Case {
    const char* name;
    int action;  // 0 Ok, 1 Cancel, 2 quit
    int result;
    bool editsStay;
  };
  const Case cases[] = {{"ok", 0, 0, true}, {"cancel", 1, 1, false}, {"quit", 2, -1, true}};
  for (const Case& c : cases) {
    ResetMapStyleDefaults();
    MapStyle.imageWidth = 2000;
    MapStyle.imageHeight = 1500;
    const MapStyleRecord before = MapStyle;
    QuitRequested = 0;
    OnPreviewRender = [&] {
      edit();
      if (c.action == 2) QuitRequested = 1;
    };
    if (c.action != 2) {
      ClickPreview(120, 120);  // a pick on another object type
      DragKnob(0, 0);          // a second full render, with a second edit
      if (c.action == 0) ClickOk();
      else ClickCancel();
    }
    EXPECT_EQ(Run(), c.result) << c.name;
    MapStyleRecord edited = before;
    std::swap(MapStyle, edited);
    edit();
    if (c.action != 2) edit();
    std::swap(MapStyle, edited);
    if (c.editsStay) {
      EXPECT_TRUE(ChangedOffsets(edited, MapStyle).empty()) << c.name;
    } else {
      EXPECT_TRUE(ChangedOffsets(before, MapStyle).empty()) << c.name;
    }
    EXPECT_EQ(AreaOf(MapStyle), AreaOf(before)) << c.name;
  }
  QuitRequested = 0;
}

TEST_F(EditorTest, FailuresBeforeOpeningChangeNothing) {
  static int callsToFail = 0;
  static int calls = 0;
  struct Case {
    const char* name;
    int failCall;      // calloc call that fails (0: none)
    bool failList;     // the gadget list cannot be made
    int setting, areaW;
    int result;
  };
  const Case cases[] = {
      {"first image", 1, false, 0, kW, 1},
      {"second image", 2, false, 0, kW, 1},
      {"gadget list", 0, true, 0, kW, -1},
      {"client too small", 0, false, 2, 520, 1},
  };
  for (const Case& c : cases) {
    ResetMapStyleDefaults();
    // A big map in pieces, with the piece view's saved values of an earlier
    // use: leaving a piece view that was never entered would write them in.
    MapStyle.mapMode = 1;
    MapStyle.pieceSizeIndex = 0;
    MapStyle.imageWidth = 4096;
    MapStyle.imageHeight = 4096;
    PieceExportSaved = {77, 77, 1.0, 2.0, 3.0, 4.0};
    AppSettings.editorPreviewSize = uint16_t(c.setting);
    calls = 0;
    callsToFail = c.failCall;
    EditorCalloc = [](size_t n, size_t s) -> void* {
      return ++calls == callsToFail ? nullptr : std::calloc(n, s);
    };
    EditorNewGadgetList = c.failList ? [](int) -> GadgetList* { return nullptr; } : NewGadgetList;
    const MapStyleRecord before = MapStyle;
    const std::vector<uint8_t> screen(MainWindow->backBuffer,
                                      MainWindow->backBuffer + size_t(kW) * kH * 4);
    const int depth = BackdropStackDepth;
    EXPECT_EQ(RunStyleEditor(&MapStyle, c.areaW, kH), c.result) << c.name;
    EXPECT_TRUE(ChangedOffsets(before, MapStyle).empty()) << c.name;
    EXPECT_EQ(BackdropStackDepth, depth) << c.name;
    EXPECT_EQ(EditorPreviewImage, nullptr) << c.name;
    EXPECT_EQ(EditorPreviewRgb, nullptr) << c.name;
    EXPECT_EQ(EditorGadgets, nullptr) << c.name;
    EXPECT_TRUE(RenderLog.empty()) << c.name;
    if (!c.failList)
      EXPECT_TRUE(std::equal(screen.begin(), screen.end(), MainWindow->backBuffer)) << c.name;
  }
  AppSettings.editorPreviewSize = 0;
}

TEST_F(EditorTest, CategoryCyclesChooseTheObjectTypeAndItsLineStyle) {
  Snapshots.clear();
  OnPreviewRender = [] { TakeSnapshot(); };
  EditorRoadLineStyle = nullptr;
  Choose(67, 6, 5, 9);    // "Traffic networks": its first row, motorways
  DragKnob(0, 0);
  Choose(95, 0, 5, 15);   // "Bridges"
  DragKnob(0, 0);
  Choose(67, 5, 0, 9);    // "Basic settings": one subcategory
  DragKnob(0, 0);
  Choose(67, 0, 7, 9);    // "Green area"
  Choose(95, 0, 12, 13);  // "Zoo"
  DragKnob(0, 0);
  ClickOk();
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(Snapshots.size(), 5u);
  struct Expect {
    int type, main, sub, subCount;
  };
  const Expect expected[] = {{114, 5, 0, 15}, {104, 5, 5, 15}, {124, 0, 0, 1}, {46, 7, 12, 13}};
  for (int i = 0; i < 4; ++i) {
    const Snapshot& s = Snapshots[i + 1];
    EXPECT_EQ(s.objectType, expected[i].type) << i;
    EXPECT_EQ(s.mainChoice, expected[i].main) << i;
    EXPECT_EQ(s.subChoice, expected[i].sub) << i;
    EXPECT_EQ(s.subCount, expected[i].subCount) << i;
  }
  EXPECT_EQ(Snapshots[1].road, &MapStyle.motorwayLine);
  // A category change renders nothing: only the knob releases did.
  int full = 0;
  for (const RenderLogEntry& e : RenderLog) full += e.kind == 'P';
  EXPECT_EQ(full, 5);
  for (const RenderLogEntry& e : RenderLog) EXPECT_NE(e.kind, 'S');
}

TEST_F(EditorTest, ClickInThePreviewPicksTheTopmostClass) {
  Scene = {
      {2, {0, 0, 512, 512}},     // land polygons never win
      {120, {0, 0, 512, 512}},   // nor do road names
      {81, {10, 10, 40, 40}},    // a river
      {101, {60, 10, 40, 40}},   // a bridge of a trunk road
      {91, {60, 20, 10, 10}},    // a railway under the bridge
      {17, {110, 10, 40, 40}},   // one grass class
      {106, {160, 10, 40, 40}},  // a residential road's casing
  };
  struct Case {
    int x, y;
    int type, main, sub;
  };
  const Case cases[] = {
      {300, 300, 124, 0, 0}, {20, 20, 82, 6, 1},   {65, 25, 104, 5, 5},
      {120, 20, 17, 6, 5},   {170, 20, 106, 5, 3},
  };
  Snapshots.clear();
  OnPreviewRender = [] { TakeSnapshot(); };
  for (const Case& c : cases) {
    ClickPreview(c.x, c.y);
    DragKnob(0, 0);
  }
  ClickOk();
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(Snapshots.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Snapshot& s = Snapshots[i + 1];
    EXPECT_EQ(s.objectType, cases[i].type) << i;
    EXPECT_EQ(s.mainChoice, cases[i].main) << i;
    EXPECT_EQ(s.subChoice, cases[i].sub) << i;
  }
  EXPECT_EQ(Snapshots.back().road, &MapStyle.secondaryLine);
  for (const RenderLogEntry& e : RenderLog) EXPECT_NE(e.kind, 'S');  // a pick renders nothing
}

TEST_F(EditorTest, PanKnobMovesThePreviewWindowWithinTheMap) {
  struct Case {
    int projection, mapW, mapH;
    std::vector<std::pair<int, int>> drags;
    std::pair<int, int> offset;  // after the drags
  };
  const Case cases[] = {
      {0, 2000, 1500, {{300, 200}}, {300, 200}},
      {0, 2000, 1500, {{300, 200}, {-100, 50}}, {200, 250}},
      {0, 2000, 1500, {{5000, 5000}}, {1488, 988}},
      {0, 2000, 1500, {{300, 200}, {-9000, -9000}}, {0, 0}},
      {0, 300, 200, {{100, 100}}, {0, 0}},  // smaller than the preview
      {1, 2000, 1500, {{0, 700}}, {0, 700}},
  };
  for (const Case& c : cases) {
    MapStyle.projection = c.projection;
    MapStyle.imageWidth = c.mapW;
    MapStyle.imageHeight = c.mapH;
    FakeAllocateMapBuffer();
    const AreaSeen real = AreaOf(MapStyle);
    // The window lies on the map's pixels, those of the area the map library
    // widens to the picture's shape where its pixels are not square.
    const AreaSeen pixels = MapPixelArea(MapStyle);
    RenderLog.clear();
    for (auto [dx, dy] : c.drags) DragKnob(dx, dy);
    ClickOk();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(EditorScrollX, c.offset.first);
    EXPECT_EQ(EditorScrollY, c.offset.second);
    // The last full render stood at that offset.
    const RenderLogEntry* last = nullptr;
    for (const RenderLogEntry& e : RenderLog)
      if (e.kind == 'P') last = &e;
    ASSERT_NE(last, nullptr);
    const double dx = (pixels.east - pixels.west) / c.mapW;
    EXPECT_NEAR(last->area.west, pixels.west + c.offset.first * dx, 1e-9);
    EXPECT_NEAR(last->area.east, pixels.west + (c.offset.first + 512) * dx, 1e-9);
    if (c.projection == 0) {
      const double dy = (pixels.north - pixels.south) / c.mapH;
      EXPECT_NEAR(last->area.north, pixels.north - c.offset.second * dy, 1e-9);
    } else {
      // Web Mercator: the rows of the map are even in Mercator y.
      auto merc = [](double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)); };
      auto lat = [](double y) { return (2 * std::atan(std::exp(y)) - M_PI / 2) * 180 / M_PI; };
      const double yN = merc(pixels.north), yS = merc(pixels.south);
      const double row = c.offset.second;
      EXPECT_NEAR(last->area.north, lat(yN - (yN - yS) * row / c.mapH), 1e-9);
      EXPECT_NEAR(last->area.south, lat(yN - (yN - yS) * (row + 512) / c.mapH), 1e-9);
    }
    EXPECT_EQ(last->area.width, 512);
    EXPECT_EQ(AreaOf(MapStyle), real);
  }
}

}  // namespace

namespace {

// A 100 x 100 map with the automatic size: a 96-pixel preview, the window
// 575 wide and still 673 high, centred in the client area.
TEST_F(EditorTest, SmallMapGivesASmallPreviewInAWindowOfTheLeastHeight) {
  AppSettings.editorPreviewSize = 2;
  MapStyle.imageWidth = MapStyle.imageHeight = 100;
  const int w = 96 + 479, h = 673, x = (kW - w) / 2, y = (kH - h) / 2;
  WsScriptClick(ws, x + w - 208 + 10, y + h - 40 + 10);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(EditorPreviewWidth, 96);
  EXPECT_EQ(EditorWindowWidth, w);
  EXPECT_EQ(EditorWindowHeight, h);
  EXPECT_EQ(EditorWindowX, x);
  EXPECT_EQ(EditorPreviewX, x + 15);
  EXPECT_EQ(EditorPreviewY, y + 46);
  ASSERT_FALSE(RenderLog.empty());
  EXPECT_EQ(RenderLog[0].area.width, 96);
  AppSettings.editorPreviewSize = 0;
}

}  // namespace
