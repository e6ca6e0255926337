// Hillshade where the map is far more detailed than the elevation data: each
// elevation sample then covers many map pixels, and the fetching and
// interpolation of the samples must not draw the edges between those
// sample cells (nor between tiles). A ramp that climbs steadily eastwards
// across cell and tile edges must shade without a step anywhere.
//
// The ramps are shaded without a noise table, so that their shades can be
// reckoned; the relief of the Liechtenstein data is shaded with one, whose
// detail must not show the cells either.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "render/tile_fixture.h"
#include "render_test_support.h"
#include "test_support.h"

namespace {

constexpr int kN = 257;
// Level 0 for 256-sample tiles: two tiles of 180 degrees.
constexpr double kLevel0Scale = 3635365063.653804 / (256 * 0.0254 * 2);

// Heights of the world at level 0, sample (gx, gy) of 512 x 256: a ramp of
// 3 m a sample eastwards with a small north-south wave, gentle enough that
// the shading does not saturate; the 257th column of a tile repeats the
// first of its eastern neighbour, as stored.
int RampHeight(int gx, int gy) {
  return 1000 + 3 * (gx % 512) + int(std::lround(4 * std::sin(gy * 0.5)));
}

// The largest change of the red channel between neighbouring pixels along
// rows or along columns, and where it is, over the whole image: the detail
// heights near the map's edges come from the samples beyond them, so the
// edges shade like the rest.
int LargestStep(const std::vector<uint8_t>& img, int w, int h, bool alongRows, int* where) {
  int most = 0;
  for (int y = 0; y < h - (alongRows ? 0 : 1); ++y)
    for (int x = 0; x < w - (alongRows ? 1 : 0); ++x) {
      const size_t a = (size_t(y) * w + x) * 4;
      const size_t b = alongRows ? a + 4 : a + size_t(w) * 4;
      const int step = std::abs(int(img[a]) - int(img[b]));
      if (step > most) {
        most = step;
        *where = alongRows ? x : y;
      }
    }
  return most;
}


// Opens a level-0 elevation database of the two world tiles with heights
// height(gx, gy), stored as the tiles hold them.
sqlite3* OpenRampTiles(const std::string& name, int (*height)(int, int)) {
  const std::string path = MakeScratchFolder(name) + "elevation.mbtiles";
  sqlite3* db = CreateTileDatabase(path);
  for (int c = 0; c < 2; ++c) {
    std::vector<uint16_t> t(size_t(kN) * kN);
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x)
        t[size_t(y) * kN + x] = uint16_t(int16_t(height(c * 256 + x, std::min(y, 255))));
    InsertTile(db, 0, c, 0, EncodeJxlLossless(t.data(), kN, kN, 1));
  }
  sqlite3_close(db);
  db = nullptr;
  if (OpenTileDatabase(path.c_str(), &db) != 0) return nullptr;
  return db;
}

// The shading as these tests need it: intensity 30, level 0, no noise
// table (restored when the test ends).
class ReliefCellEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    MapStyle.reliefIntensity = 30;
    ScaleDenominator = kLevel0Scale;
    savedNoise_.assign(PerlinNoiseTable, PerlinNoiseTable + kPerlinNoiseSize * kPerlinNoiseSize);
    std::memset(PerlinNoiseTable, 0, sizeof PerlinNoiseTable);
  }
  void TearDown() override {
    std::copy(savedNoise_.begin(), savedNoise_.end(), PerlinNoiseTable);
    if (db_) sqlite3_close(db_);
  }
  sqlite3* db_ = nullptr;
  std::vector<float> savedNoise_;
};

// 7 degrees across the tiles' edge at 0 degrees, about 40 pixels a sample
// (0.703 degrees): far more detailed than the data, so the detail pass runs.
constexpr int kW = 400, kH = 300;
constexpr double kWest = -3.5, kNorth = 2.6, kEast = 3.5, kSouth = -2.6;

}  // namespace

TEST_F(ReliefCellEdges, RampShadesWithoutStepsAcrossCellAndTileEdges) {
  db_ = OpenRampTiles("relief_cell_edges", RampHeight);
  ASSERT_NE(db_, nullptr);
  for (int projection : {1, 0}) {
    SCOPED_TRACE(projection ? "Mercator" : "geographic");
    MapStyle.projection = projection;
    std::vector<uint8_t> img(size_t(kW) * kH * 4, 128);
    ASSERT_EQ(BuildReliefBackground(db_, kWest, kNorth, kEast, kSouth, img.data(), kW, kH, 1), 1);
    SaveTestPng(projection ? "relief_ramp_mercator" : "relief_ramp_geographic", img.data(), kW, kH);
    int x = -1, y = -1;
    EXPECT_LE(LargestStep(img, kW, kH, true, &x), 4) << "a step between columns " << x << " and " << x + 1;
    EXPECT_LE(LargestStep(img, kW, kH, false, &y), 4) << "a step between rows " << y << " and " << y + 1;
    // The ramp is shaded at all: the eastward climb turns it from the light.
    EXPECT_NE(img[(size_t(kH / 2) * kW + kW / 2) * 4], 128);
  }
}

// A plain ramp of 3 m a sample eastwards (no north-south change) shades by
// the rule:
//  - the samples' hillshade: gx = (3 + 3) / 90, gy = 0, so theta = 0 and
//    c = cos(-6.126106) sin(atan gx) cos(0.527788) + cos(atan gx) sin(0.527788)
//      = 0.55927; T = 142; shade = 128 - trunc((128 - 142) x 30 / 50) = 136,
//    merged into the grey 128 as +8. A map at most twice as detailed as the
//    samples gets nothing else: 136 in red, green and blue, alpha untouched.
//  - the detail pass, on a map 40 pixels a sample: 0.0175 degrees a pixel
//    climb 3 x 0.0175 / 0.703125 m, so gx = 2 x 0.074667 x 360 x 0.0175 =
//    0.9408, gy = 0 gives theta = 3 pi / 2 here; c = 0.45939, T = 117,
//    v = trunc((117 - 128) x 30 / 100) = -3: 133. The Lanczos resize of the
//    samples bends the ramp a little within each cell, so single pixels lie
//    within 3 of it; the middle value is 133.
// The outermost pixels are left out (their differences are one-sided).
TEST_F(ReliefCellEdges, PlainRampTakesTheShadeOfItsSlope) {
  db_ = OpenRampTiles("relief_plain_ramp", [](int gx, int) { return 1000 + 3 * (gx % 512); });
  ASSERT_NE(db_, nullptr);
  struct Case {
    const char* name;
    int w, h;
    double west, north, east, south;
    int lowest, highest, middle;
  };
  const Case cases[] = {
      {"samples only", 200, 100, -45, 22.5, 45, -22.5, 136, 136, 136},
      {"with the detail pass", kW, kH, kWest, kNorth, kEast, kSouth, 130, 136, 133},
  };
  for (const Case& k : cases)
    for (int projection : {1, 0}) {
      SCOPED_TRACE(std::string(k.name) + (projection ? ", Mercator" : ", geographic"));
      MapStyle.projection = projection;
      std::vector<uint8_t> img(size_t(k.w) * k.h * 4, 128);
      ASSERT_EQ(BuildReliefBackground(db_, k.west, k.north, k.east, k.south, img.data(), k.w, k.h, 1), 1);
      SaveTestPng(std::string("relief_plain_ramp_") + (k.w == kW ? "detail_" : "samples_") +
                      (projection ? "mercator" : "geographic"),
                  img.data(), k.w, k.h);
      int wrong = 0;
      std::string first;
      std::vector<int> reds;
      for (int y = 1; y < k.h - 1; ++y)
        for (int x = 1; x < k.w - 1; ++x) {
          const uint8_t* p = &img[(size_t(y) * k.w + x) * 4];
          reds.push_back(p[0]);
          if (p[0] >= k.lowest && p[0] <= k.highest && p[1] == p[0] && p[2] == p[0] && p[3] == 128)
            continue;
          if (wrong++ == 0)
            first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) + " " +
                    std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]);
        }
      EXPECT_EQ(wrong, 0) << "pixels outside grey " << k.lowest << ".." << k.highest
                          << " with alpha 128; the first at " << first;
      std::nth_element(reds.begin(), reds.begin() + reds.size() / 2, reds.end());
      EXPECT_EQ(reds[reds.size() / 2], k.middle) << "the middle shade";
    }
}

namespace {

// Luminance of a pixel of an RGBA picture.
int Luminance(const std::vector<uint8_t>& img, int w, int x, int y) {
  const uint8_t* p = &img[(size_t(y) * w + x) * 4];
  return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
}

struct Line {
  int at = -1;
  double ratio = 0;  // its strength over that of the lines around it
};

// The straight line (a whole column, or a whole row with `rows`) that
// stands out most: for each, the mean size of the luminance's second
// difference across it, over the largest of the same along the lines
// around it (3 to 8 away on either side: a line of one or two pixels stirs
// the two next to it too). Texture varies along a line and averages out,
// and the relief's own features are broader than a line; an edge drawn
// along the whole line is neither.
Line StrongestLine(const std::vector<uint8_t>& img, int w, int h, bool rows) {
  const int lines = rows ? h : w, along = rows ? w : h;
  std::vector<double> strength(size_t(lines), 0.0);
  for (int k = 1; k + 1 < lines; ++k) {
    double sum = 0;
    for (int t = 0; t < along; ++t) {
      auto lum = [&](int across) {
        return rows ? Luminance(img, w, t, across) : Luminance(img, w, across, t);
      };
      sum += std::abs(lum(k - 1) - 2 * lum(k) + lum(k + 1));
    }
    strength[size_t(k)] = sum / along;
  }
  Line strongest;
  for (int k = 11; k + 11 < lines; ++k) {
    double around = 0.05;
    for (int d = 3; d <= 8; ++d)
      around = std::max({around, strength[size_t(k - d)], strength[size_t(k + d)]});
    const double ratio = strength[size_t(k)] / around;
    if (ratio > strongest.ratio) strongest = {k, ratio};
  }
  return strongest;
}

}  // namespace

// Country scale over Liechtenstein and the Alps around it, with the noise
// table the program ships: each sample of the world relief covers about 150
// pixels, and the detail shading varies with the relief's roughness there.
// Where that roughness changes from one sample to the next, no straight
// line of pixels may mark the edge between their cells.
TEST_F(ReliefCellEdges, DetailOfTheWorldReliefDrawsNoCellEdgesAtCountryScale) {
  TV_REQUIRE_SHARED_DATA();
  std::string why;
  const std::string data = RenderDataFolder(&why);
  if (data.empty()) GTEST_SKIP() << why;
  const std::string elevation = data + "elevation/elevation.mbtiles";
  if (!Exists(elevation))
    GTEST_SKIP() << "no world relief in the data folder (marble-qt-data is not installed)";
  const std::string noise = MakeScratchFolder("relief_noise") + "perlinnoise.bin";
  ASSERT_EQ(RunProgramAndWait(std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder",
                              {"noise", noise}),
            0);
  ASSERT_EQ(LoadPerlinNoise(noise), 0);
  ASSERT_EQ(OpenTileDatabase(elevation.c_str(), &db_), 0);
  ScaleDenominator = 126000;
  // 1000 pixels of 35 m around the country.
  constexpr int w = 1000, h = 1000;
  const double west = 9.32, east = 9.79, north = 47.32, south = 47.00;
  for (int projection : {0, 1}) {
    SCOPED_TRACE(projection ? "Mercator" : "geographic");
    MapStyle.projection = projection;
    std::vector<uint8_t> img(size_t(w) * h * 4, 128);
    ASSERT_EQ(BuildReliefBackground(db_, west, north, east, south, img.data(), w, h, 1), 1);
    SaveTestPng(projection ? "relief_liechtenstein_mercator" : "relief_liechtenstein_geographic",
                img.data(), w, h);
    const Line column = StrongestLine(img, w, h, false), row = StrongestLine(img, w, h, true);
    std::printf("  strongest column %d (%.2f), row %d (%.2f)\n", column.at, column.ratio, row.at,
                row.ratio);
    // Edges between cells stood out 1.8 to 2.4 times; the relief's own
    // features reach about 1.35.
    EXPECT_LT(column.ratio, 1.6) << "a line down column " << column.at;
    EXPECT_LT(row.ratio, 1.6) << "a line along row " << row.at;
  }
}
