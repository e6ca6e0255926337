// Background, land, ocean and border styles, the layers of the background
// and area classes, and the layers of the reduced preview map.
#include <algorithm>

#include "writer_test_support.h"

namespace {

// Writes map definitions to a scratch file with WriteMapDefinition, parses them back and checks
// the styles, layers and data sources in them. The input is global state, above all MapStyle,
// which the fixture prepares before each test and the tests then change directly. A changed value
// therefore stays in force for later writes of the same test, and several tests build on that. The
// derived preview fixture switches ViewMode to 0, where class 119 yields a reduced road and border
// map whose layers depend on the width of the area.
class BackgroundAndAreaTest : public ::testing::Test {
 protected:
  // The scratch folder name is joined to the file name without a separator, so it has to end in
  // one. The "/d/" given to the writer state is the data folder that the expected file paths start
  // with.
  void SetUp() override {
    folder = MakeScratchFolder("stylewriter_areas");
    SetUpMainWriterState("/d/");
    path = folder + "osmdef.xml";
  }
  // Every call writes to the same path and then loads that file, so the returned Definition
  // reflects the globals as they are at the call. The writer's return value is passed on only if
  // the caller asks for it.
  Definition Write(int layerClass, int* result = nullptr) {
    int r = WriteMapDefinition(path.c_str(), layerClass);
    if (result) *result = r;
    return Definition(path);
  }
  std::string folder, path;
};

TEST_F(BackgroundAndAreaTest, BackgroundStylesAndLayersByMode) {
  struct Case {
    int mode;
    std::vector<std::string> styles;
    // An empty list means that the bands of this mode are not compared, since the loop below runs
    // over this list and not over the styles.
    std::vector<std::string> bands;  // max/min of each style's rule
    // Ten layers are two overview pictures plus eight tiles that share the style blue_marble_0.
    // Modes with only two pictures have no such style, so in mode 4 the band of blue_marble_2 runs
    // on below 40000000 without a lower limit.
    size_t layers;
    const char* firstFile;
  } cases[] = {
      {2, {"blue_marble_3", "blue_marble_2", "blue_marble_0"},
       {"250000000000/40000000", "40000000/10000000", "10000000/"}, 10,
       "/d/bluemarble/bluemarble_3.tiff"},
      {3, {"blue_marble_3", "blue_marble_2", "blue_marble_0"}, {}, 10,
       "/d/bluemarble/classicsat_3.tiff"},
      {4, {"blue_marble_3", "blue_marble_2"}, {"250000000000/40000000", "40000000/"}, 2,
       "/d/bluemarble/NaturalEarth2_3.tiff"},
      {5, {"blue_marble_3", "blue_marble_2"}, {}, 2, "/d/bluemarble/WorldReliefMap_3.tiff"},
      {6, {"blue_marble_3", "blue_marble_2", "blue_marble_0"}, {}, 10,
       "/d/bluemarble/wintermap_3.tiff"},
      {7, {"blue_marble_3", "blue_marble_2", "blue_marble_0"}, {}, 10,
       "/d/bluemarble/rtumap_3.tiff"},
      {0, {"world_highpolygon", "world_lowpolygon"}, {"5000000/", "250000000000/5000000"}, 2,
       "/d/world/world.shp"},
      {1, {"world_highpolygon", "world_lowpolygon"}, {}, 2, "/d/world/world.shp"},
      {8, {"world_highpolygon", "world_lowpolygon"}, {}, 2, "/d/world/world.shp"},
      {200, {"world_highpolygon", "world_lowpolygon"}, {}, 2, "/d/world/world.shp"},
  };
  // Needed for the two land styles expected below: with maxDetails set, the land can shrink to a
  // single style for all scales, as the land polygon test shows.
  MapStyle.maxDetails = 0;
  for (const Case& c : cases) {
    // Modes 1, 8 and 200 give the same two world polygon styles as mode 0, so a number without a
    // picture set of its own ends up with the plain land.
    MapStyle.backgroundMode = uint8_t(c.mode);
    int result = 0;
    Definition def = Write(0, &result);
    ASSERT_TRUE(def.ok) << c.mode;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(def.StyleNames(), c.styles) << c.mode;
    for (size_t i = 0; i < c.bands.size(); ++i) {
      std::vector<RuleInfo> rules = Rules(def.Style(c.styles[i]));
      ASSERT_EQ(rules.size(), 1u);
      EXPECT_EQ(rules[0].maxScale + "/" + rules[0].minScale, c.bands[i]) << c.mode << " " << i;
    }
    std::vector<TiXmlElement*> layers = def.Children("Layer");
    ASSERT_EQ(layers.size(), c.layers) << c.mode;
    EXPECT_EQ(LayerParameter(layers[0], "file"), c.firstFile);
  }
}

TEST_F(BackgroundAndAreaTest, RasterSetBoundsAsMade) {
  MapStyle.backgroundMode = 2;
  Definition geo = Write(0);
  TiXmlElement* c1 = geo.Layer("blue_marble_C1");
  ASSERT_TRUE(c1);
  EXPECT_EQ(LayerParameter(c1, "file"), "/d//bluemarble/C1_bluemarble.tiff");
  EXPECT_EQ(LayerParameter(c1, "type"), "raster");
  EXPECT_EQ(LayerStyleNames(c1), std::vector<std::string>{"blue_marble_0"});
  EXPECT_STREQ(c1->Attribute("srs"), "EPSG:4326");
  // The second tile of column A starts at the western edge of the world and has the equator as its
  // upper edge.
  EXPECT_EQ(LayerParameter(geo.Layer("blue_marble_A2"), "lox") + " " +
                LayerParameter(geo.Layer("blue_marble_A2"), "hiy"),
            "-180.0 0.0");
  EXPECT_EQ(geo.LayerNames(),
            (std::vector<std::string>{"blue_marble_3", "blue_marble_2", "blue_marble_A1",
                                      "blue_marble_A2", "blue_marble_B1", "blue_marble_B2",
                                      "blue_marble_C1", "blue_marble_C2", "blue_marble_D1",
                                      "blue_marble_D2"}));

  MapStyle.projection = 1;
  Definition merc = Write(0);
  TiXmlElement* b1 = merc.Layer("blue_marble_B1");
  TiXmlElement* b2 = merc.Layer("blue_marble_B2");
  EXPECT_EQ(LayerParameter(b1, "file"), "/d/bluemarble/B1_bluemarble_mercator.tiff");
  EXPECT_EQ(LayerParameter(b1, "hix"), "85.108");
  EXPECT_EQ(LayerParameter(b2, "hix"), "85.1080688");
  EXPECT_EQ(LayerParameter(b2, "loy"), "-19971497.966");
  EXPECT_EQ(LayerParameter(merc.Layer("blue_marble_D1"), "hix"), "20037593.451");
  EXPECT_EQ(LayerParameter(merc.Layer("blue_marble_3"), "file"),
            "/d/bluemarble/bluemarble_3_mercator.tiff");
  // The Mercator tiles use the projection of the map itself, while the geographic ones above name
  // EPSG:4326.
  EXPECT_STREQ(b1->Attribute("srs"), merc.Map()->Attribute("srs"));
}

TEST_F(BackgroundAndAreaTest, LandPolygonsFillAndDetail) {
  MapStyle.landColor = 0xFFF2EFE9u;
  struct Case {
    // The land switch only matters for class 0, where 0 makes the fill fully transparent but still
    // writes it; class 2 stays opaque with the same switch. The single style needs both maxDetails
    // and mapRendered: with maxDetails 1 and mapRendered 0 there are two again.
    int layerClass, landSwitch, maxDetails, mapRendered;
    const char* opacity;
    size_t styles;
  } cases[] = {
      {0, 1, 0, 1, "1.00", 2}, {0, 0, 0, 1, "0.00", 2}, {2, 0, 0, 1, "1.00", 2},
      {0, 1, 1, 1, "1.00", 1}, {0, 1, 1, 0, "1.00", 2}, {2, 1, 1, 1, "1.00", 1},
  };
  for (const Case& c : cases) {
    MapStyle.layerSwitches[17] = uint8_t(c.landSwitch);
    MapStyle.maxDetails = uint8_t(c.maxDetails);
    MapRendered = c.mapRendered;
    Definition def = Write(c.layerClass);
    ASSERT_EQ(def.StyleNames().size(), c.styles) << c.layerClass;
    std::vector<RuleInfo> rules = Rules(def.Style("world_highpolygon"));
    ASSERT_EQ(rules.size(), 1u);
    // With two styles, the detailed polygons start at 5000000 and the coarse ones cover the
    // smaller scales. When only the detailed style is left, its band has to reach up to
    // 250000000000 to fill that gap.
    EXPECT_EQ(rules[0].maxScale, c.styles == 1 ? "250000000000" : "5000000");
    const TiXmlElement* poly = rules[0].rule->FirstChildElement("PolygonSymbolizer");
    ASSERT_TRUE(poly);
    EXPECT_STREQ(poly->Attribute("fill"), "#F2EFE9");
    EXPECT_STREQ(poly->Attribute("fill-opacity"), c.opacity) << c.layerClass << c.landSwitch;
    // Both layers are expected in every case, even where only one style is written.
    EXPECT_EQ(def.LayerNames(), (std::vector<std::string>{"world_highpolygon", "world_lowpolygon"}));
  }
  MapStyle.projection = 1;
  Definition merc = Write(2);
  EXPECT_EQ(LayerParameter(merc.Layer("world_lowpolygon"), "file"), "/d/world/world_low_mercator.shp");
}

TEST_F(BackgroundAndAreaTest, BordersAndOceanOfClass119) {
  MapStyle.showCountryBorders = 1;
  // These values return below as stroke #FF0000, width 2 and dashes 8,4. The federal line with 1
  // and 1 returns as width 1 and dashes 1,4.
  MapStyle.countryBorderLine = {0xFFFF0000u, 2, 3};
  MapStyle.showFederalBorders = 1;
  MapStyle.federalBorderLine = {0x80123456u, 1, 1};
  MapStyle.maxDetails = 0;
  // The pass with 0 must come last, because the ocean-only check after the loop relies on
  // showWaterBorders still being 0.
  for (int waterBorders : {1, 0}) {
    MapStyle.showWaterBorders = uint8_t(waterBorders);
    int result = 0;
    Definition def = Write(119, &result);
    ASSERT_TRUE(def.ok);
    EXPECT_EQ(result, 1);
    std::vector<std::string> want = {"admin_lowpolygon", "national_admin", "federal_admin"};
    // Without water borders the two ocean styles are added, and they come before the border
    // styles.
    if (waterBorders == 0) want.insert(want.begin(), {"ocean_highpolygon", "ocean_lowpolygon"});
    EXPECT_EQ(def.StyleNames(), want);

    std::vector<RuleInfo> admin = Rules(def.Style("admin_lowpolygon"));
    ASSERT_EQ(admin.size(), 1u);
    EXPECT_EQ(admin[0].maxScale + "/" + admin[0].minScale, "250000000000/500000");
    const TiXmlElement* line = admin[0].rule->FirstChildElement("LineSymbolizer");
    // Checked in both passes: the low-zoom border keeps its configured colour even when the two
    // detailed border styles change to mask colours.
    EXPECT_STREQ(line->Attribute("stroke"), "#FF0000");
    EXPECT_STREQ(line->Attribute("stroke-width"), "2");
    EXPECT_STREQ(line->Attribute("stroke-dasharray"), "8,4");
    EXPECT_STREQ(line->Attribute("stroke-opacity"), "1.00");

    std::vector<RuleInfo> national = Rules(def.Style("national_admin"));
    ASSERT_EQ(national.size(), 1u);
    EXPECT_EQ(national[0].filter, "[admin_level]='2'");
    std::vector<RuleInfo> federal = Rules(def.Style("federal_admin"));
    ASSERT_EQ(federal.size(), 1u);
    EXPECT_EQ(federal[0].filter, "[admin_level]='4'");
    const TiXmlElement* fed = federal[0].rule->FirstChildElement("LineSymbolizer");
    EXPECT_STREQ(fed->Attribute("stroke-dasharray"), "1,4");
    EXPECT_STREQ(fed->Attribute("stroke-width"), "1");
    if (waterBorders) {
      EXPECT_STREQ(fed->Attribute("stroke"), "#123456");
      // The alpha of the federal line is 0x80, and 128/255 is written as 0.50.
      EXPECT_STREQ(fed->Attribute("stroke-opacity"), "0.50");
    } else {
      // The mask colours the compositor replaces.
      EXPECT_STREQ(fed->Attribute("stroke"), "#00ff00");
      // The mask is opaque: the configured alpha of 0x80 must not show up here.
      EXPECT_STREQ(fed->Attribute("stroke-opacity"), "1.00");
      const TiXmlElement* nat = national[0].rule->FirstChildElement("LineSymbolizer");
      // The configured colour is red as well, but it would be written as #FF0000. The comparison
      // is case-sensitive, so the lower-case letters are what tells the mask colour from it.
      EXPECT_STREQ(nat->Attribute("stroke"), "#ff0000");
      const TiXmlElement* ocean =
          Rules(def.Style("ocean_lowpolygon"))[0].rule->FirstChildElement("PolygonSymbolizer");
      EXPECT_STREQ(ocean->Attribute("fill"), "#0000ff");
    }
  }
  // Only the ocean: nothing that counts, so the class is not rendered.
  MapStyle.showCountryBorders = 0;
  // Country borders are already off at this point, so with this switch no border style remains.
  MapStyle.showFederalBorders = 0;
  int result = 1;
  Definition def = Write(119, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(def.StyleNames(), (std::vector<std::string>{"ocean_highpolygon", "ocean_lowpolygon"}));
}

TEST_F(BackgroundAndAreaTest, AreaClassLayerGroups) {
  struct Case {
    int layerClass;
    // The parts are joined by colons, and a layer that names no style leaves the middle part
    // empty, which gives the double colon of class 49. An empty list means that the class writes
    // no layer at all.
    std::vector<std::string> layers;  // name:style:file-theme
  } cases[] = {
      {59, {"europe_wetland:wetland:marsh", "europe_wetland_low:wetland_low:marsh_low"}},
      {74, {"europe_natural:natural:naturalwood_4", "europe_natural_low:natural_low:naturalwood_low_4"}},
      {9, {"europe_landuse:landuse:residential_4", "europe_landuse_low:landuse_low:residential_low_4"}},
      {34, {"europe_landuse:landuse:greenfields", "europe_landuse_low:landuse_low:greenfields_low"}},
      {76, {"europe_forest:forest:forest_2", "europe_forest_low:forest_low:forest_low_2"}},
      // Nature reserves are off by default: their layers name no style.
      {49, {"europe_national_park_layer::national_park",
            "europe_national_park_layer_low::national_park_low"}},
      {40, {"europe_landuse:landuse:wood"}},
      {58, {"europe_natural:natural:sinkhole"}},
      {70, {"europe_leisure:leisure:swimmingpool", "europe_reflectingpool:reflectingpool:reflectingpool"}},
      {46, {"europe_tourism:tourism:tourism"}},
      {4, {"europe_amenity:amenity:hospital"}},
      {87, {"europe_power:power:power", "europe_power_low:power_low:power_low"}},
      {90, {"europe_aeroway:aeroway_apron:aeroway"}},
      {118, {"europe_naturaltrees:naturaltrees:naturaltrees",
             "europe_naturaltreesrow:naturaltreesrow:naturaltrees_row"}},
      {82, {"europe_water_areas_waterway:water_areas_waterway:waterway",
            "europe_water_areas_waterway_low:water_areas_waterway_low:waterway_low",
            "europe_water_lines:water_lines:waterlines",
            "europe_water_lines_low:water_lines_low:waterlines_low"}},
      {1, {}}, {79, {}}, {83, {}},
  };
  for (const Case& c : cases) {
    Definition def = Write(c.layerClass);
    ASSERT_TRUE(def.ok) << c.layerClass;
    std::vector<std::string> got;
    for (TiXmlElement* layer : def.Children("Layer")) {
      std::string file = LayerParameter(layer, "file");
      // Cuts the fixed start and then the extension off the path, so
      // "/d/world/europe_marsh.sqlite" becomes "marsh". This works only for files of the europe
      // region; another region's prefix would shift the cut.
      std::string theme = file.substr(std::string("/d/world/europe_").size());
      theme = theme.substr(0, theme.size() - std::string(".sqlite").size());
      std::vector<std::string> styles = LayerStyleNames(layer);
      got.push_back(std::string(layer->Attribute("name")) + ":" + (styles.empty() ? "" : styles[0]) +
                    ":" + theme);
      EXPECT_STREQ(layer->Attribute("srs"), "EPSG:4326");
      EXPECT_EQ(LayerParameter(layer, "type"), "sqlite");
      EXPECT_EQ(LayerParameter(layer, "geometry_field"), "way");
      EXPECT_EQ(LayerParameter(layer, "key_field"), "fid");
      EXPECT_EQ(LayerParameter(layer, "extent"), "-180,-89.99,180,89.99");
    }
    EXPECT_EQ(got, c.layers) << c.layerClass;
  }
  // The table differs by theme: some layers name a plain table, others a subquery. The temporary
  // Definition lives until the end of the full expression, so the layer pointer taken from it is
  // still valid during the comparison.
  EXPECT_EQ(LayerParameter(Write(76).Layer("europe_forest"), "table"), "landuse");
  EXPECT_EQ(LayerParameter(Write(49).Layer("europe_national_park_layer"), "table"), "boundary");
  EXPECT_EQ(LayerParameter(Write(59).Layer("europe_wetland"), "table"),
            "(select * from planet_osm_polygon)");
}

TEST_F(BackgroundAndAreaTest, RegionLoopOrderAndTransparentAreas) {
  RegionInstalled[0] = 1;  // africa and europe
  Definition def = Write(70);
  // The regions are the inner loop: a theme is written for all regions before the next theme
  // starts, so the names are grouped by theme and not by region.
  EXPECT_EQ(def.LayerNames(),
            (std::vector<std::string>{"africa_leisure", "europe_leisure", "africa_reflectingpool",
                                      "europe_reflectingpool"}));
  EXPECT_EQ(LayerParameter(def.Layer("africa_leisure"), "file"), "/d/world/africa_swimmingpool.sqlite");

  // The three tourism classes read the same layers.
  EXPECT_EQ(Write(45).LayerNames(), Write(47).LayerNames());

  MapStyle.transparentAreas = 2;
  for (int layerClass : {5, 59, 80, 82, 118}) {
    Definition t = Write(layerClass);
    ASSERT_TRUE(t.ok);
    EXPECT_TRUE(t.LayerNames().empty()) << layerClass;
  }
  // The land classes are exempt: they keep both world layers at the same setting that empties the
  // classes above.
  EXPECT_EQ(Write(2).LayerNames().size(), 2u);
  EXPECT_EQ(Write(0).LayerNames().size(), 2u);
}

class PreviewLayersTest : public BackgroundAndAreaTest {
 protected:
  // The base version has to run first, since it prepares the writer state that the lines after it
  // adjust. Borders and all road outlines are switched on so that the full list of layers can
  // appear, and the place labels are switched off so that no name layers mix into it.
  void SetUp() override {
    BackgroundAndAreaTest::SetUp();
    ViewMode = 0;
    MapStyle.showCountryBorders = 1;
    for (RoadLineStyle* line : {&MapStyle.minorRoadLine, &MapStyle.secondaryLine,
                                &MapStyle.primaryLine, &MapStyle.trunkLine, &MapStyle.motorwayLine})
      line->outlineOn = 1;
    for (int i = 0; i < 6; ++i) MapStyle.placeLabelMode[i] = 0;
  }
  // Spans are compared strictly against the bounds: tests use spans that are
  // exact in binary where it matters.
  void SetSpan(double span) {
    // 9.5 and sums such as 9.5 + 0.125 are exact in binary, so east minus west gives back
    // precisely the span that was asked for. A value like 0.2 is rounded, but it lies well between
    // two bounds.
    MapStyle.areaWest = 9.5;
    MapStyle.areaEast = 9.5 + span;
    MapStyle.areaNorth = 47.2;
    MapStyle.areaSouth = 47.2 - span / 2;
  }
  std::vector<std::string> RegionalKinds(const Definition& def) {
    std::vector<std::string> out;
    for (const std::string& n : def.LayerNames())
      if (n.rfind("europe_", 0) == 0) out.push_back(n.substr(7));
    return out;
  }
};

TEST_F(PreviewLayersTest, SpanCutsTheRoadLayers) {
  // The order matters, as Mapnik paints later layers over earlier ones: each casing lies below its
  // own fill, and larger roads lie above smaller ones.
  const std::vector<std::string> all = {
      "buildings",      "pedestrian-fill", "minor-roads-casing", "minor-roads-fill",
      "secondary-casing", "secondary-fill", "primary-casing",    "primary-fill",
      "trunk-casing",   "trunk-fill",      "motorway-casing",    "motorway-fill"};
  struct Case {
    double span;
    // The bounds lie at 0.125, 0.25, 1, 2 and 4 degrees, and a span equal to a bound already loses
    // the layers. So 0.125 starts at index 2, without buildings and pedestrian areas, while 2.0
    // jumps from 6 to 10 because primary and trunk roads go together. Index 12 is the end of the
    // list: no road layer is left.
    size_t firstKind;  // index into `all` of the first layer written
  } cases[] = {{0.0625, 0}, {0.125, 2}, {0.2, 2}, {0.25, 4}, {0.5, 4},
               {1.0, 6},     {2.0, 10},  {3.9, 10}, {4.0, 12}, {360.0, 12}};
  for (const Case& c : cases) {
    SetSpan(c.span);
    Definition def = Write(119);
    ASSERT_TRUE(def.ok) << c.span;
    std::vector<std::string> want(all.begin() + long(c.firstKind), all.end());
    EXPECT_EQ(RegionalKinds(def), want) << c.span;
    ASSERT_FALSE(def.LayerNames().empty());
    // The country border comes first at every span, including those without any road layer.
    EXPECT_EQ(def.LayerNames()[0], "admin_lowpolygon");
  }
  Definition def = Write(119);
  TiXmlElement* admin = def.Layer("admin_lowpolygon");
  EXPECT_EQ(LayerParameter(admin, "file"), "/d/world/admin_lowpolygon.sqlite");
  EXPECT_EQ(LayerParameter(admin, "table"), "boundaries");
  EXPECT_EQ(LayerParameter(admin, "geometry_field"), "the_geom");
  EXPECT_EQ(LayerParameter(admin, "key_field"), "fid");
}

TEST_F(PreviewLayersTest, SwitchesAndRoadDatabases) {
  // Narrow enough for every kind of layer, so whatever is absent below is absent because of a
  // switch and not because of the span.
  SetSpan(0.05);
  MapStyle.transparentAreas = 2;
  MapStyle.trunkLine.outlineOn = 0;
  MapStyle.showCountryBorders = 0;
  Definition def = Write(119);
  std::vector<std::string> kinds = RegionalKinds(def);
  // Buildings would come first at this span; transparentAreas 2 removes them, and the pedestrian
  // areas move to the front.
  EXPECT_EQ(kinds.front(), "pedestrian-fill");
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "trunk-casing"), 0);
  EXPECT_EQ(def.Layer("admin_lowpolygon"), nullptr);
  // "roads" is not written at this span: the layer does not name it.
  EXPECT_EQ(LayerStyleNames(def.Layer("europe_minor-roads-fill")),
            (std::vector<std::string>{"minor-roads-fill"}));

  // A large preview picture gives a scale below 1:100000: full databases;
  // a small one gives a larger scale: the reduced ones.
  SetSpan(0.2);
  PreviewWidth = PreviewHeight = 8000;
  EXPECT_EQ(LayerParameter(Write(119).Layer("europe_secondary-fill"), "file"),
            "/d/world/europe_secondary.sqlite");
  PreviewWidth = PreviewHeight = 200;
  Definition low = Write(119);
  EXPECT_EQ(LayerParameter(low.Layer("europe_secondary-fill"), "file"),
            "/d/world/europe_secondary_low.sqlite");
  EXPECT_EQ(LayerParameter(low.Layer("europe_motorway-casing"), "file"),
            "/d/world/europe_motorway_low.sqlite");
  // Minor roads keep their full database even where the secondary roads and motorways change to
  // the reduced files. At a span of 0.2 they are still written, as their bound is 0.25.
  EXPECT_EQ(LayerParameter(low.Layer("europe_minor-roads-fill"), "file"),
            "/d/world/europe_minor_roads.sqlite");
  EXPECT_EQ(LayerParameter(low.Layer("europe_minor-roads-fill"), "table"),
            "(select * from planet_osm_line)");
  EXPECT_EQ(LayerParameter(low.Layer("europe_secondary-fill"), "table"),
            "(select * from planet_osm_roads)");
}

TEST_F(PreviewLayersTest, WorldMapWithoutBordersAndNamesHasNoLayer) {
  SetSpan(360.0);
  // SetSpan starts at 9.5 degrees, so both edges are set again to make the 360 degrees run from
  // -180 to 180. That span removes all road layers, which leaves only the border switch to turn
  // off.
  MapStyle.areaWest = -180;
  MapStyle.areaEast = 180;
  MapStyle.showCountryBorders = 0;
  Definition def = Write(119);
  ASSERT_TRUE(def.ok);
  EXPECT_TRUE(def.LayerNames().empty());
  // Even without layers the document must be complete: the closing tag and the line break are the
  // last seven characters.
  EXPECT_EQ(def.text.substr(def.text.size() - 7), "</Map>\n");
}

TEST_F(PreviewLayersTest, RegionsFollowTheBackgroundClass) {
  // A grid where europe has class-0 data here but no class-119 data.
  SetSpan(0.05);
  // The grid has cells of one degree, with rows counted from 90 degrees north and columns from 180
  // degrees west. The corner at 47.2 north and 9.5 east falls in row 42, column 189, which is byte
  // 42 * 360 + 189 = 15309 of a class block.
  int row = int(90 - 47.2), col = int(9.5 + 180);
  // Clears the blocks of all classes first, so that the two cells set below are the only coverage
  // there is.
  for (int c = 0; c < kLayerClassCount; ++c)
    std::fill(RegionCoverageGrid + size_t(c) * kCoverageClassBytes,
              RegionCoverageGrid + size_t(c + 1) * kCoverageClassBytes, 0);
  // Each bit of a cell stands for a region: 0x80 marks europe and 0x01 marks africa.
  RegionCoverageGrid[size_t(row) * 360 + col] = 0x80;                   // class 0: europe
  RegionCoverageGrid[119 * kCoverageClassBytes + size_t(row) * 360 + col] = 0x01;  // class 119: africa
  // With africa installed, its missing layer can only be due to the grid.
  RegionInstalled[0] = 1;
  Definition def = Write(119);
  ASSERT_TRUE(def.ok);
  // Class 119 is written, yet the region comes from the block of class 0: europe appears although
  // its bit is not set for class 119, and africa does not although its bit is.
  EXPECT_NE(def.Layer("europe_motorway-fill"), nullptr);
  EXPECT_EQ(def.Layer("africa_motorway-fill"), nullptr);
}

}  // namespace
