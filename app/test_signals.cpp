// Progress lines for the end-to-end tests that drive the program on a
// private X display. A test cannot see when a render has finished or a
// requester waits for input, and guessing with fixed pauses fails on a busy
// machine; so, only when the test sets TERVISOL_TEST_SIGNALS in the
// program's environment, the program writes one line to its error output
// each time it has shown a finished render or a requester: "tervisol-test:
// <what> <count>". A user's run writes nothing and behaves the same.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/test_signals.h"
#include "places/places.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

bool SignalsOn() {
  static const bool on = std::getenv("TERVISOL_TEST_SIGNALS") != nullptr;
  return on;
}

void Signal(const char* what) {
  static std::atomic<int> count{0};
  // What the line announces must be on the screen when the test reads it:
  // the refresh waits until the server has the window's pixels.
  if (MainWindow && !WindowMinimised()) RefreshWindow(MainWindow);
  std::fprintf(stderr, "tervisol-test: %s %d\n", what, ++count);
  std::fflush(stderr);
}

}  // namespace

void SignalTestProgress(const char* what) {
  if (SignalsOn()) Signal(what);
}

void InstallTestSignals() {
  if (!SignalsOn()) return;
  RequesterShownHook = [] { Signal("shown"); };
  RequesterDrawnHook = [](RequesterFrame&) { Signal("shown"); };
  PlaceSearchShownHook = [] { Signal("shown"); };
}
