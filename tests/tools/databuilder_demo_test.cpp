// The demo extract and what the builder makes of it: the committed extract is
// the generator's output, it feeds every theme, and the symbol pictures,
// noise table and region choice are sound.
#include <cmath>
#include <cstring>

#include "databuilder_test_support.h"

namespace {

// Runs the builder's commands and reads the results back from disk, the databases through SQL and
// the pictures, noise table and grid as raw bytes. The DemoData tests share the folder that
// DemoDataFolder supplies and are skipped when there is none, while the others write to scratch
// folders of their own. BigEndian32 reads the sizes in a PNG header and does not check its range,
// so the caller must first make sure that four bytes follow the offset.
uint32_t BigEndian32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}

TEST(DemoExtract, CommittedFileIsTheGeneratorsOutput) {
  std::string scratch = MakeScratchFolder("databuilder_demo_osm");
  ASSERT_EQ(RunBuilder({"demo-osm", scratch + "/demo.osm"}), 0);
  std::string made = ReadFileBytes(scratch + "/demo.osm");
  EXPECT_LT(made.size(), 1000000u);
  // Compares inside EXPECT_TRUE so that a mismatch prints the hint below and not two whole
  // extracts.
  EXPECT_TRUE(made == ReadFileBytes(DemoExtractPath()))
      << "tools/databuilder/demo/wendelstadt.osm is stale: write it again with "
         "tervisol-databuilder demo-osm";
}

class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    folder = DemoDataFolder(&why);
    // A skip in SetUp also keeps the test body from running, so the tests can rely on a folder
    // name that is not empty.
    if (folder.empty()) GTEST_SKIP() << why;
  }
  std::string folder;
};

TEST_F(DemoData, FeedsEveryTheme) {
  std::vector<std::string> themes = ThemesInFolder(folder, "europe");
  EXPECT_GE(themes.size(), 170u);
  std::string empty;
  for (const std::string& theme : themes) {
    Db db(folder + "/world/europe_" + theme + ".sqlite");
    long long rows = 0;
    // Rows are summed over all tables of a theme, so one filled table is enough for the theme to
    // count as fed.
    for (const std::string& t : db.DataTables()) rows += db.Rows(t);
    // The smallest size class (below 0.01 km2) has no small-scale twin.
    bool smallestTwin = theme.size() > 6 && theme.substr(theme.size() - 6) == "_low_4";
    if (rows == 0 && !smallestTwin) empty += " " + theme;
  }
  EXPECT_EQ(empty, "") << "themes the demo extract leaves empty";
  // Size classes come out of the areas' sizes.
  for (int k = 1; k <= 4; ++k) {
    Db forest(folder + "/world/europe_forest_" + std::to_string(k) + ".sqlite");
    EXPECT_EQ(forest.Rows("landuse"), 1) << "forest_" << k;
  }
  Db town(folder + "/world/europe_points_lite.sqlite");
  // In SQL, joining with NULL gives NULL, so one missing translation or population spoils the
  // whole string. The one-element list also demands exactly one town.
  EXPECT_EQ(town.Texts("SELECT namedde||'|'||nameeen||'|'||nameffr||'|'||population FROM planet_osm_point "
                       "WHERE place='town'"),
            std::vector<std::string>{"Wendelstadt|Wendeltown|Wendelville|12480"});
  std::string stamp = ReadFileBytes(folder + "/databuilder.txt");
  EXPECT_NE(stamp.find("region=europe"), std::string::npos) << stamp;
}

TEST_F(DemoData, SymbolPicturesAreValidPngsOfTheirSizes) {
  struct Case {
    const char* name;
    uint32_t width, height;
  };
  // The shield widths follow the number n in the name as 7n + 10: 17 for 1, 38 for 4, 52 for 6 and
  // 66 for 8.
  const Case cases[] = {{"motorway_shield1.png", 17, 17}, {"motorway_shield4.png", 38, 17},
                        {"motorway_shield6.png", 52, 17}, {"tertiary_shield8.png", 66, 17},
                        {"waypoint_3.png", 3, 3},         {"waypoint_16.png", 16, 16},
                        {"tree.png", 32, 32},             {"station.png", 14, 14},
                        {"fringe_2.png", 16, 12},         {"sports-soccer.png", 116, 180}};
  for (const Case& c : cases) {
    std::string png = ReadFileBytes(folder + "/symbols/" + c.name);
    // A PNG has an 8-byte signature, then the length and type of its first chunk, then the width
    // at byte 16 and the height at byte 20. The reads below therefore need 24 bytes.
    ASSERT_GT(png.size(), 24u) << c.name;
    EXPECT_EQ(png.substr(1, 3), "PNG") << c.name;
    EXPECT_EQ(BigEndian32(png, 16), c.width) << c.name;
    EXPECT_EQ(BigEndian32(png, 20), c.height) << c.name;
  }
  int count = 0;
  if (DIR* dir = opendir((folder + "/symbols").c_str())) {
    while (dirent* e = readdir(dir)) count += std::string(e->d_name).find(".png") != std::string::npos;
    closedir(dir);
  }
  // An exact count, so adding or dropping a symbol picture means changing this number too.
  EXPECT_EQ(count, 146);
}

TEST(DataBuilderFiles, NoiseTableIsSignedUnitNoise) {
  std::string scratch = MakeScratchFolder("databuilder_noise");
  ASSERT_EQ(RunBuilder({"noise", scratch + "/perlinnoise.bin"}), 0);
  std::string bytes = ReadFileBytes(scratch + "/perlinnoise.bin");
  // 1024 x 1024 floats of four bytes each, which lets the copy below fill the vector exactly.
  ASSERT_EQ(bytes.size(), 4194304u);
  std::vector<float> v(1024 * 1024);
  std::memcpy(v.data(), bytes.data(), bytes.size());
  double sum = 0, squares = 0, lo = 1e9, hi = -1e9, seam = 0, step = 0;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      float f = v[y * 1024 + x];
      // Must come before the minimum and maximum: std::min and std::max keep their first argument
      // when the second is NaN, so the range checks would miss it.
      ASSERT_TRUE(std::isfinite(f));
      sum += f, squares += double(f) * f;
      lo = std::min(lo, double(f)), hi = std::max(hi, double(f));
      if (x > 0) step += std::fabs(f - v[y * 1024 + x - 1]);
    }
  // Compares the first and last column of each row, which become neighbours when the table repeats
  // sideways.
  for (int y = 0; y < 1024; ++y) seam += std::fabs(v[y * 1024] - v[y * 1024 + 1023]);
  double mean = sum / v.size(), deviation = std::sqrt(squares / v.size() - mean * mean);
  EXPECT_GE(lo, -1.0);
  EXPECT_LE(hi, 1.0);
  EXPECT_LT(std::fabs(mean), 0.02);
  // A table of zeros would pass the range and mean checks and fails only here.
  EXPECT_GT(deviation, 0.1);
  // Tileable: the wrap-around step is no larger than an ordinary step.
  EXPECT_LT(seam / 1024, 2 * step / (1024.0 * 1023));
}

TEST(DataBuilderFiles, RegionComesFromTheLocationOrTheCommandLine) {
  std::string scratch = MakeScratchFolder("databuilder_region");
  // The demo town lies in Europe, so asia can only come from the command line.
  ASSERT_EQ(RunBuilder({"build", "--input", DemoExtractPath(), "--output", scratch + "/asia", "--region", "asia"}), 0);
  EXPECT_TRUE(Exists(scratch + "/asia/world/asia_points_lite.sqlite"));
  EXPECT_FALSE(Exists(scratch + "/asia/world/europe_points_lite.sqlite"));
  ASSERT_EQ(RunBuilder({"grid", scratch + "/asia", scratch + "/grid.bin"}), 0);
  std::string grid = ReadFileBytes(scratch + "/grid.bin");
  // 123 classes of 180 x 360 one-degree cells, one byte per cell.
  ASSERT_EQ(grid.size(), 7970400u);
  // Wendelstadt (47.80 N, 10.90 E) lies in row 42, column 190; asia is bit 2.
  EXPECT_EQ(uint8_t(grid[116 * 64800 + 42 * 360 + 190]), 0x04);
}

}  // namespace
