// The benches' MBTiles export: an area at zoom 15 in Web Mercator, 256-px
// PNG tiles, its lower levels below, with the wall and process CPU time of
// the top level and of the whole export. The lower levels begin where the
// export's progress shows their text.
#pragma once
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_seams.h"

using BenchClock = std::chrono::steady_clock;

inline double SecondsSince(BenchClock::time_point since) {
  return std::chrono::duration<double>(BenchClock::now() - since).count();
}

inline double ProcessCpu() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline constexpr int kBenchExportZoom = 15;

// The export's record: the grid of pieces around `area` (west, north, east,
// south), `pieceSize` pixels a piece (0: the record's default), over the
// satellite picture and the relief with `pictures`.
inline void SetBenchExportRecord(const double area[4], int pieceSize, bool pictures = false) {
  ResetMapStyleDefaults();
  MapStyle.projection = 1;
  MapStyle.mapMode = 2;
  MapStyle.zoomLevel = kBenchExportZoom;
  MapStyle.tileSize = 256;
  MapStyle.areaWest = area[0];
  MapStyle.areaNorth = area[1];
  MapStyle.areaEast = area[2];
  MapStyle.areaSouth = area[3];
  MapStyle.imageWidth = MapStyle.imageHeight = 1024;
  if (pictures) MapStyle.backgroundMode = MapStyle.showRelief = 1;
  ViewMode = 1;
  RenderCancelled = 0;
  AppSettings.tilesAsMbtiles = 1;
  AppSettings.tileFormat = 1;
  ExportPieceSizeOverride = pieceSize;
}

struct BenchExport {
  std::string database;  // the MBTiles file written
  double topSeconds = 0, totalSeconds = 0, topCpu = 0, cpu = 0;
  bool lowerLevels = false;  // whether the lower levels were made
};

namespace bench_export {
inline std::string ChosenPath;
inline BenchClock::time_point Start;
inline double LowerStart = 0.0, LowerCpu = 0.0;
inline int ChooseFile(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(ChosenPath));
  return 1;
}
inline int NoteProgress(int, float, const char* text, int) {
  if (text && LowerStart == 0.0 && std::strcmp(text, "Die unteren Kacheln berechnen...") == 0) {
    LowerStart = SecondsSince(Start);
    LowerCpu = ProcessCpu();
  }
  return 0;
}
}  // namespace bench_export

// Exports the record SetBenchExportRecord set into `folder`Bench.mbtiles
// (the export writes Bench/Bench.mbtiles there, replacing an earlier one).
inline BenchExport RunBenchExport(const std::string& folder) {
  namespace e = bench_export;
  BenchExport r;
  e::ChosenPath = folder + "Bench.mbtiles";
  r.database = folder + "Bench/Bench.mbtiles";
  std::remove(r.database.c_str());
  ChooseFileSeam = e::ChooseFile;
  UpdateDualProgressSeam = e::NoteProgress;
  MbtilesUpdateMode = 0;
  e::LowerStart = 0.0;
  const double c0 = ProcessCpu();
  e::Start = BenchClock::now();
  ExportMap();
  r.totalSeconds = SecondsSince(e::Start);
  r.cpu = ProcessCpu() - c0;
  r.lowerLevels = e::LowerStart > 0;
  r.topSeconds = r.lowerLevels ? e::LowerStart : r.totalSeconds;
  r.topCpu = r.lowerLevels ? e::LowerCpu - c0 : r.cpu;
  UpdateDualProgressSeam = DefaultUpdateDualProgress;
  ChooseFileSeam = DefaultChooseFile;
  ExportPieceSizeOverride = 0;
  return r;
}
