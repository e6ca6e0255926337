// Every render path gives exactly the bytes recorded in
// tests/data/render_identity.txt: full renders of the demo town and of
// Liechtenstein in both projections (also with effects, see-through water
// and sports pitches), pieces of a tile export, single classes of the style
// editor and the Preview picture. The pipeline around the map library is
// tuned for speed; none of that may change a single pixel, in any edition
// (this program is also built as the base edition, against the same list).
//
// The list holds an FNV-1a hash of each picture's bytes. When an output is
// meant to change, run this program once with TV_RECORD_RENDER_IDENTITY=1
// to rewrite the list, and look at the pictures it saves beside the test
// output before committing it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "render/pipeline/layer_compositor.h"
#include "render/render_seams.h"
#include "render_test_support.h"
#include "render/pipeline/render_worker.h"
#include "toolkit/toolkit.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

std::string ReferencePath() { return std::string(TV_TEST_DATA) + "/render_identity.txt"; }

bool Recording() {
  const char* v = std::getenv("TV_RECORD_RENDER_IDENTITY");
  return v && *v == '1';
}

std::map<std::string, std::string> ReadReferences() {
  std::map<std::string, std::string> refs;
  std::ifstream in(ReferencePath());
  std::string name, hash;
  while (in >> name >> hash) refs[name] = hash;
  return refs;
}

// Adds or replaces one line of the list (the list stays sorted by name).
void RecordReference(const std::string& name, const std::string& hash) {
  std::map<std::string, std::string> refs = ReadReferences();
  refs[name] = hash;
  std::ofstream out(ReferencePath(), std::ios::trunc);
  for (const auto& [n, h] : refs) out << n << ' ' << h << '\n';
}

std::string Fnv1a(const uint8_t* bytes, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Compares one picture with its reference (or records it), and saves it for
// a look.
void ExpectSameAsReference(const std::string& name, const uint8_t* rgba, int w, int h) {
  ASSERT_NE(rgba, nullptr) << name;
  const std::string hash = Fnv1a(rgba, size_t(w) * size_t(h) * 4);
  SaveTestPng("identity-" + name, rgba, w, h);
  if (Recording()) {
    RecordReference(name, hash);
    return;
  }
  const std::map<std::string, std::string> refs = ReadReferences();
  const auto it = refs.find(name);
  ASSERT_NE(it, refs.end()) << name << " has no reference in " << ReferencePath();
  EXPECT_EQ(hash, it->second) << name << ": the picture differs from the recorded one";
}

enum class Data { Demo, Liechtenstein };

bool UseData(Data data, std::string* why) { return UseRenderData(data == Data::Demo, why); }

#define TV_USE_DATA(data)                                   \
  do {                                                      \
    TV_REQUIRE_SHARED_DATA();                               \
    std::string why_;                                       \
    if (!UseData(data, &why_)) GTEST_SKIP() << why_;        \
  } while (0)

void SetArea(double west, double north, double east, double south, int size, int projection) {
  ResetMapStyleDefaults();
  MapStyle.areaWest = west;
  MapStyle.areaNorth = north;
  MapStyle.areaEast = east;
  MapStyle.areaSouth = south;
  MapStyle.imageWidth = size;
  MapStyle.imageHeight = size;
  MapStyle.projection = projection;
  MapStyle.mapMode = 0;
  ViewMode = 1;
  RenderCancelled = 0;
}

void SetDemoTown(int size, int projection) { SetArea(10.86, 47.83, 10.94, 47.77, size, projection); }

void SetSportsGrounds(int size, int projection) {
  SetArea(9.528, 47.212, 9.552, 47.196, size, projection);
  MapStyle.showPitchMarking = 1;
}

// Glows in the glow colour and the class colour, textures and drop shadows
// on many classes, and the trees ramped in their colour.
void SwitchEffectsOn() {
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    EffectSettings& e = MapStyle.effects[slot];
    switch (slot % 4) {
      case 0: e.flags = 1; e.glowSize = 6; e.glowColor = 0xC0FFFF00; break;
      case 1: e.flags = 2; e.shadowDistance = 5; e.shadowAngle = 135; e.shadowColor = 0x90000000; break;
      case 2: e.flags = 4; e.glowSize = 4; break;
      default: e.textureOn = 1; e.textureIndex = slot % 20; break;
    }
  }
  MapStyle.showTrees = 1;
  MapStyle.treeColor = 0xE0208040;
}

void ExpectRenderSame(const std::string& name) {
  const std::vector<uint8_t> image = RenderLiveMap();
  ASSERT_FALSE(image.empty()) << name;
  EXPECT_EQ(NextLayerToComposite, 123) << name;
  ExpectSameAsReference(name, image.data(), MapStyle.imageWidth, MapStyle.imageHeight);
}

class RenderIdentity : public ::testing::Test {
 protected:
  void TearDown() override {
    RenderWorkerSlots = kRenderWorkerCount;
    ExportRunning = 0;
    RenderCancelled = 0;
  }
};

}  // namespace

TEST_F(RenderIdentity, FullRendersOfLiechtenstein) {
  TV_USE_DATA(Data::Liechtenstein);
  for (int projection : {0, 1}) {
    SetLiechtensteinMap(512, 512, projection);
    ExpectRenderSame(projection ? "liechtenstein-mercator-512" : "liechtenstein-wgs84-512");
  }
  // A map that is not square.
  SetLiechtensteinMap(640, 400, 0);
  ExpectRenderSame("liechtenstein-wgs84-640x400");
}

TEST_F(RenderIdentity, FullRendersOfTheDemoTown) {
  TV_USE_DATA(Data::Demo);
  for (int projection : {0, 1}) {
    SetDemoTown(512, projection);
    ExpectRenderSame(projection ? "demo-mercator-512" : "demo-wgs84-512");
  }
}

TEST_F(RenderIdentity, EffectsSeeThroughWaterAndPitches) {
  TV_USE_DATA(Data::Liechtenstein);
  SetLiechtensteinMap(512, 512, 0);
  SwitchEffectsOn();
  ExpectRenderSame("liechtenstein-effects-wgs84-512");
  // See-through water: the land class knocks the map out, nothing flattens it.
  SetLiechtensteinMap(512, 512, 1);
  MapStyle.transparentAreas = 1;
  ExpectRenderSame("liechtenstein-transparent-mercator-512");
  // The sports grounds of Eschen close up: the sports-pitch overlay draws
  // its symbols.
  for (int projection : {0, 1}) {
    SetSportsGrounds(512, projection);
    ExpectRenderSame(projection ? "eschen-pitches-mercator-512" : "eschen-pitches-wgs84-512");
  }
  // The same through one worker.
  RenderWorkerSlots = 1;
  SetSportsGrounds(512, 0);
  ExpectRenderSame("eschen-pitches-wgs84-512");
}

// Two neighbouring pieces of a tile export, rendered the way the export
// driver renders them (piece plus a tile of margin, buffers kept between
// pieces, the area not widened).
TEST_F(RenderIdentity, ExportPieces) {
  TV_USE_DATA(Data::Demo);
  for (int projection : {0, 1}) {
    SetDemoTown(768, projection);
    MapStyle.mapMode = 2;
    MapStyle.tileSize = 256;
    ExportRunning = 1;
    ASSERT_EQ(AllocateMapBuffer(), 0);
    for (int piece = 0; piece < 2; ++piece) {
      MapStyle.areaWest = 10.86 + 0.03 * piece;
      MapStyle.areaEast = MapStyle.areaWest + 0.045;
      MapStyle.areaNorth = 47.83;
      MapStyle.areaSouth = 47.80;
      RenderCancelled = 0;
      EXPECT_EQ(RenderMap(0, 0, 0), 1);
      ExpectSameAsReference(std::string(projection ? "demo-piece-mercator-" : "demo-piece-wgs84-") +
                                std::to_string(piece),
                            MapImage, 768, 768);
    }
    ExportRunning = 0;
    RenderCancelled = 0;
    RenderMap(1, 0, 0);  // gives the workers' buffers back
    FreeMapBuffer();
  }
}

// The style editor's single classes, rendered on the main thread.
TEST_F(RenderIdentity, SingleClassRenders) {
  TV_USE_DATA(Data::Liechtenstein);
  SetSportsGrounds(384, 0);
  SwitchEffectsOn();
  struct Case {
    int layerClass;
    const char* what;
  };
  const Case cases[] = {{2, "land"},          {75, "forest-tinted"}, {112, "primary-roads"},
                        {121, "labels"}};
  for (const Case& c : cases) {
    RenderSingleLayer(c.layerClass);
    const std::string name = "single-" + std::to_string(c.layerClass) + "-" + c.what;
    if (!LayerImages[c.layerClass]) {
      ADD_FAILURE() << name << " rendered nothing";
      continue;
    }
    ExpectSameAsReference(name, LayerImages[c.layerClass], 384, 384);
    std::free(LayerImages[c.layerClass]);
    LayerImages[c.layerClass] = nullptr;
  }
}

TEST_F(RenderIdentity, PreviewPicture) {
  TV_USE_DATA(Data::Liechtenstein);
  ASSERT_EQ(SetUpProcessPaths(), 0);
  for (int projection : {0, 1}) {
    SetLiechtensteinMap(1600, 1200, projection);
    ViewMode = 0;
    MainWindow = nullptr;
    LayoutMainWindow(1024, 740);
    SetupPreviewArea();
    ASSERT_NE(PreviewImage, nullptr);
    PreviewNeedsRender = 1;
    RenderPreview();
    // The picture is x, R, G, B words: hashed as it is, shown as R, G, B, A.
    const size_t n = size_t(PreviewWidth) * PreviewHeight;
    std::vector<uint8_t> rgba(n * 4);
    for (size_t i = 0; i < n; ++i) {
      rgba[i * 4] = PreviewImage[i * 4 + 1];
      rgba[i * 4 + 1] = PreviewImage[i * 4 + 2];
      rgba[i * 4 + 2] = PreviewImage[i * 4 + 3];
      rgba[i * 4 + 3] = PreviewImage[i * 4];
    }
    ExpectSameAsReference(projection ? "preview-mercator" : "preview-wgs84", rgba.data(),
                          PreviewWidth, PreviewHeight);
    FreePreviewImages();
  }
}
