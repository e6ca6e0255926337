// The preview's own arithmetic without the window loop: re-rendering one
// object type (render group, bridge effects, compositing inside the preview
// window), picking, and the checkerboard drawing of the preview and of the
// map view; the record's area and size after each.
#include "editor_fixture.h"

#include "core/ui_seams.h"
#include "editor/editor_seams.h"

namespace {

class PreviewTest : public EditorTest {
 protected:
  static constexpr int kZ = 64;
  void SetUp() override {
    EditorTest::SetUp();
    EditorPreviewWidth = EditorPreviewHeight = kZ;
    EditorPreviewImage = static_cast<uint8_t*>(std::calloc(size_t(kZ) * kZ, 4));
    EditorPreviewRgb = static_cast<uint8_t*>(std::calloc(size_t(kZ) * kZ, 3));
    EditorPreviewX = 100;
    EditorPreviewY = 50;
    EditorScrollX = 37;
    EditorScrollY = 11;
  }
  void TearDown() override {
    FreePreviewPictures();
    PreviewImage = savedPreview;
    PreviewWidth = savedPreviewWidth;
    PreviewHeight = savedPreviewHeight;
    RenderPlacePictureSeam = savedPlaceRender;
    EditorTest::TearDown();
  }
  // Opened from the fitted Preview: no full-size map, and the Preview's
  // picture of the whole map, 200 x 150 for the 2000 x 1500 map, each pixel
  // holding its own column and row and `blue`, as the main view shows it
  // (bytes 1 to 3 R, G, B). The picture shows the record as it is.
  void OpenOnThePreview(uint8_t blue) {
    std::free(MapImage);
    MapImage = nullptr;
    PreviewWidth = 200;
    PreviewHeight = 150;
    placePicture.assign(size_t(200) * 150 * 4, 0);
    PreviewImage = placePicture.data();
    PaintPlace(blue);
    KeepPlacePictureStyle();
  }
  static void PaintPlace(uint8_t blue) {
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) {
        uint8_t* p = &PreviewImage[(size_t(y) * 200 + x) * 4];
        p[1] = uint8_t(x), p[2] = uint8_t(y), p[3] = blue;
      }
  }
  std::vector<uint8_t> placePicture;
  uint8_t* savedPreview = PreviewImage;
  int savedPreviewWidth = PreviewWidth, savedPreviewHeight = PreviewHeight;
  int (*savedPlaceRender)() = RenderPlacePictureSeam;
  // Back-buffer pixel as R, G, B.
  std::array<int, 3> Screen(int x, int y) {
    const uint8_t* p = MainWindow->backBuffer + (size_t(y) * MainWindow->stride + x) * 4;
    return {p[2], p[1], p[0]};
  }
};

TEST_F(PreviewTest, BridgesRenderAsOneGroupWithTheMotorwayBridgesEffects) {
  MapStyle.bridgeEffectsOn = 1;
  EffectSettings& motorway = MapStyle.effects[76];
  motorway = EffectSettings{3, 1, 1, 2, 0x80112233, 7, 135, 0xFF445566, 4, 12};
  for (int slot : {73, 70, 67, 64}) MapStyle.effects[slot] = EffectSettings{0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  const MapStyleRecord before = MapStyle;
  Scene = {{100, {0, 0, 8, 8}}, {104, {8, 8, 8, 8}}};
  RenderEditorObjectType(104);

  std::vector<int> rendered;
  const double dx = (9.64 - 9.47) / 2000, dy = (47.27 - 47.1425) / 1500;
  const AreaSeen view{9.47 + 37 * dx, 47.27 - 11 * dy, 9.47 + (37 + kZ) * dx,
                      47.27 - (11 + kZ) * dy, kZ, kZ};
  for (const RenderLogEntry& e : RenderLog) {
    if (e.kind == 'S') rendered.push_back(e.layerClass);
    // Rendering and compositing both stand in the preview window.
    SCOPED_TRACE(std::string(1, e.kind) + std::to_string(e.layerClass));
    ExpectSameArea(e.area, view);
  }
  EXPECT_EQ(rendered, (std::vector<int>{104, 103, 102, 101, 100}));
  for (int slot : {73, 70, 67, 64}) {
    const EffectSettings& e = MapStyle.effects[slot];
    EXPECT_EQ(e.flags, 3) << slot;
    EXPECT_EQ(e.textureOn, 1) << slot;
    EXPECT_EQ(e.shadowColor, 0x80112233u) << slot;
    EXPECT_EQ(e.shadowDistance, 7) << slot;
    EXPECT_EQ(e.shadowAngle, 135) << slot;
    EXPECT_EQ(e.glowColor, 0xFF445566u) << slot;
    EXPECT_EQ(e.glowSize, 4) << slot;
    EXPECT_EQ(e.textureIndex, 12) << slot;
    // The deform settings stay each class's own.
    EXPECT_EQ(e.deformOn, 0) << slot;
    EXPECT_EQ(e.deformLevel, 1) << slot;
  }
  // Only the four bridge entries changed, and the area and size are the same.
  for (size_t offset : ChangedOffsets(before, MapStyle)) {
    const size_t slot = (offset - 3568) / 28;
    EXPECT_TRUE(offset >= 3568 && (slot == 73 || slot == 70 || slot == 67 || slot == 64)) << offset;
  }
  EXPECT_EQ(AreaOf(MapStyle), AreaOf(before));
}

// Road rows render their classes inside the viewport, put the area back and
// then composite: the composite still stands in the preview window (the pitch
// symbols are drawn for the area in the record).
TEST_F(PreviewTest, CompositeAfterTheAreaWasPutBackStillUsesThePreviewWindow) {
  const AreaSeen real = AreaOf(MapStyle);
  Scene = {{68, {0, 0, 64, 64}}, {112, {0, 0, 4, 4}}};
  SetEditorPreviewViewport();
  const AreaSeen view = AreaOf(MapStyle);
  EditorRender.renderSingleLayer(112);
  EditorRender.renderSingleLayer(68);
  RestoreEditorMapArea();
  EXPECT_EQ(AreaOf(MapStyle), real);
  RenderLog.clear();
  CompositeEditorPreview();
  ASSERT_EQ(RenderLog.size(), 2u);
  for (const RenderLogEntry& e : RenderLog) EXPECT_EQ(e.area, view) << e.layerClass;
  EXPECT_EQ(AreaOf(MapStyle), real);
  // Unpaired restores change nothing.
  RestoreEditorMapArea();
  EXPECT_EQ(AreaOf(MapStyle), real);
}

// The preview window of the default world map (+-180, +-90) at 4320 x 2160,
// 512 pixels scrolled to (100, 50). Geographic rows are linear in degrees;
// Mercator rows are linear in Mercator y between the world's edges at
// +-85.0511, where the map library clamps the poles. The Mercator world is
// square: the map library widens the 2:1 map to 720 degrees, and the window
// lies on those columns, 6 pixels a degree.
TEST_F(PreviewTest, WorldMapViewportInBothProjections) {
  struct Case {
    int projection;
    double west, east, north, south;
  };
  const Case cases[] = {{0, -171.666666667, -129.0, 85.833333333, 43.166666667},
                        {1, -343.333333333, -258.0, 84.2776, 65.0084}};
  for (const Case& c : cases) {
    MapStyle.areaWest = -180;
    MapStyle.areaEast = 180;
    MapStyle.areaNorth = 90;
    MapStyle.areaSouth = -90;
    MapStyle.imageWidth = 4320;
    MapStyle.imageHeight = 2160;
    MapStyle.projection = c.projection;
    EditorPreviewWidth = EditorPreviewHeight = 512;
    EditorScrollX = 100;
    EditorScrollY = 50;
    const AreaSeen real = AreaOf(MapStyle);
    SetEditorPreviewViewport();
    const AreaSeen view = AreaOf(MapStyle);
    RestoreEditorMapArea();
    EXPECT_NEAR(view.west, c.west, 1e-8) << c.projection;
    EXPECT_NEAR(view.east, c.east, 1e-8) << c.projection;
    EXPECT_NEAR(view.north, c.north, 5e-5) << c.projection;
    EXPECT_NEAR(view.south, c.south, 5e-5) << c.projection;
    EXPECT_EQ(view.width, 512);
    EXPECT_EQ(view.height, 512);
    EXPECT_EQ(AreaOf(MapStyle), real);
  }
  // At the top-left corner the Mercator window starts at the widened map's
  // corner.
  EditorScrollX = EditorScrollY = 0;
  SetEditorPreviewViewport();
  EXPECT_NEAR(MapStyle.areaNorth, 85.0511288, 1e-7);
  EXPECT_NEAR(MapStyle.areaWest, -360.0, 1e-9);
  RestoreEditorMapArea();
}

TEST_F(PreviewTest, HitTestFromTheTopClassDown) {
  Scene = {{0, {0, 0, 64, 64}},   {1, {0, 0, 64, 64}},   {2, {0, 0, 64, 64}},
           {79, {0, 0, 64, 64}},  {83, {0, 0, 64, 64}},  {120, {0, 0, 64, 64}},
           {75, {10, 10, 20, 20}}, {112, {15, 15, 2, 30}}, {122, {40, 40, 3, 3}}};
  SetEditorPreviewViewport();  // class images are preview-sized
  for (const auto& [c, r] : Scene) PaintClass(c);
  RestoreEditorMapArea();
  struct Case {
    int x, y, type;
  };
  const Case cases[] = {
      {5, 5, 0},      // background mosaic under everything else
      {12, 12, 75},   // forest
      {15, 16, 112},  // a road over the forest
      {16, 40, 112},  // the same road outside the forest
      {41, 41, 122},  // a symbol on top
      {-1, 5, 124},   {64, 5, 124}, {5, 64, 124},  // outside the preview
  };
  for (const Case& c : cases) EXPECT_EQ(HitTestEditorPreview(c.x, c.y), c.type) << c.x << "," << c.y;
  // Without the background only relief, land, ocean and road names are left.
  std::free(LayerImages[0]);
  LayerImages[0] = nullptr;
  EXPECT_EQ(HitTestEditorPreview(5, 5), 124);
  // A pixel with alpha 0 does not count.
  LayerImages[75][(size_t(12) * kZ + 12) * 4 + 3] = 0;
  EXPECT_EQ(HitTestEditorPreview(12, 12), 124);
}

TEST_F(PreviewTest, PreviewAndMapViewOverTheCheckerboard) {
  auto put = [](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = EditorPreviewImage + (size_t(y) * kZ + x) * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  };
  put(1, 1, 255, 0, 0, 255);
  put(9, 0, 255, 255, 255, 128);
  DrawEditorPreview();
  EXPECT_EQ(Screen(100, 50), (std::array<int, 3>{96, 96, 96}));
  EXPECT_EQ(Screen(108, 50), (std::array<int, 3>{160, 160, 160}));
  EXPECT_EQ(Screen(108, 58), (std::array<int, 3>{96, 96, 96}));
  EXPECT_EQ(Screen(101, 51), (std::array<int, 3>{255, 0, 0}));
  // (255 * 128 + 127 * 160) / 255
  EXPECT_EQ(Screen(109, 50), (std::array<int, 3>{207, 207, 207}));

  // A map smaller than the preview: shown centred, the rest left as it was.
  MapStyle.imageWidth = 30;
  MapStyle.imageHeight = 20;
  FakeAllocateMapBuffer();
  for (size_t i = 0; i < 30 * 20; ++i) {
    MapImage[i * 4 + 2] = 255;
    MapImage[i * 4 + 3] = 255;
  }
  FillRectangle(MainWindow, 100, 50, kZ, kZ, 1, 2, 3);
  DrawEditorMapView(500, 500);  // offsets beyond the map are held inside it
  EXPECT_EQ(Screen(100 + 17, 50 + 22), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(Screen(100 + 46, 50 + 41), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(Screen(100 + 16, 50 + 22), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(Screen(100 + 47, 50 + 41), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(Screen(100 + 17, 50 + 42), (std::array<int, 3>{1, 2, 3}));
}

// Without a full-size map (the editor opened from the fitted Preview) a
// moving scroller slides the last composite; what it leaves shows the
// checkerboard.
TEST_F(PreviewTest, MapViewWithoutAMapSlidesTheComposite) {
  std::free(MapImage);
  MapImage = nullptr;
  Scene = {{0, {0, 0, 64, 64}}, {75, {20, 20, 4, 4}}};
  RenderAllEditorLayers();  // rendered at (37, 11)
  const std::array<int, 3> forest{75, 200, 180}, ground{0, 200, 255};
  EXPECT_EQ(Screen(100 + 20, 50 + 20), forest);
  DrawEditorMapView(37 + 5, 11 - 3);  // the window moved right and up
  EXPECT_EQ(Screen(100 + 15, 50 + 23), forest);
  EXPECT_EQ(Screen(100 + 18, 50 + 26), forest);
  EXPECT_EQ(Screen(100 + 20, 50 + 20), ground);
  EXPECT_EQ(Screen(100 + 1, 50 + 60), ground);
  // The top rows and the right columns were not rendered yet.
  EXPECT_EQ(Screen(100 + 60, 50 + 1), (std::array<int, 3>{160, 160, 160}));
  EXPECT_EQ(Screen(100 + 1, 50 + 1), (std::array<int, 3>{96, 96, 96}));
  EXPECT_EQ(Screen(100 + 60, 50 + 30), (std::array<int, 3>{96, 96, 96}));
  DrawEditorMapView(37, 11);
  EXPECT_EQ(Screen(100 + 20, 50 + 20), forest);
}

// Opened from the fitted Preview, the editor has the Preview's picture of
// the whole map: while a scroller moves the window beyond the last
// composite, the window shows that picture scaled to the map's scale, never
// a bare checkerboard.
TEST_F(PreviewTest, MapViewWithoutAMapShowsThePreviewsPictureBeyondTheComposite) {
  OpenOnThePreview(77);
  Scene = {{0, {0, 0, 64, 64}}};
  RenderAllEditorLayers();  // rendered at (37, 11)
  const std::array<int, 3> ground{0, 200, 255};
  DrawEditorMapView(1000, 700);  // far from the composite
  EXPECT_EQ(Screen(100 + 0, 50 + 0), (std::array<int, 3>{100, 70, 77}));
  EXPECT_EQ(Screen(100 + 25, 50 + 33), (std::array<int, 3>{102, 73, 77}));
  EXPECT_EQ(Screen(100 + 63, 50 + 63), (std::array<int, 3>{106, 76, 77}));
  DrawEditorMapView(37 + 40, 11);  // the composite covers the left 24 columns
  EXPECT_EQ(Screen(100 + 10, 50 + 5), ground);
  EXPECT_EQ(Screen(100 + 30, 50 + 5), (std::array<int, 3>{10, 1, 77}));
}

int PlaceRenders = 0;
uint32_t LandOfPlaceRender = 0;

// After a change the Preview's picture shows the style before it: the map
// view has it rendered again from the record as it is, once, when the
// window first leaves the composite (which shows the new style). A picture
// that cannot be rendered leaves the checkerboard there, never the old one,
// and is not tried again at every move.
TEST_F(PreviewTest, MapViewBeyondTheCompositeShowsThePlaceInTheStyleBeingEdited) {
  OpenOnThePreview(77);
  PlaceRenders = 0;
  RenderPlacePictureSeam = [] {
    ++PlaceRenders;
    LandOfPlaceRender = MapStyle.landColor;
    PaintPlace(99);
    return 0;
  };
  Scene = {{0, {0, 0, 64, 64}}};
  RenderAllEditorLayers();  // rendered at (37, 11)
  DrawEditorMapView(1000, 700);
  EXPECT_EQ(PlaceRenders, 0) << "nothing changed since the opening";
  EXPECT_EQ(Screen(100, 50), (std::array<int, 3>{100, 70, 77}));

  MapStyle.landColor = 0xFF102030;
  DrawEditorMapView(37, 11);
  EXPECT_EQ(PlaceRenders, 0) << "the window lies on the composite";
  DrawEditorMapView(1000, 700);
  EXPECT_EQ(PlaceRenders, 1);
  EXPECT_EQ(LandOfPlaceRender, 0xFF102030u);
  EXPECT_EQ(Screen(100, 50), (std::array<int, 3>{100, 70, 99}));
  DrawEditorMapView(1010, 700);
  EXPECT_EQ(PlaceRenders, 1);
  EXPECT_EQ(Screen(100, 50), (std::array<int, 3>{101, 70, 99}));

  RenderPlacePictureSeam = [] {
    ++PlaceRenders;
    return -1;
  };
  MapStyle.landColor = 0xFF405060;
  DrawEditorMapView(1000, 700);
  EXPECT_EQ(PlaceRenders, 2);
  EXPECT_EQ(Screen(100 + 0, 50 + 0), (std::array<int, 3>{96, 96, 96}));
  EXPECT_EQ(Screen(100 + 8, 50 + 0), (std::array<int, 3>{160, 160, 160}));
  DrawEditorMapView(1010, 700);
  EXPECT_EQ(PlaceRenders, 2);
}

// A class of a change that cannot be drawn is reported once for the change,
// with the map's message, UI text 13; a change whose classes are drawn
// says nothing.
TEST_F(PreviewTest, AChangeWhoseClassCannotBeDrawnSaysSo) {
  static std::vector<std::u16string> messages;
  messages.clear();
  ShowMessageSeam = [](const char16_t* text, int) {
    messages.push_back(text);
    return 1;
  };
  EditorRender.renderSingleLayer = [](int c) {
    FakeSingleLayer(c);
    return c == 77 || c == 78 ? int(kRenderClassFailed) : 0;
  };
  RenderEditorObjectType(82);  // water: 80, 81, 82
  EXPECT_TRUE(messages.empty());
  RenderEditorObjectType(75);  // forest: 75 to 78, two fail
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], GetUiText(13));
  ShowMessageSeam = DefaultShowMessage;
}

// A full render drops the class images of the last window that the new one
// has nothing of; a cancelled one leaves the classes it did not reach as
// they were.
TEST_F(PreviewTest, FullRenderDropsClassesOfTheLastWindowUnlessCancelled) {
  for (const bool cancel : {true, false}) {
    Scene = {{75, {0, 0, 8, 8}}, {112, {0, 0, 4, 4}}};
    RenderAllEditorLayers();
    uint8_t* const forest = LayerImages[75];
    ASSERT_NE(forest, nullptr);
    Scene = {{112, {8, 8, 4, 4}}};  // the next window: a road, no forest
    OnPreviewRender = cancel ? [] { RenderCancelled = 1; } : std::function<void()>();
    RenderAllEditorLayers();
    OnPreviewRender = nullptr;
    EXPECT_EQ(LayerImages[75], cancel ? forest : nullptr) << cancel;
    ASSERT_NE(LayerImages[112], nullptr);
    EXPECT_EQ(LayerImages[112][(size_t(9) * kZ + 9) * 4 + 3], 255) << cancel;
    RenderCancelled = 0;
  }
}

TEST_F(PreviewTest, RecalculateRendersTheWholeMapWithItsOwnArea) {
  const AreaSeen real = AreaOf(MapStyle);
  RecalculateEditorMap();
  ASSERT_EQ(RenderLog.size(), 1u);
  EXPECT_EQ(RenderLog[0].kind, 'M');
  EXPECT_EQ(RenderLog[0].area, real);
  EXPECT_EQ(AreaOf(MapStyle), real);
}

}  // namespace
