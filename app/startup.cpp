// The windowed start of the program: start screen, main window, command loop
// and shutdown, on top of the process state the core prepares
// (core/process_state.cpp).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/app.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "editor/editor.h"
#include "editor/editor_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "places/places.h"
#include "requesters/requesters.h"
#include "platform/window_system.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "toolkit/toolkit.h"

// ---- The windowed program ----------------------------------------------------------

// The start screen beats while it waits for the user; this long without a
// beat it counts as gone.
int StartChoiceWaitLimitMs = 10000;

void ClampWindowToScreen(ProgramSettings& s, int left, int top, int width, int height) {
  if (s.windowX == 0x10000 || s.windowY == 0x10000) return;
  // A coordinate belongs to the screen in [left, left + width): a monitor left
  // of or above the primary one has negative coordinates, and one beyond
  // left + width is on no monitor at all.
  if (s.windowX < left || s.windowX >= int64_t(left) + width) s.windowX = left;
  if (s.windowY < top || s.windowY >= int64_t(top) + height) s.windowY = top;
  s.windowWidth = std::min(width, int(s.windowWidth));
  s.windowHeight = std::min(height, int(s.windowHeight));
}

void OpenStartChoiceProject(int choice) {
  switch (choice) {
    case 1:
      CutAfterLastSlash(AppSettings.lastProjectPath, kSettingsTextUnits);
      break;
    case 2:
      CutAfterLastSlash(AppSettings.lastProjectPath, kSettingsTextUnits);
      OpenProjectDialog();
      break;
    case 4:
      LoadProjectFile(AppSettings.lastProjectPath);
      if (MapStyle.areaSouth > MapStyle.areaNorth) std::swap(MapStyle.areaNorth, MapStyle.areaSouth);
      break;
    default:
      break;
  }
}

int WindowedStartAvailable() {
  int w = 0, h = 0;
  return PrimaryScreenSize(w, h) ? 0 : -1;
}

namespace {

void KeepWindowOnScreen() {
  int left = 0, top = 0, width = 0, height = 0;
  if (VirtualScreenRect(left, top, width, height))
    ClampWindowToScreen(AppSettings, left, top, width, height);
}

// Whether a start screen runs to take the status lines (nobody to wait for
// otherwise).
bool StartScreenRunning = false;

void HandStatusToStartScreen(int textId) {
  if (StartScreenRunning) SetStartStatusSeam(GetUiText(textId));
}

[[noreturn]] void EndAfterMessage(int t1, int t2, int t3, int t4) {
  ShowRequestBoxSeam(GetUiText(t1), GetUiText(t2), GetUiText(t3), GetUiText(t4));
  if (MainWindow) CloseToolkitWindow(MainWindow);
  MainWindow = nullptr;
  std::free(MainWindowPicture);
  MainWindowPicture = nullptr;
  StopRenderWorkers();
  WaitRenderWorkersEnded(10000);
  SaveProgramSettingsOrSay();
  ExitProgramSeam(0);
  std::exit(0);
}


const char16_t* MainWindowTitle() {
#if TV_EDITION == 2
  return u"Tervisol 14 Meridian Apex";
#elif TV_EDITION == 1
  return u"Tervisol 14 Meridian";
#else
  return u"Tervisol 14";
#endif
}

}  // namespace

int ResumeInterruptedExport() {
  if (LoadExportResumeFile() != 1) return 0;
  MbtilesUpdateMode = 1;
  ExportRunning = 1;
  if (MapStyle.mapMode != 0) {
    EnterPieceView();
    AllocateMapBuffer();
    LeavePieceView();
    ViewMode = 1;
    ExportMap();
    ViewMode = 0;
  } else if (AskOnce(41, 0x08)) {
    ViewMode = 1;
    SelectRadioButton(MainWindow, MainGadgets, 131);
    EnterPieceView();
    LayoutMainWindow(MainLayout.clientWidth, MainLayout.clientHeight);
    DrawToolbarPanel();
    ResetViewScroll();
    DrawAllGadgets(MainGadgets);
    AllocateMapBuffer();
    LeavePieceView();
    RenderAndShowMap();
    SaveCurrentMapImage();
  }
  MbtilesUpdateMode = 0;
  ExportRunning = 0;
  return 1;
}

int RunWindowedProgram() {
  DetectCpuFeatures();
  if (SetUpProcessPaths() != 0) return -1;
  LoadRegionCoverageGrid(ProgramFolderString + "sqliteArea.bin");
  LoadPerlinNoise(ProgramFolderString + "perlinnoise.bin");
  InstallToolkitSeams();
  InstallMainWindowRequesters();
  LoadProgramSettings();  // ends the program on a desktop below 1024 x 740
  PrepareUserFolders();
  const uint32_t stateFlags = AppSettings.windowStateFlags;
  CreateInterfaceFonts(AppSettings.uiTheme != 0);
  InitAppLock();
  LoadSkinSheet(AppSettings.uiTheme != 0);
  MbtilesUpdateMode = 0;
  TakeSystemLanguage();
  ResetMapStyleDefaults();
  StartupComplete.store(0, std::memory_order_release);
  StartChoice.store(0, std::memory_order_release);
  StartStatusChanged.store(0, std::memory_order_release);
  const int startScreen = StartStartScreenSeam();
  StartScreenRunning = startScreen == 0;
  if (ReadDataFolders() != 0) ExitProgramSeam(0);
  HandStatusToStartScreen(443);
  if (InitMapLibrary() != 0)
    std::fprintf(stderr, "Tervisol: the map-rendering library did not start\n");
  if (InitFreeTypeLibrary() != 0) ExitProgramSeam(-1);
  // The system's fonts: listed for the font chooser, and known to the
  // renderer so that a chosen font is also drawn on the map.
  LoadInstalledFonts();
  init_fonts(ToUtf16(SystemFontsFolder()).c_str());
  HandStatusToStartScreen(445);
  LoadPlaceList();
  KeepWindowOnScreen();
  QuitRequested = 0;
  ViewMode = 0;
  MapRendered = 0;
  BackdropStackDepth = 0;  // no requester is open yet
  StartupComplete.store(1, std::memory_order_release);  // the start screen offers its choices
  const int choice = startScreen == 0 ? WaitForStartChoiceSeam(StartChoiceWaitLimitMs) : -1;
  AppSettings.windowStateFlags = stateFlags;
  // Bound only now: the start screen's own window must not leave its size
  // and place in the main window's settings.
  BindWindowSettings(&AppSettings.windowX, &AppSettings.windowStateFlags, &AppSettings.restoreX);

  const int w = AppSettings.windowWidth, h = AppSettings.windowHeight;
  MainWindowPicture = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4));
  if (!MainWindowPicture) EndAfterMessage(7, 8, 9, 16);
  FillGradientImage(MainWindowPicture, w, h);
  MainWindow = OpenToolkitWindow(MainWindowTitle(), MainWindowPicture, w, h, AppSettings.windowX,
                                 AppSettings.windowY, ToolkitWindowFramed);
  if (!MainWindow) EndAfterMessage(0, 1, 16, 16);
  WsSetMinimumSize(MainWindow->hwnd, 1024, 740);
  if (AppSettings.windowX != 0x10000 && AppSettings.windowY != 0x10000)
    MoveToolkitWindow(MainWindow, AppSettings.windowX, AppSettings.windowY);
  ShowToolkitWindow(MainWindow, (AppSettings.windowStateFlags & 1) ? WsShowNormal : WsShowMaximized);
  StartRenderWorkers();

  OpenStartChoiceProject(choice);
  LayoutMainWindow(w, h);
  UpdateWindowTitle();
  if (CreateMainGadgets() != 0) EndAfterMessage(4, 5, 6, 16);
  RedrawMainWindow();
  RefreshWindow(MainWindow);
  if (choice == 1) {
    MapModeRequesterSeam();
    RefreshWindow(MainWindow);
    PresetsWindowSeam();
    RefreshWindow(MainWindow);
    MapDisplayRequesterSeam(&MapStyle, 0, w, h);
    RefreshWindow(MainWindow);
    LayoutMainWindow(w, h);
    SetupMapAreaGadget();
    RedrawMainWindow();
    RefreshWindow(MainWindow);
  }
  QuitRequested = 0;
  SetupPreviewArea();
  PreviewNeedsRender = 1;
  RenderPreview();
  RefreshWindow(MainWindow);
  ResumeInterruptedExport();
  RunMainCommandLoop();
  ShutdownProgram();
  return 0;
}

void ShutdownProgram() {
  // Workers still rendering when the process exits would crash it: they are
  // told to stop and waited for.
  StopRenderWorkers();
  WaitRenderWorkersEnded(30000);
  FreePreviewImages();
  FreeMapBuffer();
  if (MainGadgets) {
    FreeToggleImages(MainGadgets, 130);
    FreeToggleImages(MainGadgets, 131);
  }
  if (MainWindow) {
    int x = 0, y = 0;
    if (WsWindowScreenOrigin(MainWindow->hwnd, x, y)) {
      AppSettings.windowX = x;
      AppSettings.windowY = y;
    }
  }
  // Saved while the window can still say that it failed.
  SaveProgramSettingsOrSay();
  FreeGadgetList(MainGadgets);
  MainGadgets = nullptr;
  CloseToolkitWindow(MainWindow);
  MainWindow = nullptr;
  std::free(MainWindowPicture);
  MainWindowPicture = nullptr;
}

void SaveProgramSettingsOrSay() {
  if (SaveProgramSettings() != -1) return;
  if (MainWindow) {
    ShowFileError(SettingsPathW);
    return;
  }
  const std::u16string path = ToUtf16(SettingsPathW);
  ShowRequestBoxSeam(GetUiText(12), u"", path.c_str(), u"");
}

namespace {
int CallMapModeRequester() {
  return MapModeRequester(0, MainLayout.clientWidth, MainLayout.clientHeight);
}
int CallPresetsWindow() {
  return PresetsWindow(&MapStyle, 0, MainLayout.clientWidth, MainLayout.clientHeight);
}
int CallProgramSettingsRequester() {
  return ProgramSettingsRequester(&AppSettings, 0, MainLayout.clientWidth, MainLayout.clientHeight);
}
int CallOutputFormatRequester() {
  return OutputFormatRequester(&AppSettings, 0, MainLayout.clientWidth, MainLayout.clientHeight);
}
void OpenPreviewProgress(const char16_t* text) {
  // Drawn but never polled: the Preview cannot be cancelled.
  OpenProgress(text, 0, MainLayout.clientWidth, MainLayout.clientHeight);
}
int StartStartScreen() {
  LoadStartPicture(StartPicturePath());  // black where no picture loads
  try {
    std::thread(StartScreenThread).detach();
  } catch (...) {
    return -1;
  }
  return 0;
}
}  // namespace

// Points the main window's requester seams at the requesters.
void InstallMainWindowRequesters() {
  InstallCoreRequesterSeams();
  InstallMapStyleRequesters();
  InstallStyleEditor();
  ReliefRequesterSeam = ReliefRequester;
  EffectSettingsRequesterSeam = EffectSettingsRequester;
  LabelStyleRequesterSeam = LabelStyleRequester;
  ColorSchemeRequesterSeam = ColorSchemeRequester;
  RenderPlacePictureSeam = RenderPreviewForEditor;
  InstallPlaceSearchRequester();
  MapModeRequesterSeam = CallMapModeRequester;
  PresetsWindowSeam = CallPresetsWindow;
  ProgramSettingsRequesterSeam = CallProgramSettingsRequester;
  OutputFormatRequesterSeam = CallOutputFormatRequester;
  EnterLandMaskModeSeam = EnterLandMaskMode;
  LeaveLandMaskModeSeam = LeaveLandMaskMode;
  OpenPreviewProgressSeam = OpenPreviewProgress;
  ClosePreviewProgressSeam = CloseProgress;
  StartStartScreenSeam = StartStartScreen;
  SetStartStatusSeam = [](const char16_t* text) { HandStartStatus(text, StartChoiceWaitLimitMs); };
  WaitForStartChoiceSeam = WaitForStartChoice;
}
