// Every track format cut at every length and with damaged bytes: each import
// ends with 0 or -1, and every point it keeps lies on the globe.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "track_test_support.h"

namespace {

// The extension in the name picks the reader, so there is one small valid file for each. They are
// kept short because CutAtEveryLength imports a file once per byte of its length.
const struct {
  const char* name;
  const char* text;
} kFixtures[] = {
    {"f.gpx", "<gpx><trk><trkseg><trkpt lat=\"47.1\" lon=\"9.5\"><ele>455</ele>"
              "<time>2012-05-27T09:41:07Z</time></trkpt></trkseg></trk></gpx>"},
    {"f.tcx", "<TrainingCenterDatabase><Activities><Activity><Lap><Track><Trackpoint>"
              "<Time>2021-07-04T09:41:07Z</Time><Position><LatitudeDegrees>47.5</LatitudeDegrees>"
              "<LongitudeDegrees>11.25</LongitudeDegrees></Position></Trackpoint></Track></Lap>"
              "</Activity></Activities></TrainingCenterDatabase>"},
    {"f.kml", "<kml><Document><Placemark><gx:Track><gx:coord>8.5 47.25 400</gx:coord></gx:Track>"
              "</Placemark><Folder><Placemark><LineString><coordinates>1,2,3 4,5</coordinates>"
              "</LineString></Placemark></Folder></Document></kml>"},
    {"f.log", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
              "$GPRMC,123520,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*6A\r\n"},
    {"f.txt", "# c\r\n47.5 11.25 850 20210704\r\n47.5,11.25,850,20210704\r\n"},
    {"f.trk", "H x\r\nT 47.5 11.25 04-JUL-21 09:41:07 850\r\nT 47.6 11.3 04-JUL-21 09:41:08 851\r\n"},
    {"f.g7t", "T  N47.5 W011.25 Sun Jul 04 09:41:07 2021 ;850\r\n"},
    {"f.tk", "a b\r\n47.5,11.25\r\n"},
    {"f.ovl", "XKoord0=11.5\r\nYKoord0=47.25\r\nXKoord1=11.6\r\nYKoord1=47.3\r\n"},
};

// An ASSERT that fails here ends this check but not the loops of the calling tests, so later cuts
// or rounds still run and report.
void CheckImport(const char* name, const std::string& text) {
  const ImportResult r = ImportText(name, text);
  ASSERT_TRUE(r.result == 0 || r.result == -1) << name;
  // Runs for failed imports too: points that are still returned with -1 must meet the same limits.
  // Elevation and time have no range here but may not be infinite or NaN.
  for (const TrackPoint& p : r.points) {
    ASSERT_TRUE(std::isfinite(p.latitude) && std::fabs(p.latitude) <= 90) << name;
    ASSERT_TRUE(std::isfinite(p.longitude) && std::fabs(p.longitude) <= 180) << name;
    ASSERT_TRUE(std::isfinite(p.elevation) && std::isfinite(p.secondsOfDay)) << name;
  }
}

TEST(MalformedTracks, CutAtEveryLength) {
  for (const auto& f : kFixtures) {
    const std::string text = f.text;
    // Includes the empty file and the whole one, so each reader also sees its fixture undamaged.
    for (size_t n = 0; n <= text.size(); ++n) CheckImport(f.name, text.substr(0, n));
  }
}

TEST(MalformedTracks, DamagedBytes) {
  // A fixed seed, so that a failing round comes back on the next run.
  std::mt19937 random(12345);
  // Bytes that mean something to at least one format, such as the angle brackets of XML, the $
  // that starts a log sentence or the = of the .ovl lines, plus a zero byte and characters that
  // alter numbers.
  const char damage[] = {'<', '>', '/', '"', '\0', '\n', ',', '-', 'e', '9', '.', '$', 'T', '='};
  for (const auto& f : kFixtures) {
    for (int round = 0; round < 80; ++round) {
      std::string text = f.text;
      // One to four bytes are overwritten, possibly the same one twice. The length stays as it
      // was; shorter files are the business of the test above.
      const int flips = 1 + int(random() % 4);
      for (int k = 0; k < flips; ++k)
        text[random() % text.size()] = damage[random() % sizeof damage];
      CheckImport(f.name, text);
    }
  }
}

TEST(MalformedTracks, FilesBeyondTheLimitsAreRefusedUnread) {
  // Sparse files just over the size limits: refused before they are read.
  const struct {
    const char* name;
    int64_t size;
  } cases[] = {{"huge.gpx", kMaxXmlTrackBytes + 1}, {"huge.log", kMaxTrackFileBytes + 1}};
  for (const auto& c : cases) {
    const std::string path = TrackScratch() + c.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Seeking to size - 1 and writing one byte makes a file of exactly the wanted size, one byte
    // over the limit, without writing the rest.
    ASSERT_EQ(std::fseek(f, long(c.size - 1), SEEK_SET), 0);
    std::fputc('x', f);
    std::fclose(f);
    EXPECT_EQ(ImportPath(path).result, -1) << c.name;
    // Removed at once, because on a file system without sparse files these would take up their
    // full size.
    std::remove(path.c_str());
  }
}

}  // namespace
