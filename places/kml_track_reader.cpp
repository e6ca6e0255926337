// KML track reader: recorded tracks ("gx:Track") first, then drawn paths
// ("LineString"), then multi-geometries and single points, and camera tours
// ("gx:Tour") as a sequence of viewpoints.
#include <tinyxml.h>

#include <cctype>
#include <cstring>

#include "places/places.h"

namespace {

const TiXmlElement* Child(const TiXmlNode* node, const char* name) {
  return node != nullptr ? node->FirstChildElement(name) : nullptr;
}
const TiXmlElement* Next(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->NextSiblingElement(name) : nullptr;
}
double TextNumber(const TiXmlElement* element) {
  const char* text = element->GetText();
  return text != nullptr ? ReadTrackNumber(text) : 0.0;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One number of a "coordinates" text at p; text that holds none up to the
// next white space or comma reads as 0 and is passed over, so that the walk
// always moves on.
double CoordinateNumber(const char*& p) {
  while (IsWhite(*p)) ++p;
  const char* end = p;
  const double value = ReadTrackNumber(p, &end);
  if (end == p) {
    while (*end != 0 && !IsWhite(*end) && *end != ',') ++end;
  }
  p = end;
  return value;
}

// Passes white space and, when it comes next, one comma; true for the comma.
bool TakeComma(const char*& p) {
  const char* q = p;
  while (IsWhite(*q)) ++q;
  if (*q != ',') return false;
  p = q + 1;
  return true;
}

void EmitPoint(int pass, double longitude, double latitude, double elevation, bool& first) {
  TrackPoint* record = CurrentTrackRecord(pass);
  record->longitude = longitude;
  record->latitude = latitude;
  record->elevation = elevation;
  if (first) record->segmentStart = 1;
  first = false;
  CompleteTrackPoint(pass);
}

// Tuples "lon,lat[,alt]" separated by white space.
void ReadCoordinatesText(const char* text, int pass, bool& first) {
  const char* p = text;
  for (;;) {
    while (IsWhite(*p)) ++p;
    if (*p == 0) return;
    if (*p == ',') {  // a stray comma begins no tuple
      ++p;
      continue;
    }
    const double longitude = CoordinateNumber(p);
    TakeComma(p);
    const double latitude = CoordinateNumber(p);
    double altitude = 0.0;
    if (TakeComma(p)) altitude = CoordinateNumber(p);
    EmitPoint(pass, longitude, latitude, altitude, first);
  }
}

bool BeginsNumber(char c) {
  return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}
bool InNumber(char c) { return BeginsNumber(c) || c == 'e' || c == 'E'; }

// Finds the next number of a "gx:coord" text; false when none is left.
bool NextCoordNumber(const char*& p, double& value) {
  while (*p != 0 && !BeginsNumber(*p)) ++p;
  if (*p == 0) return false;
  value = ReadTrackNumber(p);
  while (*p != 0 && InNumber(*p)) ++p;
  return true;
}

// "lon lat alt", three numbers to a point.
void ReadGxCoordText(const char* text, int pass, bool& first) {
  const char* p = text;
  double longitude;
  while (NextCoordNumber(p, longitude)) {
    double latitude = 0.0, altitude = 0.0;
    if (NextCoordNumber(p, latitude)) NextCoordNumber(p, altitude);
    EmitPoint(pass, longitude, latitude, altitude, first);
  }
}

// A "LineString" or "Point".
void ReadLine(const TiXmlElement* line, int pass) {
  ++TrackSegmentCount;
  bool first = true;
  const TiXmlElement* coordinates = Child(line, "coordinates");
  if (coordinates != nullptr && coordinates->GetText() != nullptr)
    ReadCoordinatesText(coordinates->GetText(), pass, first);
}

bool EqualsLower(const char* text, const char* lower) {
  if (text == nullptr) return false;
  for (; *text && *lower; ++text, ++lower)
    if (std::tolower(static_cast<unsigned char>(*text)) != *lower) return false;
  return *text == 0 && *lower == 0;
}

// The "gx:Track" of placemark q; skipped when its ExtendedData gives a
// distance below 1.
void ReadTrack(const TiXmlElement* q, int pass) {
  ++TrackSegmentCount;
  if (const TiXmlElement* extended = Child(q, "ExtendedData")) {
    for (const TiXmlElement* data = Child(extended, "Data"); data; data = Next(data, "Data")) {
      const TiXmlElement* value = Child(data, "value");
      if (!EqualsLower(data->Attribute("name"), "distance") || value == nullptr) continue;
      const char* text = value->GetText();
      if (text != nullptr ? ReadTrackNumber(text) < 1.0 : true) return;
      break;
    }
  }
  bool first = true;
  const TiXmlElement* track = Child(q, "gx:Track");
  for (const TiXmlElement* c = Child(track, "gx:coord"); c; c = Next(c, "gx:coord"))
    if (c->GetText() != nullptr) ReadGxCoordText(c->GetText(), pass, first);
}

int ReadTour(const TiXmlElement* tour, int pass) {
  const TiXmlElement* playlist = Child(tour, "gx:Playlist");
  if (playlist == nullptr) return -1;
  ++TrackSegmentCount;
  const TiXmlElement* fly = Child(playlist, "gx:FlyTo");
  if (fly == nullptr) return -1;
  bool first = true;
  for (; fly; fly = Next(fly, "gx:FlyTo")) {
    const TiXmlElement* look = Child(fly, "LookAt");
    if (look == nullptr) continue;
    TrackPoint* record = CurrentTrackRecord(pass);
    if (const TiXmlElement* e = Child(look, "longitude")) record->longitude = TextNumber(e);
    if (const TiXmlElement* e = Child(look, "latitude")) record->latitude = TextNumber(e);
    if (const TiXmlElement* e = Child(look, "altitude")) record->elevation = TextNumber(e);
    if (first) record->segmentStart = 1;
    first = false;
    CompleteTrackPoint(pass);
  }
  return 0;
}

// The next folder after f in container c (c's first folder when f is none).
const TiXmlElement* NextFolder(const TiXmlElement* c, const TiXmlElement* f) {
  return f != nullptr ? Next(f, "Folder") : Child(c, "Folder");
}

int WalkContainer(const TiXmlElement* c, int pass) {
  const TiXmlElement* f = nullptr;
  const TiXmlElement* p = Child(c, "Placemark");
  if (p == nullptr) {
    const TiXmlElement* s = nullptr;
    for (const TiXmlElement* folder = Child(c, "Folder"); folder; folder = Next(folder, "Folder")) {
      if ((s = Child(folder, "Folder")) != nullptr) break;
    }
    if (s != nullptr && Child(s, "gx:Tour") != nullptr) return ReadTour(Child(s, "gx:Tour"), pass);
    for (f = s != nullptr ? s : Child(c, "Folder"); f; f = Next(f, "Folder"))
      if (Child(f, "Placemark") != nullptr) break;
    if (f == nullptr) return -1;
    p = Child(f, "Placemark");
  }

  // Tracks.
  for (;;) {
    const TiXmlElement* q = p;
    while (q != nullptr && Child(q, "gx:Track") == nullptr) q = Next(q, "Placemark");
    if (q == nullptr) break;
    ReadTrack(q, pass);
    p = Next(q, "Placemark");
    if (p == nullptr) return 0;
  }

  // Lines, folder by folder; then the other geometries of the folder where
  // the lines were first looked for.
  for (;;) {
    const TiXmlElement* f0 = f;
    const TiXmlElement* q = p;
    while (q != nullptr && Child(q, "LineString") == nullptr) q = Next(q, "Placemark");
    while (q == nullptr) {
      f = NextFolder(c, f);
      if (f == nullptr) break;
      q = Child(f, "Placemark");
      while (q != nullptr && Child(q, "LineString") == nullptr) q = Next(q, "Placemark");
    }
    if (q != nullptr) {
      while (q != nullptr && Child(q, "LineString") != nullptr) {
        ReadLine(Child(q, "LineString"), pass);
        q = Next(q, "Placemark");
      }
      f = NextFolder(c, f);
      if (f == nullptr || Child(f, "Placemark") == nullptr) return 0;
      p = Child(f, "Placemark");
      continue;
    }

    f = f0;
    for (const TiXmlElement* r = p; r; r = Next(r, "Placemark")) {
      if (const TiXmlElement* multi = Child(r, "MultiGeometry")) {
        if (const TiXmlElement* line = Child(multi, "LineString")) ReadLine(line, pass);
      } else if (const TiXmlElement* point = Child(r, "Point")) {
        ReadLine(point, pass);
      }
    }
    f = NextFolder(c, f0);
    if (f == nullptr || Child(f, "Placemark") == nullptr) return 0;
    p = Child(f, "Placemark");
  }
}

int WalkKml(const TiXmlDocument& document, int pass) {
  const TiXmlElement* root = Child(&document, "kml");
  if (root == nullptr) return -1;
  const TiXmlElement* c = Child(root, "Document");
  if (c == nullptr) c = Child(root, "Folder");
  if (c != nullptr) return WalkContainer(c, pass);

  const TiXmlElement* p = Child(root, "Placemark");
  if (p == nullptr) return -1;
  if (const TiXmlElement* line = Child(p, "LineString")) {
    ReadLine(line, pass);
    return 0;
  }
  for (; p; p = Next(p, "Placemark")) {
    const TiXmlElement* line = Child(Child(p, "MultiGeometry"), "LineString");
    if (line != nullptr) {
      ReadLine(line, pass);
      return 0;
    }
  }
  return -1;
}

}  // namespace

int ReadKmlTrack(const char16_t* path, int pass) {
  BeginTrackPass(0);
  TiXmlDocument document;
  if (!LoadTrackDocument(path, document)) return -1;
  const int result = WalkKml(document, pass);
  document.Clear();
  return result;
}
