// Styles of the road bridges, casings and fills (100-114), trams (115),
// buildings (116), terminals (117), road names (120) and the road set of the
// reduced preview map.
#include <algorithm>

#include "class_styles_test_support.h"

namespace {

// Joins stroke, width and opacity with single blanks so one comparison covers all three. An
// attribute that is not written leaves its place empty, so a stroke without opacity ends in a
// blank, as in "#202020 7.000 ".
std::string StrokeWidthOpacity(const TiXmlElement* s) {
  return Attr(s, "stroke") + " " + Attr(s, "stroke-width") + " " + Attr(s, "stroke-opacity");
}

// Display mode 1 replaces the scale bands by a single set of rules: one for the bridge, and two
// each for casing and fill, where rule 0 is the normal road and rule 1 the tunnel. The changes to
// the style record build up from step to step, so the order of the blocks matters.
TEST(RoadStyles, MotorwayOnModeWithDefaultColours) {
  MapStyleRecord s = DefaultStyle();
  s.roadDisplayMode[0] = 1;
  Definition bridge = WriteClass(s, 104);
  std::vector<RuleInfo> b = Rules(bridge.Style("motorway-bridge"));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].filter,
            "([highway] = 'motorway' or [highway] = 'motorway_link') and ([bridge] = 'yes' or "
            "[bridge] = 'true')");
  // The expected text ends in a blank because the bridge stroke has no opacity attribute. Its
  // width of 7 is the casing's 6 plus one pixel, so the bridge shows on both sides of the casing.
  EXPECT_EQ(StrokeWidthOpacity(Symbolizer(b[0].rule, "LineSymbolizer")), "#202020 7.000 ");

  Definition casing = WriteClass(s, 109);
  std::vector<RuleInfo> c = Rules(casing.Style("motorway-casing"));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(StrokeWidthOpacity(Symbolizer(c[0].rule, "LineSymbolizer")), "#C39610 6.000 1.000");
  // The tunnel rule keeps the casing width and opacity and changes only the colour to a paler one:
  // #C39610 becomes #DAC27C.
  EXPECT_EQ(StrokeWidthOpacity(Symbolizer(c[1].rule, "LineSymbolizer")), "#DAC27C 6.000 1.000");
  EXPECT_EQ(c[1].filter,
            "([highway] = 'motorway' or [highway] = 'motorway_link') and ([tunnel] = 'yes' or "
            "[tunnel] = 'true')");

  Definition fill = WriteClass(s, 114);
  std::vector<RuleInfo> f = Rules(fill.Style("motorway-fill"));
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(StrokeWidthOpacity(Symbolizer(f[0].rule, "LineSymbolizer")), "#F2BF24 4.000 1.000");
  EXPECT_EQ(StrokeWidthOpacity(Symbolizer(f[1].rule, "LineSymbolizer")), "#F2D786 4.000 1.000");
  // Both rules must reach up to this very large scale limit, since this mode has no bands that
  // could cover the small scales.
  for (const RuleInfo& r : f) EXPECT_EQ(r.maxScale, "250000000000");

  // Without a casing the bridge is one pixel wider than the fill and the
  // casing style stays empty.
  s.motorwayLine.outlineOn = 0;
  // The definition is held in a named variable because the symbolizers are handed out as pointers
  // to parsed elements. With the casing off, the width comes from the fill: 4 + 1 = 5, not 6 + 1 =
  // 7.
  Definition b0 = WriteClass(s, 104);
  EXPECT_EQ(Attr(Symbolizer(Rules(b0.Style("motorway-bridge"))[0].rule, "LineSymbolizer"),
                 "stroke-width"),
            "5.000");
  // Starts at 1 so that the 0 expected below can only come from the call itself.
  int result = 1;
  Definition emptyCasing = WriteClass(s, 109, 50000, &result);
  // Tells a style that is present but has no rules from one that was not written at all; only the
  // first is right here.
  ASSERT_TRUE(emptyCasing.Style("motorway-casing"));
  EXPECT_TRUE(Rules(emptyCasing.Style("motorway-casing")).empty());
  EXPECT_EQ(result, 0);

  // Casings of the middle kinds test three tunnel values; the alpha has three decimals.
  s.secondaryDisplayMode = 1;
  // The top byte of the colour is the alpha: 0x66 is 102, and 102 / 255 = 0.4, written as "0.400".
  s.secondaryLine.outlineColor = 0x66102030;
  Definition sc = WriteClass(s, 106);
  std::vector<RuleInfo> scr = Rules(sc.Style("secondary-casing"));
  ASSERT_EQ(scr.size(), 2u);
  // Rule 0 negates the whole tunnel test, so a way with tunnel 'yes', 'true' or '1' is kept out of
  // the normal casing. The motorway filters above test only 'yes' and 'true'.
  EXPECT_EQ(scr[0].filter,
            "([highway] = 'secondary' or [highway] = 'secondary_link') and not ([tunnel] = 'yes' "
            "or [tunnel] = 'true' or [tunnel] = '1')");
  EXPECT_EQ(Attr(Symbolizer(scr[0].rule, "LineSymbolizer"), "stroke-opacity"), "0.400");
}

// Automatic widths of every band, for the bridge, casing and fill of the
// four larger kinds: rule i of the style, and its width.
TEST(RoadStyles, AutomaticWidthsAtTheScaleSteps) {
  MapStyleRecord s = DefaultStyle();  // every kind automatic
  struct Case {
    int layerClass;
    const char* style;
    // Casings and fills have 2, a normal and a tunnel rule side by side with the same width;
    // bridges have 1.
    int rulesPerBand;
    // Listed from the smallest scale to the largest. The last band has no lower limit, so its
    // minimum is empty, as in "5000/:17".
    std::vector<std::string> bands;  // "max/min:width"
  } cases[] = {
      {101, "secondary-bridge", 1,
       {"500000/200000:5", "200000/100000:5", "100000/20000:9.5", "20000/5000:12.5", "5000/:17"}},
      {106, "secondary-casing", 2,
       {"500000/200000:4", "200000/100000:4", "100000/20000:8.5", "20000/5000:11.5", "5000/:16"}},
      {111, "secondary-fill", 2,
       {"500000/200000:2", "200000/100000:2", "100000/20000:6", "20000/5000:9", "5000/:14"}},
      {102, "primary-bridge", 1,
       {"500000/200000:5", "200000/100000:5", "100000/20000:8.5", "20000/5000:13.5", "5000/:17"}},
      {107, "primary-casing", 2,
       {"500000/200000:4", "200000/100000:4", "100000/20000:7.5", "20000/5000:11.5", "5000/:16"}},
      {112, "primary-fill", 2,
       {"500000/200000:2", "200000/100000:2", "100000/20000:5", "20000/5000:9", "5000/:13"}},
      {103, "trunk-bridge", 1,
       {"500000/200000:7", "200000/100000:5", "100000/20000:8.5", "20000/5000:12.5", "5000/:17"}},
      {108, "trunk-casing", 2,
       {"500000/200000:6", "200000/100000:4", "100000/20000:7.5", "20000/5000:11.5", "5000/:16"}},
      {113, "trunk-fill", 2,
       {"500000/200000:4", "200000/100000:2", "100000/20000:5", "20000/5000:9", "5000/:14"}},
      {104, "motorway-bridge", 1,
       {"500000/100000:7", "100000/20000:7.5", "20000/5000:11", "5000/:14"}},
      {109, "motorway-casing", 2,
       {"500000/100000:6", "100000/20000:6.5", "20000/5000:10", "5000/:13"}},
      {114, "motorway-fill", 2,
       {"500000/100000:4", "100000/20000:5", "20000/5000:8.5", "5000/:11"}},
  };
  for (const Case& c : cases) {
    Definition def = WriteClass(s, c.layerClass);
    std::vector<RuleInfo> rules = Rules(def.Style(c.style));
    // Must hold before the loop, which derives the band index from the rule index: an extra rule
    // would read past the end of the bands. Secondary casing, for example, needs 5 bands * 2 = 10
    // rules.
    ASSERT_EQ(rules.size(), c.bands.size() * c.rulesPerBand) << c.style;
    for (size_t i = 0; i < rules.size(); ++i) {
      const TiXmlElement* line = Symbolizer(rules[i].rule, "LineSymbolizer");
      // The integer division gives neighbouring rules the same band: in a casing, rules 2 and 3
      // both fall in band 1. Widths are compared as text, so "9.5" must be written without
      // padding, unlike the "7.000" of mode 1.
      EXPECT_EQ(rules[i].maxScale + "/" + rules[i].minScale + ":" + Attr(line, "stroke-width"),
                c.bands[i / c.rulesPerBand])
          << c.style << " rule " << i;
    }
  }
  // Starred bands carry an opaque stroke; the motorway's first bridge band has no filter.
  Definition mb = WriteClass(s, 104);
  std::vector<RuleInfo> mbr = Rules(mb.Style("motorway-bridge"));
  EXPECT_EQ(mbr[0].filter, "");
  EXPECT_EQ(Attr(Symbolizer(mbr[0].rule, "LineSymbolizer"), "stroke-opacity"), "1.000");
  EXPECT_EQ(Attr(Symbolizer(mbr[1].rule, "LineSymbolizer"), "stroke-opacity"), "");
  // Automatic tunnels are faded towards the land colour.
  Definition tf = WriteClass(s, 113);
  // Rule 1 is the tunnel rule of the first band. It has the same colour as the motorway fill's
  // tunnel in mode 1.
  EXPECT_EQ(Attr(Symbolizer(Rules(tf.Style("trunk-fill"))[1].rule, "LineSymbolizer"), "stroke"),
            "#F2D786");
}

// Goes through the automatic mode, then mode 1, then mode 0, where bridge, casing and fill each
// behave differently.
TEST(RoadStyles, MinorRoads) {
  MapStyleRecord s = DefaultStyle();
  Definition casing = WriteClass(s, 105);
  std::vector<RuleInfo> c = Rules(casing.Style("minor-roads-casing"));
  ASSERT_EQ(c.size(), 16u);
  // Tunnels are dashed in the normal outline colour.
  const TiXmlElement* tunnel = Symbolizer(c[1].rule, "LineSymbolizer");
  EXPECT_EQ(Attr(tunnel, "stroke") + " " + Attr(tunnel, "stroke-dasharray") + " " +
                Attr(tunnel, "stroke-width"),
            "#B1A69D 4,2 6");
  EXPECT_EQ(Rules(WriteClass(s, 100).Style("minor-roads-bridge")).size(), 8u);
  Definition fill = WriteClass(s, 110);
  std::vector<RuleInfo> f = Rules(fill.Style("minor-roads-fill"));
  ASSERT_EQ(f.size(), 19u);
  // This band stops at scale 100, while the closest band of the larger road kinds has no lower
  // limit.
  EXPECT_EQ(f[4].maxScale + "/" + f[4].minScale, "5000/100");
  EXPECT_EQ(Attr(Symbolizer(f[0].rule, "LineSymbolizer"), "stroke-opacity"), "1.000");

  s.minorRoadDisplayMode = 1;
  Definition on = WriteClass(s, 105);
  EXPECT_EQ(Rules(on.Style("minor-roads-casing")).size(), 1u);  // no tunnel rule

  s.minorRoadDisplayMode = 0;
  int result = 0;
  Definition fill0 = WriteClass(s, 110, 50000, &result);
  EXPECT_TRUE(fill0.StyleNames().empty());
  EXPECT_EQ(result, 1);  // the minor-road fill counts whatever its mode
  // In mode 0 the casing still writes its style name, while fill and bridge write no style. The
  // shared result must drop back from the fill's 1 to 0 here.
  Definition casing0 = WriteClass(s, 105, 50000, &result);
  EXPECT_EQ(casing0.StyleNames(), std::vector<std::string>{"minor-roads-casing"});
  EXPECT_EQ(result, 0);
  Definition bridge0 = WriteClass(s, 100, 50000, &result);
  EXPECT_TRUE(bridge0.StyleNames().empty());
  EXPECT_EQ(result, 0);
}

// Covers the fixed, automatic and off modes of the trams, then the buildings and terminals, all on
// one style record that keeps its earlier changes.
TEST(TramBuildingTerminal, Styles) {
  MapStyleRecord s = DefaultStyle();
  s.tramDisplayMode = 1;
  struct Case {
    int width, dashStyle;
    const char* dash;
  } cases[] = {{3, 5, "8,4,4,4"}, {7, 1, "4,16"}, {0, 2, "2,2"}};
  // Rule 0 carries the configured width and rule 1 the dash pattern. The last case checks that a
  // width of 0 is still written as "0" and not left out.
  for (const Case& c : cases) {
    s.tramLine.width = c.width;
    s.tramLine.dashStyle = c.dashStyle;
    Definition def = WriteClass(s, 115);
    std::vector<RuleInfo> rules = Rules(def.Style("trams"));
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(Attr(Symbolizer(rules[1].rule, "LineSymbolizer"), "stroke-dasharray"), c.dash);
    EXPECT_EQ(Attr(Symbolizer(rules[0].rule, "LineSymbolizer"), "stroke-width"),
              std::to_string(c.width));
  }
  s.tramDisplayMode = 7;  // any other mode: automatic
  Definition automatic = WriteClass(s, 115);
  EXPECT_EQ(Rules(automatic.Style("trams")).size(), 4u);
  s.tramDisplayMode = 0;
  int result = 1;
  Definition off = WriteClass(s, 115, 50000, &result);
  EXPECT_TRUE(off.StyleNames().empty());
  EXPECT_TRUE(off.LayerNames().empty());
  EXPECT_EQ(result, 0);

  Definition b = WriteClass(s, 116);
  std::vector<RuleInfo> br = Rules(b.Style("buildings"));
  ASSERT_EQ(br.size(), 2u);
  EXPECT_EQ(Attr(Symbolizer(br[0].rule, "PolygonSymbolizer"), "fill"), "#CC9999");
  // Building outlines write their opacity with two decimals, where the road strokes use three.
  EXPECT_EQ(StrokeWidthOpacity(Symbolizer(br[1].rule, "LineSymbolizer")), "#330066 0.2 1.00");
  EXPECT_EQ(LayerParameter(b.Layer("europe_buildings"), "file"), "/d/world/europe_building.sqlite");

  // The slot is looked up from the object type, so the test does not depend on the order of the
  // effects. Level 2 selects the pattern file fringe_2.png.
  s.effects[EffectSlotOfObjectType[117]].deformOn = 1;
  s.effects[EffectSlotOfObjectType[117]].deformLevel = 2;
  Definition t = WriteClass(s, 117);
  std::vector<RuleInfo> tr = Rules(t.Style("aeroway_terminal"));
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_EQ(Attr(Symbolizer(tr[1].rule, "LinePatternSymbolizer"), "file"),
            "/d/symbols/fringe_2.png");

  // With this value neither class may write a style or a layer, and neither counts in the result.
  s.transparentAreas = 2;
  for (int c : {116, 117}) {
    Definition def = WriteClass(s, c, 50000, &result);
    EXPECT_TRUE(def.StyleNames().empty() && def.LayerNames().empty()) << c;
    EXPECT_EQ(result, 0);
  }
}

TEST(RoadNames, ShieldsNamesAndSwitches) {
  MapStyleRecord s = DefaultStyle();
  s.trunkLine.labelSpacing = 40;
  Definition def = WriteClass(s, 120);
  EXPECT_EQ(def.StyleNames(),
            (std::vector<std::string>{"motorway-text", "trunk-text", "primary-text",
                                      "secondary-text", "pedestrian-text", "minor-roads-text"}));
  std::vector<RuleInfo> trunk = Rules(def.Style("trunk-text"));
  // Three rules for the names come first, then eight for the shields, so index 3 is the first
  // shield.
  ASSERT_EQ(trunk.size(), 3u + 8u);
  EXPECT_EQ(Attr(Symbolizer(trunk[0].rule, "TextSymbolizer"), "size"), "8");
  EXPECT_EQ(trunk[0].maxScale + "/" + trunk[0].minScale, "75000/50000");
  const TiXmlElement* shield = Symbolizer(trunk[3].rule, "ShieldSymbolizer");
  // Shields are chosen by the length of the reference: a length of 1 takes trunk_shield1.png. The
  // length column comes from the sub-select checked below.
  EXPECT_EQ(trunk[3].filter, "[highway] = 'trunk' and [length] = 1");
  EXPECT_EQ(Attr(shield, "file"), "/d/symbols/trunk_shield1.png");
  // The repeat distance is the label spacing of 40 set at the top of the test.
  EXPECT_EQ(Attr(shield, "repeat-distance") + " " + Attr(shield, "fill"), "40 #000000");
  EXPECT_EQ(Text(shield), "[ref]");
  EXPECT_EQ(Rules(def.Style("motorway-text")).size(), 6u);
  EXPECT_EQ(Rules(def.Style("minor-roads-text")).size(), 16u);
  EXPECT_TRUE(Rules(def.Style("minor-roads-text"))[6].rule->FirstChildElement("ElseFilter"));
  // The sub-select stands after a line break, a tab and a blank (TinyXML
  // condenses that white space, so look at the text).
  EXPECT_NE(def.text.find("<Parameter name=\"table\">\n\t (select fid,way,highway,name,ref,"
                          "length(ref) as length from planet_osm_roads)\n       </Parameter>"),
            std::string::npos);
  EXPECT_EQ(LayerParameter(def.Layer("europe_minor-roads-text"), "file"),
            "/d/world/europe_minor_roads.sqlite");

  // On variant: no scale on the shields; motorway shields 4 to 6 carry their sizes.
  s.motorwayLine.labelMode = 1;
  Definition on = WriteClass(s, 120);
  std::vector<RuleInfo> mw = Rules(on.Style("motorway-text"));
  EXPECT_EQ(mw[0].maxScale, "");
  EXPECT_EQ(Attr(Symbolizer(mw[4].rule, "ShieldSymbolizer"), "width"), "45");

  // Names off, or the kind not shown: no style; all off gives result 0.
  s.secondaryDisplayMode = 0;
  Definition noSecondary = WriteClass(s, 120);
  EXPECT_FALSE(noSecondary.Style("secondary-text"));
  // The loop goes over pointers into the record, so the label modes change in the record itself
  // and not in copies.
  for (RoadLineStyle* r : {&s.motorwayLine, &s.trunkLine, &s.primaryLine, &s.secondaryLine,
                           &s.minorRoadLine})
    r->labelMode = 0;
  int result = 1;
  Definition none = WriteClass(s, 120, 50000, &result);
  // The pedestrian and minor-road styles are still written with these label modes off, yet they do
  // not raise the result.
  EXPECT_EQ(none.StyleNames(), (std::vector<std::string>{"pedestrian-text", "minor-roads-text"}));
  EXPECT_EQ(result, 0);
}

// The width of the area decides which road styles the preview holds and which of them have rules.
// A style may be present and empty, so names and rules are checked separately.
TEST(PreviewRoadSet, StylesBySpan) {
  MapStyleRecord s = DefaultStyle();
  struct Case {
    double span;
    // A subset of the names below, for the styles that must have rules; its order does not matter.
    // The names are compared as a whole list, so there the order counts.
    std::vector<std::string> withRules;
    std::vector<std::string> names;
  } cases[] = {
      {3.5,
       {"motorway-casing", "motorway-fill"},
       {"motorway-casing", "motorway-fill", "primary-casing", "primary-fill", "secondary-casing",
        "secondary-fill", "minor-roads-casing", "minor-roads-fill"}},
      {4.0,
       {},
       {"primary-casing", "primary-fill", "secondary-casing", "secondary-fill",
        "minor-roads-casing", "minor-roads-fill"}},
      {0.05,
       {"motorway-casing", "motorway-fill", "trunk-casing", "trunk-fill", "primary-casing",
        "primary-fill", "secondary-casing", "secondary-fill", "minor-roads-casing",
        "minor-roads-fill", "buildings", "pedestrian-fill"},
       {"motorway-casing", "motorway-fill", "trunk-casing", "trunk-fill", "primary-casing",
        "primary-fill", "secondary-casing", "secondary-fill", "minor-roads-casing",
        "minor-roads-fill", "buildings", "pedestrian-fill"}},
  };
  for (const Case& c : cases) {
    s.areaWest = 9.0;
    s.areaEast = 9.0 + c.span;
    // Place labels are switched off because the exact comparison of the style names would fail on
    // any additional style.
    for (auto& m : s.placeLabelMode) m = 0;
    int result = 0;
    Definition def = ParseDefinition(WriteClassText(s, 119, 50000, 0, &result));
    EXPECT_EQ(def.StyleNames(), c.names) << c.span;
    for (const std::string& name : c.names) {
      bool hasRules = !Rules(def.Style(name)).empty();
      bool expected = std::find(c.withRules.begin(), c.withRules.end(), name) != c.withRules.end();
      EXPECT_EQ(hasRules, expected) << c.span << " " << name;
    }
    EXPECT_EQ(result, 0);  // the preview road set never counts
  }
  // Buildings switched off stay as an invisible style; the pedestrian outline is forced on.
  s.areaEast = 9.05;
  // The west edge is still 9.0 from the loop, so the span is 0.05 again, the case in which the
  // buildings and pedestrian styles have rules.
  s.layerSwitches[30] = 0;
  s.pedestrianLine.outlineOn = 0;
  Definition def = ParseDefinition(WriteClassText(s, 119, 50000, 0));
  EXPECT_EQ(Attr(Symbolizer(Rules(def.Style("buildings"))[0].rule, "PolygonSymbolizer"),
                 "fill-opacity"),
            "0.00");
  EXPECT_EQ(Attr(Symbolizer(Rules(def.Style("pedestrian-fill"))[0].rule, "LineSymbolizer"),
                 "stroke-opacity"),
            "0.40");
}

}  // namespace
