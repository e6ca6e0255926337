// The render worker pool: one thread per worker for the whole run, each with
// its own record copy, map context, definition file and layer buffer. The
// scheduler and a worker exchange a few atomic words (no lock, no event):
// the scheduler writes busy, assignedClass and requestClass before the
// request word; the worker writes empty and the buffer before done, and done
// before clearing busy, so a pending result is never seen as idle.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/layer_buffers.h"
#include "render/layer_compositor.h"
#include "render/packed_layers.h"
#include "render/render.h"
#include "stylewriter/render_worker_fields.h"
#include "stylewriter/stylewriter.h"

#if TV_EDITION == 2
#include <omp.h>
#endif

RenderWorker* RenderWorkers[kMaxRenderWorkers] = {};
int RenderWorkerSlots = kRenderWorkerCount;

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
bool WorkersStarted = false;

// What the pool keeps beside each worker's record (the record is shared
// with the definition writer): the rows its last layer touches, and the
// wake-up of its loop. Wake-ups only shorten the waits; the words of the
// record stay the protocol.
struct WorkerSide {
  std::vector<uint8_t> rowFlags;
  std::vector<int32_t> spans;
  std::vector<uint8_t> writtenRows;
  // The last finished layer, when it was packed (and the buffer cleared).
  PackedLayer packed;
  bool packedValid = false;
  // The buffer known to be all zero (null: none), which needs no clearing.
  const uint8_t* cleanBuffer = nullptr;
  // The buffer whose non-zero rows rowFlags names (null: unknown), so that
  // the next render clears only those rows. The scheduler forgets it when
  // it reallocates the buffer or a glow has spread the layer.
  const uint8_t* flaggedBuffer = nullptr;
  std::mutex lock;
  std::condition_variable wake;
};
WorkerSide Sides[kMaxRenderWorkers];

// The side of a pool worker (null for a record that is not in the pool).
WorkerSide* SideOf(const RenderWorker* worker) {
  if (worker->index < 0 || worker->index >= kMaxRenderWorkers) return nullptr;
  return RenderWorkers[worker->index] == worker ? &Sides[worker->index] : nullptr;
}

// Finished requests, counted for the scheduler's waits.
std::atomic<uint64_t> WorkerEvents{0};
std::mutex EventLock;
std::condition_variable EventWake;

void CountWorkerEvent() {
  WorkerEvents.fetch_add(1, std::memory_order_acq_rel);
  { std::lock_guard<std::mutex> hold(EventLock); }
  EventWake.notify_all();
}

void WakeWorker(const RenderWorker* worker) {
  if (worker->index < 0 || worker->index >= kMaxRenderWorkers) return;
  WorkerSide& side = Sides[worker->index];
  { std::lock_guard<std::mutex> hold(side.lock); }
  side.wake.notify_one();
}

// Loaded definitions kept between renders, one per class: parsing a
// definition and opening its data sources costs more than many a class's
// drawing. A class is drawn from its kept map while the text the writer
// produced for it is the same as when it was loaded and no file its data
// sources read has changed. Whichever worker gets the class uses the entry
// (one at a time); entries are never freed, as
// their maps must not outlive Mapnik's plugins at exit.
struct KeptMap {
  std::mutex lock;
  std::string text;
  int width = 0, height = 0;
  bool loaded = false;
  MapContext context;
};
KeptMap* KeptMaps[kLayerClassCount] = {};
std::mutex KeptMapsLock;

KeptMap& KeptMapOf(int layerClass) {
  std::lock_guard<std::mutex> hold(KeptMapsLock);
  KeptMap*& kept = KeptMaps[layerClass];
  if (!kept) kept = new KeptMap;
  return *kept;
}
}  // namespace

uint64_t WorkerEventCount() { return WorkerEvents.load(std::memory_order_acquire); }

void WaitForWorkerEvent(uint64_t seen, int timeoutMs) {
  std::unique_lock<std::mutex> hold(EventLock);
  EventWake.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                     [seen] { return WorkerEvents.load(std::memory_order_acquire) != seen; });
}

void ForgetLayerBufferRows(int workerIndex) {
  if (workerIndex < 0 || workerIndex >= kMaxRenderWorkers) return;
  Sides[workerIndex].flaggedBuffer = nullptr;
  Sides[workerIndex].cleanBuffer = nullptr;
}

const PackedLayer* FinishedPackedLayer(int workerIndex) {
  if (workerIndex < 0 || workerIndex >= kMaxRenderWorkers) return nullptr;
  return Sides[workerIndex].packedValid ? &Sides[workerIndex].packed : nullptr;
}

namespace {
std::atomic<float> ClassRenderMs[kLayerClassCount];
}

float LastClassRenderMs(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0.0f;
  return ClassRenderMs[layerClass].load(std::memory_order_relaxed);
}

void ReleasePackedLayers() {
  for (WorkerSide& side : Sides) {
    side.packed = PackedLayer{};
    side.packedValid = false;
  }
  TrimPackedPool();
}

bool TakeFinishedPackedLayer(int workerIndex, PackedLayer& out) {
  if (!FinishedPackedLayer(workerIndex)) return false;
  WorkerSide& side = Sides[workerIndex];
  std::swap(out, side.packed);
  side.packedValid = false;
  return true;
}

const uint8_t* FinishedLayerRows(int workerIndex) {
  if (workerIndex < 0 || workerIndex >= kMaxRenderWorkers) return nullptr;
  const std::vector<uint8_t>& flags = Sides[workerIndex].rowFlags;
  return flags.empty() ? nullptr : flags.data();
}

// ---- The worker ---------------------------------------------------------------

namespace {
// How many workers render at once at most (the scheduler's limit for this
// render's image size); their pixel passes share the cores.
std::atomic<int> ConcurrentRenders{kRenderWorkerCount};

// Threads of a worker's own pixel passes. Up to eleven workers render at
// once (fewer for large images, by the buffer budget), so a team of every
// core per worker would put some hundred threads on the processor, whose
// idle spinning after each pass starves the renders (measured: the
// 4096-pixel map took twice as long). A worker's team gets its share of the
// cores instead, at least one.
int WorkerTeamSize() {
#if TV_EDITION == 2
  const int renders = std::clamp(ConcurrentRenders.load(std::memory_order_relaxed), 1,
                                 kRenderWorkerCount);
  return std::max(1, omp_get_num_procs() / renders);
#else
  return 1;
#endif
}
}  // namespace

void SetConcurrentRenders(int renders) {
  ConcurrentRenders.store(renders, std::memory_order_relaxed);
}

uint32_t RenderWorker::LayerColor(int layerClass) const {
  return LayerClassColorOf(style, layerClass);
}

void RenderWorker::CollectRegions(int layerClass) {
  CollectLayerRegions(style, layerClass, regionFlags);
}

int RenderWorker::AllRegionsFound() const {
  for (int k = 0; k < kRegionCount; ++k)
    if (!regionFlags[k]) return 0;
  return 1;
}

int RenderWorker::RenderLayer(int c) {
  empty.store(1, kRelease);
  CollectRegions(c);
  bool anyRegion = false;
  for (int k = 0; k < kRegionCount; ++k) {
    regionFlags[k] = regionFlags[k] && RegionInstalled[k];
    anyRegion = anyRegion || regionFlags[k];
  }
  if (!anyRegion) return 0;
  const int w = style.imageWidth, h = style.imageHeight;
  // A buffer of another size than the record's (its allocation failed) is
  // never written past its end: the class is answered as empty.
  if (!layerBuffer || w <= 0 || h <= 0 || bufferWidth != uint32_t(w) ||
      bufferHeight != uint32_t(h))
    return -1;
  if ((c == 1 && style.backgroundMode == 1) || (c == 79 && style.showRelief == 1)) return 0;
  if (c == 83 && (style.oceanStyle == 0 || style.transparentAreas != 0)) return 0;
  // Without a data folder every class is empty (the writer refuses too).
  if (databaseFolder.empty()) return 0;
  if (WriteMapDefinition(mapPath.c_str(), c) != 1) return 0;
  empty.store(0, kRelease);
  // The writer leaves the text it wrote in writerScratch.
  KeptMap& kept = KeptMapOf(c);
  std::lock_guard<std::mutex> hold(kept.lock);
  // A data file changed under the same name (a data update) loads it again.
  if (!kept.loaded || kept.width != w || kept.height != h || kept.text != writerScratch ||
      map_sources_changed(kept.context)) {
    kept.loaded = load_map(kept.context, mapPath.c_str(), w, h) == 0;
    // A failed load is tried again next time, as the file may change.
    if (kept.loaded) kept.text = writerScratch;
    else kept.text.clear();
    kept.width = w;
    kept.height = h;
  }
  // Only the rows the last layer left non-zero need clearing; a buffer
  // whose rows are not known is cleared whole by the library.
  WorkerSide* side = SideOf(this);
  const bool clean = side && side->cleanBuffer == layerBuffer;
  const bool rowsKnown =
      clean || (side && side->flaggedBuffer == layerBuffer && side->rowFlags.size() == size_t(h));
  if (rowsKnown && !clean) {
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
      if (side->rowFlags[size_t(y)]) std::memset(layerBuffer + size_t(y) * rowBytes, 0, rowBytes);
  }
  // What the clearing (or the packing before it) wrote is no news to the
  // finishing sweep: recording starts afresh for the render's own writes.
  RestartWriteRecording(layerBuffer);
  const long result = render_premultiplied(
      kept.context, style.areaWest, style.areaNorth, style.areaEast, style.areaSouth, layerBuffer, w,
      h, &renderedExtent[0], &renderedExtent[1], &renderedExtent[2], &renderedExtent[3],
      style.projection, rowsKnown ? 1 : 0);
  // Whatever the render did, the flags no longer describe the buffer until
  // the finishing sweep has run over it.
  if (side) side->flaggedBuffer = side->cleanBuffer = nullptr;
  return result != 0 ? -1 : 0;
}

void RenderWorker::Run(int workerIndex) {
  // The request and status words and the index were set before the thread
  // started, so a request sent at once is not lost (and the index, which the
  // main thread reads, is never written again here).
  tempFolder = DefinitionsFolder();
  char name[32];
  std::snprintf(name, sizeof name, "osmdef_%d.xml", workerIndex);
  mapFileName = name;
  mapPath = tempFolder + mapFileName;
  programFolder = ProgramFolder();
  // Start-up has already refused to run without the data-folder key; should
  // it vanish later, this worker answers every class as empty instead of
  // ending the process.
  if (ReadWorkerDatabaseFolder(*this) != 0) databaseFolder.clear();
  // A worker without a private temp folder cannot write definitions.
  if (tempFolder.empty()) databaseFolder.clear();

  WorkerSide& side = Sides[workerIndex];
  for (;;) {
    if (skipRequest.load(kAcquire) == 1) {
      skipRequest.store(0, kRelease);
      empty.store(1, kRelease);
      done.store(1, kRelease);
      busy.store(0, kRelease);
      CountWorkerEvent();
    }
    if (renderRequest.load(kAcquire) == 1) {
      renderRequest.store(0, kRelease);
      const int c = requestClass.load(kAcquire);
      side.packedValid = false;
      const auto started = std::chrono::steady_clock::now();
      RenderLayer(c);
      if (empty.load(kAcquire) == 0) {
        const int w = int(bufferWidth), h = int(bufferHeight);
        side.rowFlags.resize(size_t(h));
        side.spans.resize(2 * size_t(h));
        // Rows the render did not write to are all zero (the buffer was
        // before): only the written ones are read.
        const bool recorded = WrittenRows(layerBuffer, w, h, side.writtenRows);
        size_t rowsToRead = size_t(h);
        if (recorded) rowsToRead = size_t(std::count(side.writtenRows.begin(), side.writtenRows.end(), 1));
        const bool small = long(w) * long(rowsToRead) < kSerialPassPixels;
        if (FinishRenderedLayer(layerBuffer, w, h, style, c, small ? 1 : WorkerTeamSize(),
                                side.rowFlags.data(), side.spans.data(),
                                recorded ? side.writtenRows.data() : nullptr) == 1)
          empty.store(1, kRelease);
        side.flaggedBuffer = layerBuffer;
        // A layer that blends plainly and drew on at most half its buffer
        // waits for its turn packed, and the buffer is free at once.
        if (empty.load(kAcquire) == 0 && LayerBlendsPlainly(style, c) &&
            PackedLayerBytes(side.spans.data(), h) <= size_t(w) * size_t(h) * 2 &&
            PackLayer(layerBuffer, w, h, side.rowFlags.data(), side.spans.data(), side.packed)) {
          side.packedValid = true;
          side.cleanBuffer = layerBuffer;
        }
      }
      if (c >= 0 && c < kLayerClassCount)
        ClassRenderMs[c].store(
            float(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                            started)
                      .count()),
            std::memory_order_relaxed);
      done.store(1, kRelease);
      busy.store(0, kRelease);
      CountWorkerEvent();
    }
    if (acknowledge.load(kAcquire) == 1) acknowledge.store(0, kRelease);
    {
      // Sleeps until a request comes (SendWorkerRequest wakes it); the
      // timeout only guards against a word written without a wake-up.
      std::unique_lock<std::mutex> hold(side.lock);
      side.wake.wait_for(hold, std::chrono::milliseconds(50), [this] {
        return skipRequest.load(kAcquire) == 1 || renderRequest.load(kAcquire) == 1 ||
               acknowledge.load(kAcquire) == 1 || quitRequest.load(kAcquire) != 0;
      });
    }
    // A request that came in with the quit is served first.
    if (quitRequest.load(kAcquire) != 0 && skipRequest.load(kAcquire) == 0 &&
        renderRequest.load(kAcquire) == 0)
      break;
  }
  running.store(0, kRelease);
}

// ---- The pool -------------------------------------------------------------------

void SendWorkerRequest(RenderWorker* worker, uint32_t request) {
  if (!worker) return;
  const int kind = int(request & 0xFFFF);
  const int c = int(int16_t(request >> 16));
  switch (kind) {
    case kRequestSkip:
      worker->requestClass.store(c, kRelease);
      worker->skipRequest.store(1, kRelease);
      WakeWorker(worker);
      break;
    case kRequestRender:
      worker->requestClass.store(c, kRelease);
      worker->renderRequest.store(1, kRelease);
      WakeWorker(worker);
      break;
    case kRequestAcknowledge:
      // Nothing waits on it: the worker clears it when it next wakes.
      worker->acknowledge.store(1, kRelease);
      break;
    case kRequestReleaseBuffer:
      // The buffer is the worker's while it is busy: wait for it.
      while (worker->busy.load(kAcquire) != 0 && worker->running.load(kAcquire) != 0)
        WaitForWorkerEvent(WorkerEventCount(), 1);
      worker->bufferWidth = 0;
      worker->bufferHeight = 0;
      DeleteLayerBuffer(worker->layerBuffer);
      worker->layerBuffer = nullptr;
      ForgetLayerBufferRows(worker->index);
      break;
    case kRequestQuit:
      worker->quitRequest.store(1, kRelease);
      WakeWorker(worker);
      break;
    default:
      break;
  }
}

void StartRenderWorkers() {
  if (WorkersStarted) return;
  WorkersStarted = true;
  // The core renders preset previews through the workers from now on.
  RenderPresetMapSeam = RenderPresetMap;
  ReleasePresetMapSeam = ReleasePresetMap;
  for (int i = 0; i < kRenderWorkerCount; ++i) {
    RenderWorker* worker = new RenderWorker;
    worker->index = i;
    worker->viewMode = 1;
    worker->running.store(1, kRelease);
    RenderWorkers[i] = worker;
    // Detached: the workers live until the process ends.
    std::thread([worker, i] { worker->Run(i); }).detach();
  }
}

void StopRenderWorkers() {
  for (RenderWorker* worker : RenderWorkers)
    if (worker) SendWorkerRequest(worker, WorkerRequest(kRequestQuit, 0));
}

int WaitRenderWorkersEnded(int timeoutMs) {
  for (int waited = 0;; ++waited) {
    bool anyRunning = false;
    for (RenderWorker* worker : RenderWorkers)
      if (worker && worker->running.load(kAcquire)) anyRunning = true;
    if (!anyRunning) return 0;
    if (waited >= timeoutMs) return -1;
    SleepMilliseconds(1);
  }
}

void WaitForIdleRenderWorkers() {
  for (;;) {
    const uint64_t seen = WorkerEventCount();
    bool anyBusy = false;
    for (RenderWorker* worker : RenderWorkers)
      if (worker && worker->busy.load(kAcquire) && worker->running.load(kAcquire))
        anyBusy = true;
    if (!anyBusy) return;
    WaitForWorkerEvent(seen, 5);
  }
}
