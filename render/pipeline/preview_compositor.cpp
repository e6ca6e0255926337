// The Preview's compositing: each of its passes (the land, the height tint,
// the land polygons, the reduced map, the ocean) rendered or built into the
// copy picture goes into the Preview picture with the whole effect record of
// its pass.
#include <cstdint>

#include "core/core.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/row_loop.h"
#include "render/look/tile_databases.h"
#include "render/render.h"

// The Preview's picture and its copy, which the compositor fills; the main
// view allocates them.
uint8_t* PreviewImage = nullptr;
uint8_t* PreviewImageCopy = nullptr;

uint8_t CompositePreviewPass(int p) {
  CompositeOpacity = 255;
  const int w = MapStyle.imageWidth, h = MapStyle.imageHeight;
  if (!PreviewImage || !PreviewImageCopy || w <= 0 || h <= 0) return 0;
  if (p == 0 && LayerSourceOf(MapStyle, 0) == LayerSource::BackgroundMosaic &&
      BuildBackgroundPicture(PreviewImageCopy, w, h) != 1)
    return 0;
  if (p == 1) {
    // The height tint, drawn where the map draws it: under a region.
    if (LayerSourceOf(MapStyle, 1) != LayerSource::HeightTint) return 0;
    CollectAvailableLayerRegions(1);
    if (!AnyRegionFlagSet() || BuildRelief(PreviewImageCopy, w, h, 2) != 1) return 0;
  }
  // Without an ocean mosaic the copy still holds the previous pass's
  // picture; putting that under the map would show the map twice.
  if (p == 83 && (MapStyle.oceanStyle == 0 || BuildOceanPicture(PreviewImageCopy, w, h) != 1))
    return 0;
  // The preview's passes take whole effect records, not the classes' plans:
  // pass 0 is the land with all its effects, pass 119 the rest of the map.
  // The height tint and the land polygons go in as they go into the map.
  EffectSettings e = ClassEffectsOf(MapStyle, p == 0 || p == 2 ? p : 119);
  int mode = ModeOver;
  if (p == 1) e = BlendPlanOf(MapStyle, 1).effects;
  else if (p == 2) mode = BlendPlanOf(MapStyle, 2).mode;
  else if (p == 83) { e = WaterEdgeEffectsOf(MapStyle); mode = ModeUnderlay; }
  RunRows(ApplySendLayerSetGamma{PreviewImageCopy}, h);
  if (ApplyTextureShadowGlow(PreviewImageCopy, PreviewImage, w, h, mode, e) < 0) return 0;
  BlendLayer(PreviewImageCopy, PreviewImage, h, mode, MapStyle);
  return (p == 2 || p == 83) ? 0 : 1;
}

int CompositePreviewLayer(int layerClass) {
  const int savedWidth = MapStyle.imageWidth, savedHeight = MapStyle.imageHeight;
  MapStyle.imageWidth = PreviewWidth;
  MapStyle.imageHeight = PreviewHeight;
  int result = CompositePreviewPass(layerClass);
  MapStyle.imageWidth = savedWidth;
  MapStyle.imageHeight = savedHeight;
  return result;
}
