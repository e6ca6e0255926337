// app/ holds the windowed application on top of every other folder.
//
// The windowed application: start-up with windows, the main loop, the main
// window with its map view, area tools, zoom and Preview, the start screen,
// the presets window and the application requesters. Nothing below
// includes this header; lower layers call it through their seams, which
// start-up fills (InstallMainWindowRequesters, InstallMainWindowHandlers).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/core.h"

// ---- Application requesters ---------------------------------------------------
// Requesters drawn over the dimmed client area of the main window. Each
// returns a plain integer result; -1 always means "the program is quitting or
// the requester could not be made".
struct GadgetList;
// Message box with icon, title, wrapped text and one to three buttons; flag
// bits and results as the callers use them (9, 10, 90, 218, 258, 521).
// Cuts a settings path after its last '/' or '\\' (the folder stays).
void CutAfterLastSlash(char16_t* path, int units);
int ShowMessageRequester(const char16_t* text, int flags, int clientWidth, int clientHeight);
extern const char* MakerWebAddress;  // opened by the "To the Internet site" button
// Left and top edge of a requester of w x h centred in the client area.
int RequesterLeft(int clientWidth, int w);
int RequesterTop(int clientHeight, int h);
// Marks the whole main window to be painted again.
void MarkMainWindowForRedraw();
// The standard request box for a gadget list that could not be made.
void ShowButtonInitFailure();
struct GadgetList;
struct GadgetEvent;
// Draws every gadget of a requester, shows it and calls RequesterShownHook.
void ShowRequesterGadgets(GadgetList* list);
// The next event of a requester's gadgets: -1 when the requester must end as
// quitting (quit requested, or the window is gone), 0 when there is nothing
// to do (a tick repaints), 1 with an event on a gadget of the list in `ev`.
int NextRequesterEvent(GadgetList* list, GadgetEvent& ev);
// Called (when set) each time an application requester has been drawn and
// is about to wait for the user; tests take their screenshots here.
extern void (*RequesterShownHook)();
// Points the core's seams (messages, render and export progress) at the
// requesters. Start-up calls it once after the toolkit's seams.
void InstallCoreRequesterSeams();

// Progress requesters: one bar (renders), or two bars (exports). Only one is
// open at a time; CloseProgress closes either.
extern GadgetList* ProgressGadgets;
// The percentage labels as last drawn ("%3.1f%%"), and the status text of
// the upper bar kept while the main window is minimised.
extern char16_t ProgressLabelTexts[2][16];
extern char16_t ProgressPendingText[256];
extern int ProgressTextChanged;
int OpenProgress(const char16_t* title, int flags, int clientWidth, int clientHeight);
int UpdateProgress(float percentage);
int OpenDualProgress(const char16_t* title, int clientWidth, int clientHeight);
int UpdateDualProgress(int bar, float percentage, const char16_t* text, int poll);
void CloseProgress();
// One non-blocking poll of the open requester: 1 when Cancel was released.
int PollProgressCancel();

// Start screen (its own thread and window). The hand-over fields are shared
// with the main thread without a lock: publish the text, then set the flag.
extern std::atomic<const char16_t*> StartStatusText;
extern std::atomic<int> StartStatusChanged;
extern std::atomic<int> StartupComplete;
extern std::atomic<int> StartChoice;  // 0 undecided, 1 new, 2 open, 4 last, -1 failure
extern std::atomic<int> StartScreenHeartbeat;  // counts the start screen's events
constexpr int kStartPictureWidth = 640, kStartPictureHeight = 480;
extern uint8_t StartPicture[kStartPictureWidth * kStartPictureHeight * 4];  // B, G, R, A
void StartScreenThread();
// The start picture file of the interface language ("" for none).
std::string StartPicturePath();
// Loads a picture into StartPicture (black where the file gives nothing):
// 0 loaded, -1 missing or unreadable.
int LoadStartPicture(const std::string& path);
// A new status line for the start screen: published, not waited for.
void SetStartStatus(const char16_t* text);
// Main thread: the hand-over of a status line. Publishes it and waits (1 ms
// sleeps) until the start screen has drawn it; 0 then, -1 when the start
// screen has ended or gave no sign of life for `quietLimitMs`.
int HandStartStatus(const char16_t* text, int quietLimitMs);
// Main thread: waits (1 ms sleeps) for the start screen's choice; after
// `timeoutMs` without one the result is -1, so a start screen that never came
// up cannot hang the start.
int WaitForStartChoice(int timeoutMs);

// Map mode, output format, program settings and presets requesters.
int MapModeRequester(int ignored, int clientWidth, int clientHeight);
int OutputFormatRequester(ProgramSettings* settings, int ignored, int clientWidth, int clientHeight);
void SetQualityText(GadgetList* list, int id, int value);
int ProgramSettingsRequester(ProgramSettings* settings, int ignored, int clientWidth,
                             int clientHeight);
extern int PresetPreviewIndex;  // 0 city district, 1 city, 2 country
int PresetsWindow(MapStyleRecord* record, int ignored, int clientWidth, int clientHeight);
int PresetRowsFor(int clientWidth, int clientHeight);
void ShowPresetPreview();
void DrawPresetList();
void OnPresetScroll();

// ---- Main window, map view, preview, area tools, zoom, backdrops ---------------
// The main window: tab bar (31 pixels), map view, tool bar (100 pixels, its
// lower 42 the status bar). The toolkit's MainLayout carries the client size
// and the fitted map picture; the rest of the layout is here.
struct MainViewLayout {
  int tabBarX, tabBarWidth, tabBarHeight;
  int viewX, viewY, viewWidth, viewHeight;
  int toolBarX, toolBarY, toolBarWidth, toolBarHeight;
};
struct PictureRect {
  int x, y, width, height;
};
extern MainViewLayout ViewLayout;
extern uint8_t* MainWindowPicture;  // the window's background picture
extern int PreviewNeedsRender;      // 1: the next RenderPreview renders anew
extern int ViewScrollX, ViewScrollY;  // first shown column and row of the full-size map
extern double PieceCountsShown[2];    // pieces across and down of the last grid
// The map picture (mapWidth x mapHeight) fitted into a client area of w x h.
PictureRect FitMapPicture(int w, int h, int mapWidth, int mapHeight);
void ComputeViewLayout(int w, int h, MainViewLayout& layout);
void LayoutMainWindow(int w, int h);
int CreateMainGadgets();  // 0, or -1 when the gadget list could not be made
// Points the toolkit's main-window handler seams (map area, view knob, zoom
// wheel) at the handlers below; CreateMainGadgets does it first.
void InstallMainWindowHandlers();
// The handlers of the main window's own gadgets.
void OnMapAreaDrag(GadgetList*, int, int, intptr_t, int, int, int, int);
void OnMapAreaPress(GadgetList*, int, int, intptr_t, int, int, int, int);
void OnMapAreaRelease(GadgetList*, int, int, intptr_t, int, int, int, int);
void OnViewDragKnob(GadgetList* list, int id, int dx, int dy);
void OnZoomSlider(GadgetList* list, int id, int value);
void DrawToolbarPanel();
void RedrawMainWindow();
void ShowMapBuffer();
void ResetViewScroll();
// Knob scrolling, held within the map (0 when the map is smaller than the view).
int ClampViewScroll(int position, int delta, int mapSize, int viewSize);
// Pieces of a big map over the Preview: counts (fractions) and cell size, 2 x 2
// pieces merged per cell while a cell would be narrower than 8 pixels.
struct PieceGridCells {
  double across, down, cellWidth, cellHeight;
};
PieceGridCells ComputePieceGrid(const MapStyleRecord& style, int pieceSize, int previewWidth,
                                int previewHeight);
void DrawPieceGrid();
void PickPieceAt(int x, int y);
// Rewrites an R, G, B, A picture over the grey checkerboard (8-pixel blocks,
// 96 and 160) into the word-reversed layout of the toolkit's 32-bit blit.
void ApplyPreviewCheckerboard(uint8_t* image, int width, int height);

// Preview render.
void SetupPreviewArea();
void RenderPreview();
// The Preview's picture of the record as it is while the style editor runs
// (its piece view left for the whole area), rendered off the screen for the
// editor's map view; the record comes back bitwise and the main view renders
// its picture anew before showing it. 0; -1 without Preview pictures, or when
// a pass could not be drawn, which it reports with the map's message, as
// RenderPreview does.
int RenderPreviewForEditor();
void RenderAndShowMap();
void FreePreviewImages();
// Latitudes held within +-90 with the longitudes shrunk in proportion.
void ClampPreviewLatitudes(MapStyleRecord& style);
// Big-map modes: the map's pixel size from its area (height 2160).
void DerivePieceModeImageSize(MapStyleRecord& style);

// Map area tools (on the fitted Preview picture).
extern int AreaPressX, AreaPressY, AreaPointerX, AreaPointerY;
extern int SelectionLeft, SelectionTop, SelectionRight, SelectionBottom;
struct MapAreaBounds {
  double west, north, east, south;
};
// The area a finished gesture of `tool` gives; 0 when it changes nothing.
int AreaAfterGesture(int tool, const MapStyleRecord& style, int previewWidth, int previewHeight,
                     int pressX, int pressY, int x, int y, int left, int top, int right,
                     int bottom, MapAreaBounds& out);
void DrawSelectionFrame();
void DrawShiftedPreview(int dx, int dy);
void ComposeShiftedPreview(const uint8_t* preview, int w, int h, int dx, int dy, uint8_t* out);

// Preview zoom wheel.
extern int ZoomUndoPushed;
void DrawZoomedPreview(int percent);
int ComposeZoomedPreview(const uint8_t* preview, int w, int h, int percent, uint8_t* out);
// The area scaled by 100 / percent about its middle (Mercator rows about the
// Preview's middle).
void ZoomAreaByPercent(MapStyleRecord& style, int percent, int previewHeight);

// First start: the per-user Projects, Presets and Images folders, and the
// shipped colour schemes (program folder's presets/) copied into an empty
// Presets folder. 0, or -1 when a folder or a copy failed.
int PrepareUserFolders();
// The installed-font list of the font chooser, from the system fonts folder
// (FontsPathW is set to it); returns how many fonts it holds.
int LoadInstalledFonts();

// Start-up with windows and the main command loop.
extern int StartChoiceWaitLimitMs;
// 0 when the program can run with windows (a display answers).
int WindowedStartAvailable();
// A stored window position (both coordinates set, not 0x10000) moved onto
// the virtual screen of all monitors (left, top, width, height): a
// coordinate off it becomes the screen's left or top edge; the size is cut
// to the screen's.
void ClampWindowToScreen(ProgramSettings& s, int left, int top, int width, int height);
// The project of the start screen's choice: 1 new (the project path keeps
// only its folder), 2 open (the same, then the open dialog), 4 the last
// project (loaded, its area turned right way up when south lies above
// north); anything else changes nothing.
void OpenStartChoiceProject(int choice);
// The windowed program: start screen, main window, command loop, shutdown.
int RunWindowedProgram();
// Start-up after the first Preview: the export the current project left
// unfinished (its resume file) goes on. 1 when there was one, else 0.
int ResumeInterruptedExport();
void RunMainCommandLoop();
// One event of the main loop (tests drive the loop through it).
void DispatchMainEvent(const struct GadgetEvent& event);
void RunMainCommand(int id);
// The help command (305): opens the manual of the interface language with
// the desktop's viewer; a message names the manual's path when it is
// missing or no viewer could be started.
void CommandHelp();
// On the main loop's ticks: the message for a viewer of the help command
// that ended with an error soon after it was started. 1 while that viewer
// is still to be looked at again, 0 when there is nothing to wait for.
int CheckHelpViewer();
void ApplyQuadrantKey(int key);
// Asks a question of the do-not-show-again kind: 1 go on, 0 not.
int AskOnce(int textId, uint32_t bit);
int ExitQuestion();  // 1 quit
void ShutdownProgram();
// Saves the program settings; when their file cannot be written (a full
// disk) the user hears that this run's settings are lost: over the main
// window while it is open, else in the platform's request box.
void SaveProgramSettingsOrSay();
void PlaceMainGadgets();           // every tool-bar gadget at its place for the layout
void SetZoomLabelPercent(int percent);
void InstallMainWindowRequesters();
// ---- end of the main window section
