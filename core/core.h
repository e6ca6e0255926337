// Application core: start-up, the map style record and its files, program
// settings, undo, localised texts, region coverage and Web-Mercator helpers.
// Globals and entry points of the core live here.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/map_style_record.h"

// ---- Map style record -------------------------------------------------------
extern MapStyleRecord MapStyle;      // the live record
extern MapStyleRecord StyleBackup;   // scratch copy (land mask, preset previews)
void ResetMapStyleDefaults();        // defaults into MapStyle
void ResetMapStyleDefaults(MapStyleRecord& record);

// ---- Folders, data files and start-up ---------------------------------------
// Program folder and data folder, UTF-8 with a trailing '/'.
extern std::string ProgramFolderString;
extern std::string DatabaseFolder;
extern std::string SatelliteFolder;  // MapDir of the sibling product, may be empty
extern uint8_t SatelliteDataFound;   // 1 when MapDir was read
// The main thread's map definition: the temporary folder + "osmdef.xml".
extern std::string StyleFilePathString;
// 1024 x 1024 floats from "perlinnoise.bin"; zero where the file gives nothing.
constexpr int kPerlinNoiseSize = 1024;
extern float PerlinNoiseTable[kPerlinNoiseSize * kPerlinNoiseSize];
void DetectCpuFeatures();
int SetUpProcessPaths();
int LoadPerlinNoise(const std::string& path);
// Satellite and data folders from the registry; -1 (after the message) when
// the data-folder key is missing, which ends the program.
int ReadDataFolders();
int InitMapLibrary();
// Every start-up step that needs no window, in order; -1 ends the program.
int PrepareProcessState();

// ---- Region coverage --------------------------------------------------------
constexpr int kRegionCount = 8;
constexpr int kLayerClassCount = 123;
constexpr size_t kCoverageClassBytes = 180 * 360;  // one byte per one-degree cell
constexpr size_t kCoverageGridBytes = kLayerClassCount * kCoverageClassBytes;  // 7,970,400
// Region names in bit order; also the file-name prefixes of the databases.
extern const char RegionNames[kRegionCount][16];
// Byte of class c, row r (latitudes 90-r down to 89-r), column k (longitudes
// k-180 to k-179) at c * 64800 + r * 360 + k; bit b = region b has data.
extern uint8_t* RegionCoverageGrid;
extern int RegionInstalled[kRegionCount];
extern int RegionsInView[kRegionCount];
// Reads the grid file; a missing file means every region everywhere (-1).
int LoadRegionCoverageGrid(const std::string& path);
void ApplyCoveragePostProcessing();
// A region is installed when its points database exists in DatabaseFolder.
void DetectRegionDatabases();
// Regions with data of the class in the record's area (-1: all eight).
void CollectLayerRegions(const MapStyleRecord& style, int layerClass, int flags[kRegionCount]);
void CollectLayerRegions(int layerClass);  // MapStyle into RegionsInView
void CollectAvailableLayerRegions(int layerClass);
bool AnyRegionFlagSet();

// ---- Web-Mercator helpers ---------------------------------------------------
constexpr double kEarthCircumference = 40075016.6856;  // metres, sphere of 6378137 m
extern int PreviewWidth;
extern int PreviewHeight;
// Metres downwards from the north edge of the square world (equator at C / 2).
double LatitudeToMercatorY(double latitude);
double MercatorYToLatitude(double y);
// Latitude of a row of the Preview picture for the record's area.
double PreviewRowToLatitude(const MapStyleRecord& style, int previewWidth, double row);
double PreviewRowToLatitude(double row);  // MapStyle and PreviewWidth

// ---- Localised texts --------------------------------------------------------
// Every user-visible text of the main program, by id, in German, English,
// French and Italian. Texts with "|" are the choices of a cycle gadget; the
// file-chooser filters (58 to 62 and 466) are "name", NUL, "pattern", NUL
// pairs ended by a second NUL, which is why every entry carries its size.
// Ids 474 to 482 are the texts of the program's own file chooser (the
// toolkit names them).
constexpr int UiTextCount = 483;
struct UiText {
  const char16_t* text;
  uint32_t size;  // UTF-16 units including the closing zero
};
template <std::size_t N>
constexpr UiText MakeUiText(const char16_t (&text)[N]) {
  return UiText{text, static_cast<uint32_t>(N)};
}
extern const UiText UiTextsGerman[];   // UiTextCount entries each
extern const UiText UiTextsEnglish[];
extern const UiText UiTextsFrench[];
extern const UiText UiTextsItalian[];
// Interface language setting: 0 automatic, 1 German, 2 English, 3 French,
// 4 Italian (a copy of ProgramSettings.language).
extern int UiLanguage;
// Primary language id of the system (low byte of QuerySystemLanguageId() of the
// platform), taken once at start-up: 7 German, 12 French, 16 Italian.
extern uint16_t SystemLanguageId;
void TakeSystemLanguage();
// The language the texts are shown in, 1 German, 2 English, 3 French or
// 4 Italian: UiLanguage, or for 0 the system language. Start pictures,
// manuals and country names follow the same choice.
int UiTextLanguage();
// The text of the id in the interface language. Ids outside 0..473 give the
// empty text.
const char16_t* GetUiText(int id);

// ---- Project, preset, settings and resume files -----------------------------
// Every path buffer of these files is UTF-16, '/'-separated (UTF-8 only when a
// file is opened). Readers work on a scratch record and change the live state
// only when the whole file was accepted; writers write a temporary file in the
// same folder and rename it over the old one, so a failed save never leaves a
// truncated file in place.
constexpr int kPathUnits = 2532;          // ChosenFilePath and PresetPath
constexpr int kSettingsTextUnits = 512;   // the texts of ProgramSettings
// The path every file chooser starts from and returns into.
extern char16_t ChosenFilePath[kPathUnits];

#pragma pack(push, 1)
struct ProgramSettings {
  uint32_t dontShowAgainFlags;  // bit 0 load (text 43), 1 reset (42), 2 new (44),
                                // 3 full detail (41), 4 load presets (47)
  int32_t reserved4;
  int32_t showQuickHelp;
  int32_t windowX;  // 0x10000: not yet placed
  int32_t windowY;
  int32_t windowWidth;
  int32_t windowHeight;  // at least 740 after loading
  int32_t language;      // 0 automatic, 1 German, 2 English, 3 French, 4 Italian
  int32_t mouseTool;     // 0..5, 0 after every load
  uint16_t tileFormat;   // 0 JPEG, 1 PNG, 2 TIF, 3 WEBP, 4 JPEG XL
  uint16_t imageFormat;  // 0 BMP, 1 JPEG, 2 PNG, 3 PPM, 4 TGA, 5 GeoTIFF, 6 WEBP
  int32_t quality;       // 1..100
  char16_t lastProjectPath[kSettingsTextUnits];
  char16_t imagesFolder[kSettingsTextUnits];
  int32_t coordinateFormat;  // 0 d m s, 1 d and decimal minutes, 2 decimal degrees
  char16_t presetsFolder[kSettingsTextUnits];  // last file chosen by LoadStyleFromFile
  int32_t reserved3120;
  uint32_t windowStateFlags;  // bit 0 normal size (clear: maximised), bit 3 minimised
  char16_t lastTrackPath[kSettingsTextUnits];
  uint16_t tilesAsMbtiles;
  uint16_t geotiffPieces;
  uint16_t geotiffJpeg;
  uint16_t editorPreviewSize;  // 0 512, 1 1024, 2 automatic
  int32_t restoreX;
  int32_t restoreY;
  int32_t restoreWidth;
  int32_t restoreHeight;
  int32_t uiTheme;  // 0 "Modern Orange", 1 "Classic Blue"
};

struct ExportResumeRecord {
  int32_t pieceColumn;  // tile offset of the last finished piece from the west edge
  int32_t pieceRow;     // and from the south edge
  int32_t piecesDone;
  char16_t projectPath[512];   // for information only
  char16_t outputFolder[512];  // ends in '/'
  char16_t mapName[64];        // output file name without folder and extension
};
#pragma pack(pop)
static_assert(sizeof(ProgramSettings) == 4180);
static_assert(sizeof(ExportResumeRecord) == 2188);

extern ProgramSettings AppSettings;
extern std::string SettingsPathW;  // full path of the settings file (UTF-8)
// The user folder: per-user application data + "Quennark/Tervisol 14/"
// (UTF-16, trailing '/'); empty when the platform has no such folder.
std::u16string UserSettingsFolder();
// Defaults, screen check (ends the program below 1024 x 740), then the file.
// Returns the loaded language.
int LoadProgramSettings();
void SetProgramSettingsDefaults();
int SaveProgramSettings();  // 0, or -1 when the file could not be written

// Writes `count` pieces as one file: a temporary file in the same folder,
// renamed over `path` only once every byte is written. 0 or -1.
int WriteFileReplacing(const std::string& path, const void* const* parts, const size_t* sizes,
                       int count);
// The extension rule of the program's files: a path ending in '.' and the
// three letters in any case gets them lower-cased, any other gets them
// appended (when there is room in `cap`).
void EnsureFileExtension(char16_t* path, size_t cap, const char16_t* letters);
// A UTF-16 path as the UTF-8 name to open; empty when it is not valid text.
std::string PathForOpen(const char16_t* path);

// Project files.
extern int ProjectModified;
extern char16_t ProjectFileName[512];
int LoadProjectFile(const char16_t* path);  // 0 read into MapStyle, -1 rejected
int OpenProjectDialog();
int SaveProject();    // 0 saved, -1 not saved (message shown when the file failed)
int SaveProjectAs();  // 0 saved, -1 cancelled or not saved
void EnsurePrjExtension();  // on ChosenFilePath
int UpdateWindowTitle();
// ProjectFileName from the settings' project path; returns its length.
int DeriveProjectFileName();
// Reads a style file (project, or preset where allowed) into `record` over
// what it holds. `presetSignatures` also accepts 'PR..'/'PRS.' files as
// LoadStyleFromFile does. The style of the file is taken only when the header
// is known and the whole body is present: 0, else -1 with `record` as it was.
int ReadStyleFile(const char16_t* path, MapStyleRecord& record, bool presetSignatures);
// The upgrade steps of older style layouts.
void MoveLegacyEffects(MapStyleRecord& record);
void ConvertLegacyGlow(MapStyleRecord& record);
void ResetNewStyleFields(MapStyleRecord& record);
// Makes every fixed-size text of the record end within its array.
void TerminateStyleTexts(MapStyleRecord& record);

// Export resume file: the project path with ".mmp".
extern ExportResumeRecord ExportResume;
void EnsureMmpExtension();     // on ChosenFilePath
int LoadExportResumeFile();    // 1 loaded, 0 none (missing or damaged)
int SaveExportResumeFile();    // 0, or -1 (unnamed project, write failed)
int DeleteExportResumeFile();  // 0 deleted or nothing to delete, -1 unnamed project

// Preset files (colour schemes).
constexpr int kPresetBlobCount = 8;
constexpr int kPresetPreviewCount = 3;
constexpr int kMaxPresets = 1000;
constexpr int kPresetNameUnits = 128;
constexpr int kPresetPreviewEdge = 1024;
constexpr size_t kPresetPreviewBytes = size_t(kPresetPreviewEdge) * kPresetPreviewEdge * 3;
extern MapStyleRecord PresetStyle;
// 1 while PresetStyle holds a preset that was read whole; a failed LoadPreset
// clears it and leaves the defaults in PresetStyle. Apply only when 1.
extern int PresetStyleValid;
extern uint8_t* PresetPreviewBlobs[kPresetBlobCount];  // malloc'ed
extern uint8_t* PresetPreviewImages[kPresetPreviewCount];  // 1024 x 1024 x R, G, B
extern char16_t PresetNames[kMaxPresets][kPresetNameUnits];
extern int PresetCount;
extern int PresetSelected;
extern char16_t PresetPath[kPathUnits];
// West, north, east, south of the city-district, city and country previews.
extern const double PresetPreviewAreas[kPresetPreviewCount][4];
std::u16string PresetsFolderPath();  // user folder + "Presets/"
int SavePreset(int mode);  // 0 last name, 1 selected preset, other: ask
int RenderPresetPreview(int entry);
int EncodePresetPreview(int entry);
int DecodePresetPreview(int entry);
int SavePresetUnderLastName();
int SavePresetAs();
int SaveSelectedPreset();
int LoadPreset();
int LoadStyleFromFile();
int CollectPresetName(const char* path, int isDirectory);
int ScanPresetsFolder();  // fills PresetNames, returns PresetCount
void EnsurePrsExtension();
void StripPrsExtension();
void BuildSelectedPresetPath();
void FreePresetPreviewBlobs();
void FreePresetPreviewImages();

// ---- Undo stack ----------------------------------------------------------------
constexpr int kUndoCapacity = 1000;
extern MapStyleRecord UndoStack[kUndoCapacity];  // oldest first
extern int UndoCount;
void PushSettingsUndo();  // copy of MapStyle; marks the project modified
void PopSettingsUndo();   // newest copy back into MapStyle; nothing when empty

// ---- Application requesters ---------------------------------------------------
// Requesters drawn over the dimmed client area of the main window. Each
// returns a plain integer result; -1 always means "the program is quitting or
// the requester could not be made".
struct GadgetList;
// Message box with icon, title, wrapped text and one to three buttons; flag
// bits and results as the callers use them (9, 10, 90, 218, 258, 521).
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
// Main thread: a new status line for the start screen.
void SetStartStatus(const char16_t* text);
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

// ---- Land-mask mode -----------------------------------------------------------
// 1 while the record is replaced by the white-land-on-black-water copy.
extern int LandMaskMode;
void EnterLandMaskMode();
void LeaveLandMaskMode();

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

// Backdrop stack of the requesters.
constexpr int kBackdropSlots = 10;
extern uint8_t* BackdropStack[kBackdropSlots];
extern int BackdropStackDepth;
inline int DimColourByte(int c) { return c * 127 / 255; }

// Start-up with windows and the main command loop.
extern int StartChoiceWaitLimitMs;
// 0 when the program can run with windows (a display answers).
int WindowedStartAvailable();
// The windowed program: start screen, main window, command loop, shutdown.
int RunWindowedProgram();
void RunMainCommandLoop();
// One event of the main loop (tests drive the loop through it).
void DispatchMainEvent(const struct GadgetEvent& event);
void RunMainCommand(int id);
void ApplyQuadrantKey(int key);
// Asks a question of the do-not-show-again kind: 1 go on, 0 not.
int AskOnce(int textId, uint32_t bit);
int ExitQuestion();  // 1 quit
void ShutdownProgram();
void PlaceMainGadgets();           // every tool-bar gadget at its place for the layout
void SetZoomLabelPercent(int percent);
void InstallMainWindowRequesters();
// ---- end of the main window section
