// The data folder builder: declarations shared by its source files.
//
// Results follow the project rule: 0 for success, -1 for failure (with a
// message already written to the standard error stream).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

// The eight regions in coverage-bit order.
constexpr int RegionCount = 8;
extern const char* const BuilderRegionNames[RegionCount];
// Index of a region name, -1 when unknown.
int RegionIndexOfName(const std::string& name);
// The region whose territory holds the point, by the boxes of region_boxes.cpp.
int RegionOfLocation(double lon, double lat);
// The boxes (west, south, east, north in degrees) that make up a region's
// territory; the points RegionOfLocation gives the region lie in them, except
// that Asia also takes what no box holds.
std::vector<std::array<double, 4>> RegionTerritory(int region);

// ---- Theme table (theme_table.h holds the rows) -------------------------------
enum class StagedSource { Points, Lines, Polygons, PolygonLabels, PolygonOutlines };
enum class Detail { Full, Low };
struct ThemeSource {
  const char* theme;   // file name part after "<region>_", before ".sqlite"
  const char* table;   // table inside the theme database
  StagedSource source; // which staged objects feed it
  Detail detail;       // full geometry or the simplified small-scale twin
  const char* where;   // SQL condition over the staged tag columns
};
extern const ThemeSource ThemeSources[];
extern const int ThemeSourceCount;
// The distinct theme names in table order.
std::vector<std::string> ThemeNames();

// The tag columns every theme table carries (osm2pgsql names, TEXT).
extern const char* const TagColumns[];
extern const int TagColumnCount;

// ---- OSM staging (osm_staging.cpp) --------------------------------------------
struct StagingSummary {
  int64_t points = 0, lines = 0, polygons = 0;
  double west = 180, south = 90, east = -180, north = -90; // of all staged objects
};
// Reads the extract through GDAL's OSM driver into an in-memory SQLite
// database of staged objects. Fails on a missing, truncated or non-OSM file.
int StageOsmExtract(const std::string& input, sqlite3** staging, StagingSummary* summary);

// Gives place nodes without a population the one of the same-named place of
// a GeoNames-style list near them (place_population.cpp).
int FillPopulationFromPlaceList(sqlite3* staging, const std::string& path, const StagingSummary& area, int* filled);

// ---- Theme databases (theme_databases.cpp) -----------------------------------
// Writes world/<region>_<theme>.sqlite for every theme into dataFolder.
int WriteThemeDatabases(sqlite3* staging, const std::string& dataFolder, const std::string& region);
// Creates the R-tree idx_<table>_<geometry> of a table from its WKB column.
int CreateSpatialIndex(sqlite3* db, const std::string& schema, const std::string& table, const std::string& geometry);

// ---- WKB helpers (wkb_bounds.cpp) ----------------------------------------------
// Bounding box of a WKB blob (points, lines, polygons and their multi forms,
// either byte order). Returns false for an empty or malformed blob.
bool WkbBounds(const uint8_t* data, size_t size, double* minx, double* maxx, double* miny, double* maxy);
// Registers tv_minx(way), tv_maxx, tv_miny, tv_maxy on a connection.
int RegisterWkbFunctions(sqlite3* db);

// ---- World shapes (world_files.cpp) --------------------------------------------
// Copies world/ocean shapefiles and admin_lowpolygon.sqlite from a folder
// that holds them ready (the shared test data's world folder).
int CopyWorldFiles(const std::string& source, const std::string& worldFolder);
// Makes the same files from the world-atlas TopoJSON files (land-50m.json,
// land-110m.json, countries-50m.json) in the given folder.
int MakeWorldFilesFromTopoJson(const std::string& source, const std::string& worldFolder);

// ---- Pictures and rasters ------------------------------------------------------
int DrawSymbolPictures(const std::string& symbolsFolder);
std::vector<std::string> SymbolPictureNames();
int WriteBackgroundRasters(const std::string& worldFolder, const std::string& rasterFolder);

// ---- Program-folder files ------------------------------------------------------
constexpr int LayerClassCount = 123;
constexpr size_t CoverageGridBytes = size_t(LayerClassCount) * 180 * 360;
// Computes the coverage grid from the regional databases of a data folder.
int ComputeCoverageGrid(const std::string& dataFolder, std::vector<uint8_t>* grid);
int WriteCoverageGrid(const std::string& dataFolder, const std::string& outputFile);
int WritePerlinNoise(const std::string& outputFile);

// ---- Demo extract ----------------------------------------------------------------
int WriteDemoExtract(const std::string& outputFile);

// ---- Small helpers (file_utils.cpp) --------------------------------------------
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
int MakeFolders(const std::string& path);
int RemoveTree(const std::string& path);
int CopyFile(const std::string& from, const std::string& to);
// Writes a whole file through a temporary name and a rename.
int WriteFileAtomically(const std::string& path, const void* data, size_t size);
void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
