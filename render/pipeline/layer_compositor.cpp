// The map compositor: blends the class images into the map strictly in
// class order, with the class colour's opacity, the class's effects and its
// blend mode, and draws the layers no worker renders (database background,
// reliefs). Its companions put single passes into the preview picture
// (preview_compositor.cpp) and keep the editor's class images
// (editor_layer_store.cpp).

#include "core/core.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/packed_layers.h"
#include "render/look/tile_databases.h"
#include "render/render.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"

int NextLayerToComposite = 0;
int CompositeOpacity = 255;
uint8_t LayerSkipFlag = 0;
int RenderOutOfMemory = 0;
uint8_t* BackgroundRgb = nullptr;

// ---- Map path ------------------------------------------------------------------

void ClearWorkerFlags(int workerIndex) {
  if (workerIndex < 0 || workerIndex >= kMaxRenderWorkers) return;
  RenderWorker* worker = RenderWorkers[workerIndex];
  if (!worker) return;
  worker->busy.store(0, std::memory_order_release);
  worker->done.store(0, std::memory_order_release);
  worker->composited.store(0, std::memory_order_release);
}

namespace {

// The map-mode knock-out of an empty land layer: an all-transparent layer
// makes every map pixel transparent.
void KnockOutEverything(uint8_t* map, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) map[i * 4 + 3] = 0;
}

}  // namespace

CompositeOutcome CompositeFinishedLayer(const FinishedLayer& finished, int workerIndex) {
  CompositeOutcome outcome;
  uint8_t* layer = finished.pixels;
  const uint8_t* rows = finished.rows;
  const PackedLayer* packed = finished.packed;
  const int empty = finished.empty;
  CompositeOpacity = 255;
  ClearWorkerFlags(workerIndex);
  const int c = NextLayerToComposite;
  NextLayerToComposite = c + 1;
  if (c < 0 || c >= kLayerClassCount) return outcome;
  if (LayerSkipFlag == 1 && c >= 6 && c <= 78) return outcome;
  const MapStyleRecord& style = MapStyle;
  const int w = style.imageWidth, h = style.imageHeight;
  if (!MapImage || w <= 0 || h <= 0) return outcome;
  // An empty layer's buffer holds whatever the worker had before (or there
  // is none): it is never read. An empty land layer still knocks out the
  // map; an empty water layer still lets the water flattening run.
  const bool oneColour = packed && packed->oneColour;
  bool emptyLayer = empty != 0 || (!layer && !oneColour);
  if (c == 2 && empty) LayerSkipFlag = 1;

  const BlendPlan plan = BlendPlanOf(style, c);
  CompositeOpacity = plan.opacity;

  const LayerSource source = LayerSourceOf(style, c);
  const bool relief = source == LayerSource::HeightTint || source == LayerSource::Hillshade;
  const bool selfDrawn = relief || source == LayerSource::BackgroundMosaic;
  if (selfDrawn) {
    if (relief && !AnyRegionFlagSet()) return outcome;
    const int built = relief ? BuildRelief(MapImage, w, h, c == 1 ? 2 : 1)
                             : BuildBackgroundPicture(MapImage, w, h);
    // Without memory the class would be missing from a map that looks
    // whole; without tiles there is nothing to show.
    if (built < 0) RenderOutOfMemory = -1;
    if (built != 1) return outcome;
    if (c == 79) {
      outcome.result = 1;
      return outcome;
    }
    layer = MapImage;
    emptyLayer = false;
    rows = nullptr;
  }

  const int mode = plan.mode;
  if (emptyLayer && c != 82 && c != 2) return outcome;
  if (c == 83 && style.oceanStyle == 0) return outcome;

  if (!emptyLayer && oneColour && !selfDrawn) {
    // Only when the class blends from its colour (LayerBlendsFromOneColour).
    BlendOneColourLayer(packed->colour, MapImage, w, h, plan, BackgroundRgb, style);
  } else if (!emptyLayer && packed && !selfDrawn) {
    // Packed only when the class blends plainly (LayerBlendsPlainly).
    BlendPackedLayer(*packed, MapImage, mode, style);
  } else if (!emptyLayer) {
    const int effects = ApplyBlendPlan(layer, MapImage, w, h, plan, BackgroundRgb, &rows);
    // A failed glow may have painted part of the layer already.
    outcome.spread = effects != 0;
    // Only the glow fails, for want of memory: the class would be missing.
    if (effects < 0) {
      RenderOutOfMemory = -1;
      return outcome;
    }
    if (!selfDrawn) BlendLayer(layer, MapImage, h, mode, style, rows);
  } else if (c == 2 && mode == ModeKnockOut) {
    KnockOutEverything(MapImage, size_t(w) * size_t(h));
  }

  if (DrawAfterBlend(MapImage, w, h, style, c) != 0) RenderOutOfMemory = -1;
  outcome.result = (c == 2 || c == 83) ? 0 : 1;
  return outcome;
}

uint8_t CompositeLayer(uint8_t* layer, int workerIndex, int empty) {
  FinishedLayer finished;
  finished.pixels = layer;
  finished.empty = empty;
  return CompositeFinishedLayer(finished, workerIndex).result;
}
