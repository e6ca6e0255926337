// The render pipeline against the single-pass yardstick (../shared/yardstick,
// see its README), paired in one run on the same cores, on the Liechtenstein
// bench data:
//  - the full render (RenderMap: workers, scheduler, compositing) against
//    the yardstick's single_pass of the same classes' definitions merged
//    into one map, with one thread and with N strips on N threads (N: the
//    cores this process may run on), at 2048 and 4096 pixels in both
//    projections. Each round renders ours once and starts each yardstick
//    process for two renders (the first, cold, is reported apart); the
//    rounds alternate their order. Medians of the wall time, CPU time per
//    render and peak resident size of each;
//  - an MBTiles export at zoom 15 (by default one piece; see ExportArea) in
//    Web Mercator with 256-px tiles (the yardstick's tiles, z/x/y alike)
//    against the yardstick's tiles_parallel.sh over the same tiles with
//    K = N processes in 8 x 8 metatiles: zoom-15 tiles per second (ours until the lower levels start),
//    and the CPU time each side spends on them (the yardstick's processes
//    together; "cpu ratio" is theirs over ours, 1 or more when ours costs no
//    more): on a machine that other work shares, the rate follows the cores
//    each side gets, the CPU time much less. The whole export (with every
//    lower level) is also set against the yardstick's time for 4/3 of the
//    top level's tiles, the tiles of the same levels drawn directly;
// The class definitions are the ones the workers write for the render being
// timed, in the yardstick's folder format, merged by its script (with its
// tint, so a tinted class draws in its colour as a single pass would). The
// yardstick is built into the build folder from ../shared at run time.
// Pin the whole run with taskset: the yardstick's processes inherit it.
//
// Usage: render_ratio_bench [--sizes 2048,4096] [--projections 0,1] [--runs 5]
//   [--export] [--export-only] [--export-pieces 8192,0] [--export-runs 3] [--keep-files]
//   [--export-area W,N,E,S] [--no-packing] [--no-labels-ahead]
// (piece size 0: the record's default; --keep-files keeps the definitions and
// exports of the run, under build/bench-data/tmp-<process id>)
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_export.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/pipeline/fault_injection.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "render/pipeline/render_worker.h"
#include "stylewriter/stylewriter.h"

extern char** environ;

namespace {

using Clock = BenchClock;

// ---- Memory and machine ------------------------------------------------------------

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}
// Resets the peak resident size to the current one (Linux 4.0 and later).
void ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}
double PeakMb() { return StatusKb("VmHWM:") / 1024.0; }
double ResidentMb() { return StatusKb("VmRSS:") / 1024.0; }

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The cores this process may run on, as a list ("0-3" or "0,2,5") and a count.
std::string AllowedCores(int* count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  *count = 0;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "?";
  std::string out;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &set)) continue;
    int last = c;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!out.empty()) out += ",";
    out += last == c ? std::to_string(c) : std::to_string(c) + "-" + std::to_string(last);
    *count += last - c + 1;
    c = last;
  }
  return out;
}

// ---- Other programs ------------------------------------------------------------------

struct RunResult {
  int status = -1;       // exit code; -1 when it could not be started or a signal ended it
  std::string output;    // standard output and error together
  double peakMb = 0.0;   // largest peak resident size of the program and its children
  double cpuSeconds = 0.0;  // CPU time of the program and its children
};

// Starts the program from a small process of its own and prints its peak
// resident size ("peak_kb=N") and CPU time ("cpu_s=S") after it: a process started straight from
// this one would count this process's peak as its own (the peak of the
// memory it replaces at its start is kept).
constexpr const char* kPeakWrapper =
    "import os, sys\n"
    "pid = os.fork()\n"
    "if pid == 0:\n"
    "    try:\n"
    "        os.execvp(sys.argv[1], sys.argv[1:])\n"
    "    finally:\n"
    "        os._exit(127)\n"
    "_, status, usage = os.wait4(pid, 0)\n"
    "print('peak_kb=%d cpu_s=%.3f' % (usage.ru_maxrss, usage.ru_utime + usage.ru_stime), "
    "flush=True)\n"
    "sys.exit(os.waitstatus_to_exitcode(status) if os.WIFEXITED(status) else 128)\n";

// Runs argv (argv[0] searched in PATH) with `extraEnv` added to the
// environment; inherits this process's cores.
RunResult Run(const std::vector<std::string>& program,
              const std::vector<std::string>& extraEnv = {}) {
  RunResult r;
  std::vector<std::string> args = {"python3", "-c", kPeakWrapper};
  args.insert(args.end(), program.begin(), program.end());
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned == 0) {
    char chunk[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) r.output.append(chunk, size_t(n));
  }
  close(pipeFds[0]);
  if (spawned != 0) return r;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const size_t peak = r.output.rfind("peak_kb=");
  if (peak != std::string::npos) r.peakMb = std::atof(r.output.c_str() + peak + 8) / 1024.0;
  const size_t cpu = r.output.rfind("cpu_s=");
  if (cpu != std::string::npos) r.cpuSeconds = std::atof(r.output.c_str() + cpu + 6);
  return r;
}

// The value after `key` ("wall=") in a line of the yardstick's output.
double Field(const std::string& line, const char* key) {
  const size_t at = line.find(key);
  return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + std::strlen(key));
}

// ---- Set-up (rendering: SetUpBenchRendering, the same as render_map_bench) -----------

std::string YardstickFolder, SinglePass;

// Builds the yardstick into the build folder (its script does nothing when
// the binary is newer than its source).
bool BuildYardstick() {
  const RunResult r =
      Run({"bash", YardstickFolder + "/build.sh", std::string(TV_BUILD_DIR) + "/yardstick"});
  SinglePass = std::string(TV_BUILD_DIR) + "/yardstick/single_pass";
  if (r.status != 0 || access(SinglePass.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "the yardstick does not build:\n%s\n", r.output.c_str());
    return false;
  }
  return true;
}

void SetMap(int size, int projection) {
  SetLiechtensteinMap(size, projection);
  RenderCancelled = 0;
}

void ReleaseWorkerBuffers() {
  WaitForIdleRenderWorkers();
  for (RenderWorker* worker : RenderWorkers)
    if (worker) SendWorkerRequest(worker, WorkerRequest(kRequestReleaseBuffer, 0));
}

// ---- The class definitions, merged by the yardstick's script -------------------------

// Writes the definition of every class the workers draw for the live record
// and scale into `folder` (class_NNN.xml and classes.txt), merges them into
// `merged` with the yardstick's script and returns the number of classes
// (0 on failure, with the reason printed).
int WriteMergedDefinition(const std::string& folder, const std::string& merged) {
  MakeFolders(folder);
  RenderWorker writer;
  writer.style = MapStyle;
  writer.databaseFolder = BenchRendering.data;
  const std::string scratch = folder + "/writing.xml";
  std::ofstream list(folder + "/classes.txt", std::ios::trunc);
  int classes = 0;
  for (int c = 0; c < kLayerClassCount; ++c) {
    // The classes the workers draw with the map library for the live record.
    if (!WorkerRendersClass(MapStyle, c) || WorkerAnswersEmpty(MapStyle, c)) continue;
    writer.CollectRegions(c);
    bool any = false;
    for (int k = 0; k < kRegionCount; ++k) {
      writer.regionFlags[k] = writer.regionFlags[k] && RegionInstalled[k];
      any = any || writer.regionFlags[k];
    }
    if (!any || writer.WriteMapDefinition(scratch.c_str(), c) != 1) continue;
    char name[32];
    std::snprintf(name, sizeof name, "/class_%03d.xml", c);
    std::ofstream(folder + name, std::ios::trunc) << writer.writerScratch;
    char line[96];
    std::snprintf(line, sizeof line, "%03d %d %08X ", c, IsTintedLayerClass(c) ? 1 : 0,
                  unsigned(LayerClassColorOf(MapStyle, c)));
    const char* className = LayerClassName(c);
    list << line << (className ? className : "class") << "\n";
    ++classes;
  }
  list.close();
  std::remove(scratch.c_str());
  const RunResult r =
      Run({"python3", YardstickFolder + "/merge_definitions.py", folder, merged, "--tint"});
  if (r.status != 0 || classes == 0) {
    std::printf("the definitions in %s do not merge:\n%s\n", folder.c_str(), r.output.c_str());
    return 0;
  }
  return classes;
}

// ---- Full render against the yardstick ------------------------------------------------

struct Timing {
  std::vector<double> wall, cpu, peak, cold;
  bool failed = false;
};

// One yardstick process: two renders of the merged map; the second is the
// warm one.
void RunSinglePass(const std::string& merged, int size, int projection, int strips, Timing& t) {
  char area[4][32];
  const double edges[4] = {MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
                           MapStyle.areaSouth};
  for (int k = 0; k < 4; ++k) std::snprintf(area[k], sizeof area[k], "%.10f", edges[k]);
  const RunResult r = Run({SinglePass, merged, std::to_string(size), std::to_string(projection),
                           area[0], area[1], area[2], area[3], "2", std::to_string(strips)},
                          {"TV_FONTS=" + BenchRendering.fonts});
  std::vector<std::pair<double, double>> renders;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line))
    if (line.compare(0, 7, "render ") == 0)
      renders.emplace_back(Field(line, "wall="), Field(line, "cpu="));
  if (r.status != 0 || renders.size() != 2) {
    if (!t.failed) std::printf("the yardstick failed (%d strips):\n%s\n", strips, r.output.c_str());
    t.failed = true;
    return;
  }
  t.cold.push_back(renders[0].first);
  t.wall.push_back(renders[1].first);
  t.cpu.push_back(renders[1].second);
  t.peak.push_back(r.peakMb);
}

void CompareFullRender(int size, int projection, int runs, int cores) {
  const char* proj = projection ? "mercator" : "wgs84";
  SetMap(size, projection);
  if (AllocateMapBuffer() != 0) {
    std::printf("%5d %-8s no memory for the map\n", size, proj);
    return;
  }
  const std::string loadBefore = LoadAverage();
  // Warm: buffers of this size, loaded maps, file caches. The render also
  // widens the area to the image's aspect and sets the scale.
  RenderMap(0, 0, 0);
  const std::string folder = TempFolder() + "yardstick-" + std::to_string(getpid()) + "-" +
                             std::to_string(size) + "-" + proj;
  const std::string merged = folder + "/merged.xml";
  const int classes = WriteMergedDefinition(folder, merged);
  Timing ours, one, strips;
  for (int i = 0; i < runs && classes > 0; ++i) {
    auto runOurs = [&] {
      RenderCancelled = 0;
      ResetPeak();
      const double c0 = ProcessCpu();
      const auto start = Clock::now();
      RenderMap(0, 0, 0);
      ours.wall.push_back(SecondsSince(start));
      ours.cpu.push_back(ProcessCpu() - c0);
      ours.peak.push_back(PeakMb());
    };
    auto runOne = [&] { RunSinglePass(merged, size, projection, 1, one); };
    auto runStrips = [&] {
      if (cores > 1) RunSinglePass(merged, size, projection, cores, strips);
    };
    if (i % 2 == 0) {
      runOurs();
      runOne();
      runStrips();
    } else {
      runStrips();
      runOne();
      runOurs();
    }
  }
  ReleaseWorkerBuffers();
  FreeMapBuffer();
  if (classes == 0 || one.failed || strips.failed) return;
  const double o = Median(ours.wall), s1 = Median(one.wall);
  const double sn = cores > 1 ? Median(strips.wall) : s1;
  const double best = std::min(s1, sn);
  std::printf("%5d %-8s %3d | %7.3f %7.3f %6.0f | %7.3f %7.3f %6.0f %7.3f | %7.3f %7.3f %6.0f | "
              "%5.2f %5.2f %5.2f | %5.2f | %s -> %s\n",
              size, proj, classes, o, Median(ours.cpu), Median(ours.peak), s1, Median(one.cpu),
              Median(one.peak), Median(one.cold), sn,
              cores > 1 ? Median(strips.cpu) : Median(one.cpu),
              cores > 1 ? Median(strips.peak) : Median(one.peak), s1 > 0 ? o / s1 : 0.0,
              sn > 0 ? o / sn : 0.0, best > 0 ? o / best : 0.0,
              Median(one.cpu) > 0 ? Median(ours.cpu) / Median(one.cpu) : 0.0, loadBefore.c_str(),
              LoadAverage().c_str());
  std::fflush(stdout);
}

// ---- MBTiles export against tiles_parallel.sh -------------------------------------------

constexpr int kZoom = kBenchExportZoom;
constexpr int kMeta = 8;

int CountTiles(const std::string& path, int zoom) {
  sqlite3* db = nullptr;
  int n = 0;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tiles WHERE zoom_level = ?", -1, &st,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_int(st, 1, zoom);
      if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// The export's area (west, north, east, south): by default a small area in
// Vaduz, whose grid is one piece, most of it beyond the data (tiles of one
// colour); --export-area sets another (the whole country: several pieces,
// nearly every tile with map detail).
double ExportArea[4] = {9.515, 47.145, 9.525, 47.135};
// The tiles of the top level and every level below it, for each top-level
// tile: 1 + 1/4 + 1/16 + ...
constexpr double kLevelsBelowTop = 4.0 / 3.0;

// The export's record: the grid of pieces around the area.
void SetExportRecord(int pieceSize) { SetBenchExportRecord(ExportArea, pieceSize); }

struct ExportFigures {
  double topSeconds = 0, totalSeconds = 0, topCpu = 0, cpu = 0, peak = 0;
  int tiles = 0;
};

ExportFigures RunOurExport(int pieceSize, const std::string& folder) {
  SetExportRecord(pieceSize);
  ResetPeak();
  const BenchExport e = RunBenchExport(folder);
  ExportFigures f;
  f.topSeconds = e.topSeconds;
  f.totalSeconds = e.totalSeconds;
  f.topCpu = e.topCpu;
  f.cpu = e.cpu;
  f.peak = PeakMb();
  f.tiles = CountTiles(e.database, kZoom);
  return f;
}

void CompareExport(int pieceSize, int runs, int cores) {
  SetExportRecord(pieceSize);
  ExportGrid grid;
  if (ComputeExportGrid(MapStyle, pieceSize, &grid) != kGridOk) {
    std::printf("export %d-px pieces: no grid\n", pieceSize);
    return;
  }
  const int x0 = grid.firstColumn, y0 = grid.firstRow;
  const int x1 = x0 + grid.columnTiles - 1, y1 = y0 + grid.rowTiles - 1;
  // The definitions at the scale of the export's pieces.
  double area[4];
  ExportPieceArea(grid, 1, 0, 0, area);
  MapStyle.mapMode = 0;
  MapStyle.areaWest = area[0];
  MapStyle.areaNorth = area[1];
  MapStyle.areaEast = area[2];
  MapStyle.areaSouth = area[3];
  MapStyle.imageWidth = MapStyle.imageHeight = grid.bufferEdge;
  ScaleDenominator = getScaleDenominator(MainMapContext, area[0], area[1], area[2], area[3],
                                         grid.bufferEdge, grid.bufferEdge, 1);
  const std::string defs =
      TempFolder() + "yardstick-" + std::to_string(getpid()) + "-tiles-" + std::to_string(pieceSize);
  const std::string merged = defs + "/merged.xml";
  if (WriteMergedDefinition(defs, merged) == 0) return;

  const std::string folder = TempFolder() + "export-" + std::to_string(getpid()) + "/";
  MakeFolders(folder);
  const std::string loadBefore = LoadAverage();
  std::vector<double> ourRate, ourTop, ourTopCpu, ourTotal, ourCpu, ourPeak, yardRate, yardCpu,
      yardPeak;
  int tiles = 0;
  for (int i = 0; i < runs; ++i) {
    auto runOurs = [&] {
      const ExportFigures f = RunOurExport(pieceSize, folder);
      tiles = f.tiles;
      ourRate.push_back(f.tiles / std::max(f.topSeconds, 1e-9));
      ourTop.push_back(f.topSeconds);
      ourTopCpu.push_back(f.topCpu);
      ourTotal.push_back(f.totalSeconds);
      ourCpu.push_back(f.cpu);
      ourPeak.push_back(f.peak);
    };
    bool yardFailed = false;
    auto runYard = [&] {
      const RunResult r =
          Run({"bash", YardstickFolder + "/tiles_parallel.sh", SinglePass, merged,
               std::to_string(kZoom), std::to_string(x0), std::to_string(y0), std::to_string(x1),
               std::to_string(y1), std::to_string(kMeta), std::to_string(cores)},
              {"TV_FONTS=" + BenchRendering.fonts});
      const double rate = Field(r.output, "tiles/s=");
      if (r.status != 0 || rate <= 0) {
        std::printf("tiles_parallel.sh failed:\n%s\n", r.output.c_str());
        yardFailed = true;
        return;
      }
      yardRate.push_back(rate);
      yardPeak.push_back(r.peakMb);
      yardCpu.push_back(r.cpuSeconds);
    };
    if (i % 2 == 0) {
      runOurs();
      runYard();
    } else {
      runYard();
      runOurs();
    }
    if (yardFailed) return;
  }
  const double ours = Median(ourRate), yard = Median(yardRate);
  const double topCpu = Median(ourTopCpu), yardCpuMedian = Median(yardCpu);
  // The whole export against the peer drawing the same levels: the lower
  // levels hold a quarter, a sixteenth... of the top level's tiles, so the
  // peer would draw about 1.33 times the top level's tiles for them.
  const double yardWhole = yard > 0 ? tiles / yard * kLevelsBelowTop : 0.0;
  std::printf("export %5d-px pieces: %4d z15 tiles (%d..%d, %d..%d) | ours %7.1f tiles/s "
              "(top %6.2f s cpu %6.2f s, whole export %6.2f s cpu %6.2f s, peak %6.0f MB) | "
              "tiles_parallel K=%d %7.1f tiles/s (cpu %6.2f s, peak %5.0f MB a process) | "
              "ratio %5.2f | cpu ratio %5.2f | with the lower levels: peer %6.2f s, ratio %5.2f, "
              "cpu ratio %5.2f | load %s -> %s\n",
              pieceSize, tiles, x0, x1, y0, y1, ours, Median(ourTop), topCpu, Median(ourTotal),
              Median(ourCpu), Median(ourPeak), cores, yard, yardCpuMedian, Median(yardPeak),
              yard > 0 ? ours / yard : 0.0, topCpu > 0 ? yardCpuMedian / topCpu : 0.0, yardWhole,
              Median(ourTotal) > 0 ? yardWhole / Median(ourTotal) : 0.0,
              Median(ourCpu) > 0 ? yardCpuMedian * kLevelsBelowTop / Median(ourCpu) : 0.0,
              loadBefore.c_str(), LoadAverage().c_str());
  std::fflush(stdout);
}

std::vector<int> IntList(const char* text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does.
  ShortenOpenMpSpinning(argv);
  TuneSqliteForThreads();
  // Piece size 0: the record's default.
  std::vector<int> sizes = {2048, 4096}, projections = {0, 1}, pieces = {8192, 0};
  int runs = 5, exportRuns = 3;
  bool exportToo = false, renders = true, keepFiles = false, noPacking = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sizes" && i + 1 < argc) sizes = IntList(argv[++i]);
    else if (a == "--projections" && i + 1 < argc) projections = IntList(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--export") exportToo = true;
    else if (a == "--export-only") exportToo = true, renders = false;
    else if (a == "--export-pieces" && i + 1 < argc) pieces = IntList(argv[++i]);
    else if (a == "--export-runs" && i + 1 < argc) exportRuns = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep-files") keepFiles = true;
    // The trials of two scheduling choices: finished layers not packed (the
    // one-colour ones still wait as their colour), and label classes kept
    // in class order.
    else if (a == "--no-packing") noPacking = true;
    else if (a == "--no-labels-ahead") LabelClassesGoAhead = 0;
    else if (a == "--export-area" && i + 1 < argc &&
             std::sscanf(argv[i + 1], "%lf,%lf,%lf,%lf", &ExportArea[0], &ExportArea[1],
                         &ExportArea[2], &ExportArea[3]) == 4)
      ++i;
    else {
      std::fprintf(stderr,
                   "usage: %s [--sizes 2048,4096] [--projections 0,1] [--runs 5] [--export] "
                   "[--export-only] [--export-pieces 8192,0] [--export-runs 3] [--keep-files] "
                   "[--export-area W,N,E,S] [--no-packing] [--no-labels-ahead]\n",
                   argv[0]);
      return 2;
    }
  }
  if (noPacking) InjectFaults(FaultPoint::Packing, 0, kEveryTime);
  YardstickFolder = TV_YARDSTICK_DIR;
  if (!Exists(YardstickFolder + "/build.sh") || !Exists(std::string(TV_SHARED_DATA))) {
    std::printf("skipped: ../shared is absent (needs %s and %s)\n", TV_YARDSTICK_DIR,
                TV_SHARED_DATA);
    return 0;
  }
  if (!BuildYardstick()) return 1;
  if (!SetUpBenchRendering()) {
    std::fprintf(stderr, "no bench data (needs ../shared/data and the data builder)\n");
    return 1;
  }
  int cores = 0;
  const std::string coreList = AllowedCores(&cores);
  utsname uts{};
  uname(&uts);
  std::printf("edition %d, %d workers; cores %s (%d of %ld online); kernel %s; load %s; "
              "resting %.0f MB\n",
              TV_EDITION, kRenderWorkerCount, coreList.c_str(), cores,
              sysconf(_SC_NPROCESSORS_ONLN), uts.release, LoadAverage().c_str(), ResidentMb());
  std::printf("yardstick %s; medians of %d paired rounds; times in s, memory in MB (peak "
              "resident)%s%s\n",
              SinglePass.c_str(), runs, noPacking ? "; no packing" : "",
              LabelClassesGoAhead ? "" : "; label classes in class order");
  if (renders) {
    std::printf("%5s %-8s %3s | %-22s | %-30s | %-22s | %-17s | %5s |\n", "size", "proj", "cls",
                "ours: wall cpu peak", "yardstick 1 thread: wall cpu peak cold",
                ("yardstick " + std::to_string(cores) + " strips: wall cpu peak").c_str(),
                "ours/1T ours/NT ours/best", "cpu/1T");
    for (int size : sizes)
      for (int projection : projections) CompareFullRender(size, projection, runs, cores);
  }
  if (exportToo) {
    ResetMapStyleDefaults();
    const int defaultPiece = ExportPieceSizeOfIndex(MapStyle.pieceSizeIndex);
    std::printf("export: the record's default piece size is %d px\n", defaultPiece);
    std::vector<int> done;
    for (int piece : pieces) {
      if (piece <= 0) piece = defaultPiece;
      if (std::find(done.begin(), done.end(), piece) != done.end()) continue;
      done.push_back(piece);
      CompareExport(piece, exportRuns, cores);
    }
  }
  StopRenderWorkers();
  WaitRenderWorkersEnded(30000);
  BenchRendering.keepScratch = keepFiles;
  if (keepFiles) std::printf("files of this run: %s\n", BenchRendering.scratch.c_str());
  return 0;
}
