// The scheduler's rules with the real workers on small maps: how many classes
// render at once (eleven at most, no more than the cores), the land-use
// classes skipped once the land layer comes out empty, the waterways class
// rendered even when switched off, and the ocean composited from its tile
// database instead of a worker.
#include <gtest/gtest.h>
#include <omp.h>
#include <sched.h>
#include <sqlite3.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <set>

#include "render/look/background_tiles.h"
#include "render/render_seams.h"
#include "render_test_support.h"
#include "render/tile_fixture.h"
#include "render/pipeline/render_worker.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

// Seen at the start of every pass: the most workers rendering at once and
// the classes the workers held.
int gMostBusy = 0;
std::set<int> gHeldClasses;
int WatchWorkers() {
  int busy = 0;
  for (RenderWorker* w : RenderWorkers) {
    if (!w) continue;
    if (w->busy.load()) ++busy;
    if (w->busy.load() || (w->done.load() && !w->composited.load()))
      gHeldClasses.insert(w->assignedClass.load());
  }
  gMostBusy = std::max(gMostBusy, busy);
  return 0;
}

size_t CountNear(const std::vector<uint8_t>& image, uint32_t argb, int tolerance) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < image.size(); i += 4) {
    const int dr = image[i] - int(argb >> 16 & 255), dg = image[i + 1] - int(argb >> 8 & 255),
              db = image[i + 2] - int(argb & 255);
    n += image[i + 3] == 255 && std::abs(dr) <= tolerance && std::abs(dg) <= tolerance &&
         std::abs(db) <= tolerance;
  }
  return n;
}

void SetMidAtlantic(int edge) {
  SetLiechtensteinMap(edge, edge, 0);
  MapStyle.areaWest = -40;  // no region has data here
  MapStyle.areaEast = -39;
  MapStyle.areaNorth = 31;
  MapStyle.areaSouth = 30;
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMostBusy = 0;
    gHeldClasses.clear();
    PollRenderCancelSeam = WatchWorkers;
  }
  void TearDown() override {
    PollRenderCancelSeam = DefaultPollRenderCancel;
    RenderWorkerSlots = kRenderWorkerCount;
    RenderCancelled = 0;
  }
};

// Cores this process may run on.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// At most eleven classes render at once, and in the top edition no more than
// the process has cores.
TEST_F(SchedulerTest, AtMostElevenClassesRenderAtOnce) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(768, 768, 0);
  ASSERT_FALSE(RenderLiveMap().empty());
  EXPECT_EQ(NextLayerToComposite, 123);
  const int most = kRenderWorkerCount > 1 ? std::min(11, UsableCores()) : 1;
  EXPECT_LE(gMostBusy, most);
  // Dozens of visible classes: several run together where cores allow.
  if (most > 1) EXPECT_GE(gMostBusy, 2);
  // Only visible classes reach a worker: 1 and 79 never in the full view.
  EXPECT_EQ(gHeldClasses.count(1), 0u);
  EXPECT_EQ(gHeldClasses.count(79), 0u);
  EXPECT_EQ(gHeldClasses.count(75), 1u) << "forest";
}

// Seen at every pass: the most classes workers held at once (rendering, or
// finished and not yet composited), and the most layer buffers they had.
int gMostHeld = 0, gMostBuffers = 0;
int WatchHeldClasses() {
  int held = 0, buffers = 0;
  for (RenderWorker* w : RenderWorkers) {
    if (w && (w->busy.load() || (w->done.load() && !w->composited.load()))) ++held;
    if (w && w->layerBuffer.pixels) ++buffers;
  }
  gMostHeld = std::max(gMostHeld, held);
  gMostBuffers = std::max(gMostBuffers, buffers);
  return 0;
}

// On one core the classes go one at a time, each handed out once the last
// one is composited (so one buffer serves them all), and the picture is the
// same as with every core.
TEST_F(SchedulerTest, OneCoreTakesOneClassAtATime) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(384, 384, 1);
  const std::vector<uint8_t> everyCore = RenderLiveMap();
  ASSERT_FALSE(everyCore.empty());
  cpu_set_t saved, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  gMostHeld = gMostBuffers = 0;
  PollRenderCancelSeam = WatchHeldClasses;
  const std::vector<uint8_t> oneCore = RenderLiveMap();
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(gMostHeld, 1);
  EXPECT_EQ(gMostBuffers, 1);
  EXPECT_TRUE(oneCore == everyCore) << "the same picture on one core";
}

// The cores the process may use are read at every render, not only at
// start: narrowed to two while running, the process renders as on a
// two-core machine (at most two classes at once, the compositor's loops and
// teams no wider), and widened again it has every core back.
TEST_F(SchedulerTest, RendersWithTheCoresTheProcessMayUseNow) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  if (UsableCores() < 3) GTEST_SKIP() << "needs three cores to narrow the process to two";
  SetLiechtensteinMap(768, 768, 0);
  const std::vector<uint8_t> everyCore = RenderLiveMap();
  ASSERT_FALSE(everyCore.empty());
  cpu_set_t saved, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  CPU_ZERO(&two);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++n;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  gMostBusy = 0;
  const std::vector<uint8_t> twoCores = RenderLiveMap();
  const size_t loopsOnTwo =
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  const int teamOnTwo = omp_get_max_threads();
  sched_setaffinity(0, sizeof saved, &saved);
  const int busyOnTwo = gMostBusy;
  EXPECT_TRUE(twoCores == everyCore) << "the same picture on two cores";
  if (kRenderWorkerCount > 1) {
    EXPECT_LE(busyOnTwo, 2);
    EXPECT_LE(loopsOnTwo, 2u);
    EXPECT_LE(teamOnTwo, 2);
  }
  ASSERT_FALSE(RenderLiveMap().empty());
  if (kRenderWorkerCount > 1)
    EXPECT_GE(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism),
              3u) << "the loops have every core again";
}

// Over open sea the land layer is empty: the land-use classes are skipped and
// the flag says so; the next render starts afresh and shows its forests.
// (Without the coverage grid every installed region counts everywhere, so
// the North Sea gets the classes of the Liechtenstein data.)
TEST_F(SchedulerTest, EmptyLandSkipsLandUseUntilTheNextRender) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
  SetLiechtensteinMap(128, 128, 0);
  MapStyle.areaWest = 3.0;
  MapStyle.areaEast = 3.5;
  MapStyle.areaNorth = 54.5;
  MapStyle.areaSouth = 54.0;
  const std::vector<uint8_t> sea = RenderLiveMap();
  LoadRegionCoverageGrid(DatabaseFolder + "sqliteArea.bin");
  ASSERT_FALSE(sea.empty());
  EXPECT_EQ(gHeldClasses.count(2), 1u) << "the land layer was rendered";
  EXPECT_EQ(LayerSkipFlag, 1);

  SetLiechtensteinMap(256, 256, 0);
  const std::vector<uint8_t> image = RenderLiveMap();
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(LayerSkipFlag, 0);
  EXPECT_GT(CountNear(image, MapStyle.forestColor, 12), image.size() / 4 / 20);
}

// The waterways class closes the map with the water colour even when water is
// switched off, unless transparency or an ocean style is chosen.
TEST_F(SchedulerTest, WaterwaysClassIsAlwaysRenderedWithoutTransparency) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  struct Case {
    uint8_t transparentAreas;
    bool forced;
  } const cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.transparentAreas));
    gHeldClasses.clear();
    SetMidAtlantic(128);
    MapStyle.layerSwitches[0] = 0;  // water off: 80 to 82 not visible
    MapStyle.transparentAreas = c.transparentAreas;
    const std::vector<uint8_t> image = RenderLiveMap();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(NextLayerToComposite, 123);
    EXPECT_EQ(gHeldClasses.count(80), 0u);
    // (A forced class 82 may be rendered and composited between two looks.)
    if (!c.forced) EXPECT_EQ(gHeldClasses.count(82), 0u);
    const size_t water = CountNear(image, MapStyle.waterColor, 2);
    if (c.forced)
      EXPECT_EQ(water, image.size() / 4);
    else
      EXPECT_EQ(water, 0u);
  }
}

// With an ocean style the sea comes from the ocean tile database (class 83 is
// never handed to a worker, and the waterways class is not forced); without
// the database class 83 is passed and the sea stays open.
TEST_F(SchedulerTest, OceanStyleTakesTheSeaFromItsTileDatabase) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  const std::string savedFolder = DatabaseFolder;
  const std::string folder = MakeScratchFolder("scheduler-ocean");
  ASSERT_TRUE(MakeFolders(folder + "bluemarble"));
  DatabaseFolder = folder;

  // Without the database.
  SetMidAtlantic(128);
  MapStyle.oceanStyle = 1;
  std::vector<uint8_t> open = RenderLiveMap();
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(NextLayerToComposite, 123);
  EXPECT_EQ(gHeldClasses.count(83), 0u);
  EXPECT_EQ(gHeldClasses.count(82), 0u);
  EXPECT_EQ(CountNear(open, MapStyle.waterColor, 2), 0u);

  // With one: every tile of levels 0 to 6 over the area is a flat green.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "bluemarble/ocean_wgs84.mbtiles").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                         "tile_row INTEGER, tile_data BLOB);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::vector<uint8_t> green(512 * 512 * 3);
  for (size_t i = 0; i < green.size(); i += 3) green[i] = 20, green[i + 1] = 180, green[i + 2] = 40;
  const std::vector<uint8_t> tile = EncodePngRgb(green.data(), 512, 512);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insert, nullptr),
            SQLITE_OK);
  for (int zoom = 0; zoom <= 6; ++zoom) {
    if (SetUpBackgroundGrid(zoom, -41, 32, -38, 29) != 0) continue;
    const BackgroundGrid g = BackgroundTileGrid;
    for (int c = g.column0; c < g.column1; ++c)
      for (int r = g.row0; r < g.row1; ++r) {
        int column = 0, row = 0;
        BackgroundTileAddress(c, r, &column, &row);
        sqlite3_bind_int(insert, 1, zoom);
        sqlite3_bind_int(insert, 2, column);
        sqlite3_bind_int(insert, 3, row);
        sqlite3_bind_blob(insert, 4, tile.data(), int(tile.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
      }
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);

  gHeldClasses.clear();
  SetMidAtlantic(128);
  MapStyle.oceanStyle = 1;
  const std::vector<uint8_t> sea = RenderLiveMap();
  DatabaseFolder = savedFolder;
  ASSERT_FALSE(sea.empty());
  SaveTestPng("scheduler_ocean_from_tiles", sea.data(), 128, 128);
  EXPECT_EQ(NextLayerToComposite, 123);
  EXPECT_EQ(gHeldClasses.count(83), 0u);
  EXPECT_GT(CountNear(sea, 0xFF14B428, 6), sea.size() / 4 * 9 / 10);
}

}  // namespace
