// Back-buffer drawing primitives: blits in the program's pixel formats,
// rectangles, nine-piece frames and boxes, the window gradient, progress bars
// and lines. Every write is clipped to its destination; inside it the results
// are the plain integer blends below.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "toolkit/toolkit.h"

namespace {

// The result truncates and reaches both ends exactly: alpha 0 returns dst, 255 returns src. For
// dst 10, src 250 and alpha 51 it is 14790 / 255 = 58.
inline uint8_t Blend(int dst, int src, int a) { return uint8_t((dst * (255 - a) + src * a) / 255); }

inline bool Inside(const ToolkitWindow* w, int x, int y) {
  return x >= 0 && y >= 0 && x < w->clientWidth && y < w->clientHeight;
}
// The stride counts pixels, not bytes, and may differ from the client width. There is no bounds
// check here, so callers clip first.
inline uint8_t* BackPixel(ToolkitWindow* w, int x, int y) {
  return w->backBuffer + (size_t(y) * w->stride + x) * 4;
}
// The background is packed at the client width, without the stride of the back buffer. Using one
// layer's row length on the other would skew the picture whenever the two differ.
inline uint8_t* BackgroundPixel(ToolkitWindow* w, int x, int y) {
  return w->background + (size_t(y) * w->clientWidth + x) * 4;
}
inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Works in place with 16-bit fixed-point factors; each subtracted constant is its factor times
// 128, which centres the chroma on zero. For Y 100, cb 128, cr 228 the red term is 9188100 >> 16 =
// 140, so r is 240, g is 100 - 71 = 29 and b stays 100.
void YcbcrConvert(uint8_t* px, size_t n, bool toBgr) {
  for (size_t i = 0; i < n; i++) {
    uint8_t* p = px + i * 4;
    int Y = p[0], cb = p[1], cr = p[2];
    int r = Clamp255(Y + ((91881 * cr - 11760768) >> 16));
    int g = Clamp255(Y - ((22551 * cb - 2886528) >> 16) - ((46799 * cr - 5990272) >> 16));
    int b = Clamp255(Y + ((116130 * cb - 14864640) >> 16));
    if (toBgr) {
      p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r);
    } else {
      // The fourth byte moves to the front, so it has to be read before blue is written over it.
      uint8_t a = p[3];
      p[0] = a; p[1] = uint8_t(r); p[2] = uint8_t(g); p[3] = uint8_t(b);
    }
  }
}

// Calls fn(destX, destY, piecePixel) for every pixel of a nine-piece frame.
template <class Fn>
void ForEachFramePixel(int x, int y, int w, int h, int c, const uint8_t* const pieces[8], int bpp,
                       Fn fn) {
  // The pieces run clockwise from the top left: even indices are corners of c x c pixels, odd ones
  // are edges. A null piece is skipped and its pixels are never passed to fn.
  auto corner = [&](const uint8_t* p, int ox, int oy) {
    if (!p) return;
    for (int r = 0; r < c; r++)
      for (int k = 0; k < c; k++) fn(ox + k, oy + r, p + (r * c + k) * bpp);
  };
  corner(pieces[0], x, y);
  // An edge piece is a strip of c pixels running across the edge, repeated along its length. With
  // w equal to 2 * c, such as 72 and 36, the loop is empty and the corners meet.
  if (pieces[1])
    for (int k = 0; k < c; k++)
      for (int col = x + c; col < x + w - c; col++) fn(col, y + k, pieces[1] + k * bpp);
  corner(pieces[2], x + w - c, y);
  if (pieces[7])
    for (int row = y + c; row < y + h - c; row++)
      for (int k = 0; k < c; k++) fn(x + k, row, pieces[7] + k * bpp);
  if (pieces[3])
    for (int row = y + c; row < y + h - c; row++)
      for (int k = 0; k < c; k++) fn(x + w - c + k, row, pieces[3] + k * bpp);
  corner(pieces[6], x, y + h - c);
  if (pieces[5])
    for (int k = 0; k < c; k++)
      for (int col = x + c; col < x + w - c; col++) fn(col, y + h - c + k, pieces[5] + k * bpp);
  corner(pieces[4], x + w - c, y + h - c);
}

}  // namespace

// The YCbCr flags convert the caller's own pixels, and the whole image even if part is clipped, so
// blitting one buffer twice with such a flag converts it twice. Null pixels skip the drawing but
// still reach the invalidation.
void BlitImage(ToolkitWindow* window, uint8_t* pixels, int x, int y, int w, int h, int format,
               const uint8_t* mask) {
  if (!window || !window->backBuffer) return;
  if (pixels && w > 0 && h > 0) {
    if (format & BlitYcbcrToBgr) YcbcrConvert(pixels, size_t(w) * h, true);
    else if (format & BlitYcbcrToArgb) YcbcrConvert(pixels, size_t(w) * h, false);
    // If several format bits are set, the first in the list wins. With a mask only the four
    // formats without their own alpha are accepted. If no bit matches, nothing is drawn.
    int kind = 0;
    if (mask) {
      for (int bit : {BlitRgb24, BlitGrey8, BlitXrgb32, BlitBgrx32})
        if (format & bit) { kind = bit; break; }
    } else {
      for (int bit : {BlitRgb24, BlitBgr24, BlitArgb32Alpha, BlitRgba32Alpha, BlitGrey8,
                      BlitTintMask, BlitXrgb32, BlitBgrx32})
        if (format & bit) { kind = bit; break; }
    }
    if (kind) {
      int bpp = (kind == BlitRgb24 || kind == BlitBgr24) ? 3
                : (kind == BlitGrey8 || kind == BlitTintMask) ? 1 : 4;
      // The clip range is in image coordinates, so a blit partly off the window starts inside the
      // source. With y -3 and h 10 the rows are 3 to 9; with y 95 in a window 100 high they are 0
      // to 4.
      int r0 = std::max(0, -y), r1 = std::min(h, window->clientHeight - y);
      int c0 = std::max(0, -x), c1 = std::min(w, window->clientWidth - x);
      for (int r = r0; r < r1; r++) {
        for (int c = c0; c < c1; c++) {
          // The index uses the full image width, not the clipped one, and serves the mask as well,
          // so a mask needs one byte for each image pixel.
          size_t i = size_t(r) * w + c;
          const uint8_t* s = pixels + i * bpp;
          uint8_t* d = BackPixel(window, x + c, y + r);
          int sb, sg, sr;  // the source colour
          switch (kind) {
            case BlitRgb24: sr = s[0]; sg = s[1]; sb = s[2]; break;
            case BlitBgr24: sb = s[0]; sg = s[1]; sr = s[2]; break;
            case BlitGrey8: sb = sg = sr = s[0]; break;
            case BlitTintMask: sb = window->tintColor[0]; sg = window->tintColor[1]; sr = window->tintColor[2]; break;
            case BlitXrgb32: sr = s[1]; sg = s[2]; sb = s[3]; break;
            case BlitArgb32Alpha: sr = s[1]; sg = s[2]; sb = s[3]; break;
            case BlitRgba32Alpha: sr = s[0]; sg = s[1]; sb = s[2]; break;
            default: sb = s[0]; sg = s[1]; sr = s[2]; break;  // Bgrx32
          }
          // The value -1 stands for a plain copy. It differs from alpha 255 because a copy from
          // the Xrgb32 and Bgrx32 formats also carries over the fourth byte, while a blend leaves
          // it alone.
          int a = -1;
          if (mask) a = mask[i];
          else if (kind == BlitArgb32Alpha) a = s[0];
          else if (kind == BlitRgba32Alpha) a = s[3];
          else if (kind == BlitTintMask) a = s[0];
          if (a < 0) {
            d[0] = uint8_t(sb); d[1] = uint8_t(sg); d[2] = uint8_t(sr);
            if (kind == BlitXrgb32) d[3] = s[0];
            else if (kind == BlitBgrx32) d[3] = s[3];
          } else {
            d[0] = Blend(d[0], sb, a); d[1] = Blend(d[1], sg, a); d[2] = Blend(d[2], sr, a);
          }
        }
      }
    }
  }
  // The rectangle is passed on unclipped, even if no pixel was drawn. BlitNoInvalidate leaves the
  // invalidation to the caller.
  if (!(format & BlitNoInvalidate)) InvalidateArea(window, x, y, w, h);
}

void FillRectangle(ToolkitWindow* window, int x, int y, int w, int h, int r, int g, int b) {
  if (!window || !window->backBuffer) return;
  for (int row = std::max(0, y); row < std::min(y + h, window->clientHeight); row++)
    for (int col = std::max(0, x); col < std::min(x + w, window->clientWidth); col++) {
      uint8_t* d = BackPixel(window, col, row);
      d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r); d[3] = 0;
    }
  InvalidateArea(window, x, y, w, h);
}

// The source is the background and not the back buffer, so painting the same area again gives the
// same colours instead of adding up.
void BlendRectangleOverBackground(ToolkitWindow* window, int x, int y, int w, int h, int r, int g,
                                  int b, int alpha) {
  if (!window || !window->backBuffer || !window->background) return;
  for (int row = std::max(0, y); row < std::min(y + h, window->clientHeight); row++)
    for (int col = std::max(0, x); col < std::min(x + w, window->clientWidth); col++) {
      const uint8_t* s = BackgroundPixel(window, col, row);
      uint8_t* d = BackPixel(window, col, row);
      d[0] = Blend(s[0], b, alpha); d[1] = Blend(s[1], g, alpha); d[2] = Blend(s[2], r, alpha);
    }
  InvalidateArea(window, x, y, w, h);
}

// Only the background layer changes and nothing is invalidated; DrawSkinnedFrame does that itself
// after using this.
void FillBackgroundRectangle(ToolkitWindow* window, int x, int y, int w, int h, int r, int g, int b) {
  if (!window || !window->background) return;
  for (int row = std::max(0, y); row < std::min(y + h, window->clientHeight); row++)
    for (int col = std::max(0, x); col < std::min(x + w, window->clientWidth); col++) {
      uint8_t* d = BackgroundPixel(window, col, row);
      d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r); d[3] = 0;
    }
}

// Here the format is compared as a whole, not bit by bit as in BlitImage. A value with an extra
// flag therefore falls through to the raw copy of four bytes per pixel.
void CopyIntoBackground(ToolkitWindow* window, const uint8_t* pixels, int x, int y, int w, int h,
                        int format) {
  if (!window || !window->background || !pixels) return;
  for (int r = std::max(0, -y); r < std::min(h, window->clientHeight - y); r++)
    for (int c = std::max(0, -x); c < std::min(w, window->clientWidth - x); c++) {
      uint8_t* d = BackgroundPixel(window, x + c, y + r);
      size_t i = size_t(r) * w + c;
      if (format == BlitRgb24) {
        const uint8_t* s = pixels + i * 3;
        d[0] = s[2]; d[1] = s[1]; d[2] = s[0];
      } else if (format == BlitXrgb32) {
        const uint8_t* s = pixels + i * 4;
        d[0] = s[3]; d[1] = s[2]; d[2] = s[1]; d[3] = s[0];
      } else {
        std::memcpy(d, pixels + i * 4, 4);
      }
    }
}

// The pieces are opaque RGB with three bytes per pixel, unlike those of DrawSkinnedBox, which
// carry alpha. Each flag selects a layer, and both may be set.
void DrawSkinnedFrame(ToolkitWindow* window, int x, int y, int w, int h, int corner, int r, int g,
                      int b, int flags, const uint8_t* const pieces[8]) {
  if (!window) return;
  auto put = [&](uint8_t* (*pix)(ToolkitWindow*, int, int)) {
    ForEachFramePixel(x, y, w, h, corner, pieces, 3, [&](int px, int py, const uint8_t* s) {
      if (!Inside(window, px, py)) return;
      uint8_t* d = pix(window, px, py);
      d[0] = s[2]; d[1] = s[1]; d[2] = s[0];
    });
  };
  if ((flags & FrameToBackBuffer) && window->backBuffer) {
    // The fill covers the whole rectangle and the pieces go on top, so the colour shows wherever a
    // piece is null. In the other order the border would be lost.
    FillRectangle(window, x, y, w, h, r, g, b);
    put(BackPixel);
  }
  if ((flags & FrameToBackground) && window->background) {
    FillBackgroundRectangle(window, x, y, w, h, r, g, b);
    put(BackgroundPixel);
  }
  InvalidateArea(window, x, y, w, h);
}

void DrawSkinnedBox(ToolkitWindow* window, int x, int y, int w, int h, int c, int r, int g, int b,
                    int alpha, int flags, const uint8_t* const pieces[8]) {
  if (!window || !window->background) return;
  // The back buffer has to come first, because it blends over the still unchanged background. With
  // background 100, colour 200 and alpha 128 both layers end at 150; the other way round the back
  // buffer would blend twice and reach 175.
  if ((flags & FrameToBackBuffer) && window->backBuffer) {
    // Only the inside is filled. Border pixels blend straight over the background, so transparent
    // parts of a corner show the background and not the box colour.
    BlendRectangleOverBackground(window, x + c, y + c, w - 2 * c, h - 2 * c, r, g, b, alpha);
    ForEachFramePixel(x, y, w, h, c, pieces, 4, [&](int px, int py, const uint8_t* s) {
      if (!Inside(window, px, py)) return;
      const uint8_t* u = BackgroundPixel(window, px, py);
      uint8_t* d = BackPixel(window, px, py);
      d[0] = Blend(u[0], s[2], s[3]); d[1] = Blend(u[1], s[1], s[3]); d[2] = Blend(u[2], s[0], s[3]);
    });
  }
  if (flags & FrameToBackground) {
    for (int row = std::max(0, y + c); row < std::min(y + h - c, window->clientHeight); row++)
      for (int col = std::max(0, x + c); col < std::min(x + w - c, window->clientWidth); col++) {
        uint8_t* d = BackgroundPixel(window, col, row);
        d[0] = Blend(d[0], b, alpha); d[1] = Blend(d[1], g, alpha); d[2] = Blend(d[2], r, alpha);
      }
    ForEachFramePixel(x, y, w, h, c, pieces, 4, [&](int px, int py, const uint8_t* s) {
      if (!Inside(window, px, py)) return;
      uint8_t* d = BackgroundPixel(window, px, py);
      d[0] = Blend(d[0], s[2], s[3]); d[1] = Blend(d[1], s[1], s[3]); d[2] = Blend(d[2], s[0], s[3]);
    });
  }
  InvalidateArea(window, x, y, w, h);
}

// Corners 0 and 1 are the top left and right, 2 and 3 the bottom ones, each packed as 0xRRGGBB.
// Every row first finds its left and right colours, then blends across. The weights divide by H
// and W, so the last row and column stop just short of the far corners.
void FillGradientImage(uint8_t* picture, int W, int H) {
  if (!picture || W <= 0 || H <= 0) return;
  float corner[4][3];
  for (int k = 0; k < 4; k++) {
    corner[k][0] = float((GradientCorners[k] >> 16) & 255);
    corner[k][1] = float((GradientCorners[k] >> 8) & 255);
    corner[k][2] = float(GradientCorners[k] & 255);
  }
  for (int i = 0; i < H; i++) {
    float left[3], right[3];
    for (int ch = 0; ch < 3; ch++) {
      left[ch] = (corner[0][ch] * float(H - i) + corner[2][ch] * float(i)) / float(H);
      right[ch] = (corner[1][ch] * float(H - i) + corner[3][ch] * float(i)) / float(H);
    }
    // The offsets make green and blue step at other places than red when the value is truncated. A
    // level of 10.5 in all three gives 10, 10 and 11. The top of the range holds, since 255.67
    // still truncates to 255.
    left[1] += 0.34f; right[1] += 0.34f;
    left[2] += 0.67f; right[2] += 0.67f;
    uint32_t* row = reinterpret_cast<uint32_t*>(picture) + size_t(i) * W;
    for (int j = 0; j < W; j++) {
      int v[3];
      for (int ch = 0; ch < 3; ch++)
        v[ch] = int((left[ch] * float(W - j) + right[ch] * float(j)) / float(W));
      row[j] = uint32_t(v[2]) | uint32_t(v[1]) << 8 | uint32_t(v[0]) << 16;
    }
  }
}

void PaintWindowGradient() {
  if (!MainWindow || !MainWindow->backBuffer) return;
  // FillGradientImage writes rows without gaps, so it can paint straight into the back buffer only
  // if the stride equals the client width. Otherwise the picture is built aside and copied row by
  // row.
  if (MainWindow->stride == MainWindow->clientWidth) {
    FillGradientImage(MainWindow->backBuffer, MainWindow->clientWidth, MainWindow->clientHeight);
  } else {
    std::vector<uint8_t> tmp(size_t(MainWindow->clientWidth) * MainWindow->clientHeight * 4);
    FillGradientImage(tmp.data(), MainWindow->clientWidth, MainWindow->clientHeight);
    for (int r = 0; r < MainWindow->clientHeight; r++)
      std::memcpy(BackPixel(MainWindow, 0, r), tmp.data() + size_t(r) * MainWindow->clientWidth * 4,
                  size_t(MainWindow->clientWidth) * 4);
  }
  InvalidateArea(MainWindow, 0, 0, MainWindow->clientWidth, MainWindow->clientHeight);
}

void DrawProgressBar(int x, int y, int w, int h, const ProgressBarStyle* style, float percent) {
  ToolkitWindow* win = MainWindow;
  if (!win || !win->backBuffer || !style) return;
  float product = float(w) * percent;
  // The percentage runs from 0 to 100 and the finished width is truncated: w 200 at 33.4 gives 66
  // columns. The clamp keeps values outside that range within the bar.
  int done = int(double(product) / 100.0);
  done = std::clamp(done, 0, std::max(w, 0));
  const uint8_t* column = style->fill ? style->fill->column : nullptr;
  for (int c = 0; c < w; c++)
    for (int r = 0; r < h; r++) {
      if (!Inside(win, x + c, y + r)) continue;
      uint8_t* d = BackPixel(win, x + c, y + r);
      if (c < done) {
        // Without a fill column the finished part keeps the pixels it had. With one, the column
        // must supply three bytes in RGB order for each of the h rows.
        if (!column) continue;
        const uint8_t* s = column + r * 3;
        d[0] = s[2]; d[1] = s[1]; d[2] = s[0];
      } else {
        d[0] = uint8_t(style->blue); d[1] = uint8_t(style->green); d[2] = uint8_t(style->red);
      }
    }
  InvalidateArea(win, x, y, w, h);
}

// A width of 1 means a vertical line of h pixels; any other width gives a horizontal line one
// pixel thick, whatever h is. Drawing the same line twice restores the picture, as 255 - (255 - v)
// = v.
void InvertLine(ToolkitWindow* window, int x, int y, int w, int h) {
  if (!window || !window->backBuffer) return;
  int n = w == 1 ? h : w;
  for (int i = 0; i < n; i++) {
    int px = w == 1 ? x : x + i, py = w == 1 ? y + i : y;
    if (!Inside(window, px, py)) continue;
    uint8_t* d = BackPixel(window, px, py);
    d[0] = uint8_t(255 - d[0]); d[1] = uint8_t(255 - d[1]); d[2] = uint8_t(255 - d[2]);
  }
  InvalidateArea(window, x, y, w, h);
}

// Takes w and h as InvertLine does, but draws only inside the image area of MainLayout, and within
// the client area as well.
void DrawClippedRedLine(int x, int y, int w, int h) {
  ToolkitWindow* win = MainWindow;
  if (!win || !win->backBuffer) return;
  const MainLayoutRecord& L = MainLayout;
  int n = w == 1 ? h : w;
  for (int i = 0; i < n; i++) {
    int px = w == 1 ? x : x + i, py = w == 1 ? y + i : y;
    if (px < L.imageX || py < L.imageY || px >= L.imageX + L.imageWidth || py >= L.imageY + L.imageHeight)
      continue;
    if (!Inside(win, px, py)) continue;
    uint8_t* d = BackPixel(win, px, py);
    d[0] = 0; d[1] = 0; d[2] = 255;
  }
  InvalidateArea(win, x, y, w, h);
}

// The picture must be 1024 x 1024 in RGB, which is where the row length of 3072 bytes comes from.
// It is scaled to the shorter side and centred: a 300 x 200 area gives a 200 pixel square, 50
// pixels in from the left.
void DrawScaledSquareImage(ToolkitWindow* window, const uint8_t* picture, int x, int y, int w, int h) {
  int side = std::min(w, h);
  if (!window || !picture || side <= 0) return;
  auto* out = static_cast<uint8_t*>(std::malloc(size_t(side) * side * 3));
  if (!out) return;
  // Only a result of 0 from the resize is drawn. On failure the area stays as it was and the
  // buffer is still freed.
  if (ResizeImage8(picture, 1024, 1024, 3072, out, side, side, side * 3, 3, kResizeLanczos2) == 0)
    BlitImage(window, out, x + (w - side) / 2, y + (h - side) / 2, side, side, BlitRgb24, nullptr);
  std::free(out);
}

void InvertPixel(int x, int y) {
  ToolkitWindow* win = MainWindow;
  if (!win || !win->backBuffer || !Inside(win, x, y)) return;
  uint8_t* d = BackPixel(win, x, y);
  d[0] = uint8_t(255 - d[0]); d[1] = uint8_t(255 - d[1]); d[2] = uint8_t(255 - d[2]);
  InvalidateArea(win, x, y, 1, 1);
}

void PutPixel(ToolkitWindow* window, int x, int y, int r, int g, int b) {
  if (!window || !window->backBuffer || !Inside(window, x, y)) return;
  uint8_t* d = BackPixel(window, x, y);
  d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r);
  InvalidateArea(window, x, y, 1, 1);
}

// The row comes before the column, and width is the picture's row length in pixels. Only null is
// checked, so the caller must keep both positions inside the picture.
void PutImagePixel(uint8_t* picture, int row, int column, int width, int r, int g, int b) {
  if (!picture) return;
  uint8_t* d = picture + (size_t(row) * width + column) * 4;
  d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r);
}

// The count is in pixels, not bytes; the fourth byte of each pixel is left as it is.
void FillPixelsGrey(uint8_t* pixels, int n) {
  for (int i = 0; i < n; i++) { pixels[i * 4] = 118; pixels[i * 4 + 1] = 118; pixels[i * 4 + 2] = 118; }
}

// Both layers get the frame, so anything later blended over the background inside it mixes with
// the frame and not with what lay beneath.
void DrawRequesterFrame(int left, int top, int w, int h) {
  // The theme colour goes in with red and blue exchanged, as every requester
  // frame takes it.
  DrawSkinnedBox(MainWindow, left, top, w, h, 36, ThemeTextColor[2], ThemeTextColor[1], ThemeTextColor[0], 255,
                 FrameToBackBuffer | FrameToBackground, SkinRequesterFramePieces);
}

// Works like DrawRequesterFrame but with corners of 24 instead of 36, and with the group colour
// passed in its stored order.
void DrawRequesterPanel(int x, int y, int w, int h) {
  DrawSkinnedBox(MainWindow, x, y, w, h, 24, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2], 255,
                 FrameToBackBuffer | FrameToBackground, SkinGroupFramePieces);
}
