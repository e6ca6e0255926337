// Shared machinery of the raster backgrounds (satellite pictures and the
// elevation relief): the plate carree tile grid of one build, the tile fetch
// from an MBTiles database and the resampling bodies that turn a north-up
// mosaic into a map-sized layer in geographic or Mercator rows.
#pragma once
#include <cstddef>
#include <cstdint>

struct sqlite3;

// Grid of one background build. Only one build runs at a time (main thread),
// so the satellite and relief builders share it.
struct BackgroundGrid {
  int zoom;
  int tilesPerColumn;  // N = 2^zoom rows of tiles
  int tilesPerRow;     // 2N columns
  double degreesPerTile;
  int column0, column1, row0, row1;  // covering tiles, end exclusive
  double shiftedWest, shiftedEast;   // longitudes + 180, made non-negative
  double polarNorth, polarSouth;     // 90 - latitude, made non-negative
};
extern BackgroundGrid BackgroundTileGrid;

// Zoom level whose tile pixels match the map's pixels at the scale
// denominator, for tiles of `tileSize` pixels (may come out negative).
int BackgroundZoomLevel(double scaleDenominator, int tileSize);
// Fills BackgroundTileGrid for the area at zoom z. -1 when z is negative or
// the area is empty (nothing to read), 0 otherwise.
int SetUpBackgroundGrid(int zoom, double west, double north, double east, double south);
// Database column and TMS row of the covering tile (c, r) counted from the
// west and north edges of the world.
void BackgroundTileAddress(int c, int r, int* column, int* row);
// The blob of one tile, malloc'ed (the caller frees it). 0 with blob and size
// set, -1 when the tile is missing or any SQLite call fails,
// kTileBlobNoMemory when its copy could not be allocated.
constexpr int kTileBlobNoMemory = -2;
int FetchTileBlob(sqlite3* db, int zoom, int column, int row, uint8_t** blob, size_t* size);

// One fetched tile blob (JPEG XL, or PNG, JPEG, WebP, TIFF through
// FreeImage) decoded into the builder's scratch: a 512 x 512 colour tile, or
// a 257 x 257 16-bit elevation tile. False (scratch cleared) for anything
// else.
bool DecodeColourTile(const uint8_t* blob, size_t size);
bool DecodeElevationTile(const uint8_t* blob, size_t size);

// The finest zoom level the database holds, -1 when it holds no tile or
// cannot be read. A pyramid may stop at the level its source supports.
int LargestStoredZoom(sqlite3* db);

double MercatorPixelToLatitude(double worldSize, double y);
double LatitudeToMercatorPixel(double worldSize, double latitude);
// The mosaic row (geographic, linear in latitude) that the scaling reads for
// row `i` of a Mercator map counted from its bottom; `bottom` is worldSize -
// LatitudeToMercatorPixel(worldSize, polarSouth - 90).
double MercatorMosaicRow(double worldSize, double bottom, int i, double polarNorth,
                         double polarSouth, double spanY, double startY);

// Where the mosaic lies under the map: start and span in mosaic samples.
struct MosaicWindow {
  double startX, startY, spanX, spanY;
};
MosaicWindow BackgroundMosaicWindow(int tileSize);

// Mosaic (B, G, R, or one byte a sample when merging) into an R, G, B, A
// destination. `channels` 3 overwrites with alpha 255; 1 adds (sample - 128)
// to red, green and blue and keeps alpha.
struct ApplyScaleImage {
  const uint8_t* src;
  uint8_t* dst;
  int srcWidth, srcHeight;
  int dstStride, dstHeight;
  int dx0, dy0, fillWidth, fillHeight;
  double startX, startY, spanX, spanY;
  int channels;
  void operator()(int begin, int end) const;
};
struct ApplyScaleImage_Mercator {
  ApplyScaleImage base;
  double worldSize;               // M, map pixels around the world
  double polarNorth, polarSouth;  // n', s'
  void operator()(int begin, int end) const;
};
// The map's columns whose middles lie between 180 degrees west and east:
// [first, end), all of them for a map inside the world.
struct WorldColumns {
  int first, end;
};
WorldColumns ColumnsInsideTheWorld(int width, double west, double east);
// A picture's columns beyond the world made transparent in the water
// colour (the style's), which the ocean's underlay puts under the map there.
void ClearBeyondTheWorld(uint8_t* image, int width, int height, double west, double east);
// Runs the geographic or the Mercator body over the destination's columns
// inside the world; a three-channel picture is transparent beyond them.
void RunBackgroundScale(const uint8_t* mosaic, int mosaicWidth, int mosaicHeight, int channels,
                        const MosaicWindow& window, uint8_t* dst, int width, int height,
                        int projection, double west, double east);

// Relief passes over the elevation mosaic (mw x mh heights, rows north to
// south): the tint (B, G, R a sample) and the hillshade (one byte a sample).
struct ReliefColorStop;
void ReliefTintColour(const ReliefColorStop* stops, int height, uint8_t bgr[3]);
void TintElevationMosaic(const float* elevation, uint8_t* tint, int mw, int mh);
void ShadeElevationMosaic(const float* elevation, uint8_t* shade, int mw, int mh);
