// Searches for runs of like pixels in R, G, B, A rows: all-zero pixels and
// transparent pixels (alpha 0). The finishing
// sweep and the layer blend read every row of a 4096 x 4096 layer of which
// most are empty, so the skip over empty stretches is made to run at memory
// speed: 256 bytes OR-reduced before one test, with the widest vectors the
// processor has. SSE2 is always there; AVX2 and AVX-512 are chosen at run
// time, and the vector helpers carry their target attribute.
#include <immintrin.h>

#include <cstring>

#include "platform/platform.h"
#include "render/look/compositing_bodies.h"

namespace {

int ChooseVectorLevel() {
  if (CpuSupportsAvx512f()) return 3;
  return CpuSupportsAvx2() ? 2 : 1;
}

}  // namespace

int PixelRunVectorLevel = ChooseVectorLevel();

namespace {

// A pixel belongs to a run when (pixel & Mask) == Value, the pixel read as
// a little-endian word (alpha in the top byte). Value is 0 or Mask, so a
// block of pixels is all in the run when the OR (Value 0) or the AND
// (Value Mask) of its words, masked, equals Value.
constexpr uint32_t kAllBytes = 0xFFFFFFFFu;
constexpr uint32_t kAlpha = 0xFF000000u;

template <uint32_t Mask, uint32_t Value>
inline bool InRun(const uint8_t* p) {
  uint32_t px;
  std::memcpy(&px, p, 4);
  return (px & Mask) == Value;
}

inline int LowestBit(unsigned bits) { return __builtin_ctz(bits); }
inline int HighestBit(unsigned bits) { return 31 - __builtin_clz(bits); }

// ---- SSE2: 4 pixels a vector, 64 pixels a block -----------------------------

template <uint32_t Mask, uint32_t Value>
inline __m128i ReduceSse2(const __m128i* p) {
  __m128i v = _mm_loadu_si128(p);
  for (int i = 1; i < 16; ++i) {
    const __m128i w = _mm_loadu_si128(p + i);
    v = Value == 0 ? _mm_or_si128(v, w) : _mm_and_si128(v, w);
  }
  return v;
}

// Bit i set where pixel i of the four at p is in the run.
template <uint32_t Mask, uint32_t Value>
inline unsigned InRunBitsSse2(__m128i v) {
  const __m128i m = _mm_and_si128(v, _mm_set1_epi32(int(Mask)));
  return unsigned(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(m, _mm_set1_epi32(int(Value))))));
}

template <uint32_t Mask, uint32_t Value>
int RunEndSse2(const uint8_t* row, int x, int end) {
  while (x + 64 <= end) {
    const __m128i v =
        ReduceSse2<Mask, Value>(reinterpret_cast<const __m128i*>(row + size_t(x) * 4));
    if (InRunBitsSse2<Mask, Value>(v) != 0xF) break;
    x += 64;
  }
  while (x + 4 <= end) {
    const unsigned in = InRunBitsSse2<Mask, Value>(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x) * 4)));
    if (in != 0xF) return x + LowestBit(~in & 0xF);
    x += 4;
  }
  while (x < end && InRun<Mask, Value>(row + size_t(x) * 4)) ++x;
  return x;
}

template <uint32_t Mask, uint32_t Value>
int RunStartSse2(const uint8_t* row, int from, int e) {
  while (e - 64 >= from) {
    const __m128i v =
        ReduceSse2<Mask, Value>(reinterpret_cast<const __m128i*>(row + size_t(e - 64) * 4));
    if (InRunBitsSse2<Mask, Value>(v) != 0xF) break;
    e -= 64;
  }
  while (e - 4 >= from) {
    const unsigned in = InRunBitsSse2<Mask, Value>(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(e - 4) * 4)));
    if (in != 0xF) return e - 4 + HighestBit(~in & 0xF) + 1;
    e -= 4;
  }
  while (e > from && InRun<Mask, Value>(row + size_t(e - 1) * 4)) --e;
  return e;
}

// ---- AVX2: 8 pixels a vector, 64 pixels a block -----------------------------

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx2"))) inline unsigned InRunBitsAvx2(__m256i v) {
  const __m256i m = _mm256_and_si256(v, _mm256_set1_epi32(int(Mask)));
  return unsigned(_mm256_movemask_ps(
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(m, _mm256_set1_epi32(int(Value))))));
}

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx2"))) inline bool BlockInRunAvx2(const uint8_t* p) {
  const __m256i* q = reinterpret_cast<const __m256i*>(p);
  __m256i v = _mm256_loadu_si256(q);
  for (int i = 1; i < 8; ++i) {
    const __m256i w = _mm256_loadu_si256(q + i);
    v = Value == 0 ? _mm256_or_si256(v, w) : _mm256_and_si256(v, w);
  }
  return InRunBitsAvx2<Mask, Value>(v) == 0xFF;
}

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx2"))) int RunEndAvx2(const uint8_t* row, int x, int end) {
  while (x + 64 <= end && BlockInRunAvx2<Mask, Value>(row + size_t(x) * 4)) x += 64;
  while (x + 8 <= end) {
    const unsigned in = InRunBitsAvx2<Mask, Value>(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + size_t(x) * 4)));
    if (in != 0xFF) return x + LowestBit(~in & 0xFF);
    x += 8;
  }
  while (x < end && InRun<Mask, Value>(row + size_t(x) * 4)) ++x;
  return x;
}

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx2"))) int RunStartAvx2(const uint8_t* row, int from, int e) {
  while (e - 64 >= from && BlockInRunAvx2<Mask, Value>(row + size_t(e - 64) * 4)) e -= 64;
  while (e - 8 >= from) {
    const unsigned in = InRunBitsAvx2<Mask, Value>(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + size_t(e - 8) * 4)));
    if (in != 0xFF) return e - 8 + HighestBit(~in & 0xFF) + 1;
    e -= 8;
  }
  while (e > from && InRun<Mask, Value>(row + size_t(e - 1) * 4)) --e;
  return e;
}

// ---- AVX-512: 16 pixels a vector, 64 pixels a block -------------------------

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx512f"))) inline unsigned InRunBitsAvx512(__m512i v) {
  return unsigned(_mm512_cmpeq_epi32_mask(_mm512_and_si512(v, _mm512_set1_epi32(int(Mask))),
                                          _mm512_set1_epi32(int(Value))));
}

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx512f"))) inline bool BlockInRunAvx512(const uint8_t* p) {
  __m512i v = _mm512_loadu_si512(p);
  for (int i = 1; i < 4; ++i) {
    const __m512i w = _mm512_loadu_si512(p + i * 64);
    v = Value == 0 ? _mm512_or_si512(v, w) : _mm512_and_si512(v, w);
  }
  return InRunBitsAvx512<Mask, Value>(v) == 0xFFFF;
}

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx512f"))) int RunEndAvx512(const uint8_t* row, int x, int end) {
  while (x + 64 <= end && BlockInRunAvx512<Mask, Value>(row + size_t(x) * 4)) x += 64;
  while (x + 16 <= end) {
    const unsigned in = InRunBitsAvx512<Mask, Value>(_mm512_loadu_si512(row + size_t(x) * 4));
    if (in != 0xFFFF) return x + LowestBit(~in & 0xFFFF);
    x += 16;
  }
  while (x < end && InRun<Mask, Value>(row + size_t(x) * 4)) ++x;
  return x;
}

template <uint32_t Mask, uint32_t Value>
__attribute__((target("avx512f"))) int RunStartAvx512(const uint8_t* row, int from, int e) {
  while (e - 64 >= from && BlockInRunAvx512<Mask, Value>(row + size_t(e - 64) * 4)) e -= 64;
  while (e - 16 >= from) {
    const unsigned in = InRunBitsAvx512<Mask, Value>(_mm512_loadu_si512(row + size_t(e - 16) * 4));
    if (in != 0xFFFF) return e - 16 + HighestBit(~in & 0xFFFF) + 1;
    e -= 16;
  }
  while (e > from && InRun<Mask, Value>(row + size_t(e - 1) * 4)) --e;
  return e;
}

template <uint32_t Mask, uint32_t Value>
int RunEnd(const uint8_t* row, int from, int end) {
  if (from >= end) return from;
  if (PixelRunVectorLevel >= 3) return RunEndAvx512<Mask, Value>(row, from, end);
  if (PixelRunVectorLevel == 2) return RunEndAvx2<Mask, Value>(row, from, end);
  return RunEndSse2<Mask, Value>(row, from, end);
}

template <uint32_t Mask, uint32_t Value>
int RunStart(const uint8_t* row, int from, int end) {
  if (from >= end) return end;
  if (PixelRunVectorLevel >= 3) return RunStartAvx512<Mask, Value>(row, from, end);
  if (PixelRunVectorLevel == 2) return RunStartAvx2<Mask, Value>(row, from, end);
  return RunStartSse2<Mask, Value>(row, from, end);
}

}  // namespace

int SkipZeroPixels(const uint8_t* row, int from, int end) {
  return RunEnd<kAllBytes, 0>(row, from, end);
}

int SkipZeroPixelsBack(const uint8_t* row, int from, int end) {
  return RunStart<kAllBytes, 0>(row, from, end);
}

int SkipTransparentPixels(const uint8_t* row, int from, int end) {
  return RunEnd<kAlpha, 0>(row, from, end);
}
