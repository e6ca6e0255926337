// The start screen: its own window and event loop on its own thread, showing
// the start picture and the status lines the main thread sends while it
// initialises, then three buttons for the way into the program.
#include <FreeImage.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/test_signals.h"
#include "core/core.h"
#include "app/requester_layouts.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "toolkit/toolkit.h"

std::atomic<const char16_t*> StartStatusText{nullptr};
std::atomic<int> StartStatusChanged{0};
std::atomic<int> StartupComplete{0};
std::atomic<int> StartChoice{0};
// Counts the start screen's toolkit events (its timer ticks every 25 ms), so
// the main thread can tell a start screen that stopped from one that waits.
std::atomic<int> StartScreenHeartbeat{0};
uint8_t StartPicture[kStartPictureWidth * kStartPictureHeight * 4];

std::string StartPicturePath() {
  int language = UiLanguage;
  if (language == 0)
    language = SystemLanguageId == 7 ? 1 : SystemLanguageId == 12 ? 3 : SystemLanguageId == 16 ? 4 : 2;
  static const char* const files[5] = {"", "startscreen_ger.jpg", "startscreen_eng.jpg",
                                       "startscreen_fra.jpg", "startscreen_ita.jpg"};
  std::string folder = ProgramFolderString.empty() ? ProgramFolder() : ProgramFolderString;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += "gfx/";
  if (language >= 1 && language <= 4) folder += files[language];
  return folder;
}

int LoadStartPicture(const std::string& path) {
  std::memset(StartPicture, 0, sizeof StartPicture);
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return -1;
  FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
  if (!loaded) return -1;
  FIBITMAP* bits32 = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  if (!bits32) return -1;
  // A picture of another size is cropped (or left black beyond its edges),
  // never read past its own rows.
  int w = int(FreeImage_GetWidth(bits32)), h = int(FreeImage_GetHeight(bits32));
  int cw = std::min(w, kStartPictureWidth), ch = std::min(h, kStartPictureHeight);
  for (int row = 0; row < ch; row++) {
    // FreeImage's first scanline is the bottom row.
    const uint8_t* src = FreeImage_GetScanLine(bits32, h - 1 - row);
    std::memcpy(StartPicture + size_t(row) * kStartPictureWidth * 4, src, size_t(cw) * 4);
  }
  FreeImage_Unload(bits32);
  return 0;
}

void SetStartStatus(const char16_t* text) {
  StartStatusText.store(text, std::memory_order_release);
  StartStatusChanged.store(1, std::memory_order_release);
}

int HandStartStatus(const char16_t* text, int quietLimitMs) {
  SetStartStatus(text);
  // Waits until the start screen has drawn the text and cleared the flag;
  // a start screen that ended (its choice is set) or stopped answering
  // (no events for `quietLimitMs`) is not waited for.
  int lastBeat = StartScreenHeartbeat.load(std::memory_order_acquire);
  int quiet = 0;
  while (StartStatusChanged.load(std::memory_order_acquire) != 0) {
    if (StartChoice.load(std::memory_order_acquire) != 0) return -1;
    SleepMilliseconds(1);
    const int beat = StartScreenHeartbeat.load(std::memory_order_acquire);
    if (beat != lastBeat) {
      lastBeat = beat;
      quiet = 0;
    } else if (++quiet >= quietLimitMs) {
      return -1;
    }
  }
  return 0;
}

int WaitForStartChoice(int timeoutMs) {
  int lastBeat = StartScreenHeartbeat.load(std::memory_order_acquire);
  int quiet = 0;
  for (;;) {
    int choice = StartChoice.load(std::memory_order_acquire);
    if (choice != 0) return choice;
    SleepMilliseconds(1);
    int beat = StartScreenHeartbeat.load(std::memory_order_acquire);
    if (beat != lastBeat) {
      lastBeat = beat;
      quiet = 0;
    } else if (++quiet >= timeoutMs) {
      return -1;  // the start screen stopped (or never came up)
    }
  }
}

namespace {

void FillStatusStrip(ToolkitWindow* win) {
  FillRectangle(win, 20, 544, 640, 24, ThemeTextColor[2], ThemeTextColor[1], ThemeTextColor[0]);
}

void DrawStartScreen(ToolkitWindow* win, GadgetList* G) {
  DrawSkinnedBox(win, 0, 0, kStartWidth, kStartHeight, 36, ThemeTextColor[2], ThemeTextColor[1],
                 ThemeTextColor[0], 255, FrameToBackBuffer | FrameToBackground, SkinRequesterFramePieces);
  FillRectangle(win, 0, 32, 680, 546, ThemeTextColor[2], ThemeTextColor[1], ThemeTextColor[0]);
  DrawSkinnedFrame(win, 14, 41, 648, 488, 8, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2],
                   FrameToBackBuffer, SkinListFramePieces);
  BlitImage(win, StartPicture, 18, 45, kStartPictureWidth, kStartPictureHeight, BlitBgrx32, nullptr);
  uint32_t saved = GetFontColor(&GuiFontLarge);
  DrawGadgetText(win, G, 103, GetUiText(446), &GuiFontLarge);
  SetFontColor(&GuiFontLarge, saved);
  if (!WindowMinimised()) RefreshWindow(win);
}

}  // namespace

void StartScreenThread() {
  int choice = -1;
  auto* background = static_cast<uint8_t*>(std::malloc(size_t(kStartWidth) * kStartHeight * 4));
  ToolkitWindow* win = nullptr;
  if (background) {
    FillGradientImage(background, kStartWidth, kStartHeight);
    SetFontColor(&GuiFontGrey, 0xAAA7A8);
    win = OpenToolkitWindow(u"Tervisol wird gestartet...", background, kStartWidth, kStartHeight, 0x10000,
                            0x10000, ToolkitWindowPopup);
  }
  if (win) {
    ShowToolkitWindow(win, WsShowNormal);
    StartScreenGadgets = NewGadgetList(10);
    GadgetList* G = StartScreenGadgets;
    if (!G) {
      ShowRequestBox(win, GetUiText(2), GetUiText(3), GetUiText(16), GetUiText(16));
    } else {
      AddLabel(G, 20, 5, 262, 27, GadgetFlagAlignLeft, 103);
      for (const StartButton& b : kStartButtons) {
        AddImageButton(G, b.x, b.y, 200, 24, b.id, nullptr, nullptr, nullptr, nullptr);
        MakeStartTextButtonImages(G, b.id, GetUiText(b.textId));
      }
      AddArea(G, 18, 45, 640, 480, 104);
      SetGadgetState(G, 104, GadgetShown);
      SetGadgetState(G, 103, GadgetShown);
      DrawStartScreen(win, G);
      if (RequesterShownHook) RequesterShownHook();
      bool ready = false;
      int chosen = 0;
      GadgetEvent ev;
      while (chosen == 0 && QuitRequested != 1) {
        WaitGadgetEvent(&ev, win, G, 0);
        StartScreenHeartbeat.fetch_add(1, std::memory_order_release);
        if (ev.kind == EventNone) break;  // the window is gone
        if (!ready && StartupComplete.load(std::memory_order_acquire) == 1) {
          ready = true;
          for (const StartButton& b : kStartButtons) SetGadgetState(G, b.id, GadgetShown);
          FillStatusStrip(win);
          for (const StartButton& b : kStartButtons) DrawGadget(win, G, FindGadget(G, b.id));
          RefreshWindow(win);
          SignalTestProgress("start choices");
        }
        if (StartStatusChanged.load(std::memory_order_acquire) == 1) {
          const char16_t* text = StartStatusText.load(std::memory_order_acquire);
          FillStatusStrip(win);
          if (text) DrawFontText(win, text, &GuiFont, 20, 546);
          // Once the buttons are up they share the strip's place.
          if (ready)
            for (const StartButton& b : kStartButtons) DrawGadget(win, G, FindGadget(G, b.id));
          // Taken only once drawn: the main thread waits for this.
          StartStatusChanged.store(0, std::memory_order_release);
        }
        if (ev.kind == EventLeftUp && ev.gadget >= 0 && ready) {
          int id = G->gadgets[ev.gadget].id;
          for (const StartButton& b : kStartButtons)
            if (b.id == id) chosen = b.choice;
        } else if (ev.kind == EventTick && !WindowMinimised()) {
          RefreshWindow(win);
        }
      }
      if (chosen) choice = chosen;
      for (const StartButton& b : kStartButtons) FreeButtonImages(G, b.id);
      FreeGadgetList(G);
      StartScreenGadgets = nullptr;
    }
    // The other platform minimises the window and lets it vanish with the
    // thread; here the window must be closed explicitly.
    DestroyToolkitWindow(win);
  }
  std::free(background);
  StartChoice.store(choice, std::memory_order_release);
}
