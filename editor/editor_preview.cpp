// The style editor's preview: a Z x Z window onto the detail map at map
// scale, built from one image per layer class. A change re-renders only the
// classes of the changed object type (its render group) on the main thread
// and composites all class images again; moving the window renders every
// class through the render workers once the gesture ends. While a preview
// render runs, the record's map area and image size are the preview window's
// ("viewport"); every operation here puts them back bitwise before it returns.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/ui_seams.h"
#include "editor/editor_internal.h"
#include "editor/editor_seams.h"

int EditorScrollX = 0, EditorScrollY = 0;
EditorRenderCalls EditorRender = {RenderSingleLayer, RenderEditorPreview, CompositeEditorLayer,
                                  AllocateMapBuffer, RenderMap};

namespace {

struct MapArea {
  double west, north, east, south;
};

// The area the map's pixels show: the record's, widened by the map library
// to the picture's shape.
MapArea WidenedMapArea(const MapStyleRecord& s) {
  MapStyleRecord widened = s;
  WidenAreaToImage(widened);
  return {widened.areaWest, widened.areaNorth, widened.areaEast, widened.areaSouth};
}

// The record's real area and size while the viewport stands in it.
struct SavedArea {
  double west, north, east, south;
  int32_t width, height;
};
SavedArea EditorSavedArea{};
int ViewportDepth = 0;
// Scroll offsets of the window the class images were last rendered for: the
// map view slides that composite while a scroller moves when there is no
// full-size map to show.
int RenderedScrollX = 0, RenderedScrollY = 0;
// The record the Preview's picture shows (the map view's picture around the
// composite), and whether there is such a picture.
MapStyleRecord PlacePictureStyle;
bool PlacePictureShown = false;

int PreviewSize() { return EditorPreviewWidth; }

}  // namespace

// ---- Viewport ------------------------------------------------------------------

namespace {

// The area of the Z x Z window at the scroll offset on the map of the record
// `s` (the real one, not a viewport), which shows the area `m`.
MapArea WindowAreaAt(const MapStyleRecord& s, const MapArea& m, int scrollX, int scrollY) {
  const int z = PreviewSize();
  const double dx = s.imageWidth > 0 ? std::abs(m.east - m.west) / s.imageWidth : 0.0;
  MapArea w{};
  w.west = m.west + scrollX * dx;
  w.east = w.west + z * dx;
  if (s.projection == 1) {
    // Web Mercator maps rows linearly in Mercator metres, not in degrees:
    // step through the Mercator helpers so that the preview shows the rows
    // the map view shows at this offset.
    const double top = LatitudeToMercatorY(m.north), bottom = LatitudeToMercatorY(m.south);
    const double my = s.imageHeight > 0 ? std::abs(bottom - top) / s.imageHeight : 0.0;
    w.north = MercatorYToLatitude(top + scrollY * my);
    w.south = MercatorYToLatitude(top + (double(scrollY) + z) * my);
  } else {
    const double dy = s.imageHeight > 0 ? std::abs(m.south - m.north) / s.imageHeight : 0.0;
    w.north = m.north - scrollY * dy;
    w.south = w.north - z * dy;
  }
  return w;
}

}  // namespace

void SetEditorPreviewViewport() {
  if (ViewportDepth++ > 0) return;
  MapStyleRecord& s = MapStyle;
  const SavedArea a{s.areaWest, s.areaNorth, s.areaEast, s.areaSouth, s.imageWidth, s.imageHeight};
  EditorSavedArea = a;
  // The window lies on the map's pixels where the map library puts them: on
  // the area widened to the picture's shape (pixels that are not square, as
  // on the default world map), not on the record's own area.
  const MapArea m = WidenedMapArea(s);
  const MapArea w = WindowAreaAt(s, m, EditorScrollX, EditorScrollY);
  RegionsOfMap = {1, m.west, m.north, m.east, m.south};
  s.imageWidth = s.imageHeight = PreviewSize();
  s.areaWest = w.west;
  s.areaNorth = w.north;
  s.areaEast = w.east;
  s.areaSouth = w.south;
}

void RestoreEditorMapArea() {
  if (ViewportDepth <= 0) return;
  if (--ViewportDepth > 0) return;
  RegionsOfMap.set = 0;
  MapStyleRecord& s = MapStyle;
  s.areaWest = EditorSavedArea.west;
  s.areaNorth = EditorSavedArea.north;
  s.areaEast = EditorSavedArea.east;
  s.areaSouth = EditorSavedArea.south;
  s.imageWidth = EditorSavedArea.width;
  s.imageHeight = EditorSavedArea.height;
}

void EndEditorViewport() {
  if (ViewportDepth <= 0) return;
  ViewportDepth = 1;
  RestoreEditorMapArea();
}

int EditorFullMapWidth() {
  if (MapStyle.mapMode == 1 || MapStyle.mapMode == 2) return PieceSizeOfIndex();
  return ViewportDepth > 0 ? EditorSavedArea.width : MapStyle.imageWidth;
}

int EditorFullMapHeight() {
  if (MapStyle.mapMode == 1 || MapStyle.mapMode == 2) return PieceSizeOfIndex();
  return ViewportDepth > 0 ? EditorSavedArea.height : MapStyle.imageHeight;
}

// ---- Drawing -----------------------------------------------------------------------

namespace {

// Straight R, G, B, A over the 8-pixel grey checkerboard (96 dark, 160 light,
// the top-left square dark), anchored at the picture's own top-left pixel.
void BlendOverCheckerboard(const uint8_t* rgba, size_t rgbaStride, int w, int h, uint8_t* rgb) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = rgba + size_t(y) * rgbaStride;
    uint8_t* d = rgb + size_t(y) * w * 3;
    for (int x = 0; x < w; ++x, s += 4, d += 3) {
      const int g = ((x / 8 + y / 8) % 2 == 0) ? 96 : 160;
      const int a = s[3];
      for (int k = 0; k < 3; ++k) d[k] = uint8_t((s[k] * a + (255 - a) * g) / 255);
    }
  }
}

}  // namespace

void DrawEditorPreview() {
  const int z = PreviewSize();
  if (!EditorPreviewImage || z <= 0) return;
  auto* picture = static_cast<uint8_t*>(std::malloc(size_t(z) * z * 3));
  if (!picture) return;
  BlendOverCheckerboard(EditorPreviewImage, size_t(z) * 4, z, z, picture);
  BlitImage(MainWindow, picture, EditorPreviewX, EditorPreviewY, z, z, BlitRgb24, nullptr);
  std::free(picture);
}

namespace {

// The Preview's picture as the main view showed it before the editor opened
// (the whole map fitted, bytes 1 to 3 R, G, B over the checkerboard), each
// pixel of the window at the offset taking the Preview pixel at its place:
// coarse, but the place. False without a Preview picture.
bool ScaledPreviewUnderWindow(uint8_t* rgb, int offsetX, int offsetY) {
  const int z = PreviewSize();
  const int pw = PreviewWidth, ph = PreviewHeight;
  if (!PreviewImage || pw <= 0 || ph <= 0 || z <= 0) return false;
  const MapStyleRecord& s = MapStyle;
  // In the modes with pieces the Preview shows the whole area, the editor
  // one piece of it.
  const bool pieces = s.mapMode == 1 || s.mapMode == 2;
  const MapArea map = WidenedMapArea(s);
  const MapArea p = pieces ? MapArea{PieceExportSaved.west, PieceExportSaved.north,
                                     PieceExportSaved.east, PieceExportSaved.south}
                           : map;
  const MapArea w = WindowAreaAt(s, map, offsetX, offsetY);
  // Rows run linearly in Mercator metres or in degrees, downwards.
  auto down = [&](double lat) { return s.projection == 1 ? LatitudeToMercatorY(lat) : -lat; };
  const double top = down(p.north), bottom = down(p.south);
  if (!(p.east != p.west) || !(bottom != top)) return false;
  std::vector<int> columns(static_cast<size_t>(z)), rows(static_cast<size_t>(z));
  for (int i = 0; i < z; ++i) {
    const double lon = w.west + (i + 0.5) * (w.east - w.west) / z;
    const double y = down(w.north) + (i + 0.5) * (down(w.south) - down(w.north)) / z;
    const double px = std::floor((lon - p.west) / (p.east - p.west) * pw);
    const double py = std::floor((y - top) / (bottom - top) * ph);
    columns[size_t(i)] = px >= 0 && px < pw ? int(px) : -1;
    rows[size_t(i)] = py >= 0 && py < ph ? int(py) : -1;
  }
  for (int y = 0; y < z; ++y) {
    uint8_t* d = rgb + size_t(y) * z * 3;
    for (int x = 0; x < z; ++x, d += 3) {
      if (rows[size_t(y)] < 0 || columns[size_t(x)] < 0) {
        d[0] = d[1] = d[2] = uint8_t(((x / 8 + y / 8) % 2 == 0) ? 96 : 160);
        continue;
      }
      const uint8_t* q = PreviewImage + (size_t(rows[size_t(y)]) * pw + columns[size_t(x)]) * 4;
      d[0] = q[1];
      d[1] = q[2];
      d[2] = q[3];
    }
  }
  return true;
}

// True when the Preview's picture shows the record as it is. After a change
// the picture is rendered again, once, when the map view first needs it: the
// picture of the style before the change must not stand around the
// composite, which shows the new one.
bool PlacePictureCurrent() {
  if (std::memcmp(&PlacePictureStyle, &MapStyle, sizeof MapStyle) != 0) {
    std::memcpy(&PlacePictureStyle, &MapStyle, sizeof MapStyle);
    PlacePictureShown = RenderPlacePictureSeam() == 0;
  }
  return PlacePictureShown;
}

// The map view without a full-size map (the editor opens without rendering
// one): the last composite, moved by how far the window has moved since it
// was rendered, and around it the Preview's picture of the place (or the
// checkerboard without one).
void DrawMovedComposite(int offsetX, int offsetY) {
  const int z = PreviewSize();
  if (!EditorPreviewImage || z <= 0) return;
  auto* moved = static_cast<uint8_t*>(std::calloc(size_t(z) * z, 4));
  auto* picture = static_cast<uint8_t*>(std::malloc(size_t(z) * z * 3));
  auto* around = static_cast<uint8_t*>(std::malloc(size_t(z) * z * 3));
  if (moved && picture && around) {
    const int dx = offsetX - RenderedScrollX, dy = offsetY - RenderedScrollY;
    const int x0 = std::max(0, -dx), x1 = std::min(z, z - dx);
    const int y0 = std::max(0, -dy), y1 = std::min(z, z - dy);
    for (int y = y0; y < y1 && x0 < x1; ++y)
      std::memcpy(moved + (size_t(y) * z + x0) * 4,
                  EditorPreviewImage + (size_t(y + dy) * z + x0 + dx) * 4, size_t(x1 - x0) * 4);
    BlendOverCheckerboard(moved, size_t(z) * 4, z, z, picture);
    const bool beyond = x0 > 0 || x1 < z || y0 > 0 || y1 < z;
    if (beyond && PlacePictureCurrent() && ScaledPreviewUnderWindow(around, offsetX, offsetY)) {
      for (int y = 0; y < z; ++y) {
        const size_t row = size_t(y) * z * 3;
        if (y < y0 || y >= y1 || x0 >= x1) {
          std::memcpy(picture + row, around + row, size_t(z) * 3);
          continue;
        }
        std::memcpy(picture + row, around + row, size_t(x0) * 3);
        std::memcpy(picture + row + size_t(x1) * 3, around + row + size_t(x1) * 3,
                    size_t(z - x1) * 3);
      }
    }
    BlitImage(MainWindow, picture, EditorPreviewX, EditorPreviewY, z, z, BlitRgb24, nullptr);
  }
  std::free(moved);
  std::free(picture);
  std::free(around);
}

}  // namespace

void KeepPlacePictureStyle() {
  std::memcpy(&PlacePictureStyle, &MapStyle, sizeof MapStyle);
  PlacePictureShown = true;
}

void DrawEditorMapView(int offsetX, int offsetY) {
  const int z = PreviewSize();
  const int sw = EditorFullMapWidth(), sh = EditorFullMapHeight();
  if (!MapImage) {
    DrawMovedComposite(offsetX, offsetY);
    return;
  }
  if (z <= 0 || sw <= 0 || sh <= 0) return;
  const int w = std::min(z, sw), h = std::min(z, sh);
  // Never read outside the map image, whatever offset the caller passes.
  offsetX = std::clamp(offsetX, 0, sw - w);
  offsetY = std::clamp(offsetY, 0, sh - h);
  auto* picture = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 3));
  if (!picture) return;
  const uint8_t* first = MapImage + (size_t(offsetY) * sw + offsetX) * 4;
  BlendOverCheckerboard(first, size_t(sw) * 4, w, h, picture);
  BlitImage(MainWindow, picture, EditorPreviewX + (z - w) / 2, EditorPreviewY + (z - h) / 2, w, h,
            BlitRgb24, nullptr);
  std::free(picture);
}

// ---- Compositing and rendering -------------------------------------------------------

namespace {

// Clears the preview picture and blends every present class image into it,
// classes 0..122 in order. The caller has the viewport standing.
void CompositeInViewport() {
  const int z = PreviewSize();
  if (!EditorPreviewImage || z <= 0) return;
  MapStyleRecord& s = MapStyle;
  const int32_t savedWidth = s.imageWidth, savedHeight = s.imageHeight;
  s.imageWidth = z;
  s.imageHeight = z;
  const size_t bytes = size_t(z) * z * 4;
  std::memset(EditorPreviewImage, 0, bytes);
  if (auto* scratch = static_cast<uint8_t*>(std::malloc(bytes))) {
    for (int c = 0; c < kLayerClassCount; ++c)
      if (LayerImages[c]) EditorRender.compositeEditorLayer(scratch, c);
    std::free(scratch);
  }
  s.imageWidth = savedWidth;
  s.imageHeight = savedHeight;
}

}  // namespace

int EditorRenderGroup(int t, int classes[8]) {
  int n = 0;
  auto range = [&](int first, int last) {
    for (int c = first; c <= last; ++c) classes[n++] = c;
  };
  if (t < 0 || t > 122) return 0;
  // The land polygons (class 2) are drawn in the land colour over the land
  // fill (class 0): without them a land colour change would not show.
  if (t == 0) for (int c : {0, 2}) classes[n++] = c;
  else if (t == 1) range(0, 2);
  else if (t >= 6 && t <= 9) range(6, 9);
  else if (t >= 16 && t <= 23) range(16, 23);
  else if (t >= 25 && t <= 32) range(25, 32);
  else if (t >= 52 && t <= 54) range(52, 54);
  else if (t >= 59 && t <= 62) range(59, 62);
  else if (t >= 71 && t <= 74) range(71, 74);
  else if (t >= 75 && t <= 78) range(75, 78);
  else if (t >= 80 && t <= 82) range(80, 82);
  else if (t == 83 && MapStyle.oceanStyle != 0) classes[n++] = 83;
  else if (t == 83) range(80, 82);
  else if (t == 104) for (int c : {104, 103, 102, 101, 100}) classes[n++] = c;
  else classes[n++] = t;
  return n;
}

void CompositeEditorPreview() {
  // The pitch symbols of the sports fields depend on the map area: composite
  // inside the viewport even when the caller has already put the area back.
  SetEditorPreviewViewport();
  CompositeInViewport();
  RestoreEditorMapArea();
  DrawEditorPreview();
}

void RenderEditorObjectType(int objectType) {
  int classes[8];
  const int n = EditorRenderGroup(objectType, classes);
  if (n == 0) return;
  SetEditorPreviewViewport();
  if (objectType == 104) CopyBridgeEffects(MapStyle);
  int failure = 0;
  for (int i = 0; i < n; ++i) {
    const int f = EditorRender.renderSingleLayer(classes[i]);
    if (!failure) failure = f;
  }
  CompositeInViewport();
  RestoreEditorMapArea();
  DrawEditorPreview();
  ReportEditorRenderFailure(failure);
}

void ReportEditorRenderFailure(int failure) {
  // UI text 13, "Error, map creation failed, not enough memory!", as the
  // map render shows for a class it cannot draw.
  if (failure != 0) ShowMessageSeam(GetUiText(13), 10);
}

void RenderAllEditorLayers() {
  if (!EditorPreviewImage) return;
  SetEditorPreviewViewport();
  RenderCancelled = 0;
  // Classes with nothing to show in the new window (not drawn at this scale,
  // or no installed region in it) are passed over by the render: their images
  // of the last window go. A cancelled render leaves the classes it did not
  // reach with the images they had.
  uint8_t* previous[kLayerClassCount];
  std::memcpy(previous, LayerImages, sizeof previous);
  std::fill(std::begin(LayerImages), std::end(LayerImages), nullptr);
  EditorRender.renderEditorPreview();
  const bool keepPrevious = RenderCancelled != 0 || QuitRequested == 1;
  for (int c = 0; c < kLayerClassCount; ++c) {
    if (keepPrevious && !LayerImages[c]) LayerImages[c] = previous[c];
    else if (previous[c] != LayerImages[c]) std::free(previous[c]);
  }
  RenderedScrollX = EditorScrollX;
  RenderedScrollY = EditorScrollY;
  CompositeInViewport();
  RestoreEditorMapArea();
  DrawEditorPreview();
}

void RecalculateEditorMap() {
  if (EditorRender.allocateMapBuffer() != 0 || !MapImage) return;
  RenderCancelled = 0;
  EditorRender.renderMap(1, 0, 0);
  DrawEditorMapView(EditorScrollX, EditorScrollY);
}

// ---- Scrolling -----------------------------------------------------------------------

void ResetEditorScrollers() {
  const int z = PreviewSize();
  EditorScrollX = EditorScrollY = 0;
  RenderedScrollX = RenderedScrollY = 0;
  if (!EditorGadgets) return;
  SetScrollerRange(EditorGadgets, 112, z, std::max(z, EditorFullMapWidth()));
  SetScrollerRange(EditorGadgets, 113, z, std::max(z, EditorFullMapHeight()));
}

void OnEditorScrollX() {
  if (!EditorGadgets) return;
  EditorScrollX = GetScrollerTop(EditorGadgets, 112);
  DrawEditorMapView(EditorScrollX, EditorScrollY);
}

void OnEditorScrollY() {
  if (!EditorGadgets) return;
  EditorScrollY = GetScrollerTop(EditorGadgets, 113);
  DrawEditorMapView(EditorScrollX, EditorScrollY);
}

namespace {

int ClampOffset(int offset, int full, int z) {
  if (offset < 0 || full < z) return 0;
  return std::min(offset, full - z);
}

}  // namespace

void OnEditorPanKnob(GadgetList* list, int id, int dx, int dy) {
  const int z = PreviewSize();
  EditorScrollX = ClampOffset(EditorScrollX + dx, EditorFullMapWidth(), z);
  EditorScrollY = ClampOffset(EditorScrollY + dy, EditorFullMapHeight(), z);
  if (EditorGadgets) {
    SetScrollerTop(EditorGadgets, 112, EditorScrollX);
    SetScrollerTop(EditorGadgets, 113, EditorScrollY);
  }
  DrawEditorMapView(EditorScrollX, EditorScrollY);
  if (MainWindow && !WindowMinimised()) RefreshWindow(MainWindow);
}

// ---- Picking -------------------------------------------------------------------------

int HitTestEditorPreview(int x, int y) {
  const int z = PreviewSize();
  if (x < 0 || y < 0 || x >= z || y >= z) return kBasicSettingsType;
  const size_t at = (size_t(y) * z + x) * 4 + 3;
  for (int c = 122; c >= 0; --c) {
    // Relief, land polygons, ocean texture and road names never win.
    if (c == 1 || c == 2 || c == 79 || c == 83 || c == 120) continue;
    if (LayerImages[c] && LayerImages[c][at] != 0) return c;
  }
  return kBasicSettingsType;
}
