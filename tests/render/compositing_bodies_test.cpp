// The per-pixel compositing passes, on small images with exact values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "render/look/compositing_bodies.h"

namespace {

using Image = std::vector<uint8_t>;

class Bodies : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = MapStyle;
    MapStyle.imageWidth = 4;
    MapStyle.imageHeight = 3;
  }
  void TearDown() override { MapStyle = saved; }
  static Image Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int count = 12) {
    Image img(size_t(count) * 4);
    for (int i = 0; i < count; ++i) {
      img[i * 4] = r;
      img[i * 4 + 1] = g;
      img[i * 4 + 2] = b;
      img[i * 4 + 3] = a;
    }
    return img;
  }
  MapStyleRecord saved;
};

TEST_F(Bodies, SetGamma) {
  struct Case { uint8_t in, out; } cases[] = {{0, 0}, {1, 1}, {100, 132}, {191, 253}, {192, 255}, {255, 255}};
  for (auto c : cases) {
    Image layer = Fill(10, 20, 30, c.in);
    RunRows(ApplySendLayerSetGamma{layer.data()}, 3);
    EXPECT_EQ(c.out, layer[47]) << int(c.in);
    EXPECT_EQ(10, layer[44]);
  }
}

TEST_F(Bodies, KorvelCopyAndAlpha) {
  Image layer = Fill(200, 100, 50, 0);
  layer[3] = 255;  // pixel 0 opaque, the rest transparent
  Image rgb(12 * 3, 0);
  RunRows(ApplySendLayerCopyKorvelData{layer.data(), rgb.data()}, 3);
  EXPECT_EQ(200, rgb[33]);  // every pixel copied, whatever its alpha
  Image back(12 * 3, 100);
  RunRows(ApplySendLayerKorvelAlpha{layer.data(), back.data(), 128}, 3);
  EXPECT_EQ((127 * 100 + 128 * 200) / 255, layer[0]);
  EXPECT_EQ((127 * 100 + 128 * 50) / 255, layer[2]);
  EXPECT_EQ(200, layer[4]);  // alpha 0 untouched
}

TEST_F(Bodies, MaskCopies) {
  Image layer = Fill(1, 2, 3, 40);
  Image mask(12, 90);
  mask[5] = 10;
  RunRows(ApplySendLayerCopyAlphaBack{layer.data(), mask.data(), 4}, 3);
  EXPECT_EQ(90, layer[3]);
  EXPECT_EQ(40, layer[5 * 4 + 3]);
  Image out(12, 0);
  RunRows(ApplySendLayerCopyAlpha{layer.data(), out.data(), 4}, 3);
  EXPECT_EQ(90, out[0]);
  EXPECT_EQ(40, out[5]);
}

TEST_F(Bodies, LayerOverMap) {
  Image layer = Fill(200, 0, 0, 128);
  Image map = Fill(0, 0, 200, 255);
  map[4 * 4 + 3] = 0;  // pixel 4 transparent map
  layer[8 * 4 + 3] = 0;  // pixel 8 transparent layer
  Image before = map;
  RunRows(ApplySendLayerDataCopy2MapFlag01{0, layer.data(), map.data()}, 3);
  EXPECT_EQ((127 * 0 + 128 * 200) / 255, map[0]);
  EXPECT_EQ((127 * 200 + 0) / 255, map[2]);
  EXPECT_EQ(128 + 127 * 255 / 255, map[3]);
  EXPECT_EQ(0, std::memcmp(&map[16], &layer[16], 4));     // over transparent: exact copy
  EXPECT_EQ(0, std::memcmp(&map[32], &before[32], 4));    // alpha 0 layer: unchanged
  // Cutting out.
  Image m2 = Fill(9, 9, 9, 200);
  RunRows(ApplySendLayerDataCopy2MapFlag01{1, layer.data(), m2.data()}, 3);
  EXPECT_EQ(72, m2[3]);
  EXPECT_EQ(9, m2[0]);
  EXPECT_EQ(200, m2[8 * 4 + 3]);
}

TEST_F(Bodies, KnockOutAndMapOverLayer) {
  Image map = Fill(5, 5, 5, 200);
  RunRows(ApplySendLayerDataCopy2MapFlag2{Fill(0, 0, 0, 0).data(), map.data()}, 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(0, map[i * 4 + 3]);
  map = Fill(5, 5, 5, 200);
  RunRows(ApplySendLayerDataCopy2MapFlag2{Fill(0, 0, 0, 255).data(), map.data()}, 3);
  EXPECT_EQ(200, map[3]);
  map = Fill(5, 5, 5, 200);
  RunRows(ApplySendLayerDataCopy2MapFlag2{Fill(0, 0, 0, 100).data(), map.data()}, 3);
  EXPECT_EQ(45, map[3]);

  Image layer = Fill(100, 100, 100, 17);
  Image m = Fill(200, 200, 200, 0);
  m[7] = 100;
  m[11] = 255;
  RunRows(ApplySendLayerDataCopy2MapFlag3{layer.data(), m.data()}, 3);
  EXPECT_EQ(100, m[0]);
  EXPECT_EQ((100 * 155 + 200 * 100) / 255, m[4]);
  EXPECT_EQ(200, m[8]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(255, m[i * 4 + 3]);
}

TEST_F(Bodies, BorderMarks) {
  Image layer(48, 0);
  auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    layer[i * 4] = r; layer[i * 4 + 1] = g; layer[i * 4 + 2] = b; layer[i * 4 + 3] = a;
  };
  set(0, 255, 0, 0, 255);    // country border
  set(1, 0, 255, 0, 255);    // federal border
  set(2, 255, 255, 192, 255);  // under water: ignored
  set(3, 255, 255, 0, 128);  // both, half strength
  Image map = Fill(100, 100, 100, 255);
  RunRows(ApplySendLayerDataCopy2MapFlag4{layer.data(), map.data(), 255, 0, 0, 0, 0, 255}, 3);
  EXPECT_EQ(255, map[0]); EXPECT_EQ(0, map[1]); EXPECT_EQ(0, map[2]);
  EXPECT_EQ(0, map[4]); EXPECT_EQ(0, map[5]); EXPECT_EQ(255, map[6]);
  EXPECT_EQ(100, map[8]); EXPECT_EQ(100, map[10]);
  int r = (127 * 100 + 255 * 128) / 255, g = (127 * 100) / 255, b = (127 * 100) / 255;
  EXPECT_EQ((127 * r) / 255, map[12]);
  EXPECT_EQ((127 * g) / 255, map[13]);
  EXPECT_EQ((255 * 128 + 127 * b) / 255, map[14]);
}

TEST_F(Bodies, DropShadows) {
  // A single opaque layer pixel at (2, 1) darkens the map at (2 - dx, 1 - dy).
  Image layer(48, 0);
  layer[(1 * 4 + 2) * 4 + 3] = 255;
  Image map = Fill(200, 200, 200, 255);
  RunRows(ApplySendLayerDropShadow{layer.data(), map.data(), 0, 0, 0, 255, 1, 1}, 3);
  EXPECT_EQ(0, map[(0 * 4 + 1) * 4]);
  int dark = 0;
  for (int i = 0; i < 12; ++i) dark += map[i * 4] != 200;
  EXPECT_EQ(1, dark);
  // An offset that points outside leaves the edge unshaded.
  Image full = Fill(0, 0, 0, 255);
  map = Fill(200, 200, 200, 255);
  RunRows(ApplySendLayerDropShadow{full.data(), map.data(), 0, 0, 0, 255, 3, 0}, 3);
  EXPECT_EQ(0, map[0]);
  EXPECT_EQ(200, map[3 * 4]);
  // The map's shadow on a picture: black, opaque map multiplies by 1 - A/255.
  Image pic = Fill(200, 100, 50, 7);
  Image opaque = Fill(0, 0, 0, 255);
  RunRows(ApplySendLayerDropShadowFlag3{pic.data(), opaque.data(), 0, 0, 0, 102, 0, 0}, 3);
  EXPECT_EQ(int(200 * (1 - 102 / 255.0f)), pic[0]);
  EXPECT_EQ(int(100 * (1 - 102 / 255.0f)), pic[1]);
  EXPECT_EQ(7, pic[3]);
}

TEST_F(Bodies, NoiseAndGlowAlpha) {
  Image layer = Fill(255, 255, 255, 255);
  layer[7] = 0;
  RunRows(ApplySendLayerNoiseMap{layer.data(), EffectTexture(3)}, 3);
  const uint8_t* t = EffectTexture(3);
  EXPECT_EQ(t[0], layer[0]);
  EXPECT_EQ(t[2], layer[8]);  // pixel (2, 0)
  EXPECT_EQ(255, layer[4]);  // alpha 0 untouched
  Image map = Fill(0, 0, 0, 77);
  RunRows(ApplySendLayerDropGlow{layer.data(), map.data()}, 3);
  EXPECT_EQ(77, layer[3]);
}

TEST(EffectTextures, RangeAndSeamlessTiling) {
  for (int t = 0; t < kTextureCount; ++t) {
    const uint8_t* tex = EffectTexture(t);
    int lo = 255, hi = 0;
    for (int i = 0; i < kTextureSize * kTextureSize; ++i) {
      lo = std::min<int>(lo, tex[i]);
      hi = std::max<int>(hi, tex[i]);
    }
    EXPECT_GE(lo, 21) << t;
    EXPECT_GT(hi, lo) << t;  // not flat
    // Neighbouring pixels across the wrap differ no more than inside.
    int wrap = 0, inside = 0;
    for (int y = 0; y < kTextureSize; ++y) {
      wrap = std::max(wrap, std::abs(tex[y * 128 + 127] - tex[y * 128]));
      inside = std::max(inside, std::abs(tex[y * 128 + 64] - tex[y * 128 + 63]));
    }
    EXPECT_LE(wrap, inside + 40) << t;
  }
  EXPECT_EQ(EffectTexture(0), EffectTexture(57));  // damaged index falls back
}

// The layer over the map and cut out of it, against the definition pixel by
// pixel: every pair of layer and map alpha under varied colours; every pair
// of layer and map colour at layer alpha 1 (whose blend sums 254 * m + l
// take every value from 0 to 255 * 255) and 254; then long transparent and
// opaque stretches. Rows of 259 pixels, so that runs start and end
// everywhere in a vector; at every vector level of the skips.
TEST(BodiesLarge, LayerOverAndCutOutOfMapForEveryAlphaPair) {
  constexpr int kWidth = 259;
  constexpr size_t kPairs = size_t(1) << 18, kColours = kPairs + 2 * 65536,
                   kCount = kColours + 16384;
  const int height = int((kCount + kWidth - 1) / kWidth);
  const size_t n = size_t(kWidth) * size_t(height);
  Image layer(n * 4, 0), map(n * 4, 0);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* l = &layer[i * 4];
    uint8_t* m = &map[i * 4];
    int a = 0, e = 0;
    if (i < kPairs) {
      a = int(i >> 2) & 255;  // runs of four equal alphas
      e = int(i >> 10) & 255;
    } else if (i < kColours) {
      const size_t k = i - kPairs;
      const uint8_t c = uint8_t(k >> 8), d = uint8_t(k);
      l[0] = d;  // map c under layer d in red, the other way round in green
      m[0] = c;
      l[1] = c;
      m[1] = d;
      l[2] = uint8_t(k * 7);
      m[2] = uint8_t(k * 3);
      l[3] = uint8_t(k < 65536 ? 1 : 254);
      m[3] = uint8_t(1 + k % 255);
      continue;
    } else {
      const size_t j = i % 1000;
      a = j < 700 ? 0 : j < 900 ? 255 : int(i & 255);
      e = int(i * 37) & 255;
    }
    l[0] = uint8_t(i * 7);
    l[1] = uint8_t(i * 11 + 3);
    l[2] = uint8_t(255 - i);
    l[3] = uint8_t(a);
    m[0] = uint8_t(i * 13 + 5);
    m[1] = uint8_t(i >> 3);
    m[2] = uint8_t(i * 29);
    m[3] = uint8_t(e);
  }
  auto over = [](const uint8_t* l, uint8_t* m) {
    const int a = l[3], e = m[3];
    if (a == 0) return;
    if (e == 0) {
      std::memcpy(m, l, 4);
      return;
    }
    for (int c = 0; c < 3; ++c) m[c] = uint8_t(((255 - a) * m[c] + a * l[c]) / 255);
    m[3] = uint8_t(a + (255 - a) * e / 255);
  };
  auto cut = [](const uint8_t* l, uint8_t* m) {
    if (l[3] != 0 && m[3] != 0) m[3] = uint8_t(m[3] > l[3] ? m[3] - l[3] : 0);
  };
  Image expectedOver = map, expectedCut = map;
  for (size_t i = 0; i < n; ++i) {
    over(&layer[i * 4], &expectedOver[i * 4]);
    cut(&layer[i * 4], &expectedCut[i * 4]);
  }
  const MapStyleRecord saved = MapStyle;
  const int savedLevel = PixelRunVectorLevel;
  MapStyle.imageWidth = kWidth;
  MapStyle.imageHeight = height;
  for (int level = 1; level <= 3; ++level) {
    if ((level == 2 && !CpuSupportsAvx2()) || (level == 3 && !CpuSupportsAvx512f())) continue;
    PixelRunVectorLevel = level;
    Image m1 = map, m2 = map;
    RunRows(ApplySendLayerDataCopy2MapFlag01{0, layer.data(), m1.data()}, height);
    RunRows(ApplySendLayerDataCopy2MapFlag01{1, layer.data(), m2.data()}, height);
    EXPECT_TRUE(m1 == expectedOver) << "level " << level;
    EXPECT_TRUE(m2 == expectedCut) << "level " << level;
  }
  PixelRunVectorLevel = savedLevel;
  MapStyle = saved;
}

// The shadow of every layer alpha on every map byte, for offsets in every
// direction, with transparent stretches of many lengths between visible
// pixels and a row width that is no multiple of the vector widths: each map
// pixel is exactly (shadow * s + c * (255 - s)) / 255 with s = A * a / 255
// of the layer pixel it lies under, its alpha untouched.
TEST(BodiesLarge, DropShadowOfEveryAlphaOnEveryByte) {
  constexpr int kWidth = 301, kHeight = 230;
  const size_t n = size_t(kWidth) * kHeight;
  Image layer(n * 4, 0), map(n * 4);
  uint32_t seed = 99;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    map[i * 4] = uint8_t(i);  // every byte value in every channel
    map[i * 4 + 1] = uint8_t(i >> 8);
    map[i * 4 + 2] = uint8_t(seed >> 16);
    map[i * 4 + 3] = uint8_t(seed >> 24);
    // Visible stretches of 1 to 7 pixels between transparent ones of 0 to 90.
    const size_t j = i % 97;
    if (j < 1 + (i / 97) % 7 || (i / 13) % 5 == 0) {
      layer[i * 4] = uint8_t(seed >> 8);
      layer[i * 4 + 3] = uint8_t(i * 7 + (i >> 8));
    }
  }
  struct Case { int r, g, b, a, dx, dy; } cases[] = {
      {0, 0, 0, 255, 3, 2}, {10, 200, 255, 200, -7, 5}, {255, 255, 255, 1, 0, -4},
      {40, 80, 120, 128, 12, 0}, {1, 2, 3, 77, -1, -1}, {0, 0, 0, 255, 400, 0}};
  const MapStyleRecord saved = MapStyle;
  const int savedLevel = PixelRunVectorLevel;
  MapStyle.imageWidth = kWidth;
  MapStyle.imageHeight = kHeight;
  for (const Case& k : cases) {
    Image expected = map;
    const int colour[3] = {k.r, k.g, k.b};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int sx = x + k.dx, sy = y + k.dy;
        if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight) continue;
        const int s = k.a * layer[(size_t(sy) * kWidth + sx) * 4 + 3] / 255;
        uint8_t* p = &expected[(size_t(y) * kWidth + x) * 4];
        for (int c = 0; c < 3; ++c) p[c] = uint8_t((colour[c] * s + p[c] * (255 - s)) / 255);
      }
    for (int level = 1; level <= 3; ++level) {
      if ((level == 2 && !CpuSupportsAvx2()) || (level == 3 && !CpuSupportsAvx512f())) continue;
      PixelRunVectorLevel = level;
      Image shaded = map;
      RunRows(ApplySendLayerDropShadow{layer.data(), shaded.data(), k.r, k.g, k.b, k.a, k.dx, k.dy},
              kHeight);
      EXPECT_TRUE(shaded == expected) << "a " << k.a << " dx " << k.dx << " dy " << k.dy
                                      << " level " << level;
    }
  }
  PixelRunVectorLevel = savedLevel;
  MapStyle = saved;
}

// Rows are independent: the parallel loop gives the same bytes as one
// serial pass over all rows.
TEST(BodiesLarge, ParallelEqualsSerial) {
  MapStyleRecord saved = MapStyle;
  MapStyle.imageWidth = 333;
  MapStyle.imageHeight = 257;
  const size_t n = size_t(333) * 257 * 4;
  Image layer(n), map(n);
  uint32_t s = 12345;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1103515245u + 12345u;
    layer[i] = uint8_t(s >> 16);
    map[i] = uint8_t(s >> 8);
  }
  Image m1 = map, m2 = map;
  ApplySendLayerDataCopy2MapFlag01 a{0, layer.data(), m1.data()};
  RunRows(a, 257);
  ApplySendLayerDataCopy2MapFlag01 b{0, layer.data(), m2.data()};
  b(0, 257);
  EXPECT_EQ(m1, m2);
  Image m3 = map, m4 = map;
  RunRows(ApplySendLayerDropShadow{layer.data(), m3.data(), 1, 2, 3, 200, -7, 5}, 257);
  ApplySendLayerDropShadow{layer.data(), m4.data(), 1, 2, 3, 200, -7, 5}(0, 257);
  EXPECT_EQ(m3, m4);
  MapStyle = saved;
}

}  // namespace
