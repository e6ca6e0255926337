// Loading and rendering each layer class at 2048 x 2048 over Liechtenstein
// from a data folder built from the real extract, as a render worker does
// it; and writing all 123 definitions with every style group switched on.
// Needs ../shared/data and tools/tervisol-databuilder of the same build.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "stylewriter/stylewriter.h"

namespace {

constexpr int kSize = 2048;

// A render worker over Liechtenstein with every style group on.
struct Bench {
  WorkerDefinitionWriter worker;
  std::string path;
  bool ready = false;
};

Bench& TheBench() {
  static Bench b;
  static bool done = false;
  if (done) return b;
  done = true;
  std::string data = BenchDataFolderWithRegistry();
  if (data.empty() || !SetUpBenchMapLibrary()) return b;
  data += "/";
  MapStyleRecord& s = b.worker.style;
  ResetMapStyleDefaults(s);
  s.areaWest = 9.47;
  s.areaEast = 9.64;
  s.areaNorth = 47.27;
  s.areaSouth = 47.04;
  s.imageWidth = s.imageHeight = kSize;
  s.showCountryBorders = s.showFederalBorders = 1;
  s.showDirections = s.showSustenance = s.showTourismSymbols = s.showOtherSymbols = 1;
  s.showEducation = s.showTransportation = s.showFinancial = s.showHealthcare = 1;
  s.showEntertainment = 1;
  for (auto& sw : s.layerSwitches) sw = 1;
  s.sortCitiesBySize = 1;
  s.alternativeLanguage = 1;
  b.worker.databaseFolder = data;
  b.worker.regionFlags[7] = 1;  // europe
  b.path = BenchRendering.scratch + "/osmdef_render_bench.xml";
  b.ready = true;
  return b;
}

// The definitions as a render builds them (it writes one only to load it).
void BM_BuildAllClassesEverythingOn(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ready) {
    state.SkipWithError("real data or data builder missing");
    return;
  }
  for (auto _ : state)
    for (int c = 0; c < kLayerClassCount; ++c)
      benchmark::DoNotOptimize(b.worker.BuildMapDefinition(c));
  state.SetItemsProcessed(state.iterations() * kLayerClassCount);
}

// One class: write once, then load and render per iteration.
void BM_LoadAndRenderClass(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ready) {
    state.SkipWithError("real data or data builder missing");
    return;
  }
  int layerClass = int(state.range(0));
  std::string path = b.path + "." + std::to_string(layerClass);
  if (b.worker.WriteMapDefinition(path.c_str(), layerClass) != 1) {
    state.SkipWithError("nothing to draw");
    return;
  }
  const MapStyleRecord& s = b.worker.style;
  std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
  for (auto _ : state) {
    if (load_map(b.worker.context, path.c_str(), kSize, kSize) != 0) {
      state.SkipWithError("load failed");
      break;
    }
    double x0, y0, x1, y1;
    if (render_to_buffer(b.worker.context, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth,
                         pixels.data(), kSize, kSize, &x0, &y0, &x1, &y1, nullptr,
                         s.projection) != 0) {
      state.SkipWithError("render failed");
      break;
    }
  }
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_BuildAllClassesEverythingOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndRenderClass)->DenseRange(0, 122)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
