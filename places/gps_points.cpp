// The GPS point list of the place search window: named points collected one
// by one, whose bounds become the map area.
#include <cstring>

#include "places/places.h"
#include "platform/platform.h"

// Keeps the points in three parallel arrays that share one index and one count. Adding, deleting
// and the bounds rely on the entries from 0 to GpsPointCount - 1 being filled without gaps.
char16_t GpsPointNames[kMaxGpsPoints][kGpsPointNameUnits];
float GpsPointLongitudes[kMaxGpsPoints];
float GpsPointLatitudes[kMaxGpsPoints];
int32_t GpsPointCount = 0;

int AddGpsPoint(const PlaceSearchResult* selected) {
  // A full list is left unchanged and reported with -1.
  if (GpsPointCount < 0 || GpsPointCount >= kMaxGpsPoints) return -1;
  const int i = GpsPointCount;
  if (SearchText[0] != 0 && selected != nullptr && selected->place != nullptr) {
    // The place's main name, also when it was found by an alternative one.
    const PlaceNode* place = selected->place;
    // The limit leaves one unit for the terminating zero.
    const size_t length = U16Length(place->name, kGpsPointNameUnits - 1);
    std::memcpy(GpsPointNames[i], place->name, length * sizeof(char16_t));
    GpsPointNames[i][length] = 0;
    GpsPointLongitudes[i] = place->longitude;
    GpsPointLatitudes[i] = place->latitude;
  } else {
    U16Copy(GpsPointNames[i], kGpsPointNameUnits, u"GPS Point");
    // Without a search text or a selected place, the point comes from the coordinate texts,
    // limited to +-180 and +-90 degrees.
    GpsPointLongitudes[i] = float(ParseLongitudeText());
    GpsPointLatitudes[i] = float(ParseLatitudeText());
  }
  ++GpsPointCount;
  return 0;
}

void DeleteGpsPoint(int index) {
  if (index < 0 || index >= GpsPointCount) return;
  // Deleting index 1 of 5 points moves 3 entries down; deleting the last moves none.
  const size_t later = size_t(GpsPointCount - index - 1);
  std::memmove(GpsPointNames[index], GpsPointNames[index + 1], later * sizeof GpsPointNames[0]);
  std::memmove(&GpsPointLongitudes[index], &GpsPointLongitudes[index + 1], later * sizeof(float));
  std::memmove(&GpsPointLatitudes[index], &GpsPointLatitudes[index + 1], later * sizeof(float));
  --GpsPointCount;
}

void DeleteAllGpsPoints() { GpsPointCount = 0; }

void ComputeGpsBounds(GpsBounds* bounds) {
  if (GpsPointCount <= 0) {
    *bounds = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  // The start values lie beyond any coordinate, so the first point replaces all four.
  GpsBounds b = {10000.0f, -10000.0f, -10000.0f, 10000.0f};
  for (int i = 0; i < GpsPointCount && i < kMaxGpsPoints; ++i) {
    if (GpsPointLongitudes[i] < b.west) b.west = GpsPointLongitudes[i];
    if (GpsPointLongitudes[i] > b.east) b.east = GpsPointLongitudes[i];
    if (GpsPointLatitudes[i] > b.north) b.north = GpsPointLatitudes[i];
    if (GpsPointLatitudes[i] < b.south) b.south = GpsPointLatitudes[i];
  }
  *bounds = b;
}
