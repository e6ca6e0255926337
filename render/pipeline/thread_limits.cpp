// How many threads the render runs, and their start: the teams of the
// workers' and the compositor's pixel passes (OpenMP), the loop threads
// (oneTBB). Both runtimes end the process when the system refuses a thread
// they want, which under a process or address-space limit it does: so every
// team is sized here to the threads the system gives, and the loop threads
// are all started once, up front.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"

#if TV_EDITION == 2
#include <omp.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#endif

namespace {
// How many workers render at once at most (the scheduler's limit for this
// render's image size); their pixel passes share the cores.
std::atomic<int> ConcurrentRenders{kRenderWorkerCount};

#if TV_EDITION == 2
// The OpenMP threads this thread's teams have now (at most). OpenMP keeps a
// thread's team threads for its later teams of the same size (or of one
// thread), ends those beyond a smaller team, starts the missing ones of a
// larger team, and ends the whole process when it cannot. So every team of
// more than one thread takes its size from GuardedTeamSize, which starts
// the missing threads itself, only as many as the system gives.
thread_local int TeamThreadsKept = 0;

// The limit of the loops of the renders from now on (null: only the
// start-up one), and the cores it was made for.
tbb::global_control* RenderLoopLimit = nullptr;
int RenderLoopCores = 0;
#endif
}  // namespace

#if TV_EDITION == 2
// The start-up limits (the loop threads' stack under an address-space limit,
// and their number), kept for the whole run. Not file-local: a pointer only
// ever stored may be dropped by the compiler, and the leak checker would no
// longer find what it points to.
tbb::global_control* StartUpLoopStack = nullptr;
tbb::global_control* StartUpLoopLimit = nullptr;
#endif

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
    StartUpLoopStack =
        new tbb::global_control(tbb::global_control::thread_stack_size, kLoopStackBytes);
  const int wanted = std::max(1, tbb::info::default_concurrency());
  const int team = 1 + ThreadsTheSystemGives(wanted - 1, limited ? kLoopStackBytes : 0);
  StartUpLoopLimit =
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
