// What the scheduler hands over from the workers with a finished layer: the
// map compositor's and the editor's store's entry points. The blend plan
// that the two share is in blend_plan.h; the workers' finishing is in
// layer_finishing.h, their hand-over in worker_pool.h.
#pragma once
#include <cstdint>

#include "core/map_style_record.h"
#include "render/pipeline/blend_plan.h"

struct PackedLayer;
// A finished layer on its way into the map (or the editor's store).
struct FinishedLayer {
  // The whole image, or null for the classes the compositor draws itself;
  // with `packed`, only non-null.
  uint8_t* pixels = nullptr;
  // One flag a row, non-zero for a row that holds any non-zero byte; every
  // other row is fully transparent, and blending leaves it out. Null: every
  // row may hold pixels.
  const uint8_t* rows = nullptr;
  // The layer packed; only for a class that LayerBlendsPlainly, or of one
  // colour (then `pixels` may be null) for a class that
  // LayerBlendsFromOneColour.
  const PackedLayer* packed = nullptr;
  // The worker found the layer empty (all alpha 0) or answered a skip.
  int empty = 0;
};
struct CompositeOutcome {
  uint8_t result = 0;  // as CompositeLayer's
  // An effect painted the layer's buffer beyond the rows that held pixels
  // (or may have, when it failed): the buffer no longer matches its flags.
  uint8_t spread = 0;
};
// CompositeLayer's map path (layer_compositor.cpp) and StoreEditorLayer
// (editor_layer_store.cpp) for a finished layer; the worker index as theirs.
CompositeOutcome CompositeFinishedLayer(const FinishedLayer& layer, int workerIndex);
void StoreFinishedLayer(const FinishedLayer& layer, int workerIndex);
// One pass of the Preview into its picture (preview_compositor.cpp); as
// CompositeLayer's result.
uint8_t CompositePreviewPass(int previewClass);
