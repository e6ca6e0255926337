// The elevation pyramid elevation/elevation.mbtiles, made from a world
// relief raster derived from SRTM30: 8 rows x 16 columns of 675 x 675 grey
// tiles (<row>/<row>_<column>.jpg, six-digit numbers) forming one 10800 x
// 5400 plate carree picture in which the grey level rises with the height.
//
// The picture holds grey levels, not metres. They are turned into heights by
// one fixed scale, fitted by hand to known places (the Po valley, Vaduz, the
// Sahara, the Alps, Everest):
//   height = 8848 m x ((grey - 96) / (247 - 96))^3
// Level 96, the darkest level of low-lying land, is sea level and 247, the
// highest level in the picture, is 8,848 m. Land below level 96 is 0 m, and
// so is the sea (by the ocean shapes, or every level below 96 without them):
// the map's land shapes do not follow the relief's coast to the pixel, and
// land the relief takes for sea must look like a coastal plain, not like
// "no data" (which the height tint paints pure blue and the hillshade reads
// as a cliff down to -9999 m). The sea is still left out of the averages of
// the lower levels, so that a coast does not sink into it there. The
// picture's bathymetry is not used: it cannot be put into metres. Heights
// are good to a few hundred metres at best.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gdal.h>
#include <sqlite3.h>

#include "databuilder.h"

namespace {
constexpr int kSourceTile = 675, kSourceRows = 8, kSourceColumns = 16;
constexpr int kSourceWidth = kReliefSourceWidth, kSourceHeight = kReliefSourceHeight;
constexpr int kSamples = kElevationSamples, kStored = kElevationSamples + 1;
}  // namespace

int LoadReliefWindow(const std::string& folder, int left, int top, int width, int height, std::vector<uint8_t>* grey) {
  grey->assign(size_t(width) * height, 0);
  for (int r = top / kSourceTile; r <= (top + height - 1) / kSourceTile && r < kSourceRows; r++)
    for (int c = left / kSourceTile; c <= (left + width - 1) / kSourceTile && c < kSourceColumns; c++) {
      char name[64];
      std::snprintf(name, sizeof name, "/%06d/%06d_%06d.jpg", r, r, c);
      const std::string path = folder + name;
      GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
      if (!ds) {
        Fail("cannot read the relief tile %s", path.c_str());
        return -1;
      }
      // The part of this tile inside the window.
      const int x0 = std::max(left, c * kSourceTile), x1 = std::min(left + width, (c + 1) * kSourceTile);
      const int y0 = std::max(top, r * kSourceTile), y1 = std::min(top + height, (r + 1) * kSourceTile);
      CPLErr err = CE_Failure;
      if (GDALGetRasterXSize(ds) == kSourceTile && GDALGetRasterYSize(ds) == kSourceTile)
        err = GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, x0 - c * kSourceTile, y0 - r * kSourceTile, x1 - x0,
                           y1 - y0, grey->data() + size_t(y0 - top) * width + size_t(x0 - left), x1 - x0, y1 - y0,
                           GDT_Byte, 1, width);
      GDALClose(ds);
      if (err != CE_None) {
        Fail("the relief tile %s is not a %d x %d grey picture", path.c_str(), kSourceTile, kSourceTile);
        return -1;
      }
    }
  return 0;
}

ReliefCells CellsOfSample(int x, int y, int w, int h) {
  auto firstColumn = [w](int64_t s) { return int((s * kSourceWidth + w - 1) / w); };
  return {firstColumn(x), firstColumn(x + 1), int(int64_t(y) * kSourceHeight / h),
          int(int64_t(y + 1) * kSourceHeight / h)};
}

std::vector<int16_t> ReliefHeights(const std::vector<uint8_t>& grey, const std::vector<uint8_t>& sea) {
  std::vector<int16_t> heights(grey.size());
  for (size_t i = 0; i < grey.size(); i++) {
    const bool atSea = sea.empty() ? grey[i] < kReliefSeaGrey : sea[i] != 0;
    heights[i] = int16_t(atSea ? kNoHeight : HeightOfReliefGrey(grey[i]));
  }
  return heights;
}

int16_t SampleHeight(const int16_t* heights, int stride, int left, int top, const ReliefCells& cells) {
  int64_t sum = 0;
  int land = 0, all = 0;
  for (int cy = cells.y0; cy < cells.y1; cy++) {
    const int16_t* row = heights + size_t(cy - top) * stride - left;
    for (int cx = cells.x0; cx < cells.x1; cx++) {
      all++;
      if (row[cx] != kNoHeight) sum += row[cx], land++;
    }
  }
  return int16_t(land * 2 > all ? (sum + land / 2) / land : 0);
}

int HeightOfReliefGrey(int grey) {
  if (grey <= kReliefSeaGrey) return 0;
  const double t = std::min(1.0, double(grey - kReliefSeaGrey) / (kReliefTopGrey - kReliefSeaGrey));
  return int(std::lround(8848.0 * t * t * t));
}

int WriteElevationDatabase(const std::string& reliefFolder, const std::string& oceanShapes,
                           const std::string& outputFile) {
  GDALAllRegister();
  std::vector<uint8_t> grey;
  if (LoadReliefWindow(reliefFolder, 0, 0, kSourceWidth, kSourceHeight, &grey) != 0) return -1;
  std::vector<uint8_t> ocean;
  if (!oceanShapes.empty() && RasteriseOceanMask(oceanShapes, kSourceWidth, kSourceHeight, &ocean) != 0) return -1;
  const std::vector<int16_t> heights = ReliefHeights(grey, ocean);
  grey.clear();
  grey.shrink_to_fit();

  const int maxZoom = LargestPictureZoom(kSourceWidth, kSamples);
  sqlite3* db = CreateTileDatabase(outputFile,
                                   {{"name", "Elevation"},
                                    {"type", "baselayer"},
                                    {"version", "1"},
                                    {"format", "jxl"},
                                    {"bounds", "-180,-90,180,90"},
                                    {"minzoom", "0"},
                                    {"maxzoom", std::to_string(maxZoom)},
                                    {"tile_size", "257"},
                                    {"projection", "plate carree (EPSG:4326), 2^(z+1) x 2^z tiles, TMS rows"},
                                    {"encoding", "one channel, signed 16-bit metres, the sea 0 m; 256 x 256 "
                                                 "samples used per tile, the 257th row and column repeat the "
                                                 "neighbour's first"},
                                    {"description", "World relief from SRTM30, grey levels turned into metres by "
                                                    "8848 x ((grey - 96) / 151)^3"},
                                    {"attribution", "SRTM30 (NASA, USGS; public domain)"}});
  if (!db) return -1;
  int result = 0;
  std::vector<int16_t> level;
  for (int z = 0; z <= maxZoom && result == 0; z++) {
    const int rows = 1 << z, columns = 2 * rows, w = columns * kSamples, h = rows * kSamples;
    // Area average of the land cells whose centres fall in each sample; a
    // sample that is mostly sea is at sea level.
    level.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        level[size_t(y) * w + x] = SampleHeight(heights.data(), kSourceWidth, 0, 0, CellsOfSample(x, y, w, h));
    std::vector<std::vector<uint8_t>> blobs;
    result = EncodeInParallel(
        rows * columns,
        [&](int i, std::vector<uint8_t>* out) {
          const int r = i / columns, c = i % columns;
          std::vector<int16_t> tile(size_t(kStored) * kStored);
          for (int y = 0; y < kStored; y++) {
            const int gy = std::min(r * kSamples + y, h - 1);  // the last row repeats at the south pole
            for (int x = 0; x < kStored; x++) {
              const int gx = (c * kSamples + x) % w;  // wraps across 180 degrees
              tile[size_t(y) * kStored + x] = level[size_t(gy) * w + gx];
            }
          }
          return EncodeElevationTile(tile.data(), kStored, kStored, out);
        },
        &blobs);
    if (result != 0) Fail("cannot encode the elevation tiles of level %d", z);
    for (int i = 0; i < rows * columns && result == 0; i++)
      result = AddTile(db, z, i % columns, rows - 1 - i / columns, blobs[size_t(i)]);
  }
  return FinishTileDatabase(db, outputFile, result == 0) == 0 && result == 0 ? 0 : -1;
}
