// Layout arithmetic of the main window, the piece grid, knob scrolling and
// the checkerboard under the Preview.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "render/render.h"

TEST(MainLayout, FittedPictureAndViewForAWindow) {
  struct Case {
    int w, h, mapW, mapH;
    PictureRect expected;
  } cases[] = {
      {1024, 740, 4320, 2160, {0, 79, 1024, 512}},
      {1024, 740, 20000, 20000, {207, 31, 609, 609}},
      {1024, 740, 100, 20000, {510, 31, 3, 609}},
      // Wide windows with big maps: the products exceed 32 bits.
      {40000, 30000, 20000, 20000, {5065, 31, 29869, 29869}},
  };
  for (const Case& c : cases) {
    const PictureRect r = FitMapPicture(c.w, c.h, c.mapW, c.mapH);
    EXPECT_EQ(r.x, c.expected.x) << c.mapW << "x" << c.mapH;
    EXPECT_EQ(r.y, c.expected.y) << c.mapW << "x" << c.mapH;
    EXPECT_EQ(r.width, c.expected.width) << c.mapW << "x" << c.mapH;
    EXPECT_EQ(r.height, c.expected.height) << c.mapW << "x" << c.mapH;
  }
  MainViewLayout v{};
  ComputeViewLayout(1024, 740, v);
  EXPECT_EQ(v.viewWidth, 1000);
  EXPECT_EQ(v.viewHeight, 609);
  EXPECT_EQ(v.viewY, 31);
  EXPECT_EQ(v.toolBarY, 640);
  // A map of no size gives no picture instead of a division by zero.
  const PictureRect none = FitMapPicture(1024, 740, 0, 0);
  EXPECT_EQ(none.width, 0);
}

TEST(MapView, KnobScrollStaysWithinTheMap) {
  struct Case {
    int position, delta, mapSize, viewSize, expected;
  } cases[] = {
      {0, 50, 4000, 1000, 50},     {10, -50, 4000, 1000, 0},  {2900, 500, 4000, 1000, 3000},
      {3000, 0, 4000, 1000, 3000}, {0, 40, 800, 1000, 0},      // smaller than the view
      {0, -5, 800, 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClampViewScroll(c.position, c.delta, c.mapSize, c.viewSize), c.expected)
        << c.position << "+" << c.delta;
}

namespace {
MapStyleRecord GeographicArea(double west, double north, double east, double south, int zoom) {
  MapStyleRecord s{};
  ResetMapStyleDefaults(s);
  s.projection = 0;
  s.mapMode = 1;
  s.zoomLevel = zoom;
  s.areaWest = west;
  s.areaNorth = north;
  s.areaEast = east;
  s.areaSouth = south;
  return s;
}
}  // namespace

TEST(PieceGrid, CountsCellsAndMergesNarrowCells) {
  // Zoom 10, pieces of 4096: one piece spans 360 / 2^11 / 512 * 4096 degrees
  // across and 180 / 2^10 / 512 * 4096 down.
  const double across1 = 360.0 / 2048 / 512 * 4096, down1 = 180.0 / 1024 / 512 * 4096;
  MapStyleRecord s = GeographicArea(0, 0, 3 * across1, -2 * down1, 10);
  PieceGridCells g = ComputePieceGrid(s, 4096, 600, 300);
  EXPECT_NEAR(g.across, 3, 1e-9);
  EXPECT_NEAR(g.down, 2, 1e-9);
  EXPECT_NEAR(g.cellWidth, 200, 1e-9);
  EXPECT_NEAR(g.cellHeight, 150, 1e-9);
  // 400 pieces across a 1000-pixel picture: cells of 2.5 pixels merge twice.
  s = GeographicArea(0, 0, 400 * across1, -100 * down1, 10);
  g = ComputePieceGrid(s, 4096, 1000, 250);
  EXPECT_NEAR(g.across, 100, 1e-9);
  EXPECT_NEAR(g.down, 25, 1e-9);
  EXPECT_NEAR(g.cellWidth, 10, 1e-9);
  // An empty area has no grid (and no endless merging).
  s = GeographicArea(5, 5, 5, 5, 10);
  g = ComputePieceGrid(s, 4096, 1000, 250);
  EXPECT_EQ(g.cellWidth, 0);
  // Zoom levels far beyond any map end too: pieces of no size have no grid
  // (their cells of width 0 used to merge for ever), tiny ones merge into
  // cells of at least 8 pixels.
  for (int zoom : {1023, 1024, 5000, 0x7FFFFFFF})
    for (int projection : {0, 1}) {
      s = GeographicArea(10.8, 47.9, 11.0, 47.7, zoom);
      s.projection = projection;
      g = ComputePieceGrid(s, 4096, 1000, 250);
      EXPECT_TRUE(g.cellWidth == 0 || g.cellWidth >= 8) << zoom << " " << projection;
    }
}

TEST(PieceGrid, PickChoosesTheCellUnderThePointer) {
  const double across1 = 360.0 / 2048 / 512 * 4096, down1 = 180.0 / 1024 / 512 * 4096;
  MapStyle = GeographicArea(0, 0, 3 * across1, -2 * down1, 10);
  MapStyle.pieceSizeIndex = 0;
  PreviewWidth = 600;
  PreviewHeight = 300;
  PickPieceAt(450, 100);
  EXPECT_EQ(SelectedPieceColumn, 2);
  EXPECT_EQ(SelectedPieceRow, 0);
  PickPieceAt(10, 299);
  EXPECT_EQ(SelectedPieceColumn, 0);
  EXPECT_EQ(SelectedPieceRow, 1);
}

TEST(PreviewPicture, CheckerboardUnderTransparentPixels) {
  const int w = 24, h = 16;
  std::vector<uint8_t> img(size_t(w) * h * 4, 0);
  // (0,0) transparent, (8,0) transparent, (1,1) opaque red, (9,9) half green.
  auto px = [&](int x, int y) { return img.data() + (size_t(y) * w + x) * 4; };
  uint8_t* red = px(1, 1);
  red[0] = 200; red[1] = 10; red[2] = 20; red[3] = 255;
  uint8_t* half = px(9, 9);
  half[0] = 0; half[1] = 255; half[2] = 0; half[3] = 128;
  ApplyPreviewCheckerboard(img.data(), w, h);
  // Bytes 1..3 carry R, G, B for the 32-bit word blit.
  EXPECT_EQ(px(0, 0)[1], 96);
  EXPECT_EQ(px(8, 0)[1], 160);
  EXPECT_EQ(px(0, 8)[3], 160);
  EXPECT_EQ(px(8, 8)[2], 96);
  EXPECT_EQ(px(1, 1)[1], 200);
  EXPECT_EQ(px(1, 1)[2], 10);
  EXPECT_EQ(px(1, 1)[3], 20);
  // Half green over the 96 grey of block (1, 1).
  EXPECT_EQ(px(9, 9)[1], (0 * 128 + 96 * 127) / 255);
  EXPECT_EQ(px(9, 9)[2], (255 * 128 + 96 * 127) / 255);
}
