// The eight regions of the regional databases and the rough territory boxes
// that pick an extract's region from its location.
#include <string>

#include "databuilder.h"

const char* const RegionNames[RegionCount] = {"africa",   "antarctica", "asia",     "australia",
                                              "namerica", "camerica",   "samerica", "europe"};

int RegionIndexOfName(const std::string& name) {
  for (int i = 0; i < RegionCount; i++)
    if (name == RegionNames[i]) return i;
  return -1;
}

namespace {
// West, south, east, north in degrees. Tested in the order of this list, so
// the first box holding a point wins (Europe before Asia and Africa, Central
// America before North and South America); what no box holds is Asia.
struct RegionBoxRow {
  int region;
  double box[4];
};
constexpr RegionBoxRow RegionBoxes[] = {
    {1, {-180, -90, 180, -60}},   // antarctica
    {7, {-25, 34, 45, 72}},       // europe (with Iceland, without the Caucasus)
    {0, {-26, -36, 52, 38}},      // africa
    {5, {-118, 7, -59, 23}},      // camerica (Mexico, Central America, Caribbean)
    {4, {-180, 23, -50, 84}},     // namerica
    {6, {-92, -60, -30, 13}},     // samerica
    {3, {110, -60, 180, -10}},    // australia (with New Zealand, Melanesia)
    {2, {25, -11, 180, 82}},      // asia
};
}  // namespace

int RegionOfLocation(double lon, double lat) {
  for (const RegionBoxRow& row : RegionBoxes) {
    if (lon >= row.box[0] && lat >= row.box[1] && lon <= row.box[2] && lat <= row.box[3])
      return row.region;
  }
  return 2;
}

void RegionBox(int region, double box[4]) {
  for (const RegionBoxRow& row : RegionBoxes) {
    if (row.region == region) {
      for (int i = 0; i < 4; i++) box[i] = row.box[i];
      return;
    }
  }
  box[0] = -180, box[1] = -90, box[2] = 180, box[3] = 90;
}
