// The program on a private Xvfb display, for tests that use it as a user
// does: a fixture that starts the server and the program, clicks and types
// through XTest, and reads the screen back.
// Include it before anything else but gtest: Xlib's macros (None, Bool)
// would break other headers.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "test_support.h"
#include "wait_for.h"
#include "x_screen.h"
#include "xvfb_display.h"
#include "toolkit/toolkit.h"

extern char** environ;

constexpr int kScreenW = 1280, kScreenH = 900;

class ProgramOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::string(TV_BUILD_DIR) + "/program/Tervisol";
    if (!Exists(program) || !Exists(std::string(TV_BUILD_DIR) + "/program/registry.ini"))
      GTEST_SKIP() << "run scripts/prepare-folders.sh on the build folder first";
    if (XvfbProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (!xtest.Load()) GTEST_SKIP() << "libXtst is not installed";
    ASSERT_TRUE(server.Start(kScreenW, kScreenH));
    display = server.Name();
    d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override {
    if (child) {
      kill(child, SIGTERM);
      waitpid(child, nullptr, 0);
    }
    if (d) XCloseDisplay(d);
    server.Stop();
  }
  // Starts the program with `home` as its home and temporary folder,
  // `dataHome` as its per-user data folder and `path` as its PATH; its error
  // output goes to home + "program.log".
  void StartProgramIn(const std::string& home, const std::string& dataHome, const std::string& path) {
    // TERVISOL_TEST_SIGNALS: the program tells on its error output when a
    // render or a requester is on the screen (see Signals).
    std::vector<std::string> env = {"DISPLAY=" + display, "XDG_DATA_HOME=" + dataHome, "HOME=" + home,
                                    "TMPDIR=" + home, "LANG=C", "PATH=" + path,
                                    "TERVISOL_TEST_SIGNALS=1"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* argv[] = {program.c_str(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    log = home + "program.log";
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(posix_spawn(&child, argv[0], &fa, nullptr, const_cast<char**>(argv), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
  }
  // Starts the program with a fresh scratch folder for everything.
  void StartProgram() {
    const std::string home = MakeScratchFolder("xvfb-program");
    StartProgramIn(home, home, "/usr/bin:/bin");
  }
  // How many "tervisol-test: <what> <n>" lines the program has written
  // so far: "rendered" (a finished render is on the screen), "shown" (a
  // requester or window waits for input), "start choices" (the start
  // screen's buttons answer), "progress closed" (a render's progress
  // requester, which takes every event while it is open, has gone).
  int Signals(const std::string& what) {
    std::ifstream in(log);
    const std::string head = "tervisol-test: " + what + " ";
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(head, 0) == 0;
    return n;
  }
  // Waits until the program has signalled `what` more than `seen` times; it
  // must still run.
  ::testing::AssertionResult WaitForSignal(const std::string& what, int seen, const std::string& after) {
    bool ended = false;
    ::testing::AssertionResult r = WaitFor(
        [&] {
          ended = waitpid(child, nullptr, WNOHANG) != 0;
          return ended || Signals(what) > seen;
        },
        "\"" + what + "\" after " + after);
    if (!r) return r << " (the program's log: " << log << ")";
    if (ended) {
      child = 0;  // reaped
      return ::testing::AssertionFailure() << "the program ended while it was to signal \"" << what
                                           << "\" after " << after << " (its log: " << log << ")";
    }
    return r;
  }
  // Clicks at (x, y) and waits until the program has signalled `what`
  // `times` more (the click's render finished, its requester shown).
  ::testing::AssertionResult ClickAndWait(int x, int y, const std::string& what, const std::string& click,
                                          int times = 1) {
    const int seen = Signals(what);
    Click(x, y);
    return WaitForSignal(what, seen + times - 1, click);
  }
  // Clicks at (x, y) and waits until the screen's rectangle (rx, ry, rw, rh)
  // shows something else than before the click: for what the program draws
  // without a signal (the style editor, the colour requester, a pop-up list).
  ::testing::AssertionResult ClickAndWaitForChange(int x, int y, int rx, int ry, int rw, int rh,
                                                   const std::string& what) {
    const std::vector<uint8_t> before = Grab(rx, ry, rw, rh);
    Click(x, y);
    return WaitFor([&] { return Grab(rx, ry, rw, rh) != before; }, what);
  }
  // XTest events of one connection reach the program in order, and the
  // toolkit takes each event's own pointer position: no pauses are needed
  // between them. The pointer moves onto the point first, as a user's does.
  void Click(int x, int y) {
    xtest.motion(d, -1, x - 5, y - 3, 0);
    xtest.motion(d, -1, x, y, 0);
    xtest.button(d, 1, True, 0);
    xtest.button(d, 1, False, 0);
    XSync(d, False);
  }
  // Types lower-case letters and digits, then Enter, into the window under
  // the pointer.
  void TypeLine(const std::string& text) {
    auto press = [&](KeySym sym) {
      const KeyCode code = XKeysymToKeycode(d, sym);
      xtest.key(d, code, True, 0);
      xtest.key(d, code, False, 0);
    };
    for (char c : text) press(XStringToKeysym(std::string(1, c).c_str()));
    press(XK_Return);
    XSync(d, False);
  }
  // Answers the start screen and the requesters of a new project: the main
  // window then shows the world map, rendered.
  void OpenNewProject() {
    StartProgram();
    OpenPresetsWindowOfNewProject();
    if (::testing::Test::HasFatalFailure()) return;
    // The presets window: Cancel; the map display requester follows.
    ASSERT_TRUE(ClickAndWait(kPresetsLeft + 504 + 341 + 46, kPresetsTop + 504 + 82 + 12, "shown",
                             "the presets window's Cancel"));
    // The map display requester (440 x 727): Cancel; the first preview.
    ASSERT_TRUE(ClickAndWait(wx + (1024 - 440) / 2 + 440 - 114 + 46, wy + (740 - 727) / 2 + 685 + 4 + 12,
                             "rendered", "the map display requester's Cancel"));
  }
  // In the started program, "Create new project" on the start screen and Ok
  // on the map mode requester: the presets window is then shown.
  void OpenPresetsWindowOfNewProject() {
    // The start screen (680 x 578, centred) offers its choices once started.
    const int sx = (kScreenW - 680) / 2, sy = (kScreenH - 578) / 2;
    ASSERT_TRUE(WaitForSignal("start choices", 0, "start-up"));
    // "Create new project": the map mode requester.
    ASSERT_TRUE(ClickAndWait(sx + 462 + 100, sy + 540 + 12, "shown", "Create new project"));
    SetUpProcessPaths();
    setenv("LANG", "C", 1);
    TakeSystemLanguage();
    CreateInterfaceFonts(0);
    int extra = 0;
    for (int id : {177, 178, 179}) extra = std::max(extra, MeasureWrappedText(GetUiText(id), 736) - 10);
    const int H = 391 + extra, L = (1024 - 776) / 2, T = (740 - H) / 2;
    const int okX = wx + L + 570 + 46, okY = wy + T + extra + 351 + 12;
    // Map mode: Ok (single image); the presets window follows.
    ASSERT_TRUE(ClickAndWait(okX, okY, "shown", "the map mode's Ok"));
  }
  // The zoom-in tool, then clicks at the demo town (47.80 N, 10.90 E) until
  // the area is a few kilometres wide. The fitted picture of a 4320 x 2160
  // map is 1024 x 512 at (0, 79); each click halves the area about the point.
  void ZoomToDemoTown() {
    Click(wx + 291 + 18, wy + 640 + 13 + 16);
    double west = -180, north = 90, east = 180, south = -90;
    const double lon = 10.90, lat = 47.80;
    for (int i = 0; i < 12; ++i) {
      const int px = int((lon - west) / (east - west) * 1024 + 0.5);
      const int py = int((north - lat) / (north - south) * 512 + 0.5);
      ASSERT_TRUE(ClickAndWait(wx + px, wy + 79 + py, "rendered", "zoom click " + std::to_string(i + 1)));
      const double u = west + px * (east - west) / 1024, v = north - py * (north - south) / 512;
      const double b = (east - west) / 4, h = (north - south) / 4;
      west = u - b;
      east = u + b;
      north = v + h;
      south = v - h;
      // The Preview cuts an area that passes a pole at the pole and narrows
      // it by the same share about its middle, so that its shape stays.
      if (north > 90 || south < -90) {
        const double span = north - south;
        double kept = span;
        if (north > 90) kept -= north - 90, north = 90;
        if (south < -90) kept -= -90 - south, south = -90;
        const double width = east - west, d = (width - kept * width / span) / 2;
        west += d;
        east -= d;
      }
    }
  }
  // The main window (client 1024 x 740, centred on the screen).
  static constexpr int wx = (kScreenW - 1024) / 2, wy = (kScreenH - 740) / 2;
  // The presets window in it (21 rows of 24 pixels: previews of 504 x 504,
  // the window 963 x 626, centred).
  static constexpr int kPresetsLeft = wx + (1024 - 963) / 2, kPresetsTop = wy + (740 - 626) / 2;

  // The screen's pixels in the rectangle, as RGBA.
  std::vector<uint8_t> Grab(int x, int y, int w, int h) { return GrabScreen(d, x, y, w, h); }

  std::string program, display, log;
  XTestInput xtest;
  Display* d = nullptr;
  XvfbDisplay server;
  pid_t child = 0;
};
