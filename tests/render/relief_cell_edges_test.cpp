// Hillshade where the map is far more detailed than the elevation data: each
// elevation sample then covers many map pixels, and the fetching and
// interpolation of the samples must not draw the edges between those
// sample cells (nor between tiles). A ramp that climbs steadily eastwards
// across cell and tile edges must shade without a step anywhere.
//
// The noise step of the detail pass takes its amplitude from the nearest
// sample's neighbours, so with a noise table the amplitude changes at cell
// edges by design; these tests run without one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "render/tile_fixture.h"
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

}  // namespace

TEST(ReliefCellEdges, RampShadesWithoutStepsAcrossCellAndTileEdges) {
  const std::string folder = MakeScratchFolder("relief_cell_edges");
  sqlite3* db = CreateTileDatabase(folder + "elevation.mbtiles");
  for (int c = 0; c < 2; ++c) {
    std::vector<uint16_t> t(size_t(kN) * kN);
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x)
        t[size_t(y) * kN + x] = uint16_t(int16_t(RampHeight(c * 256 + x, std::min(y, 255))));
    InsertTile(db, 0, c, 0, EncodeJxlLossless(t.data(), kN, kN, 1));
  }
  sqlite3_close(db);
  ASSERT_EQ(OpenTileDatabase((folder + "elevation.mbtiles").c_str(), &db), 0);

  ResetMapStyleDefaults();
  MapStyle.reliefIntensity = 30;
  ScaleDenominator = kLevel0Scale;
  std::vector<float> savedNoise(PerlinNoiseTable, PerlinNoiseTable + kPerlinNoiseSize * kPerlinNoiseSize);
  std::memset(PerlinNoiseTable, 0, sizeof PerlinNoiseTable);
  // 7 degrees across the tiles' edge at 0 degrees, about 40 pixels a sample
  // (0.703 degrees): far more detailed than the data, so the detail pass runs.
  const int w = 400, h = 300;
  for (int projection : {1, 0}) {
    SCOPED_TRACE(projection ? "Mercator" : "geographic");
    MapStyle.projection = projection;
    std::vector<uint8_t> img(size_t(w) * h * 4, 128);
    ASSERT_EQ(BuildReliefBackground(db, -3.5, 2.6, 3.5, -2.6, img.data(), w, h, 1), 1);
    SaveTestPng(projection ? "relief_ramp_mercator" : "relief_ramp_geographic", img.data(), w, h);
    int x = -1, y = -1;
    EXPECT_LE(LargestStep(img, w, h, true, &x), 4) << "a step between columns " << x << " and " << x + 1;
    EXPECT_LE(LargestStep(img, w, h, false, &y), 4) << "a step between rows " << y << " and " << y + 1;
    // The ramp is shaded at all: the eastward climb turns it from the light.
    EXPECT_NE(img[(size_t(h / 2) * w + w / 2) * 4], 128);
  }
  std::copy(savedNoise.begin(), savedNoise.end(), PerlinNoiseTable);
  sqlite3_close(db);
}
