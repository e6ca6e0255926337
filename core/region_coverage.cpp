// Which regional database sets have data of a layer class inside the map
// area: the coverage grid shipped beside the program ("sqliteArea.bin") and
// the list of installed regions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

const char RegionNames[kRegionCount][16] = {"africa",   "antarctica", "asia",     "australia",
                                            "namerica", "camerica",   "samerica", "europe"};
uint8_t* RegionCoverageGrid = nullptr;
int RegionInstalled[kRegionCount];
int RegionsInView[kRegionCount];

namespace {
std::vector<uint8_t>& GridStorage() {
  static std::vector<uint8_t> grid(kCoverageGridBytes, 0);
  return grid;
}
}  // namespace

void ApplyCoveragePostProcessing() {
  uint8_t* g = RegionCoverageGrid;
  // The ocean texture lies everywhere; relief and the land polygons follow
  // the background class.
  std::memset(g + size_t(83) * kCoverageClassBytes, 0xFF, kCoverageClassBytes);
  for (int cls : {1, 2, 79})
    std::memcpy(g + size_t(cls) * kCoverageClassBytes, g, kCoverageClassBytes);
}

int LoadRegionCoverageGrid(const std::string& path) {
  std::vector<uint8_t>& grid = GridStorage();
  RegionCoverageGrid = grid.data();
  std::fill(grid.begin(), grid.end(), 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // Without the grid every region counts as present everywhere.
    std::fill(grid.begin(), grid.end(), 0xFF);
    return -1;
  }
  size_t got = std::fread(grid.data(), 1, grid.size(), f);
  std::fclose(f);
  (void)got;  // a short file leaves the rest zero
  ApplyCoveragePostProcessing();
  return 0;
}

void DetectRegionDatabases() {
  for (int b = 0; b < kRegionCount; ++b) {
    std::string path = DatabaseFolder + NativePath(std::string("world\\") + RegionNames[b] +
                                                   "_points_lite.sqlite");
    FILE* f = DatabaseFolder.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    RegionInstalled[b] = f != nullptr;
    if (f) std::fclose(f);
  }
}

// Column of a longitude: (lon + 180) modulo 360, truncated, in 0..359.
static int LongitudeColumn(double lon) {
  double m = std::fmod(lon + 180.0, 360.0);
  if (m < 0) m += 360.0;
  int k = int(m);
  return k > 359 ? 359 : (k < 0 ? 0 : k);  // -0.0000001 + 360 rounds to 360
}

static void CollectRegionsOfArea(double west, double north, double east, double south,
                                 int layerClass, int flags[kRegionCount]) {
  if (layerClass == -1) {
    for (int b = 0; b < kRegionCount; ++b) flags[b] = 1;
    return;
  }
  for (int b = 0; b < kRegionCount; ++b) flags[b] = 0;
  if (layerClass < 0 || layerClass >= kLayerClassCount || !RegionCoverageGrid) return;
  // A damaged project can carry NaN or infinite edges: no cell to look at.
  if (!std::isfinite(west) || !std::isfinite(east) || !std::isfinite(north) ||
      !std::isfinite(south))
    return;
  int first = LongitudeColumn(west);
  int last = LongitudeColumn(east);
  if (east - west >= 360.0) {
    first = 0;
    last = 359;
  }
  double top = std::floor(90.0 - north), bottom = std::ceil(90.0 - south);
  int rowFirst = top < 0 ? 0 : (top > 179 ? 180 : int(top));
  int rowLast = bottom > 179 ? 179 : (bottom < 0 ? -1 : int(bottom));
  const uint8_t* base = RegionCoverageGrid + size_t(layerClass) * kCoverageClassBytes;
  uint8_t seen = 0;
  auto scan = [&](int row, int from, int to) {
    const uint8_t* line = base + size_t(row) * 360;
    for (int k = from; k <= to; ++k) {
      seen |= line[k];
      if (seen == 0xFF) return true;
    }
    return false;
  };
  for (int r = rowFirst; r <= rowLast; ++r) {
    bool full = last >= first ? scan(r, first, last) : (scan(r, first, 359) || scan(r, 0, last));
    if (full) break;
  }
  for (int b = 0; b < kRegionCount; ++b) flags[b] = (seen >> b) & 1;
}

void CollectLayerRegions(const MapStyleRecord& style, int layerClass, int flags[kRegionCount]) {
  CollectRegionsOfArea(style.areaWest, style.areaNorth, style.areaEast, style.areaSouth,
                       layerClass, flags);
}

RegionsMapArea RegionsOfMap{};

void CollectWindowRegions(const MapStyleRecord& window, const RegionsMapArea& map, int layerClass,
                          int flags[kRegionCount]) {
  CollectLayerRegions(window, layerClass, flags);
  if (!map.set) return;
  // A region without data in the window's cells adds nothing to it but its
  // share of the world's layers, which any one region brings: the map's
  // regions are needed only when the window has no installed one.
  for (int b = 0; b < kRegionCount; ++b)
    if (flags[b] && RegionInstalled[b]) return;
  CollectRegionsOfArea(map.west, map.north, map.east, map.south, layerClass, flags);
}

void CollectLayerRegions(int layerClass) {
  CollectWindowRegions(MapStyle, RegionsOfMap, layerClass, RegionsInView);
}

void CollectAvailableLayerRegions(int layerClass) {
  CollectLayerRegions(layerClass);
  for (int b = 0; b < kRegionCount; ++b) RegionsInView[b] = RegionsInView[b] && RegionInstalled[b];
}

bool AnyRegionFlagSet() {
  for (int b = 0; b < kRegionCount; ++b)
    if (RegionsInView[b]) return true;
  return false;
}

bool AnyRegionDetailInView() {
  for (int c = 0; c < kLayerClassCount; ++c) {
    // Background (0), land (2) and the borders with the ocean (119) cover a
    // region's whole territory; relief (1, 79) and the ocean texture (83)
    // follow them or lie everywhere.
    if (c == 0 || c == 1 || c == 2 || c == 79 || c == 83 || c == 119) continue;
    // Into flags of its own: RegionsInView is what the renders read (the
    // workers take it over), and a question changes nothing of it.
    int flags[kRegionCount];
    CollectWindowRegions(MapStyle, RegionsOfMap, c, flags);
    for (int b = 0; b < kRegionCount; ++b)
      if (flags[b] && RegionInstalled[b]) return true;
  }
  return false;
}
