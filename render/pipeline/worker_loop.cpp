// The render workers' threads: one per worker for the whole run, each with
// its own record copy, map context, definition file and layer buffer,
// serving its requests in a loop. The scheduler and a worker exchange a few
// atomic words (no lock): the scheduler writes busy, assignedClass and
// requestClass before the request word; the worker writes its result
// (`finished`) and the buffer before done, and done before clearing busy, so
// a pending result is never seen as idle. Condition variables only shorten
// the waits on both sides.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/pipeline/fault_injection.h"
#include "render/pipeline/invariants.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"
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
// A worker's stack: Mapnik's parsers and renderers recurse, but nowhere near
// this; the system's default (the stack limit, often 8 MB or unlimited) is
// reserved address space that a process under a limit needs elsewhere.
constexpr size_t kWorkerStackBytes = size_t(8) << 20;

// Finished requests, counted for the scheduler's waits.
std::atomic<uint64_t> WorkerEvents{0};
std::mutex EventLock;
std::condition_variable EventWake;

void WakeWorker(RenderWorker* worker) {
  { std::lock_guard<std::mutex> hold(worker->wakeLock); }
  worker->wake.notify_one();
}

// How long each class took its worker in its last render.
std::atomic<float> ClassRenderMs[kLayerClassCount];
}  // namespace

void CountWorkerEvent() {
  WorkerEvents.fetch_add(1, std::memory_order_acq_rel);
  { std::lock_guard<std::mutex> hold(EventLock); }
  EventWake.notify_all();
}

uint64_t WorkerEventCount() { return WorkerEvents.load(std::memory_order_acquire); }

void WaitForWorkerEvent(uint64_t seen, int timeoutMs) {
  std::unique_lock<std::mutex> hold(EventLock);
  EventWake.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                     [seen] { return WorkerEvents.load(std::memory_order_acquire) != seen; });
}

float LastClassRenderMs(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0.0f;
  return ClassRenderMs[layerClass].load(std::memory_order_relaxed);
}

void RenderWorker::Run(int workerIndex) {
  // The request and status words and the index were set before the thread
  // started, so a request sent at once is not lost (and the index, which the
  // main thread reads, is never written again here).
  tempFolder = DefinitionsFolder();
  char name[32];
  std::snprintf(name, sizeof name, "osmdef_%d.xml", workerIndex);
  mapFileName = name;
  if (!tempFolder.empty()) mapPath = tempFolder + mapFileName;
  // Start-up has already refused to run without the data-folder key; should
  // it vanish later, this worker answers every class as empty instead of
  // ending the process.
  if (ReadWorkerDatabaseFolder(*this) != 0) databaseFolder.clear();

#if TV_EDITION == 2
  // The worker's teams are sized by GuardedTeamSize; any other team of this
  // thread is of one thread.
  omp_set_num_threads(1);
#endif
  // The result goes before done, and done before busy is cleared.
  auto handBack = [this] {
    done.store(1, kRelease);
    busy.store(0, kRelease);
    CountWorkerEvent();
  };
  for (;;) {
    if (skipRequest.load(kAcquire) == 1) {
      skipRequest.store(0, kRelease);
      finished.Reset();
      handBack();
    }
    if (renderRequest.load(kAcquire) == 1) {
      renderRequest.store(0, kRelease);
      TV_INVARIANT(busy.load(kAcquire) == 1,
                   "a worker draws only while it is busy: its buffer is the scheduler's otherwise");
      const int c = requestClass.load(kAcquire);
      finished.Reset();
      const auto started = std::chrono::steady_clock::now();
      finished.failure = RenderAndFinishClass(*this, c);
      // A label class that placed nothing (empty, or failed) still passes
      // the turn on.
      MarkLabelsPlaced(c);
      const std::chrono::duration<float, std::milli> took =
          std::chrono::steady_clock::now() - started;
      if (c >= 0 && c < kLayerClassCount)
        ClassRenderMs[c].store(took.count(), std::memory_order_relaxed);
      handBack();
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

void SendWorkerRequest(RenderWorker* worker, uint32_t request) {
  if (!worker) return;
  const int kind = int(request & 0xFFFF);
  const int c = int(int16_t(request >> 16));
  switch (kind) {
    case kRequestSkip:
    case kRequestRender:
      worker->requestClass.store(c, kRelease);
      (kind == kRequestSkip ? worker->skipRequest : worker->renderRequest).store(1, kRelease);
      WakeWorker(worker);
      break;
    case kRequestAcknowledge:
      // Nothing waits on it: the worker clears it when it next wakes.
      worker->acknowledge.store(1, kRelease);
      break;
    case kRequestReleaseBuffer:
      ReleaseWorkerBuffer(*worker);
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

// At the end of the process (exit, or the return from main) no worker may
// still be drawing: what the end tears down (the map library's registries,
// the scheduler's wake-ups) would go from under it, and the end would hang
// or crash. The program's own ways out stop the workers first; this is for
// every other. A worker ends after the class it draws.
//
// The end runs exit handlers and static destructors in the reverse order of
// their making, so this runs before the teardown only of what existed when
// the workers were first started: this file's statics, and the map
// library's plugin and font registries, which every program sets up before
// it starts the workers (InitMapLibrary). What the library makes later, at
// its first use in a worker (its memory-mapped file and marker caches, its
// text registries, its function-local statics), is torn down before this
// runs, while a worker may still be drawing.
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
    // Runs before the teardown of what exists now, not of what the map
    // library makes later (see EndWorkersAtExit).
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

