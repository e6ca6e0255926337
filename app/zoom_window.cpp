// The zoom wheel of the tool bar: while it turns, the Preview picture is
// scaled about its middle at once; on release the area follows the factor.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"
#include "toolkit/toolkit.h"

// Nonzero once the current turn of the wheel has its undo step. It must be 0 again before the next
// turn, or that turn gets no step of its own.
int ZoomUndoPushed = 0;

void SetZoomLabelPercent(int percent);

// Fills `out`, which needs W * H * 4 bytes, with the preview scaled to p percent about its middle.
// Returns -1 for unusable arguments, otherwise 0 or the result of the resize.
int ComposeZoomedPreview(const uint8_t* preview, int W, int H, int p, uint8_t* out) {
  if (!preview || !out || W <= 0 || H <= 0 || p <= 0) return -1;
  const uint8_t grey[4] = {50, 50, 50, 50};
  FillRect8C4(out, W * 4, 0, 0, W, H, grey);
  if (p == 100) {
    std::memcpy(out, preview, size_t(W) * H * 4);
    return 0;
  }
  if (p > 100) {
    const int w = W * 100 / p, h = H * 100 / p;
    if (w <= 0 || h <= 0) return 0;
    // Enlarging cuts out the middle block and stretches it: 640 x 480 at 200 takes 320 x 240 from
    // column 160, row 120. The stride stays W * 4, as the block's rows lie inside the full
    // picture.
    const uint8_t* block = preview + (size_t((H - h) / 2) * W + (W - w) / 2) * 4;
    return ResizeImage8(block, w, h, W * 4, out, W, H, W * 4, 4, kResizeLinear);
  }
  const int w = p * W / 100, h = p * H / 100;
  // A size rounded down to nothing leaves plain grey and counts as success.
  if (w <= 0 || h <= 0) return 0;
  uint8_t* target = out + (size_t((H - h) / 2) * W + (W - w) / 2) * 4;
  return ResizeImage8(preview, W, H, W * 4, target, w, h, W * 4, 4, kResizeSuper);
}

void DrawZoomedPreview(int percent) {
  const int W = PreviewWidth, H = PreviewHeight;
  if (!MainWindow || !PreviewImage || W <= 0 || H <= 0) return;
  // Composed in a buffer of its own, so each wheel value scales the untouched PreviewImage and
  // losses do not add up.
  uint8_t* picture = static_cast<uint8_t*>(std::malloc(size_t(W) * H * 4));
  if (!picture) return;
  if (ComposeZoomedPreview(PreviewImage, W, H, percent, picture) == 0)
    BlitImage(MainWindow, picture, MainLayout.imageX + (MainLayout.imageWidth - W) / 2,
              MainLayout.imageY + (MainLayout.imageHeight - H) / 2, W, H, BlitXrgb32, nullptr);
  std::free(picture);
}

// Changes only the label and the picture, not the map area; the undo step is pushed before either.
void OnZoomSlider(GadgetList* /*list*/, int /*id*/, int value) {
  if (ZoomUndoPushed == 0) {
    ZoomUndoPushed = 1;
    PushSettingsUndo();
  }
  SetZoomLabelPercent(value);
  DrawZoomLabel(GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
  DrawZoomedPreview(value);
  if (MainWindow && !WindowMinimised()) RefreshWindow(MainWindow);
}

void ZoomAreaByPercent(MapStyleRecord& s, int p, int H) {
  if (p <= 0) return;
  // Preview rows belong to the picture of the area before the zoom.
  static MapStyleRecord before;
  // West and east are overwritten before the rows are converted, so the old area is kept here. The
  // copy is static, so calls must not overlap.
  before = s;
  const double span = s.areaEast - s.areaWest;
  const double c = s.areaWest + span / 2;
  s.areaWest = c - span * 50 / p;
  s.areaEast = c + span * 50 / p;
  if (s.projection == 1) {
    // Rows of the Preview about its middle, in whole pixels.
    const int top = H / 2 - H * 50 / p, bottom = H * 50 / p + H / 2;
    // With H = 480, p = 200 asks for rows 120 and 360, while p = 50 asks for -240 and 720, outside
    // the picture.
    const double north = PreviewRowToLatitude(before, PreviewWidth, top);
    const double south = PreviewRowToLatitude(before, PreviewWidth, bottom);
    s.areaNorth = north;
    s.areaSouth = south;
  } else {
    const double height = s.areaNorth - s.areaSouth;
    const double m = s.areaNorth - height / 2;
    s.areaNorth = m + height * 50 / p;
    s.areaSouth = m - height * 50 / p;
  }
}
