// Two processes of the same user rendering at once, in the same temporary
// folder: each must draw exactly what it draws alone (their map definitions
// must never mix), and neither leaves its definitions behind. The test
// program starts itself as the two renderers.
#include <dirent.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

extern char** environ;

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Starts this test program as a renderer of `variant` into `out`.
pid_t StartRenderer(const std::string& tmp, int variant, const std::string& out) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TMPDIR=", 0) != 0 && entry.rfind("GTEST_", 0) != 0) env.push_back(entry);
  }
  env.push_back("TMPDIR=" + tmp);
  env.push_back("TV_RENDERER_OUT=" + out);
  env.push_back("TV_RENDERER_VARIANT=" + std::to_string(variant));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=TwoRenders.Renderer";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DemoData() { return std::string(TV_BUILD_DIR) + "/data/"; }
std::string DemoProgram() { return std::string(TV_BUILD_DIR) + "/program/"; }

// The renderer: the demo town in one of two styles whose definitions differ
// in every class (other colours), written as raw R, G, B, A bytes.
TEST(TwoRenders, Renderer) {
  const char* out = std::getenv("TV_RENDERER_OUT");
  const char* variant = std::getenv("TV_RENDERER_VARIANT");
  if (!out || !variant) GTEST_SKIP() << "started by TwoRenders.AtOnceAsAlone only";
  SetRegistryFilePath(DemoProgram() + "registry.ini");
  DatabaseFolder = DemoData();
  LoadRegionCoverageGrid(DemoProgram() + "sqliteArea.bin");
  ApplyCoveragePostProcessing();
  DetectRegionDatabases();
  ASSERT_EQ(init_map(DemoProgram().c_str()), 0);
  ASSERT_EQ(init_fonts(ToUtf16(DemoProgram() + "lib/mapnik/fonts").c_str()), 0);
  ResetMapStyleDefaults();
  MapStyle.areaWest = 10.86;
  MapStyle.areaEast = 10.94;
  MapStyle.areaNorth = 47.83;
  MapStyle.areaSouth = 47.77;
  MapStyle.imageWidth = kWidth;
  MapStyle.imageHeight = kHeight;
  MapStyle.mapMode = 0;
  if (std::atoi(variant) == 1) {
    MapStyle.landColor = 0xFF602040;
    MapStyle.waterColor = 0xFF00FF00;
  }
  StartRenderWorkers();
  ViewMode = 1;
  ASSERT_EQ(AllocateMapBuffer(), 0);
  RenderCancelled = 0;
  const uint8_t rendered = RenderMap(1, 0, 0);
  StopRenderWorkers();
  WaitRenderWorkersEnded(10000);
  ASSERT_EQ(rendered, 1);
  std::ofstream(out, std::ios::binary)
      .write(reinterpret_cast<const char*>(MapImage), std::streamsize(kWidth) * kHeight * 4);
  FreeMapBuffer();
}

TEST(TwoRenders, AtOnceAsAlone) {
  if (std::getenv("TV_RENDERER_OUT")) GTEST_SKIP();
  if (!Exists(DemoData() + "world/europe_points_lite.sqlite") ||
      !Exists(DemoProgram() + "registry.ini"))
    GTEST_SKIP() << "no demo data: run scripts/prepare-folders.sh " << TV_BUILD_DIR;
  const std::string folder = MakeScratchFolder("two-renders");
  const std::string tmp = MakeScratchFolder("two-renders-tmp");
  // Each style alone, then both at once in the same temporary folder.
  for (int variant : {0, 1})
    ASSERT_EQ(WaitFor(StartRenderer(tmp, variant, folder + "alone" + std::to_string(variant))), 0);
  const pid_t a = StartRenderer(tmp, 0, folder + "together0");
  const pid_t b = StartRenderer(tmp, 1, folder + "together1");
  ASSERT_EQ(WaitFor(a), 0);
  ASSERT_EQ(WaitFor(b), 0);
  for (int variant : {0, 1}) {
    const std::string alone = FileBytes(folder + "alone" + std::to_string(variant));
    const std::string together = FileBytes(folder + "together" + std::to_string(variant));
    ASSERT_EQ(alone.size(), size_t(kWidth) * kHeight * 4) << variant;
    EXPECT_TRUE(alone == together) << "style " << variant << " differs when rendered at once";
    SaveTestPng("two-renders-" + std::to_string(variant),
                reinterpret_cast<const uint8_t*>(together.data()), kWidth, kHeight);
  }
  // The two styles really differ, and no definitions folder is left.
  EXPECT_NE(FileBytes(folder + "alone0"), FileBytes(folder + "alone1"));
  const std::string temp = tmp + "tervisol-" + std::to_string(geteuid()) + "/";
  int left = 0;
  if (DIR* dir = opendir(temp.c_str())) {
    while (dirent* entry = readdir(dir))
      left += std::string(entry->d_name).rfind("defs-", 0) == 0 || 
              std::string(entry->d_name).rfind("osmdef", 0) == 0;
    closedir(dir);
  }
  EXPECT_EQ(left, 0);
}

}  // namespace
