// The program's first start on a private Xvfb display, as a new user meets
// it: the start screen's picture, the per-user folders and shipped colour
// schemes, the main window's minimum size (hint and resize back), the help
// command's manual and the font chooser's list of the installed fonts.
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

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
constexpr int kScreenW = 1280, kScreenH = 900;

class FirstStartOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::string(TV_BUILD_DIR) + "/program/Tervisol";
    if (!fs::exists(program) || !fs::exists(std::string(TV_BUILD_DIR) + "/program/registry.ini"))
      GTEST_SKIP() << "run scripts/prepare-folders.sh on the build folder first";
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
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
    if (posix_spawn(&server, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) server = 0;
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
  // Starts the program with a fresh per-user folder and a stand-in desktop
  // opener that writes what it was given into home + "opened.txt".
  void StartProgram() {
    home = MakeScratchFolder("first-start");
    fs::create_directories(home + "bin");
    {
      std::ofstream script(home + "bin/xdg-open");
      script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << home << "opened.txt'\n";
    }
    chmod((home + "bin/xdg-open").c_str(), 0755);
    std::vector<std::string> env = {"DISPLAY=" + display, "XDG_DATA_HOME=" + home + "data", "HOME=" + home,
                                    "TMPDIR=" + home, "LANG=C", "PATH=" + home + "bin:/usr/bin:/bin"};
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
  uint32_t ScreenPixel(int x, int y) {
    const std::vector<uint8_t> p = Grab(x, y, 1, 1);
    return p.empty() ? 0 : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  bool WaitForChange(int x, int y, uint32_t than, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (ScreenPixel(x, y) != than) return true;
      Pause(100);
    }
    return false;
  }
  void Click(int x, int y) {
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
  // The top-level window whose name begins with `prefix`.
  Window FindWindow(const std::string& prefix) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) && name) {
        if (std::string(name).rfind(prefix, 0) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  std::string program, display, home;
  void* lib = nullptr;
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, int, unsigned long) = nullptr;
  Display* d = nullptr;
  pid_t server = 0, child = 0;
};

}  // namespace

TEST_F(FirstStartOnXvfb, StartPictureFoldersMinimumSizeHelpAndFonts) {
  StartProgram();
  const int sx = (kScreenW - 680) / 2, sy = (kScreenH - 578) / 2;
  ASSERT_TRUE(WaitForChange(sx + 16 + 100, sy + 540 + 12, 0, 30)) << "no start screen";
  Pause(500);
  // The start picture (640 x 480 at (18, 45)) is drawn, not left black.
  const std::vector<uint8_t> picture = Grab(sx + 18, sy + 45, 640, 480);
  ASSERT_FALSE(picture.empty());
  SaveTestPng("first-start-picture", picture.data(), 640, 480);
  size_t black = 0;
  for (size_t i = 0; i < picture.size(); i += 4) black += picture[i] < 8 && picture[i + 1] < 8 && picture[i + 2] < 8;
  EXPECT_LT(black, picture.size() / 4 / 10) << "the start picture is black";

  // The first start made the user's folders and put the shipped schemes in.
  const std::string user = home + "data/Quennark/Tervisol 14/";
  for (const char* folder : {"Projects", "Presets", "Images"})
    EXPECT_TRUE(fs::is_directory(user + folder)) << folder;
  if (fs::exists(std::string(TV_BUILD_DIR) + "/program/presets/Night.prs"))
    for (const char* scheme : {"Standard.prs", "Night.prs", "Grey print.prs", "Topographic.prs"})
      EXPECT_TRUE(fs::exists(user + "Presets/" + scheme)) << scheme;

  Click(sx + 16 + 100, sy + 540 + 12);  // "Open last project": straight to the main window
  const int wx = (kScreenW - 1024) / 2, wy = (kScreenH - 740) / 2;
  Pause(4000);
  const Window main = FindWindow("Tervisol 14");
  ASSERT_NE(main, 0u) << "no main window";
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, main, hints, &supplied));
  EXPECT_TRUE(hints->flags & PMinSize);
  EXPECT_EQ(hints->min_width, 1024);
  EXPECT_EQ(hints->min_height, 740);
  XFree(hints);
  // Shrunk below the minimum (Xvfb has no window manager to refuse it), the
  // window puts itself back to 1024 x 740.
  XResizeWindow(d, main, 800, 600);
  XSync(d, False);
  XWindowAttributes attributes{};
  XGetWindowAttributes(d, main, &attributes);
  EXPECT_EQ(attributes.width, 800);
  bool back = false;
  for (int i = 0; i < 50 && !back; ++i) {
    Pause(100);
    XGetWindowAttributes(d, main, &attributes);
    back = attributes.width == 1024 && attributes.height == 740;
  }
  EXPECT_TRUE(back) << attributes.width << " x " << attributes.height;
  Pause(1500);

  // The help command hands the English manual (LANG=C) to the opener.
  Click(wx + 1024 - 128 + 18, wy + 640 + 64 + 16);
  std::string opened;
  for (int i = 0; i < 50 && opened.empty(); ++i) {
    Pause(100);
    std::ifstream in(home + "opened.txt");
    std::getline(in, opened);
  }
  EXPECT_EQ(opened, std::string(TV_BUILD_DIR) + "/program/Tervisol_EN.pdf");
  EXPECT_TRUE(fs::exists(opened)) << "the set-up builds the manuals";

  // The font chooser of a label style lists the installed fonts: map display
  // settings, designation settings, the city names' label style, "Select font".
  Click(wx + 254 + 18, wy + 640 + 64 + 16);
  Pause(2000);
  Click(wx + (1024 - 440) / 2 + 219 + 100, wy + (740 - 727) / 2 + 459 + 12);
  Pause(1500);
  Click(wx + (1024 - 390) / 2 + 341 + 14, wy + (740 - 702) / 2 + 291 + 12);
  Pause(1500);
  Click(wx + (1024 - 360) / 2 + 140 + 85, wy + (740 - 369) / 2 + 67 + 12);
  Pause(2000);
  const int fl = wx + (1024 - 388) / 2, listTop = wy + (740 - 414) / 2 + 45;
  const std::vector<uint8_t> chooser = Grab(fl, listTop - 45, 388, 414);
  ASSERT_FALSE(chooser.empty());
  SaveTestPng("first-start-font-chooser", chooser.data(), 388, 414);
  // Rows below the chosen one (rows 6 to 10) hold the names of further fonts:
  // light text over the list's fill.
  std::set<uint32_t> colours;
  int textPixels = 0;
  for (int y = 45 + 4 + 20 * 6; y < 45 + 4 + 20 * 11; ++y)
    for (int x = 18; x < 18 + 320; ++x) {
      const uint8_t* p = chooser.data() + (size_t(y) * 388 + x) * 4;
      colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
      textPixels += p[0] > 180 && p[1] > 180 && p[2] > 180;
    }
  EXPECT_GT(textPixels, 200) << "no font names in the list";
  EXPECT_GT(colours.size(), 8u);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
}
