#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "test_support.h"

namespace {

void SetArea(double w, double n, double e, double s) {
  MapStyle.areaWest = w;
  MapStyle.areaNorth = n;
  MapStyle.areaEast = e;
  MapStyle.areaSouth = s;
}

std::string Flags() {
  std::string out;
  for (int b = 0; b < kRegionCount; ++b) out += RegionsInView[b] ? '1' : '0';
  return out;
}

size_t Cell(int cls, int row, int col) { return size_t(cls) * 64800 + size_t(row) * 360 + col; }

class RegionCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeScratchFolder("coverage");
    std::vector<uint8_t> grid(kCoverageGridBytes, 0);
    grid[Cell(0, 41, 189)] = 0x80;    // europe at 9E..10E, 49N..48N
    grid[Cell(40, 41, 189)] = 0x80;
    grid[Cell(40, 43, 189)] = 0x04;   // asia two rows further south (47N..46N)
    grid[Cell(40, 10, 355)] = 0x08;   // australia at 175E
    grid[Cell(40, 10, 5)] = 0x10;     // namerica at 175W
    grid[Cell(50, 0, 0)] = 0xFF;
    grid[Cell(50, 0, 1)] = 0x00;
    FILE* f = std::fopen((folder + "sqliteArea.bin").c_str(), "wb");
    std::fwrite(grid.data(), 1, grid.size(), f);
    std::fclose(f);
    ASSERT_EQ(0, LoadRegionCoverageGrid(folder + "sqliteArea.bin"));
  }
  std::string folder;
};

TEST_F(RegionCoverage, Queries) {
  struct Case { int cls; double w, n, e, s; const char* flags; } cases[] = {
      {40, 9.0, 48.9, 10.0, 48.0, "00000001"},   // rows 41..42
      {40, 9.0, 48.9, 10.0, 47.0, "00100001"},   // south edge on a whole degree takes the row below
      {40, 9.0, 47.9, 10.0, 47.1, "00100000"},   // rows 42..43
      {40, 170, 80, -170, 79.5, "00011000"},     // across the date line: 350..359 and 0..10
      {40, 0, 80, 10, 79.5, "00000000"},
      {-1, 0, 1, 1, 0, "11111111"},
      {83, 0, 1, 1, 0, "11111111"},              // ocean texture everywhere
      {2, 9.0, 48.9, 10.0, 48.5, "00000001"},    // land takes the background's cells
      {1, 9.0, 48.9, 10.0, 48.5, "00000001"},
      {50, -180, 90, 180, -90, "11111111"},
      {40, 0, 80, 360, 79.5, "00011000"},        // 360 degrees wide: every column
  };
  for (const auto& c : cases) {
    SetArea(c.w, c.n, c.e, c.s);
    CollectLayerRegions(c.cls);
    EXPECT_EQ(c.flags, Flags()) << "class " << c.cls << " area " << c.w << "," << c.n;
  }
}

TEST_F(RegionCoverage, DamagedAreasNeverIndexPastTheGrid) {
  const double nan = std::nan("");
  const double bad[][4] = {{nan, 47, 10, 46}, {9, nan, 10, 46}, {9, 47, 10, -INFINITY},
                           {-1e300, 1e300, 1e300, -1e300}, {-180.0000000000001, 95, 179.99999999999997, -95}};
  for (const auto& a : bad) {
    SetArea(a[0], a[1], a[2], a[3]);
    CollectLayerRegions(40);  // must not crash (AddressSanitizer catches overreads)
  }
  SetArea(nan, 47, 10, 46);
  CollectLayerRegions(40);
  EXPECT_EQ("00000000", Flags());
  CollectLayerRegions(123);
  EXPECT_EQ("00000000", Flags());
}

TEST_F(RegionCoverage, InstalledRegions) {
  DatabaseFolder = folder;
  DetectRegionDatabases();
  SetArea(9.0, 48.9, 10.0, 48.5);
  CollectAvailableLayerRegions(40);
  EXPECT_EQ("00000000", Flags());  // nothing installed
  EXPECT_FALSE(AnyRegionFlagSet());
  std::string world = folder + "world/";
  std::filesystem::create_directories(world);
  std::fclose(std::fopen((world + "europe_points_lite.sqlite").c_str(), "wb"));
  DetectRegionDatabases();
  EXPECT_EQ(1, RegionInstalled[7]);
  EXPECT_EQ(0, RegionInstalled[2]);
  CollectAvailableLayerRegions(40);
  EXPECT_EQ("00000001", Flags());
  EXPECT_TRUE(AnyRegionFlagSet());
}

// A region's own data: not the classes that span its whole territory
// (background, land, borders with the ocean) nor those the program fills in
// (relief, the ocean texture everywhere).
TEST_F(RegionCoverage, DetailOfInstalledRegions) {
  DatabaseFolder = folder;
  std::filesystem::create_directories(folder + "world/");
  std::fclose(std::fopen((folder + "world/europe_points_lite.sqlite").c_str(), "wb"));
  DetectRegionDatabases();
  for (int cls : {0, 119}) RegionCoverageGrid[Cell(cls, 41, 191)] = 0x80;  // 11E..12E
  ApplyCoveragePostProcessing();
  struct Case { double w, n, e, s; bool detail; } cases[] = {
      {9.0, 48.9, 10.0, 48.5, true},    // europe's class 40
      {11.2, 48.9, 11.8, 48.5, false},  // only europe's territory-wide classes
      {9.0, 46.9, 10.0, 46.5, false},   // asia's class 40: not installed
  };
  for (const auto& c : cases) {
    SetArea(c.w, c.n, c.e, c.s);
    CollectAvailableLayerRegions(-1);  // what a render left there
    EXPECT_EQ(AnyRegionDetailInView(), c.detail) << c.w << "," << c.n;
    EXPECT_EQ("00000001", Flags()) << "the regions a render reads changed";
  }
}

TEST(RegionCoverageMissing, MissingGridMeansEverywhere) {
  EXPECT_EQ(-1, LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin"));
  SetArea(9.0, 47.5, 10.0, 47.1);
  for (int cls : {0, 40, 122}) {
    CollectLayerRegions(cls);
    EXPECT_EQ("11111111", Flags());
  }
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = b == 3;
  CollectAvailableLayerRegions(40);
  EXPECT_EQ("00010000", Flags());
}

}  // namespace
