// Image primitives: resizes (linear, super-sampling, two-lobe Lanczos), the
// box filter, region fill and copy, byte minimum/maximum and aligned memory.
//
// Resizes are separable: every destination column and row has a precomputed
// list of source taps and weights, with the replicated border folded into the
// weights (a tap outside the image adds its weight to the edge pixel), so the
// inner loops run over contiguous source ranges. Source rows are resized
// horizontally once into a small ring of float rows and then combined
// vertically. Pixel centres are aligned: destination pixel d samples source
// position (d + 0.5) x src/dst - 0.5.
//
// - Linear: two taps, no widening on reduction (as the usual kit resize).
// - Super-sampling: the destination pixel's footprint [d, d + 1) x src/dst is
//   averaged, each source pixel weighted by its overlap; a 2:1 reduction is
//   the exact mean of each 2 x 2 block. Enlarging gives the covered pixel,
//   blended at footprint boundaries.
// - Lanczos, two lobes: L(t) = sinc(t) sinc(t / 2) for |t| < 2, four taps,
//   weights normalised to sum 1, no widening on reduction ("without
//   antialiasing", as the callers ask of the kit).
// 8-bit results are rounded to nearest (halves up) and clamped to 0..255.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

#include "platform/platform.h"

double LanczosTwo(double t) {
  t = std::fabs(t);
  if (t == 0) return 1.0;
  if (t >= 2.0 || t == 1.0) return 0.0;
  const double pt = M_PI * t;
  return 2.0 * std::sin(pt) * std::sin(pt / 2.0) / (pt * pt);
}

namespace {

// Taps of every destination coordinate along one axis.
struct AxisTaps {
  std::vector<int> start;      // first source index
  std::vector<int> count;      // number of taps
  std::vector<float> weights;  // maxCount per destination index
  int maxCount = 0;
  bool uniform = false;        // every count is maxCount
};

AxisTaps BuildAxisTaps(int srcLen, int dstLen, ResizeMethod method) {
  AxisTaps taps;
  const double scale = static_cast<double>(srcLen) / dstLen;
  // Raw taps before the border is folded in: first index and weights.
  std::vector<int> rawFirst(dstLen);
  std::vector<std::vector<double>> rawWeights(dstLen);
  for (int d = 0; d < dstLen; ++d) {
    std::vector<double>& w = rawWeights[d];
    int first;
    if (method == kResizeSuper) {
      const double a = d * scale, b = (d + 1) * scale;
      first = static_cast<int>(std::floor(a));
      int last = static_cast<int>(std::ceil(b)) - 1;
      if (last < first) last = first;
      for (int i = first; i <= last; ++i) {
        const double overlap = std::min<double>(b, i + 1) - std::max<double>(a, i);
        w.push_back(overlap > 0 ? overlap / scale : 0.0);
      }
    } else {
      const double x = (d + 0.5) * scale - 0.5;
      const int base = static_cast<int>(std::floor(x));
      const double f = x - base;
      if (method == kResizeLinear) {
        first = base;
        w = {1.0 - f, f};
      } else {
        first = base - 1;
        for (int k = 0; k < 4; ++k) w.push_back(LanczosTwo(x - (first + k)));
      }
    }
    double sum = 0;
    for (double v : w) sum += v;
    if (sum != 0)
      for (double& v : w) v /= sum;
    rawFirst[d] = first;
  }
  // Fold the replicated border into the weights.
  taps.start.resize(dstLen);
  taps.count.resize(dstLen);
  for (int d = 0; d < dstLen; ++d) {
    const int first = rawFirst[d];
    const int last = first + static_cast<int>(rawWeights[d].size()) - 1;
    const int lo = std::clamp(first, 0, srcLen - 1), hi = std::clamp(last, 0, srcLen - 1);
    taps.start[d] = lo;
    taps.count[d] = hi - lo + 1;
    taps.maxCount = std::max(taps.maxCount, hi - lo + 1);
  }
  taps.weights.assign(static_cast<size_t>(dstLen) * taps.maxCount, 0.0f);
  std::vector<double> folded;
  for (int d = 0; d < dstLen; ++d) {
    folded.assign(taps.count[d], 0.0);
    const std::vector<double>& w = rawWeights[d];
    for (size_t k = 0; k < w.size(); ++k) {
      const int i = std::clamp(rawFirst[d] + static_cast<int>(k), 0, srcLen - 1);
      folded[i - taps.start[d]] += w[k];
    }
    // Give every index the same number of taps where the source is long
    // enough (zero weights at the border), so the inner loops have a fixed
    // length. Starts stay non-decreasing, which the row ring relies on.
    int start = taps.start[d], offset = 0;
    if (srcLen >= taps.maxCount && start + taps.maxCount > srcLen) {
      offset = start - (srcLen - taps.maxCount);
      start -= offset;
    }
    for (int k = 0; k < taps.count[d]; ++k)
      taps.weights[static_cast<size_t>(d) * taps.maxCount + offset + k] =
          static_cast<float>(folded[k]);
    if (srcLen >= taps.maxCount) {
      taps.start[d] = start;
      taps.count[d] = taps.maxCount;
    }
  }
  taps.uniform = srcLen >= taps.maxCount;
  return taps;
}

// One source row (already as floats) resized horizontally; N is the fixed
// number of taps, or 0 for the per-index count.
template <int C, int N>
void ResizeRowHorizontal(const float* src, float* out, const AxisTaps& tx, int dw) {
  const int m = tx.maxCount;
  const int* starts = tx.start.data();
  const int* counts = tx.count.data();
  const float* weights = tx.weights.data();
  for (int d = 0; d < dw; ++d) {
    const float* s = src + static_cast<size_t>(starts[d]) * C;
    const float* w = weights + static_cast<size_t>(d) * m;
    const int n = N > 0 ? N : counts[d];
    float acc[C] = {};
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < C; ++c) acc[c] += w[k] * s[k * C + c];
    for (int c = 0; c < C; ++c) out[d * C + c] = acc[c];
  }
}

template <int C>
void ResizeRowHorizontalAny(const float* src, float* out, const AxisTaps& tx, int dw) {
  if (tx.uniform && tx.maxCount == 2) ResizeRowHorizontal<C, 2>(src, out, tx, dw);
  else if (tx.uniform && tx.maxCount == 4) ResizeRowHorizontal<C, 4>(src, out, tx, dw);
  else ResizeRowHorizontal<C, 0>(src, out, tx, dw);
}

inline const float* RowAsFloats(const uint8_t* row, size_t n, std::vector<float>& scratch) {
  float* f = scratch.data();
  for (size_t i = 0; i < n; ++i) f[i] = row[i];
  return f;
}

inline const float* RowAsFloats(const float* row, size_t, std::vector<float>&) { return row; }

inline void StoreRow(const float* acc, uint8_t* dst, int n) {
  for (int i = 0; i < n; ++i) {
    float v = acc[i] + 0.5f;
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    dst[i] = static_cast<uint8_t>(v);
  }
}

inline void StoreRow(const float* acc, float* dst, int n) { std::memcpy(dst, acc, n * sizeof(float)); }

// Resizes destination rows [y0, y1).
template <int C, typename T>
void ResizeBand(const uint8_t* src, int sw, size_t sstride, uint8_t* dst, size_t dstride, int dw,
                const AxisTaps& tx, const AxisTaps& ty, int y0, int y1) {
  const int ring = ty.maxCount;
  const size_t rowValues = static_cast<size_t>(dw) * C;
  std::vector<float> rows(rowValues * ring);
  std::vector<int> tag(ring, -1);
  std::vector<float> acc(rowValues);
  const size_t srcValues = static_cast<size_t>(sw) * C;
  std::vector<float> srcRow(std::is_same_v<T, float> ? 0 : srcValues);
  for (int y = y0; y < y1; ++y) {
    const int ys = ty.start[y], n = ty.count[y];
    const float* w = &ty.weights[static_cast<size_t>(y) * ty.maxCount];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (int k = 0; k < n; ++k) {
      const float wk = w[k];
      if (wk == 0.0f) continue;  // border padding, or a sample on a pixel centre
      const int r = ys + k, slot = r % ring;
      float* row = &rows[slot * rowValues];
      if (tag[slot] != r) {
        const T* line = reinterpret_cast<const T*>(src + r * sstride);
        ResizeRowHorizontalAny<C>(RowAsFloats(line, srcValues, srcRow), row, tx, dw);
        tag[slot] = r;
      }
      float* a = acc.data();
      for (size_t i = 0; i < rowValues; ++i) a[i] += wk * row[i];
    }
    StoreRow(acc.data(), reinterpret_cast<T*>(dst + y * dstride), static_cast<int>(rowValues));
  }
}

// Runs the band function over the destination rows, in parallel bands in the
// top edition when the image is large. Rows are independent, so the pixels
// are the same either way.
template <typename Fn>
void ForRowBands(int rows, size_t work, Fn fn) {
  unsigned threads = 1;
  if (kTopEdition && work >= (1u << 20)) {
    threads = std::min(8u, static_cast<unsigned>(UsableCoreCount()));
    threads = std::min<unsigned>(threads, static_cast<unsigned>(rows));
  }
  if (threads <= 1) {
    fn(0, rows);
    return;
  }
  std::vector<std::thread> pool;
  const int band = (rows + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  for (unsigned t = 1; t < threads; ++t) {
    const int a = static_cast<int>(t) * band, b = std::min(rows, a + band);
    if (a >= b) break;
    try {
      pool.emplace_back([=] { fn(a, b); });
    } catch (...) {
      fn(a, b);  // no thread: do the band here
    }
  }
  fn(0, std::min(rows, band));
  for (std::thread& th : pool) th.join();
}

template <int C, typename T>
int ResizeGeneric(const uint8_t* src, int sw, int sh, size_t sstride, uint8_t* dst, int dw,
                  int dh, size_t dstride, ResizeMethod method) {
  try {
    const AxisTaps tx = BuildAxisTaps(sw, dw, method);
    const AxisTaps ty = BuildAxisTaps(sh, dh, method);
    ForRowBands(dh, static_cast<size_t>(dw) * dh, [&](int y0, int y1) {
      ResizeBand<C, T>(src, sw, sstride, dst, dstride, dw, tx, ty, y0, y1);
    });
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

bool ValidMethod(ResizeMethod m) {
  return m == kResizeLinear || m == kResizeSuper || m == kResizeLanczos2;
}

}  // namespace

int ResizeImage8(const uint8_t* src, int sw, int sh, int sstride, uint8_t* dst, int dw,
                 int dh, int dstride, int channels, ResizeMethod method) {
  if (src == nullptr || dst == nullptr || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 ||
      !ValidMethod(method))
    return -1;
  if (channels != 1 && channels != 3 && channels != 4) return -1;
  if (sstride < sw * channels || dstride < dw * channels) return -1;
  switch (channels) {
    case 1:
      return ResizeGeneric<1, uint8_t>(src, sw, sh, sstride, dst, dw, dh, dstride, method);
    case 3:
      return ResizeGeneric<3, uint8_t>(src, sw, sh, sstride, dst, dw, dh, dstride, method);
    default:
      return ResizeGeneric<4, uint8_t>(src, sw, sh, sstride, dst, dw, dh, dstride, method);
  }
}

int ResizeImage32f(const float* src, int sw, int sh, int sstride, float* dst, int dw, int dh,
                   int dstride, ResizeMethod method) {
  if (src == nullptr || dst == nullptr || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 ||
      !ValidMethod(method))
    return -1;
  const int fs = static_cast<int>(sizeof(float));
  if (sstride < sw * fs || dstride < dw * fs || sstride % fs != 0 || dstride % fs != 0)
    return -1;
  return ResizeGeneric<1, float>(reinterpret_cast<const uint8_t*>(src), sw, sh, sstride,
                                 reinterpret_cast<uint8_t*>(dst), dw, dh, dstride, method);
}

namespace {

// Box filter of output rows [y0, y1). Column sums over the window rows are
// updated row by row; along a row a prefix sum of the column sums (with the
// replicated border) gives each window sum as one difference.
void BoxFilterBand(const uint8_t* src, size_t sstride, uint8_t* dst, size_t dstride, int w,
                   int h, int kw, int kh, int y0, int y1) {
  const int ax = (kw - 1) / 2, ay = (kh - 1) / 2;
  const uint64_t area = static_cast<uint64_t>(kw) * kh;
  const uint64_t half = area / 2;
  // Exact division by a multiplication: with n < 2^bits, shift =
  // bits + ceil(log2 area) and magic = ceil(2^shift / area), (n x magic) >>
  // shift is n / area for every such n (the error stays below 1 / area).
  int bits = 0, logArea = 0;
  while ((uint64_t(1) << bits) <= 256 * area) ++bits;
  while ((uint64_t(1) << logArea) < area) ++logArea;
  const int shift = bits + logArea;
  const bool useMagic = bits <= 31 && shift <= 63;
  const uint64_t magic = useMagic ? ((uint64_t(1) << shift) + area - 1) / area : 0;
  const double inverse = 1.0 / static_cast<double>(area);
  std::vector<uint32_t> column(w, 0);
  std::vector<uint64_t> prefix(static_cast<size_t>(w) + kw);
  auto rowAt = [&](long r) {
    return src + static_cast<size_t>(std::clamp<long>(r, 0, h - 1)) * sstride;
  };
  for (long r = static_cast<long>(y0) - ay; r <= static_cast<long>(y0) - ay + kh - 1; ++r) {
    const uint8_t* s = rowAt(r);
    for (int x = 0; x < w; ++x) column[x] += s[x];
  }
  for (int y = y0; y < y1; ++y) {
    if (y > y0) {
      const uint8_t* add = rowAt(static_cast<long>(y) - ay + kh - 1);
      const uint8_t* sub = rowAt(static_cast<long>(y) - 1 - ay);
      uint32_t* c = column.data();
      for (int x = 0; x < w; ++x) c[x] += static_cast<uint32_t>(add[x]) - sub[x];
    }
    // prefix[i] = sum of the extended row's first i column sums, the
    // extended row being column[clamp(i - ax)] for i = 0 .. w + kw - 2.
    uint64_t running = 0;
    size_t i = 0;
    uint64_t* pre = prefix.data();
    pre[0] = 0;
    const size_t extLen = static_cast<size_t>(w) + kw - 1;
    const size_t leftEnd = std::min<size_t>(ax, extLen);
    const size_t middleEnd = std::min<size_t>(static_cast<size_t>(ax) + w, extLen);
    for (; i < leftEnd; ++i) pre[i + 1] = running += column[0];
    for (; i < middleEnd; ++i) pre[i + 1] = running += column[i - ax];
    for (; i < extLen; ++i) pre[i + 1] = running += column[w - 1];
    uint8_t* out = dst + static_cast<size_t>(y) * dstride;
    if (useMagic) {
      for (int x = 0; x < w; ++x) {
        const uint64_t n = pre[x + kw] - pre[x] + half;
        out[x] = static_cast<uint8_t>((n * magic) >> shift);
      }
    } else {
      for (int x = 0; x < w; ++x) {
        const uint64_t n = pre[x + kw] - pre[x] + half;
        // n / area by the reciprocal: off by at most one, corrected exactly.
        uint64_t q = static_cast<uint64_t>(static_cast<double>(n) * inverse);
        if (q * area > n) --q;
        else if ((q + 1) * area <= n) ++q;
        out[x] = static_cast<uint8_t>(q);
      }
    }
  }
}

}  // namespace

// The window of output pixel (x, y) covers columns x - (kw - 1) / 2 ..
// x + kw / 2 and rows likewise (centred for odd sides, one more pixel after
// the centre than before it for even ones); positions outside the image take
// the nearest edge pixel. The mean is rounded to nearest, halves up:
// (sum + area / 2) / area. The cost does not depend on the mask size.
int BoxFilter8(const uint8_t* src, int sstride, uint8_t* dst, int dstride, int w, int h,
               int kw, int kh) {
  if (src == nullptr || dst == nullptr || w <= 0 || h <= 0 || kw <= 0 || kh <= 0) return -1;
  if (sstride < w || dstride < w) return -1;
  // The sums must stay exact: 32-bit column sums, and whole sums far below
  // 2^53 for the reciprocal estimate.
  if (static_cast<uint64_t>(kh) * 255 > UINT32_MAX ||
      static_cast<double>(kw) * kh * 256 > 1.0e15)
    return -1;
  if (src == dst) return -1;  // rows are read after earlier rows were written
  try {
    ForRowBands(h, static_cast<size_t>(w) * h, [&](int y0, int y1) {
      BoxFilterBand(src, sstride, dst, dstride, w, h, kw, kh, y0, y1);
    });
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

void FillRect8C4(uint8_t* dst, int stride, int x, int y, int w, int h, const uint8_t value[4]) {
  if (dst == nullptr || w <= 0 || h <= 0) return;
  uint8_t pattern[64];
  for (int i = 0; i < 64; i += 4) std::memcpy(pattern + i, value, 4);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (int r = 0; r < h; ++r) {
    uint8_t* p = dst + static_cast<size_t>(y + r) * stride + static_cast<size_t>(x) * 4;
    size_t done = 0;
    for (; done + 64 <= rowBytes; done += 64) std::memcpy(p + done, pattern, 64);
    std::memcpy(p + done, pattern, rowBytes - done);
  }
}

void CopyRect8C4(const uint8_t* src, int sstride, int sx, int sy, uint8_t* dst, int dstride,
                 int dx, int dy, int w, int h) {
  if (src == nullptr || dst == nullptr || w <= 0 || h <= 0) return;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  const uint8_t* s0 = src + static_cast<ptrdiff_t>(sy) * sstride + static_cast<ptrdiff_t>(sx) * 4;
  uint8_t* d0 = dst + static_cast<ptrdiff_t>(dy) * dstride + static_cast<ptrdiff_t>(dx) * 4;
  // Within one picture, a shift downwards must copy the bottom row first.
  const bool bottomUp = d0 > s0;
  for (int i = 0; i < h; ++i) {
    const int r = bottomUp ? h - 1 - i : i;
    std::memmove(d0 + static_cast<ptrdiff_t>(r) * dstride, s0 + static_cast<ptrdiff_t>(r) * sstride,
                 rowBytes);
  }
}

void MinMax8(const uint8_t* src, int stride, int w, int h, uint8_t& minValue, uint8_t& maxValue) {
  uint8_t lo = 255, hi = 0;
  if (src == nullptr || w <= 0 || h <= 0) {
    minValue = 0;
    maxValue = 0;
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = src + static_cast<size_t>(y) * stride;
    uint8_t rowLo = 255, rowHi = 0;
    for (int x = 0; x < w; ++x) {
      rowLo = p[x] < rowLo ? p[x] : rowLo;
      rowHi = p[x] > rowHi ? p[x] : rowHi;
    }
    lo = std::min(lo, rowLo);
    hi = std::max(hi, rowHi);
  }
  minValue = lo;
  maxValue = hi;
}

void* AlignedAlloc(size_t bytes) {
  void* p = nullptr;
  if (posix_memalign(&p, 64, bytes == 0 ? 64 : bytes) != 0) return nullptr;
  return p;
}

void AlignedFree(void* p) { std::free(p); }
