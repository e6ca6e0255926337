// Map definitions are rebuilt for every class of every render: writing all
// 123 classes (main thread, and one worker) should stay well below the time
// of rendering them.
#include <benchmark/benchmark.h>

#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "stylewriter/stylewriter.h"

namespace {

void SetUp() {
  ResetMapStyleDefaults();
  MapStyle.areaWest = 9.47;
  MapStyle.areaEast = 9.64;
  MapStyle.areaNorth = 47.27;
  MapStyle.areaSouth = 47.04;
  MapStyle.imageWidth = MapStyle.imageHeight = 2048;
  MapStyle.sortCitiesBySize = 1;
  MapStyle.alternativeLanguage = 2;
  DatabaseFolder = "/data/tervisol/";
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = 1;
  ViewMode = 1;
  MapRendered = 1;
}

void BM_WriteAllClassesMainThread(benchmark::State& state) {
  SetUp();
  std::string path = TempFolder() + "osmdef_bench.xml";
  for (auto _ : state)
    for (int c = 0; c < 123; ++c) benchmark::DoNotOptimize(WriteMapDefinition(path.c_str(), c));
  state.SetItemsProcessed(state.iterations() * 123);
}
BENCHMARK(BM_WriteAllClassesMainThread)->Unit(benchmark::kMillisecond);

// The definitions as a render worker builds them (it writes one only to
// load it).
void BM_BuildAllClassesWorker(benchmark::State& state) {
  SetUp();
  WorkerDefinitionWriter worker;
  worker.style = MapStyle;
  worker.databaseFolder = DatabaseFolder;
  for (int b = 0; b < kRegionCount; ++b) worker.regionFlags[b] = 1;
  for (auto _ : state)
    for (int c = 0; c < 123; ++c) benchmark::DoNotOptimize(worker.BuildMapDefinition(c));
  state.SetItemsProcessed(state.iterations() * 123);
}
BENCHMARK(BM_BuildAllClassesWorker)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
