// The render worker pool: one thread per worker for the whole run, each with
// its own record copy, map context, definition file and layer buffer. The
// scheduler and a worker exchange a few atomic words (no lock, no event):
// the scheduler writes busy, assignedClass and requestClass before the
// request word; the worker writes its result (`finished`) and the buffer
// before done, and done before clearing busy, so a pending result is never
// seen as idle.
#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/fault_injection.h"
#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/layer_compositor.h"
#include "render/pipeline/layer_finishing.h"
#include "render/pipeline/packed_layers.h"
#include "render/render.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"
#include "stylewriter/stylewriter.h"

#if TV_EDITION == 2
#include <omp.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#endif

RenderWorker* RenderWorkers[kMaxRenderWorkers] = {};
int RenderWorkerSlots = kRenderWorkerCount;

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
bool WorkersStarted = false;
// A worker's stack: Mapnik's parsers and renderers recurse, but nowhere near
// this; the system's default (the stack limit, often 8 MB or unlimited) is
// reserved address space that a process under a limit needs elsewhere.
constexpr size_t kWorkerStackBytes = size_t(8) << 20;

// Finished requests, counted for the scheduler's waits.
std::atomic<uint64_t> WorkerEvents{0};
std::mutex EventLock;
std::condition_variable EventWake;

void CountWorkerEvent() {
  WorkerEvents.fetch_add(1, std::memory_order_acq_rel);
  { std::lock_guard<std::mutex> hold(EventLock); }
  EventWake.notify_all();
}

void WakeWorker(RenderWorker* worker) {
  { std::lock_guard<std::mutex> hold(worker->wakeLock); }
  worker->wake.notify_one();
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

// Mapnik's renderer, running short of memory halfway through a class, can
// free what it never had (the process then ends in a heap-corruption
// abort). Under an address-space limit a class therefore starts only while
// the limit leaves room for what drawing it may take: otherwise it fails
// cleanly, as out of memory, before the library draws. Without a limit the
// probe always succeeds.
//
// What drawing a class takes beside its layer buffer, measured class by
// class at 8704 x 8704 pixels (an 8192-pixel export piece with its margin)
// and at 2048 and 4096 over Liechtenstein with every style group on: at
// most 6 MB for the features, the rasterizer and the labels, whatever the
// size (the library draws straight into the buffer), and 72 MB for the
// first class a thread draws, which starts its malloc heap (64 MB
// reserved). A style that draws into an image of its own takes that image
// more (map_working_images); the written definitions have none.
constexpr size_t kClassDrawingBytes = size_t(96) << 20;
bool RoomForClassRender(size_t workingImageBytes) {
  const size_t bytes = workingImageBytes + kClassDrawingBytes;
  void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) {
    std::fprintf(stderr, "render: no room left to draw a class (%zu MB)\n", bytes >> 20);
    return false;
  }
  munmap(probe, bytes);
  return true;
}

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

namespace {
std::atomic<float> ClassRenderMs[kLayerClassCount];
}

float LastClassRenderMs(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0.0f;
  return ClassRenderMs[layerClass].load(std::memory_order_relaxed);
}

FinishedClass FinishedClass::Take() {
  FinishedClass out;
  out.failure = failure;
  out.empty = empty;
  out.isPacked = isPacked;
  if (isPacked) std::swap(out.packed, packed);
  isPacked = false;
  return out;
}

void ReleasePackedLayers() {
  for (RenderWorker* worker : RenderWorkers)
    if (worker) worker->finished = FinishedClass{};
  TrimPackedPool();
}

namespace {
// The label space of the scheduled render (see StartRenderLabels), and the
// label classes that have placed their labels in it.
LabelSpace RenderLabels;
std::atomic<int> RenderLabelsOn{0};
std::atomic<int> LabelsPlaced[kLayerClassCount];

// Marks the class's labels placed (once per render) and wakes the
// scheduler, which may now hand out the next label class.
void MarkLabelsPlaced(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return;
  if (!LayerClassPlacesLabels(layerClass) || RenderLabelsOn.load(kAcquire) == 0) return;
  // Only the worker rendering the class marks it (after its render, and
  // again when it is done), so a plain load guards against the second mark.
  // The mark is published last: the next label class starts writing the
  // space as soon as it sees it, and the hook must not read it then.
  if (LabelsPlaced[layerClass].load(kAcquire) != 0) return;
  if (LabelClassPlacedHook) LabelClassPlacedHook(layerClass, RenderLabels);
  LabelsPlaced[layerClass].store(1, kRelease);
  CountWorkerEvent();
}
}  // namespace

void (*LabelClassPlacedHook)(int layerClass, LabelSpace& labels) = nullptr;

void StartRenderLabels(int on) {
  // Only while no worker renders: the scheduler calls it between renders.
  clear_label_space(RenderLabels);
  for (std::atomic<int>& placed : LabelsPlaced) placed.store(0, kRelease);
  RenderLabelsOn.store(on != 0 ? 1 : 0, kRelease);
}

int LabelClassPlaced(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0;
  return LabelsPlaced[layerClass].load(kAcquire);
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
// cores it may run on instead, at least one.
int WorkerTeamSize() {
#if TV_EDITION == 2
  const int renders = std::clamp(ConcurrentRenders.load(std::memory_order_relaxed), 1,
                                 kRenderWorkerCount);
  return std::max(1, UsableCoreCount() / renders);
#else
  return 1;
#endif
}
}  // namespace

namespace {
#if TV_EDITION == 2
// The OpenMP threads this thread's teams have now (at most). OpenMP keeps a
// thread's team threads for its later teams of the same size (or of one
// thread), ends those beyond a smaller team, starts the missing ones of a
// larger team, and ends the whole process when it cannot. So every team of
// more than one thread takes its size from GuardedTeamSize, which starts
// the missing threads itself, only as many as the system gives.
thread_local int TeamThreadsKept = 0;

void* ProbeThread(void*) { return nullptr; }

// The threads the user's process limit (RLIMIT_NPROC, which counts every
// process and thread of the user and binds no root) lets start now, beyond
// those running; INT_MAX when no such limit binds.
int ThreadsTheUserMayStart() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || geteuid() == 0)
    return INT_MAX;
  const uid_t user = getuid();
  long running = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
    FILE* status = std::fopen(path, "r");
    if (!status) continue;
    char line[160];
    long uid = -1, threads = 0;
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Uid:", 4) == 0) uid = std::atol(line + 4);
      if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atol(line + 8);
    }
    std::fclose(status);
    if (uid == long(user)) running += threads;
  }
  closedir(proc);
  const long left = long(std::min<rlim_t>(limit.rlim_cur, rlim_t(INT_MAX))) - running;
  return int(std::clamp<long>(left, 0, INT_MAX));
}

// Probes how many of `wanted` threads with stacks of `stackBytes` (0: the
// default) the system gives at once: none near the user's process limit.
// There a thread that ended counts against the limit a while longer (some
// milliseconds, on a busy machine far more), and the threads started after
// the probe could find the probe's own still taken; with room to spare they
// cannot.
int ThreadsTheSystemGives(int wanted, size_t stackBytes) {
  const int userLeft = ThreadsTheUserMayStart();
  if (wanted <= 0 || (userLeft != INT_MAX && userLeft < 2 * wanted + 128)) return 0;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  if (stackBytes) pthread_attr_setstacksize(&attributes, stackBytes);
  std::vector<pthread_t> probes;
  probes.reserve(size_t(wanted));
  for (int k = 0; k < wanted; ++k) {
    pthread_t thread;
    if (pthread_create(&thread, &attributes, ProbeThread, nullptr) != 0) break;
    probes.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
  for (pthread_t thread : probes) pthread_join(thread, nullptr);
  return int(probes.size());
}
#endif
}  // namespace

int GuardedTeamSize(int wanted) {
#if TV_EDITION == 2
  // A team of one starts no thread and keeps the others.
  if (wanted <= 1) return 1;
  if (wanted <= TeamThreadsKept + 1) {
    // The team ends the threads beyond it.
    TeamThreadsKept = wanted - 1;
    return wanted;
  }
  // Counted and started under the lock, so that no other start of ours
  // takes the threads between the count and the team (and the system
  // gives the stacks just freed to the team's threads). Default attributes,
  // as OpenMP starts its threads with.
  std::lock_guard<std::mutex> hold(ThreadStartLock);
  // Threads our lock does not hold back (oneTBB's, which start one another
  // now and then, and other programs of the user) may start between the
  // count and the team: a few of the threads the system gives are left to
  // them.
  constexpr int kLeftToOthers = 2;
  const int missing = wanted - 1 - TeamThreadsKept;
  const int given = ThreadsTheSystemGives(missing + kLeftToOthers, 0);
  const int team = TeamThreadsKept + 1 + std::clamp(given - kLeftToOthers, 0, missing);
  if (team > TeamThreadsKept + 1) {
    std::atomic<int> arrived{0};
#pragma omp parallel num_threads(team)
    arrived.fetch_add(1, std::memory_order_relaxed);
  }
  TeamThreadsKept = team - 1;
  if (team < wanted)
    std::fprintf(stderr, "render: %d threads instead of %d (the system gives no more)\n", team,
                 wanted);
  return team;
#else
  (void)wanted;
  return 1;
#endif
}

void StartParallelLoopThreads() {
#if TV_EDITION == 2
  static bool started = false;
  if (started) return;
  started = true;
  // oneTBB starts its threads when a loop first wants them, from its own
  // threads too, and ends the process when the system refuses one; the
  // compositor's first loop may come when a map's buffers have taken the
  // address space. So they are started here, as many as the system gives
  // now, and never more later.
  constexpr size_t kLoopStackBytes = size_t(2) << 20;
  // This thread's own OpenMP teams (the compositor's, the previews') are
  // sized from now on, never by the runtime's default of every core; first,
  // while no loop thread of oneTBB's starts beside them.
  omp_set_num_threads(GuardedTeamSize(UsableCoreCount()));
  std::unique_lock<std::mutex> hold(ThreadStartLock);
  const bool limited = UnderAddressSpaceLimit();
  if (limited)
    new tbb::global_control(tbb::global_control::thread_stack_size, kLoopStackBytes);
  const int wanted = std::max(1, tbb::info::default_concurrency());
  const int team = 1 + ThreadsTheSystemGives(wanted - 1, limited ? kLoopStackBytes : 0);
  // Kept for the whole run, as is the limit it sets.
  new tbb::global_control(tbb::global_control::max_allowed_parallelism, size_t(team));
  // One loop whose pieces wait until every thread has taken one, under the
  // lock, so that no other start of ours takes a slot one of them was
  // counted for (or until a long while has passed: a machine busy beyond
  // measure may leave some to later). A thread waiting in its piece cannot
  // take another, so the others must come.
  std::vector<std::atomic<bool>> seen(size_t(team) + 1);
  std::atomic<int> arrived{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  tbb::parallel_for(
      tbb::blocked_range<int>(0, 4 * team, 1),
      [&](const tbb::blocked_range<int>&) {
        const int slot = tbb::this_task_arena::current_thread_index();
        if (slot >= 0 && slot <= team && !seen[size_t(slot)].exchange(true))
          arrived.fetch_add(1, std::memory_order_acq_rel);
        while (arrived.load(std::memory_order_acquire) < team &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
      },
      tbb::simple_partitioner());
  if (team < wanted || arrived.load() < team)
    std::fprintf(stderr, "render: %d of %d loop threads started (the system gives no more)\n",
                 arrived.load(), wanted);
#endif
}

namespace {
#if TV_EDITION == 2
// The limit of the loops of the renders from now on (null: only the
// start-up one), and the cores it was made for.
tbb::global_control* RenderLoopLimit = nullptr;
int RenderLoopCores = 0;
#endif
}  // namespace

void FitParallelLoopsToCores(int cores) {
#if TV_EDITION == 2
  // oneTBB sizes its pool once, to the cores of the process at its start;
  // a process whose cores were narrowed since (taskset -p, a container's
  // CPU set) would run more loop threads than it has cores. The tighter of
  // this limit and the start-up one holds.
  cores = std::max(1, cores);
  if (cores == RenderLoopCores) return;
  delete RenderLoopLimit;
  RenderLoopLimit =
      new tbb::global_control(tbb::global_control::max_allowed_parallelism, size_t(cores));
  RenderLoopCores = cores;
#else
  (void)cores;
#endif
}

void SetConcurrentRenders(int renders) {
  ConcurrentRenders.store(renders, std::memory_order_relaxed);
}

uint32_t RenderWorker::LayerColor(int layerClass) const {
  return LayerClassColorOf(style, layerClass);
}

void RenderWorker::CollectRegions(int layerClass) {
  CollectWindowRegions(style, regionsOfMap, layerClass, regionFlags);
}

int RenderWorker::AllRegionsFound() const {
  for (int k = 0; k < kRegionCount; ++k)
    if (!regionFlags[k]) return 0;
  return 1;
}

bool WorkerAnswersEmpty(const MapStyleRecord& s, int c) {
  const LayerSource source = LayerSourceOf(s, c);
  return source != LayerSource::Worker && source != LayerSource::WaterClosing;
}

int RenderWorker::RenderLayer(int c) {
  finished.empty = true;
  CollectRegions(c);
  bool anyRegion = false;
  for (int k = 0; k < kRegionCount; ++k) {
    regionFlags[k] = regionFlags[k] && RegionInstalled[k];
    anyRegion = anyRegion || regionFlags[k];
  }
  if (!anyRegion) return 0;
  const int w = style.imageWidth, h = style.imageHeight;
  // A buffer of another size than the record's is never written past its
  // end. The scheduler hands out no class without a buffer of the size, so
  // this is a failure of the render, never an empty class.
  if (w <= 0 || h <= 0 || !layerBuffer.Fits(w, h)) return -kRenderNoMemory;
  if (WorkerAnswersEmpty(style, c)) return 0;
  // Without a data folder every class is empty (the writer refuses too).
  if (databaseFolder.empty()) return 0;
  // The text is only written to the worker's file when the map must be
  // loaded from it: most renders find it unchanged.
  if (BuildMapDefinition(c) != 1) return 0;
  if (FaultDue(FaultPoint::ClassRender, c)) return -kRenderClassFailed;
  // A worker without its private folder cannot write the definition to
  // load: the class fails, rather than passing for one without features.
  // The folder is asked for again, as the temporary folder may be mended.
  if (mapPath.empty()) {
    tempFolder = DefinitionsFolder();
    if (!tempFolder.empty()) mapPath = tempFolder + mapFileName;
    if (mapPath.empty()) {
      std::fprintf(stderr, "render worker %d: no private folder for the map definitions\n", index);
      return -kRenderClassFailed;
    }
  }
  finished.empty = false;
  // The definition is in writerScratch.
  KeptMap& kept = KeptMapOf(c);
  std::lock_guard<std::mutex> hold(kept.lock);
  // A data file changed under the same name (a data update) loads it again.
  if (!kept.loaded || kept.width != w || kept.height != h || kept.text != writerScratch ||
      map_sources_changed(kept.context)) {
    // A definition that cannot be written cannot be drawn: the class fails,
    // with the render, rather than passing for a class without features.
    const int loaded =
        SaveMapDefinition(mapPath.c_str()) ? load_map(kept.context, mapPath.c_str(), w, h) : -1;
    kept.loaded = loaded == 0;
    kept.width = w;
    kept.height = h;
    // A failed load is tried again next time, as the file (or the memory)
    // may have changed; the class cannot be drawn now, which fails the
    // render: an empty layer would pass for a class without features.
    kept.text.clear();
    if (!kept.loaded) {
      finished.empty = true;
      return loaded == -2 ? -kRenderNoMemory : -kRenderClassFailed;
    }
    kept.text = writerScratch;
  }
  if (!RoomForClassRender(size_t(map_working_images(kept.context)) * size_t(w) * size_t(h) * 4)) {
    finished.empty = true;
    return -kRenderNoMemory;
  }
  // Only the rows the last layer left non-zero need clearing; a buffer
  // whose rows are not known is cleared whole by the library.
  const bool alreadyClear = layerBuffer.BeginDrawing();
  const bool sharesLabels = LayerClassPlacesLabels(c) && RenderLabelsOn.load(kAcquire) != 0;
  // The library names the parts of the rows it can have drawn in; the
  // finishing sweep reads only those.
  drewOneColour = false;
  const long result = render_premultiplied(
      kept.context, style.areaWest, style.areaNorth, style.areaEast, style.areaSouth,
      layerBuffer.pixels, w, h, &renderedExtent[0], &renderedExtent[1], &renderedExtent[2],
      &renderedExtent[3], style.projection, alreadyClear ? 1 : 0,
      sharesLabels ? &RenderLabels : nullptr, layerBuffer.spans.data(), &oneColour);
  // The next label class need not wait for this one's finishing.
  if (sharesLabels) MarkLabelsPlaced(c);
  if (result == 1) {
    // The buffer is still all zero; the finishing paints the colour.
    drewOneColour = true;
    return 0;
  }
  if (result == 0) return 0;
  finished.empty = true;
  return result == -2 ? -kRenderNoMemory : -kRenderClassFailed;
}

namespace {
// Renders and finishes one class of the worker: 0, or the RenderFailure
// that kept it from being drawn (it is then empty). Nothing thrown leaves the
// worker's thread: memory that cannot be had in the library, the writer or
// the finishing fails the class, and with it the render.
int RenderAndFinishClass(RenderWorker& worker, int c) {
  int failure = kRenderNoMemory;
  try {
    const int rendered = worker.RenderLayer(c);
    if (rendered < 0) {
      worker.finished.empty = true;
      return -rendered;
    }
    if (worker.finished.empty) return kRenderComplete;
    LayerBuffer& buffer = worker.layerBuffer;
    const int w = buffer.width, h = buffer.height;
    if (worker.drewOneColour && LayerBlendsFromOneColour(worker.style, c)) {
      // The colour alone waits for the class's turn; the buffer, which
      // the library left all zero, is free for the next class at once.
      uint32_t colour = 0;
      if (FinishOneColour(worker.oneColour, worker.style, c, &colour) == 1) {
        worker.finished.empty = true;
      } else {
        PackOneColourLayer(w, h, colour, worker.finished.packed);
        worker.finished.isPacked = true;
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
    if (drewNothing == 1) worker.finished.empty = true;
    buffer.DrewRows();
    // The sports symbols follow the class's blend: they are prepared here,
    // beside the other classes, and only painted by the compositor.
    if (c == 68 && !worker.finished.empty && worker.preparesPitches)
      KeepPreparedPitchOverlays(PreparePitchOverlays(worker.pitchView));
    // A layer that blends plainly and drew on at most half its buffer
    // waits for its turn packed, and the buffer is free at once.
    if (!worker.finished.empty && LayerBlendsPlainly(worker.style, c) &&
        PackedLayerBytes(buffer.spans.data(), h) <= size_t(w) * size_t(h) * 2 &&
        PackLayer(buffer.pixels, w, h, buffer.rows.data(), buffer.spans.data(), worker.finished.packed)) {
      worker.finished.isPacked = true;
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
  worker.finished.empty = true;
  worker.finished.isPacked = false;
  worker.layerBuffer.Forget();
  return failure;
}
}  // namespace

void RenderWorker::Run(int workerIndex) {
  // The request and status words and the index were set before the thread
  // started, so a request sent at once is not lost (and the index, which the
  // main thread reads, is never written again here).
  tempFolder = DefinitionsFolder();
  char name[32];
  std::snprintf(name, sizeof name, "osmdef_%d.xml", workerIndex);
  mapFileName = name;
  if (!tempFolder.empty()) mapPath = tempFolder + mapFileName;
  programFolder = ProgramFolder();
  // Start-up has already refused to run without the data-folder key; should
  // it vanish later, this worker answers every class as empty instead of
  // ending the process.
  if (ReadWorkerDatabaseFolder(*this) != 0) databaseFolder.clear();

#if TV_EDITION == 2
  // The worker's teams are sized by GuardedTeamSize; any other team of this
  // thread is of one thread.
  omp_set_num_threads(1);
#endif
  for (;;) {
    if (skipRequest.load(kAcquire) == 1) {
      skipRequest.store(0, kRelease);
      finished.failure = kRenderComplete;
      finished.empty = true;
      finished.isPacked = false;
      done.store(1, kRelease);
      busy.store(0, kRelease);
      CountWorkerEvent();
    }
    if (renderRequest.load(kAcquire) == 1) {
      renderRequest.store(0, kRelease);
      const int c = requestClass.load(kAcquire);
      finished.isPacked = false;
      const auto started = std::chrono::steady_clock::now();
      const int failure = RenderAndFinishClass(*this, c);
      // A label class that placed nothing (empty, or failed) still passes
      // the turn on.
      MarkLabelsPlaced(c);
      finished.failure = failure;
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
      // Sleeps until a request comes (SendWorkerRequest wakes it under the
      // lock, so none is missed); the timeout only picks up the
      // acknowledgement, which nothing waits for. Long, as fifteen workers
      // waking often would take turns with the renders on one or two cores.
      std::unique_lock<std::mutex> hold(wakeLock);
      wake.wait_for(hold, std::chrono::seconds(1), [this] {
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
      worker->layerBuffer.Free();
      break;
    case kRequestQuit:
      worker->quitRequest.store(1, kRelease);
      WakeWorker(worker);
      break;
    default:
      break;
  }
}

namespace {
void* WorkerThreadMain(void* argument) {
  RenderWorker* worker = static_cast<RenderWorker*>(argument);
  worker->Run(worker->index);
  return nullptr;
}

// A detached thread running the worker's loop: the workers live until the
// process ends. False when the system gives no thread (no memory for its
// stack, or the process's thread limit).
bool StartWorkerThread(RenderWorker* worker) {
  if (FaultDue(FaultPoint::WorkerStart)) return false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  pthread_t thread;
  std::unique_lock<std::mutex> hold(ThreadStartLock);
  const int error = pthread_create(&thread, &attributes, WorkerThreadMain, worker);
  hold.unlock();
  pthread_attr_destroy(&attributes);
  if (error != 0)
    std::fprintf(stderr, "render worker %d: no thread: %s\n", worker->index,
                 std::strerror(error));
  return error == 0;
}
}  // namespace

namespace {
// At the end of the process (exit, or the return from main) no worker may
// still be drawing: what the end tears down (the map library's registries,
// the scheduler's wake-ups) would go from under it, and the end would hang
// or crash. The program's own ways out stop the workers first;
// this is for every other. A worker ends after the class it draws.
void EndWorkersAtExit() {
  StopRenderWorkers();
  if (WaitRenderWorkersEnded(60000) == 0) return;
  std::fprintf(stderr, "render: a worker did not stop; the process ends without tearing down\n");
  std::fflush(nullptr);
  _exit(EXIT_FAILURE);
}
}  // namespace

int StartRenderWorkers() {
  if (!WorkersStarted) {
    WorkersStarted = true;
    // Registered after the statics the workers use were made, so it runs
    // before they are torn down.
    std::atexit(EndWorkersAtExit);
    // The core renders preset previews through the workers from now on.
    RenderPresetMapSeam = RenderPresetMap;
    ReleasePresetMapSeam = ReleasePresetMap;
  }
  // Slots whose thread could not be started before are tried again: the
  // scheduler calls this before a render finds no worker.
  int running = 0;
  for (int i = 0; i < kRenderWorkerCount; ++i) {
    if (RenderWorkers[i]) {
      ++running;
      continue;
    }
    RenderWorker* worker = new (std::nothrow) RenderWorker;
    if (!worker) continue;
    worker->index = i;
    worker->viewMode = 1;
    worker->running.store(1, kRelease);
    RenderWorkers[i] = worker;  // before the thread, which looks itself up
    if (!StartWorkerThread(worker)) {
      RenderWorkers[i] = nullptr;
      delete worker;
      continue;
    }
    ++running;
  }
  return running > 0 ? 0 : -1;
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
