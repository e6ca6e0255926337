// Every layer class written, loaded and rendered in both projections at a
// street, a city, a region and a country scale, on the real data and on the
// demo town. A definition that names a missing picture, font or column
// fails here.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <set>

#include "render/render.h"
#include "render_test_support.h"
#include "writer_test_support.h"

namespace {

constexpr int kSize = 256;
// Map centres: Vaduz in the real extract, the demo town of the builder.
struct Centre {
  double lon, lat;
};
constexpr Centre kVaduz = {9.525, 47.14};
constexpr Centre kDemoTown = {10.9, 47.8};

// Everything on: every style group and form that the default record leaves
// out is switched on here, so that all of them meet the real data.
void SwitchEverythingOn(MapStyleRecord& s, bool onModes) {
  s.showCountryBorders = s.showFederalBorders = 1;
  s.showDirections = s.showStations = s.showSustenance = s.showTourismSymbols = 1;
  s.showOtherSymbols = s.showEducation = s.showTransportation = s.showFinancial = 1;
  s.showHealthcare = s.showEntertainment = 1;
  for (auto& sw : s.layerSwitches) sw = 1;
  for (int i = 0; i < kEffectSlotCount; ++i) {
    s.effects[i].deformOn = 1;
    s.effects[i].deformLevel = uint8_t(i % 3);
  }
  s.oceanStyle = 1;
  // Local names first: the extract has few translated names.
  s.preferredLanguage = 0;
  s.alternativeLanguage = 1;
  s.sortCitiesBySize = 1;
  s.populationFilterStep = 1;
  s.alwaysShowCapitals = 1;
  if (onModes) {
    for (auto& m : s.roadDisplayMode) m = 1;
    s.secondaryDisplayMode = s.minorRoadDisplayMode = 1;
    for (RoadLineStyle* r : {&s.motorwayLine, &s.trunkLine, &s.primaryLine, &s.secondaryLine,
                             &s.minorRoadLine})
      r->labelMode = 1;
    s.railDisplayMode = 1;
    s.tramDisplayMode = 1;
    for (auto& m : s.placeLabelMode) m = 1;
    for (auto& l : s.placeLabels) l.pointSize = 3;
    for (auto& m : s.natureLabelMode) m = 1;
    for (auto& l : s.natureLabels) l.pointSize = 2;
    s.maxDetails = 1;
    s.showWaterBorders = 1;
    s.preferredLanguage = 3;
    s.alternativeLanguage = 0;
  }
}

struct Scale {
  const char* name;
  double spanDegrees;  // longitude span of the map
};
// About 1:9000, 1:75000 and 1:700000 at 256 pixels; the street scale
// (1:4000) reaches the rules that only the largest scales draw.
constexpr Scale kScales[] = {
    {"street", 0.0025}, {"city", 0.006}, {"region", 0.05}, {"country", 0.45}};

struct Outcome {
  int loadFailures = 0, renderFailures = 0;
  std::set<int> nonEmpty;
  std::string failures;
  size_t previewPixels = 0;
};

void SetArea(MapStyleRecord& s, Centre centre, double span, int projection) {
  double lat = centre.lat * M_PI / 180;
  double dy = projection == 1 ? span * std::cos(lat) : span;
  s.areaWest = centre.lon - span / 2;
  s.areaEast = centre.lon + span / 2;
  s.areaNorth = centre.lat + dy / 2;
  s.areaSouth = centre.lat - dy / 2;
  s.imageWidth = s.imageHeight = kSize;
  s.projection = projection;
}

// Writes, loads and renders all 123 classes; adds each class image to the
// contact sheet (tiles of half size over white) and to a composite map.
Outcome RenderAllClasses(const std::string& data, Centre centre, const std::string& scratch,
                         int projection, const Scale& scale, bool onModes,
                         const std::string& sheetName) {
  Outcome o;
  SetUpMainWriterState(data);
  SwitchEverythingOn(MapStyle, onModes);
  SetArea(MapStyle, centre, scale.spanDegrees, projection);
  const int cols = 12, rows = 11, tile = kSize / 2;
  std::vector<uint8_t> sheet(size_t(cols * tile) * rows * tile * 4, 255);
  std::vector<uint8_t> map(size_t(kSize) * kSize * 4, 0);
  for (size_t i = 0; i < map.size(); i += 4) {
    map[i] = 0xF2, map[i + 1] = 0xEF, map[i + 2] = 0xE9, map[i + 3] = 255;
  }
  std::string path = scratch + "osmdef.xml";
  std::vector<uint8_t> rgba;
  for (int c = 0; c < kLayerClassCount; ++c) {
    std::remove(path.c_str());
    WriteMapDefinition(path.c_str(), c);
    if (!Exists(path)) continue;  // nothing written for the class
    int r = RenderDefinitionFile(path, MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
                                 MapStyle.areaSouth, kSize, kSize, projection, rgba);
    if (r != 0) {
      (r == -1 ? o.loadFailures : o.renderFailures)++;
      o.failures += " " + std::to_string(c) + (r == -1 ? "(load)" : "(render)");
      std::string keep = scratch + "failed_" + std::to_string(c) + ".xml";
      std::rename(path.c_str(), keep.c_str());
      continue;
    }
    if (CountOpaquePixels(rgba) > 0) o.nonEmpty.insert(c);
    // The composite takes the classes as the workers hand them over (tinted
    // in their class colours); classes that cover the whole map would hide
    // the rest of it.
    if (c != 0 && c != 2 && c != 83 && c != 119) {
      std::vector<uint8_t> tinted = rgba;
      if (IsTintedLayerClass(c)) {
        // The mask colour becomes the class colour with its alpha.
        uint32_t color = LayerClassColorOf(MapStyle, c);
        for (size_t i = 0; i < tinted.size(); i += 4) {
          unsigned cover = std::max(tinted[i], tinted[i + 1]);
          tinted[i] = uint8_t(color >> 16), tinted[i + 1] = uint8_t(color >> 8);
          tinted[i + 2] = uint8_t(color);
          tinted[i + 3] = uint8_t((color >> 24) * cover / 255);
        }
      }
      BlendOver(map, tinted);
    }
    int tx = (c % cols) * tile, ty = (c / cols) * tile;
    for (int y = 0; y < tile; ++y)
      for (int x = 0; x < tile; ++x) {
        const uint8_t* p = &rgba[(size_t(2 * y) * kSize + 2 * x) * 4];
        uint8_t* q = &sheet[(size_t(ty + y) * cols * tile + tx + x) * 4];
        unsigned a = p[3];
        for (int k = 0; k < 3; ++k) q[k] = uint8_t((p[k] * a + 255 * (255 - a)) / 255);
      }
  }
  // The reduced preview map, written in the "Preview" view.
  ViewMode = 0;
  std::remove(path.c_str());
  WriteMapDefinition(path.c_str(), 119);
  ViewMode = 1;
  if (Exists(path)) {
    int r = RenderDefinitionFile(path, MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
                                 MapStyle.areaSouth, kSize, kSize, projection, rgba);
    if (r != 0) {
      (r == -1 ? o.loadFailures : o.renderFailures)++;
      o.failures += " preview";
      std::rename(path.c_str(), (scratch + "failed_preview.xml").c_str());
    } else {
      o.previewPixels = CountOpaquePixels(rgba);
      SaveCompressedPng(sheetName + "_preview", rgba.data(), kSize, kSize);
    }
  } else {
    o.failures += " preview(not written)";
    o.loadFailures++;
  }
  SaveCompressedPng(sheetName + "_classes", sheet.data(), cols * tile, rows * tile);
  SaveCompressedPng(sheetName + "_map", map.data(), kSize, kSize);
  return o;
}

class ClassRenderMatrix : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureMapLibrary());
    scratch = MakeScratchFolder("class_render_matrix");
  }
  // Renders the matrix on one data folder; returns the non-empty classes per
  // (modes, projection) over the four scales.
  std::map<std::pair<bool, int>, std::set<int>> RenderMatrix(const std::string& data,
                                                              Centre centre,
                                                              const std::string& label) {
    std::map<std::pair<bool, int>, std::set<int>> seen;
    for (bool onModes : {false, true})
      for (int projection : {0, 1})
        for (const Scale& scale : kScales) {
          std::string name = label + "_" + (onModes ? "on" : "auto") + "_" +
                             (projection ? "mercator" : "wgs84") + "_" + scale.name;
          Outcome o = RenderAllClasses(data, centre, scratch, projection, scale, onModes, name);
          EXPECT_EQ(o.loadFailures + o.renderFailures, 0) << name << ":" << o.failures;
          EXPECT_GT(o.previewPixels, 0u) << name << ": the preview map drew nothing";
          seen[{onModes, projection}].insert(o.nonEmpty.begin(), o.nonEmpty.end());
          std::string list;
          for (int c : o.nonEmpty) list += " " + std::to_string(c);
          std::printf("%s non-empty:%s\n", name.c_str(), list.c_str());
        }
    return seen;
  }
  std::string scratch;
};

// Classes that the Liechtenstein extract has features of, seen at least at
// one of the scales: land, land use, leisure, woods, water, paths, roads of
// three kinds, buildings, trees, borders, road names, labels and symbols.
const std::set<int> kClassesWithData = {0,  2,  3,  5,  6,  11,  12,  13,  14,  19,  47,  63,  68,
                                        69, 75, 81, 82, 88, 89,  92,  93,  94,  95,  96,  97,  100,
                                        101, 102, 105, 106, 107, 110, 111, 112, 116, 118, 119, 120,
                                        121, 122};

TEST_F(ClassRenderMatrix, RealDataEveryClassInBothProjectionsAtFourScales) {
  TV_REQUIRE_SHARED_DATA();
  std::string why;
  std::string data = RealDataFolder(&why);
  if (data.empty()) GTEST_SKIP() << why;
  auto seen = RenderMatrix(data, kVaduz, "real");
  for (const auto& [key, classes] : seen) {
    auto [onModes, projection] = key;
    std::set<int> expected = kClassesWithData;
    // Automatic railway rules stop at 1:100000, which the Mercator region
    // scale passes; the on mode draws them at every scale.
    if (onModes || projection == 0) expected.insert(91);
    for (int c : expected)
      EXPECT_TRUE(classes.count(c)) << "class " << c << " drew nothing, projection " << projection
                                    << (onModes ? " (on modes)" : " (automatic modes)");
  }
}

TEST_F(ClassRenderMatrix, DemoDataEveryClassInBothProjectionsAtFourScales) {
  std::string why;
  std::string data = BuiltDataFolder("demo", &why);
  if (data.empty()) GTEST_SKIP() << why;
  auto seen = RenderMatrix(data, kDemoTown, "demo");
  // The demo town has roads, buildings, water, woods and names.
  for (const auto& [key, classes] : seen)
    for (int c : {2, 110, 116, 121})
      EXPECT_TRUE(classes.count(c)) << "class " << c << " drew nothing in the demo town";
}

}  // namespace
