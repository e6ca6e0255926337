// Glow, box filter, texture and drop shadow of the layer effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "render/look/compositing_bodies.h"
#include "render/render.h"
#include "test_support.h"

namespace {

using Image = std::vector<uint8_t>;

Image Square(int w, int h, int x0, int y0, int size, uint8_t r, uint8_t g, uint8_t b) {
  Image img(size_t(w) * h * 4, 0);
  for (int y = y0; y < y0 + size; ++y)
    for (int x = x0; x < x0 + size; ++x) {
      uint8_t* p = &img[(size_t(y) * w + x) * 4];
      p[0] = r; p[1] = g; p[2] = b; p[3] = 255;
    }
  return img;
}

uint8_t* Mask(int w, int h) { return static_cast<uint8_t*>(std::malloc(size_t(w) * h)); }

EffectSettings Plain() {
  EffectSettings e{};
  e.deformLevel = 1;
  e.shadowColor = 0x80000000;
  e.shadowDistance = 8;
  e.shadowAngle = 135;
  e.glowColor = 0x80000000;
  e.glowSize = 32;
  return e;
}

TEST(LayerEffects, FlattenWithoutEffectsIsOpaqueBlend) {
  Image img(4 * 4, 0);
  img[0] = 200; img[3] = 255;             // opaque red-ish
  img[4] = 100; img[7] = 128;             // half
  EffectSettings e = Plain();
  ASSERT_EQ(0, ApplyLayerEffects(img.data(), 4, 1, 10, 20, 30, e, Mask(4, 1)));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(255, img[i * 4 + 3]);
  EXPECT_EQ(200, img[0]);
  EXPECT_EQ((100 * 128 + 10 * 127) / 255, img[4]);
  EXPECT_EQ(10, img[8]);
  EXPECT_EQ(30, img[10]);
}

TEST(LayerEffects, ShadowFallsRightAndBelowAndNotOnOpaque) {
  const int w = 32, h = 32;
  Image img = Square(w, h, 8, 8, 4, 255, 255, 255);
  EffectSettings e = Plain();
  e.flags = 2;
  e.shadowColor = 0xFF000000;
  ASSERT_EQ(0, ApplyLayerEffects(img.data(), w, h, 200, 200, 200, e, Mask(w, h)));
  // angle 135, distance 8: dx = dy = -5: a pixel's shadow lies 5 right and 5 below.
  auto px = [&](int x, int y) { return img[(size_t(y) * w + x) * 4]; };
  EXPECT_EQ(0, px(14, 14));     // shadow of (9, 9)
  EXPECT_EQ(200, px(20, 20));   // beyond it
  EXPECT_EQ(255, px(9, 9));     // the opaque square itself keeps its colour
  EXPECT_EQ(200, px(2, 2));
}

TEST(LayerEffects, GlowSizeOneChangesOnlyEdges) {
  const int w = 16, h = 16;
  Image img = Square(w, h, 4, 4, 6, 0, 0, 255);
  Image before = img;
  ASSERT_EQ(0, GlowLayer(img.data(), w, h, 1, 255, 0, 0, 255));
  EXPECT_EQ(before, img);  // no semi-transparent pixels: nothing to change
}

TEST(LayerEffects, GlowAroundOpaqueArea) {
  const int w = 64, h = 64;
  Image img = Square(w, h, 24, 24, 16, 0, 0, 255);
  ASSERT_EQ(0, GlowLayer(img.data(), w, h, 20, 255, 255, 0, 255));
  auto at = [&](int x, int y) { return &img[(size_t(y) * w + x) * 4]; };
  EXPECT_EQ(255, at(30, 30)[2]);   // opaque pixel keeps its colour
  EXPECT_EQ(0, at(30, 30)[0]);
  EXPECT_GT(at(22, 30)[3], 0);     // glow just outside
  EXPECT_EQ(255, at(22, 30)[0]);   // in the glow colour
  EXPECT_EQ(0, at(2, 2)[3]);       // far away untouched
  SaveTestPng("glow_layer", img.data(), w, h);
  // A transparent layer gets no glow.
  Image empty(size_t(w) * h * 4, 0);
  ASSERT_EQ(0, GlowLayer(empty.data(), w, h, 20, 255, 255, 0, 255));
  for (size_t i = 3; i < empty.size(); i += 4) ASSERT_EQ(0, empty[i]);
  // A tiny image gives radius 0 and still works.
  Image tiny = Square(3, 3, 1, 1, 1, 9, 9, 9);
  EXPECT_EQ(0, GlowLayer(tiny.data(), 3, 3, 50, 255, 0, 0, 255));
}

TEST(LayerEffects, UnderlayGlowShowsUnderMap) {
  const int w = 48, h = 48;
  Image map = Square(w, h, 16, 16, 16, 10, 10, 10);
  Image pic(size_t(w) * h * 4, 0);
  MapStyleRecord saved = MapStyle;
  MapStyle.imageWidth = w;
  MapStyle.imageHeight = h;
  RunRows(ApplySendLayerDropGlow{pic.data(), map.data()}, h);
  ASSERT_EQ(0, GlowUnderlay(pic.data(), w, h, 10, 0, 255, 0, 255));
  RunRows(ApplySendLayerDataCopy2MapFlag3{pic.data(), map.data()}, h);
  MapStyle = saved;
  auto at = [&](int x, int y) { return &map[(size_t(y) * w + x) * 4]; };
  EXPECT_EQ(10, at(20, 20)[1]);   // the map stays on top
  EXPECT_GT(at(14, 20)[1], 100);  // glow next to it
  SaveTestPng("glow_underlay", map.data(), w, h);
}

TEST(LayerEffects, BoxFilterMaskDilatesThenBlurs) {
  const int w = 40, h = 40;
  std::vector<uint8_t> src(w * h, 0), dst(w * h, 0);
  src[20 * w + 20] = 200;
  BoxFilterMask(src.data(), dst.data(), w, h, 5);
  EXPECT_GT(dst[20 * w + 20], 0);
  EXPECT_GT(dst[20 * w + 26], 0);   // reaches beyond the single pixel
  EXPECT_EQ(0, dst[20 * w + 35]);
  EXPECT_LE(dst[20 * w + 20], 200);
}

TEST(LayerEffects, TextureScalesTheBase) {
  Image img(8 * 4, 0);  // fully transparent: the result is the textured base
  EffectSettings e = Plain();
  e.textureOn = 1;
  e.textureIndex = 5;
  ASSERT_EQ(0, ApplyLayerEffects(img.data(), 8, 1, 200, 100, 50, e, Mask(8, 1)));
  const uint8_t* t = EffectTexture(5);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(200 * t[x] / 255 * 255 / 255, img[x * 4]);
    EXPECT_EQ(50 * t[x] / 255, img[x * 4 + 2]);
  }
}

// Flattening and shadow on an image holding every alpha over every colour
// byte, with and without texture, the shadow offset every way, a width that
// is no multiple of 4 or 16 and a texture period that falls mid-row: each
// pixel is (c * t + u * (255 - t)) / 255 over its ground u, then
// shaded = (c * (255 - s) + s * S) / 255 with s = A(x + dx, y + dy) * a / 255
// and mixed back as (c * o + (255 - o) * shaded) / 255, o its own alpha.
TEST(LayerEffects, FlattenAndShadowFollowTheRuleForEveryAlpha) {
  const int w = 301, h = 67;
  Image img(size_t(w) * h * 4);
  uint32_t seed = 7;
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    img[i * 4] = uint8_t(i);
    img[i * 4 + 1] = uint8_t(seed >> 16);
    img[i * 4 + 2] = uint8_t(i >> 8);
    // Opaque and transparent stretches as on a map, every alpha between.
    const size_t j = i % 211;
    img[i * 4 + 3] = j < 60 ? 255 : j < 110 ? 0 : uint8_t(seed >> 24);
  }
  struct Case { bool texture; uint32_t shadow; int distance, angle; } cases[] = {
      {false, 0, 0, 0}, {true, 0, 0, 0}, {false, 0xFF000000, 8, 135},
      {true, 0x80102030, 20, 300}, {false, 0xC0FFFFFF, 5, 45}, {true, 0x40806040, 12, 200}};
  for (const Case& k : cases) {
    EffectSettings e = Plain();
    e.flags = k.shadow ? 2 : 0;
    e.shadowColor = k.shadow;
    e.shadowDistance = k.distance;
    e.shadowAngle = k.angle;
    e.textureOn = k.texture ? 1 : 0;
    e.textureIndex = 3;
    const int base[3] = {90, 180, 240};
    const uint8_t* t = EffectTexture(3);
    Image expected = img;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &expected[(size_t(y) * w + x) * 4];
        const int a = p[3];
        for (int c = 0; c < 3; ++c) {
          const int u = k.texture ? base[c] * t[(y % 128) * 128 + x % 128] / 255 : base[c];
          p[c] = uint8_t((p[c] * a + u * (255 - a)) / 255);
        }
        p[3] = 255;
      }
    if (k.shadow) {
      const double angle = k.angle * 2.0 * 3.141592653589793 / 360.0;
      const int dx = -int(std::trunc(std::sin(angle) * k.distance));
      const int dy = int(std::trunc(std::cos(angle) * k.distance));
      const int colour[3] = {int((k.shadow >> 16) & 0xFF), int((k.shadow >> 8) & 0xFF),
                             int(k.shadow & 0xFF)};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
          const int s = img[(size_t(sy) * w + sx) * 4 + 3] * int(k.shadow >> 24) / 255;
          const int o = img[(size_t(y) * w + x) * 4 + 3];
          uint8_t* p = &expected[(size_t(y) * w + x) * 4];
          for (int c = 0; c < 3; ++c) {
            const int shaded = (p[c] * (255 - s) + s * colour[c]) / 255;
            p[c] = uint8_t((p[c] * o + (255 - o) * shaded) / 255);
          }
        }
    }
    Image out = img;
    ASSERT_EQ(0, ApplyLayerEffects(out.data(), w, h, base[0], base[1], base[2], e, Mask(w, h)));
    EXPECT_TRUE(out == expected) << "texture " << k.texture << " shadow " << std::hex << k.shadow
                                 << std::dec << " angle " << k.angle;
  }
}

TEST(LayerClassColors, Table) {
  MapStyleRecord r{};
  ResetMapStyleDefaults(r);
  r.waterColor = 0x11223344;
  for (int c : {80, 81, 82, 83}) EXPECT_EQ(0x11223344u, LayerClassColorOf(r, c));
  for (int c : {1, 2, 79, 91, 98, 100, 115, 119, 122, 123, -1}) EXPECT_EQ(0u, LayerClassColorOf(r, c)) << c;
  EXPECT_EQ(r.landColor, LayerClassColorOf(r, 0));
  EXPECT_EQ(r.treeColor, LayerClassColorOf(r, 118));
  EXPECT_EQ(r.breakwaterColor, LayerClassColorOf(r, 85));
  EXPECT_EQ(r.woodColor, LayerClassColorOf(r, 72));
  EXPECT_EQ(r.militaryColor, LayerClassColorOf(r, 86));
  EXPECT_EQ(r.runwayColor, LayerClassColorOf(r, 99));
  EXPECT_EQ(r.stadiumColor, LayerClassColorOf(r, 14));
}

}  // namespace
