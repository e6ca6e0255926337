// End to end: the render workers and the scheduler draw Liechtenstein from
// the real data folder, in both projections, with one worker or all, and
// survive a cancel in the middle of a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "render/render_seams.h"
#include "render_test_support.h"
#include "render/pipeline/render_worker.h"

#if defined(__SANITIZE_THREAD__)
#include <tbb/global_control.h>
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
// oneTBB and libgomp are not built for the thread sanitizer, which then
// cannot see their own synchronisation: their loops run on the calling
// thread (with OMP_NUM_THREADS=1), so that what it reports is ours.
tbb::global_control gSerialLoops(tbb::global_control::max_allowed_parallelism, 1);
#endif

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

constexpr int kSize = 768;

struct Stats {
  size_t pixels = 0;
  size_t opaque = 0;
  std::map<uint32_t, size_t> colours;  // RGB -> count
  size_t Near(uint32_t argb, int tolerance = 12) const {
    size_t n = 0;
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    for (const auto& [rgb, count] : colours) {
      const int dr = int(rgb >> 16) - r, dg = int((rgb >> 8) & 0xFF) - g, db = int(rgb & 0xFF) - b;
      if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance)
        n += count;
    }
    return n;
  }
};

Stats Measure(const std::vector<uint8_t>& image) {
  Stats s;
  s.pixels = image.size() / 4;
  for (size_t i = 0; i < s.pixels; ++i) {
    const uint8_t* p = &image[i * 4];
    if (p[3] == 255) ++s.opaque;
    ++s.colours[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
  }
  return s;
}

size_t DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    if (!std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i)) ++n;
  return n;
}

bool AnyWorkerBusy() {
  for (RenderWorker* w : RenderWorkers)
    if (w && w->busy.load()) return true;
  return false;
}

class RenderMapTest : public ::testing::Test {
 protected:
  void SetUp() override { RenderWorkerSlots = kRenderWorkerCount; }
  void TearDown() override {
    RenderWorkerSlots = kRenderWorkerCount;
    PollRenderCancelSeam = DefaultPollRenderCancel;
    UpdateRenderProgressSeam = DefaultUpdateRenderProgress;
    OpenRenderProgressSeam = DefaultOpenRenderProgress;
    CloseRenderProgressSeam = DefaultCloseRenderProgress;
    RenderCancelled = 0;
  }
};

TEST_F(RenderMapTest, LiechtensteinInBothProjections) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  for (int projection : {0, 1}) {
    SetLiechtensteinMap(kSize, kSize, projection);
    uint8_t result = 0;
    std::vector<uint8_t> image = RenderLiveMap(&result);
    ASSERT_FALSE(image.empty());
    SaveTestPng(projection ? "render_map_liechtenstein_mercator" : "render_map_liechtenstein_wgs84",
                image.data(), kSize, kSize);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(RenderCancelled, 0);
    EXPECT_EQ(NextLayerToComposite, 123);
    EXPECT_FALSE(AnyWorkerBusy());
    const Stats s = Measure(image);
    // The water flattening closes every hole: the whole map is opaque.
    EXPECT_EQ(s.opaque, s.pixels) << "projection " << projection;
    // Land, forest and built-up areas all show, each over a good part of the map.
    EXPECT_GT(s.Near(MapStyle.landColor), s.pixels / 50) << "land, projection " << projection;
    EXPECT_GT(s.Near(MapStyle.forestColor), s.pixels / 20) << "forest, projection " << projection;
    EXPECT_GT(s.Near(MapStyle.waterColor, 4), s.pixels / 400) << "the Rhine, projection " << projection;
    EXPECT_GT(s.Near(MapStyle.primaryLine.lineColor, 4), s.pixels / 1000)
        << "primary roads, projection " << projection;
    EXPECT_GT(s.colours.size(), 200u) << "roads, labels and edges add many colours";
  }
}

// A worker record driven on the calling thread: the render of one class
// and its answers without data.
TEST_F(RenderMapTest, WorkerRendersOneClassOrAnswersEmpty) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(256, 256, 0);
  auto worker = std::make_unique<RenderWorker>();
  worker->style = MapStyle;
  worker->layerBuffer = NewLayerBuffer(256, 256);
  ASSERT_NE(worker->layerBuffer.pixels, nullptr);
  worker->mapPath = MakeScratchFolder("render-one-worker") + "osmdef_99.xml";
  ASSERT_EQ(ReadWorkerDatabaseFolder(*worker), 0);

  EXPECT_EQ(worker->RenderLayer(75), 0);  // forest
  EXPECT_FALSE(worker->finished.empty);
  EXPECT_EQ(LayerIsTransparent(worker->layerBuffer.pixels, 256 * 256), 0);

  // Without the data folder (its registry key unreadable) every class is empty.
  worker->databaseFolder.clear();
  EXPECT_EQ(worker->RenderLayer(75), 0);
  EXPECT_TRUE(worker->finished.empty);
  ASSERT_EQ(ReadWorkerDatabaseFolder(*worker), 0);

  // A buffer of another size than the record's is never written.
  worker->style.imageWidth = 128;
  EXPECT_EQ(worker->RenderLayer(75), -1);
  EXPECT_TRUE(worker->finished.empty);
  worker->style.imageWidth = 256;

  // Reliefs built from elevation tiles, and the ocean class from a worker,
  // are answered as empty.
  worker->style.backgroundMode = 1;
  worker->style.showRelief = 1;
  worker->style.oceanStyle = 0;
  for (int c : {1, 79, 83}) {
    EXPECT_EQ(worker->RenderLayer(c), 0);
    EXPECT_TRUE(worker->finished.empty) << "class " << c;
  }
  worker->style = MapStyle;

  // No installed region under the area: empty, and no definition is written.
  std::remove(worker->mapPath.c_str());
  worker->style.areaWest = -40;  // mid-Atlantic: no europe data there
  worker->style.areaEast = -39;
  worker->style.areaNorth = 31;
  worker->style.areaSouth = 30;
  EXPECT_EQ(worker->RenderLayer(75), 0);
  EXPECT_TRUE(worker->finished.empty);
  EXPECT_FALSE(Exists(worker->mapPath));
}

// The WGS84 map of Liechtenstein rendered by all workers, once per program.
const std::vector<uint8_t>& ReferenceMap() {
  static std::vector<uint8_t> image;
  if (image.empty()) {
    RenderWorkerSlots = kRenderWorkerCount;
    SetLiechtensteinMap(kSize, kSize, 0);
    image = RenderLiveMap();
  }
  return image;
}

TEST_F(RenderMapTest, OneWorkerGivesTheSamePixelsAsAll) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  const std::vector<uint8_t>& all = ReferenceMap();
  ASSERT_FALSE(all.empty());
  RenderWorkerSlots = 1;
  SetLiechtensteinMap(kSize, kSize, 0);
  std::vector<uint8_t> one = RenderLiveMap();
  EXPECT_EQ(DifferentPixels(one, all), 0u);
}

std::atomic<int> gPolls{0};
int gCancelAfter = 0;
// Cancels at the first poll once that many classes are composited (the
// scheduler polls once a pass and sleeps between passes until a worker has
// finished something, so a count of polls says little about progress).
int CancelAfterSomePolls() {
  ++gPolls;
  return NextLayerToComposite >= gCancelAfter ? 1 : 0;
}
std::vector<float> gProgress;
void RecordProgress(float percent) { gProgress.push_back(percent); }

TEST_F(RenderMapTest, CancelLeavesNoWorkerBusyAndTheNextRenderSucceeds) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  const std::vector<uint8_t>& reference = ReferenceMap();
  ASSERT_FALSE(reference.empty());
  for (int cancelAfter : {0, 40, 100}) {
    SetLiechtensteinMap(kSize, kSize, 0);
    ASSERT_EQ(AllocateMapBuffer(), 0);
    gPolls = 0;
    gCancelAfter = cancelAfter;
    gProgress.clear();
    PollRenderCancelSeam = CancelAfterSomePolls;
    UpdateRenderProgressSeam = RecordProgress;
    // What the last render left is never part of the next one, however
    // early it is cancelled.
    std::fill(MapImage, MapImage + reference.size(), uint8_t(7));
    RenderMap(1, 0, 0);
    EXPECT_EQ(RenderCancelled, 1) << "cancel after " << cancelAfter;
    size_t left = 0;
    for (size_t i = 0; i < reference.size(); i += 4)
      left += std::all_of(MapImage + i, MapImage + i + 4, [](uint8_t v) { return v == 7; });
    EXPECT_EQ(left, 0u) << "pixels of the last render, cancel after " << cancelAfter;
    EXPECT_LT(NextLayerToComposite, 123);
    // Nobody renders into a buffer any more, and the buffers are released.
    EXPECT_FALSE(AnyWorkerBusy());
    for (RenderWorker* w : RenderWorkers)
      if (w) EXPECT_EQ(w->layerBuffer.pixels, nullptr);
    // Progress stops at the cancel; the last report is the 100 of the close.
    ASSERT_FALSE(gProgress.empty());
    EXPECT_EQ(gProgress.back(), 100.0f);

    // Until the caller clears the outcome, nothing is rendered.
    std::fill(MapImage, MapImage + reference.size(), uint8_t(7));
    EXPECT_EQ(RenderMap(1, 0, 0), 0);
    EXPECT_EQ(MapImage[0], 7);

    PollRenderCancelSeam = DefaultPollRenderCancel;
    RenderCancelled = 0;
    std::vector<uint8_t> again = RenderLiveMap();
    EXPECT_EQ(RenderCancelled, 0);
    EXPECT_EQ(DifferentPixels(again, reference), 0u) << "cancel after " << cancelAfter;
  }
}

TEST_F(RenderMapTest, ProgressCountsComposedClassesUpTo100) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(256, 256, 1);
  gProgress.clear();
  UpdateRenderProgressSeam = RecordProgress;
  ASSERT_FALSE(RenderLiveMap().empty());
  ASSERT_GE(gProgress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(gProgress.begin(), gProgress.end()));
  EXPECT_EQ(gProgress.back(), 100.0f);
}

TEST_F(RenderMapTest, EditorPreviewKeepsEveryClassForRecompositing) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(kSize, kSize, 0);
  std::vector<uint8_t> preview(256 * 256 * 4, 0), work(256 * 256 * 4);
  EditorPreviewImage = preview.data();
  EditorPreviewWidth = EditorPreviewHeight = 256;
  RenderEditorPreview();
  // The live record and the map image are back; the slots hold the classes.
  EXPECT_EQ(MapStyle.imageWidth, kSize);
  EXPECT_EQ(SerialCompositing, 0);
  EXPECT_EQ(NextLayerToComposite, 123);
  EXPECT_FALSE(AnyWorkerBusy());
  EXPECT_NE(LayerImages[2], nullptr);   // land
  EXPECT_NE(LayerImages[75], nullptr);  // forest
  EXPECT_EQ(LayerImages[83], nullptr);  // no ocean style
  // Compositing the kept classes gives an opaque picture, as the map does.
  MapStyle.imageWidth = MapStyle.imageHeight = 256;
  std::fill(preview.begin(), preview.end(), 0);
  for (int c = 0; c < 123; ++c)
    if (LayerImages[c]) CompositeEditorLayer(work.data(), c);
  SaveTestPng("render_editor_preview", preview.data(), 256, 256);
  size_t opaque = 0;
  for (size_t i = 0; i < 256 * 256; ++i) opaque += preview[i * 4 + 3] == 255;
  EXPECT_EQ(opaque, 256u * 256u);
  for (uint8_t*& slot : LayerImages) {
    std::free(slot);
    slot = nullptr;
  }
  EditorPreviewImage = nullptr;
}

TEST_F(RenderMapTest, AreaWithoutInstalledDataEndsAsWater) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(128, 128, 0);
  MapStyle.areaWest = -40;  // mid-Atlantic: no region has data here
  MapStyle.areaEast = -39;
  MapStyle.areaNorth = 31;
  MapStyle.areaSouth = 30;
  std::vector<uint8_t> image = RenderLiveMap();
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(NextLayerToComposite, 123);
  EXPECT_EQ(RenderCancelled, 0);
  const uint32_t water = MapStyle.waterColor;
  for (size_t i = 0; i < image.size() / 4; ++i) {
    ASSERT_EQ(image[i * 4 + 3], 255);
    ASSERT_EQ(image[i * 4], (water >> 16) & 0xFF) << "pixel " << i;
  }
}

TEST_F(RenderMapTest, RasterBackgroundWithoutItsDatabaseStillRenders) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  // The background database is missing: class 0 is left out (it never goes
  // to a worker), the land-use classes are mixed with the saved background.
  // The satellite folder's database is the one missing here: the data
  // folder has its own background databases.
  SetLiechtensteinMap(256, 256, 0);
  MapStyle.backgroundMode = 8;
  const std::string noSatellite = MakeScratchFolder("render-no-satellite");
  SatelliteFolder = noSatellite;
  SatelliteDataFound = 1;
  std::vector<uint8_t> image = RenderLiveMap();
  SatelliteDataFound = 0;
  SatelliteFolder.clear();
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(NextLayerToComposite, 123);
  EXPECT_EQ(BackgroundRgb, nullptr) << "freed at the end of the render";
  EXPECT_EQ(BackgroundTilesDb, nullptr) << "closed at the end of the render";
  size_t opaque = 0;
  for (size_t i = 0; i < image.size() / 4; ++i) opaque += image[i * 4 + 3] == 255;
  EXPECT_EQ(opaque, image.size() / 4);
  EXPECT_FALSE(Exists(noSatellite + "Brillwent2.mbtiles"));
}

TEST_F(RenderMapTest, SingleLayerRenderKeepsTheTintedClassInItsSlot) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(256, 256, 0);
  RenderSingleLayer(75);  // forest, tinted with the forest colour
  ASSERT_NE(LayerImages[75], nullptr);
  EXPECT_EQ(MapRendered, 0);
  EXPECT_EQ(SerialCompositing, 0);
  size_t covered = 0;
  const uint32_t f = MapStyle.forestColor;
  for (size_t i = 0; i < 256 * 256; ++i) {
    const uint8_t* p = LayerImages[75] + i * 4;
    if (!p[3]) continue;
    ++covered;
    ASSERT_EQ(p[0], (f >> 16) & 0xFF);
    ASSERT_EQ(p[1], (f >> 8) & 0xFF);
    ASSERT_EQ(p[2], f & 0xFF);
  }
  EXPECT_GT(covered, 256u * 256u / 20);
  // A class switched off has nothing to draw: its slot is released.
  MapStyle.layerSwitches[0] = 0;
  MapStyle.forestColor = 0;
  MapStyle.transparentAreas = 2;
  RenderSingleLayer(75);
  EXPECT_EQ(LayerImages[75], nullptr);
}

}  // namespace
