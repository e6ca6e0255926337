// Satellite background: mosaics of a small synthetic plate carree pyramid
// (levels 0 to 2, one colour per tile with a white north-west corner mark).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/look/background_tiles.h"
#include "render/render.h"
#include "render/tile_fixture.h"
#include "test_support.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
};
// Column and row from the north edge of the world.
Rgb TileColour(int z, int c, int r) {
  return {uint8_t(z * 60 + 30), uint8_t(c * 7 + 10), uint8_t(r * 25 + 20)};
}

std::vector<uint8_t> TilePixels(Rgb c) {
  std::vector<uint8_t> rgb(512 * 512 * 3);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) {
      uint8_t* p = &rgb[(size_t(y) * 512 + x) * 3];
      const bool mark = x < 16 && y < 16;
      p[0] = mark ? 255 : c.r;
      p[1] = mark ? 255 : c.g;
      p[2] = mark ? 255 : c.b;
    }
  return rgb;
}

// Scale denominator that selects level z for 512-pixel tiles.
double ScaleForLevel(int z) { return 3635365063.653804 / (512 * 0.0254 * 2) / std::pow(2.0, z); }

class SatelliteBackground : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = MakeScratchFolder("satellite_background");
    sqlite3* db = CreateTileDatabase(folder_ + "pyramid.mbtiles");
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int z = 0; z <= 2; ++z) {
      const int n = 1 << z;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < 2 * n; ++c) {
          const std::vector<uint8_t> px = TilePixels(TileColour(z, c, r));
          // One tile as JPEG XL, the rest PNG: both encodings are read.
          InsertTile(db, z, c, n - 1 - r,
                     z == 1 && c == 1 && r == 0 ? EncodeJxlLossless(px.data(), 512, 512, 3)
                                                : EncodePngRgb(px.data(), 512, 512));
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  void SetUp() override {
    ASSERT_EQ(OpenTileDatabase((folder_ + "pyramid.mbtiles").c_str(), &db_), 0);
    MapStyle.projection = 0;
  }
  void TearDown() override { sqlite3_close(db_); }
  static void ExpectPixel(const std::vector<uint8_t>& img, int w, int x, int y, Rgb c) {
    const uint8_t* p = &img[(size_t(y) * w + x) * 4];
    EXPECT_EQ(p[0], c.r) << "x " << x << " y " << y;
    EXPECT_EQ(p[1], c.g) << "x " << x << " y " << y;
    EXPECT_EQ(p[2], c.b) << "x " << x << " y " << y;
    EXPECT_EQ(p[3], 255);
  }
  static std::string folder_;
  sqlite3* db_ = nullptr;
};
std::string SatelliteBackground::folder_;

TEST(BackgroundZoom, LevelFollowsScale) {
  const struct {
    double scale;
    int level;
  } cases[] = {{10000000, 4}, {1000000, 7}, {25000, 12}, {150000000, 0}, {800000000, -2}};
  for (const auto& c : cases) EXPECT_EQ(BackgroundZoomLevel(c.scale, 512), c.level) << c.scale;
}

TEST_F(SatelliteBackground, WholeWorldPutsEveryTileInItsPlace) {
  ScaleDenominator = ScaleForLevel(1);
  const int w = 128, h = 64;
  std::vector<uint8_t> img(size_t(w) * h * 4, 0);
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -180, 90, 180, -90, img.data(), w, h), 1);
  SaveTestPng("satellite_world_z1", img.data(), w, h);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c) ExpectPixel(img, w, c * 32 + 16, r * 32 + 16, TileColour(1, c, r));
  // The white corner mark sits at the north-west of each tile.
  EXPECT_EQ(img[0], 255);
  EXPECT_EQ(img[(size_t(31) * w + 31) * 4 + 1], TileColour(1, 0, 0).g);
}

TEST_F(SatelliteBackground, LargestLevelOfTheCallerCapsTheScaleLevel) {
  ScaleDenominator = ScaleForLevel(2);
  const int w = 32, h = 32;
  std::vector<uint8_t> img(size_t(w) * h * 4, 0);
  ASSERT_EQ(BuildSatelliteBackground(db_, 0, -90, 90, 0, 0, img.data(), w, h), 1);
  ExpectPixel(img, w, 24, 24, TileColour(0, 0, 0));
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -90, 90, 0, 0, img.data(), w, h), 1);
  ExpectPixel(img, w, 8, 24, TileColour(2, 2, 1));
  // The pyramid stops at level 2: a finer scale reads level 2, not nothing.
  ScaleDenominator = ScaleForLevel(5);
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -90, 90, 0, 0, img.data(), w, h), 1);
  ExpectPixel(img, w, 8, 24, TileColour(2, 2, 1));
}

TEST_F(SatelliteBackground, TileAlignedAreaIsCopiedExactly) {
  ScaleDenominator = ScaleForLevel(1);
  const int w = 512, h = 512;
  std::vector<uint8_t> img(size_t(w) * h * 4, 0);
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -90, 90, 0, 0, img.data(), w, h), 1);
  ExpectPixel(img, w, 0, 0, {255, 255, 255});
  ExpectPixel(img, w, 15, 15, {255, 255, 255});
  ExpectPixel(img, w, 16, 16, TileColour(1, 1, 0));  // the JPEG XL tile
  ExpectPixel(img, w, 511, 511, TileColour(1, 1, 0));
}

// Beyond 180 degrees east or west nothing of the world repeats (the land
// polygons end there too): those columns are transparent, in the water
// colour that the ocean's underlay puts under the map. An area across the
// antimeridian, and a world map the map library widened to 720 degrees.
TEST_F(SatelliteBackground, NothingOfTheWorldBeyond180Degrees) {
  MapStyle.waterColor = 0xFF99B3CC;
  auto expectNothing = [](const std::vector<uint8_t>& img, int w, int x, int y) {
    const uint8_t* p = &img[(size_t(y) * w + x) * 4];
    EXPECT_EQ(p[0], 0x99) << "x " << x;
    EXPECT_EQ(p[1], 0xB3) << "x " << x;
    EXPECT_EQ(p[2], 0xCC) << "x " << x;
    EXPECT_EQ(p[3], 0) << "x " << x;
  };
  ScaleDenominator = ScaleForLevel(1);
  const int w = 40, h = 20;
  std::vector<uint8_t> img(size_t(w) * h * 4, 7);
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, 170, 50, 190, 30, img.data(), w, h), 1);
  ExpectPixel(img, w, 10, 10, TileColour(1, 3, 0));
  ExpectPixel(img, w, 19, 10, TileColour(1, 3, 0));
  for (int x = 20; x < w; ++x) expectNothing(img, w, x, 10);

  // The world in the middle half, every tile in its place; the quarters
  // outside hold nothing, neither copies nor black.
  ScaleDenominator = ScaleForLevel(0);
  const int ww = 128, wh = 32;
  std::vector<uint8_t> world(size_t(ww) * wh * 4, 7);
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -360, 90, 360, -90, world.data(), ww, wh), 1);
  SaveTestPng("satellite_world_widened", world.data(), ww, wh);
  ExpectPixel(world, ww, 40, 16, TileColour(0, 0, 0));
  ExpectPixel(world, ww, 88, 16, TileColour(0, 1, 0));
  for (int x : {0, 16, 31, 96, 112, 127}) expectNothing(world, ww, x, 16);
}

TEST_F(SatelliteBackground, MercatorRowsFollowMercatorLatitudes) {
  ScaleDenominator = ScaleForLevel(2);  // tiles of 45 degrees
  const int w = 64, h = 256;            // 90 degrees wide: a world of 256 pixels
  std::vector<uint8_t> geo(size_t(w) * h * 4, 0), merc(geo);
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -45, 85, 45, -85, geo.data(), w, h), 1);
  MapStyle.projection = 1;
  ASSERT_EQ(BuildSatelliteBackground(db_, 6, -45, 85, 45, -85, merc.data(), w, h), 1);
  SaveTestPng("satellite_mercator_z2", merc.data(), w, h);
  // Latitude 45 N lies at row 60 of the geographic map but near row 91.5 of
  // the Mercator one; the equator near row 127.5; the bottom row on 85 S.
  ExpectPixel(geo, w, 16, 75, TileColour(2, 3, 1));
  ExpectPixel(merc, w, 16, 75, TileColour(2, 3, 0));
  ExpectPixel(merc, w, 16, 100, TileColour(2, 3, 1));
  ExpectPixel(merc, w, 16, 125, TileColour(2, 3, 1));
  ExpectPixel(merc, w, 16, 131, TileColour(2, 3, 2));
  ExpectPixel(merc, w, 16, 255, TileColour(2, 3, 3));
  ExpectPixel(merc, w, 48, 255, TileColour(2, 4, 3));
}

TEST_F(SatelliteBackground, MissingOrCorruptTilesLeaveBlackSquaresOrNoLayer) {
  const std::string path = folder_ + "broken.mbtiles";
  sqlite3* wdb = CreateTileDatabase(path);
  const std::vector<uint8_t> good = EncodePngRgb(TilePixels({200, 100, 50}).data(), 512, 512);
  InsertTile(wdb, 0, 0, 0, good);
  InsertTile(wdb, 0, 1, 0, {0xff, 0x0a, 1, 2, 3, 4, 5});  // cut-off JPEG XL
  InsertTile(wdb, 1, 0, 1, {0x89, 'P', 'N', 'G', 0, 0});  // cut-off PNG
  InsertTile(wdb, 1, 1, 1, std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  sqlite3_close(wdb);
  sqlite3* db = nullptr;
  ASSERT_EQ(OpenTileDatabase(path.c_str(), &db), 0);
  const int w = 64, h = 32;
  std::vector<uint8_t> img(size_t(w) * h * 4, 7);

  ScaleDenominator = ScaleForLevel(0);
  ASSERT_EQ(BuildSatelliteBackground(db, 6, -180, 90, 180, -90, img.data(), w, h), 1);
  ExpectPixel(img, w, 16, 16, {200, 100, 50});
  ExpectPixel(img, w, 48, 16, {0, 0, 0});

  // Level 1 holds only broken tiles: no layer, the buffer stays as it was.
  std::vector<uint8_t> untouched(size_t(w) * h * 4, 7);
  ScaleDenominator = ScaleForLevel(1);
  EXPECT_EQ(BuildSatelliteBackground(db, 6, -180, 90, 180, -90, untouched.data(), w, h), 0);
  EXPECT_EQ(untouched, std::vector<uint8_t>(size_t(w) * h * 4, 7));
  // So does a scale beyond level 0 and a missing database.
  ScaleDenominator = 800000000;
  EXPECT_EQ(BuildSatelliteBackground(db, 6, -180, 90, 180, -90, untouched.data(), w, h), 0);
  EXPECT_EQ(BuildSatelliteBackground(nullptr, 6, -180, 90, 180, -90, untouched.data(), w, h), 0);
  EXPECT_EQ(untouched, std::vector<uint8_t>(size_t(w) * h * 4, 7));
  sqlite3_close(db);

  sqlite3* none = nullptr;
  EXPECT_NE(OpenTileDatabase((folder_ + "absent.mbtiles").c_str(), &none), 0);
  EXPECT_FALSE(Exists(folder_ + "absent.mbtiles"));
}

}  // namespace
