// Helpers of the track reader tests: write a fixture, import it, look at the
// points.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"
#include "test_support.h"

inline std::string TrackScratch() {
  static const std::string folder = MakeScratchFolder("places-tracks");
  return folder;
}

inline std::string WriteTrackFile(const std::string& name, const std::string& content) {
  const std::string path = TrackScratch() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  return path;
}

struct ImportResult {
  int result = -1;
  std::vector<TrackPoint> points;
  int segments = 0;
  std::vector<TrackPoint> spare;  // the two records behind the points
};

// Imports the file at `path` as the program does (through ChosenFilePath)
// and frees the block afterwards.
inline ImportResult ImportPath(const std::string& path) {
  ImportResult out;
  U16Copy(ChosenFilePath, kPathUnits, ToUtf16(path));
  out.result = ImportGpsTrack();
  out.segments = TrackSegmentCount;
  if (out.result == 0 && TrackPoints != nullptr) {
    out.points.assign(TrackPoints, TrackPoints + TrackPointCount);
    out.spare.assign(TrackPoints + TrackPointCount, TrackPoints + TrackPointCount + 2);
  }
  std::free(TrackPoints);
  TrackPoints = nullptr;
  TrackPointCount = 0;
  return out;
}

inline ImportResult ImportText(const std::string& name, const std::string& content) {
  return ImportPath(WriteTrackFile(name, content));
}

inline int SegmentMarks(const ImportResult& r) {
  int marks = 0;
  for (const TrackPoint& p : r.points) marks += p.segmentStart;
  return marks;
}
