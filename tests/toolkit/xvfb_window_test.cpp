// End to end on a real X server: a toolkit window with a few gadgets on a
// private Xvfb display, clicked and typed into through the XTest extension,
// and the screen compared with the back buffer.
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include "toolkit_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/window_system.h"
#include "wait_for.h"
#include "x_screen.h"
#include "xvfb_display.h"

namespace {

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (XvfbProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (!xtest.Load()) GTEST_SKIP() << "libXtst is not installed";
    ASSERT_TRUE(server.Start(1024, 768));
    display = server.Name();
    server.SetDisplayVariable();
    WsUseBackend(WsX11Backend());
    LoadTestSkin();
  }
  void TearDown() override {
    WsShutdownClipboard();
    server.Stop();
  }
  XTestInput xtest;
  XvfbDisplay server;
  std::string display;
};

TEST_F(XvfbTest, ClicksAndTypingReachTheGadgetsAndTheScreenShowsTheBackBuffer) {
  const int W = 400, H = 300;
  std::vector<uint8_t> background(size_t(W) * H * 4);
  FillGradientImage(background.data(), W, H);
  ToolkitWindow* win = OpenToolkitWindow(u"Tervisol test", background.data(), W, H, 0, 0, ToolkitWindowPopup);
  ASSERT_NE(win, nullptr);
  MainWindow = win;
  GadgetList* list = NewGadgetList(6);
  char16_t text[16] = u"", pasted[16] = u"";
  AddImageButton(list, 40, 160, 93, 24, 1, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 1, u"Ok");
  AddTextField(list, 40, 60, 150, GadgetFlagAlignLeft, 2, text, 16, Rgb3(SkinTrackFillPixel));
  AddToggleButton(list, 40, 110, 28, 24, 3, 0, CheckBoxPictureSlots());
  AddTextField(list, 220, 60, 150, GadgetFlagAlignLeft, 4, pasted, 16, Rgb3(SkinTrackFillPixel));
  MakeCheckboxImages(list, 3);
  for (int i = 0; i < list->count; i++) list->gadgets[i].state = GadgetShown;
  DrawAllGadgets(list);
  ShowToolkitWindow(win, WsShowNormal);
  // Let the window come up.
  GadgetEvent ev;
  for (int i = 0; i < 10; i++) WaitGadgetEvent(&ev, win, list, 0);
  int ox = 0, oy = 0;
  ASSERT_TRUE(WsWindowScreenOrigin(win->hwnd, ox, oy));

  // The injector's XTest events reach the server in order and the toolkit
  // takes each event's own pointer position, so they need no pauses; it
  // waits only for what it needs: the window on the screen, and the copy
  // taken by the clipboard thread.
  std::atomic<bool> done{false};
  std::atomic<bool> mapped{false};
  std::string otherClientSaw;
  std::thread injector([&] {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) { done = true; return; }
    auto click = [&](int x, int y) {
      xtest.motion(d, -1, ox + x, oy + y, 0);
      xtest.button(d, 1, True, 0);
      xtest.button(d, 1, False, 0);
      XSync(d, False);
    };
    auto type = [&](KeySym ks, bool control = false) {
      unsigned ctrl = XKeysymToKeycode(d, XK_Control_L);
      unsigned code = XKeysymToKeycode(d, ks);
      if (control) xtest.key(d, ctrl, True, 0);
      xtest.key(d, code, True, 0);
      xtest.key(d, code, False, 0);
      if (control) xtest.key(d, ctrl, False, 0);
      XSync(d, False);
    };
    // The window is viewable: the server sends it the clicks.
    mapped = WaitFor(
        [&] {
          Window root = DefaultRootWindow(d), parent, *children = nullptr;
          unsigned n = 0;
          bool viewable = false;
          if (XQueryTree(d, root, &root, &parent, &children, &n))
            for (unsigned i = 0; i < n && !viewable; ++i) {
              XWindowAttributes a{};
              char* name = nullptr;
              if (XFetchName(d, children[i], &name) && name) {
                viewable = std::string(name) == "Tervisol test" && XGetWindowAttributes(d, children[i], &a) &&
                           a.map_state == IsViewable;
                XFree(name);
              }
            }
          if (children) XFree(children);
          return viewable;
        },
        "the test window viewable");
    click(60, 65);
    type(XK_4);
    type(XK_2);
    type(XK_c, true);  // copy: the clipboard thread owns the selection
    type(XK_Return);
    // Another client reads the clipboard; until the program has taken the
    // copy, the answer is empty and the client asks again.
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clip = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom prop = XInternAtom(d, "PROBE", False);
    bool asked = false;
    WaitFor(
        [&] {
          if (!asked) {
            XConvertSelection(d, clip, utf8, prop, probe, CurrentTime);
            XFlush(d);
            asked = true;
          }
          XEvent xe;
          if (!XCheckTypedWindowEvent(d, probe, SelectionNotify, &xe)) return false;
          asked = false;
          Atom type; int format; unsigned long n, after; unsigned char* data = nullptr;
          if (xe.xselection.property != 0 &&
              XGetWindowProperty(d, probe, prop, 0, 64, True, AnyPropertyType, &type, &format, &n, &after,
                                 &data) == Success && data) {
            otherClientSaw.assign(reinterpret_cast<char*>(data), n);
            XFree(data);
          }
          return otherClientSaw == "42";
        },
        "the copied text from the clipboard");
    click(240, 65);
    type(XK_v, true);  // paste into the second field
    type(XK_Return);
    click(52, 120);
    click(80, 170);
    xtest.motion(d, -1, ox + 300, oy + 280, 0);  // away from the gadgets
    XSync(d, False);
    XCloseDisplay(d);
    done = true;
  });
  // The last click is on the button: once the injector is through and the
  // click has come, every earlier event has been handled too.
  bool clicked = false;
  const bool handled = WaitFor(
      [&] {
        // Whatever has come so far (a bounded number, as ticks keep coming).
        for (int i = 0; i < 100; i++) {
          WaitGadgetEvent(&ev, win, list, 1);
          if (ev.kind == -1) break;
          if (ev.kind == EventLeftUp && ev.gadget == 0) clicked = true;
          if (ev.kind == EventTick) RefreshWindow(win);
        }
        return done && clicked;
      },
      "the clicks and keys handled");
  injector.join();
  EXPECT_TRUE(mapped);
  EXPECT_TRUE(handled);
  // Settle: the hover fade of the button runs out, everything is shown.
  for (int i = 0; i < 30; i++) {
    WaitGadgetEvent(&ev, win, list, 0);
    RefreshWindow(win);
  }
  EXPECT_TRUE(clicked);
  EXPECT_EQ(std::u16string(text), u"42");
  EXPECT_EQ(list->gadgets[2].selected, 1);
  EXPECT_EQ(otherClientSaw, "42");
  EXPECT_EQ(std::u16string(pasted), u"42");

  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  XSync(d, False);
  const std::vector<uint8_t> screen = GrabScreen(d, ox, oy, W, H);
  XCloseDisplay(d);
  ASSERT_FALSE(screen.empty());
  int differing = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const uint8_t* s = &screen[(size_t(y) * W + x) * 4];
      const uint8_t* bb = win->backBuffer + (size_t(y) * win->stride + x) * 4;
      if (bb[0] != s[2] || bb[1] != s[1] || bb[2] != s[0]) differing++;
    }
  std::printf("saved %s\n", SaveTestPng("toolkit_xvfb_screen", screen.data(), W, H).c_str());
  EXPECT_EQ(differing, 0);
  int shared = 0, plain = 0;
  WsPaintCounts(shared, plain);
  EXPECT_GT(shared, 0) << "Xvfb offers MIT-SHM: the back buffer is shown from shared memory";
  // A resized back buffer (as the main loop makes on resize) shows too.
  std::vector<uint8_t> bigger(size_t(W + 40) * (H + 20) * 4, 0x40);
  ASSERT_EQ(ResizeToolkitBackBuffer(win, W + 40, H + 20, bigger.data()), 0);
  RefreshWindow(win);
  EXPECT_EQ(win->stride, W + 40);
  FreeButtonImages(list, 1);
  FreeGadgetList(list);
  MainWindow = nullptr;
  DestroyToolkitWindow(win);
  WsUseBackend(nullptr);
}

}  // namespace

namespace {

TEST_F(XvfbTest, QuestionBoxIsAWindowOfItsOwnAndAnswersNo) {
  std::atomic<int> answer{-1};
  std::thread box([&] { answer = ShowQuestionBox(u"The file exists already. Replace it?", u"Yes", u"No"); });
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  // The box is 440 wide; one line of text makes it 177 high; centred on 1024 x 768.
  const int W = 440, H = 177, left = 512 - W / 2, top = 384 - H / 2;
  // It lies over an empty screen: once shown, most of its picture is lit.
  std::vector<uint8_t> shot;
  int lit = 0;
  const bool shown = WaitFor(
      [&] {
        shot = GrabScreen(d, left, top, W, H);
        lit = 0;
        for (size_t i = 0; i < shot.size(); i += 4) lit += shot[i] + shot[i + 1] + shot[i + 2] > 60;
        return lit > W * H / 2;
      },
      "the question box on the screen");
  if (!shot.empty()) std::printf("saved %s\n", SaveTestPng("toolkit_question_box", shot.data(), W, H).c_str());
  EXPECT_TRUE(shown);
  EXPECT_GT(lit, W * H / 2);
  // "No" is the second button: x = W - 16 - 2 x 101 + 8 + 101, y = H - 36.
  int nx = left + W - 16 - 202 + 8 + 101 + 40, ny = top + H - 36 + 12;
  xtest.motion(d, -1, nx, ny, 0);
  xtest.button(d, 1, True, 0);
  xtest.button(d, 1, False, 0);
  XSync(d, False);
  if (!WaitFor([&] { return answer.load() != -1; }, "the box's answer")) {
    box.detach();  // it still waits for a click: leave it to the process's end
    XCloseDisplay(d);
    FAIL() << "the click on \"No\" did not answer the box";
  }
  box.join();
  XCloseDisplay(d);
  EXPECT_EQ(answer.load(), 0);
  WsUseBackend(nullptr);
}

}  // namespace
