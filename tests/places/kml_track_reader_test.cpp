// KML files and KMZ archives read into track points.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

#include <cmath>
#include <filesystem>

#include "track_test_support.h"

namespace {

// Binds the gx prefix used by the track and tour tests. Bodies are passed without the kml root,
// which this adds.
std::string Kml(const std::string& body) {
  return "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\" "
         "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">" + body + "</kml>";
}

// Tuples are longitude, latitude, elevation. Blanks around a comma do not split one, so "8.7 ,
// 47.4" is a single point, and its missing third number reads as 0. The second Placemark has no
// line and ends the reading, so 3,4 and 5,6 do not appear and three points remain.
TEST(KmlTrack, LinesStopAtTheFirstPlacemarkWithoutOne) {
  const ImportResult r = ImportText("lines.kml", Kml(R"(<Document>
    <Placemark><LineString><coordinates> 8.5,47.25,400  8.6,47.3,410
      8.7 , 47.4 </coordinates></LineString></Placemark>
    <Placemark><Point><coordinates>1,2</coordinates></Point></Placemark>
    <Placemark><LineString><coordinates>3,4 5,6</coordinates></LineString></Placemark>
    </Document>)"));
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.segments, 1);
  EXPECT_EQ(r.points[0].segmentStart, 1);
  EXPECT_EQ(SegmentMarks(r), 1);
  EXPECT_DOUBLE_EQ(r.points[0].longitude, 8.5);
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 47.25);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 400);
  EXPECT_DOUBLE_EQ(r.points[2].longitude, 8.7);
  EXPECT_DOUBLE_EQ(r.points[2].latitude, 47.4);
  EXPECT_DOUBLE_EQ(r.points[2].elevation, 0);
}

// A change of folder does not end the reading as a Placemark without a line does. Each of the two
// lines starts a segment of its own, so point 2, the first from the second folder, carries the
// start mark.
TEST(KmlTrack, TwoNumberTuplesAndLinesAcrossFolders) {
  const ImportResult r = ImportText("folders.kml", Kml(R"(<Document>
    <Folder><Placemark><LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark></Folder>
    <Folder><Placemark><LineString><coordinates>5,6</coordinates></LineString></Placemark></Folder>
    </Document>)"));
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.segments, 2);
  EXPECT_EQ(r.points[2].segmentStart, 1);
  EXPECT_DOUBLE_EQ(r.points[1].elevation, 0);
}

// With no line in the first Placemark, the points are read instead. Each Point forms a segment,
// and the line inside MultiGeometry adds two points in one more: 1 + 1 + 2 = 4 points in 3
// segments.
TEST(KmlTrack, PointsOnlyGiveOneSegmentEach) {
  const ImportResult r = ImportText("points.kml", Kml(R"(<Document>
    <Placemark><Point><coordinates>1,2,3</coordinates></Point></Placemark>
    <Placemark><Point><coordinates>4,5,6</coordinates></Point></Placemark>
    <Placemark><MultiGeometry><LineString><coordinates>7,8 9,10</coordinates></LineString></MultiGeometry></Placemark>
    </Document>)"));
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 4u);
  EXPECT_EQ(r.segments, 3);
  EXPECT_EQ(SegmentMarks(r), 3);
  EXPECT_DOUBLE_EQ(r.points[1].elevation, 6);
}

// A recorded track wins over the LineString in the same Placemark, whose 3,4 and 5,6 are left out.
// The first track is skipped for its Distance of 0; a 0 under another name, as in the second
// Placemark, does not skip. gx:coord separates its numbers by blanks, and a missing third one
// gives elevation 0.
TEST(KmlTrack, RecordedTracksComeFirstAndZeroDistanceIsSkipped) {
  const ImportResult r = ImportText("track.kml", Kml(R"(<Document>
    <Placemark><ExtendedData><Data name="Distance"><value>0</value></Data></ExtendedData>
      <gx:Track><gx:coord>1 1 1</gx:coord></gx:Track></Placemark>
    <Placemark>
      <ExtendedData><Data name="other"><value>0</value></Data><Data name="DISTANCE"><value>12</value></Data></ExtendedData>
      <gx:Track><gx:coord>8.5 47.25 400</gx:coord><gx:coord>8.6 47.3</gx:coord></gx:Track>
      <LineString><coordinates>3,4 5,6</coordinates></LineString></Placemark>
    </Document>)"));
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.segments, 2);  // the skipped track still counts
  EXPECT_DOUBLE_EQ(r.points[0].longitude, 8.5);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 400);
  EXPECT_EQ(r.points[0].segmentStart, 1);
  EXPECT_DOUBLE_EQ(r.points[1].latitude, 47.3);
  EXPECT_DOUBLE_EQ(r.points[1].elevation, 0);
}

// Each LookAt gives one point, all in one segment. The FlyTo that holds just a Camera adds
// nothing, so three stops yield two points.
TEST(KmlTrack, ToursAreReadAsViewpoints) {
  const ImportResult r = ImportText("tour.kml", Kml(R"(<Document><Folder><Folder>
    <gx:Tour><gx:Playlist>
      <gx:FlyTo><LookAt><longitude>8.5</longitude><latitude>47.25</latitude><altitude>900</altitude></LookAt></gx:FlyTo>
      <gx:FlyTo><Camera/></gx:FlyTo>
      <gx:FlyTo><LookAt><longitude>8.6</longitude><latitude>47.3</latitude></LookAt></gx:FlyTo>
    </gx:Playlist></gx:Tour></Folder></Folder></Document>)"));
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.segments, 1);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 900);
  // A tour without any viewpoint leaves nothing to import, which is a failure and not an empty
  // success.
  EXPECT_EQ(ImportText("tour2.kml", Kml("<Document><Folder><Folder><gx:Tour/></Folder></Folder></Document>")).result, -1);
}

// The rejected cases are a document without placemarks, a wrong root element, a Placemark whose
// Point has no coordinates, and a file that breaks off inside the coordinates.
TEST(KmlTrack, RejectedDocumentsAndPlacemarksWithoutContainer) {
  EXPECT_EQ(ImportText("e1.kml", Kml("<Document><name>x</name></Document>")).result, -1);
  EXPECT_EQ(ImportText("e2.kml", "<gpx/>").result, -1);
  EXPECT_EQ(ImportText("e3.kml", Kml("<Placemark><Point/></Placemark>")).result, -1);
  EXPECT_EQ(ImportText("e4.kml", "<kml><Document><Placemark><LineString><coordinates>1,2").result, -1);
  // Placemarks may stand directly under kml. The empty Point that comes first contributes nothing
  // but does not stop the line in the next Placemark from being read.
  const ImportResult bare = ImportText("bare.kml", Kml(R"(<Placemark><Point/></Placemark>
    <Placemark><MultiGeometry><LineString><coordinates>1,2 3,4</coordinates></LineString></MultiGeometry></Placemark>)"));
  ASSERT_EQ(bare.result, 0);
  EXPECT_EQ(bare.points.size(), 2u);
}

// The texts hold lone commas, signs, letters and exponents without digits, where a parser that
// does not move on past what it cannot read would loop forever. That the import returns is
// therefore the main check.
TEST(KmlTrack, MalformedCoordinateTextsEndWithoutHanging) {
  const ImportResult r = ImportText("junk.kml", Kml(R"(<Document>
    <Placemark><LineString><coordinates>, ,abc,def 8,47,,, x 1e999,2 -</coordinates></LineString></Placemark>
    <Placemark><gx:Track><gx:coord>E e - + . 1</gx:coord></gx:Track></Placemark>
    </Document>)"));
  EXPECT_EQ(r.result, 0);
  // 1e999 is too large for a double and could become infinity; such a value must not end up in a
  // point.
  for (const TrackPoint& p : r.points) EXPECT_TRUE(std::isfinite(p.longitude));
}

// Writes a zip archive of (name, data) entries.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // The function returns void because the ASSERT macros return from it on failure. They leave just
  // this helper, not the calling test, which then goes on to fail at the import.
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, data] : entries) {
    // Entries without data, such as the folder "files/", are stored with method 0; the others are
    // deflated, so unpacking has to handle both kinds.
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                    data.empty() ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    if (!data.empty())
      ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), unsigned(data.size())), ZIP_OK);
    // An entry has to be closed before the next one is opened.
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  // Closing writes the central directory at the end of the archive, without which readers cannot
  // list the entries.
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Two points, the second at latitude 47.3. The KMZ tests recognise by these values that this
// document was the one read.
const std::string kSmallKml =
    Kml("<Document><Placemark><LineString><coordinates>8.5,47.25 8.6,47.3</coordinates>"
        "</LineString></Placemark></Document>");

TEST(KmzTrack, UnpacksAndReadsTheLastKmlEntry) {
  const std::string path = TrackScratch() + "a.kmz";
  const std::string other =
      Kml("<Document><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark></Document>");
  // Two KML entries: the first has a single point, the last has two, so the point count shows
  // which was used. The last one also has its extension in capitals and lies in a folder for which
  // the archive has no entry.
  WriteZip(path, {{"files/", ""}, {"files/photo.jpg", "JPEG"}, {"first.kml", other},
                  {"sub/DOC.KML", kSmallKml}});
  const ImportResult r = ImportPath(path);
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_DOUBLE_EQ(r.points[1].latitude, 47.3);
  EXPECT_NE(std::string(KmzKmlPath).find("qvGPSTempDir/sub/DOC.KML"), std::string::npos);

  // Many archives hold no entries for their folders: the folders are made.
  const std::string bare = TrackScratch() + "bare.kmz";
  WriteZip(bare, {{"doc.kml", kSmallKml}, {"images/x/photo.jpg", "JPEG"}});
  EXPECT_EQ(ImportPath(bare).points.size(), 2u);
}

TEST(KmzTrack, ArchivesWithoutKmlOrBrokenFail) {
  const std::string none = TrackScratch() + "none.kmz";
  WriteZip(none, {{"photo.jpg", "JPEG"}});
  EXPECT_EQ(ImportPath(none).result, -1);
  // Starts with the signature of a zip entry but has no directory behind it, so looking at the
  // first bytes alone would not be enough to reject it.
  EXPECT_EQ(ImportText("notzip.kmz", "PK\x03\x04 broken").result, -1);
  // A truncated archive.
  const std::string good = TrackScratch() + "good.kmz";
  WriteZip(good, {{"doc.kml", kSmallKml}});
  std::string bytes;
  {
    std::FILE* f = std::fopen(good.c_str(), "rb");
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) bytes.append(b, n);
    std::fclose(f);
  }
  // A zip keeps its directory at the end, so half the file has lost it although its first bytes
  // are intact.
  EXPECT_EQ(ImportText("cut.kmz", bytes.substr(0, bytes.size() / 2)).result, -1);
}

TEST(KmzTrack, PlantedLinksAreReplacedNotFollowed) {
  namespace fs = std::filesystem;
  // An unpack folder of this test alone (test programs run at once).
  const ScopedEnv tmp("TMPDIR", MakeScratchFolder("kmz-links-tmp").c_str());
  // Asked for after TMPDIR has been changed, so that the links are planted in the folder the
  // import will use.
  const std::string unpack = KmzUnpackFolder();
  ASSERT_FALSE(unpack.empty());
  fs::create_directories(unpack);
  // Links where the archive's file and folder go, pointing outside.
  const std::string outside = TrackScratch() + "outside/";
  fs::create_directories(outside);
  {
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the import starts.
    std::ofstream(outside + "victim") << "precious";
  }
  std::error_code ec;
  // Clears whatever has these names, since creating a link fails if the name is taken. With the
  // error code passed in, a missing entry does not throw.
  fs::remove_all(unpack + "doc.kml", ec);
  fs::remove_all(unpack + "images", ec);
  fs::create_symlink(outside + "victim", unpack + "doc.kml");
  fs::create_directory_symlink(outside, unpack + "images");
  const std::string path = TrackScratch() + "links.kmz";
  // The second entry shares its name with the outside file. Were the "images" link followed,
  // "owned" would be written over "precious".
  WriteZip(path, {{"doc.kml", kSmallKml}, {"images/victim", "owned"}});
  const ImportResult r = ImportPath(path);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.points.size(), 2u);
  // The import succeeding is not enough: the outside file must still have its old text, and the
  // unpack folder must now hold a real file and a real folder where the links were.
  std::ifstream victim(outside + "victim");
  std::string text;
  std::getline(victim, text);
  EXPECT_EQ(text, "precious");
  EXPECT_FALSE(fs::is_symlink(unpack + "doc.kml"));
  EXPECT_FALSE(fs::is_symlink(unpack + "images"));
  EXPECT_TRUE(fs::is_regular_file(unpack + "images/victim"));
}

TEST(KmzTrack, EntryNamesNeverLeaveTheUnpackFolder) {
  namespace fs = std::filesystem;
  const std::string unpack = KmzUnpackFolder();
  ASSERT_FALSE(unpack.empty());
  // The unpack folder's name ends in a slash, so the first parent_path merely drops the slash and
  // the second goes up one level. The result is where "../evil" would land.
  const fs::path outside = fs::path(unpack).parent_path().parent_path() / "evil";
  std::error_code ec;
  // A leftover from an earlier run would make the check below fail for the wrong reason.
  fs::remove(outside, ec);
  const std::string path = TrackScratch() + "evil.kmz";
  // Tries going up at once, going up after entering a folder, an absolute path, and a backslash as
  // separator. The KML entry comes last, so the import has to get past the four others to find it.
  WriteZip(path, {{"../evil", "owned"}, {"a/../../evil", "owned"}, {"/tmp/evil-abs", "owned"},
                  {"..\\evil", "owned"}, {"doc.kml", kSmallKml}});
  const ImportResult r = ImportPath(path);
  EXPECT_EQ(r.result, 0);  // the unsafe entries are skipped, the track is read
  EXPECT_EQ(r.points.size(), 2u);
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists("/tmp/evil-abs"));

  // Two dots are refused only as a whole path part: "a..b/x" is accepted, "a/../x" is not.
  // Backslashes count as separators and a drive letter is refused on any platform, as is an empty
  // name.
  const struct {
    const char* name;
    bool safe;
  } names[] = {{"doc.kml", true},    {"a/b/c.kml", true}, {"a..b/x", true},   {"../x", false},
               {"a/../x", false},    {"a\\..\\x", false}, {"/x", false},      {"\\x", false},
               {"C:x", false},       {"c:\\x", false},    {"..", false},      {"", false}};
  for (const auto& n : names) EXPECT_EQ(IsSafeArchiveEntryName(n.name), n.safe) << n.name;
}

}  // namespace
