// The demo data folder, the map library and the render workers, set up once
// for a test program that renders or exports the demo town; the workers are
// stopped before the program's globals are destroyed at exit (they read the
// registry path until they are told to stop).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

// True once the demo environment runs; otherwise `why` says what is missing.
// `scratch` names the private temporary folder of the map definitions.
inline bool SetUpDemoEnvironment(std::string* why, const char* scratch = "export-tmp") {
  static int state = 0;
  static std::string reason;
  if (state == 0) {
    state = -1;
    const std::string data = std::string(TV_BUILD_DIR) + "/data/";
    const std::string program = std::string(TV_BUILD_DIR) + "/program/";
    struct stat st;
    if (stat((data + "world/europe_points_lite.sqlite").c_str(), &st) != 0 ||
        stat((program + "registry.ini").c_str(), &st) != 0) {
      reason = "no demo data: run scripts/prepare-folders.sh " + std::string(TV_BUILD_DIR);
    } else {
      setenv("TMPDIR", MakeScratchFolder(scratch).c_str(), 1);
      SetRegistryFilePath(program + "registry.ini");
      DatabaseFolder = data;
      LoadRegionCoverageGrid(program + "sqliteArea.bin");
      ApplyCoveragePostProcessing();
      DetectRegionDatabases();
      if (init_map(program.c_str()) != 0 ||
          init_fonts(ToUtf16(program + "lib/mapnik/fonts").c_str()) != 0) {
        reason = "the map library did not start";
      } else {
        StartRenderWorkers();
        state = 1;
      }
    }
  }
  *why = reason;
  return state == 1;
}

class DemoWorkersEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    StopRenderWorkers();
    WaitRenderWorkersEnded(10000);
  }
};
inline const auto* const kDemoWorkersEnvironment =
    ::testing::AddGlobalTestEnvironment(new DemoWorkersEnvironment);
