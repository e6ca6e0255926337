// The map view: the full-size map over a checkerboard with its scrollers and
// drag knob, and the piece grid of a big map over the Preview.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "render/render.h"
#include "toolkit/toolkit.h"

// Blends the visible part of the map image over a grey checkerboard and blits it centred in the
// view. ViewScrollX and ViewScrollY hold the top left map pixel shown; the drag knob changes them
// through ClampViewScroll, and ShowMapBuffer reads them without checking, so they must be reset
// when the image size changes. For a map in pieces, ComputePieceGrid turns the area and zoom into
// preview cells. DrawPieceGrid and PickPieceAt both use its result, so a click lands in the cell
// that was drawn.
int ViewScrollX = 0;
int ViewScrollY = 0;
// Cell counts of the grid last drawn. DrawPieceGrid compares against them to notice a new grid and
// move the selection back to its middle.
double PieceCountsShown[2] = {0, 0};

namespace {

// The map image's size: one piece in the big-map modes.
void MapImageSize(int& width, int& height) {
  if (MapStyle.mapMode != 0) {
    width = height = PieceSizeOfIndex();
  } else {
    width = MapStyle.imageWidth;
    height = MapStyle.imageHeight;
  }
}

// Squares of 8 x 8 pixels: row 0, column 8 gives 0 + 1, odd, so 160; row 8, column 8 gives 2,
// even, so 96.
inline int CheckerGrey(int row, int column) { return ((row >> 3) + (column >> 3)) & 1 ? 160 : 96; }

}  // namespace

void ShowMapBuffer() {
  if (!MapImage || !MainWindow) return;
  int width, height;
  MapImageSize(width, height);
  // The smaller of view and image, so a small map is not read past its edge; the blit below
  // centres it.
  const int n = std::min(ViewLayout.viewWidth, width);
  const int m = std::min(ViewLayout.viewHeight, height);
  if (n <= 0 || m <= 0) return;
  std::vector<uint8_t> shown;
  try {
    shown.resize(size_t(n) * m * 3);
  } catch (...) {
    // Without memory for the copy nothing is drawn and the old picture stays.
    return;
  }
  for (int i = 0; i < m; ++i) {
    // The scroll offset applies to the image only. The checkerboard is taken from the view
    // position i, j, so it stands still while the map moves over it.
    const uint8_t* src = MapImage + (size_t(ViewScrollY + i) * width + ViewScrollX) * 4;
    uint8_t* dst = shown.data() + size_t(i) * n * 3;
    for (int j = 0; j < n; ++j, src += 4, dst += 3) {
      const int a = src[3], g = CheckerGrey(i, j);
      // Alpha 255 keeps the map colour, 0 gives the plain grey, and 128 over grey 96 with colour
      // 200 gives 148.
      for (int c = 0; c < 3; ++c) dst[c] = uint8_t((src[c] * a + (255 - a) * g) / 255);
    }
  }
  BlitImage(MainWindow, shown.data(), ViewLayout.viewX + (ViewLayout.viewWidth - n) / 2,
            ViewLayout.viewY + (ViewLayout.viewHeight - m) / 2, n, m, BlitRgb24, nullptr);
}

void ResetViewScroll() {
  // Zeroed before the gadget check, so the position is reset even when there are no scrollers to
  // update.
  ViewScrollX = ViewScrollY = 0;
  int width, height;
  MapImageSize(width, height);
  if (!MainGadgets) return;
  // The total is never less than the visible part, so a map smaller than the view leaves no room
  // to scroll.
  SetScrollerRange(MainGadgets, 200, ViewLayout.viewWidth, std::max(width, ViewLayout.viewWidth));
  SetScrollerRange(MainGadgets, 201, ViewLayout.viewHeight,
                   std::max(height, ViewLayout.viewHeight));
  SetScrollerTop(MainGadgets, 200, 0);
  SetScrollerTop(MainGadgets, 201, 0);
}

// Keeps the view inside the map. With a map of 2000 and a view of 800 the last position is 1200,
// so 1150 moved by 100 stops at 1200. A map smaller than the view stays at 0.
int ClampViewScroll(int position, int delta, int mapSize, int viewSize) {
  int p = position + delta;
  if (p < 0 || mapSize < viewSize) return 0;
  if (p >= mapSize - viewSize) return mapSize - viewSize;
  return p;
}

void OnViewDragKnob(GadgetList* list, int /*id*/, int dx, int dy) {
  int width, height;
  MapImageSize(width, height);
  ViewScrollX = ClampViewScroll(ViewScrollX, dx, width, ViewLayout.viewWidth);
  ViewScrollY = ClampViewScroll(ViewScrollY, dy, height, ViewLayout.viewHeight);
  if (list) {
    // The scrollers get the clamped position, not the raw drag, so they agree with what is drawn.
    SetScrollerTop(list, 200, ViewScrollX);
    SetScrollerTop(list, 201, ViewScrollY);
  }
  ShowMapBuffer();
  if (MainWindow && !WindowMinimised()) RefreshWindow(MainWindow);
}

PieceGridCells ComputePieceGrid(const MapStyleRecord& s, int pieceSize, int previewWidth,
                                int previewHeight) {
  PieceGridCells g{};
  const double P = pieceSize;
  const int z = s.zoomLevel;
  if (s.projection == 1) {
    // Metres per pixel with 512 pixels around the globe at zoom 0; each zoom level halves it.
    const double m = kEarthCircumference / std::ldexp(1.0, z) / 512.0;
    g.across = std::fabs(s.areaEast - s.areaWest) * kEarthCircumference / 360.0 / (P * m);
    g.down = std::fabs(LatitudeToMercatorY(s.areaSouth) - LatitudeToMercatorY(s.areaNorth)) / (P * m);
  } else {
    // Degrees per pixel. At zoom 0 a piece of 512 pixels spans 180 degrees both ways, so the whole
    // world is 2 across and 1 down.
    g.across = std::fabs(s.areaEast - s.areaWest) / (360.0 / std::ldexp(1.0, z + 1) / 512.0 * P);
    g.down = std::fabs(s.areaSouth - s.areaNorth) / (180.0 / std::ldexp(1.0, z) / 512.0 * P);
  }
  // Written as a negated test so that NaN is turned away along with zero.
  if (!(g.across > 0) || !(g.down > 0)) return PieceGridCells{0, 0, 0, 0};
  g.cellWidth = previewWidth / g.across;
  g.cellHeight = previewHeight / g.down;
  // Pieces of no size (a zoom level far beyond any map) have no grid: the
  // merging below would never make their cells wider.
  if (!(g.cellWidth > 0) || !std::isfinite(g.across) || !std::isfinite(g.down))
    return PieceGridCells{0, 0, 0, 0};
  // 2 x 2 pieces merge into one cell while cells are too narrow to tell apart.
  while (g.cellWidth < 8) {
    g.across /= 2;
    g.down /= 2;
    g.cellWidth *= 2;
    g.cellHeight *= 2;
  }
  return g;
}

void DrawPieceGrid() {
  if (MapStyle.mapMode == 0 || !MainWindow || PreviewWidth <= 0 || PreviewHeight <= 0) return;
  const PieceGridCells g = ComputePieceGrid(MapStyle, PieceSizeOfIndex(), PreviewWidth, PreviewHeight);
  if (g.cellWidth <= 0) return;
  const int ix = MainLayout.imageX, iy = MainLayout.imageY;
  for (int i = 0; i < g.across; ++i)
    InvertLine(MainWindow, ix + int(i * g.cellWidth), iy, 1, MainLayout.imageHeight);
  for (int j = 0; j < g.down; ++j)
    InvertLine(MainWindow, ix, iy + int(j * g.cellHeight), MainLayout.imageWidth, 1);
  // A changed grid makes the old selection meaningless, so the middle cell is taken: 5 across
  // selects column 2.
  if (g.across != PieceCountsShown[0] || g.down != PieceCountsShown[1]) {
    PieceCountsShown[0] = g.across;
    PieceCountsShown[1] = g.down;
    SelectedPieceColumn = int(g.across / 2);
    SelectedPieceRow = int(g.down / 2);
  }
  const int c = SelectedPieceColumn, r = SelectedPieceRow;
  const double cx = c * g.cellWidth, ry = r * g.cellHeight;
  const int x0 = int(ix + cx), y0 = int(iy + ry);
  const int x1 = int(ix + (c + 1) * g.cellWidth), y1 = int(iy + (r + 1) * g.cellHeight);
  // Adding the fraction of the start makes the truncated length equal x1 - x0. With cells 10.5
  // wide, column 1 runs from 10 to 21 and v is int(10.5 + 0.5) = 11.
  const int v = int(g.cellWidth + (cx - std::floor(cx)));
  const int u = int(g.cellHeight + (ry - std::floor(ry)));
  DrawClippedRedLine(x0, y0, v + 1, 1);
  DrawClippedRedLine(x0, y1, v + 1, 1);
  DrawClippedRedLine(x0, y0, 1, u + 1);
  DrawClippedRedLine(x1, y0, 1, u + 1);
  // A second frame one pixel further in makes the red outline two pixels thick.
  DrawClippedRedLine(x0 + 1, y0 + 1, v - 1, 1);
  DrawClippedRedLine(x0 + 1, y1 - 1, v - 1, 1);
  DrawClippedRedLine(x0 + 1, y0 + 1, 1, u - 1);
  DrawClippedRedLine(x1 - 1, y0 + 1, 1, u - 1);
}

// Takes x and y from the preview's own corner, since the grid's offsets are not subtracted here.
// The result counts merged cells, not single pieces: x 30 with cells 12 wide is column 2.
void PickPieceAt(int x, int y) {
  const PieceGridCells g = ComputePieceGrid(MapStyle, PieceSizeOfIndex(), PreviewWidth, PreviewHeight);
  if (g.cellWidth <= 0 || g.cellHeight <= 0) return;
  SelectedPieceColumn = int(x / g.cellWidth);
  SelectedPieceRow = int(y / g.cellHeight);
}

void ApplyPreviewCheckerboard(uint8_t* image, int width, int height) {
  if (!image) return;
  for (int row = 0; row < height; ++row) {
    uint8_t* p = image + size_t(row) * width * 4;
    for (int col = 0; col < width; ++col, p += 4) {
      // All three results are worked out before any is stored, because the writes below land on
      // source bytes. The alpha in p[3] is overwritten too, so the same image must not go through
      // here twice.
      const int a = p[3], g = CheckerGrey(row, col);
      const uint8_t r = uint8_t((p[0] * a + g * (255 - a)) / 255);
      const uint8_t gr = uint8_t((p[1] * a + g * (255 - a)) / 255);
      const uint8_t b = uint8_t((p[2] * a + g * (255 - a)) / 255);
      p[1] = r;
      p[2] = gr;
      p[3] = b;
    }
  }
}
