// MBTiles output: schema and metadata of a new database, tiles in and out,
// a second insert keeping the first tile, resume mode, files that are not
// MBTiles databases, and a disk that runs full.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "child_run.h"
#include "render/render.h"
#include "render/mbtiles_query.h"
#include "test_support.h"

namespace {

// The metadata rows in the order written: name, value.
std::vector<QueryRow> Metadata(const std::string& path) {
  return QueryRows(path, "SELECT name, value FROM metadata ORDER BY rowid");
}

class MbtilesWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    folder_ = MakeScratchFolder("mbtiles");
    MbtilesUpdateMode = 0;
    AppSettings.tileFormat = 1;
  }
  void TearDown() override {
    CloseMbtilesOutput();
    MbtilesUpdateMode = 0;
  }
  std::string folder_;
};

TEST_F(MbtilesWriterTest, NewDatabaseMetadataInBothProjections) {
  // The whole world, geographic: bounds in the public MBTiles form (left,
  // bottom, right, top in degrees), the zoom range and a centre.
  MapStyle.projection = 0;
  MapStyle.zoomLevel = 6;
  MapStyle.areaWest = -180.5;
  MapStyle.areaEast = 180;
  const std::string geo = folder_ + "geo.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(geo.c_str(), "Alps 'quoted'; DROP TABLE tiles"), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  const std::vector<QueryRow> expected = {
      {"name", "Alps 'quoted'; DROP TABLE tiles"},
      {"type", "overlay"},
      {"version", "1"},
      {"description", "Map created with Tervisol / Quennark"},
      {"format", "png"},
      {"profile", "global-geodetic"},
      {"bounds", "-180.000000000,-90.000000000,180.000000000,90.000000000"},
      {"center", "0.000000000,0.000000000,6"},
      {"minzoom", "0"},
      {"maxzoom", "6"},
      {"attribution", "\xC2\xA9 OpenStreetMap contributors"}};
  EXPECT_EQ(Metadata(geo), expected);
  EXPECT_EQ(QueryText(geo, "PRAGMA journal_mode"), "delete");

  // Mercator: no profile row, bounds in degrees too, cut at the latitudes
  // of the square world.
  MapStyle.projection = 1;
  MapStyle.zoomLevel = 14;
  MapStyle.areaWest = 9.0;
  MapStyle.areaEast = 10.0;
  MapStyle.areaNorth = 0.0;
  MapStyle.areaSouth = -1.0;
  AppSettings.tileFormat = 4;
  const std::string merc = folder_ + "merc.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(merc.c_str(), "m"), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  const std::vector<QueryRow> mercator = {
      {"name", "m"},
      {"type", "overlay"},
      {"version", "1"},
      {"description", "Map created with Tervisol / Quennark"},
      {"format", "jxl"},
      {"bounds", "9.000000000,-1.000000000,10.000000000,0.000000000"},
      {"center", "9.500000000,-0.500000000,14"},
      {"minzoom", "0"},
      {"maxzoom", "14"},
      {"attribution", "\xC2\xA9 OpenStreetMap contributors"}};
  EXPECT_EQ(Metadata(merc), mercator);
  MapStyle.areaWest = -190.0;
  ASSERT_EQ(OpenMbtilesOutput(merc.c_str(), "m"), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  EXPECT_EQ(Metadata(merc)[5][1],
            "-180.000000000,-85.051128780,180.000000000,85.051128780");
}

TEST_F(MbtilesWriterTest, GdalReadsBoundsAndZoomLevelsWithoutAWarning) {
  if (CommandOutput("gdalinfo --version").rfind("GDAL", 0) != 0) GTEST_SKIP() << "no gdalinfo";
  // A Mercator export of 9 to 10 E, 1 S to the equator at level 8, with
  // the two PNG tiles that hold it (columns 134 and 135, TMS row 127).
  MapStyle.projection = 1;
  MapStyle.zoomLevel = 8;
  MapStyle.areaWest = 9.0;
  MapStyle.areaEast = 10.0;
  MapStyle.areaNorth = 0.0;
  MapStyle.areaSouth = -1.0;
  AppSettings.tileFormat = 1;
  AppSettings.tilesAsMbtiles = 1;
  const std::string path = folder_ + "gdal.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "Gdal"), 0);
  std::vector<uint8_t> tile(256 * 256 * 4, 200);
  for (int column : {134, 135})
    ASSERT_EQ(WriteTileByFormat(nullptr, 8, column, 127, tile.data(), 256, 256), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  AppSettings.tilesAsMbtiles = 0;
  const std::string info = CommandOutput("gdalinfo '" + path + "'");
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
  EXPECT_NE(info.find("Driver: MBTiles"), std::string::npos) << info;
  EXPECT_NE(info.find("minzoom=0"), std::string::npos) << info;
  EXPECT_NE(info.find("maxzoom=8"), std::string::npos) << info;
  // The extent GDAL takes from the bounds: 9 E is 1001875.417 m east.
  EXPECT_NE(info.find("1001875.4"), std::string::npos) << info;
}

TEST_F(MbtilesWriterTest, TilesInAndOutFirstOneStays) {
  const std::string path = folder_ + "t.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "t"), 0);
  const uint8_t first[3] = {1, 2, 3}, second[2] = {9, 9};
  EXPECT_EQ(InsertMbtilesTile(first, 3, 5, 17, 4), 0);
  EXPECT_EQ(InsertMbtilesTile(second, 2, 5, 17, 4), 0);  // refused by the key, not a failure
  size_t size = 0;
  uint8_t* back = ReadMbtilesTile(5, 17, 4, &size);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(back, back + size), std::vector<uint8_t>({1, 2, 3}));
  std::free(back);
  EXPECT_EQ(ReadMbtilesTile(5, 17, 5, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // A transaction left open by a cancelled tile run is committed at the close.
  ASSERT_EQ(ExecuteMbtilesStatement("BEGIN TRANSACTION;"), 0);
  EXPECT_EQ(InsertMbtilesTile(second, 2, 5, 18, 4), 0);
  OptimizeMbtilesOutput();
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  EXPECT_EQ(QueryText(path, "SELECT count(*) FROM tiles"), "2");
  // Without an open database nothing is stored and that is said.
  EXPECT_EQ(InsertMbtilesTile(first, 3, 1, 1, 1), -1);
}

TEST_F(MbtilesWriterTest, ResumeKeepsTheFirstRunAndRefusesOtherFiles) {
  const std::string path = folder_ + "r.mbtiles";
  MapStyle.projection = 0;
  ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "first"), 0);
  const uint8_t tile[1] = {7};
  ASSERT_EQ(InsertMbtilesTile(tile, 1, 3, 1, 1), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);

  MbtilesUpdateMode = 1;
  ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "second"), 0);
  const uint8_t other[1] = {8};
  EXPECT_EQ(InsertMbtilesTile(other, 1, 3, 1, 1), 0);
  EXPECT_EQ(InsertMbtilesTile(other, 1, 3, 2, 1), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  EXPECT_EQ(Metadata(path)[0][1], "first");
  EXPECT_EQ(Metadata(path).size(), 11u);
  EXPECT_EQ(QueryText(path, "SELECT count(*) FROM tiles"), "2");
  EXPECT_EQ(QueryText(path, "SELECT hex(tile_data) FROM tiles WHERE tile_column = 1"), "07");

  // Resume mode: a missing file, a file that is no database, and a database
  // without the tiles table are refused, never created or written.
  const std::string missing = folder_ + "missing.mbtiles";
  EXPECT_EQ(OpenMbtilesOutput(missing.c_str(), "x"), -1);
  EXPECT_FALSE(std::fopen(missing.c_str(), "rb"));
  const std::string junk = folder_ + "junk.mbtiles";
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("this is not a database, just some text long enough to look like a header....", f);
  std::fclose(f);
  EXPECT_EQ(OpenMbtilesOutput(junk.c_str(), "x"), -1);
  EXPECT_EQ(MbtilesDb, nullptr);
  const std::string plain = folder_ + "other.sqlite";
  sqlite3* db = nullptr;
  sqlite3_open(plain.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(OpenMbtilesOutput(plain.c_str(), "x"), -1);

  // A new export replaces whatever had the name.
  MbtilesUpdateMode = 0;
  ASSERT_EQ(OpenMbtilesOutput(junk.c_str(), "new"), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  EXPECT_EQ(Metadata(junk)[0][1], "new");
}

// A full disk (a file size limit, in a child process): the insert that does not
// fit and the commit of the transaction say so, and what was committed before
// is whole when the database is opened again with room to spare.
TEST_F(MbtilesWriterTest, AFullDiskFailsTheInsertOrTheCommit) {
  // The child writes into the parent's folder.
  const std::string path = InTestChild() ? std::getenv("TV_MBTILES_PATH") : folder_ + "full.mbtiles";
  std::vector<uint8_t> tile(20000);
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint8_t(i * 7919 >> 3);
  if (InTestChild()) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 << 10, 256 << 10};
    ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "full"), 0);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // Tiles one by one until the log cannot take the next.
    int stored = 0;
    while (stored < 40 && InsertMbtilesTile(tile.data(), tile.size(), 9, stored, 0) == 0) ++stored;
    EXPECT_GT(stored, 2);
    EXPECT_LT(stored, 20);
    // The same inside a transaction: a commit that cannot be written fails.
    ASSERT_EQ(ExecuteMbtilesStatement("BEGIN TRANSACTION;"), 0);
    int inserted = 0;
    for (int i = 0; i < 40; ++i) inserted += InsertMbtilesTile(tile.data(), tile.size(), 10, i, 0) == 0;
    EXPECT_TRUE(inserted < 40 || ExecuteMbtilesStatement("COMMIT;") != 0);
    CloseMbtilesOutput();
    std::printf("stored %d\n", stored);
    return;
  }
  std::string output;
  ASSERT_EQ(RunTestInChild(&output, {"TV_MBTILES_PATH=" + path}), 0) << output;
  const size_t at = output.find("stored ");
  ASSERT_NE(at, std::string::npos) << output;
  const int stored = std::atoi(output.c_str() + at + 7);
  // Room again: the tiles of the inserts that said yes are there, whole.
  EXPECT_EQ(CommandOutput("sqlite3 '" + path + "' 'PRAGMA integrity_check'"), "ok\n");
  EXPECT_EQ(QueryText(path, "SELECT count(*) FROM tiles WHERE zoom_level = 9 AND length(tile_data) = 20000"),
            std::to_string(stored));
  MbtilesUpdateMode = 1;
  ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "full"), 0);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  EXPECT_FALSE(std::fopen((path + "-wal").c_str(), "rb"));
}

}  // namespace
