// Where the data folder's land and sea come from inside the extract's area:
// its natural=coastline ways, when they give a sound coast; the world
// outline (Natural Earth, 1:50m) everywhere else and whenever they do not.
// What was wrong is said on the error stream with the ways and places, so
// that a map maker can mend the data; the folder is still built.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "databuilder.h"

int CoastOfExtract(sqlite3* staging, const std::string& input, const StagingSummary& summary,
                   const std::string& outlineLand, CoastLand* land, ExtractBox* box) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<CoastWay> ways;
  *land = CoastLand();
  if (!MayHoldCoastline(staging)) return 0;
  if (ReadCoastlineWays(input, &ways) != 0) return -1;
  if (ways.empty()) return 0;

  const int stated = ReadExtractBox(input, box);
  if (stated != 1) {
    // Without a stated area the box of the extract's own places stands
    // for it, or failing that the span of all its objects.
    const int mapped = MappedPlacesBox(staging, box);
    if (mapped < 0) return -1;
    if (mapped == 0) *box = ExtractBox{summary.west, summary.south, summary.east, summary.north};
    std::printf("coastline: %s states %s bounding box; the coast is closed along the box of its %s\n", input.c_str(),
                stated == 0 ? "no" : "a damaged", mapped ? "buildings and tagged nodes" : "objects");
  }
  if (box->east - box->west > 180) {
    // Lines across the 180th meridian would be cut the long way round.
    std::fprintf(stderr,
                 "tervisol-databuilder: coastline: the extract's area reaches across the 180th meridian; the world "
                 "outline is kept for it\n");
    return 0;
  }
  std::vector<std::string> problems;
  const std::vector<CoastChain> chains = JoinCoastlineWays(ways, &problems);
  CheckCoastRings(chains, &problems);
  if (problems.empty()) *land = AssembleCoastLand(chains, *box, LandShareOfBox(outlineLand, *box));
  land->problems.insert(land->problems.begin(), problems.begin(), problems.end());
  land->ways = int(ways.size());
  land->rings = int(std::count_if(chains.begin(), chains.end(), [](const CoastChain& c) { return c.closed; }));
  if (CheckCoastLand(staging, chains, *box, land) != 0) return -1;

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("coastline: %d ways, %d closed rings, %d stretches crossing the area's edge (%.5f,%.5f - %.5f,%.5f); "
              "%zu land polygons (%.2f s)\n",
              land->ways, land->rings, land->edgeCrossings, box->west, box->south, box->east, box->north,
              land->polygons.size(), seconds);
  for (const std::string& problem : land->problems)
    std::fprintf(stderr, "tervisol-databuilder: coastline: %s\n", problem.c_str());
  if (!land->problems.empty())
    std::fprintf(stderr, "tervisol-databuilder: coastline: the world outline is kept for this extract's area\n");
  else if (!land->hasCoast)
    std::printf("coastline: none of it lies in the extract's area; the world outline is kept\n");
  return 0;
}
