// Runs the current test once more in a child process (this test program with
// a filter naming the test), for what must not touch the test program itself:
// a file size or address space limit, a crash that is to be shown not to
// happen. The same test body runs in both: InTestChild() tells which. Tests
// under an address space limit start with TV_RUN_ADDRESS_LIMIT_TEST_IN_CHILD
// and set it with LimitAddressSpaceToHeldPlus.
#pragma once
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "wait_for.h"

extern char** environ;

inline bool InTestChild() { return std::getenv("TV_TEST_CHILD") != nullptr; }

// Who the child runs as and under which limit of tasks (RLIMIT_NPROC, which
// counts the processes and threads of its real user, and is not enforced
// for root).
struct ChildIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  rlim_t tasks = 0;  // 0: no limit
};

// The child's exit status (0 when all its checks passed), -1 when it could
// not be started, -2 when it ended by a signal (an abort, a crash), -3 when
// it did not end within five minutes. `output` gets what it printed;
// `extraEnv` entries are NAME=value. With `identity` the child drops to its
// user (when the test program runs as root) and takes its task limit.
inline int RunTestInChildOnce(std::string* output, const std::vector<std::string>& extraEnv,
                              const ChildIdentity* identity) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  const std::string log = std::string(::testing::TempDir()) + "child-" +
                          std::to_string(getpid()) + "-" + info->name() + ".log";
  std::vector<std::string> env = {"TV_TEST_CHILD=1"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  for (char** e = environ; *e; ++e) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t pid = 0;
  if (!identity) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned =
        posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
  } else {
    // The log is opened here, where it may still be written, and the
    // program's own path taken before the user changes.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) return -1;
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
      close(out);
      return -1;
    }
    program[length] = 0;
    pid = fork();
    if (pid == 0) {
      // Only calls that are safe between fork and exec.
      dup2(out, 1);
      dup2(out, 2);
      if (getuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(identity->gid) != 0 || setuid(identity->uid) != 0))
        _exit(126);
      const rlimit tasks{identity->tasks, identity->tasks};
      if (identity->tasks && setrlimit(RLIMIT_NPROC, &tasks) != 0) _exit(126);
      execve(program, argv.data(), envp.data());
      // The user's tasks are over the limit: those of a child that just
      // ended still count for a while.
      _exit(errno == EAGAIN ? 125 : 127);
    }
    close(out);
    if (pid < 0) return -1;
  }
  int status = 0, result = -3;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                             "the child test to end", std::chrono::minutes(5));
  if (ended) {
    result = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  *output = text.str();
  std::remove(log.c_str());
  return result;
}

inline int RunTestInChild(std::string* output, const std::vector<std::string>& extraEnv = {},
                          const ChildIdentity* identity = nullptr) {
  int result = -1;
  // Started again while its user's tasks have not fallen under the limit.
  WaitFor([&] { return (result = RunTestInChildOnce(output, extraEnv, identity)) != 125; },
          "the child's user to fall under its task limit", std::chrono::minutes(1));
  return result;
}

// Limits the address space of this process (a test child) to what it holds
// now and `extraBytes` more. False when the limit cannot be read or set.
inline bool LimitAddressSpaceToHeldPlus(size_t extraBytes) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  if (pages <= 0) return false;
  const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + extraBytes;
  const rlimit limit{bytes, bytes};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// The start of a test whose body runs in a child under an address space
// limit: the test itself only checks that the child passed. Skipped under
// the sanitizers, whose own mappings fail first under such a limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TV_RUN_ADDRESS_LIMIT_TEST_IN_CHILD() \
  GTEST_SKIP() << "the sanitizers' own mappings fail first under an address space limit"
#else
#define TV_RUN_ADDRESS_LIMIT_TEST_IN_CHILD()                 \
  if (!InTestChild()) {                                      \
    std::string childOutput;                                 \
    EXPECT_EQ(RunTestInChild(&childOutput), 0) << childOutput; \
    return;                                                  \
  }
#endif
