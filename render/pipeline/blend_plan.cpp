// The blend plan of a layer class and the steps that carry it out: the one
// place that says which effects, blend mode, opacity and background step a
// class gets, for the map compositor and the style editor alike.
#include "render/pipeline/blend_plan.h"
#include "render/look/pitch_overlay.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/layer_buffers.h"
#include "render/render.h"

namespace {

// Record offset of the show switch that makes a class's opacity follow its
// colour's alpha; 0 for classes outside the opacity rule.
constexpr uint16_t kOpacitySwitch[kLayerClassCount] = {
    0,   0,   0,   0,   0,   617, 0,   0,   0,   0,    // 0-9
    611, 620, 0,   0,   0,   0,   599, 599, 599, 599,  // 10-19
    599, 599, 599, 599, 619, 600, 600, 600, 600, 600,  // 20-29
    600, 600, 600, 599, 599, 607, 0,   0,   0,   601,  // 30-39
    598, 604, 0,   0,   0,   622, 0,   632, 0,   603,  // 40-49
    602, 3528, 605, 605, 605, 606, 610, 611, 612, 608, // 50-59
    608, 608, 608, 0,   603, 599, 599, 0,   0,   0,    // 60-69
    0,   598, 598, 598, 598, 597, 597, 597, 597, 0,    // 70-79
};

uint8_t RecordByte(const MapStyleRecord& style, size_t offset) {
  uint8_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&style) + offset, 1);
  return value;
}

struct Rgba {
  int r, g, b, a;
};
Rgba SplitColor(uint32_t argb) {
  return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24)};
}

// Glow around the layer's own pixels (mask kept so the layer's alpha only
// grows), or in the underlay mode around the map's opaque pixels. 0 or -1.
int GlowStep(uint8_t* layer, uint8_t* map, int w, int h, int mode, int size, Rgba colour) {
  if (mode == ModeUnderlay) {
    RunRows(ApplySendLayerDropGlow{layer, map}, h);
    return GlowUnderlay(layer, w, h, size, colour.r, colour.g, colour.b, colour.a);
  }
  uint8_t* mask = static_cast<uint8_t*>(AllocateRasterLayerMemory(size_t(w) * size_t(h)));
  if (!mask) return -1;
  RunRows(ApplySendLayerCopyAlpha{layer, mask, w}, h);
  int result = GlowLayer(layer, w, h, size, colour.r, colour.g, colour.b, colour.a);
  if (result == 0) RunRows(ApplySendLayerCopyAlphaBack{layer, mask, w}, h);
  std::free(mask);
  return result;
}

}  // namespace

const EffectSettings& ClassEffectsOf(const MapStyleRecord& style, int c) {
  int slot = (c >= 0 && c < kEffectSlotTableSize) ? EffectSlotOfObjectType[c] : 0;
  if (slot < 0 || slot >= kEffectSlotCount) slot = 0;
  return style.effects[slot];
}

int ClassOpacity(const MapStyleRecord& style, int c) {
  if (c < 0 || c >= kLayerClassCount || !kOpacitySwitch[c]) return 255;
  if (style.transparentAreas == 2 || RecordByte(style, kOpacitySwitch[c]) != 1) return 255;
  return int(LayerClassColorOf(style, c) >> 25);
}

EffectSettings WaterEdgeEffectsOf(const MapStyleRecord& style) {
  const EffectSettings& land = ClassEffectsOf(style, 0);
  const EffectSettings& water = ClassEffectsOf(style, 82);
  EffectSettings e{};
  e.flags = land.flags & 7;
  e.textureOn = water.textureOn & 1;
  e.textureIndex = water.textureIndex;
  e.shadowColor = land.shadowColor;
  e.shadowDistance = land.shadowDistance;
  e.shadowAngle = land.shadowAngle;
  e.glowColor = land.glowColor;
  e.glowSize = land.glowSize;
  return e;
}

BlendPlan BlendPlanOf(const MapStyleRecord& style, int c) {
  BlendPlan plan;
  plan.mode = (c >= 80 && c <= 82) ? ModeCutAlpha : ModeOver;
  if (style.backgroundMode != 0) plan.opacity = ClassOpacity(style, c);
  plan.classColor = LayerClassColorOf(style, c);
  if (c == 2) {
    plan.effects = ClassEffectsOf(style, 2);
    if (style.transparentAreas == 1 || style.backgroundMode != 0) plan.mode = ModeKnockOut;
  } else if (c == 83) {
    plan.effects = WaterEdgeEffectsOf(style);
    plan.mix = 0;
    plan.mode = ModeUnderlay;
  } else if (c == 0 || c == 1) {
    // The background and the height tint are the ground the map is drawn
    // on: they take only the land texture, and their colours are what the
    // semi-opaque classes above are later mixed with.
    const EffectSettings& land = ClassEffectsOf(style, 0);
    plan.effects.textureOn = land.textureOn;
    plan.effects.textureIndex = land.textureIndex;
    plan.saveBackground = 1;
    plan.mix = 0;
  } else if ((c == 122 && style.symbolEffectsOn == 0) ||
             (c >= 100 && c <= 104 && style.bridgeEffectsOn == 0)) {
    // no effects
  } else if (c == 119 && style.showWaterBorders == 0) {
    plan.effects = ClassEffectsOf(style, c);
    plan.mode = ModeBorderColors;
  } else {
    plan.effects = ClassEffectsOf(style, c);
  }
  return plan;
}

// A plain blend is one that a layer of one colour could take too, and that
// neither knocks out the map under transparent rows nor saves the background
// (the land knocks out, the background and the height tint save it).
bool LayerBlendsPlainly(const MapStyleRecord& style, int c) {
  return c > 2 && LayerBlendsFromOneColour(style, c);
}

ApplySendLayerDataCopy2MapFlag4 BorderMarksBody(const uint8_t* layer, uint8_t* map,
                                                const MapStyleRecord& style) {
  const Rgba country = SplitColor(style.countryBorderLine.color);
  const Rgba federal = SplitColor(style.federalBorderLine.color);
  return {layer, map, country.r, country.g, country.b, federal.r, federal.g, federal.b};
}

namespace {
// Hands `run` the row body of the CompositeMode for `layer` over `map` and
// whether it must run over every row: over, cut-out and border marks change
// nothing where the layer's bytes are all zero, the knock-out and the
// underlay change the map under a transparent layer too.
template <class Run>
void WithBlendBody(const uint8_t* layer, uint8_t* map, int mode, const MapStyleRecord& style,
                   const Run& run) {
  switch (mode) {
    case ModeKnockOut:
      run(ApplySendLayerDataCopy2MapFlag2{layer, map}, true);
      break;
    case ModeCutAlpha:
      run(ApplySendLayerDataCopy2MapFlag01{1, layer, map}, false);
      break;
    case ModeUnderlay:
      run(ApplySendLayerDataCopy2MapFlag3{layer, map}, true);
      break;
    case ModeBorderColors:
      run(BorderMarksBody(layer, map, style), false);
      break;
    default:
      run(ApplySendLayerDataCopy2MapFlag01{0, layer, map}, false);
      break;
  }
}
}  // namespace

void BlendLayer(const uint8_t* layer, uint8_t* map, int h, int mode, const MapStyleRecord& style,
                const uint8_t* rows) {
  WithBlendBody(layer, map, mode, style, [&](const auto& body, bool everyRow) {
    if (everyRow)
      RunRows(body, h);
    else
      RunFlaggedRows(body, h, rows);
  });
}

bool LayerBlendsFromOneColour(const MapStyleRecord& style, int c) {
  if (c < 0 || c == 79 || c == 83 || c >= kLayerClassCount) return false;
  const BlendPlan plan = BlendPlanOf(style, c);
  if (plan.mode == ModeUnderlay) return false;
  if ((plan.effects.flags & 7) || (plan.effects.textureOn & 1)) return false;
  // The pull toward the saved background (there is one with any
  // background mode) changes the layer itself.
  return !(plan.mix && plan.opacity != 255);
}

void BlendOneColourLayer(uint32_t colour, uint8_t* map, int w, int h, const BlendPlan& plan,
                         uint8_t* rgb, const MapStyleRecord& style) {
  if (w <= 0 || h <= 0) return;
  // Every row of the layer is this one: each row of the map goes through
  // the whole image's steps with it.
  const std::vector<uint32_t> row(size_t(w), colour);
  const uint8_t* layerRow = reinterpret_cast<const uint8_t*>(row.data());
  const size_t rowPixels = size_t(w);
  RunRows(
      [&](int first, int end) {
        for (int y = first; y < end; ++y) {
          if (plan.saveBackground && rgb)
            ApplySendLayerCopyKorvelData{layerRow, rgb + size_t(y) * rowPixels * 3}(0, 1);
          WithBlendBody(layerRow, map + size_t(y) * rowPixels * 4, plan.mode, style,
                        [](const auto& body, bool) { body(0, 1); });
        }
      },
      h);
}

int ApplyTextureShadowGlow(uint8_t* layer, uint8_t* map, int w, int h, int mode,
                           const EffectSettings& e, const uint8_t** rows) {
  const uint8_t* allRows = nullptr;
  if (!rows) rows = &allRows;
  int spread = 0;
  // The texture and the shadow change nothing on rows without pixels.
  if (e.textureOn & 1)
    RunFlaggedRows(ApplySendLayerNoiseMap{layer, EffectTexture(e.textureIndex)}, h, *rows);
  if (e.flags & 2) {
    const double angle = e.shadowAngle * 2.0 * 3.141592653589793 / 360.0;
    const int dx = -int(std::trunc(std::sin(angle) * e.shadowDistance));
    const int dy = int(std::trunc(std::cos(angle) * e.shadowDistance));
    const Rgba s = SplitColor(e.shadowColor);
    if (mode == ModeUnderlay) {
      // The underlay's shadow colours the layer wherever the map is
      // opaque: its rows no longer say where the layer holds bytes.
      *rows = nullptr;
      spread = 1;
      RunRows(ApplySendLayerDropShadowFlag3{layer, map, s.r, s.g, s.b, s.a, dx, dy}, h);
    } else
      RunShiftedFlaggedRows(ApplySendLayerDropShadow{layer, map, s.r, s.g, s.b, s.a, dx, dy}, h,
                            *rows, dy);
  }
  if (e.flags & 1) {
    *rows = nullptr;
    spread = 1;
    if (GlowStep(layer, map, w, h, mode, e.glowSize, SplitColor(e.glowColor)) != 0) return -1;
  }
  return spread;
}

int ApplyBlendPlan(uint8_t* layer, uint8_t* map, int w, int h, const BlendPlan& plan,
                   uint8_t* rgb, const uint8_t** rows) {
  const uint8_t* allRows = nullptr;
  if (!rows) rows = &allRows;
  const EffectSettings& e = plan.effects;
  int spread = 0;
  if (e.flags & 4) {
    *rows = nullptr;
    spread = 1;
    if (GlowStep(layer, map, w, h, plan.mode, e.glowSize, SplitColor(plan.classColor)) != 0)
      return -1;
  }
  // The saved background takes every pixel, transparent ones included.
  if (plan.saveBackground && rgb) RunRows(ApplySendLayerCopyKorvelData{layer, rgb}, h);
  if (plan.mix && rgb && plan.opacity != 255)
    RunFlaggedRows(ApplySendLayerKorvelAlpha{layer, rgb, plan.opacity}, h, *rows);
  const int rest = ApplyTextureShadowGlow(layer, map, w, h, plan.mode, e, rows);
  if (rest < 0) return -1;
  return spread | rest;
}

LayerSource LayerSourceOf(const MapStyleRecord& s, int c) {
  switch (c) {
    case 0:
      return s.backgroundMode > 1 ? LayerSource::BackgroundMosaic : LayerSource::Worker;
    case 1:
    case 79: {
      const bool raster = c == 1 ? s.backgroundMode == 1 : s.showRelief == 1;
      if (!raster) return LayerSource::Worker;
      // With water and land transparent no relief is drawn.
      if (s.transparentAreas == 2) return LayerSource::Nothing;
      return c == 1 ? LayerSource::HeightTint : LayerSource::Hillshade;
    }
    case 82:
      return s.transparentAreas == 0 && s.oceanStyle == 0 ? LayerSource::WaterClosing
                                                          : LayerSource::Worker;
    case 83:
      // The ocean is a picture or nothing: under transparent areas neither.
      if (s.oceanStyle == 0 || s.transparentAreas != 0) return LayerSource::Nothing;
      return LayerSource::OceanMosaic;
    default:
      return LayerSource::Worker;
  }
}

bool ClosesWaterWithItsColour(const MapStyleRecord& style, int layerClass) {
  return LayerSourceOf(style, layerClass) == LayerSource::WaterClosing;
}

int DrawAfterBlend(uint8_t* picture, int w, int h, const MapStyleRecord& style, int layerClass) {
  if (layerClass == 68) {
    // The worker that rendered the class has mostly prepared the symbols.
    const PitchView view = PitchViewOf(style, w, h);
    PitchOverlaysPtr overlays = TakePreparedPitchOverlays(view);
    if (!overlays) overlays = PreparePitchOverlays(view);
    PaintPitchOverlays(*overlays, picture, w, h);
  }
  if (!ClosesWaterWithItsColour(style, layerClass)) return 0;
  // The effects take the mask over (and free a null one, failing).
  uint8_t* mask = static_cast<uint8_t*>(AllocateRasterLayerMemory(size_t(w) * size_t(h)));
  const Rgba water = SplitColor(style.waterColor);
  return ApplyLayerEffects(picture, w, h, water.r, water.g, water.b, WaterEdgeEffectsOf(style),
                           mask) != 0
             ? -1
             : 0;
}
