// Shared set-up of the toolkit tests: the scripted window back-end, the
// interface fonts, the skin drawn by the build, and a main window.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "platform/window_system.h"
#include "test_support.h"
#include "toolkit/toolkit.h"

// Record bytes that differ between two records, as offsets.
inline std::vector<size_t> ChangedOffsets(const MapStyleRecord& a, const MapStyleRecord& b) {
  std::vector<size_t> out;
  auto* pa = reinterpret_cast<const uint8_t*>(&a);
  auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof a; i++)
    if (pa[i] != pb[i]) out.push_back(i);
  return out;
}

inline std::string SkinSheetPath(bool blue = false) {
  return std::string(TV_BUILD_DIR) + "/program/" + (blue ? "xvb2plusbuttons_blue.tga" : "xvb2plusbuttons.tga");
}

inline void LoadTestSkin() {
  static bool loaded = false;
  if (!loaded) {
    CreateInterfaceFonts(0);
    ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath()), 0) << "the build draws " << SkinSheetPath();
    loaded = true;
  }
}

// The first w x h pixels of a window's back buffer (BGRA), as opaque RGBA.
inline std::vector<uint8_t> BackBufferRgba(const ToolkitWindow* window, int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; i++) {
    rgba[i * 4] = window->backBuffer[i * 4 + 2];
    rgba[i * 4 + 1] = window->backBuffer[i * 4 + 1];
    rgba[i * 4 + 2] = window->backBuffer[i * 4];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// Opens the main window, w x h over a gradient kept in `background`, on the
// scripted back-end with the build's skin; its back-end window, or null when
// it did not open.
inline WsWindow* OpenScriptedMainWindow(std::vector<uint8_t>& background, int w, int h) {
  WsUseBackend(WsScriptedBackend());
  LoadTestSkin();
  background.assign(size_t(w) * h * 4, 0);
  FillGradientImage(background.data(), w, h);
  MainWindow = OpenToolkitWindow(u"Test", background.data(), w, h, 0, 0, 0);
  if (!MainWindow) return nullptr;
  MainLayout = MainLayoutRecord{0, w, h, 0, 0, w, h};
  QuitRequested = 0;
  return MainWindow->hwnd;
}

// A main window over the scripted back-end with a gradient background.
class ScriptedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws = OpenScriptedMainWindow(background, kW, kH);
    ASSERT_NE(MainWindow, nullptr);
  }
  void TearDown() override {
    CloseToolkitWindow(nullptr);
    WsUseBackend(nullptr);
  }
  // Back-buffer pixel as 0x00RRGGBB.
  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = MainWindow->backBuffer + (size_t(y) * MainWindow->stride + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  std::string Save(const std::string& name) const {
    const std::vector<uint8_t> rgba = BackBufferRgba(MainWindow, kW, kH);
    return SaveTestPng(name, rgba.data(), kW, kH);
  }
  static constexpr int kW = 800, kH = 600;
  std::vector<uint8_t> background;
  WsWindow* ws = nullptr;
};
