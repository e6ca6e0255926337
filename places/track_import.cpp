// GPS track import: the reader is chosen by the file's extension; each reader
// runs twice, once to count the points and once to fill a block of exactly
// that many records (plus two spare ones), so no buffer ever grows.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

TrackPoint* TrackPoints = nullptr;
int32_t TrackPointCount = 0;
int32_t TrackSegmentCount = 0;

namespace {

int32_t g_countedPoints = 0;    // what the count pass found
int32_t g_blockRecords = 0;     // records in TrackPoints
bool g_passOverflow = false;    // a pass found more points than it may store
TrackPoint g_scratchRecord;

enum TrackType { kGpx, kTxt, kTrk, kTk, kOvl, kG7t, kKml, kKmz, kTcx, kCrs, kLog };
constexpr const char16_t* kExtensions[] = {u".gpx", u".txt", u".trk", u".tk",  u".ovl", u".g7t",
                                           u".kml", u".kmz", u".tcx", u".crs", u".log"};

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

int TrackTypeOf(const char16_t* path, size_t length) {
  for (int type = 0; type < int(std::size(kExtensions)); ++type) {
    const size_t n = U16Length(kExtensions[type]);
    if (length < n) continue;
    bool match = true;
    for (size_t i = 0; i < n && match; ++i)
      match = LowerAscii(path[length - n + i]) == kExtensions[type][i];
    if (match) return type;
  }
  return -1;
}

int RunReader(int type, const char16_t* kmlPath, int pass) {
  switch (type) {
    case kGpx: return ReadGpxTrack(pass);
    case kTxt: return ReadTxtTrack(pass);
    case kTrk: return ReadTrkTrack(pass);
    case kTk: return ReadTkTrack(pass);
    case kOvl: return ReadOvlTrack(pass);
    case kG7t: return ReadG7tTrack(pass);
    case kKml:
    case kKmz: return ReadKmlTrack(kmlPath, pass);
    case kTcx: return ReadTcxTrack(pass);
    case kCrs: return ReadCrsTrack(pass);
    case kLog: return ReadNmeaTrack(pass);
  }
  return -1;
}

bool ValidPosition(const TrackPoint& p) {
  return std::isfinite(p.latitude) && std::isfinite(p.longitude) && p.latitude >= -90.0 &&
         p.latitude <= 90.0 && p.longitude >= -180.0 && p.longitude <= 180.0;
}

// Drops points that lie off the globe (the caller turns the extent of the
// points into the map area) and clears other fields that overflowed.
void DropInvalidTrackPoints() {
  int32_t kept = 0;
  bool pendingMark = false;
  for (int32_t i = 0; i < TrackPointCount; ++i) {
    TrackPoint p = TrackPoints[i];
    if (!ValidPosition(p)) {
      pendingMark = pendingMark || p.segmentStart != 0;
      continue;
    }
    if (!std::isfinite(p.elevation)) p.elevation = 0.0;
    if (!std::isfinite(p.distance)) p.distance = 0.0;
    if (!std::isfinite(p.secondsOfDay)) p.secondsOfDay = 0.0;
    if (pendingMark) p.segmentStart = 1;
    pendingMark = false;
    TrackPoints[kept++] = p;
  }
  if (kept < TrackPointCount)
    std::memset(TrackPoints + kept, 0, sizeof(TrackPoint) * size_t(TrackPointCount - kept));
  TrackPointCount = kept;
}

}  // namespace

std::FILE* OpenTrackFile(const char16_t* path) {
  if (path == nullptr) return nullptr;
  std::string name;
  if (!Utf16ToUtf8(std::u16string_view(path, U16Length(path, kPathUnits)), name) || name.empty())
    return nullptr;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxTrackFileBytes) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

void ClearTrackBlock() {
  if (TrackPoints != nullptr && g_blockRecords > 0)
    std::memset(TrackPoints, 0, sizeof(TrackPoint) * size_t(g_blockRecords));
}

void BeginTrackPass(int32_t segments) {
  TrackPointCount = 0;
  TrackSegmentCount = segments;
}

TrackPoint* CurrentTrackRecord(int pass) {
  if (pass == 1 && TrackPoints != nullptr && TrackPointCount >= 0 &&
      TrackPointCount < g_blockRecords)
    return &TrackPoints[TrackPointCount];
  if (pass == 1) g_passOverflow = true;
  return &g_scratchRecord;
}

void CompleteTrackPoint(int pass) {
  const int32_t limit = (pass == 1) ? g_countedPoints : kMaxTrackPoints;
  if (TrackPointCount >= limit) {
    g_passOverflow = true;
    return;
  }
  ++TrackPointCount;
}

int ImportGpsTrack() {
  const size_t length = U16Length(ChosenFilePath, kPathUnits);
  const int type = TrackTypeOf(ChosenFilePath, length);
  if (type < 0) return -1;

  // A block left behind by a fill pass that failed is freed here; after a
  // successful import the caller frees the block and sets the pointer null.
  std::free(TrackPoints);
  TrackPoints = nullptr;
  g_blockRecords = 0;
  g_countedPoints = kMaxTrackPoints;
  g_passOverflow = false;

  std::u16string kmlPath(ChosenFilePath, length);
  if (type == kKmz) {
    if (UnpackKmz() != 0 || KmzKmlPath[0] == 0) return -1;
    if (!Utf8ToUtf16(KmzKmlPath, kmlPath) || kmlPath.size() > 2048) return -1;
  }

  int result;
  if (type == kTxt) {
    result = ReadNmeaTrack(0);
    if (result != 0 || TrackPointCount < 1 || g_passOverflow) {
      g_passOverflow = false;
      result = ReadTxtTrack(0);
    }
  } else {
    result = RunReader(type, kmlPath.c_str(), 0);
  }
  if (result != 0 || g_passOverflow) return -1;

  const int32_t counted = TrackPointCount;
  TrackPoints = static_cast<TrackPoint*>(std::calloc(size_t(counted) + 2, sizeof(TrackPoint)));
  if (TrackPoints == nullptr) {
    TrackPointCount = 0;
    return -1;
  }
  g_blockRecords = counted + 2;
  g_countedPoints = counted;

  result = RunReader(type, kmlPath.c_str(), 1);
  if (result != 0 || g_passOverflow) return -1;
  DropInvalidTrackPoints();
  return 0;
}
