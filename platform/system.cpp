// System services: the system language, CPU features, the cores the process
// may use and the threads the system gives it, starting other programs, the
// screen size, sleeping, and the application lock.
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/platform.h"

extern char** environ;

std::recursive_mutex AppLock;
std::mutex ThreadStartLock;

namespace {

// Windows primary language ids of the languages a locale name may start with.
struct LanguageCode {
  const char* code;
  uint16_t id;
};
constexpr LanguageCode kLanguageCodes[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A}, {"bs", 0x1A},
    {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20},
    {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
    {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"eu", 0x2D}, {"mk", 0x2F},
    {"af", 0x36}, {"ka", 0x37}, {"fo", 0x38}, {"hi", 0x39}, {"mt", 0x3A}, {"ga", 0x3C},
    {"ms", 0x3E}, {"kk", 0x3F}, {"sw", 0x41}, {"cy", 0x52}, {"gl", 0x56},
};
constexpr uint16_t kEnglish = 0x09;

// What became of the viewers started without waiting. A small ring of
// slots, each a ticket and its outcome; the reaping thread fills the outcome
// in, the main thread asks for it on its ticks.
struct OpenerSlot {
  std::atomic<int> ticket{0};
  std::atomic<int> state{kOpenerRunning};
  std::atomic<int> milliseconds{0};
};
constexpr int kOpenerSlots = 16;
OpenerSlot OpenerSlots[kOpenerSlots];
std::atomic<int> LastOpenerTicket{0};

// Collects the child of a program started without waiting, so that it does
// not stay behind as a zombie, and records how it ended in `slot` (when
// given) unless the slot has been handed to a newer ticket meanwhile.
void ReapInBackground(pid_t pid, OpenerSlot* slot, int ticket) {
  const auto started = std::chrono::steady_clock::now();
  try {
    std::thread([pid, slot, ticket, started] {
      int status = 0;
      pid_t r;
      while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
      }
      if (slot == nullptr || slot->ticket.load(std::memory_order_acquire) != ticket) return;
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - started).count();
      slot->milliseconds.store(int(std::min<long long>(ms, INT32_MAX)), std::memory_order_relaxed);
      const bool exited = r == pid && WIFEXITED(status);
      // xdg-open's status 3: "a required tool could not be found".
      const int state = !exited                      ? kOpenerFailed
                        : WEXITSTATUS(status) == 0   ? kOpenerSucceeded
                        : WEXITSTATUS(status) == 3   ? kOpenerNoViewer
                                                     : kOpenerFailed;
      slot->state.store(state, std::memory_order_release);
    }).detach();
  } catch (...) {
    // No thread: the child is reaped when the process ends, and its outcome
    // stays unknown (running).
  }
}

// Starts xdg-open on the target; the child's pid, or -1 when it could not be
// started (no xdg-open on PATH, no processes left).
pid_t SpawnOpener(const std::string& pathOrUrl) {
  if (pathOrUrl.empty() || pathOrUrl.find('\0') != std::string::npos) return -1;
  // A relative name that begins with '-' would be read as an option.
  std::string target = pathOrUrl[0] == '-' ? "./" + pathOrUrl : pathOrUrl;
  char program[] = "xdg-open";
  char* argv[] = {program, target.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

uint16_t QuerySystemLanguageId() {
  // The first of these that is set decides, as for the C library's messages.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && v[0] != 0) {
      locale = v;
      break;
    }
  }
  if (locale == nullptr) return kEnglish;
  // "de_CH.UTF-8@euro" -> "de"; "C", "POSIX" and unknown names -> English.
  std::string code;
  for (const char* p = locale; *p != 0 && *p != '_' && *p != '.' && *p != '@' && *p != '-';
       ++p)
    code.push_back(static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p));
  for (const LanguageCode& lc : kLanguageCodes)
    if (code == lc.code) return lc.id;
  return kEnglish;
}

bool CpuSupportsAvx512f() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

bool CpuSupportsAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

int OpenWithDesktop(const std::string& pathOrUrl) {
  const pid_t pid = SpawnOpener(pathOrUrl);
  if (pid < 0) return -1;
  ReapInBackground(pid, nullptr, 0);
  return 0;
}

int StartDesktopOpener(const std::string& pathOrUrl) {
  const pid_t pid = SpawnOpener(pathOrUrl);
  if (pid < 0) return -1;
  int ticket = LastOpenerTicket.fetch_add(1, std::memory_order_relaxed) + 1;
  if (ticket <= 0) {  // wrapped around after two billion viewers
    LastOpenerTicket.store(1, std::memory_order_relaxed);
    ticket = 1;
  }
  OpenerSlot& slot = OpenerSlots[ticket % kOpenerSlots];
  slot.state.store(kOpenerRunning, std::memory_order_relaxed);
  slot.milliseconds.store(0, std::memory_order_relaxed);
  slot.ticket.store(ticket, std::memory_order_release);
  ReapInBackground(pid, &slot, ticket);
  return ticket;
}

int DesktopOpenerState(int ticket, int* milliseconds) {
  if (ticket <= 0) return kOpenerUnknown;
  const OpenerSlot& slot = OpenerSlots[ticket % kOpenerSlots];
  const int state = slot.state.load(std::memory_order_acquire);
  if (slot.ticket.load(std::memory_order_acquire) != ticket) return kOpenerUnknown;
  if (milliseconds) *milliseconds = slot.milliseconds.load(std::memory_order_relaxed);
  return state;
}

void ShortenOpenMpSpinning(char** argv) {
#if TV_EDITION == 2
  // By default each idle team thread spins some 300,000 rounds after every
  // pass before it sleeps; with a team in each of fifteen workers that is a
  // sixth of a render's CPU on eight cores, for no gain in time. A user's
  // own setting stands.
  if (!argv || !argv[0] || std::getenv("GOMP_SPINCOUNT") || std::getenv("OMP_WAIT_POLICY"))
    return;
  // The program's own path, not /proc/self/exe: the process is named after
  // the file it was started from, and must keep its name.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  self[length] = 0;
  if (setenv("GOMP_SPINCOUNT", "1000", 1) != 0) return;
  execv(self, argv);
  // Not run again (the file is gone or replaced): this process goes on
  // with the default spin.
  unsetenv("GOMP_SPINCOUNT");
#else
  (void)argv;
#endif
}

int RunProgramAndWait(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return -1;
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  copies.push_back(program);
  for (const std::string& a : args) copies.push_back(a);
  std::vector<char*> argv;
  for (std::string& s : copies) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);  // as the shell reports it
  return -1;
}

bool PrimaryScreenSize(int& width, int& height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const int screen = DefaultScreen(display);
  width = DisplayWidth(display, screen);
  height = DisplayHeight(display, screen);
  XCloseDisplay(display);
  return true;
}

bool VirtualScreenRect(int& left, int& top, int& width, int& height) {
  left = top = 0;
  return PrimaryScreenSize(width, height);
}

int UsableCoreCount() {
  // A mask sized for many cores: the fixed cpu_set_t holds 1024, and the
  // call fails outright on a machine with more.
  for (int cores = 1024; cores <= (1 << 16); cores *= 4) {
    cpu_set_t* set = CPU_ALLOC(cores);
    if (!set) break;
    const size_t bytes = CPU_ALLOC_SIZE(cores);
    CPU_ZERO_S(bytes, set);
    const bool known = sched_getaffinity(0, bytes, set) == 0;
    const int count = known ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (known) return std::max(1, count);
    if (errno != EINVAL) break;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(std::min<long>(online, INT_MAX)) : 1;
}

namespace {
// The threads the user's process limit (RLIMIT_NPROC, which counts every
// process and thread of the user and binds no root) lets start now, beyond
// those running; INT_MAX when no such limit binds.
int ThreadsTheUserMayStart() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || geteuid() == 0)
    return INT_MAX;
  const uid_t user = getuid();
  long running = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[288];  // "/proc/", a name of up to 255 bytes, "/status"
    std::snprintf(path, sizeof path, "/proc/%s/status", entry->d_name);
    FILE* status = std::fopen(path, "r");
    if (!status) continue;
    char line[160];
    long uid = -1, threads = 0;
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Uid:", 4) == 0) uid = std::atol(line + 4);
      if (std::strncmp(line, "Threads:", 8) == 0) threads = std::atol(line + 8);
    }
    std::fclose(status);
    if (uid == long(user)) running += threads;
  }
  closedir(proc);
  const long left = long(std::min<rlim_t>(limit.rlim_cur, rlim_t(INT_MAX))) - running;
  return int(std::clamp<long>(left, 0, INT_MAX));
}
}  // namespace

int ThreadsTheSystemGives(int wanted, size_t stackBytes) {
  const int userLeft = ThreadsTheUserMayStart();
  if (wanted <= 0 || (userLeft != INT_MAX && userLeft < 2 * wanted + 128)) return 0;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  if (stackBytes) pthread_attr_setstacksize(&attributes, stackBytes);
  std::vector<pthread_t> probes;
  probes.reserve(size_t(wanted));
  for (int k = 0; k < wanted; ++k) {
    pthread_t thread;
    if (pthread_create(&thread, &attributes, [](void*) -> void* { return nullptr; }, nullptr) != 0) break;
    probes.push_back(thread);
  }
  pthread_attr_destroy(&attributes);
  for (pthread_t thread : probes) pthread_join(thread, nullptr);
  return int(probes.size());
}

bool ProcessHasEnded(long pid) {
  if (pid <= 0 || pid != long(pid_t(pid))) return false;
  return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void SleepMilliseconds(int ms) {
  if (ms <= 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
