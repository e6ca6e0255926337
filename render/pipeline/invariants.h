// Checks of what the render pipeline relies on: one holder of a layer
// buffer at a time, the label classes placing their labels in their order,
// clean buffers holding only zero bytes. Going on past a broken one would
// write memory another thread owns or draw a wrong map that looks right, so
// it ends the process naming the invariant. The cheap checks run in every
// build; the expensive ones (scans of whole buffers) only in checking
// builds: where NDEBUG is not defined, or TV_CHECK_INVARIANTS is (the
// sanitizer builds).
#pragma once
#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(TV_CHECK_INVARIANTS)
constexpr bool kCheckingBuild = true;
#else
constexpr bool kCheckingBuild = false;
#endif

[[noreturn]] inline void InvariantBroken(const char* invariant, const char* file, int line) {
  std::fprintf(stderr, "render: broken invariant at %s:%d: %s\n", file, line, invariant);
  std::fflush(nullptr);
  std::abort();
}

#define TV_INVARIANT(holds, invariant) \
  do {                                 \
    if (!(holds)) InvariantBroken(invariant, __FILE__, __LINE__); \
  } while (0)
