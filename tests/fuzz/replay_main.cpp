// Stand-in for libFuzzer where the harnesses are built without it (the
// ordinary build and its test run): runs every seed once, then feeds mutated
// copies of the seeds until -max_total_time seconds have passed. Arguments as
// libFuzzer takes them: -max_total_time=N, -dict=FILE (tokens the mutations
// put in, in libFuzzer's dictionary format) and seed files or folders. The
// mutations come from a fixed random seed (-seed=N to change it); the input
// that crashed is written to ./crash-replay, one that ran longer than
// -timeout=N seconds (default 20) to ./timeout-replay.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const std::vector<uint8_t>* g_current = nullptr;
// Start of the running input in steady-clock milliseconds, 0 between inputs.
std::atomic<long long> g_inputStart{0};

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Plain system calls only: this runs in a signal handler, maybe after the
// heap was damaged (where fopen would hang on the allocator's lock).
void WriteInput(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const uint8_t* data = g_current->data();
  size_t left = g_current->size();
  while (left > 0) {
    const ssize_t n = write(fd, data, left);
    if (n <= 0) break;
    data += n;
    left -= size_t(n);
  }
  close(fd);
}

void WriteCrashInput(int signal) {
  if (g_current != nullptr) {
    WriteInput("crash-replay");
    static const char note[] = "fuzz replay: the crashing input is in ./crash-replay\n";
    ssize_t ignored = write(2, note, sizeof note - 1);
    (void)ignored;
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Run(const std::vector<uint8_t>& input) {
  g_current = &input;
  g_inputStart.store(NowMs());
  LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
  g_inputStart.store(0);
  g_current = nullptr;
}

// Ends the process when one input runs longer than the limit: a reader that
// hangs on a damaged file is a fault like a crash.
void StartWatchdog(double seconds) {
  std::thread([seconds] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const long long start = g_inputStart.load();
      if (start != 0 && NowMs() - start > (long long)(seconds * 1000)) {
        WriteInput("timeout-replay");
        std::fprintf(stderr, "fuzz replay: one input ran over %.0f s; it is in ./timeout-replay\n",
                     seconds);
        std::_Exit(1);
      }
    }
  }).detach();
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The tokens of a libFuzzer dictionary: one `name="value"` a line, with
// \\, \" and \xNN escapes; '#' lines are comments.
std::vector<std::vector<uint8_t>> ReadDictionary(const std::string& path) {
  std::vector<std::vector<uint8_t>> tokens;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find('"'), close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    std::vector<uint8_t> token;
    for (size_t i = open + 1; i < close; ++i) {
      if (line[i] != '\\' || i + 1 >= close) {
        token.push_back(uint8_t(line[i]));
      } else if (line[i + 1] == 'x' && i + 3 < close) {
        token.push_back(uint8_t(std::strtoul(line.substr(i + 2, 2).c_str(), nullptr, 16)));
        i += 3;
      } else {
        token.push_back(uint8_t(line[++i]));
      }
    }
    if (!token.empty()) tokens.push_back(token);
  }
  return tokens;
}

// One random change: bit flips, special bytes, cuts, insertions, copies of a
// piece elsewhere, a splice with another seed, a dictionary token written
// over the bytes or put in between.
void Mutate(std::vector<uint8_t>& b, const std::vector<std::vector<uint8_t>>& seeds,
            const std::vector<std::vector<uint8_t>>& tokens, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  static const uint8_t kSpecial[] = {0, 1, 0x7f, 0x80, 0xff, '0', '9', '-', '.', '<', '>', ','};
  switch (rng() % (tokens.empty() ? 7 : 9)) {
    case 0:
      if (!b.empty()) b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
      break;
    case 1:
      if (!b.empty()) b[pick(b.size())] = kSpecial[pick(sizeof kSpecial)];
      break;
    case 2:
      if (!b.empty()) b.resize(pick(b.size()));
      break;
    case 3: {
      const size_t at = pick(b.size() + 1);
      b.insert(b.begin() + long(at), 1 + pick(16), uint8_t(rng()));
      break;
    }
    case 4:
      if (b.size() > 1) {
        const size_t from = pick(b.size()), len = 1 + pick(std::min<size_t>(64, b.size() - from));
        const std::vector<uint8_t> piece(b.begin() + long(from), b.begin() + long(from + len));
        b.insert(b.begin() + long(pick(b.size() + 1)), piece.begin(), piece.end());
      }
      break;
    case 5:
      if (b.size() > 1) b.erase(b.begin() + long(pick(b.size())));
      break;
    case 7: {
      const std::vector<uint8_t>& t = tokens[pick(tokens.size())];
      const size_t at = pick(b.size() + 1);
      b.resize(std::max(b.size(), at + t.size()));
      std::copy(t.begin(), t.end(), b.begin() + long(at));
      break;
    }
    case 8: {
      const std::vector<uint8_t>& t = tokens[pick(tokens.size())];
      b.insert(b.begin() + long(pick(b.size() + 1)), t.begin(), t.end());
      break;
    }
    case 6: {
      const std::vector<uint8_t>& other = seeds[pick(seeds.size())];
      const size_t cut = pick(b.size() + 1);
      b.resize(cut);
      b.insert(b.end(), other.begin() + long(pick(other.size() + 1)), other.end());
      break;
    }
  }
  if (b.size() > (1u << 20)) b.resize(1u << 20);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 0, timeout = 20;
  uint64_t seed = 1;
  std::vector<std::vector<uint8_t>> seeds, tokens;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("-max_total_time=", 0) == 0) {
      seconds = std::atof(arg.c_str() + 16);
    } else if (arg.rfind("-timeout=", 0) == 0) {
      timeout = std::atof(arg.c_str() + 9);
    } else if (arg.rfind("-dict=", 0) == 0) {
      tokens = ReadDictionary(arg.substr(6));
      if (tokens.empty()) {
        std::fprintf(stderr, "fuzz replay: no tokens in the dictionary %s\n", arg.c_str() + 6);
        return 2;
      }
    } else if (arg.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
    } else if (arg[0] == '-') {
      continue;  // other libFuzzer options mean nothing here
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) seeds.push_back(ReadFile(entry.path()));
    } else {
      seeds.push_back(ReadFile(arg));
    }
  }
  for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, WriteCrashInput);
  StartWatchdog(timeout);
  if (seeds.empty()) seeds.emplace_back();
  for (const auto& input : seeds) Run(input);
  Run({});

  std::mt19937_64 rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  long runs = long(seeds.size()) + 1;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<uint8_t> input = seeds[rng() % seeds.size()];
    const int changes = 1 + int(rng() % 4);
    for (int k = 0; k < changes; ++k) Mutate(input, seeds, tokens, rng);
    Run(input);
    ++runs;
  }
  std::printf("%ld inputs, no crash\n", runs);
  return 0;
}
