// End to end: the background pictures the data builder makes from the Blue
// Marble picture and the SRTM30 relief show in full renders of the Alps and
// of Europe at country scale: the satellite background, the ocean picture,
// the hillshade and the height tint each change the pixels where they should
// (sea, mountains) and leave the flat lowland alone where they should; and
// the Mercator world map's ocean off Antarctica shows the source picture's
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/tile_fixture.h"
#include "render_test_support.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

struct Area {
  const char* name;
  double west, north, east, south;
  int width, height;  // square pixels in geographic rows
};
// The Alps from Lyon to Vienna (about 1:1,500,000) and Europe from Ireland
// to the Black Sea (about 1:6,000,000), both holding Liechtenstein so that
// the relief layers (drawn only where a region is installed) are rendered.
constexpr Area kAlps = {"alps", 4.5, 48.5, 16.5, 43.5, 960, 400};
constexpr Area kEurope = {"europe", -11.0, 60.0, 31.0, 35.0, 1008, 600};

double MercatorY(double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)); }

// The same area in Mercator rows: the height that keeps the pixels square
// (the map library would otherwise widen the area to the picture's shape).
Area InMercator(const Area& a) {
  Area m = a;
  m.height = int(std::lround(a.width * (MercatorY(a.north) - MercatorY(a.south)) / ((a.east - a.west) * M_PI / 180)));
  return m;
}

struct Pixel {
  int r, g, b;
};

class BackgroundRender : public ::testing::Test {
 public:
  void SetUp() override {
    TV_REQUIRE_RENDER_ENVIRONMENT();
    if (!Exists(DatabaseFolder + "bluemarble/bluemarble_wgs84.mbtiles"))
      GTEST_SKIP() << "no background pictures in the data folder (marble-qt-data is not installed)";
  }

  static std::vector<uint8_t> Render(const Area& a, int projection, void (*style)()) {
    ResetMapStyleDefaults();
    MapStyle.areaWest = a.west;
    MapStyle.areaEast = a.east;
    MapStyle.areaNorth = a.north;
    MapStyle.areaSouth = a.south;
    MapStyle.imageWidth = a.width;
    MapStyle.imageHeight = a.height;
    MapStyle.projection = projection;
    MapStyle.mapMode = 0;
    ViewMode = 1;
    if (style) style();
    return RenderLiveMap();
  }

  // Map row of a latitude, in plain geographic rows or in Mercator rows.
  static int RowOf(const Area& a, double lat, int projection) {
    if (projection == 0) return int((a.north - lat) / (a.north - a.south) * a.height);
    return int((MercatorY(a.north) - MercatorY(lat)) / (MercatorY(a.north) - MercatorY(a.south)) * a.height);
  }

  // The pixel at a place of the map.
  static Pixel At(const std::vector<uint8_t>& image, const Area& a, double lon, double lat, int projection = 0) {
    const int x = int((lon - a.west) / (a.east - a.west) * a.width);
    const int y = RowOf(a, lat, projection);
    const uint8_t* p = &image[(size_t(y) * a.width + x) * 4];
    return {p[0], p[1], p[2]};
  }

  // Pixels of a box (degrees) that differ by more than `tolerance` in any
  // channel between two renders of the area, as a share of the box.
  static double ChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Area& area,
                             double west, double north, double east, double south, int projection = 0) {
    constexpr int tolerance = 6;
    const int x0 = int((west - area.west) / (area.east - area.west) * area.width);
    const int x1 = int((east - area.west) / (area.east - area.west) * area.width);
    const int y0 = RowOf(area, north, projection), y1 = RowOf(area, south, projection);
    size_t changed = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t i = (size_t(y) * area.width + x) * 4;
        bool differs = false;
        for (int k = 0; k < 3; ++k) differs = differs || std::abs(a[i + k] - b[i + k]) > tolerance;
        changed += differs;
        ++all;
      }
    return all ? double(changed) / double(all) : 0.0;
  }

  // Mean absolute difference of the red, green and blue bytes in a box.
  static double MeanChange(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Area& area,
                           double west, double north, double east, double south, int projection = 0) {
    const int x0 = int((west - area.west) / (area.east - area.west) * area.width);
    const int x1 = int((east - area.west) / (area.east - area.west) * area.width);
    const int y0 = RowOf(area, north, projection), y1 = RowOf(area, south, projection);
    double sum = 0;
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int k = 0; k < 3; ++k, ++n) sum += std::abs(a[(size_t(y) * area.width + x) * 4 + k] - b[(size_t(y) * area.width + x) * 4 + k]);
    return n ? sum / double(n) : 0.0;
  }
};

// A box of the map in degrees: west, north, east, south.
struct Box {
  const char* what;
  double west, north, east, south;
};

struct Renders {
  std::vector<uint8_t> plain, satellite, ocean, shade, tint;
};

Renders RenderAll(const Area& a, int projection) {
  Renders r;
  const std::string stem = std::string("background_") + a.name + (projection ? "_mercator" : "");
  r.plain = BackgroundRender::Render(a, projection, nullptr);
  r.satellite = BackgroundRender::Render(a, projection, [] { MapStyle.backgroundMode = 2; });
  r.ocean = BackgroundRender::Render(a, projection, [] { MapStyle.oceanStyle = 1; });
  r.shade = BackgroundRender::Render(a, projection, [] { MapStyle.showRelief = 1; });
  r.tint = BackgroundRender::Render(a, projection, [] { MapStyle.backgroundMode = 1; });
  const std::pair<const char*, const std::vector<uint8_t>*> all[] = {
      {"_plain", &r.plain}, {"_satellite", &r.satellite}, {"_ocean", &r.ocean},
      {"_hillshade", &r.shade}, {"_tint", &r.tint}};
  for (const auto& [suffix, image] : all)
    if (!image->empty()) SaveTestPng(stem + suffix, image->data(), a.width, a.height);
  return r;
}

TEST_F(BackgroundRender, AlpsShowSatelliteOceanHillshadeAndTint) {
  const Area& a = kAlps;
  const Renders r = RenderAll(a, 0);
  ASSERT_FALSE(r.plain.empty());
  const Box land = {"Swiss plateau and the Alps", 6.5, 47.5, 10.0, 46.0};
  const Box peaks = {"the high Alps", 7.0, 46.7, 11.0, 46.0};
  const Box po = {"the Po valley", 9.3, 45.3, 11.7, 45.0};
  const Box venice = {"the plain of Venice", 11.3, 45.5, 12.2, 44.9};
  const Box sea = {"the Ligurian Sea", 7.8, 43.85, 9.2, 43.55};
  // The satellite picture replaces the plain land colour; the sea stays the
  // map's water.
  EXPECT_GT(ChangedShare(r.plain, r.satellite, a, land.west, land.north, land.east, land.south), 0.95) << land.what;
  EXPECT_LT(ChangedShare(r.plain, r.satellite, a, sea.west, sea.north, sea.east, sea.south), 0.05) << sea.what;
  // The ocean picture shows under the sea only, darker and bluer than the
  // plain water colour.
  EXPECT_GT(ChangedShare(r.plain, r.ocean, a, sea.west, sea.north, sea.east, sea.south), 0.9) << sea.what;
  EXPECT_LT(ChangedShare(r.plain, r.ocean, a, land.west, land.north, land.east, land.south), 0.01) << land.what;
  const Pixel water = At(r.plain, a, 8.5, 43.7), deep = At(r.ocean, a, 8.5, 43.7);
  EXPECT_LT(deep.r + deep.g, water.r + water.g);
  EXPECT_GT(deep.b, deep.r + 30);
  // The hillshade marks the mountains and leaves the flat plain of Venice
  // nearly as it was (the plain further west gets the detail shading's
  // stripes from the relief's grey steps).
  const double shadedPeaks = MeanChange(r.plain, r.shade, a, peaks.west, peaks.north, peaks.east, peaks.south);
  const double shadedPlain =
      MeanChange(r.plain, r.shade, a, venice.west, venice.north, venice.east, venice.south);
  std::printf("  hillshade: mean change %.1f in the high Alps, %.1f on the plain of Venice\n", shadedPeaks,
              shadedPlain);
  EXPECT_GT(shadedPeaks, 3 * shadedPlain);
  // The height tint: the Po valley in the lowland green of the default
  // stops (0 to 50 m), the high Alps in the brown and white of 2,000 m and
  // more.
  const Pixel lowland = At(r.tint, a, 10.5, 45.15);
  EXPECT_NEAR(lowland.r, 0x5D, 12);
  EXPECT_NEAR(lowland.g, 0x97, 12);
  EXPECT_NEAR(lowland.b, 0x40, 12);
  int high = 0, samples = 0;
  for (double lon = 7.5; lon <= 10.5; lon += 0.25)
    for (double lat = 46.2; lat <= 46.6; lat += 0.1) {
      const Pixel p = At(r.tint, a, lon, lat);
      high += p.r > 150 && p.g < p.r;  // brown to white, not green
      samples++;
    }
  EXPECT_GT(high, samples * 2 / 3);
}

TEST_F(BackgroundRender, EuropeAtCountryScaleShowsEveryBackgroundInBothProjections) {
  const Box land = {"France and Germany", 2.0, 51.0, 12.0, 47.0};
  const Box sea = {"the Bay of Biscay", -6.0, 46.5, -3.0, 44.5};
  const Box mountains = {"the Alps", 6.5, 47.0, 13.0, 45.8};
  const Box plain = {"the North German Plain", 8.5, 53.2, 12.0, 52.3};
  for (int projection : {0, 1}) {
    SCOPED_TRACE(projection ? "Mercator" : "geographic");
    const Area a = projection ? InMercator(kEurope) : kEurope;
    const Renders r = RenderAll(a, projection);
    ASSERT_FALSE(r.plain.empty());
    EXPECT_GT(ChangedShare(r.plain, r.satellite, a, land.west, land.north, land.east, land.south, projection), 0.9);
    EXPECT_GT(ChangedShare(r.plain, r.ocean, a, sea.west, sea.north, sea.east, sea.south, projection), 0.8);
    EXPECT_LT(ChangedShare(r.plain, r.ocean, a, land.west, land.north, land.east, land.south, projection), 0.05);
    EXPECT_GT(ChangedShare(r.plain, r.shade, a, mountains.west, mountains.north, mountains.east, mountains.south, projection),
              0.5);
    // The land shapes do not follow the relief's coast to the pixel: land
    // the relief takes for sea is tinted as a coastal plain, never in the
    // pure blue of a sample without data.
    size_t noData = 0;
    for (size_t i = 0; i + 3 < r.tint.size(); i += 4)
      noData += r.tint[i] < 30 && r.tint[i + 1] < 30 && r.tint[i + 2] > 225;
    EXPECT_EQ(noData, 0u) << "pixels of the height tint in the blue of no data";
    if (projection == 0) {
      const double mountainShade =
          MeanChange(r.plain, r.shade, a, mountains.west, mountains.north, mountains.east, mountains.south);
      const double plainShade = MeanChange(r.plain, r.shade, a, plain.west, plain.north, plain.east, plain.south);
      std::printf("  hillshade: mean change %.1f in the Alps, %.1f on the plain\n", mountainShade, plainShade);
      EXPECT_GT(mountainShade, 3 * plainShade);
      const Pixel green = At(r.tint, a, 10.5, 52.7);
      EXPECT_GT(green.g, green.r);
      EXPECT_GT(green.g, green.b);
      // The Sahara is light in the satellite picture.
      const Pixel sahara = At(r.satellite, a, 5.0, 35.3);
      EXPECT_GT(sahara.r, 150);
      EXPECT_GT(sahara.r, sahara.b);
    }
  }
}

// The Blue Marble picture of marble-qt-data holds a flat, nearly black
// rectangle in the Southern Ocean (about 75 W to 95 E, from 60 S to the
// coast of Antarctica, R, G, B about 1, 0, 18) where the ocean around it
// shows the sea floor's relief: the Mercator world map with the Blue Marble
// background and the ocean picture "Ocean Classic" shows it as a dark band.
// The map must show that picture's rows and no band of its own: each map row
// of the open ocean between 45 S and 64 S, inside that rectangle and east of
// it, has the mean colour of the source rows it covers, within 12 levels
// (the pyramid's area average, its lossy tiles and the bilinear rows smooth
// the picture by up to 7; rows moved by 0.7 degrees differ by 16, a black
// tile by 70).
TEST_F(BackgroundRender, MercatorWorldOceanOffAntarcticaShowsTheSourcePicturesRows) {
  const std::string source = "/usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg";
  const std::vector<uint8_t> picture = RgbaRowsAndUnload(FreeImage_Load(FIF_JPEG, source.c_str(), JPEG_ACCURATE));
  if (picture.empty()) GTEST_SKIP() << "cannot read " << source << " (marble-qt-data is not installed)";
  constexpr int kSourceWidth = 2700, kSourceHeight = 1350;
  ASSERT_EQ(picture.size(), size_t(kSourceWidth) * kSourceHeight * 4);
  // The user's world extent: the map library widens it to 720 degrees, and
  // the world (square, 85.05 S to 85.05 N) lies in the middle half.
  const Area world = {"world", -180, 90, 180, -90, 2048, 1024};
  const std::vector<uint8_t> map = Render(world, 1, [] {
    MapStyle.backgroundMode = 2;
    MapStyle.oceanStyle = 1;
  });
  ASSERT_EQ(map.size(), size_t(world.width) * world.height * 4);
  SaveTestPng("background_world_mercator_pictures", map.data(), world.width, world.height);
  constexpr int kWorld = 1024, kWorldX = 512;
  auto latitudeOfRow = [](double y) { return std::atan(std::sinh((1 - 2 * y / kWorld) * M_PI)) * 180 / M_PI; };
  const struct {
    const char* what;
    double west, east;
  } strips[] = {{"inside the picture's dark rectangle", 5, 35}, {"east of it", 120, 160}};
  for (const auto& strip : strips) {
    SCOPED_TRACE(strip.what);
    const int x0 = kWorldX + int((strip.west + 180) / 360 * kWorld), x1 = kWorldX + int((strip.east + 180) / 360 * kWorld);
    const int sx0 = int((strip.west + 180) / 360 * kSourceWidth), sx1 = int((strip.east + 180) / 360 * kSourceWidth);
    int rows = 0, worstRow = -1;
    double worst = 0;
    for (int y = 0; y < world.height; ++y) {
      const double north = latitudeOfRow(y), south = latitudeOfRow(y + 1);
      if (north > -45 || south < -64) continue;
      const int sy0 = int((90 - north) / 180 * kSourceHeight);
      const int sy1 = std::max(sy0 + 1, int((90 - south) / 180 * kSourceHeight));
      double onMap[3] = {0, 0, 0}, inSource[3] = {0, 0, 0};
      for (int x = x0; x < x1; ++x)
        for (int k = 0; k < 3; ++k) onMap[k] += map[(size_t(y) * world.width + x) * 4 + k];
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx)
          for (int k = 0; k < 3; ++k) inSource[k] += picture[(size_t(sy) * kSourceWidth + sx) * 4 + k];
      for (int k = 0; k < 3; ++k) {
        const double d = std::fabs(onMap[k] / (x1 - x0) - inSource[k] / (double(sx1 - sx0) * (sy1 - sy0)));
        if (d > worst) worst = d, worstRow = y;
      }
      ++rows;
    }
    EXPECT_GT(rows, 60) << "map rows compared";
    EXPECT_LE(worst, 12) << "mean colour of map row " << worstRow << " (latitude " << latitudeOfRow(worstRow)
                        << ") against the source rows it covers";
  }
}

}  // namespace
