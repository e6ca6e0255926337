// Satellite and ocean pictures from plate carree MBTiles pyramids: zoom by
// scale, the tiles covering the area joined into one mosaic, resampled into
// the layer in geographic or Mercator rows.
#include <FreeImage.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "render/look/background_tiles.h"
#include "render/pipeline/layer_buffers.h"
#include "render/render.h"
#include "render/pipeline/row_loop.h"

// Turns a longitude/latitude box into an RGBA picture drawn from stored map tiles.
// BuildSatelliteBackground drives the work: it picks a level, fills this shared grid, copies each
// tile through TileScratch into a B, G, R mosaic, then copies or scales that mosaic into the
// picture. SetUpBackgroundGrid must succeed before BackgroundTileAddress, BackgroundMosaicWindow
// or the Mercator branch of RunBackgroundScale reads the grid. The grid and the scratch tile are
// single globals, so two pictures cannot be built at the same time.
BackgroundGrid BackgroundTileGrid;

namespace {

constexpr int kTile = 512;
constexpr size_t kTileBytes = size_t(kTile) * kTile * 3;
uint8_t TileScratch[kTileBytes];  // R, G, B of the tile being copied

// Saturates instead of casting blindly, because converting an out-of-range double to int is
// undefined. NaN fails both comparisons and comes out as -2147483647.
int TruncToInt(double v) {
  if (!(v > -2147483648.0 && v < 2147483647.0)) return v > 0 ? 2147483647 : -2147483647;
  return int(v);
}

// Adds one only when truncation lost something upward: 2.0 stays 2, 2.1 becomes 3, and -2.5 stays
// at the -2 that truncation already gave.
int CeilToInt(double v) {
  const int t = TruncToInt(v);
  return double(t) < v ? t + 1 : t;
}

// Other encoders of our tile folders (PNG, JPEG, WebP) go through FreeImage.
bool DecodeRasterTile(const uint8_t* blob, size_t size, uint8_t* rgb) {
  FIMEMORY* mem = FreeImage_OpenMemory(const_cast<uint8_t*>(blob), DWORD(size));
  if (!mem) return false;
  bool ok = false;
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
  FIBITMAP* bmp = fif == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(fif, mem, 0);
  // The loaded bitmap holds its own pixels, so the memory stream can close before the null check,
  // which keeps it from leaking on failure.
  FreeImage_CloseMemory(mem);
  if (!bmp) return false;
  // Only standard bitmaps are converted; types such as 16-bit-per-channel or float images are
  // refused and count as an undecodable tile.
  FIBITMAP* rgb24 = FreeImage_GetImageType(bmp) == FIT_BITMAP ? FreeImage_ConvertTo24Bits(bmp)
                                                               : nullptr;
  FreeImage_Unload(bmp);
  if (!rgb24) return false;
  // Tiles are not rescaled here. Any other size is a failure, since the caller copies exactly
  // kTile rows of kTile pixels.
  if (FreeImage_GetWidth(rgb24) == kTile && FreeImage_GetHeight(rgb24) == kTile) {
    for (int y = 0; y < kTile; ++y) {
      // FreeImage keeps the bottom row first and pixels as B, G, R.
      const uint8_t* row = FreeImage_GetScanLine(rgb24, kTile - 1 - y);
      uint8_t* out = rgb + size_t(y) * kTile * 3;
      for (int x = 0; x < kTile; ++x) {
        out[x * 3 + 0] = row[x * 3 + FI_RGBA_RED];
        out[x * 3 + 1] = row[x * 3 + FI_RGBA_GREEN];
        out[x * 3 + 2] = row[x * 3 + FI_RGBA_BLUE];
      }
    }
    ok = true;
  }
  FreeImage_Unload(rgb24);
  return ok;
}

}  // namespace

// One 512 x 512 colour tile into TileScratch (R, G, B). False leaves the
// scratch cleared.
bool DecodeColourTile(const uint8_t* blob, size_t size) {
  bool ok = false;
  float* samples = nullptr;
  uint64_t w = 0, h = 0;
  JxlBasicInfo info{};
  // Chooses the decoder by signature: a bare JPEG XL codestream starts with ff 0a, and the
  // container form has "JXL " at offset 4 after a four-byte box length. Anything else of at least
  // two bytes goes to FreeImage.
  if (size >= 2 && !(blob[0] == 0xff && blob[1] == 0x0a) &&
      !(size >= 12 && std::memcmp(blob + 4, "JXL ", 4) == 0)) {
    ok = DecodeRasterTile(blob, size, TileScratch);
  } else if (DecodeJxlBlob(blob, size, &samples, &w, &h, &info) && w == kTile && h == kTile &&
             info.num_color_channels == 3 && info.bits_per_sample <= 8) {
    // Extra channels beyond the first are not counted: 3 colours plus 2 extras still gives 4, the
    // size of the temporary buffer below.
    const int channels = int(std::min<uint32_t>(3 + info.num_extra_channels, 4));
    if (channels == 3) {
      ok = ConvertJxlSamples(samples, info, TileScratch) == 0;
    } else {
      // An alpha channel is dropped: the background is opaque.
      uint8_t* rgba = static_cast<uint8_t*>(std::malloc(size_t(kTile) * kTile * 4));
      if (rgba && ConvertJxlSamples(samples, info, rgba) == 0) {
        for (size_t i = 0; i < size_t(kTile) * kTile; ++i)
          std::memcpy(TileScratch + i * 3, rgba + i * 4, 3);
        ok = true;
      }
      std::free(rgba);
    }
  }
  // Reached on each path, including those where no samples were produced; the pointer starts as
  // null, which free accepts.
  std::free(samples);
  // A decoder may have failed halfway, and the scratch may still hold the previous tile; clearing
  // it makes a bad tile black instead of a wrong piece of map.
  if (!ok) std::memset(TileScratch, 0, kTileBytes);
  return ok;
}

int BackgroundZoomLevel(double scaleDenominator, int tileSize) {
  const double v = std::log2(3635365063.653804 / (scaleDenominator * tileSize * 0.0254 * 2)) + 0.5;
  // A zero denominator gives infinity and a negative one NaN; both fail this test and yield -1,
  // which SetUpBackgroundGrid refuses.
  if (!(v > -1000.0 && v < 1000.0)) return -1;
  return int(v);  // truncates toward zero, as the level formula wants
}

// Measures longitude eastward from 180 west and latitude southward from the pole, then finds the
// tiles touched. At zoom 3 a tile spans 22.5 degrees; west -10, east 30 become 170 and 210, giving
// columns 7 to 9, and north 60, south 40 become 30 and 50, giving rows 1 and 2. Returns 0 on
// success; after -1 the grid may be partly updated and must not be used.
int SetUpBackgroundGrid(int zoom, double west, double north, double east, double south) {
  BackgroundGrid& g = BackgroundTileGrid;
  // A negative level (huge scale denominators) has no tiles; levels above 30
  // would overflow the tile counts.
  if (zoom < 0 || zoom > 30) return -1;
  g.zoom = zoom;
  g.tilesPerColumn = 1 << zoom;
  g.tilesPerRow = 2 * g.tilesPerColumn;
  g.degreesPerTile = 360.0 / g.tilesPerRow;
  double w = west + 180, e = east + 180;
  // Written as a negated test so NaN is refused too. The lower limit also bounds the number of
  // turns the loop below can take.
  if (!(w >= -1e6 && e <= 1e6)) return -1;
  // Both edges move together so the width is kept. East may then pass 360, and the columns past
  // the end are brought back by BackgroundTileAddress.
  while (w < 0) {
    w += 360;
    e += 360;
  }
  double n = 90 - north, s = 90 - south;
  if (!(n >= -1e6 && s <= 1e6)) return -1;
  while (n < 0) {
    n += 180;
    s += 180;
  }
  g.shiftedWest = w;
  g.shiftedEast = e;
  g.polarNorth = n;
  g.polarSouth = s;
  const double d = g.degreesPerTile;
  // The first column and row are inclusive and the last ones exclusive, so their differences are
  // the tile counts.
  g.column0 = TruncToInt(w / d);
  g.column1 = CeilToInt(e / d);
  g.row0 = TruncToInt(n / d);
  g.row1 = CeilToInt(s / d);
  if (g.column1 <= g.column0 || g.row1 <= g.row0) return -1;
  return 0;
}

// Converts grid positions to stored addresses. Grid rows count from the north while MBTiles rows
// count from the south, so at zoom 3 grid row 1 is stored row 6, and column 17 wraps to 1.
void BackgroundTileAddress(int c, int r, int* column, int* row) {
  const BackgroundGrid& g = BackgroundTileGrid;
  *column = c >= g.tilesPerRow ? c - g.tilesPerRow : c;  // one wrap across 180 degrees
  *row = g.tilesPerColumn - 1 - r;
}

// Returns 0 with a malloc'd copy that the caller must free, kTileBlobNoMemory when that copy
// cannot be allocated, or -1 for a missing tile, an empty blob or a failed query alike. Except on
// 0, blob stays null.
int FetchTileBlob(sqlite3* db, int zoom, int column, int row, uint8_t** blob, size_t* size) {
  *blob = nullptr;
  *size = 0;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT tile_data FROM tiles WHERE zoom_level=? AND tile_column=? AND "
                         "tile_row=?",
                         -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return -1;
  }
  int result = -1;
  if (sqlite3_bind_int(st, 1, zoom) == SQLITE_OK && sqlite3_bind_int(st, 2, column) == SQLITE_OK &&
      sqlite3_bind_int(st, 3, row) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(st, 0);
    const int n = sqlite3_column_bytes(st, 0);
    if (data && n > 0) {
      *blob = static_cast<uint8_t*>(std::malloc(size_t(n)));
      if (*blob) {
        // The copy is needed because SQLite's pointer dies with the statement, which is finalized
        // before returning.
        std::memcpy(*blob, data, size_t(n));
        *size = size_t(n);
        result = 0;
      } else {
        result = kTileBlobNoMemory;
      }
    }
  }
  sqlite3_finalize(st);
  return result;
}

// MAX over an empty table still returns one row, holding NULL. Without the type check that would
// read as 0 and look like a real level 0; instead -1 means no level is known.
int LargestStoredZoom(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  int zoom = -1;
  if (sqlite3_prepare_v2(db, "SELECT MAX(zoom_level) FROM tiles", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
    zoom = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return zoom;
}

// Pixel 0 is the northern edge, so half of worldSize gives latitude 0 and 0 gives about 85.05.
// Positions outside the world stay below 90 degrees in size because tanh is bounded.
double MercatorPixelToLatitude(double worldSize, double y) {
  double lat = std::asin(std::tanh((1 - 2 * y / worldSize) * M_PI)) * 180.0 / M_PI;
  if (lat > 90) lat -= 180;
  if (lat < -90) lat += 180;
  return lat;
}

// Inverse of MercatorPixelToLatitude. The result is finite only strictly between the poles, where
// neither 1 + s nor 1 - s is zero.
double LatitudeToMercatorPixel(double worldSize, double latitude) {
  if (latitude > 90) latitude -= 180;
  if (latitude < -90) latitude += 180;
  const double s = std::sin(latitude * M_PI / 180.0);
  return (1 - std::log((1 + s) / (1 - s)) * 0.5 / M_PI) * 0.5 * worldSize;
}

// Gives the requested area in mosaic pixels, fractions included, relative to the corner of the
// first tile. For the zoom 3 example with west 170, the first tile starts at 157.5, so startX is
// 12.5 * 512 / 22.5, about 284.4, and 40 degrees span about 910.2 pixels. The tile size must be
// the one the mosaic was built with.
MosaicWindow BackgroundMosaicWindow(int tileSize) {
  const BackgroundGrid& g = BackgroundTileGrid;
  const double d = g.degreesPerTile;
  MosaicWindow m;
  m.startX = (g.shiftedWest - g.column0 * d) * tileSize / d;
  m.startY = (g.polarNorth - g.row0 * d) * tileSize / d;
  m.spanX = (g.shiftedEast - g.shiftedWest) / (360.0 / (double(g.tilesPerRow) * tileSize));
  m.spanY = (g.polarSouth - g.polarNorth) / (180.0 / (double(g.tilesPerColumn) * tileSize));
  return m;
}

namespace {

// Fills one picture row by bilinear sampling around source row sy. Three channels overwrite the
// pixel; otherwise the first channel adjusts the brightness of what is already there. It writes
// only its own destination row, so separate rows can be filled independently.
inline void ScaleRow(const ApplyScaleImage& b, int i, double sy, int dstRow) {
  const int y0 = TruncToInt(sy);
  const double fy = std::max(0.0, sy - y0);
  // Neighbours past the mosaic's edge repeat the border pixel, which keeps the reads inside the
  // buffer when the window reaches the last row.
  const int ya = std::clamp(y0, 0, b.srcHeight - 1);
  const int yb = std::clamp(y0 + 1, 0, b.srcHeight - 1);
  const int ch = b.channels;
  const uint8_t* rowA = b.src + size_t(ya) * b.srcWidth * ch;
  const uint8_t* rowB = b.src + size_t(yb) * b.srcWidth * ch;
  uint8_t* out = b.dst + (size_t(dstRow) * b.dstStride + b.dx0) * 4;
  const double stepX = b.spanX / b.fillWidth;
  // Restarts for each row and then grows by stepX, so the sampled columns are the same in every
  // row.
  double sx = b.startX;
  (void)i;
  for (int j = 0; j < b.fillWidth; ++j, sx += stepX) {
    const int x0 = TruncToInt(sx);
    const double fx = std::max(0.0, sx - x0);
    const int xa = std::clamp(x0, 0, b.srcWidth - 1);
    const int xb = std::clamp(x0 + 1, 0, b.srcWidth - 1);
    int v[3];
    for (int k = 0; k < ch; ++k) {
      const double p00 = rowA[xa * ch + k], p10 = rowA[xb * ch + k];
      const double p01 = rowB[xa * ch + k], p11 = rowB[xb * ch + k];
      const double top = p00 + (p10 - p00) * fx;
      const double bottom = p01 + (p11 - p01) * fx;
      v[k] = int(top + (bottom - top) * fy);
    }
    uint8_t* p = out + size_t(j) * 4;
    if (ch == 3) {
      // The mosaic holds B, G, R and the picture R, G, B, A, hence the swap.
      p[0] = uint8_t(v[2]);
      p[1] = uint8_t(v[1]);
      p[2] = uint8_t(v[0]);
      p[3] = 255;
    } else {
      // 128 is neutral: a sample of 100 darkens a component of 200 to 172. Clamping stops
      // wraparound, and alpha is left alone.
      const int add = v[0] - 128;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(p[k] + add, 0, 255));
    }
  }
}

}  // namespace

void ApplyScaleImage::operator()(int begin, int end) const {
  for (int i = begin; i < end; ++i) ScaleRow(*this, i, spanY / fillHeight * i + startY, dy0 + i);
}

// Maps Mercator row i, counted upward from the southern edge, to a latitude and then linearly to a
// mosaic row, since the mosaic is evenly spaced in degrees.
double MercatorMosaicRow(double worldSize, double bottom, int i, double polarNorth,
                         double polarSouth, double spanY, double startY) {
  const double phi = MercatorPixelToLatitude(worldSize, bottom - i);
  return ((90 - phi) - polarNorth) * spanY / (polarSouth - polarNorth) + startY;
}

void ApplyScaleImage_Mercator::operator()(int begin, int end) const {
  // polarSouth - 90 is the southern latitude with its sign flipped; mirroring its pixel position
  // in worldSize gives the position of the southern edge itself.
  const double ys = worldSize - LatitudeToMercatorPixel(worldSize, polarSouth - 90);
  for (int i = begin; i < end; ++i) {
    const double sy =
        MercatorMosaicRow(worldSize, ys, i, polarNorth, polarSouth, base.spanY, base.startY);
    // Because i counts from the south, the destination row is flipped to keep north at the top.
    ScaleRow(base, i, sy, base.dstHeight - 1 - base.dy0 - i);
  }
}

// Returns a half-open column range. For width 800 from -200 to 200 a column is 0.5 degrees, so
// first is ceil(39.5) = 40 and end is floor(759.5) + 1 = 760. A zero width or reversed extent
// yields the full range.
WorldColumns ColumnsInsideTheWorld(int width, double west, double east) {
  WorldColumns world{0, width};
  if (width <= 0 || !(east > west)) return world;
  if (west >= -180 && east <= 180) return world;
  // A column lies inside when its middle does, as the land polygons are
  // drawn.
  const double dx = (east - west) / width;
  const double first = std::ceil((-180 - west) / dx - 0.5);
  const double end = std::floor((180 - west) / dx - 0.5) + 1;
  // Clamping happens before the conversion to int, so far-off extents cannot overflow it, and end
  // is never below first: an area wholly outside gives an empty range.
  world.first = int(std::clamp(first, 0.0, double(width)));
  world.end = int(std::clamp(end, double(world.first), double(width)));
  return world;
}

void ClearBeyondTheWorld(uint8_t* image, int width, int height, double west, double east) {
  const WorldColumns world = ColumnsInsideTheWorld(width, west, east);
  if (world.first == 0 && world.end == width) return;
  const uint32_t water = MapStyle.waterColor;
  // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, matching the picture's
  // byte order, with alpha 0.
  const uint8_t nothing[4] = {uint8_t(water >> 16), uint8_t(water >> 8), uint8_t(water), 0};
  RunRows(
      [&](int first, int end) {
        for (int y = first; y < end; ++y) {
          uint8_t* row = image + size_t(y) * width * 4;
          for (int x = 0; x < world.first; ++x) std::memcpy(row + size_t(x) * 4, nothing, 4);
          for (int x = world.end; x < width; ++x) std::memcpy(row + size_t(x) * 4, nothing, 4);
        }
      },
      height);
}

void RunBackgroundScale(const uint8_t* mosaic, int mosaicWidth, int mosaicHeight, int channels,
                        const MosaicWindow& m, uint8_t* dst, int width, int height,
                        int projection, double west, double east) {
  ApplyScaleImage body{mosaic, dst, mosaicWidth, mosaicHeight, width, height, 0, 0,
                       width, height, m.startX, m.startY, m.spanX, m.spanY, channels};
  // Beyond 180 degrees east and west (the map library widens a world map
  // to the picture's shape) nothing of the world repeats: the vector
  // layers end there, and a picture of the world again would show land the
  // land polygons do not cover. A picture leaves those columns transparent
  // in the water colour, which the ocean's underlay puts under the map
  // there; a merged relief leaves them as they are.
  const WorldColumns world = ColumnsInsideTheWorld(width, west, east);
  if (world.first > 0 || world.end < width) {
    if (channels == 3) ClearBeyondTheWorld(dst, width, height, west, east);
    // Nothing is left to scale, and going on would divide by a fillWidth of zero in ScaleRow.
    if (world.first >= world.end) return;
    // The step comes from the full width so that clipping does not stretch the picture. With spanX
    // 1600 over 800 columns it is 2; clipped to columns 40 to 759, startX moves by 80 and spanX
    // becomes 1440, and 1440 / 720 is 2 again.
    const double stepX = m.spanX / width;
    body.dx0 = world.first;
    body.fillWidth = world.end - world.first;
    body.startX = m.startX + world.first * stepX;
    body.spanX = stepX * body.fillWidth;
  }
  if (projection == 1) {
    const BackgroundGrid& g = BackgroundTileGrid;
    // Width in pixels that the full 360 degrees would have at this picture's scale: 800 pixels for
    // 40 degrees make 7200.
    const double worldSize = std::trunc(width * 360.0 / std::fabs(east - west));
    RunRows(ApplyScaleImage_Mercator{body, worldSize, g.polarNorth, g.polarSouth}, height);
  } else {
    RunRows(body, height);
  }
}

// Returns 1 when the picture was drawn, 0 when there is nothing to draw and -1 when memory runs
// out. The image is not written before the mosaic is complete, so 0 and -1 leave it as it was.
int BuildSatelliteBackground(sqlite3* db, int maxZoom, double west, double north, double east,
                             double south, uint8_t* image, int width, int height) {
  if (!db || !image || width <= 0 || height <= 0 || !(east != west)) return 0;
  int zoom = BackgroundZoomLevel(ScaleDenominator, kTile);
  if (zoom > maxZoom) zoom = maxZoom;
  // A pyramid that stops short of the caller's largest level (its source
  // holds no finer detail) serves finer scales from its finest level, which
  // would otherwise show nothing at all.
  const int stored = LargestStoredZoom(db);
  if (stored >= 0 && zoom > stored) zoom = stored;
  if (SetUpBackgroundGrid(zoom, west, north, east, south) != 0) return 0;
  const BackgroundGrid& g = BackgroundTileGrid;
  const int tileColumns = g.column1 - g.column0, tileRows = g.row1 - g.row0;
  // An area far larger than the level needs would ask for an absurd mosaic.
  if (double(tileColumns) * tileRows * kTileBytes > 4.0e9) return 0;
  const int mw = tileColumns * kTile, mh = tileRows * kTile;
  // The byte count needs size_t, as it can pass the int range. The buffer need not be cleared,
  // because each tile square is written below even when its tile is missing.
  uint8_t* mosaic = static_cast<uint8_t*>(AllocateRasterLayerMemory(size_t(mw) * size_t(mh) * 3));
  if (!mosaic) return -1;

  bool anyTile = false;
  for (int r = g.row0; r < g.row1; ++r) {
    for (int c = g.column0; c < g.column1; ++c) {
      int column = 0, row = 0;
      BackgroundTileAddress(c, r, &column, &row);
      uint8_t* blob = nullptr;
      size_t size = 0;
      bool ok = false;
      const int fetched = FetchTileBlob(db, zoom, column, row, &blob, &size);
      // Running out of memory abandons the picture, whereas a missing or undecodable tile merely
      // leaves a black square.
      if (fetched == kTileBlobNoMemory) {
        std::free(mosaic);
        return -1;
      }
      if (fetched == 0) ok = DecodeColourTile(blob, size);
      else std::memset(TileScratch, 0, kTileBytes);
      std::free(blob);
      anyTile = anyTile || ok;
      uint8_t* square =
          mosaic + (size_t(r - g.row0) * kTile * mw + size_t(c - g.column0) * kTile) * 3;
#if TV_EDITION == 2
#pragma omp parallel for schedule(static)
#endif
      // Only this copy is split among threads; fetching and decoding stay sequential because the
      // tiles share one scratch buffer.
      for (int y = 0; y < kTile; ++y) {
        const uint8_t* in = TileScratch + size_t(y) * kTile * 3;
        uint8_t* out = square + size_t(y) * mw * 3;
        for (int x = 0; x < kTile; ++x) {
          out[x * 3 + 0] = in[x * 3 + 2];
          out[x * 3 + 1] = in[x * 3 + 1];
          out[x * 3 + 2] = in[x * 3 + 0];
        }
      }
    }
  }
  // Without a single decoded tile the mosaic is all black, so it is dropped rather than painted
  // over the image.
  if (!anyTile) {
    std::free(mosaic);
    return 0;
  }

  const MosaicWindow m = BackgroundMosaicWindow(kTile);
  const WorldColumns world = ColumnsInsideTheWorld(width, west, east);
  // Span, mosaic and picture sizes must all agree; a window as wide and high as the mosaic leaves
  // no room for an offset, so no start check is needed. Mercator rows and columns beyond the world
  // need the scaler.
  if (MapStyle.projection != 1 && m.spanX == width && m.spanY == height && mw == width &&
      mh == height && world.first == 0 && world.end == width) {
    // Tile-aligned at native resolution: a plain copy.
#if TV_EDITION == 2
#pragma omp parallel for schedule(static)
#endif
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = mosaic + size_t(y) * mw * 3;
      uint8_t* out = image + size_t(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        out[x * 4 + 0] = in[x * 3 + 2];
        out[x * 4 + 1] = in[x * 3 + 1];
        out[x * 4 + 2] = in[x * 3 + 0];
        out[x * 4 + 3] = 255;
      }
    }
  } else {
    RunBackgroundScale(mosaic, mw, mh, 3, m, image, width, height, MapStyle.projection, west,
                       east);
  }
  std::free(mosaic);
  return 1;
}
