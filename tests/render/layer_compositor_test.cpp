// The layer compositor's rules on small hand-made layers: class order and
// results, the land-empty shortcut, the water flattening without waterways,
// opacity, the editor store, the map buffer and the piece view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

namespace {

constexpr int kW = 8, kH = 4, kPixels = kW * kH;

std::vector<uint8_t> Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> image(kPixels * 4);
  for (int i = 0; i < kPixels; ++i) {
    image[i * 4] = r;
    image[i * 4 + 1] = g;
    image[i * 4 + 2] = b;
    image[i * 4 + 3] = a;
  }
  return image;
}

class CompositorTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> map = Fill(0, 0, 0, 0);
  void SetUp() override {
    ResetMapStyleDefaults();
    MapStyle.imageWidth = kW;
    MapStyle.imageHeight = kH;
    MapStyle.backgroundMode = 0;
    MapStyle.transparentAreas = 0;
    MapStyle.oceanStyle = 0;
    MapStyle.areaWest = 9.47;
    MapStyle.areaEast = 9.64;
    MapStyle.areaNorth = 47.27;
    MapStyle.areaSouth = 47.05;
    // No effects anywhere: the rules, not the effects, are under test here.
    for (EffectSettings& e : MapStyle.effects) e = EffectSettings{};
    MapImage = map.data();
    BackgroundRgb = nullptr;
    LayerSkipFlag = 0;
    RenderOutOfMemory = 0;
    NextLayerToComposite = 0;
    DatabaseFolder = "/nonexistent/data/";
    LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
    for (int k = 0; k < kRegionCount; ++k) RegionInstalled[k] = k == 7;
  }
  void TearDown() override {
    MapImage = nullptr;
    for (uint8_t*& slot : LayerImages) {
      std::free(slot);
      slot = nullptr;
    }
  }
  // Composites class c from `layer` (or as empty) and returns the result.
  int Composite(int c, std::vector<uint8_t>* layer, int empty = 0) {
    NextLayerToComposite = c;
    int r = CompositeLayer(layer ? layer->data() : nullptr, -1, empty);
    EXPECT_EQ(NextLayerToComposite, c + 1) << "every call advances by exactly one";
    return r;
  }
  uint8_t Alpha(int i) const { return map[i * 4 + 3]; }
};

TEST_F(CompositorTest, ResultIsOneForBlendedClassesButNeverForLandAndOcean) {
  std::vector<uint8_t> layer = Fill(10, 20, 30, 255);
  EXPECT_EQ(Composite(3, &layer), 1);
  EXPECT_EQ(map[0], 10);
  EXPECT_EQ(Alpha(0), 255);
  layer = Fill(255, 255, 255, 255);
  EXPECT_EQ(Composite(2, &layer), 0);
  EXPECT_EQ(Composite(50, &layer, 1), 0);  // empty
  // Class 83 without an ocean style leaves the map alone.
  const std::vector<uint8_t> before = map;
  layer = Fill(1, 2, 3, 255);
  EXPECT_EQ(Composite(83, &layer), 0);
  EXPECT_EQ(map, before);
}

TEST_F(CompositorTest, EmptyLandKnocksOutTheMapAndSkipsLandUseClasses) {
  MapStyle.transparentAreas = 1;
  std::vector<uint8_t> layer = Fill(200, 100, 50, 255);
  Composite(0, &layer);
  ASSERT_EQ(Alpha(5), 255);
  // The worker answered class 2 as empty; its buffer still holds the
  // opaque picture of an earlier class and must not be read.
  Composite(2, &layer, 1);
  EXPECT_EQ(LayerSkipFlag, 1);
  for (int i = 0; i < kPixels; ++i) ASSERT_EQ(Alpha(i), 0) << "pixel " << i;
  // Land-use classes 6..78 are not blended any more, even when rendered.
  for (int c : {6, 40, 78}) EXPECT_EQ(Composite(c, &layer), 0) << "class " << c;
  EXPECT_EQ(Alpha(0), 0);
  // Classes 3 to 5 still are.
  EXPECT_EQ(Composite(5, &layer), 1);
  EXPECT_EQ(Alpha(0), 255);
}

TEST_F(CompositorTest, EmptyLandWithoutTransparencyChangesNothing) {
  std::vector<uint8_t> layer = Fill(200, 100, 50, 255);
  Composite(0, &layer);
  const std::vector<uint8_t> before = map;
  Composite(2, nullptr, 1);  // a worker without a buffer answers empty
  EXPECT_EQ(LayerSkipFlag, 1);
  EXPECT_EQ(map, before);
}

TEST_F(CompositorTest, EmptyWaterwaysStillCloseTheWaterWithTheWaterColour) {
  MapStyle.waterColor = 0xFF1020C0;
  // Left half land, right half a hole cut by the water classes.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &map[(y * kW + x) * 4];
      p[0] = 240, p[1] = 230, p[2] = 220, p[3] = x < kW / 2 ? 255 : 0;
    }
  // Class 82 answered as empty: a stale red buffer, or none at all.
  std::vector<uint8_t> stale = Fill(255, 0, 0, 255);
  for (std::vector<uint8_t>* layer : {&stale, static_cast<std::vector<uint8_t>*>(nullptr)}) {
    std::vector<uint8_t> saved = map;
    EXPECT_EQ(Composite(82, layer, 1), 1);
    for (int i = 0; i < kPixels; ++i) {
      const uint8_t* p = &map[i * 4];
      ASSERT_EQ(p[3], 255);
      if (i % kW < kW / 2) {
        EXPECT_EQ(p[0], 240) << "land stays";
      } else {
        EXPECT_EQ(p[0], 0x10) << "water colour, not the stale layer";
        EXPECT_EQ(p[1], 0x20);
        EXPECT_EQ(p[2], 0xC0);
      }
    }
    map = saved;
    MapImage = map.data();
  }
  EXPECT_EQ(RenderOutOfMemory, 0);
}

TEST_F(CompositorTest, WaterCutsHolesAndOpacityFollowsTheClassColourWithABackground) {
  std::vector<uint8_t> land = Fill(240, 230, 220, 255);
  Composite(0, &land);
  std::vector<uint8_t> water = Fill(0, 0, 255, 255);
  MapStyle.transparentAreas = 1;  // keep the hole: no flattening
  Composite(80, &water);
  EXPECT_EQ(Alpha(0), 0);

  // Opacity rule: only with a background, only for shown classes of the table.
  MapStyle.transparentAreas = 0;
  MapStyle.woodColor = 0xFF00FF00;
  MapStyle.layerSwitches[598 - 596] = 1;
  EXPECT_EQ(ClassOpacity(MapStyle, 40), 127);
  MapStyle.layerSwitches[598 - 596] = 0;
  EXPECT_EQ(ClassOpacity(MapStyle, 40), 255);
  MapStyle.layerSwitches[598 - 596] = 1;
  MapStyle.transparentAreas = 2;
  EXPECT_EQ(ClassOpacity(MapStyle, 40), 255);
  MapStyle.transparentAreas = 0;
  EXPECT_EQ(ClassOpacity(MapStyle, 100), 255);
  MapStyle.showBeach = 1;
  MapStyle.beachColor = 0x80FFFFFF;
  EXPECT_EQ(ClassOpacity(MapStyle, 51), 64);

  // With a background the semi-opaque class is mixed with the saved one.
  MapStyle.backgroundMode = 1;
  std::vector<uint8_t> rgb(kPixels * 3, 100);
  BackgroundRgb = rgb.data();
  map = Fill(0, 0, 0, 0);
  MapImage = map.data();
  std::vector<uint8_t> wood = Fill(0, 255, 0, 255);
  Composite(40, &wood);
  EXPECT_EQ(CompositeOpacity, 127);
  EXPECT_EQ(map[0], (128 * 100 + 127 * 0) / 255);
  EXPECT_EQ(map[1], (128 * 100 + 127 * 255) / 255);
  BackgroundRgb = nullptr;
}

TEST_F(CompositorTest, MissingBackgroundDatabasesAreSkippedAndNeverCreated) {
  const std::string folder = MakeScratchFolder("compositor-db");
  DatabaseFolder = folder;
  MapStyle.backgroundMode = 3;
  map = Fill(9, 9, 9, 9);
  MapImage = map.data();
  EXPECT_EQ(Composite(0, nullptr), 0);
  EXPECT_EQ(map, Fill(9, 9, 9, 9));
  MapStyle.backgroundMode = 1;
  RegionsInView[7] = 1;
  EXPECT_EQ(Composite(1, nullptr), 0);
  MapStyle.showRelief = 1;
  EXPECT_EQ(Composite(79, nullptr), 0);
  CloseTileDatabases();
  sqlite3* db = nullptr;
  EXPECT_EQ(OpenTileDatabase((folder + "bluemarble/classicsat_wgs84.mbtiles").c_str(), &db), -1);
  EXPECT_EQ(OpenTileDatabase((folder + "missing.mbtiles").c_str(), &db), -1);
  EXPECT_EQ(db, nullptr);
  FILE* f = std::fopen((folder + "missing.mbtiles").c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "opening must not create an empty database";
  if (f) std::fclose(f);
}

TEST_F(CompositorTest, DatabaseTables) {
  char path[256];
  SatelliteDataFound = 0;
  SatelliteFolder = "/sat/";
  DatabaseFolder = "/d/";
  const struct {
    int mode;
    const char* path;
    int zoom;
  } backgrounds[] = {{2, "/d/bluemarble/bluemarble_wgs84.mbtiles", 6},
                     {3, "/d/bluemarble/classicsat_wgs84.mbtiles", 6},
                     {4, "/d/bluemarble/naturalearth2_wgs84.mbtiles", 4},
                     {5, "/d/bluemarble/worldreliefmap_wgs84.mbtiles", 4},
                     {6, "/d/bluemarble/wintermap_wgs84.mbtiles", 6},
                     {7, "/d/bluemarble/rtumap_wgs84.mbtiles", 6},
                     {8, "/d/bluemarble/bluemarble_wgs84.mbtiles", 6}};
  for (const auto& b : backgrounds) {
    MapStyle.backgroundMode = uint8_t(b.mode);
    EXPECT_EQ(BackgroundDatabaseOf(MapStyle, path, sizeof path), b.zoom);
    EXPECT_STREQ(path, b.path);
  }
  const struct {
    int style;
    const char* path;
    int zoom;
  } oceans[] = {{1, "/d/bluemarble/ocean_wgs84.mbtiles", 6},
                {2, "/d/bluemarble/oceandark_wgs84.mbtiles", 6},
                {3, "/d/bluemarble/oceandark_winter_wgs84.mbtiles", 6},
                {4, "/d/bluemarble/oceanlight_wgs84.mbtiles", 4},
                {5, "/d/bluemarble/oceandark_wgs84.mbtiles", 6}};
  for (const auto& o : oceans) {
    MapStyle.oceanStyle = o.style;
    EXPECT_EQ(OceanDatabaseOf(MapStyle, path, sizeof path), o.zoom);
    EXPECT_STREQ(path, o.path);
  }
  SatelliteDataFound = 1;
  MapStyle.backgroundMode = 8;
  EXPECT_EQ(BackgroundDatabaseOf(MapStyle, path, sizeof path), 12);
  EXPECT_STREQ(path, "/sat/Brillwent2.mbtiles");
  MapStyle.oceanStyle = 5;
  EXPECT_EQ(OceanDatabaseOf(MapStyle, path, sizeof path), 12);
  SatelliteDataFound = 0;
}

TEST_F(CompositorTest, EditorStoreAdvancesAlsoWithoutAnInstalledRegion) {
  for (int k = 0; k < kRegionCount; ++k) RegionInstalled[k] = 0;
  std::vector<uint8_t> layer = Fill(1, 2, 3, 255);
  NextLayerToComposite = 40;
  StoreEditorLayer(layer.data(), -1, 0);
  EXPECT_EQ(NextLayerToComposite, 41);
  EXPECT_EQ(LayerImages[40], nullptr);
}

TEST_F(CompositorTest, EditorStoreKeepsCopiesAndEmptyLandAsTransparent) {
  std::vector<uint8_t> layer = Fill(1, 2, 3, 255);
  NextLayerToComposite = 40;
  StoreEditorLayer(layer.data(), -1, 0);
  ASSERT_NE(LayerImages[40], nullptr);
  EXPECT_EQ(std::vector<uint8_t>(LayerImages[40], LayerImages[40] + kPixels * 4), layer);
  // Empty class: the slot goes.
  NextLayerToComposite = 40;
  StoreEditorLayer(layer.data(), -1, 1);
  EXPECT_EQ(LayerImages[40], nullptr);
  // Empty land: an all-transparent image, not the stale buffer.
  NextLayerToComposite = 2;
  StoreEditorLayer(layer.data(), -1, 1);
  ASSERT_NE(LayerImages[2], nullptr);
  EXPECT_EQ(LayerIsTransparent(LayerImages[2], kPixels), 1);
  EXPECT_EQ(NextLayerToComposite, 3);
}

TEST_F(CompositorTest, EditorStoreDrawsTheReliefAlsoWhenTheWorkerAnsweredEmpty) {
  // Class 79 with shaded relief on and no slot yet: the relief (mid grey
  // without elevation tiles) goes into a newly allocated slot.
  MapStyle.showRelief = 1;
  std::vector<uint8_t> layer = Fill(1, 2, 3, 255);
  NextLayerToComposite = 79;
  StoreEditorLayer(layer.data(), -1, 1);
  EXPECT_EQ(NextLayerToComposite, 80);
  ASSERT_NE(LayerImages[79], nullptr);
  EXPECT_EQ(LayerImages[79][0], 128);
  EXPECT_EQ(LayerImages[79][kPixels * 4 - 1], 128);
}

TEST_F(CompositorTest, EditorCompositingReliefAndTransparentAreas) {
  std::vector<uint8_t> preview = Fill(100, 100, 100, 255);
  EditorPreviewImage = preview.data();
  std::vector<uint8_t> work(kPixels * 4);
  // The shaded relief lightens above 128 and darkens below, clamped; alpha stays.
  MapStyle.showRelief = 1;
  LayerImages[79] = static_cast<uint8_t*>(std::malloc(kPixels * 4));
  for (int i = 0; i < kPixels; ++i) LayerImages[79][i * 4] = i == 0 ? 255 : (i == 1 ? 0 : 140);
  preview[0] = 200;
  CompositeEditorLayer(work.data(), 79);
  EXPECT_EQ(preview[0], 255);  // 200 + 127 clamped
  EXPECT_EQ(preview[4], 0);    // 100 - 128 clamped
  EXPECT_EQ(preview[8], 112);
  EXPECT_EQ(preview[3], 255);
  // Water and land transparent: a land-use class is not drawn, a road is.
  MapStyle.transparentAreas = 2;
  std::vector<uint8_t> red = Fill(255, 0, 0, 255);
  for (int c : {40, 110}) {
    LayerImages[c] = static_cast<uint8_t*>(std::malloc(kPixels * 4));
    std::copy(red.begin(), red.end(), LayerImages[c]);
  }
  preview = Fill(100, 100, 100, 255);
  EditorPreviewImage = preview.data();
  CompositeEditorLayer(work.data(), 40);
  EXPECT_EQ(preview[0], 100);
  CompositeEditorLayer(work.data(), 110);
  EXPECT_EQ(preview[0], 255);
  EXPECT_EQ(LayerImages[110][0], 255) << "the kept image is not changed";
  EditorPreviewImage = nullptr;
}

// ---- Map buffer and piece view ----------------------------------------------------

int gMessages = 0;
int CountMessage(const char16_t*, int flags) {
  ++gMessages;
  EXPECT_EQ(flags, 10);
  return 0;
}

TEST_F(CompositorTest, MapBufferAllocationAndFailure) {
  MapImage = nullptr;
  ASSERT_EQ(AllocateMapBuffer(), 0);
  ASSERT_NE(MapImage, nullptr);
  ShowMessageSeam = CountMessage;
  MapStyle.imageWidth = 0x7FFFFFFF;
  MapStyle.imageHeight = 0x7FFFFFFF;
  EXPECT_EQ(AllocateMapBuffer(), -1);
  EXPECT_EQ(MapImage, nullptr);
  EXPECT_EQ(gMessages, 1);
  ShowMessageSeam = DefaultShowMessage;
  FreeMapBuffer();
  EXPECT_EQ(MapImage, nullptr);
}

TEST_F(CompositorTest, PieceSizes) {
  const int sizes[][2] = {{0, 4096}, {1, 8192}, {2, 12288}, {3, 16384}, {4, 8192}, {-1, 8192}};
  for (const auto& s : sizes) {
    MapStyle.pieceSizeIndex = s[0];
    EXPECT_EQ(PieceSizeOfIndex(), s[1]) << "index " << s[0];
  }
}

TEST_F(CompositorTest, PieceViewOfTheSelectedPiece) {
  // Map mode 0: untouched.
  const MapStyleRecord before = MapStyle;
  EnterPieceView();
  EXPECT_EQ(std::memcmp(&before, &MapStyle, sizeof MapStyle), 0);

  // Geographic, zoom 10, 4096-pixel pieces: a piece is 8 tiles of
  // 360 / 2048 degrees across and 180 / 1024 degrees high.
  MapStyle.mapMode = 1;
  MapStyle.projection = 0;
  MapStyle.zoomLevel = 10;
  MapStyle.pieceSizeIndex = 0;
  MapStyle.imageWidth = 20000;
  MapStyle.imageHeight = 10000;
  MapStyle.areaWest = 0;
  MapStyle.areaEast = 1.40625 * 4;  // four pieces across
  MapStyle.areaNorth = 50;
  MapStyle.areaSouth = 45;
  PreviewWidth = 800;
  SelectedPieceColumn = 1;
  SelectedPieceRow = 2;
  EnterPieceView();
  EXPECT_EQ(MapStyle.imageWidth, 4096);
  EXPECT_EQ(MapStyle.imageHeight, 4096);
  EXPECT_DOUBLE_EQ(MapStyle.areaWest, 1.40625);
  EXPECT_DOUBLE_EQ(MapStyle.areaEast, 2.8125);
  EXPECT_DOUBLE_EQ(MapStyle.areaNorth, 50 - 2 * 1.40625);
  EXPECT_DOUBLE_EQ(MapStyle.areaSouth, 50 - 3 * 1.40625);
  LeavePieceView();
  EXPECT_EQ(MapStyle.imageWidth, 20000);
  EXPECT_DOUBLE_EQ(MapStyle.areaEast, 5.625);

  // Pieces narrower than 8 preview pixels: the view doubles until they are not.
  PreviewWidth = 16;  // 4 pieces -> 4 pixels each -> doubled once
  SelectedPieceColumn = 0;
  SelectedPieceRow = 0;
  EnterPieceView();
  EXPECT_DOUBLE_EQ(MapStyle.areaEast - MapStyle.areaWest, 2 * 1.40625);
  EXPECT_EQ(MapStyle.imageWidth, 4096);
  LeavePieceView();

  // Without a preview picture yet the view is one piece (and returns).
  PreviewWidth = 0;
  EnterPieceView();
  EXPECT_DOUBLE_EQ(MapStyle.areaEast - MapStyle.areaWest, 1.40625);
  LeavePieceView();

  // Web Mercator: the same pixel size spans fewer degrees of latitude up north.
  MapStyle.projection = 1;
  PreviewWidth = 800;
  EnterPieceView();
  const double span = MapStyle.areaNorth - MapStyle.areaSouth;
  EXPECT_DOUBLE_EQ(MapStyle.areaEast - MapStyle.areaWest, 4096 * 360.0 / 1024 / 512);
  EXPECT_LT(span, MapStyle.areaEast - MapStyle.areaWest);
  EXPECT_NEAR(LatitudeToMercatorY(MapStyle.areaSouth) - LatitudeToMercatorY(MapStyle.areaNorth),
              4096 * kEarthCircumference / 1024 / 512, 1e-6);
  LeavePieceView();
  PreviewWidth = 0;
}

}  // namespace
