// What opening the style editor renders, on a 4320 x 2160 map (the default
// size) of the demo town or of Liechtenstein: the editor's one render of its
// 512-pixel preview window through the render workers ("preview"), against
// the opening that first rendered the whole map at full size for the map
// view and then the preview ("full map + preview"). The two are timed in
// turn, alternating which goes first, warm; the counters give the medians in
// seconds. Window 0 is where the editor opens (the map's top-left corner),
// 1 the middle of the map.
//
//   editor_opening_bench [--map=demo|liechtenstein]  (default liechtenstein)
//
// Needs ../shared/data (Liechtenstein) or the set-up's demo data folder
// (build/data) and tools/tervisol-databuilder of the same build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "core/core.h"
#include "editor/editor_internal.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/pipeline/render_worker.h"
#include "stylewriter/stylewriter.h"

namespace {

bool DemoTown = false;

// The map the editor opens on, 4320 x 2160 with the area in the picture's
// shape: the demo town at about 1:2,000 (a project zoomed in on it from the
// world twelve times), or Liechtenstein and its neighbours.
void SetMap() {
  ResetMapStyleDefaults();
  const double cx = DemoTown ? 10.90 : 9.555, cy = DemoTown ? 47.80 : 47.16;
  const double halfWidth = DemoTown ? 360.0 / 4096 / 2 : 0.22;
  MapStyle.areaWest = cx - halfWidth;
  MapStyle.areaEast = cx + halfWidth;
  MapStyle.areaNorth = cy + halfWidth / 2;
  MapStyle.areaSouth = cy - halfWidth / 2;
  MapStyle.imageWidth = 4320;
  MapStyle.imageHeight = 2160;
  MapStyle.projection = 0;
  MapStyle.mapMode = 0;
  ViewMode = 1;
}

void OpenPreviewImages(int window) {
  EditorPreviewWidth = EditorPreviewHeight = 512;
  EditorPreviewImage = static_cast<uint8_t*>(std::calloc(size_t(512) * 512, 4));
  EditorPreviewRgb = static_cast<uint8_t*>(std::calloc(size_t(512) * 512, 3));
  EditorScrollX = window ? (4320 - 512) / 2 : 0;
  EditorScrollY = window ? (2160 - 512) / 2 : 0;
}

// One opening; seconds.
double Open(bool fullMapFirst, int window) {
  const auto start = std::chrono::steady_clock::now();
  if (fullMapFirst) {
    AllocateMapBuffer();
    RenderCancelled = 0;
    RenderMap(1, 0, 0);
  }
  OpenPreviewImages(window);
  RenderAllEditorLayers();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  FreeEditorImages();
  FreeMapBuffer();
  return seconds;
}

void BM_EditorOpening(benchmark::State& state) {
  if (!SetUpBenchRendering(DemoTown)) {
    state.SkipWithError("no data folder (needs ../shared/data or build/data and the data builder)");
    return;
  }
  const int window = int(state.range(0));
  SetMap();
  Open(true, window);  // warm: the workers' buffers, the library's caches
  std::vector<double> preview, both;
  int turn = 0;
  for (auto _ : state) {
    const bool previewFirst = (turn++ & 1) == 0;
    if (previewFirst) preview.push_back(Open(false, window));
    both.push_back(Open(true, window));
    if (!previewFirst) preview.push_back(Open(false, window));
  }
  state.counters["preview_s"] = Median(preview);
  state.counters["full_map_and_preview_s"] = Median(both);
  int present = 0;
  OpenPreviewImages(window);
  RenderAllEditorLayers();
  for (uint8_t* l : LayerImages) present += l != nullptr;
  FreeEditorImages();
  state.counters["classImages"] = present;
}

}  // namespace

BENCHMARK(BM_EditorOpening)->Arg(0)->Arg(1)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--map=demo") == 0) DemoTown = true;
    else if (std::strcmp(argv[i], "--map=liechtenstein") == 0) DemoTown = false;
    else args.push_back(argv[i]);
  }
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  StopRenderWorkers();
  WaitRenderWorkersEnded(10000);
  return 0;
}
