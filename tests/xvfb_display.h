// A private Xvfb server for one test. The server picks a free display number
// itself and names it on a pipe once it takes clients (-displayfd), so tests
// running side by side (ctest -j, a second checkout, another user's session)
// never share, take over or kill one another's server, and nothing waits for
// a fixed time.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "test_support.h"

// The Xvfb program, or "" when it is not installed.
std::string XvfbProgram();

class XvfbDisplay {
 public:
  XvfbDisplay() = default;
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  ~XvfbDisplay() { Stop(); }

  // Starts the server with one screen of width x height at 24 bits and waits,
  // polling its pipe for up to a minute, until it names its display. On
  // failure the result says what it waited for and what the server wrote.
  ::testing::AssertionResult Start(int width, int height);
  // ":N" once started, else "".
  const std::string& Name() const { return name_; }
  // DISPLAY names this server until Stop, which puts the old value back.
  void SetDisplayVariable();
  // Ends the server (and collects it); nothing when none runs.
  void Stop();

 private:
  pid_t server_ = 0;
  std::string name_, log_;
  std::optional<ScopedEnv> display_;
};
