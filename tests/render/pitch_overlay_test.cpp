// Sports-pitch overlay: symbols from a tiny pitch database placed, scaled
// and turned over the map image; pitches that fail a test are skipped.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "render/look/pitch_overlay.h"
#include "render/render.h"
#include "test_support.h"

namespace {

constexpr double kMetresPerDegree = 111194.9;
constexpr double kWest = 10.90, kEast = 10.91, kNorth = 47.805, kSouth = 47.80;
constexpr int kW = 400, kH = 300;

struct Ll {
  double lon, lat;
};

// A ring of a rectangle long x short metres, its long side turned `degrees`
// anticlockwise from east, centred on (lon, lat); `skew` bends the corner
// angle away from 90 degrees.
std::vector<Ll> Rectangle(double lon, double lat, double degrees, double skew = 0) {
  const double a = degrees * M_PI / 180, b = (degrees + 90 + skew) * M_PI / 180;
  const double ux = std::cos(a), uy = std::sin(a), vx = std::cos(b), vy = std::sin(b);
  const double k[5][2] = {{-50, -30}, {50, -30}, {50, 30}, {-50, 30}, {-50, -30}};
  std::vector<Ll> ring;
  for (const auto& c : k) {
    const double mx = c[0] * ux + c[1] * vx, my = c[0] * uy + c[1] * vy;
    ring.push_back({lon + mx / (kMetresPerDegree * std::cos(lat * M_PI / 180)),
                    lat + my / kMetresPerDegree});
  }
  return ring;
}

std::vector<uint8_t> Wkb(const std::vector<Ll>& ring) {
  std::vector<uint8_t> b(13 + ring.size() * 16);
  b[0] = 1;
  const uint32_t type = 3, rings = 1, n = uint32_t(ring.size());
  std::memcpy(&b[1], &type, 4);
  std::memcpy(&b[5], &rings, 4);
  std::memcpy(&b[9], &n, 4);
  for (size_t i = 0; i < ring.size(); ++i) {
    std::memcpy(&b[13 + i * 16], &ring[i].lon, 8);
    std::memcpy(&b[13 + i * 16 + 8], &ring[i].lat, 8);
  }
  return b;
}

class PitchOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("pitch_overlay");
    mkdir((folder_ + "symbols").c_str(), 0755);
    // A portrait symbol, opaque black (the overlay recolours it white).
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 200);
    cairo_t* c = cairo_create(s);
    cairo_set_source_rgba(c, 0, 0, 0, 1);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_write_to_png(s, (folder_ + "symbols/sports-soccer.png").c_str());
    cairo_surface_destroy(s);
    mkdir((folder_ + "world").c_str(), 0755);
    DatabaseFolder = folder_;
    // The pitches of the first region are read.
    std::copy(std::begin(RegionsInView), std::end(RegionsInView), savedRegions_);
    std::fill(std::begin(RegionsInView), std::end(RegionsInView), 0);
    RegionsInView[0] = 1;
    ResetMapStyleDefaults();
    MapStyle.areaWest = kWest;
    MapStyle.areaEast = kEast;
    MapStyle.areaNorth = kNorth;
    MapStyle.areaSouth = kSouth;
    MapStyle.projection = 0;
    MapStyle.showPitchMarking = 1;
    ScaleDenominator = 5000;
    image_.assign(size_t(kW) * kH * 4, 128);
  }
  void TearDown() override {
    std::copy(std::begin(savedRegions_), std::end(savedRegions_), RegionsInView);
  }
  std::string DatabasePath() const {
    return folder_ + "world/" + RegionNames[0] + "_pitch.sqlite";
  }
  // The overlay of the map's view prepared and painted over `image`.
  void Draw(uint8_t* image, size_t symbolBytes = kPreparedSymbolBytes) {
    const PitchOverlaysPtr overlays =
        PreparePitchOverlays(PitchViewOf(MapStyle, kW, kH), symbolBytes);
    PaintPitchOverlays(*overlays, image, kW, kH);
  }
  void MakeDatabase(const std::vector<Ll>& ring, const char* sport) {
    const std::string path = DatabasePath();
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE planet_osm_polygon (way BLOB, fid INTEGER, leisure TEXT, sport "
                 "TEXT);"
                 "CREATE TABLE idx_planet_osm_polygon_way (pkid, xmin, xmax, ymin, ymax);",
                 nullptr, nullptr, nullptr);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const Ll& p : ring) {
      x0 = std::min(x0, p.lon), x1 = std::max(x1, p.lon);
      y0 = std::min(y0, p.lat), y1 = std::max(y1, p.lat);
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO planet_osm_polygon VALUES (?, 1, 'pitch', ?)", -1, &st,
                       nullptr);
    const std::vector<uint8_t> wkb = Wkb(ring);
    sqlite3_bind_blob(st, 1, wkb.data(), int(wkb.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, sport, -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "INSERT INTO idx_planet_osm_polygon_way VALUES (1, ?, ?, ?, ?)", -1,
                       &st, nullptr);
    sqlite3_bind_double(st, 1, x0);
    sqlite3_bind_double(st, 2, x1);
    sqlite3_bind_double(st, 3, y0);
    sqlite3_bind_double(st, 4, y1);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  int ChangedPixels() const {
    int n = 0;
    for (size_t i = 0; i < image_.size(); i += 4) n += image_[i] != 128 ? 1 : 0;
    return n;
  }
  std::string folder_;
  std::vector<uint8_t> image_;
  int savedRegions_[kRegionCount] = {};
};

TEST_F(PitchOverlay, SymbolTakesThePitchSizeAndOrientation) {
  const double lat = 47.8025;
  MakeDatabase(Rectangle(10.905, lat, 30), "soccer");
  Draw(image_.data());
  SaveTestPng("pitch_overlay_soccer", image_.data(), kW, kH);
  // Moments of the white symbol.
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (image_[(size_t(y) * kW + x) * 4] > 192) {
        n += 1, sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
      }
  ASSERT_GT(n, 0);
  const double cx = sx / n, cy = sy / n;
  const double mu20 = sxx / n - cx * cx, mu02 = syy / n - cy * cy, mu11 = sxy / n - cx * cy;
  // The centre falls on pixel 199.99.. of the map, truncated to 199.
  EXPECT_NEAR(cx, 199, 1.5);
  EXPECT_NEAR(cy, 149, 1.5);
  // Scaled to the pitch: 100 x 200 symbol pixels to the 60 m x 1.544 and
  // 100 m sides, then squeezed north-south by cos(latitude).
  const double c0 = std::cos((lat - 30 / kMetresPerDegree - 25 / kMetresPerDegree) * M_PI / 180);
  const double g = 13.5 / (c0 * 5000);
  const double area = 100 * g * 60 * 1.544 * 200 * g * 100 * c0;
  EXPECT_NEAR(n, area, area * 0.1);
  // Its long axis follows the pitch's long side (30 degrees north of east),
  // bent by the squeeze.
  const double axis = 0.5 * std::atan2(2 * mu11, mu20 - mu02) * 180 / M_PI;
  const double expected = std::atan2(-0.5 * c0, 0.866) * 180 / M_PI;
  EXPECT_NEAR(axis, expected, 3.0);
}

TEST_F(PitchOverlay, SkipsWhatItShouldNotDraw) {
  const struct {
    const char* what;
    std::vector<Ll> ring;
    const char* sport;
    double scale;
    int show;
    bool drawn;
  } cases[] = {
      {"at scale 25000", Rectangle(10.905, 47.8025, 30), "soccer", 25000, 1, true},
      {"above scale 25000", Rectangle(10.905, 47.8025, 30), "soccer", 25000.5, 1, false},
      {"switched off", Rectangle(10.905, 47.8025, 30), "soccer", 5000, 0, false},
      {"other sport", Rectangle(10.905, 47.8025, 30), "chess", 5000, 1, false},
      {"no symbol file", Rectangle(10.905, 47.8025, 30), "tennis", 5000, 1, false},
      {"no right angle", Rectangle(10.905, 47.8025, 30, 12), "soccer", 5000, 1, false},
      {"outside the area", Rectangle(10.9122, 47.8025, 30), "soccer", 5000, 1, false},
      {"symbol too large", Rectangle(10.905, 47.8025, 30), "soccer", 150, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    image_.assign(size_t(kW) * kH * 4, 128);
    MakeDatabase(c.ring, c.sport);
    ScaleDenominator = c.scale;
    MapStyle.showPitchMarking = uint8_t(c.show);
    Draw(image_.data());
    EXPECT_EQ(ChangedPixels() > 0, c.drawn);
  }
  // A missing database draws nothing and creates nothing.
  ASSERT_EQ(std::remove(DatabasePath().c_str()), 0);
  ScaleDenominator = 5000;
  MapStyle.showPitchMarking = 1;
  image_.assign(size_t(kW) * kH * 4, 128);
  Draw(image_.data());
  EXPECT_EQ(ChangedPixels(), 0);
  FILE* f = std::fopen(DatabasePath().c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

// The map's symbols are prepared by a render worker and painted by the
// compositor, which takes them only for the view they were made for; those
// beyond the memory for turned symbols are turned when painted, to the same
// pixels.
TEST_F(PitchOverlay, PreparedOnAWorkerAndTakenOnlyForItsView) {
  MakeDatabase(Rectangle(10.905, 47.8025, 30), "soccer");
  std::vector<uint8_t> turnedAhead = image_, turnedWhenPainted = image_;
  Draw(turnedAhead.data());
  Draw(turnedWhenPainted.data(), 0);
  ASSERT_TRUE(turnedAhead != image_);
  EXPECT_TRUE(turnedWhenPainted == turnedAhead);

  const PitchView view = PitchViewOf(MapStyle, kW, kH);
  std::thread worker([&] { KeepPreparedPitchOverlays(PreparePitchOverlays(view)); });
  worker.join();
  PitchView otherScale = view, otherSize = view, otherRegions = view, otherData = view;
  otherScale.scaleDenominator = 10000;
  otherSize.height = kH / 2;
  otherRegions.regions = 2;
  otherData.dataFolder += "elsewhere/";
  for (const PitchView& other : {otherScale, otherSize, otherRegions, otherData})
    EXPECT_EQ(TakePreparedPitchOverlays(other), nullptr);
  PitchOverlaysPtr taken = TakePreparedPitchOverlays(view);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(TakePreparedPitchOverlays(view), nullptr);  // taken once
  PaintPitchOverlays(*taken, image_.data(), kW, kH);
  EXPECT_TRUE(image_ == turnedAhead);
}

}  // namespace
