// Styles of the apron, railway, path, ferry and runway classes (90-99) and
// the layers of the line and road classes (91-114).
#include <cmath>

#include "class_styles_test_support.h"

namespace {

// Writes one layer class at a time from a style record, parses the result and compares stroke
// attributes, rule counts, scale limits, layer names and database paths with literal text.
// WriteClass yields a Definition; Rules, Symbolizer and Attr then lead from a style down to a
// single attribute. The path tests gather the first rule's two line symbolizers into one value
// set, taking the lower one as outline and the upper one as line. Each test starts from
// DefaultStyle, but changes to the record add up within a test, so the order of the steps matters
// there.
struct PairValues {
  std::string outlineStroke, outlineOpacity, outlineWidth;
  std::string lineStroke, lineOpacity, lineWidth, dash;
};

// Relies on drawing order: line symbolizer 0 is the wider outline below, 1 the line on top. A
// style without rules gives empty strings, so the caller's comparison fails instead of rules[0]
// being read out of range. The values are copied into strings and stay usable after the definition
// is gone.
PairValues FirstRulePair(const Definition& def, const char* style) {
  std::vector<RuleInfo> rules = Rules(def.Style(style));
  if (rules.empty()) return {};
  const TiXmlElement* o = Symbolizer(rules[0].rule, "LineSymbolizer", 0);
  const TiXmlElement* l = Symbolizer(rules[0].rule, "LineSymbolizer", 1);
  return {Attr(o, "stroke"), Attr(o, "stroke-opacity"), Attr(o, "stroke-width"),
          Attr(l, "stroke"), Attr(l, "stroke-opacity"), Attr(l, "stroke-width"),
          Attr(l, "stroke-dasharray")};
}

TEST(PathStyles, DefaultsGiveTheirWidthsColoursAndDashes) {
  MapStyleRecord s = DefaultStyle();
  struct Case {
    int layerClass;
    const char* style;
    // Read each row as outline colour, opacity and width, then the same for the line, then its
    // dash. The outline's extra width differs by class: 6.0 against 2.0 for footways, but 1.0
    // against 0.5 for paths, so one common margin would not fit.
    PairValues expected;
  } cases[] = {
      {93, "footway-fill", {"#FFFFFF", "0.40", "6.000", "#FA8072", "1.00", "2.000", "2,6"}},
      {95, "path-fill", {"#FFFFFF", "0.40", "1.000", "#000000", "1.00", "0.500", "4,2"}},
      {97, "cycleway-fill", {"#FFFFFF", "0.40", "3.300", "#000000", "1.00", "1.300", "1,3"}},
      {96, "track-fill", {"#FFFFFF", "0.40", "4.500", "#996600", "1.00", "1.500", "1,3"}},
      {94, "bridleway-fill", {"#FFFFFF", "0.40", "4.000", "#008000", "1.00", "1.500", "4,2"}},
  };
  for (const Case& c : cases) {
    int result = 0;
    Definition def = WriteClass(s, c.layerClass, 50000, &result);
    ASSERT_TRUE(def.ok) << c.style;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(def.StyleNames(), std::vector<std::string>{c.style});
    PairValues v = FirstRulePair(def, c.style);
    const PairValues& e = c.expected;
    EXPECT_EQ(v.outlineStroke + " " + v.outlineOpacity + " " + v.outlineWidth,
              e.outlineStroke + " " + e.outlineOpacity + " " + e.outlineWidth) << c.style;
    EXPECT_EQ(v.lineStroke + " " + v.lineOpacity + " " + v.lineWidth + " " + v.dash,
              e.lineStroke + " " + e.lineOpacity + " " + e.lineWidth + " " + e.dash) << c.style;
    // The limit is checked on every rule, since a rule with a larger limit would keep drawing
    // after the others stop.
    for (const RuleInfo& r : Rules(def.Style(c.style))) EXPECT_EQ(r.maxScale, "100000");
  }
}

TEST(PathStyles, DashPatternsByStyleAndUnit) {
  struct Case {
    // Widths are in tenths, and the expected dashes follow from the whole part of the width, at
    // least 1. Style 3 repeats 4,2: width 35 is 3.5, cut to 3, which gives 12,6. Widths 5 and 0
    // both count as 1, so style 1 gives 1,3. Styles 99 and -3 share the 8,12 pattern of style 6,
    // which is 16,24 at width 20. For the huge width the factor stops at 100000, hence
    // 800000,1200000.
    int dashStyle, lineWidth;
    const char* dash;
  } cases[] = {
      {0, 20, ""},          {1, 20, "2,6"},         {2, 20, "4,4"},        {3, 35, "12,6"},
      {4, 20, "8,6,2,6"},   {5, 20, "16,8,8,8"},    {6, 20, "16,24"},      {99, 20, "16,24"},
      {-3, 20, "16,24"},    {1, 5, "1,3"},          {1, 0, "1,3"},
      // A damaged width keeps the dash numbers finite.
      {6, 2000000000, "800000,1200000"},
  };
  for (const Case& c : cases) {
    MapStyleRecord s = DefaultStyle();
    s.footwayLine.dashStyle = c.dashStyle;
    s.footwayLine.lineWidth = c.lineWidth;
    Definition def = WriteClass(s, 93);
    EXPECT_EQ(FirstRulePair(def, "footway-fill").dash, c.dash) << c.dashStyle << " " << c.lineWidth;
  }
}

TEST(PathStyles, SwitchesAndTunnelRules) {
  MapStyleRecord s = DefaultStyle();
  s.footwayLine.outlineOn = 0;
  Definition hidden = WriteClass(s, 93);
  // Switching the outline off only makes it fully transparent. The symbolizer stays in place, so
  // the line is still found at index 1.
  EXPECT_EQ(FirstRulePair(hidden, "footway-fill").outlineOpacity, "0.00");
  std::vector<RuleInfo> rules = Rules(hidden.Style("footway-fill"));
  ASSERT_EQ(rules.size(), 2u);
  std::vector<const TiXmlElement*> tunnel = Symbolizers(rules[1].rule);
  // The tunnel rule has one symbolizer more than the pair of the normal rule; the grey dashed one
  // comes first and so lies beneath the other two.
  ASSERT_EQ(tunnel.size(), 3u);
  EXPECT_EQ(Attr(tunnel[0], "stroke") + " " + Attr(tunnel[0], "stroke-width") + " " +
                Attr(tunnel[0], "stroke-dasharray"),
            "grey 5.5 4,2");

  // Unlike the outline switch, this one removes the whole style and turns the result to 0. It
  // belongs to footways alone, so the same record still gives bridleways and tracks below.
  s.footwayLine.displayOn = 0;
  int result = 0;
  Definition off = WriteClass(s, 93, 50000, &result);
  EXPECT_TRUE(off.StyleNames().empty());
  EXPECT_EQ(result, 0);

  // Bridleways end their line symbolizer after the dash; tracks have no tunnel rule.
  Definition bridle = WriteClass(s, 94);
  // The vector from Rules is temporary, but the element belongs to the parsed document, so bridle
  // has to stay alive while line is used.
  const TiXmlElement* line = Symbolizer(Rules(bridle.Style("bridleway-fill"))[0].rule, "LineSymbolizer", 1);
  EXPECT_EQ(Attr(line, "stroke-linejoin"), "");
  EXPECT_EQ(Rules(WriteClass(s, 96).Style("track-fill")).size(), 1u);
}

TEST(PathStyles, PedestrianStepsFollowTheirSwitch) {
  MapStyleRecord s = DefaultStyle();
  // With the switch off the steps rule is still written. Its line gets opacity 0.00 while the
  // underlay keeps 0.4, so the later rules keep their indices.
  s.layerSwitches[25] = 0;
  Definition def = WriteClass(s, 92);
  std::vector<RuleInfo> rules = Rules(def.Style("pedestrian-fill"));
  ASSERT_EQ(rules.size(), 5u);
  EXPECT_EQ(rules[1].filter, "[highway] = 'steps'");
  const TiXmlElement* under = Symbolizer(rules[1].rule, "LineSymbolizer", 0);
  const TiXmlElement* steps = Symbolizer(rules[1].rule, "LineSymbolizer", 1);
  // The comparison is on text, not on numbers: this underlay is written as 0.4, where the path
  // outlines have 0.40.
  EXPECT_EQ(Attr(under, "stroke-opacity"), "0.4");
  EXPECT_EQ(Attr(steps, "stroke") + " " + Attr(steps, "stroke-opacity") + " " +
                Attr(steps, "stroke-dasharray"),
            "#FA8072 0.00 1,3");
  // An empty minScale means that the rule has no lower limit; only the upper one of 50000 is
  // written.
  EXPECT_EQ(rules[4].maxScale + "/" + rules[4].minScale, "50000/");
  EXPECT_EQ(Attr(Symbolizer(rules[4].rule, "LineSymbolizer", 1), "stroke-dasharray"), "4,6");
}

TEST(RailStyles, OnModeWidthsDashAndHalfOpaqueTunnels) {
  MapStyleRecord s = DefaultStyle();
  s.railDisplayMode = 1;
  // The first colour goes to the top line and the second to the base, as the stroke checks show.
  // Width 3 gives a top line of 3 and a base of 5, leaving 1 on either side. Dash style 1 here
  // gives 3,12, a 1:4 pattern, not the 1:3 of the path classes.
  s.railLine = {0xFF112233, 0xFF445566, 3, 1};
  Definition def = WriteClass(s, 91);
  std::vector<RuleInfo> rules = Rules(def.Style("rail-fill"));
  ASSERT_EQ(rules.size(), 3u);
  const TiXmlElement* base = Symbolizer(rules[0].rule, "LineSymbolizer", 0);
  const TiXmlElement* top = Symbolizer(rules[0].rule, "LineSymbolizer", 1);
  EXPECT_EQ(Attr(base, "stroke") + " " + Attr(base, "stroke-width"), "#445566 5");
  EXPECT_EQ(Attr(top, "stroke") + " " + Attr(top, "stroke-width") + " " +
                Attr(top, "stroke-dasharray"),
            "#112233 3 3,12");
  // Both symbolizers must carry the opacity; with only one of them changed, the other would still
  // show at full strength.
  EXPECT_EQ(Attr(Symbolizer(rules[1].rule, "LineSymbolizer", 0), "stroke-opacity"), "0.50");
  EXPECT_EQ(Attr(Symbolizer(rules[1].rule, "LineSymbolizer", 1), "stroke-opacity"), "0.50");
  EXPECT_EQ(rules[2].filter,
            "([railway] = 'disused' or [railway] = 'abandoned') and not [highway] <> ''");
  for (const RuleInfo& r : rules) EXPECT_EQ(r.maxScale, "250000000000");
}

TEST(RailStyles, AutomaticRulesAndOtherModes) {
  MapStyleRecord s = DefaultStyle();  // automatic, dash style 6
  int result = 0;
  Definition def = WriteClass(s, 91, 50000, &result);
  EXPECT_EQ(result, 1);
  std::vector<RuleInfo> rules = Rules(def.Style("rail-fill"));
  ASSERT_EQ(rules.size(), 8u);
  EXPECT_EQ(Symbolizers(rules[0].rule).size(), 7u);  // the tunnel dot ramp
  EXPECT_EQ(Attr(Symbolizer(rules[0].rule, "LineSymbolizer", 6), "stroke-dasharray"), "0,6,1,3");
  EXPECT_EQ(Attr(Symbolizer(rules[2].rule, "LineSymbolizer", 1), "stroke-dasharray"), "8,12");
  EXPECT_EQ(Attr(Symbolizer(rules[2].rule, "LineSymbolizer", 1), "stroke-width"), "1");
  EXPECT_EQ(rules[4].maxScale + " " + Attr(Symbolizer(rules[4].rule, "LineSymbolizer", 0), "stroke"),
            "50000 black");

  // Mode 0 and modes without a meaning of their own keep the style element but give it no rules.
  // The variable result still holds 1 from the automatic run, so the first 0 shows that the writer
  // sets it.
  for (int mode : {0, 3, 200}) {
    s.railDisplayMode = uint8_t(mode);
    Definition other = WriteClass(s, 91, 50000, &result);
    EXPECT_EQ(result, 0) << mode;
    ASSERT_TRUE(other.Style("rail-fill")) << mode;
    EXPECT_TRUE(Rules(other.Style("rail-fill")).empty());
  }
}

TEST(FerryRunwayApron, StylesAndSwitches) {
  MapStyleRecord s = DefaultStyle();
  Definition ferry = WriteClass(s, 98);
  std::vector<const TiXmlElement*> f = Symbolizers(Rules(ferry.Style("ferry"))[0].rule);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(Attr(f[1], "stroke-dasharray") + " " + Attr(f[1], "stroke-width"), "8,12 0.8");
  s.ferryLine.dashStyle = 0;
  // Without a dash style the second, dashed symbolizer is left out altogether.
  EXPECT_EQ(Symbolizers(Rules(WriteClass(s, 98).Style("ferry"))[0].rule).size(), 1u);

  Definition runwayDef = WriteClass(s, 99);
  std::vector<RuleInfo> runway = Rules(runwayDef.Style("aeroway_line"));
  ASSERT_EQ(runway.size(), 6u);
  EXPECT_EQ(Attr(Symbolizer(runway[2].rule, "LineSymbolizer"), "stroke-width") + " " +
                Attr(Symbolizer(runway[2].rule, "LineSymbolizer"), "stroke"),
            "18 #BBBBCC");

  // The effects table is indexed through EffectSlotOfObjectType, not by the class number itself.
  // With the effect on, the apron style has a second rule that draws the fringe picture of the
  // chosen level.
  s.effects[EffectSlotOfObjectType[90]].deformOn = 1;
  s.effects[EffectSlotOfObjectType[90]].deformLevel = 2;
  Definition apronDef = WriteClass(s, 90);
  std::vector<RuleInfo> apron = Rules(apronDef.Style("aeroway_apron"));
  ASSERT_EQ(apron.size(), 2u);
  EXPECT_EQ(Attr(Symbolizer(apron[1].rule, "LinePatternSymbolizer"), "file"),
            "/d/symbols/fringe_2.png");
  // A damaged level still names a picture that exists.
  s.effects[EffectSlotOfObjectType[90]].deformLevel = 9;
  EXPECT_EQ(Attr(Symbolizer(Rules(WriteClass(s, 90).Style("aeroway_apron"))[1].rule,
                            "LinePatternSymbolizer"), "file"),
            "/d/symbols/fringe_2.png");

  // This value drops the apron, ferry and runway classes entirely: no style, no layer, result 0.
  // That differs from a rail mode that is off, which leaves an empty style behind. Footways are
  // checked afterwards to show that path classes do not depend on it.
  s.transparentAreas = 2;
  for (int c : {90, 98, 99}) {
    int result = 0;
    Definition def = WriteClass(s, c, 50000, &result);
    EXPECT_TRUE(def.StyleNames().empty()) << c;
    EXPECT_EQ(result, 0) << c;
    EXPECT_TRUE(def.LayerNames().empty()) << c;
  }
  EXPECT_EQ(WriteClass(s, 93).LayerNames(), std::vector<std::string>{"europe_footway-fill"});
}

TEST(LineLayers, ThemesTablesAndRoadDatabasesByScale) {
  MapStyleRecord s = DefaultStyle();
  // The road databases change at 100000: 99999 still reads europe_motorway, while exactly 100000
  // reads europe_motorway_low. A scale that is not a number also takes the low file. Minor roads
  // use one file at both 5000 and 1e6, and take planet_osm_line where the larger roads take
  // planet_osm_roads.
  struct Case {
    int layerClass;
    double scale;
    const char* layer;
    const char* style;
    const char* file;
    const char* table;
  } cases[] = {
      {91, 1e6, "europe_rail-fill", "rail-fill", "/d/world/europe_railway_line.sqlite",
       "(select * from planet_osm_line)"},
      {99, 1e6, "europe_aeroway_Line", "aeroway_line", "/d/world/europe_aeroway_line.sqlite",
       "(select * from planet_osm_line)"},
      {114, 99999, "europe_motorway-fill", "motorway-fill", "/d/world/europe_motorway.sqlite",
       "(select * from planet_osm_roads)"},
      {114, 100000, "europe_motorway-fill", "motorway-fill", "/d/world/europe_motorway_low.sqlite",
       "(select * from planet_osm_roads)"},
      {101, std::nan(""), "europe_secondary-bridge", "secondary-bridge",
       "/d/world/europe_secondary_low.sqlite", "(select * from planet_osm_roads)"},
      {107, 5000, "europe_primary-casing", "primary-casing", "/d/world/europe_primary.sqlite",
       "(select * from planet_osm_roads)"},
      {100, 5000, "europe_minor-roads-bridge", "minor-roads-bridge",
       "/d/world/europe_minor_roads.sqlite", "(select * from planet_osm_line)"},
      {110, 1e6, "europe_minor-roads-fill", "minor-roads-fill",
       "/d/world/europe_minor_roads.sqlite", "(select * from planet_osm_line)"},
  };
  for (const Case& c : cases) {
    Definition def = WriteClass(s, c.layerClass, c.scale);
    ASSERT_EQ(def.LayerNames(), std::vector<std::string>{c.layer}) << c.layerClass;
    const TiXmlElement* layer = def.Layer(c.layer);
    EXPECT_EQ(LayerStyleNames(layer), std::vector<std::string>{c.style});
    EXPECT_EQ(LayerParameter(layer, "file"), c.file) << c.layerClass << " " << c.scale;
    EXPECT_EQ(LayerParameter(layer, "table"), c.table);
    EXPECT_EQ(Attr(layer, "srs"), "EPSG:4326");
  }
  // Two regions: one layer each, in region order, the same database choice.
  Definition two = ParseDefinition(WriteClassText(s, 111, 5000, 1, nullptr, "/d/", 0x81));
  // The mask 0x81 sets bits 0 and 7, which here stand for africa and europe, in that order.
  EXPECT_EQ(two.LayerNames(),
            (std::vector<std::string>{"africa_secondary-fill", "europe_secondary-fill"}));
  EXPECT_EQ(LayerParameter(two.Layer("africa_secondary-fill"), "file"),
            "/d/world/africa_secondary.sqlite");
}

}  // namespace
