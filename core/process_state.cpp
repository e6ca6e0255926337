// The process state every subsystem reads, and how it is prepared without a
// window: process paths, CPU flags, the program folder's data files, the data
// folders from the registry and the map-rendering library. The windowed
// start (app/startup.cpp) and the render without a display build on these.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"

// Fills the globals below, which the process reads afterwards. PrepareProcessState runs the steps
// in order: the paths come first because the grid, the noise table and the map library all take
// their locations from ProgramFolderString. Failing paths, a missing database key or a failing map
// library make its result nonzero, while the results of the grid and noise loads are ignored.
std::string ProgramFolderString;
std::string StyleFilePathString;
std::string DatabaseFolder;
std::string SatelliteFolder;
uint8_t SatelliteDataFound = 0;
float PerlinNoiseTable[kPerlinNoiseSize * kPerlinNoiseSize];
uint8_t CpuHasAvx512F = 0;
uint8_t CpuHasAvx2 = 0;

// SQLite accepts this setting only before it is initialised; a later call is refused and gives -1.
int TuneSqliteForThreads() {
  return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK ? 0 : -1;
}

void DetectCpuFeatures() {
  CpuHasAvx512F = CpuSupportsAvx512f() ? 1 : 0;
  CpuHasAvx2 = CpuSupportsAvx2() ? 1 : 0;
}

int SetUpProcessPaths() {
  RemoveStaleDefinitionFolders();
  const std::string temp = DefinitionsFolder();
  ProgramFolderString = ProgramFolder();
  if (temp.empty() || ProgramFolderString.empty()) return -1;
  // Plain concatenation, so the folder text has to end with a separator already.
  StyleFilePathString = temp + "osmdef.xml";
  return 0;
}

int LoadPerlinNoise(const std::string& path) {
  std::memset(PerlinNoiseTable, 0, sizeof PerlinNoiseTable);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;  // the noise stays zero
  // A short file still counts as success: the entries it does not reach keep the zeros set above.
  std::fread(PerlinNoiseTable, 1, sizeof PerlinNoiseTable, f);
  std::fclose(f);
  return 0;
}

int ReadDataFolders() {
  char16_t buffer[1024];
  SatelliteFolder.clear();
  SatelliteDataFound = 0;
  if (RegistryReadString(kRegKeySatellite, kRegValueMapDir, buffer, 1024) == kRegOk) {
    SatelliteFolder = NativePath(std::u16string_view(buffer));
    SatelliteDataFound = 1;
  }
  DatabaseFolder.clear();
  const int result = RegistryReadString(kRegKeyDataBase, kRegValueDataBaseDir, buffer, 1024);
  // Only a missing key stops the start. Any other failure shows a message, leaves DatabaseFolder
  // empty and still returns 0.
  if (result == kRegKeyMissing) {
    ShowRequestBoxSeam(u"Error, can't read RegOpenKeyEx!", GetUiText(16), GetUiText(16),
                       GetUiText(16));
    return -1;
  }
  if (result != kRegOk) {
    ShowRequestBoxSeam(u"Error, can't read DataBaseDir!", GetUiText(16), GetUiText(16),
                       GetUiText(16));
  } else {
    DatabaseFolder = NativePath(std::u16string_view(buffer));
    // File names can then be appended directly: "/data/osm" becomes "/data/osm/". An empty folder
    // stays empty, since "/" would mean the root.
    if (!DatabaseFolder.empty() && DatabaseFolder.back() != '/') DatabaseFolder += '/';
  }
  DetectRegionDatabases();
  return 0;
}

int InitMapLibrary() {
  if (init_map(ProgramFolderString.c_str()) != 0) return -1;
  return init_fonts(ToUtf16(ProgramFolderString + NativePath("lib\\mapnik\\fonts")).c_str());
}

int PrepareProcessState() {
  DetectCpuFeatures();
  if (SetUpProcessPaths() != 0) return -1;
  LoadRegionCoverageGrid(ProgramFolderString + "sqliteArea.bin");
  LoadPerlinNoise(ProgramFolderString + "perlinnoise.bin");
  TakeSystemLanguage();
  ResetMapStyleDefaults();
  if (ReadDataFolders() != 0) return -1;
  return InitMapLibrary();
}

