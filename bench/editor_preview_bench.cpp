// The style editor preview's answer to one change: one object type's render
// group rendered again at preview size on the main thread, then every class
// image composited into the preview, over Liechtenstein from a data folder
// built from the real extract. Arguments: object type, preview size.
// Needs ../shared/data and tools/tervisol-databuilder of the same build.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "core/core.h"
#include "editor/editor_internal.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

namespace {

// The whole country at a size where a 1024 preview is a fraction of it, the
// preview window over Vaduz.
void OpenPreview(int z) {
  ResetMapStyleDefaults();
  MapStyle.areaWest = 9.47;
  MapStyle.areaEast = 9.64;
  MapStyle.areaNorth = 47.27;
  MapStyle.areaSouth = 47.04;
  MapStyle.imageWidth = 2400;
  MapStyle.imageHeight = 4400;
  MapStyle.mapMode = 0;
  ViewMode = 1;
  EditorPreviewWidth = EditorPreviewHeight = z;
  EditorPreviewImage = static_cast<uint8_t*>(std::calloc(size_t(z) * z, 4));
  EditorPreviewRgb = static_cast<uint8_t*>(std::calloc(size_t(z) * z, 3));
  EditorScrollX = 600;
  EditorScrollY = 2200;
  RenderCancelled = 0;
  RenderAllEditorLayers();
}

// A colour change of the object type, then its re-render and the composite.
void BM_PreviewAfterOneChange(benchmark::State& state) {
  if (!SetUpBenchRendering()) {
    state.SkipWithError("real data or data builder missing");
    return;
  }
  const int type = int(state.range(0)), z = int(state.range(1));
  OpenPreview(z);
  int present = 0;
  for (uint8_t* l : LayerImages) present += l != nullptr;
  uint32_t* colour = type == 75 ? &MapStyle.forestColor : &MapStyle.primaryLine.lineColor;
  const uint32_t colours[2] = {*colour, 0xFFC02020};
  int k = 0;
  for (auto _ : state) {
    *colour = colours[++k & 1];
    RenderEditorObjectType(type);
  }
  state.counters["classImages"] = present;
  FreeEditorImages();
}

}  // namespace

// 75 forest (four classes), 112 primary roads (one class).
BENCHMARK(BM_PreviewAfterOneChange)
    ->ArgsProduct({{75, 112}, {256, 512, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  StopRenderWorkers();
  WaitRenderWorkersEnded(10000);
  return 0;
}
