// Labels of different classes never write over each other: place and nature
// names, road names and shields, and the symbols place their labels in one
// collision space, in that order, so a label that would cover one placed
// by an earlier class is dropped, and no road label pushes a place name out.
// The boxes each class placed are read from that space as the workers place
// them; the picture and the boxes are the same with one worker and with
// every worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "render_test_support.h"
#include "render/pipeline/render_worker.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

struct Box {
  double x0, y0, x1, y1;
  bool operator<(const Box& o) const {
    return std::tie(x0, y0, x1, y1) < std::tie(o.x0, o.y0, o.x1, o.y1);
  }
  bool operator==(const Box& o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
  }
};

// Overlap with an area: boxes that only touch do not cover each other.
bool Overlap(const Box& a, const Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::vector<Box> SortedBoxes(LabelSpace& labels) {
  const int n = label_space_boxes(labels, nullptr, 0);
  std::vector<double> raw(size_t(n) * 4);
  label_space_boxes(labels, raw.data(), n);
  std::vector<Box> boxes;
  for (int i = 0; i < n; ++i)
    boxes.push_back({raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]});
  std::sort(boxes.begin(), boxes.end());
  return boxes;
}

// What the workers placed in the render under way: each label class's own
// boxes (those the space gained with it), in the order the classes came.
struct Placements {
  std::vector<int> order;
  std::map<int, std::vector<Box>> byClass;
  std::vector<Box> seen;
};
Placements gPlaced;

void RecordPlacement(int layerClass, LabelSpace& labels) {
  std::vector<Box> now = SortedBoxes(labels);
  std::vector<Box> added;
  std::set_difference(now.begin(), now.end(), gPlaced.seen.begin(), gPlaced.seen.end(),
                      std::back_inserter(added));
  gPlaced.order.push_back(layerClass);
  gPlaced.byClass[layerClass] = std::move(added);
  gPlaced.seen = std::move(now);
}

// A square view of `size` pixels at about that scale (in Web Mercator; the
// same area in geographic coordinates).
void SetView(double lon, double lat, double scale, int size, int projection) {
  SetLiechtensteinMap(size, size, projection);
  const double lonSpan = scale * 0.00028 * size / 111319.49;
  const double latSpan = lonSpan * std::cos(lat * 3.14159265358979 / 180.0);
  MapStyle.areaWest = lon - lonSpan / 2;
  MapStyle.areaEast = lon + lonSpan / 2;
  MapStyle.areaNorth = lat + latSpan / 2;
  MapStyle.areaSouth = lat - latSpan / 2;
}

struct Render {
  std::vector<uint8_t> image;
  Placements placed;
};

Render RenderWith(int workers) {
  RenderWorkerSlots = workers;
  gPlaced = Placements{};
  LabelClassPlacedHook = RecordPlacement;
  Render r;
  r.image = RenderLiveMap();
  LabelClassPlacedHook = nullptr;
  r.placed = gPlaced;
  RenderWorkerSlots = kRenderWorkerCount;
  return r;
}

// No box of one label class overlaps a box of another; returns how many
// boxes were placed.
size_t ExpectNoOverlapBetweenClasses(const Placements& placed, const std::string& view) {
  size_t total = 0;
  for (const auto& [c, boxes] : placed.byClass) {
    total += boxes.size();
    for (const auto& [d, others] : placed.byClass) {
      if (d <= c) continue;
      int overlaps = 0;
      for (const Box& a : boxes)
        for (const Box& b : others) overlaps += Overlap(a, b);
      EXPECT_EQ(overlaps, 0) << view << ": labels of classes " << c << " and " << d << " overlap";
    }
  }
  return total;
}

struct View {
  const char* name;
  double lon, lat, scale;
  int size;
};

// The boxes one class placed (none when it placed nothing).
std::vector<Box> BoxesOf(const Placements& placed, int layerClass) {
  const auto it = placed.byClass.find(layerClass);
  return it == placed.byClass.end() ? std::vector<Box>() : it->second;
}

// Every box of `some` is one of `all`.
bool Within(const std::vector<Box>& some, const std::vector<Box>& all) {
  return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

void SwitchRoadLabelsOff() {
  for (RoadLineStyle* line : {&MapStyle.motorwayLine, &MapStyle.trunkLine, &MapStyle.primaryLine,
                              &MapStyle.secondaryLine, &MapStyle.minorRoadLine})
    line->labelMode = 0;
}

void CheckViews(const View* views, size_t count) {
  for (size_t i = 0; i < count; ++i)
    for (int projection : {1, 0}) {
      const View& v = views[i];
      const std::string name = std::string(v.name) + (projection ? "-mercator" : "-wgs84");
      SetView(v.lon, v.lat, v.scale, v.size, projection);
      const Render all = RenderWith(kRenderWorkerCount);
      ASSERT_FALSE(all.image.empty()) << name;
      ASSERT_EQ(NextLayerToComposite, 123) << name;
      SaveTestPng("labels-" + name, all.image.data(), v.size, v.size);
      // Place and nature names come first, then road names, then symbols.
      EXPECT_EQ(all.placed.order, (std::vector<int>{121, 120, 122})) << name;
      EXPECT_GT(ExpectNoOverlapBetweenClasses(all.placed, name), 10u) << name;
      ASSERT_FALSE(BoxesOf(all.placed, 121).empty()) << name << ": no place names";

      // No road name or shield takes a place name's room: the place and
      // nature names are the ones placed without any road label.
      SetView(v.lon, v.lat, v.scale, v.size, projection);
      SwitchRoadLabelsOff();
      const Render placesOnly = RenderWith(kRenderWorkerCount);
      EXPECT_EQ(placesOnly.placed.byClass.count(120), 0u) << name << ": road labels drawn";
      EXPECT_TRUE(Within(BoxesOf(placesOnly.placed, 121), BoxesOf(all.placed, 121)))
          << name << ": road labels pushed place names out";

      // Road labels keep the places no place name takes: of the shield and
      // road-name boxes placed without the place names that are clear of
      // every place-name box of the full map, most are placed there too (a
      // road name pushed along its road, or dropped for one of its glyphs,
      // counts as lost). A margin kept around every earlier label, as
      // shields had, lost most of them at country scale.
      SetView(v.lon, v.lat, v.scale, v.size, projection);
      for (uint8_t& mode : MapStyle.placeLabelMode) mode = 0;
      const Render roadsFirst = RenderWith(kRenderWorkerCount);
      const std::vector<Box> places = BoxesOf(all.placed, 121);
      const std::vector<Box> roads = BoxesOf(all.placed, 120);
      int kept = 0, lost = 0;
      for (const Box& road : BoxesOf(roadsFirst.placed, 120)) {
        if (std::any_of(places.begin(), places.end(),
                        [&](const Box& place) { return Overlap(road, place); }))
          continue;
        (std::binary_search(roads.begin(), roads.end(), road) ? kept : lost) += 1;
      }
      EXPECT_GE(kept, 2 * lost) << name << ": road labels clear of every place name dropped";

      SetView(v.lon, v.lat, v.scale, v.size, projection);
      const Render one = RenderWith(1);
      EXPECT_TRUE(one.image == all.image) << name << ": 1 worker drew another picture";
      EXPECT_TRUE(one.placed.byClass == all.placed.byClass)
          << name << ": 1 worker placed other labels";
      const Render again = RenderWith(kRenderWorkerCount);
      EXPECT_TRUE(again.image == all.image) << name << ": a second render differs";
    }
}

class LabelCollisions : public ::testing::Test {
 protected:
  void TearDown() override {
    LabelClassPlacedHook = nullptr;
    RenderWorkerSlots = kRenderWorkerCount;
    RenderCancelled = 0;
  }
};

}  // namespace

TEST_F(LabelCollisions, NoLabelCoversAnotherClassesLabelInLiechtenstein) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  // Schaan and Vaduz with the main road through them, from the country with
  // its towns (whose names touch the main road's shields) to the streets of
  // the town centre.
  const View views[] = {{"liechtenstein-126000", 9.52, 47.15, 126000, 768},
                        {"schaan-nendeln-25000", 9.53, 47.185, 25000, 768},
                        {"vaduz-12700", 9.521, 47.141, 12700, 640}};
  CheckViews(views, std::size(views));
}

TEST_F(LabelCollisions, NoLabelCoversAnotherClassesLabelInTheDemoTown) {
  TV_REQUIRE_SHARED_DATA();
  std::string why;
  if (!SetUpRenderEnvironment(&why)) GTEST_SKIP() << why;
  const std::string folder = std::string(TV_BUILD_DIR) + "/data/";
  const std::string grid = std::string(TV_BUILD_DIR) + "/program/sqliteArea.bin";
  if (!Exists(folder + "world/europe_points_lite.sqlite") || !Exists(grid))
    GTEST_SKIP() << "no demo data: run scripts/prepare-folders.sh " << TV_BUILD_DIR;
  const std::string before = DatabaseFolder;
  PointWorkersAtData(folder, grid, true);
  // The town centre, where street names meet place names and symbols.
  const View views[] = {{"demo-12700", 10.90, 47.80, 12700, 512}};
  CheckViews(views, std::size(views));
  PointWorkersAtData(before, before + "sqliteArea.bin", false);
}

// The classes that share the label space are exactly those whose written
// definitions hold something Mapnik places against other labels: text,
// shields, or point and marker symbols that do not allow overlap. The trees
// allow overlap and keep overlapping.
TEST_F(LabelCollisions, LabelClassesAreTheClassesWritingCollidingSymbolizers) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetView(9.521, 47.141, 12700, 512, 1);
  MapStyle.showTrees = 1;
  const std::string path = MakeScratchFolder("label-classes") + "osmdef.xml";
  auto placesLabels = [](const std::string& text) {
    for (const char* tag : {"<TextSymbolizer", "<ShieldSymbolizer"})
      if (text.find(tag) != std::string::npos) return true;
    for (const char* tag : {"<PointSymbolizer", "<MarkersSymbolizer"})
      for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        const std::string element = text.substr(at, text.find('>', at) - at);
        if (element.find("allow-overlap=\"true\"") == std::string::npos) return true;
      }
    return false;
  };
  std::vector<int> written, labelled;
  for (int c = 0; c < kLayerClassCount; ++c) {
    if (WriteMapDefinition(path.c_str(), c) != 1) continue;
    written.push_back(c);
    const std::string text = ReadFileBytes(path);
    if (placesLabels(text)) labelled.push_back(c);
    EXPECT_EQ(placesLabels(text), LayerClassPlacesLabels(c)) << "class " << c;
  }
  EXPECT_EQ(labelled, (std::vector<int>{120, 121, 122}));
  EXPECT_NE(std::find(written.begin(), written.end(), 118), written.end()) << "no trees written";
}
