// The per-pixel passes of layer compositing. Integer colour arithmetic:
// "/ 255" drops the remainder.
#include "render/look/compositing_bodies.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "render/look/pixel_lanes.h"

namespace {
inline int Width() { return MapStyle.imageWidth; }
inline int Height() { return MapStyle.imageHeight; }
inline size_t RowStart(int y, int w) { return size_t(y) * size_t(w); }
}  // namespace

void ApplySendLayerSetGamma::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, w) * 4;
    for (int x = 0; x < w; ++x, p += 4) {
      int a = p[3];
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

void ApplySendLayerCopyAlphaBack::operator()(int first, int end) const {
  for (int y = first; y < end; ++y) {
    uint8_t* p = layer + RowStart(y, width) * 4;
    const uint8_t* m = mask + RowStart(y, width);
    for (int x = 0; x < width; ++x) p[x * 4 + 3] = std::max(p[x * 4 + 3], m[x]);
  }
}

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
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * t / 255);
    }
  }
}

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
// One layer pixel over the map pixel (cut 0) or cut out of it (cut 1).
inline void BlendPixel(const uint8_t* l, uint8_t* m, int cut) {
  const int a = l[3], e = m[3];
  if (!a) return;  // a transparent layer pixel leaves the map as it is
  if (cut == 0) {
    if (e) {
      for (int c = 0; c < 3; ++c) m[c] = uint8_t(((255 - a) * m[c] + a * l[c]) / 255);
      m[3] = uint8_t(a + (255 - a) * e / 255);
    } else {
      std::memcpy(m, l, 4);
    }
  } else if (e) {
    m[3] = uint8_t(std::max(0, e - a));
  }
}
}  // namespace

namespace {
// Four layer pixels over four map pixels, as BlendPixel does each: with
// layer alpha 0 the formula gives the map pixel back ((255 * m + 0) / 255),
// so only a map pixel of alpha 0 under a visible layer pixel needs the
// layer's bytes instead.
inline __m128i OverFour(__m128i l, __m128i m) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  const __m128i blended =
      _mm_packus_epi16(BlendTwo(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(m, zero)),
                       BlendTwo(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(m, zero)));
  const __m128i mapClear = _mm_cmpeq_epi32(_mm_and_si128(m, alpha), zero);
  const __m128i layerVisible =
      _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(l, alpha), zero), _mm_set1_epi32(-1));
  const __m128i copy = _mm_and_si128(mapClear, layerVisible);
  return _mm_or_si128(_mm_and_si128(copy, l), _mm_andnot_si128(copy, blended));
}

// Four map pixels under the shadow of four layer pixels: every colour c
// becomes (shadow * s + c * (255 - s)) / 255 with s = strength * A / 255,
// A the layer pixel's alpha; the map's alpha stays. A layer pixel of alpha
// 0 gives s = 0 and the map pixel back.
inline __m128i ShadeTwo(__m128i l, __m128i m, __m128i strength, __m128i shadow) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(l, 0xFF), 0xFF);
  const __m128i s = DivideBy255(_mm_mullo_epi16(a, strength));
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(shadow, s),
                                  _mm_mullo_epi16(m, _mm_sub_epi16(_mm_set1_epi16(255), s)));
  return DivideBy255(t);
}

inline __m128i ShadeFour(__m128i l, __m128i m, __m128i strength, __m128i shadow) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  const __m128i shaded =
      _mm_packus_epi16(ShadeTwo(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(m, zero), strength,
                                shadow),
                       ShadeTwo(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(m, zero), strength,
                                shadow));
  return _mm_or_si128(_mm_andnot_si128(alpha, shaded), _mm_and_si128(alpha, m));
}

// The cut: the map's alpha e becomes max(0, e - a), which is e where either
// is 0; colours stay.
inline __m128i CutFour(__m128i l, __m128i m) {
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  return _mm_or_si128(_mm_andnot_si128(alpha, m), _mm_and_si128(alpha, _mm_subs_epu8(m, l)));
}
}  // namespace

// Most of a flagged row is transparent: the long stretches are skipped by
// the wide search, the rest goes four pixels at a time. An opaque layer
// pixel replaces the map pixel over it ((0 * m + 255 * l) / 255 is l, and
// 255 + 0 * e / 255 is 255), so four of them need no map read.
void ApplySendLayerDataCopy2MapFlag01::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y)
    BlendLayerPixels(flag, layer + RowStart(y, w) * 4, map + RowStart(y, w) * 4, w);
}

namespace {

// The AVX2 forms of BlendTwo, OverFour and CutFour: the same lane
// arithmetic on eight pixels, each 128-bit half as the SSE2 form.
__attribute__((target("avx2"))) inline __m256i DivideBy255Avx2(__m256i x) {
  const __m256i sum =
      _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8));
  return _mm256_srli_epi16(sum, 8);
}

__attribute__((target("avx2"))) inline __m256i BlendTwoAvx2(__m256i l, __m256i m) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(l, 0xFF), 0xFF);
  const __m256i lOpaque = _mm256_or_si256(
      l, _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0));
  const __m256i t =
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), a), m),
                       _mm256_mullo_epi16(a, lOpaque));
  return DivideBy255Avx2(t);
}

__attribute__((target("avx2"))) inline __m256i OverEight(__m256i l, __m256i m) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i low = BlendTwoAvx2(_mm256_unpacklo_epi8(l, zero), _mm256_unpacklo_epi8(m, zero));
  const __m256i high = BlendTwoAvx2(_mm256_unpackhi_epi8(l, zero), _mm256_unpackhi_epi8(m, zero));
  const __m256i blended = _mm256_packus_epi16(low, high);
  const __m256i mapClear = _mm256_cmpeq_epi32(_mm256_and_si256(m, alpha), zero);
  const __m256i layerVisible = _mm256_xor_si256(
      _mm256_cmpeq_epi32(_mm256_and_si256(l, alpha), zero), _mm256_set1_epi32(-1));
  const __m256i copy = _mm256_and_si256(mapClear, layerVisible);
  return _mm256_blendv_epi8(blended, l, copy);
}

__attribute__((target("avx2"))) inline __m256i CutEight(__m256i l, __m256i m) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  return _mm256_or_si256(_mm256_andnot_si256(alpha, m),
                         _mm256_and_si256(alpha, _mm256_subs_epu8(m, l)));
}

// Eight pixels at a time from x on while they fit; the first pixel left.
__attribute__((target("avx2"))) int BlendLayerEights(int flag, const uint8_t* l, uint8_t* m,
                                                     int x, int w) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i zero = _mm256_setzero_si256();
  while (x + 8 <= w) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + size_t(x) * 4));
    const __m256i a = _mm256_and_si256(v, alpha);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) {
      x = SkipTransparentPixels(l, x + 8, w);
      continue;
    }
    __m256i* mp = reinterpret_cast<__m256i*>(m + size_t(x) * 4);
    if (flag == 0 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alpha)) == -1)
      _mm256_storeu_si256(mp, v);
    else if (flag == 0)
      _mm256_storeu_si256(mp, OverEight(v, _mm256_loadu_si256(mp)));
    else
      _mm256_storeu_si256(mp, CutEight(v, _mm256_loadu_si256(mp)));
    x += 8;
  }
  return x;
}

}  // namespace

void BlendLayerPixels(int flag, const uint8_t* l, uint8_t* m, int w) {
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  int x = SkipTransparentPixels(l, 0, w);
  if (PixelRunVectorLevel >= 2) x = BlendLayerEights(flag, l, m, x, w);
  while (x + 4 <= w) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + size_t(x) * 4));
    const __m128i a = _mm_and_si128(v, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) {
      x = SkipTransparentPixels(l, x + 4, w);
      continue;
    }
    __m128i* mp = reinterpret_cast<__m128i*>(m + size_t(x) * 4);
    if (flag == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF)
      _mm_storeu_si128(mp, v);
    else if (flag == 0)
      _mm_storeu_si128(mp, OverFour(v, _mm_loadu_si128(mp)));
    else
      _mm_storeu_si128(mp, CutFour(v, _mm_loadu_si128(mp)));
    x += 4;
  }
  for (; x < w; ++x) BlendPixel(l + size_t(x) * 4, m + size_t(x) * 4, flag);
}

// Only the map pixels under a visible layer pixel change: the transparent
// stretches of the shifted layer row are skipped by the wide search, the
// rest goes four pixels at a time.
void ApplySendLayerDropShadow::operator()(int first, int end) const {
  const int w = Width(), h = Height();
  // The map pixels x whose layer pixel x + dx lies inside the row.
  const int x0 = std::max(0, -dx), x1 = std::min(w, w - dx);
  if (x0 >= x1) return;
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  const __m128i strength = _mm_set1_epi16(short(a));
  const __m128i shadow =
      _mm_set_epi16(0, short(b), short(g), short(r), 0, short(b), short(g), short(r));
  const int colour[3] = {r, g, b};
  for (int y = first; y < end; ++y) {
    const int sy = y + dy;
    if (sy < 0 || sy >= h) continue;
    uint8_t* m = map + RowStart(y, w) * 4;
    const uint8_t* row = layer + RowStart(sy, w) * 4;
    int x = SkipTransparentPixels(row, x0 + dx, x1 + dx) - dx;
    while (x + 4 <= x1) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x + dx) * 4));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), zero)) == 0xFFFF) {
        x = SkipTransparentPixels(row, x + 4 + dx, x1 + dx) - dx;
        continue;
      }
      __m128i* mp = reinterpret_cast<__m128i*>(m + size_t(x) * 4);
      _mm_storeu_si128(mp, ShadeFour(v, _mm_loadu_si128(mp), strength, shadow));
      x += 4;
    }
    for (; x < x1; ++x) {
      const int s = a * row[size_t(x + dx) * 4 + 3] / 255;
      if (!s) continue;
      uint8_t* px = m + size_t(x) * 4;
      for (int c = 0; c < 3; ++c) px[c] = uint8_t((colour[c] * s + px[c] * (255 - s)) / 255);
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
      if (a != 255 && e) m[3] = uint8_t(std::max(0, a + e - 255));
    }
  }
}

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
inline void BlendMark(uint8_t* m, int a, int r, int g, int b) {
  const int e = m[3];
  m[0] = uint8_t(((255 - a) * m[0] + r * a) / 255);
  m[1] = uint8_t((g * a + (255 - a) * m[1]) / 255);
  m[2] = uint8_t((b * a + (255 - a) * m[2]) / 255);
  m[3] = uint8_t(a + (255 - a) * e / 255);
}
}  // namespace

void ApplySendLayerDataCopy2MapFlag4::operator()(int first, int end) const {
  const int w = Width();
  for (int y = first; y < end; ++y)
    BlendBorderPixels(layer + RowStart(y, w) * 4, map + RowStart(y, w) * 4, w, *this);
}

void BlendBorderPixels(const uint8_t* l, uint8_t* m, int w,
                       const ApplySendLayerDataCopy2MapFlag4& colours) {
  const ApplySendLayerDataCopy2MapFlag4& k = colours;
  for (int x = 0; x < w; ++x, l += 4, m += 4) {
    if (l[2] >= 192) continue;  // water drawn over the borders
    const int a = l[3];
    if (l[0]) BlendMark(m, a, k.countryR, k.countryG, k.countryB);
    if (l[1]) BlendMark(m, a, k.federalR, k.federalG, k.federalB);
  }
}
