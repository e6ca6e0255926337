// The layer compositor: blends the class images into the map strictly in
// class order, with the class colour's opacity, the class's effects and its
// blend mode, and draws the layers no worker renders (database background,
// reliefs). Its companions put single passes into the preview picture and
// keep the editor's class images.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"
#include "render/compositing_bodies.h"
#include "render/layer_compositor.h"
#include "render/packed_layers.h"
#include "render/render.h"
#include "stylewriter/render_worker_fields.h"

int NextLayerToComposite = 0;
int CompositeOpacity = 255;
const uint8_t* CompositeRowFlags = nullptr;
const PackedLayer* CompositePacked = nullptr;
uint8_t CompositeLayerSpread = 0;
uint8_t LayerSkipFlag = 0;
int RenderOutOfMemory = 0;
uint8_t* BackgroundRgb = nullptr;
sqlite3* BackgroundTilesDb = nullptr;
sqlite3* OceanTilesDb = nullptr;
sqlite3* ElevationTilesDb = nullptr;
char DbPathText[2048];
char SqlText[4096];

// The Preview's picture and its copy, which the compositor fills; the main
// view allocates them.
uint8_t* PreviewImage = nullptr;
uint8_t* PreviewImageCopy = nullptr;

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

const EffectSettings& ClassEffects(const MapStyleRecord& style, int c) {
  int slot = (c >= 0 && c < kEffectSlotTableSize) ? EffectSlotOfObjectType[c] : 0;
  if (slot < 0 || slot >= kEffectSlotCount) slot = 0;
  return style.effects[slot];
}

struct Rgba {
  int r, g, b, a;
};
Rgba SplitColor(uint32_t argb) {
  return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24)};
}

bool AnyRegionInView() {
  for (int k = 0; k < kRegionCount; ++k)
    if (RegionsInView[k]) return true;
  return false;
}

int OpenElevationDatabase() {
  if (ElevationTilesDb) return 0;
  std::snprintf(DbPathText, sizeof DbPathText, "%selevation/elevation.mbtiles",
                DatabaseFolder.c_str());
  return OpenTileDatabase(DbPathText, &ElevationTilesDb);
}

int OpenBackgroundDatabase(int* zoom) {
  *zoom = BackgroundDatabaseOf(MapStyle, DbPathText, sizeof DbPathText);
  if (BackgroundTilesDb) return 0;
  return OpenTileDatabase(DbPathText, &BackgroundTilesDb);
}

int OpenOceanDatabase(int* zoom) {
  *zoom = OceanDatabaseOf(MapStyle, DbPathText, sizeof DbPathText);
  if (*zoom < 0) return -1;
  if (OceanTilesDb) return 0;
  return OpenTileDatabase(DbPathText, &OceanTilesDb);
}

// Glow around the layer's own pixels (mask kept so the layer's alpha only
// grows), or in the underlay mode around the map's opaque pixels. 0 or -1.
int GlowStep(uint8_t* layer, uint8_t* map, int w, int h, int mode, int size, Rgba colour) {
  CompositeLayerSpread = 1;
  if (mode == ModeUnderlay) {
    RunRows(ApplySendLayerDropGlow{layer, map}, h);
    return GlowUnderlay(layer, w, h, size, colour.r, colour.g, colour.b, colour.a);
  }
  uint8_t* mask = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h)));
  if (!mask) return -1;
  RunRows(ApplySendLayerCopyAlpha{layer, mask, w}, h);
  int result = GlowLayer(layer, w, h, size, colour.r, colour.g, colour.b, colour.a);
  if (result == 0) RunRows(ApplySendLayerCopyAlphaBack{layer, mask, w}, h);
  std::free(mask);
  return result;
}

// Texture, drop shadow and glow in the glow colour: the steps shared by the
// map, preview and editor paths. 0 or -1 (glow failed). `rows` (may be
// null: every row) flags the rows of the layer that hold pixels; the
// texture and the shadow change nothing elsewhere. A glow, and the
// underlay's shadow, spread the layer beyond them: `rows` is then set to
// null (and CompositeLayerSpread to 1).
int TextureShadowGlow(uint8_t* layer, uint8_t* map, int w, int h, int mode,
                      const EffectSettings& e, const uint8_t** rows) {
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
      CompositeLayerSpread = 1;
      RunRows(ApplySendLayerDropShadowFlag3{layer, map, s.r, s.g, s.b, s.a, dx, dy}, h);
    } else
      RunShiftedFlaggedRows(ApplySendLayerDropShadow{layer, map, s.r, s.g, s.b, s.a, dx, dy}, h,
                            *rows, dy);
  }
  if (e.flags & 1) {
    *rows = nullptr;
    if (GlowStep(layer, map, w, h, mode, e.glowSize, SplitColor(e.glowColor)) != 0) return -1;
  }
  return 0;
}

}  // namespace

namespace {
// How a class worker-rendered layer goes into the map: blend mode, effects,
// whether the background is saved from it and whether semi-opaque classes
// are pulled toward the saved background.
struct LayerPlan {
  int mode = ModeOver;
  EffectSettings e{};
  int saveBackground = 0;
  int mix = 1;
};

LayerPlan PlanOfLayer(const MapStyleRecord& style, int c) {
  LayerPlan plan;
  plan.mode = (c >= 80 && c <= 82) ? ModeCutAlpha : ModeOver;
  if (c == 2) {
    plan.e = ClassEffects(style, 2);
    if (style.transparentAreas == 1 || style.backgroundMode != 0) plan.mode = ModeKnockOut;
  } else if (c == 83) {
    plan.e = WaterEdgeEffects();
    plan.mix = 0;
    plan.mode = ModeUnderlay;
  } else if (c == 0 || c == 1) {
    const EffectSettings& land = ClassEffects(style, 0);
    plan.e.textureOn = land.textureOn;
    plan.e.textureIndex = land.textureIndex;
    plan.saveBackground = 1;
    plan.mix = 0;
  } else if ((c == 122 && style.symbolEffectsOn == 0) ||
             (c >= 100 && c <= 104 && style.bridgeEffectsOn == 0)) {
    // no effects
  } else if (c == 119 && style.showWaterBorders == 0) {
    plan.e = ClassEffects(style, c);
    plan.mode = ModeBorderColors;
  } else {
    plan.e = ClassEffects(style, c);
  }
  return plan;
}

}  // namespace

bool LayerBlendsPlainly(const MapStyleRecord& style, int c) {
  if (c <= 2 || c == 79 || c == 83 || c >= kLayerClassCount) return false;
  const LayerPlan plan = PlanOfLayer(style, c);
  if (plan.mode != ModeOver && plan.mode != ModeCutAlpha && plan.mode != ModeBorderColors)
    return false;
  if ((plan.e.flags & 7) || (plan.e.textureOn & 1) || plan.saveBackground) return false;
  // The pull toward the saved background (there is one with any
  // background mode) changes the layer itself.
  return !(plan.mix && style.backgroundMode != 0 && ClassOpacity(style, c) != 255);
}

// Blends the layer into the map by the mode; used by every compositing path.
// Over, cut-out and border marks change nothing where the layer's bytes are
// all zero, so they run only over the flagged `rows` (null: every row); the
// knock-out and the underlay change the map under a transparent layer too.
void BlendLayer(const uint8_t* layer, uint8_t* map, int h, int mode, const MapStyleRecord& style,
                const uint8_t* rows) {
  switch (mode) {
    case ModeKnockOut:
      RunRows(ApplySendLayerDataCopy2MapFlag2{layer, map}, h);
      break;
    case ModeCutAlpha:
      RunFlaggedRows(ApplySendLayerDataCopy2MapFlag01{1, layer, map}, h, rows);
      break;
    case ModeUnderlay:
      RunRows(ApplySendLayerDataCopy2MapFlag3{layer, map}, h);
      break;
    case ModeBorderColors: {
      const Rgba country = SplitColor(style.countryBorderLine.color);
      const Rgba federal = SplitColor(style.federalBorderLine.color);
      RunFlaggedRows(ApplySendLayerDataCopy2MapFlag4{layer, map, country.r, country.g, country.b,
                                                     federal.r, federal.g, federal.b},
                     h, rows);
      break;
    }
    default:
      RunFlaggedRows(ApplySendLayerDataCopy2MapFlag01{0, layer, map}, h, rows);
      break;
  }
}

// The class colour, opacity and effect steps of map step 12 and the editor's
// step 8, on `layer` over `map`. `mix` pulls semi-opaque classes toward the
// saved background `rgb` (when there is one). 0 or -1 (glow failed).
int ApplyClassEffects(uint8_t* layer, uint8_t* map, int w, int h, int c, int mode,
                      const EffectSettings& e, int saveBackground, int mix, uint8_t* rgb,
                      const uint8_t** rows) {
  const uint8_t* allRows = nullptr;
  if (!rows) rows = &allRows;
  const Rgba classColour = SplitColor(LayerClassColor(c));
  if (e.flags & 4) {
    *rows = nullptr;
    if (GlowStep(layer, map, w, h, mode, e.glowSize, classColour) != 0) return -1;
  }
  // The saved background takes every pixel, transparent ones included.
  if (saveBackground && rgb) RunRows(ApplySendLayerCopyKorvelData{layer, rgb}, h);
  if (mix && rgb && CompositeOpacity != 255)
    RunFlaggedRows(ApplySendLayerKorvelAlpha{layer, rgb, CompositeOpacity}, h, *rows);
  return TextureShadowGlow(layer, map, w, h, mode, e, rows);
}

// ---- Tables ---------------------------------------------------------------------

int ClassOpacity(const MapStyleRecord& style, int c) {
  if (c < 0 || c >= kLayerClassCount || !kOpacitySwitch[c]) return 255;
  if (style.transparentAreas == 2 || RecordByte(style, kOpacitySwitch[c]) != 1) return 255;
  return int(LayerClassColorOf(style, c) >> 25);
}

EffectSettings WaterEdgeEffects() {
  const EffectSettings& land = ClassEffects(MapStyle, 0);
  const EffectSettings& water = ClassEffects(MapStyle, 82);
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

int BackgroundDatabaseOf(const MapStyleRecord& style, char* path, size_t size) {
  const char* folder = DatabaseFolder.c_str();
  const char* name = "bluemarble/bluemarble_wgs84.mbtiles";
  int zoom = 6;
  switch (style.backgroundMode) {
    case 3: name = "bluemarble/classicsat_wgs84.mbtiles"; break;
    case 4: name = "bluemarble/naturalearth2_wgs84.mbtiles"; zoom = 4; break;
    case 5: name = "bluemarble/worldreliefmap_wgs84.mbtiles"; zoom = 4; break;
    case 6: name = "bluemarble/wintermap_wgs84.mbtiles"; break;
    case 7: name = "bluemarble/rtumap_wgs84.mbtiles"; break;
    case 8:
      if (SatelliteDataFound == 1) {
        folder = SatelliteFolder.c_str();
        name = "Brillwent2.mbtiles";
        zoom = 12;
      }
      break;
    default: break;
  }
  std::snprintf(path, size, "%s%s", folder, name);
  return zoom;
}

int OceanDatabaseOf(const MapStyleRecord& style, char* path, size_t size) {
  const char* folder = DatabaseFolder.c_str();
  const char* name = "bluemarble/oceandark_wgs84.mbtiles";
  int zoom = 6;
  switch (style.oceanStyle) {
    case 0: path[0] = 0; return -1;
    case 1: name = "bluemarble/ocean_wgs84.mbtiles"; break;
    case 3: name = "bluemarble/oceandark_winter_wgs84.mbtiles"; break;
    case 4: name = "bluemarble/oceanlight_wgs84.mbtiles"; zoom = 4; break;
    case 5:
      if (SatelliteDataFound == 1) {
        folder = SatelliteFolder.c_str();
        name = "Brillwent2.mbtiles";
        zoom = 12;
      }
      break;
    default: break;
  }
  std::snprintf(path, size, "%s%s", folder, name);
  return zoom;
}

int OpenTileDatabase(const char* path, sqlite3** db) {
  *db = nullptr;
  // Read-only and without SQLITE_OPEN_CREATE: a missing database stays
  // missing instead of turning into an empty file in the data folder.
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(path, &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return -1;
  }
  *db = handle;
  return 0;
}

void CloseTileDatabases() {
  for (sqlite3** db : {&BackgroundTilesDb, &OceanTilesDb, &ElevationTilesDb}) {
    if (*db) sqlite3_close(*db);
    *db = nullptr;
  }
}

// ---- Map path ------------------------------------------------------------------

namespace {

uint8_t CompositePreviewPath(int p) {
  CompositeOpacity = 255;
  const int w = MapStyle.imageWidth, h = MapStyle.imageHeight;
  if (!PreviewImage || !PreviewImageCopy || w <= 0 || h <= 0) return 0;
  int zoom = 0;
  if (p == 0 && MapStyle.backgroundMode >= 2) {
    if (OpenBackgroundDatabase(&zoom) != 0) return 0;
    if (BuildSatelliteBackground(BackgroundTilesDb, zoom, MapStyle.areaWest, MapStyle.areaNorth,
                                 MapStyle.areaEast, MapStyle.areaSouth, PreviewImageCopy, w,
                                 h) != 1)
      return 0;
  }
  if (p == 83) {
    if (MapStyle.oceanStyle == 0) return 0;
    // Without an ocean mosaic the copy still holds the previous pass's
    // picture; putting that under the map would show the map twice.
    if (OpenOceanDatabase(&zoom) != 0) return 0;
    if (BuildSatelliteBackground(OceanTilesDb, zoom, MapStyle.areaWest, MapStyle.areaNorth,
                                 MapStyle.areaEast, MapStyle.areaSouth, PreviewImageCopy, w,
                                 h) != 1)
      return 0;
  }
  EffectSettings e{};
  int mode = ModeOver;
  if (p == 0) e = ClassEffects(MapStyle, 0);
  else if (p == 2) { e = ClassEffects(MapStyle, 2); mode = ModeKnockOut; }
  else if (p == 83) { e = WaterEdgeEffects(); mode = ModeUnderlay; }
  else e = ClassEffects(MapStyle, 119);
  RunRows(ApplySendLayerSetGamma{PreviewImageCopy}, h);
  const uint8_t* allRows = nullptr;
  if (TextureShadowGlow(PreviewImageCopy, PreviewImage, w, h, mode, e, &allRows) != 0) return 0;
  BlendLayer(PreviewImageCopy, PreviewImage, h, mode, MapStyle);
  return (p == 2 || p == 83) ? 0 : 1;
}

void ClearWorkerFlags(int workerIndex) {
  if (workerIndex < 0 || workerIndex >= kMaxRenderWorkers) return;
  RenderWorker* worker = RenderWorkers[workerIndex];
  if (!worker) return;
  worker->busy.store(0, std::memory_order_release);
  worker->done.store(0, std::memory_order_release);
  worker->composited.store(0, std::memory_order_release);
}

// The map-mode knock-out of an empty land layer: an all-transparent layer
// makes every map pixel transparent.
void KnockOutEverything(uint8_t* map, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) map[i * 4 + 3] = 0;
}

}  // namespace

uint8_t CompositeLayer(uint8_t* layer, int workerIndex, int empty, int previewFlag,
                       int previewClass) {
  // The rows the scheduler flagged belong to this call's worker layer only.
  const uint8_t* rows = CompositeRowFlags;
  const PackedLayer* packed = CompositePacked;
  CompositeRowFlags = nullptr;
  CompositePacked = nullptr;
  if (previewFlag) return CompositePreviewPath(previewClass);
  CompositeOpacity = 255;
  const int entry = NextLayerToComposite;
  ClearWorkerFlags(workerIndex);
  const int c = NextLayerToComposite;
  NextLayerToComposite = c + 1;
  if (c < 0 || c >= kLayerClassCount) return 0;
  if (LayerSkipFlag == 1 && c >= 6 && c <= 78) return 0;
  const MapStyleRecord& style = MapStyle;
  const int w = style.imageWidth, h = style.imageHeight;
  if (!MapImage || w <= 0 || h <= 0) return 0;
  // An empty layer's buffer holds whatever the worker had before (or there
  // is none): it is never read. An empty land layer still knocks out the
  // map; an empty water layer still lets the water flattening run.
  bool emptyLayer = empty != 0 || !layer;
  if (c == 2 && empty) LayerSkipFlag = 1;

  if (style.backgroundMode != 0) CompositeOpacity = ClassOpacity(style, c);

  bool selfDrawn = false;
  int zoom = 0;
  if (c == 0 && style.backgroundMode >= 2) {
    if (OpenBackgroundDatabase(&zoom) != 0) return 0;
    if (BuildSatelliteBackground(BackgroundTilesDb, zoom, style.areaWest, style.areaNorth,
                                 style.areaEast, style.areaSouth, MapImage, w, h) != 1)
      return 0;
    layer = MapImage;
    selfDrawn = true;
  } else if ((c == 1 && style.backgroundMode == 1) || (c == 79 && style.showRelief == 1)) {
    if (!AnyRegionInView()) return 0;
    if (OpenElevationDatabase() != 0) return 0;
    if (BuildReliefBackground(ElevationTilesDb, style.areaWest, style.areaNorth, style.areaEast,
                              style.areaSouth, MapImage, w, h, c == 1 ? 2 : 1) != 1)
      return 0;
    if (c == 79) return 1;
    layer = MapImage;
    selfDrawn = true;
  }
  if (selfDrawn) {
    emptyLayer = false;
    rows = nullptr;
  }

  const LayerPlan plan = PlanOfLayer(style, c);
  const int mode = plan.mode;
  if (emptyLayer && c != 82 && c != 2) return 0;
  if (c == 83 && style.oceanStyle == 0) return 0;

  if (!emptyLayer && packed && !selfDrawn) {
    // Packed only when the class blends plainly (LayerBlendsPlainly).
    BlendPackedLayer(*packed, MapImage, mode, style);
  } else if (!emptyLayer) {
    const EffectSettings& e = plan.e;
    const int saveBackground = plan.saveBackground, mix = plan.mix;
    if (ApplyClassEffects(layer, MapImage, w, h, c, mode, e, saveBackground, mix,
                          BackgroundRgb, &rows) != 0)
      return 0;
    if (!selfDrawn) BlendLayer(layer, MapImage, h, mode, style, rows);
  } else if (c == 2 && mode == ModeKnockOut) {
    KnockOutEverything(MapImage, size_t(w) * size_t(h));
  }

  if (c == 68) {
    for (int k = 0; k < kRegionCount; ++k) {
      if (RegionsInView[k] != 1) continue;
      std::snprintf(SqlText, sizeof SqlText, "%sworld/%s_pitch.sqlite", DatabaseFolder.c_str(),
                    RegionNames[k]);
      DrawPitchOverlay(MapImage, w, h);
    }
  }
  if (c == 82 && style.transparentAreas == 0 && style.oceanStyle == 0) {
    uint8_t* mask = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h)));
    const Rgba water = SplitColor(style.waterColor);
    if (!mask || ApplyLayerEffects(MapImage, w, h, water.r, water.g, water.b, WaterEdgeEffects(),
                                   mask) != 0)
      RenderOutOfMemory = -1;
  }
  return (entry == 2 || entry == 83) ? 0 : 1;
}

int CompositePreviewLayer(int layerClass) {
  const int savedWidth = MapStyle.imageWidth, savedHeight = MapStyle.imageHeight;
  MapStyle.imageWidth = PreviewWidth;
  MapStyle.imageHeight = PreviewHeight;
  int result = CompositeLayer(nullptr, 0, 0, 1, layerClass);
  MapStyle.imageWidth = savedWidth;
  MapStyle.imageHeight = savedHeight;
  return result;
}

// ---- Editor store ----------------------------------------------------------------

void StoreEditorLayer(uint8_t* layer, int workerIndex, int empty) {
  const PackedLayer* packed = CompositePacked;
  CompositePacked = nullptr;
  CollectLayerRegions(0);
  for (int k = 0; k < kRegionCount; ++k) RegionsInView[k] = RegionsInView[k] && RegionInstalled[k];
  ClearWorkerFlags(workerIndex);
  const int c = NextLayerToComposite;
  // Every call counts the class as done, also when no installed region
  // covers the area: the editor's scheduler waits for the index to reach
  // the end.
  NextLayerToComposite = c + 1;
  if (c < 0 || c >= kLayerClassCount) return;
  const MapStyleRecord& style = MapStyle;
  // Where no installed region lies, only the raster background and the ocean
  // mosaic have something to show, as on the full map; every other class is
  // empty there, and an image of an earlier preview window must not stay.
  if (!AnyRegionInView() && !(c == 0 && style.backgroundMode >= 2) && !(c == 83 && layer)) {
    std::free(LayerImages[c]);
    LayerImages[c] = nullptr;
    return;
  }
  const int w = style.imageWidth, h = style.imageHeight;
  if (w <= 0 || h <= 0) return;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  uint8_t*& slot = LayerImages[c];
  // The background, the height tint and the shaded relief are drawn here
  // into the slot whatever the worker answered: they need it allocated.
  const bool drawnHere = (c == 0 && style.backgroundMode >= 2) ||
                         (c == 1 && style.backgroundMode == 1) || (c == 79 && style.showRelief == 1);
  if (!slot && (drawnHere || !(empty && c != 2))) {
    slot = static_cast<uint8_t*>(std::malloc(bytes));
    if (!slot) return;
  }
  if (slot) std::memset(slot, 0, bytes);
  int zoom = 0;
  if (c == 0 && style.backgroundMode >= 2) {
    if (OpenBackgroundDatabase(&zoom) != 0) return;
    if (BuildSatelliteBackground(BackgroundTilesDb, zoom, style.areaWest, style.areaNorth,
                                 style.areaEast, style.areaSouth, slot, w, h) != 1)
      return;
    if (EditorPreviewRgb) RunRows(ApplySendLayerCopyKorvelData{slot, EditorPreviewRgb}, h);
    return;
  }
  if (c == 1 && style.backgroundMode == 1) {
    if (OpenElevationDatabase() == 0)
      BuildReliefBackground(ElevationTilesDb, style.areaWest, style.areaNorth, style.areaEast,
                            style.areaSouth, slot, w, h, 2);
    return;
  }
  if (c == 79 && style.showRelief == 1) {
    std::memset(slot, 128, bytes);
    if (OpenElevationDatabase() == 0)
      BuildReliefBackground(ElevationTilesDb, style.areaWest, style.areaNorth, style.areaEast,
                            style.areaSouth, slot, w, h, 1);
    return;
  }
  if (empty && c != 2) {
    std::free(slot);
    slot = nullptr;
    return;
  }
  if (c == 83 && style.oceanStyle == 0) return;
  // An empty land layer is kept as the cleared (all-transparent) image.
  if (empty || !layer) return;
  if (packed) {
    UnpackLayer(*packed, slot);
    return;
  }
  if (c == 0 && EditorPreviewRgb) RunRows(ApplySendLayerCopyKorvelData{layer, EditorPreviewRgb}, h);
  std::memcpy(slot, layer, bytes);
}
