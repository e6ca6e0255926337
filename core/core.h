// core/ holds the document model every subsystem reads; it includes platform/ only.
//
// The map style record and its defaults, the process state and its
// preparation without windows, project, preset, settings and resume files,
// undo, localised texts, region coverage, Web-Mercator helpers and effect
// slots. The core calls the layers above only through core/ui_seams.h.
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

// ---- Folders, data files and start-up without windows -----------------------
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
// CPU flags read first thing at start-up (DetectCpuFeatures); the image
// loops choose the non-zero variant.
extern uint8_t CpuHasAvx512F;
extern uint8_t CpuHasAvx2;
void DetectCpuFeatures();
int SetUpProcessPaths();
int LoadPerlinNoise(const std::string& path);
// Satellite and data folders from the registry; -1 (after the message) when
// the data-folder key is missing, which ends the program.
int ReadDataFolders();
int InitMapLibrary();
// Every start-up step that needs no window, in order; -1 ends the program.
int PrepareProcessState();
// Turns off SQLite's memory statistics, which take one process-wide lock on
// every allocation: the render workers and the map library query SQLite on
// all cores at once. Only before the first database is opened (first in
// main); later calls change nothing. 0, or -1 when SQLite was already set up.
int TuneSqliteForThreads();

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
// While the style editor's window stands in the record, a class without an
// installed region in the window takes the regions of the whole map the
// window belongs to: the map draws the world's land and relief wherever any
// region lies in it, also in a window far from one. `set` 0 outside the
// editor's window.
struct RegionsMapArea {
  int set;
  double west, north, east, south;
};
extern RegionsMapArea RegionsOfMap;
// The regions of the class in the window `window` (the record's area) of
// the map `map` (when set), as above.
void CollectWindowRegions(const MapStyleRecord& window, const RegionsMapArea& map, int layerClass,
                          int flags[kRegionCount]);
void CollectAvailableLayerRegions(int layerClass);
bool AnyRegionFlagSet();
// Whether an installed region has data of its own in MapStyle's area: of a
// class other than those that span a region's whole territory or that the
// program fills in itself. RegionsInView is left as it was.
bool AnyRegionDetailInView();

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
constexpr int UiTextCount = 487;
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
// 0; -1 when the file could not be written (the old one stays);
// kSettingsNoFolder when the platform has no user folder to keep it in.
constexpr int kSettingsNoFolder = -2;
int SaveProgramSettings();

// Files are written whole through WriteFileReplacing (platform/platform.h).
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

// JPEG XL of an R, G, B, A tile (byteCount = width x height x 4) or of a
// 1024 x 1024 R, G, B preview, lossy at AppSettings.quality (the codec is
// platform/jxl_codec.h). The output buffer is malloc'ed and handed out at once
// (the caller frees it, also when the result is 0); the result is the encoded
// size, 0 on failure, with `noMemory` (when given) set where that was a lack
// of memory.
size_t EncodeJxlTile(const uint8_t* pixels, size_t byteCount, int width, int height,
                     uint8_t** out, bool* noMemory = nullptr);
size_t EncodeJxlPreview(const uint8_t* pixels, uint8_t** out);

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
// 1 when the picture holds the loaded preset's preview (decoded or
// rendered); 0 when it could be neither (blank, or another preset's).
extern int PresetPreviewReady[kPresetPreviewCount];
extern char16_t PresetNames[kMaxPresets][kPresetNameUnits];
extern int PresetCount;
extern int PresetSelected;
extern char16_t PresetPath[kPathUnits];
// West, north, east, south of the city-district, city and country previews.
extern const double PresetPreviewAreas[kPresetPreviewCount][4];
std::u16string PresetsFolderPath();  // user folder + "Presets/"
int SavePreset(int mode);  // 0 last name, 1 selected preset, other: ask
// Writes PresetStyle and its blobs as a preset file at `path` (".prs" added
// when missing), without asking or showing a message: 0 or -1.
int WritePresetTo(const std::u16string& path);
int RenderPresetPreview(int entry);
int EncodePresetPreview(int entry);
// Frees the entry's blob and sets its size to 0 (no picture stored for it).
void DropPresetPreviewBlob(int entry);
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
void DropSettingsUndo();  // forgets the newest copy; nothing when empty

// ---- Land-mask mode -----------------------------------------------------------
// 1 while the record is replaced by the white-land-on-black-water copy.
extern int LandMaskMode;
void EnterLandMaskMode();
void LeaveLandMaskMode();
