// A worker's one-sweep finishing of a rendered layer against the three
// passes of PostProcessLayer: the same pixels wherever anything was drawn,
// all-zero pixels left alone, rows flagged, and the emptiness judged on the
// alpha as rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/core.h"
#include "render/layer_compositor.h"
#include "render/render.h"

namespace {

constexpr int kWidth = 37;  // odd, so that no row is a whole number of vector words
constexpr int kHeight = 6;

// Row 0 and 4 all zero; row 1 a mix of coverage and alpha; row 2 colour
// without alpha; row 3 one opaque pixel at the end; row 5 semi-transparent.
std::vector<uint8_t> RenderedLayer() {
  std::vector<uint8_t> image(size_t(kWidth) * kHeight * 4, 0);
  auto px = [&](int x, int y) { return &image[(size_t(y) * kWidth + x) * 4]; };
  for (int x = 0; x < kWidth; ++x) {
    uint8_t* p = px(x, 1);
    p[0] = uint8_t(x * 7);
    p[1] = uint8_t(255 - x * 5);
    p[2] = uint8_t(x);
    p[3] = uint8_t(x % 3 == 0 ? 0 : 60 + x * 5);
    p = px(x, 2);
    p[0] = uint8_t(x * 3);
    p[1] = uint8_t(x);
    p = px(x, 5);
    p[0] = p[1] = p[2] = 200;
    p[3] = uint8_t(x * 6);
  }
  uint8_t* last = px(kWidth - 1, 3);
  last[0] = 250;
  last[1] = 10;
  last[3] = 255;
  return image;
}

TEST(LayerFinishing, SamePixelsAsPostProcessingInEveryRowWithPixels) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  style.showTrees = 1;
  style.treeColor = 0xC0408020;
  // A tinted class, the trees ramp, and classes keeping their colours.
  for (int layerClass : {75, 3, 117, 118, 100, 2, 122}) {
    const std::vector<uint8_t> rendered = RenderedLayer();
    std::vector<uint8_t> expected = rendered, finished = rendered;
    PostProcessLayer(expected.data(), kWidth, kHeight, style, layerClass);
    std::vector<uint8_t> flags(kHeight, 9);
    EXPECT_EQ(FinishRenderedLayer(finished.data(), kWidth, kHeight, style, layerClass, 0,
                                  flags.data()),
              0)
        << layerClass;
    const std::vector<uint8_t> expectedFlags = {0, 2, 1, 2, 0, 2};
    EXPECT_EQ(flags, expectedFlags) << layerClass;
    // Every pixel as PostProcessLayer gives it, except that pixels rendered
    // as all-zero bytes may stay zero where PostProcessLayer only gives
    // them the class colour at alpha 0 (in empty rows, and beside the drawn
    // part of a row); those are transparent either way.
    for (size_t i = 0; i < rendered.size(); i += 4) {
      const bool same = std::equal(finished.begin() + long(i), finished.begin() + long(i) + 4,
                                   expected.begin() + long(i));
      const bool zeroKept = rendered[i] == 0 && rendered[i + 1] == 0 && rendered[i + 2] == 0 &&
                            rendered[i + 3] == 0 && finished[i] == 0 && finished[i + 1] == 0 &&
                            finished[i + 2] == 0 && finished[i + 3] == 0 && expected[i + 3] == 0;
      EXPECT_TRUE(same || zeroKept) << "class " << layerClass << " pixel " << i / 4;
    }
  }
}

TEST(LayerFinishing, EmptyWhenNoAlphaWasRendered) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  std::vector<uint8_t> flags(kHeight, 9);
  std::vector<uint8_t> blank(size_t(kWidth) * kHeight * 4, 0);
  EXPECT_EQ(FinishRenderedLayer(blank.data(), kWidth, kHeight, style, 75, 0, flags.data()), 1);
  EXPECT_EQ(flags, std::vector<uint8_t>(kHeight, 0));
  EXPECT_EQ(blank, std::vector<uint8_t>(blank.size(), 0));
  // Colour without any alpha is empty too (the emptiness is the alpha test).
  std::vector<uint8_t> colourOnly = blank;
  colourOnly[4] = 255;
  EXPECT_EQ(FinishRenderedLayer(colourOnly.data(), kWidth, kHeight, style, 100, 0, flags.data()),
            1);
  EXPECT_EQ(flags[0], 1);
}

}  // namespace
