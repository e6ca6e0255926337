// What the scheduler hands over from the workers with a finished layer, and
// the workers' finishing and packing of it. The blend plan that the map and
// the editor share is in blend_plan.h.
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
  // The layer packed; only for a class that LayerBlendsPlainly.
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
// CompositeLayer's map path and StoreEditorLayer for a finished layer; the
// worker index as theirs.
CompositeOutcome CompositeFinishedLayer(const FinishedLayer& layer, int workerIndex);
void StoreFinishedLayer(const FinishedLayer& layer, int workerIndex);
// One pass of the Preview into its picture (preview_compositor.cpp); as
// CompositeLayer's result.
uint8_t CompositePreviewPass(int previewClass);

// A worker's finishing pass over its rendered layer, in one sweep of the
// image. The layer comes premultiplied, as the map library draws it; each
// row is read from both ends to its first and last pixel with a non-zero
// byte, and there the pixels are demultiplied (as Mapnik does: alpha 0
// gives an all-zero pixel) and get the trees ramp, the class tint and the
// alpha lift of PostProcessLayer, from the first to the last pixel with
// alpha; all-zero rows and row ends are left alone. The same pixels as
// Mapnik's demultiply followed by PostProcessLayer wherever anything was
// drawn; pixels left zero would get only the class colour at alpha 0 there,
// which no blend reads. `rowFlags` (height bytes) gets 2 for a row with a
// non-zero alpha, 0 for a row that is all zero afterwards. Returns 1 when
// every alpha was 0 as rendered (the layer is empty; the pass has then
// changed nothing that is read). `spans` (null, or two a row) gets the
// drawn part [from, to) of each row, outside which the row is all zero
// afterwards ([0, 0) for a row without alpha). `drawn` (null, or two a row;
// may be `spans` itself) names the part of each row outside which every
// byte is known to be zero already (the map library's drawn spans over a
// cleared buffer): only that part is read.
int FinishRenderedLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                        int layerClass, int threads, uint8_t* rowFlags, int32_t* spans = nullptr,
                        const int32_t* drawn = nullptr);
// How many workers render at once at most in this render: a worker's
// finishing sweep runs on its share of the cores.
void SetConcurrentRenders(int renders);
// The row flags of the worker's last finished layer (null when none).
const uint8_t* FinishedLayerRows(int workerIndex);
// The worker's last finished layer when the worker packed it (null when it
// is in the worker's buffer); its buffer is then all zero.
const PackedLayer* FinishedPackedLayer(int workerIndex);
// Moves the worker's packed layer into `out` (false when there is none).
bool TakeFinishedPackedLayer(int workerIndex, PackedLayer& out);
// How long the class took a worker in its last render (milliseconds, render
// and finishing; 0 when not known).
float LastClassRenderMs(int layerClass);
// Frees what the idle workers keep for packing, at the end of a render.
void ReleasePackedLayers();
// The worker's buffer no longer matches its row flags (reallocated, or a
// glow painted beyond its rows): its next render clears it whole.
void ForgetLayerBufferRows(int workerIndex);

// Wake-ups instead of polling: every worker that finishes a request counts
// one event. The scheduler reads the count, looks at the workers, and when
// nothing was left to do waits until the count moves on (or the timeout
// passes, so that it keeps polling the user interface).
uint64_t WorkerEventCount();
void WaitForWorkerEvent(uint64_t seen, int timeoutMs);
