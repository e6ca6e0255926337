// Start-up and shutdown of the program.
#include <cstdio>

#include "core/core.h"
#include "platform/platform.h"

std::string ProgramFolderPath;
std::string DatabaseFolder;
std::string SatelliteFolder;

int TervisolMain() {
  std::printf("Tervisol: program folder %s\n", ProgramFolderPath.c_str());
  return 0;
}
