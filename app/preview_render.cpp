// The "Preview" picture: the whole map area fitted into the main window,
// rendered on the main thread in a few passes (background, height tint,
// land, the reduced preview map), shown over a grey checkerboard. The full-size
// view goes through the render scheduler instead. The style editor has the
// picture rendered again, off the screen, for its map view.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/test_signals.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "toolkit/toolkit.h"

#include <sqlite3.h>

int PreviewNeedsRender = 0;

void DerivePieceModeImageSize(MapStyleRecord& s) {
  double width, height;
  if (s.projection == 1) {
    if (s.areaNorth > 85) s.areaNorth = 85;
    if (s.areaSouth < -85) s.areaSouth = -85;
    height = LatitudeToMercatorY(s.areaSouth) - LatitudeToMercatorY(s.areaNorth);
    width = std::fabs(s.areaEast - s.areaWest) * kEarthCircumference / 360.0;
  } else {
    height = s.areaSouth - s.areaNorth;
    width = std::fabs(s.areaEast - s.areaWest);
  }
  s.imageHeight = 2160;
  // An empty span would divide by zero: keep a square picture then.
  const double w = height != 0 ? std::trunc(width * 2160.0 / std::fabs(height)) : 2160.0;
  s.imageWidth = int(std::clamp(w, 1.0, 1.0e6));
}

void FreePreviewImages() {
  std::free(PreviewImage);
  std::free(PreviewImageCopy);
  PreviewImage = PreviewImageCopy = nullptr;
}

void SetupPreviewArea() {
  if (MapStyle.mapMode != 0) {
    DerivePieceModeImageSize(MapStyle);
    LayoutMainWindow(AppSettings.windowWidth, AppSettings.windowHeight);
    if (MainWindow)
      FillRectangle(MainWindow, ViewLayout.tabBarX, ViewLayout.tabBarHeight, ViewLayout.tabBarWidth,
                    ViewLayout.viewHeight, 0, 0, 0);
    SetupMapAreaGadget();
  }
  FreePreviewImages();
  const int w = MainLayout.imageWidth, h = MainLayout.imageHeight;
  if (w <= 0 || h <= 0) return;
  PreviewImage = static_cast<uint8_t*>(std::calloc(size_t(w) * h, 4));
  if (!PreviewImage) return;
  PreviewImageCopy = static_cast<uint8_t*>(std::calloc(size_t(w) * h, 4));
  if (!PreviewImageCopy) {
    FreePreviewImages();
    return;
  }
  PreviewWidth = w;
  PreviewHeight = h;
}

void ClampPreviewLatitudes(MapStyleRecord& s) {
  if (!(s.areaNorth > 90) && !(s.areaSouth < -90)) return;
  const double span = s.areaNorth - s.areaSouth;
  double newSpan = span;
  if (s.areaNorth > 90) {
    newSpan -= s.areaNorth - 90;
    s.areaNorth = 90;
  }
  if (s.areaSouth < -90) {
    newSpan -= -90 - s.areaSouth;
    s.areaSouth = -90;
  }
  if (span == 0) return;
  const double width = s.areaEast - s.areaWest;
  const double d = (width - newSpan * width / span) / 2;
  s.areaWest += d;
  s.areaEast -= d;
}

namespace {

void ShowPreviewPicture() {
  if (!MainWindow || !PreviewImage) return;
  BlitImage(MainWindow, PreviewImage, MainLayout.imageX, MainLayout.imageY, PreviewWidth,
            PreviewHeight, BlitXrgb32, nullptr);
  DrawPieceGrid();
}

// One pass: the definition of the class written, loaded and rendered into
// PreviewImageCopy. 0 when a picture was rendered; 1 when the class has
// nothing to draw, which leaves no definition behind, so the pass draws
// nothing (never an older file's map); -1 when the definition could not be
// written or the map library could not load or draw it.
int RenderPreviewPass(int layerClass, int fullDefinition, bool render) {
  const int savedView = ViewMode;
  if (fullDefinition) ViewMode = 1;
  const int written = WriteMapDefinitionChecked(StyleFilePathString.c_str(), layerClass);
  ViewMode = savedView;
  if (written < 0) return -1;
  if (written == 0) return 1;
  if (load_map(MainMapContext, StyleFilePathString.c_str(), PreviewWidth, PreviewHeight) != 0)
    return -1;
  if (!render) return 0;
  const long r = render_to_buffer(MainMapContext, MapStyle.areaWest, MapStyle.areaNorth,
                                  MapStyle.areaEast, MapStyle.areaSouth, PreviewImageCopy,
                                  PreviewWidth, PreviewHeight, &RenderedExtent[0],
                                  &RenderedExtent[3], &RenderedExtent[2], &RenderedExtent[1],
                                  nullptr, MapStyle.projection);
  return r == 0 ? 0 : -1;
}

void ClearCopy() { std::memset(PreviewImageCopy, 0, size_t(PreviewWidth) * PreviewHeight * 4); }

// The passes of the record's whole area into PreviewImage, over the
// checkerboard; the caller has both pictures. 0, or -1 when a pass could not
// be drawn (the picture then lacks it).
int RenderPreviewPicture() {
  CollectAvailableLayerRegions(-1);
  ScaleDenominator = getScaleDenominator(MainMapContext, MapStyle.areaWest, MapStyle.areaNorth,
                                         MapStyle.areaEast, MapStyle.areaSouth, MapStyle.imageWidth,
                                         MapStyle.imageHeight, MapStyle.projection);
  // Pass 1, class 0. The definition is loaded before the area is settled,
  // as the extent query needs the preview size only.
  const bool rasterBackground = MapStyle.backgroundMode >= 2;
  ClearCopy();
  const int pass0 = RenderPreviewPass(0, 1, false);
  bool failed = pass0 < 0;
  ClampPreviewLatitudes(MapStyle);
  double w = MapStyle.areaWest, n = MapStyle.areaNorth, e = MapStyle.areaEast,
         s = MapStyle.areaSouth;
  if (get_map_extent(MainMapContext, MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
                     MapStyle.areaSouth, PreviewWidth, PreviewHeight, &w, &s, &e, &n,
                     MapStyle.projection) == 0 &&
      MapStyle.mapMode == 0) {
    MapStyle.areaWest = w;
    MapStyle.areaNorth = n;
    MapStyle.areaEast = e;
    MapStyle.areaSouth = s;
  }
  std::memset(PreviewImage, 0, size_t(PreviewWidth) * PreviewHeight * 4);
  if (!rasterBackground && pass0 == 0)
    failed |= render_to_buffer(MainMapContext, MapStyle.areaWest, MapStyle.areaNorth,
                               MapStyle.areaEast, MapStyle.areaSouth, PreviewImageCopy,
                               PreviewWidth, PreviewHeight, &RenderedExtent[0], &RenderedExtent[3],
                               &RenderedExtent[2], &RenderedExtent[1], nullptr,
                               MapStyle.projection) != 0;
  CompositePreviewLayer(0);
  // The height tint over the land's fill, as on the map.
  if (MapStyle.backgroundMode == 1) {
    ClearCopy();
    CompositePreviewLayer(1);
  }
  // Pass 2, the land polygons on their own where they change the map: they
  // cut see-through water, a raster background or the height tint to the
  // land, and they draw the land when its fill is switched off.
  if (MapStyle.transparentAreas == 1 || MapStyle.backgroundMode != 0 ||
      MapStyle.layerSwitches[17] == 0) {
    ClearCopy();
    const int pass2 = RenderPreviewPass(2, 1, true);
    failed |= pass2 < 0;
    if (pass2 == 0) CompositePreviewLayer(2);
  }
  // Pass 3, every other layer in the reduced preview map.
  ClearCopy();
  const int pass3 = RenderPreviewPass(119, 0, true);
  failed |= pass3 < 0;
  if (pass3 == 0) CompositePreviewLayer(119);
  if (MapStyle.transparentAreas == 0) {
    if (MapStyle.oceanStyle != 0) {
      CompositePreviewLayer(83);
    } else {
      uint8_t* scratch = static_cast<uint8_t*>(std::malloc(size_t(PreviewWidth) * PreviewHeight));
      failed |= scratch == nullptr;
      if (scratch) {
        const uint32_t c = MapStyle.waterColor;
        // The effect takes the scratch buffer over and frees it.
        ApplyLayerEffects(PreviewImage, PreviewWidth, PreviewHeight, (c >> 16) & 0xFF,
                          (c >> 8) & 0xFF, c & 0xFF, MapStyle.effects[39], scratch);
      }
    }
  }
  CloseTileDatabases();
  ApplyPreviewCheckerboard(PreviewImage, PreviewWidth, PreviewHeight);
  return failed ? -1 : 0;
}

// UI text 13, "Error, map creation failed, not enough memory!", as the map
// render shows for a class it cannot draw.
void ReportPreviewFailure() { ShowMessageSeam(GetUiText(13), 10); }

}  // namespace

void RenderPreview() {
  if (!PreviewImage || !PreviewImageCopy || PreviewNeedsRender != 1) {
    ShowPreviewPicture();
    SignalTestProgress("rendered");
    return;
  }
  PreviewNeedsRender = 0;
  OpenPreviewProgressSeam(GetUiText(382));
  const int drawn = RenderPreviewPicture();
  ClosePreviewProgressSeam();
  ShowPreviewPicture();
  if (drawn != 0) ReportPreviewFailure();
  SignalTestProgress("rendered");
}

int RenderPreviewForEditor() {
  if (!PreviewImage || !PreviewImageCopy) return -1;
  const MapStyleRecord kept = MapStyle;
  const int savedView = ViewMode;
  const double savedScale = ScaleDenominator;
  // The Preview shows the whole area, the editor's piece view one piece of it.
  LeavePieceView();
  ViewMode = 0;
  const int drawn = RenderPreviewPicture();
  // The passes settle the area on the picture; the editor's stays as it was.
  MapStyle = kept;
  ViewMode = savedView;
  ScaleDenominator = savedScale;
  // The picture shows the style being edited, which a Cancel drops again:
  // the main view renders it anew before it shows it.
  PreviewNeedsRender = 1;
  // A picture that lacks a pass is no picture of the style.
  if (drawn != 0) {
    ReportPreviewFailure();
    return -1;
  }
  return 0;
}

void RenderAndShowMap() {
  RenderCancelled = 0;
  if (!MapImage) return;
  RenderMap(1, 0, 0);
  ShowMapBuffer();
  SignalTestProgress("rendered");
}
