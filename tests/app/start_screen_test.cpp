// The start screen on its own thread over the scripted back-end: status
// lines, buttons only after start-up, the choice handed back, the timeout of
// the main thread's wait; and the start picture loader.
#include <FreeImage.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <atomic>
#include <thread>

#include "app_requester_fixture.h"
#include "platform/platform.h"

namespace {

ToolkitWindow* StartWindow() {
  for (ToolkitWindow* w : ToolkitWindows)
    if (w && w->clientWidth == 680 && w->clientHeight == 578) return w;
  return nullptr;
}


void SaveWindow(ToolkitWindow* w, const std::string& name) {
  const std::vector<uint8_t> rgba = BackBufferRgba(w, w->clientWidth, w->clientHeight);
  SaveTestPng(name, rgba.data(), w->clientWidth, w->clientHeight);
}

std::string WritePicture(const std::string& path, int w, int h) {
  FIBITMAP* b = FreeImage_Allocate(w, h, 24);
  for (int y = 0; y < h; y++) {
    uint8_t* row = FreeImage_GetScanLine(b, h - 1 - y);  // top row first
    for (int x = 0; x < w; x++) {
      row[x * 3 + FI_RGBA_RED] = uint8_t(y < h / 2 ? 220 : 20);
      row[x * 3 + FI_RGBA_GREEN] = uint8_t(x * 255 / w);
      row[x * 3 + FI_RGBA_BLUE] = 60;
    }
  }
  FreeImage_Save(FIF_PNG, b, path.c_str(), 0);
  FreeImage_Unload(b);
  return path;
}

TEST(StartPicture, LanguageFileAndSizesThatDoNotFit) {
  uint16_t savedSystem = SystemLanguageId;
  struct { int ui; uint16_t system; const char* tail; } cases[] = {
      {0, 16, "gfx/startscreen_ita.jpg"}, {0, 7, "gfx/startscreen_ger.jpg"}, {0, 9, "gfx/startscreen_eng.jpg"},
      {3, 7, "gfx/startscreen_fra.jpg"},  {9, 7, "gfx/"}};
  for (auto& c : cases) {
    UiLanguage = c.ui;
    SystemLanguageId = c.system;
    std::string p = StartPicturePath();
    ASSERT_GE(p.size(), std::strlen(c.tail));
    EXPECT_EQ(p.substr(p.size() - std::strlen(c.tail)), c.tail) << c.ui << " " << c.system;
  }
  SystemLanguageId = savedSystem;
  UiLanguage = 2;
  std::string folder = MakeScratchFolder("startpicture");
  // Larger: cropped; the top-left pixel is the picture's top row (red).
  ASSERT_EQ(LoadStartPicture(WritePicture(folder + "big.png", 700, 500)), 0);
  EXPECT_EQ(StartPicture[2], 220);
  EXPECT_EQ(StartPicture[(size_t(200) * 640) * 4 + 2], 220);  // row 200 of 500: still the top half
  // Smaller: the rest stays black, nothing read past the picture.
  ASSERT_EQ(LoadStartPicture(WritePicture(folder + "small.png", 320, 200)), 0);
  EXPECT_EQ(StartPicture[(size_t(10) * 640 + 10) * 4 + 2], 220);
  EXPECT_EQ(StartPicture[(size_t(10) * 640 + 400) * 4 + 2], 0);
  EXPECT_EQ(StartPicture[(size_t(300) * 640 + 10) * 4 + 2], 0);
  // The pictures the set-up draws, when it has run for this build.
  std::string drawn = std::string(TV_BUILD_DIR) + "/program/gfx/startscreen_eng.jpg";
  if (std::ifstream(drawn)) EXPECT_EQ(LoadStartPicture(drawn), 0);
  EXPECT_EQ(LoadStartPicture(folder + "missing.jpg"), -1);
  EXPECT_EQ(StartPicture[2], 0);
  std::ofstream(folder + "broken.jpg") << "not a picture";
  EXPECT_EQ(LoadStartPicture(folder + "broken.jpg"), -1);
}

// The main thread's side runs in the start screen's own thread at sync points
// (wheel events calling the window's wheel callback), so the scripted
// window's queue is only ever touched by the thread that reads it.
struct StartScript {
  ToolkitWindow* window = nullptr;
  int step = 0;
  int choiceBeforeReady = -9;
  int changedAfterDraw = -9;
} script;

void PushSync(WsWindow* ws) {
  WsEvent e;
  e.kind = WsEventWheel;
  e.delta = 120;
  WsScriptPush(ws, e);
}

void OnSync(int, int, int, int) {
  ToolkitWindow* w = script.window;
  switch (script.step++) {
    case 0:
      SetStartStatus(u"Loading the place list...");
      PushSync(w->hwnd);
      break;
    case 1:
      script.changedAfterDraw = StartStatusChanged.load();
      script.choiceBeforeReady = StartChoice.load();
      SaveWindow(w, "core_start_screen_status");
      StartupComplete = 1;
      PushSync(w->hwnd);
      break;
    case 2:
      SaveWindow(w, "core_start_screen_ready");
      WsScriptClick(w->hwnd, 239 + 50, 540 + 10);  // "Open existing project"
      break;
  }
}

TEST_F(CoreRequesters, StartScreenShowsStatusThenButtonsAndHandsBackTheChoice) {
  std::string folder = MakeScratchFolder("startscreen");
  LoadStartPicture(WritePicture(folder + "start.png", 640, 480));
  StartChoice = 0;
  StartupComplete = 0;
  StartStatusChanged = 0;
  script = StartScript{};
  RequesterShownHook = [] {
    script.window = StartWindow();
    script.window->wheelCallback = OnSync;
    // Before start-up is complete a click on the button's place does nothing.
    WsScriptClick(script.window->hwnd, 462 + 50, 540 + 10);
    PushSync(script.window->hwnd);
  };
  std::thread screen(StartScreenThread);
  EXPECT_EQ(WaitForStartChoice(5000), 2);
  screen.join();
  EXPECT_EQ(script.step, 3);
  EXPECT_EQ(script.choiceBeforeReady, 0);
  EXPECT_EQ(script.changedAfterDraw, 0);
  EXPECT_EQ(StartWindow(), nullptr);
  StartupComplete = 0;
}

TEST(StartScreenWait, StatusHandOverWaitsUntilTheScreenHasDrawnIt) {
  // A stand-in for the start screen: it answers events (heartbeat), and
  // takes the text only after "drawing" it for 30 ms.
  StartChoice = 0;
  StartStatusChanged = 0;
  std::atomic<int> drawn{0}, stop{0};
  std::thread screen([&] {
    while (!stop) {
      StartScreenHeartbeat.fetch_add(1);
      if (StartStatusChanged.load() == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        drawn = 1;
        StartStatusChanged = 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(HandStartStatus(u"Fonts being loaded...", 5000), 0);
  EXPECT_EQ(drawn.load(), 1);
  EXPECT_EQ(StartStatusChanged.load(), 0);
  EXPECT_EQ(std::u16string(StartStatusText.load()), u"Fonts being loaded...");
  stop = 1;
  screen.join();
  // A start screen that ended, or that gives no sign of life, is not
  // waited for.
  // (A wait would take the whole minute; a busy machine takes far less.)
  StartChoice = -1;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(HandStartStatus(u"x", 60000), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
  StartChoice = 0;
  StartStatusChanged = 0;
  EXPECT_EQ(HandStartStatus(u"y", 50), -1);
  StartStatusChanged = 0;
}

TEST(StartScreenWait, NoStartScreenMeansMinusOneAfterTheTimeout) {
  StartChoice = 0;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForStartChoice(50), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30)) << "the wait outlasted its timeout";
  StartChoice = 4;
  EXPECT_EQ(WaitForStartChoice(50), 4);
  StartChoice = 0;
}

}  // namespace
