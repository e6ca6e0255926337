// Relief background from a synthetic elevation pyramid: a cone for the
// hillshade, height bands for the tint.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "render/tile_fixture.h"
#include "test_support.h"

namespace {

constexpr int kN = 257;
// Level 0 for 256-sample tiles: the whole world in two tiles of 180 degrees.
constexpr double kLevel0Scale = 3635365063.653804 / (256 * 0.0254 * 2);

std::vector<uint16_t> Tile(int (*height)(int x, int y)) {
  std::vector<uint16_t> t(size_t(kN) * kN);
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) t[size_t(y) * kN + x] = uint16_t(int16_t(height(x, y)));
  return t;
}

int Cone(int x, int y) {
  const double d = std::hypot(x - 128.0, y - 128.0);
  return int(std::max(0.0, 3000 - d * 40));
}

// Four bands of 64 columns: no data, 0 m, 25 m, 9000 m; rows 128+ at -50 m.
int Bands(int x, int y) {
  if (y >= 128) return -50;
  const int v[4] = {-9999, 0, 25, 9000};
  return v[std::min(x / 64, 3)];
}

class ReliefBackground : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = MakeScratchFolder("relief_background");
    sqlite3* db = CreateTileDatabase(folder_ + "elevation.mbtiles");
    // Eastern tile a cone, western tile the height bands.
    std::vector<uint16_t> cone = Tile(Cone), bands = Tile(Bands);
    InsertTile(db, 0, 1, 0, EncodeJxlLossless(cone.data(), kN, kN, 1));
    InsertTile(db, 0, 0, 0, EncodeJxlLossless(bands.data(), kN, kN, 1));
    sqlite3_close(db);
  }
  void SetUp() override {
    ASSERT_EQ(OpenTileDatabase((folder_ + "elevation.mbtiles").c_str(), &db_), 0);
    ResetMapStyleDefaults();
    MapStyle.projection = 0;
    MapStyle.reliefIntensity = 30;
    ScaleDenominator = kLevel0Scale;
  }
  void TearDown() override { sqlite3_close(db_); }
  static std::string folder_;
  sqlite3* db_ = nullptr;
};
std::string ReliefBackground::folder_;

TEST_F(ReliefBackground, HillshadeDarkensTheSlopeAwayFromTheLight) {
  const int w = 256, h = 256;
  std::vector<uint8_t> img(size_t(w) * h * 4, 128);
  ASSERT_EQ(BuildReliefBackground(db_, 0, 90, 180, -90, img.data(), w, h, 1), 1);
  SaveTestPng("relief_hillshade_cone", img.data(), w, h);
  auto at = [&](int x, int y) { return int(img[(size_t(y) * w + x) * 4]); };
  // Light from the north-north-west: the northern flank is lit, the southern
  // one is in shade, the flat plain keeps 128, alpha stays.
  EXPECT_GT(at(128, 100), 150);
  EXPECT_LT(at(128, 156), 100);
  EXPECT_GT(at(100, 128), at(156, 128));
  EXPECT_EQ(at(5, 5), 128);
  EXPECT_EQ(img[(size_t(156) * w + 128) * 4 + 3], 128);

  // No shading at intensity 0.
  MapStyle.reliefIntensity = 0;
  std::vector<uint8_t> flat(size_t(w) * h * 4, 128);
  ASSERT_EQ(BuildReliefBackground(db_, 0, 90, 180, -90, flat.data(), w, h, 1), 1);
  EXPECT_EQ(flat, std::vector<uint8_t>(size_t(w) * h * 4, 128));
}

TEST_F(ReliefBackground, DetailPassShadesADetailedMapToo) {
  // A small area on the cone's southern flank, 8 times more detailed than
  // the elevation: the detail shading adds to the mosaic's darkening.
  const int w = 64, h = 64;
  std::vector<uint8_t> img(size_t(w) * h * 4, 128);
  ASSERT_EQ(BuildReliefBackground(db_, 85, -20, 95, -30, img.data(), w, h, 1), 1);
  EXPECT_LT(img[(size_t(32) * w + 32) * 4], 100);
}

TEST_F(ReliefBackground, TintFollowsTheColourStops) {
  ReliefColorStop* s = MapStyle.reliefColorStops;
  for (int k = 0; k < 16; ++k) s[k] = {kReliefStopEnd, 0};
  s[0] = {-100, 0xff000000u | (100 << 16) | (0 << 8) | 200};
  s[1] = {0, 0xff000000u | (20 << 16) | (40 << 8) | 60};
  s[2] = {50, 0xff000000u | (120 << 16) | (241 << 8) | 0};
  const int w = 256, h = 256;
  std::vector<uint8_t> img(size_t(w) * h * 4, 0);
  ASSERT_EQ(BuildReliefBackground(db_, -180, 90, 0, -90, img.data(), w, h, 2), 1);
  SaveTestPng("relief_tint_bands", img.data(), w, h);
  const struct {
    int x, y;
    uint8_t r, g, b;
  } cases[] = {
      {32, 60, 0, 0, 255},      // no data: pure blue
      {96, 60, 20, 40, 60},     // exactly on a stop
      {160, 60, 70, 140, 30},   // half way between 0 and 50 (integer division)
      {224, 60, 0, 0, 0},       // above the last stop: the end mark's bytes
      {96, 200, 60, 20, 130},   // -50: half way between -100 and 0
  };
  // The fixture stops at level 0: a finer scale tints from level 0 too.
  ScaleDenominator = kLevel0Scale / 8;
  std::vector<uint8_t> finer(size_t(w) * h * 4, 0);
  ASSERT_EQ(BuildReliefBackground(db_, -180, 90, 0, -90, finer.data(), w, h, 2), 1);
  EXPECT_EQ(finer, img);
  for (const auto& c : cases) {
    const uint8_t* p = &img[(size_t(c.y) * w + c.x) * 4];
    EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
    EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
    EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
    EXPECT_EQ(p[3], 255);
  }
}

// A map reaching beyond 180 degrees east (the map library widens a world
// map so): the relief ends there instead of repeating the western tile's
// bands. The hillshade leaves the layer as it was, the tint leaves nothing.
TEST_F(ReliefBackground, NothingOfTheWorldBeyond180Degrees) {
  const int w = 256, h = 128;
  std::vector<uint8_t> shade(size_t(w) * h * 4, 128);
  ASSERT_EQ(BuildReliefBackground(db_, 0, 90, 360, -90, shade.data(), w, h, 1), 1);
  SaveTestPng("relief_hillshade_beyond_180", shade.data(), w, h);
  EXPECT_LT(shade[(size_t(78) * w + 64) * 4], 100) << "the cone's shaded flank";
  for (int y = 0; y < h; ++y)
    for (int x = 129; x < w; ++x)
      ASSERT_EQ(shade[(size_t(y) * w + x) * 4], 128) << x << "," << y;
  // So does the detail shading of a map far more detailed than the data,
  // across the antimeridian east of the cone's tile.
  const int dw = 64, dh = 64;
  std::vector<uint8_t> detail(size_t(dw) * dh * 4, 128);
  ASSERT_EQ(BuildReliefBackground(db_, 170, -20, 190, -30, detail.data(), dw, dh, 1), 1);
  for (int y = 0; y < dh; ++y)
    for (int x = 33; x < dw; ++x) ASSERT_EQ(detail[(size_t(y) * dw + x) * 4], 128) << x << "," << y;
  std::vector<uint8_t> tint(size_t(w) * h * 4, 7);
  ASSERT_EQ(BuildReliefBackground(db_, 0, 90, 360, -90, tint.data(), w, h, 2), 1);
  EXPECT_EQ(tint[(size_t(64) * w + 64) * 4 + 3], 255);
  for (int y = 0; y < h; ++y)
    for (int x = 129; x < w; ++x) ASSERT_EQ(tint[(size_t(y) * w + x) * 4 + 3], 0) << x << "," << y;
}

TEST_F(ReliefBackground, NoTileOrNoDatabaseGivesNoLayer) {
  const int w = 32, h = 32;
  std::vector<uint8_t> img(size_t(w) * h * 4, 128);
  // A database without any tile.
  const std::string empty = folder_ + "empty.mbtiles";
  sqlite3_close(CreateTileDatabase(empty));
  sqlite3* none = nullptr;
  ASSERT_EQ(OpenTileDatabase(empty.c_str(), &none), 0);
  EXPECT_EQ(BuildReliefBackground(none, 0, 90, 90, 0, img.data(), w, h, 1), 0);
  EXPECT_EQ(BuildReliefBackground(none, 0, 90, 90, 0, img.data(), w, h, 2), 0);
  sqlite3_close(none);
  EXPECT_EQ(BuildReliefBackground(nullptr, 0, 90, 90, 0, img.data(), w, h, 1), 0);
  ScaleDenominator = 2e9;  // beyond level 0
  EXPECT_EQ(BuildReliefBackground(db_, 0, 90, 90, 0, img.data(), w, h, 1), 0);
  EXPECT_EQ(img, std::vector<uint8_t>(size_t(w) * h * 4, 128));
}

}  // namespace
