// The data builder's speed: a whole data folder from the real Liechtenstein
// extract (theme databases, world shapes, rasters, pictures), the demo town,
// and the coverage grid of a built folder. Runs the builder program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Times the builder as a child process, so each measurement includes its start-up and file output.
// A benchmark picks the input and hands it to BuildFolder, or loops over the grid command itself;
// both go through Run once per iteration and take a nonzero result as failure. Output goes to a
// temporary folder that is deleted after the timed loop.
extern char** environ;

namespace {
const std::string kBuilder = std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder";
const std::string kShared = TV_SHARED_DATA;

// Returns the builder's exit code, or -1 if it did not start or was ended by a signal: status
// begins as -1, which WIFEXITED does not accept as a normal exit.
int Run(std::vector<std::string> args) {
  args.insert(args.begin(), kBuilder);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change from here until the
  // spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is discarded; the builder's error output still reaches the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ScratchFolder() {
  char path[] = "/tmp/databuilder-bench-XXXXXX";
  return mkdtemp(path) ? path : "";
}

void BuildFolder(benchmark::State& state, const std::string& input, bool world) {
  if (access(input.c_str(), R_OK) != 0 || access(kBuilder.c_str(), X_OK) != 0) {
    state.SkipWithError("extract or builder missing");
    return;
  }
  std::string scratch = ScratchFolder();
  for (auto _ : state) {
    std::vector<std::string> args = {"build", "--input", input, "--output", scratch + "/data"};
    if (world) args.insert(args.end(), {"--world", kShared + "/world"});
    if (Run(args) != 0) state.SkipWithError("build failed");
  }
  std::system(("rm -rf '" + scratch + "'").c_str());
}

void BM_BuildLiechtensteinThemesOnly(benchmark::State& state) {
  BuildFolder(state, kShared + "/osm/liechtenstein-2013-08-03.osm.pbf", false);
}
void BM_BuildLiechtensteinComplete(benchmark::State& state) {
  BuildFolder(state, kShared + "/osm/liechtenstein-2013-08-03.osm.pbf", true);
}
void BM_BuildDemoTownComplete(benchmark::State& state) {
  BuildFolder(state, std::string(TV_BUILD_DIR) + "/../tools/databuilder/demo/wendelstadt.osm", true);
}
void BM_CoverageGrid(benchmark::State& state) {
  std::string data = std::string(TV_BUILD_DIR) + "/test-data/liechtenstein";
  if (access((data + "/databuilder.txt").c_str(), R_OK) != 0) {
    state.SkipWithError("run the tools tests first: no built Liechtenstein folder");
    return;
  }
  std::string scratch = ScratchFolder();
  for (auto _ : state)
    if (Run({"grid", data, scratch + "/sqliteArea.bin"}) != 0) state.SkipWithError("grid failed");
  std::system(("rm -rf '" + scratch + "'").c_str());
}
}  // namespace

// The iteration count is fixed because the library otherwise chooses it from this process's CPU
// time, which stays tiny while the child does the work.
BENCHMARK(BM_BuildLiechtensteinThemesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildLiechtensteinComplete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildDemoTownComplete)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoverageGrid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
