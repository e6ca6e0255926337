// Application core: start-up, the map style record and its files, program
// settings, undo, localised texts, region coverage and Web-Mercator helpers.
// Globals and entry points of the core live here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/map_style_record.h"

// ---- Map style record -------------------------------------------------------
extern MapStyleRecord MapStyle;      // the live record
extern MapStyleRecord StyleBackup;   // scratch copy (land mask, preset previews)
void ResetMapStyleDefaults();        // defaults into MapStyle
void ResetMapStyleDefaults(MapStyleRecord& record);

// ---- Folders and data -------------------------------------------------------
// Program folder and data folder, UTF-8 with a trailing '/'.
extern std::string ProgramFolderPath;
extern std::string DatabaseFolder;
extern std::string SatelliteFolder;  // MapDir of the sibling product, may be empty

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
constexpr int UiTextCount = 474;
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
// Primary language id of the system (low byte of SystemLanguageId() of the
// platform), taken once at start-up: 7 German, 12 French, 16 Italian.
extern uint16_t SystemLanguage;
void TakeSystemLanguage();
// The language the texts are shown in, 1 German, 2 English, 3 French or
// 4 Italian: UiLanguage, or for 0 the system language. Start pictures,
// manuals and country names follow the same choice.
int UiTextLanguage();
// The text of the id in the interface language. Ids outside 0..473 give the
// empty text.
const char16_t* GetUiText(int id);
