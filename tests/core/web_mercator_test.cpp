/*
 * Checks latitude against Web Mercator y in metres, which runs from 0 at the north edge to
 * kEarthCircumference at the south, and the latitudes of preview rows.
 */
#include <gtest/gtest.h>

#include "core/core.h"

namespace {

TEST(WebMercator, LatitudeToY) {
  EXPECT_NEAR(20037508.3428, LatitudeToMercatorY(0), 1e-4);
  EXPECT_NEAR(65639.46, LatitudeToMercatorY(85), 0.005);
  // Mirrors the row above about the equator: 40075016.68 - 65639.46 = 40009377.22.
  EXPECT_NEAR(40009377.22, LatitudeToMercatorY(-85), 0.005);
  EXPECT_DOUBLE_EQ(LatitudeToMercatorY(-80), LatitudeToMercatorY(100));  // folded
  // Beyond the world's edges (+-85.0511) the edge rows, never infinite.
  for (double lat : {85.06, 88.0, 90.0}) EXPECT_NEAR(0.0, LatitudeToMercatorY(lat), 1e-6) << lat;
  for (double lat : {-85.06, -90.0})
    EXPECT_NEAR(kEarthCircumference, LatitudeToMercatorY(lat), 1e-6) << lat;
}

TEST(WebMercator, YToLatitude) {
  EXPECT_NEAR(85.0511287798, MercatorYToLatitude(0), 1e-10);
  EXPECT_NEAR(-85.0511287798, MercatorYToLatitude(kEarthCircumference), 1e-10);
  for (double lat : {-80.0, -45.0, 0.0, 12.5, 45.0, 85.0})
    EXPECT_NEAR(lat, MercatorYToLatitude(LatitudeToMercatorY(lat)), 1e-9);
}

TEST(WebMercator, PreviewRows) {
  // areaSouth stays 0, yet the last row is expected near 85 south, so the expected latitudes don't
  // depend on it.
  MapStyleRecord r{};
  r.areaWest = -180;
  r.areaEast = 180;
  r.areaNorth = 85.0511287798;
  EXPECT_NEAR(85.0511, PreviewRowToLatitude(r, 1024, 0), 5e-5);
  EXPECT_NEAR(0.0, PreviewRowToLatitude(r, 1024, 512), 1e-9);
  // One row (1/1024 of the circumference) short of the south edge, hence not -85.0511.
  EXPECT_NEAR(-85.0207, PreviewRowToLatitude(r, 1024, 1023), 5e-5);
}

}  // namespace
