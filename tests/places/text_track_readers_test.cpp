// NMEA, plain column, TRK, G7T, TK and OVL track files.
#include <gtest/gtest.h>

#include <cmath>

#include "track_test_support.h"

namespace {

// Runs short track texts through ImportText, which writes each to a scratch file and imports it,
// and checks the points that come back. The extension of the file name picks the reader. The tests
// pin what a line must hold to become a point, how hemispheres, dates and month names turn into
// numbers, and what remains of a record cut by the end of the file. List sizes are asserted before
// indexing, so a failed import ends the test instead of reading past the list.
TEST(NmeaTrack, RmcSentencesGivePositionsDatesAndTimes) {
  const ImportResult r = ImportText(
      "log.log",
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
      "@comment line\r\n"
      "$GPRMC,000102,A,3351.408,S,07015.000,W,0.0,0.0,010521,,*00\r\n");
  ASSERT_EQ(r.result, 0);
  // Four lines give two points: the GGA sentence and the @ line give none.
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.segments, 1);
  // 4807.038 is degrees and minutes run together: 48 + 7.038 / 60 = 48.1173.
  EXPECT_NEAR(r.points[0].latitude, 48.1173, 1e-9);
  EXPECT_NEAR(r.points[0].longitude, 11.0 + 31.0 / 60.0, 1e-9);
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 12 * 3600 + 35 * 60 + 19);
  EXPECT_EQ(r.points[0].day, 23);
  EXPECT_EQ(r.points[0].month, 3);
  // Two-digit years are counted from 2000, so 94 becomes 2094.
  EXPECT_EQ(r.points[0].year, 2094);
  EXPECT_NEAR(r.points[1].latitude, -(33 + 51.408 / 60.0), 1e-9);
  EXPECT_NEAR(r.points[1].longitude, -(70 + 15.0 / 60.0), 1e-9);
  EXPECT_EQ(r.points[1].year, 2021);
  EXPECT_DOUBLE_EQ(r.points[1].secondsOfDay, 62);
}

TEST(NmeaTrack, BareLineFeedsAndTrailingSpacesReadAlike) {
  const std::string crlf =
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
      "$GPRMC,123520,A,4808.038,N,01132.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
  std::string lf = crlf, spaced = crlf;
  // Each replacement removes one pair, so searching from the start again ends once none is left.
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
  // The replacement still holds a CR LF pair, so the search must step over its three characters or
  // it would find the same pair forever.
  for (size_t p = 0; (p = spaced.find("\r\n", p)) != std::string::npos; p += 3)
    spaced.replace(p, 2, " \r\n");
  const ImportResult a = ImportText("a.log", crlf);
  for (const std::string& variant : {lf, spaced}) {
    const ImportResult b = ImportText("b.log", variant);
    ASSERT_EQ(b.points.size(), a.points.size());
    // Two empty lists would also match in size and leave the loop below with nothing to check.
    ASSERT_EQ(a.points.size(), 2u);
    for (size_t i = 0; i < a.points.size(); ++i) {
      EXPECT_DOUBLE_EQ(b.points[i].latitude, a.points[i].latitude);
      EXPECT_DOUBLE_EQ(b.points[i].secondsOfDay, a.points[i].secondsOfDay);
      EXPECT_EQ(b.points[i].day, a.points[i].day);
    }
  }
}

TEST(TxtTrack, NmeaFirstThenPlainColumns) {
  const ImportResult nmea = ImportText(
      "nmea.txt", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
  ASSERT_EQ(nmea.result, 0);
  ASSERT_EQ(nmea.points.size(), 1u);
  EXPECT_NEAR(nmea.points[0].latitude, 48.1173, 1e-9);

  const ImportResult plain = ImportText(
      "plain.txt", "# lat lon ele date\r\n47.5 11.25 850 20210704\r\n47.5,11.25,850,20210704\r\n"
                   "47.6 11.3\r\n46.5\t10.5\t100\t20200101 extra\r\n");
  ASSERT_EQ(plain.result, 0);
  // Five lines give three points: the heading and the two-field line give none. Spaces, commas and
  // tabs separate fields alike, and the word behind the last date is ignored.
  ASSERT_EQ(plain.points.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(plain.points[i].latitude, 47.5);
    EXPECT_DOUBLE_EQ(plain.points[i].longitude, 11.25);
    EXPECT_DOUBLE_EQ(plain.points[i].elevation, 850);
    EXPECT_EQ(plain.points[i].year, 2021);
    EXPECT_EQ(plain.points[i].month, 7);
    EXPECT_EQ(plain.points[i].day, 4);
  }
  EXPECT_DOUBLE_EQ(plain.points[2].latitude, 46.5);  // the two-field line gave nothing

  // Other sentences: no NMEA point, so each line is read as columns.
  const ImportResult gga = ImportText("gga.txt", "$GPGGA,1,2,3,4\r\n");
  ASSERT_EQ(gga.points.size(), 1u);
  // The sentence name is no number and reads as 0, so the 1 behind it lands in the longitude.
  EXPECT_DOUBLE_EQ(gga.points[0].latitude, 0.0);
  EXPECT_DOUBLE_EQ(gga.points[0].longitude, 1.0);

  // The end of the file right after the third field still completes a point.
  const ImportResult cut = ImportText("cut.txt", "47 8 500");
  ASSERT_EQ(cut.points.size(), 1u);
  // There is no fourth field, so the date stays 0.
  EXPECT_EQ(cut.points[0].year, 0);

  const ImportResult empty = ImportText("empty.txt", "");
  // An empty text file counts as imported, unlike an empty GPX file, which gives -1.
  EXPECT_EQ(empty.result, 0);
  EXPECT_TRUE(empty.points.empty());

  // A name ending in .gpx.txt is a text file.
  EXPECT_EQ(ImportText("x.gpx.txt", "47 8 500 20200101\r\n").points.size(), 1u);
}

TEST(TrkTrack, RecordsBeginWithT) {
  const ImportResult r = ImportText("a.trk",
                                    "H  SOFTWARE NAME & VERSION\r\n"
                                    "T 47.5 11.25 04-JUL-21 09:41:07 850\r\n"
                                    "T -33.5 -70.25 04-Jul-21 23:59:59 12.5\r\n");
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 47.5);
  EXPECT_DOUBLE_EQ(r.points[0].longitude, 11.25);
  EXPECT_EQ(r.points[0].day, 4);
  EXPECT_EQ(r.points[0].month, 7);
  EXPECT_EQ(r.points[0].year, 2021);
  // 9 * 3600 + 41 * 60 + 7 = 34867.
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 34867);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 850);
  // JUL in capitals gave 7 above; the spelling Jul is not matched and ends as month 12.
  EXPECT_EQ(r.points[1].month, 12);
  EXPECT_DOUBLE_EQ(r.points[1].elevation, 12.5);
}

TEST(G7tTrack, HemisphereLettersAndElevationMark) {
  const ImportResult r = ImportText("a.g7t",
                                    "Version 2:G7T\r\n"
                                    "T  N47.5 W011.25 Sun Jul 04 09:41:07 2021 ;850\r\n"
                                    "T  S10 E020 Mon Jan 05 00:00:10 2020 ; 850\r\n");
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 47.5);
  EXPECT_DOUBLE_EQ(r.points[0].longitude, -11.25);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 850);
  // Mixed-case month names are matched here, unlike in TRK files.
  EXPECT_EQ(r.points[0].month, 7);
  EXPECT_EQ(r.points[0].day, 4);
  EXPECT_EQ(r.points[0].year, 2021);
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 34867);
  EXPECT_DOUBLE_EQ(r.points[1].latitude, -10);
  EXPECT_DOUBLE_EQ(r.points[1].elevation, 0);  // ";" alone reads 0
  EXPECT_EQ(r.points[1].month, 1);
}

TEST(TkTrack, EveryLineGivesAPoint) {
  const ImportResult r = ImportText("a.tk", "Latitude Longitude\r\n47.5,11.25\r\n-10 20\r\n5 6");
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 3u);  // the token cut by the end of the file is dropped
  // The heading is read like the other lines, and its words give 0.
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 0.0);
  EXPECT_DOUBLE_EQ(r.points[1].longitude, 11.25);
  EXPECT_DOUBLE_EQ(r.points[2].latitude, -10);
}

TEST(OvlTrack, KeysNumberedThroughTheFile) {
  const ImportResult two =
      ImportText("a.ovl", "[Symbol 1]\r\nXKoord0=11.5\r\nYKoord0=47.25\r\nXKoord1=11.6\r\nYKoord1=47.3");
  ASSERT_EQ(two.result, 0);
  ASSERT_EQ(two.points.size(), 2u);
  EXPECT_DOUBLE_EQ(two.points[0].longitude, 11.5);
  EXPECT_DOUBLE_EQ(two.points[1].latitude, 47.3);  // cut by the end of the file

  const ImportResult first = ImportText(
      "b.ovl", "XKoord0=1\nYKoord0=2\n[Symbol 2]\nXKoord0=3\nYKoord0=4\nYKoord1=5\n");
  // The second symbol numbers its keys from 0 again and adds no third point. YKoord1 makes the
  // second point on its own, so its longitude stays 0.
  ASSERT_EQ(first.points.size(), 2u);
  EXPECT_DOUBLE_EQ(first.points[1].latitude, 5);
  EXPECT_DOUBLE_EQ(first.points[1].longitude, 0);
}

TEST(TextTracks, HostileInputNeverOverreads) {
  // A token far longer than the token buffer, a line of separators, binary
  // bytes and a dangling sentence name.
  std::string junk(20000, '9');
  junk += ",\r\n,,,,,,,,,,,,\r\n";
  static const char kBinary[] = "\0\x01\xff$GPRMC,";
  // The length is passed because the bytes begin with a zero, which would end a plain C string at
  // once; the - 1 drops the closing terminator.
  junk += std::string(kBinary, sizeof kBinary - 1);
  for (const char* name : {"j.log", "j.txt", "j.trk", "j.tk", "j.ovl", "j.g7t"}) {
    const ImportResult r = ImportText(name, junk);
    EXPECT_EQ(r.result, 0) << name;
    for (const TrackPoint& p : r.points) {
      // Twenty thousand nines are beyond the range of a double, so a value read from them could be
      // infinite. The number of points is left open; only their values are bounded.
      EXPECT_TRUE(std::isfinite(p.latitude)) << name;
      EXPECT_LE(std::fabs(p.latitude), 90.0) << name;
    }
  }
}

}  // namespace
