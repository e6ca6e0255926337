// Data the benchmarks share: the Liechtenstein data folders built from the
// shared extract by the data builder (once, under the build folder) and the
// Liechtenstein map area.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

extern char** environ;

// The data folder the render tests use (build/test-data/liechtenstein/),
// built when missing; empty when it cannot be had.
inline std::string TestDataFolder() {
  std::string build = TV_BUILD_DIR;
  std::string folder = build + "/test-data/liechtenstein/";
  if (access((folder + "world/europe_points_lite.sqlite").c_str(), R_OK) == 0) return folder;
  std::string tool = build + "/tools/tervisol-databuilder";
  std::string input = std::string(TV_SHARED_DATA) + "/osm/liechtenstein-2013-08-03.osm.pbf";
  std::string world = std::string(TV_SHARED_DATA) + "/world";
  MakeFolders(build + "/test-data/");
  std::string out = build + "/test-data/liechtenstein";
  std::vector<std::string> args = {tool, "build", "--input", input, "--output", out, "--world", world};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int status = 0;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  if (access((folder + "world/europe_points_lite.sqlite").c_str(), R_OK) == 0) return folder;
  return {};
}

// The render benches' data folder (build/bench-data/data, no slash at the
// end) with its coverage grid, built when missing, and a registry naming it;
// empty when the folder cannot be had.
inline std::string BenchDataFolderWithRegistry() {
  auto exists = [](const std::string& path) { return access(path.c_str(), R_OK) == 0; };
  const std::string build = TV_BUILD_DIR;
  const std::string data = build + "/bench-data/data";
  const std::string tool = build + "/tools/tervisol-databuilder";
  const std::string shared = TV_SHARED_DATA;
  if (!exists(data + "/world/europe_points_lite.sqlite")) {
    if (!exists(tool) || !exists(shared + "/osm/liechtenstein-2013-08-03.osm.pbf")) return {};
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

// Points the renderer at `data` (a folder, no slash at the end) with the
// coverage grid `grid`, map definitions in build/bench-data/tmp, then starts
// the map library and the render workers. False when the library did not
// start.
inline bool StartBenchRendering(const std::string& data, const std::string& grid) {
  const std::string temp = std::string(TV_BUILD_DIR) + "/bench-data/tmp";
  MakeFolders(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  DatabaseFolder = data + "/";
  LoadRegionCoverageGrid(grid);
  DetectRegionDatabases();
  if (init_map(ProgramFolder().c_str()) != 0 ||
      init_fonts(u"/usr/share/fonts/truetype/dejavu") != 0)
    return false;
  StartRenderWorkers();
  return true;
}
