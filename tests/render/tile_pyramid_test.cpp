// Tile pyramid on a synthetic rendered piece (no map library needed): the
// top-level tiles are exact cut-outs at the right columns (from the west
// edge) and rows (from the north), flipped to TMS rows in MBTiles, wrapped
// east of 180 degrees, without a shift far from the equator; the lower levels
// halve their children and fill missing quadrants; "tms.xml", the globe
// layer file and the duration texts.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "render/pipeline/fault_injection.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "stylewriter/stylewriter.h"
#include "child_run.h"
#include "render/tile_fixture.h"
#include "test_support.h"

#if defined(__SANITIZE_THREAD__)
#include <tbb/global_control.h>
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
// oneTBB is not built for the thread sanitizer, which then cannot see its
// own synchronisation: its loops run on the calling thread (the tile
// thread), so that what it reports is ours.
tbb::global_control gSerialLoops(tbb::global_control::max_allowed_parallelism, 1);
#endif

constexpr int kT = 256;
constexpr int kSource = 1536;  // a 1024-pixel piece with a margin of one tile

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


std::vector<uint8_t> LoadTileFile(const std::string& path) {
  return RgbaRowsAndUnload(FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0));
}

std::vector<uint8_t> LoadTileRow(const std::string& db, int z, int column, int row) {
  sqlite3* handle = nullptr;
  std::vector<uint8_t> out;
  sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle,
                         "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? "
                         "AND tile_row = ?",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(stmt, 1, z);
    sqlite3_bind_int(stmt, 2, column);
    sqlite3_bind_int(stmt, 3, row);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      FIMEMORY* memory = FreeImage_OpenMemory(
          static_cast<BYTE*>(const_cast<void*>(sqlite3_column_blob(stmt, 0))),
          DWORD(sqlite3_column_bytes(stmt, 0)));
      out = RgbaRowsAndUnload(
          FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0));
      FreeImage_CloseMemory(memory);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return out;
}

const uint8_t* At(const std::vector<uint8_t>& tile, int row, int column) {
  return &tile[(size_t(row) * kT + column) * 4];
}

class TilePyramidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    folder_ = MakeScratchFolder("tiles");
    U16Copy(ExportFolder, kPathUnits, ToUtf16(folder_));
    U16Copy(ExportMapName, kPathUnits, u"Synth");
    MapStyle.tileSize = kT;
    AppSettings.tileFormat = 1;  // PNG: lossless
    AppSettings.tilesAsMbtiles = 0;
    MbtilesUpdateMode = 0;
    // Source pixel (x, y): R = x, G = y (low bytes), B = the 256-blocks,
    // opaque except a transparent square near the top left.
    MapStyle.imageWidth = MapStyle.imageHeight = kSource;
    ASSERT_EQ(AllocateMapBuffer(), 0);
    for (int y = 0; y < kSource; ++y)
      for (int x = 0; x < kSource; ++x) {
        uint8_t* p = MapImage + (size_t(y) * kSource + x) * 4;
        p[0] = uint8_t(x);
        p[1] = uint8_t(y);
        p[2] = uint8_t((x >> 8) * 16 + (y >> 8));
        p[3] = (x >= 300 && x < 320 && y >= 300 && y < 320) ? 0 : 255;
      }
    ExportSourceWidth = ExportSourceHeight = kSource;
    RenderCancelled = 0;
    // The messages' words are checked in English.
    savedLanguage_ = UiLanguage;
    UiLanguage = 2;
    messages_ = 0;
    ShowMessageSeam = [](const char16_t* text, int) {
      lastMessage_ = text;
      ++messages_;
      return 1;
    };
  }
  void TearDown() override {
    InjectFaults(FaultPoint::TileEncoderMemory, 0, 0);
    UiLanguage = savedLanguage_;
    FreeMapBuffer();
    CloseMbtilesOutput();
    ShowMessageSeam = DefaultShowMessage;
    UpdateDualProgressSeam = DefaultUpdateDualProgress;
    AppSettings.tilesAsMbtiles = 0;
  }
  // Geographic level 3 (22.5 degrees a tile): a piece of 4 x 4 tiles whose
  // margin starts one tile west of column t (from longitude 0) and row u
  // (from the south pole), as the export driver hands it over.
  void GeographicPiece(int t, int u) {
    MapStyle.projection = 0;
    MapStyle.zoomLevel = 3;
    RenderedExtent[0] = (t - 1) * 22.5;
    RenderedExtent[2] = (t + 5) * 22.5;
    RenderedExtent[1] = (u + 5) * 22.5 - 90.0;
    RenderedExtent[3] = (u - 1) * 22.5 - 90.0;
  }
  // The lower levels' source: the whole grid, one 1024-pixel piece.
  void WholeGridAsSource() {
    ExportAreaAtStart[0] = 45;
    ExportAreaAtStart[1] = 22.5;
    ExportAreaAtStart[2] = 135;
    ExportAreaAtStart[3] = -67.5;
    RenderedExtent[0] = 45;
    RenderedExtent[2] = 135;
    RenderedExtent[1] = 22.5;
    RenderedExtent[3] = -67.5;
    ExportSourceWidth = ExportSourceHeight = 1024;
  }
  std::string Tile(int z, int column, int row) {
    return folder_ + "Synth/" + std::to_string(z) + "/" + std::to_string(column) + "/" +
           std::to_string(row) + ".png";
  }
  std::string folder_;
  int savedLanguage_ = 0;
  static int messages_;
  static std::u16string lastMessage_;
};
int TilePyramidTest::messages_ = 0;
std::u16string TilePyramidTest::lastMessage_;

// Checks that a tile is the source area whose top left is (x0, y0).
void ExpectCutOut(const std::vector<uint8_t>& tile, int x0, int y0) {
  ASSERT_EQ(tile.size(), size_t(kT) * kT * 4);
  int wrong = 0;
  for (int i = 0; i < kT; ++i)
    for (int j = 0; j < kT; ++j) {
      const int x = x0 + j, y = y0 + i;
      const uint8_t* p = At(tile, i, j);
      const bool clear = x >= 300 && x < 320 && y >= 300 && y < 320;
      if (clear ? p[3] != 0
                : (p[0] != uint8_t(x) || p[1] != uint8_t(y) ||
                   p[2] != uint8_t((x >> 8) * 16 + (y >> 8)) || p[3] != 255))
        ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "tile from source (" << x0 << ", " << y0 << ")";
}

TEST_F(TilePyramidTest, TopLevelFilesThenLowerLevels) {
  GeographicPiece(2, 1);
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileOk);
  EXPECT_EQ(TilesTotal, 16);
  EXPECT_EQ(TilesDone, 16);
  // Columns from the west edge: longitude 45 is column 2 + 8 = 10; rows from
  // the north: latitude 22.5 (the piece's north edge) is row 3, the margin
  // row above it is not stored.
  for (int row = 2; row <= 7; ++row)
    for (int column = 9; column <= 14; ++column) {
      const bool stored = row >= 3 && row <= 6 && column >= 10 && column <= 13;
      EXPECT_EQ(std::fopen(Tile(3, column, row).c_str(), "rb") != nullptr, stored)
          << column << "/" << row;
    }
  ExpectCutOut(LoadTileFile(Tile(3, 10, 3)), 256, 256);
  ExpectCutOut(LoadTileFile(Tile(3, 13, 6)), 1024, 1024);
  SaveTestPng("tile-3-10-3", LoadTileFile(Tile(3, 10, 3)).data(), kT, kT);

  // Lower levels over the whole grid (one piece here).
  WholeGridAsSource();
  RunTileThread(1);
  EXPECT_EQ(TileThreadError, kTileOk);
  // Level 2: rows 1..3, columns 5..6; level 1: rows 0..1, columns 2..3;
  // level 0: one tile.
  EXPECT_EQ(TilesTotal, 6 + 4 + 1);
  const std::vector<uint8_t> half = LoadTileFile(Tile(2, 5, 2));
  ASSERT_EQ(half.size(), size_t(kT) * kT * 4);
  // Top left quadrant = child (10, 4) halved: R = 2c, G = 2r.
  EXPECT_EQ(At(half, 10, 20)[0], 40);
  EXPECT_EQ(At(half, 10, 20)[1], 20);
  EXPECT_EQ(At(half, 10, 20)[2], 18);
  EXPECT_EQ(At(half, 10, 20)[3], 255);
  // Level 1 tile (2, 1): only its right children (5, 2) and (5, 3) exist at
  // level 2, so the left half carries their edge colours with alpha 1.
  const std::vector<uint8_t> low = LoadTileFile(Tile(1, 2, 1));
  ASSERT_EQ(low.size(), size_t(kT) * kT * 4);
  EXPECT_EQ(At(low, 10, 50)[3], 1);
  EXPECT_EQ(0, std::memcmp(At(low, 10, 50), At(low, 10, 128), 3));
  EXPECT_EQ(At(low, 200, 50)[3], 1);
  EXPECT_EQ(0, std::memcmp(At(low, 200, 50), At(low, 200, 128), 3));
  EXPECT_EQ(At(low, 150, 200)[3], 255);
  EXPECT_TRUE(std::fopen(Tile(0, 1, 0).c_str(), "rb"));
  SaveTestPng("tile-1-2-1", low.data(), kT, kT);

  const std::string tms = ReadText(folder_ + "Synth/tms.xml");
  EXPECT_NE(tms.find("<boundingbox maxx=\"135.0000000000000000000000000\" "
                     "maxy=\"22.5000000000000000000000000\" minx=\"45.0000000000000000000000000\" "
                     "miny=\"-67.5000000000000000000000000\">"),
            std::string::npos);
  for (const char* units : {"order=\"0\" units-per-pixel=\"0.3515625000000000000000000\"",
                            "order=\"3\" units-per-pixel=\"0.0439453125000000000000000\""})
    EXPECT_NE(tms.find(units), std::string::npos) << units;
  EXPECT_EQ(tms.find("order=\"4\""), std::string::npos);
  EXPECT_EQ(tms.substr(tms.size() - 27), "    </tilesets>\n</tilemap>\n");
  EXPECT_EQ(messages_, 0);
}

TEST_F(TilePyramidTest, MbtilesRowsAreFlippedAndEastColumnsWrap) {
  AppSettings.tilesAsMbtiles = 1;
  const std::string db = folder_ + "synth.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "Synth"), 0);
  // A piece reaching from 112.5 to 202.5 degrees east (columns 14..17).
  GeographicPiece(6, 1);
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileOk);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  // North row 3 of 8 is TMS row 4; column 16 is column 0 again.
  ExpectCutOut(LoadTileRow(db, 3, 14, 4), 256, 256);
  ExpectCutOut(LoadTileRow(db, 3, 0, 4), 768, 256);
  ExpectCutOut(LoadTileRow(db, 3, 1, 1), 1024, 1024);
  EXPECT_TRUE(LoadTileRow(db, 3, 14, 5).empty());  // the margin row
  EXPECT_TRUE(LoadTileRow(db, 3, 16, 4).empty());

  // The lower levels read the children back from the database.
  MbtilesUpdateMode = 1;
  ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "Synth"), 0);
  MbtilesUpdateMode = 0;
  RenderedExtent[0] = 135;
  RenderedExtent[2] = 225;
  RenderedExtent[1] = 22.5;
  RenderedExtent[3] = -67.5;
  ExportSourceWidth = ExportSourceHeight = 1024;
  RunTileThread(1);
  EXPECT_EQ(TileThreadError, kTileOk);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  // Level 2, column 7 from children 14 and 15, north row 2 = TMS row 1.
  const std::vector<uint8_t> half = LoadTileRow(db, 2, 7, 1);
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(At(half, 10, 20)[0], 40);
  EXPECT_EQ(At(half, 10, 20)[1], 20);
  EXPECT_FALSE(LoadTileRow(db, 0, 1, 0).empty());
}

TEST_F(TilePyramidTest, MercatorFarNorthHasNoShift) {
  // Level 17: the piece's interior starts at tile row 50000 and column 1000.
  MapStyle.projection = 1;
  MapStyle.zoomLevel = 17;
  const double h = kEarthCircumference / (1 << 17);
  RenderedExtent[0] = 999 * h;
  RenderedExtent[2] = 1005 * h;
  RenderedExtent[1] = 50005 * h;
  RenderedExtent[3] = 49999 * h;
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileOk);
  EXPECT_EQ(TilesDone, 16);
  EXPECT_FALSE(std::fopen(Tile(17, 1000, 49999).c_str(), "rb"));
  ExpectCutOut(LoadTileFile(Tile(17, 1000, 50000)), 256, 256);
  ExpectCutOut(LoadTileFile(Tile(17, 1003, 50003)), 1024, 1024);
}

// A source half a pixel off the tile grid: every tile pixel is the mean of
// two source columns, truncated, in all four channels.
TEST_F(TilePyramidTest, SourceOffTheGridIsSampledBilinearly) {
  GeographicPiece(2, 1);
  const double halfPixel = 22.5 / kT / 2;
  RenderedExtent[0] -= halfPixel;
  RenderedExtent[2] -= halfPixel;
  RunTileThread(0);
  ASSERT_EQ(TileThreadError, kTileOk);
  // The tile columns move one west with the source: column 9 now starts at
  // source x 0.5, column 10 at 256.5; tile row 3 is source rows 256 on.
  const std::vector<uint8_t> west = LoadTileFile(Tile(3, 9, 3));
  const std::vector<uint8_t> east = LoadTileFile(Tile(3, 10, 3));
  ASSERT_EQ(west.size(), size_t(kT) * kT * 4);
  ASSERT_EQ(east.size(), west.size());
  struct Case {
    const std::vector<uint8_t>* tile;
    int row, column;
    uint8_t r, g, b, a;
  } cases[] = {
      {&west, 0, 0, 0, 0, 1, 255},       // x 0 and 1: 0.5 truncated
      {&west, 7, 100, 100, 7, 1, 255},   // 100.5
      {&west, 7, 255, 127, 7, 9, 255},   // x 255 and 256: R 255 and 0, B 1 and 17
      {&east, 50, 43, 43, 50, 17, 127},  // x 299 opaque, x 300 transparent
      {&east, 50, 44, 44, 50, 17, 0},    // both transparent, the colour stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.column));
    const uint8_t* p = At(*c.tile, c.row, c.column);
    EXPECT_EQ(p[0], c.r);
    EXPECT_EQ(p[1], c.g);
    EXPECT_EQ(p[2], c.b);
    EXPECT_EQ(p[3], c.a);
  }
}

TEST_F(TilePyramidTest, CancelStopsAfterTheCurrentTileAndSmallSourcesFail) {
  GeographicPiece(2, 1);
  UpdateDualProgressSeam = [](int, float, const char*, int poll) { return poll; };
  RunTileThread(0);
  EXPECT_EQ(RenderCancelled, 1);
  EXPECT_LT(TilesDone, 16);
  RenderCancelled = 0;
  UpdateDualProgressSeam = DefaultUpdateDualProgress;
  // A source too small to cut tiles from is no lack of memory: the message
  // names the output that gets no tiles.
  ExportSourceWidth = 1000;
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileBadSource);
  EXPECT_EQ(messages_, 1);
  EXPECT_EQ(ToUtf8(lastMessage_), ToUtf8(GetUiText(12)) + "\n\n" + folder_ + "Synth");
}

// A tile that cannot be stored fails the run in every edition and output:
// the write-error text names the output, the other bodies stop after their
// current tile, and what was stored before is whole and committed.
TEST_F(TilePyramidTest, AFailedTileStopsTheRunWithTheWriteErrorText) {
  // An MBTiles database that refuses the tiles of column 15.
  AppSettings.tilesAsMbtiles = 1;
  const std::string db = folder_ + "refuse.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "Synth"), 0);
  ASSERT_EQ(ExecuteMbtilesStatement("CREATE TRIGGER refuse BEFORE INSERT ON tiles WHEN "
                                    "NEW.tile_column = 15 BEGIN SELECT RAISE(ABORT, 'no'); END;"),
            0);
  GeographicPiece(6, 1);  // columns 14 to 17 of level 3, each row 14, 15, 0, 1
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileWriteFailed);
  // Every row reaches column 15 at its second tile.
  EXPECT_LE(TilesDone, 8);
  EXPECT_EQ(messages_, 1);
  EXPECT_EQ(ToUtf8(lastMessage_), ToUtf8(GetUiText(12)) + "\n\n" + db);
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  EXPECT_TRUE(LoadTileRow(db, 3, 15, 4).empty());
  // The rows that reached their first tile kept it, committed.
  ExpectCutOut(LoadTileRow(db, 3, 14, 4), 256, 256);
  EXPECT_TRUE(LoadTileRow(db, 3, 1, 1).empty());

  // Tile files: a tile that cannot be written (a folder stands at its name).
  AppSettings.tilesAsMbtiles = 0;
  messages_ = 0;
  ASSERT_TRUE(MakeFolders(Tile(3, 10, 3) + "/taken"));
  GeographicPiece(2, 1);  // columns 10 to 13, rows 3 to 6
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileWriteFailed);
  EXPECT_EQ(messages_, 1);
  EXPECT_EQ(ToUtf8(lastMessage_), ToUtf8(GetUiText(12)) + "\n\n" + folder_ + "Synth");
  // The lower levels: a level-2 tile that cannot be written stops the run
  // before level 1 is built from a level with a hole, and the pyramid is not
  // described as finished.
  ASSERT_TRUE(MakeFolders(Tile(3, 10, 3) + "/taken"));
  ASSERT_EQ(rmdir((Tile(3, 10, 3) + "/taken").c_str()), 0);
  ASSERT_EQ(rmdir(Tile(3, 10, 3).c_str()), 0);
  RunTileThread(0);
  ASSERT_EQ(TileThreadError, kTileOk);
  ASSERT_TRUE(MakeFolders(Tile(2, 5, 2) + "/taken"));
  WholeGridAsSource();
  messages_ = 0;
  RunTileThread(1);
  EXPECT_EQ(TileThreadError, kTileWriteFailed);
  EXPECT_EQ(messages_, 1);
  EXPECT_FALSE(std::fopen(Tile(1, 2, 1).c_str(), "rb"));
  EXPECT_FALSE(std::fopen(Tile(0, 1, 0).c_str(), "rb"));
  EXPECT_FALSE(std::fopen((folder_ + "Synth/tms.xml").c_str(), "rb"));
}

// A child of the lower levels that is there but cannot be decoded (garbage
// in a tile file, in an MBTiles row) fails the run with the message naming
// it: filled from its neighbours as if it were absent, it would give a
// parent that looks whole with part of the map missing.
TEST_F(TilePyramidTest, AChildThatCannotBeDecodedFailsTheLowerLevels) {
  const std::string garbage = "these bytes are no picture at all";
  for (const bool mbtiles : {false, true}) {
    SCOPED_TRACE(mbtiles ? "MBTiles" : "files");
    AppSettings.tilesAsMbtiles = mbtiles;
    const std::string db = folder_ + "garbage.mbtiles";
    if (mbtiles) ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "Synth"), 0);
    GeographicPiece(2, 1);  // level 3, columns 10 to 13, north rows 3 to 6
    RunTileThread(0);
    ASSERT_EQ(TileThreadError, kTileOk);
    // Child (11, 4) of level-2 tile (5, 2), north row 4 = TMS row 3.
    std::string child;
    if (mbtiles) {
      ASSERT_EQ(ExecuteMbtilesStatement(("UPDATE tiles SET tile_data = CAST('" + garbage +
                                         "' AS BLOB) WHERE zoom_level = 3 AND "
                                         "tile_column = 11 AND tile_row = 3")
                                            .c_str()),
                0);
      ASSERT_EQ(sqlite3_changes(MbtilesDb), 1);
      child = db + " 3/11/3";
    } else {
      child = Tile(3, 11, 4);
      ASSERT_TRUE(WriteFileBytes(child, garbage));
    }
    WholeGridAsSource();
    messages_ = 0;
    RunTileThread(1);
    EXPECT_EQ(TileThreadError, kTileReadFailed);
    EXPECT_EQ(messages_, 1);
    // The read-error text, not the write-error one: nothing failed to be
    // written.
    EXPECT_EQ(lastMessage_, GetUiText(486) + (u"\n\n" + ToUtf16(child)));
    EXPECT_EQ(ToUtf8(lastMessage_), "Error, file could not be read!\n\n" + child);
    if (mbtiles) {
      ASSERT_EQ(CloseMbtilesOutput(), 0);
      EXPECT_TRUE(LoadTileRow(db, 2, 5, 1).empty());
      EXPECT_TRUE(LoadTileRow(db, 0, 1, 0).empty());
    } else {
      EXPECT_FALSE(Exists(Tile(2, 5, 2)));
      EXPECT_FALSE(Exists(Tile(0, 1, 0)));
      EXPECT_FALSE(Exists(folder_ + "Synth/tms.xml"));
    }
  }
}

// An encoder without memory for a tile, at the top level and in the lower
// levels, into files and MBTiles, fails the run with the memory text as any
// other lack of memory does, not with the write-error text that sends the
// user to the disk; nothing of the failed level is stored or described.
TEST_F(TilePyramidTest, AnEncoderOutOfMemoryGivesTheMemoryText) {
  for (const bool mbtiles : {false, true})
    for (const int mode : {0, 1}) {
      SCOPED_TRACE(std::string(mbtiles ? "MBTiles" : "files") +
                   (mode == 0 ? ", top level" : ", lower levels"));
      AppSettings.tilesAsMbtiles = mbtiles;
      const std::string db = folder_ + "memory" + std::to_string(mode) + ".mbtiles";
      if (mbtiles) ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "Synth"), 0);
      GeographicPiece(2, 1);  // level 3, columns 10 to 13, north rows 3 to 6
      if (mode == 1) {
        RunTileThread(0);
        ASSERT_EQ(TileThreadError, kTileOk);
        WholeGridAsSource();
      }
      messages_ = 0;
      InjectFaults(FaultPoint::TileEncoderMemory, 0, kEveryTime);
      RunTileThread(mode);
      InjectFaults(FaultPoint::TileEncoderMemory, 0, 0);
      EXPECT_EQ(TileThreadError, kTileNoMemory);
      EXPECT_EQ(messages_, 1);
      EXPECT_EQ(lastMessage_, GetUiText(13));
      EXPECT_EQ(ToUtf8(lastMessage_),
                "Error, map creation failed, not enough memory!\n\nReduce the map size in the "
                "projekt settings and try again.");
      // A tile the level has when it is made: (10, 3) of level 3, (5, 2) of level 2.
      const int z = 3 - mode, column = 10 >> mode, row = 3 - mode;
      if (mbtiles) {
        ASSERT_EQ(CloseMbtilesOutput(), 0);
        EXPECT_TRUE(LoadTileRow(db, z, column, (1 << z) - row - 1).empty());
      } else {
        EXPECT_FALSE(Exists(Tile(z, column, row)));
        EXPECT_FALSE(Exists(folder_ + "Synth/tms.xml"));
      }
    }
}

// No thread for the tiles (the address space is spent): a clear error, not an
// exception that ends the program, and nothing stored. Run in a child, whose
// address space is limited to what it holds now.
TEST_F(TilePyramidTest, NoTileThreadIsAnErrorNotAnAbort) {
  TV_RUN_ADDRESS_LIMIT_TEST_IN_CHILD();
  GeographicPiece(2, 1);
  // A thread's stack takes 8 MiB; small allocations still find room.
  ASSERT_TRUE(LimitAddressSpaceToHeldPlus(2u << 20));
  RunTileThread(0);
  EXPECT_EQ(TileThreadError, kTileNoMemory);
  EXPECT_EQ(TilesDone, 0);
  EXPECT_EQ(messages_, 1);
  EXPECT_EQ(lastMessage_, GetUiText(13));
  EXPECT_FALSE(std::fopen(Tile(3, 10, 3).c_str(), "rb"));
}

TEST(TileHelpers, FillMissingQuadrantsAndDurations) {
  const int t = 8, q = 4;
  std::vector<uint8_t> tile(size_t(t) * t * 4, 0);
  // Only the bottom right quadrant: every other pixel copies its corner or
  // edge, transparent but with the colour.
  for (int y = q; y < t; ++y)
    for (int x = q; x < t; ++x) {
      uint8_t* p = &tile[(size_t(y) * t + x) * 4];
      p[0] = uint8_t(x * 10);
      p[1] = uint8_t(y * 10);
      p[2] = 7;
      p[3] = 254;
    }
  FillMissingQuadrants(8, tile.data(), t);
  auto px = [&](int y, int x) { return &tile[(size_t(y) * t + x) * 4]; };
  EXPECT_EQ(px(0, 0)[0], 40);  // corner (4, 4)
  EXPECT_EQ(px(0, 0)[1], 40);
  EXPECT_EQ(px(0, 0)[3], 0);   // 254 & 1
  // Quadrant 1 (top right) with only B = 3: column k takes (q, q + k).
  EXPECT_EQ(px(1, 6)[0], 60);
  EXPECT_EQ(px(1, 6)[1], 40);
  // Quadrant 2 (bottom left) with only A = 3: row i takes (q + i, q).
  EXPECT_EQ(px(6, 1)[0], 40);
  EXPECT_EQ(px(6, 1)[1], 60);
  EXPECT_EQ(px(6, 6)[3], 254);  // the present quadrant is left alone

  struct Case {
    uint64_t ms;
    const char* text;
  } cases[] = {{0, "00m 00s 000ms"},
               {61001, "01m 01s 001ms"},
               {3600000, "01h 00m 00s"},
               {90061000, "1t 01h 01m 01s"}};
  char text[64];
  for (const Case& c : cases) EXPECT_STREQ(FormatDuration(text, sizeof text, c.ms), c.text);
}

TEST(GlobeLayerFile, TwelveLinesInUtf16) {
  ResetMapStyleDefaults();
  const std::string common = MakeScratchFolder("globe-common");
  SetCommonAppDataFolder(common);
  ASSERT_TRUE(MakeFolders(common + "Quennark/Dowlemere/OwnMaps"));
  U16Copy(ExportMapName, kPathUnits, u"Alps");
  U16Copy(ExportFolder, kPathUnits, u"/maps/");
  MapStyle.zoomLevel = 12;
  MapStyle.tileSize = 512;
  AppSettings.tileFormat = 1;
  struct Case {
    int projection, landMask, mbtiles;
    const char16_t* text;
  } cases[] = {
      {0, 0, 0,
       u"\xFEFFImageLayer\r\nName=Alps\r\nWidth=4194304\r\nHeight=2097152\r\nminLevel=1\r\n"
       u"maxLevel=12\r\nTileSize=512\r\nFormat=PNG\r\nMode=1\r\nMBTiles=0\r\nFilename=\r\n"
       u"CachePath=/maps//\r\n"},
      {1, 1, 1,
       u"\xFEFFLandmaskLayer\r\nName=Alps\r\nWidth=2097152\r\nHeight=2097152\r\nminLevel=1\r\n"
       u"maxLevel=12\r\nTileSize=512\r\nFormat=PNG\r\nMode=3\r\nMBTiles=1\r\nFilename=\r\n"
       u"CachePath=/maps//\r\n"}};
  for (const Case& c : cases) {
    MapStyle.projection = c.projection;
    LandMaskMode = c.landMask;
    ASSERT_EQ(WriteGlobeLayerFile(c.mbtiles), 0);
    const std::string bytes = ReadText(common + "Quennark/Dowlemere/OwnMaps/Alps.wrt");
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    EXPECT_EQ(ToUtf8(text), ToUtf8(c.text));
  }
  LandMaskMode = 0;
  // A name that would leave the folder is never written.
  U16Copy(ExportMapName, kPathUnits, u"..");
  EXPECT_EQ(WriteGlobeLayerFile(0), -1);
  SetCommonAppDataFolder("");
}

}  // namespace
