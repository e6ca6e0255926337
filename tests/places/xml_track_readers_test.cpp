// GPX, TCX and CRS track files read into track points.
#include <gtest/gtest.h>

#include "track_test_support.h"

namespace {

// Imports small XML documents and checks the points, segment count and segment marks that come
// back. The GPX tests cover points from tracks, routes and waypoints; the TCX and CRS tests cover
// which tracks are read and what becomes of points without a position. A result of 0 can come with
// no points at all, while -1 means that the document, name or path was turned down. The document
// below serves two tests, so a change to it must suit both.
const char kGpxTwoSegments[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test">
  <wpt lat="1" lon="1"/>
  <trk><name>a</name>
    <trkseg>
      <trkpt lat="47.1" lon="9.5"><ele>455.5</ele><time>2012-05-27T09:41:07Z</time></trkpt>
      <trkpt lat="47.2" lon="9.6"><time>2012-05-27T09:41:08.250+02:00</time></trkpt>
    </trkseg>
    <trkseg></trkseg>
  </trk>
  <trk>
    <trkseg>
      <trkpt lat="-33.5" lon="-70.25"><ele>12</ele></trkpt>
    </trkseg>
  </trk>
</gpx>)";

TEST(GpxTrack, TracksWithSegmentsTimesAndElevation) {
  const ImportResult r = ImportText("two.gpx", kGpxTwoSegments);
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 3u);
  EXPECT_EQ(r.segments, 3);  // the empty segment counts too
  // The empty segment has no point to carry a mark, so three segments leave two marks.
  EXPECT_EQ(SegmentMarks(r), 2);
  EXPECT_EQ(r.points[0].segmentStart, 1);
  EXPECT_EQ(r.points[2].segmentStart, 1);
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 47.1);
  EXPECT_DOUBLE_EQ(r.points[0].longitude, 9.5);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 455.5);
  EXPECT_EQ(r.points[0].year, 2012);
  EXPECT_EQ(r.points[0].month, 5);
  EXPECT_EQ(r.points[0].day, 27);
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 34867);
  EXPECT_DOUBLE_EQ(r.points[1].secondsOfDay, 34868);  // fraction and zone ignored
  EXPECT_DOUBLE_EQ(r.points[2].latitude, -33.5);
  EXPECT_DOUBLE_EQ(r.points[2].longitude, -70.25);
  // The block holds two more records behind the last point, which ImportPath copies before freeing
  // it; their latitude must be 0.
  for (const TrackPoint& p : r.spare) EXPECT_EQ(p.latitude, 0.0);
}

TEST(GpxTrack, ExtensionCaseOfFileNameDoesNotMatter) {
  for (const char* name : {"a.GPX", "b.Gpx"}) {
    const ImportResult r = ImportText(name, kGpxTwoSegments);
    EXPECT_EQ(r.result, 0) << name;
    EXPECT_EQ(r.points.size(), 3u) << name;
  }
}

TEST(GpxTrack, RouteWithExtensionPointsStartsSegmentAfterThem) {
  const ImportResult r = ImportText("route.gpx", R"(<gpx>
  <wpt lat="5" lon="5"/>
  <rte>
    <rtept lat="1" lon="2"/>
    <rtept lat="3" lon="4"><extensions><gpxx:RoutePointExtension>
      <gpxx:rpt lat="3.1" lon="4.1"/><gpxx:rpt lat="3.2" lon="4.2"/>
    </gpxx:RoutePointExtension></extensions></rtept>
    <rtept lat="5" lon="6"/>
  </rte></gpx>)");
  ASSERT_EQ(r.result, 0);
  // Three rtept and two rpt make five; the wpt is not read beside a route. The rpt points follow
  // the rtept that holds them, so the last rtept has index 4.
  ASSERT_EQ(r.points.size(), 5u);
  EXPECT_EQ(r.segments, 2);
  EXPECT_EQ(r.points[0].segmentStart, 1);
  EXPECT_EQ(r.points[4].segmentStart, 1);
  EXPECT_EQ(SegmentMarks(r), 2);
  EXPECT_DOUBLE_EQ(r.points[3].latitude, 3.2);
}

TEST(GpxTrack, WaypointsTakeTheirDateFromTheComment) {
  const ImportResult r = ImportText("wpt.gpx", R"(<gpx>
  <wpt lat="47" lon="8"><ele>500</ele><cmt>05-SEP-11 14:30</cmt><time>2000-01-01T00:00:00Z</time></wpt>
  <wpt lat="46" lon="7"><cmt>05-Sep-11 14:30</cmt></wpt>
  </gpx>)");
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_EQ(r.segments, 1);
  // Waypoints count as one segment, yet no point carries a mark.
  EXPECT_EQ(SegmentMarks(r), 0);
  EXPECT_EQ(r.points[0].day, 5);
  EXPECT_EQ(r.points[0].month, 9);
  // The time element says 2000, but the date in the comment wins.
  EXPECT_EQ(r.points[0].year, 2011);
  // 14 * 3600 + 30 * 60 = 52200.
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 52200);
  EXPECT_EQ(r.points[1].month, 12);  // month names are compared exactly
}

TEST(GpxTrack, RejectedDocuments) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"route without route points", "<gpx><wpt lat='1' lon='1'/><rte><name>x</name></rte></gpx>"},
      {"no list at all", "<gpx><metadata/></gpx>"},
      {"other root", "<kml><trk/></kml>"},
      {"truncated", "<gpx><trk><trkseg><trkpt lat=\"47\" lon=\"8\"><ele>4"},
      {"not XML", "this is not a track"},
      {"empty", ""},
      {"nested too deep", "<gpx>" + std::string(100000, '<') + "</gpx>"},
      {"deep elements", [] {
         // The lambda is called on the spot, so the table holds the finished text: a valid start,
         // then 50,000 nested elements that are never closed.
         std::string s = "<gpx><trk><trkseg>";
         for (int i = 0; i < 50000; ++i) s += "<x>";
         return s;
       }()},
  };
  for (const auto& c : cases) {
    const ImportResult r = ImportText("bad.gpx", c.text);
    // ImportPath overwrites its initial -1 with the import's own result, so a -1 here is a real
    // refusal.
    EXPECT_EQ(r.result, -1) << c.name;
  }
}

TEST(GpxTrack, BadValuesAreReadAsZeroAndPointsOffTheGlobeDropped) {
  const ImportResult r = ImportText("values.gpx", R"(<gpx><trk><trkseg>
    <trkpt lat="95" lon="8"/>
    <trkpt lon="8.5"><ele>high</ele><time>20</time></trkpt>
    <trkpt lat="abc" lon="x"/>
    <trkpt lat="1e999" lon="8"/>
    <trkpt lat="47" lon="-181"/>
    <trkpt lat="47,5" lon="8.25"/>
  </trkseg></trk></gpx>)");
  ASSERT_EQ(r.result, 0);
  // Six points go in. Latitude 95, longitude -181 and the overflowing 1e999 lie off the globe and
  // are dropped; unreadable numbers become 0, which is a valid position, so those points stay.
  ASSERT_EQ(r.points.size(), 3u);
  // The segment mark of the dropped first point moves to the next point kept.
  EXPECT_EQ(r.points[0].segmentStart, 1);
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 0.0);  // missing attribute
  EXPECT_DOUBLE_EQ(r.points[0].longitude, 8.5);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 0.0);
  // The text 20 is too short for a date: its digits fill the year and the month stays 0.
  EXPECT_EQ(r.points[0].year, 20);
  EXPECT_EQ(r.points[0].month, 0);
  EXPECT_DOUBLE_EQ(r.points[1].latitude, 0.0);
  EXPECT_DOUBLE_EQ(r.points[2].latitude, 47.0);  // a comma is no decimal point
  for (const TrackPoint& p : r.spare) EXPECT_EQ(p.latitude, 0.0);
}

TEST(GpxTrack, EmptyTrackIsAcceptedWithoutPoints) {
  const ImportResult r = ImportText("empty.gpx", "<gpx><trk><trkseg/></trk></gpx>");
  // A track without points is a success, whereas a document with no list is refused.
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.points.empty());
}

TEST(TrackImport, UnknownExtensionAndMissingFile) {
  EXPECT_EQ(ImportText("notes.doc", "<gpx/>").result, -1);
  // ImportPath is called directly because ImportText would create the file first.
  EXPECT_EQ(ImportPath(TrackScratch() + "missing.gpx").result, -1);
  EXPECT_EQ(ImportPath(TrackScratch()).result, -1);  // a folder
}

// The first lap has two tracks, and its first point has a time and a height but no position. The
// second lap holds one point that must not appear in the result.
const char kTcxActivity[] = R"(<TrainingCenterDatabase>
  <Activities><Activity><Lap>
    <Track>
      <Trackpoint><Time>2021-07-04T09:41:07Z</Time><AltitudeMeters>850</AltitudeMeters>
        <DistanceMeters>0</DistanceMeters></Trackpoint>
      <Trackpoint><Time>2021-07-04T09:41:09Z</Time><DistanceMeters>12.5</DistanceMeters>
        <Position><LatitudeDegrees>47.5</LatitudeDegrees><LongitudeDegrees>11.25</LongitudeDegrees></Position></Trackpoint>
    </Track>
    <Track>
      <Trackpoint><Position><LatitudeDegrees>47.6</LatitudeDegrees><LongitudeDegrees>11.3</LongitudeDegrees></Position></Trackpoint>
    </Track>
  </Lap>
  <Lap><Track><Trackpoint><Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>1</LongitudeDegrees></Position></Trackpoint></Track></Lap>
  </Activity></Activities></TrainingCenterDatabase>)";

TEST(TcxTrack, PointWithoutPositionIsDroppedIntoTheNextRecord) {
  const ImportResult r = ImportText("act.tcx", kTcxActivity);
  ASSERT_EQ(r.result, 0);
  ASSERT_EQ(r.points.size(), 2u);  // first lap only; the first point had no position
  // Both tracks of the lap run on into one segment.
  EXPECT_EQ(r.segments, 1);
  EXPECT_DOUBLE_EQ(r.points[0].latitude, 47.5);
  // The next point writes over the dropped one's record: distance 0 becomes 12.5 and the time
  // moves on two seconds to 34869. Only a field it lacks keeps the old value.
  EXPECT_DOUBLE_EQ(r.points[0].distance, 12.5);
  EXPECT_DOUBLE_EQ(r.points[0].elevation, 850);  // kept from the dropped point
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 34869);
  EXPECT_EQ(r.points[0].year, 2021);
  EXPECT_DOUBLE_EQ(r.points[1].longitude, 11.3);
}

TEST(TcxTrack, CoursesAndRejectedLayouts) {
  const ImportResult course = ImportText("course.tcx", R"(<TrainingCenterDatabase><Courses><Course>
    <Track><Trackpoint><Position><LatitudeDegrees>10</LatitudeDegrees><LongitudeDegrees>20</LongitudeDegrees></Position></Trackpoint></Track>
    <Track><Trackpoint><Position><LatitudeDegrees>11</LatitudeDegrees><LongitudeDegrees>21</LongitudeDegrees></Position></Trackpoint></Track>
    </Course></Courses></TrainingCenterDatabase>)");
  ASSERT_EQ(course.result, 0);
  ASSERT_EQ(course.points.size(), 2u);
  // The second track of the course is read too and supplies this point.
  EXPECT_DOUBLE_EQ(course.points[1].latitude, 11);
  // An Activity without a Lap is refused, while a Course with an empty Track is accepted below.
  EXPECT_EQ(ImportText("nolap.tcx", "<TrainingCenterDatabase><Activities><Activity/></Activities></TrainingCenterDatabase>").result, -1);
  EXPECT_EQ(ImportText("noroot.tcx", "<gpx/>").result, -1);
  EXPECT_EQ(ImportText("emptytrack.tcx", "<TrainingCenterDatabase><Courses><Course><Track/></Course></Courses></TrainingCenterDatabase>").result, 0);
}

TEST(CrsTrack, FirstTrackOnlyAndPointsWithoutPositionKept) {
  const ImportResult r = ImportText("c.crs", R"(<TrainingCenterDatabase><Courses><CourseFolder><Course>
    <Track>
      <Trackpoint><Time>2020-01-02T03:04:05Z</Time></Trackpoint>
      <Trackpoint><Position><LatitudeDegrees>47</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees></Position><DistanceMeters>99</DistanceMeters></Trackpoint>
    </Track>
    <Track><Trackpoint><Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>1</LongitudeDegrees></Position></Trackpoint></Track>
    </Course></CourseFolder></Courses></TrainingCenterDatabase>)");
  ASSERT_EQ(r.result, 0);
  // The second track is left out; reading both would give three points.
  ASSERT_EQ(r.points.size(), 2u);
  // Unlike in TCX files, a point without a position stays in the list, with latitude 0 and its own
  // time.
  EXPECT_EQ(r.points[0].latitude, 0.0);
  EXPECT_DOUBLE_EQ(r.points[0].secondsOfDay, 3 * 3600 + 4 * 60 + 5);
  EXPECT_DOUBLE_EQ(r.points[1].distance, 99);
  // This document has neither a CourseFolder nor a Track.
  EXPECT_EQ(ImportText("c2.crs", "<TrainingCenterDatabase><Courses><Course/></Courses></TrainingCenterDatabase>").result, -1);
}

}  // namespace
