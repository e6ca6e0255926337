// The export driver end to end on the demo town of the prepared data folder
// (scripts/prepare-folders.sh <build>): pieces joined into one GeoTIFF by the
// GDAL tools, and a Mercator tile export into MBTiles that is cancelled,
// keeps its resume file and then resumes to the end. Pieces are 1024 pixels
// with 256-pixel tiles to keep the renders small.
#include <FreeImage.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "stylewriter/stylewriter.h"
#include "render/mbtiles_query.h"
#include "render/tile_fixture.h"
#include "test_support.h"
#include "demo_workers.h"

namespace {

// What the progress requester was told, and when to press Cancel.
struct ProgressLog {
  std::vector<std::string> texts;
  int estimates = 0;       // bar 0 updates that poll
  int cancelAtEstimate = -1;
  std::vector<int> resumeRecordAtEstimate;  // piecesDone in the resume file, -1 none
  std::string resumePath;
};
ProgressLog Log;

int RecordProgress(int bar, float, const char* text, int poll) {
  if (text) Log.texts.push_back(text);
  if (bar != 0 || poll != 1) return 0;
  int done = -1;
  if (std::FILE* f = std::fopen(Log.resumePath.c_str(), "rb")) {
    ExportResumeRecord record;
    if (std::fread(&record, sizeof record, 1, f) == 1) done = record.piecesDone;
    std::fclose(f);
  }
  Log.resumeRecordAtEstimate.push_back(done);
  return Log.estimates++ == Log.cancelAtEstimate ? 1 : 0;
}

std::string Chosen;
int ChooseFake(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(Chosen));
  return 1;
}
int Messages = 0;
int CountMessage(const char16_t*, int) { return ++Messages, 1; }

bool Contains(const std::vector<std::string>& texts, const std::string& start) {
  for (const std::string& t : texts)
    if (t.rfind(start, 0) == 0) return true;
  return false;
}

// The first tile of a level, decoded to R, G, B, A rows (empty when none).
std::vector<uint8_t> FirstTileOfLevel(const std::string& path, int zoom, int* size) {
  std::vector<uint8_t> out;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT tile_data FROM tiles WHERE zoom_level = ? ORDER BY tile_column, "
                         "tile_row LIMIT 1",
                         -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(stmt, 1, zoom);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      FIMEMORY* memory = FreeImage_OpenMemory(
          static_cast<BYTE*>(const_cast<void*>(sqlite3_column_blob(stmt, 0))),
          DWORD(sqlite3_column_bytes(stmt, 0)));
      FIBITMAP* loaded =
          FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0);
      if (loaded) *size = int(FreeImage_GetWidth(loaded));
      out = RgbaRowsAndUnload(loaded);
      FreeImage_CloseMemory(memory);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

class ExportDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    folder_ = MakeScratchFolder("export");
    MapStyle.areaWest = 10.86;
    MapStyle.areaEast = 10.94;
    MapStyle.areaNorth = 47.83;
    MapStyle.areaSouth = 47.77;
    MapStyle.imageWidth = 800;
    MapStyle.imageHeight = 600;
    MapStyle.tileSize = 256;
    MapStyle.zoomLevel = 14;
    ExportPieceSizeOverride = 1024;
    ViewMode = 1;
    RenderCancelled = 0;
    MbtilesUpdateMode = 0;
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder_ + "demo.prj"));
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(folder_));
    Log = ProgressLog();
    Log.resumePath = folder_ + "demo.prj.mmp";
    UpdateDualProgressSeam = RecordProgress;
    ChooseFileSeam = ChooseFake;
    Messages = 0;
    ShowMessageSeam = CountMessage;
    SetUserAppDataFolder(MakeScratchFolder("export-user"));  // the settings file goes there
  }
  void TearDown() override {
    UpdateDualProgressSeam = DefaultUpdateDualProgress;
    ChooseFileSeam = DefaultChooseFile;
    ShowMessageSeam = DefaultShowMessage;
    ExportPieceSizeOverride = 0;
    MbtilesUpdateMode = 0;
    FreeMapBuffer();
    SetUserAppDataFolder("");
    SetCommonAppDataFolder("");
  }
  std::string folder_;
};

TEST_F(ExportDriverTest, GeoTiffPiecesJoinedIntoOne) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  MapStyle.mapMode = 1;
  MapStyle.projection = 0;
  AppSettings.geotiffPieces = 1;
  AppSettings.geotiffJpeg = 0;
  Chosen = folder_ + "Town.tif";
  ExportMap();
  EXPECT_EQ(Messages, 0);
  // Level 14, 256-pixel tiles of 360 / 2^15 degrees: the grid starts at
  // column 988 east of longitude 0 and row 12540 north of the south pole;
  // 2 x 2 pieces of 4 x 4 tiles.
  const double g = 360.0 / 32768;
  EXPECT_EQ(Log.estimates, 4);
  EXPECT_EQ(Log.resumeRecordAtEstimate, std::vector<int>({-1, 1, 2, 3}));
  EXPECT_FALSE(Exists(Log.resumePath));  // finished: no resume
  EXPECT_TRUE(Contains(Log.texts, "Zeitangaben werden berechnet..."));
  EXPECT_TRUE(Contains(Log.texts, "Zeit: "));
  for (const char* left : {"Town_1_1.tif", "Town_2_2.tif", "Town_list.txt", "Town_list.vrt"})
    EXPECT_FALSE(Exists(folder_ + left)) << left;
  ASSERT_TRUE(Exists(folder_ + "Town.tif"));
  // A classic TIFF (not BigTIFF) that outside readers open without a word.
  char header[4] = {};
  std::ifstream(folder_ + "Town.tif", std::ios::binary).read(header, 4);
  EXPECT_EQ(std::string(header, 4), std::string("II*\0", 4));
  const std::string info = CommandOutput("gdalinfo '" + folder_ + "Town.tif'");
  EXPECT_NE(info.find("Size is 2048, 2048"), std::string::npos) << info;
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
  GDALAllRegister();
  GDALDataset* ds =
      static_cast<GDALDataset*>(GDALOpen((folder_ + "Town.tif").c_str(), GA_ReadOnly));
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->GetRasterXSize(), 2048);
  EXPECT_EQ(ds->GetRasterYSize(), 2048);
  double gt[6];
  ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
  EXPECT_NEAR(gt[0], 988 * g, 1e-9);
  EXPECT_NEAR(gt[3], (12540 + 8) * g - 90.0, 1e-9);
  EXPECT_NEAR(gt[1], g / 256, 1e-12);
  EXPECT_NEAR(gt[5], -g / 256, 1e-12);
  std::vector<uint8_t> rgba(size_t(2048) * 2048 * 4);
  ASSERT_EQ(ds->RasterIO(GF_Read, 0, 0, 2048, 2048, rgba.data(), 2048, 2048, GDT_Byte, 4,
                         nullptr, 4, 2048 * 4, 1, nullptr),
            CE_None);
  GDALClose(ds);
  SaveTestPng("export-joined-geotiff", rgba.data(), 2048, 2048);
  // Every piece drew the town's land: opaque and not of one colour.
  for (int piece = 0; piece < 4; ++piece) {
    const int x0 = (piece % 2) * 1024, y0 = (piece / 2) * 1024;
    size_t opaque = 0, differing = 0;
    for (int y = y0; y < y0 + 1024; y += 4)
      for (int x = x0; x < x0 + 1024; x += 4) {
        const uint8_t* p = &rgba[(size_t(y) * 2048 + x) * 4];
        opaque += p[3] == 255;
        differing += p[0] != rgba[(size_t(y0) * 2048 + x0) * 4];
      }
    EXPECT_GT(opaque, 60000u) << piece;
    EXPECT_GT(differing, 100u) << piece;
  }
  // The side file of the joined image carries the same georeference.
  std::ifstream side(folder_ + "Town.tif.aux.xml");
  std::stringstream text;
  text << side.rdbuf();
  char start[64];
  std::snprintf(start, sizeof start, "<GeoTransform> %15.15f, ", 988 * g);
  EXPECT_NE(text.str().find(start), std::string::npos) << text.str();
  // The map's own area and size are back.
  EXPECT_EQ(MapStyle.imageWidth, 800);
  EXPECT_DOUBLE_EQ(MapStyle.areaWest, 10.86);
  ASSERT_NE(MapImage, nullptr);
}

TEST_F(ExportDriverTest, MbtilesCancelledThenResumed) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  const std::string common = MakeScratchFolder("export-common");
  SetCommonAppDataFolder(common);
  ASSERT_TRUE(MakeFolders(common + "Quennark/Dowlemere/OwnMaps"));
  const std::string globe = common + "Quennark/Dowlemere/OwnMaps/Town.wrt";
  MapStyle.mapMode = 2;
  MapStyle.projection = 1;
  MapStyle.areaWest = 10.84;
  MapStyle.areaEast = 10.96;
  AppSettings.tilesAsMbtiles = 1;
  AppSettings.tileFormat = 1;
  Chosen = folder_ + "Town.mbtiles";
  const std::string db = folder_ + "Town/Town.mbtiles";
  // Cancel at the time estimate of the second piece.
  Log.cancelAtEstimate = 1;
  ExportMap();
  EXPECT_EQ(RenderCancelled, 1);
  EXPECT_EQ(Log.estimates, 2);
  ASSERT_TRUE(Exists(Log.resumePath));
  ASSERT_EQ(LoadExportResumeFile(), 1);
  EXPECT_EQ(ExportResume.piecesDone, 1);
  EXPECT_EQ(ExportResume.pieceColumn, 0);
  EXPECT_EQ(ExportResume.pieceRow, 0);
  EXPECT_EQ(ToUtf8(ExportResume.mapName), "Town");
  EXPECT_EQ(ToUtf8(ExportResume.outputFolder), folder_);
  EXPECT_FALSE(Exists(globe));
  EXPECT_FALSE(Exists(db + "-wal"));
  EXPECT_EQ(QueryText(db, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(QueryText(db, "SELECT min(zoom_level) FROM tiles"), "14");
  const int firstRun = std::atoi(QueryText(db, "SELECT count(*) FROM tiles").c_str());
  EXPECT_GE(firstRun, 16);

  // The next start resumes behind the recorded piece, without a chooser.
  ChooseFileSeam = DefaultChooseFile;
  Log.cancelAtEstimate = -1;
  Log.estimates = 0;
  Log.texts.clear();
  MbtilesUpdateMode = 1;
  ExportMap();
  EXPECT_EQ(RenderCancelled, 0);
  EXPECT_EQ(MbtilesUpdateMode, 0);
  EXPECT_EQ(Messages, 0);
  EXPECT_FALSE(Exists(Log.resumePath));
  EXPECT_TRUE(Contains(Log.texts, "Die unteren Kacheln berechnen..."));
  EXPECT_EQ(QueryText(db, "SELECT value FROM metadata WHERE name = 'name'"), "Town");
  EXPECT_EQ(QueryText(db, "SELECT count(*) FROM metadata WHERE name = 'profile'"), "0");
  // The credit OpenStreetMap's licence asks for, as outside readers find it.
  EXPECT_EQ(CommandOutput("sqlite3 '" + db + "' \"SELECT value FROM metadata WHERE name = "
                          "'attribution'\""),
            "\xC2\xA9 OpenStreetMap contributors\n");
  EXPECT_EQ(QueryText(db, "SELECT min(zoom_level) FROM tiles"), "0");
  // Every top-level tile of the grid, under its TMS row.
  const int top = std::atoi(
      QueryText(db, "SELECT count(*) FROM tiles WHERE zoom_level = 14").c_str());
  EXPECT_EQ(top % 16, 0);
  EXPECT_GT(top, firstRun - 1);
  const double northRow = std::trunc(LatitudeToMercatorY(47.83) / (kEarthCircumference / 16384));
  EXPECT_EQ(QueryText(db, "SELECT max(tile_row) FROM tiles WHERE zoom_level = 14"),
            std::to_string(16384 - 1 - int(northRow)));
  EXPECT_EQ(QueryText(db, "SELECT count(*) FROM tiles WHERE zoom_level = 0"), "1");
  // The blobs are PNG tiles of the map: mostly opaque at the top level.
  for (int zoom : {14, 12}) {
    int size = 0;
    const std::vector<uint8_t> tile = FirstTileOfLevel(db, zoom, &size);
    ASSERT_EQ(size, 256) << zoom;
    size_t opaque = 0;
    for (size_t i = 3; i < tile.size(); i += 4) opaque += tile[i] == 255;
    if (zoom == 14) EXPECT_GT(opaque, size_t(256 * 200)) << zoom;
    EXPECT_GT(opaque, 0u) << zoom;
    SaveTestPng("export-mbtiles-" + std::to_string(zoom), tile.data(), 256, 256);
  }
  ASSERT_TRUE(Exists(globe));
  std::ifstream in(globe, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::u16string text;
  const std::string b = bytes.str();
  for (size_t i = 0; i + 1 < b.size(); i += 2) text += char16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8));
  EXPECT_NE(ToUtf8(text).find("\r\nMode=3\r\nMBTiles=1\r\n"), std::string::npos);
}

TEST_F(ExportDriverTest, LandMaskExportLeavesTheProjectsResumeFileAlone) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  // An interrupted export of the project, waiting for the next start.
  ExportResume = ExportResumeRecord{};
  U16Copy(ExportResume.outputFolder, 512, ToUtf16(folder_));
  U16Copy(ExportResume.mapName, 64, u"Coloured");
  ExportResume.piecesDone = 3;
  ASSERT_EQ(SaveExportResumeFile(), 0);
  const std::string before = ReadFileBytes(Log.resumePath);
  // A land-mask export that is cancelled after its first piece, then one
  // that runs to its end: neither touches that file.
  MapStyle.mapMode = 1;
  AppSettings.geotiffPieces = 0;
  AppSettings.imageFormat = 2;
  Chosen = folder_ + "Mask.png";
  EnterLandMaskMode();
  Log.cancelAtEstimate = 0;
  ExportMap();
  EXPECT_EQ(RenderCancelled, 1);
  EXPECT_EQ(ReadFileBytes(Log.resumePath), before);
  Log.cancelAtEstimate = -1;
  Log.resumeRecordAtEstimate.clear();
  RenderCancelled = 0;
  ExportMap();
  LeaveLandMaskMode();
  EXPECT_EQ(RenderCancelled, 0);
  EXPECT_EQ(Messages, 0);
  EXPECT_TRUE(Exists(folder_ + "Mask_1_1.png"));
  EXPECT_EQ(ReadFileBytes(Log.resumePath), before);
  ASSERT_EQ(LoadExportResumeFile(), 1);
  EXPECT_EQ(ToUtf8(ExportResume.mapName), "Coloured");
}

// No memory for the piece buffer (pieces of 2^18 pixels need some 275 GB):
// the export stops as a render short of memory does, with the memory text,
// the render's failure set and the resume file of the resumed export kept.
TEST_F(ExportDriverTest, NoPieceBufferFailsLikeARenderWithoutMemory) {
  MapStyle.mapMode = 1;
  ExportPieceSizeOverride = 1 << 18;
  ExportResume = ExportResumeRecord{};
  U16Copy(ExportResume.outputFolder, 512, ToUtf16(folder_));
  U16Copy(ExportResume.mapName, 64, u"Huge");
  ASSERT_EQ(SaveExportResumeFile(), 0);
  const std::string resume = ReadFileBytes(Log.resumePath);
  RenderFailed = kRenderComplete;
  MbtilesUpdateMode = 1;
  ExportMap();
  EXPECT_EQ(Messages, 1);
  EXPECT_EQ(RenderFailed, kRenderNoMemory);
  EXPECT_EQ(Log.estimates, 0);
  EXPECT_EQ(ReadFileBytes(Log.resumePath), resume);
  EXPECT_FALSE(Exists(folder_ + "Huge_1_1.png"));
  EXPECT_EQ(MapStyle.imageWidth, 800);
  RenderFailed = kRenderComplete;
}

TEST_F(ExportDriverTest, BadTargetsStopBeforeRendering) {
  MapStyle.mapMode = 2;
  AppSettings.tilesAsMbtiles = 1;
  // A chosen name that is no plain file name.
  Chosen = folder_ + "..";
  ExportMap();
  EXPECT_EQ(Messages, 1);
  EXPECT_EQ(Log.estimates, 0);
  // Resuming into a file that is not an MBTiles database: a clear error, the
  // resume file and the file stay as they were.
  ASSERT_TRUE(MakeFolders(folder_ + "Bad"));
  std::FILE* f = std::fopen((folder_ + "Bad/Bad.mbtiles").c_str(), "wb");
  std::fputs("garbage garbage garbage garbage garbage garbage garbage garbage garbage garbage", f);
  std::fclose(f);
  ExportResume = ExportResumeRecord{};
  U16Copy(ExportResume.outputFolder, 512, ToUtf16(folder_));
  U16Copy(ExportResume.mapName, 64, u"Bad");
  ASSERT_EQ(SaveExportResumeFile(), 0);
  Messages = 0;
  MbtilesUpdateMode = 1;
  ExportMap();
  EXPECT_EQ(Messages, 1);
  EXPECT_EQ(Log.estimates, 0);
  EXPECT_TRUE(Exists(Log.resumePath));
  EXPECT_EQ(MapStyle.imageWidth, 800);
  // A name longer than 30 characters asks (Yes: choose again); the second
  // choice lies below a plain file, so its folder cannot be made.
  MbtilesUpdateMode = 0;
  Messages = 0;
  f = std::fopen((folder_ + "afile").c_str(), "wb");
  std::fclose(f);
  static std::vector<std::string> choices;
  choices = {folder_ + "A_name_of_thirty_one_characters.mbtiles", folder_ + "afile/Short.mbtiles"};
  ChooseFileSeam = [](int, char16_t* path, const char16_t*, int) {
    if (choices.empty()) return 0;
    U16Copy(path, kPathUnits, ToUtf16(choices.front()));
    choices.erase(choices.begin());
    return 1;
  };
  ExportMap();
  EXPECT_TRUE(choices.empty());
  EXPECT_EQ(Messages, 2);
  EXPECT_EQ(Log.estimates, 0);
  // A damaged area has no grid: said, nothing rendered, the area kept.
  MapStyle.mapMode = 1;
  MapStyle.areaWest = std::nan("");
  Chosen = folder_ + "Nan.png";
  ChooseFileSeam = ChooseFake;
  Messages = 0;
  ExportMap();
  EXPECT_EQ(Messages, 1);
  EXPECT_EQ(Log.estimates, 0);
  EXPECT_TRUE(std::isnan(MapStyle.areaWest));
  EXPECT_DOUBLE_EQ(MapStyle.areaEast, 10.94);
  // A tile size that does not divide the piece is refused.
  Messages = 0;
  MapStyle.tileSize = 0;
  ExportMap();
  EXPECT_EQ(Messages, 1);
}

}  // namespace
