// The background rasters of the folder bluemarble: for every raster set the
// map definitions name (stems bluemarble, classicsat, wintermap and rtumap
// with ten rasters, NaturalEarth2 and WorldReliefMap with two), in the
// geographic and the "_mercator" version, with the bounds the layers give.
// They are coloured from the land polygons: a plausible land/water picture
// with a palette per set and land tones by latitude, small and compressed.
#include <cmath>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_srs_api.h>

#include "databuilder.h"

namespace {
// Burns land shapes into two in-memory masks, one in degrees and one in Mercator metres, then
// paints GeoTIFFs by looking up the mask at the centre of each pixel. Water takes the set's ocean
// colour and land a tone chosen by latitude. The masks are made once and serve all sets. GDAL's
// drivers must be registered before anything else, because they are fetched by name. The first
// failure ends the run and leaves the files already written.
constexpr double MercatorHalf = 20037508.342789244;

// Colours are 0xRRGGBB, the order in which WriteRaster takes them apart.
struct RasterSet {
  const char* stem;
  bool tenLayers;
  uint32_t ocean, landWarm, landTemperate, landArid, landCold;
};
const RasterSet RasterSets[] = {
    {"bluemarble", true, 0x0B2A55, 0x2F5F2A, 0x4A6638, 0x9C8A5A, 0xE6ECF0},
    {"classicsat", true, 0x14304F, 0x3C5A2C, 0x556B3E, 0x8F7D55, 0xDCE3E8},
    {"NaturalEarth2", false, 0x8EB4C8, 0x9DBB7A, 0xB9C48E, 0xD8C9A0, 0xF0F2F2},
    {"WorldReliefMap", false, 0xA8C8E0, 0xCFD8B0, 0xE2DDBE, 0xEBD9B0, 0xF6F6F4},
    {"wintermap", true, 0x32506E, 0xD8DEE4, 0xEEF1F5, 0xE0E2E0, 0xFAFBFC},
    {"rtumap", true, 0x1C3B5C, 0x55703C, 0x6E7F48, 0xA08C5E, 0xE4E8EA},
};

// A land mask rasterised from a land shapefile over the whole world.
struct LandMask {
  int width = 0, height = 0;
  double west = 0, north = 0, cellX = 0, cellY = 0;
  std::vector<uint8_t> cells;
  // Takes x and y in the mask's own units, with row 0 in the north. Columns are clamped, so x =
  // 180 in the geographic mask gives 4096 and becomes 4095; rows beyond the poles count as water.
  // The floor before the cast matters: -0.5 must become row -1, not 0.
  bool LandAt(double x, double y) const {
    int c = static_cast<int>(std::floor((x - west) / cellX));
    int r = static_cast<int>(std::floor((north - y) / cellY));
    if (c < 0) c = 0;
    if (c >= width) c = width - 1;
    if (r < 0 || r >= height) return false;
    return cells[size_t(r) * width + c] != 0;
  }
};

// Reads the first layer. No reprojection is set up, so the shapes must already be in degrees or,
// for mercator, in metres.
int RasteriseLand(const std::string& shapefile, bool mercator, LandMask* mask) {
  GDALDatasetH vector = GDALOpenEx(shapefile.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!vector) {
    Fail("cannot open the land shapes %s", shapefile.c_str());
    return -1;
  }
  mask->width = 4096;
  // Keeps the cells square: 360 / 4096 equals 180 / 2048 degrees, and the Mercator world is as
  // high as it is wide.
  mask->height = mercator ? 4096 : 2048;
  double half = mercator ? MercatorHalf : 180.0;
  mask->west = -half;
  mask->north = mercator ? MercatorHalf : 90.0;
  mask->cellX = 2 * half / mask->width;
  mask->cellY = (mercator ? 2 * MercatorHalf : 180.0) / mask->height;
  mask->cells.assign(size_t(mask->width) * mask->height, 0);
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH raster = GDALCreate(mem, "", mask->width, mask->height, 1, GDT_Byte, nullptr);
  // The negative cell height puts row 0 at the north edge, as LandAt expects.
  double transform[6] = {mask->west, mask->cellX, 0, mask->north, 0, -mask->cellY};
  GDALSetGeoTransform(raster, transform);
  int band = 1;
  double burn = 1;
  OGRLayerH layer = GDALDatasetGetLayer(vector, 0);
  CPLErr err = GDALRasterizeLayers(raster, 1, &band, 1, reinterpret_cast<OGRLayerH*>(&layer), nullptr, nullptr,
                                   &burn, nullptr, nullptr, nullptr);
  // The cells are copied out here because the in-memory raster vanishes when closed.
  if (err == CE_None)
    err = GDALRasterIO(GDALGetRasterBand(raster, 1), GF_Read, 0, 0, mask->width, mask->height, mask->cells.data(),
                       mask->width, mask->height, GDT_Byte, 0, 0);
  GDALClose(raster);
  GDALClose(vector);
  if (err != CE_None) {
    Fail("cannot rasterise %s", shapefile.c_str());
    return -1;
  }
  return 0;
}

// Mixes the channels one by one, with t from 0 to 1; beyond that a channel could spill into its
// neighbour. Halfway between 0x2F5F2A and 0x9C8A5A, red is 101.5, rounded to 102, and the result
// is 0x667542.
uint32_t Blend(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    double v = ((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t;
    out |= static_cast<uint32_t>(std::lround(v)) << s;
  }
  return out;
}

// Land tone by latitude: warm and green at the equator, arid in the
// subtropics, temperate further out, snow towards the poles.
uint32_t LandColour(const RasterSet& set, double lat) {
  // Both hemispheres share the bands. The ramps meet the flat tones at their ends, so no edge
  // shows: latitude 16 gives t = 0.5, and 20 is fully arid.
  double a = std::fabs(lat);
  if (a < 12) return set.landWarm;
  if (a < 20) return Blend(set.landWarm, set.landArid, (a - 12) / 8);
  if (a < 32) return set.landArid;
  if (a < 42) return Blend(set.landArid, set.landTemperate, (a - 32) / 10);
  if (a < 58) return set.landTemperate;
  if (a < 70) return Blend(set.landTemperate, set.landCold, (a - 58) / 12);
  return set.landCold;
}

int WriteRaster(const std::string& path, const RasterSet& set, const RasterTile& tile, bool mercator,
                const LandMask& mask) {
  // Bounds run west, south, east, north, in the units of the chosen projection and of the mask
  // passed in.
  const double* b = mercator ? tile.merc : tile.geo;
  // A tile twice as wide as high becomes square in Mercator: 1024x512 turns into 1024x1024.
  int w = tile.width, h = mercator && tile.width == tile.height * 2 ? tile.width : tile.height;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  double dx = (b[2] - b[0]) / w, dy = (b[3] - b[1]) / h;
  for (int j = 0; j < h; j++) {
    double y = b[3] - (j + 0.5) * dy;
    // Inverse spherical Mercator, needed because the tones go by degrees. The top edge, 20037508
    // m, comes out at about 85.05. The mask lookup still uses y in metres.
    double lat = mercator ? std::atan(std::sinh(y / 6378137.0)) * 180 / M_PI : y;
    // Latitude is constant along a row, so one land tone serves the whole row.
    uint32_t land = LandColour(set, lat);
    for (int i = 0; i < w; i++) {
      double x = b[0] + (i + 0.5) * dx;
      uint32_t c = mask.LandAt(x, y) ? land : set.ocean;
      uint8_t* p = &rgb[(size_t(j) * w + i) * 3];
      // 0x0B2A55 becomes the bytes 11, 42, 85.
      p[0] = (c >> 16) & 255, p[1] = (c >> 8) & 255, p[2] = c & 255;
    }
  }
  const char* options[] = {"COMPRESS=DEFLATE", "TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), w, h, 3, GDT_Byte,
                               const_cast<char**>(options));
  if (!ds) {
    Fail("cannot create %s", path.c_str());
    return -1;
  }
  // The origin is the outer corner of the first pixel, which is why sampling above adds 0.5.
  double transform[6] = {b[0], dx, 0, b[3], 0, -dy};
  GDALSetGeoTransform(ds, transform);
  GDALSetProjection(ds, WktOf(mercator ? 3857 : 4326).c_str());
  // The buffer interleaves the channels: 3 bytes to the next pixel, 3 * w to the next row, 1 to
  // the next band.
  CPLErr err = GDALDatasetRasterIO(ds, GF_Write, 0, 0, w, h, rgb.data(), w, h, GDT_Byte, 3, nullptr, 3, 3 * w, 1);
  GDALClose(ds);
  if (err != CE_None) {
    Fail("cannot write %s", path.c_str());
    return -1;
  }
  return 0;
}
}  // namespace

int WriteBackgroundRasters(const std::string& worldFolder, const std::string& rasterFolder) {
  GDALAllRegister();
  if (MakeFolders(rasterFolder) != 0) return -1;
  LandMask geo, merc;
  if (RasteriseLand(worldFolder + "/world.shp", false, &geo) != 0 ||
      RasteriseLand(worldFolder + "/world_mercator.shp", true, &merc) != 0)
    return -1;
  for (const RasterSet& set : RasterSets) {
    // Takes the first entries of kRasterTiles, so the two tiles of the short sets must stay at its
    // head.
    int count = set.tenLayers ? 10 : 2;
    for (int t = 0; t < count; t++) {
      const RasterTile& tile = kRasterTiles[t];
      std::string name = std::string(tile.prefix) + set.stem + tile.suffix;
      if (WriteRaster(rasterFolder + "/" + name + ".tiff", set, tile, false, geo) != 0 ||
          WriteRaster(rasterFolder + "/" + name + "_mercator.tiff", set, tile, true, merc) != 0)
        return -1;
    }
  }
  return 0;
}
