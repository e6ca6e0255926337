// System language, CPU flags, starting programs, the application lock.
#include <dirent.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "test_support.h"
#include "wait_for.h"
#include "xvfb_display.h"

namespace {

// Children of this process: all of them, or with `zombiesOnly` those that
// have ended but were not collected.
int ChildProcesses(bool zombiesOnly) {
  int count = 0;
  DIR* d = opendir("/proc");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(f, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    long ppid;
    rest >> state >> ppid;
    if (ppid == getpid() && (!zombiesOnly || state == 'Z')) ++count;
  }
  closedir(d);
  return count;
}

}  // namespace

TEST(System, LanguageFromLocale) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint16_t id;
  };
  const Case cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", 7},   {nullptr, nullptr, "de_CH", 7},
      {nullptr, nullptr, "fr_FR.UTF-8", 12},  {nullptr, nullptr, "it_IT@euro", 16},
      {nullptr, nullptr, "en_GB.UTF-8", 9},   {nullptr, nullptr, "es_ES.UTF-8", 10},
      {nullptr, nullptr, "C", 9},             {nullptr, nullptr, "POSIX", 9},
      {nullptr, nullptr, "C.UTF-8", 9},       {nullptr, nullptr, nullptr, 9},
      {nullptr, nullptr, "xx_YY", 9},         {"fr_CA", "de_DE", "it_IT", 12},
      {"", "de_DE", "it_IT", 7},              {nullptr, "", "it_IT", 16},
      {nullptr, nullptr, "DE_de", 7},
  };
  for (const Case& c : cases) {
    ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
    EXPECT_EQ(QuerySystemLanguageId(), c.id) << (c.lang ? c.lang : "(unset)");
  }
}

TEST(System, CpuFlagsMatchTheKernel) {
  const std::string cpuinfo = ReadFileBytes("/proc/cpuinfo");
  if (cpuinfo.empty()) GTEST_SKIP() << "no /proc/cpuinfo";
  const size_t flags = cpuinfo.find("\nflags");
  ASSERT_NE(flags, std::string::npos);
  const std::string line = cpuinfo.substr(flags, cpuinfo.find('\n', flags + 1) - flags) + " ";
  EXPECT_EQ(CpuSupportsAvx2(), line.find(" avx2 ") != std::string::npos);
  EXPECT_EQ(CpuSupportsAvx512f(), line.find(" avx512f ") != std::string::npos);
}

// Run alone by the next test, in a process of its own: notes the spin
// setting it was started with, one line a start.
TEST(System, DISABLED_NoteTheOpenMpSpin) {
  const char* log = std::getenv("TV_SPIN_LOG");
  if (!log) return;
  const char* spin = std::getenv("GOMP_SPINCOUNT");
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  std::ofstream(log, std::ios::app) << (spin ? spin : "unset") << " " << name << "\n";
}

// The program runs itself once more with a short spin when nothing set
// one (the top edition's OpenMP reads it only as it loads), under its own
// name; a user's setting stands and the process goes on. Other editions
// never run again.
TEST(System, OpenMpSpinIsShortenedOnceAndAUsersSettingStands) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  const std::string log = MakeScratchFolder("spin") + "starts.txt";
  // The kernel keeps the first 15 bytes of the file's name.
  const std::string file = self;
  const std::string name = file.substr(file.rfind('/') + 1, 15);
  const struct {
    const char* setting;  // GOMP_SPINCOUNT in the child; null: none
    int exitCode;         // 3: ShortenOpenMpSpinning returned
    std::string noted;
  } cases[] = {
#if TV_EDITION == 2
      {nullptr, 0, "1000 " + name + "\n"},
#else
      {nullptr, 3, ""},
#endif
      {"7", 3, ""},
  };
  for (const auto& c : cases) {
    std::remove(log.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("TV_SPIN_LOG", log.c_str(), 1);
      unsetenv("OMP_WAIT_POLICY");
      if (c.setting) setenv("GOMP_SPINCOUNT", c.setting, 1);
      else unsetenv("GOMP_SPINCOUNT");
      char filter[] = "--gtest_filter=System.DISABLED_NoteTheOpenMpSpin";
      char disabled[] = "--gtest_also_run_disabled_tests";
      char* argv[] = {self, filter, disabled, nullptr};
      ShortenOpenMpSpinning(argv);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << (c.setting ? c.setting : "none");
    EXPECT_EQ(ReadFileBytes(log), c.noted) << (c.setting ? c.setting : "none");
  }
}

TEST(System, RunProgramAndWaitGivesTheExitCode) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {"/bin/true", {}, 0},
      {"/bin/false", {}, 1},
      {"true", {}, 0},  // found in PATH
      {"sh", {"-c", "exit 3"}, 3},
      {"sh", {"-c", "read line; exit $?"}, 1},  // stdin is empty, not ours
      {"sh", {"-c", "kill -9 $$"}, 128 + 9},
      {"/nonexistent/program", {}, -1},
      {"tervisol-no-such-program", {}, -1},
      {"", {}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RunProgramAndWait(c.program, c.args), c.code) << c.program;
}

TEST(System, RunProgramPassesArgumentsVerbatim) {
  const std::string folder = MakeScratchFolder("spawnargs");
  const std::string out = folder + "/args.txt";
  const std::vector<std::string> odd = {"two words", "\"quoted\"", "'single'", "$HOME",
                                        "a;b|c&d", "back\\slash", "", "*"};
  std::vector<std::string> args = {"-c", "printf '%s\\n' \"$@\" > \"$0\"", out};
  args.insert(args.end(), odd.begin(), odd.end());
  ASSERT_EQ(RunProgramAndWait("sh", args), 0);
  std::string expected;
  for (const std::string& a : odd) expected += a + "\n";
  EXPECT_EQ(ReadFileBytes(out), expected);
}

TEST(System, OpenWithDesktopStartsTheViewerAndReapsIt) {
  // A stand-in xdg-open in front of PATH records what it was given.
  const std::string folder = MakeScratchFolder("fakeopen");
  const std::string out = folder + "/opened.txt";
  {
    std::ofstream script(folder + "/xdg-open");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << out << ".tmp\"\nmv \"" << out << ".tmp\" \""
           << out << "\"\n";
  }
  ASSERT_EQ(chmod((folder + "/xdg-open").c_str(), 0755), 0);
  const char* oldPath = std::getenv("PATH");
  ScopedEnv path("PATH", (folder + ":" + (oldPath ? oldPath : "/usr/bin:/bin")).c_str());

  const std::string target = "/some where/Tervisol_EN.pdf";
  ASSERT_EQ(OpenWithDesktop(target), 0);
  EXPECT_TRUE(WaitFor([&] { return access(out.c_str(), F_OK) == 0; }, "the viewer's record"));
  EXPECT_EQ(ReadFileBytes(out), target);
  // The viewer ends by itself and the program collects it: no child stays
  // behind, not even an ended one (which would stay a zombie forever).
  EXPECT_TRUE(WaitFor([] { return ChildProcesses(false) == 0; }, "the viewer ended and collected"))
      << ChildProcesses(true) << " zombie(s)";
  EXPECT_EQ(OpenWithDesktop(""), -1);
}

TEST(System, ScreenSizeOfTheDisplay) {
  {
    ScopedEnv display("DISPLAY", nullptr);
    int w = -1, h = -1;
    EXPECT_FALSE(PrimaryScreenSize(w, h));
  }
  if (XvfbProgram().empty()) GTEST_SKIP() << "no Xvfb";
  // A virtual screen of a known size.
  XvfbDisplay server;
  ASSERT_TRUE(server.Start(1280, 744));
  int w = 0, h = 0;
  {
    ScopedEnv display("DISPLAY", server.Name().c_str());
    ASSERT_TRUE(PrimaryScreenSize(w, h)) << "no screen size from " << server.Name();
  }
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 744);
}

TEST(System, SleepAndTheRecursiveAppLock) {
  const auto t0 = std::chrono::steady_clock::now();
  SleepMilliseconds(20);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
  std::lock_guard<std::recursive_mutex> outer(AppLock);
  std::lock_guard<std::recursive_mutex> inner(AppLock);  // re-entrant
  bool otherGotIt = true;
  std::thread([&] {
    otherGotIt = AppLock.try_lock();
    if (otherGotIt) AppLock.unlock();
  }).join();
  EXPECT_FALSE(otherGotIt);
}

// The cores counted are those of the affinity mask, as taskset leaves it,
// not the cores online: narrowed to one core the count is 1, and it follows
// the mask back.
TEST(System, UsableCoresFollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableCoreCount(), CPU_COUNT(&saved));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int narrowed = UsableCoreCount();
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(UsableCoreCount(), CPU_COUNT(&saved));
}
