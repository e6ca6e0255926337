// The whole render pipeline on the Liechtenstein data folder (workers,
// scheduler, compositing) at 2048 and 4096 pixels, each compositing body
// alone in megapixels per second, and the finishing sweep and the blend of a
// sparse 4096-pixel layer at each vector level of the pixel-run searches.
// Build once per edition and compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/layer_finishing.h"
#include "render/render.h"
#include "render/pipeline/render_worker.h"
#include "stylewriter/stylewriter.h"

namespace {

void BM_RenderMap(benchmark::State& state) {
  if (!SetUpBenchRendering()) {
    state.SkipWithError("no data folder (needs ../shared/data and the data builder)");
    return;
  }
  const int size = int(state.range(0));
  SetLiechtensteinMap(size, int(state.range(1)));
  if (AllocateMapBuffer() != 0) {
    state.SkipWithError("no memory for the map");
    return;
  }
  // One render first: the workers' buffers of this size and the library's
  // caches are made once per size, not per render.
  RenderCancelled = 0;
  RenderMap(0, 0, 0);
  double composite = 0.0;
  for (auto _ : state) {
    RenderCancelled = 0;
    // Keep the workers' buffers between renders, as an export does.
    benchmark::DoNotOptimize(RenderMap(0, 0, 0));
    composite += RenderCompositeSeconds;
  }
  state.counters["composite_s"] =
      benchmark::Counter(composite, benchmark::Counter::kAvgIterations);
  state.counters["MP/s"] = benchmark::Counter(double(size) * size * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
  // Give the workers' buffers back without rendering the map once more.
  WaitForIdleRenderWorkers();
  for (RenderWorker* worker : RenderWorkers)
    if (worker) SendWorkerRequest(worker, WorkerRequest(kRequestReleaseBuffer, 0));
  FreeMapBuffer();
}
BENCHMARK(BM_RenderMap)
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({4096, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// ---- Compositing bodies ------------------------------------------------------------

struct BodyImages {
  int size;
  std::vector<uint8_t> layer, map, rgb, mask;
  explicit BodyImages(int s)
      : size(s), layer(size_t(s) * s * 4), map(size_t(s) * s * 4), rgb(size_t(s) * s * 3),
        mask(size_t(s) * s) {
    for (size_t i = 0; i < layer.size(); ++i) {
      layer[i] = uint8_t(i * 2654435761u >> 24);
      map[i] = uint8_t(i * 40503u >> 8);
    }
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i);
    ResetMapStyleDefaults();
    MapStyle.imageWidth = s;
    MapStyle.imageHeight = s;
  }
};

template <class MakeBody>
void RunBody(benchmark::State& state, MakeBody make) {
  BodyImages images(int(state.range(0)));
  auto body = make(images);
  const std::vector<uint8_t> layer = images.layer, map = images.map;
  for (auto _ : state) {
    RunRows(body, images.size);
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] = benchmark::Counter(
      double(images.size) * images.size * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

#define TV_BODY_BENCH(name, expr)                                       \
  void BM_##name(benchmark::State& state) {                             \
    RunBody(state, [](BodyImages& im) { return expr; });                \
  }                                                                     \
  BENCHMARK(BM_##name)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime()

TV_BODY_BENCH(ApplySendLayerSetGamma, (ApplySendLayerSetGamma{im.layer.data()}));
TV_BODY_BENCH(ApplySendLayerCopyKorvelData,
              (ApplySendLayerCopyKorvelData{im.layer.data(), im.rgb.data()}));
TV_BODY_BENCH(ApplySendLayerKorvelAlpha,
              (ApplySendLayerKorvelAlpha{im.layer.data(), im.rgb.data(), 127}));
TV_BODY_BENCH(ApplySendLayerCopyAlpha,
              (ApplySendLayerCopyAlpha{im.layer.data(), im.mask.data(), im.size}));
TV_BODY_BENCH(ApplySendLayerCopyAlphaBack,
              (ApplySendLayerCopyAlphaBack{im.layer.data(), im.mask.data(), im.size}));
TV_BODY_BENCH(ApplySendLayerDropGlow, (ApplySendLayerDropGlow{im.layer.data(), im.map.data()}));
TV_BODY_BENCH(ApplySendLayerNoiseMap,
              (ApplySendLayerNoiseMap{im.layer.data(), EffectTexture(3)}));
TV_BODY_BENCH(ApplySendLayerDropShadow, (ApplySendLayerDropShadow{im.layer.data(), im.map.data(),
                                                                  10, 10, 10, 128, -5, -5}));
TV_BODY_BENCH(ApplySendLayerDropShadowFlag3,
              (ApplySendLayerDropShadowFlag3{im.layer.data(), im.map.data(), 10, 10, 10, 128, -5,
                                             -5}));
TV_BODY_BENCH(ApplySendLayerDataCopy2MapFlag01_Over,
              (ApplySendLayerDataCopy2MapFlag01{0, im.layer.data(), im.map.data()}));
TV_BODY_BENCH(ApplySendLayerDataCopy2MapFlag01_Cut,
              (ApplySendLayerDataCopy2MapFlag01{1, im.layer.data(), im.map.data()}));
TV_BODY_BENCH(ApplySendLayerDataCopy2MapFlag2,
              (ApplySendLayerDataCopy2MapFlag2{im.layer.data(), im.map.data()}));
TV_BODY_BENCH(ApplySendLayerDataCopy2MapFlag3,
              (ApplySendLayerDataCopy2MapFlag3{im.layer.data(), im.map.data()}));
TV_BODY_BENCH(ApplySendLayerDataCopy2MapFlag4,
              (ApplySendLayerDataCopy2MapFlag4{im.layer.data(), im.map.data(), 200, 0, 0, 0, 200,
                                               0}));

// ---- Sparse layers: the finishing sweep and the blend at 4096 pixels ---------------

// A 4096 x 4096 layer as the workers render most classes: 84 rows with a
// few strokes (edges semi-transparent, insides opaque), the rest zero.
struct SparseLayer {
  static constexpr int kSide = 4096;
  std::vector<uint8_t> pixels, drawn;
  std::vector<uint8_t> flags;
  SparseLayer() : pixels(size_t(kSide) * kSide * 4, 0), flags(kSide, 0) {
    for (int y = 1000; y < 1084; ++y)
      for (int stroke = 0; stroke < 6; ++stroke) {
        const int x0 = 300 + stroke * 577 + (y % 17);
        for (int x = x0; x < x0 + 40; ++x) {
          uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
          const int a = x == x0 || x == x0 + 39 ? 90 : 255;
          p[0] = uint8_t(a * 200 / 255);
          p[1] = uint8_t(a * 120 / 255);
          p[2] = uint8_t(a * 40 / 255);
          p[3] = uint8_t(a);
        }
      }
    drawn = pixels;
  }
};

// Argument: the vector level of the pixel-run searches (1 SSE2, 2 AVX2,
// 3 AVX-512); levels the processor lacks are skipped.
bool UseVectorLevel(benchmark::State& state) {
  const int level = int(state.range(0));
  if ((level == 3 && !CpuSupportsAvx512f()) || (level == 2 && !CpuSupportsAvx2())) {
    state.SkipWithError("the processor lacks this vector level");
    return false;
  }
  PixelRunVectorLevel = level;
  return true;
}

void BM_FinishSparseLayer(benchmark::State& state) {
  static SparseLayer layer;
  const int saved = PixelRunVectorLevel;
  if (!UseVectorLevel(state)) return;
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(&layer.pixels[size_t(1000) * 4096 * 4], &layer.drawn[size_t(1000) * 4096 * 4],
                size_t(84) * 4096 * 4);
    state.ResumeTiming();
    benchmark::DoNotOptimize(FinishRenderedLayer(layer.pixels.data(), SparseLayer::kSide,
                                                 SparseLayer::kSide, style, 100, 1,
                                                 layer.flags.data()));
  }
  PixelRunVectorLevel = saved;
  state.counters["GB/s"] = benchmark::Counter(4096.0 * 4096 * 4 * state.iterations() * 1e-9,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FinishSparseLayer)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1024 x 1024 layer drawn everywhere, as the insides of large areas and
// their edges: a quarter opaque with full coverage, the rest at every alpha
// (premultiplied). The per-pixel rules of the finishing, for a class keeping
// its colours (100), a tinted one (75) and the trees ramp (118); the second
// argument 0 for the workers' sweep, 1 for the single-layer render's pass.
void BM_FinishDenseLayer(benchmark::State& state) {
  constexpr int kSide = 1024;
  static std::vector<uint8_t> drawn = [] {
    std::vector<uint8_t> image(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
      const unsigned a = (i / 7) % 4 == 0 ? 255 : unsigned(i * 37 % 256);
      image[i * 4] = uint8_t(a);
      image[i * 4 + 1] = uint8_t(a * (i % 5) / 4);
      image[i * 4 + 2] = uint8_t(a / 2);
      image[i * 4 + 3] = uint8_t(a);
    }
    return image;
  }();
  std::vector<uint8_t> pixels(drawn.size()), flags(kSide);
  MapStyleRecord style{};
  ResetMapStyleDefaults(style);
  style.showTrees = 1;
  const int layerClass = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(pixels.data(), drawn.data(), drawn.size());
    state.ResumeTiming();
    if (state.range(1) == 0)
      benchmark::DoNotOptimize(
          FinishRenderedLayer(pixels.data(), kSide, kSide, style, layerClass, 1, flags.data()));
    else
      PostProcessPremultipliedLayer(pixels.data(), kSide, kSide, style, layerClass, 1);
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(double(kSide) * kSide * double(state.iterations()) * 1e-6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FinishDenseLayer)
    ->ArgsProduct({{100, 75, 118}, {0, 1}})
    ->ArgNames({"class", "whole"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The blend over the flagged rows of a finished sparse layer (most of
// each row transparent) onto an opaque map.
void BM_BlendSparseLayer(benchmark::State& state) {
  static SparseLayer layer;
  static std::vector<uint8_t> map(layer.pixels.size(), 0xC0);
  const int saved = PixelRunVectorLevel;
  if (!UseVectorLevel(state)) return;
  MapStyleRecord& live = MapStyle;
  const MapStyleRecord kept = live;
  live.imageWidth = live.imageHeight = SparseLayer::kSide;
  std::fill(layer.flags.begin() + 1000, layer.flags.begin() + 1084, 2);
  for (auto _ : state)
    RunFlaggedRows(ApplySendLayerDataCopy2MapFlag01{int(state.range(1)), layer.pixels.data(),
                                                    map.data()},
                   SparseLayer::kSide, layer.flags.data());
  live = kept;
  PixelRunVectorLevel = saved;
}
BENCHMARK(BM_BlendSparseLayer)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->ArgNames({"level", "cut"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As the program does.
  ShortenOpenMpSpinning(argv);
  TuneSqliteForThreads();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopRenderWorkers();
  WaitRenderWorkersEnded(30000);
  return 0;
}
