// Runs a row body over [0, height): as a oneTBB parallel_for with the
// automatic partitioner in the top edition, as one plain loop otherwise.
// Bodies write only their own rows, so both give the same pixels.
#pragma once
#include "platform/platform.h"

#if TV_EDITION == 2
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#endif

template <class Body>
void RunRows(const Body& body, int height) {
  if (height <= 0) return;
#if TV_EDITION == 2
  tbb::parallel_for(
      tbb::blocked_range<int>(0, height, 1),
      [&body](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); },
      tbb::auto_partitioner());
#else
  body(0, height);
#endif
}
