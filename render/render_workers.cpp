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
#include "render/layer_compositor.h"
#include "render/render.h"
#include "stylewriter/render_worker_fields.h"
#include "stylewriter/stylewriter.h"

#if TV_EDITION == 2
#include <omp.h>
#define TV_OMP_STATIC_FOR _Pragma("omp parallel for schedule(static) num_threads(team)")
#define TV_OMP_PRAGMA(text) _Pragma(#text)
#define TV_OMP_STATIC_FOR_REDUCE_OR(v) \
  TV_OMP_PRAGMA(omp parallel for schedule(static) num_threads(team) reduction(| : v))
#else
#define TV_OMP_STATIC_FOR
#define TV_OMP_STATIC_FOR_REDUCE_OR(v)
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
  if (workerIndex >= 0 && workerIndex < kMaxRenderWorkers)
    Sides[workerIndex].flaggedBuffer = nullptr;
}

const uint8_t* FinishedLayerRows(int workerIndex) {
  if (workerIndex < 0 || workerIndex >= kMaxRenderWorkers) return nullptr;
  const std::vector<uint8_t>& flags = Sides[workerIndex].rowFlags;
  return flags.empty() ? nullptr : flags.data();
}

// ---- Post-processing ------------------------------------------------------------

bool IsTintedLayerClass(int c) {
  return (c >= 3 && c <= 67) || c == 69 || (c >= 71 && c <= 78) || c == 81 ||
         (c >= 85 && c <= 90) || c == 117;
}

void BuildAlphaLiftTable(uint8_t table[256]) {
  // 1.328125 is 85/64, so the single-precision product is exact before the
  // truncation: 191 gives 253.
  for (int i = 0; i < 256; ++i) table[i] = i < 192 ? uint8_t(float(i) * 1.328125f) : 255;
}

int LayerIsTransparent(const uint8_t* pixels, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i)
    if (pixels[i * 4 + 3] != 0) return 0;
  return 1;
}

namespace {
// Mapnik's demultiply (agg's pixfmt_rgba32_pre): alpha 0 makes the pixel
// all zero, alpha 255 leaves it, else each colour byte c becomes
// min(255, c * 255 / a) in integers. The division is a multiplication by
// 255 * 2^24 / a rounded up: its error stays below c / 2^24, less than the
// distance 1/a from any quotient to the next integer, so the floor is exact.
struct DemultiplyFactors {
  uint32_t of[256] = {};
  DemultiplyFactors() {
    for (uint64_t a = 1; a < 256; ++a) of[a] = uint32_t((255ull * (1ull << 24) + a - 1) / a);
  }
};
const DemultiplyFactors Demultiply;

inline uint8_t DemultipliedByte(uint32_t c, uint32_t factor) {
  const uint32_t v = uint32_t((uint64_t(c) * factor) >> 24);
  return uint8_t(v > 255 ? 255 : v);
}
}  // namespace

void PostProcessLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                      int layerClass, int threads) {
  if (!pixels || width <= 0 || height <= 0) return;
#if TV_EDITION == 2
  const int team = threads > 0 ? threads : omp_get_max_threads();
#endif
  const size_t rowBytes = size_t(width) * 4;
  if (layerClass == 118 && style.showTrees == 1) {
    const uint32_t tc = style.treeColor;
    const int channel[4] = {int((tc >> 16) & 0xFF), int((tc >> 8) & 0xFF), int(tc & 0xFF),
                            int(tc >> 24)};
    uint8_t ramp[4][256];
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 256; ++i) ramp[k][i] = uint8_t(i * channel[k] / 255);
    TV_OMP_STATIC_FOR
    for (int y = 0; y < height; ++y) {
      uint8_t* p = pixels + size_t(y) * rowBytes;
      for (int x = 0; x < width; ++x, p += 4) {
        if (!p[3]) continue;
        p[0] = ramp[0][p[0]];
        p[1] = ramp[1][p[1]];
        p[2] = ramp[2][p[2]];
        p[3] = ramp[3][p[3]];
      }
    }
  }
  if (IsTintedLayerClass(layerClass)) {
    const uint32_t colour = LayerClassColorOf(style, layerClass);
    const uint8_t r = uint8_t(colour >> 16), g = uint8_t(colour >> 8), b = uint8_t(colour);
    const int a = int(colour >> 24);
    TV_OMP_STATIC_FOR
    for (int y = 0; y < height; ++y) {
      uint8_t* p = pixels + size_t(y) * rowBytes;
      for (int x = 0; x < width; ++x, p += 4) {
        // The definition draws the class as a mask: red or green is coverage.
        const int m = std::max(p[0], p[1]);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = uint8_t(a * m / 255);
      }
    }
  }
  uint8_t lift[256];
  BuildAlphaLiftTable(lift);
  TV_OMP_STATIC_FOR
  for (int y = 0; y < height; ++y) {
    uint8_t* p = pixels + size_t(y) * rowBytes;
    for (int x = 0; x < width; ++x, p += 4) p[3] = lift[p[3]];
  }
}

void PostProcessPremultipliedLayer(uint8_t* pixels, int width, int height,
                                   const MapStyleRecord& style, int layerClass, int threads) {
  if (!pixels || width <= 0 || height <= 0) return;
#if TV_EDITION == 2
  const int team = long(width) * height < kSerialPassPixels ? 1
                   : threads > 0                             ? threads
                                                             : omp_get_max_threads();
#endif
  const bool ramp = layerClass == 118 && style.showTrees == 1;
  const bool tint = IsTintedLayerClass(layerClass);
  uint8_t rampTable[4][256];
  if (ramp) {
    const uint32_t tc = style.treeColor;
    const int channel[4] = {int((tc >> 16) & 0xFF), int((tc >> 8) & 0xFF), int(tc & 0xFF),
                            int(tc >> 24)};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 256; ++i) rampTable[k][i] = uint8_t(i * channel[k] / 255);
  }
  const uint32_t colour = LayerClassColorOf(style, layerClass);
  const uint8_t r = uint8_t(colour >> 16), g = uint8_t(colour >> 8), b = uint8_t(colour);
  const int tintA = int(colour >> 24);
  uint8_t lift[256];
  BuildAlphaLiftTable(lift);
  const uint32_t* factor = Demultiply.of;
  const size_t rowBytes = size_t(width) * 4;
  // Each pixel goes through the demultiply and then the steps of
  // PostProcessLayer in its order: one pass, the same bytes.
  TV_OMP_STATIC_FOR
  for (int y = 0; y < height; ++y) {
    uint8_t* p = pixels + size_t(y) * rowBytes;
    for (int x = 0; x < width; ++x, p += 4) {
      const uint32_t a = p[3];
      if (a == 0) {
        p[0] = p[1] = p[2] = 0;
      } else if (a < 255) {
        p[0] = DemultipliedByte(p[0], factor[a]);
        p[1] = DemultipliedByte(p[1], factor[a]);
        p[2] = DemultipliedByte(p[2], factor[a]);
      }
      if (ramp && a != 0) {
        p[0] = rampTable[0][p[0]];
        p[1] = rampTable[1][p[1]];
        p[2] = rampTable[2][p[2]];
        p[3] = rampTable[3][p[3]];
      }
      if (tint) {
        const int m = std::max(p[0], p[1]);
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = uint8_t(tintA * m / 255);
      }
      p[3] = lift[p[3]];
    }
  }
}

namespace {
// Whether the eight pixels from p on are all zero bytes.
inline bool EightZero(const uint8_t* p) {
  uint64_t w[4];
  std::memcpy(w, p, 32);
  return (w[0] | w[1] | w[2] | w[3]) == 0;
}
inline bool PixelZero(const uint8_t* p) {
  uint32_t px;
  std::memcpy(&px, p, 4);
  return px == 0;
}

// The part [*first, *end) of a row from its first to its last pixel with a
// non-zero byte; false for a row of zero bytes. Read from both ends, eight
// pixels at a time: a row with pixels near its ends is decided after a few
// reads, and only rows that are empty, or nearly so, are read whole.
bool PixelSpan(const uint8_t* row, int width, int* first, int* end) {
  int x = 0;
  while (x + 8 <= width && EightZero(row + size_t(x) * 4)) x += 8;
  while (x < width && PixelZero(row + size_t(x) * 4)) ++x;
  if (x == width) return false;
  int e = width;
  while (e - 8 > x && EightZero(row + size_t(e - 8) * 4)) e -= 8;
  while (e > x && PixelZero(row + size_t(e - 1) * 4)) --e;
  *first = x;
  *end = e;
  return true;
}
}  // namespace

int FinishRenderedLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                        int layerClass, int threads, uint8_t* rowFlags) {
  if (!pixels || width <= 0 || height <= 0) return 1;
#if TV_EDITION == 2
  const int team = threads > 0 ? threads : omp_get_max_threads();
#endif
  const bool ramp = layerClass == 118 && style.showTrees == 1;
  const bool tint = IsTintedLayerClass(layerClass);
  uint8_t lift[256];
  BuildAlphaLiftTable(lift);
  // The ramp tables with the lift folded into the alpha one; the tint's
  // alpha (class alpha times coverage) likewise.
  uint8_t rampTable[4][256];
  if (ramp) {
    const uint32_t tc = style.treeColor;
    const int channel[4] = {int((tc >> 16) & 0xFF), int((tc >> 8) & 0xFF), int(tc & 0xFF),
                            int(tc >> 24)};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 256; ++i) rampTable[k][i] = uint8_t(i * channel[k] / 255);
    for (int i = 0; i < 256; ++i) rampTable[3][i] = lift[rampTable[3][i]];
  }
  uint8_t tintAlpha[256];
  uint32_t tintColour = 0;
  if (tint) {
    const uint32_t colour = LayerClassColorOf(style, layerClass);
    const int a = int(colour >> 24);
    for (int m = 0; m < 256; ++m) tintAlpha[m] = lift[a * m / 255];
    // R, G, B bytes in memory order, alpha added per pixel.
    tintColour = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
  }
  const uint32_t* factor = Demultiply.of;
  const size_t rowBytes = size_t(width) * 4;
  int anyAlpha = 0;
  TV_OMP_STATIC_FOR_REDUCE_OR(anyAlpha)
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels + size_t(y) * rowBytes;
    int first = 0, end = 0;
    if (!PixelSpan(row, width, &first, &end)) {
      rowFlags[y] = 0;
      continue;
    }
    // Demultiplied, a pixel is non-zero exactly where its alpha is: the
    // drawn part is from the first to the last pixel with alpha. Colour
    // bytes beside it (alpha 0) become zero, as the demultiply makes them.
    int from = first, to = end;
    while (from < to && row[size_t(from) * 4 + 3] == 0) ++from;
    while (to > from && row[size_t(to - 1) * 4 + 3] == 0) --to;
    std::memset(row + size_t(first) * 4, 0, size_t(from - first) * 4);
    std::memset(row + size_t(to) * 4, 0, size_t(end - to) * 4);
    if (from == to) {
      rowFlags[y] = 0;
      continue;
    }
    // Outside the drawn part every byte is zero: nothing there to ramp or
    // lift, and a tint would only colour transparent pixels.
    uint8_t* p = row + size_t(from) * 4;
    if (tint) {
      for (int x = from; x < to; ++x, p += 4) {
        // The definition draws the class as a mask: red or green is
        // coverage (the larger of the two demultiplied).
        const uint32_t a = p[3];
        uint32_t m = std::max(p[0], p[1]);
        if (a == 0) m = 0;
        else if (a < 255) m = DemultipliedByte(m, factor[a]);
        const uint32_t px = tintColour | (uint32_t(tintAlpha[m]) << 24);
        std::memcpy(p, &px, 4);
      }
    } else if (ramp) {
      for (int x = from; x < to; ++x, p += 4) {
        const uint32_t a = p[3];
        if (a == 0) {
          std::memset(p, 0, 4);
          continue;
        }
        if (a < 255) {
          p[0] = DemultipliedByte(p[0], factor[a]);
          p[1] = DemultipliedByte(p[1], factor[a]);
          p[2] = DemultipliedByte(p[2], factor[a]);
        }
        p[0] = rampTable[0][p[0]];
        p[1] = rampTable[1][p[1]];
        p[2] = rampTable[2][p[2]];
        p[3] = rampTable[3][a];
      }
    } else {
      for (int x = from; x < to; ++x, p += 4) {
        const uint32_t a = p[3];
        if (a == 255) continue;  // lift[255] is 255, and nothing to demultiply
        if (a == 0) {
          std::memset(p, 0, 4);
          continue;
        }
        p[0] = DemultipliedByte(p[0], factor[a]);
        p[1] = DemultipliedByte(p[1], factor[a]);
        p[2] = DemultipliedByte(p[2], factor[a]);
        p[3] = lift[a];
      }
    }
    rowFlags[y] = 2;
    anyAlpha = 1;
  }
  return anyAlpha ? 0 : 1;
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
  const bool rowsKnown =
      side && side->flaggedBuffer == layerBuffer && side->rowFlags.size() == size_t(h);
  if (rowsKnown) {
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
      if (side->rowFlags[size_t(y)]) std::memset(layerBuffer + size_t(y) * rowBytes, 0, rowBytes);
  }
  const long result = render_premultiplied(
      kept.context, style.areaWest, style.areaNorth, style.areaEast, style.areaSouth, layerBuffer, w,
      h, &renderedExtent[0], &renderedExtent[1], &renderedExtent[2], &renderedExtent[3],
      style.projection, rowsKnown ? 1 : 0);
  // Whatever the render did, the flags no longer describe the buffer until
  // the finishing sweep has run over it.
  if (side) side->flaggedBuffer = nullptr;
  return result != 0 ? -1 : 0;
}

void RenderWorker::Run(int workerIndex) {
  // The request and status words were set before the thread started, so a
  // request sent at once is not lost.
  index = workerIndex;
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
      RenderLayer(c);
      if (empty.load(kAcquire) == 0) {
        side.rowFlags.resize(bufferHeight);
        const bool small = long(bufferWidth) * long(bufferHeight) < kSerialPassPixels;
        if (FinishRenderedLayer(layerBuffer, int(bufferWidth), int(bufferHeight), style, c,
                                small ? 1 : WorkerTeamSize(), side.rowFlags.data()) == 1)
          empty.store(1, kRelease);
        side.flaggedBuffer = layerBuffer;
      }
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
      std::free(worker->layerBuffer);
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
