// The post-processing of a rendered layer: alpha lift, class tint and the
// trees colour ramp, as the workers and the single-layer render apply them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/core.h"
#include "render/render.h"

namespace {

using Pixel = std::array<uint8_t, 4>;

// Flattens the pixels to four bytes each with no row padding, so a list of n pixels can be passed
// on as an image n wide and 1 high.
std::vector<uint8_t> Image(const std::vector<Pixel>& pixels) {
  std::vector<uint8_t> out;
  for (const Pixel& p : pixels) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// `i` counts pixels, not bytes: pixel 2 is read from bytes 8 to 11.
Pixel At(const std::vector<uint8_t>& image, int i) {
  return {image[i * 4], image[i * 4 + 1], image[i * 4 + 2], image[i * 4 + 3]};
}

MapStyleRecord DefaultStyle() {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  return style;
}

TEST(LayerPostProcessing, AlphaLiftTable) {
  uint8_t table[256];
  BuildAlphaLiftTable(table);
  // The expected values follow alpha x 255 / 192, rounded down and capped at 255: 100 gives 132.8,
  // so 132. The inputs 191 and 192 sit on either side of the point where the cap is reached.
  const struct {
    int in, out;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 5}, {100, 132}, {190, 252}, {191, 253},
               {192, 255}, {200, 255}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(table[c.in], c.out) << "alpha " << c.in;
}

TEST(LayerPostProcessing, TintedClassTakesClassColourWithCoverageFromRedOrGreen) {
  MapStyleRecord style = DefaultStyle();
  // The packed colour holds alpha in its top byte, then red, green and blue, while the image bytes
  // start with red.
  style.forestColor = 0xC0336699;  // class 75, alpha 192
  // Coverage from max(red, green): a definition draws the class as a mask.
  std::vector<uint8_t> image = Image({{255, 0, 0, 255},
                                      {0, 255, 0, 255},
                                      {0, 128, 7, 200},
                                      {0, 0, 255, 255},   // blue only: transparent
                                      {10, 20, 30, 0}});  // alpha 0 is tinted too
  PostProcessLayer(image.data(), 5, 1, style, 75);
  // 192 x 255 / 255 = 192 -> lifted to 255; 192 x 128 / 255 = 96 -> 127.
  EXPECT_EQ(At(image, 0), (Pixel{0x33, 0x66, 0x99, 255}));
  EXPECT_EQ(At(image, 1), (Pixel{0x33, 0x66, 0x99, 255}));
  // Green 128 alone sets the coverage here; the pixel's own alpha of 200 and its blue of 7 play no
  // part.
  EXPECT_EQ(At(image, 2), (Pixel{0x33, 0x66, 0x99, 127}));
  // The class colour is written even where the coverage is 0, so a transparent pixel need not be
  // all zero bytes.
  EXPECT_EQ(At(image, 3), (Pixel{0x33, 0x66, 0x99, 0}));
  // 192 x 20 / 255 = 15, lifted to 19.
  EXPECT_EQ(At(image, 4), (Pixel{0x33, 0x66, 0x99, 19}));
}

TEST(LayerPostProcessing, UntintedClassKeepsColoursAndGetsOnlyTheLift) {
  MapStyleRecord style = DefaultStyle();
  // Several of these border a tinted range, such as 2, 70 and 84. Class 118 is left out because
  // its result depends on `showTrees`.
  for (int c : {0, 2, 68, 70, 80, 82, 84, 100, 116, 119, 122}) {
    std::vector<uint8_t> image = Image({{1, 2, 3, 191}, {4, 5, 6, 192}, {7, 8, 9, 0}});
    PostProcessLayer(image.data(), 3, 1, style, c);
    EXPECT_EQ(At(image, 0), (Pixel{1, 2, 3, 253})) << "class " << c;
    EXPECT_EQ(At(image, 1), (Pixel{4, 5, 6, 255})) << "class " << c;
    EXPECT_EQ(At(image, 2), (Pixel{7, 8, 9, 0})) << "class " << c;
  }
}

TEST(LayerPostProcessing, TintedClassTable) {
  // Comparing whole lists catches a class wrongly tinted as well as one missed. Both lists must be
  // in ascending order.
  std::vector<int> tinted;
  for (int c = 0; c < kLayerClassCount; ++c)
    if (IsTintedLayerClass(c)) tinted.push_back(c);
  std::vector<int> expected;
  for (int c = 3; c <= 67; ++c) expected.push_back(c);
  expected.push_back(69);
  for (int c = 71; c <= 78; ++c) expected.push_back(c);
  expected.push_back(81);
  for (int c = 85; c <= 90; ++c) expected.push_back(c);
  expected.push_back(117);
  EXPECT_EQ(tinted, expected);
}

TEST(LayerPostProcessing, TreesRampOnlyWithTheSwitchOn) {
  MapStyleRecord style = DefaultStyle();
  // Unlike a tint, the ramp scales the pixel's own channels by this colour instead of replacing
  // them.
  style.treeColor = 0x80FF8000;  // A 128, R 255, G 128, B 0
  const std::vector<Pixel> source = {{200, 100, 50, 150}, {200, 100, 50, 0}};
  style.showTrees = 1;
  std::vector<uint8_t> image = Image(source);
  PostProcessLayer(image.data(), 2, 1, style, 118);
  // Ramp: 200 x 255 / 255, 100 x 128 / 255 = 50, 50 x 0, 150 x 128 / 255 = 75,
  // then the lift of 75 (99).
  EXPECT_EQ(At(image, 0), (Pixel{200, 50, 0, 99}));
  EXPECT_EQ(At(image, 1), (Pixel{200, 100, 50, 0}));  // alpha 0 untouched
  style.showTrees = 0;
  // The pass works in place, so the image is rebuilt before the second run. With the switch off
  // only the lift remains: 150 x 255 / 192 = 199.
  image = Image(source);
  PostProcessLayer(image.data(), 2, 1, style, 118);
  EXPECT_EQ(At(image, 0), (Pixel{200, 100, 50, 199}));
}

TEST(LayerPostProcessing, TransparencyTestLooksAtEveryPixelAlsoOddCounts) {
  std::vector<uint8_t> image(7 * 4, 0);
  EXPECT_EQ(LayerIsTransparent(image.data(), 7), 1);
  image[6 * 4 + 3] = 1;  // the last (odd) pixel
  EXPECT_EQ(LayerIsTransparent(image.data(), 7), 0);
  image[6 * 4 + 3] = 0;
  image[6 * 4] = 255;  // colour without alpha still counts as empty
  EXPECT_EQ(LayerIsTransparent(image.data(), 7), 1);
}

TEST(LayerPostProcessing, ManyRowsGiveTheSameResultAsOne) {
  // The pixel passes run row-parallel in the top edition: rows are independent.
  MapStyleRecord style = DefaultStyle();
  const int w = 37, h = 61;
  std::vector<uint8_t> tall(size_t(w) * h * 4), row(size_t(w) * 4);
  // The pattern repeats every 251 bytes and a row has 148, so neighbouring rows differ and a
  // mix-up between them would show.
  for (size_t i = 0; i < tall.size(); ++i) tall[i] = uint8_t(i * 7919 % 251);
  // One class for each path: tint, trees ramp, and lift alone.
  for (int c : {40, 118, 119}) {
    style.showTrees = 1;
    std::vector<uint8_t> image = tall;
    PostProcessLayer(image.data(), w, h, style, c);
    for (int y = 0; y < h; y += 13) {
      // The row comes from the unprocessed `tall`; taking it from `image` would apply the pass
      // twice.
      std::copy(tall.begin() + size_t(y) * w * 4, tall.begin() + size_t(y + 1) * w * 4,
                row.begin());
      PostProcessLayer(row.data(), w, 1, style, c);
      EXPECT_TRUE(std::equal(row.begin(), row.end(), image.begin() + size_t(y) * w * 4))
          << "class " << c << " row " << y;
    }
  }
}

}  // namespace
