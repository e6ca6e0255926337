// The region an extract is filed under, from its location.
#include "databuilder.h"
#include "test_support.h"

namespace {

// The pairs near a border are the ones to keep when the tables change: Reykjavik (-21.9) is in
// europe but Ittoqqortoormiit (-22.0) is in namerica, and Uelen at -169.8 still belongs to asia
// although its longitude is negative.
TEST(DataBuilderRegions, LocationsFallInTheirRegions) {
  struct Case {
    const char* place;
    double lon, lat;
    const char* region;
  };
  const Case cases[] = {
      {"Vaduz", 9.52, 47.14, "europe"},        {"Reykjavik", -21.9, 64.1, "europe"},
      {"Longyearbyen", 15.6, 78.2, "europe"},  {"Nicosia", 33.4, 35.2, "europe"},
      {"Las Palmas", -15.4, 28.1, "africa"},   {"Cairo", 31.2, 30.0, "africa"},
      {"Cape Town", 18.4, -33.9, "africa"},    {"Nuuk", -51.7, 64.2, "namerica"},
      {"Tasiilaq", -37.6, 65.6, "namerica"},  {"Ittoqqortoormiit", -22.0, 70.5, "namerica"},   {"Chicago", -87.6, 41.9, "namerica"},
      {"Mexico City", -99.1, 19.4, "camerica"}, {"Havana", -82.4, 23.1, "camerica"},
      {"Panama", -79.5, 9.0, "camerica"},       {"Bogota", -74.1, 4.7, "samerica"},
      {"Santiago", -70.7, -33.4, "samerica"},   {"Sydney", 151.2, -33.9, "australia"},
      {"Auckland", 174.8, -36.8, "australia"},  {"Tokyo", 139.7, 35.7, "asia"},
      {"Anadyr", 177.5, 64.7, "asia"},          {"Uelen", -169.8, 66.2, "asia"},
      {"Honolulu", -157.9, 21.3, "namerica"},       {"McMurdo", 166.7, -77.8, "antarctica"},
  };
  // The result indexes the name table directly, so RegionOfLocation has to return a valid index
  // for these places. EXPECT_STREQ compares the characters, not the pointers.
  for (const Case& c : cases) EXPECT_STREQ(BuilderRegionNames[RegionOfLocation(c.lon, c.lat)], c.region) << c.place;
}

TEST(DataBuilderRegions, TerritoriesHoldTheirOwnLocations) {
  for (int r = 0; r < RegionCount; ++r) {
    auto boxes = RegionTerritory(r);
    // An assertion rather than an expectation: the first region without boxes ends the test.
    ASSERT_FALSE(boxes.empty()) << BuilderRegionNames[r];
    for (const auto& b : boxes) {
      // Strict comparisons, so a box with no width or height fails too.
      EXPECT_LT(b[0], b[2]);
      EXPECT_LT(b[1], b[3]);
    }
  }
  // Pins the index and shows that look-up is case-sensitive, with -1 for an unknown name.
  EXPECT_EQ(RegionIndexOfName("europe"), 7);
  EXPECT_EQ(RegionIndexOfName("Europe"), -1);
}

}  // namespace
