// places/ holds places and GPS tracks; it includes toolkit/ and below.
//
// Places and GPS tracks: the import of GPS track files into track points, the
// place list and its tree of countries, regions and places, and the
// coordinate texts of the place search. Everything here runs on the main
// thread; the track readers share static scratch buffers, so one import runs
// at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TiXmlDocument;

// ---- Track points -------------------------------------------------------------
// One point of an imported track. The record is 64 bytes; fields a format
// does not give stay 0 (the block is zeroed before it is filled).
struct TrackPoint {
  double latitude;      // degrees, north positive
  double longitude;     // degrees, east positive
  double elevation;     // metres, as the file gives it
  double distance;      // metres along the track (TCX and CRS only)
  int16_t day;          // 1..31
  int16_t month;        // 1..12
  int16_t year;         // four digits
  int16_t segmentStart; // 1 on the first point of a segment
  double secondsOfDay;  // h * 3600 + m * 60 + s as written (no time zone)
  uint8_t reserved[16];
};
static_assert(sizeof(TrackPoint) == 64);
static_assert(offsetof(TrackPoint, latitude) == 0);
static_assert(offsetof(TrackPoint, longitude) == 8);
static_assert(offsetof(TrackPoint, elevation) == 16);
static_assert(offsetof(TrackPoint, distance) == 24);
static_assert(offsetof(TrackPoint, day) == 32);
static_assert(offsetof(TrackPoint, month) == 34);
static_assert(offsetof(TrackPoint, year) == 36);
static_assert(offsetof(TrackPoint, segmentStart) == 38);
static_assert(offsetof(TrackPoint, secondsOfDay) == 40);

// The imported track: TrackPointCount records in a calloc'ed block of
// TrackPointCount + 2 records. The caller frees the block with free().
extern TrackPoint* TrackPoints;
extern int32_t TrackPointCount;
extern int32_t TrackSegmentCount;

// Limits that keep a hostile or broken file from exhausting memory.
constexpr int64_t kMaxTrackFileBytes = int64_t(1) << 30;  // 1 GiB
constexpr int32_t kMaxTrackPoints = 16 * 1024 * 1024;

// Reads the track file named by ChosenFilePath (core), choosing the reader by
// its extension: 0 when it was read (the count may be 0), -1 when the type is
// unknown, the file cannot be read or its structure is rejected. Points whose
// position is not a finite latitude within -90..90 and longitude within
// -180..180 are dropped from the result (a segment mark moves to the next
// point kept).
int ImportGpsTrack();

// The readers: pass 0 counts the points into TrackPointCount, pass 1 fills
// TrackPoints. 0 read, -1 not opened or structure rejected.
int ReadGpxTrack(int pass);
int ReadTcxTrack(int pass);
int ReadCrsTrack(int pass);
int ReadKmlTrack(const char16_t* path, int pass);
int ReadNmeaTrack(int pass);
int ReadTxtTrack(int pass);   // plain columns (ImportGpsTrack tries NMEA first)
int ReadTrkTrack(int pass);
int ReadTkTrack(int pass);
int ReadOvlTrack(int pass);
int ReadG7tTrack(int pass);

// GPX is read as a stream for the documents whose markup stays inside a plain
// subset (named entities only, quoted attributes, exact end tags, no
// declarations inside elements): there TinyXML would build the same tree, so
// the points come out alike without holding the whole document. Any other
// document, and every broken one, is read by the TinyXML document reader,
// which decides the result. Tests clear GpxStreamingRead to read through the
// document reader alone; GpxLastPassStreamed tells which reader answered.
extern bool GpxStreamingRead;
extern bool GpxLastPassStreamed;

// KMZ: unpacks the archive named by ChosenFilePath into UnpackFolder() and
// remembers the last ".kml" entry in KmzKmlPath (UTF-8, empty when none).
// Entries whose names would leave the folder (absolute, drive letters, ".."
// segments) are skipped; an entry larger than kMaxKmzEntryBytes, or an
// archive larger in total than kMaxKmzTotalBytes, fails the unpacking.
constexpr int kKmzPathBytes = 2048;
constexpr uint64_t kMaxKmzEntryBytes = uint64_t(512) << 20;
constexpr uint64_t kMaxKmzTotalBytes = uint64_t(1) << 30;
extern char KmzKmlPath[kKmzPathBytes];
int UnpackKmz();
// TempFolder() + "qvGPSTempDir/"; empty when there is no temporary folder.
std::string KmzUnpackFolder();
// True when an archive entry name stays inside the unpack folder.
bool IsSafeArchiveEntryName(const char* name);

// Shared helpers of the readers (track_numbers.cpp), public for the tests.
// Decimal number as the track files write it: leading white space, sign,
// digits, point, digits, exponent; 0 when there is none. The point is the
// decimal separator whatever the locale. `end` (optional) receives the first
// character not read.
double ReadTrackNumber(const char* text, const char** end = nullptr);
// Integer of at most `digits` characters at `text` (0 when not a number).
int ReadDigitGroup(const char* text, size_t length, size_t position, size_t digits);

// ---- Reader internals ----------------------------------------------------------
// Opens a track file by its UTF-16 path for binary reading; null when it
// cannot be opened or is larger than kMaxTrackFileBytes.
std::FILE* OpenTrackFile(const char16_t* path);
// The record the current point is written into: in the fill pass the record
// at TrackPointCount while it lies inside the block, otherwise a scratch
// record whose contents are discarded (the count pass, or a file that grew
// between the passes).
TrackPoint* CurrentTrackRecord(int pass);
// The current point is complete: TrackPointCount goes up by one. A fill pass
// that finds more points than the count pass, or a count beyond
// kMaxTrackPoints, is remembered and makes the import fail.
void CompleteTrackPoint(int pass);
// Zeroes the whole block (a reader that starts its fill over).
void ClearTrackBlock();
// Loads an XML track file into a TinyXML document: false when the file cannot
// be opened, is too large, nests deeper than kMaxXmlDepth or does not parse.
constexpr int kMaxXmlDepth = 2000;
// TinyXML keeps the whole document in memory at several times its size:
// XML tracks are limited further than text tracks.
constexpr int64_t kMaxXmlTrackBytes = int64_t(128) << 20;
bool LoadTrackDocument(const char16_t* path, TiXmlDocument& document);
// Starts a pass: TrackPointCount 0, TrackSegmentCount `segments`.
void BeginTrackPass(int32_t segments);
// Stores an integer in a 16-bit field, clamped to its range.
int16_t ClampInt16(long long value);
// ISO 8601 date-time read by position into year, month, day, secondsOfDay.
void ReadIsoDateTime(const char* text, TrackPoint* record);
// A GPX waypoint comment "DD-MMM-YY HH:MM" read by position into day,
// month, year and secondsOfDay; null reads as empty.
void ReadWaypointComment(const char* text, TrackPoint* record);
// The stream half of ReadGpxTrack: 0 or -1 as the document reader would
// answer, or kGpxStreamDeclined when the file needs the document reader.
constexpr int kGpxStreamDeclined = 1;
int StreamGpxTrack(int pass);
// Month of a three-letter abbreviation at `position`, compared exactly with
// the eleven names January..November; anything else is 12.
int MonthOfAbbreviation(const char* text, size_t length, size_t position,
                        const char* const names[11]);

// ---- Place list and place tree -----------------------------------------------
struct RegionNode;
struct PlaceNode;
struct CountryNode {
  CountryNode* prev;
  CountryNode* next;
  RegionNode* regions;
  uint16_t code;
  const char16_t* sortName;  // its name at loading, in the language of the order
};
struct RegionNode {
  RegionNode* prev;
  RegionNode* next;
  CountryNode* country;
  PlaceNode* places;
  int32_t regionId;
  const char16_t* sortName;
  PlaceNode* lastPlace;  // end of `places`, for appending in constant time
};
struct PlaceNode {
  PlaceNode* prev;
  PlaceNode* next;
  RegionNode* region;
  float latitude;
  float longitude;
  int32_t population;
  uint16_t kind;  // 1002 and 1004 are the marked places
  const char16_t* name;              // inside PlaceFileData
  const char16_t* alternativeNames;  // comma-separated, inside PlaceFileData
};

// The place list file, a sequence of records: longitude, latitude (float32),
// population, regionId (int32), kind, countryCode (uint16, first letter in the
// high byte), then name and alternative names as NUL-terminated UTF-16LE.
constexpr size_t kPlaceRecordFixedBytes = 20;
constexpr uint16_t kContinentGroupCode = 256;
constexpr uint16_t kCountryGroupCode = 257;
constexpr int32_t kPlacePoolCapacity = (TV_EDITION == 2) ? 4526205 : 365269;
inline constexpr const char* kPlaceListFileName =
    (TV_EDITION == 2) ? "popdata_sort_mrd.txt" : "popdata_sort_apx.txt";

extern CountryNode* PlaceTree;
extern char16_t* PlaceFileData;  // whole file; lives for the run
extern size_t PlaceFileBytes;
extern PlaceNode* PlacePool;     // kPlacePoolCapacity nodes
extern int32_t PlaceCount;

// Reads the place list beside the program and builds the tree: 0 read
// (whatever it held), -1 missing file or no memory. A truncated last record
// is left out; places beyond the pool's capacity are left out.
int LoadPlaceList();
// Reads a place list from `path` (the same rules); used by LoadPlaceList.
int LoadPlaceListFile(const std::string& path);
// Frees the tree and the file buffer (tests, and before a reload).
void FreePlaceList();

// Names by the interface language (German column when the texts are German).
const char16_t* CountryNameOf(uint16_t code);
const char16_t* RegionNameOf(int32_t regionId);
// Copies src folding Ä Ö Ü ä ö ü to their vowel and ß to "ss"; dst must hold
// 2 * length + 1 units.
void FoldUmlauts(char16_t* dst, const char16_t* src);
// Country code of two ASCII letters ("DE" -> 'D' << 8 | 'E').
constexpr uint16_t CountryCodeOf(char first, char second) {
  return static_cast<uint16_t>((uint8_t(first) << 8) | uint8_t(second));
}

struct CountryTableRow {
  uint16_t code;
  char16_t englishName[40];
  char16_t germanName[40];
};
struct RegionTableRow {
  int32_t regionId;
  char16_t germanName[40];
  char16_t englishName[40];
};
extern const CountryTableRow CountryTable[];
extern const int CountryTableRows;
extern const RegionTableRow RegionTable[];
extern const int RegionTableRows;

// ---- Place search ------------------------------------------------------------------
// Search settings; they keep their values from one opening of the search
// window to the next.
extern int MatchCase;
extern int WholeNameOnly;
extern int SearchAlternativeNames;
extern int MarkedPlacesOnly;
extern int PopulationChoice;   // 0..5
extern int32_t PopulationMinimum;
extern int SelectedCountry;    // 0 all, n the n-th country of the tree
extern int SelectedRegion;     // 0 all, n the n-th region of the chosen countries
constexpr int kSearchTextUnits = 40;
extern char16_t SearchText[kSearchTextUnits];
constexpr int32_t kPopulationMinimums[6] = {0, 50000, 100000, 250000, 500000, 1000000};
void SetPopulationChoice(int choice);  // also sets PopulationMinimum

struct PlaceSearchResult {
  const char16_t* shownName;
  PlaceNode* place;
  int16_t alternativeIndex;  // 0 matched by name, k by the k-th alternative name
};
extern PlaceSearchResult* PlaceResults;  // room for PlaceCount results
extern int32_t PlaceResultCount;
// Allocates the result list for PlaceCount results (the search window does
// this when it opens): 0, or -1 without memory (a search then lists nothing).
int AllocatePlaceResults();
void FreePlaceResults();
// Called with the filled width of the 248-pixel progress bar and the
// percentage while a search runs (the search window draws it); may be null.
constexpr int kSearchProgressWidth = 248;
extern void (*PlaceSearchProgress)(int filledWidth, int percent);

// 58 pairs: "-" to " " and accented lower-case letters to their base letter.
struct AccentFoldPair {
  char16_t from;
  char16_t to;
};
extern const AccentFoldPair AccentFoldTable[58];
char16_t AccentFold(char16_t c);

void RunPlaceSearch();
void MatchPlace(PlaceNode* place);
// The choice texts of the search window: entries separated by "|"; the
// result is the number of entries.
int BuildCountryChoices(std::u16string& text);
int BuildRegionChoices(std::u16string& text);
// Sorts the "|"-separated entries after the first by their folded names
// (equal keys keep their order) and returns each sorted entry's input
// position.
std::vector<int32_t> SortNameList(std::u16string& text, int count);

// ---- GPS points of the search window -----------------------------------------------
// Up to 200 named points whose bounds become the map area; they keep their
// values from one opening of the window to the next.
constexpr int kMaxGpsPoints = 200;
constexpr int kGpsPointNameUnits = 200;
extern char16_t GpsPointNames[kMaxGpsPoints][kGpsPointNameUnits];
extern float GpsPointLongitudes[kMaxGpsPoints];
extern float GpsPointLatitudes[kMaxGpsPoints];
extern int32_t GpsPointCount;
struct GpsBounds {
  float west;
  float east;
  float north;
  float south;
};
// Adds the selected place when there is a search word and a selected result,
// else "GPS Point" at the coordinates typed in LongitudeText and LatitudeText.
// -1 (nothing added) when the list is full.
int AddGpsPoint(const PlaceSearchResult* selected);
void DeleteGpsPoint(int index);  // later points move up; a bad index does nothing
void DeleteAllGpsPoints();
// Smallest and largest longitude and latitude of the points; all 0 without one.
void ComputeGpsBounds(GpsBounds* bounds);

// ---- Place search window ------------------------------------------------------
// The modal "Search place" window over the main window. Without gpsBounds it
// returns the place in the list's middle row after Ok (a copy of its node,
// with the position read back from the two coordinate fields and `name`
// pointing at ChosenPlaceName, the name the list showed), or null after
// Cancel, quitting, or with an empty list. With gpsBounds the window also
// collects GPS points; Ok fills the bounds of the points (all 0 without
// points), Cancel sets them to 0, and the result is as above.
constexpr int kChosenNameUnits = 200;
extern PlaceNode ChosenPlace;
extern char16_t ChosenPlaceName[kChosenNameUnits];
PlaceNode* PlaceSearchRequester(int areaWidth, int areaHeight, GpsBounds* gpsBounds);
// Parts of the open window, redrawn by its events and its scrollers.
void DrawPlaceSearchFrame();
void DrawPlaceResults();
void DrawGpsPointList();
// Points the main loop's place search seam at the window (start-up).
void InstallPlaceSearchRequester();
// Called once the window is drawn, before its event loop (tests).
extern void (*PlaceSearchShownHook)();

// ---- Coordinate texts -------------------------------------------------------------
constexpr int kCoordinateTextUnits = 32;
extern char16_t LongitudeText[kCoordinateTextUnits];
extern char16_t LatitudeText[kCoordinateTextUnits];
// Write the coordinate in AppSettings.coordinateFormat (0 d m s, 1 d and
// decimal minutes, 2 decimal degrees) with the localised texts.
void FormatLongitudeText(double longitude);
void FormatLatitudeText(double latitude);
// Read the typed texts back: lenient, up to three numbers as degrees, minutes
// and seconds, "-" and the west or south letters make it negative.
double ParseLongitudeText();
double ParseLatitudeText();
