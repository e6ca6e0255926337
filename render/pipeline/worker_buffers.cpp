// Who holds a layer buffer, and its release. A buffer has one holder at a
// time: a worker, a parked layer or the spares. Only the thread that drives
// the workers (the main thread, or the export's releaser thread while the
// main thread cuts the last piece's tiles) moves or frees a worker's buffer,
// and never while the worker is busy, as the worker draws into it then; the
// checks here end the process rather than let two threads write one buffer.
#include <atomic>
#include <utility>

#include "render/pipeline/invariants.h"
#include "render/pipeline/packed_layers.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"

namespace {
// A worker whose thread has ended holds nothing, busy or not.
bool DrawingInItsBuffer(const RenderWorker& worker) {
  return worker.busy.load(std::memory_order_acquire) != 0 &&
         worker.running.load(std::memory_order_acquire) != 0;
}
}  // namespace

LayerBuffer TakeWorkerBuffer(RenderWorker& worker) {
  TV_INVARIANT(!DrawingInItsBuffer(worker),
               "a worker's buffer is never moved or freed while the worker is busy");
  return std::move(worker.layerBuffer);
}

void GiveWorkerBuffer(RenderWorker& worker, LayerBuffer&& buffer) {
  TV_INVARIANT(!DrawingInItsBuffer(worker) && !worker.layerBuffer.pixels,
               "a worker is given a buffer only while it is idle and holds none");
  for (const RenderWorker* other : RenderWorkers)
    TV_INVARIANT(!buffer.pixels || !other || other->layerBuffer.pixels != buffer.pixels,
                 "a layer buffer has one holder at a time");
  worker.layerBuffer = std::move(buffer);
}

void ReleaseWorkerBuffer(RenderWorker& worker) {
  // The buffer is the worker's while it is busy: wait for it.
  while (DrawingInItsBuffer(worker)) WaitForWorkerEvent(WorkerEventCount(), 1);
  TakeWorkerBuffer(worker).Free();
}

void ReleasePackedLayers() {
  for (RenderWorker* worker : RenderWorkers)
    if (worker) worker->finished = FinishedClass{};
  TrimPackedPool();
}
