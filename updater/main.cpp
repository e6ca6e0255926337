// Entry of the update program. It reads the registry file beside itself
// unless "--registry FILE" names another one (an installation elsewhere).
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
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
  return UpdaterMain() < 0 ? 1 : 0;
}
