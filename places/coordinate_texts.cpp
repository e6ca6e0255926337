// Coordinate texts of the place search: a coordinate written in the format of
// the program settings, and a typed text read back leniently. The formats are
// the localised UI texts; numbers are formatted without the locale.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

char16_t LongitudeText[kCoordinateTextUnits];
char16_t LatitudeText[kCoordinateTextUnits];

namespace {

constexpr int kTextDmsEast = 411, kTextDmsWest = 412, kTextDmsNorth = 413, kTextDmsSouth = 414;
constexpr int kTextDecimal = 415;
constexpr int kTextMinSouth = 416, kTextMinNorth = 417, kTextMinEast = 418, kTextMinWest = 419;
constexpr int kParsedUnits = 16;  // only the start of a typed text is read

void FormatCoordinate(char16_t* out, double v, bool longitude) {
  if (!std::isfinite(v)) v = 0.0;
  // Moved away from zero so that the truncations below do not lose a unit
  // through the inexact binary form of decimal fractions.
  const double a = v < 0 ? v - 0.0000005 : v + 0.0000005;
  const int format = AppSettings.coordinateFormat;
  if (format == 2) {
    FormatNumberText(out, kCoordinateTextUnits, GetUiText(kTextDecimal), nullptr, &a);
    return;
  }
  const double magnitude = std::fabs(a);
  // Coordinates lie within +-180: the whole degrees fit an int.
  const int degrees = int(std::fmin(magnitude, 1e9));
  const double minutes = (magnitude - degrees) * 60.0;
  const bool negative = v < 0;
  if (format == 1) {
    const int id = longitude ? (negative ? kTextMinWest : kTextMinEast)
                             : (negative ? kTextMinSouth : kTextMinNorth);
    FormatNumberText(out, kCoordinateTextUnits, GetUiText(id), &degrees, &minutes);
    return;
  }
  const int wholeMinutes = int(minutes);
  const int seconds = int((minutes - wholeMinutes) * 60.0);
  const int values[3] = {degrees, wholeMinutes, seconds};
  const int id = longitude ? (negative ? kTextDmsWest : kTextDmsEast)
                           : (negative ? kTextDmsSouth : kTextDmsNorth);
  FormatNumberText(out, kCoordinateTextUnits, GetUiText(id), values, nullptr);
}

double ParseCoordinate(const char16_t* text, char16_t signUpper, char16_t signLower, double limit) {
  double parts[3] = {0, 0, 0};
  int count = 0;
  bool negative = false;
  char run[kParsedUnits + 1];
  int runLength = 0;
  auto closeRun = [&]() {
    if (runLength == 0) return;
    run[runLength] = 0;
    parts[count < 3 ? count : 2] = ReadTrackNumber(run);
    ++count;
    runLength = 0;
  };
  int i = 0;
  for (; i < kParsedUnits; ++i) {
    const char16_t c = text[i];
    if (c == 0) {
      closeRun();
      break;
    }
    if ((c >= u'0' && c <= u'9') || c == u'.') {
      run[runLength++] = char(c);
      continue;
    }
    closeRun();
    if (c == u'-' || c == signUpper || c == signLower) negative = true;
  }
  // A run still open after the last character read is dropped.
  double value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
  if (negative) value = -value;
  if (value < -limit) value = -limit;
  if (value > limit) value = limit;
  return value;
}

}  // namespace

void FormatLongitudeText(double longitude) { FormatCoordinate(LongitudeText, longitude, true); }
void FormatLatitudeText(double latitude) { FormatCoordinate(LatitudeText, latitude, false); }
double ParseLongitudeText() { return ParseCoordinate(LongitudeText, u'W', u'w', 180.0); }
double ParseLatitudeText() { return ParseCoordinate(LatitudeText, u'S', u's', 90.0); }
