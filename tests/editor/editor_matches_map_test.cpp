// The style editor's preview and the fitted Preview against the full-size
// map of the same style: after each kind of change a map maker makes (land
// colour on either page, land off and on again, water colour, a road's
// width, coloured heights), the editor's window shows what the map shows in
// that window, pixel for pixel but for labels and effects cut at the window's
// edges, and the Preview's ground (land, height tint, water, backgrounds) is
// the map's scaled down. Both projections, on the demo town and on
// Liechtenstein with the satellite and ocean pictures; and the Mercator world
// map, which the map library widens beyond 180 degrees.
#include "editor_fixture.h"
#include "render/render_test_support.h"

#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "editor/editor_pages.h"

namespace {

const auto* const kWorkers = ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

constexpr int kMap = 640;     // the full map, square
constexpr int kWindow = 512;  // the editor's preview (size setting 0)
// The editor's window at (kScrollX, kScrollY), off the middle: the maps'
// pixels are not square, and the map library widens their areas.
constexpr int kScrollX = 32, kScrollY = 112;
constexpr int kFitted = 160;  // the Preview's picture: the map scaled by 4

struct Place {
  const char* name;
  bool demo;
  double west, north, east, south;
  int backgroundMode, oceanStyle;
};

struct Change {
  const char* name;
  void (*apply)(MapStyleRecord&);
  int objectType;  // the editor's render group; -1: the road width row
};

constexpr uint32_t kLilac = 0xFFC8A0F0, kPlum = 0xFF803060;

const Change kChanges[] = {
    {"land colour on the land page", [](MapStyleRecord& s) { s.landColor = kLilac; }, 0},
    {"land colour on the basic page", [](MapStyleRecord& s) { s.landColor = 0xFFE0D070; }, 1},
    {"land off", [](MapStyleRecord& s) { s.layerSwitches[17] = 0; }, 1},
    {"land on", [](MapStyleRecord& s) { s.layerSwitches[17] = 1; }, 1},
    {"water colour", [](MapStyleRecord& s) { s.waterColor = kPlum; }, 82},
    {"primary road width", [](MapStyleRecord& s) { s.primaryLine.lineWidth += 40; }, -1},
    {"coloured heights", [](MapStyleRecord& s) { s.backgroundMode = 1; }, 1},
};

class EditorMatchesMap : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditorRender = savedRender;  // the real render side
    ASSERT_EQ(SetUpProcessPaths(), 0);  // the Preview's definition file
    std::free(MapImage);
    MapImage = nullptr;
  }
  void TearDown() override {
    FreePreviewPictures();
    std::free(PreviewImage);
    std::free(PreviewImageCopy);
    PreviewImage = PreviewImageCopy = nullptr;
    EditorTest::TearDown();
  }
  void OpenPreview() {
    EditorPreviewWidth = EditorPreviewHeight = Z;
    EditorPreviewImage = static_cast<uint8_t*>(std::calloc(size_t(Z) * Z, 4));
    EditorPreviewRgb = static_cast<uint8_t*>(std::calloc(size_t(Z) * Z, 3));
    EditorPreviewX = PX;
    EditorPreviewY = PY;
    EditorScrollX = kScrollX;
    EditorScrollY = kScrollY;
  }
  // The editor's answer to the change, as its page gives it.
  void RenderChange(const Change& c) {
    if (c.objectType >= 0) {
      RenderEditorObjectType(c.objectType);
      return;
    }
    EditorObjectType = 111;  // the primary road's page
    int fill, casing, bridge;
    RoadClassesOfCurrentType(fill, casing, bridge);
    const int classes[3] = {fill, casing, bridge};
    RenderEditorRoadClasses(classes, 3);
  }
  // The Preview of the live record at w x h, as R, G, B, A.
  std::vector<uint8_t> RenderFitted(int w = kFitted, int h = kFitted) {
    const MapStyleRecord kept = MapStyle;
    std::free(PreviewImage);
    std::free(PreviewImageCopy);
    PreviewImage = static_cast<uint8_t*>(std::calloc(size_t(w) * h, 4));
    PreviewImageCopy = static_cast<uint8_t*>(std::calloc(size_t(w) * h, 4));
    PreviewWidth = w;
    PreviewHeight = h;
    PreviewNeedsRender = 1;
    ViewMode = 0;
    RenderPreview();
    ViewMode = 1;
    MapStyle = kept;
    return PreviewPictureAsRgba();
  }
};

int Difference(const uint8_t* a, const uint8_t* b) {
  return std::abs(int(a[0]) - b[0]) + std::abs(int(a[1]) - b[1]) + std::abs(int(a[2]) - b[2]) +
         std::abs(int(a[3]) - b[3]);
}

// Share of the editor's pixels that differ from the map's in its window.
double EditorMismatch(const std::vector<uint8_t>& map) {
  size_t off = 0;
  for (int y = 0; y < kWindow; ++y)
    for (int x = 0; x < kWindow; ++x)
      off += Difference(EditorPreviewImage + (size_t(y) * kWindow + x) * 4,
                        &map[(size_t(y + kScrollY) * kMap + x + kScrollX) * 4]) > 24;
  return double(off) / (double(kWindow) * double(kWindow));
}

// Whether the editor's window shows only the ground at map pixel (x, y) of
// its window: the land, the height tint, the water and the backgrounds,
// which the Preview draws as the map does (its reduced map leaves out the
// areas, buildings and minor roads).
bool Ground(int x, int y) {
  if (x < 0 || y < 0 || x >= kWindow || y >= kWindow) return false;
  const size_t at = (size_t(y) * kWindow + x) * 4 + 3;
  for (int c = 3; c < kLayerClassCount; ++c)
    if (c != 79 && c != 82 && c != 83 && LayerImages[c] && LayerImages[c][at]) return false;
  return true;
}

// Share of the Preview's pixels over the ground that differ from the mean of
// the map's pixels they stand for (over the checkerboard, as shown).
double FittedMismatch(const std::vector<uint8_t>& fitted, const std::vector<uint8_t>& map,
                      size_t* compared) {
  const int k = kMap / kFitted;
  size_t off = 0, n = 0;
  for (int y = 0; y < kFitted; ++y)
    for (int x = 0; x < kFitted; ++x) {
      bool ground = true;
      for (int dy = -k; dy < 2 * k && ground; ++dy)
        for (int dx = -k; dx < 2 * k && ground; ++dx)
          ground = Ground(x * k + dx - kScrollX, y * k + dy - kScrollY);
      if (!ground) continue;
      ++n;
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < k; ++dy)
        for (int dx = 0; dx < k; ++dx) {
          const int my = y * k + dy, mx = x * k + dx;
          const uint8_t* p = &map[(size_t(my) * kMap + mx) * 4];
          const int g = ((my >> 3) + (mx >> 3)) & 1 ? 160 : 96;
          for (int c = 0; c < 3; ++c) sum[c] += (p[c] * p[3] + g * (255 - p[3])) / 255;
        }
      const uint8_t* f = &fitted[(size_t(y) * kFitted + x) * 4];
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(sum[c] / (k * k) - f[c]);
      off += d > 30;
    }
  *compared = n;
  return n ? double(off) / double(n) : 1.0;
}

TEST_F(EditorMatchesMap, AfterEachChangeThePreviewsShowTheMap) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  const Place places[] = {
      {"demo", true, 10.86, 47.83, 10.94, 47.77, 0, 0},
      {"vaduz_pictures", false, 9.49, 47.18, 9.57, 47.12, 2, 1},
  };
  for (const Place& place : places) {
    std::string why;
    if (!UseRenderData(place.demo, &why)) GTEST_SKIP() << why;
    if (place.backgroundMode != 0 &&
        access((DatabaseFolder + "bluemarble/ocean_wgs84.mbtiles").c_str(), R_OK) != 0)
      GTEST_SKIP() << "no background pictures in the data folder (marble-qt-data is not installed)";
    for (int projection = 0; projection <= 1; ++projection) {
      SCOPED_TRACE(std::string(place.name) + (projection ? " mercator" : " geographic"));
      ResetMapStyleDefaults();
      MapStyle.areaWest = place.west;
      MapStyle.areaNorth = place.north;
      MapStyle.areaEast = place.east;
      MapStyle.areaSouth = place.south;
      MapStyle.imageWidth = MapStyle.imageHeight = kMap;
      MapStyle.projection = projection;
      MapStyle.mapMode = 0;
      MapStyle.backgroundMode = uint8_t(place.backgroundMode);
      MapStyle.oceanStyle = place.oceanStyle;
      ViewMode = 1;
      OpenPreview();
      RenderAllEditorLayers();
      for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        change.apply(MapStyle);
        RenderChange(change);
        const std::vector<uint8_t> map = RenderLiveMap();
        ASSERT_EQ(map.size(), size_t(kMap) * kMap * 4);
        FreeMapBuffer();
        const std::vector<uint8_t> fitted = RenderFitted();
        size_t compared = 0;
        const double editor = EditorMismatch(map), preview = FittedMismatch(fitted, map, &compared);
        // Labels and glows cut at the window's edges differ; a lost land or
        // a flat land colour differs everywhere.
        const bool editorOk = editor < 0.03, previewOk = compared > 2000 && preview < 0.15;
        EXPECT_TRUE(editorOk) << editor << " of the editor's pixels differ from the map's";
        EXPECT_GT(compared, 2000u) << "too little ground to compare the Preview with";
        EXPECT_LT(preview, 0.15) << "of the Preview's ground pixels differ from the map's";
        if (editorOk && previewOk) continue;
        const std::string tag = std::string("matches_map_") + place.name +
                                (projection ? "_mercator_" : "_geographic_") +
                                std::to_string(&change - kChanges);
        std::printf("pictures: %s\n", SaveTestPng(tag + "_map", map.data(), kMap, kMap).c_str());
        SaveTestPng(tag + "_editor", EditorPreviewImage, Z, Z);
        SaveTestPng(tag + "_preview", fitted.data(), kFitted, kFitted);
      }
      FreePreviewPictures();
    }
  }
}

}  // namespace

namespace {

bool IsColour(const uint8_t* p, uint32_t argb) {
  return p[0] == ((argb >> 16) & 0xFF) && p[1] == ((argb >> 8) & 0xFF) && p[2] == (argb & 0xFF) &&
         p[3] == 255;
}

// Columns [first, end) of a picture `w` wide, every row, in the colour.
size_t OtherThan(const uint8_t* rgba, int w, int h, int first, int end, uint32_t argb) {
  size_t n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = first; x < end; ++x) n += !IsColour(rgba + (size_t(y) * w + x) * 4, argb);
  return n;
}

// Columns of the picture in which most pixels are black.
int BlackColumns(const uint8_t* rgba, int w, int h) {
  int columns = 0;
  for (int x = 0; x < w; ++x) {
    int black = 0;
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = rgba + (size_t(y) * w + x) * 4;
      black += p[0] + p[1] + p[2] < 24;
    }
    columns += black > h / 2;
  }
  return columns;
}

// The world map 1024 x 512. In Mercator rows the map library widens it to
// 720 degrees, and the world lies in its middle half. Beyond 180 degrees on
// either side nothing of the world repeats: the map, the Preview and the
// editor show the water colour there, with the satellite and ocean pictures
// as on the plain map, also after the water colour has changed. The
// editor's windows show what the map shows, the land of the Americas too,
// where no region is installed (in geographic rows the west window lies
// between 180 degrees west and the meridian; the demo town's data covers
// only its own cells).
TEST_F(EditorMatchesMap, TheWorldMapShowsTheWaterColourBeyond180Degrees) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  std::string why;
  if (!UseRenderData(true, &why)) GTEST_SKIP() << why;
  if (access((DatabaseFolder + "bluemarble/ocean_wgs84.mbtiles").c_str(), R_OK) != 0)
    GTEST_SKIP() << "no background pictures in the data folder (marble-qt-data is not installed)";
  struct Look {
    const char* name;
    int projection, backgroundMode, oceanStyle;
    int width;  // and half as high
  };
  // The Mercator maps' world lies in columns 256 to 767; a column on either
  // side of its edges may be anti-aliased.
  constexpr int kWest = 255, kEast = 769;
  // The geographic map twice as wide: its window at the left edge lies
  // between 180 and 90 degrees west.
  for (const Look look : {Look{"plain_geographic", 0, 0, 0, 2048}, Look{"plain", 1, 0, 0, 1024},
                          Look{"pictures", 1, 2, 1, 1024}}) {
    SCOPED_TRACE(look.name);
    const int W = look.width, H = look.width / 2;
    ResetMapStyleDefaults();
    MapStyle.areaWest = -180;
    MapStyle.areaEast = 180;
    MapStyle.areaNorth = 90;
    MapStyle.areaSouth = -90;
    MapStyle.imageWidth = W;
    MapStyle.imageHeight = H;
    MapStyle.projection = look.projection;
    MapStyle.mapMode = 0;
    MapStyle.backgroundMode = uint8_t(look.backgroundMode);
    MapStyle.oceanStyle = look.oceanStyle;
    ViewMode = 1;
    const MapStyleRecord style = MapStyle;
    OpenPreview();
    EditorScrollY = 0;
    for (const uint32_t water : {style.waterColor, kPlum}) {
      SCOPED_TRACE(water == kPlum ? "plum water" : "default water");
      MapStyle = style;
      MapStyle.waterColor = water;
      const std::string tag = std::string(look.name) + (water == kPlum ? "_plum" : "");
      const std::vector<uint8_t> map = RenderLiveMap();
      ASSERT_EQ(map.size(), size_t(W) * H * 4);
      FreeMapBuffer();
      MapStyle = style;
      MapStyle.waterColor = water;
      SaveTestPng("world_beyond_180_map_" + tag, map.data(), W, H);
      const bool widened = look.projection == 1;
      if (widened) {
        EXPECT_EQ(OtherThan(map.data(), W, H, 0, kWest, water), 0u) << "west of the world";
        EXPECT_EQ(OtherThan(map.data(), W, H, kEast, W, water), 0u) << "east of the world";
      }
      EXPECT_EQ(BlackColumns(map.data(), W, H), 0);

      const std::vector<uint8_t> fitted = RenderFitted(W / 2, H / 2);
      SaveTestPng("world_beyond_180_fitted_" + tag, fitted.data(), W / 2, H / 2);
      if (widened) {
        EXPECT_EQ(OtherThan(fitted.data(), W / 2, H / 2, 0, kWest / 2, water), 0u) << "Preview, west";
        EXPECT_EQ(OtherThan(fitted.data(), W / 2, H / 2, kEast / 2 + 1, W / 2, water), 0u)
            << "Preview, east";
      }
      EXPECT_EQ(BlackColumns(fitted.data(), W / 2, H / 2), 0) << "Preview";

      // The editor's windows on the west and the east half: the first
      // shows the water colour the editor opened with, the water colour
      // change of the page brings the new one.
      for (const int scroll : {0, W - Z}) {
        SCOPED_TRACE(scroll == 0 ? "editor, west" : "editor, east");
        EditorScrollX = scroll;
        MapStyle.waterColor = style.waterColor;
        RenderAllEditorLayers();
        MapStyle.waterColor = water;
        RenderEditorObjectType(82);
        SaveTestPng("world_beyond_180_editor_" + tag + std::to_string(scroll), EditorPreviewImage, Z, Z);
        size_t differing = 0;
        for (int y = 0; y < Z; ++y)
          for (int x = 0; x < Z; ++x)
            differing += Difference(EditorPreviewImage + (size_t(y) * Z + x) * 4,
                                    &map[(size_t(y) * W + x + scroll) * 4]) > 24;
        EXPECT_LT(differing, size_t(Z) * Z / 100) << "the editor differs from the map";
        if (widened && scroll == 0) EXPECT_EQ(OtherThan(EditorPreviewImage, Z, Z, 0, kWest, water), 0u);
        if (widened && scroll > 0)
          EXPECT_EQ(OtherThan(EditorPreviewImage, Z, Z, kEast - scroll, Z, water), 0u);
      }
    }
    FreePreviewPictures();
  }
}

}  // namespace
