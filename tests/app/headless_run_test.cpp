// The program without a display renders the demo town through its workers.
// Short of address space it ends at once and says why on its error output:
// its workers are stopped and waited for on every way out, so that the end
// of the process neither hangs on them nor tears down what they use.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "test_support.h"
#include "wait_for.h"

namespace {

struct Ending {
  int status = -1;  // exit status; -2 ended by a signal, -3 did not end in time
  std::string errors;
};

// Runs the program without a display under an address-space limit of
// `megabytes`, with `home` as its home and temporary folder.
Ending RunHeadless(const std::string& program, const std::string& home, long megabytes) {
  std::vector<std::string> env = {"HOME=" + home, "TMPDIR=" + home, "XDG_DATA_HOME=" + home,
                                  "LANG=C", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  const std::string log = home + "errors.log";
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ending ending;
  if (out < 0) return ending;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    const rlim_t bytes = rlim_t(megabytes) << 20;
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out);
  if (pid < 0) return ending;
  int status = 0;
  // Generous: a start on a loaded machine takes seconds; the hang it must
  // not have took minutes.
  if (WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; },
              "the program to end", std::chrono::seconds(60))) {
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ending.status = -3;
  }
  ending.errors = ReadFileBytes(log);
  return ending;
}

TEST(HeadlessRun, ShortOfAddressSpaceItEndsAtOnceAndSaysWhy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own mappings fail first under an address space limit";
#endif
  const std::string program = std::string(TV_BUILD_DIR) + "/program/Tervisol";
  if (!Exists(program) || !Exists(std::string(TV_BUILD_DIR) + "/program/registry.ini"))
    GTEST_SKIP() << "the program folder is not prepared (scripts/setup.sh)";
  // The first line of text 13, as the program prints it.
  const std::string noMemory = ToUtf8(GetUiText(13)).substr(0, ToUtf8(GetUiText(13)).find('\n'));
  // 300 MB: no room for the map image once the workers have their stacks;
  // 400 MB: room for the image, not for drawing every class.
  for (const long megabytes : {300L, 400L}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB of address space");
    const Ending ending =
        RunHeadless(program, MakeScratchFolder("headless-" + std::to_string(megabytes)), megabytes);
    ASSERT_NE(ending.status, -3) << "the program hung at its end\n" << ending.errors;
    EXPECT_EQ(ending.status, 1) << ending.errors;
    EXPECT_NE(ending.errors.find("Tervisol: " + noMemory), std::string::npos) << ending.errors;
  }
}

}  // namespace
