// Numbers, digit groups, dates and month names as the track files write
// them. The point is always the decimal separator: nothing here looks at the
// locale.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "places/places.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

double ReadTrackNumber(const char* text, const char** end) {
  if (end != nullptr) *end = text;
  if (text == nullptr) return 0.0;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  const char* start = p;
  bool digits = false;
  while (IsDigit(*p)) {
    ++p;
    digits = true;
  }
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) {
      ++p;
      digits = true;
    }
  }
  if (!digits) return 0.0;
  // The exponent counts only when digits follow it ("5e" reads as 5).
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(start, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: a value no track holds; the import drops the
    // point when it is a position.
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (result.ec != std::errc()) {
    return 0.0;
  }
  if (end != nullptr) *end = p;
  return negative ? -value : value;
}

int ReadDigitGroup(const char* text, size_t length, size_t position, size_t digits) {
  // The group is read as if the text were followed by zero characters.
  char group[16] = {};
  if (digits >= sizeof group) digits = sizeof group - 1;
  for (size_t i = 0; i < digits; ++i) {
    const size_t at = position + i;
    if (text == nullptr || at >= length) break;
    group[i] = text[at];
    if (group[i] == 0) break;
  }
  const char* p = group;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  int value = 0;
  while (IsDigit(*p)) value = value * 10 + (*p++ - '0');
  return negative ? -value : value;
}

int16_t ClampInt16(long long value) {
  if (value < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (value > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(value);
}

void ReadIsoDateTime(const char* text, TrackPoint* record) {
  if (text == nullptr) text = "";
  const size_t n = std::strlen(text);
  record->year = ClampInt16(ReadDigitGroup(text, n, 0, 4));
  record->month = ClampInt16(ReadDigitGroup(text, n, 5, 2));
  record->day = ClampInt16(ReadDigitGroup(text, n, 8, 2));
  const int hours = ReadDigitGroup(text, n, 11, 2);
  const int minutes = ReadDigitGroup(text, n, 14, 2);
  const int seconds = ReadDigitGroup(text, n, 17, 2);
  record->secondsOfDay = double(hours * 3600 + minutes * 60 + seconds);
}

int MonthOfAbbreviation(const char* text, size_t length, size_t position,
                        const char* const names[11]) {
  char month[4] = {};
  for (size_t i = 0; i < 3 && position + i < length; ++i) month[i] = text[position + i];
  for (int m = 0; m < 11; ++m)
    if (std::memcmp(month, names[m], 4) == 0) return m + 1;
  return 12;
}
