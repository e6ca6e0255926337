// Maps of a coast: the real Malta extract, and a cut of it through the main
// island whose coastline leaves the cut's edge, built into data folders and
// rendered at town and district scale in both projections, plain, over the
// ocean picture and over the satellite picture. Known places on land are
// drawn as land and known water as water; built with the world outline
// only (the 1:50m outline runs straight past the harbours) the same places
// come out wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "render_test_support.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

struct Spot {
  const char* name;
  double lon, lat;
  bool land;
};

// Places of the 2018 extract, checked against its coastline and mapped
// objects. The world outline has sea at Rinella and at the town centres of
// Marsaskala and Xghajra (which their streets and houses cover), and land
// over the harbours beside Valletta.
constexpr Spot kValletta = {"Valletta, St George's Square", 14.51434, 35.89904, true};
constexpr Spot kGrandHarbour = {"Grand Harbour, open water", 14.5200, 35.8957, false};
constexpr Spot kMarsamxett = {"Marsamxett Harbour, open water", 14.5038, 35.8999, false};
constexpr Spot kMarsaskala = {"Marsaskala, town centre", 14.55919, 35.86292, true};
constexpr Spot kXghajra = {"Xghajra, village centre", 14.54763, 35.88757, true};
constexpr Spot kQormi = {"Qormi, inland town", 14.4720, 35.8760, true};
constexpr Spot kRinella = {"Rinella, open ground by the shore", 14.5407, 35.8924, true};
constexpr Spot kOffshore = {"offshore, north-east of Valletta", 14.5500, 35.9150, false};
constexpr Spot kMarsaskalaBay = {"Marsaskala bay, open water", 14.5643, 35.8650, false};

struct View {
  const char* name;
  double lon, lat;  // centre
  double scale;     // denominator
  int width, height;
  std::vector<Spot> spots;
};

const View kViews[] = {
    {"valletta_10k", 14.5150, 35.8960, 10000, 640, 640, {kValletta, kGrandHarbour}},
    {"marsaskala_10k", 14.5610, 35.8640, 10000, 640, 480, {kMarsaskala, kMarsaskalaBay}},
    {"island_150k", 14.4200, 35.9300, 150000, 900, 700, {kValletta, kOffshore}},
    {"harbours_50k", 14.5100, 35.8850, 50000, 900, 700,
     {kValletta, kGrandHarbour, kMarsamxett, kXghajra, kQormi, kRinella, kOffshore}},
};

struct Look {
  const char* name;
  int backgroundMode, oceanStyle;
};
constexpr Look kLooks[] = {{"plain", 0, 0}, {"ocean", 0, 1}, {"satellite", 2, 0}};

// The record's area for a view: its centre at the given scale (the map
// library's: 0.28 mm pixels, degrees as metres of the equator).
void SetView(const View& v, int projection) {
  ResetMapStyleDefaults();
  const double metres = v.scale * 0.00028;
  const double degree = kEarthCircumference / 360.0;
  MapStyle.areaWest = v.lon - v.width * metres / degree / 2;
  MapStyle.areaEast = v.lon + v.width * metres / degree / 2;
  if (projection == 0) {
    MapStyle.areaNorth = v.lat + v.height * metres / degree / 2;
    MapStyle.areaSouth = v.lat - v.height * metres / degree / 2;
  } else {
    const double y = LatitudeToMercatorY(v.lat);
    MapStyle.areaNorth = MercatorYToLatitude(y - v.height * metres / 2);
    MapStyle.areaSouth = MercatorYToLatitude(y + v.height * metres / 2);
  }
  MapStyle.imageWidth = v.width;
  MapStyle.imageHeight = v.height;
  MapStyle.projection = projection;
  MapStyle.mapMode = 0;
  ViewMode = 1;
}

void SpotPixel(const Spot& s, int* x, int* y) {
  const double fx = (s.lon - MapStyle.areaWest) / (MapStyle.areaEast - MapStyle.areaWest);
  double fy;
  if (MapStyle.projection == 0) {
    fy = (MapStyle.areaNorth - s.lat) / (MapStyle.areaNorth - MapStyle.areaSouth);
  } else {
    const double top = LatitudeToMercatorY(MapStyle.areaNorth), bottom = LatitudeToMercatorY(MapStyle.areaSouth);
    fy = (LatitudeToMercatorY(s.lat) - top) / (bottom - top);
  }
  *x = int(fx * MapStyle.imageWidth);
  *y = int(fy * MapStyle.imageHeight);
}

// The sea is drawn in the water colour, which the tests set to one no
// land feature has; over the ocean picture it is that picture, blue where
// land never is. The median of a small square around the spot stands for
// it, so that a road or a label edge does not decide.
constexpr uint32_t kTestWater = 0xFFD000D0;

bool DrawnAsWater(const std::vector<uint8_t>& map, int w, int h, int cx, int cy, bool oceanPicture,
                  std::string* seen) {
  std::vector<int> water;
  for (int y = std::max(0, cy - 3); y <= std::min(h - 1, cy + 3); ++y)
    for (int x = std::max(0, cx - 3); x <= std::min(w - 1, cx + 3); ++x) {
      const uint8_t* p = &map[(size_t(y) * w + x) * 4];
      const bool magenta = std::abs(p[0] - 0xD0) < 48 && p[1] < 64 && std::abs(p[2] - 0xD0) < 48;
      const bool blue = int(p[2]) - int(p[0]) >= 25;
      water.push_back(magenta || (oceanPicture && blue));
    }
  const long waterCount = std::count(water.begin(), water.end(), 1);
  const uint8_t* p = &map[(size_t(cy) * w + cx) * 4];
  char text[96];
  std::snprintf(text, sizeof text, "rgb %d,%d,%d; %ld of %zu pixels around it water", p[0], p[1], p[2], waterCount,
                water.size());
  *seen = text;
  return waterCount * 2 > long(water.size());
}

// A data folder built from an extract, with its coverage grid (trailing '/').
// The extract is there: a folder that cannot be built is a failure.
std::string CoastFolder(const std::string& name, const std::vector<std::string>& args, std::string* why) {
  std::vector<std::string> all = args;
  all.push_back("--world");
  all.push_back(SharedDataFolder() + "/world");
  const std::string folder = CachedTestDataFolder(name, all, why);
  if (folder.empty()) return {};
  if (!Exists(folder + "sqliteArea.bin")) {
    const std::string grid = MakeScratchFolder("coast-grid-" + name) + "sqliteArea.bin";
    if (RunProgramAndWait(std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder", {"grid", folder, grid}) != 0) {
      *why = "the coverage grid of " + folder + " could not be made";
      return {};
    }
    std::rename(grid.c_str(), (folder + "sqliteArea.bin").c_str());
  }
  return folder;
}

std::string MaltaExtract() { return SharedDataFolder() + "/osm/malta-2018-08-28.osm.pbf"; }

// The main island cut by osmium through its middle: the coast leaves the
// cut on its west, north and south edges.
std::string MaltaCut(std::string* why) {
  return OsmiumCut(MaltaExtract(), "14.40,35.82,14.60,35.95", "malta-cut-14.40-35.82-14.60-35.95.osm.pbf", why);
}

class CoastRender : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_REQUIRE_RENDER_ENVIRONMENT();
    if (!Exists(MaltaExtract())) GTEST_SKIP() << MaltaExtract() << " is absent";
  }

  // Renders every view and look of a folder; returns the spots drawn wrong.
  std::vector<std::string> WrongSpots(const std::string& folder, const std::string& tag,
                                      const std::vector<Look>& looks) {
    PointWorkersAtData(folder, folder + "sqliteArea.bin", false);
    std::vector<std::string> wrong;
    for (int projection = 0; projection <= 1; ++projection)
      for (const Look& look : looks)
        for (const View& view : kViews) {
          SetView(view, projection);
          MapStyle.backgroundMode = uint8_t(look.backgroundMode);
          MapStyle.oceanStyle = uint8_t(look.oceanStyle);
          MapStyle.waterColor = kTestWater;
          uint8_t failed = 0;
          const std::vector<uint8_t> map = RenderLiveMap(&failed);
          FreeMapBuffer();
          const std::string name = tag + "_" + view.name + "_" + look.name + (projection ? "_mercator" : "_wgs84");
          if (map.empty()) {
            wrong.push_back(name + ": no map");
            continue;
          }
          SaveTestPng("coast_" + name, map.data(), view.width, view.height);
          for (const Spot& spot : view.spots) {
            int x, y;
            SpotPixel(spot, &x, &y);
            std::string seen;
            if (x < 0 || y < 0 || x >= view.width || y >= view.height) {
              wrong.push_back(name + ": " + spot.name + " lies outside the map");
            } else if (DrawnAsWater(map, view.width, view.height, x, y, look.oceanStyle != 0, &seen) == spot.land) {
              wrong.push_back(name + ": " + spot.name + " at " + std::to_string(x) + "," + std::to_string(y) +
                              " is drawn as " + (spot.land ? "water" : "land") + " (" + seen + ")");
            }
          }
        }
    return wrong;
  }
};

TEST_F(CoastRender, LandAndSeaFollowTheCoastlineOfTheWholeIsland) {
  std::string why;
  const std::string folder = CoastFolder("malta", {"--input", MaltaExtract()}, &why);
  ASSERT_FALSE(folder.empty()) << why;
  const std::vector<std::string> wrong = WrongSpots(folder, "malta", {std::begin(kLooks), std::end(kLooks)});
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

TEST_F(CoastRender, LandAndSeaFollowACoastlineThatLeavesTheExtract) {
  std::string why;
  const std::string cut = MaltaCut(&why);
  if (cut.empty()) GTEST_SKIP() << why;
  const std::string folder = CoastFolder("malta-cut", {"--input", cut}, &why);
  ASSERT_FALSE(folder.empty()) << why;
  const std::vector<std::string> wrong = WrongSpots(folder, "cut", {std::begin(kLooks), std::end(kLooks)});
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

// The same places with the world outline: the harbours are land and the
// shore at Rinella sea. This is what the checks above would see if the
// coastline were not used.
TEST_F(CoastRender, TheWorldOutlineAloneGetsTheSamePlacesWrong) {
  std::string why;
  const std::string folder = CoastFolder("malta-outline", {"--input", MaltaExtract(), "--no-coastline"}, &why);
  ASSERT_FALSE(folder.empty()) << why;
  const std::vector<std::string> wrong = WrongSpots(folder, "outline", {kLooks[0]});
  std::string all;
  for (const std::string& w : wrong) all += w + "\n";
  for (const char* expected : {kGrandHarbour.name, kMarsamxett.name, kRinella.name})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " is right even without the coastline:\n" << all;
}

}  // namespace
