// A tile export whose output runs out of space, end to end on the demo town of
// the prepared data folder (scripts/prepare-folders.sh <build>): the export
// stops with the write-error text and keeps its resume file, and the resumed
// export, once there is room again, gives the very tiles of an export that
// was never disturbed. MBTiles meet a full disk as a file size limit
// (RLIMIT_FSIZE) in a child process; tile files meet a tile that cannot be
// written (a folder standing at its name). A resumed export of PNG pieces over
// the pieces of an earlier export meets a file size limit too: it stops at
// the first piece without room, keeps its resume file and the earlier pieces.
// An export killed in the middle of a save (a GeoTIFF piece, a tile) leaves
// nothing of it behind once its resume has finished.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"
#include "demo_workers.h"
#include "render/mbtiles_query.h"

namespace {

std::string Chosen;
int ChooseFake(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(Chosen));
  return 1;
}
std::vector<std::u16string> Messages;
int RecordMessage(const char16_t* text, int) {
  Messages.push_back(text);
  return 1;
}

// Every row of the tiles table, key to bytes.
using TileRows = std::map<std::string, std::string>;
TileRows ReadTileRows(const std::string& path) {
  TileRows rows;
  for (const QueryRow& r :
       QueryRows(path, "SELECT zoom_level, tile_column, tile_row, tile_data FROM tiles"))
    rows[r[0] + "/" + r[1] + "/" + r[2]] = r[3];
  return rows;
}

// Every file below a folder, relative name to bytes.
void ReadTree(const std::string& root, const std::string& sub, TileRows* files) {
  DIR* dir = opendir((root + sub).c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (stat((root + sub + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      ReadTree(root, sub + name + "/", files);
    else
      (*files)[sub + name] = ReadFileBytes(root + sub + name);
  }
  closedir(dir);
}

size_t TilesDiffering(const TileRows& expected, const TileRows& actual) {
  size_t differing = 0;
  for (const auto& [key, bytes] : expected) {
    const auto it = actual.find(key);
    if (it == actual.end() || it->second != bytes) ++differing;
  }
  return differing + (actual.size() > expected.size() ? actual.size() - expected.size() : 0);
}

class ExportWriteFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    // The demo town in Mercator at level 14: pieces of 1024 pixels, 4 x 4
    // tiles of 256 pixels each, 2 pieces across and 2 down.
    MapStyle.mapMode = 2;
    MapStyle.projection = 1;
    MapStyle.areaWest = 10.84;
    MapStyle.areaEast = 10.96;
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
    AppSettings.tileFormat = 1;
    ChooseFileSeam = ChooseFake;
    ShowMessageSeam = RecordMessage;
    Messages.clear();
    SetUserAppDataFolder(MakeScratchFolder("export-user"));
    // The globe product's layer file of a finished pyramid goes there.
    const std::string common = MakeScratchFolder("export-common");
    SetCommonAppDataFolder(common);
    ASSERT_TRUE(MakeFolders(common + "Quennark/Dowlemere/OwnMaps"));
  }
  void TearDown() override {
    ChooseFileSeam = DefaultChooseFile;
    ShowMessageSeam = DefaultShowMessage;
    ExportPieceSizeOverride = 0;
    MbtilesUpdateMode = 0;
    AppSettings.tilesAsMbtiles = 0;
    FreeMapBuffer();
    SetUserAppDataFolder("");
    SetCommonAppDataFolder("");
  }
  // A new export into `folder` as the project `folder`/demo.prj.
  void Export(const std::string& folder, const char* chosenName) {
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "demo.prj"));
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(folder));
    Chosen = folder + chosenName;
    Messages.clear();
    ExportMap();
  }
  // The resume file an export into `folder` leaves behind its first piece.
  void SaveResumeBehindFirstPiece(const std::string& folder) {
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "demo.prj"));
    ExportResume.pieceColumn = 0;
    ExportResume.pieceRow = 0;
    ExportResume.piecesDone = 1;
    U16Copy(ExportResume.outputFolder, 512, ToUtf16(folder));
    U16Copy(ExportResume.mapName, 64, u"Town");
    ASSERT_EQ(SaveExportResumeFile(), 0);
  }
  // In the child: the resume of the export in TV_KILLED_FOLDER, killed as
  // its first file passes `bytes`. The workers write their map definitions
  // (larger than that) in an export of `warmName` before.
  void ResumeUntilKilled(unsigned long long bytes, const char* warmName) {
    Export(MakeScratchFolder("export-killed-warm"), warmName);
    ASSERT_TRUE(Messages.empty());
    ASSERT_TRUE(EndProcessWhenAFilePasses(bytes));
    Resume(std::getenv("TV_KILLED_FOLDER"));
    ADD_FAILURE() << "the resume was not killed";
  }
  // The next start of the project `folder`/demo.prj: its resume file sends
  // the export on from the last piece it names, without a chooser.
  void Resume(const std::string& folder) {
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "demo.prj"));
    ASSERT_EQ(LoadExportResumeFile(), 1);
    ChooseFileSeam = DefaultChooseFile;
    MbtilesUpdateMode = 1;
    Messages.clear();
    ExportMap();
    ChooseFileSeam = ChooseFake;
  }
};

TEST_F(ExportWriteFailureTest, MbtilesOnAFullDiskStopAndResumeToTheSameTiles) {
  std::string why;
  AppSettings.tilesAsMbtiles = 1;
  if (InTestChild()) {
    // The export onto a disk that holds only `limit` bytes per file.
    const std::string folder = std::getenv("TV_EXPORT_FOLDER");
    const rlim_t limit = rlim_t(std::atoll(std::getenv("TV_FILE_LIMIT")));
    ASSERT_TRUE(SetUpDemoEnvironment(&why)) << why;
    const ScopedFileSizeLimit full(limit);
    Export(folder, "Town.mbtiles");
    EXPECT_EQ(RenderCancelled, 0);
    for (const std::u16string& m : Messages) std::printf("message: %s\n", ToUtf8(m).c_str());
    std::printf("resume file: %d, pieces done: %d\n", LoadExportResumeFile(), ExportResume.piecesDone);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(ToUtf8(Messages[0]), ToUtf8(GetUiText(12)) + "\n\n" + folder + "Town/Town.mbtiles");
    // The resume file names the last piece that was stored whole.
    ASSERT_EQ(LoadExportResumeFile(), 1);
    EXPECT_GE(ExportResume.piecesDone, 1);
    return;
  }
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  const std::string whole = MakeScratchFolder("export-whole");
  Export(whole, "Town.mbtiles");
  ASSERT_TRUE(Messages.empty());
  const std::string wholeDb = whole + "Town/Town.mbtiles";
  const TileRows expected = ReadTileRows(wholeDb);
  ASSERT_GT(expected.size(), 64u);
  // Two thirds of the finished file: the first piece (the town's centre, the
  // largest) fits with room to spare, the whole export does not.
  struct stat st;
  ASSERT_EQ(stat(wholeDb.c_str(), &st), 0);

  const std::string full = MakeScratchFolder("export-full");
  std::string output;
  ASSERT_EQ(RunTestInChild(&output, {"TV_EXPORT_FOLDER=" + full,
                                     "TV_FILE_LIMIT=" + std::to_string(st.st_size * 2 / 3)}),
            0)
      << output;
  const std::string db = full + "Town/Town.mbtiles";
  EXPECT_LT(ReadTileRows(db).size(), expected.size());
  ASSERT_TRUE(Exists(full + "demo.prj.mmp"));

  // Room again: the next start resumes and completes the file.
  Resume(full);
  EXPECT_EQ(RenderCancelled, 0);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FALSE(Exists(full + "demo.prj.mmp"));
  EXPECT_FALSE(Exists(db + "-wal"));
  const TileRows resumed = ReadTileRows(db);
  EXPECT_EQ(resumed.size(), expected.size());
  EXPECT_EQ(TilesDiffering(expected, resumed), 0u);
  EXPECT_EQ(CommandOutput("sqlite3 '" + db + "' 'PRAGMA integrity_check'"), "ok\n");
  EXPECT_EQ(CommandOutput("sqlite3 '" + db + "' 'SELECT name, value FROM metadata'"),
            CommandOutput("sqlite3 '" + wholeDb + "' 'SELECT name, value FROM metadata'"));
}

TEST_F(ExportWriteFailureTest, TileFilesStopAtATileThatCannotBeWrittenAndResume) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  AppSettings.tilesAsMbtiles = 0;
  const std::string whole = MakeScratchFolder("export-whole-files");
  Export(whole, "Town");
  ASSERT_TRUE(Messages.empty());
  TileRows expected;
  ReadTree(whole + "Town/", "", &expected);
  ASSERT_GT(expected.size(), 64u);
  ASSERT_TRUE(expected.count("tms.xml"));
  // The easternmost top-level column lies in the second column of pieces:
  // block its first tile with a folder of the same name.
  std::string blocked;
  for (const auto& [name, bytes] : expected)
    if (name.rfind("14/", 0) == 0 && (blocked.empty() || name.substr(0, name.rfind('/')) >
                                                               blocked.substr(0, blocked.rfind('/'))))
      blocked = name;
  ASSERT_FALSE(blocked.empty());
  const std::string files = MakeScratchFolder("export-blocked-files");
  ASSERT_TRUE(MakeFolders(files + "Town/" + blocked + "/taken"));
  Export(files, "Town");
  EXPECT_EQ(RenderCancelled, 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(ToUtf8(Messages[0]), ToUtf8(GetUiText(12)) + "\n\n" + files + "Town");
  ASSERT_EQ(LoadExportResumeFile(), 1);
  EXPECT_GE(ExportResume.piecesDone, 1);
  TileRows partial;
  ReadTree(files + "Town/", "", &partial);
  EXPECT_FALSE(partial.count("tms.xml"));
  EXPECT_LT(partial.size(), expected.size());
  // Nothing half-written under a tile's name: what is there is whole.
  for (const auto& [name, bytes] : partial) {
    ASSERT_TRUE(expected.count(name)) << name;
    EXPECT_EQ(bytes, expected.at(name)) << name;
  }

  ASSERT_EQ(rmdir((files + "Town/" + blocked + "/taken").c_str()), 0);
  ASSERT_EQ(rmdir((files + "Town/" + blocked).c_str()), 0);
  Resume(files);
  EXPECT_EQ(RenderCancelled, 0);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FALSE(Exists(files + "demo.prj.mmp"));
  TileRows resumed;
  ReadTree(files + "Town/", "", &resumed);
  EXPECT_EQ(resumed.size(), expected.size());
  EXPECT_EQ(TilesDiffering(expected, resumed), 0u);
}

// The pieces of an export that stopped after its first piece, resumed where
// each further piece has room for 4 KB only.
TEST_F(ExportWriteFailureTest, PngPiecesOverEarlierOnesStopAndKeepTheResumeFile) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  MapStyle.mapMode = 1;
  AppSettings.imageFormat = 2;
  AppSettings.geotiffPieces = 0;
  const char* folderVariable = "TV_PIECES_FOLDER";
  if (InTestChild()) {
    const std::string folder = std::getenv(folderVariable);
    // The workers write their map definitions (larger than 4 KB) once for
    // this scale, before the disk is full.
    Export(MakeScratchFolder("export-pieces-warm"), "Warm.png");
    ASSERT_TRUE(Messages.empty());
    {
      ScopedFileSizeLimit full(4096);
      Resume(folder);
    }
    EXPECT_EQ(RenderCancelled, 0);
    ASSERT_EQ(Messages.size(), 1u);
    // Resumed behind piece (0, 0): the next one is the second of the south
    // row, Town_2_1.
    EXPECT_EQ(ToUtf8(Messages[0]), ToUtf8(GetUiText(12)) + "\n\n" + folder + "Town_2_1.png");
    return;
  }
  const std::string folder = MakeScratchFolder("export-pieces-full");
  Export(folder, "Town.png");
  ASSERT_TRUE(Messages.empty());
  TileRows earlier;
  ReadTree(folder, "", &earlier);
  for (const char* piece : {"Town_1_1.png", "Town_1_2.png", "Town_2_1.png", "Town_2_2.png"})
    ASSERT_TRUE(earlier.count(piece)) << piece;
  SaveResumeBehindFirstPiece(folder);
  const std::string resume = ReadFileBytes(folder + "demo.prj.mmp");
  earlier["demo.prj.mmp"] = resume;

  std::string output;
  EXPECT_EQ(RunTestInChild(&output, {std::string(folderVariable) + "=" + folder}), 0) << output;
  // Everything as it was: the earlier pieces byte for byte, the resume file
  // naming the first piece, nothing left half-written.
  TileRows after;
  ReadTree(folder, "", &after);
  EXPECT_EQ(TilesDiffering(earlier, after), 0u);
  EXPECT_EQ(after.size(), earlier.size());
}

// Killed while it saves the second piece, Town_2_1.tif, the export leaves its
// temporary; the next start resumes, joins the pieces and leaves nothing else.
TEST_F(ExportWriteFailureTest, GeoTiffPiecesKilledMidSaveLeaveNothingOnceResumed) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  MapStyle.mapMode = 1;
  AppSettings.imageFormat = 5;
  AppSettings.geotiffPieces = 1;
  if (InTestChild()) return ResumeUntilKilled(4096, "Warm.tif");
  // The pieces of an earlier export, not yet joined.
  const std::string folder = MakeScratchFolder("export-pieces-killed");
  AppSettings.geotiffPieces = 0;
  Export(folder, "Town.tif");
  AppSettings.geotiffPieces = 1;
  ASSERT_TRUE(Messages.empty());
  SaveResumeBehindFirstPiece(folder);
  std::string output;
  ASSERT_EQ(RunTestInChild(&output, {"TV_KILLED_FOLDER=" + folder}), -2) << output;
  const std::vector<std::string> left = TemporaryFilesBelow(folder);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].rfind("Town_2_1.tif.tmp~", 0), 0u) << left[0];
  // What the killed export would have left in the middle of the piece list:
  // the list is saved without a look for such files, so only the export's
  // clearing of its output takes it.
  const std::string killedEnding = left[0].substr(std::strlen("Town_2_1.tif"));
  ASSERT_TRUE(WriteFileBytes(folder + "Town_list.txt" + killedEnding, "Town_1_1.tif\r\n"));

  Resume(folder);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FALSE(Exists(folder + "demo.prj.mmp"));
  EXPECT_TRUE(Exists(folder + "Town.tif"));
  EXPECT_FALSE(Exists(folder + "Town_2_1.tif"));
  EXPECT_EQ(TemporaryFilesBelow(folder), std::vector<std::string>{});
}

// Tiles are saved without a look for what killed saves left (a scan per
// tile): the resumed export clears the tree of its tiles first.
TEST_F(ExportWriteFailureTest, TileFilesKilledMidSaveLeaveNothingOnceResumed) {
  std::string why;
  if (!SetUpDemoEnvironment(&why)) GTEST_SKIP() << why;
  AppSettings.tilesAsMbtiles = 0;
  if (InTestChild()) return ResumeUntilKilled(1024, "Warm");
  const std::string folder = MakeScratchFolder("export-tiles-killed");
  Export(folder, "Town");
  ASSERT_TRUE(Messages.empty());
  SaveResumeBehindFirstPiece(folder);
  std::string output;
  ASSERT_EQ(RunTestInChild(&output, {"TV_KILLED_FOLDER=" + folder}), -2) << output;
  const std::vector<std::string> left = TemporaryFilesBelow(folder);
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(left[0].rfind("Town/14/", 0), 0u) << left[0];

  Resume(folder);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FALSE(Exists(folder + "demo.prj.mmp"));
  EXPECT_TRUE(Exists(folder + "Town/tms.xml"));
  EXPECT_EQ(TemporaryFilesBelow(folder), std::vector<std::string>{});
}

}  // namespace
