// Layer buffers: a buffer given back stays mapped for the next of its size
// with its row flags, its clearing zeroes the flagged rows, and repeated
// renders at one size unmap no buffer while a render that releases its
// buffers leaves none mapped.
#include <gtest/gtest.h>

#include <vector>

#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/render_worker.h"
#include "render_test_support.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

bool AllZero(const LayerBuffer& b) {
  for (size_t i = 0; i < size_t(b.width) * size_t(b.height) * 4; ++i)
    if (b.pixels[i]) return false;
  return true;
}

TEST(LayerBuffers, SparesAreTakenAgainForTheirSizeWithTheirRows) {
  TrimSpareLayerBuffers(0, 0, 0);
  LayerBuffer a = NewLayerBuffer(37, 11);
  ASSERT_NE(a.pixels, nullptr);
  EXPECT_TRUE(a.IsClean());
  EXPECT_TRUE(AllZero(a));
  // Rows 2 and 9 drawn and flagged.
  EXPECT_TRUE(a.BeginDrawing());
  EXPECT_EQ(a.FlaggedRows(), nullptr);
  a.rows.assign(11, 0);
  for (int y : {2, 9}) {
    a.rows[size_t(y)] = 2;
    for (int x = 0; x < 37 * 4; ++x) a.pixels[size_t(y) * 37 * 4 + size_t(x)] = uint8_t(x + 1);
  }
  a.DrewRows();
  const uint8_t* pixels = a.pixels;

  // Moved, the buffer is one: the old holder has nothing left.
  LayerBuffer b = std::move(a);
  EXPECT_EQ(a.pixels, nullptr);
  EXPECT_EQ(b.pixels, pixels);
  KeepSpareLayerBuffer(std::move(b));
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(SpareLayerBuffers(), 1);

  // Another size maps a new, zeroed buffer; the spare waits for its own.
  const uint64_t mapped = LayerBufferMappings();
  LayerBuffer other = NewLayerBuffer(11, 37);
  EXPECT_EQ(LayerBufferMappings(), mapped + 1);
  EXPECT_NE(other.pixels, pixels);
  EXPECT_TRUE(AllZero(other));
  LayerBuffer again = NewLayerBuffer(37, 11);
  EXPECT_EQ(LayerBufferMappings(), mapped + 1);
  ASSERT_EQ(again.pixels, pixels);
  ASSERT_EQ(again.FlaggedRows(), again.rows.data());
  EXPECT_EQ(again.rows[2], 2);
  EXPECT_FALSE(AllZero(again));
  // Before the next drawing the flagged rows are zeroed, and the library
  // is told that the buffer is clear.
  EXPECT_TRUE(again.BeginDrawing());
  EXPECT_TRUE(AllZero(again));

  // Rows not known are left for the library to clear whole before it
  // draws, and Clear clears them whole.
  again.pixels[5 * 37 * 4 + 7] = 1;
  again.Forget();
  EXPECT_FALSE(again.IsClean());
  EXPECT_FALSE(again.BeginDrawing());
  EXPECT_EQ(again.pixels[5 * 37 * 4 + 7], 1);
  again.Clear();
  EXPECT_TRUE(AllZero(again));

  // Trimmed spares are unmapped: the next buffer is a new mapping.
  KeepSpareLayerBuffer(std::move(again));
  KeepSpareLayerBuffer(std::move(other));
  TrimSpareLayerBuffers(1, 37, 11);
  EXPECT_EQ(SpareLayerBuffers(), 1);
  TrimSpareLayerBuffers(0, 0, 0);
  EXPECT_EQ(SpareLayerBuffers(), 0);
  LayerBuffer fresh = NewLayerBuffer(37, 11);
  EXPECT_EQ(LayerBufferMappings(), mapped + 2);
  EXPECT_TRUE(AllZero(fresh));
}

int MappedWorkerBuffers() {
  int n = 0;
  for (RenderWorker* w : RenderWorkers)
    if (w && w->layerBuffer.pixels) ++n;
  return n;
}

// Renders that keep their buffers unmap none of them: every buffer mapped
// over repeated renders at one size is still there afterwards, held by a
// worker or kept as a spare (a buffer freed and mapped again would pay its
// page faults anew). A render that releases its buffers leaves none.
TEST(LayerBuffers, RepeatedRendersKeepEveryBufferTheyMapped) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  SetLiechtensteinMap(640, 640, 1);
  ASSERT_EQ(AllocateMapBuffer(), 0);
  const size_t bytes = size_t(640) * 640 * 4;
  RenderCancelled = 0;
  ASSERT_EQ(RenderMap(1, 0, 0), 1);
  ASSERT_EQ(MappedWorkerBuffers() + SpareLayerBuffers(), 0);
  const std::vector<uint8_t> first(MapImage, MapImage + bytes);
  const uint64_t mapped = LayerBufferMappings();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(RenderMap(0, 0, 0), 1);
    EXPECT_TRUE(std::vector<uint8_t>(MapImage, MapImage + bytes) == first) << "round " << round;
    EXPECT_EQ(LayerBufferMappings() - mapped,
              uint64_t(MappedWorkerBuffers() + SpareLayerBuffers()))
        << "round " << round;
  }
  EXPECT_GT(MappedWorkerBuffers(), 0);
  ASSERT_EQ(RenderMap(1, 0, 0), 1);
  EXPECT_TRUE(std::vector<uint8_t>(MapImage, MapImage + bytes) == first);
  EXPECT_EQ(MappedWorkerBuffers(), 0);
  EXPECT_EQ(SpareLayerBuffers(), 0);
  FreeMapBuffer();
}

}  // namespace
