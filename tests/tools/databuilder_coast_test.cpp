// The data builder on coastline it cannot trust: a cut of the Malta extract
// around Valletta's harbours, with its coastline edited the ways mappers get
// it wrong (a way or an island drawn the wrong way round, the whole coast
// reversed, a way missing). Each build says what it found, with the way,
// and keeps the world outline for the extract, never a flooded town or a
// harbour filled with land. The same cut as mapped gets its own coast. And
// the relief's sea follows the coast the folder was built with.
#include <jxl/codestream_header.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "databuilder_test_support.h"
#include "platform/jxl_codec.h"

namespace {

std::string MaltaExtract() { return SharedDataFolder() + "/osm/malta-2018-08-28.osm.pbf"; }

// The harbours of Valletta: 12 coastline ways that run into and out of the
// cut, and Manoel Island (way 127163329), a closed ring.
std::string HarbourCut(std::string* why) {
  return OsmiumCut(MaltaExtract(), "14.50,35.885,14.54,35.905", "malta-harbours-14.50-35.885-14.54-35.905.osm", why);
}

// Edits the <way> elements of an .osm file: `edit` gets each way's id, its
// text and whether it is coastline, and returns the new text ("" drops it).
std::string EditWays(const std::string& osm, const std::function<std::string(long long, const std::string&, bool)>& edit) {
  std::string out;
  size_t at = 0;
  while (true) {
    const size_t start = osm.find("<way id=\"", at);
    if (start == std::string::npos) break;
    const size_t end = osm.find("</way>", start) + 6;
    out.append(osm, at, start - at);
    const std::string way = osm.substr(start, end - start);
    const long long id = std::atoll(way.c_str() + 9);
    out += edit(id, way, way.find("<tag k=\"natural\" v=\"coastline\"/>") != std::string::npos);
    at = end;
  }
  out.append(osm, at, std::string::npos);
  return out;
}

// The way with its node references in the opposite order.
std::string Reversed(const std::string& way) {
  std::vector<std::string> lines;
  std::istringstream in(way);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<size_t> nodes;
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].find("<nd ref=") != std::string::npos) nodes.push_back(i);
  for (size_t a = 0, b = nodes.size(); a + 1 < b; a++, b--) std::swap(lines[nodes[a]], lines[nodes[b - 1]]);
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return out;
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::string x = ReadFileBytes(a);
  return !x.empty() && x == ReadFileBytes(b);
}

class CoastBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_REQUIRE_SHARED_DATA();
    if (!Exists(MaltaExtract())) GTEST_SKIP() << MaltaExtract() << " is absent";
    std::string why;
    cut = HarbourCut(&why);
    if (cut.empty()) GTEST_SKIP() << why;
    scratch = MakeScratchFolder("databuilder_coast");
  }
  // Builds the edited cut; the builder's exit code and error output.
  int Build(const std::string& name, const std::string& osm, std::string* errors) {
    const std::string input = scratch + "/" + name + ".osm";
    if (!WriteFileBytes(input, osm)) return -1;
    return RunBuilder({"build", "--input", input, "--output", scratch + "/" + name, "--world",
                       SharedDataFolder() + "/world"},
                      errors);
  }
  bool KeptTheWorldOutline(const std::string& name) const {
    bool same = true;
    for (const char* stem : {"world", "ocean", "world_mercator", "ocean_mercator"})
      same = same && SameFile(scratch + "/" + name + "/world/" + stem + ".shp",
                              SharedDataFolder() + "/world/" + stem + ".shp");
    return same;
  }
  std::string cut, scratch;
};

TEST_F(CoastBuild, TheHarboursAsMappedGetTheirOwnCoast) {
  std::string errors;
  ASSERT_EQ(Build("mapped", ReadFileBytes(cut), &errors), 0) << errors;
  EXPECT_EQ(errors.find("coastline:"), std::string::npos) << errors;
  EXPECT_FALSE(SameFile(scratch + "/mapped/world/world.shp", SharedDataFolder() + "/world/world.shp"));
  EXPECT_FALSE(SameFile(scratch + "/mapped/world/ocean_mercator.shp",
                        SharedDataFolder() + "/world/ocean_mercator.shp"));
  // The small-scale outline stays.
  EXPECT_TRUE(SameFile(scratch + "/mapped/world/world_low.shp", SharedDataFolder() + "/world/world_low.shp"));
}

TEST_F(CoastBuild, CoastlineItCannotTrustIsReportedAndTheWorldOutlineKept) {
  const std::string osm = ReadFileBytes(cut);
  const struct {
    const char* name;
    std::function<std::string(long long, const std::string&, bool)> edit;
    std::vector<const char*> said;  // in the error output
  } cases[] = {
      // Manoel Island reaches over the cut's west edge.
      {"island_reversed",
       [](long long id, const std::string& w, bool) { return id == 127163329 ? Reversed(w) : w; },
       {"127163329", "leaves the extract's area twice in a row", "wrong way round"}},
      {"one_way_reversed",
       [](long long id, const std::string& w, bool) { return id == 518837235 ? Reversed(w) : w; },
       {"ways 518837231 and 518837235 all end at", "wrong way round"}},
      // Consistent in itself: only the town that would lie in the sea
      // tells that the land is on the wrong side.
      {"whole_coast_reversed", [](long long, const std::string& w, bool coast) { return coast ? Reversed(w) : w; },
       {"buildings and roads of the extract would lie in the sea", "518837231", "wrong way round"}},
      {"way_missing",
       [](long long id, const std::string& w, bool) { return id == 518837237 ? std::string() : w; },
       {"inside the extract's area", "(way 518837238)", "(way 518837236)", "gap"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string errors;
    ASSERT_EQ(Build(c.name, EditWays(osm, c.edit), &errors), 0) << errors;
    for (const char* text : c.said) EXPECT_NE(errors.find(text), std::string::npos) << text << " in:\n" << errors;
    EXPECT_NE(errors.find("the world outline is kept for this extract's area"), std::string::npos) << errors;
    EXPECT_TRUE(KeptTheWorldOutline(c.name));
  }
}

// The elevation samples (16-bit, 257 x 257) of one stored tile.
std::vector<int16_t> ElevationTile(const std::string& folder, int zoom, int column, int tmsRow) {
  Db db(folder + "/elevation/elevation.mbtiles");
  std::vector<int16_t> heights;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = "SELECT tile_data FROM tiles WHERE zoom_level=" + std::to_string(zoom) +
                          " AND tile_column=" + std::to_string(column) + " AND tile_row=" + std::to_string(tmsRow);
  if (sqlite3_prepare_v2(db.handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    float* samples = nullptr;
    uint64_t w = 0, h = 0;
    JxlBasicInfo info;
    if (DecodeJxlBlob(static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 0)), size_t(sqlite3_column_bytes(stmt, 0)),
                      &samples, &w, &h, &info)) {
      std::vector<uint16_t> raw(size_t(w * h));
      if (ConvertJxlSamples(samples, info, raw.data()) == 0)
        for (uint16_t v : raw) heights.push_back(int16_t(v));
    }
    std::free(samples);
  }
  sqlite3_finalize(stmt);
  return heights;
}

// An extract whose only coastline is a square islet (way 7) in the
// north-west corner of a box laid over Malta's main island.
constexpr double kIsletWest = 14.30, kIsletSouth = 35.80, kIsletEast = 14.60, kIsletNorth = 36.00;
// `order` lists the way's nodes: "12341" counter-clockwise, "14321"
// clockwise, "15241" a bow tie that crosses itself (node 5 lies north-east
// of the square).
std::string IsletExtract(const char* order) {
  char head[256];
  std::snprintf(head, sizeof head,
                "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n"
                " <bounds minlat=\"%.2f\" minlon=\"%.2f\" maxlat=\"%.2f\" maxlon=\"%.2f\"/>\n",
                kIsletSouth, kIsletWest, kIsletNorth, kIsletEast);
  std::string osm = head;
  const double islet[5][2] = {{14.31, 35.98}, {14.312, 35.98}, {14.312, 35.982}, {14.31, 35.982}, {14.314, 35.983}};
  for (int i = 0; i < 5; i++) {
    char node[160];
    std::snprintf(node, sizeof node, " <node id=\"%d\" version=\"1\" lat=\"%.4f\" lon=\"%.4f\"/>\n", i + 1,
                  islet[i][1], islet[i][0]);
    osm += node;
  }
  osm += " <way id=\"7\" version=\"1\">\n";
  for (const char* n = order; *n; n++) osm += std::string("  <nd ref=\"") + *n + "\"/>\n";
  osm += "  <tag k=\"natural\" v=\"coastline\"/>\n  <tag k=\"place\" v=\"islet\"/>\n </way>\n</osm>\n";
  return osm;
}

TEST_F(CoastBuild, AnIsletDrawnClockwiseIsReported) {
  std::string errors;
  ASSERT_EQ(Build("islet_clockwise", IsletExtract("14321"), &errors), 0) << errors;
  EXPECT_NE(errors.find("the coastline ring of way 7 near lon 14.31000, lat 35.98000 runs clockwise (an enclosed "
                        "sea) but lies in the sea: it is drawn the wrong way round"),
            std::string::npos)
      << errors;
  EXPECT_TRUE(KeptTheWorldOutline("islet_clockwise"));
}

TEST_F(CoastBuild, AnIsletThatCrossesItselfIsReported) {
  std::string errors;
  ASSERT_EQ(Build("islet_bow_tie", IsletExtract("15241"), &errors), 0) << errors;
  // Where the ways from node 1 to 5 and from 2 to 4 cross.
  EXPECT_NE(errors.find("the coastline near lon 14.31114, lat 35.98086 (way 7): Self-intersection"), std::string::npos)
      << errors;
  EXPECT_TRUE(KeptTheWorldOutline("islet_bow_tie"));
}

// An extract whose coastline is one islet far out in the sea, in a box laid
// over the main island: inside the box the coast says sea where the world
// outline has Malta, and the relief there goes down to sea level; outside
// the box it is untouched.
TEST_F(CoastBuild, TheReliefsSeaFollowsTheCoastline) {
  if (!Exists("/usr/share/marble/data/maps/earth/srtm/3")) GTEST_SKIP() << "marble-qt-data is not installed";
  const std::string osm = IsletExtract("12341");
  const std::string input = scratch + "/islet.osm";
  ASSERT_TRUE(WriteFileBytes(input, osm));
  std::string errors;
  for (const char* name : {"islet", "outline"}) {
    std::vector<std::string> args = {"build", "--input", input, "--output", scratch + "/" + name, "--world",
                                     SharedDataFolder() + "/world", "--region", "europe"};
    if (std::string(name) == "outline") args.push_back("--no-coastline");
    ASSERT_EQ(RunBuilder(args, &errors), 0) << errors;
  }
  // The finest level (4): 8192 x 4096 samples of 0.044 degrees in tiles of
  // 256; the tile that holds the box's north-west corner holds all of it.
  const int zoom = 4, w = 8192, h = 4096;
  const double west = kIsletWest, south = kIsletSouth, east = kIsletEast, north = kIsletNorth;
  const int column = int((west + 180) / 360 * w) / 256, row = int((90 - north) / 180 * h) / 256;
  const int tmsRow = (h / 256) - 1 - row;
  const std::vector<int16_t> coast = ElevationTile(scratch + "/islet", zoom, column, tmsRow);
  const std::vector<int16_t> outline = ElevationTile(scratch + "/outline", zoom, column, tmsRow);
  ASSERT_EQ(coast.size(), size_t(257 * 257));
  ASSERT_EQ(outline.size(), coast.size());
  int insideLand = 0, insideAfter = 0, outsideChanged = 0;
  for (int y = 0; y < 257; y++)
    for (int x = 0; x < 257; x++) {
      const int gx = column * 256 + x, gy = row * 256 + y;
      // The sample's own extent in degrees.
      const double lon0 = -180 + gx * 360.0 / w, lon1 = lon0 + 360.0 / w;
      const double lat1 = 90 - gy * 180.0 / h, lat0 = lat1 - 180.0 / h;
      const size_t i = size_t(y) * 257 + x;
      const bool inside = lon0 >= west && lon1 <= east && lat0 >= south && lat1 <= north;
      const bool touches = lon1 > west && lon0 < east && lat1 > south && lat0 < north;
      if (inside) {
        insideLand += outline[i] > 0;
        insideAfter += coast[i] != 0;
      } else if (!touches) {
        outsideChanged += coast[i] != outline[i];
      }
    }
  std::printf("  samples inside the box above sea level: %d with the outline, %d with the coast\n", insideLand,
              insideAfter);
  EXPECT_GT(insideLand, 5) << "the world outline's Malta should stand above the sea in the relief";
  EXPECT_EQ(insideAfter, 0) << "the coast's sea is 0 m in the relief";
  EXPECT_EQ(outsideChanged, 0);
}

}  // namespace
