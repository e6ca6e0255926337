// What the benchmarks share: the Liechtenstein data folder built from the
// shared extract by the data builder (once, under the build folder), the
// Liechtenstein map area, the set-up of rendering and the median.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

// Whether a readable file (or folder) is at the path.
inline bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The render benches' data folder (build/bench-data/data, no slash at the
// end) with its coverage grid, built when missing, and a registry naming it;
// empty when the folder cannot be had.
inline std::string BenchDataFolderWithRegistry() {
  const std::string build = TV_BUILD_DIR;
  const std::string data = build + "/bench-data/data";
  const std::string tool = build + "/tools/tervisol-databuilder";
  const std::string shared = TV_SHARED_DATA;
  if (!Exists(data + "/world/europe_points_lite.sqlite")) {
    if (!Exists(tool) || !Exists(shared + "/osm/liechtenstein-2013-08-03.osm.pbf")) return {};
    MakeFolders(build + "/bench-data");
    if (RunProgramAndWait(tool, {"build", "--input", shared + "/osm/liechtenstein-2013-08-03.osm.pbf",
                                 "--output", data, "--world", shared + "/world"}) != 0)
      return {};
    RunProgramAndWait(tool, {"grid", data, build + "/bench-data/sqliteArea.bin"});
  }
  const std::string registry = build + "/bench-data/registry.ini";
  if (FILE* f = std::fopen(registry.c_str(), "wb")) {
    std::fprintf(f, "[SOFTWARE\\Quennark\\Tervisol\\DataBase]\nDATABASEDIR=%s/\n", data.c_str());
    std::fclose(f);
  }
  SetRegistryFilePath(registry);
  return data;
}

// A square map of Liechtenstein, rendered as one piece.
inline void SetLiechtensteinMap(int size, int projection) {
  ResetMapStyleDefaults();
  MapStyle.areaWest = 9.47;
  MapStyle.areaEast = 9.64;
  MapStyle.areaNorth = 47.27;
  MapStyle.areaSouth = 47.05;
  MapStyle.imageWidth = size;
  MapStyle.imageHeight = size;
  MapStyle.projection = projection;
  MapStyle.mapMode = 0;
  ViewMode = 1;
}

// What the render benches render with, once SetUpBenchRendering (or, for the
// map library alone, SetUpBenchMapLibrary) has run.
struct BenchRenderingSetUp {
  std::string data;     // the data folder, with '/' at the end
  std::string fonts;    // the font folder given to the map library
  std::string scratch;  // this process's temporary files (map definitions, exports)
  bool keepScratch = false;  // left in place at exit, for a look
};
inline BenchRenderingSetUp BenchRendering;

// The map library part of the set-up, once per process: TMPDIR in a folder
// of this process (build/bench-data/tmp-<process id>, removed at exit), so
// that benches running at once never share a map definition file, and the
// map library with the program's fonts (DejaVu where the build has none).
// False when the map library cannot be had.
inline bool SetUpBenchMapLibrary() {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  if (state) return state == 1;
  state = -1;
  const std::string build = TV_BUILD_DIR;
  BenchRendering.scratch = build + "/bench-data/tmp-" + std::to_string(getpid());
  MakeFolders(BenchRendering.scratch);
  setenv("TMPDIR", BenchRendering.scratch.c_str(), 1);
  std::atexit([] {
    if (BenchRendering.keepScratch) return;
    std::error_code ignored;
    std::filesystem::remove_all(BenchRendering.scratch, ignored);
  });
  const std::string fonts = build + "/program/lib/mapnik/fonts";
  BenchRendering.fonts =
      Exists(fonts + "/DejaVuSans.ttf") ? fonts : "/usr/share/fonts/truetype/dejavu";
  if (init_map(ProgramFolder().c_str()) != 0 ||
      init_fonts(ToUtf16(BenchRendering.fonts).c_str()) != 0)
    return false;
  state = 1;
  return true;
}

// Sets rendering up once per process: the Liechtenstein bench data (or, with
// `demoTown`, the set-up's demo town in build/data) with a registry naming it
// and its coverage grid; the map library (SetUpBenchMapLibrary) and the
// render workers. False when the data or the map library cannot be had, and
// for a call that asks for the other data than the first call did: the
// registry, data folder and coverage grid are the process's own, set up once.
inline bool SetUpBenchRendering(bool demoTown = false) {
  static int state = 0;  // 0 not tried, 1 ready, -1 failed
  static bool setUpForDemoTown = false;
  auto dataName = [](bool demo) { return demo ? "the demo town" : "the Liechtenstein bench data"; };
  if (state) {
    if (demoTown != setUpForDemoTown) {
      std::fprintf(stderr, "bench set-up: asked for %s, but this process is set up for %s\n",
                   dataName(demoTown), dataName(setUpForDemoTown));
      return false;
    }
    return state == 1;
  }
  state = -1;
  setUpForDemoTown = demoTown;
  const std::string build = TV_BUILD_DIR;
  std::string data, grid;
  if (demoTown) {
    data = build + "/data";
    grid = build + "/program/sqliteArea.bin";
    if (!Exists(data + "/databuilder.txt")) return false;
    const std::string registry = build + "/bench-data/demo-registry.ini";
    MakeFolders(build + "/bench-data");
    if (FILE* f = std::fopen(registry.c_str(), "wb")) {
      std::fprintf(f, "[SOFTWARE\\Quennark\\Tervisol\\DataBase]\nDATABASEDIR=%s/\n", data.c_str());
      std::fclose(f);
    }
    SetRegistryFilePath(registry);
  } else {
    data = BenchDataFolderWithRegistry();
    grid = build + "/bench-data/sqliteArea.bin";
    if (data.empty()) return false;
  }
  if (!SetUpBenchMapLibrary()) return false;
  BenchRendering.data = data + "/";
  DatabaseFolder = BenchRendering.data;
  LoadRegionCoverageGrid(grid);
  DetectRegionDatabases();
  StartRenderWorkers();
  state = 1;
  return true;
}

// The median of the values (the mean of the middle two for an even count);
// 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}
