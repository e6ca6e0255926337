// Label priority: labels are placed in layer order and a label that collides
// with one placed before it is dropped, so the earlier layer wins.
#include <sqlite3.h>

#include <cstring>

#include "platform/platform.h"
#include "render_test_support.h"
#include "writer_test_support.h"

namespace {

// The centre of the rendered area; the city label always sits here.
constexpr double kLon = 9.52, kLat = 47.14;

struct Place {
  const char* name;
  const char* place;
  double lon, lat;
};

// Well-known binary for a point takes 21 bytes: one for the byte order, four for the geometry type
// and eight for each coordinate, hence the offsets 1, 5 and 13. The values are copied in host
// order, which agrees with the marker on a little-endian machine.
std::string PointWkb(double x, double y) {
  std::string wkb(21, '\0');
  wkb[0] = 1;  // little-endian
  uint32_t type = 1;
  std::memcpy(&wkb[1], &type, 4);
  std::memcpy(&wkb[5], &x, 8);
  std::memcpy(&wkb[13], &y, 8);
  return wkb;
}

// A points database in the layout the label layers read, with its R-tree.
bool MakePointsDatabase(const std::string& path, const std::vector<Place>& places) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = sqlite3_exec(db,
                         "CREATE TABLE planet_osm_point (fid INTEGER PRIMARY KEY, way BLOB, "
                         "name TEXT, namedde TEXT, nameeen TEXT, nameffr TEXT, place TEXT, "
                         "population TEXT, capital TEXT);"
                         "CREATE VIRTUAL TABLE idx_planet_osm_point_way USING rtree(pkid, xmin, "
                         "xmax, ymin, ymax);",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  // Both start as null because a failed step skips the prepares, and finalizing a null statement
  // does nothing.
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* index = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db, "INSERT INTO planet_osm_point (fid, way, name, place) VALUES (?,?,?,?)",
                          -1, &insert, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "INSERT INTO idx_planet_osm_point_way VALUES (?,?,?,?,?)", -1, &index,
                          nullptr) == SQLITE_OK;
  // The same number goes into fid and pkid; it is what ties an R-tree entry to its row.
  int fid = 1;
  for (const Place& p : places) {
    // Leaves the loop instead of returning, so that the statements and the database are still
    // closed below.
    if (!ok) break;
    std::string wkb = PointWkb(p.lon, p.lat);
    sqlite3_bind_int(insert, 1, fid);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as wkb lives for one pass of the loop only.
    sqlite3_bind_blob(insert, 2, wkb.data(), int(wkb.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, p.name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, p.place, -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(insert) == SQLITE_DONE;
    // A stepped statement must be reset before new values can be bound in the next pass.
    sqlite3_reset(insert);
    sqlite3_bind_int(index, 1, fid);
    // A point has no extent, so each coordinate is bound twice, as the minimum and the maximum of
    // its axis.
    sqlite3_bind_double(index, 2, p.lon);
    sqlite3_bind_double(index, 3, p.lon);
    sqlite3_bind_double(index, 4, p.lat);
    sqlite3_bind_double(index, 5, p.lat);
    ok = ok && sqlite3_step(index) == SQLITE_DONE;
    sqlite3_reset(index);
    ++fid;
  }
  // Statements go first: sqlite3_close refuses to close a connection that still has open ones.
  sqlite3_finalize(insert);
  sqlite3_finalize(index);
  sqlite3_close(db);
  return ok;
}

struct Counts {
  size_t red = 0, blue = 0;
};

// Each render rebuilds the database with the two places, writes the definition through the global
// MapStyle and counts pixels by colour. The second database has the tables but no rows, so it adds
// no labels.
class LabelPriority : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureMapLibrary());
    folder = MakeScratchFolder("label_priority");
    ASSERT_TRUE(MakeFolders(folder + "world/"));
    ASSERT_TRUE(MakePointsDatabase(folder + "world/europe_points_rest.sqlite", {}));
  }

  // Renders class 121 with a city and a town label in two colours.
  Counts Render(const char* name, double townLat, uint32_t cityColor, uint32_t townColor) {
    std::string db = folder + "world/europe_points_lite.sqlite";
    // A test renders several times, and CREATE TABLE would fail on the file left by the previous
    // call.
    std::remove(db.c_str());
    EXPECT_TRUE(MakePointsDatabase(db, {{"Aaaaaa", "city", kLon, kLat},
                                        {"Bbbbbb", "town", kLon, townLat}}));
    SetUpMainWriterState(folder);
    MapStyleRecord& s = MapStyle;
    // The image covers 0.014 degrees of latitude in 256 pixels, so a town 0.004 degrees further
    // north lies about 73 pixels away, well clear of a label of size 24.
    s.areaWest = kLon - 0.01;
    s.areaEast = kLon + 0.01;
    s.areaNorth = kLat + 0.007;
    s.areaSouth = kLat - 0.007;
    s.imageWidth = s.imageHeight = 256;
    // Everything is switched off except city (1) and town (2). Mode 1 gives one rule without scale
    // limits, so both labels show at this scale.
    for (auto& m : s.placeLabelMode) m = 0;
    s.placeLabelMode[1] = s.placeLabelMode[2] = 1;
    // Point size 0 selects a plain text label without a picture, and halo radius 0 keeps white out
    // of the pixel counts.
    s.placeLabels[1] = {0, 0, 24, cityColor, 0, 0xFFFFFFFF};
    s.placeLabels[2] = {0, 0, 24, townColor, 0, 0xFFFFFFFF};
    for (auto& m : s.natureLabelMode) m = 0;
    s.showTourismLabels = 0;
    // Only the local name is used, which is the one name column the database fills.
    s.preferredLanguage = 0;
    s.alternativeLanguage = 4;
    std::string path = folder + "osmdef.xml";
    EXPECT_EQ(WriteMapDefinition(path.c_str(), 121), 1);
    std::vector<uint8_t> rgba;
    EXPECT_EQ(RenderDefinitionFile(path, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth, 256,
                                   256, 0, rgba),
              0);
    SaveTestPng(std::string("label_priority_") + name, rgba.data(), 256, 256);
    Counts c;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      // Mostly transparent pixels are skipped, and the wide colour limits still accept softened
      // glyph edges while neutral colours count for neither side.
      if (rgba[i + 3] < 128) continue;
      if (rgba[i] > 150 && rgba[i + 2] < 100) ++c.red;
      if (rgba[i + 2] > 150 && rgba[i] < 100) ++c.blue;
    }
    return c;
  }
  std::string folder;
};

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// The first render is the control: it shows that both labels can be drawn, so a count of zero
// later can only come from the collision.
TEST_F(LabelPriority, TheEarlierLayerWinsACollision) {
  // Apart (one above the other), both labels are drawn.
  Counts apart = Render("apart", kLat + 0.004, kRed, kBlue);
  EXPECT_GT(apart.red, 50u);
  EXPECT_GT(apart.blue, 50u);
  // On the same spot the city (its layers come before the towns') wins,
  // whichever colour it has.
  Counts same = Render("city_red", kLat, kRed, kBlue);
  EXPECT_GT(same.red, 50u);
  EXPECT_EQ(same.blue, 0u);
  Counts swapped = Render("city_blue", kLat, kBlue, kRed);
  EXPECT_GT(swapped.blue, 50u);
  EXPECT_EQ(swapped.red, 0u);
}

}  // namespace
