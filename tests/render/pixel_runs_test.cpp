// The searches for runs of zero, transparent and opaque pixels, at every
// vector level this processor has: the run may end at any pixel of a row,
// inside or at the edge of a vector or of a 64-pixel block, or not at all.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "render/look/compositing_bodies.h"

namespace {

std::vector<int> Levels() {
  std::vector<int> levels = {1};
  if (CpuSupportsAvx2()) levels.push_back(2);
  if (CpuSupportsAvx512f()) levels.push_back(3);
  return levels;
}

class PixelRuns : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    saved = PixelRunVectorLevel;
    PixelRunVectorLevel = GetParam();
  }
  void TearDown() override { PixelRunVectorLevel = saved; }
  int saved = 0;
};

using Pixel = std::array<uint8_t, 4>;

// A row of `width` pixels `in`, with `out` at the given positions (those
// inside the row), one pixel into its buffer so that no load is aligned.
struct Row {
  std::vector<uint8_t> buffer;
  uint8_t* pixels;
  Row(int width, Pixel in, std::initializer_list<int> outAt, Pixel out)
      : buffer(size_t(width + 2) * 4, 0xEE) {
    pixels = buffer.data() + 4;
    for (int x = 0; x < width; ++x) std::memcpy(pixels + x * 4, in.data(), 4);
    for (int x : outAt)
      if (x >= 0 && x < width) std::memcpy(pixels + x * 4, out.data(), 4);
  }
};

constexpr int kWidths[] = {1, 3, 4, 5, 8, 15, 16, 17, 63, 64, 65, 130, 333};

struct Kind {
  const char* name;
  int (*skip)(const uint8_t*, int, int);
  Pixel in;
  std::vector<Pixel> outs;  // pixels that end the run
};

TEST_P(PixelRuns, ForwardSearchesStopAtTheFirstPixelOutsideTheRun) {
  const Kind kinds[] = {
      {"zero", SkipZeroPixels, {0, 0, 0, 0}, {{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 128, 0}}},
      // Colour under alpha 0 is still transparent.
      {"transparent", SkipTransparentPixels, {9, 200, 7, 0}, {{0, 0, 0, 1}, {9, 200, 7, 255}}},
  };
  for (const Kind& k : kinds)
    for (int width : kWidths)
      for (const Pixel& out : k.outs)
        for (int at = 0; at <= width; ++at) {
          // A second pixel beyond the first must not matter.
          const Row row(width, k.in, {at, at + 1, at + 40}, out);
          EXPECT_EQ(k.skip(row.pixels, 0, width), at)
              << k.name << " width " << width << " out at " << at;
          // Searching from a later pixel, and a search over nothing.
          if (at > 2) EXPECT_EQ(k.skip(row.pixels, 2, width), at) << k.name << " from 2";
          EXPECT_EQ(k.skip(row.pixels, width, width), width) << k.name;
        }
}

TEST_P(PixelRuns, BackwardSearchStopsAfterTheLastNonZeroPixel) {
  for (int width : kWidths)
    for (int last = -1; last < width; ++last) {
      // The last non-zero pixel at `last`, another before it; -1: none.
      const Row row(width, {0, 0, 0, 0}, {last, last - 35}, {0, 0, 0, 7});
      EXPECT_EQ(SkipZeroPixelsBack(row.pixels, 0, width), last + 1)
          << "width " << width << " last " << last;
      // The search ends at `from`, even where a pixel before it is set.
      if (last >= 1) EXPECT_EQ(SkipZeroPixelsBack(row.pixels, last + 1, width), last + 1);
      // A search over part of the row finds the last pixel of that part.
      if (last >= 0) EXPECT_EQ(SkipZeroPixelsBack(row.pixels, 0, last + 1), last + 1);
    }
  const Row none(64, {0, 0, 0, 0}, {}, {});
  EXPECT_EQ(SkipZeroPixelsBack(none.pixels, 64, 64), 64);
  EXPECT_EQ(SkipZeroPixelsBack(none.pixels, 10, 64), 10);
}

INSTANTIATE_TEST_SUITE_P(VectorLevels, PixelRuns, ::testing::ValuesIn(Levels()));

}  // namespace
