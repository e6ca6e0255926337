// Which layer classes are drawn at a scale: limits (boundaries included),
// switches, display modes, the road rule, land-mask mode, transparent areas
// and regions.
#include <functional>

#include "core/core.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

namespace {

// Checks the rule that decides whether a layer class is drawn, mainly through one large table of
// classes, scales and settings. Each row changes an otherwise empty record and calls
// IsLayerClassVisibleFor, which gets the settings, the view mode, the land-mask flag and the
// region flags as arguments. The other tests cover what the table holds fixed: the installed
// regions, the form that works on global state, and the names and scale limits of the classes. The
// array here marks region 7 as the one available, so that regions never hide a class in the table.
constexpr int kEurope[8] = {0, 0, 0, 0, 0, 0, 0, 1};
// No region at all, which must hide a class whatever its settings are.
constexpr int kNone[8] = {};

// A record with every switch off, so each case turns on only what it tests.
MapStyleRecord QuietRecord() {
  // The braces set the switches, modes and line settings to zero, which is off.
  MapStyleRecord s{};
  // With 0 the areas are opaque. A value of 1 still draws the land, while 2 takes away background,
  // land, water and ferries in the normal view but leaves ocean, rail and road fills.
  s.transparentAreas = 0;
  return s;
}

// One row of the table: what names it in a failure message, scale is the scale denominator, and
// want is the exact return value, 0 or 1.
struct Case {
  const char* what;
  int layerClass;
  double scale;
  // Receives a fresh record and changes only the settings that the row is about.
  std::function<void(MapStyleRecord&)> set;
  // View mode 1 is the normal map and 0 the preview. The preview ignores the switches but keeps
  // the limits: class 30 with everything off is drawn at 1000 and not at 2000000. A landMask of 1
  // hides the bridge that the same settings show without it.
  int viewMode, landMask, want;
};

// Rows come in pairs around a boundary where possible, so that both a shifted limit and a swapped
// comparison are noticed. Trees, for example, are drawn at 25000 and gone at 25000.5.
TEST(LayerClassVisibility, TableOfClassesScalesAndSettings) {
  // For rows that test the record with everything off.
  auto none = [](MapStyleRecord&) {};
  // In the display modes 0 is off, 1 is on with a raised limit and 2 is automatic with the normal
  // limit: rail at 1000000 shows with 1 and not with 2. Mode 3 differs by class, as it hides the
  // primary fill but draws the minor one. Plain switches such as showPier count only at 1, yet
  // footwayLine.displayOn also shows the class at 5. Bridges look at the outline too: mode 1
  // accepts outline 0, mode 2 does not, and 7 or -1 hides the bridge in mode 1.
  const Case cases[] = {
      // Limits: equal to the limit is drawn, above it is not.
      {"trees at 25000", 118, 25000, [](MapStyleRecord& s) { s.showTrees = 1; }, 1, 0, 1},
      {"trees above 25000", 118, 25000.5, [](MapStyleRecord& s) { s.showTrees = 1; }, 1, 0, 0},
      {"trees, maxDetails keeps 25000", 118, 30000,
       [](MapStyleRecord& s) { s.showTrees = 1; s.maxDetails = 1; }, 1, 0, 0},
      {"residential at 2e6", 6, 2e6, [](MapStyleRecord& s) { s.layerSwitches[29] = 1; }, 1, 0, 0},
      {"residential at 1e6", 9, 1e6, [](MapStyleRecord& s) { s.layerSwitches[29] = 1; }, 1, 0, 1},
      {"residential, maxDetails", 6, 2e6,
       [](MapStyleRecord& s) { s.layerSwitches[29] = 1; s.maxDetails = 1; }, 1, 0, 1},
      {"residential switch 2 is off", 6, 1000, [](MapStyleRecord& s) { s.layerSwitches[29] = 2; }, 1, 0, 0},
      {"symbols limit 2e6", 122, 2e6, [](MapStyleRecord& s) { s.showStations = 1; }, 1, 0, 1},
      {"symbols above 2e6", 122, 2.1e6, [](MapStyleRecord& s) { s.showStations = 1; }, 1, 0, 0},
      // Rail: on raises the limit, automatic keeps it, off hides.
      {"rail on at 1e6", 91, 1e6, [](MapStyleRecord& s) { s.railDisplayMode = 1; }, 1, 0, 1},
      {"rail auto at 1e6", 91, 1e6, [](MapStyleRecord& s) { s.railDisplayMode = 2; }, 1, 0, 0},
      {"rail auto at 200000", 91, 200000, [](MapStyleRecord& s) { s.railDisplayMode = 2; }, 1, 0, 1},
      {"rail off", 91, 1000, none, 1, 0, 0},
      {"rail with transparent areas", 91, 1000,
       [](MapStyleRecord& s) { s.railDisplayMode = 1; s.transparentAreas = 2; }, 1, 0, 1},
      // Roads.
      {"motorway bridge on, outline 0", 104, 1e6,
       [](MapStyleRecord& s) { s.roadDisplayMode[0] = 1; }, 1, 0, 1},
      {"motorway bridge auto, outline 0", 104, 1000,
       [](MapStyleRecord& s) { s.roadDisplayMode[0] = 2; }, 1, 0, 0},
      {"motorway bridge auto, outline 1", 104, 1000,
       [](MapStyleRecord& s) { s.roadDisplayMode[0] = 2; s.motorwayLine.outlineOn = 1; }, 1, 0, 1},
      {"bridge on, outline 7", 104, 1000,
       [](MapStyleRecord& s) { s.roadDisplayMode[0] = 1; s.motorwayLine.outlineOn = 7; }, 1, 0, 0},
      {"bridge on, outline -1 (unsigned)", 104, 1000,
       [](MapStyleRecord& s) { s.roadDisplayMode[0] = 1; s.motorwayLine.outlineOn = -1; }, 1, 0, 0},
      {"bridge in land-mask mode", 104, 1000,
       [](MapStyleRecord& s) { s.roadDisplayMode[0] = 1; }, 1, 1, 0},
      {"minor bridge on at 1e6", 100, 1e6, [](MapStyleRecord& s) { s.minorRoadDisplayMode = 1; }, 1, 0, 1},
      {"minor bridge auto above its limit", 100, 100001,
       [](MapStyleRecord& s) { s.minorRoadDisplayMode = 2; s.minorRoadLine.outlineOn = 1; }, 1, 0, 0},
      {"trunk casing on, outline 1", 108, 5e6,
       [](MapStyleRecord& s) { s.roadDisplayMode[1] = 1; s.trunkLine.outlineOn = 1; }, 1, 0, 1},
      {"trunk casing on, outline 0", 108, 1000,
       [](MapStyleRecord& s) { s.roadDisplayMode[1] = 1; }, 1, 0, 0},
      {"primary fill auto", 112, 500000, [](MapStyleRecord& s) { s.roadDisplayMode[2] = 2; }, 1, 0, 1},
      {"primary fill auto above", 112, 500001, [](MapStyleRecord& s) { s.roadDisplayMode[2] = 2; }, 1, 0, 0},
      {"primary fill mode 3", 112, 1000, [](MapStyleRecord& s) { s.roadDisplayMode[2] = 3; }, 1, 0, 0},
      {"minor fill mode 3", 110, 1000, [](MapStyleRecord& s) { s.minorRoadDisplayMode = 3; }, 1, 0, 1},
      {"minor fill off", 110, 1000, none, 1, 0, 0},
      {"secondary fill with transparent areas", 111, 1000,
       [](MapStyleRecord& s) { s.secondaryDisplayMode = 1; s.transparentAreas = 2; }, 1, 0, 1},
      // Transparent areas.
      {"background", 0, 1e9, none, 1, 0, 1},
      {"background, transparent", 0, 1000, [](MapStyleRecord& s) { s.transparentAreas = 2; }, 1, 0, 0},
      {"land, transparent water", 2, 1000, [](MapStyleRecord& s) { s.transparentAreas = 1; }, 1, 0, 1},
      {"land, transparent", 2, 1000, [](MapStyleRecord& s) { s.transparentAreas = 2; }, 1, 0, 0},
      {"land, transparent, preview with borders", 2, 1000,
       [](MapStyleRecord& s) { s.transparentAreas = 2; s.showFederalBorders = 1; }, 0, 0, 1},
      {"water, transparent", 80, 1000,
       [](MapStyleRecord& s) { s.layerSwitches[0] = 1; s.transparentAreas = 2; }, 1, 0, 0},
      {"waterways", 82, 1000, [](MapStyleRecord& s) { s.layerSwitches[0] = 1; }, 1, 0, 1},
      {"ocean, transparent", 83, 1000,
       [](MapStyleRecord& s) { s.oceanStyle = 3; s.transparentAreas = 2; }, 1, 0, 1},
      {"ferry, transparent", 98, 1000,
       [](MapStyleRecord& s) { s.ferryDisplayMode = 2; s.transparentAreas = 2; }, 1, 0, 0},
      {"ferry", 98, 500000, [](MapStyleRecord& s) { s.ferryDisplayMode = 2; }, 1, 0, 1},
      {"footway", 93, 100000, [](MapStyleRecord& s) { s.footwayLine.displayOn = 5; }, 1, 0, 1},
      {"footway above", 93, 100001, [](MapStyleRecord& s) { s.footwayLine.displayOn = 1; }, 1, 0, 0},
      {"trams on", 115, 1e9, [](MapStyleRecord& s) { s.tramDisplayMode = 1; }, 1, 0, 1},
      {"trams auto", 115, 200000, [](MapStyleRecord& s) { s.tramDisplayMode = 2; }, 1, 0, 0},
      {"relief never", 1, 1000, [](MapStyleRecord& s) { s.showRelief = 1; }, 1, 0, 0},
      {"relief never in preview", 79, 1000, [](MapStyleRecord& s) { s.transparentAreas = 2; }, 0, 0, 0},
      // Preview: every class with data that passes its limit.
      {"preview, any class", 30, 1000, none, 0, 0, 1},
      {"preview, limit still applies", 30, 2e6, none, 0, 0, 0},
      // Borders, labels, symbols, road names.
      {"borders off", 119, 1000, none, 1, 0, 0},
      {"country borders", 119, 1e11, [](MapStyleRecord& s) { s.showCountryBorders = 1; }, 1, 0, 1},
      {"borders value 2", 119, 1000, [](MapStyleRecord& s) { s.showCountryBorders = 2; }, 1, 0, 0},
      {"labels, tourism only", 121, 1000, [](MapStyleRecord& s) { s.showTourismLabels = 1; }, 1, 0, 1},
      {"labels, nature mode 3", 121, 1000, [](MapStyleRecord& s) { s.natureLabelMode[4] = 3; }, 1, 0, 1},
      {"labels, hamlet auto", 121, 1000, [](MapStyleRecord& s) { s.placeLabelMode[5] = 2; }, 1, 0, 1},
      {"labels, hamlet mode 3", 121, 1000, [](MapStyleRecord& s) { s.placeLabelMode[5] = 3; }, 1, 0, 0},
      {"labels, city", 121, 1000, [](MapStyleRecord& s) { s.placeLabelMode[1] = 1; }, 1, 0, 1},
      {"labels off", 121, 1000, none, 1, 0, 0},
      {"symbols, directions", 122, 1000, [](MapStyleRecord& s) { s.showDirections = 1; }, 1, 0, 1},
      {"symbols, value 2", 122, 1000, [](MapStyleRecord& s) { s.showSustenance = 2; }, 1, 0, 0},
      {"road names, secondary", 120, 1000,
       [](MapStyleRecord& s) { s.secondaryLine.labelMode = 2; s.secondaryDisplayMode = 1; }, 1, 0, 1},
      {"road names, road hidden", 120, 1000,
       [](MapStyleRecord& s) { s.secondaryLine.labelMode = 2; }, 1, 0, 0},
      {"road names, minor", 120, 1000,
       [](MapStyleRecord& s) { s.minorRoadLine.labelMode = 1; s.minorRoadDisplayMode = 2; }, 1, 0, 1},
      // Byte switches.
      {"beach", 51, 100000, [](MapStyleRecord& s) { s.showBeach = 1; }, 1, 0, 1},
      {"pier value 2", 84, 1000, [](MapStyleRecord& s) { s.showPier = 2; }, 1, 0, 0},
      {"power, maxDetails", 87, 1e9,
       [](MapStyleRecord& s) { s.showPowerStation = 1; s.maxDetails = 1; }, 1, 0, 1},
      // Out of range.
      {"class 123", 123, 1000, none, 1, 0, 0},
      {"class -1", -1, 1000, none, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so no setting carries over from the row before.
    MapStyleRecord style = QuietRecord();
    c.set(style);
    // A mismatch is reported with the text of the row and does not end the loop, so the remaining
    // rows are still tested.
    EXPECT_EQ(IsLayerClassVisibleFor(style, c.layerClass, c.scale, c.viewMode, c.landMask, kEurope),
              c.want)
        << c.what;
  }
}

// The first half passes the region flags as an argument. The second half uses the global form,
// which reads MapStyle, ViewMode and RegionInstalled and leaves its findings in RegionsInView.
TEST(LayerClassVisibility, NoInstalledRegionHidesEveryClass) {
  MapStyleRecord style = QuietRecord();
  // The defaults replace the quiet record, so classes that would normally be drawn are among those
  // tested and the missing regions must be what hides them.
  ResetMapStyleDefaults(style);
  // Runs over the classes 0 to 122, which is the whole valid range.
  for (int c = 0; c < 123; ++c)
    EXPECT_EQ(IsLayerClassVisibleFor(style, c, 1000, 1, 0, kNone), 0) << c;

  // The global form asks the coverage and the installed regions.
  ResetMapStyleDefaults();
  // The area has to be set before the call, because the global form works out which regions the
  // map touches.
  MapStyle.areaWest = 9.47;
  MapStyle.areaEast = 9.64;
  MapStyle.areaNorth = 47.27;
  MapStyle.areaSouth = 47.04;
  // The path does not exist on purpose: without a coverage grid a region counts as covering the
  // whole map, and the installed flags alone decide.
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
  ViewMode = 1;
  // Cleared first, since the array is global and may hold flags from an earlier test.
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = 0;
  EXPECT_EQ(IsLayerClassVisible(0, 1000), 0);
  // This flag is the only change between the two calls, so it alone turns the result from 0 to 1.
  RegionInstalled[7] = 1;
  EXPECT_EQ(IsLayerClassVisible(0, 1000), 1);
  // Read after the second call, which filled the array. Region 0 stays out although no grid limits
  // it, because it is not installed.
  EXPECT_EQ(RegionsInView[7], 1);
  EXPECT_EQ(RegionsInView[0], 0);
}

// Pins names and limits at chosen places of the table, so that a row added or lost in between,
// which would shift the class numbers, is noticed.
TEST(LayerClassVisibility, ClassTable) {
  EXPECT_STREQ(LayerClassName(0), "background and land");
  EXPECT_STREQ(LayerClassName(8), "residential 3");
  EXPECT_STREQ(LayerClassName(114), "motorway fills");
  EXPECT_STREQ(LayerClassName(122), "symbols");
  // 122 is the last class. A number past it has no name, and callers must expect null.
  EXPECT_EQ(LayerClassName(123), nullptr);
  EXPECT_EQ(LayerClassMaxScale(10, false), 500000.0);
  // With full details the limit of class 10 rises from 500000 to a value far beyond any real
  // scale, so the class is then practically unlimited.
  EXPECT_EQ(LayerClassMaxScale(10, true), 250000000000.0);
  EXPECT_EQ(LayerClassMaxScale(102, false), 200000.0);
  // Trees are an exception: full details do not lift their limit of 25000.
  EXPECT_EQ(LayerClassMaxScale(118, true), 25000.0);
  // A class outside the table gets the limit 0, which every real scale exceeds.
  EXPECT_EQ(LayerClassMaxScale(-1, true), 0.0);
}

}  // namespace
