// Image primitives: resizes, box filter, fill, copy, min/max, aligned memory.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "platform/platform.h"
#include "test_support.h"

namespace {

// std::mt19937 gives the same sequence for a given seed on each platform, so a failing test
// repeats with the same bytes. The low byte is masked out by hand because the standard
// distributions may differ between libraries.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng() & 0xFF);
  return v;
}

// The identity and constant-image tests loop over this table, so a resize method that is not
// listed here gets neither check.
const ResizeMethod kMethods[] = {kResizeLinear, kResizeSuper, kResizeLanczos2};

}  // namespace

TEST(ImageResize, IdentityKeepsEveryByte) {
  for (ResizeMethod m : kMethods) {
    for (int c : {1, 3, 4}) {
      // With c = 3 a row holds 39 pixel bytes in a stride of 44. Code that stepped by w * c
      // instead of the stride would drift 5 bytes per row and fail the comparison.
      const int w = 13, h = 7, stride = w * c + 5;  // padded rows
      const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(stride) * h, 1);
      // The source padding is random and the target padding is 0xEE, so a resize that copied whole
      // strides would show up in the padding check below.
      std::vector<uint8_t> dst(static_cast<size_t>(stride) * h, 0xEE);
      ASSERT_EQ(ResizeImage8(src.data(), w, h, stride, dst.data(), w, h, stride, c, m), 0);
      for (int y = 0; y < h; ++y) {
        EXPECT_EQ(0, std::memcmp(&src[y * stride], &dst[y * stride], w * c)) << m << " " << c;
        EXPECT_EQ(dst[y * stride + w * c], 0xEE);  // the padding stays untouched
      }
    }
    std::vector<float> f(9 * 5), g(9 * 5);
    // The sine gives negative and fractional values far outside 0..255, so rounding or clamping to
    // bytes on the float path would break the exact comparison. The strides are in bytes: 9 floats
    // x 4 = 36.
    for (size_t i = 0; i < f.size(); ++i) f[i] = std::sin(0.7f * i) * 1000.0f;
    ASSERT_EQ(ResizeImage32f(f.data(), 9, 5, 36, g.data(), 9, 5, 36, m), 0);
    EXPECT_EQ(f, g) << m;
  }
}

TEST(ImageResize, ConstantImagesStayConstant) {
  // Each entry is source width, source height, target width, target height. The list mixes plain
  // halving, enlarging one axis while shrinking the other, and a 1 x 1 source whose neighbours all
  // come from the replicated border.
  const int sizes[][4] = {{16, 16, 8, 8}, {16, 16, 37, 5}, {5, 3, 64, 48}, {100, 1, 7, 1},
                          {1, 1, 9, 4},   {33, 17, 10, 29}};
  for (ResizeMethod m : kMethods) {
    for (int c : {1, 3, 4}) {
      for (const auto& s : sizes) {
        const int sw = s[0], sh = s[1], dw = s[2], dh = s[3];
        std::vector<uint8_t> src(static_cast<size_t>(sw) * sh * c);
        // The channels hold 37, 97, 157 and 217, distinct values that fit a byte, so mixed-up
        // channels are noticed as well as filter weights that do not add up to one.
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(37 + 60 * (i % c));
        std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh * c);
        ASSERT_EQ(ResizeImage8(src.data(), sw, sh, sw * c, dst.data(), dw, dh, dw * c, c, m), 0);
        for (size_t i = 0; i < dst.size(); ++i)
          ASSERT_EQ(dst[i], 37 + 60 * (i % c)) << "method " << m << " channels " << c << " "
                                                 << sw << "x" << sh << "->" << dw << "x" << dh;
      }
    }
    for (const auto& s : sizes) {
      std::vector<float> src(static_cast<size_t>(s[0]) * s[1], 1234.5f);
      std::vector<float> dst(static_cast<size_t>(s[2]) * s[3]);
      ASSERT_EQ(ResizeImage32f(src.data(), s[0], s[1], s[0] * 4, dst.data(), s[2], s[3],
                               s[2] * 4, m), 0);
      // The tolerance is about 0.0012, roughly ten float steps at this magnitude. It leaves room
      // for rounding in the weight sums and no more.
      for (float v : dst) ASSERT_NEAR(v, 1234.5f, 1234.5f * 1e-6f) << m;
    }
  }
}

// Both sides are even, so an output pixel covers exactly one 2 x 2 block with equal weights and
// the expected value can be worked out in integers.
TEST(ImageResize, HalvingBySuperSamplingAveragesEachBlock) {
  const int w = 10, h = 6;
  for (int c : {1, 3, 4}) {
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(w) * h * c, 7);
    std::vector<uint8_t> dst(static_cast<size_t>(w / 2) * (h / 2) * c);
    ASSERT_EQ(ResizeImage8(src.data(), w, h, w * c, dst.data(), w / 2, h / 2, w / 2 * c, c,
                           kResizeSuper), 0);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x)
        for (int k = 0; k < c; ++k) {
          auto at = [&](int yy, int xx) { return src[(yy * w + xx) * c + k]; };
          const int sum = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) +
                          at(2 * y + 1, 2 * x + 1);
          // Adding 2 before dividing rounds halves up: a sum of 10 (mean 2.5) gives 12 / 4 = 3, a
          // sum of 9 (mean 2.25) gives 11 / 4 = 2.
          ASSERT_EQ(dst[(y * (w / 2) + x) * c + k], (sum + 2) / 4) << x << "," << y;
        }
  }
}

TEST(ImageResize, SamplePositionsAndBorders) {
  // Pixel centres are aligned and the border is replicated: two pixels
  // 0 | 100 enlarged to four sample at -0.25, 0.25, 0.75, 1.25.
  const uint8_t two[2] = {0, 100};
  uint8_t four[4];
  ASSERT_EQ(ResizeImage8(two, 2, 1, 2, four, 4, 1, 4, 1, kResizeLinear), 0);
  // Position -0.25 falls back to the first pixel and 1.25 to the last, which gives 0 and 100. The
  // two inner positions blend to 25 and 75.
  EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{0, 25, 75, 100}));
  // Super-sampling 3 -> 2: each output covers 1.5 input pixels.
  const uint8_t three[3] = {30, 60, 90};
  uint8_t out[2];
  ASSERT_EQ(ResizeImage8(three, 3, 1, 3, out, 2, 1, 2, 1, kResizeSuper), 0);
  EXPECT_EQ(out[0], 40);  // (30 + 0.5 x 60) / 1.5
  // The second output takes the other half of the middle pixel: (0.5 x 60 + 90) / 1.5 = 80.
  EXPECT_EQ(out[1], 80);
  // Linear halving of a float ramp samples between the pixel pairs.
  const float ramp[4] = {0, 1, 2, 3};
  float half[2];
  ASSERT_EQ(ResizeImage32f(ramp, 4, 1, 16, half, 2, 1, 8, kResizeLinear), 0);
  // Output x samples at (x + 0.5) x 2 - 0.5, that is 0.5 and 2.5. On this ramp the value equals
  // the position.
  EXPECT_FLOAT_EQ(half[0], 0.5f);
  EXPECT_FLOAT_EQ(half[1], 2.5f);
}

TEST(ImageResize, LanczosOvershootIsClampedNotWrapped) {
  // A hard step enlarged by Lanczos rings; the bytes must saturate.
  const int sw = 8, dw = 40;
  uint8_t src[sw];
  for (int x = 0; x < sw; ++x) src[x] = x < sw / 2 ? 0 : 255;
  uint8_t dst[dw];
  ASSERT_EQ(ResizeImage8(src, sw, 1, sw, dst, dw, 1, dw, 1, kResizeLanczos2), 0);
  // The step lies between outputs 19 and 20, and the eight outputs around it are skipped as the
  // transition. Farther out, an undershoot of -3 that wrapped would read 253 and fail the limit of
  // 8.
  for (int x = 0; x < dw / 2 - 4; ++x) EXPECT_LE(dst[x], 8) << x;
  for (int x = dw / 2 + 4; x < dw; ++x) EXPECT_GE(dst[x], 247) << x;
  // A float image keeps the overshoot (no clamping there).
  float fs[sw], fd[dw];
  for (int x = 0; x < sw; ++x) fs[x] = src[x];
  ASSERT_EQ(ResizeImage32f(fs, sw, 1, sw * 4, fd, dw, 1, dw * 4, kResizeLanczos2), 0);
  // This also proves that the step really overshoots under this filter, so the byte checks above
  // did exercise the clamping.
  EXPECT_GT(*std::max_element(fd, fd + dw), 255.0f);
}

// Each call spoils one argument of an otherwise valid set, so a refusal can be traced to that
// argument. Two pixels of four channels, or two floats, need a stride of 8 bytes.
TEST(ImageResize, BadArgumentsFail) {
  uint8_t a[64] = {}, b[64] = {};
  float f[16] = {}, g[16] = {};
  EXPECT_EQ(ResizeImage8(nullptr, 2, 2, 8, b, 2, 2, 8, 4, kResizeLinear), -1);
  EXPECT_EQ(ResizeImage8(a, 0, 2, 8, b, 2, 2, 8, 4, kResizeLinear), -1);
  EXPECT_EQ(ResizeImage8(a, 2, 2, 8, b, 2, -1, 8, 4, kResizeLinear), -1);
  EXPECT_EQ(ResizeImage8(a, 2, 2, 8, b, 2, 2, 8, 2, kResizeLinear), -1);
  EXPECT_EQ(ResizeImage8(a, 2, 2, 7, b, 2, 2, 8, 4, kResizeLinear), -1);
  EXPECT_EQ(ResizeImage8(a, 2, 2, 8, b, 2, 2, 8, 4, static_cast<ResizeMethod>(9)), -1);
  EXPECT_EQ(ResizeImage32f(f, 2, 2, 6, g, 2, 2, 8, kResizeLanczos2), -1);
  // A stride of 10 is long enough for two floats, but it is not a multiple of the float size.
  EXPECT_EQ(ResizeImage32f(f, 2, 2, 10, g, 2, 2, 8, kResizeLanczos2), -1);
}

TEST(BoxFilter, MatchesTheWindowMeanWithReplicatedBorder) {
  const int w = 11, h = 7, stride = 13;
  const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(stride) * h, 3);
  // Even masks have no centre pixel, and 25 x 25 and 1 x 9 reach past the image, so clamped border
  // pixels are counted many times.
  const int masks[][2] = {{1, 1}, {3, 3}, {5, 3}, {4, 4}, {2, 6}, {25, 25}, {1, 9}};
  for (const auto& k : masks) {
    const int kw = k[0], kh = k[1];
    std::vector<uint8_t> dst(static_cast<size_t>(stride) * h, 0xEE);
    ASSERT_EQ(BoxFilter8(src.data(), stride, dst.data(), stride, w, h, kw, kh), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        // An even window leans towards higher indices: kh = 4 covers y - 1 to y + 2, while kh = 3
        // covers y - 1 to y + 1.
        for (int j = y - (kh - 1) / 2; j <= y + kh / 2; ++j)
          for (int i = x - (kw - 1) / 2; i <= x + kw / 2; ++i)
            sum += src[std::clamp(j, 0, h - 1) * stride + std::clamp(i, 0, w - 1)];
        // Half the window area is added to round to nearest. A 3 x 3 mask adds 4 before dividing
        // by 9.
        ASSERT_EQ(dst[y * stride + x], (sum + kw * kh / 2) / (kw * kh))
            << kw << "x" << kh << " at " << x << "," << y;
      }
      EXPECT_EQ(dst[y * stride + w], 0xEE);
    }
  }
}

TEST(BoxFilter, EdgesAndFailures) {
  // A lone bright pixel in a corner: the replicated border counts it again.
  uint8_t src[4 * 4] = {}, dst[4 * 4];
  src[0] = 90;
  ASSERT_EQ(BoxFilter8(src, 4, dst, 4, 4, 4, 3, 3), 0);
  EXPECT_EQ(dst[0], 40);       // 4 of 9 window places are the corner: 360 / 9
  EXPECT_EQ(dst[1], 20);       // 2 of 9 (rows -1 and 0, column 0): 180 / 9
  EXPECT_EQ(dst[1 * 4 + 1], 10);
  EXPECT_EQ(dst[2 * 4 + 2], 0);
  // A mask so tall that the exact division takes its wide path: two rows
  // a, b and a window of 9,000,001 rows hold 4,500,001 copies of the own row.
  const uint8_t two[2 * 3] = {10, 10, 10, 251, 251, 251};
  uint8_t out[2 * 3];
  const int64_t kh = 9000001;
  ASSERT_EQ(BoxFilter8(two, 3, out, 3, 3, 2, 1, static_cast<int>(kh)), 0);
  const int64_t near = 4500001, far = 4500000;
  // The two means lie just either side of 130.5, so the results are 130 here and 131 for the other
  // row. A small loss of precision in the division would swap one of them.
  EXPECT_EQ(out[0], (10 * near + 251 * far + kh / 2) / kh);
  EXPECT_EQ(out[3], (251 * near + 10 * far + kh / 2) / kh);
  EXPECT_EQ(BoxFilter8(src, 4, src, 4, 4, 4, 3, 3), -1);  // in place
  EXPECT_EQ(BoxFilter8(src, 4, dst, 4, 4, 4, 0, 3), -1);
  EXPECT_EQ(BoxFilter8(nullptr, 4, dst, 4, 4, 4, 3, 3), -1);
  // A source stride of 3 is shorter than the row of 4 pixels.
  EXPECT_EQ(BoxFilter8(src, 3, dst, 4, 4, 4, 3, 3), -1);
}

TEST(ImageRegions, FillAndCopy) {
  const int w = 8, h = 6, stride = w * 4;
  std::vector<uint8_t> img(stride * h, 0);
  const uint8_t value[4] = {1, 2, 3, 4};
  // The arguments after the stride are x, y, width and height: columns 2 to 6 and rows 1 to 3 get
  // the value.
  FillRect8C4(img.data(), stride, 2, 1, 5, 3, value);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(img[y * stride + x * 4 + c], inside ? value[c] : 0) << x << "," << y;
    }
  // Shifting a block down and right within one picture copies it intact.
  std::vector<uint8_t> pic = RandomBytes(stride * h, 5), expected = pic;
  // The expected picture is built in a separate vector, so the overlap of the two blocks cannot
  // disturb it.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      std::memcpy(&expected[(y + 2) * stride + (x + 3) * 4], &pic[y * stride + x * 4], 4);
  // Source rows 0 to 3 overlap target rows 2 to 5. Copying from the top down would overwrite rows
  // 2 and 3 before they are read.
  CopyRect8C4(pic.data(), stride, 0, 0, pic.data(), stride, 3, 2, 5, 4);
  EXPECT_EQ(pic, expected);
  // And up and left.
  pic = RandomBytes(stride * h, 6);
  expected = pic;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      std::memcpy(&expected[y * stride + x * 4], &pic[(y + 2) * stride + (x + 3) * 4], 4);
  // Here the target lies above the source, so copying from the bottom up would destroy rows still
  // to be read. Together the two shifts rule out one fixed copy direction.
  CopyRect8C4(pic.data(), stride, 3, 2, pic.data(), stride, 0, 0, 5, 4);
  EXPECT_EQ(pic, expected);
}

TEST(ImageRegions, MinMaxAndAlignedMemory) {
  struct Case {
    std::vector<uint8_t> bytes;
    int w, h, stride;
    uint8_t lo, hi;
  };
  const Case cases[] = {
      {{5}, 1, 1, 1, 5, 5},
      {{9, 3, 200, 7}, 2, 2, 2, 3, 200},
      {{9, 3, 0, 7, 100, 255}, 2, 2, 3, 3, 100},  // padding bytes 0 and 255 ignored
      {std::vector<uint8_t>(1000, 42), 40, 25, 40, 42, 42},
  };
  for (const Case& c : cases) {
    // The outputs start at 1, below the smallest value in each case. A function that merged into
    // them instead of setting them would leave lo at 1.
    uint8_t lo = 1, hi = 1;
    MinMax8(c.bytes.data(), c.stride, c.w, c.h, lo, hi);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
  // A request for zero bytes must also return a non-null, aligned pointer that AlignedFree
  // accepts.
  for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(1) << 20}) {
    void* p = AlignedAlloc(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    std::memset(p, 0, n);
    AlignedFree(p);
  }
}

TEST(ImageResize, LargeImagesAreExactAcrossRowBands) {
  // Large enough for the banded (parallel) path of the top edition.
  const int sw = 2048, sh = 2048, dw = 1024, dh = 1024, c = 4;
  const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(sw) * sh * c, 11);
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh * c);
  ASSERT_EQ(ResizeImage8(src.data(), sw, sh, sw * c, dst.data(), dw, dh, dw * c, c,
                         kResizeSuper), 0);
  // Mismatches are counted and checked once at the end, because a check for each of the 4,194,304
  // samples could flood the output.
  size_t wrong = 0;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x)
      for (int k = 0; k < c; ++k) {
        auto at = [&](int yy, int xx) { return src[(static_cast<size_t>(yy) * sw + xx) * c + k]; };
        const int sum = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) +
                        at(2 * y + 1, 2 * x + 1);
        wrong += dst[(static_cast<size_t>(y) * dw + x) * c + k] != (sum + 2) / 4;
      }
  EXPECT_EQ(wrong, 0u);
}
