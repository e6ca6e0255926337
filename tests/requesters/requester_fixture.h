// Shared set-up of the map style requester tests: a 1024 x 768 main window
// over the scripted back-end, the skin and fonts, the record at its defaults,
// and helpers that script clicks, typing and choices at box offsets.
#pragma once
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/window_system.h"
#include "requesters/requesters.h"
#include "test_support.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_fixture.h"

// Gadget rectangles of the requesters as they were drawn, by box size and id,
// relative to the box origin; and a picture of the first drawing of each size.
struct SeenGadget {
  int x, y, w, h, type, disabled;
};
inline std::map<int, std::map<int, SeenGadget>> SeenGadgets;  // key: width * 10000 + height
inline std::map<int, std::vector<uint8_t>> SeenPictures;

inline void RecordDrawnRequester(RequesterFrame& f) {
  auto& seen = SeenGadgets[f.width * 10000 + f.height];
  seen.clear();
  for (int i = 0; i < f.list->count; i++) {
    const Gadget& g = f.list->gadgets[i];
    seen[g.id] = SeenGadget{g.x - f.left, g.y - f.top, g.width, g.height, g.type,
                            (g.flags & GadgetFlagDisabled) ? 1 : 0};
  }
  auto& pic = SeenPictures[f.width * 10000 + f.height];
  const int W = MainWindow->clientWidth, H = MainWindow->clientHeight;
  pic = BackBufferRgba(MainWindow, W, H);
}

class RequesterTest : public ::testing::Test {
 protected:
  static constexpr int kW = 1024, kH = 768;
  void SetUp() override {
    ws = OpenScriptedMainWindow(background, kW, kH);
    ASSERT_NE(MainWindow, nullptr);
    UiLanguage = 2;
    ResetMapStyleDefaults();
    RequesterDrawnHook = RecordDrawnRequester;
    SeenGadgets.clear();
  }
  void TearDown() override {
    EXPECT_EQ(FrameOverflows, 0) << "a requester asked for more than its frame holds";
    FrameOverflows = 0;
    RequesterDrawnHook = nullptr;
    CloseToolkitWindow(nullptr);
    WsUseBackend(nullptr);
  }
  // Origin of a box of w x h centred in the window.
  static int Left(int w) { return (kW - w) / 2; }
  static int Top(int h) { return (kH - h) / 2; }
  // A click at an offset inside a box of w x h.
  void Click(int w, int h, int x, int y) { WsScriptClick(ws, Left(w) + x + 5, Top(h) + y + 5); }
  // Replaces the text of a field at (x, y) in the box and ends the edit.
  void Type(int w, int h, int x, int y, const std::u16string& text) {
    Click(w, h, x, y);
    WsScriptKey(ws, WsKeyEnd);
    for (int i = 0; i < 8; i++) WsScriptChar(ws, 8);
    if (!text.empty()) WsScriptText(ws, text);
    WsScriptKey(ws, WsKeyReturn, 13);
  }
  // Opens the cycle at (x, y) showing `current` and picks `choice` in place.
  void Choose(int w, int h, int x, int y, int current, int choice) {
    int cx = Left(w) + x + 10, cy = Top(h) + y + 10;
    WsScriptPress(ws, cx, cy);
    WsScriptRelease(ws, cx, cy);
    int ty = cy + (choice - current) * 24;
    WsScriptMove(ws, cx, ty);
    WsScriptPress(ws, cx, ty);
    WsScriptRelease(ws, cx, ty);
  }
  std::string SavePicture(int w, int h, const std::string& name) {
    auto it = SeenPictures.find(w * 10000 + h);
    if (it == SeenPictures.end()) return "";
    return SaveTestPng(name, it->second.data(), kW, kH);
  }
  const SeenGadget* Seen(int w, int h, int id) {
    auto& m = SeenGadgets[w * 10000 + h];
    auto it = m.find(id);
    return it == m.end() ? nullptr : &it->second;
  }
  std::vector<uint8_t> background;
  WsWindow* ws = nullptr;
};

