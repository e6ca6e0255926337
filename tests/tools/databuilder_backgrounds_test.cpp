// The background pictures the data builder makes from marble-qt-data: the
// tile databases' layout (metadata, levels, tile counts), what tiles at known
// places decode to, the sharing of one cache between data folders, and the
// folder built without the sources or from broken ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "databuilder_test_support.h"
#include "platform/jxl_codec.h"

namespace {

const std::string kMarble = "/usr/share/marble/data/maps/earth";

#define REQUIRE_MARBLE()                                                                   \
  do {                                                                                     \
    if (!Exists(kMarble + "/bluemarble/bluemarble.jpg"))                               \
      GTEST_SKIP() << "marble-qt-data is not installed (" << kMarble << " is missing)";     \
  } while (0)

// The demo folder, with the shared world shapes when they are there.
std::string BuiltFolder() {
  std::string why;
  std::string folder = DemoDataFolder(&why);
  EXPECT_FALSE(folder.empty()) << why;
  return folder;
}

std::vector<uint8_t> TileBlob(const Db& db, int z, int column, int tmsRow) {
  std::vector<uint8_t> blob;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.handle,
                         "SELECT tile_data FROM tiles WHERE zoom_level=? AND tile_column=? AND tile_row=?", -1,
                         &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(st, 1, z);
    sqlite3_bind_int(st, 2, column);
    sqlite3_bind_int(st, 3, tmsRow);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const uint8_t* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
      blob.assign(p, p + sqlite3_column_bytes(st, 0));
    }
  }
  sqlite3_finalize(st);
  return blob;
}

// Tile (column, TMS row) and the pixel inside it of a place at level z, for
// tiles of `samples` pixels covering 180 / 2^z degrees.
void Locate(double lon, double lat, int z, int samples, int* column, int* tmsRow, int* x, int* y) {
  const double degrees = 180.0 / (1 << z);
  const double fx = (lon + 180) / degrees, fy = (90 - lat) / degrees;
  *column = int(fx);
  const int row = int(fy);
  *tmsRow = (1 << z) - 1 - row;
  *x = int((fx - *column) * samples);
  *y = int((fy - row) * samples);
}

struct Rgb {
  int r, g, b;
};
Rgb ColourAt(const Db& db, int z, double lon, double lat) {
  int c, t, x, y;
  Locate(lon, lat, z, 512, &c, &t, &x, &y);
  std::vector<uint8_t> blob = TileBlob(db, z, c, t);
  float* samples = nullptr;
  uint64_t w = 0, h = 0;
  JxlBasicInfo info{};
  Rgb out{-1, -1, -1};
  if (DecodeJxlBlob(blob.data(), blob.size(), &samples, &w, &h, &info) && w == 512 && h == 512 &&
      info.num_color_channels == 3) {
    std::vector<uint8_t> rgb(512 * 512 * 3);
    if (ConvertJxlSamples(samples, info, rgb.data()) == 0) {
      const uint8_t* p = &rgb[(size_t(y) * 512 + x) * 3];
      out = {p[0], p[1], p[2]};
    }
  }
  std::free(samples);
  return out;
}

int HeightAt(const Db& db, int z, double lon, double lat) {
  int c, t, x, y;
  Locate(lon, lat, z, 256, &c, &t, &x, &y);
  std::vector<uint8_t> blob = TileBlob(db, z, c, t);
  float* samples = nullptr;
  uint64_t w = 0, h = 0;
  JxlBasicInfo info{};
  int out = -100000;
  if (DecodeJxlBlob(blob.data(), blob.size(), &samples, &w, &h, &info) && w == 257 && h == 257 &&
      info.num_color_channels == 1 && info.bits_per_sample == 16) {
    std::vector<uint16_t> raw(257 * 257);
    if (ConvertJxlSamples(samples, info, raw.data()) == 0) out = int16_t(raw[size_t(y) * 257 + x]);
  }
  std::free(samples);
  return out;
}

std::map<std::string, std::string> Metadata(const Db& db) {
  std::map<std::string, std::string> m;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db.handle, "SELECT name, value FROM metadata", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      m[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
          reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
  sqlite3_finalize(st);
  return m;
}

TEST(DataBuilderBackgrounds, TileDatabasesHoldEveryTileOfTheirLevels) {
  REQUIRE_MARBLE();
  const std::string folder = BuiltFolder();
  ASSERT_FALSE(folder.empty());
  // Blue Marble is 2700 pixels wide: levels 0 (1024) and 1 (2048) of 512-pixel
  // tiles; the relief is 10800 wide: levels 0 to 4 (8192) of 256 samples.
  const struct {
    const char* file;
    int maxZoom;
    const char* tileSize;
  } databases[] = {
      {"bluemarble/bluemarble_wgs84.mbtiles", 1, "512"},     {"bluemarble/classicsat_wgs84.mbtiles", 1, "512"},
      {"bluemarble/naturalearth2_wgs84.mbtiles", 1, "512"},  {"bluemarble/worldreliefmap_wgs84.mbtiles", 1, "512"},
      {"bluemarble/wintermap_wgs84.mbtiles", 1, "512"},      {"bluemarble/rtumap_wgs84.mbtiles", 1, "512"},
      {"bluemarble/ocean_wgs84.mbtiles", 1, "512"},          {"bluemarble/oceanlight_wgs84.mbtiles", 1, "512"},
      {"bluemarble/oceandark_wgs84.mbtiles", 1, "512"},      {"bluemarble/oceandark_winter_wgs84.mbtiles", 1, "512"},
      {"satellite/Brillwent2.mbtiles", 1, "512"},            {"elevation/elevation.mbtiles", 4, "257"},
  };
  const int tilesOfLevel[] = {2, 8, 32, 128, 512};
  const bool oceanShapes = Exists(SharedDataFolder() + "/world/ocean.shp");
  for (const auto& d : databases) {
    SCOPED_TRACE(d.file);
    // The ocean pictures need the ocean shapes the demo folder is built with.
    if (!oceanShapes && std::string(d.file).find("/ocean") != std::string::npos) continue;
    Db db(folder + "/" + d.file);
    ASSERT_TRUE(db);
    std::map<std::string, std::string> m = Metadata(db);
    EXPECT_EQ(m["format"], "jxl");
    EXPECT_EQ(m["minzoom"], "0");
    EXPECT_EQ(m["maxzoom"], std::to_string(d.maxZoom));
    EXPECT_EQ(m["bounds"], "-180,-90,180,90");
    EXPECT_EQ(m["tile_size"], d.tileSize);
    EXPECT_FALSE(m["attribution"].empty());
    for (int z = 0; z <= d.maxZoom; z++)
      EXPECT_EQ(db.Int("SELECT count(*) FROM tiles WHERE zoom_level=" + std::to_string(z)), tilesOfLevel[z])
          << "level " << z;
    EXPECT_EQ(db.Int("SELECT count(*) FROM tiles WHERE zoom_level>" + std::to_string(d.maxZoom)), 0);
    // Every tile in range, rows and columns of a 2^(z+1) x 2^z grid.
    EXPECT_EQ(db.Int("SELECT count(*) FROM tiles WHERE tile_column<0 OR tile_row<0 OR "
                     "tile_column>=(2<<zoom_level) OR tile_row>=(1<<zoom_level)"),
              0);
  }
  // The GeoTIFF rasters of the map definitions are all there.
  int tiffs = 0;
  if (DIR* dir = opendir((folder + "/bluemarble").c_str())) {
    while (dirent* e = readdir(dir)) tiffs += std::string(e->d_name).find(".tiff") != std::string::npos;
    closedir(dir);
  }
  EXPECT_EQ(tiffs, 88);
}

TEST(DataBuilderBackgrounds, TilesAtKnownPlacesShowWhatIsThere) {
  REQUIRE_MARBLE();
  const std::string folder = BuiltFolder();
  ASSERT_FALSE(folder.empty());
  Db satellite(folder + "/bluemarble/bluemarble_wgs84.mbtiles");
  // TMS rows: the northern row of level 1 is row 1. Sahara light and sandy,
  // the Atlantic dark blue, Greenland's ice white, the Amazon green.
  const struct {
    const char* what;
    double lon, lat;
    bool (*looks)(Rgb);
  } places[] = {
      {"Sahara", 10.0, 25.0, [](Rgb c) { return c.r > 150 && c.r > c.b + 30; }},
      {"Atlantic", -30.0, 30.0, [](Rgb c) { return c.b > c.r + 20 && c.r + c.g + c.b < 200; }},
      {"Greenland", -40.0, 75.0, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }},
      {"Amazon", -62.0, -4.0, [](Rgb c) { return c.g > c.r && c.g > c.b; }},
  };
  for (int z : {0, 1})
    for (const auto& p : places) {
      const Rgb c = ColourAt(satellite, z, p.lon, p.lat);
      EXPECT_TRUE(p.looks(c)) << p.what << " at level " << z << ": " << c.r << "," << c.g << "," << c.b;
    }
  // The ocean picture keeps the sea and gives the land the sea's colour.
  Db ocean(folder + "/bluemarble/ocean_wgs84.mbtiles");
  if (Exists(SharedDataFolder() + "/world/ocean.shp")) {
    const Rgb sahara = ColourAt(ocean, 1, 10.0, 25.0), atlantic = ColourAt(ocean, 1, -30.0, 30.0);
    EXPECT_GT(sahara.b, sahara.r) << "land masked with the sea colour";
    EXPECT_LT(std::abs(atlantic.b - ColourAt(satellite, 1, -30.0, 30.0).b), 12);
  }
  // Heights in metres: the Alps above the Po valley, Everest's region the
  // highest, the sea at sea level, nothing above 8,848 m.
  Db elevation(folder + "/elevation/elevation.mbtiles");
  const int alps = HeightAt(elevation, 4, 7.9, 46.0), po = HeightAt(elevation, 4, 11.0, 45.1);
  const int everest = HeightAt(elevation, 4, 86.93, 27.99), atlantic = HeightAt(elevation, 4, -30.0, 30.0);
  const int vaduz = HeightAt(elevation, 4, 9.52, 47.14), sahara = HeightAt(elevation, 4, 10.0, 25.0);
  std::printf("  heights: Alps %d, Po valley %d, Vaduz %d, Sahara %d, Everest %d, Atlantic %d\n", alps, po, vaduz,
              sahara, everest, atlantic);
  EXPECT_GT(alps, 1500);
  EXPECT_LT(po, 200);
  EXPECT_GE(po, 0);
  EXPECT_GT(everest, 5000);
  EXPECT_LE(everest, 8848);
  EXPECT_EQ(atlantic, 0);
  EXPECT_GT(sahara, 100);
  EXPECT_LT(sahara, 1500);
  // Level 0 averages the same relief: the Himalaya still stands out.
  EXPECT_GT(HeightAt(elevation, 0, 86.93, 27.99), 2000);
}

TEST(DataBuilderBackgrounds, DataFoldersShareOneCacheByHardLinks) {
  REQUIRE_MARBLE();
  const std::string folder = BuiltFolder();
  ASSERT_FALSE(folder.empty());
  const std::string scratch = MakeScratchFolder("databuilder_backgrounds_cache");
  // The same sources as the demo folder's (with its world shapes), so the
  // same set of pictures.
  std::vector<std::string> args = {"build", "--input", DemoExtractPath(), "--output", scratch + "/second"};
  if (!SharedDataFolder().empty()) {
    args.push_back("--world");
    args.push_back(SharedDataFolder() + "/world");
  }
  ASSERT_EQ(RunBuilder(args), 0);
  struct stat a, b;
  ASSERT_EQ(stat((folder + "/elevation/elevation.mbtiles").c_str(), &a), 0);
  ASSERT_EQ(stat((scratch + "/second/elevation/elevation.mbtiles").c_str(), &b), 0);
  EXPECT_GE(b.st_nlink, 2u) << "linked from the cache, not written again";
  EXPECT_EQ(a.st_dev, b.st_dev);
  EXPECT_EQ(a.st_ino, b.st_ino) << "both folders share the one cached file";
  EXPECT_EQ(a.st_size, b.st_size);
}

TEST(DataBuilderBackgrounds, WithoutTheSourcesTheFolderGetsDrawnRastersAndSaysWhy) {
  const std::string scratch = MakeScratchFolder("databuilder_backgrounds_absent");
  std::vector<std::string> args = {"build", "--input", DemoExtractPath(), "--output", scratch + "/data",
                                   "--marble", scratch + "/no-marble"};
  const bool shapes = Exists(SharedDataFolder() + "/world/world.shp");
  if (shapes) {
    args.push_back("--world");
    args.push_back(SharedDataFolder() + "/world");
  }
  std::string errors;
  ASSERT_EQ(RunBuilder(args, &errors), 0) << errors;
  EXPECT_NE(errors.find("marble-qt-data"), std::string::npos) << errors;
  EXPECT_FALSE(Exists(scratch + "/data/bluemarble/bluemarble_wgs84.mbtiles"));
  EXPECT_FALSE(Exists(scratch + "/data/elevation/elevation.mbtiles"));
  if (shapes) EXPECT_TRUE(Exists(scratch + "/data/bluemarble/bluemarble_3.tiff"));
}

TEST(DataBuilderBackgrounds, BrokenSourcesFailClearlyAndLeaveNoFolder) {
  const std::string scratch = MakeScratchFolder("databuilder_backgrounds_broken");
  const std::string marble = scratch + "/marble";
  std::filesystem::create_directories(marble + "/bluemarble");
  std::filesystem::create_directories(marble + "/srtm/3/000000");
  std::ofstream(marble + "/bluemarble/bluemarble.jpg") << "not a picture";
  std::string errors;
  // A separate cache: the broken sources must not touch the shared one.
  EXPECT_NE(RunBuilder({"build", "--input", DemoExtractPath(), "--output", scratch + "/data", "--region", "europe",
                        "--marble", marble, "--background-cache", scratch + "/cache"},
                       &errors),
            0);
  EXPECT_NE(errors.find("world picture"), std::string::npos) << errors;
  EXPECT_FALSE(Exists(scratch + "/data"));
  // A picture that is not of the whole earth (not twice as wide as high).
  {
    std::ofstream square(marble + "/bluemarble/bluemarble.jpg", std::ios::binary);
    square << "P6\n64 64\n255\n" << std::string(64 * 64 * 3, char(90));
  }
  errors.clear();
  EXPECT_NE(RunBuilder({"build", "--input", DemoExtractPath(), "--output", scratch + "/data", "--region", "europe",
                        "--marble", marble, "--background-cache", scratch + "/cache"},
                       &errors),
            0);
  EXPECT_NE(errors.find("whole earth"), std::string::npos) << errors;
  EXPECT_FALSE(Exists(scratch + "/data"));
}

}  // namespace
