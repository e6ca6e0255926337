// The eight regions of the regional databases and the rough territory boxes
// that pick an extract's region from its location.
#include <array>
#include <string>
#include <vector>

#include "databuilder.h"

const char* const BuilderRegionNames[RegionCount] = {"africa",   "antarctica", "asia",     "australia",
                                              "namerica", "camerica",   "samerica", "europe"};

int RegionIndexOfName(const std::string& name) {
  for (int i = 0; i < RegionCount; i++)
    if (name == BuilderRegionNames[i]) return i;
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
    {4, {-75, 59, -30, 84}},      // Greenland, with North America ...
    {4, {-30, 67, -10, 84}},      // ... its north-east, north of Iceland
    {2, {-180, 60, -168, 75}},    // Chukotka east of the antimeridian, with Asia
    {7, {-25, 34, 45, 82}},       // europe (with Iceland and Svalbard, without the Caucasus)
    {0, {-26, -36, 52, 38}},      // africa
    {5, {-118, 7, -59, 23.5}},    // camerica (Mexico, Central America, Caribbean)
    {4, {-161, 18, -154, 23}},    // Hawaii, with North America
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

std::vector<std::array<double, 4>> RegionTerritory(int region) {
  std::vector<std::array<double, 4>> boxes;
  for (const RegionBoxRow& row : RegionBoxes)
    if (row.region == region) boxes.push_back({row.box[0], row.box[1], row.box[2], row.box[3]});
  return boxes;
}
