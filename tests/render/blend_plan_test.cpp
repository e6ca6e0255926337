// A class composited in the style editor looks as the same class does in
// the map. Each case composites a few classes in order over the same
// picture and background raster, once through the map compositor and once
// through the editor's compositing, and compares every byte of both
// pictures and both background rasters; a few cases hold both paths to
// values worked out from the blend rules.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/packed_layers.h"
#include "render/render.h"
#include "render/tile_fixture.h"
#include "test_support.h"

namespace {

constexpr int kW = 64, kH = 32, kPixels = kW * kH;
// Level 0 for 256-sample elevation tiles: the whole world in two tiles.
constexpr double kLevel0Scale = 3635365063.653804 / (256 * 0.0254 * 2);

// The picture the class goes onto: colour gradients, opaque on the left,
// half transparent in the middle and transparent on the right (what the
// knock-out, the water cut and the underlay read).
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(kPixels * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* q = &p[(y * kW + x) * 4];
      q[0] = uint8_t(40 + x * 3);
      q[1] = uint8_t(200 - y * 5);
      q[2] = uint8_t((x * y) & 0xFF);
      q[3] = x < 40 ? 255 : (x < 52 ? 128 : 0);
    }
  return p;
}

std::vector<uint8_t> BackgroundRaster() {
  std::vector<uint8_t> rgb(kPixels * 3);
  for (int i = 0; i < kPixels * 3; ++i) rgb[i] = uint8_t(i * 7);
  return rgb;
}

// A layer of one colour: a soft-edged block in the middle with empty rows
// and columns around it, so that glows and shadows paint beyond it. The
// green byte marks the border mask's second colour on the lower half.
std::vector<uint8_t> Layer(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> p(kPixels * 4, 0);
  for (int y = 8; y < 24; ++y)
    for (int x = 12; x < 48; ++x) {
      uint8_t* q = &p[(y * kW + x) * 4];
      q[0] = r;
      q[1] = y >= 16 ? uint8_t(g | 1) : g;
      q[2] = b;
      q[3] = (x == 12 || x == 47) ? 90 : 255;
    }
  return p;
}

// The height bands of the elevation fixture: 0 m, 25 m, 9000 m from west to
// east, -50 m on the lower half.
int Bands(int x, int y) {
  if (y >= 128) return -50;
  const int v[4] = {0, 0, 25, 9000};
  return v[std::min(x / 64, 3)];
}

// "" when equal, else the first pixel that differs and both its values.
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                            int channels) {
  for (size_t i = 0; i < a.size() && i < b.size(); i += size_t(channels)) {
    if (std::memcmp(&a[i], &b[i], size_t(channels)) == 0) continue;
    std::string text = "pixel " + std::to_string(i / channels % kW) + "," +
                       std::to_string(i / channels / kW) + ":";
    for (const std::vector<uint8_t>* v : {&a, &b}) {
      text += " (";
      for (int k = 0; k < channels; ++k) text += std::to_string((*v)[i + k]) + (k + 1 < channels ? " " : "");
      text += ")";
    }
    return text;
  }
  return a.size() == b.size() ? "" : "sizes differ";
}

EffectSettings Effects(int flags, int texture) {
  EffectSettings e{};
  e.flags = uint8_t(flags);
  e.textureOn = texture >= 0;
  e.textureIndex = texture >= 0 ? texture : 0;
  e.shadowColor = 0xC0102030;
  e.shadowDistance = 3;
  e.shadowAngle = 135;
  e.glowColor = 0xFFE0D020;
  e.glowSize = 2;
  return e;
}

struct Case {
  const char* name;
  int backgroundMode, transparentAreas, oceanStyle;
  std::vector<int> classes;
};

class BlendPlanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = MakeScratchFolder("blend_plan");
    std::filesystem::create_directories(folder_ + "elevation");
    sqlite3* db = CreateTileDatabase(folder_ + "elevation/elevation.mbtiles");
    std::vector<uint16_t> tile(257 * 257);
    for (int y = 0; y < 257; ++y)
      for (int x = 0; x < 257; ++x) tile[size_t(y) * 257 + x] = uint16_t(int16_t(Bands(x, y)));
    InsertTile(db, 0, 0, 0, EncodeJxlLossless(tile.data(), 257, 257, 1));
    sqlite3_close(db);
  }

  void SetUp() override {
    ResetMapStyleDefaults();
    MapStyleRecord& s = MapStyle;
    s.imageWidth = kW;
    s.imageHeight = kH;
    s.projection = 0;
    s.areaWest = -180;
    s.areaEast = 0;
    s.areaNorth = 90;
    s.areaSouth = -90;
    ScaleDenominator = kLevel0Scale;
    ReliefColorStop* stops = s.reliefColorStops;
    for (int k = 0; k < 16; ++k) stops[k] = {kReliefStopEnd, 0};
    stops[0] = {-100, 0xFF6400C8};
    stops[1] = {0, 0xFF14283C};
    stops[2] = {50, 0xFF78F100};
    for (EffectSettings& e : s.effects) e = EffectSettings{};
    // Every class under test has effects of its own that its plan may or
    // may not take.
    s.effects[EffectSlotOfObjectType[0]] = Effects(4 | 2, 3);  // land
    s.effects[EffectSlotOfObjectType[1]] = Effects(1 | 2, 5);  // height tint
    s.effects[EffectSlotOfObjectType[2]] = Effects(2, -1);     // land polygons
    s.effects[EffectSlotOfObjectType[40]] = Effects(4 | 2, -1);
    s.effects[EffectSlotOfObjectType[82]] = Effects(0, 7);
    s.effects[EffectSlotOfObjectType[119]] = Effects(1, -1);
    // Wood is semi-opaque while a background is chosen.
    s.woodColor = 0xFF208030;
    s.layerSwitches[598 - 596] = 1;
    s.showWaterBorders = 0;
    s.waterColor = 0xFF3060C0;
    DatabaseFolder = folder_;
    LayerSkipFlag = 0;
    RenderOutOfMemory = 0;
    for (int k = 0; k < kRegionCount; ++k) RegionsInView[k] = k == 7;
  }

  void TearDown() override {
    MapImage = nullptr;
    BackgroundRgb = nullptr;
    EditorPreviewImage = EditorPreviewRgb = nullptr;
    for (uint8_t*& slot : LayerImages) {
      std::free(slot);
      slot = nullptr;
    }
    CloseTileDatabases();
  }

  // The class's layer as a worker (or the editor's single-layer render)
  // delivers it; null for the height tint the map draws itself.
  static std::vector<uint8_t> LayerOf(int c) {
    switch (c) {
      case 2: return Layer(230, 220, 200);
      case 80: case 82: return Layer(0, 0, 255);
      case 83: return Layer(10, 40, 120);
      case 119: return Layer(255, 0, 0);
      default: return Layer(200, 60, 20);
    }
  }
  static bool MapDrawsItself(int c) { return c == 1 && MapStyle.backgroundMode == 1; }

  static std::string folder_;
};
std::string BlendPlanTest::folder_;

TEST_F(BlendPlanTest, EditorCompositesAClassAsTheMapDoes) {
  const Case cases[] = {
      {"height tint, then a semi-opaque class mixed with it", 1, 0, 0, {1, 40}},
      {"class-colour glow and shadow without a background", 0, 0, 0, {40}},
      {"borders as a two-colour mask with a glow", 0, 0, 0, {119}},
      {"land knock-out, then the ocean picture under the map", 1, 0, 1, {2, 83}},
      {"water cut, then closed with the water colour", 0, 0, 0, {80, 82}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MapStyle.backgroundMode = uint8_t(k.backgroundMode);
    MapStyle.transparentAreas = uint8_t(k.transparentAreas);
    MapStyle.oceanStyle = uint8_t(k.oceanStyle);
    const std::vector<uint8_t> start = Picture();
    const std::vector<uint8_t> startRgb = BackgroundRaster();

    std::vector<uint8_t> map = start, mapRgb = startRgb;
    MapImage = map.data();
    BackgroundRgb = k.backgroundMode != 0 ? mapRgb.data() : nullptr;
    for (int c : k.classes) {
      std::vector<uint8_t> layer = LayerOf(c);
      NextLayerToComposite = c;
      CompositeLayer(MapDrawsItself(c) ? nullptr : layer.data(), -1, 0);
    }

    std::vector<uint8_t> preview = start, previewRgb = startRgb, work(kPixels * 4);
    EditorPreviewImage = preview.data();
    EditorPreviewRgb = previewRgb.data();
    for (int c : k.classes) {
      LayerImages[c] = static_cast<uint8_t*>(std::malloc(kPixels * 4));
      ASSERT_NE(LayerImages[c], nullptr);
      if (MapDrawsItself(c)) {
        // As the single-layer render builds it.
        ASSERT_EQ(BuildReliefBackground(ElevationTilesDb, MapStyle.areaWest, MapStyle.areaNorth,
                                        MapStyle.areaEast, MapStyle.areaSouth, LayerImages[c], kW,
                                        kH, 2),
                  1);
      } else {
        const std::vector<uint8_t> layer = LayerOf(c);
        std::memcpy(LayerImages[c], layer.data(), layer.size());
      }
    }
    for (int c : k.classes) CompositeEditorLayer(work.data(), c);

    const std::string number(1, char('0' + (&k - cases)));
    SaveTestPng("blend_plan_map_" + number, map.data(), kW, kH);
    SaveTestPng("blend_plan_editor_" + number, preview.data(), kW, kH);
    ASSERT_NE(map, start) << "the map path drew nothing";
    EXPECT_EQ(FirstDifference(preview, map, 4), "") << "editor picture against the map's";
    if (k.backgroundMode != 0)
      EXPECT_EQ(FirstDifference(previewRgb, mapRgb, 3), "") << "background rasters";
    TearDown();
  }
}

// Both paths against values worked out by hand from the blend rules, so that
// a fault the map and the editor share fails too. One layer pixel over one
// map pixel (and background raster pixel) everywhere, without effects:
//  - over: M.c = ((255 - a) M.c + a L.c) / 255, M alpha = a + (255 - a) e / 255,
//    or the layer pixel itself over a transparent map pixel;
//  - a class below full opacity o while a background is chosen is first
//    pulled toward the background raster: L.c = ((255 - o) rgb.c + o L.c) / 255
//    (wood's colour 0xFF208030 gives o = 0xFF >> 1 = 127);
//  - the water cut: M alpha = e - a, colours kept.
TEST_F(BlendPlanTest, BothPathsBlendByTheRules) {
  struct Typed {
    const char* name;
    int backgroundMode, layerClass;
    uint8_t layer[4], map[4], rgb[3], expected[4];
  };
  const Typed cases[] = {
      // (127 x 40 + 128 x 200) / 255 = 120, (127 x 100 + 128 x 60) / 255 = 79,
      // (127 x 160 + 128 x 20) / 255 = 89; 128 + 127 x 255 / 255 = 255.
      {"half a layer over an opaque map", 0, 40, {200, 60, 20, 128}, {40, 100, 160, 255}, {10, 20, 30},
       {120, 79, 89, 255}},
      // Alpha 128 + 127 x 128 / 255 = 191.
      {"half a layer over half a map", 0, 40, {200, 60, 20, 128}, {40, 100, 160, 128}, {10, 20, 30},
       {120, 79, 89, 191}},
      {"a layer over a transparent map", 0, 40, {200, 60, 20, 128}, {40, 100, 160, 0}, {10, 20, 30},
       {200, 60, 20, 128}},
      // (128 x 10 + 127 x 200) / 255 = 104, (128 x 20 + 127 x 60) / 255 = 39,
      // (128 x 30 + 127 x 20) / 255 = 25, then opaque over the map.
      {"opacity 127 over a background", 1, 40, {200, 60, 20, 255}, {40, 100, 160, 255}, {10, 20, 30},
       {104, 39, 25, 255}},
      // (104, 39, 25) at alpha 128 over (40, 100, 160): (127 x 40 + 128 x 104) / 255
      // = 72, (127 x 100 + 128 x 39) / 255 = 69, (127 x 160 + 128 x 25) / 255 = 92.
      {"opacity 127, half a layer, over a background", 1, 40, {200, 60, 20, 128}, {40, 100, 160, 255},
       {10, 20, 30}, {72, 69, 92, 255}},
      {"water cut", 0, 80, {0, 0, 255, 100}, {40, 100, 160, 255}, {10, 20, 30}, {40, 100, 160, 155}},
  };
  for (EffectSettings& e : MapStyle.effects) e = EffectSettings{};
  MapStyle.transparentAreas = 0;
  MapStyle.oceanStyle = 0;
  auto fill = [](const uint8_t* pixel, int channels) {
    std::vector<uint8_t> image(size_t(kPixels) * channels);
    for (size_t i = 0; i < image.size(); ++i) image[i] = pixel[i % channels];
    return image;
  };
  for (const Typed& k : cases) {
    SCOPED_TRACE(k.name);
    MapStyle.backgroundMode = uint8_t(k.backgroundMode);
    const std::vector<uint8_t> expected = fill(k.expected, 4);

    std::vector<uint8_t> map = fill(k.map, 4), mapRgb = fill(k.rgb, 3), layer = fill(k.layer, 4);
    MapImage = map.data();
    BackgroundRgb = mapRgb.data();
    NextLayerToComposite = k.layerClass;
    CompositeLayer(layer.data(), -1, 0);
    EXPECT_EQ(FirstDifference(map, expected, 4), "") << "the map against the rule";

    std::vector<uint8_t> preview = fill(k.map, 4), previewRgb = fill(k.rgb, 3), work(kPixels * 4);
    EditorPreviewImage = preview.data();
    EditorPreviewRgb = previewRgb.data();
    LayerImages[k.layerClass] = static_cast<uint8_t*>(std::malloc(kPixels * 4));
    ASSERT_NE(LayerImages[k.layerClass], nullptr);
    // A fresh layer: the map path pulled its own copy toward the background.
    const std::vector<uint8_t> fresh = fill(k.layer, 4);
    std::memcpy(LayerImages[k.layerClass], fresh.data(), fresh.size());
    CompositeEditorLayer(work.data(), k.layerClass);
    EXPECT_EQ(FirstDifference(preview, expected, 4), "") << "the editor against the rule";
    TearDown();
  }
}

// The plan itself, for the classes whose treatment differs from the rest.
TEST_F(BlendPlanTest, PlansOfTheSpecialClasses) {
  MapStyle.backgroundMode = 1;
  MapStyle.transparentAreas = 0;
  MapStyle.bridgeEffectsOn = 0;
  const BlendPlan tint = BlendPlanOf(MapStyle, 1);
  EXPECT_EQ(tint.mode, ModeOver);
  EXPECT_EQ(tint.effects.flags, 0) << "no glow or shadow, only the land texture";
  EXPECT_EQ(tint.effects.textureOn, 1);
  EXPECT_EQ(tint.effects.textureIndex, 3);
  EXPECT_EQ(tint.saveBackground, 1);
  EXPECT_EQ(tint.mix, 0);
  const BlendPlan wood = BlendPlanOf(MapStyle, 40);
  EXPECT_EQ(wood.opacity, 0xFF >> 1);
  EXPECT_EQ(wood.mix, 1);
  EXPECT_EQ(wood.effects.flags, 4 | 2);
  EXPECT_EQ(wood.classColor, 0xFF208030u) << "the colour of its class-colour glow";
  EXPECT_EQ(BlendPlanOf(MapStyle, 2).mode, ModeKnockOut);
  EXPECT_EQ(BlendPlanOf(MapStyle, 81).mode, ModeCutAlpha);
  EXPECT_EQ(BlendPlanOf(MapStyle, 119).mode, ModeBorderColors);
  EXPECT_EQ(BlendPlanOf(MapStyle, 101).effects.flags, 0) << "bridge effects switched off";
  const BlendPlan ocean = BlendPlanOf(MapStyle, 83);
  EXPECT_EQ(ocean.mode, ModeUnderlay);
  EXPECT_EQ(ocean.mix, 0);
  EXPECT_EQ(ocean.effects.flags, 4 | 2) << "the land's glow and shadow";
  EXPECT_EQ(ocean.effects.textureIndex, 7) << "the water's texture";
  MapStyle.backgroundMode = 0;
  EXPECT_EQ(BlendPlanOf(MapStyle, 40).opacity, 255) << "opaque without a background";
  EXPECT_EQ(BlendPlanOf(MapStyle, 2).mode, ModeOver);
}

// A worker hands over a layer of one colour as the colour alone. It goes
// into the map and the background raster as the whole image of that colour
// does, and into the editor's store as that image; classes whose effects or
// background pull would make its pixels differ keep the whole image.
TEST_F(BlendPlanTest, OneColourLayersGoInAsTheirWholeImage) {
  struct OneColour {
    const char* name;
    int backgroundMode, transparentAreas, layerClass;
    uint8_t colour[4];
  };
  const OneColour cases[] = {
      {"background saved, opaque", 1, 0, 0, {233, 239, 242, 255}},
      {"land over the map", 0, 0, 2, {230, 220, 200, 255}},
      {"land knocking out", 0, 1, 2, {230, 220, 200, 160}},
      {"half a layer over", 0, 0, 60, {200, 60, 20, 128}},
      {"water cut", 0, 0, 80, {0, 0, 255, 100}},
      {"border marks", 0, 0, 119, {255, 1, 0, 200}},
  };
  for (EffectSettings& e : MapStyle.effects) e = EffectSettings{};
  MapStyle.oceanStyle = 0;
  // The editor keeps classes only where an installed region lies; without
  // the coverage grid every region lies everywhere.
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
  int installed[kRegionCount];
  std::memcpy(installed, RegionInstalled, sizeof installed);
  for (int r = 0; r < kRegionCount; ++r) RegionInstalled[r] = r == 7;
  for (const OneColour& k : cases) {
    SCOPED_TRACE(k.name);
    MapStyle.backgroundMode = uint8_t(k.backgroundMode);
    MapStyle.transparentAreas = uint8_t(k.transparentAreas);
    ASSERT_TRUE(LayerBlendsFromOneColour(MapStyle, k.layerClass));
    uint32_t colour;
    std::memcpy(&colour, k.colour, 4);
    const std::vector<uint32_t> whole(kPixels, colour);
    std::vector<uint8_t> layer(kPixels * 4);
    std::memcpy(layer.data(), whole.data(), layer.size());

    std::vector<uint8_t> expected = Picture(), expectedRgb = BackgroundRaster();
    MapImage = expected.data();
    BackgroundRgb = expectedRgb.data();
    NextLayerToComposite = k.layerClass;
    CompositeLayer(layer.data(), -1, 0);

    std::vector<uint8_t> map = Picture(), mapRgb = BackgroundRaster();
    MapImage = map.data();
    BackgroundRgb = mapRgb.data();
    PackedLayer packed;
    PackOneColourLayer(kW, kH, colour, packed);
    FinishedLayer finished;
    finished.packed = &packed;
    NextLayerToComposite = k.layerClass;
    CompositeFinishedLayer(finished, -1);
    ASSERT_NE(expected, Picture()) << "the whole image changed nothing";
    EXPECT_EQ(FirstDifference(map, expected, 4), "") << "the map";
    EXPECT_EQ(FirstDifference(mapRgb, expectedRgb, 3), "") << "the background raster";

    NextLayerToComposite = k.layerClass;
    StoreFinishedLayer(finished, -1);
    ASSERT_NE(LayerImages[k.layerClass], nullptr);
    EXPECT_EQ(std::memcmp(LayerImages[k.layerClass], layer.data(), layer.size()), 0)
        << "the editor's copy of the class";
    TearDown();
  }
  std::memcpy(RegionInstalled, installed, sizeof installed);

  // Effects, a texture or the pull toward the background differ per pixel.
  MapStyle.backgroundMode = 1;
  MapStyle.effects[EffectSlotOfObjectType[0]] = Effects(0, 3);
  EXPECT_FALSE(LayerBlendsFromOneColour(MapStyle, 0)) << "the land texture";
  MapStyle.effects[EffectSlotOfObjectType[2]] = Effects(2, -1);
  EXPECT_FALSE(LayerBlendsFromOneColour(MapStyle, 2)) << "a shadow";
  EXPECT_FALSE(LayerBlendsFromOneColour(MapStyle, 40)) << "wood, semi-opaque over a background";
  EXPECT_FALSE(LayerBlendsFromOneColour(MapStyle, 83)) << "the underlay";
}

}  // namespace
