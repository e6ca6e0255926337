// Latitude to the vertical position in the square spherical Web-Mercator
// world and back, in metres and in Preview rows.
#include <algorithm>
#include <cmath>

#include "core/core.h"

int PreviewWidth = 0;
int PreviewHeight = 0;

namespace {
constexpr double kPi = 3.141592653589793;
// The latitude at which the square world ends; the map library clamps there
// too, so a map area reaching the poles is drawn between these rows.
constexpr double kMaxLatitude = 85.05112877980659;

double FoldLatitude(double lat) {
  if (lat > 90.0) return lat - 180.0;
  if (lat < -90.0) return lat + 180.0;
  return lat;
}

double YToLatitude(double fraction) {  // fraction: 0 top, 1 bottom of the world
  return FoldLatitude(std::asin(std::tanh((1.0 - 2.0 * fraction) * kPi)) * 180.0 / kPi);
}
}  // namespace

double LatitudeToMercatorY(double latitude) {
  // Clamped: at the poles the formula is infinite, and every area step taken
  // from it (a preview window, a piece row) would come out NaN.
  const double lat = std::clamp(FoldLatitude(latitude), -kMaxLatitude, kMaxLatitude);
  double s = std::sin(lat * kPi / 180.0);
  return (1.0 - std::log((1.0 + s) / (1.0 - s)) * 0.5 / kPi) * 0.5 * kEarthCircumference;
}

double MercatorYToLatitude(double y) { return YToLatitude(y / kEarthCircumference); }

double PreviewRowToLatitude(const MapStyleRecord& style, int previewWidth, double row) {
  double span = std::fabs(style.areaEast - style.areaWest);
  double worldPixels = std::trunc(previewWidth * 360.0 / span);
  double s = std::sin(FoldLatitude(style.areaNorth) * kPi / 180.0);
  double top = std::trunc((std::log((1.0 + s) / (1.0 - s)) * 0.5 / kPi - 1.0) * 0.5 * worldPixels);
  return YToLatitude((row - top) / worldPixels);
}

double PreviewRowToLatitude(double row) { return PreviewRowToLatitude(MapStyle, PreviewWidth, row); }
