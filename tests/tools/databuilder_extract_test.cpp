// The data builder on the real Liechtenstein extract: plausible contents of
// the theme databases, the layout Mapnik reads (R-trees, columns, WKB), the
// small-scale twins and the coverage grid computed from the folder.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "databuilder_test_support.h"

namespace {

class LiechtensteinData : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    folder = LiechtensteinDataFolder(&why);
    if (folder.empty()) GTEST_SKIP() << why;
  }
  std::string Db(const std::string& theme) const { return folder + "/world/europe_" + theme + ".sqlite"; }
  long long Rows(const std::string& theme) const {
    ::Db db(Db(theme));
    long long n = 0;
    for (const std::string& t : db.DataTables()) n += db.Rows(t);
    return n;
  }
  std::string folder;
};

TEST_F(LiechtensteinData, FeatureCountsArePlausible) {
  // Counts of the 2013 extract (osm2pgsql on the same extract gives the same
  // order of magnitude); the bounds catch lost or duplicated objects.
  struct Case {
    const char* what;
    std::vector<const char*> themes;
    long long min, max;
  };
  const Case cases[] = {
      {"forest", {"forest_1", "forest_2", "forest_3", "forest_4"}, 30, 120},
      {"residential", {"residential_1", "residential_2", "residential_3", "residential_4"}, 8, 60},
      {"buildings", {"building"}, 3000, 5000},
      {"minor roads", {"minor_roads"}, 1000, 2000},
      {"secondary roads", {"secondary"}, 50, 200},
      {"primary roads", {"primary"}, 50, 200},
      {"tracks", {"track"}, 400, 900},
      {"footways", {"footway"}, 150, 400},
      {"railways", {"railway_line"}, 10, 80},
      {"rivers and streams", {"waterlines"}, 40, 150},
      {"villages", {"points_village"}, 10, 20},
      {"hamlets and localities", {"points_hamlet"}, 3, 10},
      {"pitches", {"pitch"}, 30, 80},
      {"borders", {"admin"}, 20, 400},
      {"symbols", {"points_icon"}, 500, 2000},
  };
  for (const Case& c : cases) {
    long long n = 0;
    for (const char* theme : c.themes) n += Rows(theme);
    std::printf("  %-24s %lld\n", c.what, n);
    RecordProperty(c.what, std::to_string(n));
    EXPECT_GE(n, c.min) << c.what;
    EXPECT_LE(n, c.max) << c.what;
  }
  // No motorway or trunk road in the principality.
  EXPECT_EQ(Rows("motorway") + Rows("trunk"), 0);
  // The capital with its capital tag; peaks with their elevation; translated names.
  ::Db lite(Db("points_lite"));
  EXPECT_EQ(lite.Int("SELECT count(*) FROM planet_osm_point WHERE name='Vaduz' AND place='town' AND capital='yes'"), 1);
  ::Db rest(Db("points_rest"));
  EXPECT_GE(rest.Int("SELECT count(*) FROM planet_osm_point WHERE \"natural\"='peak' AND ele IS NOT NULL"), 5);
  ::Db roads(Db("secondary"));
  EXPECT_GE(roads.Int("SELECT count(*) FROM planet_osm_roads WHERE name IS NOT NULL"), 10);
  EXPECT_GE(roads.Int("SELECT count(*) FROM planet_osm_roads WHERE ref IS NOT NULL"), 1);
}

TEST_F(LiechtensteinData, EveryThemeTableHasItsRtreeColumnsAndGeometry) {
  std::vector<std::string> themes = ThemesInFolder(folder, "europe");
  EXPECT_GE(themes.size(), 170u);
  const char* required[] = {"fid",        "way",      "osm_id", "name",    "namedde", "nameeen", "nameffr",
                            "population", "capital",  "ele",    "highway", "natural", "landuse", "admin_level",
                            "oneway",     "ref",      "sport",  "surface", "z_order", "way_area"};
  for (const std::string& theme : themes) {
    ::Db db(Db(theme));
    ASSERT_TRUE(db) << theme;
    std::vector<std::string> tables = db.DataTables();
    EXPECT_FALSE(tables.empty()) << theme;
    for (const std::string& table : tables) {
      std::vector<std::string> columns = db.ResultColumns("SELECT * FROM \"" + table + "\"");
      for (const char* c : required)
        EXPECT_NE(std::find(columns.begin(), columns.end(), c), columns.end()) << theme << "." << table << " lacks " << c;
      // The R-tree Mapnik looks for, holding every row (an empty table holds
      // one placeholder row with a negative id, so that Mapnik takes it).
      std::string index = "idx_" + table + "_way";
      EXPECT_EQ(db.Int("SELECT count(*) FROM \"" + index + "\" WHERE pkid >= 0"), db.Rows(table)) << theme << " " << index;
      EXPECT_GE(db.Int("SELECT count(*) FROM \"" + index + "\""), 1) << theme << " " << index;
      // Little-endian WKB in degrees around the extract (whole relations such
      // as the Rhine's banks reach beyond its edge).
      EXPECT_EQ(db.Int("SELECT count(*) FROM \"" + table + "\" WHERE way IS NULL OR substr(hex(way),1,2)<>'01'"), 0)
          << theme;
      if (db.Rows(table) > 0) {
        EXPECT_EQ(db.Int("SELECT count(*) FROM \"" + index +
                         "\" WHERE xmin<9.0 OR xmax>10.0 OR ymin<46.5 OR ymax>48.0"),
                  0)
            << theme;
      }
    }
  }
}

TEST_F(LiechtensteinData, SmallScaleTwinsAreSimplified) {
  for (const char* pair : {"forest_1", "forest_2", "residential_2"}) {
    std::string stem = pair;
    std::string low = stem.substr(0, stem.size() - 2) + "_low" + stem.substr(stem.size() - 2);
    ::Db full(Db(stem)), twin(Db(low));
    std::string table = stem.rfind("forest", 0) == 0 ? "landuse" : "planet_osm_polygon";
    long long fullBytes = full.Int("SELECT sum(length(way)) FROM " + table);
    long long lowBytes = twin.Int("SELECT sum(length(way)) FROM " + table);
    EXPECT_GT(fullBytes, 0) << stem;
    EXPECT_LT(lowBytes, fullBytes * 0.8) << low;
    EXPECT_LE(twin.Rows(table), full.Rows(table)) << low;
  }
  // The smallest size class has no small-scale twin worth drawing.
  EXPECT_EQ(Rows("forest_low_4"), 0);
  EXPECT_GT(Rows("forest_4"), 0);
}

TEST_F(LiechtensteinData, CoverageGridMarksTheExtractCellsOfTheClassesItFeeds) {
  std::string scratch = MakeScratchFolder("databuilder_grid");
  std::string grid = scratch + "/sqliteArea.bin";
  ASSERT_EQ(RunBuilder({"grid", folder, grid}), 0);
  std::ifstream in(grid, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 7970400u);
  auto cell = [&](int c, int row, int col) { return bytes[size_t(c) * 64800 + row * 360 + col]; };
  auto cellsSet = [&](int c) {
    int n = 0;
    for (int i = 0; i < 64800; i++) n += bytes[size_t(c) * 64800 + i] != 0;
    return n;
  };
  // Liechtenstein lies in 47.04..47.27 N, 9.47..9.64 E: row 42, column 189.
  const uint8_t europe = 0x80;
  auto cellsNearby = [&](int c) {
    int n = 0;
    for (int row = 41; row <= 43; row++)
      for (int col = 188; col <= 190; col++) n += cell(c, row, col) != 0;
    return n;
  };
  for (int c : {6, 37, 68, 75, 82, 91, 93, 95, 96, 102, 107, 111, 116, 120, 121, 122}) {
    EXPECT_EQ(cell(c, 42, 189), europe) << "class " << c;
    EXPECT_EQ(cellsSet(c), cellsNearby(c)) << "class " << c;
    EXPECT_LE(cellsSet(c), 2) << "class " << c;
  }
  // Classes without objects in the extract (motorways, glaciers, ferries) have none.
  for (int c : {104, 109, 114, 56, 98, 1, 79, 83}) EXPECT_EQ(cellsSet(c), 0) << "class " << c;
  // The world shapes of the background and land classes cover the region's territory.
  EXPECT_EQ(cell(0, 42, 189), europe);
  EXPECT_EQ(cell(0, 90 - 52, 180 + 13), europe);  // Berlin
  EXPECT_EQ(cell(0, 90 - 40, 180 - 74), 0);       // New York
  EXPECT_EQ(cellsSet(2), cellsSet(0));
  // Only the europe bit is ever set.
  for (uint8_t b : bytes) ASSERT_EQ(b & ~europe, 0);
}

}  // namespace

namespace {

TEST(DataBuilderPlaces, PopulationsComeFromThePlaceListWhereTheExtractHasNone) {
  TV_REQUIRE_SHARED_DATA();
  std::string shared = SharedDataFolder();
  std::string scratch = MakeScratchFolder("databuilder_places");
  ASSERT_EQ(RunBuilder({"build", "--input", shared + "/osm/liechtenstein-2013-08-03.osm.pbf", "--output",
                        scratch + "/data", "--places", shared + "/world/cities1000.tsv"}),
            0);
  Db villages(scratch + "/data/world/europe_points_village.sqlite");
  long long with = villages.Int("SELECT count(*) FROM planet_osm_point WHERE population IS NOT NULL");
  std::printf("  villages with population: %lld of %lld\n", with, villages.Rows("planet_osm_point"));
  EXPECT_GE(with, 8);
  EXPECT_EQ(villages.Texts("SELECT population FROM planet_osm_point WHERE name='Schaan'"),
            std::vector<std::string>{"5748"});
  Db lite(scratch + "/data/world/europe_points_lite.sqlite");
  EXPECT_EQ(lite.Texts("SELECT population||capital FROM planet_osm_point WHERE name='Vaduz'"),
            std::vector<std::string>{"5197yes"});
  // A list without the needed columns is refused, and nothing is built.
  std::ofstream(scratch + "/bad.tsv") << "id\tcity\n1\tVaduz\n";
  std::string errors;
  EXPECT_NE(RunBuilder({"build", "--input", shared + "/osm/liechtenstein-2013-08-03.osm.pbf", "--output",
                        scratch + "/bad", "--places", scratch + "/bad.tsv"},
                       &errors),
            0);
  EXPECT_NE(errors.find("lacks one of the columns"), std::string::npos) << errors;
  EXPECT_FALSE(Exists(scratch + "/bad"));
}

TEST(DataBuilderPlaces, PlaceNamesMatchTheListWithoutRegardToCase) {
  std::string scratch = MakeScratchFolder("databuilder_places_case");
  const struct {
    const char* osmName;
    const char* listName;
    const char* population;  // expected in the village table, "" for none
  } cases[] = {
      {"La Massana", "la Massana", "9000"},    // OpenStreetMap and GeoNames capitalise differently
      {"ÉCHALLENS", "Échallens", "5600"},      // beyond ASCII
      {"Ordino", "Ordino Nord", ""},           // a longer name is another place
      {"Straße", "STRASSE", ""},               // case folding, not spelling variants
  };
  std::ofstream osm(scratch + "/places.osm");
  std::ofstream list(scratch + "/places.tsv");
  osm << "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n";
  list << "name\tpopulation\tlon\tlat\n";
  int id = 1;
  for (const auto& c : cases) {
    const double lon = 1.50 + id * 0.05, lat = 42.55;
    osm << "<node id='" << id << "' lat='" << lat << "' lon='" << lon << "' version='1'>"
        << "<tag k='place' v='village'/><tag k='name' v='" << c.osmName << "'/></node>\n";
    list << c.listName << "\t" << (c.population[0] ? c.population : "1234") << "\t" << lon + 0.01 << "\t" << lat
         << "\n";
    id++;
  }
  osm << "</osm>\n";
  osm.close();
  list.close();
  ASSERT_EQ(RunBuilder({"build", "--input", scratch + "/places.osm", "--output", scratch + "/data", "--region",
                        "europe", "--places", scratch + "/places.tsv"}),
            0);
  Db villages(scratch + "/data/world/europe_points_village.sqlite");
  for (const auto& c : cases)
    EXPECT_EQ(villages.Texts(std::string("SELECT coalesce(population,'') FROM planet_osm_point WHERE name='") +
                             c.osmName + "'"),
              std::vector<std::string>{c.population})
        << c.osmName;
}

}  // namespace
