// The render scheduler: hands the layer classes to idle render workers (at
// most eleven rendering at once) and composites the finished classes strictly
// in class order, putting in the layers built from raster data on the way.
// Runs on the main thread; talks to the workers only through their words.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#if TV_EDITION == 2
#include <omp.h>
#endif

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/look/pitch_overlay.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/packed_layers.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/row_loop.h"
#include "render/look/tile_databases.h"
#include "render/pipeline/worker_pool.h"
#include "stylewriter/stylewriter.h"

int NextLayerToStart = 0;
int RenderCancelRequested = 0;
int RenderCancelled = 0;
int SerialCompositing = 0;
double ScaleDenominator = 0.0;
double RenderedExtent[4] = {};
double RenderCompositeSeconds = 0.0;

// Set when the program is to end (by the toolkit's windows and the
// application); the scheduler stops at it.
std::atomic<int32_t> QuitRequested{0};
int RenderFailed = kRenderComplete;
int LabelClassesGoAhead = 1;

namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr int kEndClass = 123;
// A hand-out is allowed while at most this many classes are rendering.
constexpr int kMaxBusyAtHandOut = 10;
// The busy count of this render's hand-outs: also no more classes render
// at once than the process has cores to run on (its affinity, not the cores
// online), so that on one or two cores eleven renders do not take turns on
// them and their caches. On one core it is 0: a class goes out only once
// the last one is composited, in every edition.
int BusyLimit = kMaxBusyAtHandOut;

int BusyLimitForCores(int cores) { return std::clamp(cores - 1, 0, kMaxBusyAtHandOut); }

int SlotCount() { return std::clamp(RenderWorkerSlots, 1, kRenderWorkerCount); }

bool DuringPieceExport() { return MapStyle.mapMode != 0 && ExportRunning == 1; }

// A worker as its words say: idle (no class), holding a class (handed out,
// or finished and not yet composited), with a finished class to be taken.
bool Idle(const RenderWorker& w) { return !w.busy.load(kAcquire) && !w.done.load(kAcquire); }
bool HoldsClass(const RenderWorker& w) { return !Idle(w) && !w.composited.load(kAcquire); }
bool HasFinished(const RenderWorker& w) {
  return !w.busy.load(kAcquire) && w.done.load(kAcquire) == 1 && !w.composited.load(kAcquire);
}
bool Busy(const RenderWorker& w) { return w.busy.load(kAcquire); }
// In its loop and not asked to leave it: a worker that has left its loop
// would never answer.
bool Answers(const RenderWorker& w) {
  return w.running.load(kAcquire) && !w.quitRequest.load(kAcquire);
}

// How many of this render's workers `holds` is true of.
template <class Holds>
int CountWorkers(const Holds& holds) {
  int n = 0;
  for (int i = 0; i < SlotCount(); ++i)
    if (RenderWorkers[i] && holds(*RenderWorkers[i])) ++n;
  return n;
}

// Finished classes that wait for their turn off their workers, so that the
// workers go on rendering: an empty result needs nothing kept; a packed
// layer (see packed_layers.h) keeps only what it drew; any other keeps its
// buffer with its row flags (counted in the buffer budget).
struct ParkedLayer {
  int layerClass = 0;
  FinishedClass result;
  LayerBuffer buffer;
};
std::vector<ParkedLayer> Parked;
int ParkedBuffers() {
  int n = 0;
  for (const ParkedLayer& p : Parked)
    if (p.buffer.pixels) ++n;
  return n;
}

void DropParkedLayers() {
  for (ParkedLayer& p : Parked) KeepSpareLayerBuffer(std::move(p.buffer));
  Parked.clear();
}

// The class a worker holds (handed out or finished, not yet taken) or that
// waits parked, or 10,000 when none is held.
int LowestHeldClass() {
  int lowest = 10000;
  for (const ParkedLayer& p : Parked) lowest = std::min(lowest, p.layerClass);
  for (int i = 0; i < SlotCount(); ++i) {
    const RenderWorker* worker = RenderWorkers[i];
    if (worker && HoldsClass(*worker))
      lowest = std::min(lowest, int(worker->assignedClass.load(kAcquire)));
  }
  return lowest;
}

void ResetWorkerWords() {
  for (int i = 0; i < kMaxRenderWorkers; ++i) {
    ClearWorkerFlags(i);
    if (RenderWorkers[i]) RenderWorkers[i]->assignedClass.store(0, kRelease);
  }
}

// Layer buffers are made when a worker is first handed a class, and no more
// of them than fit the budget (but at least a few): a worker without one
// takes no class while the budget is spent. At 4096 x 4096 pixels a buffer
// holds 64 MB, and one for each of fifteen workers was most of a render's
// memory; an 8192-pixel export piece needs 340 MB a buffer.
constexpr size_t kLayerBufferBudget = size_t(288) << 20;
constexpr int kMinLayerBuffers = 4;
int LayerBufferLimit = kMaxRenderWorkers;

int LayerBufferCap(int w, int h) {
  const size_t bytes = size_t(w) * size_t(h) * 4;
  const size_t fit = bytes ? kLayerBufferBudget / bytes : size_t(kMaxRenderWorkers);
  return int(std::clamp<size_t>(fit, kMinLayerBuffers, kMaxRenderWorkers));
}

// The buffers mapped: the workers', the parked layers' and the spares.
int LiveLayerBuffers() {
  int n = ParkedBuffers() + SpareLayerBuffers();
  for (RenderWorker* worker : RenderWorkers)
    if (worker && worker->layerBuffer.pixels) ++n;
  return n;
}

// Packed layers may hold what the layer buffers leave of their budget, at
// least kPackedPoolKeep and at most this. At export piece sizes the
// buffers alone pass the budget: there the pool may hold a quarter of one
// buffer, so that the road names, which wait for their turn through the
// whole render, still wait packed and leave their buffer to the classes in
// turn (a layer is packed only when it takes at most half its buffer).
constexpr size_t kMostPackedBytes = size_t(48) << 20;
size_t PackedPoolLimitFor(size_t buffers, size_t bufferBytes) {
  const size_t least = std::max(kPackedPoolKeep, bufferBytes / 4);
  return std::clamp(buffers < kLayerBufferBudget ? kLayerBufferBudget - buffers : 0, least,
                    std::max(least, kMostPackedBytes));
}

// Gives every worker the record and the view of this render. Buffers of the
// image size are kept (up to the budget's number), others freed.
void PrepareWorkers(int w, int h, int cores, bool editor) {
  LayerBufferLimit = LayerBufferCap(w, h);
  BusyLimit = BusyLimitForCores(cores);
  const int renders = std::min({SlotCount(), LayerBufferLimit, BusyLimit + 1});
  const size_t bufferBytes = size_t(w) * size_t(h) * 4;
  SetPackedPoolLimit(PackedPoolLimitFor(size_t(renders) * bufferBytes, bufferBytes));
  SetConcurrentRenders(renders);
  // The map compositor paints the sports symbols the worker of their class
  // prepared; the editor's compositing prepares its own.
  const PitchView pitches = PitchViewOf(MapStyle, w, h);
  const bool preparesPitches = !editor && SerialCompositing == 0;
  int kept = 0;
  for (RenderWorker* worker : RenderWorkers) {
    if (!worker) continue;
    worker->style = MapStyle;
    worker->pitchView = pitches;
    worker->preparesPitches = preparesPitches;
    std::memcpy(worker->regionFlags, RegionsInView, sizeof worker->regionFlags);
    worker->regionsOfMap = RegionsOfMap;
    if (worker->layerBuffer.Fits(w, h) && kept < LayerBufferLimit) ++kept;
    else TakeWorkerBuffer(*worker).Free();
  }
  // Spares of the size stay mapped for the workers that have none.
  TrimSpareLayerBuffers(LayerBufferLimit - kept, w, h);
}

// The label classes handed out ahead of their turn hold at most this many
// buffers at once (the chain renders one at a time, and most wait packed).
constexpr int kMostAhead = 2;

// Whole buffers held by classes handed out ahead of their turn (above the
// lowest class not yet handed out): rendering, finished on their worker, or
// parked unpacked. They are composited only after every class below them,
// so they must always leave a buffer for the class whose turn it is.
int BuffersHeldAhead() {
  int n = 0;
  for (const ParkedLayer& p : Parked)
    if (p.buffer.pixels && p.layerClass > NextLayerToStart) ++n;
  return n + CountWorkers([](const RenderWorker& w) {
           return w.layerBuffer.pixels && HoldsClass(w) &&
                  w.assignedClass.load(kAcquire) > NextLayerToStart;
         });
}

// A buffer for a worker about to be handed a class: false when it has none
// and the budget allows no more. A worker is never handed a class without a
// buffer: its class would come out empty and the map would miss it. When
// the system gives no further buffer, the budget shrinks to the buffers
// there are (the render goes on with fewer classes at once, to the same
// map) while they are more than the classes handed out ahead can hold;
// with fewer the render fails.
bool EnsureLayerBuffer(RenderWorker* worker, int w, int h) {
  if (worker->layerBuffer.Fits(w, h)) return true;
  TakeWorkerBuffer(*worker).Free();
  // A spare (always of this render's size) is counted already.
  if (SpareLayerBuffers() == 0 && LiveLayerBuffers() >= LayerBufferLimit) return false;
  GiveWorkerBuffer(*worker, NewLayerBuffer(w, h));
  if (!worker->layerBuffer.pixels) {
    // Buffers all held by classes ahead would leave the class in turn none:
    // the render could only wait for ever.
    const int live = LiveLayerBuffers();
    if (live > kMostAhead && live > BuffersHeldAhead()) LayerBufferLimit = live;
    else if (RenderFailed == kRenderComplete) RenderFailed = kRenderNoMemory;
    return false;
  }
  return true;
}

// Classes given to a worker (or passed as not rendered by one) in this
// render; NextLayerToStart is the lowest class not yet given.
bool HandedOut[kEndClass] = {};

// Label classes handed to a worker in this render, whose labels the later
// label classes wait for.
bool LabelsAwaited[kEndClass] = {};

// A label class is handed out only when every label class before it in
// the placement order has been handed out and has placed its labels. So
// which labels are dropped does not depend on the number of workers or
// their timing. Any other class goes at any time.
bool LabelTurnHasCome(int c) {
  const int turn = LabelTurn(c);
  for (int k = 0; k < turn; ++k) {
    const int earlier = kLabelPlacementOrder[k];
    // A label class no worker renders in this view places nothing.
    if (LabelsAwaited[earlier] ? !LabelClassPlaced(earlier)
                               : !HandedOut[earlier] && WorkerRendersClass(MapStyle, earlier))
      return false;
  }
  return true;
}

// Moves NextLayerToStart past the classes given out and those no worker
// renders.
void AdvanceNextLayerToStart() {
  while (NextLayerToStart < kEndClass &&
         (HandedOut[NextLayerToStart] || !WorkerRendersClass(MapStyle, NextLayerToStart))) {
    HandedOut[NextLayerToStart] = true;
    ++NextLayerToStart;
  }
}

// The class to hand out next, kEndClass when none is left, or kNoClassNow
// when the next label class waits for the one before it: the next in
// class order, or the label class whose turn has come. (Handing the
// classes that were long in the last render out first gained nothing
// measurable: the classes in order keep every core busy until the end.)
constexpr int kNoClassNow = -1;
int NextClassToHandOut() {
  const MapStyleRecord& s = MapStyle;
  AdvanceNextLayerToStart();
  if (NextLayerToStart >= kEndClass) return kEndClass;
  // The label classes are composited last but place their labels in their
  // own order: the first one not handed out yet, when its turn has come,
  // goes ahead of class order (it waits for its turn to be composited).
  // While the class in turn does not wait for it, it goes only when it can
  // wait packed and the buffers it and those ahead hold leave one for the
  // class in turn, so that the chain runs beside the other classes instead
  // of after them (a label layer too large to pack waits in its whole
  // buffer). The buffer left must be one the system has given already:
  // until it refuses one, the budget does not say how many it will give,
  // and label classes holding every buffer there is would leave the class
  // in turn none (the worker being handed out to holds its buffer already).
  // When the class in turn is a label class waiting for it, it goes at
  // once: nothing else could.
  const bool inTurnWaits = !LabelTurnHasCome(NextLayerToStart);
  const int buffers = std::min(LayerBufferLimit, LiveLayerBuffers());
  for (int c : kLabelPlacementOrder) {
    if (HandedOut[c] || !WorkerRendersClass(s, c)) continue;
    if (c == NextLayerToStart || !LabelTurnHasCome(c)) break;
    if (inTurnWaits ||
        (LabelClassesGoAhead && BusyLimit > 0 && BuffersHeldAhead() + 1 < buffers &&
         LayerBlendsPlainly(s, c)))
      return c;
    break;
  }
  return inTurnWaits ? kNoClassNow : NextLayerToStart;
}

// Hands the next classes to idle workers.
void HandOutClasses() {
  const MapStyleRecord& s = MapStyle;
  // On one core a class is handed out once the last one is composited, as
  // with the base edition's single worker: overlapping them would only take
  // turns on the core, between two buffers instead of one warm one. A label
  // class that went ahead of class order and has finished waits for its
  // turn to be composited and holds nothing up.
  if (BusyLimit == 0 && (LowestHeldClass() < NextLayerToStart || CountWorkers(Busy) > 0)) return;
  int busyCount = CountWorkers(Busy);
  // Workers that hold a buffer first, so that the budget's buffers are used
  // before others wait for one; among them those whose buffer is clear, as
  // the worker clears the rest before it draws (several milliseconds for a
  // large class, which the chain of label classes would wait).
  // (An idle worker leaves its buffer alone; a busy one may be writing it.)
  auto rank = [](const RenderWorker* worker) {
    if (!worker->layerBuffer.pixels) return 2;
    return Idle(*worker) && worker->layerBuffer.IsClean() ? 0 : 1;
  };
  int order[kMaxRenderWorkers];
  int count = 0;
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < SlotCount(); ++i)
      if (RenderWorkers[i] && rank(RenderWorkers[i]) == pass) order[count++] = i;
  for (int k = 0; k < count; ++k) {
    RenderWorker* worker = RenderWorkers[order[k]];
    if (!worker || busyCount > BusyLimit || !Answers(*worker) || !Idle(*worker)) continue;
    if (NextLayerToStart < kEndClass && !EnsureLayerBuffer(worker, s.imageWidth, s.imageHeight)) {
      if (RenderFailed != kRenderComplete) return;
      continue;
    }
    const int c = NextClassToHandOut();
    if (c >= kEndClass || c == kNoClassNow) break;
    HandedOut[c] = true;
    LabelsAwaited[c] = LayerClassPlacesLabels(c);
    worker->busy.store(1, kRelease);
    ++busyCount;
    worker->assignedClass.store(int16_t(c), kRelease);
    const bool skip = LayerSkipFlag == 1 && c >= 6 && c <= 78;
    SendWorkerRequest(worker, WorkerRequest(skip ? kRequestSkip : kRequestRender, c));
    AdvanceNextLayerToStart();
    if (NextLayerToStart >= kEndClass) break;
  }
}

// Whether the class goes into this render (into the editor's store with
// `editor`): a worker's where it is visible, the relief and the water
// closing always, the picture background and the ocean where class 0 or 83
// is visible. The editor's preview is a window of the whole map: where it
// holds no installed region, the background and the ocean of the whole map
// still show in it.
bool ClassGoesIntoRender(const MapStyleRecord& s, int c, bool editor) {
  switch (LayerSourceOf(s, c)) {
    case LayerSource::HeightTint:
    case LayerSource::Hillshade:
      return true;
    case LayerSource::BackgroundMosaic:
    case LayerSource::OceanMosaic:
      return editor || IsLayerClassVisible(c, ScaleDenominator) == 1;
    default:
      return WorkerRendersClass(s, c);
  }
}

// Passes the classes that no worker renders and nothing else draws.
void AdvancePastUnrenderedClasses(bool editor) {
  while (NextLayerToComposite < NextLayerToStart) {
    const int c = NextLayerToComposite;
    if (c >= kEndClass || ClassGoesIntoRender(MapStyle, c, editor)) break;
    ++NextLayerToComposite;
  }
}

// The layer into the map, or into the editor's store; `spread` (may be
// null) is set when the compositor painted the layer's buffer beyond its
// flagged rows.
uint8_t CompositeOrStore(const FinishedLayer& finished, int workerIndex, bool editor,
                         uint8_t* spread = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  uint8_t result = 0;
  if (editor || SerialCompositing == 1) {
    StoreFinishedLayer(finished, workerIndex);
  } else {
    const CompositeOutcome outcome = CompositeFinishedLayer(finished, workerIndex);
    result = outcome.result;
    if (spread) *spread = outcome.spread;
  }
  RenderCompositeSeconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

// A worker's finished class as the compositor takes it: packed, or in the
// buffer with its row flags (rows where the worker found nothing drawn need
// no blending). A buffer the compositor painted beyond its flagged rows no
// longer matches them.
uint8_t CompositeFinishedClass(const FinishedClass& result, LayerBuffer& buffer, int workerIndex,
                               bool editor) {
  FinishedLayer finished;
  finished.packed = result.Packed();
  finished.pixels = finished.packed ? finished.packed->pixels : buffer.pixels;
  finished.rows = result.empty || finished.packed ? nullptr : buffer.FlaggedRows();
  finished.empty = result.empty;
  uint8_t spread = 0;
  const uint8_t composited = CompositeOrStore(finished, workerIndex, editor, &spread);
  if (spread) buffer.Forget();
  return composited;
}

// The ocean picture from its tile mosaic, or class 83 passed when there is
// none.
uint8_t CompositeOceanMosaic(bool editor) {
  const int w = MapStyle.imageWidth, h = MapStyle.imageHeight;
  uint8_t* image = static_cast<uint8_t*>(AllocateRasterLayerMemory(size_t(w) * size_t(h) * 4));
  uint8_t result = 0;
  const int built = image ? BuildOceanPicture(image, w, h) : -1;
  // Without the memory the map would pass for whole without its ocean: the
  // render fails (waiting for memory would last as long as the shortage).
  if (built < 0) RenderOutOfMemory = -1;
  else if (built == 1) result = CompositeOrStore(FinishedLayer{image}, -1, editor);
  else NextLayerToComposite = 84;
  std::free(image);
  return result;
}

// The layers built from raster data: background, ocean and reliefs.
uint8_t CompositeSpecialLayers(bool editor) {
  const int c = NextLayerToComposite;
  if (c >= kEndClass) return 0;
  switch (LayerSourceOf(MapStyle, c)) {
    case LayerSource::BackgroundMosaic:
    case LayerSource::HeightTint:
    case LayerSource::Hillshade:
      return CompositeOrStore(FinishedLayer{}, -1, editor);
    case LayerSource::OceanMosaic:
      return CompositeOceanMosaic(editor);
    default:
      return 0;
  }
}

// Takes the finished results that are not next in class order off their
// workers (an empty one always, a layer while the budget leaves room for
// the worker's next buffer), so that the workers can take further classes.
// A packed layer is taken off also when its turn is now: its worker keeps
// its buffer and renders the next class while this thread composites it
// (the single worker of the other editions would otherwise wait for every
// composite). Not on one core, where nothing goes out before the
// composite.
void ParkFinishedWorkers() {
  if (NextLayerToStart >= kEndClass) return;  // nothing left to hand out
  for (int i = 0; i < SlotCount(); ++i) {
    RenderWorker* worker = RenderWorkers[i];
    if (!worker || !HasFinished(*worker)) continue;
    const int c = worker->assignedClass.load(kAcquire);
    const FinishedClass& finished = worker->finished;
    if (finished.failure != kRenderComplete) continue;  // ends the render
    const bool handOver = BusyLimit > 0 && finished.Packed();
    if (c < NextLayerToComposite || (c == NextLayerToComposite && !handOver))
      continue;  // composited from its worker now
    ParkedLayer parked;
    parked.layerClass = c;
    // A packed layer leaves the worker its buffer, which the packing has
    // cleared; a layer in the buffer goes with it and its row flags.
    if (!finished.empty && !finished.isPacked) {
      if (LiveLayerBuffers() >= LayerBufferLimit && SpareLayerBuffers() == 0) continue;
      parked.buffer = TakeWorkerBuffer(*worker);
    }
    parked.result = worker->finished.Take();
    Parked.push_back(std::move(parked));
    // The result is taken: the worker is idle again.
    SendWorkerRequest(worker, WorkerRequest(kRequestAcknowledge, 0));
    worker->done.store(0, kRelease);
  }
}

// A parked layer whose turn has come; its buffer then goes to a worker
// without one, or is freed.
uint8_t CompositeParkedLayer(bool editor) {
  for (size_t k = 0; k < Parked.size(); ++k) {
    if (Parked[k].layerClass != NextLayerToComposite) continue;
    ParkedLayer parked = std::move(Parked[k]);
    Parked.erase(Parked.begin() + long(k));
    const uint8_t result = CompositeFinishedClass(parked.result, parked.buffer, -1, editor);
    for (int i = 0; i < SlotCount() && parked.buffer.pixels; ++i) {
      RenderWorker* worker = RenderWorkers[i];
      if (worker && !worker->layerBuffer.pixels && Idle(*worker))
        GiveWorkerBuffer(*worker, std::move(parked.buffer));
    }
    KeepSpareLayerBuffer(std::move(parked.buffer));
    return result;
  }
  return 0;
}

uint8_t CompositeFinishedWorkers(bool editor) {
  uint8_t result = CompositeParkedLayer(editor);
  for (int i = 0; i < SlotCount(); ++i) {
    RenderWorker* worker = RenderWorkers[i];
    if (!worker || worker->assignedClass.load(kAcquire) != NextLayerToComposite ||
        !HasFinished(*worker))
      continue;
    if (worker->finished.failure != kRenderComplete) continue;  // ends the render
    worker->composited.store(1, kRelease);
    SendWorkerRequest(worker, WorkerRequest(kRequestAcknowledge, 0));
    result |= CompositeFinishedClass(worker->finished, worker->layerBuffer, i, editor);
  }
  return result;
}

// The failure of a finished class that could not be drawn (the first one
// found), or kRenderComplete. Such a class ends the render: composited as
// empty it would leave a map without it that looks whole.
int FailedWorkerClass() {
  for (int i = 0; i < SlotCount(); ++i) {
    RenderWorker* worker = RenderWorkers[i];
    if (!worker || !HasFinished(*worker)) continue;
    const int failure = worker->finished.failure;
    if (failure != kRenderComplete) {
      std::fprintf(stderr, "render: class %d could not be drawn\n",
                   int(worker->assignedClass.load(kAcquire)));
      return failure;
    }
  }
  return kRenderComplete;
}

void ShowProgress(float percent, bool withText) {
  if (DuringPieceExport())
    UpdateExportProgressSeam(1, percent, withText ? "Kartenbereich berechnen..." : nullptr);
  else
    UpdateRenderProgressSeam(percent);
}

// Clears the map image the classes are composited into. It is cleared
// behind the first hand-out, so that the workers draw meanwhile: nothing is
// composited before it. A fresh image (the first render of its size) is
// touched here for the first time: its page faults go to all cores.
struct PendingClear {
  uint8_t* image = nullptr;
  size_t bytes = 0;
  void Now() {
    if (!image) return;
    constexpr size_t kPart = size_t(2) << 20;
    const size_t parts = (bytes + kPart - 1) / kPart;
    uint8_t* const start = image;
    const size_t total = bytes;
    RunRows(
        [start, total](int first, int end) {
          const size_t from = size_t(first) * kPart;
          const size_t to = std::min(total, size_t(end) * kPart);
          std::memset(start + from, 0, to - from);
        },
        int(parts));
    image = nullptr;
  }
};

uint8_t RunPasses(bool editor, PendingClear& clear) {
  uint8_t result = 0;
  int lastShown = -1;
  while (NextLayerToComposite < kEndClass) {
    const uint64_t seen = WorkerEventCount();
    const int startedBefore = NextLayerToStart, compositedBefore = NextLayerToComposite;
    if (PollRenderCancelSeam()) RenderCancelRequested = 1;
    if (RenderFailed == kRenderComplete) RenderFailed = FailedWorkerClass();
    if (RenderFailed != kRenderComplete) break;
    ParkFinishedWorkers();
    HandOutClasses();
    clear.Now();
    if (RenderFailed != kRenderComplete) break;
    AdvancePastUnrenderedClasses(editor);
    const int held = LowestHeldClass();
    if (held < NextLayerToComposite) NextLayerToComposite = held;
    result |= CompositeSpecialLayers(editor);
    result |= CompositeFinishedWorkers(editor);
    // What the compositor could not draw for want of memory ends the
    // render as a worker's failure does (RenderFailed is set after the loop).
    if (RenderOutOfMemory != 0) break;
    if (RenderCancelRequested == 0 && NextLayerToComposite != lastShown) {
      ShowProgress(float(NextLayerToComposite) * 100.0f / 123.0f, true);
      lastShown = NextLayerToComposite;
    }
    if (QuitRequested.load(kAcquire) == 1 || RenderCancelRequested != 0) break;
    // Nothing moved in this pass: sleep until a worker finishes something,
    // but look at the user interface at least every few milliseconds.
    if (NextLayerToStart == startedBefore && NextLayerToComposite == compositedBefore)
      WaitForWorkerEvent(seen, 4);
  }
  return result;
}

// Both schedulers: `editor` stores every class for the style editor instead
// of compositing it (the editor has swapped its preview in).
uint8_t Schedule(uint8_t resetAfter, const char16_t* title, bool editor) {
  MapStyleRecord& s = MapStyle;
  uint8_t result = 0;
  RenderFailed = kRenderComplete;
  if (!editor) LayerSkipFlag = 0;
  bool ownBackground = false;
  // A cancelled render can leave workers rendering its classes: their
  // buffers and words are theirs until they have finished.
  WaitForIdleRenderWorkers();
  ResetWorkerWords();
  DropParkedLayers();
  DropPreparedPitchOverlays();
  const int w = s.imageWidth, h = s.imageHeight;
  if (!editor) {
    BackgroundRgb = nullptr;
    if (s.backgroundMode != 0 && w > 0 && h > 0) {
      BackgroundRgb = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
      ownBackground = true;
      // The classes that mix with the saved background would blend
      // differently without it.
      if (!BackgroundRgb) RenderFailed = kRenderNoMemory;
    }
  }
  // Workers whose threads could not be started at start-up are tried again;
  // without any the render cannot be made.
  if (CountWorkers(Answers) == 0 && (StartRenderWorkers() != 0 || CountWorkers(Answers) == 0) &&
      RenderFailed == kRenderComplete)
    RenderFailed = kRenderNoWorkers;
  if (MapImage && RenderCancelled == 0 && w > 0 && h > 0) {
    PendingClear clear{MapImage, size_t(w) * size_t(h) * 4};
    WidenAreaToImage(s);
    MapRendered = 1;
    const bool ownProgress = !DuringPieceExport();
    if (ownProgress) OpenRenderProgressSeam(title);
    RenderCancelRequested = 0;
    RenderOutOfMemory = 0;
    RenderCompositeSeconds = 0.0;
    NextLayerToStart = 0;
    std::fill(std::begin(HandedOut), std::end(HandedOut), false);
    std::fill(std::begin(LabelsAwaited), std::end(LabelsAwaited), false);
    StartRenderLabels(1);
    NextLayerToComposite = 0;
    ScaleDenominator = getScaleDenominator(MainMapContext, s.areaWest, s.areaNorth, s.areaEast,
                                           s.areaSouth, w, h, s.projection);
    CollectAvailableLayerRegions(0);
    // Sized to the cores the process may use now, not the cores online.
    const int cores = UsableCoreCount();
    PrepareWorkers(w, h, cores, editor);
#if TV_EDITION == 2
    // The compositor's loops run in teams of this thread: no larger than
    // the threads the system gives.
    omp_set_num_threads(GuardedTeamSize(cores));
#endif
    FitParallelLoopsToCores(cores);

    if (RenderFailed == kRenderComplete) {
      // What the scheduler's own bookkeeping cannot allocate fails the render
      // as a worker's would.
      try {
        result = RunPasses(editor, clear);
      } catch (const std::bad_alloc&) {
        RenderFailed = kRenderNoMemory;
      }
    }
    // Not rendered (no workers, cancelled at once): the image is clear as
    // it would have been.
    clear.Now();
    if (RenderFailed == kRenderComplete && RenderOutOfMemory != 0) RenderFailed = kRenderNoMemory;

    // Never return with a worker still rendering a class of this render.
    WaitForIdleRenderWorkers();
    StartRenderLabels(0);
    DropParkedLayers();  // left by a cancel
    DropPreparedPitchOverlays();
    ReleasePackedLayers();
    // The workers' and the compositor's passing allocations leave free
    // memory in the heap: give it back, so that it does not add to the
    // next render's peak.
    malloc_trim(0);
    if (resetAfter || editor) {
      ResetWorkerWords();
      for (RenderWorker* worker : RenderWorkers)
        if (worker) SendWorkerRequest(worker, WorkerRequest(kRequestReleaseBuffer, 0));
      TrimSpareLayerBuffers(0, 0, 0);
      ReleasePackedPool(kPackedPoolKeep);
    }
    RenderCancelled = RenderCancelRequested;
    if (!ownProgress) {
      UpdateExportProgressSeam(1, 100.0f, nullptr);
    } else {
      UpdateRenderProgressSeam(100.0f);
      CloseRenderProgressSeam();
    }
    if (RenderFailed != kRenderComplete) {
      // A map with classes missing is not the map: callers neither show nor
      // save it as one (the export keeps its resume file).
      result = 0;
      if (!editor) std::memset(MapImage, 0, size_t(w) * size_t(h) * 4);
    }
  }
  if (RenderFailed != kRenderComplete) ShowMessageSeam(GetUiText(13), 10);
  if (resetAfter || editor) CloseTileDatabases();
  if (ownBackground) {
    std::free(BackgroundRgb);
    BackgroundRgb = nullptr;
  }
  return result;
}

}  // namespace

bool WorkerRendersClass(const MapStyleRecord& s, int c) {
  switch (LayerSourceOf(s, c)) {
    case LayerSource::Worker:
      return IsLayerClassVisible(c, ScaleDenominator) == 1;
    case LayerSource::WaterClosing:
      return true;
    default:
      return false;
  }
}

uint8_t RenderMap(uint8_t resetAfter, uint8_t previewMode, int previewNumber) {
  int titleId = 382;
  if (previewMode == 1) titleId = previewNumber == 0 ? 383 : previewNumber == 1 ? 384 : 385;
  return Schedule(resetAfter, GetUiText(titleId), false);
}

void RenderEditorPreview() {
  const int savedWidth = MapStyle.imageWidth, savedHeight = MapStyle.imageHeight;
  uint8_t* savedImage = MapImage;
  MapStyle.imageWidth = EditorPreviewWidth;
  MapStyle.imageHeight = EditorPreviewHeight;
  MapImage = EditorPreviewImage;
  SerialCompositing = 1;
  if (EditorPreviewImage && RenderCancelled == 0) Schedule(1, GetUiText(382), true);
  MapStyle.imageWidth = savedWidth;
  MapStyle.imageHeight = savedHeight;
  MapImage = savedImage;
  SerialCompositing = 0;
}
