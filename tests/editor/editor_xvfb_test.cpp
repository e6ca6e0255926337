// The style editor opened from the tool bar of the running program on a
// private Xvfb display: the land colour changed through the colour requester,
// the motorway width stepped up, Ok; the main map shows the change. The
// screens are saved for a look.
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "test_support.h"
#include "toolkit/toolkit.h"

extern char** environ;

namespace {

bool Exists(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr int kScreenW = 1280, kScreenH = 900;

class ProgramOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::string(TV_BUILD_DIR) + "/program/Tervisol";
    if (!Exists(program) || !Exists(std::string(TV_BUILD_DIR) + "/program/registry.ini"))
      GTEST_SKIP() << "run scripts/prepare-folders.sh on the build folder first";
    if (!Exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib) GTEST_SKIP() << "libXtst is not installed";
    motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
    button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
    ASSERT_TRUE(motion && button);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string size = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
    const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", size.c_str(),
                          "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
    if (posix_spawn(&server, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0)
      server = 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server && std::chrono::steady_clock::now() < until) {
      pollfd pfd{fds[0], POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        display = ":" + number;
        break;
      }
      number.push_back(c);
    }
    close(fds[0]);
    if (display.empty()) GTEST_SKIP() << "could not start Xvfb";
    d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override {
    if (child) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
    if (server) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  void StartProgram() {
    const std::string home = MakeScratchFolder("xvfb-program");
    std::vector<std::string> env = {"DISPLAY=" + display, "XDG_DATA_HOME=" + home, "HOME=" + home,
                                    "TMPDIR=" + home, "LANG=C", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {program.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string log = home + "program.log";
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&child, argv[0], &fa, nullptr, const_cast<char**>(argv), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
  }
  uint32_t ScreenPixel(int x, int y) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const uint32_t p = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  // Waits until the screen pixel is no longer `than` (a window came up there).
  bool WaitForChange(int x, int y, uint32_t than, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (ScreenPixel(x, y) != than) return true;
      Pause(100);
    }
    return false;
  }
  void Click(int x, int y) {
    // Approach the point as a pointer does: hover first, then press.
    motion(d, -1, x - 5, y - 3, 0);
    XFlush(d);
    Pause(150);
    motion(d, -1, x, y, 0);
    XFlush(d);
    Pause(250);
    button(d, 1, True, 0);
    XFlush(d);
    Pause(80);
    button(d, 1, False, 0);
    XFlush(d);
    Pause(120);
  }
  std::vector<uint8_t> Grab(int x, int y, int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
    if (!img) return {};
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const uint32_t p = uint32_t(XGetPixel(img, c, r));
        uint8_t* o = rgba.data() + (size_t(r) * w + c) * 4;
        o[0] = uint8_t(p >> 16);
        o[1] = uint8_t(p >> 8);
        o[2] = uint8_t(p);
        o[3] = 255;
      }
    XDestroyImage(img);
    return rgba;
  }

  std::string program, display;
  void* lib = nullptr;
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, int, unsigned long) = nullptr;
  Display* d = nullptr;
  pid_t server = 0, child = 0;
};

}  // namespace

TEST_F(ProgramOnXvfb, StyleEditorFromTheToolBarChangesTheMap) {
  StartProgram();
  const int sx = (kScreenW - 680) / 2, sy = (kScreenH - 578) / 2;
  ASSERT_TRUE(WaitForChange(sx + 462 + 100, sy + 540 + 12, 0, 30)) << "no start screen";
  Pause(500);
  Click(sx + 462 + 100, sy + 540 + 12);  // "Create new project"
  const int wx = (kScreenW - 1024) / 2, wy = (kScreenH - 740) / 2;
  SetUpProcessPaths();
  setenv("LANG", "C", 1);
  TakeSystemLanguage();
  CreateInterfaceFonts(0);
  int extra = 0;
  for (int id : {177, 178, 179}) extra = std::max(extra, MeasureWrappedText(GetUiText(id), 736) - 10);
  const int H = 391 + extra, L = (1024 - 776) / 2, T = (740 - H) / 2;
  Pause(3000);
  Click(wx + L + 570 + 46, wy + T + extra + 351 + 12);  // map mode: Ok (single image)
  Pause(2500);
  Click(wx + (1024 - 963) / 2 + 504 + 341 + 46, wy + (740 - 626) / 2 + 504 + 82 + 12);  // presets: Cancel
  Pause(1500);
  Click(wx + (1024 - 440) / 2 + 440 - 114 + 46, wy + (740 - 727) / 2 + 685 + 4 + 12);  // map display: Cancel
  Pause(3000);
  // Zoom in on the demo town (47.80 N, 10.90 E), as the main window test does.
  Click(wx + 291 + 18, wy + 640 + 13 + 16);
  double west = -180, north = 90, east = 180, south = -90;
  for (int i = 0; i < 12; ++i) {
    const int px = int((10.90 - west) / (east - west) * 1024 + 0.5);
    const int py = int((north - 47.80) / (north - south) * 512 + 0.5);
    Click(wx + px, wy + 79 + py);
    const double u = west + px * (east - west) / 1024, v = north - py * (north - south) / 512;
    const double b = (east - west) / 4, h = (north - south) / 4;
    west = u - b;
    east = u + b;
    north = v + h;
    south = v - h;
    Pause(i < 6 ? 700 : 1500);
  }
  Pause(2000);
  const std::vector<uint8_t> before = Grab(wx, wy, 1024, 740);
  ASSERT_FALSE(before.empty());
  SaveTestPng("editor-xvfb-main-before", before.data(), 1024, 740);

  // Tool-bar command 261, "Fast map editing mode". The client (1024 x 740)
  // gives a 512-pixel preview in a 991 x 673 window at (16, 33).
  constexpr int Z = 512, EW = 991, EH = 673, EX = (1024 - EW) / 2, EY = (740 - EH) / 2;
  const int ex = wx + EX, ey = wy + EY;
  Click(wx + 290 + 18, wy + 640 + 64 + 16);
  Pause(8000);  // the full-size map, then every class of the preview
  std::vector<uint8_t> shot = Grab(wx, wy, 1024, 740);
  SaveTestPng("editor-xvfb-open", shot.data(), 1024, 740);
  EXPECT_NE(shot, before) << "the editor did not open";

  // The land page: its colour button (page x 230, y 179) opens the colour
  // requester (360 wide, centred); a click in its colour field, then Ok
  // (the rows 462..485 and 477..500 of the two heights share 477..485).
  Click(ex + Z + 230 + 40, ey + 179 + 10);
  Pause(1500);
  const int cl = wx + (1024 - 360) / 2;
  const int ct = wy + (740 - 288) / 2;
  Click(cl + 112, ct + 138);  // the square's lower right: saturated and bright
  Pause(500);
  shot = Grab(wx, wy, 1024, 740);
  SaveTestPng("editor-xvfb-colour", shot.data(), 1024, 740);
  Click(cl + 154 + 46, wy + 481);
  Pause(4000);
  // "Traffic networks" in the main category list (it opens in place, the
  // current row over the cycle, kept 9 pixels inside the client): the
  // motorway page; its display (page y 151) "On" (choice 1 of 3, the list opens with the
  // current "Automatic" over the cycle), which enables the line width; then
  // the width one step up.
  Click(ex + Z + 230 + 20, ey + 67 + 12);
  Pause(500);
  int oy = EY + 67 - 6 * 24;
  if (oy < 9) oy = 9;
  Click(ex + Z + 230 + 20, wy + oy + 5 * 24 + 12);
  Pause(1000);
  Click(ex + Z + 230 + 20, ey + 151 + 12);
  Pause(500);
  Click(ex + Z + 230 + 20, ey + 151 - 2 * 24 + 24 + 12);
  Pause(3000);
  Click(ex + Z + 328 + 5, ey + 319 + 5);
  Pause(4000);
  shot = Grab(wx, wy, 1024, 740);
  SaveTestPng("editor-xvfb-edited", shot.data(), 1024, 740);
  Click(ex + EW - 208 + 46, ey + EH - 40 + 12);  // Ok
  Pause(8000);

  const std::vector<uint8_t> after = Grab(wx, wy, 1024, 740);
  const std::string png = SaveTestPng("editor-xvfb-main-after", after.data(), 1024, 740);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
  // The fitted map picture (1024 x 512 at (0, 79)) shows the new land colour.
  size_t changed = 0, total = 0;
  for (int y = 79; y < 79 + 512; y += 2)
    for (int x = 0; x < 1024; x += 2, ++total) {
      const size_t i = (size_t(y) * 1024 + x) * 4;
      if (std::abs(int(before[i]) - after[i]) + std::abs(int(before[i + 1]) - after[i + 1]) +
              std::abs(int(before[i + 2]) - after[i + 2]) > 60)
        ++changed;
    }
  EXPECT_GT(changed, total / 4) << png;
}
