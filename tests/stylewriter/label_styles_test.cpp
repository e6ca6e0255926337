// Place, "text", island, wood and lake label styles (class 121 and the
// preview map) and the font sets of the label classes.
#include "class_styles_test_support.h"

namespace {

// Joins the attributes into one string for a single comparison. A missing attribute reads as
// empty, so "dy=" (absent) and "dy=0" (written as zero) stay distinct.
std::string Sym(const TiXmlElement* s) {
  return Attr(s, "fontset-name") + " size=" + Attr(s, "size") + " dy=" + Attr(s, "dy") +
         " halo=" + Attr(s, "halo-radius") + " wrap=" + Attr(s, "wrap-width") + " file=" +
         Attr(s, "file");
}

// Mode 2 is the automatic form: the writer picks size, offset and picture for each scale band,
// while the font colour still comes from the record. Language 1 reads namedde, and 4 leaves the
// second language out.
TEST(PlaceLabels, AutomaticCityInGermanWithItsShields) {
  MapStyleRecord s = DefaultStyle();
  for (auto& m : s.placeLabelMode) m = 0;
  s.placeLabelMode[1] = 2;
  s.preferredLanguage = 1;
  s.alternativeLanguage = 4;
  s.placeLabels[1].fontColor = 0xFF112233;
  int result = 0;
  Definition def = WriteClass(s, 121, 50000, &result);
  EXPECT_EQ(result, 1);
  ASSERT_TRUE(def.Style("city_lowpolygon_german_0"));
  std::vector<RuleInfo> rules = Rules(def.Style("city_lowpolygon_german_0"));
  ASSERT_EQ(rules.size(), 3u);
  // Text size and upward offset grow from band to band as the map gets closer, and the picture
  // changes after the first band.
  const char* expected[3] = {
      "city-fonts size=10 dy=-8 halo=1 wrap=0 file=/d/symbols/waypoint_4.png",
      "city-fonts size=14 dy=-14 halo=1 wrap=0 file=/d/symbols/waypoint_12.png",
      "city-fonts size=20 dy=-18 halo=1 wrap=0 file=/d/symbols/waypoint_12.png"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rules[i].filter, "[namedde]!='' and [place] = 'city'");
    const TiXmlElement* shield = Symbolizer(rules[i].rule, "ShieldSymbolizer");
    EXPECT_EQ(Sym(shield), expected[i]);
    EXPECT_EQ(Text(shield), "[namedde]");
    EXPECT_EQ(Attr(shield, "fill"), "#112233");
    // Two attributes joined: unlock-image "true" followed by minimum-distance "0".
    EXPECT_EQ(Attr(shield, "unlock-image") + Attr(shield, "minimum-distance"), "true0");
  }
  // The larger denominator comes first, so the first band covers 1:50000000 down to 1:2000000.
  EXPECT_EQ(rules[0].maxScale + "/" + rules[0].minScale, "50000000/2000000");
  EXPECT_EQ(rules[2].maxScale + "/" + rules[2].minScale, "500000/20000");
}

// City classes run through the leading digit from 9 down to 1, for eight, seven and then six
// digits: 3 * 9 = 27 classes, plus a last one without a population test. A city of 3500000 has
// seven digits and a leading 3, which by this scheme is class 9 + (9 - 3) = 15. Towns do the same
// for five digits only, giving 9 + 1 = 10 classes.
TEST(PlaceLabels, SizeClassesMatchPopulationBands) {
  MapStyleRecord s = DefaultStyle();
  s.sortCitiesBySize = 1;
  s.preferredLanguage = 1;
  s.alternativeLanguage = 4;
  Definition def = WriteClass(s, 121);
  for (int n = 0; n < 28; ++n)
    EXPECT_TRUE(def.Style("city_lowpolygon_german_" + std::to_string(n))) << n;
  // Class 27 has to be the last, since it already accepts every city with a name, including those
  // without a usable population.
  EXPECT_FALSE(def.Style("city_lowpolygon_german_28"));
  for (int n = 0; n < 10; ++n) EXPECT_TRUE(def.Style("town_lowpolygon_german_" + std::to_string(n)));
  struct Case {
    const char* style;
    const char* filter;
  } cases[] = {
      {"city_lowpolygon_german_0",
       "[namedde]!='' and [place] = 'city' and [population].match('[9]\\d\\d\\d\\d\\d\\d\\d')"},
      {"city_lowpolygon_german_8",
       "[namedde]!='' and [place] = 'city' and [population].match('[1]\\d\\d\\d\\d\\d\\d\\d')"},
      {"city_lowpolygon_german_9",
       "[namedde]!='' and [place] = 'city' and [population].match('[9]\\d\\d\\d\\d\\d\\d')"},
      {"city_lowpolygon_german_26",
       "[namedde]!='' and [place] = 'city' and [population].match('[1]\\d\\d\\d\\d\\d')"},
      {"city_lowpolygon_german_27", "[namedde]!='' and [place] = 'city'"},
      {"town_lowpolygon_german_0",
       "[namedde]!='' and [place] = 'town' and [population].match('[9]\\d\\d\\d\\d')"},
      {"town_lowpolygon_german_9", "[namedde]!='' and [place] = 'town'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules(def.Style(c.style))[0].filter, c.filter) << c.style;
}

// Mode 1 takes the values from the record and writes one rule without scale limits. Whether that
// rule holds a text or a shield depends on the point size alone.
TEST(PlaceLabels, CustomFormsAndTheAlternativeLanguage) {
  MapStyleRecord s = DefaultStyle();
  for (auto& m : s.placeLabelMode) m = 1;
  s.preferredLanguage = 1;
  s.alternativeLanguage = 2;
  // A reference into the record, so changing the point size further down also changes what the
  // second WriteClass call writes.
  PlaceLabelStyle& town = s.placeLabels[2];
  town = {0, -7, 17, 0xFF000000, 3, 0xFFFFFFFF};
  Definition def = WriteClass(s, 121);
  std::vector<RuleInfo> t = Rules(def.Style("town_lowpolygon_english_0"));
  ASSERT_EQ(t.size(), 1u);
  // Both limits are joined, so an empty result proves that neither was written.
  EXPECT_EQ(t[0].maxScale + t[0].minScale, "");
  const TiXmlElement* text = Symbolizer(t[0].rule, "TextSymbolizer");
  // The record's offset of -7 is not written for a plain text; it appears once the label becomes a
  // shield.
  EXPECT_EQ(Sym(text), "town-fonts size=17 dy= halo=3 wrap=0 file=");
  EXPECT_EQ(Text(text), "[nameeen]");
  // The alternative style's text rule tests the preferred language's name.
  EXPECT_EQ(t[0].filter, "[namedde]!='' and [place] = 'town'");

  town.pointSize = 2;
  Definition shield = WriteClass(s, 121);
  std::vector<RuleInfo> ts = Rules(shield.Style("town_lowpolygon_english_0"));
  // The shield rule tests the name it draws, nameeen, unlike the text rule of the same style.
  EXPECT_EQ(ts[0].filter, "[nameeen]!='' and [place] = 'town'");
  EXPECT_EQ(Sym(Symbolizer(ts[0].rule, "ShieldSymbolizer")),
            "town-fonts size=17 dy=-7 halo=3 wrap=0 file=/d/symbols/waypoint_4.png");
  // Styles in order: country, cities, towns, then suburbs, villages, hamlets,
  // each preferred before alternative.
  std::vector<std::string> names = shield.StyleNames();
  // Needs at least six style names, which the country, city and town groups supply with two
  // languages each.
  std::vector<std::string> head(names.begin(), names.begin() + 6);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "country_lowpolygon_german", "country_lowpolygon_english",
                      "city_lowpolygon_german_0", "city_lowpolygon_english_0",
                      "town_lowpolygon_german_0", "town_lowpolygon_english_0"}));
}

// The parentheses in the filter matter: "and" binds tighter than "or", so without them a locality
// with no name would still get a shield.
TEST(PlaceLabels, HamletShieldsNeedANameForLocalitiesToo) {
  MapStyleRecord s = DefaultStyle();
  s.placeLabelMode[5] = 1;
  s.placeLabels[5].pointSize = 1;
  Definition def = WriteClass(s, 121);
  std::vector<RuleInfo> h = Rules(def.Style("hamlet_highpolygon_locale"));
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].filter, "[name]!='' and ([place] = 'hamlet' or [place] = 'locality')");
  EXPECT_EQ(Rules(def.Style("village_highpolygon_locale"))[0].filter,
            "[place] = 'village'");  // village default: point size 0, a text rule
}

// Within a group, the lower limit of one band is the upper limit of the next, so no scale falls
// between them. An empty lower limit, as in "50000/", keeps the last band open for every closer
// scale.
TEST(PlaceLabels, AutomaticSizesPerGroup) {
  MapStyleRecord s = DefaultStyle();  // every place group automatic
  Definition def = WriteClass(s, 121);
  struct Case {
    const char* style;
    std::vector<std::string> bands;  // max/min:size
  } cases[] = {
      {"country_lowpolygon_locale", {"250000000000/50000000:9", "50000000/10000000:12"}},
      {"town_lowpolygon_locale_0", {"2000000/50000:12", "50000/:14"}},
      {"suburb_highpolygon_locale", {"250000/50000:10", "50000/:13"}},
      {"village_highpolygon_locale", {"250000/20000:9", "20000/:12"}},
      {"hamlet_highpolygon_locale", {"250000/20000:8", "20000/:11"}},
  };
  for (const Case& c : cases) {
    std::vector<RuleInfo> rules = Rules(def.Style(c.style));
    ASSERT_EQ(rules.size(), c.bands.size()) << c.style;
    for (size_t i = 0; i < rules.size(); ++i) {
      // Bands may hold a shield or a text, so the symbolizer is fetched whatever its kind, and
      // there must be exactly one.
      std::vector<const TiXmlElement*> sym = Symbolizers(rules[i].rule);
      ASSERT_EQ(sym.size(), 1u);
      EXPECT_EQ(rules[i].maxScale + "/" + rules[i].minScale + ":" + Attr(sym[0], "size"),
                c.bands[i])
          << c.style;
    }
  }
  EXPECT_EQ(Attr(Symbolizer(Rules(def.Style("town_lowpolygon_locale_0"))[0].rule, "ShieldSymbolizer"),
                 "wrap-width"),
            "20");
}

// The values 0 to 3 select locale, German, English and French; 4 and anything above it select
// none. Equal languages are written once, so 2/2 gives one English style and 77/1 only the German
// one.
TEST(PlaceLabels, LanguagesAndDamagedValues) {
  struct Case {
    int preferred, alternative;
    std::vector<std::string> countryStyles;
  } cases[] = {
      {2, 2, {"country_lowpolygon_english"}},
      {4, 0, {"country_lowpolygon_locale"}},
      {4, 4, {}},
      {3, 0, {"country_lowpolygon_french", "country_lowpolygon_locale"}},
      {77, 1, {"country_lowpolygon_german"}},
      {65535, 65535, {}},
  };
  for (const Case& c : cases) {
    MapStyleRecord s = DefaultStyle();
    s.preferredLanguage = uint16_t(c.preferred);
    s.alternativeLanguage = uint16_t(c.alternative);
    s.placeLabels[0].pointSize = 1000;  // damaged: a text rule, no picture
    // Mode 1 is needed here, as the automatic form would not take its picture from the damaged
    // point size.
    s.placeLabelMode[0] = 1;
    int result = 0;
    Definition def = WriteClass(s, 121, 50000, &result);
    ASSERT_TRUE(def.ok);
    std::vector<std::string> country;
    for (const std::string& n : def.StyleNames())
      if (n.rfind("country_", 0) == 0) country.push_back(n);
    // The whole list is compared, so the order counts too: preferred language first.
    EXPECT_EQ(country, c.countryStyles) << c.preferred << " " << c.alternative;
    EXPECT_EQ(result, 1);  // switched-on groups count even without a language
    for (const std::string& n : country)
      EXPECT_TRUE(Symbolizer(Rules(def.Style(n))[0].rule, "TextSymbolizer"));
  }
}

// Every language gets its own text style with one leisure rule, one peak rule and seven tourism
// rules. The elevation rule is the same in any language and goes into the first style only, so the
// counts are 10 and 9.
TEST(TextLabels, LeisurePeakAndTourismRules) {
  MapStyleRecord s = DefaultStyle();
  s.preferredLanguage = 0;
  s.alternativeLanguage = 2;
  s.natureLabelMode[3] = 1;
  s.natureLabels[3].pointSize = 3;
  s.natureLabels[3].labelOffsetY = -5;
  s.tourismLabel.fontSize = 13;
  Definition def = WriteClass(s, 121);
  std::vector<RuleInfo> first = Rules(def.Style("text_locale"));
  std::vector<RuleInfo> second = Rules(def.Style("text_english"));
  ASSERT_EQ(first.size(), 3u + 7u);  // leisure, peak, elevation, tourism
  ASSERT_EQ(second.size(), 2u + 7u);  // no elevation in the second language
  EXPECT_EQ(first[0].filter, "[leisure] <> '' or [landuse] <> ''");
  EXPECT_EQ(first[0].maxScale, "20000");
  EXPECT_EQ(first[1].filter, "[name]!='' and ([natural] = 'peak')");
  // Point size 3 turns the peak label into a shield with waypoint_8.png, and the record's offset
  // of -5 is used.
  EXPECT_EQ(Sym(Symbolizer(first[1].rule, "ShieldSymbolizer")),
            "peak-fonts size=10 dy=-5 halo=1 wrap=100 file=/d/symbols/waypoint_8.png");
  EXPECT_EQ(first[1].maxScale, "250000000000");
  const TiXmlElement* ele = Symbolizer(first[2].rule, "TextSymbolizer");
  // The elevation stays a plain text with its own font set, even though the peak itself is a
  // shield.
  EXPECT_EQ(Sym(ele), "peakelevation-fonts size=9 dy=0 halo=1 wrap= file=");
  EXPECT_EQ(Text(ele), "[ele]");
  EXPECT_EQ(second[1].filter, "[nameeen]!='' and ([natural] = 'peak')");
  // In the first style the tourism rules fill indexes 3 to 9. They share the font size of the
  // record, here 13, but each of the two checked has its own fixed colour.
  const TiXmlElement* pub = Symbolizer(first[3].rule, "TextSymbolizer");
  EXPECT_EQ(Attr(pub, "size") + " " + Attr(pub, "fill") + " " + Attr(pub, "dy"), "13 #734a08 14");
  EXPECT_EQ(Attr(pub, "halo-fill"), "");
  EXPECT_EQ(first[9].maxScale + " " + Attr(Symbolizer(first[9].rule, "TextSymbolizer"), "fill"),
            "25000 #da0092");

  s.showTourismLabels = 2;  // only 1 switches the tourism rules on
  s.natureLabelMode[1] = s.natureLabelMode[3] = s.natureLabelMode[4] = 0;
  int result = 1;
  // The style element is still written when all its rules are off, so a layer that names it finds
  // an empty style rather than none.
  Definition empty = WriteClass(s, 121, 50000, &result);
  EXPECT_TRUE(empty.Style("text_locale"));
  EXPECT_TRUE(Rules(empty.Style("text_locale")).empty());
}

// Text and shield forms side by side. The text rules get closer scale limits, 1000000 for islands
// and 20000 for lakes, and do not test for a name; the wood shield does test for one and has a
// limit so high that it hardly restricts anything.
TEST(AreaNameLabels, IslandWoodAndLakes) {
  MapStyleRecord s = DefaultStyle();
  s.preferredLanguage = 2;
  s.alternativeLanguage = 4;
  s.natureLabelMode[0] = 2;  // island: text
  s.natureLabelMode[2] = 1;  // wood: shield
  s.natureLabels[2].pointSize = 5;
  s.natureLabelMode[5] = 2;  // lakes: text
  Definition def = WriteClass(s, 121);
  std::vector<RuleInfo> island = Rules(def.Style("island_text_english"));
  ASSERT_EQ(island.size(), 1u);
  // The second condition keeps islands that are also administrative boundaries from being
  // labelled.
  EXPECT_EQ(island[0].filter, "[place] = 'island' and [boundary]!='administrative'");
  EXPECT_EQ(island[0].maxScale, "1000000");
  EXPECT_EQ(Attr(Symbolizer(island[0].rule, "TextSymbolizer"), "dy"), "0");
  EXPECT_EQ(Text(Symbolizer(island[0].rule, "TextSymbolizer")), "[nameeen]");
  std::vector<RuleInfo> wood = Rules(def.Style("forest_text_english"));
  EXPECT_EQ(wood[0].filter, "[nameeen]!=''");
  EXPECT_EQ(wood[0].maxScale, "250000000000");
  // Point size 5 leads to waypoint_16.png, as 2 leads to waypoint_4.png and 3 to waypoint_8.png in
  // the tests above.
  EXPECT_EQ(Attr(Symbolizer(wood[0].rule, "ShieldSymbolizer"), "file"), "/d/symbols/waypoint_16.png");
  std::vector<RuleInfo> lakes = Rules(def.Style("naturalwater_text_english"));
  EXPECT_EQ(lakes[0].filter, "");
  EXPECT_EQ(lakes[0].maxScale, "20000");

  for (auto& m : s.natureLabelMode) m = 0;
  for (auto& m : s.placeLabelMode) m = 0;
  s.showTourismLabels = 0;
  // Starts at 1 so that the 0 expected below must have been set by the writer. It reports that no
  // group is switched on, which differs from groups that are on but have no language.
  int result = 1;
  Definition none = WriteClass(s, 121, 50000, &result);
  EXPECT_FALSE(none.Style("island_text_english") || none.Style("forest_text_english"));
  EXPECT_EQ(result, 0);
}

// Font sets belong to the label and symbol classes only; their sizes come
// from the label styles above.
TEST(LabelFontSets, WrittenForLabelClassesWithTheRecordsFaces) {
  std::string folder = MakeScratchFolder("label_fontsets");
  // This test goes through WriteMapDefinition and the global MapStyle, because WriteClassText
  // writes styles and layers but no font sets.
  SetUpMainWriterState("/d/");
  // Changed after the setup call and in one letter only, which is enough to show that set 1 takes
  // its face from record 1 while set 0 keeps its own.
  MapStyle.fonts[1].faceName[0] = u'Q';  // "QejaVu Sans Book" for the city set
  std::string path = folder + "osmdef.xml";
  for (int c : {5, 110, 120, 121, 122}) {
    WriteMapDefinition(path.c_str(), c);
    Definition def(path);
    ASSERT_TRUE(def.ok) << c;
    std::vector<TiXmlElement*> sets = def.Children("FontSet");
    EXPECT_EQ(sets.size(), c >= 120 ? 16u : 0u) << c;
    // A wrong count is reported above without stopping the test, so this check keeps the indexes
    // 0, 1 and 15 in range.
    if (sets.size() == 16) {
      EXPECT_EQ(Attr(sets[1]->FirstChildElement("Font"), "face-name"), "QejaVu Sans Book");
      EXPECT_EQ(Attr(sets[0]->FirstChildElement("Font"), "face-name"), "DejaVu Sans Bold");
      EXPECT_EQ(Attr(sets[15], "name"), "oblique-fonts");
    }
  }
}

}  // namespace
