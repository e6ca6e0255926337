// Speed of the image primitives on 4096 x 4096 pictures: the resizes of the
// zoom window and the backgrounds, and the glow's box filter.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/platform.h"

namespace {

// Measures the platform layer's resize, box filter and min/max calls on square source pictures.
// Each benchmark fetches its source and allocates its destination before the loop, so only the
// primitive itself is timed. Sources are kept in static storage and shared by later runs, so they
// must stay unmodified. Row steps are passed in bytes, and throughput is counted in pixels, or in
// bytes for the min/max scan.
constexpr int kSide = 4096;

// The channel count is the index, so it may be at most 4. The first request for a count fills its
// picture, 4096 * 4096 * 4 = 67,108,864 bytes for four channels, and later ones return the same
// data.
const std::vector<uint8_t>& Picture(int channels) {
  static std::vector<uint8_t> pictures[5];
  std::vector<uint8_t>& p = pictures[channels];
  if (p.empty()) {
    p.resize(static_cast<size_t>(kSide) * kSide * channels);
    // The fixed seed gives the same noise in every run, which keeps timings comparable.
    std::mt19937 rng(1);
    for (uint8_t& b : p) b = static_cast<uint8_t>(rng());
  }
  return p;
}

// Arguments: destination side, method.
void BM_Resize8C4(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const auto method = static_cast<ResizeMethod>(state.range(1));
  const std::vector<uint8_t>& src = Picture(4);
  std::vector<uint8_t> dst(static_cast<size_t>(side) * side * 4);
  for (auto _ : state) {
    ResizeImage8(src.data(), kSide, kSide, kSide * 4, dst.data(), side, side, side * 4, 4, method);
    benchmark::DoNotOptimize(dst.data());
  }
  // Counts destination pixels, so enlarging and shrinking are rated by what they produce: side
  // 2048 gives 4,194,304 items per iteration.
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
// From 4096, side 2048 is an exact halving, 6144 an enlargement by 1.5, and 1365 a reduction by
// slightly more than 3, where source and destination pixels do not line up evenly.
BENCHMARK(BM_Resize8C4)
    ->ArgNames({"dst", "method"})
    ->Args({2048, kResizeLinear})
    ->Args({6144, kResizeLinear})
    ->Args({2048, kResizeSuper})
    ->Args({1365, kResizeSuper})
    ->Args({2048, kResizeLanczos2})
    ->Args({6144, kResizeLanczos2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Resize8C3Lanczos(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& src = Picture(3);
  std::vector<uint8_t> dst(static_cast<size_t>(side) * side * 3);
  for (auto _ : state) {
    ResizeImage8(src.data(), kSide, kSide, kSide * 3, dst.data(), side, side, side * 3, 3,
                 kResizeLanczos2);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_Resize8C3Lanczos)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resize32fLanczos(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  static std::vector<float> src;
  if (src.empty()) {
    src.resize(static_cast<size_t>(kSide) * kSide);
    // A repeating ramp from 0 to 9972, whole numbers that a float holds exactly.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>(i % 9973);
  }
  std::vector<float> dst(static_cast<size_t>(side) * side);
  for (auto _ : state) {
    // The factor 4 in the steps is the size of a float, not a channel count.
    ResizeImage32f(src.data(), kSide, kSide, kSide * 4, dst.data(), side, side, side * 4,
                   kResizeLanczos2);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(BM_Resize32fLanczos)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: mask side (glow radius r gives 8r/5 + 1 and 2r + 1).
void BM_BoxFilter8(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const std::vector<uint8_t>& src = Picture(1);
  std::vector<uint8_t> dst(static_cast<size_t>(kSide) * kSide);
  for (auto _ : state) {
    BoxFilter8(src.data(), kSide, dst.data(), kSide, kSide, kSide, k, k);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
// Side 21 is 2r + 1 for radius 10, and 1001 for radius 500; the wide spread shows how the cost
// grows with the mask.
BENCHMARK(BM_BoxFilter8)->Arg(3)->Arg(21)->Arg(1001)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MinMax8(benchmark::State& state) {
  const std::vector<uint8_t>& src = Picture(1);
  for (auto _ : state) {
    uint8_t lo, hi;
    MinMax8(src.data(), kSide, kSide, kSide, lo, hi);
    // Both results are handed over so that the compiler must treat them as used.
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_MinMax8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
