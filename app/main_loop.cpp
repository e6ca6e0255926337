// The main command loop: one event of the main window at a time, dispatched
// to the tools, the view tabs, the tool-bar commands, the zoom wheel, the
// keyboard shortcuts, the resize check and the exit question.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "places/places.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "toolkit/toolkit.h"

// Cuts a settings path after its last separator (the folder stays).
void CutAfterLastSlash(char16_t* path, int units) {
  // With "a/b/c.prj" the last separator is at index 3, so cut becomes 4 and "a/b/" stays. A path
  // without a separator ends up empty.
  int cut = 0;
  for (int i = 0; i < units && path[i]; ++i)
    if (path[i] == u'/' || path[i] == u'\\') cut = i + 1;
  // A separator in the very last unit makes cut equal to units, and the terminator would then land
  // past the end.
  if (cut < units) path[cut] = 0;
}

namespace {

// Set when OnMouseMove has drawn a help text and cleared by DispatchMainEvent, so the strip is
// repainted only when there is a text to remove.
bool QuickHelpShown = false;
// Outer size the last resize check acted on: a window the system keeps
// smaller than the minimum must not be laid out again on every tick.
int LastOuterWidth = -1, LastOuterHeight = -1;

int ClientWidth() { return MainLayout.clientWidth; }
int ClientHeight() { return MainLayout.clientHeight; }

// Commands can end with this whatever the window's state, because a missing or minimised window is
// skipped.
void Refresh() {
  if (MainWindow && !WindowMinimised()) RefreshWindow(MainWindow);
}

// ExitQuestion reads this flag to choose between the question about unsaved changes and the plain
// one.
void MarkModified() {
  ProjectModified = 1;
  UpdateWindowTitle();
}

// Moves only the tab's mark. ViewMode is set separately by the callers and has to agree: 130 goes
// with 0, 131 with 1.
void SelectTab(int id) {
  if (MainWindow && MainGadgets) SelectRadioButton(MainWindow, MainGadgets, id);
}

void Layout() { LayoutMainWindow(ClientWidth(), ClientHeight()); }

// Renders the Preview whatever ViewMode says; TailV is the ending that follows the view on show.
void TailP() {
  SetupPreviewArea();
  PreviewNeedsRender = 1;
  RenderPreview();
}

// Leaves PreviewNeedsRender to the caller: without it, RenderPreview need not render the picture
// anew.
void TailV() {
  SetupPreviewArea();
  if (ViewMode == 0) RenderPreview();
  else RenderAndShowMap();
  Refresh();
}

// For changes that alter the map's size or mode: the full-size buffer no longer fits, so it goes
// first, and view, tab and layout are settled before any gadget is drawn.
void TailR() {
  FreeMapBuffer();
  ViewMode = 0;
  SelectTab(130);
  Layout();
  SetupMapAreaGadget();
  DrawToolbarPanel();
  DrawAllGadgets(MainGadgets);
  TailP();
}

// Expects ViewMode and the tab to be set already. It does not ask for a new render, so a Preview
// that is still valid can be shown again.
void TailS() {
  FreeMapBuffer();
  Layout();
  DrawToolbarPanel();
  DrawAllGadgets(MainGadgets);
  RenderPreview();
}

// Expects ViewMode to be 1. Layout, scroll reset, allocation and render all have to happen between
// EnterPieceView and LeavePieceView, so that they work with the same piece view.
void TailF() {
  EnterPieceView();
  Layout();
  DrawToolbarPanel();
  ResetViewScroll();
  DrawAllGadgets(MainGadgets);
  AllocateMapBuffer();
  RenderAndShowMap();
  LeavePieceView();
}

// Switches the Preview to the full-size view (with a map buffer), the piece
// view still entered.
void EnterFullSizeView() {
  ViewMode = 1;
  SelectTab(131);
  EnterPieceView();
  Layout();
  DrawToolbarPanel();
  ResetViewScroll();
  DrawAllGadgets(MainGadgets);
  AllocateMapBuffer();
}

// Restores the controls and the layout only: the map buffer is not freed and nothing is rendered,
// so callers follow it with TailP.
void BackToPreview() {
  ViewMode = 0;
  SelectTab(130);
  Layout();
  SetupMapAreaGadget();
  DrawToolbarPanel();
  DrawAllGadgets(MainGadgets);
}

// Takes no undo step, sets no modified mark and renders nothing. The order is west, north, east,
// south, unlike the bounds array in CommandGpsPoints.
void SetArea(double west, double north, double east, double south) {
  MapStyle.areaWest = west;
  MapStyle.areaNorth = north;
  MapStyle.areaEast = east;
  MapStyle.areaSouth = south;
}

// Moves the Preview to a chosen area, as one undo step.
void MovePreviewTo(double west, double north, double east, double south) {
  // The copy has to be taken before SetArea overwrites the edges, or undo would bring back the new
  // area.
  PushSettingsUndo();
  SetArea(west, north, east, south);
  // Set in the full-size view too, so that a later switch to the Preview does not show the old
  // area.
  PreviewNeedsRender = 1;
  TailV();
}

// Sets the project's area, as one undo step, and shows it.
void ChangeAreaTo(double west, double north, double east, double south) {
  PushSettingsUndo();
  SetArea(west, north, east, south);
  MarkModified();
  TailP();
  Refresh();
}

// The undo step is taken only once a place was chosen: a cancelled search
// leaves the project unmodified.
void CommandPlace() {
  int out = 0;
  const auto* place = static_cast<const PlaceNode*>(
      PlaceSearchRequesterSeam(0, ClientWidth(), ClientHeight(), &out, nullptr));
  if (!place) {
    Refresh();
    return;
  }
  const double lon = place->longitude, lat = place->latitude;
  // The area is 0.09 degrees wide and high with the place in its middle: longitude 11.0 and
  // latitude 47.8 give 10.955 to 11.045 and 47.755 to 47.845.
  MovePreviewTo(lon - 0.045, lat + 0.045, lon + 0.045, lat - 0.045);
}

void CommandGpsPoints() {
  int out = 0;
  float b[4] = {0, 0, 0, 0};  // west, east, north, south
  // Here the requester fills the bounds array, and its return value serves only as chosen or
  // cancelled.
  if (!PlaceSearchRequesterSeam(0, ClientWidth(), ClientHeight(), &out, b)) {
    Refresh();
    return;
  }
  // A fifth of the span is added on each side: west 10 and east 11 give a margin of 0.2 and an
  // area from 9.8 to 11.2. A single point has no span, so it gets the fixed margin below.
  float mx = (b[1] - b[0]) / 5, my = (b[2] - b[3]) / 5;
  if (mx == 0) mx = 0.045f;
  if (my == 0) my = 0.045f;
  MovePreviewTo(b[0] - mx, b[2] + my, b[1] + mx, b[3] - my);
}

void CommandGpsTrack() {
  // The setting itself is cut, so after a cancelled choice it holds only the folder of the last
  // track.
  CutAfterLastSlash(AppSettings.lastTrackPath, kSettingsTextUnits);
  // Zeroing the whole buffer supplies the terminator that the copy loop below does not write.
  std::memset(ChosenFilePath, 0, sizeof ChosenFilePath);
  for (int i = 0; i < kSettingsTextUnits - 1 && AppSettings.lastTrackPath[i]; ++i)
    ChosenFilePath[i] = AppSettings.lastTrackPath[i];
  if (ChooseFileSeam(0, ChosenFilePath, GetUiText(62), 1) == 0) {
    Refresh();
    return;
  }
  int n = 0;
  // Stops one unit early to leave room for the terminator; a longer path is cut off in the
  // settings.
  for (; n < kSettingsTextUnits - 1 && ChosenFilePath[n]; ++n)
    AppSettings.lastTrackPath[n] = ChosenFilePath[n];
  AppSettings.lastTrackPath[n] = 0;
  // A failed import, an empty track and a missing array all end the same way. Pointer and count
  // are reset together, so no count is left without its points.
  if (ImportGpsTrack() != 0 || TrackPointCount < 1 || !TrackPoints) {
    std::free(TrackPoints);
    TrackPoints = nullptr;
    TrackPointCount = 0;
    ShowMessageSeam(GetUiText(48), 10);
    Refresh();
    return;
  }
  // The start values lie outside the range of degrees, so the first point replaces all four.
  float west = 10000, east = -10000, north = -10000, south = 10000;
  for (int i = 0; i < TrackPointCount; ++i) {
    const float lon = float(TrackPoints[i].longitude), lat = float(TrackPoints[i].latitude);
    west = std::min(west, lon);
    east = std::max(east, lon);
    north = std::max(north, lat);
    south = std::min(south, lat);
  }
  float mx = (east - west) / 5, my = (north - south) / 5;
  // A track on one spot would give an empty area: show its surroundings.
  if (mx == 0) mx = 0.045f;
  if (my == 0) my = 0.045f;
  SetArea(west - mx, north + my, east + mx, south - my);
  PreviewNeedsRender = 1;
  // This command needs the points only for their bounds, so they are released before the render.
  std::free(TrackPoints);
  TrackPoints = nullptr;
  TrackPointCount = 0;
  SetupPreviewArea();
  if (ViewMode == 1) RenderAndShowMap();
  else RenderPreview();
  Refresh();
}

void CommandSaveMap() {
  // Stays set for the whole command and is cleared at the common end, so a branch must not return
  // early.
  ExportRunning = 1;
  // A big map shown as Preview has no full-size buffer yet. One is allocated in the piece view,
  // and ViewMode is 1 only while ExportMap runs; the tab and the layout stay with the Preview.
  if (ViewMode == 0 && MapStyle.mapMode != 0) {
    EnterPieceView();
    AllocateMapBuffer();
    LeavePieceView();
    if (OutputFormatRequesterSeam() == 0) {
      ViewMode = 1;
      ExportMap();
      ViewMode = 0;
    }
  } else if (ViewMode == 0) {
    // A single image has to be rendered at full size before it can be saved, so the user is asked
    // first. The full-size view then stays on show, even when the format requester is cancelled.
    if (AskOnce(41, 0x08)) {
      EnterFullSizeView();
      LeavePieceView();
      RenderAndShowMap();
      // A failed render has said why; there is no map to save.
      if (RenderFailed == kRenderComplete && OutputFormatRequesterSeam() == 0)
        SaveCurrentMapImage();
    }
  } else if (MapStyle.mapMode == 0 && RenderFailed != kRenderComplete) {
    // The map on show is what a failed render cleared, not the map.
    ShowMessageSeam(GetUiText(13), 10);
  } else if (OutputFormatRequesterSeam() == 0) {
    // Big maps go through ExportMap; a single image is saved from the map already rendered for the
    // view.
    if (MapStyle.mapMode != 0) ExportMap();
    else SaveCurrentMapImage();
  }
  ExportRunning = 0;
  Refresh();
}

void CommandSaveLandMask() {
  ExportRunning = 1;
  // The mode covers every render and export below and is left again at the common end, whichever
  // branch ran.
  EnterLandMaskModeSeam();
  // ViewMode is forced to 1 for the export, so the view at the start is kept to decide what to
  // restore.
  const int startView = ViewMode;
  if (MapStyle.mapMode != 0) {
    if (startView == 0) {
      EnterPieceView();
      AllocateMapBuffer();
      LeavePieceView();
    }
    if (OutputFormatRequesterSeam() == 0) {
      if (startView == 0) ViewMode = 1;
      ExportMap();
      if (startView == 0) ViewMode = 0;
    }
  } else {
    ViewMode = 1;
    EnterPieceView();
    AllocateMapBuffer();
    LeavePieceView();
    if (MapImage) {
      // Rendered even if the full-size view already had its map, because that one was drawn
      // without the land mask mode. The result is not put on the screen.
      RenderMap(1, 0, 0);
      if (RenderFailed == kRenderComplete && OutputFormatRequesterSeam() == 0)
        SaveCurrentMapImage();
    }
    ViewMode = startView == 0 ? 0 : ViewMode;
  }
  LeaveLandMaskModeSeam();
  ExportRunning = 0;
  // The full-size buffer may now hold the mask instead of the map, so it is dropped and the
  // Preview is shown. A start from the Preview needs no new layout.
  if (startView == 1) {
    ViewMode = 0;
    SelectTab(130);
    FreeMapBuffer();
    Layout();
    DrawToolbarPanel();
    DrawAllGadgets(MainGadgets);
    RenderPreview();
  }
  Refresh();
}

void CommandMapDisplay() {
  // The requester edits MapStyle in place, so the undo copy and the old values have to be taken
  // before it opens.
  PushSettingsUndo();
  const int w = MapStyle.imageWidth, h = MapStyle.imageHeight, piece = MapStyle.pieceSizeIndex,
            zoom = MapStyle.zoomLevel, projection = MapStyle.projection;
  if (MapDisplayRequesterSeam(&MapStyle, 0, ClientWidth(), ClientHeight()) != 0) {
    Refresh();
    return;
  }
  PreviewNeedsRender = 1;
  MarkModified();
  // The fields that decide the size depend on the mode: piece size and zoom level for big maps,
  // width, height and projection for a single image. Going from 4320 x 2160 to 4320 x 3000
  // therefore leads back to the Preview through TailR, while other changes keep the current view.
  const bool sameSize = MapStyle.mapMode != 0
                            ? MapStyle.pieceSizeIndex == piece && MapStyle.zoomLevel == zoom
                            : MapStyle.imageWidth == w && MapStyle.imageHeight == h &&
                                  MapStyle.projection == projection;
  if (!sameSize) {
    TailR();
  } else if (ViewMode == 1) {
    EnterPieceView();
    // The size is unchanged, so the existing buffer is rendered into again without a new
    // allocation.
    RenderAndShowMap();
    LeavePieceView();
  } else {
    RenderPreview();
  }
  Refresh();
}

void CommandStyleEditor() {
  const int modifiedBefore = ProjectModified, undoBefore = UndoCount;
  // A full stack gives its oldest copy up for the new step: kept, to go back
  // in its place when the editor changes nothing.
  const bool stackWasFull = UndoCount >= kUndoCapacity;
  const MapStyleRecord oldest = stackWasFull ? UndoStack[0] : MapStyleRecord{};
  PushSettingsUndo();
  // The editor renders only its preview window on opening. The full-size
  // view's map is current and becomes the editor's map view; the fitted
  // Preview has none, and the editor's "Recalculate map" renders one.
  if (ViewMode == 0) FreeMapBuffer();
  // The editor works on the full-size map: its classes' definitions are the
  // map's, never the reduced ones of the Preview.
  ViewMode = 1;
  // Only 0 counts as a change. For other results the undo step is withdrawn if exactly one was
  // added, with a full stack staying at its capacity, and its copy matches the record byte for
  // byte; otherwise it stays.
  const int result = RunStyleEditorSeam(&MapStyle, 0, ClientWidth(), ClientHeight());
  if (result == 0) {
    PreviewNeedsRender = 1;
    MarkModified();
  } else if (UndoCount == std::min(undoBefore + 1, kUndoCapacity) &&
             std::memcmp(&UndoStack[UndoCount - 1], &MapStyle, sizeof MapStyle) == 0) {
    // The editor could not open, or was cancelled: nothing changed, so the
    // undo step and the modified mark it brought go again.
    DropSettingsUndo();
    if (stackWasFull) {
      // With a capacity of three, A B C became B C M on the push and B C after the drop. Shifting
      // up by one and putting A back restores A B C. The ranges overlap, which memmove allows.
      std::memmove(&UndoStack[1], &UndoStack[0], sizeof(MapStyleRecord) * (kUndoCapacity - 1));
      UndoStack[0] = oldest;
      UndoCount = kUndoCapacity;
    }
    if (ProjectModified != modifiedBefore) {
      ProjectModified = modifiedBefore;
      UpdateWindowTitle();
    }
  }
  ViewMode = 0;
  SelectTab(130);
  TailS();
  Refresh();
}

void CommandLoadPresets() {
  PushSettingsUndo();
  if (AskOnce(47, 0x10)) {
    // The full-size branch below does not draw the Preview, so the flag makes a later switch to it
    // render the new style.
    PreviewNeedsRender = 1;
    PresetsWindowSeam();
    if (ViewMode == 1) {
      EnterPieceView();
      AllocateMapBuffer();
      RenderAndShowMap();
      LeavePieceView();
    } else {
      FreeMapBuffer();
      RenderPreview();
    }
  }
  Refresh();
}

void CommandSavePresets() {
  // SavePreset gets no record as an argument, so PresetStyle is filled before the call.
  PresetStyle = MapStyle;
  SavePreset(2);
  FreePresetPreviewBlobs();
  FreePresetPreviewImages();
  BackToPreview();
  TailP();
  Refresh();
}

void CommandUndo() {
  PopSettingsUndo();
  PreviewNeedsRender = 1;
  // The restored record may have another size, so both branches lay the window out again; the view
  // on show is kept.
  if (ViewMode == 1) {
    TailF();
  } else {
    FreeMapBuffer();
    Layout();
    DrawToolbarPanel();
    DrawAllGadgets(MainGadgets);
    TailP();
  }
  Refresh();
}

void CommandNewProject() {
  PushSettingsUndo();
  if (!AskOnce(44, 0x04)) {
    Refresh();
    return;
  }
  ProjectModified = 0;
  ResetMapStyleDefaults();
  // The three requesters run in turn on the fresh defaults. Their results are not looked at, so
  // cancelling one does not end the sequence.
  MapModeRequesterSeam();
  PresetsWindowSeam();
  MapDisplayRequesterSeam(&MapStyle, 0, ClientWidth(), ClientHeight());
  FreeMapBuffer();
  BackToPreview();
  // Keeps the folder but drops the file name, so the new project no longer carries the path of the
  // previous one.
  CutAfterLastSlash(AppSettings.lastProjectPath, kSettingsTextUnits);
  UpdateWindowTitle();
  TailP();
  Refresh();
}

void CommandOpenProject() {
  PushSettingsUndo();
  // The dialog opens only after a yes, and any result but 0 leaves the view as it is.
  if (!AskOnce(43, 0x01) || OpenProjectDialog() != 0) {
    Refresh();
    return;
  }
  FreeMapBuffer();
  BackToPreview();
  UpdateWindowTitle();
  TailP();
  Refresh();
}

void CommandProgramSettings() {
  if (ProgramSettingsRequesterSeam() == 2) {
    // Has to come before the GetUiText calls below: the tab captions are images made from texts,
    // so they are built again for the new language.
    UiLanguage = AppSettings.language;
    MarkModified();
    MakeMainTextToggleImages(MainGadgets, 130, GetUiText(386));
    MakeMainTextToggleImages(MainGadgets, 131, GetUiText(387));
    if (MainWindowPicture) FillGradientImage(MainWindowPicture, ClientWidth(), ClientHeight());
    RedrawMainWindow();
    // The map goes back over the redrawn window from the picture already in memory, without a new
    // render.
    if (ViewMode == 1) ShowMapBuffer();
    else if (PreviewImage && MainWindow)
      BlitImage(MainWindow, PreviewImage, MainLayout.imageX, MainLayout.imageY, PreviewWidth,
                PreviewHeight, BlitXrgb32, nullptr);
  }
  Refresh();
}

void CommandMapMode() {
  PushSettingsUndo();
  const int mode = MapStyle.mapMode;
  const int result = MapModeRequesterSeam();
  // A result of -1 has bit 0 set as well; the comparison of the modes is what stops it when
  // nothing was changed.
  if (!(result & 1) || MapStyle.mapMode == mode) {
    Refresh();
    return;
  }
  if (MapStyle.mapMode != 0) {
    // The fields of the newly chosen mode may hold unusable values. Each is checked by itself: a
    // zoom level of 3 becomes 12, while 9 is kept.
    if (MapStyle.pieceSizeIndex < 0 || MapStyle.pieceSizeIndex > 3) MapStyle.pieceSizeIndex = 1;
    if (MapStyle.zoomLevel < 6 || MapStyle.zoomLevel > 17) MapStyle.zoomLevel = 12;
  } else {
    if (MapStyle.imageWidth < 100 || MapStyle.imageWidth > 20000) MapStyle.imageWidth = 4320;
    if (MapStyle.imageHeight < 100 || MapStyle.imageHeight > 20000) MapStyle.imageHeight = 2160;
  }
  ProjectModified = 1;
  TailR();
  Refresh();
}

void ApplyZoomWheel() {
  ZoomUndoPushed = 0;
  // The area is scaled by 100 / p, so 200 halves its width and 25 makes it four times as wide. The
  // scaled picture is shown first and the real render follows.
  const int p = std::clamp(GetWheelValue(MainGadgets, 229), 25, 400);
  DrawZoomedPreview(p);
  ZoomAreaByPercent(MapStyle, p, PreviewHeight);
  // The scaled area is the new 100 percent. Left at its old value, the wheel would apply the same
  // factor again the next time.
  SetWheelValue(MainGadgets, 229, 100);
  SetZoomLabelPercent(100);
  DrawZoomLabel(GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
  MarkModified();
  PreviewNeedsRender = 1;
  RenderPreview();
  Refresh();
}

void ClearHelpStrip() {
  const MainViewLayout& v = ViewLayout;
  // Covers the lower 42 rows from x 523; a tool bar 1024 wide gives a strip of 328. The skin piece
  // is then drawn back over it, placed within a block of 906 centred in the bar, here at 59 + 484
  // = 543.
  DrawGradientBar(v.toolBarX + 523, v.toolBarY + v.toolBarHeight - 42, v.toolBarWidth - 696, 42);
  if (uint8_t* status = SkinOtherPiece(20))
    BlitImage(MainWindow, status, v.toolBarX + (v.toolBarWidth - 906) / 2 + 484,
              v.toolBarY + v.toolBarHeight - 38, 269, 38, BlitRgb24, nullptr);
}

void OnMouseMove(const GadgetEvent& e) {
  if (!MainWindow) return;
  const MainLayoutRecord& L = MainLayout;
  const bool inPicture = e.x >= L.imageX && e.x < L.imageX + L.imageWidth && e.y >= L.imageY &&
                         e.y < L.imageY + L.imageHeight;
  // Over the fitted Preview the cursor follows the tool, and tool 5 leaves it untouched. Elsewhere
  // in the client area it is the arrow.
  if (ViewMode == 0 && inPicture) {
    switch (AppSettings.mouseTool) {
      case 0: SetToolkitCursor(MainWindow, WsCursorArrow); break;
      case 1: SetToolkitCursor(MainWindow, WsCursorHand); break;
      case 2: case 3: case 4: SetToolkitCursor(MainWindow, WsCursorCross); break;
      default: break;
    }
  } else if (e.x >= 0 && e.x < ClientWidth() && e.y >= 0 && e.y < ClientHeight()) {
    SetToolkitCursor(MainWindow, WsCursorArrow);
  }
  if (e.gadget >= 0 && MainGadgets && e.gadget < MainGadgets->count &&
      AppSettings.showQuickHelp == 1) {
    const Gadget& g = MainGadgets->gadgets[e.gadget];
    if (g.helpId != -1) {
      // Without this, each new text would be drawn over the one before.
      ClearHelpStrip();
      DrawFontText(MainWindow, GetUiText(g.helpId), &GuiFont, ViewLayout.toolBarX + 528,
                   ViewLayout.toolBarY + 74);
      QuickHelpShown = true;
    }
  }
}

// The ids do not follow the tool numbers, so they are mapped one by one. With -1 DispatchMainEvent
// keeps the current tool.
int ToolOfRadio(int id) {
  switch (id) {
    case 224: return 0;
    case 227: return 1;
    case 228: return 2;
    case 225: return 3;
    case 226: return 4;
    case 230: return 5;
    default: return -1;
  }
}

// Outer size changed: the layout, the pictures and the gadgets follow.
void CheckResize() {
  if (!MainWindow) return;
  const int outerW = MainWindow->outerWidth, outerH = MainWindow->outerHeight;
  const int w = outerW - WindowFrameExtra[0], h = outerH - WindowFrameExtra[1];
  if (w == MainWindow->clientWidth && h == MainWindow->clientHeight) return;
  if (outerW == LastOuterWidth && outerH == LastOuterHeight) return;
  LastOuterWidth = outerW;
  LastOuterHeight = outerH;
  // Each side has its own minimum: a client area of 900 x 800 becomes 1024 x 800.
  AppSettings.windowWidth = std::max(w, 1024);
  AppSettings.windowHeight = std::max(h, 740);
  const int cw = AppSettings.windowWidth, ch = AppSettings.windowHeight;
  // Shrunk below the minimum: the window is given its minimum size back.
  if (cw != w || ch != h) WsResizeWindow(MainWindow->hwnd, cw, ch);
  // After the correction the size can equal the one already laid out, for example 1024 x 740
  // narrowed to 900 x 740 and widened again.
  if (cw == MainWindow->clientWidth && ch == MainWindow->clientHeight) return;
  LayoutMainWindow(cw, ch);
  // The cast comes first so that the product is computed in size_t rather than int.
  uint8_t* picture = static_cast<uint8_t*>(std::malloc(size_t(cw) * ch * 4));
  FreeMapBuffer();
  ViewMode = 0;
  if (!picture) {
    // Settings are saved before the exit. The lines below use the picture, so they count on
    // ExitProgramSeam not returning.
    ShowRequestBoxSeam(GetUiText(7), GetUiText(8), GetUiText(9), GetUiText(16));
    SaveProgramSettingsOrSay();
    ExitProgramSeam(0);
  }
  FillGradientImage(picture, cw, ch);
  if (ResizeToolkitBackBuffer(MainWindow, cw, ch, picture) != 0) {
    std::free(picture);
    ShowRequestBoxSeam(GetUiText(7), GetUiText(8), GetUiText(9), GetUiText(16));
    SaveProgramSettingsOrSay();
    ExitProgramSeam(0);
  }
  // The old background is freed only once the back buffer has taken the new one, as the window may
  // use it until then.
  std::free(MainWindowPicture);
  MainWindowPicture = picture;
  SelectTab(130);
  PlaceMainGadgets();
  for (int id : {300, 301, 302, 303, 304, 305, 306, 307, 240, 241})
    SetGadgetState(MainGadgets, id, GadgetShown);
  RedrawMainWindow();
  TailP();
}

}  // namespace

int AskOnce(int textId, uint32_t bit) {
  if (AppSettings.dontShowAgainFlags & bit) return 1;
  const int r = ShowMessageSeam(GetUiText(textId), 218);
  if (r < 0) return 0;  // not shown, or the program is quitting
  // Bit 0 is the yes, bit 3 the tick: 9 goes on and is remembered, 1 goes on this once, 8 is a no
  // and is not remembered. The test for negative results has to come first, because -1 has both
  // bits set.
  if ((r & 1) && (r & 8)) AppSettings.dontShowAgainFlags |= bit;
  return r & 1;
}

int ExitQuestion() {
  if (ProjectModified == 1) {
    const int r = ShowMessageSeam(GetUiText(45), 258);
    if (r == 1) {
      // Quit only once the project was saved: a cancelled or failed save
      // must not lose the changes.
      return SaveProject() == 0 ? 1 : 0;
    }
    // Only No quits without saving. A question that could not be shown
    // (-1) is no answer: quitting then would lose the changes.
    return r == 2 ? 1 : 0;
  }
  // Nothing to lose: a window that cannot ask (-1) still closes.
  const int r = ShowMessageSeam(GetUiText(46), 90);
  return r == 1 || r < 0 ? 1 : 0;
}

void ApplyQuadrantKey(int key) {
  // DispatchMainEvent passes on every character except 26, so others are ignored here.
  if (key < '1' || key > '8') return;
  const int k = key - '1';
  // Keys 1 to 4 are the northern quarters from west to east, 5 to 8 the southern ones. Key 6 gives
  // k = 5, so west is -90 and north 0: the area from -90 to 0 and from 0 down to -90.
  const double west = -180 + 90 * (k % 4);
  const double north = k < 4 ? 90 : 0;
  ChangeAreaTo(west, north, west + 90, north - 90);
}

void RunMainCommand(int id) {
  switch (id) {
    case 220:
      ChangeAreaTo(-180, 90, 180, -90);
      break;
    case 221: CommandPlace(); break;
    case 222: CommandGpsPoints(); break;
    case 223: CommandGpsTrack(); break;
    case 240: CommandSaveMap(); break;
    case 241: CommandSaveLandMask(); break;
    case 260: CommandMapDisplay(); break;
    case 261: CommandStyleEditor(); break;
    case 263: CommandLoadPresets(); break;
    case 264: CommandSavePresets(); break;
    case 265:
      PushSettingsUndo();
      if (AskOnce(42, 0x02)) {
        MarkModified();
        ResetMapStyleDefaults();
        TailR();
      }
      Refresh();
      break;
    case 266: CommandUndo(); break;
    case 300: CommandNewProject(); break;
    case 301: CommandOpenProject(); break;
    case 302:
      SaveProject();
      UpdateWindowTitle();
      break;
    case 303:
      SaveProjectAs();
      UpdateWindowTitle();
      break;
    case 304: CommandProgramSettings(); break;
    case 305: CommandHelp(); break;
    case 306: ShowMessageSeam(GetUiText(53), 521); break;
    case 307:
      // Only sets the flag; RunMainCommandLoop ends when it tests it before the next event.
      if (ExitQuestion()) QuitRequested = 1;
      break;
    case 308: CommandMapMode(); break;
    case 130:
      // Set before TailS, which leaves the view to its caller.
      ViewMode = 0;
      TailS();
      Refresh();
      break;
    case 131:
      ViewMode = 1;
      TailF();
      Refresh();
      break;
    default: break;
  }
}

void DispatchMainEvent(const GadgetEvent& e) {
  // Ticks are left out so that the text stays while the mouse rests. The strip is cleared before
  // the event is handled, so a mouse move can draw the next text.
  if (QuickHelpShown && e.kind != EventTick && e.kind != EventNone) {
    ClearHelpStrip();
    QuickHelpShown = false;
  }
  if (e.kind == EventMouseMove) OnMouseMove(e);
  // The event carries an index into the list, not an id; out of range it gives null, which the
  // cases below test.
  const Gadget* g = (MainGadgets && e.gadget >= 0 && e.gadget < MainGadgets->count)
                        ? &MainGadgets->gadgets[e.gadget]
                        : nullptr;
  switch (e.kind) {
    case EventLeftDown:
      // The zoom wheel acts on the left-down event, while buttons and tools act on left-up.
      if (g && g->id == 229) ApplyZoomWheel();
      break;
    case EventLeftUp:
      if (!g) break;
      if (g->type == GadgetRadio) {
        const int tool = ToolOfRadio(g->id);
        if (tool >= 0) AppSettings.mouseTool = tool;
      } else {
        RunMainCommand(g->id);
      }
      break;
    case EventClose:
      // A minimised window is brought back first, so that the question can be seen.
      if (MainWindow) ShowToolkitWindow(MainWindow, WsShowNormal);
      if (ExitQuestion()) QuitRequested = 1;
      break;
    case EventTick:
      CheckResize();
      CheckHelpViewer();
      break;
    case EventChar:
      // 26 is the character of Ctrl+Z.
      if (e.value == 26) CommandUndo();
      else ApplyQuadrantKey(e.value);
      break;
    default:
      break;
  }
  if (e.kind == EventTick) Refresh();
}

void RunMainCommandLoop() {
  GadgetEvent event{};
  // Forgets the sizes of an earlier run, so the first resize check is not skipped because of them.
  LastOuterWidth = LastOuterHeight = -1;
  while (QuitRequested != 1) {
    // A wait that returns 0 also ends the loop, without the exit question.
    if (!WaitGadgetEvent(&event, MainWindow, MainGadgets, 0)) break;
    DispatchMainEvent(event);
  }
}
