// Runs a row body over [0, height): as a oneTBB parallel_for with the
// automatic partitioner in the top edition, as one plain loop otherwise.
// Bodies write only their own rows, so both give the same pixels.
#pragma once
#include <cstdint>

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

// Runs a row body over the rows y whose row y + dy of the flagged image has
// pixels (the drop shadows read a shifted row); over every row when `flags`
// is null.
template <class Body>
void RunShiftedFlaggedRows(const Body& body, int height, const uint8_t* flags, int dy) {
  if (!flags) {
    RunRows(body, height);
    return;
  }
  RunRows(
      [&body, flags, height, dy](int first, int end) {
        auto flagged = [&](int y) {
          const int source = y + dy;
          return source >= 0 && source < height && flags[source] != 0;
        };
        int y = first;
        while (y < end) {
          while (y < end && !flagged(y)) ++y;
          const int run = y;
          while (y < end && flagged(y)) ++y;
          if (run < y) body(run, y);
        }
      },
      height);
}

// Runs a row body only over the rows whose flag is non-zero, in runs of
// consecutive flagged rows; over every row when `flags` is null. A body
// that changes nothing in rows without pixels gives the same image either
// way.
template <class Body>
void RunFlaggedRows(const Body& body, int height, const uint8_t* flags) {
  RunShiftedFlaggedRows(body, height, flags, 0);
}
