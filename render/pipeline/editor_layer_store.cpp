// The editor's store of class images: each finished layer is kept whole in
// its class's slot (LayerImages) for the style editor, instead of being
// blended into the map; the layers no worker renders (database background,
// reliefs) are drawn into their slots here.
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/packed_layers.h"
#include "render/look/tile_databases.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"

void StoreEditorLayer(uint8_t* layer, int workerIndex, int empty) {
  FinishedLayer finished;
  finished.pixels = layer;
  finished.empty = empty;
  StoreFinishedLayer(finished, workerIndex);
}

void StoreFinishedLayer(const FinishedLayer& finished, int workerIndex) {
  uint8_t* layer = finished.pixels;
  const PackedLayer* packed = finished.packed;
  const int empty = finished.empty;
  CollectAvailableLayerRegions(0);
  const bool covered = AnyRegionFlagSet();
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
  const LayerSource source = LayerSourceOf(style, c);
  const bool closesWater = source == LayerSource::WaterClosing;
  if (!covered && source != LayerSource::BackgroundMosaic &&
      source != LayerSource::OceanMosaic && !closesWater) {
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
  const bool drawnHere = source == LayerSource::BackgroundMosaic ||
                         source == LayerSource::HeightTint || source == LayerSource::Hillshade;
  // An empty land layer is kept as the cleared (all-transparent) image, and
  // so is an empty water layer that closes the water.
  const bool keptEmpty = c == 2 || closesWater;
  if (!slot && (drawnHere || !empty || keptEmpty)) {
    slot = static_cast<uint8_t*>(drawnHere ? AllocateRasterLayerMemory(bytes) : std::malloc(bytes));
    // The preview would pass for whole without the class.
    if (!slot) {
      RenderOutOfMemory = -1;
      return;
    }
  }
  if (slot) std::memset(slot, 0, bytes);
  int built = 1;
  if (source == LayerSource::BackgroundMosaic) {
    built = BuildBackgroundPicture(slot, w, h);
    if (built == 1 && EditorPreviewRgb)
      RunRows(ApplySendLayerCopyKorvelData{slot, EditorPreviewRgb}, h);
  } else if (source == LayerSource::HeightTint) {
    built = BuildRelief(slot, w, h, 2);
  } else if (source == LayerSource::Hillshade) {
    std::memset(slot, 128, bytes);
    built = BuildRelief(slot, w, h, 1);
  }
  if (built < 0) RenderOutOfMemory = -1;
  if (drawnHere) return;
  if (empty && !keptEmpty) {
    std::free(slot);
    slot = nullptr;
    return;
  }
  if (c == 83 && style.oceanStyle == 0) return;
  if (empty || (!layer && !packed)) return;
  if (packed) {
    UnpackLayer(*packed, slot);
    layer = slot;
  }
  if (c == 0 && EditorPreviewRgb) RunRows(ApplySendLayerCopyKorvelData{layer, EditorPreviewRgb}, h);
  if (layer != slot) std::memcpy(slot, layer, bytes);
}
