// Pixel arithmetic on 16-bit lanes (two pixels in an SSE register), shared
// by the compositing bodies and the layer effects.
#pragma once
#include <immintrin.h>

// x / 255 for 16-bit lanes x <= 65280, exact: (x + 1 + (x >> 8)) >> 8.
// Write x = 255q + r (0 <= r < 255). Then x >> 8 is q - 1 when r < q and
// q otherwise (x / 256 = q - (q - r) / 256 and q <= 256), and
// x + 1 + (x >> 8) = 256q + (r + 1 + (x >> 8) - q), whose second term is r
// or r + 1, between 0 and 255: the shift by 8 leaves q. The sum stays
// below 65536.
inline __m128i DivideBy255(__m128i x) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8));
  return _mm_srli_epi16(sum, 8);
}

// Two pixels of 16-bit lanes: ((255 - a) * m + a * l) / 255 in every lane,
// a the layer pixel's alpha; the layer's alpha lane holds 255 so that the
// map's alpha becomes a + (255 - a) * e / 255 (a * 255 divides evenly).
// Every product and sum is at most 255 * 255.
inline __m128i BlendTwo(__m128i l, __m128i m) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(l, 0xFF), 0xFF);
  const __m128i lOpaque = _mm_or_si128(l, _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), m),
                                  _mm_mullo_epi16(a, lOpaque));
  return DivideBy255(t);
}
