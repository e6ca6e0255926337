// The finishing of a rendered layer against the rules written plainly, one
// pixel at a time: the whole-image passes give their bytes for every pixel;
// a worker's one sweep of a layer rendered premultiplied gives them wherever
// anything was drawn, leaves all-zero pixels alone, flags rows, and judges
// the emptiness on the alpha as rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/layer_finishing.h"
#include "render/render.h"

namespace {

constexpr int kWidth = 37;  // odd, so that no row is a whole number of vector words
constexpr int kHeight = 6;

// Row 0 and 4 all zero; row 1 a mix of coverage and alpha (colour above
// alpha too, which the demultiply clamps); row 2 colour without alpha; row 3
// one opaque pixel at the end; row 5 semi-transparent.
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

// Mapnik's demultiply as agg writes it: alpha 0 clears the pixel, alpha 255
// keeps it, else each colour byte is min(255, c * 255 / a).
std::vector<uint8_t> Demultiplied(std::vector<uint8_t> image) {
  for (size_t i = 0; i < image.size(); i += 4) {
    const unsigned a = image[i + 3];
    if (a == 255) continue;
    for (size_t k = 0; k < 3; ++k)
      image[i + k] = a == 0 ? 0 : uint8_t(std::min(255u, image[i + k] * 255u / a));
  }
  return image;
}

using Pixel = std::array<uint8_t, 4>;

// The rules, plainly: Mapnik's demultiply when the pixel comes as the map
// library draws it; the trees ramp (each channel, alpha included, scaled by
// the tree colour's) on pixels with alpha, for class 118 with the trees
// shown; for a tinted class the class colour with its alpha times the
// coverage, the larger of red and green; last the alpha lift, a * 85 / 64
// truncated below 192, else 255.
Pixel ReferenceFinish(Pixel p, const MapStyleRecord& style, int layerClass, bool tinted,
                      bool premultiplied) {
  if (premultiplied && p[3] != 255)
    for (int k = 0; k < 3; ++k) p[k] = p[3] == 0 ? 0 : uint8_t(std::min(255, p[k] * 255 / p[3]));
  if (layerClass == 118 && style.showTrees == 1 && p[3] != 0) {
    const uint32_t tc = style.treeColor;
    const int channel[4] = {int((tc >> 16) & 0xFF), int((tc >> 8) & 0xFF), int(tc & 0xFF),
                            int(tc >> 24)};
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(p[k] * channel[k] / 255);
  }
  if (tinted) {
    const uint32_t colour = LayerClassColorOf(style, layerClass);
    const int coverage = std::max(p[0], p[1]);
    p = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour),
         uint8_t(int(colour >> 24) * coverage / 255)};
  }
  p[3] = p[3] < 192 ? uint8_t(p[3] * 85 / 64) : 255;
  return p;
}

std::vector<uint8_t> ReferenceFinished(const std::vector<uint8_t>& image,
                                       const MapStyleRecord& style, int layerClass, bool tinted,
                                       bool premultiplied) {
  std::vector<uint8_t> out(image.size());
  for (size_t i = 0; i < image.size(); i += 4) {
    const Pixel p = ReferenceFinish({image[i], image[i + 1], image[i + 2], image[i + 3]}, style,
                                    layerClass, tinted, premultiplied);
    std::copy(p.begin(), p.end(), out.begin() + long(i));
  }
  return out;
}

// Which of the classes these tests finish are drawn as a mask and tinted
// with the class colour, typed out rather than read from the code's table.
bool TintedByDesign(int layerClass) {
  return layerClass == 3 || layerClass == 75 || layerClass == 117;
}

// Finishes `rendered` as class `layerClass` and compares every pixel with
// the reference; pixels all zero once demultiplied may stay zero where the
// rules only give them the class colour at alpha 0 (in empty rows, and
// beside the drawn part of a row).
void ExpectSweepFollowsTheRules(const std::vector<uint8_t>& rendered, int width, int height,
                                const MapStyleRecord& style, int layerClass,
                                std::vector<uint8_t>* flags) {
  const std::vector<uint8_t> straight = Demultiplied(rendered);
  std::vector<uint8_t> finished = rendered;
  const std::vector<uint8_t> expected =
      ReferenceFinished(rendered, style, layerClass, TintedByDesign(layerClass), true);
  flags->assign(size_t(height), 9);
  EXPECT_EQ(
      FinishRenderedLayer(finished.data(), width, height, style, layerClass, 0, flags->data()), 0)
      << layerClass;
  int wrong = 0;
  for (size_t i = 0; i < rendered.size() && wrong < 5; i += 4) {
    const bool same = std::equal(finished.begin() + long(i), finished.begin() + long(i) + 4,
                                 expected.begin() + long(i));
    const bool zeroKept = straight[i] == 0 && straight[i + 1] == 0 && straight[i + 2] == 0 &&
                          straight[i + 3] == 0 && finished[i] == 0 && finished[i + 1] == 0 &&
                          finished[i + 2] == 0 && finished[i + 3] == 0 && expected[i + 3] == 0;
    if (!same && !zeroKept) {
      ++wrong;
      ADD_FAILURE() << "class " << layerClass << " pixel " << i / 4 << " rendered "
                    << int(rendered[i]) << "," << int(rendered[i + 1]) << ","
                    << int(rendered[i + 2]) << "," << int(rendered[i + 3]);
    }
  }
}

TEST(LayerFinishing, SamePixelsAsTheRulesInEveryRowWithPixels) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  style.showTrees = 1;
  style.treeColor = 0xC0408020;
  // A tinted class, the trees ramp, and classes keeping their colours.
  for (int layerClass : {75, 3, 117, 118, 100, 2, 122}) {
    std::vector<uint8_t> flags;
    ExpectSweepFollowsTheRules(RenderedLayer(), kWidth, kHeight, style, layerClass, &flags);
    // Row 2 has no alpha: demultiplied it is all zero, and so it is left.
    const std::vector<uint8_t> expectedFlags = {0, 2, 0, 2, 0, 2};
    EXPECT_EQ(flags, expectedFlags) << layerClass;
  }
}

// Every colour byte at every alpha, for a class keeping its colours, a
// tinted class (whose coverage is the demultiplied red or green) and the
// trees ramp; and one pixel worked out by hand.
TEST(LayerFinishing, DemultipliesEveryColourAtEveryAlphaAsMapnikDoes) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  style.showTrees = 1;
  style.treeColor = 0xC0408020;
  std::vector<uint8_t> all(256 * 256 * 4);
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; ++c) {
      uint8_t* p = &all[(size_t(a) * 256 + size_t(c)) * 4];
      p[0] = uint8_t(c);
      p[1] = uint8_t(255 - c);
      p[2] = uint8_t(c / 2);
      p[3] = uint8_t(a);
    }
  for (int layerClass : {100, 75, 118}) {
    std::vector<uint8_t> flags;
    ExpectSweepFollowsTheRules(all, 256, 256, style, layerClass, &flags);
    EXPECT_EQ(flags[0], 0);  // alpha 0 throughout
    EXPECT_EQ(flags[1], 2);
  }
  // 100 * 255 / 128 = 199.2, 50 * 255 / 128 = 99.6, 255 * 255 / 128 clamps;
  // the alpha lift makes 128 into 170.
  std::vector<uint8_t> one = {100, 50, 255, 128};
  uint8_t flag = 0;
  EXPECT_EQ(FinishRenderedLayer(one.data(), 1, 1, style, 100, 0, &flag), 0);
  EXPECT_EQ(one, (std::vector<uint8_t>{199, 99, 255, 170}));
}

// Every entry point against the reference over a table of classes (tinted,
// the trees ramp on and off, classes keeping their colours) and pixels
// (every alpha; colour bytes at the edges, also above the alpha, which the
// demultiply clamps). The whole-image passes must give the reference's
// bytes for every pixel, as drawn (premultiplied) and as already
// demultiplied; the workers' sweep wherever anything was drawn.
TEST(LayerFinishing, EveryEntryPointFollowsTheRulesByteForByte) {
  const uint8_t edges[] = {0, 1, 2, 127, 128, 254, 255};
  constexpr int kColours = 7 * 7 * 3;
  std::vector<uint8_t> pixels;  // a row per alpha
  for (int a = 0; a < 256; ++a)
    for (uint8_t r : edges)
      for (uint8_t g : edges)
        for (uint8_t b : {uint8_t(0), uint8_t(128), uint8_t(255)})
          pixels.insert(pixels.end(), {r, g, b, uint8_t(a)});
  const struct {
    int layerClass;
    bool tinted;
    int showTrees;
  } cases[] = {{3, true, 0},  {75, true, 0}, {117, true, 1}, {118, false, 1}, {118, false, 0},
               {0, false, 0}, {2, false, 0}, {68, false, 0}, {100, false, 1}, {122, false, 0}};
  for (const auto& c : cases) {
    MapStyleRecord style{};
    ResetMapStyleDefaults(style);
    style.showTrees = c.showTrees;
    style.treeColor = 0xC0FF8001;
    style.forestColor = 0xC0336699;  // class 75
    // The reference takes the class colour from the colour table: class 75
    // must take the forest colour set here.
    if (c.layerClass == 75) ASSERT_EQ(LayerClassColorOf(style, 75), 0xC0336699u);
    for (bool premultiplied : {true, false}) {
      std::vector<uint8_t> image = pixels;
      if (premultiplied)
        PostProcessPremultipliedLayer(image.data(), kColours, 256, style, c.layerClass);
      else
        PostProcessLayer(image.data(), kColours, 256, style, c.layerClass);
      const std::vector<uint8_t> expected =
          ReferenceFinished(pixels, style, c.layerClass, c.tinted, premultiplied);
      int wrong = 0;
      for (size_t i = 0; i < image.size() && wrong < 5; i += 4)
        if (!std::equal(image.begin() + long(i), image.begin() + long(i) + 4,
                        expected.begin() + long(i))) {
          ++wrong;
          ADD_FAILURE() << "class " << c.layerClass << " trees " << c.showTrees
                        << (premultiplied ? " premultiplied" : " straight") << " pixel "
                        << int(pixels[i]) << "," << int(pixels[i + 1]) << "," << int(pixels[i + 2])
                        << "," << int(pixels[i + 3]) << " gave " << int(image[i]) << ","
                        << int(image[i + 1]) << "," << int(image[i + 2]) << "," << int(image[i + 3])
                        << " want " << int(expected[i]) << "," << int(expected[i + 1]) << ","
                        << int(expected[i + 2]) << "," << int(expected[i + 3]);
        }
    }
    std::vector<uint8_t> flags;
    ExpectSweepFollowsTheRules(pixels, kColours, 256, style, c.layerClass, &flags);
    EXPECT_EQ(flags[0], 0) << c.layerClass;  // alpha 0 throughout
    EXPECT_EQ(flags[255], 2) << c.layerClass;
  }
}

// Rows wider than the vector blocks, at every vector level of the searches:
// the drawn part starting on a block edge, ending at the row's end, and
// made of opaque, zero and semi-transparent stretches of every length and
// alignment. Inside the drawn part a tinted class gives zero pixels its
// colour at alpha 0; beside it pixels stay zero.
TEST(LayerFinishing, WideRowsAtEveryVectorLevel) {
  constexpr int kWide = 333;
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  std::vector<uint8_t> rendered(size_t(kWide) * 4 * 4, 0);
  auto px = [&](std::vector<uint8_t>& image, int x, int y) {
    return &image[(size_t(y) * kWide + x) * 4];
  };
  auto set = [&](int x, int y, uint8_t c, uint8_t a) {
    uint8_t* p = px(rendered, x, y);
    p[0] = c;
    p[1] = uint8_t(c / 2);
    p[2] = 9;
    p[3] = a;
  };
  set(64, 0, 200, 255);  // row 0: the part [64, 128)
  set(127, 0, 50, 60);
  // Full red coverage, then red without alpha.
  for (int x = 70; x < 98; ++x) set(x, 0, 255, x < 90 ? 255 : 0);
  set(0, 1, 1, 1);  // row 1: the whole row
  set(kWide - 1, 1, 255, 255);
  // Row 2: stretches of 1 to 24 pixels, zero and drawn by turns, from 5 on.
  for (int x = 5, len = 1, drawn = 1; x < 300; x += len, ++len, drawn ^= 1)
    for (int k = x; k < std::min(x + len, 300); ++k)
      if (drawn) set(k, 2, uint8_t(k), uint8_t(len % 3 == 0 ? 255 : 40 + k % 200));
  // Row 3: nothing.
  const int savedLevel = PixelRunVectorLevel;
  for (int level = 1; level <= 3; ++level) {
    if ((level == 2 && !CpuSupportsAvx2()) || (level == 3 && !CpuSupportsAvx512f())) continue;
    PixelRunVectorLevel = level;
    for (int layerClass : {100, 75, 118}) {
      std::vector<uint8_t> flags;
      ExpectSweepFollowsTheRules(rendered, kWide, 4, style, layerClass, &flags);
      EXPECT_EQ(flags, (std::vector<uint8_t>{2, 2, 2, 0})) << layerClass << " level " << level;
    }
    std::vector<uint8_t> tinted = rendered, flags(4);
    FinishRenderedLayer(tinted.data(), kWide, 4, style, 75, 0, flags.data());
    const uint32_t colour = LayerClassColorOf(style, 75);
    const std::vector<uint8_t> classColour = {uint8_t(colour >> 16), uint8_t(colour >> 8),
                                              uint8_t(colour), 0};
    const std::vector<uint8_t> zero(4, 0);
    for (int y = 0; y < 3; ++y) {
      int first = kWide, end = 0;  // from the first to the last pixel with alpha
      for (int x = 0; x < kWide; ++x)
        if (px(rendered, x, y)[3] != 0) first = std::min(first, x), end = x + 1;
      for (int x = 0; x < kWide; ++x) {
        if (px(rendered, x, y)[3] != 0) continue;
        const uint8_t* p = px(tinted, x, y);
        const std::vector<uint8_t> got(p, p + 4);
        EXPECT_EQ(got, x >= first && x < end ? classColour : zero)
            << "level " << level << " row " << y << " pixel " << x;
      }
    }
  }
  PixelRunVectorLevel = savedLevel;
}

// The map library's drawn spans narrow the sweep: given in the spans array
// itself, spans that hold every non-zero byte give the pixels, flags and
// spans of the sweep over whole rows; what lies outside them is not read.
TEST(LayerFinishing, DrawnSpansGiveTheSameLayer) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  constexpr int kWide = 200, kRows = 5;
  std::vector<uint8_t> rendered(size_t(kWide) * kRows * 4, 0);
  auto set = [&](int x, int y, uint8_t c, uint8_t a) {
    uint8_t* p = &rendered[(size_t(y) * kWide + x) * 4];
    p[0] = c;
    p[1] = uint8_t(c / 3);
    p[3] = a;
  };
  for (int x = 10; x < 150; x += 7) set(x, 0, uint8_t(x), uint8_t(x % 2 ? 255 : 90));
  set(3, 1, 40, 0);  // colour without alpha beside a drawn pixel
  set(120, 1, 200, 128);
  set(199, 3, 255, 255);
  // Row 2 and 4: nothing. The spans: a little wider than the drawn bytes,
  // none for the empty rows.
  const std::vector<int32_t> drawn = {8, 152, 0, 130, 0, 0, 190, 200, 0, 0};
  for (int layerClass : {100, 75, 118}) {
    std::vector<uint8_t> whole = rendered, narrowed = rendered;
    std::vector<uint8_t> wholeFlags(kRows), narrowedFlags(kRows);
    std::vector<int32_t> wholeSpans(2 * kRows), spans = drawn;
    EXPECT_EQ(FinishRenderedLayer(whole.data(), kWide, kRows, style, layerClass, 0,
                                  wholeFlags.data(), wholeSpans.data()),
              0);
    EXPECT_EQ(FinishRenderedLayer(narrowed.data(), kWide, kRows, style, layerClass, 0,
                                  narrowedFlags.data(), spans.data(), spans.data()),
              0);
    EXPECT_TRUE(narrowed == whole) << layerClass;
    EXPECT_EQ(narrowedFlags, wholeFlags) << layerClass;
    EXPECT_EQ(spans, wholeSpans) << layerClass;
    EXPECT_EQ(spans, (std::vector<int32_t>{10, 144, 120, 121, 0, 0, 199, 200, 0, 0}));
  }
  // Outside the spans nothing is read: a row given none counts as empty.
  std::vector<uint8_t> flags(kRows);
  std::vector<int32_t> none(2 * kRows, 0);
  std::vector<uint8_t> layer = rendered;
  EXPECT_EQ(FinishRenderedLayer(layer.data(), kWide, kRows, style, 100, 0, flags.data(),
                                none.data(), none.data()),
            1);
  EXPECT_TRUE(layer == rendered);
}

// A layer the library gives as one colour over the whole image is finished
// as the sweep would finish that colour everywhere: by the rules, every row
// flagged and spanning the width. The colours are opaque land (plain), a
// tinted mask, the trees' ramp and a semi-transparent pixel; one of alpha 0
// leaves the buffer as it was.
TEST(LayerFinishing, OneColourLayersFinishLikeTheSweep) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  style.showTrees = 1;
  const struct {
    int layerClass;
    Pixel premultiplied;
  } cases[] = {{0, {0xF2, 0xEF, 0xE9, 0xFF}}, {2, {0xF2, 0xEF, 0xE9, 0xFF}},
               {75, {0x80, 0x40, 0x00, 0xFF}}, {118, {0x30, 0x90, 0x30, 0xFF}},
               {100, {0x40, 0x20, 0x10, 0x80}}};
  constexpr int kWide = 45, kRows = 7;
  for (const auto& c : cases) {
    uint32_t word;
    std::memcpy(&word, c.premultiplied.data(), 4);
    std::vector<uint8_t> layer(size_t(kWide) * kRows * 4, 0);
    std::vector<uint8_t> flags(kRows, 9);
    std::vector<int32_t> spans(2 * kRows, -1);
    EXPECT_EQ(FinishOneColourLayer(layer.data(), kWide, kRows, word, style, c.layerClass, 0,
                                   flags.data(), spans.data()),
              0)
        << c.layerClass;
    const Pixel expected =
        ReferenceFinish(c.premultiplied, style, c.layerClass, TintedByDesign(c.layerClass), true);
    for (size_t i = 0; i < layer.size(); i += 4)
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), layer.begin() + long(i)))
          << "class " << c.layerClass << " pixel " << i / 4;
    EXPECT_EQ(flags, std::vector<uint8_t>(kRows, 2)) << c.layerClass;
    for (int y = 0; y < kRows; ++y) {
      EXPECT_EQ(spans[2 * y], 0);
      EXPECT_EQ(spans[2 * y + 1], kWide);
    }
    // The sweep over that colour everywhere gives the same image.
    std::vector<uint8_t> swept(layer.size());
    for (size_t i = 0; i < swept.size(); i += 4)
      std::copy(c.premultiplied.begin(), c.premultiplied.end(), swept.begin() + long(i));
    std::vector<uint8_t> sweptFlags(kRows);
    FinishRenderedLayer(swept.data(), kWide, kRows, style, c.layerClass, 0, sweptFlags.data());
    EXPECT_TRUE(swept == layer) << c.layerClass;
  }
  std::vector<uint8_t> layer(size_t(kWide) * kRows * 4, 0);
  std::vector<uint8_t> flags(kRows, 9);
  EXPECT_EQ(FinishOneColourLayer(layer.data(), kWide, kRows, 0x00102030u, style, 100, 0,
                                 flags.data()),
            1);
  EXPECT_EQ(flags, std::vector<uint8_t>(kRows, 0));
  EXPECT_EQ(layer, std::vector<uint8_t>(layer.size(), 0));
}

TEST(LayerFinishing, EmptyWhenNoAlphaWasRendered) {
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  std::vector<uint8_t> flags(kHeight, 9);
  std::vector<uint8_t> blank(size_t(kWidth) * kHeight * 4, 0);
  EXPECT_EQ(FinishRenderedLayer(blank.data(), kWidth, kHeight, style, 75, 0, flags.data()), 1);
  EXPECT_EQ(flags, std::vector<uint8_t>(kHeight, 0));
  EXPECT_EQ(blank, std::vector<uint8_t>(blank.size(), 0));
  // Colour without any alpha is empty too (the emptiness is the alpha
  // test), and demultiplied to zero bytes: the row needs no clearing later.
  std::vector<uint8_t> colourOnly = blank;
  colourOnly[4] = 255;
  EXPECT_EQ(FinishRenderedLayer(colourOnly.data(), kWidth, kHeight, style, 100, 0, flags.data()),
            1);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(colourOnly, blank);
}

}  // namespace
