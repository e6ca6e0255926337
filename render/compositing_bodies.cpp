// The per-pixel passes of layer compositing. Integer colour arithmetic:
// "/ 255" drops the remainder.
#include "render/compositing_bodies.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"

namespace {
// Read from MapStyle on each call, so CompositePreviewLayer can point the same passes at the
// preview by swapping the image size; the buffers handed in must match that size.
inline int Width() { return MapStyle.imageWidth; }
inline int Height() { return MapStyle.imageHeight; }
// Counts pixels, so callers multiply by 4, 3 or 1 for bytes. Widening before the multiplication
// keeps large images from overflowing int.
inline size_t RowStart(int y, int w) { return size_t(y) * size_t(w); }
}  // namespace

void ApplySendLayerSetGamma::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x, p += 4) {
      int a = p[3];
      // 192 * 1.328125 is exactly 255, so higher alphas are capped, as their product would not fit
      // a byte. Below that the result is truncated: 100 becomes 132.
      p[3] = a < 192 ? uint8_t(a * 1.328125) : 255;
    }
  }
}

void ApplySendLayerCopyKorvelData::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    const uint8_t* p = layer + RowStart(y, w) * 4;
    uint8_t* q = rgb + RowStart(y, w) * 3;
    for (int x = 0; x < w; ++x, p += 4, q += 3) {
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
    }
  }
}

// Needs rgb filled earlier by ApplySendLayerCopyKorvelData. Only colour moves toward the saved
// background; alpha stays. With opacity 127, a layer value of 200 over a saved 100 gives (128 *
// 100 + 127 * 200) / 255 = 149.
void ApplySendLayerKorvelAlpha::operator()(int first, int end) const {
  const int w = Width();
  const int o = opacity;
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, w) * 4;
    const uint8_t* q = rgb + RowStart(y, w) * 3;
    for (int x = 0; x < w; ++x, p += 4, q += 3) {
      if (!p[3]) continue;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(((255 - o) * q[c] + o * p[c]) / 255);
    }
  }
}

void ApplySendLayerCopyAlpha::operator()(int first, int end) const {
  for (int y = first; y < end; ++y) {
    const uint8_t* p = layer + RowStart(y, width) * 4;
    uint8_t* m = mask + RowStart(y, width);
    for (int x = 0; x < width; ++x) m[x] = p[x * 4 + 3];
  }
}

// Runs after the glow, with the mask and width that ApplySendLayerCopyAlpha used before it. A
// pixel that had alpha 200 and came out with 90 gets 200 back.
void ApplySendLayerCopyAlphaBack::operator()(int first, int end) const {
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, width) * 4;
    const uint8_t* m = mask + RowStart(y, width);
    for (int x = 0; x < width; ++x) p[x * 4 + 3] = std::max(p[x * 4 + 3], m[x]);
  }
}

// Gives the layer the map's shape for the underlay glow and keeps its colours. The layer's own
// alpha is lost, which the underlay blend never reads.
void ApplySendLayerDropGlow::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, w) * 4;
    const uint8_t* m = map + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x) p[x * 4 + 3] = m[x * 4 + 3];
  }
}

void ApplySendLayerNoiseMap::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, w) * 4;
    const uint8_t* row = texture + (y % kTextureSize) * kTextureSize;
    for (int x = 0; x < w; ++x, p += 4) {
      if (!p[3]) continue;
      int t = row[x % kTextureSize];
      // Multiplying can only darken: texture 255 keeps the colour, 128 turns 200 into 100.
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * t / 255);
    }
  }
}

// Tints the map's colours by the layer's alpha at (x + dx, y + dy), so the shadow falls at the
// opposite offset. Map alpha stays unchanged. It has to run before the layer is blended, so that
// the layer covers its own shadow.
void ApplySendLayerDropShadow::operator()(int first, int end) const {
  const int w = Width(), h = Height();
  const int colour[3] = {r, g, b};
  for (int y = first; y < end; ++y) {
    const int sy = y + dy;
    if (sy < 0 || sy >= h) continue;
    uint8_t* m = map + RowStart(y, w) * 4;
    const uint8_t* src = layer + RowStart(sy, w) * 4;
    for (int x = 0; x < w; ++x) {
      const int sx = x + dx;
      if (sx < 0 || sx >= w) continue;
      int s = a * src[sx * 4 + 3] / 255;
      if (!s) continue;
      uint8_t* px = m + x * 4;
      for (int c = 0; c < 3; ++c) px[c] = uint8_t((colour[c] * s + px[c] * (255 - s)) / 255);
    }
  }
}

// The reverse of ApplySendLayerDropShadow: the map's alpha casts the shadow and the layer's
// colours take it, leaving the layer's alpha alone.
void ApplySendLayerDropShadowFlag3::operator()(int first, int end) const {
  const int w = Width(), h = Height();
  const float colour[3] = {float(r), float(g), float(b)};
  const float strength = float(a) / 255.0f;
  for (int y = first; y < end; ++y) {
    const int sy = y + dy;
    if (sy < 0 || sy >= h) continue;
    uint8_t* l = layer + RowStart(y, w) * 4;
    const uint8_t* src = map + RowStart(sy, w) * 4;
    for (int x = 0; x < w; ++x) {
      const int sx = x + dx;
      if (sx < 0 || sx >= w) continue;
      float s = float(src[sx * 4 + 3]) * strength;
      float wgt = s / 255.0f;
      uint8_t* px = l + x * 4;
      for (int c = 0; c < 3; ++c) px[c] = uint8_t(float(px[c]) * (1.0f - wgt) + colour[c] * wgt);
    }
  }
}

namespace {
// Whether four pixels from p on all have alpha 0 (one test for the long
// transparent stretches of most layers).
inline bool FourTransparent(const uint8_t* p) {
  uint64_t v[2];
  std::memcpy(v, p, 16);
  // The mask picks the alpha bytes of two pixels per word, which relies on little-endian byte
  // order.
  return ((v[0] | v[1]) & 0xFF000000FF000000ull) == 0;
}
}  // namespace

void ApplySendLayerDataCopy2MapFlag01::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    const uint8_t* l = layer + RowStart(y, w) * 4;
    uint8_t* m = map + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x, l += 4, m += 4) {
      // A transparent layer pixel leaves the map as it is.
      if ((x & 3) == 0 && x + 4 <= w && FourTransparent(l)) {
        // The loop's own step adds the fourth pixel. The x + 4 <= w test above keeps the 16-byte
        // read inside the row.
        x += 3;
        l += 12;
        m += 12;
        continue;
      }
      const int a = l[3], e = m[3];
      if (!a) continue;
      if (flag == 0) {
        if (e) {
          for (int c = 0; c < 3; ++c) m[c] = uint8_t(((255 - a) * m[c] + a * l[c]) / 255);
          // Coverage adds up without passing 255: 128 over 128 gives 128 + 127 * 128 / 255 = 191.
          m[3] = uint8_t(a + (255 - a) * e / 255);
        } else {
          // Copied outright, so colour left in a transparent map pixel cannot bleed into the
          // result.
          m[0] = l[0];
          m[1] = l[1];
          m[2] = l[2];
          m[3] = l[3];
        }
      } else if (e) {
        // Any nonzero flag cuts the layer's shape out of the map: alpha 200 under a layer alpha of
        // 80 leaves 120, and the colours stay.
        m[3] = uint8_t(std::max(0, e - a));
      }
    }
  }
}

void ApplySendLayerDataCopy2MapFlag2::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    const uint8_t* l = layer + RowStart(y, w) * 4;
    uint8_t* m = map + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x, l += 4, m += 4) {
      const int a = l[3], e = m[3];
      // Opaque layer pixels keep the map and transparent ones clear it; between them, 155 over 200
      // leaves 100.
      if (a != 255 && e) m[3] = uint8_t(std::max(0, a + e - 255));
    }
  }
}

// Slides the layer's colours under the map and makes each pixel opaque, ignoring the layer's
// alpha. With map alpha 51, layer 100 and map 200 give (100 * 204 + 200 * 51) / 255 = 120.
void ApplySendLayerDataCopy2MapFlag3::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    const uint8_t* l = layer + RowStart(y, w) * 4;
    uint8_t* m = map + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x, l += 4, m += 4) {
      const int d = m[3];
      if (d == 255) continue;
      if (d == 0) {
        m[0] = l[0];
        m[1] = l[1];
        m[2] = l[2];
      } else {
        for (int c = 0; c < 3; ++c) m[c] = uint8_t((l[c] * (255 - d) + m[c] * d) / 255);
      }
      m[3] = 255;
    }
  }
}

namespace {
// An alpha of 0 leaves the pixel as it was, so callers need not test for it.
inline void BlendMark(uint8_t* m, int a, int r, int g, int b) {
  const int e = m[3];
  m[0] = uint8_t(((255 - a) * m[0] + r * a) / 255);
  m[1] = uint8_t((g * a + (255 - a) * m[1]) / 255);
  m[2] = uint8_t((b * a + (255 - a) * m[2]) / 255);
  m[3] = uint8_t(a + (255 - a) * e / 255);
}
}  // namespace

// The layer's colour channels act as markers here: nonzero red selects the country colour, nonzero
// green the federal one. Only its alpha sets the strength.
void ApplySendLayerDataCopy2MapFlag4::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    const uint8_t* l = layer + RowStart(y, w) * 4;
    uint8_t* m = map + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x, l += 4, m += 4) {
      if (l[2] >= 192) continue;  // water drawn over the borders
      const int a = l[3];
      if (l[0]) BlendMark(m, a, countryR, countryG, countryB);
      // A pixel with both marks is blended twice, federal on top: alpha 128 on an empty map pixel
      // ends at 191.
      if (l[1]) BlendMark(m, a, federalR, federalG, federalB);
    }
  }
}
