// Rendering the Liechtenstein test map (municipalities, forest, roads, place
// names over the shared OpenStreetMap extract) at 1024 x 1024 pixels, in
// both projections, through the map library.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/map_library.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMercatorSrs =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 "
    "+units=m +nadgrids=@null +no_defs +over";

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The test map's definition for one projection, written under the build
// folder; empty when the shared data or the template is missing.
std::string WriteMap(int projection) {
  const fs::path templ = fs::path(__FILE__).parent_path() / "../tests/data/maplib/liechtenstein.xml";
  std::ifstream in(templ, std::ios::binary);
  if (!in || !fs::is_directory(fs::path(TV_SHARED_DATA) / "osm")) return {};
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  ReplaceAll(xml, "@SRS@", projection == 0 ? "EPSG:4326" : kMercatorSrs);
  ReplaceAll(xml, "@DATA@", std::string(TV_SHARED_DATA) + "/");
  ReplaceAll(xml, "@EPSG@", projection == 0 ? "4326" : "3857");
  ReplaceAll(xml, "@WORLD@", projection == 0 ? "world" : "world_mercator");
  const fs::path folder = fs::path(TV_BUILD_DIR) / "bench-scratch";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path path = folder / ("liechtenstein_" + std::to_string(projection) + ".xml");
  std::ofstream(path, std::ios::binary) << xml;
  return path.string();
}

// The definition of each projection, written once for all threads.
std::string MapPath(int projection) {
  static std::mutex lock;
  static std::string paths[2];
  static bool written[2] = {false, false};
  std::lock_guard<std::mutex> guard(lock);
  if (!written[projection]) {
    paths[projection] = WriteMap(projection);
    written[projection] = true;
  }
  return paths[projection];
}

bool SetUpOnce() {
  static const bool ready = [] {
    if (init_map((std::string(TV_BUILD_DIR) + "/program/").c_str()) != 0) return false;
    init_fonts(u"/usr/share/fonts/truetype/dejavu");
    return true;
  }();
  return ready;
}

void BM_RenderLiechtenstein1024(benchmark::State& state) {
  const int projection = int(state.range(0));
  const std::string path = MapPath(projection);
  if (!SetUpOnce() || path.empty()) {
    state.SkipWithError("map library set-up failed or ../shared/data is absent");
    return;
  }
  constexpr int kSize = 1024;
  MapContext context;
  if (load_map(context, path.c_str(), kSize, kSize) != 0) {
    state.SkipWithError("the test map did not load");
    return;
  }
  std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
  double minX, minY, maxX, maxY;
  for (auto _ : state) {
    long result = render_to_buffer(context, 9.40, 47.28, 9.70, 47.02, pixels.data(), kSize, kSize,
                                   &minX, &minY, &maxX, &maxY, nullptr, projection);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  // Summed over threads and divided by the run's time: the pool's throughput.
  state.counters["renders_per_s"] = benchmark::Counter(double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
  state.SetLabel(projection == 0 ? "geographic" : "mercator");
}
BENCHMARK(BM_RenderLiechtenstein1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The render workers: each thread its own context on the same databases
// (real time: throughput of the whole pool).
BENCHMARK(BM_RenderLiechtenstein1024)
    ->Arg(0)
    ->Threads(4)
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Loading the definition (parsing, opening the databases and the shapefile).
void BM_LoadLiechtenstein(benchmark::State& state) {
  const int projection = int(state.range(0));
  const std::string path = MapPath(projection);
  if (!SetUpOnce() || path.empty()) {
    state.SkipWithError("map library set-up failed or ../shared/data is absent");
    return;
  }
  MapContext context;
  for (auto _ : state) benchmark::DoNotOptimize(load_map(context, path.c_str(), 1024, 1024));
}
BENCHMARK(BM_LoadLiechtenstein)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
