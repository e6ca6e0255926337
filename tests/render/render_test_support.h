// Shared set-up of the end-to-end render tests: a data folder built from the
// real Liechtenstein extract, the registry file naming it, the map library
// with fonts, and the render workers (started once per test program).
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/pipeline/render_worker.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

// Mapnik's sqlite input takes an R-tree without rows for a missing one and
// then writes (and removes) "<db>.index" beside the database at every load;
// renders running at once (the workers, and ctest's parallel programs)
// collide on that file and lose whole classes. Until the data builder gives
// empty tables a usable index, the tests' folder gets one row per empty
// R-tree that matches no feature and lies outside every map.
inline void FillEmptyRtrees(const std::string& worldFolder) {
  DIR* dir = opendir(worldFolder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 8 || name.compare(name.size() - 7, 7, ".sqlite") != 0) continue;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((worldFolder + name).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
      std::vector<std::string> rtrees;
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db,
                             "SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE "
                             "'%VIRTUAL TABLE%rtree%'",
                             -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
          rtrees.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      sqlite3_finalize(st);
      for (const std::string& t : rtrees) {
        const std::string fill = "INSERT INTO \"" + t +
                                 "\" SELECT -1, -1e9, -1e9, -1e9, -1e9 WHERE NOT EXISTS "
                                 "(SELECT 1 FROM \"" + t + "\")";
        sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
      }
    }
    sqlite3_close(db);
  }
  closedir(dir);
}

// The data folder (trailing '/'): built once per build folder by the data
// builder from the Liechtenstein extract (a few seconds; the set-up's own
// folder may hold a demo town instead). Empty when that is not possible.
inline std::string RenderDataFolder(std::string* why) {
  static std::string folder;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string tool = std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder";
    // Its own folder: the empty R-trees are filled in place below.
    const std::string out = SharedDataFolder().empty() ? std::string() : CachedTestDataFolder(
        "render-liechtenstein",
        {"--input", SharedDataFolder() + "/osm/liechtenstein-2013-08-03.osm.pbf", "--world",
         SharedDataFolder() + "/world"},
        &reason);
    if (SharedDataFolder().empty()) reason = "../shared/data is absent";
    if (!out.empty()) {
      // Kept inside the data folder, so that a folder built anew starts over.
      const int lock = open((out + "extras.lock").c_str(), O_CREAT | O_RDWR, 0600);
      if (lock >= 0) flock(lock, LOCK_EX);
      if (!Exists(out + "rtrees-filled")) {
        FillEmptyRtrees(out + "world/");
        if (FILE* f = std::fopen((out + "rtrees-filled").c_str(), "wb")) std::fclose(f);
      }
      if (!Exists(out + "sqliteArea.bin")) {
        const std::string grid = MakeScratchFolder("render-grid") + "sqliteArea.bin";
        if (RunProgramAndWait(tool, {"grid", out, grid}) == 0)
          std::rename(grid.c_str(), (out + "sqliteArea.bin").c_str());
      }
      if (lock >= 0) close(lock);  // also releases the lock
      folder = out;
    }
  }
  if (why) *why = reason;
  return folder;
}

// Process-wide set-up; true when rendering can be tested.
inline bool SetUpRenderEnvironment(std::string* why) {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  static std::string reason;
  if (state == 0) {
    state = -1;
    // A private temp folder per test program: several programs render at
    // once and each worker rewrites its "osmdef_<n>.xml".
    const std::string temp = MakeScratchFolder("render-tmp");
    setenv("TMPDIR", temp.c_str(), 1);
    const std::string data = RenderDataFolder(&reason);
    if (!data.empty()) {
      const std::string registry = MakeScratchFolder("render-registry") + "registry.ini";
      FILE* f = std::fopen(registry.c_str(), "wb");
      if (f) {
        std::fprintf(f, "[SOFTWARE\\Quennark\\Tervisol\\DataBase]\nDATABASEDIR=%s\n", data.c_str());
        std::fclose(f);
      }
      SetRegistryFilePath(registry);
      DatabaseFolder = data;
      const std::string grid = data + "sqliteArea.bin";
      LoadRegionCoverageGrid(grid);  // missing: every region everywhere
      DetectRegionDatabases();
      const std::string fonts = std::string(TV_BUILD_DIR) + "/program/lib/mapnik/fonts";
      const std::string fontFolder =
          Exists(fonts + "/DejaVuSans.ttf") ? fonts : "/usr/share/fonts/truetype/dejavu";
      if (init_map(ProgramFolder().c_str()) != 0 || init_fonts(ToUtf16(fontFolder).c_str()) != 0) {
        reason = "the map library did not start";
      } else {
        StartRenderWorkers();
        state = 1;
      }
    }
  }
  if (why) *why = reason;
  return state == 1;
}

#define TV_REQUIRE_RENDER_ENVIRONMENT()                                  \
  do {                                                                   \
    TV_REQUIRE_SHARED_DATA();                                            \
    std::string why_;                                                    \
    if (!SetUpRenderEnvironment(&why_)) GTEST_SKIP() << why_;            \
  } while (0)

// Points the process and every idle worker at a data folder and its coverage
// grid (`demo`: the demo town's grid, which takes the coverage
// post-processing). A worker reads its folder when its thread starts: once it
// has answered a skip request it is past that point, and idle, so its
// record's folder may be set.
inline void PointWorkersAtData(const std::string& folder, const std::string& grid, bool demo) {
  for (RenderWorker* worker : RenderWorkers) {
    if (!worker) continue;
    worker->busy.store(1);
    SendWorkerRequest(worker, WorkerRequest(kRequestSkip, 0));
  }
  WaitForIdleRenderWorkers();
  for (RenderWorker* worker : RenderWorkers)
    if (worker) worker->done.store(0);
  DatabaseFolder = folder;
  LoadRegionCoverageGrid(grid);
  if (demo) ApplyCoveragePostProcessing();
  DetectRegionDatabases();
  for (RenderWorker* worker : RenderWorkers)
    if (worker) worker->databaseFolder = folder;
}

// Points the process and every worker at the demo town's data folder (the
// set-up's) or at Liechtenstein's; false with `why` when it is missing.
inline bool UseRenderData(bool demo, std::string* why) {
  if (!SetUpRenderEnvironment(why)) return false;
  std::string folder, grid;
  if (!demo) {
    folder = RenderDataFolder(why);
    if (folder.empty()) return false;
    grid = folder + "sqliteArea.bin";
  } else {
    folder = std::string(TV_BUILD_DIR) + "/data/";
    grid = std::string(TV_BUILD_DIR) + "/program/sqliteArea.bin";
    if (!Exists(folder + "world/europe_points_lite.sqlite") || !Exists(grid)) {
      *why = "no demo data: run scripts/prepare-folders.sh " + std::string(TV_BUILD_DIR);
      return false;
    }
  }
  PointWorkersAtData(folder, grid, demo);
  return true;
}

// Liechtenstein in the live record at a modest size, default style.
inline void SetLiechtensteinMap(int width, int height, int projection) {
  ResetMapStyleDefaults();
  MapStyle.areaWest = 9.47;
  MapStyle.areaEast = 9.64;
  MapStyle.areaNorth = 47.27;
  MapStyle.areaSouth = 47.05;
  MapStyle.imageWidth = width;
  MapStyle.imageHeight = height;
  MapStyle.projection = projection;
  MapStyle.mapMode = 0;
  ViewMode = 1;
  RenderCancelled = 0;
}

// Renders the live record into a fresh MapImage; returns a copy of it.
inline std::vector<uint8_t> RenderLiveMap(uint8_t* result = nullptr) {
  if (AllocateMapBuffer() != 0) return {};
  RenderCancelled = 0;
  uint8_t r = RenderMap(1, 0, 0);
  if (result) *result = r;
  return std::vector<uint8_t>(MapImage, MapImage + size_t(MapStyle.imageWidth) *
                                                       MapStyle.imageHeight * 4);
}

// The Preview's picture as shown (x, R, G, B bytes, over the checkerboard)
// as R, G, B, A.
inline std::vector<uint8_t> PreviewPictureAsRgba() {
  std::vector<uint8_t> rgba(size_t(PreviewWidth) * PreviewHeight * 4);
  for (size_t i = 0; i < size_t(PreviewWidth) * PreviewHeight; ++i) {
    rgba[i * 4] = PreviewImage[i * 4 + 1];
    rgba[i * 4 + 1] = PreviewImage[i * 4 + 2];
    rgba[i * 4 + 2] = PreviewImage[i * 4 + 3];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// Stops the workers at the end of the test program, before the map
// library's globals are destroyed.
class RenderWorkersEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    StopRenderWorkers();
    WaitRenderWorkersEnded(10000);
  }
};
