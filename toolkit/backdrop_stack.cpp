// Every requester is drawn inside the main window: it saves the client area
// and dims it when it opens and puts the saved picture back when it closes.
// Requesters open requesters, so the saves nest on a small stack.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/toolkit.h"

uint8_t* BackdropStack[kBackdropSlots] = {};
int BackdropStackDepth = 0;
// Size of each saved picture: the window may have changed size since.
static int BackdropSize[kBackdropSlots][2];

namespace {

void InvalidateClient(int x, int w, int h) {
  if (!WindowMinimised()) InvalidateArea(MainWindow, x, 0, w, h);
}

// Copies rows between a packed picture (rows of `w` pixels, `n` of them
// copied) and a window buffer of `stride` pixels.
void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int x, int w, int h,
              bool toWindow, int n = -1) {
  if (n < 0) n = w;
  for (int r = 0; r < h; ++r) {
    if (toWindow)
      std::memcpy(dst + (size_t(r) * dstStride + x) * 4, src + size_t(r) * w * 4, size_t(n) * 4);
    else
      std::memcpy(dst + size_t(r) * w * 4, src + (size_t(r) * srcStride + x) * 4, size_t(w) * 4);
  }
}

}  // namespace

void SaveAndDimMapArea() {
  // Deeper nesting than the stack holds is counted but saves nothing, so
  // that the pops still pair up and never write past the stack.
  if (BackdropStackDepth >= kBackdropSlots) {
    ++BackdropStackDepth;
    return;
  }
  const int slot = BackdropStackDepth++;
  std::free(BackdropStack[slot]);
  BackdropStack[slot] = nullptr;
  if (!MainWindow || !MainWindow->backBuffer) return;
  const int x = MainLayout.clientX;
  const int w = std::min(MainLayout.clientWidth, MainWindow->clientWidth - x);
  const int h = std::min(MainLayout.clientHeight, MainWindow->clientHeight);
  if (w <= 0 || h <= 0) return;
  uint8_t* saved = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4));
  if (!saved) return;
  BackdropStack[slot] = saved;
  BackdropSize[slot][0] = w;
  BackdropSize[slot][1] = h;
  const int stride = MainWindow->stride;
  CopyRows(saved, 0, MainWindow->backBuffer, stride, x, w, h, false);
  InvalidateClient(x, w, h);
  for (int r = 0; r < h; ++r) {
    uint8_t* p = MainWindow->backBuffer + (size_t(r) * stride + x) * 4;
    for (int c = 0; c < w; ++c, p += 4) {
      p[0] = uint8_t(DimColourByte(p[0]));
      p[1] = uint8_t(DimColourByte(p[1]));
      p[2] = uint8_t(DimColourByte(p[2]));
    }
  }
  InvalidateClient(x, w, h);
  if (MainWindow->background) {
    for (int r = 0; r < h; ++r)
      std::memcpy(MainWindow->background + (size_t(r) * stride + x) * 4,
                  MainWindow->backBuffer + (size_t(r) * stride + x) * 4, size_t(w) * 4);
    InvalidateClient(x, w, h);
  }
}

void RestoreMapArea() {
  if (BackdropStackDepth <= 0) return;
  const int slot = --BackdropStackDepth;
  if (slot >= kBackdropSlots || !BackdropStack[slot]) return;
  uint8_t* saved = BackdropStack[slot];
  BackdropStack[slot] = nullptr;
  if (MainWindow && MainWindow->backBuffer) {
    const int x = MainLayout.clientX;
    const int w = BackdropSize[slot][0];
    const int n = std::min(w, MainWindow->clientWidth - x);
    const int h = std::min(BackdropSize[slot][1], MainWindow->clientHeight);
    if (n > 0 && h > 0) {
      CopyRows(MainWindow->backBuffer, MainWindow->stride, saved, 0, x, w, h, true, n);
      InvalidateClient(x, n, h);
      if (MainWindow->background)
        CopyRows(MainWindow->background, MainWindow->stride, saved, 0, x, w, h, true, n);
    }
  }
  std::free(saved);
}
