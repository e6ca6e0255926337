// What an end-to-end test on an X display does as a user would: fake input
// through the XTest extension (libXtst, loaded at run time) and the screen
// read back. Xlib's macros (None, Bool) break other headers: include this
// after gtest and the project's headers.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct XTestInput {
  int (*motion)(Display*, int, int, int, unsigned long) = nullptr;
  int (*button)(Display*, unsigned, int, unsigned long) = nullptr;
  int (*key)(Display*, unsigned, int, unsigned long) = nullptr;
  // False when libXtst is not installed.
  bool Load() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib) return false;
    motion = reinterpret_cast<decltype(motion)>(dlsym(lib, "XTestFakeMotionEvent"));
    button = reinterpret_cast<decltype(button)>(dlsym(lib, "XTestFakeButtonEvent"));
    key = reinterpret_cast<decltype(key)>(dlsym(lib, "XTestFakeKeyEvent"));
    return motion && button && key;
  }
};

// The screen's pixels in the rectangle as R, G, B, A (alpha 255); empty when
// the server gives none.
inline std::vector<uint8_t> GrabScreen(Display* d, int x, int y, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!img) return {};
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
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
