// The checks of what the render pipeline relies on end the process, naming
// the invariant, rather than let a worker's buffer change hands while it
// draws, two holders share a buffer, a dirty buffer pass for clean, or a
// label class place its labels out of turn.
#include <gtest/gtest.h>

#include "render/pipeline/invariants.h"
#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"

namespace {

TEST(PipelineInvariantsDeathTest, BrokenInvariantsEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RenderWorker drawing;
  drawing.busy.store(1);
  drawing.running.store(1);
  drawing.layerBuffer = NewLayerBuffer(8, 8);
  ASSERT_NE(drawing.layerBuffer.pixels, nullptr);
  EXPECT_DEATH(TakeWorkerBuffer(drawing), "never moved or freed while the worker is busy");
  EXPECT_DEATH(GiveWorkerBuffer(drawing, NewLayerBuffer(8, 8)), "only while it is idle");

  // An idle worker that holds a buffer is given none over it, nor one that
  // a worker of the pool holds.
  RenderWorker idle;
  idle.layerBuffer = NewLayerBuffer(8, 8);
  EXPECT_DEATH(GiveWorkerBuffer(idle, NewLayerBuffer(8, 8)), "holds none");
  LayerBuffer taken = TakeWorkerBuffer(idle);
  ASSERT_NE(taken.pixels, nullptr);
  EXPECT_EQ(idle.layerBuffer.pixels, nullptr);
  EXPECT_DEATH(
      {
        RenderWorkers[0] = &drawing;
        LayerBuffer alias;
        alias.pixels = drawing.layerBuffer.pixels;
        GiveWorkerBuffer(idle, std::move(alias));
      },
      "one holder at a time");

  // The last label class in the placement order before the first.
  EXPECT_DEATH(
      {
        StartRenderLabels(1);
        MarkLabelsPlaced(kLabelPlacementOrder[2]);
        MarkLabelsPlaced(kLabelPlacementOrder[0]);
      },
      "in their placement order");
}

TEST(PipelineInvariantsDeathTest, ADirtyBufferPassedAsCleanEndsTheProcess) {
  if (!kCheckingBuild) GTEST_SKIP() << "the clean-buffer check runs in checking builds only";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LayerBuffer buffer = NewLayerBuffer(8, 8);
  ASSERT_NE(buffer.pixels, nullptr);
  EXPECT_TRUE(buffer.BeginDrawing());
  buffer.HandedOver();
  buffer.pixels[37] = 1;
  EXPECT_DEATH(buffer.BeginDrawing(), "marked clean holds only zero bytes");
  EXPECT_DEATH(buffer.HandedOver(), "marked clean holds only zero bytes");
}

}  // namespace
