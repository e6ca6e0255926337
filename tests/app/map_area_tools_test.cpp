// The area that each mouse tool and the zoom wheel give, the latitude limit
// of the Preview, and the shifted and zoomed pictures shown while dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "toolkit/toolkit.h"

namespace {
MapStyleRecord World(int projection) {
  MapStyleRecord s{};
  ResetMapStyleDefaults(s);
  s.projection = projection;
  s.areaWest = -180;
  s.areaNorth = 90;
  s.areaEast = 180;
  s.areaSouth = -90;
  return s;
}
}  // namespace

TEST(AreaTools, GeographicGestures) {
  const MapStyleRecord world = World(0);
  struct Case {
    const char* what;
    int tool, px, py, x, y, l, t, r, b;
    int changed;
    double west, north, east, south;
  } cases[] = {
      {"click with the rubber band", 0, 100, 100, 100, 100, 100, 100, 100, 100, 0, -180, 90, 180, -90},
      {"rubber band", 0, 256, 128, 768, 384, 256, 128, 768, 384, 1, -90, 45, 90, -45},
      {"zoom in at the middle", 3, 512, 256, 512, 256, 512, 256, 512, 256, 1, -90, 45, 90, -45},
      {"zoom out of the world", 4, 512, 256, 512, 256, 512, 256, 512, 256, 1, -360, 180, 360, -180},
      {"shift 256 to the right", 1, 300, 200, 556, 200, 300, 200, 556, 200, 1, -270, 90, 90, -90},
      {"shift down 128", 1, 300, 200, 300, 328, 300, 200, 300, 328, 1, -180, 135, 180, -45},
      {"centre on a point", 2, 0, 0, 768, 128, 0, 0, 768, 128, 1, -90, 135, 270, -45},
      {"pick a piece changes no area", 5, 0, 0, 10, 10, 0, 0, 10, 10, 0, -180, 90, 180, -90},
  };
  for (const Case& c : cases) {
    MapAreaBounds a{};
    EXPECT_EQ(AreaAfterGesture(c.tool, world, 1024, 512, c.px, c.py, c.x, c.y, c.l, c.t, c.r, c.b, a),
              c.changed)
        << c.what;
    if (!c.changed) continue;
    EXPECT_NEAR(a.west, c.west, 1e-9) << c.what;
    EXPECT_NEAR(a.north, c.north, 1e-9) << c.what;
    EXPECT_NEAR(a.east, c.east, 1e-9) << c.what;
    EXPECT_NEAR(a.south, c.south, 1e-9) << c.what;
  }
}

TEST(AreaTools, MercatorZoomInAtTheMiddleStaysSymmetric) {
  MapStyleRecord s = World(1);
  s.areaNorth = 85.0511287798;
  s.areaSouth = -85.0511287798;
  MapAreaBounds a{};
  ASSERT_EQ(AreaAfterGesture(3, s, 1024, 1024, 512, 512, 512, 512, 512, 512, 512, 512, a), 1);
  // The middle row of a square Mercator world lies on the equator.
  EXPECT_NEAR(a.north, 85.0511287798 / 2, 0.2);
  EXPECT_NEAR(a.south, -85.0511287798 / 2, 0.2);
  EXPECT_NEAR(a.west, -90, 1e-9);
  // A rubber band over the top half goes from the north edge to the equator.
  ASSERT_EQ(AreaAfterGesture(0, s, 1024, 1024, 0, 0, 1023, 512, 0, 0, 1023, 512, a), 1);
  EXPECT_NEAR(a.north, 85.05, 0.1);
  EXPECT_NEAR(a.south, 0, 0.2);
}

TEST(AreaTools, RubberBandHeldAtTheRightAndBottomEdgesOnly) {
  static Gadget gadget{};
  gadget.width = 400;
  gadget.height = 300;
  GadgetList list{1, 1, &gadget};
  AppSettings.mouseTool = 0;
  const int undoBefore = UndoCount;
  OnMapAreaPress(&list, 0, 0, 100 + 10, 100 + 20, 10, 20, 0);
  EXPECT_EQ(UndoCount, undoBefore + 1);
  OnMapAreaDrag(&list, 0, 0, 5000, 5000, 10, 20, 0);
  EXPECT_EQ(SelectionLeft, 100);
  EXPECT_EQ(SelectionTop, 100);
  EXPECT_EQ(SelectionRight, 399);
  EXPECT_EQ(SelectionBottom, 299);
  OnMapAreaDrag(&list, 0, 0, -40, -30, 10, 20, 0);
  EXPECT_EQ(SelectionLeft, -50);
  EXPECT_EQ(SelectionTop, -50);
  EXPECT_EQ(SelectionRight, 100);
  EXPECT_EQ(SelectionBottom, 100);
}

TEST(PreviewArea, LatitudesBeyondThePolesShrinkTheLongitudes) {
  MapStyleRecord s = World(0);
  s.areaNorth = 95;
  s.areaSouth = -95;
  ClampPreviewLatitudes(s);
  EXPECT_DOUBLE_EQ(s.areaNorth, 90);
  EXPECT_DOUBLE_EQ(s.areaSouth, -90);
  EXPECT_NEAR(s.areaWest, -170.5263, 1e-4);
  EXPECT_NEAR(s.areaEast, 170.5263, 1e-4);
  // Within the poles nothing changes.
  s = World(0);
  s.areaNorth = 60;
  ClampPreviewLatitudes(s);
  EXPECT_DOUBLE_EQ(s.areaWest, -180);
}

TEST(PreviewArea, BigMapImageSizeFromTheArea) {
  MapStyleRecord s = World(0);
  s.mapMode = 1;
  s.areaNorth = 60;
  s.areaSouth = 30;
  s.areaWest = 0;
  s.areaEast = 90;
  DerivePieceModeImageSize(s);
  EXPECT_EQ(s.imageHeight, 2160);
  EXPECT_EQ(s.imageWidth, 6480);
  s.projection = 1;
  s.areaNorth = 89;
  s.areaSouth = -89;
  DerivePieceModeImageSize(s);
  EXPECT_DOUBLE_EQ(s.areaNorth, 85);
  EXPECT_DOUBLE_EQ(s.areaSouth, -85);
  // An area without height gives a picture, not a division by zero.
  s.projection = 0;
  s.areaNorth = s.areaSouth = 10;
  DerivePieceModeImageSize(s);
  EXPECT_GT(s.imageWidth, 0);
}

TEST(ZoomWheel, AreaScaledAboutItsMiddle) {
  MapStyleRecord s = World(0);
  ZoomAreaByPercent(s, 200, 512);
  EXPECT_DOUBLE_EQ(s.areaWest, -90);
  EXPECT_DOUBLE_EQ(s.areaEast, 90);
  EXPECT_DOUBLE_EQ(s.areaNorth, 45);
  EXPECT_DOUBLE_EQ(s.areaSouth, -45);
  ZoomAreaByPercent(s, 25, 512);
  EXPECT_DOUBLE_EQ(s.areaWest, -360);
  EXPECT_DOUBLE_EQ(s.areaNorth, 180);
  // Mercator: the rows are those of the picture before the zoom, so zooming
  // in about the equator keeps it in the middle.
  s = World(1);
  s.areaNorth = 85.0511287798;
  s.areaSouth = -85.0511287798;
  PreviewWidth = 1024;
  ZoomAreaByPercent(s, 200, 1024);
  EXPECT_NEAR(s.areaNorth, -s.areaSouth, 1e-6);
  EXPECT_NEAR(s.areaNorth, 66.51, 0.1);  // the row a quarter down the square world
}

namespace {
// A picture whose pixel value tells its position.
std::vector<uint8_t> Ramp(int w, int h) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* d = p.data() + (size_t(y) * w + x) * 4;
      d[0] = 255;
      d[1] = uint8_t(x * 2);
      d[2] = uint8_t(y * 2);
      d[3] = 77;
    }
  return p;
}
const uint8_t* At(const std::vector<uint8_t>& p, int w, int x, int y) {
  return p.data() + (size_t(y) * w + x) * 4;
}
}  // namespace

TEST(ZoomWheel, ZoomedPictures) {
  const int W = 100, H = 80;
  const std::vector<uint8_t> preview = Ramp(W, H);
  std::vector<uint8_t> out(preview.size());
  ASSERT_EQ(ComposeZoomedPreview(preview.data(), W, H, 100, out.data()), 0);
  EXPECT_EQ(out, preview);
  // 50 %: half size in the middle of a dark grey field.
  ASSERT_EQ(ComposeZoomedPreview(preview.data(), W, H, 50, out.data()), 0);
  EXPECT_EQ(At(out, W, 0, 0)[1], 50);
  EXPECT_EQ(At(out, W, 99, 79)[2], 50);
  EXPECT_NEAR(At(out, W, 50, 40)[1], 101, 2);  // the middle stays the middle
  EXPECT_NEAR(At(out, W, 26, 21)[1], 5, 2);   // the left edge at a quarter
  // 200 %: the middle quarter fills the picture.
  ASSERT_EQ(ComposeZoomedPreview(preview.data(), W, H, 200, out.data()), 0);
  EXPECT_NEAR(At(out, W, 0, 0)[1], 25 * 2, 3);
  EXPECT_NEAR(At(out, W, 0, 0)[2], 20 * 2, 3);
  EXPECT_NEAR(At(out, W, 99, 79)[1], 74 * 2, 3);
}

TEST(AreaTools, ShiftedPictureFollowsThePointer) {
  const int W = 40, H = 30;
  const std::vector<uint8_t> preview = Ramp(W, H);
  std::vector<uint8_t> out(preview.size());
  // Dragged 10 right and 5 down: press minus pointer is (-10, -5).
  ComposeShiftedPreview(preview.data(), W, H, -10, -5, out.data());
  EXPECT_EQ(At(out, W, 10, 5)[1], At(preview, W, 0, 0)[1]);
  EXPECT_EQ(At(out, W, 39, 29)[2], At(preview, W, 29, 24)[2]);
  EXPECT_EQ(At(out, W, 9, 20)[1], 50);  // uncovered: grey
  // Dragged further than the picture: all grey.
  ComposeShiftedPreview(preview.data(), W, H, 45, 0, out.data());
  EXPECT_EQ(At(out, W, 20, 20)[1], 50);
}
