// One drawing for two classes: the land class's worker takes the
// background's drawing, spans and extent, and only when it is of the same
// definition, size and area; an offer that ends without a drawing, or that
// nobody expected, leaves the taker to draw its class itself.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/shared_drawing.h"
#include "wait_for.h"

namespace {

constexpr int kW = 40, kH = 12;

DrawingKey Key(const char* definition) {
  DrawingKey key;
  key.definition = definition;
  key.width = kW;
  key.height = kH;
  key.projection = 1;
  key.area[0] = 9.47;
  key.area[1] = 47.27;
  key.area[2] = 9.64;
  key.area[3] = 47.05;
  return key;
}

LayerBuffer Buffer() {
  LayerBuffer b = NewLayerBuffer(kW, kH);
  b.spans.assign(2 * kH, 0);
  return b;
}

// A drawing in rows 3 to 8, columns 5 to 29; the rest of the buffer left
// zero, as the library leaves it.
LayerBuffer Drawing() {
  LayerBuffer d = Buffer();
  for (int y = 3; y < 9; ++y) {
    d.spans[2 * y] = 5;
    d.spans[2 * y + 1] = 30;
    for (int x = 5; x < 30; ++x)
      for (int k = 0; k < 4; ++k) d.pixels[(size_t(y) * kW + x) * 4 + k] = uint8_t(x * 7 + y + k);
  }
  d.known = kRowsUnknown;
  return d;
}

// A taker's buffer still holding what an earlier class left everywhere.
LayerBuffer UsedBuffer() {
  LayerBuffer b = Buffer();
  std::memset(b.pixels, 0x5A, size_t(kW) * kH * 4);
  b.known = kRowsUnknown;
  return b;
}

class SharedDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetOfferedDrawing(); }
  void TearDown() override { ResetOfferedDrawing(); }
};

TEST_F(SharedDrawingTest, TheWaitingTakerGetsTheDrawingItsSpansAndExtent) {
  const LayerBuffer drawn = Drawing();
  LayerBuffer into = UsedBuffer();
  const double extent[4] = {1, 2, 3, 4};
  double got[4] = {};
  ExpectOfferedDrawing();
  // The taker comes before the offer is announced, and waits for it.
  auto taken = std::async(std::launch::async,
                          [&] { return TakeOfferedDrawing(Key("<Map/>"), into, got); });
  ASSERT_TRUE(WaitFor([] { return TakersWaiting() == 1; }, "the taker waiting"));
  {
    DrawingOffer offer(true);
    offer.Announce(Key("<Map/>"));
    offer.Give(drawn, extent);
    // Give returns once the copy is made: the drawing may change from here.
  }
  ASSERT_TRUE(taken.get());
  EXPECT_EQ(0, std::memcmp(into.pixels, drawn.pixels, size_t(kW) * kH * 4))
      << "the drawing, and nothing of what the buffer held";
  EXPECT_EQ(into.spans, drawn.spans);
  EXPECT_EQ(into.known, kRowsUnknown);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], extent[k]);
}

TEST_F(SharedDrawingTest, NoDrawingIsTakenOfAnotherKeyOrAnEndedOffer) {
  const LayerBuffer drawn = Drawing();
  const double extent[4] = {};
  double got[4] = {};
  struct Case {
    const char* what;
    DrawingKey taken;
    bool drawnAtAll;
  };
  DrawingKey otherArea = Key("<Map/>");
  otherArea.area[0] = 9.48;
  DrawingKey otherProjection = Key("<Map/>");
  otherProjection.projection = 0;
  const Case cases[] = {
      {"another definition", Key("<Map><Layer/></Map>"), true},
      {"another area", otherArea, true},
      {"another projection", otherProjection, true},
      {"the drawing failed", Key("<Map/>"), false},
  };
  for (const Case& c : cases) {
    LayerBuffer into = UsedBuffer();
    ExpectOfferedDrawing();
    auto taken =
        std::async(std::launch::async, [&] { return TakeOfferedDrawing(c.taken, into, got); });
    ASSERT_TRUE(WaitFor([] { return TakersWaiting() == 1; }, "the taker waiting"));
    {
      DrawingOffer offer(true);
      offer.Announce(Key("<Map/>"));
      // Another key: the taker leaves without waiting for the drawing.
      if (c.drawnAtAll) {
        ASSERT_FALSE(taken.get()) << c.what;
        offer.Give(drawn, extent);
      }
      // A failed drawing is never given: the offer ends with the worker's
      // class.
    }
    if (!c.drawnAtAll) EXPECT_FALSE(taken.get()) << c.what;
    EXPECT_EQ(into.pixels[0], 0x5A) << c.what << ": the buffer is the taker's to draw in";
  }
}

TEST_F(SharedDrawingTest, WithoutTheSchedulersWordNothingIsOfferedOrAwaited) {
  const LayerBuffer drawn = Drawing();
  LayerBuffer into = UsedBuffer();
  const double extent[4] = {};
  double got[4] = {};
  // A worker driven alone announces and gives, but nobody expected it.
  DrawingOffer offer(true);
  offer.Announce(Key("<Map/>"));
  EXPECT_FALSE(TakeOfferedDrawing(Key("<Map/>"), into, got));
  offer.Give(drawn, extent);
  EXPECT_FALSE(TakeOfferedDrawing(Key("<Map/>"), into, got));
  EXPECT_EQ(into.pixels[0], 0x5A);
}

}  // namespace
