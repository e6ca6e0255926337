// Runs the current test once more in a child process (this test program with
// a filter naming the test), for what must not touch the test program itself:
// a file size or address space limit, a crash that is to be shown not to
// happen. The same test body runs in both: InTestChild() tells which.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

// The child's exit status (0 when all its checks passed), -1 when it could
// not be started, -2 when it ended by a signal (an abort, a crash), -3 when
// it did not end within five minutes. `output` gets what it printed;
// `extraEnv` entries are NAME=value.
inline int RunTestInChild(std::string* output, const std::vector<std::string>& extraEnv = {}) {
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
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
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
