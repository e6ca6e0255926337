// A region coverage grid for the tests of the presets' previews, whose places
// lie around 11.6 E, 48.1 N: europe's classes that span its whole territory
// cover every cell, and of its own data it has only its places in the cell
// 48 N..47 N, 10 E..11 E, which the country preview reaches and the city
// district and city previews do not. Which regions are installed is the
// test's to set.
#pragma once
#include <algorithm>

#include "core/core.h"

inline void UseGridWithEuropesPlacesInOneCell() {
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");  // the grid's storage
  std::fill_n(RegionCoverageGrid, kCoverageGridBytes, 0);
  for (int c : {0, 119})
    std::fill_n(RegionCoverageGrid + size_t(c) * kCoverageClassBytes, kCoverageClassBytes, 0x80);
  RegionCoverageGrid[size_t(121) * kCoverageClassBytes + 42 * 360 + 190] = 0x80;
  ApplyCoveragePostProcessing();  // land and relief take class 0's cells, the ocean texture all
}
