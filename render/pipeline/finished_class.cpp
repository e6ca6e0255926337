// A worker's class from drawn to handed back (FinishedClass): the finishing
// sweep over what the library drew, the sports symbols prepared beside it,
// and the hand-over that frees the buffer before the class's turn. A layer
// that blends plainly and drew little waits packed, a layer of one colour
// as its colour: the classes in turn then find a buffer at once, and a large
// render needs fewer of them.
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "render/look/pitch_overlay.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/layer_finishing.h"
#include "render/pipeline/packed_layers.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"

FinishedClass FinishedClass::Take() {
  FinishedClass out{failure, empty, isPacked, PackedLayer{}};
  if (isPacked) std::swap(out.packed, packed);
  Reset();
  return out;
}

// Nothing thrown leaves the worker's thread: memory that cannot be had in
// the library, the writer or the finishing fails the class, and with it the
// render.
int RenderAndFinishClass(RenderWorker& worker, int c) {
  FinishedClass& result = worker.finished;
  LayerBuffer& buffer = worker.layerBuffer;
  int failure = kRenderNoMemory;
  try {
    const int rendered = worker.RenderLayer(c);
    if (rendered < 0) {
      result.empty = true;
      return -rendered;
    }
    if (result.empty) return kRenderComplete;
    const int w = buffer.width, h = buffer.height;
    if (worker.drewOneColour && LayerBlendsFromOneColour(worker.style, c)) {
      // The colour alone waits for the class's turn; the buffer, which
      // the library left all zero, is free for the next class at once.
      uint32_t colour = 0;
      if (FinishOneColour(worker.oneColour, worker.style, c, &colour) == 1) {
        result.empty = true;
      } else {
        PackOneColourLayer(w, h, colour, result.packed);
        result.isPacked = true;
      }
      buffer.HandedOver();
      return kRenderComplete;
    }
    // The spans hold where the render can have drawn (RenderLayer); the
    // sweep reads them as it writes the drawn parts over them.
    const bool small = long(w) * long(h) < kSerialPassPixels;
    const int team = small ? 1 : GuardedTeamSize(WorkerTeamSize());
    const int drewNothing =
        worker.drewOneColour
            ? FinishOneColourLayer(buffer.pixels, w, h, worker.oneColour, worker.style, c, team,
                                   buffer.rows.data(), buffer.spans.data())
            : FinishRenderedLayer(buffer.pixels, w, h, worker.style, c, team, buffer.rows.data(),
                                  buffer.spans.data(), buffer.spans.data());
    if (drewNothing == 1) result.empty = true;
    buffer.DrewRows();
    // The sports symbols follow the class's blend: they are prepared here,
    // beside the other classes, and only painted by the compositor.
    if (c == 68 && !result.empty && worker.preparesPitches)
      KeepPreparedPitchOverlays(PreparePitchOverlays(worker.pitchView));
    // A layer that blends plainly and drew on at most half its buffer
    // waits for its turn packed, and the buffer is free at once.
    if (!result.empty && LayerBlendsPlainly(worker.style, c) &&
        PackedLayerBytes(buffer.spans.data(), h) <= size_t(w) * size_t(h) * 2 &&
        PackLayer(buffer.pixels, w, h, buffer.rows.data(), buffer.spans.data(), result.packed)) {
      result.isPacked = true;
      buffer.HandedOver();
    }
    return kRenderComplete;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "render worker %d: class %d: out of memory\n", worker.index, c);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render worker %d: class %d: %s\n", worker.index, c, e.what());
    failure = kRenderClassFailed;
  } catch (...) {
    std::fprintf(stderr, "render worker %d: class %d failed\n", worker.index, c);
    failure = kRenderClassFailed;
  }
  result.empty = true;
  result.isPacked = false;
  buffer.Forget();
  return failure;
}
