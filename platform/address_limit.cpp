// What the process reserves of its address space beyond what it uses.
// Reserved space costs nothing but under an address-space limit, which
// counts it like used memory: there every thread that allocates gets a heap
// arena of 64 MB of reserve, and every thread a stack of the stack limit's
// size (8 MB here), so that the render workers, their pixel-pass threads and
// the compositor's held well over a gigabyte before the first map buffer.
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>

#include "platform/platform.h"

namespace {
// One heap arena per this much of the limit, at least one and at most
// kMostArenas: threads then share arenas (a lock taken more often) rather
// than each reserving its own.
constexpr size_t kLimitBytesPerArena = size_t(512) << 20;
constexpr int kMostArenas = 4;
// Threads started without a stack size of their own (the pixel passes' and
// the libraries' threads) run flat loops; the render workers set theirs.
constexpr size_t kDefaultStackBytes = size_t(2) << 20;
}  // namespace

bool UnderAddressSpaceLimit() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void FitReservationsToAddressLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const size_t bytes = size_t(limit.rlim_cur);
  mallopt(M_ARENA_MAX, int(std::clamp<size_t>(bytes / kLimitBytesPerArena, 1, kMostArenas)));
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  if (pthread_attr_setstacksize(&attributes, kDefaultStackBytes) == 0)
    pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
}
