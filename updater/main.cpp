// Entry of the update program (windows when a display answers, else the
// terminal). It reads the registry file beside itself
// unless "--registry FILE" names another one (an installation elsewhere).
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/window_system.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--registry") == 0 && i + 1 < argc) {
      SetRegistryFilePath(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--registry FILE]\n", argv[0]);
      return 2;
    }
  }
  // With a display the update shows its splash window and asks in its own
  // message box; without one it stays on the terminal.
  int screenW = 0, screenH = 0;
  if (WsScreenSize(screenW, screenH) && ShowSplashWindow("Tervisol 14") == 0)
    UpdaterMessage = WindowUpdaterMessage;
  const int result = UpdaterMain();
  CloseSplashWindow();
  return result < 0 ? 1 : 0;
}
