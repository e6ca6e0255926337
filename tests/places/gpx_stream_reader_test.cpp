// The streaming GPX reader against the TinyXML document reader: every file
// must import to the same bytes (points, the two spare records, segment
// count, result), whether the stream reads it or hands it to the document.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "track_test_support.h"

namespace {

// Holds the result of the import made with streaming switched on. The document reader's result is
// compared inside ImportBoth and then dropped, so callers check their expectations against the
// streamed one.
struct Compared {
  ImportResult streamed;
  bool byStream = false;  // the stream answered both passes itself
};

// Imports `text` through both readers and checks that they agree.
Compared ImportBoth(const std::string& label, const std::string& text) {
  Compared c;
  // Both imports read this one file, so a difference between the results can come from nothing but
  // the GpxStreamingRead switch.
  const std::string path = WriteTrackFile("both.gpx", text);
  GpxStreamingRead = true;
  c.streamed = ImportPath(path);
  // Copied before the second import runs, because the flag is a global describing the latest pass
  // and would no longer speak for the streamed import.
  c.byStream = GpxLastPassStreamed;
  GpxStreamingRead = false;
  const ImportResult document = ImportPath(path);
  // Streaming is switched back on for whichever test runs next, as the switch is global.
  GpxStreamingRead = true;
  EXPECT_EQ(c.streamed.result, document.result) << label;
  EXPECT_EQ(c.streamed.segments, document.segments) << label;
  EXPECT_EQ(c.streamed.points.size(), document.points.size()) << label;
  // The sizes are checked first because memcmp takes one length for both buffers; with different
  // sizes it could run past the shorter one. Comparing bytes is stricter than comparing numbers:
  // 0.0 and -0.0 count as different.
  if (c.streamed.points.size() == document.points.size() && !document.points.empty()) {
    EXPECT_EQ(std::memcmp(c.streamed.points.data(), document.points.data(),
                          document.points.size() * sizeof(TrackPoint)),
              0)
        << label;
  }
  // The two spare records are compared just when both imports succeeded. After a failure the
  // results and point counts still have to agree, but the spare contents are not looked at.
  if (c.streamed.result == 0 && document.result == 0)
    EXPECT_EQ(std::memcmp(c.streamed.spare.data(), document.spare.data(), 2 * sizeof(TrackPoint)),
              0)
        << label;
  return c;
}

// The text ends in "</gpx>" and a newline, seven bytes in all. LongTrackAcrossChunkBoundaries cuts
// exactly these seven off to append its own track, so a change to the ending must be made there
// too.
std::string Gpx(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">" + body + "</gpx>\n";
}

// Documents the stream reads itself: the shapes real GPX files take.
TEST(GpxStream, SameTrackPointsAsTheDocumentReader) {
  // The counts show which points are taken. With a track present, waypoints and routes are
  // ignored, and so are points directly under trk or in a nested trkseg, which leaves 4 in the
  // "several tracks" case. The route case gives 6: four rtept of the first route plus the two rpt
  // of the first extension. The points at 0/0 mark places that must not be read. A point without
  // coordinates still counts, hence 5 for "missing values".
  const struct {
    const char* label;
    std::string text;
    size_t points;
  } cases[] = {
      {"namespaces and extensions",
       "<?xml version='1.0' encoding='UTF-8' standalone='no' ?>\n"
       "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
       "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">"
       "<metadata><name>A &amp; B &lt;1&gt;</name><time>2001-01-01T00:00:00Z</time></metadata>"
       "<trk><name>Caf\xC3\xA9 &quot;x&quot; &apos;y&apos;</name><trkseg>"
       "<trkpt lat=\"47.1\" lon=\"9.5\"><ele>455.5</ele><time>2012-05-27T09:41:07Z</time>"
       "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>120</gpxtpx:hr><ele>9</ele>"
       "</gpxtpx:TrackPointExtension></extensions></trkpt>"
       "</trkseg></trk></gpx>",
       1},
      {"attributes in either order, quotes and spaces",
       Gpx("<trk><trkseg><trkpt lon='9.5' lat='47.1'/><trkpt lat = \"-33.5\"\n lon=\"-70.25\" />"
           "<trkpt\tlat=\"1\"lon=\"2\"/><trkpt lat=\" +5.5\" lon=\"6e1\" extra=\"&gt;\"/>"
           "</trkseg></trk>"),
       4},
      {"CDATA, comments and white space in values",
       Gpx("<trk><trkseg>"
           "<trkpt lat=\"1\" lon=\"1\"><ele><![CDATA[ 12.5 ]]></ele><time>  2012-05-27T09:41:07Z\n</time></trkpt>"
           "<trkpt lat=\"2\" lon=\"2\"><ele><!-- c -->13</ele><time>2012-05-27 \r\n\t T09:41:07Z</time></trkpt>"
           "<trkpt lat=\"3\" lon=\"3\"><ele>  <![CDATA[14]]>5</ele><time><x/>2012-05-27T09:41:07Z</time></trkpt>"
           "<trkpt lat=\"4\" lon=\"4\"><ele>1<!-- c -->6</ele><time/></trkpt>"
           "<trkpt lat=\"5\" lon=\"5\"><ele></ele><time><![CDATA[]]></time></trkpt>"
           "<trkpt lat=\"6\" lon=\"6\"><ele>7</ele><ele>8</ele><time>2012-01-02T03:04:05Z</time>"
           "<time>1999-09-09T09:09:09Z</time></trkpt>"
           "</trkseg></trk>"),
       6},
      {"missing values and self-closing points",
       Gpx("<trk><trkseg><trkpt/><trkpt lat=\"47\"/><trkpt lon=\"8\"></trkpt>"
           "<trkpt lat=\"47\" lon=\"8\"><ele>1</ele></trkpt>"
           "<trkpt lat=\"47\" lon=\"8\"><time>2012-05-27T09:41:07Z</time></trkpt>"
           "</trkseg></trk>"),
       5},
      {"several tracks and segments, empty ones too",
       Gpx("<wpt lat=\"5\" lon=\"5\"/><rte><rtept lat=\"1\" lon=\"1\"/></rte>"
           "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></trkseg>"
           "<trkseg/><trkseg><trkpt lat=\"3\" lon=\"3\"/></trkseg>"
           "<trkpt lat=\"9\" lon=\"9\"/></trk><trk><trkseg><trkpt lat=\"4\" lon=\"4\"/></trkseg>"
           "<trkseg><trkseg><trkpt lat=\"8\" lon=\"8\"/></trkseg></trkseg></trk>"),
       4},
      {"route with Garmin points, ele after the extension",
       Gpx("<wpt lat=\"5\" lon=\"5\"/><rte><name>r</name>"
           "<rtept lat=\"1\" lon=\"2\"><time>2012-05-27T09:41:07Z</time></rtept>"
           "<rtept lat=\"3\" lon=\"4\"><extensions><gpxx:RoutePointExtension>"
           "<gpxx:rpt lat=\"3.1\" lon=\"4.1\"><ele>5</ele></gpxx:rpt><gpxx:rpt lat=\"3.2\" lon=\"4.2\"/>"
           "</gpxx:RoutePointExtension><gpxx:RoutePointExtension><gpxx:rpt lat=\"0\" lon=\"0\"/>"
           "</gpxx:RoutePointExtension></extensions><extensions><gpxx:RoutePointExtension>"
           "<gpxx:rpt lat=\"0\" lon=\"0\"/></gpxx:RoutePointExtension></extensions>"
           "<ele>77</ele></rtept>"
           "<rtept lat=\"5\" lon=\"6\"/><rtept lat=\"7\" lon=\"8\"/></rte>"
           "<rte><rtept lat=\"0\" lon=\"0\"/></rte>"),
       6},
      {"waypoints with comments",
       Gpx("<wpt lat=\"47\" lon=\"8\"><ele>500</ele><cmt>05-SEP-11 14:30</cmt>"
           "<time>2000-01-01T00:00:00Z</time></wpt><wpt lat=\"46\" lon=\"7\"><cmt>05-Sep-11  14:30</cmt></wpt>"
           "<wpt lat=\"45\" lon=\"6\"/>"),
       3},
      {"byte order mark, DOCTYPE, comments around the root, a second gpx",
       "\xEF\xBB\xBF<!-- before --><!DOCTYPE gpx>\n<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/>"
       "</trkseg></trk></gpx>\n<!-- after -->\n<gpx><trk><trkseg><trkpt lat=\"2\" lon=\"2\"/>"
       "</trkseg></trk></gpx>\n",
       1},
      {"Latin-1 document",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><trk><name>Z\xFCrich\xE9</name><trkseg>"
       "<trkpt lat=\"47.3\" lon=\"8.5\"><ele>400</ele></trkpt></trkseg></trk></gpx>",
       1},
      {"no declaration, white space kept in attributes",
       "<gpx><trk><trkseg><trkpt lat=\"\n 47.5\" lon=\"\t-8.5 \"/></trkseg></trk></gpx>", 1},
  };
  for (const auto& c : cases) {
    const Compared r = ImportBoth(c.label, c.text);
    EXPECT_EQ(r.streamed.result, 0) << c.label;
    EXPECT_EQ(r.streamed.points.size(), c.points) << c.label;
    // Needed beside the comparison: if the stream declined a file, both results would come from
    // the document reader and agree without having tested the stream at all.
    EXPECT_TRUE(r.byStream) << c.label << ": the stream declined";
  }
}

// Markup the stream hands to the document reader, and broken files: the
// document reader's answer, whatever it is.
TEST(GpxStream, UnusualAndBrokenFilesGiveTheDocumentReadersResult) {
  // One well-formed point shared by several cases, so that the odd markup around it is the sole
  // reason for the outcome. The cases wrap the first literal in std::string because two character
  // pointers cannot be added.
  const char* const pt = "<trkpt lat=\"1\" lon=\"2\"><ele>3</ele></trkpt>";
  // The expected result is pinned as well as the agreement, so both readers cannot drift together
  // unnoticed. Unusual markup may still import with 0, for instance an unquoted attribute or bad
  // numbers, while a repeated attribute or a mismatched end tag gives -1. Whether the stream or
  // the document reader answered is not checked here.
  const struct {
    const char* label;
    std::string text;
    int result;
  } cases[] = {
      {"unquoted attribute", Gpx("<trk><trkseg><trkpt lat=1 lon=2/></trkseg></trk>"), 0},
      {"repeated attribute", Gpx("<trk><trkseg><trkpt lat=\"1\" lat=\"2\"/></trkseg></trk>"), -1},
      {"repeated attribute on the root", "<gpx a='1' a='2'><trk/></gpx>", -1},
      {"space in end tag", Gpx(std::string("<trk><trkseg>") + pt + "</trkseg ></trk>"), 0},
      {"character reference", Gpx("<trk><trkseg><trkpt lat=\"4&#55;\" lon=\"2\"/></trkseg></trk>"), 0},
      {"unknown entity", Gpx("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>&foo;5</ele></trkpt></trkseg></trk>"), 0},
      {"text after the root", Gpx(std::string("<trk><trkseg>") + pt + "</trkseg></trk>") + "junk\0x", 0},
      {"declaration inside", Gpx("<trk><?xml version='1.0'?><trkseg/></trk>"), 0},
      {"mismatched end tag", Gpx(std::string("<trk><trkseg>") + pt + "</trk></trkseg>"), -1},
      {"bad numbers", Gpx("<trk><trkseg><trkpt lat=\"4x7\" lon=\"1e999\"><ele>--1</ele>"
                          "<time>20x2-1</time></trkpt><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"), 0},
      {"zero byte", Gpx(std::string("<trk><trkseg>") + pt + "</trkseg></trk>") + std::string(1, '\0'), -1},
      {"unterminated comment", Gpx("<trk><trkseg><!-- x </trkseg></trk>"), -1},
      {"unterminated CDATA", Gpx("<trk><trkseg><trkpt><ele><![CDATA[1</ele></trkpt></trkseg></trk>"), -1},
      {"not a gpx", "<kml><trk><trkseg/></trk></kml>", -1},
      {"route without route points", Gpx("<rte><name>x</name></rte><wpt lat='1' lon='1'/>"), -1},
      {"nothing to read", Gpx("<metadata/>"), -1},
      {"only white space", " \n\t", -1},
      {"UTF-8 character swallowing a quote",
       Gpx("<trk><trkseg><trkpt lat=\"1\xE2\" lon=\"2\"/></trkseg></trk>"), -1},
  };
  for (const auto& c : cases) {
    const Compared r = ImportBoth(c.label, c.text);
    EXPECT_EQ(r.streamed.result, c.result) << c.label;
  }
}

TEST(GpxStream, EveryTruncationAndDamagedByte) {
  // The first fixture holds a track with two segments and also a route; the second has no track,
  // so its route is what gets imported. Between them they take damage through both the track and
  // the route reading, including CDATA, a comment and nested extension points.
  const std::string fixtures[] = {
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<gpx><metadata><name>a &amp; b</name></metadata>"
      "<trk><trkseg><trkpt lat=\"47.1\" lon='9.5'><ele>455</ele><time>2012-05-27T09:41:07Z</time>"
      "</trkpt><trkpt lat=\"47.2\" lon=\"9.6\"/></trkseg><trkseg><trkpt lat=\"1\" lon=\"2\">"
      "<ele><![CDATA[7]]></ele><!-- c --></trkpt></trkseg></trk>"
      "<rte><rtept lat=\"3\" lon=\"4\"><extensions><gpxx:RoutePointExtension>"
      "<gpxx:rpt lat=\"5\" lon=\"6\"/></gpxx:RoutePointExtension></extensions></rtept></rte></gpx>\n",
      "<gpx><wpt lat=\"47\" lon=\"8\"><ele>500</ele><cmt>05-SEP-11 14:30</cmt></wpt>"
      "<rte><rtept lat=\"1\" lon=\"2\"><time>2012-05-27T09:41:07Z</time></rtept>"
      "<rtept lat=\"3\" lon=\"4\"><extensions><gpxx:RoutePointExtension><gpxx:rpt lat=\"3.1\" "
      "lon=\"4.1\"><ele>5</ele></gpxx:rpt></gpxx:RoutePointExtension></extensions><ele>77</ele>"
      "</rtept><rtept lat=\"5\" lon=\"6\"/></rte><wpt lat=\"46\" lon=\"7\"/></gpx>",
  };
  // Damage to the markup, and to the numbers and dates only (where the
  // stream keeps reading and its values must still match).
  std::mt19937 random(2026);
  // Characters that open, close or quote markup, a zero byte, and bytes that upset UTF-8: \xC3 and
  // \xEF start a multi-byte character, \x80 can only continue one.
  const char markup[] = {'<', '>', '/', '"', '\'', '&', '!', '-', '[', ']', ' ', '\n',
                         'a', '1', '.', '=', '?', '\xC3', '\xEF', '\x80', ';', '#', 'x', '\0'};
  // No angle bracket, quote or ampersand is among these, so putting one in place of a digit leaves
  // the tags and attributes intact and changes just a value.
  const char values[] = {'0', '7', ' ', '\n', '\t', '-', '+', '.', 'e', 'E', 'T', ':', 'Z', ','};
  for (const std::string& fixture : fixtures) {
    // Runs from the empty file to the complete one, both included, so the undamaged fixture is
    // compared as well.
    for (size_t n = 0; n <= fixture.size(); ++n)
      ImportBoth("cut at " + std::to_string(n), fixture.substr(0, n));
    int streamedAndRead = 0;
    for (int round = 0; round < 1000; ++round) {
      // Odd rounds damage values and even rounds damage markup, 500 of each per fixture.
      const bool valuesOnly = round % 2 == 1;
      std::string text = fixture;
      const int flips = 1 + int(random() % 3);
      for (int k = 0; k < flips; ++k) {
        // Drawn afresh for each flip because inserting and erasing change the length. Three flips
        // remove at most 12 bytes, so the text never becomes empty and the remainder is never
        // taken by zero.
        size_t at = random() % text.size();
        // Moves on to the next digit, wrapping at the end of the text. The loop ends because a
        // fixture has far more digits than three flips can take away.
        if (valuesOnly)
          while (text[at] < '0' || text[at] > '9') at = (at + 1) % text.size();
        const char c =
            valuesOnly ? values[random() % sizeof values] : markup[random() % sizeof markup];
        // Overwrites, inserts or deletes. Value rounds delete a single byte, so the deletion
        // cannot reach past the digit into a quote or tag; markup rounds delete one to four, and
        // erase stops at the end of the text by itself.
        switch (random() % 3) {
          case 0: text[at] = c; break;
          case 1: text.insert(text.begin() + long(at), c); break;
          default: text.erase(at, 1 + (valuesOnly ? 0 : random() % 4)); break;
        }
      }
      const Compared r = ImportBoth("damage round " + std::to_string(round), text);
      // Counts rounds in which the stream did the work and the import succeeded. Rounds it handed
      // over, or that failed, would not show whether its values match.
      streamedAndRead += r.byStream && r.streamed.result == 0;
    }
    // The comparison means little unless the stream read many of them itself.
    EXPECT_GT(streamedAndRead, 250);
  }
}

// A track longer than the stream's buffer, with a name longer than the buffer
// too: points and markup cross every chunk boundary.
TEST(GpxStream, LongTrackAcrossChunkBoundaries) {
  std::string text = Gpx("");
  // Opens the finished document again by dropping its closing tag; the tag is added back after the
  // track.
  text.resize(text.size() - 7);  // before "</gpx>\n"
  text += "<trk><name>" + std::string(1500000, 'n') + "</name><trkseg>";
  for (int i = 0; i < 30000; ++i) {
    // True for i = 6999, 13999, 20999 and 27999, four breaks that split the track into the five
    // segments expected below. Each break comes before the point is written, so point 6999 already
    // belongs to the second segment.
    if (i % 7000 == 6999) text += "</trkseg><trkseg>";
    // The numbers vary so that a point lost, doubled or joined wrongly at a chunk boundary shows
    // up in the comparison. Hours run from 10 to 22 and seconds from 10 to 59, which keeps them at
    // two digits without padding.
    text += "<trkpt lat=\"" + std::to_string(47 + i * 1e-5) + "\" lon=\"" +
            std::to_string(9 + i * 1e-5) + "\"><ele>" + std::to_string(400 + i % 97) +
            "</ele><time>2012-05-27T" + std::to_string(10 + i % 13) + ":41:" +
            std::to_string(10 + i % 50) + "Z</time></trkpt>\n";
  }
  text += "</trkseg></trk></gpx>\n";
  const Compared r = ImportBoth("long track", text);
  EXPECT_TRUE(r.byStream);
  // An ASSERT, because the check of point 29999 below would index past the end of a shorter list.
  ASSERT_EQ(r.streamed.points.size(), 30000u);
  EXPECT_EQ(r.streamed.segments, 5);
  // The segment count and the marks stored in the points are separate results, so both are
  // checked.
  EXPECT_EQ(SegmentMarks(r.streamed), 5);
  // The remainder of 29999 by 97 is 26, so the last point must have elevation 426. This ties the
  // outcome to the text written above and not merely to the other reader.
  EXPECT_DOUBLE_EQ(r.streamed.points[29999].elevation, 400 + 29999 % 97);
}

}  // namespace
