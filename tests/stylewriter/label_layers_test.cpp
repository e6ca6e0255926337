// Layers of the label, border, road-name and structure classes: which
// layers, bound to which styles, over which data, in which order.
#include "class_styles_test_support.h"

namespace {

// Keeps document order, so callers can check positions as well as counts. The prefix is matched at
// position 0 only, and an empty vector means no layer has it.
std::vector<std::string> LayersStartingWith(const Definition& def, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& n : def.LayerNames())
    if (n.rfind(prefix, 0) == 0) out.push_back(n);
  return out;
}

// The size class is the outermost loop, then the region, then the language. The helper's default
// region mask 0x80 sets flag 7 alone, which is europe, so 28 city classes times two languages give
// 56 layers. Index 1 is therefore English class 0, index 2 German class 1, and index 55 English
// class 27.
TEST(LabelLayers, SizeClassesThenRegionsThenLanguages) {
  MapStyleRecord s = DefaultStyle();
  s.sortCitiesBySize = 1;
  s.preferredLanguage = 1;
  s.alternativeLanguage = 2;
  Definition def = WriteClass(s, 121);
  std::vector<std::string> cities = LayersStartingWith(def, "europe_city_");
  ASSERT_EQ(cities.size(), 56u);
  EXPECT_EQ(cities[0], "europe_city_lowpolygon_german_0");
  EXPECT_EQ(cities[1], "europe_city_lowpolygon_english_0");
  EXPECT_EQ(cities[2], "europe_city_lowpolygon_german_1");
  EXPECT_EQ(cities[55], "europe_city_lowpolygon_english_27");
  EXPECT_EQ(LayersStartingWith(def, "europe_town_").size(), 20u);
  // Group order: country, city, town, suburb, village, hamlet, text, island, wood, lakes.
  std::vector<std::string> groups;
  for (const std::string& n : def.LayerNames()) {
    // The prefix "europe_" is seven characters long, so the group is the text from position 7 up
    // to the next underscore: "europe_city_lowpolygon_german_0" gives "city".
    std::string g = n.substr(7, n.find('_', 7) - 7);
    // Only neighbouring repeats are collapsed. A group whose layers were split by another group
    // would appear twice and fail the comparison below.
    if (groups.empty() || groups.back() != g) groups.push_back(g);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"country", "city", "town", "suburb", "village",
                                              "hamlet", "text", "island", "forest",
                                              "naturalwater"}));
  TiXmlElement* city = def.Layer("europe_city_lowpolygon_english_3");
  EXPECT_EQ(LayerStyleNames(city), std::vector<std::string>{"city_lowpolygon_english_3"});
  EXPECT_EQ(LayerParameter(city, "file"), "/d/world/europe_points_lite.sqlite");
  EXPECT_EQ(LayerParameter(def.Layer("europe_hamlet_highpolygon_german"), "file"),
            "/d/world/europe_points_hamlet.sqlite");
  EXPECT_EQ(LayerParameter(def.Layer("europe_forest_text_english"), "table"), "landuse");
  // Every layer names a style that the definition holds.
  for (TiXmlElement* layer : def.Children("Layer"))
    for (const std::string& style : LayerStyleNames(layer))
      EXPECT_TRUE(def.Style(style)) << style;
}

// Step 7 stands for a threshold of 250000. The filter turns the city table into a subselect in
// which capitals pass whatever their population, while the country layer keeps reading the plain
// table. Step 0 leaves the town layer unfiltered as well.
TEST(LabelLayers, PopulationFilterAndLanguages) {
  MapStyleRecord s = DefaultStyle();
  s.populationFilterStep = 7;
  s.alwaysShowCapitals = 1;
  Definition def = WriteClass(s, 121);
  EXPECT_EQ(LayerParameter(def.Layer("europe_city_lowpolygon_locale_0"), "table"),
            "(select * from planet_osm_point where (capital='yes' or capital='4' or "
            "(cast(population as interger) >= 250000)))");
  EXPECT_EQ(LayerParameter(def.Layer("europe_country_lowpolygon_locale"), "table"),
            "planet_osm_point");
  s.populationFilterStep = 0;
  EXPECT_EQ(LayerParameter(WriteClass(s, 121).Layer("europe_town_lowpolygon_locale_0"), "table"),
            "planet_osm_point");

  // Language value 4 selects no language, so only the English alternative is left; with 4 in both
  // fields every label layer disappears.
  s.preferredLanguage = 4;
  s.alternativeLanguage = 2;
  Definition english = WriteClass(s, 121);
  for (const std::string& n : english.LayerNames())
    EXPECT_NE(n.find("_english"), std::string::npos) << n;
  s.alternativeLanguage = 4;
  EXPECT_TRUE(WriteClass(s, 121).LayerNames().empty());
  s.preferredLanguage = 9;  // damaged: no layer, never another language's name
  s.alternativeLanguage = 9;
  EXPECT_TRUE(WriteClass(s, 121).LayerNames().empty());
}

// Region mask 0x81 sets bits 0 and 7, africa and europe. Each border kind runs through its regions
// before the next kind starts, federal ahead of national, and the two ocean layers follow once
// each instead of once per region.
TEST(BorderLayers, BordersThenOceanInTheProjection) {
  MapStyleRecord s = DefaultStyle();
  s.showFederalBorders = 1;
  Definition def = ParseDefinition(WriteClassText(s, 119, 50000, 1, nullptr, "/d/", 0x81));
  EXPECT_EQ(def.LayerNames(),
            (std::vector<std::string>{"africa_federal_admin", "europe_federal_admin",
                                      "africa_national_admin", "europe_national_admin",
                                      "ocean_highpolygon", "ocean_lowpolygon"}));
  EXPECT_EQ(LayerParameter(def.Layer("europe_national_admin"), "table"), "boundary");
  EXPECT_EQ(LayerParameter(def.Layer("ocean_lowpolygon"), "file"), "/d/world/ocean_low.shp");
  EXPECT_EQ(Attr(def.Layer("ocean_lowpolygon"), "srs"), "EPSG:4326");
  // Projection 1 moves the ocean layer to another shapefile and another srs together, since the
  // coordinates in the file must agree with the declared srs. The border data stays in EPSG:4326.
  s.projection = 1;
  Definition merc = WriteClass(s, 119);
  EXPECT_EQ(LayerParameter(merc.Layer("ocean_highpolygon"), "file"), "/d/world/ocean_mercator.shp");
  EXPECT_EQ(Attr(merc.Layer("ocean_highpolygon"), "srs").rfind("+proj=merc", 0), 0u);
  EXPECT_EQ(Attr(merc.Layer("europe_federal_admin"), "srs"), "EPSG:4326");
  // With this flag at 1 and federal borders off, class 119 has no layers at all: the national
  // borders and the ocean are gone too.
  s.showWaterBorders = 1;
  s.showFederalBorders = 0;
  EXPECT_TRUE(WriteClass(s, 119).LayerNames().empty());
}

// Value 2 removes the layers of classes 84, 85, 116 and 117 but must leave trams (115) and the
// label and symbol classes alone.
TEST(StructureLayers, TransparentAreasDropOnlyTheirClasses) {
  MapStyleRecord s = DefaultStyle();
  s.transparentAreas = 2;
  for (int c : {84, 85, 116, 117}) EXPECT_TRUE(WriteClass(s, c).LayerNames().empty()) << c;
  for (int c : {115, 120, 121, 122}) EXPECT_FALSE(WriteClass(s, c).LayerNames().empty()) << c;
  s.transparentAreas = 0;
  Definition trams = WriteClass(s, 115);
  EXPECT_EQ(LayerParameter(trams.Layer("europe_trams"), "file"),
            "/d/world/europe_railway_line.sqlite");
  EXPECT_EQ(LayerParameter(trams.Layer("europe_trams"), "table"), "planet_osm_line");
  // The layer is named after its data, the style after the class, so the two names differ here.
  Definition breakwater = WriteClass(s, 85);
  EXPECT_EQ(LayerStyleNames(breakwater.Layer("europe_man_made")),
            std::vector<std::string>{"man_made_breakwater"});
}

// The preview layers are written by a direct call, because WriteClassText writes only styles when
// viewMode is 0. The context is therefore filled in by hand.
TEST(PreviewPlaceLayers, CountryCityAndTownOnly) {
  MapStyleRecord s = DefaultStyle();
  std::string text;
  WriterContext ctx;
  ctx.style = &s;
  ctx.layerClass = 119;
  ctx.viewMode = 0;
  ctx.dataFolder = "/d/";
  ctx.regionFlags[7] = 1;
  ctx.out = &text;
  // The Map element gives the text a single root, which the parser needs to find the layers as its
  // children.
  OutText(ctx, "<Map>");
  WritePreviewPlaceNameLayers(ctx);
  OutText(ctx, "</Map>");
  EXPECT_EQ(ParseDefinition(text).LayerNames(),
            (std::vector<std::string>{"europe_country_lowpolygon_locale",
                                      "europe_city_lowpolygon_locale_0",
                                      "europe_town_lowpolygon_locale_0"}));
}

}  // namespace
