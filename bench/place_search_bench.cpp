// Speed of the place list and its search over the GeoNames place list that
// the set-up writes into the program folder (135,000 places): loading the
// file into the tree, and searches that walk every place with an empty word,
// a part of a name and a whole name.
#include <benchmark/benchmark.h>

#include <string>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

namespace {

const std::string& ListPath() {
  static const std::string path = std::string(TV_BUILD_DIR) + "/program/" + kPlaceListFileName;
  return path;
}

void BM_LoadPlaceList(benchmark::State& state) {
  for (auto _ : state) {
    if (LoadPlaceListFile(ListPath()) != 0) {
      state.SkipWithError("no place list in the program folder (made at set-up from the shared data)");
      return;
    }
    state.PauseTiming();
    FreePlaceList();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadPlaceList)->Unit(benchmark::kMillisecond);

// Arguments: the search word's index, whole names only.
void BM_RunPlaceSearch(benchmark::State& state) {
  const char16_t* words[] = {u"", u"berg", u"Vaduz"};
  UiLanguage = 2;
  if (LoadPlaceListFile(ListPath()) != 0 || AllocatePlaceResults() != 0) {
    state.SkipWithError("no place list in the program folder (made at set-up from the shared data)");
    return;
  }
  SelectedCountry = SelectedRegion = 0;
  SetPopulationChoice(0);
  WholeNameOnly = int(state.range(1));
  U16Copy(SearchText, kSearchTextUnits, words[state.range(0)]);
  int progress = 0;
  static int* counter;
  counter = &progress;
  PlaceSearchProgress = [](int, int) { ++*counter; };
  for (auto _ : state) {
    RunPlaceSearch();
    benchmark::DoNotOptimize(PlaceResultCount);
  }
  state.counters["results"] = PlaceResultCount;
  state.counters["bar draws"] = double(progress) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * int64_t(PlaceCount));
  PlaceSearchProgress = nullptr;
  WholeNameOnly = 0;
  FreePlaceResults();
  FreePlaceList();
}
BENCHMARK(BM_RunPlaceSearch)
    ->ArgNames({"word", "whole"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
