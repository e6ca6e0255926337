// Shared set-up of the end-to-end render tests: a data folder built from the
// real Liechtenstein extract, the registry file naming it, the map library
// with fonts, and the render workers (started once per test program).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

inline bool PathExists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

inline bool FileMentions(const std::string& path, const char* word) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text.find(word) != std::string::npos;
}

// The data folder (trailing '/'): the one prepared beside the build when it
// was built from the Liechtenstein extract (the set-up may build a demo town
// instead), else one built by the data builder into a
// scratch folder (a few seconds). Empty when neither is possible.
inline std::string RenderDataFolder(std::string* why) {
  static std::string folder;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string built = std::string(TV_BUILD_DIR) + "/data/";
    const std::string tool = std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder";
    if (PathExists(built + "world/europe_points_lite.sqlite") &&
        FileMentions(built + "databuilder.txt", "liechtenstein")) {
      folder = built;
    } else if (!PathExists(tool)) {
      reason = "no data folder in the build and no " + tool;
    } else {
      const std::string scratch = MakeScratchFolder("render-data");
      const std::string out = scratch + "data";
      int rc = RunProgramAndWait(
          tool, {"build", "--input", SharedDataFolder() + "/osm/liechtenstein-2013-08-03.osm.pbf",
                 "--output", out, "--world", SharedDataFolder() + "/world"});
      if (rc == 0 && PathExists(out + "/world/europe_points_lite.sqlite")) {
        folder = out + "/";
        RunProgramAndWait(tool, {"grid", out, scratch + "sqliteArea.bin"});
      } else {
        reason = "the data builder failed (exit code " + std::to_string(rc) + ")";
      }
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
      const std::string grid = data.substr(0, data.size() - 5) + "sqliteArea.bin";
      LoadRegionCoverageGrid(grid);  // missing: every region everywhere
      DetectRegionDatabases();
      const std::string fonts = std::string(TV_BUILD_DIR) + "/program/lib/mapnik/fonts";
      const std::string fontFolder =
          PathExists(fonts + "/DejaVuSans.ttf") ? fonts : "/usr/share/fonts/truetype/dejavu";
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

// Stops the workers at the end of the test program, before the map
// library's globals are destroyed.
class RenderWorkersEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    StopRenderWorkers();
    WaitRenderWorkersEnded(10000);
  }
};
