// Land-use, leisure, natural, wetland, water, ocean-texture and tree styles.
#include <cmath>

#include "class_styles_test_support.h"

namespace {

// Writes single layer classes from a changed default record and checks the styles, rules, scale
// bands and symbolizer attributes that come out. Each test takes a record from DefaultStyle(),
// sets the fields it is about and hands it to WriteClass; the Definition it gets back is then
// searched by style name, rule position and symbolizer type. The band text joins a rule's maximum
// and minimum scale with a slash, so a rule without a lower limit ends in the slash, as in
// "1000000/".
std::string Band(const RuleInfo& r) { return r.maxScale + "/" + r.minScale; }

TEST(AreaStyles, FormsBandsAndFringes) {
  struct Case {
    int layerClass, maxDetails, deformOn;
    std::vector<std::string> styles;
    // The rules of all styles are joined end to end, so the four entries of class 12 cover both of
    // its styles together.
    std::vector<std::string> bands;  // every rule of every style in order
  } cases[] = {
      {6, 0, 0, {"landuse_low", "landuse"}, {"1000000/1000000", "1000000/"}},
      {6, 1, 0, {"landuse_low", "landuse"}, {"250000000000/1000000", "1000000/"}},
      {33, 0, 0, {"landuse_low", "landuse"}, {"500000/1000000", "1000000/"}},
      {12, 0, 1, {"landuse_low", "landuse"},
       {"1000000/1000000", "1000000/1000000", "1000000/", "1000000/"}},
      // Meadows stop the low-zoom fringe at 1:1000000 even with maxDetails.
      {21, 1, 1, {"landuse_low", "landuse"},
       {"250000000000/1000000", "1000000/1000000", "1000000/", "1000000/"}},
      {40, 1, 0, {"landuse"}, {"250000000000/"}},
      {43, 1, 0, {"landuse"}, {"1000000/"}},
      {3, 0, 1, {"amenity"}, {"100000/", "100000/"}},
      {55, 0, 1, {"natural"}, {"100000/", "1000000/"}},
      {58, 1, 1, {"natural"}, {"250000000000/", "250000000000/"}},
      {51, 0, 0, {"natural"}, {"100000/"}},
      {60, 0, 0, {"wetland_low", "wetland"}, {"1000000/1000000", "1000000/"}},
      {76, 0, 0, {"forest_low", "forest"}, {"1000000/1000000", "1000000/"}},
      {87, 0, 0, {"power_low", "power"}, {"1000000/1000000", "1000000/"}},
      {86, 0, 1, {"military"}, {"1000000/", "1000000/"}},
  };
  for (const Case& c : cases) {
    MapStyleRecord s = DefaultStyle();
    s.maxDetails = uint8_t(c.maxDetails);
    // Effects are stored by slot, not by class, so the class number has to go through the slot
    // table first.
    s.effects[EffectSlotOfObjectType[c.layerClass]].deformOn = uint8_t(c.deformOn);
    // The level is set even where deformOn is 0. Those rows expect exactly one rule per style,
    // which shows that the level alone adds no fringe; where deformOn is 1, level 2 selects
    // fringe_2.png.
    s.effects[EffectSlotOfObjectType[c.layerClass]].deformLevel = 2;
    int result = 0;
    Definition def = WriteClass(s, c.layerClass, 50000, &result);
    // Has to stop the test on a mismatch, because the loop below looks up every expected style by
    // name.
    ASSERT_EQ(def.StyleNames(), c.styles) << c.layerClass;
    EXPECT_EQ(result, 1);
    std::vector<std::string> bands;
    for (const std::string& name : c.styles)
      for (const RuleInfo& r : Rules(def.Style(name))) {
        bands.push_back(Band(r));
        const TiXmlElement* fringe = Symbolizer(r.rule, "LinePatternSymbolizer");
        // A rule is either a fringe or a fill here: without a line pattern it must have a polygon
        // in the mask green, not in a class colour.
        if (fringe) EXPECT_EQ(Attr(fringe, "file"), "/d/symbols/fringe_2.png");
        else EXPECT_EQ(Attr(Symbolizer(r.rule, "PolygonSymbolizer"), "fill"), "#00ff00");
      }
    EXPECT_EQ(bands, c.bands) << c.layerClass;
  }
}

TEST(AreaStyles, GateAndSpecialForms) {
  MapStyleRecord s = DefaultStyle();
  s.layerSwitches[29] = 2;  // only 1 switches a class on
  // Starts at 1 so that the 0 expected below has to come from the call.
  int result = 1;
  EXPECT_TRUE(WriteClass(s, 7, 50000, &result).StyleNames().empty());
  EXPECT_EQ(result, 0);
  s = DefaultStyle();
  s.transparentAreas = 2;
  // Classes 68, 70, 80, 82, 84 and 118 do write styles from the default record in the tests below,
  // so it is the setting that empties them, not the class.
  for (int c : {3, 20, 49, 68, 70, 80, 82, 84, 118}) {
    EXPECT_TRUE(WriteClass(s, c, 50000, &result).StyleNames().empty()) << c;
    EXPECT_EQ(result, 0);
  }

  // Tourism: the fringe goes into the polygon rule.
  s = DefaultStyle();
  s.effects[EffectSlotOfObjectType[46]].deformOn = 1;
  Definition zoo = WriteClass(s, 46);
  std::vector<RuleInfo> z = Rules(zoo.Style("tourism"));
  ASSERT_EQ(z.size(), 1u);
  EXPECT_EQ(z[0].filter, "[tourism] = 'zoo'");
  // Two symbolizers in one rule, whereas the table in the test above expects the fringe as a rule
  // of its own.
  EXPECT_EQ(Symbolizers(z[0].rule).size(), 2u);

  // National park without fringe: the low-zoom style in the nature-reserve colour.
  s.layerSwitches[7] = 1;
  Definition park = WriteClass(s, 49);
  // The low-zoom fill has its own fixed colour, while the normal style of the same class keeps the
  // mask green.
  EXPECT_EQ(Attr(Symbolizer(Rules(park.Style("national_park_low"))[0].rule, "PolygonSymbolizer"),
                 "fill"),
            "#F9F4E8");
  EXPECT_EQ(Attr(Symbolizer(Rules(park.Style("national_park"))[0].rule, "PolygonSymbolizer"), "fill"),
            "#00ff00");

  // Natural wood: opaque mask fills.
  Definition wood = WriteClass(s, 72);
  for (const char* name : {"natural_low", "natural"})
    EXPECT_EQ(Attr(Symbolizer(Rules(wood.Style(name))[0].rule, "PolygonSymbolizer"), "fill-opacity"),
              "1.00");
}

TEST(AreaStyles, ColouredStyles) {
  MapStyleRecord s = DefaultStyle();
  // The alpha byte comes first: 0x80 is 128, and 128/255 is written as opacity 0.50. The other
  // three bytes become #F0A462.
  s.swimmingPoolColor = 0x80F0A462;
  Definition pools = WriteClass(s, 70);
  EXPECT_EQ(pools.StyleNames(), (std::vector<std::string>{"leisure", "reflectingpool"}));
  for (const char* name : {"leisure", "reflectingpool"}) {
    std::vector<RuleInfo> rules = Rules(pools.Style(name));
    ASSERT_EQ(rules.size(), 2u);
    const TiXmlElement* fill = Symbolizer(rules[0].rule, "PolygonSymbolizer");
    EXPECT_EQ(Attr(fill, "fill") + " " + Attr(fill, "fill-opacity"), "#F0A462 0.50");
    const TiXmlElement* outline = Symbolizer(rules[1].rule, "LineSymbolizer");
    // The outline is the fill colour with each channel halved: F0 (240) gives 78 (120), A4 (164)
    // gives 52 (82) and 62 (98) gives 31 (49). It keeps the opacity of the fill.
    EXPECT_EQ(Band(rules[1]) + " " + Attr(outline, "stroke") + " " + Attr(outline, "stroke-opacity") +
                  " " + Attr(outline, "stroke-width"),
              "25000/ #785231 0.50 0.2");
  }

  Definition pitches = WriteClass(s, 68);
  std::vector<RuleInfo> p = Rules(pitches.Style("leisure"));
  ASSERT_EQ(p.size(), 7u);
  EXPECT_EQ(p[5].filter, "[leisure]='pitch' and ([sport]='beachvolleyball' or [surface]='sand')");
  EXPECT_EQ(Attr(Symbolizer(p[5].rule, "PolygonSymbolizer"), "fill"), "#F4DAA5");
  EXPECT_EQ(Attr(Symbolizer(p[6].rule, "PolygonSymbolizer"), "fill"), "#8AD3AF");

  Definition pier = WriteClass(s, 84);
  EXPECT_EQ(pier.StyleNames(), (std::vector<std::string>{"man_made_pier", "man_made_pier_line"}));
  EXPECT_EQ(Attr(Symbolizer(Rules(pier.Style("man_made_pier_line"))[0].rule, "LineSymbolizer"),
                 "stroke-width"),
            "3.0");
  EXPECT_EQ(pier.LayerNames(), (std::vector<std::string>{"europe_man_made", "europe_man_made_line"}));
}

TEST(WaterStyles, AreasLinesAndOceanTexture) {
  MapStyleRecord s = DefaultStyle();
  Definition lake = WriteClass(s, 80);
  std::vector<RuleInfo> low = Rules(lake.Style("water_areas_landuse_low"));
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(Attr(Symbolizer(low[0].rule, "PolygonSymbolizer"), "fill"), "#99B3CC");

  Definition lines = WriteClass(s, 82);
  EXPECT_EQ(lines.StyleNames(),
            (std::vector<std::string>{"water_areas_waterway_low", "water_areas_waterway",
                                      "water_lines_low", "water_lines"}));
  std::vector<RuleInfo> wl = Rules(lines.Style("water_lines"));
  ASSERT_EQ(wl.size(), 14u);
  // In Mapnik an ElseFilter rule takes the features that no other rule of the style matched, so
  // this position is the fallback. Its width is 0.25 here and 1 once maxDetails is set below.
  EXPECT_TRUE(wl[3].rule->FirstChildElement("ElseFilter"));
  EXPECT_EQ(Attr(Symbolizer(wl[3].rule, "LineSymbolizer"), "stroke-width"), "0.25");
  EXPECT_EQ(Attr(Symbolizer(wl[9].rule, "LineSymbolizer"), "stroke") + " " +
                Attr(Symbolizer(wl[9].rule, "LineSymbolizer"), "stroke-opacity"),
            "#b5e4d0 0.5");
  EXPECT_EQ(Rules(lines.Style("water_lines_low")).size(), 2u);
  s.maxDetails = 1;
  Definition detailed = WriteClass(s, 82);
  EXPECT_EQ(Rules(detailed.Style("water_lines_low")).size(), 3u);
  EXPECT_EQ(Attr(Symbolizer(Rules(detailed.Style("water_lines"))[3].rule, "LineSymbolizer"),
                 "stroke-width"),
            "1");

  struct Case {
    int oceanStyle, transparentAreas;
    // Also decides the expected result, which is 0 exactly when no style is written. With
    // oceanStyle 2, transparentAreas 1 and 2 both leave nothing to write.
    size_t styles;
  } ocean[] = {{0, 0, 0}, {1, 0, 3}, {4, 0, 2}, {5, 0, 3}, {2, 1, 0}, {2, 2, 0}};
  for (const Case& c : ocean) {
    MapStyleRecord o = DefaultStyle();
    o.oceanStyle = c.oceanStyle;
    o.transparentAreas = uint8_t(c.transparentAreas);
    int result = 0;
    Definition def = WriteClass(o, 83, 50000, &result);
    EXPECT_EQ(def.StyleNames().size(), c.styles) << c.oceanStyle << " " << c.transparentAreas;
    EXPECT_EQ(result, c.styles ? 1 : 0);
  }
}

TEST(TreeStyles, ScaleAndSpacingFollowTheMapScale) {
  struct Case {
    // The expected factor is 2500 divided by the scale, never below 0.1, and the spacing is 40
    // times that factor: 5000 gives 0.5 and 20, 1000 gives 2.5 and 100. At 100000 the quotient
    // would be 0.025, so the lower limit applies; NaN and 0 end at the same limit.
    double scale;
    const char* transform;
    const char* spacing;
  } cases[] = {
      {2500, "scale(1.000000)", "40"},  {5000, "scale(0.500000)", "20"},
      {1000, "scale(2.500000)", "100"}, {25000, "scale(0.100000)", "4"},
      {100000, "scale(0.100000)", "4"}, {std::nan(""), "scale(0.100000)", "4"},
      {0, "scale(0.100000)", "4"},
  };
  MapStyleRecord s = DefaultStyle();
  for (const Case& c : cases) {
    Definition def = WriteClass(s, 118, c.scale);
    // Single trees are placed as points, while tree rows repeat a marker along a line, so only the
    // rows have a spacing.
    const TiXmlElement* point = Symbolizer(Rules(def.Style("naturaltrees"))[0].rule, "PointSymbolizer");
    const TiXmlElement* row =
        Symbolizer(Rules(def.Style("naturaltreesrow"))[0].rule, "MarkersSymbolizer");
    EXPECT_EQ(Attr(point, "transform"), c.transform) << c.scale;
    EXPECT_EQ(Attr(point, "file"), "/d/symbols/tree.png");
    EXPECT_EQ(Attr(row, "spacing") + " " + Attr(row, "transform") + " " + Attr(row, "placement"),
              std::string(c.spacing) + " " + c.transform + " line");
  }
}

}  // namespace
