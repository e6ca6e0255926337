// The update program's splash window and message box on a private Xvfb
// display with a window manager (openbox): both open centred on the screen,
// because their size hints carry the position they were moved to, and the
// splash window carries the splash window type.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window_system.h"
#include "updater/updater.h"
#include "wait_for.h"
#include "xvfb_display.h"

extern char** environ;

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// The top-level client window whose name is `name`, searched below `w`
// (a window manager puts clients inside frames of its own).
Window FindNamed(Display* d, Window w, const char* name) {
  char* own = nullptr;
  if (XFetchName(d, w, &own) && own) {
    const bool match = std::strcmp(own, name) == 0;
    XFree(own);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(d, children[i], name);
  if (children) XFree(children);
  return found;
}

class UpdaterWindowsOnXvfb : public ::testing::Test {
 public:
  void SetUp() override {
    if (XvfbProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(server.Start(kScreenWidth, kScreenHeight));
    display = server.Name();
    server.SetDisplayVariable();
    d = XOpenDisplay(display.c_str());
    ASSERT_NE(d, nullptr);

    const char* wm[] = {"/usr/bin/openbox", "--sm-disable", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&manager, wm[0], &fa, nullptr, const_cast<char**>(wm), environ) != 0)
      manager = 0;
    posix_spawn_file_actions_destroy(&fa);
    ASSERT_NE(manager, 0) << "openbox could not be started";
    // The window manager is in charge once it puts a new window into a
    // frame of its own (it announces itself on the root window before it
    // handles new windows).
    const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, probe);
    const ::testing::AssertionResult up = WaitFor(
        [&] {
          Window root, parent, *children = nullptr;
          unsigned count = 0;
          bool framed = false;
          if (XQueryTree(d, probe, &root, &parent, &children, &count)) framed = parent != root;
          if (children) XFree(children);
          return framed;
        },
        "openbox to take the display over");
    XDestroyWindow(d, probe);
    XSync(d, False);
    ASSERT_TRUE(up);
  }
  void TearDown() override {
    if (d) XCloseDisplay(d);
    if (manager > 0) {
      kill(manager, SIGTERM);
      waitpid(manager, nullptr, 0);
    }
    server.Stop();
  }

  // Waits until the named window's client area sits at x, y on the screen;
  // false (with where it was) after a minute.
  bool WaitUntilAt(const char* name, int x, int y, std::string& where) {
    return WaitFor(
        [&] {
          XSync(d, False);
          Window w = FindNamed(d, DefaultRootWindow(d), name);
          if (!w) {
            where = "not found";
            return false;
          }
          int sx = 0, sy = 0;
          Window child;
          XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &sx, &sy, &child);
          where = std::to_string(sx) + ", " + std::to_string(sy);
          // The splash has no frame; the box's frame adds its border and
          // title bar, which a manager may put inside or around the spot.
          return std::abs(sx - x) <= 8 && std::abs(sy - y) <= 32;
        },
        std::string(name) + " at its place");
  }

  XvfbDisplay server;
  pid_t manager = 0;
  std::string display;
  Display* d = nullptr;
};

UpdaterWindowsOnXvfb* Current = nullptr;
std::string BoxPlace;
bool BoxCentred = false;

// Once the box is up: where is it, then close it as the user would.
void LookAtBoxAndClose(WsWindow* /*box*/, int height) {
  Display* d = Current->d;
  BoxCentred = Current->WaitUntilAt("Tervisol 14 Update", kScreenWidth / 2 - 520 / 2,
                                    kScreenHeight / 2 - height / 2, BoxPlace);
  if (Window w = FindNamed(d, DefaultRootWindow(d), "Tervisol 14 Update")) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  }
}

}  // namespace

TEST_F(UpdaterWindowsOnXvfb, SplashAndMessageBoxOpenCentred) {
  WsUseBackend(WsX11Backend());
  ASSERT_EQ(ShowSplashWindow("Tervisol 14"), 0);
  XSync(d, False);
  const Window splash = FindNamed(d, DefaultRootWindow(d), "Tervisol 14");
  ASSERT_NE(splash, 0u);
  // The hints name the position; the type makes it a splash window.
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, splash, hints, &supplied));
  EXPECT_TRUE(hints->flags & USPosition);
  EXPECT_TRUE(hints->flags & PPosition);
  EXPECT_EQ(hints->x, kScreenWidth / 2 - kSplashWidth / 2);
  EXPECT_EQ(hints->y, kScreenHeight / 2 - kSplashHeight / 2);
  XFree(hints);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(d, splash, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), 0, 4,
                               False, XA_ATOM, &type, &format, &n, &after, &data),
            Success);
  ASSERT_NE(data, nullptr) << "no window type";
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(reinterpret_cast<Atom*>(data)[0], XInternAtom(d, "_NET_WM_WINDOW_TYPE_SPLASH", False));
  XFree(data);

  std::string where;
  EXPECT_TRUE(WaitUntilAt("Tervisol 14", kScreenWidth / 2 - kSplashWidth / 2,
                          kScreenHeight / 2 - kSplashHeight / 2, where))
      << "the splash window sits at " << where;

  Current = this;
  UpdaterMessageShownHook = LookAtBoxAndClose;
  EXPECT_EQ(WindowUpdaterMessage("Tervisol 14 Update",
                                 "Willkommen beim Update von Tervisol 14!\n\nWelcome to the "
                                 "update from Tervisol 14!",
                                 kUpdaterOkCancel),
            0);  // closed: declined
  UpdaterMessageShownHook = nullptr;
  Current = nullptr;
  EXPECT_TRUE(BoxCentred) << "the message box sits at " << BoxPlace;
  CloseSplashWindow();
  WsUseBackend(nullptr);
}
