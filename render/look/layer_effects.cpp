// Multi-pass layer effects: the glow (a blurred, dilated mask painted in a
// colour), the texture and drop shadow of ApplyLayerEffects, and the box
// filter both glows use.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"
#include "render/look/compositing_bodies.h"
#include "render/look/pixel_lanes.h"
#include "render/render.h"

#if TV_EDITION == 2
#define TV_OMP_STATIC_FOR _Pragma("omp parallel for schedule(static)")
#define TV_OMP_PRAGMA(text) _Pragma(#text)
// A static row loop that runs in a team only for images of at least
// kSerialPassPixels pixels.
#define TV_OMP_STATIC_FOR_LARGE(pixels) \
  TV_OMP_PRAGMA(omp parallel for schedule(static) if ((pixels) >= kSerialPassPixels))
#else
#define TV_OMP_STATIC_FOR
#define TV_OMP_STATIC_FOR_LARGE(pixels)
#endif

namespace {

// Sets every non-zero byte of whole 64-byte blocks [first, end) to `value`.
// The vector helpers carry the target attribute and the OpenMP loops stay
// outside them: clang rejects an OpenMP loop inside a target function.
__attribute__((target("avx512f,avx512bw"))) void SetNonZeroAvx512Blocks(uint8_t* t, long first,
                                                                         long end, uint8_t value) {
  const __m512i v = _mm512_set1_epi8(char(value));
  const __m512i zero = _mm512_setzero_si512();
  for (long i = first; i < end; ++i) {
    __m512i x = _mm512_loadu_si512(t + i * 64);
    __mmask64 nz = _mm512_cmpneq_epi8_mask(x, zero);
    _mm512_storeu_si512(t + i * 64, _mm512_mask_blend_epi8(nz, x, v));
  }
}

__attribute__((target("avx2"))) void SetNonZeroAvx2Blocks(uint8_t* t, long first, long end,
                                                          uint8_t value) {
  const __m256i v = _mm256_set1_epi8(char(value));
  const __m256i zero = _mm256_setzero_si256();
  for (long i = first; i < end; ++i) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i * 32));
    __m256i isZero = _mm256_cmpeq_epi8(x, zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i * 32), _mm256_blendv_epi8(v, x, isZero));
  }
}

// Blocks handed to one vector call of the parallel loops below.
constexpr long kBlocksPerChunk = 256;

void SetNonZeroAvx512Body(uint8_t* t, long blocks, uint8_t value) {
  const long chunks = (blocks + kBlocksPerChunk - 1) / kBlocksPerChunk;
  TV_OMP_STATIC_FOR
  for (long c = 0; c < chunks; ++c)
    SetNonZeroAvx512Blocks(t, c * kBlocksPerChunk, std::min(blocks, (c + 1) * kBlocksPerChunk),
                           value);
}

void SetNonZeroAvx2Body(uint8_t* t, long blocks, uint8_t value) {
  const long chunks = (blocks + kBlocksPerChunk - 1) / kBlocksPerChunk;
  TV_OMP_STATIC_FOR
  for (long c = 0; c < chunks; ++c)
    SetNonZeroAvx2Blocks(t, c * kBlocksPerChunk, std::min(blocks, (c + 1) * kBlocksPerChunk),
                         value);
}

void SetNonZeroBody(uint8_t* t, long count, uint8_t value) {
  TV_OMP_STATIC_FOR
  for (long i = 0; i < count; ++i)
    if (t[i]) t[i] = value;
}

void SetNonZeroSerial(uint8_t* t, long count, uint8_t value) {
  for (long i = 0; i < count; ++i)
    if (t[i]) t[i] = value;
}

// The alpha bytes of pixels [first, end), sixteen at a time.
void ExtractAlphaRange(const uint8_t* image, uint8_t* mask, long first, long end) {
  long i = first;
  for (; i + 16 <= end; i += 16) {
    const __m128i* p = reinterpret_cast<const __m128i*>(image + i * 4);
    const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(p), 24);
    const __m128i a1 = _mm_srli_epi32(_mm_loadu_si128(p + 1), 24);
    const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(p + 2), 24);
    const __m128i a3 = _mm_srli_epi32(_mm_loadu_si128(p + 3), 24);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + i),
                     _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3)));
  }
  for (; i < end; ++i) mask[i] = image[i * 4 + 3];
}

void ExtractAlphaBody(const uint8_t* image, uint8_t* mask, long count) {
  constexpr long kChunk = 16 * 1024;
  const long chunks = (count + kChunk - 1) / kChunk;
  TV_OMP_STATIC_FOR_LARGE(count)
  for (long c = 0; c < chunks; ++c)
    ExtractAlphaRange(image, mask, c * kChunk, std::min(count, (c + 1) * kChunk));
}

// Every pixel of the row over its ground (ground[x % kTextureSize]): an
// opaque pixel keeps its colour ((c * 255 + u * 0) / 255), every pixel
// ends opaque.
void FlattenRow(uint8_t* p, int w, const uint32_t* ground) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  for (; x + 4 <= w; x += 4) {
    __m128i* q = reinterpret_cast<__m128i*>(p + size_t(x) * 4);
    const __m128i v = _mm_loadu_si128(q);
    // Most of a map is opaque already.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF) continue;
    const __m128i u =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(ground + x % kTextureSize));
    _mm_storeu_si128(q, _mm_packus_epi16(
                            BlendTwo(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(u, zero)),
                            BlendTwo(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(u, zero))));
  }
  for (; x < w; ++x) {
    uint8_t* q = p + size_t(x) * 4;
    const int t = q[3];
    const uint32_t u = ground[x % kTextureSize];
    for (int c = 0; c < 3; ++c)
      q[c] = uint8_t((q[c] * t + int((u >> (8 * c)) & 0xFF) * (255 - t)) / 255);
    q[3] = 255;
  }
}

// Whether 16 pixels keep their colour under the shadow: each was opaque
// (own alpha 255) or has a transparent shadow source.
inline bool UnshadedSixteen(const uint8_t* own, const uint8_t* source) {
  const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own));
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
  const __m128i keep = _mm_or_si128(_mm_cmpeq_epi8(o, _mm_set1_epi8(char(0xFF))),
                                    _mm_cmpeq_epi8(s, _mm_setzero_si128()));
  return _mm_movemask_epi8(keep) == 0xFFFF;
}

}  // namespace

void BoxFilterMask(const uint8_t* source, uint8_t* destination, int width, int height,
                   int radius) {
  const int k1 = (8 * radius) / 5 + 1;
  const int k2 = 2 * radius + 1;
  const long count = long(width) * height;
  // Our box filter needs no work buffer of its own; the temporary mask is the
  // only allocation.
  uint8_t* temp = static_cast<uint8_t*>(AlignedAlloc(size_t(count) + 64));
  if (!temp) {
    std::fputs("Fehler beim Allokieren des Pufferspeichers.\n", stderr);
    return;
  }
  int status = BoxFilter8(source, width, temp, width, width, height, k1, k1);
  if (status != 0) std::fprintf(stderr, "Fehler bei der Anwendung des Box-Filters: %d\n", status);
  uint8_t lo = 0, hi = 0;
  MinMax8(source, width, width, height, lo, hi);
  // The first pass grows the footprint; give all of it the full strength.
  if (CpuHasAvx512F && __builtin_cpu_supports("avx512bw")) {
    SetNonZeroAvx512Body(temp, count / 64, hi);
    SetNonZeroSerial(temp, count, hi);
  } else if (CpuHasAvx2) {
    SetNonZeroAvx2Body(temp, count / 32, hi);
    SetNonZeroSerial(temp, count, hi);
  } else {
    SetNonZeroBody(temp, count, hi);
  }
  status = BoxFilter8(temp, width, destination, width, width, height, k2, k2);
  if (status != 0) std::fprintf(stderr, "Fehler bei der Anwendung des Box-Filters: %d\n", status);
  AlignedFree(temp);
}

namespace {

// Allocates the two masks of a glow, extracts the alpha and blurs it.
// Returns the blurred mask (caller frees both), or null when out of memory.
bool PrepareGlowMasks(const uint8_t* image, int w, int h, int radius, uint8_t** m1,
                      uint8_t** m2) {
  const size_t count = size_t(w) * size_t(h);
  *m1 = static_cast<uint8_t*>(std::malloc(count ? count : 1));
  *m2 = static_cast<uint8_t*>(std::malloc(count ? count : 1));
  if (!*m1 || !*m2) {
    std::free(*m1);
    std::free(*m2);
    *m1 = *m2 = nullptr;
    return false;
  }
  // BoxFilterMask leaves the destination alone when it gives up: start clear.
  std::memset(*m2, 0, count);
  ExtractAlphaBody(image, *m1, long(count));
  BoxFilterMask(*m1, *m2, w, h, radius);
  return true;
}

}  // namespace

int GlowLayer(uint8_t* layer, int w, int h, int size, int r, int g, int b, int a) {
  if (w <= 0 || h <= 0) return 0;
  const int radius = std::min({size / 2, w / 4, h / 4});
  uint8_t *m1, *m2;
  if (!PrepareGlowMasks(layer, w, h, std::max(radius, 0), &m1, &m2)) return -1;
  const int colour[3] = {r, g, b};
  const long count = long(w) * h;
  TV_OMP_STATIC_FOR
  for (long i = 0; i < count; ++i) {
    const int m = m2[i];
    if (!m) continue;
    uint8_t* p = layer + i * 4;
    const int alpha = p[3];
    if (alpha == 0) {
      p[0] = uint8_t(r);
      p[1] = uint8_t(g);
      p[2] = uint8_t(b);
    } else if (alpha < 255) {
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * alpha + colour[c] * (255 - alpha)) / 255);
    }
    const int glow = m * a / 255;
    const int f = std::max(glow, alpha);
    if (glow > alpha) p[3] = uint8_t(glow);
    if (f > 0 && f < 255)
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((f * p[c] + (255 - f) * colour[c]) / 255);
  }
  std::free(m1);
  std::free(m2);
  return 0;
}

int GlowUnderlay(uint8_t* picture, int w, int h, int size, int r, int g, int b, int a) {
  if (w <= 0 || h <= 0) return 0;
  const int radius = std::min({size / 2 + 1, w / 4, h / 4});
  uint8_t *m1, *m2;
  if (!PrepareGlowMasks(picture, w, h, std::max(radius, 0), &m1, &m2)) return -1;
  const int colour[3] = {r, g, b};
  const long count = long(w) * h;
  TV_OMP_STATIC_FOR
  for (long i = 0; i < count; ++i) {
    const int m = m2[i];
    if (!m) continue;
    uint8_t* p = picture + i * 4;
    const int alpha = p[3];
    const int glow = m * a / 255;
    int f;
    if (alpha > glow) {
      f = alpha;
    } else if (alpha < glow) {
      p[3] = uint8_t((alpha * alpha + (255 - alpha) * glow) / 255);
      f = glow;
    } else {
      f = glow;
    }
    if (f == 255) {
      p[0] = uint8_t(r);
      p[1] = uint8_t(g);
      p[2] = uint8_t(b);
    } else if (f > 0) {
      for (int c = 0; c < 3; ++c) p[c] = uint8_t((f * colour[c] + (255 - f) * p[c]) / 255);
    }
  }
  std::free(m1);
  std::free(m2);
  return 0;
}

int ApplyLayerEffects(uint8_t* image, int w, int h, int baseR, int baseG, int baseB,
                      const EffectSettings& effect, uint8_t* mask) {
  if (!mask || w <= 0 || h <= 0) {
    std::free(mask);
    return -1;
  }
  const long count = long(w) * h;
  // The saved alpha is read only by the glow and the shadow.
  if (effect.flags & 3) ExtractAlphaBody(image, mask, count);
  if (effect.flags & 1) {
    const uint32_t gc = effect.glowColor;
    if (GlowLayer(image, w, h, (4 * effect.glowSize) / 5, (gc >> 16) & 0xFF, (gc >> 8) & 0xFF,
                  gc & 0xFF, gc >> 24) != 0) {
      std::free(mask);
      return -1;
    }
    RunRows(ApplySendLayerCopyAlphaBack{image, mask, w}, h);
  }
  const int base[3] = {baseR, baseG, baseB};
  const uint8_t* texture = (effect.textureOn & 1) ? EffectTexture(effect.textureIndex) : nullptr;
  // The ground under each texture value (or the plain base colour).
  uint32_t under[256];
  for (int v = 0; v < 256; ++v) {
    uint32_t pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
      pixel |= uint32_t(texture ? base[c] * v / 255 : base[c]) << (8 * c);
    under[v] = pixel;
  }
  // Rows are independent: the flattening and the shadow below run as static
  // row loops in the top edition.
  TV_OMP_STATIC_FOR_LARGE(count)
  for (int y = 0; y < h; ++y) {
    // The ground of this row, one texture period of it.
    uint32_t ground[kTextureSize];
    const uint8_t* texRow = texture ? texture + (y % kTextureSize) * kTextureSize : nullptr;
    for (int i = 0; i < kTextureSize; ++i) ground[i] = under[texRow ? texRow[i] : 255];
    FlattenRow(image + size_t(y) * w * 4, w, ground);
  }
  if (effect.flags & 2) {
    const double angle = effect.shadowAngle * 2.0 * 3.141592653589793 / 360.0;
    const int dx = -int(std::trunc(std::sin(angle) * effect.shadowDistance));
    const int dy = int(std::trunc(std::cos(angle) * effect.shadowDistance));
    const uint32_t sc = effect.shadowColor;
    const int shadow[3] = {int((sc >> 16) & 0xFF), int((sc >> 8) & 0xFF), int(sc & 0xFF)};
    const int sa = int(sc >> 24);
    // The map pixels x whose shadow source x + dx lies inside the row.
    const int x0 = std::max(0, -dx), x1 = std::min(w, w - dx);
    TV_OMP_STATIC_FOR_LARGE(count)
    for (int y = 0; y < h; ++y) {
      const int sy = y + dy;
      if (sy < 0 || sy >= h || x0 >= x1) continue;
      uint8_t* p = image + size_t(y) * w * 4;
      const uint8_t* own = mask + size_t(y) * w;
      const uint8_t* source = mask + size_t(sy) * w;
      for (int x = x0; x < x1; ++x) {
        // A pixel that was opaque, or whose shadow source was transparent,
        // keeps its colour: whole stretches of them are passed over.
        if (x + 16 <= x1 && UnshadedSixteen(own + x, source + x + dx)) {
          x += 15;
          continue;
        }
        const int s = source[x + dx] * sa / 255;
        const int o = own[x];
        for (int c = 0; c < 3; ++c) {
          const int shaded = (p[x * 4 + c] * (255 - s) + s * shadow[c]) / 255;
          p[x * 4 + c] = uint8_t((p[x * 4 + c] * o + (255 - o) * shaded) / 255);
        }
      }
    }
  }
  std::free(mask);
  return 0;
}
