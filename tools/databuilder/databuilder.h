// The data folder builder: declarations shared by its source files.
//
// Results follow the project rule: 0 for success, -1 for failure (with a
// message already written to the standard error stream).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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

// ---- Coast (extract_bounds.cpp, coast_*.cpp) -------------------------------------
// The area an extract was cut to (degrees).
struct ExtractBox {
  double west = 0, south = 0, east = 0, north = 0;
};
// The box stated in the extract's own header (.pbf) or <bounds> (.osm):
// 1 found, 0 the file states none, -1 the header is damaged.
int ReadExtractBox(const std::string& input, ExtractBox* box);
// The box of the extract's tagged nodes and buildings, for files that state
// none: 1 found, 0 too few of them, -1 on a database error.
int MappedPlacesBox(sqlite3* staging, ExtractBox* box);

struct CoastPoint {
  double x, y;  // longitude, latitude
};
using CoastRing = std::vector<CoastPoint>;
// One natural=coastline way in node order: land on its left.
struct CoastWay {
  int64_t id = 0;
  CoastRing points;
};
// Coastline ways joined end to start. `ways` and `firstPoint` say which way
// each stretch of points came from, for messages.
struct CoastChain {
  CoastRing points;
  std::vector<int64_t> ways;
  std::vector<size_t> firstPoint;
  bool closed = false;
};
// The land of the extract's box that its coastline gives: polygons of an
// outer ring (counter-clockwise) and holes (clockwise), in degrees, cut to
// the box. `problems` lists what was wrong with the coastline; with any
// problem the land must not be used.
struct CoastLand {
  bool hasCoast = false;  // some coastline reaches into the box
  std::vector<std::vector<CoastRing>> polygons;
  std::vector<std::string> problems;
  std::vector<int64_t> edgeWays;  // the ways of the stretches that cross the box's edge
  int ways = 0, rings = 0, edgeCrossings = 0;
};

// Whether the staged extract may hold coastline: coastline ways, or islands
// (whose closed ways the staging may hold only as their relation's area).
bool MayHoldCoastline(sqlite3* staging);
// The extract's natural=coastline ways in node order, read anew from it
// (the staging keeps closed ways as areas, and not all of them).
int ReadCoastlineWays(const std::string& input, std::vector<CoastWay>* ways);
// Joins ways that meet end to start; two ways starting (or ending) at one
// node are reported in `problems`, as one of them runs the wrong way.
std::vector<CoastChain> JoinCoastlineWays(const std::vector<CoastWay>& ways, std::vector<std::string>* problems);
// "lon 14.51434, lat 35.89904" for messages.
std::string PlaceText(const CoastPoint& p);
// "way 123" or "ways 123, 456 and 789" for messages, shortened when long.
std::string WayList(const std::vector<int64_t>& ways);
// The way of a chain that holds point index `at`.
int64_t WayAtPoint(const CoastChain& chain, size_t at);
// Builds the land of the box from the chains: chains that cross the box's
// edge are closed along it with the land kept on their left, closed rings
// inside it are nested as islands and enclosed seas. `outlineLand` is the
// share of the box the world outline has as land.
CoastLand AssembleCoastLand(const std::vector<CoastChain>& chains, const ExtractBox& box, double outlineLand);
// The share of the box that the land shapes of a shapefile cover.
double LandShareOfBox(const std::string& landShapes, const ExtractBox& box);
// A closed ring made ready for many point tests (a coast of a million
// points, against thousands of islands and buildings): its edges sorted
// into horizontal bands, so that a test looks only at those of its band.
// The ring's points must stay where they are while it is used.
class RingIndex {
 public:
  explicit RingIndex(const CoastRing& ring);
  // Whether the point lies inside (even-odd rule).
  bool Contains(double x, double y) const;
  double minX, minY, maxX, maxY;

 private:
  const CoastPoint* points_;
  int bands_;
  std::vector<uint32_t> first_, edges_;  // edges of band b: edges_[first_[b] .. first_[b + 1])
};
// Reads the extract's coastline and builds the land of its box (the box the
// extract states, else the one its objects span), saying what it found on
// the standard streams (`outlineLand`: the world outline's land shapes). The
// land is usable when it has coast and no problem.
int CoastOfExtract(sqlite3* staging, const std::string& input, const StagingSummary& summary,
                   const std::string& outlineLand, CoastLand* land, ExtractBox* box);
// Checks every closed chain for a ring that crosses itself (its direction,
// and so which side is land, means nothing then).
void CheckCoastRings(const std::vector<CoastChain>& chains, std::vector<std::string>* problems);
// Checks the assembled land as geometry (rings that cross themselves or each
// other) and against the extract's mapped objects (buildings and roads that
// would lie in the sea); adds what it finds to land->problems.
int CheckCoastLand(sqlite3* staging, const std::vector<CoastChain>& chains, const ExtractBox& box, CoastLand* land);
// Replaces the box's part of world.shp, ocean.shp and their _mercator twins
// in `worldFolder` by the land and sea the coastline gives. 0 done, 1 the
// geometry could not be made and the shapes are left as they were, -1 the
// shapes could not be written.
int SpliceCoastIntoWorldShapes(const CoastLand& land, const ExtractBox& box, const std::string& worldFolder);
// The relief's sea (0 m) over the box follows the spliced ocean shapes: the
// elevation tiles over the box are made again in `elevationFile`, a copy of
// its own being made first (it is linked from the shared cache).
int PatchElevationSea(const ExtractBox& box, const std::string& oceanShapes, const std::string& reliefFolder,
                      const std::string& elevationFile);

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
// Today's stand-in rasters, drawn from the land shapes: for a folder built
// without the world picture.
int WriteBackgroundRasters(const std::string& worldFolder, const std::string& rasterFolder);

// The WKT of an EPSG coordinate system, longitude first.
std::string WktOf(int epsg);
// The GeoTIFF tiles every raster set is written as: two whole-world sizes,
// then eight quarters. Bounds exactly as the background layers write them.
struct RasterTile {
  const char* prefix;  // before the stem
  const char* suffix;  // after the stem, before ".tiff"
  double geo[4];       // lox, loy, hix, hiy in degrees
  double merc[4];      // the same in metres
  int width, height;
};
inline constexpr RasterTile kRasterTiles[] = {
    {"", "_3", {-180, -90, 180, 90}, {-20037508.343, -20037508.343, 20037508.343, 20037508.343}, 512, 256},
    {"", "_2", {-180, -90, 180, 90}, {-20037508.343, -20037508.343, 20037508.343, 20037508.343}, 1024, 512},
    {"A1_", "", {-180, 0, -90, 90}, {-20037508.343, 0, -10018669.063, 19971868.880}, 384, 384},
    {"A2_", "", {-180, -90, -90, 0}, {-20037508.343, -19971497.966, -10018669.063, 0}, 384, 384},
    {"B1_", "", {-90, 0, 0, 90}, {-10018754.171, 0, 85.108, 19971868.880}, 384, 384},
    {"B2_", "", {-90, -90, 0, 0}, {-10018754.171, -19971497.966, 85.1080688, 0}, 384, 384},
    {"C1_", "", {0, 0, 90, 90}, {0.0, 0.0, 10018839.279, 19971868.880}, 384, 384},
    {"C2_", "", {0, -90, 90, 0}, {0.0, -19971497.966, 10018839.279, 0}, 384, 384},
    {"D1_", "", {90, 0, 180, 90}, {10018754.171, 0, 20037593.451, 19971868.880}, 384, 384},
    {"D2_", "", {90, -90, 180, 0}, {10018754.171, -19971497.966, 20037593.451, 0}, 384, 384},
};

// ---- Background pictures (background_folder.cpp, world_picture.cpp,
// elevation_tiles.cpp, tile_databases.cpp) ----------------------------------------
struct BackgroundSources {
  std::string picture;       // Blue Marble, plate carree, 2:1
  std::string reliefFolder;  // SRTM30 relief, <row>/<row>_<column>.jpg
  std::string oceanShapes;   // ocean.shp; empty: no ocean pictures, sea by grey level
};
extern const char* const DefaultMarbleFolder;
// Fills the sources from a marble-qt-data map folder; the reason they cannot
// be used, or empty.
std::string MissingBackgroundSources(const std::string& marbleFolder, BackgroundSources* sources);
// Writes bluemarble/, elevation/ and satellite/ into `folder`, with the stamp
// backgrounds.txt naming the sources.
int BuildBackgrounds(const BackgroundSources& sources, const std::string& folder);
// Brings the cache folder up to date (a no-op while its stamp matches the
// sources) and hard-links its pictures into the data folder.
int BackgroundsFromCache(const BackgroundSources& sources, const std::string& cache, const std::string& dataFolder);

struct WorldPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
int LoadWorldPicture(const std::string& path, WorldPicture* picture);
// The satellite and ocean tile databases (<look>_wgs84.mbtiles) and the
// GeoTIFF rasters into rasterFolder, and the satellite folder's database.
int WriteWorldPictureDatabases(const WorldPicture& picture, const std::string& oceanShapes,
                               const std::string& rasterFolder, const std::string& satelliteFile);
// The finest zoom level of a plate carree pyramid of tileSize tiles whose
// world is not wider than the source (-1 when even level 0 is).
int LargestPictureZoom(int sourceWidth, int tileSize);
// 1 where the ocean shapes cover the centre of a cell of a width x height
// grid over the whole earth; the window version gives the cells from `left`,
// `top` of a worldWidth x worldHeight grid.
int RasteriseOceanMask(const std::string& oceanShapes, int width, int height, std::vector<uint8_t>* mask);
int RasteriseOceanWindow(const std::string& oceanShapes, int worldWidth, int worldHeight, int left, int top, int width,
                         int height, std::vector<uint8_t>* mask);

// The relief scale: grey level 96 is sea level, 247 is 8,848 m, cubic between.
constexpr int kReliefSeaGrey = 96, kReliefTopGrey = 247;
constexpr int16_t kNoHeight = -9999;
int HeightOfReliefGrey(int grey);
// The relief source: 10800 x 5400 grey cells over the whole earth, in 8 x 16
// pictures; the elevation levels sample it 256 samples to a tile.
constexpr int kReliefSourceWidth = 10800, kReliefSourceHeight = 5400, kElevationSamples = 256;
// Grey levels of a window of the relief source (cells, from the north-west).
int LoadReliefWindow(const std::string& folder, int left, int top, int width, int height, std::vector<uint8_t>* grey);
// The relief cells of sample (x, y) of a level of w x h samples, columns
// [x0, x1) and rows [y0, y1): a column goes to the sample it falls in, a row
// to the one it starts in. The whole pyramid and every patch of it take
// their samples by this one rule.
struct ReliefCells {
  int x0, x1, y0, y1;
};
ReliefCells CellsOfSample(int x, int y, int w, int h);
// The heights of relief cells from their grey levels: the sea (1 in the
// mask, or without one every level below sea level) is kNoHeight.
std::vector<int16_t> ReliefHeights(const std::vector<uint8_t>& grey, const std::vector<uint8_t>& sea);
// A sample's height from the heights of a window of cells (its north-west
// cell at left, top): the mean of its land cells, or sea level when at most
// half of them are land.
int16_t SampleHeight(const int16_t* heights, int stride, int left, int top, const ReliefCells& cells);
// 16-bit elevation tile of width x height samples from its stored JPEG XL.
int DecodeElevationTile(const void* blob, size_t size, int width, int height, std::vector<int16_t>* heights);
int WriteElevationDatabase(const std::string& reliefFolder, const std::string& oceanShapes,
                           const std::string& outputFile);

// MBTiles output: a database with the metadata rows and an empty tiles table
// inside an open transaction; AddTile takes TMS rows; Finish commits (or,
// with keep false or on failure, removes the file).
sqlite3* CreateTileDatabase(const std::string& path, const std::vector<std::pair<std::string, std::string>>& metadata);
int AddTile(sqlite3* db, int zoom, int column, int tmsRow, const std::vector<uint8_t>& blob);
int FinishTileDatabase(sqlite3* db, const std::string& path, bool keep);
int EncodeColourTile(const uint8_t* rgb, int width, int height, float distance, std::vector<uint8_t>* out);
int EncodeElevationTile(const int16_t* heights, int width, int height, std::vector<uint8_t>* out);
// Runs work(i) for i in [0, count) on a few threads; -1 when any call failed
// (the rest are then skipped).
int RunInParallel(int count, const std::function<int(int)>& work);
// Runs encode(i, blob) for i in [0, count) on a few threads.
int EncodeInParallel(int count, const std::function<int(int, std::vector<uint8_t>*)>& encode,
                     std::vector<std::vector<uint8_t>>* blobs);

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
