// Coordinate texts written in the three formats and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

namespace {

// Sets the format globally, then returns a copy of LongitudeText. The global keeps the text too,
// so a test can call ParseLongitudeText straight afterwards and read back what was just written.
std::u16string Lon(double v, int format) {
  AppSettings.coordinateFormat = format;
  FormatLongitudeText(v);
  return LongitudeText;
}
std::u16string Lat(double v, int format) {
  AppSettings.coordinateFormat = format;
  FormatLatitudeText(v);
  return LatitudeText;
}
// Puts the text into the same global buffer the formatter fills, since the parser takes no
// argument and reads from there. ReadLon(u"w 10") gives -10.
double ReadLon(const std::u16string& text) {
  U16Copy(LongitudeText, kCoordinateTextUnits, text);
  return ParseLongitudeText();
}
double ReadLat(const std::u16string& text) {
  U16Copy(LatitudeText, kCoordinateTextUnits, text);
  return ParseLatitudeText();
}

// The tests work through globals, so the language is fixed before each one and both settings are
// put back afterwards. With language 2 east is written as E; GermanEastLetterReadsBack switches to
// 1 and gets O.
class CoordinateTexts : public ::testing::Test {
 protected:
  void SetUp() override { UiLanguage = 2; }
  void TearDown() override {
    UiLanguage = 0;
    AppSettings.coordinateFormat = 0;
  }
};

TEST_F(CoordinateTexts, Formats) {
  // Format 0 rounds to whole seconds and must carry: 179.9999999 has 3599.99964 seconds after the
  // degree, which round to 3600 and turn 179 into 180° 00' 00". In the same format 33.8568 leaves
  // 51.408 minutes, then 24.48 seconds, shown as 24.
  const struct {
    bool longitude;
    double value;
    int format;
    const char16_t* text;
  } cases[] = {
      {true, 8.5, 2, u"8.500001°"},
      {true, -8.5, 2, u"-8.500001°"},
      {true, 0.0, 2, u"0.000000°"},
      {true, 8.5, 1, u"E 8° 30.0000"},
      {false, 8.5, 1, u"N 8° 30.0000"},
      {false, -0.25, 1, u"S 0° 15.0000"},
      {true, -8.5, 1, u"W 8° 30.0000"},
      {true, 179.9999999, 0, u"180° 00' 00\" E"},
      {false, -33.8568, 0, u"33° 51' 24\" S"},
      {false, 0.0, 0, u"0° 00' 00\" N"},
      {true, -0.5, 0, u"0° 30' 00\" W"},
  };
  for (const auto& c : cases) {
    const std::u16string got = c.longitude ? Lon(c.value, c.format) : Lat(c.value, c.format);
    EXPECT_EQ(ToUtf8(got), ToUtf8(c.text)) << c.value << " format " << c.format;
  }
}

TEST_F(CoordinateTexts, GermanEastLetterReadsBack) {
  // The letter leads in format 1 and trails in format 0. Both places are tried, because an O that
  // was not taken as east would lose the sign information.
  UiLanguage = 1;
  EXPECT_EQ(ToUtf8(Lon(8.5, 1)), "O 8° 30.0000");
  EXPECT_NEAR(ParseLongitudeText(), 8.5, 1e-9);
  EXPECT_EQ(ToUtf8(Lon(8.5, 0)), "8° 30' 00\" O");
  EXPECT_NEAR(ParseLongitudeText(), 8.5, 1e-9);
}

TEST_F(CoordinateTexts, Reading) {
  // Separators split the text into degrees, minutes and seconds, so "52,5" is 52 degrees 5
  // minutes, about 52.083. Values beyond the range are clamped to 90 or 180, and text without a
  // number reads as 0.
  const struct {
    bool longitude;
    const char16_t* text;
    double value;
  } cases[] = {
      {false, u"33° 51' 24\" S", -(33 + 51 / 60.0 + 24 / 3600.0)},
      {false, u"N 52° 31.2345", 52 + 31.2345 / 60},
      {false, u"52,5", 52 + 5 / 60.0},  // a comma is no decimal point
      {false, u"95", 90},
      {true, u"-200", -180},
      {true, u"", 0},
      {true, u"w 10", -10},
      {true, u"10 20 30 40", 10 + 20 / 60.0 + 40 / 3600.0},  // a fourth number replaces the seconds
      {true, u"1.2.3", 1.2},
      {true, u".", 0},
      {false, u"s", 0},
      {true, u"12345678901234 5678", 180},  // clamped; the "5" past 16 is dropped
      {true, u"1 2 3 4 5 6 7 8 9012345", 1 + 2 / 60.0 + 8 / 3600.0},  // the run past 16 is dropped
  };
  for (const auto& c : cases) {
    const double got = c.longitude ? ReadLon(c.text) : ReadLat(c.text);
    EXPECT_NEAR(got, c.value, 1e-9) << ToUtf8(c.text);
  }
}

TEST_F(CoordinateTexts, EveryFormatReadsBackToTheValueShown) {
  for (int format = 0; format < 3; ++format) {
    for (double v : {0.0, 8.5, -8.5, 47.123456, -122.25, 179.5, -0.001}) {
      Lon(v, format);
      // Whole seconds can be off by half a second, so one second is allowed. The other formats
      // show steps of 0.0001 minute or 0.000001 degree, well inside 1e-5. In format 0, -0.001
      // becomes 4 seconds west, where the letter alone carries the sign.
      const double tolerance = format == 0 ? 1.0 / 3600 : 1e-5;
      EXPECT_NEAR(ParseLongitudeText(), v, tolerance) << ToUtf8(LongitudeText);
      // Longitudes such as -122.25 are left out here, since the latitude parser clamps to 90 and
      // could not return them.
      if (std::fabs(v) <= 90) {
        Lat(v, format);
        EXPECT_NEAR(ParseLatitudeText(), v, tolerance) << ToUtf8(LatitudeText);
      }
    }
  }
}

}  // namespace
