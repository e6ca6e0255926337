// Shared set-up of the style editor tests: a 1100 x 800 main window over the
// scripted back-end, the skin and fonts, the record at its defaults, and a
// fake render side that logs what the preview renders and with which map
// area in the record, and paints each class as a rectangle of the test's
// choosing ("the scene").
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "core/core.h"
#include "editor/editor.h"
#include "editor/editor_internal.h"
#include "platform/map_library.h"
#include "platform/window_system.h"
#include "render/render.h"
#include "test_support.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_fixture.h"

struct AreaSeen {
  double west, north, east, south;
  int width, height;
  bool operator==(const AreaSeen&) const = default;
};
inline AreaSeen AreaOf(const MapStyleRecord& s) {
  return {s.areaWest, s.areaNorth, s.areaEast, s.areaSouth, s.imageWidth, s.imageHeight};
}

// The same area to a few units in the last place: the map library's extent
// goes through its own arithmetic.
inline void ExpectSameArea(const AreaSeen& seen, const AreaSeen& expected) {
  EXPECT_NEAR(seen.west, expected.west, 1e-9);
  EXPECT_NEAR(seen.north, expected.north, 1e-9);
  EXPECT_NEAR(seen.east, expected.east, 1e-9);
  EXPECT_NEAR(seen.south, expected.south, 1e-9);
  EXPECT_EQ(seen.width, expected.width);
  EXPECT_EQ(seen.height, expected.height);
}

// The area the map's pixels show: the map library widens the record's area
// to the picture's shape.
inline AreaSeen MapPixelArea(const MapStyleRecord& s) {
  AreaSeen a{s.areaWest, s.areaNorth, s.areaEast, s.areaSouth, s.imageWidth, s.imageHeight};
  get_map_extent(MainMapContext, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth, s.imageWidth,
                 s.imageHeight, &a.west, &a.south, &a.east, &a.north, s.projection);
  return a;
}

struct RenderLogEntry {
  char kind;  // 'S' single layer, 'P' all layers, 'C' composite, 'M' whole map
  int layerClass;
  AreaSeen area;
};

struct Rect {
  int x, y, w, h;
};

inline std::vector<RenderLogEntry> RenderLog;
inline std::map<int, Rect> Scene;            // class -> opaque rectangle in the preview
inline std::function<void()> OnPreviewRender;  // runs inside each full preview render

inline void PaintClass(int c) {
  const int z = MapStyle.imageWidth;
  auto it = Scene.find(c);
  if (it == Scene.end()) {
    std::free(LayerImages[c]);
    LayerImages[c] = nullptr;
    return;
  }
  if (!LayerImages[c]) LayerImages[c] = static_cast<uint8_t*>(std::malloc(size_t(z) * z * 4));
  std::memset(LayerImages[c], 0, size_t(z) * z * 4);
  const Rect r = it->second;
  for (int y = r.y; y < r.y + r.h && y < z; ++y)
    for (int x = r.x; x < r.x + r.w && x < z; ++x) {
      uint8_t* p = LayerImages[c] + (size_t(y) * z + x) * 4;
      p[0] = uint8_t(c);
      p[1] = 200;
      p[2] = uint8_t(255 - c);
      p[3] = 255;
    }
}

inline int FakeSingleLayer(int c) {
  RenderLog.push_back({'S', c, AreaOf(MapStyle)});
  PaintClass(c);
  return 0;
}
inline void FakeEditorPreview() {
  RenderLog.push_back({'P', -1, AreaOf(MapStyle)});
  for (int c = 0; c < kLayerClassCount; ++c) PaintClass(c);
  // In single-image mode the render side puts the library's extent into the
  // record; the preview must put the real area back all the same.
  MapStyle.areaWest += 1e-7;
  MapStyle.areaSouth -= 1e-7;
  if (OnPreviewRender) OnPreviewRender();
}
inline void FakeComposite(uint8_t* scratch, int c) {
  RenderLog.push_back({'C', c, AreaOf(MapStyle)});
  const int z = MapStyle.imageWidth;
  for (size_t i = 0; i < size_t(z) * z; ++i)
    if (LayerImages[c][i * 4 + 3]) std::memcpy(EditorPreviewImage + i * 4, LayerImages[c] + i * 4, 4);
  (void)scratch;
}
inline int FakeAllocateMapBuffer() {
  std::free(MapImage);
  MapImage = static_cast<uint8_t*>(
      std::calloc(size_t(MapStyle.imageWidth) * MapStyle.imageHeight, 4));
  return MapImage ? 0 : -1;
}
inline uint8_t FakeRenderMap(uint8_t, uint8_t, int) {
  RenderLog.push_back({'M', -1, AreaOf(MapStyle)});
  return 0;
}

// Frees the class layers and the preview pictures a test's previews made.
inline void FreePreviewPictures() { FreeEditorImages(); }

class EditorTest : public ::testing::Test {
 protected:
  static constexpr int kW = 1100, kH = 800;
  // Setting 0: Z = 512, the window 991 x 673 centred in 1100 x 800.
  static constexpr int Z = 512, WinW = 991, WinH = 673;
  static constexpr int WinX = (kW - WinW) / 2, WinY = (kH - WinH) / 2;
  static constexpr int PX = WinX + 15, PY = WinY + 46;

  void SetUp() override {
    ws = OpenScriptedMainWindow(background, kW, kH);
    ASSERT_NE(MainWindow, nullptr);
    UiLanguage = 2;
    AppSettings.editorPreviewSize = 0;
    ResetMapStyleDefaults();
    MapStyle.areaWest = 9.47;
    MapStyle.areaEast = 9.64;
    MapStyle.areaNorth = 47.27;
    MapStyle.areaSouth = 47.1425;  // square pixels: the map library keeps the area
    MapStyle.imageWidth = 2000;
    MapStyle.imageHeight = 1500;
    MapStyle.mapMode = 0;
    MapStyle.projection = 0;
    savedRender = EditorRender;
    EditorRender = {FakeSingleLayer, FakeEditorPreview, FakeComposite, FakeAllocateMapBuffer,
                    FakeRenderMap};
    RenderLog.clear();
    Scene.clear();
    OnPreviewRender = nullptr;
    FakeAllocateMapBuffer();
  }
  void TearDown() override {
    EditorRender = savedRender;
    EditorCalloc = std::calloc;
    EditorNewGadgetList = NewGadgetList;
    OnPreviewRender = nullptr;
    std::free(MapImage);
    MapImage = nullptr;
    CloseToolkitWindow(nullptr);
    WsUseBackend(nullptr);
  }
  int Run() { return RunStyleEditor(&MapStyle, kW, kH); }
  // Window offsets of the editor to client pixels.
  void Click(int x, int y) { WsScriptClick(ws, WinX + x, WinY + y); }
  void ClickOk() { Click(WinW - 208 + 10, WinH - 40 + 10); }
  void ClickCancel() { Click(WinW - 114 + 10, WinH - 40 + 10); }
  void ClickPreview(int x, int y) { WsScriptClick(ws, PX + x, PY + y); }
  // Opens a category cycle (110 at y 67, 111 at y 95) showing `current` and
  // picks `choice` in its list, which opens in place: rows of 24 pixels with
  // the current one over the cycle, kept 9 pixels inside the client area.
  void Choose(int y, int current, int choice, int count = 19) {
    const int gx = WinX + Z + 230 + 10, gy = WinY + y;
    WsScriptPress(ws, gx, gy + 10);
    WsScriptRelease(ws, gx, gy + 10);
    int oy = gy - current * 24;
    if (oy < 9) oy = 9;
    if (oy + 9 + count * 24 >= kH) oy = kH - 9 - count * 24;
    const int ty = oy + choice * 24 + 12;
    WsScriptMove(ws, gx, ty);
    WsScriptPress(ws, gx, ty);
    WsScriptRelease(ws, gx, ty);
  }
  // Drags the pan knob by (dx, dy) and lets go.
  void DragKnob(int dx, int dy) {
    WsScriptPress(ws, PX + Z + 12, PY + Z + 12);
    WsScriptMove(ws, kW / 2 + dx, kH / 2 + dy);
    WsScriptRelease(ws, kW / 2 + dx, kH / 2 + dy);
  }
  std::vector<uint8_t> background;
  WsWindow* ws = nullptr;
  EditorRenderCalls savedRender{};
};

