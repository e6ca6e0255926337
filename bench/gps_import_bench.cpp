// Time and peak memory of importing a large GPX track: a 200,000-point
// track (about 41 MB: ele, time and a heart-rate extension per point, eight
// segments) is written to a private temporary folder once, then each
// iteration imports it in a fresh child process, so the peak resident size
// (getrusage of the child) belongs to that import alone. Argument 0 reads it
// through the TinyXML document reader only, 1 as the program does (the
// stream). For a paired comparison on one core:
//   taskset -c 0 build/bench/gps_import_bench --benchmark_repetitions=5 \
//     --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

extern char** environ;

namespace {

constexpr int kPoints = 200000;
constexpr int kSegments = 8;

std::string g_folder;

const std::string& TrackPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/tervisol-gpsbench-XXXXXX";
    const char* base = std::getenv("TMPDIR");
    std::string templ = (base != nullptr && *base != 0) ? std::string(base) + "/tervisol-gpsbench-XXXXXX"
                                                        : std::string(pattern);
    if (mkdtemp(templ.data()) == nullptr) return std::string();
    g_folder = templ;
    const std::string file = templ + "/track.gpx";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return std::string();
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
               "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
               " <metadata><name>Bench &amp; track</name></metadata>\n <trk>\n  <name>Ride</name>\n",
               f);
    for (int i = 0; i < kPoints; ++i) {
      if (i % (kPoints / kSegments) == 0) {
        if (i > 0) std::fputs("  </trkseg>\n", f);
        std::fputs("  <trkseg>\n", f);
      }
      const int second = i % 86400;
      std::fprintf(f,
                   "<trkpt lat=\"%.7f\" lon=\"%.7f\">\n <ele>%.1f</ele>\n"
                   " <time>2012-05-%02dT%02d:%02d:%02dZ</time>\n"
                   " <extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr>"
                   "</gpxtpx:TrackPointExtension></extensions>\n</trkpt>\n",
                   47.0 + i * 1.1e-6, 9.5 + (i % 5000) * 1.7e-6, 400.0 + (i % 977) * 0.25,
                   1 + i / 86400, second / 3600, second / 60 % 60, second % 60, 90 + i % 80);
    }
    std::fputs("  </trkseg>\n </trk>\n</gpx>\n", f);
    std::fclose(f);
    return file;
  }();
  return path;
}

long PeakKilobytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
  std::fclose(f);
  return kb;
}

// The child: one import, its result written to `out`.
int ImportChild(const char* path, const char* reader, const char* out) {
  GpxStreamingRead = std::strcmp(reader, "1") == 0;
  U16Copy(ChosenFilePath, kPathUnits, ToUtf16(path));
  const long before = PeakKilobytes();
  const auto start = std::chrono::steady_clock::now();
  const int result = ImportGpsTrack();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::FILE* f = std::fopen(out, "w");
  if (f == nullptr) return 1;
  std::fprintf(f, "%d %d %d %.6f %ld %ld\n", result, TrackPointCount, TrackSegmentCount, seconds,
               before, PeakKilobytes());
  std::fclose(f);
  std::free(TrackPoints);
  return 0;
}

void BM_ImportGpxTrack(benchmark::State& state) {
  const std::string& path = TrackPath();
  if (path.empty()) {
    state.SkipWithError("cannot write the track into a temporary folder");
    return;
  }
  const std::string out = g_folder + "/result.txt";
  const std::string reader = std::to_string(state.range(0));
  double maxRss = 0, importPeak = 0, cpuSeconds = 0;
  for (auto _ : state) {
    std::string self = "/proc/self/exe", flag = "--import-child", p = path, r = reader, o = out;
    char* argv[] = {self.data(), flag.data(), p.data(), r.data(), o.data(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the import process");
      return;
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    int result = -1, points = 0, segments = 0;
    double seconds = 0;
    long before = 0, after = 0;
    std::FILE* f = std::fopen(out.c_str(), "r");
    if (f == nullptr || std::fscanf(f, "%d %d %d %lf %ld %ld", &result, &points, &segments,
                                    &seconds, &before, &after) != 6 ||
        result != 0 || points != kPoints || segments != kSegments) {
      if (f != nullptr) std::fclose(f);
      state.SkipWithError("the import failed or read the wrong number of points");
      return;
    }
    std::fclose(f);
    state.SetIterationTime(seconds);
    maxRss = double(usage.ru_maxrss) / 1024.0;
    // The child's processor time, start-up included: steadier than the
    // clock on a busy machine.
    cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    importPeak = double(after - before) / 1024.0;
  }
  state.counters["peak_MB"] = maxRss;             // the child's peak resident size
  state.counters["import_MB"] = importPeak;       // added to it by the import
  struct stat st = {};
  stat(path.c_str(), &st);
  state.counters["child_cpu_s"] = cpuSeconds;
  state.counters["file_MB"] = double(st.st_size) / 1e6;
}
BENCHMARK(BM_ImportGpxTrack)->ArgName("stream")->Arg(0)->Arg(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--import-child") == 0)
    return ImportChild(argv[2], argv[3], argv[4]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_folder.empty()) {
    std::remove((g_folder + "/track.gpx").c_str());
    std::remove((g_folder + "/result.txt").c_str());
    rmdir(g_folder.c_str());
  }
  return 0;
}
