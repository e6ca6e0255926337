// The finishing of a rendered layer: the demultiply of the premultiplied
// render, the trees ramp, the class tint and the alpha lift, held once in
// FinishPixel; the whole-image passes and the workers' sweep over the drawn
// parts of the rows (with the rows a layer touches) all go through it.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/core.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/layer_finishing.h"
#include "render/render.h"

#if TV_EDITION == 2
#include <omp.h>
#define TV_OMP_STATIC_FOR _Pragma("omp parallel for schedule(static) num_threads(team)")
#define TV_OMP_PRAGMA(text) _Pragma(#text)
#define TV_OMP_STATIC_FOR_REDUCE_OR(v) \
  TV_OMP_PRAGMA(omp parallel for schedule(static) num_threads(team) reduction(| : v))
// The team of a pass asked to run on `threads` (0: as many as OpenMP
// offers); the other editions run every pass on the calling thread.
#define TV_PASS_TEAM(threads) const int team = (threads) > 0 ? (threads) : omp_get_max_threads()
#else
#define TV_OMP_STATIC_FOR
#define TV_OMP_STATIC_FOR_REDUCE_OR(v)
#define TV_PASS_TEAM(threads) (void)(threads)
#endif

bool IsTintedLayerClass(int c) {
  return (c >= 3 && c <= 67) || c == 69 || (c >= 71 && c <= 78) || c == 81 ||
         (c >= 85 && c <= 90) || c == 117;
}

void BuildAlphaLiftTable(uint8_t table[256]) {
  // 1.328125 is 85/64, so the single-precision product is exact before the
  // truncation: 191 gives 253.
  for (int i = 0; i < 256; ++i) table[i] = i < 192 ? uint8_t(float(i) * 1.328125f) : 255;
}

int LayerIsTransparent(const uint8_t* pixels, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i)
    if (pixels[i * 4 + 3] != 0) return 0;
  return 1;
}

namespace {
// Mapnik's demultiply (agg's pixfmt_rgba32_pre): alpha 0 makes the pixel
// all zero, alpha 255 leaves it, else each colour byte c becomes
// min(255, c * 255 / a) in integers. The division is a multiplication by
// 255 * 2^24 / a rounded up: its error stays below c / 2^24, less than the
// distance 1/a from any quotient to the next integer, so the floor is exact.
struct DemultiplyFactors {
  uint32_t of[256] = {};
  DemultiplyFactors() {
    for (uint64_t a = 1; a < 256; ++a) of[a] = uint32_t((255ull * (1ull << 24) + a - 1) / a);
  }
};
const DemultiplyFactors Demultiply;

inline uint8_t DemultipliedByte(uint32_t c, uint32_t factor) {
  const uint32_t v = uint32_t((uint64_t(c) * factor) >> 24);
  return uint8_t(v > 255 ? 255 : v);
}

// What a class's pixels go through: the trees ramp (class 118 with the
// trees shown), the class tint, or neither; the alpha lift always.
enum class Finish { Plain, Ramp, Tint };

// The rules of one class as tables, the alpha lift folded into the alpha
// they give.
struct FinishingRules {
  Finish kind = Finish::Plain;
  uint8_t lift[256] = {};
  // Each channel scaled by the tree colour's, alpha included (then lifted).
  uint8_t ramp[4][256] = {};
  // The tint's alpha, class alpha times coverage, lifted.
  uint8_t tintAlpha[256] = {};
  // The class colour's R, G, B bytes in memory order, alpha added per pixel.
  uint32_t tintColour = 0;
};

FinishingRules FinishingRulesOf(const MapStyleRecord& style, int layerClass) {
  FinishingRules rules;
  BuildAlphaLiftTable(rules.lift);
  // Class 118 is not tinted: a class gets the ramp or the tint, never both.
  if (IsTintedLayerClass(layerClass)) {
    rules.kind = Finish::Tint;
    const uint32_t colour = LayerClassColorOf(style, layerClass);
    const int a = int(colour >> 24);
    for (int m = 0; m < 256; ++m) rules.tintAlpha[m] = rules.lift[a * m / 255];
    rules.tintColour = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
  } else if (layerClass == 118 && style.showTrees == 1) {
    rules.kind = Finish::Ramp;
    const uint32_t tc = style.treeColor;
    const int channel[4] = {int((tc >> 16) & 0xFF), int((tc >> 8) & 0xFF), int(tc & 0xFF),
                            int(tc >> 24)};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 256; ++i) rules.ramp[k][i] = uint8_t(i * channel[k] / 255);
    for (int i = 0; i < 256; ++i) rules.ramp[3][i] = rules.lift[rules.ramp[3][i]];
  }
  return rules;
}

// The finishing of one pixel: the rules of its class, applied to a pixel as
// the map library draws it (`premultiplied`: demultiplied first, as Mapnik
// does) or to one already demultiplied. Every entry point goes through here.
// A tinted class is drawn as a mask: the larger of red and green (the
// demultiply keeps their order) is its coverage, also at alpha 0 in a
// straight pixel. The ramp and the lift leave alpha 0 alone.
template <Finish kind, bool premultiplied>
inline void FinishPixel(const FinishingRules& rules, uint8_t* p) {
  const uint32_t a = p[3];
  if constexpr (kind == Finish::Tint) {
    uint32_t m = std::max(p[0], p[1]);
    if (premultiplied) {
      if (a == 0)
        m = 0;
      else if (a < 255)
        m = DemultipliedByte(m, Demultiply.of[a]);
    }
    const uint32_t px = rules.tintColour | (uint32_t(rules.tintAlpha[m]) << 24);
    std::memcpy(p, &px, 4);
  } else {
    if (kind == Finish::Plain && a == 255) return;  // lift[255] is 255
    if (a == 0) {
      if (premultiplied) std::memset(p, 0, 4);
      return;
    }
    if (premultiplied && a < 255) {
      const uint32_t factor = Demultiply.of[a];
      p[0] = DemultipliedByte(p[0], factor);
      p[1] = DemultipliedByte(p[1], factor);
      p[2] = DemultipliedByte(p[2], factor);
    }
    if constexpr (kind == Finish::Ramp) {
      p[0] = rules.ramp[0][p[0]];
      p[1] = rules.ramp[1][p[1]];
      p[2] = rules.ramp[2][p[2]];
      p[3] = rules.ramp[3][a];
    } else {
      p[3] = rules.lift[a];
    }
  }
}

// A pixel's bytes finished, as one word.
template <Finish kind>
uint32_t FinishedWord(const FinishingRules& rules, uint32_t rendered) {
  uint8_t p[4];
  std::memcpy(p, &rendered, 4);
  FinishPixel<kind, true>(rules, p);
  uint32_t out;
  std::memcpy(&out, p, 4);
  return out;
}

// Every pixel of the image through FinishPixel.
template <Finish kind, bool premultiplied>
void FinishEveryPixel(uint8_t* pixels, int width, int height, const FinishingRules& rules,
                      int threads) {
  TV_PASS_TEAM(threads);
  const size_t rowBytes = size_t(width) * 4;
  TV_OMP_STATIC_FOR
  for (int y = 0; y < height; ++y) {
    uint8_t* p = pixels + size_t(y) * rowBytes;
    for (int x = 0; x < width; ++x, p += 4) FinishPixel<kind, premultiplied>(rules, p);
  }
}

template <bool premultiplied>
void FinishWholeLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                      int layerClass, int threads) {
  if (!pixels || width <= 0 || height <= 0) return;
  // A small image is finished on the calling thread.
  const int team = long(width) * height < kSerialPassPixels ? 1 : threads;
  const FinishingRules rules = FinishingRulesOf(style, layerClass);
  switch (rules.kind) {
    case Finish::Tint:
      FinishEveryPixel<Finish::Tint, premultiplied>(pixels, width, height, rules, team);
      break;
    case Finish::Ramp:
      FinishEveryPixel<Finish::Ramp, premultiplied>(pixels, width, height, rules, team);
      break;
    case Finish::Plain:
      FinishEveryPixel<Finish::Plain, premultiplied>(pixels, width, height, rules, team);
      break;
  }
}
}  // namespace

void PostProcessLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                      int layerClass, int threads) {
  FinishWholeLayer<false>(pixels, width, height, style, layerClass, threads);
}

void PostProcessPremultipliedLayer(uint8_t* pixels, int width, int height,
                                   const MapStyleRecord& style, int layerClass, int threads) {
  FinishWholeLayer<true>(pixels, width, height, style, layerClass, threads);
}

namespace {
// The part [*first, *end) of the row's part [from, to) from its first to
// its last pixel with a non-zero byte; false when it holds only zero bytes.
// Read from both ends: a row with pixels near its ends is decided after a
// few reads, and only rows that are empty, or nearly so, are read whole.
bool PixelSpan(const uint8_t* row, int from, int to, int* first, int* end) {
  if (from >= to) return false;
  const int x = SkipZeroPixels(row, from, to);
  if (x == to) return false;
  *first = x;
  *end = SkipZeroPixelsBack(row, x, to);
  return true;
}

// Four pixels at p: whether all are opaque, and whether all are zero bytes.
inline bool FourOpaque(__m128i v) {
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF;
}
inline bool FourZero(__m128i v) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF;
}
// Whether all four are opaque with red or green 255: full coverage of a
// class drawn as a mask.
inline bool FourFullyCovered(__m128i v) {
  const __m128i want = _mm_set1_epi32(int(0xFF0000FFu));
  // Byte 0 of each pixel becomes max(red, green); byte 3 stays alpha.
  const __m128i m = _mm_and_si128(_mm_max_epu8(v, _mm_srli_epi32(v, 8)), want);
  return _mm_movemask_epi8(_mm_cmpeq_epi32(m, want)) == 0xFFFF;
}
inline __m128i FourPixels(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
}  // namespace

int FinishRenderedLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                        int layerClass, int threads, uint8_t* rowFlags, int32_t* spans,
                        const int32_t* drawn) {
  if (!pixels || width <= 0 || height <= 0) return 1;
  TV_PASS_TEAM(threads);
  const FinishingRules rules = FinishingRulesOf(style, layerClass);
  // A tinted class gives four zero pixels the class colour at alpha 0, and
  // four fully covered ones (the insides of areas) the class colour lifted.
  const uint32_t tintOfZero = FinishedWord<Finish::Tint>(rules, 0);
  const uint32_t tintOfCovered = FinishedWord<Finish::Tint>(rules, 0xFF0000FFu);
  const size_t rowBytes = size_t(width) * 4;
  int anyAlpha = 0;
  TV_OMP_STATIC_FOR_REDUCE_OR(anyAlpha)
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + size_t(y) * rowBytes;
    int first = 0, end = 0;
    // Read before `spans` is written: the two may be one array.
    const int drawnFrom = drawn ? std::clamp(drawn[2 * y], 0, width) : 0;
    const int drawnTo = drawn ? std::clamp(drawn[2 * y + 1], 0, width) : width;
    if (spans) spans[2 * y] = spans[2 * y + 1] = 0;
    if (!PixelSpan(row, drawnFrom, drawnTo, &first, &end)) {
      rowFlags[y] = 0;
      continue;
    }
    // Demultiplied, a pixel is non-zero exactly where its alpha is: the
    // drawn part is from the first to the last pixel with alpha. Colour
    // bytes beside it (alpha 0) become zero, as the demultiply makes them.
    int from = first, to = end;
    while (from < to && row[size_t(from) * 4 + 3] == 0) ++from;
    while (to > from && row[size_t(to - 1) * 4 + 3] == 0) --to;
    std::memset(row + size_t(first) * 4, 0, size_t(from - first) * 4);
    std::memset(row + size_t(to) * 4, 0, size_t(end - to) * 4);
    if (from == to) {
      rowFlags[y] = 0;
      continue;
    }
    // Outside the drawn part every byte is zero: nothing there to ramp or
    // lift, and a tint would only colour transparent pixels.
    // The pixels go four at a time where all four are zero bytes (the
    // gaps of the drawn part), all opaque where a class keeps its colours,
    // or all fully covered where it is tinted (the insides of areas): for
    // those the answer is known without the tables.
    auto finishPixels = [&](auto finishPixel, bool zeroStays, uint32_t zeroBecomes,
                            bool opaqueStays, bool tinted, uint32_t coveredBecomes) {
      int x = from;
      for (; x + 4 <= to; x += 4) {
        uint8_t* p = row + size_t(x) * 4;
        const __m128i v = FourPixels(p);
        if (FourZero(v)) {
          if (!zeroStays)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set1_epi32(int(zeroBecomes)));
          continue;
        }
        if (opaqueStays && FourOpaque(v)) continue;
        if (tinted && FourFullyCovered(v)) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_set1_epi32(int(coveredBecomes)));
          continue;
        }
        for (int k = 0; k < 4; ++k) finishPixel(p + k * 4);
      }
      for (; x < to; ++x) finishPixel(row + size_t(x) * 4);
    };
    switch (rules.kind) {
      case Finish::Tint:
        finishPixels([&](uint8_t* p) { FinishPixel<Finish::Tint, true>(rules, p); }, false,
                     tintOfZero, false, true, tintOfCovered);
        break;
      case Finish::Ramp:
        finishPixels([&](uint8_t* p) { FinishPixel<Finish::Ramp, true>(rules, p); }, true, 0, false,
                     false, 0);
        break;
      case Finish::Plain:
        finishPixels([&](uint8_t* p) { FinishPixel<Finish::Plain, true>(rules, p); }, true, 0, true,
                     false, 0);
        break;
    }
    rowFlags[y] = 2;
    if (spans) {
      spans[2 * y] = from;
      spans[2 * y + 1] = to;
    }
    anyAlpha = 1;
  }
  return anyAlpha ? 0 : 1;
}

int FinishOneColour(uint32_t premultiplied, const MapStyleRecord& style, int layerClass,
                    uint32_t* finished) {
  // The finishing is a rule per pixel: one pixel through the sweep is every
  // pixel of the picture.
  uint8_t pixel[4];
  std::memcpy(pixel, &premultiplied, 4);
  uint8_t flag = 0;
  int32_t span[2] = {0, 1};
  const int empty = FinishRenderedLayer(pixel, 1, 1, style, layerClass, 1, &flag, span);
  std::memcpy(finished, pixel, 4);
  return empty;
}

int FinishOneColourLayer(uint8_t* pixels, int width, int height, uint32_t premultiplied,
                         const MapStyleRecord& style, int layerClass, int threads,
                         uint8_t* rowFlags, int32_t* spans) {
  if (!pixels || width <= 0 || height <= 0) return 1;
  TV_PASS_TEAM(threads);
  uint32_t word;
  const bool empty = FinishOneColour(premultiplied, style, layerClass, &word) == 1;
  const size_t rowBytes = size_t(width) * 4;
  TV_OMP_STATIC_FOR
  for (int y = 0; y < height; ++y) {
    rowFlags[y] = empty ? 0 : 2;
    if (spans) {
      spans[2 * y] = 0;
      spans[2 * y + 1] = empty ? 0 : width;
    }
    if (empty) continue;
    uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * rowBytes);
    std::fill(row, row + width, word);
  }
  return empty ? 1 : 0;
}
