// A render that cannot draw one of its classes (the map library fails, a
// worker has no memory, no worker thread can be started, the process runs
// under an address-space limit) fails as a whole: RenderMap returns 0, says
// why with UI text 13, and leaves no map behind; the next render gives the
// whole map again. Runs under a limit happen in a child process (this
// program run once more with one test selected), so that what the limit
// does to the process cannot end the test program.
#include <gtest/gtest.h>
#include <dirent.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render_seams.h"
#include "render/pipeline/fault_injection.h"
#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/worker_pool.h"
#include "child_run.h"
#include "render_test_support.h"
#include "render/mbtiles_query.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

std::vector<std::u16string> Messages;
int RecordMessage(const char16_t* text, int) {
  Messages.push_back(text ? text : u"");
  return 1;
}

class MessageLog {
 public:
  MessageLog() {
    Messages.clear();
    ShowMessageSeam = RecordMessage;
  }
  ~MessageLog() { ShowMessageSeam = DefaultShowMessage; }
};

uint64_t Fnv1a(const uint8_t* bytes, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) { return Fnv1a(bytes.data(), bytes.size()); }

bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return false;
  return true;
}
bool AllZero(const std::vector<uint8_t>& bytes) { return AllZero(bytes.data(), bytes.size()); }

// The class that took its worker longest in the last render: one that was
// certainly loaded and drawn.
int LongestClass() {
  int longest = -1;
  for (int c = 0; c < kLayerClassCount; ++c)
    if (longest < 0 || LastClassRenderMs(c) > LastClassRenderMs(longest)) longest = c;
  return longest;
}

// A render that failed as the user sees it: result 0, the reason, text 13
// alone, and no map left behind.
::testing::AssertionResult FailedWithText13(uint8_t result, int reason,
                                            const std::vector<uint8_t>& map) {
  if (result != 0) return ::testing::AssertionFailure() << "the render returned " << int(result);
  if (RenderFailed != reason)
    return ::testing::AssertionFailure() << "reason " << RenderFailed << ", not " << reason;
  if (Messages.size() != 1 || Messages[0] != GetUiText(13))
    return ::testing::AssertionFailure() << Messages.size() << " messages, not text 13 alone";
  if (!AllZero(map)) return ::testing::AssertionFailure() << "a map was left as the map";
  return ::testing::AssertionSuccess();
}

TEST(RenderFailure, ClassThatCannotBeDrawnFailsTheWholeRender) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(512, 512, 1);
  uint8_t r = 0;
  const std::vector<uint8_t> whole = RenderLiveMap(&r);
  ASSERT_EQ(r, 1);
  ASSERT_EQ(RenderFailed, kRenderComplete);
  ASSERT_FALSE(AllZero(whole));
  const int c = LongestClass();
  ASSERT_GT(LastClassRenderMs(c), 0.0f);

  MessageLog log;
  InjectFaults(FaultPoint::ClassRender, 0, 1, c);
  const std::vector<uint8_t> failed = RenderLiveMap(&r);
  EXPECT_EQ(r, 0) << "class " << c;
  EXPECT_EQ(RenderFailed, kRenderClassFailed);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], GetUiText(13));
  EXPECT_TRUE(AllZero(failed)) << "a map without class " << c << " was left as the map";

  // Nothing of the failure stays with the worker or the kept definition.
  const std::vector<uint8_t> again = RenderLiveMap(&r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(RenderFailed, kRenderComplete);
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(again == whole);
  FreeMapBuffer();

  // A preset's preview rendered so is no preview (its file gets none).
  InjectFaults(FaultPoint::ClassRender, 0, 1, c);
  const uint8_t* rgba = nullptr;
  EXPECT_EQ(RenderPresetMap(0, &rgba), -1);
  EXPECT_EQ(rgba, nullptr);
  ReleasePresetMap();
  EXPECT_EQ(RenderPresetMap(0, &rgba), 0);
  EXPECT_NE(rgba, nullptr);
  ReleasePresetMap();
}

// A class whose map definition cannot be written for loading cannot be
// drawn: the render fails rather than passing the class off as one without
// features.
TEST(RenderFailure, DefinitionsThatCannotBeWrittenFailTheRender) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  // A size no other test renders: every class loads its map anew.
  SetLiechtensteinMap(520, 520, 1);
  // A worker writes "osmdef_<n>.xml.part" and renames it into place; a
  // folder of that name cannot be written. The folders go whatever fails.
  struct Blocked {
    std::vector<std::string> paths;
    ~Blocked() {
      for (const std::string& path : paths) rmdir(path.c_str());
    }
  } blocked;
  for (int i = 0; i < kMaxRenderWorkers; ++i) {
    blocked.paths.push_back(DefinitionsFolder() + "osmdef_" + std::to_string(i) + ".xml.part");
    ASSERT_EQ(mkdir(blocked.paths.back().c_str(), 0755), 0) << blocked.paths.back();
  }
  MessageLog log;
  uint8_t r = 1;
  const std::vector<uint8_t> failed = RenderLiveMap(&r);
  for (const std::string& path : blocked.paths) rmdir(path.c_str());
  blocked.paths.clear();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(RenderFailed, kRenderClassFailed);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], GetUiText(13));
  EXPECT_TRUE(AllZero(failed));

  // Writable again, the map is whole.
  const std::vector<uint8_t> whole = RenderLiveMap(&r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(RenderFailed, kRenderComplete);
  EXPECT_FALSE(AllZero(whole));
  FreeMapBuffer();
}

// The style editor's single-layer render says why a class is not drawn, as
// the map render does, rather than passing it off as a class without
// features: a definition it cannot write or a map the library cannot load
// (the class keeps the image it had), a slot it cannot have.
TEST(RenderFailure, ASingleLayerThatCannotBeDrawnSaysWhy) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(256, 256, 0);
  constexpr int kForest = 75;
  ASSERT_EQ(RenderSingleLayer(kForest), 0);
  ASSERT_NE(LayerImages[kForest], nullptr);
  const std::vector<uint8_t> forest(LayerImages[kForest], LayerImages[kForest] + 256 * 256 * 4);
  ASSERT_FALSE(AllZero(forest));
  auto keptItsImage = [&] {
    return LayerImages[kForest] &&
           std::vector<uint8_t>(LayerImages[kForest], LayerImages[kForest] + 256 * 256 * 4) ==
               forest;
  };

  // The main thread's definition is written as "osmdef.xml.part" and
  // renamed into place: a folder of that name cannot be written.
  const std::string part = DefinitionsFolder() + "osmdef.xml.part";
  ASSERT_EQ(mkdir(part.c_str(), 0755), 0) << part;
  const int unwritten = RenderSingleLayer(kForest);
  rmdir(part.c_str());
  EXPECT_EQ(unwritten, kRenderClassFailed) << "a definition that could not be written";
  EXPECT_TRUE(keptItsImage());

  InjectFaults(FaultPoint::ClassRender, 0, 1, kForest);
  EXPECT_EQ(RenderSingleLayer(kForest), kRenderClassFailed) << "a map the library cannot load";
  EXPECT_TRUE(keptItsImage());
  EXPECT_EQ(RenderSingleLayer(kForest), 0);
  EXPECT_TRUE(keptItsImage());

  // A slot no system gives (2^62 bytes): no memory, and no slot.
  std::free(LayerImages[kForest]);
  LayerImages[kForest] = nullptr;
  MapStyle.imageWidth = MapStyle.imageHeight = 1 << 30;
  EXPECT_EQ(RenderSingleLayer(kForest), kRenderNoMemory);
  EXPECT_EQ(LayerImages[kForest], nullptr);
  EXPECT_EQ(MapRendered, 0);
  EXPECT_EQ(SerialCompositing, 0);
  MapStyle.imageWidth = MapStyle.imageHeight = 256;
}

// Layer buffers the system does not give: with three or more the render
// goes on with fewer classes at once, to the same map; with fewer it fails.
TEST(RenderFailure, LayerBuffersThatCannotBeHad) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(768, 768, 1);
  uint8_t r = 0;
  const std::vector<uint8_t> whole = RenderLiveMap(&r);
  ASSERT_EQ(r, 1);
  MessageLog log;
  InjectFaults(FaultPoint::NewLayerBuffer, 3, kEveryTime);
  const std::vector<uint8_t> fewer = RenderLiveMap(&r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(RenderFailed, kRenderComplete);
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(fewer == whole);
  InjectFaults(FaultPoint::NewLayerBuffer, 0, kEveryTime);
  const std::vector<uint8_t> none = RenderLiveMap(&r);
  InjectFaults(FaultPoint::NewLayerBuffer, 0, 0);
  EXPECT_TRUE(FailedWithText13(r, kRenderNoMemory, none));
  FreeMapBuffer();
}

// The layers the compositor draws itself (the picture background, the
// height tint, the hillshade, the ocean picture, the water closing) fail
// the render as a worker's class does when their memory cannot be had,
// never leaving a map that looks whole without them. The next render gives
// the whole map again.
TEST(RenderFailure, LayersTheCompositorDrawsFailTheRenderWithoutMemory) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  if (!Exists(DatabaseFolder + "bluemarble/bluemarble_wgs84.mbtiles") ||
      !Exists(DatabaseFolder + "elevation/elevation.mbtiles"))
    GTEST_SKIP() << "no background pictures or relief in the data folder";
  struct Case {
    const char* what;
    void (*style)();
    int after;  // allocations of the compositor's own layers that succeed first
  };
  const Case cases[] = {
      {"picture background", [] { MapStyle.backgroundMode = 2; }, 0},
      {"height tint", [] { MapStyle.backgroundMode = 1; }, 0},
      {"hillshade, its last mosaic", [] { MapStyle.showRelief = 1; }, 2},
      {"ocean image", [] { MapStyle.oceanStyle = 1; }, 0},
      {"ocean mosaic", [] { MapStyle.oceanStyle = 1; }, 1},
      {"water closing", [] {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLiechtensteinMap(384, 384, 0);
    c.style();
    uint8_t r = 0;
    const std::vector<uint8_t> whole = RenderLiveMap(&r);
    ASSERT_EQ(r, 1);
    MessageLog log;
    InjectFaults(FaultPoint::RasterLayerMemory, c.after, kEveryTime);
    const std::vector<uint8_t> failed = RenderLiveMap(&r);
    InjectFaults(FaultPoint::RasterLayerMemory, 0, 0);
    EXPECT_TRUE(FailedWithText13(r, kRenderNoMemory, failed));
    EXPECT_TRUE(RenderLiveMap(&r) == whole) << "the next render differs";
    EXPECT_EQ(RenderFailed, kRenderComplete);
  }
  FreeMapBuffer();

  // The editor's preview keeps the background in its own slot: without its
  // memory the preview fails the same way.
  SetLiechtensteinMap(384, 384, 0);
  MapStyle.backgroundMode = 2;
  std::vector<uint8_t> preview(256 * 256 * 4, 0);
  EditorPreviewImage = preview.data();
  EditorPreviewWidth = EditorPreviewHeight = 256;
  MessageLog log;
  InjectFaults(FaultPoint::RasterLayerMemory, 0, 1);
  RenderEditorPreview();
  InjectFaults(FaultPoint::RasterLayerMemory, 0, 0);
  EXPECT_EQ(RenderFailed, kRenderNoMemory);
  EXPECT_EQ(Messages.size(), 1u);
  for (uint8_t*& slot : LayerImages) {
    std::free(slot);
    slot = nullptr;
  }
  EditorPreviewImage = nullptr;
}

// Label classes go ahead of their turn and wait, when they cannot be packed,
// in whole buffers. Holding every buffer there is, they would leave none for
// the class whose turn it is, and the render would wait for ever: with three
// buffers and no packing the map still comes out whole. Run in a child, so
// that a render that hangs ends as a failure after the child's timeout.
TEST(RenderFailure, LabelClassesAheadLeaveABufferForTheClassInTurn) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  if (!InTestChild()) {
    std::string output;
    EXPECT_EQ(RunTestInChild(&output), 0) << "-3: the render never ended\n" << output;
    return;
  }
  SetLiechtensteinMap(768, 768, 1);
  uint8_t r = 0;
  const std::vector<uint8_t> whole = RenderLiveMap(&r);
  ASSERT_EQ(r, 1);
  InjectFaults(FaultPoint::Packing, 0, kEveryTime);
  InjectFaults(FaultPoint::NewLayerBuffer, 3, kEveryTime);
  const std::vector<uint8_t> fewer = RenderLiveMap(&r);
  InjectFaults(FaultPoint::NewLayerBuffer, 0, 0);
  InjectFaults(FaultPoint::Packing, 0, 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(RenderFailed, kRenderComplete);
  EXPECT_TRUE(fewer == whole);
  FreeMapBuffer();
}

// ---- Exports -------------------------------------------------------------------

// Every tile of the file in order, as one text to compare.
std::string TilesOf(const std::string& path) {
  std::string out;
  for (const QueryRow& row : QueryRows(path,
                                       "SELECT zoom_level, tile_column, tile_row, hex(tile_data) "
                                       "FROM tiles ORDER BY 1, 2, 3"))
    for (const std::string& cell : row) out += cell + " ";
  return out;
}

std::string Chosen;
int ChooseFake(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(Chosen));
  return 1;
}

// A tile export around Vaduz into <folder>Vaduz/Vaduz.mbtiles, resume file
// beside the project <folder>map.prj.
void ExportVaduz(const std::string& folder, bool resume, int pieceSize = 1024) {
  SetLiechtensteinMap(800, 600, 1);
  MapStyle.areaWest = 9.47;  // two pieces across
  MapStyle.areaEast = 9.60;
  MapStyle.areaNorth = 47.16;
  MapStyle.areaSouth = 47.12;
  MapStyle.mapMode = 2;
  MapStyle.tileSize = 256;
  MapStyle.zoomLevel = 14;
  ExportPieceSizeOverride = pieceSize;
  AppSettings.tilesAsMbtiles = 1;
  AppSettings.tileFormat = 1;
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "map.prj"));
  U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(folder));
  SetUserAppDataFolder(MakeScratchFolder("failure-user"));
  Chosen = folder + "Vaduz.mbtiles";
  ChooseFileSeam = ChooseFake;
  MbtilesUpdateMode = resume ? 1 : 0;
  if (resume) LoadExportResumeFile();
  ExportMap();
  ChooseFileSeam = DefaultChooseFile;
  ExportPieceSizeOverride = 0;
  MbtilesUpdateMode = 0;
  FreeMapBuffer();
  SetUserAppDataFolder("");
}

// A piece whose render fails ends the export with the message; the resume
// file names the pieces done, and resuming gives the tiles of an export
// that never failed, byte for byte.
TEST(RenderFailure, ExportStopsAtAFailedPieceAndResumesToTheSameTiles) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  const std::string whole = MakeScratchFolder("failure-export-whole");
  ExportVaduz(whole, false);
  const std::string expected = TilesOf(whole + "Vaduz/Vaduz.mbtiles");
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(RenderFailed, kRenderComplete);
  const int c = LongestClass();

  const std::string broken = MakeScratchFolder("failure-export-broken");
  MessageLog log;
  InjectFaults(FaultPoint::ClassRender, 1, 1, c);  // the class draws in the first piece, fails in a later one
  ExportVaduz(broken, false);
  InjectFaults(FaultPoint::ClassRender, 0, 0);
  EXPECT_EQ(RenderFailed, kRenderClassFailed) << "class " << c;
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], GetUiText(13));
  ASSERT_EQ(LoadExportResumeFile(), 1) << "the resume file was not kept";
  EXPECT_GE(ExportResume.piecesDone, 1);
  const std::string partial = TilesOf(broken + "Vaduz/Vaduz.mbtiles");
  EXPECT_LT(partial.size(), expected.size());
  EXPECT_NE(partial.rfind("0 0 0 ", 0), 0u) << "lower levels of a failed export";

  ExportVaduz(broken, true);
  EXPECT_EQ(RenderFailed, kRenderComplete);
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(LoadExportResumeFile(), 0) << "a finished export left its resume file";
  EXPECT_TRUE(TilesOf(broken + "Vaduz/Vaduz.mbtiles") == expected);
}

// ---- Child processes ----------------------------------------------------------
// A test that needs a limit or a fault the test program must not keep runs
// its own body once more in a child (child_run.h); the child takes its
// settings from the environment and writes its outcome to
// TV_RENDER_FAILURE_OUT.

const char* ChildSetting(const char* name) { return std::getenv(name); }
std::string OutcomeFile() {
  const char* path = ChildSetting("TV_RENDER_FAILURE_OUT");
  return path ? path : "";
}

// The address-space limit TV_RENDER_FAILURE_LIMIT (megabytes; 0 or unset:
// none) first, then everything else, as the program does.
::testing::AssertionResult SetUpUnderLimit() {
  const char* megabytes = ChildSetting("TV_RENDER_FAILURE_LIMIT");
  const rlim_t limit = rlim_t(megabytes ? std::atoll(megabytes) : 0) << 20;
  rlimit as{limit, limit};
  if (limit && setrlimit(RLIMIT_AS, &as) != 0) return ::testing::AssertionFailure() << "no limit";
  FitReservationsToAddressLimit();
  StartParallelLoopThreads();
  std::string why;
  if (!SetUpRenderEnvironment(&why)) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// What a child's render came to: "map <hash>", or "failed <reason> <1 when
// only text 13 was shown and no map left>".
void WriteOutcome(std::ostream& out, uint8_t r, const uint8_t* pixels, size_t size) {
  if (r == 1 && RenderFailed == kRenderComplete)
    out << "map " << Fnv1a(pixels, size) << "\n";
  else
    out << "failed " << RenderFailed << " "
        << (Messages.size() == 1 && Messages[0] == GetUiText(13) && AllZero(pixels, size))
        << "\n";
}

constexpr int kLimitedSize = 2048;

// The child of UnderAddressLimits.
void RenderUnderLimitInChild() {
  MessageLog log;
  ASSERT_TRUE(SetUpUnderLimit());
  // By hand, other sizes: TV_RENDER_FAILURE_SIZE=4096.
  const char* size = ChildSetting("TV_RENDER_FAILURE_SIZE");
  const int side = size ? std::atoi(size) : kLimitedSize;
  SetLiechtensteinMap(side, side, 1);
  if (AllocateMapBuffer() != 0) {
    std::ofstream(OutcomeFile()) << "nobuffer\n";
    return;
  }
  RenderCancelled = 0;
  const uint8_t r = RenderMap(1, 0, 0);
  // The map is read in place: a copy may not fit under the limit.
  std::ofstream out(OutcomeFile());
  WriteOutcome(out, r, MapImage, size_t(side) * size_t(side) * 4);
  FreeMapBuffer();
}

// By hand: TV_TEST_CHILD=1 TV_RENDER_FAILURE_LIMIT=600 TV_RENDER_FAILURE_OUT=/tmp/o.txt
// render_failure_test --gtest_filter=RenderFailure.UnderAddressLimits
TEST(RenderFailure, UnderAddressLimits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own mappings fail first under an address space limit";
#endif
  if (InTestChild()) {
    RenderUnderLimitInChild();
    return;
  }
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(kLimitedSize, kLimitedSize, 1);
  uint8_t r = 0;
  const std::vector<uint8_t> whole = RenderLiveMap(&r);
  ASSERT_EQ(r, 1);
  FreeMapBuffer();
  const std::string expected = "map " + std::to_string(Fnv1a(whole));
  const std::string out = MakeScratchFolder("render-limit") + "outcome.txt";
  // Megabytes of address space, and whether the whole map must come out
  // (1 GB is enough for a map of this size; below it, it may fail).
  struct Case {
    int megabytes;
    bool mustRender;
  };
  for (const Case& c : {Case{500, false}, Case{600, false}, Case{1024, true}}) {
    std::remove(out.c_str());
    std::string output;
    const int status = RunTestInChild(
        &output, {"TV_RENDER_FAILURE_LIMIT=" + std::to_string(c.megabytes), "TV_RENDER_FAILURE_OUT=" + out});
    const std::string outcome = ReadText(out);
    // The process never ends by itself (OpenMP without threads, an uncaught
    // allocation failure): it returns with the map or with the reason.
    EXPECT_EQ(status, 0) << c.megabytes << " MB: " << outcome << "\n" << output;
    if (c.mustRender || outcome.rfind("map ", 0) == 0)
      EXPECT_EQ(outcome, expected) << c.megabytes << " MB";
    else if (outcome != "nobuffer")  // AllocateMapBuffer has said so itself
      // Short of memory, the map library may report it as any error: the
      // render fails with the text all the same.
      EXPECT_TRUE(outcome.rfind("failed ", 0) == 0 && outcome != "failed 0 1" &&
                  outcome.substr(outcome.size() - 2) == " 1")
          << c.megabytes << " MB: " << outcome;
  }
}

// No worker thread can be started: the render fails at once instead of
// waiting for workers that never come; with one that could, the map is
// whole.
TEST(RenderFailure, WorkersThatCannotStart) {
  if (InTestChild()) {
    InjectFaults(FaultPoint::WorkerStart, 0, 2 * kRenderWorkerCount);  // at start-up and the render's retry
    MessageLog log;
    std::string why;
    ASSERT_TRUE(SetUpRenderEnvironment(&why)) << why;
    SetLiechtensteinMap(256, 256, 1);
    uint8_t r = 0;
    std::vector<uint8_t> pixels = RenderLiveMap(&r);
    std::ofstream out(OutcomeFile());
    out << int(r) << " " << RenderFailed << " " << Messages.size() << " " << AllZero(pixels);
    // All but one start now.
    InjectFaults(FaultPoint::WorkerStart, 0, kRenderWorkerCount - 1);
    pixels = RenderLiveMap(&r);
    out << " " << int(r) << " " << RenderFailed << " " << Fnv1a(pixels) << "\n";
    FreeMapBuffer();
    return;
  }
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(256, 256, 1);
  uint8_t r = 0;
  const std::vector<uint8_t> whole = RenderLiveMap(&r);
  ASSERT_EQ(r, 1);
  FreeMapBuffer();
  const std::string out = MakeScratchFolder("render-nostart") + "outcome.txt";
  std::string output;
  ASSERT_EQ(RunTestInChild(&output, {"TV_RENDER_FAILURE_OUT=" + out}), 0) << output;
  EXPECT_EQ(ReadText(out), "0 " + std::to_string(kRenderNoWorkers) + " 1 1 1 0 " +
                               std::to_string(Fnv1a(whole)));
}

// ---- Under a thread limit -------------------------------------------------------

// The tasks (processes and threads) of the user now: what RLIMIT_NPROC
// counts against the limit.
long TasksOfUser(uid_t uid) {
  long tasks = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
    long realUid = -1, threads = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) == 0) realUid = std::atol(line.c_str() + 4);
      if (line.rfind("Threads:", 0) == 0) threads = std::atol(line.c_str() + 8);
    }
    if (realUid == long(uid)) tasks += threads;
  }
  closedir(proc);
  return tasks;
}

// The child of ThreadLimitsNeverEndTheProcess: two renders of different
// sizes (their workers' teams differ) under the limit it was started with.
void RenderUnderThreadLimitInChild() {
  MessageLog log;
  StartParallelLoopThreads();
  std::string why;
  ASSERT_TRUE(SetUpRenderEnvironment(&why)) << why;
  std::ofstream out(OutcomeFile());
  for (const int side : {4096, 2048}) {
    SetLiechtensteinMap(side, side, 1);
    Messages.clear();
    if (AllocateMapBuffer() != 0) {
      out << "nobuffer\n";
      continue;
    }
    RenderCancelled = 0;
    const uint8_t r = RenderMap(1, 0, 0);
    WriteOutcome(out, r, MapImage, size_t(side) * size_t(side) * 4);
    FreeMapBuffer();
  }
}

// Threads the system refuses (the user's process limit) never end the
// process, in our code or in the OpenMP runtime, which ends it when it
// cannot start a thread a team asks for: under any limit the renders give
// the map or say why. The limit does not hold for root: the child runs as
// nobody then.
// By hand: ulimit -u 20; TV_TEST_CHILD=1 TV_RENDER_FAILURE_OUT=/tmp/o.txt
// render_failure_test --gtest_filter=RenderFailure.ThreadLimitsNeverEndTheProcess
TEST(RenderFailure, ThreadLimitsNeverEndTheProcess) {
  if (InTestChild()) {
    RenderUnderThreadLimitInChild();
    return;
  }
  TV_REQUIRE_RENDER_ENVIRONMENT();
  ChildIdentity identity{getuid(), getgid(), 0};
  if (getuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody to run the child as (a limit binds no root)";
    identity.uid = nobody->pw_uid;
    identity.gid = nobody->pw_gid;
  }
  // The child makes its own scratch folders and writes its outcome; as
  // another user it needs the scratch folders opened to it.
  const std::string folder = MakeScratchFolder("render-threads");
  if (identity.uid != getuid()) {
    const std::string scratch = std::string(TV_BUILD_DIR) + "/test-scratch";
    ASSERT_EQ(chmod(scratch.c_str(), 01777), 0) << scratch;
    ASSERT_EQ(chown(folder.c_str(), identity.uid, identity.gid), 0) << folder;
  }
  const std::string out = folder + "outcome.txt";

  std::vector<std::string> expected;
  for (const int side : {4096, 2048}) {
    SetLiechtensteinMap(side, side, 1);
    uint8_t r = 0;
    const std::vector<uint8_t> whole = RenderLiveMap(&r);
    ASSERT_EQ(r, 1);
    expected.push_back("map " + std::to_string(Fnv1a(whole)));
  }
  FreeMapBuffer();
  // Tasks beyond those the user runs already: a few; around what the loop
  // threads, the workers and the compositor's team take unlimited (two a
  // core and the fifteen workers), where the workers' teams find the last
  // few; and more than the renders take.
  const int cores = UsableCoreCount();
  std::vector<int> limits = {4, 2 * cores + 40};
  for (int more = 2 * cores + 6; more <= 2 * cores + 16; ++more) limits.push_back(more);
  for (const int more : limits) {
    const long running = TasksOfUser(identity.uid);
    ASSERT_GE(running, 0);
    identity.tasks = rlim_t(running + more);
    std::remove(out.c_str());
    std::string output;
    const int status = RunTestInChild(&output, {"TV_RENDER_FAILURE_OUT=" + out}, &identity);
    if (status == 126) GTEST_SKIP() << "the child could not take the user or the limit";
    ASSERT_EQ(status, 0) << more << " tasks more: the process did not come back\n" << output;
    std::ifstream in(out);
    int k = 0;
    for (std::string line; std::getline(in, line); ++k) {
      SCOPED_TRACE(std::to_string(more) + " tasks more, render " + std::to_string(k));
      ASSERT_LT(k, 2);
      // A render under the limit gives the map, or says why it could not.
      if (line.rfind("map ", 0) == 0) EXPECT_EQ(line, expected[size_t(k)]);
      else EXPECT_TRUE(line == "nobuffer" || (line.rfind("failed ", 0) == 0 && line != "failed 0 1" &&
                                              line.substr(line.size() - 2) == " 1"))
          << line << "\n" << output;
    }
    EXPECT_EQ(k, 2) << more << " tasks more: the child did not report both renders\n" << output;
  }
}

// ---- An export under an address-space limit ---------------------------------------

// A field of /proc/self/status in kB ("VmSize:", "VmPeak:"); -1 without it.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  const size_t n = std::strlen(field);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
  return -1;
}

// After the first piece is stored the export reports its progress: from
// then on the process may take no more address space than it holds, so the
// next piece's render runs out of it.
bool Squeezed = false;
int SqueezeAfterFirstPiece(int bar, float, const char*, int poll) {
  if (bar == 0 && poll == 1 && !Squeezed) {
    Squeezed = true;
    const rlim_t now = rlim_t(StatusKb("VmSize:")) << 10;
    rlimit as{now, now};
    setrlimit(RLIMIT_AS, &as);
  }
  return 0;
}

// The child: an export under the limit into TV_RENDER_FAILURE_OUT's folder,
// squeezed after its first piece with TV_RENDER_FAILURE_SQUEEZE. It writes
// what the user was told, "<messages> <1 when each was text 13>", and the
// most address space it took ("<VmPeak kB>").
void ExportUnderLimitInChild() {
  MessageLog log;
  ASSERT_TRUE(SetUpUnderLimit());
  const std::string out = OutcomeFile();
  const std::string folder = out.substr(0, out.rfind('/') + 1);
  if (ChildSetting("TV_RENDER_FAILURE_SQUEEZE")) UpdateDualProgressSeam = SqueezeAfterFirstPiece;
  // By hand, other piece sizes: TV_RENDER_FAILURE_PIECE=8192.
  const char* piece = ChildSetting("TV_RENDER_FAILURE_PIECE");
  ExportVaduz(folder, false, piece ? std::atoi(piece) : 1024);
  UpdateDualProgressSeam = DefaultUpdateDualProgress;
  bool allText13 = true;
  for (const std::u16string& m : Messages) allText13 = allText13 && m == GetUiText(13);
  std::ofstream(out) << Messages.size() << " " << allText13 << " " << StatusKb("VmPeak:") << "\n";
}

// The lowest tile level in an MBTiles file; -1 without tiles.
int LowestLevel(const std::string& path) {
  const std::string level = QueryText(path, "SELECT min(zoom_level) FROM tiles");
  return level.empty() ? -1 : std::atoi(level.c_str());
}

// The resume file of the project <folder>map.prj: the pieces it names as
// done, -1 without one.
int ResumePiecesDone(const std::string& folder) {
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "map.prj"));
  return LoadExportResumeFile() == 1 ? ExportResume.piecesDone : -1;
}

// An export under a limit it cannot keep to stops the way the user can see
// and mend: one message, text 13; no lower tile levels (the pyramid is not
// finished, nothing announces it as done); a resume file that names only the
// pieces stored; resumed without the limit (or, when no piece was stored,
// exported again), the tiles of an undisturbed export. A first run under a
// generous limit measures what the export takes (its peak varies by a tenth
// from run to run); three quarters of that must be too little, wherever the
// export then runs out (here in its first piece). Squeezed after its first
// piece, the export runs out in its second.
// By hand: TV_TEST_CHILD=1 TV_RENDER_FAILURE_LIMIT=600 TV_RENDER_FAILURE_OUT=/tmp/x/o.txt
// [TV_RENDER_FAILURE_SQUEEZE=1] render_failure_test --gtest_filter=RenderFailure.ExportUnderAddressLimits
TEST(RenderFailure, ExportUnderAddressLimits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own mappings fail first under an address space limit";
#endif
  if (InTestChild()) {
    ExportUnderLimitInChild();
    return;
  }
  TV_REQUIRE_RENDER_ENVIRONMENT();
  const std::string whole = MakeScratchFolder("failure-limit-whole");
  ExportVaduz(whole, false);
  const std::string expected = TilesOf(whole + "Vaduz/Vaduz.mbtiles");
  ASSERT_FALSE(expected.empty());
  constexpr int kPieces = 2;  // ExportVaduz: two pieces across

  // Runs the export in a child under `megabytes`; its outcome line.
  auto exportInChild = [](const std::string& name, long megabytes, bool squeeze,
                          int pieceSize = 0) {
    const std::string folder = MakeScratchFolder("failure-limit-" + name);
    std::vector<std::string> env = {"TV_RENDER_FAILURE_LIMIT=" + std::to_string(megabytes),
                                    "TV_RENDER_FAILURE_OUT=" + folder + "outcome.txt"};
    if (squeeze) env.push_back("TV_RENDER_FAILURE_SQUEEZE=1");
    if (pieceSize) env.push_back("TV_RENDER_FAILURE_PIECE=" + std::to_string(pieceSize));
    std::string output;
    const int status = RunTestInChild(&output, env);
    EXPECT_EQ(status, 0) << name << ": the export did not come back from the limit\n" << output;
    return std::make_pair(folder, ReadText(folder + "outcome.txt"));
  };

  // 1 GB (one heap arena, as below 512 MB): whole, and how much it took.
  const auto [generous, told] = exportInChild("generous", 1023, false);
  long messages = -1, text13 = -1, peakKb = -1;
  std::istringstream(told) >> messages >> text13 >> peakKb;
  ASSERT_EQ(messages, 0) << "1023 MB: " << told;
  EXPECT_TRUE(TilesOf(generous + "Vaduz/Vaduz.mbtiles") == expected);
  EXPECT_EQ(ResumePiecesDone(generous), -1) << "a finished export left its resume file";
  ASSERT_GT(peakKb, 0);

  struct Case {
    const char* name;
    long megabytes;
    bool squeeze;
    int piecesStored;  // -1: where the limit strikes is the machine's
  };
  const Case cases[] = {
      {"three-quarters", peakKb * 3 / 4 / 1024, false, -1},
      {"squeezed-after-the-first-piece", 1023, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.megabytes) + " MB of the " +
                 std::to_string(peakKb / 1024) + " MB the export took");
    const auto [folder, outcome] = exportInChild(c.name, c.megabytes, c.squeeze);
    ASSERT_EQ(outcome.rfind("1 1 ", 0), 0u)
        << "the export was to stop with text 13 alone (messages, all text 13, VmPeak): " << outcome;
    const std::string file = folder + "Vaduz/Vaduz.mbtiles";
    const int lowest = LowestLevel(file);
    EXPECT_TRUE(lowest == -1 || lowest == 14) << "a stopped export has level " << lowest;
    const int done = ResumePiecesDone(folder);
    if (c.piecesStored >= 0) {
      EXPECT_EQ(done, c.piecesStored) << "the resume file names the pieces stored";
      EXPECT_EQ(lowest, 14) << "the first piece's tiles are kept";
    } else {
      EXPECT_LT(done, kPieces) << "a resume file of an export that stopped names every piece";
    }
    ExportVaduz(folder, done >= 0);
    EXPECT_TRUE(TilesOf(file) == expected) << "resumed, the tiles differ from an undisturbed export";
    EXPECT_EQ(ResumePiecesDone(folder), -1) << "the finished export left its resume file";
  }

  // 8192-pixel pieces under 2.5 GB, well above what they take: a class is
  // drawn when the limit leaves room for what drawing it takes, not for
  // images the library never makes. The tiles are those without a limit.
  const std::string large = MakeScratchFolder("failure-limit-large-whole");
  ExportVaduz(large, false, 8192);
  const auto [limited, outcome] = exportInChild("large", 2500, false, 8192);
  EXPECT_EQ(outcome.rfind("0 ", 0), 0u) << "8192-pixel pieces under 2.5 GB (messages, all text 13, "
                                           "VmPeak): " << outcome;
  EXPECT_TRUE(TilesOf(limited + "Vaduz/Vaduz.mbtiles") == TilesOf(large + "Vaduz/Vaduz.mbtiles"));
  EXPECT_EQ(ResumePiecesDone(limited), -1) << "the export of 8192-pixel pieces did not finish";
}

}  // namespace
