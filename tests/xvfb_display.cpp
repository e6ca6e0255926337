/*
 * Runs Xvfb as a child process and learns its display number over a pipe. Start spawns the server
 * with the pipe's write end as descriptor 3 and its error output going to a log, then reads until
 * a whole line has come, the server has ended or a minute is over. Stop undoes this: it ends and
 * reaps the child, removes the log, clears the name and puts DISPLAY back. SetDisplayVariable
 * needs a successful Start before it, since it passes on the name found there.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "test_support.h"

extern char** environ;

std::string XvfbProgram() {
  for (const char* p : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

::testing::AssertionResult XvfbDisplay::Start(int width, int height) {
  // A server from an earlier Start ends first; otherwise its process id would be overwritten and
  // nothing could end or reap it.
  Stop();
  const std::string program = XvfbProgram();
  if (program.empty()) return ::testing::AssertionFailure() << "Xvfb is not installed";
  // What the server says goes to a file of this process, shown on failure.
  static std::atomic<int> started{0};
  const std::string folder = std::string(TV_BUILD_DIR) + "/test-scratch";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The process id keeps test programs running side by side apart, the counter keeps several
  // servers of one process apart.
  log_ = folder + "/xvfb-" + std::to_string(getpid()) + "-" + std::to_string(started++) + ".log";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe for Xvfb";
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const char* argv[] = {program.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(),
                        "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the server may hold a write end now: with this copy open, its early death would not end
  // the pipe and the loop would wait the full minute.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return ::testing::AssertionFailure() << "Xvfb could not be started";
  }
  server_ = pid;
  // The number comes as "N\n" once the server takes clients; the pipe ends
  // early when the server does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::string number;
  bool named = false, ended = false;
  while (!named && !ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = poll(&pfd, 1, int(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes is the end of the pipe. A newline before any digit does not count, so the
    // name is never a bare colon.
    if (n != 1) ended = true;
    else if (c == '\n') named = !number.empty();
    else number += c;
  }
  close(fds[0]);
  if (named) {
    name_ = ":" + number;
    return ::testing::AssertionSuccess();
  }
  // Read before Stop, which deletes the log.
  const std::string said = ReadFileBytes(log_);
  Stop();
  return ::testing::AssertionFailure()
         << (ended ? "Xvfb ended before it named its display"
                   : "waited a minute for Xvfb to name its display on -displayfd, in vain")
         << "; it wrote:\n" << said;
}

void XvfbDisplay::SetDisplayVariable() {
  // A second call puts the first value back before it saves it again, so
  // Stop restores what DISPLAY was before this server, not this server.
  display_.reset();
  display_.emplace("DISPLAY", name_.c_str());
}

void XvfbDisplay::Stop() {
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    server_ = 0;
  }
  if (!log_.empty()) {
    std::remove(log_.c_str());
    log_.clear();
  }
  name_.clear();
  display_.reset();
}
