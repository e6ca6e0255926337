// The mouse tools on the Preview picture: rubber-band selection, shift,
// centre, zoom in and out about a point, and picking a piece of a big map.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"
#include "toolkit/toolkit.h"

// Turns a press, drag and release on the Preview picture into a new map area, according to
// AppSettings.mouseTool. The press stores the start point, drags give visual feedback, and the
// release has AreaAfterGesture compute bounds that go into MapStyle before the picture is rendered
// again; the piece tool calls PickPieceAt instead. These globals carry the gesture from one
// handler to the next, in pixels relative to the gadget. The selection frame is made by inverting
// pixels, so drag and release must erase the old one before they change the globals.
int AreaPressX = 0, AreaPressY = 0, AreaPointerX = 0, AreaPointerY = 0;
int SelectionLeft = 0, SelectionTop = 0, SelectionRight = 0, SelectionBottom = 0;

// Works from its arguments alone, with (px, py) as the press and (x, y) as the release. Returns 1
// when out holds a new area; on 0 the caller has to keep the old one.
int AreaAfterGesture(int tool, const MapStyleRecord& s, int pw, int ph, int px, int py, int x,
                     int y, int left, int top, int right, int bottom, MapAreaBounds& out) {
  if (pw <= 0 || ph <= 0) return 0;
  const double W = s.areaWest, N = s.areaNorth, E = s.areaEast, S = s.areaSouth;
  const double B = (E + 180) - (W + 180), D = N - S;
  const bool mercator = s.projection == 1;
  auto lat = [&](double row) { return PreviewRowToLatitude(s, pw, row); };
  // Mercator rows are not evenly spaced in latitude, so they go through PreviewRowToLatitude.
  // Otherwise it is linear: with N 50, D 10 and ph 500, row 100 is 50 - 2 = 48 degrees.
  auto rowLatitude = [&](int row) { return mercator ? lat(row) : N - double(row) * D / ph; };
  out = MapAreaBounds{W, N, E, S};
  switch (tool) {
    case 0:
      if (left == right && top == bottom) return 0;  // a click selects nothing
      out.north = rowLatitude(top);
      out.south = rowLatitude(bottom);
      out.west = W + left * B / pw;
      out.east = W + right * B / pw;
      return 1;
    case 1:
      // The area moves against the drag: 50 pixels to the right with B 10 and pw 500 moves west by
      // -1 degree. Under Mercator both edges are converted separately, since the same pixel height
      // covers a different span at another latitude.
      if (mercator) {
        out.north = lat(py - y);
        out.south = lat(ph + py - y);
      } else {
        out.north = N - (py - y) * D / ph;
        out.south = out.north - D;
      }
      out.west = W + (px - x) * B / pw;
      out.east = out.west + B;
      return 1;
    case 2:
      // Keeps the spans and puts the clicked point in the middle: with W 5, B 10 and pw 500, x 375
      // gives west 5 + 7.5 - 5 = 7.5 and east 17.5.
      if (mercator) {
        out.north = lat(y) + D / 2;
        out.south = lat(y) - D / 2;
      } else {
        out.north = N - (y * D / ph - D / 2);
        out.south = out.north - D;
      }
      out.west = W + x * B / pw - B / 2;
      out.east = out.west + B;
      return 1;
    case 3:
    case 4: {
      const double v = rowLatitude(y);
      const double u = W + x * B / pw;
      // These are half spans around the point. With D 10, tool 3 takes 2.5 either way, 5 degrees
      // in total, and tool 4 takes 10 either way, 20 in total.
      const double dv = tool == 3 ? D / 4 : D, du = tool == 3 ? B / 4 : B;
      out.north = v + dv;
      out.south = v - dv;
      out.west = u - du;
      out.east = u + du;
      return 1;
    }
    default:
      return 0;
  }
}

void DrawSelectionFrame() {
  if (!MainWindow) return;
  const int L = SelectionLeft + MainLayout.imageX, T = SelectionTop + MainLayout.imageY;
  const int w = std::abs(SelectionRight - SelectionLeft), h = std::abs(SelectionBottom - SelectionTop);
  std::vector<std::pair<int, int>> pixels;
  // The border needs about 2 * (w + h) entries and the eight 3 x 3 handles 72, so the vector does
  // not have to grow.
  pixels.reserve(size_t(2 * (w + h) + 80));
  for (int r = T; r <= T + h; ++r) pixels.emplace_back(L, r);
  for (int c = L + 1; c <= L + w; ++c) pixels.emplace_back(c, T);
  for (int r = T + 1; r <= T + h; ++r) pixels.emplace_back(L + w, r);
  for (int c = L + 1; c <= L + w - 1; ++c) pixels.emplace_back(c, T + h);
  const int mx = L + (w + 1) / 2, my = T + (h + 1) / 2;
  // The four corners, then the middles of the top, bottom, left and right sides.
  const int hx[8] = {L, L + w, L, L + w, mx, mx, L, L + w};
  const int hy[8] = {T, T, T + h, T + h, T, T + h, my, my};
  for (int k = 0; k < 8; ++k)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) pixels.emplace_back(hx[k] + dx, hy[k] + dy);
  // Every pixel once, so that drawing the frame twice restores the picture.
  std::sort(pixels.begin(), pixels.end());
  // Handles overlap the border and, in a small frame, one another. At zero size all eight coincide
  // and 9 pixels remain.
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  for (const auto& p : pixels) InvertPixel(p.first, p.second);  // clipped to the window
}

// dx and dy are press minus pointer, so a positive dx moves the picture left. With w 400 and dx
// 30, 370 columns are copied from column 30 to column 0 and the last 30 stay grey; a shift of the
// full size or more leaves grey alone. out must hold w * h * 4 bytes.
void ComposeShiftedPreview(const uint8_t* preview, int w, int h, int dx, int dy, uint8_t* out) {
  const uint8_t grey[4] = {50, 50, 50, 50};
  FillRect8C4(out, w * 4, 0, 0, w, h, grey);
  const int bw = w - std::abs(dx), bh = h - std::abs(dy);
  if (bw > 0 && bh > 0 && preview)
    CopyRect8C4(preview, w * 4, std::max(dx, 0), std::max(dy, 0), out, w * 4, std::max(-dx, 0),
                std::max(-dy, 0), bw, bh);
}

// Composes into a temporary buffer so that PreviewImage stays intact for the next drag; if the
// allocation fails, this step is simply not drawn.
void DrawShiftedPreview(int dx, int dy) {
  if (!MainWindow || PreviewWidth <= 0 || PreviewHeight <= 0) return;
  uint8_t* picture = static_cast<uint8_t*>(std::malloc(size_t(PreviewWidth) * PreviewHeight * 4));
  if (!picture) return;
  ComposeShiftedPreview(PreviewImage, PreviewWidth, PreviewHeight, dx, dy, picture);
  BlitImage(MainWindow, picture, MainLayout.imageX, MainLayout.imageY, PreviewWidth, PreviewHeight,
            BlitXrgb32, nullptr);
  std::free(picture);
}

namespace {

// Copying the picture first wipes the previous grid before the new one is drawn.
void ShowPreviewWithGrid() {
  if (MainWindow && PreviewImage)
    BlitImage(MainWindow, PreviewImage, MainLayout.imageX, MainLayout.imageY, PreviewWidth,
              PreviewHeight, BlitXrgb32, nullptr);
  DrawPieceGrid();
}

// The press point stays one corner and min and max order the sides, so dragging up or left works
// too.
void UpdateSelection(int x, int y, int gadgetWidth, int gadgetHeight) {
  AreaPointerX = x;
  AreaPointerY = y;
  SelectionLeft = std::min(x, AreaPressX);
  SelectionRight = std::max(x, AreaPressX);
  SelectionTop = std::min(y, AreaPressY);
  SelectionBottom = std::max(y, AreaPressY);
  // The inner max keeps the upper limit at 0 for a gadget without size, because std::clamp
  // requires that the low limit not exceed the high one.
  SelectionRight = std::clamp(SelectionRight, 0, std::max(gadgetWidth - 1, 0));
  SelectionBottom = std::clamp(SelectionBottom, 0, std::max(gadgetHeight - 1, 0));
}

// Null for an index outside the list; the handlers then use the Preview size instead.
const Gadget* AreaGadget(GadgetList* list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return &list->gadgets[index];
}

void RefreshMain() {
  if (MainWindow && !WindowMinimised()) RefreshWindow(MainWindow);
}

}  // namespace

void OnMapAreaPress(GadgetList* list, int index, int, intptr_t pointerX, int pointerY, int gadgetX,
                    int gadgetY, int) {
  const int x = int(pointerX) - gadgetX, y = pointerY - gadgetY;
  (void)list;
  (void)index;
  // Comes before the tool acts, so the undo step precedes whatever the gesture changes.
  PushSettingsUndo();
  AreaPressX = AreaPointerX = SelectionLeft = SelectionRight = x;
  AreaPressY = AreaPointerY = SelectionTop = SelectionBottom = y;
  const int tool = AppSettings.mouseTool;
  // Draws the zero-size frame that the first drag or the release inverts away again.
  if (tool == 0) DrawSelectionFrame();
  if (tool == 5) {
    PickPieceAt(x, y);
    ShowPreviewWithGrid();
  }
  RefreshMain();
}

void OnMapAreaDrag(GadgetList* list, int index, int, intptr_t pointerX, int pointerY, int gadgetX,
                   int gadgetY, int) {
  const int x = int(pointerX) - gadgetX, y = pointerY - gadgetY;
  const Gadget* g = AreaGadget(list, index);
  const int gw = g ? g->width : PreviewWidth, gh = g ? g->height : PreviewHeight;
  const int tool = AppSettings.mouseTool;
  // Erases the previous frame, which works only while the Selection values are those it was drawn
  // with, hence before UpdateSelection.
  if (tool == 0) DrawSelectionFrame();
  UpdateSelection(x, y, gw, gh);
  switch (tool) {
    case 0:
      DrawSelectionFrame();
      break;
    case 5:
      PickPieceAt(x, y);
      ShowPreviewWithGrid();
      break;
    case 1:
      // Feedback only: the picture slides along, but MapStyle keeps its area until the release.
      DrawShiftedPreview(AreaPressX - x, AreaPressY - y);
      DrawPieceGrid();
      break;
    default:
      break;
  }
  RefreshMain();
}

void OnMapAreaRelease(GadgetList* list, int index, int, intptr_t pointerX, int pointerY,
                      int gadgetX, int gadgetY, int) {
  const int x = int(pointerX) - gadgetX, y = pointerY - gadgetY;
  const Gadget* g = AreaGadget(list, index);
  const int gw = g ? g->width : PreviewWidth, gh = g ? g->height : PreviewHeight;
  ProjectModified = 1;
  UpdateWindowTitle();
  const int tool = AppSettings.mouseTool;
  // Removes the last frame and, unlike the drag, draws no new one.
  if (tool == 0) DrawSelectionFrame();
  UpdateSelection(x, y, gw, gh);
  if (tool == 5) {
    PickPieceAt(x, y);
    ShowPreviewWithGrid();
    RefreshMain();
    return;
  }
  if (tool == 1) {
    DrawShiftedPreview(AreaPressX - x, AreaPressY - y);
  }
  MapAreaBounds area;
  if (!AreaAfterGesture(tool, MapStyle, PreviewWidth, PreviewHeight, AreaPressX, AreaPressY, x, y,
                        SelectionLeft, SelectionTop, SelectionRight, SelectionBottom, area)) {
    RefreshMain();
    return;
  }
  // The new bounds must be in MapStyle before RenderPreview is called below.
  MapStyle.areaWest = area.west;
  MapStyle.areaNorth = area.north;
  MapStyle.areaEast = area.east;
  MapStyle.areaSouth = area.south;
  if (tool == 0) SetupPreviewArea();
  PreviewNeedsRender = 1;
  RenderPreview();
  RefreshMain();
}
