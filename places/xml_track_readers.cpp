// GPX, TCX and CRS track readers. Each walks a small fixed set of element
// paths; everything else in the document is passed over. Element and
// attribute names are compared exactly, prefix included ("gpxx:rpt").
#include <tinyxml.h>

#include <cstring>

#include "core/core.h"
#include "places/places.h"

namespace {

// A null parent gives null, so lookups can be nested: a level missing anywhere in the path comes
// out as null at the end, and one test there covers them all.
const TiXmlElement* Child(const TiXmlNode* node, const char* name) {
  return node != nullptr ? node->FirstChildElement(name) : nullptr;
}
const TiXmlElement* Next(const TiXmlElement* element, const char* name) {
  return element->NextSiblingElement(name);
}
// A missing attribute or an element without text reads as 0.0, the same as a written zero.
double NumberOf(const char* text) { return text != nullptr ? ReadTrackNumber(text) : 0.0; }
double TextNumber(const TiXmlElement* element) { return NumberOf(element->GetText()); }

// Latitude and longitude attributes, the "ele" and "time" children of a GPX
// track, route or extension point.
void ReadGpxPoint(const TiXmlElement* e, TrackPoint* record) {
  // Both coordinates are assigned even when the attributes are absent, while a missing "ele" or
  // "time" leaves the record's field as it was.
  record->latitude = NumberOf(e->Attribute("lat"));
  record->longitude = NumberOf(e->Attribute("lon"));
  if (const TiXmlElement* ele = Child(e, "ele")) record->elevation = TextNumber(ele);
  if (const TiXmlElement* time = Child(e, "time")) ReadIsoDateTime(time->GetText(), record);
}

// Tries tracks, then a route, then waypoints, and reads only the first kind present. Returns -1
// when the root or all three are missing.
int WalkGpx(const TiXmlDocument& document, int pass) {
  const TiXmlElement* root = Child(&document, "gpx");
  if (root == nullptr) return -1;

  // One "trk" settles the choice even if it holds no points: the result is then 0 and routes and
  // waypoints are not looked at.
  if (Child(root, "trk") != nullptr) {
    for (const TiXmlElement* trk = Child(root, "trk"); trk; trk = Next(trk, "trk")) {
      for (const TiXmlElement* seg = Child(trk, "trkseg"); seg; seg = Next(seg, "trkseg")) {
        // Counted before its points are read, so an empty "trkseg" counts too.
        ++TrackSegmentCount;
        bool first = true;
        for (const TiXmlElement* pt = Child(seg, "trkpt"); pt; pt = Next(pt, "trkpt")) {
          // Fetched anew for each point, because CompleteTrackPoint moves on to the next record.
          TrackPoint* record = CurrentTrackRecord(pass);
          ReadGpxPoint(pt, record);
          if (first) record->segmentStart = 1;
          first = false;
          CompleteTrackPoint(pass);
        }
      }
    }
    return 0;
  }

  // Only the first "rte" is read. If it has no points the walk fails, without falling back to
  // waypoints.
  if (const TiXmlElement* rte = Child(root, "rte")) {
    if (Child(rte, "rtept") == nullptr) return -1;
    bool first = true;
    bool extensionSeen = false;  // an earlier route point carried extension points
    for (const TiXmlElement* pt = Child(rte, "rtept"); pt; pt = Next(pt, "rtept")) {
      TrackPoint* record = CurrentTrackRecord(pass);
      // The flag is never reset within the route. With points A, B and C where only A has
      // extension points, all three start a segment and the count rises by 3; with no extensions
      // it rises by 1.
      if (first || extensionSeen) {
        ++TrackSegmentCount;
        record->segmentStart = 1;
      }
      first = false;
      ReadGpxPoint(pt, record);
      CompleteTrackPoint(pass);
      // Extension points follow their route point as records of their own, in the segment that is
      // already open.
      const TiXmlElement* ext = Child(Child(pt, "extensions"), "gpxx:RoutePointExtension");
      for (const TiXmlElement* rpt = Child(ext, "gpxx:rpt"); rpt; rpt = Next(rpt, "gpxx:rpt")) {
        ReadGpxPoint(rpt, CurrentTrackRecord(pass));
        CompleteTrackPoint(pass);
        extensionSeen = true;
      }
    }
    return 0;
  }

  if (Child(root, "wpt") != nullptr) {
    TrackSegmentCount = 1;
    for (const TiXmlElement* wpt = Child(root, "wpt"); wpt; wpt = Next(wpt, "wpt")) {
      TrackPoint* record = CurrentTrackRecord(pass);
      record->latitude = NumberOf(wpt->Attribute("lat"));
      record->longitude = NumberOf(wpt->Attribute("lon"));
      if (const TiXmlElement* ele = Child(wpt, "ele")) record->elevation = TextNumber(ele);
      if (const TiXmlElement* cmt = Child(wpt, "cmt")) ReadWaypointComment(cmt->GetText(), record);
      CompleteTrackPoint(pass);
    }
    return 0;
  }
  return -1;
}

// A TCX or CRS "Trackpoint": the fields it gives.
void ReadTrainingPoint(const TiXmlElement* tp, TrackPoint* record) {
  if (const TiXmlElement* time = Child(tp, "Time")) ReadIsoDateTime(time->GetText(), record);
  if (const TiXmlElement* alt = Child(tp, "AltitudeMeters")) record->elevation = TextNumber(alt);
  if (const TiXmlElement* dist = Child(tp, "DistanceMeters")) record->distance = TextNumber(dist);
  if (const TiXmlElement* pos = Child(tp, "Position")) {
    if (const TiXmlElement* lat = Child(pos, "LatitudeDegrees")) record->latitude = TextNumber(lat);
    if (const TiXmlElement* lon = Child(pos, "LongitudeDegrees"))
      record->longitude = TextNumber(lon);
  }
}

int WalkTcx(const TiXmlDocument& document, int pass) {
  const TiXmlElement* root = Child(&document, "TrainingCenterDatabase");
  if (root == nullptr) return -1;
  const TiXmlElement* track;
  // The presence of "Courses" decides the path: if it leads to no track, the activities are not
  // tried.
  if (const TiXmlElement* courses = Child(root, "Courses")) {
    track = Child(Child(courses, "Course"), "Track");
  } else {
    track = Child(Child(Child(Child(root, "Activities"), "Activity"), "Lap"), "Track");
  }
  if (track == nullptr) return -1;
  // Walks the sibling tracks of one course or lap only; later courses, activities and laps are not
  // visited.
  for (; track; track = Next(track, "Track")) {
    for (const TiXmlElement* tp = Child(track, "Trackpoint"); tp; tp = Next(tp, "Trackpoint")) {
      TrackPoint* record = CurrentTrackRecord(pass);
      // The test below drops a point only when both coordinates are zero, so latitude 0 with
      // longitude 25 is kept. Pass 0 completes every point, and so may complete more than a later
      // pass.
      ReadTrainingPoint(tp, record);
      // A point without a position is dropped: the next one is written into
      // the same record.
      if (pass == 0 || record->latitude != 0.0 || record->longitude != 0.0)
        CompleteTrackPoint(pass);
    }
  }
  return 0;
}

int WalkCrs(const TiXmlDocument& document, int pass) {
  const TiXmlElement* tp =
      Child(Child(Child(Child(Child(Child(&document, "TrainingCenterDatabase"), "Courses"),
                              "CourseFolder"),
                        "Course"),
                  "Track"),
            "Trackpoint");
  if (tp == nullptr) return -1;
  for (; tp; tp = Next(tp, "Trackpoint")) {
    // Unlike in WalkTcx, a point without a position is completed as well.
    ReadTrainingPoint(tp, CurrentTrackRecord(pass));
    CompleteTrackPoint(pass);
  }
  return 0;
}

int ReadXmlTrack(int pass, int32_t segments, int (*walk)(const TiXmlDocument&, int)) {
  BeginTrackPass(segments);
  TiXmlDocument document;
  if (!LoadTrackDocument(ChosenFilePath, document)) return -1;
  // The walk must finish before Clear, which frees the elements it follows.
  const int result = walk(document, pass);
  document.Clear();
  return result;
}

}  // namespace

namespace {
constexpr const char* kUpperMonths[11] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV"};
}  // namespace

// Reads fixed columns: "15-MAR-09 14:30" gives day 15, month text at 3, year 2009 and 14 * 3600 +
// 30 * 60 = 52200 seconds. Any seconds in the text are ignored.
void ReadWaypointComment(const char* text, TrackPoint* record) {
  if (text == nullptr) text = "";
  const size_t n = std::strlen(text);
  record->day = ClampInt16(ReadDigitGroup(text, n, 0, 2));
  record->month = ClampInt16(MonthOfAbbreviation(text, n, 3, kUpperMonths));
  record->year = ClampInt16(2000 + ReadDigitGroup(text, n, 7, 2));
  record->secondsOfDay =
      double(ReadDigitGroup(text, n, 10, 2) * 3600 + ReadDigitGroup(text, n, 13, 2) * 60);
}

bool GpxStreamingRead = true;
bool GpxLastPassStreamed = false;

int ReadGpxTrack(int pass) {
  GpxLastPassStreamed = false;
  if (GpxStreamingRead) {
    const int result = StreamGpxTrack(pass);
    // Any other result is final, failures included; only a declined stream goes on to the document
    // reader.
    if (result != kGpxStreamDeclined) {
      GpxLastPassStreamed = true;
      return result;
    }
    // The stream may have filled records part of the way: the document
    // reader starts from a zeroed block, as it would have alone.
    if (pass == 1) ClearTrackBlock();
  }
  // Starts from 0 segments because WalkGpx sets the count itself; the TCX and CRS walkers leave it
  // alone, so their readers pass 1.
  return ReadXmlTrack(pass, 0, WalkGpx);
}
int ReadTcxTrack(int pass) { return ReadXmlTrack(pass, 1, WalkTcx); }
int ReadCrsTrack(int pass) { return ReadXmlTrack(pass, 1, WalkCrs); }
