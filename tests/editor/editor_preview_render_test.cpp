// The preview on the real Liechtenstein data: a colour change re-renders the
// forest classes and changes the preview only where forest is drawn; clicks
// on a forest and on a road pick those object types; the record's map area
// and size are the same after every step.
#include "editor_fixture.h"
#include "render/render_test_support.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>

namespace {

const auto* const kWorkers = ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

// Around Vaduz: town, roads and the forested slope east of it, in square
// pixels (the preview's first window is the top-left quarter).
void SetVaduzMap() {
  SetLiechtensteinMap(1024, 1024, 0);
  MapStyle.areaWest = 9.530;
  MapStyle.areaEast = 9.570;
  MapStyle.areaNorth = 47.150;
  MapStyle.areaSouth = 47.110;
}

bool Drawn(int c, size_t pixel) { return LayerImages[c] && LayerImages[c][pixel * 4 + 3] != 0; }

bool AnyAbove(int c, size_t pixel) {
  for (int k = c + 1; k < kLayerClassCount; ++k)
    if (k != 79 && k != 83 && k != 120 && Drawn(k, pixel)) return true;
  return false;
}

std::vector<uint8_t> PreviewCopy() {
  return std::vector<uint8_t>(EditorPreviewImage, EditorPreviewImage + size_t(512) * 512 * 4);
}

class EditorRenderTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditorRender = savedRender;  // the real render side
  }
  void TearDown() override {
    FreePreviewPictures();
    EditorTest::TearDown();
  }
  // The preview state as the editor holds it while open, without its window.
  void OpenPreview() {
    EditorPreviewWidth = EditorPreviewHeight = 512;
    EditorPreviewImage = static_cast<uint8_t*>(std::calloc(size_t(512) * 512, 4));
    EditorPreviewRgb = static_cast<uint8_t*>(std::calloc(size_t(512) * 512, 3));
    EditorPreviewX = PX;
    EditorPreviewY = PY;
    EditorScrollX = EditorScrollY = 0;
  }
};

TEST_F(EditorRenderTest, ForestColourChangesThePreviewOnlyWhereForestIsDrawn) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetVaduzMap();
  OpenPreview();
  const AreaSeen real = AreaOf(MapStyle);
  RenderAllEditorLayers();
  EXPECT_EQ(AreaOf(MapStyle), real);
  const std::vector<uint8_t> before = PreviewCopy();
  SaveTestPng("editor_preview_before", before.data(), 512, 512);
  std::vector<uint8_t> forest(size_t(512) * 512, 0);
  size_t forestPixels = 0;
  for (size_t i = 0; i < forest.size(); ++i)
    for (int c = 75; c <= 78; ++c)
      if (Drawn(c, i)) forest[i] = 1;
  for (uint8_t f : forest) forestPixels += f;
  ASSERT_GT(forestPixels, 500u) << "the preview window shows no forest";

  MapStyle.forestColor = 0xFFE01010;  // a red nobody would choose for forest
  RenderEditorObjectType(75);
  EXPECT_EQ(AreaOf(MapStyle), real);
  const std::vector<uint8_t> after = PreviewCopy();
  SaveTestPng("editor_preview_red_forest", after.data(), 512, 512);
  size_t changed = 0, outside = 0, reddish = 0;
  for (size_t i = 0; i < forest.size(); ++i) {
    const bool differs = std::memcmp(&before[i * 4], &after[i * 4], 4) != 0;
    if (!differs) continue;
    // The forest's own pixels, and their edge effects one or two pixels out.
    bool near = false;
    const int x = int(i % 512), y = int(i / 512);
    for (int dy = -3; dy <= 3 && !near; ++dy)
      for (int dx = -3; dx <= 3 && !near; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < 512 && yy < 512 && forest[size_t(yy) * 512 + xx]) near = true;
      }
    ++changed;
    if (!near) ++outside;
    if (after[i * 4] > after[i * 4 + 1] + 60) ++reddish;
  }
  EXPECT_GT(changed, forestPixels / 2);
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(reddish, forestPixels / 3);
}

// The land object type re-renders the land: the new colour shows where the
// land was.
TEST_F(EditorRenderTest, LandColourShowsInThePreview) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetVaduzMap();
  OpenPreview();
  RenderAllEditorLayers();
  MapStyle.landColor = 0xFF2040C0;
  RenderEditorObjectType(0);
  const std::vector<uint8_t> after = PreviewCopy();
  SaveTestPng("editor_preview_blue_land", after.data(), 512, 512);
  size_t blue = 0;
  for (size_t i = 0; i < size_t(512) * 512; ++i)
    if (after[i * 4] == 0x20 && after[i * 4 + 1] == 0x40 && after[i * 4 + 2] == 0xC0) ++blue;
  EXPECT_GT(blue, size_t(512) * 512 / 4);
}

TEST_F(EditorRenderTest, ClicksOnAForestAndARoadPickThem) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetVaduzMap();
  // Find a forest pixel and a road pixel that nothing covers, in a render of
  // the same preview window as the editor's first.
  OpenPreview();
  RenderAllEditorLayers();
  int forest[3] = {-1, 0, 0}, road[3] = {-1, 0, 0};  // class, x, y
  for (size_t i = 0; i < size_t(512) * 512; ++i) {
    const int x = int(i % 512), y = int(i / 512);
    if (x < 4 || y < 4 || x > 507 || y > 507) continue;
    for (int c = 75; c <= 78 && forest[0] < 0; ++c)
      if (Drawn(c, i) && !AnyAbove(c, i)) forest[0] = c, forest[1] = x, forest[2] = y;
    for (int c = 110; c <= 114 && road[0] < 0; ++c)
      if (Drawn(c, i) && !AnyAbove(c, i)) road[0] = c, road[1] = x, road[2] = y;
  }
  ASSERT_GE(forest[0], 75) << "no forest in the preview window";
  ASSERT_GE(road[0], 110) << "no road in the preview window";
  TearDown();
  SetUp();
  SetVaduzMap();
  FakeAllocateMapBuffer();
  const AreaSeen real = AreaOf(MapStyle);

  std::vector<int> picked;
  static std::vector<int>* sink;
  sink = &picked;
  EditorRender.renderEditorPreview = [] {
    RenderEditorPreview();
    sink->push_back(EditorObjectType);
  };
  ClickPreview(forest[1], forest[2]);
  DragKnob(0, 0);
  ClickPreview(road[1], road[2]);
  DragKnob(0, 0);
  ClickOk();
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[1], forest[0]);
  EXPECT_EQ(picked[2], road[0]);
  EXPECT_EQ(AreaOf(MapStyle), real);
}

// The default world map (4320 x 2160, Mercator) with a satellite background,
// or with the ocean picture; regions are installed only around Liechtenstein.
// The map library widens the map to 720 degrees: the world lies in its
// middle half, 2160 pixels wide. A window on the world's top-left corner is
// far from any region: the preview shows the background there, as the full
// map does; after a move to Liechtenstein and back it shows exactly what it
// showed first, with no class image of the other window left.
TEST_F(EditorRenderTest, WindowsOutsideTheRegionsShowTheBackgroundAndNothingStale) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  if (access((DatabaseFolder + "bluemarble/bluemarble_wgs84.mbtiles").c_str(), R_OK) != 0)
    GTEST_SKIP() << "no background pictures in the data folder (marble-qt-data is not installed)";
  struct Case {
    const char* name;
    int backgroundMode, oceanStyle;
    double opaqueShare;  // of the first preview, at least
  };
  const Case cases[] = {
      {"satellite", 2, 0, 0.99},
      {"ocean", 0, 1, 0.2},  // the Arctic Ocean and the Bering Sea
  };
  // Vaduz (9.52 E, 47.14 N) in the middle of the preview; the rows are
  // linear in Mercator y between the world's edges.
  const int worldX = 1080;  // 180 degrees west
  const int vaduzX = worldX + int((9.52 + 180) / 360 * 2160) - 256;
  const int vaduzY = int(LatitudeToMercatorY(47.14) / kEarthCircumference * 2160) - 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLiechtensteinMap(4320, 2160, 1);
    MapStyle.areaWest = -180;
    MapStyle.areaEast = 180;
    MapStyle.areaNorth = 90;
    MapStyle.areaSouth = -90;
    MapStyle.backgroundMode = uint8_t(c.backgroundMode);
    MapStyle.oceanStyle = c.oceanStyle;
    const AreaSeen real = AreaOf(MapStyle);
    OpenPreview();
    auto renderAt = [](int x, int y) {
      EditorScrollX = x;
      EditorScrollY = y;
      RenderAllEditorLayers();
      return PreviewCopy();
    };
    // Every class image of a window, empty where the class has none.
    auto classImages = [] {
      std::vector<std::vector<uint8_t>> images(kLayerClassCount);
      for (int k = 0; k < kLayerClassCount; ++k)
        if (LayerImages[k]) images[k].assign(LayerImages[k], LayerImages[k] + size_t(512) * 512 * 4);
      return images;
    };
    const std::vector<uint8_t> first = renderAt(worldX, 0);
    const std::vector<std::vector<uint8_t>> firstImages = classImages();
    SaveTestPng(std::string("editor_preview_outside_regions_") + c.name, first.data(), 512, 512);
    size_t opaque = 0;
    for (size_t i = 0; i < size_t(512) * 512; ++i) opaque += first[i * 4 + 3] == 255;
    EXPECT_GE(double(opaque) / (512.0 * 512.0), c.opaqueShare) << "the background is missing";

    const std::vector<uint8_t> vaduz = renderAt(vaduzX, vaduzY);
    SaveTestPng(std::string("editor_preview_vaduz_") + c.name, vaduz.data(), 512, 512);
    int vectorClasses = 0;
    for (int k = 2; k < kLayerClassCount; ++k) vectorClasses += k != 83 && LayerImages[k] != nullptr;
    EXPECT_GT(vectorClasses, 0) << "no map classes around Vaduz";
    EXPECT_NE(vaduz, first);

    const std::vector<uint8_t> back = renderAt(worldX, 0);
    size_t differing = 0;
    for (size_t i = 0; i < back.size(); i += 4) differing += std::memcmp(&back[i], &first[i], 4) != 0;
    EXPECT_EQ(differing, 0u) << "the preview still shows pixels of the Vaduz window";
    // Every class has the image it had there first, or none as then.
    const std::vector<std::vector<uint8_t>> backImages = classImages();
    for (int k = 0; k < kLayerClassCount; ++k)
      EXPECT_TRUE(backImages[k] == firstImages[k]) << "class " << k << " of the Vaduz window stayed";
    // The background chosen again on the basic settings page shows there too.
    if (c.backgroundMode == 2) {
      MapStyle.backgroundMode = 0;
      RenderEditorObjectType(0);
      EXPECT_EQ(LayerImages[0], nullptr);
      MapStyle.backgroundMode = 2;
      RenderEditorObjectType(0);
      const std::vector<uint8_t> again = PreviewCopy();
      size_t shown = 0;
      for (size_t i = 0; i < size_t(512) * 512; ++i) shown += again[i * 4 + 3] == 255;
      EXPECT_GE(double(shown) / (512.0 * 512.0), 0.99) << "the background chosen again is missing";
    }
    EXPECT_EQ(AreaOf(MapStyle), real);
    FreePreviewPictures();
  }
}

}  // namespace

namespace {
// Where no water area lies, or no region at all, the map still closes the
// water with the water colour (class 82 goes in even when empty); the
// preview, showing the same window at the same size, must too.
TEST_F(EditorRenderTest, PreviewClosesTheWaterLikeTheMapWhereNoWaterIsDrawn) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  struct Window {
    const char* name;
    double west, north, east, south;
  };
  const Window windows[] = {
      {"vaduz", 9.530, 47.150, 9.570, 47.123},  // inside the region, streams drawn
      {"north_sea", 2.0, 56.0, 6.0, 53.5},      // no region: the coast of Holland
      {"mediterranean", 4.0, 42.5, 8.0, 40.0},  // no region: open sea and Corsica
  };
  for (const Window& win : windows) {
    SCOPED_TRACE(win.name);
    SetLiechtensteinMap(512, 512, 0);
    MapStyle.areaWest = win.west;
    MapStyle.areaEast = win.east;
    MapStyle.areaNorth = win.north;
    MapStyle.areaSouth = win.south;
    const std::vector<uint8_t> map = RenderLiveMap();
    ASSERT_EQ(map.size(), size_t(512) * 512 * 4);
    SaveTestPng(std::string("water_closure_map_") + win.name, map.data(), 512, 512);
    OpenPreview();
    RenderAllEditorLayers();
    const std::vector<uint8_t> preview = PreviewCopy();
    SaveTestPng(std::string("water_closure_preview_") + win.name, preview.data(), 512, 512);
    const uint32_t wc = MapStyle.waterColor;
    size_t mapOpaque = 0, previewOpaque = 0, mapWater = 0, previewWater = 0;
    for (size_t i = 0; i < size_t(512) * 512; ++i) {
      const uint8_t* m = &map[i * 4];
      const uint8_t* p = &preview[i * 4];
      mapOpaque += m[3] == 255;
      previewOpaque += p[3] == 255;
      mapWater += m[0] == ((wc >> 16) & 0xFF) && m[1] == ((wc >> 8) & 0xFF) && m[2] == (wc & 0xFF);
      previewWater += p[0] == ((wc >> 16) & 0xFF) && p[1] == ((wc >> 8) & 0xFF) && p[2] == (wc & 0xFF);
    }
    EXPECT_EQ(mapOpaque, size_t(512) * 512);
    EXPECT_EQ(previewOpaque, mapOpaque) << "the preview leaves water transparent";
    EXPECT_EQ(previewWater, mapWater);
    FreePreviewPictures();
    FreeMapBuffer();
  }
}
}  // namespace

namespace {
// The background re-rendered on its own (a change on the basic settings
// page) lies where the preview of all classes put it, in both projections
// and on maps whose pixels are not square (the default world map).
TEST_F(EditorRenderTest, ABackgroundRenderedAloneLiesWhereThePreviewPutIt) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  if (access((DatabaseFolder + "bluemarble/bluemarble_wgs84.mbtiles").c_str(), R_OK) != 0)
    GTEST_SKIP() << "no background pictures in the data folder (marble-qt-data is not installed)";
  struct Case {
    const char* name;
    int projection, width, height;
    int scrollX, scrollY;
  };
  const Case cases[] = {
      {"mercator_world", 1, 4320, 2160, 0, 0},
      {"mercator_world_vaduz", 1, 4320, 2160, 1960, 465},
      {"geographic_world", 0, 4320, 2160, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLiechtensteinMap(c.width, c.height, c.projection);
    MapStyle.areaWest = -180;
    MapStyle.areaEast = 180;
    MapStyle.areaNorth = 90;
    MapStyle.areaSouth = -90;
    MapStyle.backgroundMode = 2;
    OpenPreview();
    EditorScrollX = c.scrollX;
    EditorScrollY = c.scrollY;
    RenderAllEditorLayers();
    const std::vector<uint8_t> all = PreviewCopy();
    size_t opaque = 0;
    for (size_t i = 3; i < all.size(); i += 4) opaque += all[i] == 255;
    ASSERT_GT(opaque, all.size() / 8) << "the background was not drawn";
    // A picture the class alone must draw over, not one it may leave.
    std::memset(EditorPreviewImage, 0xAB, all.size());
    RenderEditorObjectType(0);
    const std::vector<uint8_t> alone = PreviewCopy();
    SaveTestPng(std::string("background_all_") + c.name, all.data(), 512, 512);
    SaveTestPng(std::string("background_alone_") + c.name, alone.data(), 512, 512);
    size_t differing = 0;
    for (size_t i = 0; i < all.size(); i += 4) differing += std::memcmp(&all[i], &alone[i], 4) != 0;
    EXPECT_EQ(differing, 0u) << "the background moved when rendered alone";
    FreePreviewPictures();
  }
}
}  // namespace

// Coloured heights where no elevation tile lies: the height tint draws
// nothing in the editor, as on the map, also after a change re-renders it;
// no bytes the class's image held before show.
TEST_F(EditorRenderTest, HeightTintWithoutElevationTilesShowsNothing) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetVaduzMap();
  MapStyle.backgroundMode = 1;
  OpenPreview();
  RenderAllEditorLayers();
  // An elevation database without tiles in place of the real one.
  CloseTileDatabases();
  ASSERT_EQ(sqlite3_open(":memory:", &ElevationTilesDb), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(ElevationTilesDb,
                         "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                         "tile_row INTEGER, tile_data BLOB);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Whatever the class's image holds (an earlier window's tint, or bytes
  // a new slot had): magenta.
  if (!LayerImages[1]) LayerImages[1] = static_cast<uint8_t*>(std::malloc(size_t(512) * 512 * 4));
  ASSERT_NE(LayerImages[1], nullptr);
  for (size_t i = 0; i < size_t(512) * 512; ++i) {
    uint8_t* p = LayerImages[1] + i * 4;
    p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
  }
  RenderEditorObjectType(1);
  const std::vector<uint8_t> after = PreviewCopy();
  CloseTileDatabases();
  SaveTestPng("editor_preview_no_elevation", after.data(), 512, 512);
  size_t magenta = 0;
  for (size_t i = 0; i < size_t(512) * 512; ++i)
    magenta += after[i * 4] > 200 && after[i * 4 + 1] < 60 && after[i * 4 + 2] > 200;
  EXPECT_EQ(magenta, 0u) << "the class image's old bytes show as a height tint";
}
