// The world pictures of the folder bluemarble, made from NASA's Blue Marble
// true-colour picture (plate carree, whole earth): the satellite and ocean
// tile pyramids the compositor reads and the GeoTIFF rasters the map
// definitions name. The program offers several looks (classic, natural,
// winter ...); each is a colour treatment of the same picture, and the ocean
// pyramids keep only the sea, with the land filled by the mean sea colour so
// that bilinear sampling along coasts does not pull in land tones.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>

#include "databuilder.h"

namespace {
// Edge of a square tile in pixels. A level is at least two tiles wide, so this also sets the
// narrowest picture LoadWorldPicture accepts: 2 x 512 = 1024 pixels.
constexpr int kTile = 512;
constexpr double kMercatorHalf = 20037508.342789244;

// A colour treatment: out = mix(grey, in, saturation) x gain + lift, then
// mixed towards `tint` by `tintWeight`.
struct PictureLook {
  const char* file;      // database file in bluemarble/, or the stem of its GeoTIFFs
  const char* title;     // metadata name
  // A look with this flag gets no database when no ocean shapes are given, since there would be no
  // mask to tell land from sea.
  bool oceanOnly;        // land replaced by the mean sea colour
  // Lift is added in byte units after the gain. With gain 0.8 and lift 45, a grey of 100 becomes
  // 125 and black becomes 45.
  float saturation, gain, lift;
  // Packed as 0xRRGGBB; it has no effect while tintWeight is 0.
  uint32_t tint;
  float tintWeight;
};
// The order matters: kRasterSets refers to these entries by position, and entry 0 also supplies
// the tiles of the satellite file. Append new looks at the end, or adjust both.
constexpr PictureLook kLooks[] = {
    {"bluemarble", "Blue Marble", false, 1.0f, 1.0f, 0, 0, 0},
    {"classicsat", "Blue Marble, classic", false, 1.25f, 0.9f, 0, 0, 0},
    {"naturalearth2", "Blue Marble, natural", false, 0.8f, 0.8f, 45, 0, 0},
    {"worldreliefmap", "Blue Marble, world relief", false, 0.6f, 0.7f, 70, 0xEBD9B0, 0.2f},
    {"wintermap", "Blue Marble, winter", false, 0.3f, 0.8f, 60, 0xDDE6F0, 0.3f},
    {"rtumap", "Blue Marble, warm", false, 1.1f, 1.0f, 0, 0x806040, 0.1f},
    {"ocean", "Blue Marble ocean", true, 1.0f, 1.0f, 0, 0, 0},
    {"oceanlight", "Blue Marble ocean, light", true, 1.0f, 0.8f, 60, 0, 0},
    {"oceandark", "Blue Marble ocean, dark", true, 1.0f, 0.6f, 0, 0, 0},
    {"oceandark_winter", "Blue Marble ocean, dark winter", true, 0.4f, 0.6f, 0, 0x304050, 0.3f},
};
constexpr int kLookCount = int(sizeof kLooks / sizeof kLooks[0]);

// The GeoTIFF raster sets: stem in the map definitions and the look it takes.
struct RasterSet {
  const char* stem;
  // Index into kLooks. The raster sets are toned without an ocean mask, so an oceanOnly look named
  // here would keep its land.
  int look;
  // True takes the first ten entries of kRasterTiles, false just the first two, so the order of
  // that table decides which rasters a set has.
  bool tenLayers;
};
constexpr RasterSet kRasterSets[] = {
    {"bluemarble", 0, true},      {"classicsat", 1, true}, {"NaturalEarth2", 2, false},
    {"WorldReliefMap", 3, false}, {"wintermap", 4, true},  {"rtumap", 5, true},
};

// An RGB picture of the whole earth in memory as a GDAL dataset (EPSG:4326).
GDALDatasetH MemoryPicture(const std::vector<uint8_t>& rgb, int width, int height) {
  // The MEM dataset holds its own copy of the pixels, so the caller may drop the vector afterwards
  // but must close the dataset.
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 3, GDT_Byte, nullptr);
  if (!ds) return nullptr;
  // North-up transform with its origin at the outer corner 180 W, 90 N. The row step is negative
  // because rows run southwards.
  double transform[6] = {-180, 360.0 / width, 0, 90, 0, -180.0 / height};
  GDALSetGeoTransform(ds, transform);
  GDALSetProjection(ds, WktOf(4326).c_str());
  // The spacings 3, width x 3 and 1 describe interleaved RGB: next pixel, next row, next band. The
  // const_cast is needed because the call takes one buffer type for both directions; a write just
  // reads from it.
  if (GDALDatasetRasterIO(ds, GF_Write, 0, 0, width, height, const_cast<uint8_t*>(rgb.data()), width, height,
                          GDT_Byte, 3, nullptr, 3, size_t(width) * 3, 1) != CE_None) {
    GDALClose(ds);
    return nullptr;
  }
  return ds;
}

// The picture resampled (area average) to width x height.
int ResamplePicture(GDALDatasetH source, int width, int height, std::vector<uint8_t>* rgb) {
  rgb->assign(size_t(width) * height * 3, 0);
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  // RasterIO defaults to nearest neighbour, which would drop source pixels when shrinking and make
  // the coarse levels grainy.
  extra.eResampleAlg = GRIORA_Average;
  if (GDALDatasetRasterIOEx(source, GF_Read, 0, 0, GDALGetRasterXSize(source), GDALGetRasterYSize(source),
                            rgb->data(), width, height, GDT_Byte, 3, nullptr, 3, GSpacing(width) * 3, 1,
                            &extra) != CE_None) {
    Fail("cannot resample the world picture to %d x %d", width, height);
    return -1;
  }
  return 0;
}

}  // namespace

std::string WktOf(int epsg) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, epsg);
  OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
  char* wkt = nullptr;
  OSRExportToWkt(srs, &wkt);
  std::string out = wkt ? wkt : "";
  // The text belongs to GDAL's allocator, so it is copied into the string first and then released
  // with CPLFree. If there is no text, the caller gets an empty string.
  CPLFree(wkt);
  OSRDestroySpatialReference(srs);
  return out;
}

int RasteriseOceanMask(const std::string& oceanShapes, int width, int height, std::vector<uint8_t>* mask) {
  return RasteriseOceanWindow(oceanShapes, width, height, 0, 0, width, height, mask);
}

// Left, top, width and height are pixels of a grid of worldWidth x worldHeight cells over the
// whole earth, so a window lines up with the same part of a full mask. The result has one byte per
// pixel, row by row from the north: 1 for sea, 0 elsewhere.
int RasteriseOceanWindow(const std::string& oceanShapes, int worldWidth, int worldHeight, int left, int top, int width,
                         int height, std::vector<uint8_t>* mask) {
  mask->assign(size_t(width) * height, 0);
  GDALDatasetH vector = GDALOpenEx(oceanShapes.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!vector) {
    Fail("cannot open the ocean shapes %s", oceanShapes.c_str());
    return -1;
  }
  GDALDatasetH raster = GDALCreate(GDALGetDriverByName("MEM"), "", width, height, 1, GDT_Byte, nullptr);
  const double cellX = 360.0 / worldWidth, cellY = 180.0 / worldHeight;
  // On a 1024 x 512 world a cell is 0.3515625 degrees, so left 512 and top 256 put the window's
  // corner at longitude 0, latitude 0.
  double transform[6] = {-180 + left * cellX, cellX, 0, 90 - top * cellY, 0, -cellY};
  GDALSetGeoTransform(raster, transform);
  int band = 1;
  double burn = 1;
  OGRLayerH layer = GDALDatasetGetLayer(vector, 0);
  // A source without a layer counts as a failure here instead of returning early, so both datasets
  // are closed on the one path below.
  CPLErr err = layer ? GDALRasterizeLayers(raster, 1, &band, 1, &layer, nullptr, nullptr, &burn, nullptr, nullptr,
                                           nullptr)
                     : CE_Failure;
  if (err == CE_None)
    err = GDALRasterIO(GDALGetRasterBand(raster, 1), GF_Read, 0, 0, width, height, mask->data(), width, height,
                       GDT_Byte, 0, 0);
  GDALClose(raster);
  GDALClose(vector);
  if (err != CE_None) {
    Fail("cannot rasterise the ocean shapes %s", oceanShapes.c_str());
    return -1;
  }
  return 0;
}

namespace {

// Clamps before narrowing, as a bare cast would wrap: 300 gives 255 and -3 gives 0. The bounds are
// long to match the result of lround, since std::clamp needs one type.
uint8_t ClampByte(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Both pictures are interleaved RGB, and the mask, if given, must have one byte per pixel of the
// same size, because its index p addresses the bytes from p x 3.
void ApplyLook(const PictureLook& look, const std::vector<uint8_t>& in, const std::vector<uint8_t>* ocean,
               std::vector<uint8_t>* out) {
  out->resize(in.size());
  const float tint[3] = {float((look.tint >> 16) & 255), float((look.tint >> 8) & 255), float(look.tint & 255)};
  for (size_t i = 0; i < in.size(); i += 3) {
    const float grey = 0.299f * in[i] + 0.587f * in[i + 1] + 0.114f * in[i + 2];
    for (int k = 0; k < 3; k++) {
      // With saturation 1.25 and gain 0.9, the pixel (100, 150, 200) has grey 140.75. Its red
      // becomes (140.75 - 40.75 x 1.25) x 0.9 = 80.8, stored as 81, and its blue 193. A neutral
      // grey pixel is not changed by the saturation.
      float v = (grey + (in[i + k] - grey) * look.saturation) * look.gain + look.lift;
      v = v + (tint[k] - v) * look.tintWeight;
      (*out)[i + k] = ClampByte(v);
    }
  }
  if (!look.oceanOnly || !ocean) return;
  // Land takes the mean colour of the sea.
  double sum[3] = {0, 0, 0};
  size_t n = 0;
  for (size_t p = 0; p < ocean->size(); p++)
    if ((*ocean)[p]) {
      // Summed from the toned output, not the input, so the fill already has the look's colours
      // and must not be toned again.
      for (int k = 0; k < 3; k++) sum[k] += (*out)[p * 3 + k];
      n++;
    }
  // Without a sea pixel there is no mean to divide out, and the picture stays as toned.
  if (n == 0) return;
  uint8_t mean[3];
  for (int k = 0; k < 3; k++) mean[k] = uint8_t(sum[k] / double(n) + 0.5);
  for (size_t p = 0; p < ocean->size(); p++)
    if (!(*ocean)[p]) std::memcpy(&(*out)[p * 3], mean, 3);
}

int WriteRaster(const std::string& path, GDALDatasetH source, const RasterTile& tile, bool mercator) {
  const double* b = mercator ? tile.merc : tile.geo;
  // A 2:1 tile becomes square in Mercator, for example 2048 x 1024 turns into 2048 x 2048; other
  // shapes keep their size.
  const int w = tile.width, h = mercator && tile.width == tile.height * 2 ? tile.width : tile.height;
  // Horizontal differencing: photographic rows compress a quarter better.
  const char* options[] = {"COMPRESS=DEFLATE", "PREDICTOR=2", "TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), w, h, 3, GDT_Byte,
                               const_cast<char**>(options));
  if (!ds) {
    Fail("cannot create %s", path.c_str());
    return -1;
  }
  // The bounds are ordered west, south, east, north, in degrees or metres to match the target
  // projection. The origin is therefore b[0], b[3].
  double transform[6] = {b[0], (b[2] - b[0]) / w, 0, b[3], 0, -(b[3] - b[1]) / h};
  GDALSetGeoTransform(ds, transform);
  const std::string target = WktOf(mercator ? 3857 : 4326), geographic = WktOf(4326);
  GDALSetProjection(ds, target.c_str());
  // The 0.125 lets the warper approximate the projection to within an eighth of a pixel, which is
  // much faster than transforming each pixel exactly.
  CPLErr err = GDALReprojectImage(source, geographic.c_str(), ds, target.c_str(), GRA_Bilinear, 0, 0.125, nullptr,
                                  nullptr, nullptr);
  // Closing flushes the file and releases it, so it has to come before the removal of a failed
  // raster.
  GDALClose(ds);
  if (err != CE_None) {
    Fail("cannot write %s", path.c_str());
    std::remove(path.c_str());
    return -1;
  }
  return 0;
}
}  // namespace

int LoadWorldPicture(const std::string& path, WorldPicture* picture) {
  GDALAllRegister();
  GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
  if (!ds) {
    Fail("cannot read the world picture %s", path.c_str());
    return -1;
  }
  const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
  // The 2:1 shape stands in for a check of the georeferencing, which is not read. The minimum
  // width makes sure that LargestPictureZoom finds at least level 0.
  if (GDALGetRasterCount(ds) < 3 || w != 2 * h || w < 2 * kTile) {
    GDALClose(ds);
    Fail("%s is not a plate carree colour picture of the whole earth (needs 3 bands, width twice the height)",
         path.c_str());
    return -1;
  }
  picture->width = w;
  picture->height = h;
  picture->rgb.assign(size_t(w) * h * 3, 0);
  // Naming the bands leaves out a fourth one, such as alpha.
  int bands[3] = {1, 2, 3};
  CPLErr err = GDALDatasetRasterIO(ds, GF_Read, 0, 0, w, h, picture->rgb.data(), w, h, GDT_Byte, 3, bands, 3,
                                   size_t(w) * 3, 1);
  GDALClose(ds);
  if (err != CE_None) {
    Fail("cannot decode the world picture %s", path.c_str());
    return -1;
  }
  return 0;
}

int LargestPictureZoom(int sourceWidth, int tileSize) {
  // The finest level whose world is not wider than the source: finer levels
  // would only hold interpolated pixels.
  int z = 0;
  while ((2 << (z + 1)) * tileSize <= sourceWidth) z++;
  // The loop never tests level 0 itself, so this does. With 512-pixel tiles a width of 21600 gives
  // 4 (16384 fits, 32768 does not), and a width of 1000 gives -1.
  return (2 << z) * tileSize <= sourceWidth ? z : -1;
}

int WriteWorldPictureDatabases(const WorldPicture& picture, const std::string& oceanShapes,
                               const std::string& rasterFolder, const std::string& satelliteFile) {
  GDALAllRegister();
  const int maxZoom = LargestPictureZoom(picture.width, kTile);
  if (maxZoom < 0) {
    Fail("the world picture is narrower than one %d-pixel tile level", 2 * kTile);
    return -1;
  }
  GDALDatasetH source = MemoryPicture(picture.rgb, picture.width, picture.height);
  if (!source) {
    Fail("out of memory for the world picture");
    return -1;
  }
  const bool withOcean = !oceanShapes.empty();
  // Holds the databases in the order of kLooks without the skipped looks, followed by the
  // satellite file if there is one. Positions here can therefore differ from look numbers.
  std::vector<std::pair<std::string, sqlite3*>> databases;
  auto metadata = [&](const char* title) {
    return std::vector<std::pair<std::string, std::string>>{
        {"name", title},
        {"type", "baselayer"},
        {"version", "1"},
        {"format", "jxl"},
        {"bounds", "-180,-90,180,90"},
        {"minzoom", "0"},
        {"maxzoom", std::to_string(maxZoom)},
        {"tile_size", std::to_string(kTile)},
        {"projection", "plate carree (EPSG:4326), 2^(z+1) x 2^z tiles, TMS rows"},
        {"description", "NASA Blue Marble true-colour picture of the earth"},
        {"attribution", "NASA Blue Marble (public domain)"}};
  };
  int result = 0;
  for (int l = 0; l < kLookCount && result == 0; l++) {
    if (kLooks[l].oceanOnly && !withOcean) continue;
    std::string path = rasterFolder + "/" + kLooks[l].file + "_wgs84.mbtiles";
    sqlite3* db = CreateTileDatabase(path, metadata(kLooks[l].title));
    if (!db) result = -1;
    else databases.push_back({path, db});
  }
  int satelliteIndex = -1;
  if (result == 0 && !satelliteFile.empty()) {
    sqlite3* db = CreateTileDatabase(satelliteFile, metadata("Blue Marble (satellite folder)"));
    if (!db) result = -1;
    else {
      satelliteIndex = int(databases.size());
      databases.push_back({satelliteFile, db});
    }
  }

  std::vector<uint8_t> world, ocean, toned;
  for (int z = 0; z <= maxZoom && result == 0; z++) {
    const int rows = 1 << z, columns = 2 * rows, w = columns * kTile, h = rows * kTile;
    // Each level is averaged from the full picture rather than from the level before, so rounding
    // does not build up.
    result = ResamplePicture(source, w, h, &world);
    if (result == 0 && withOcean) result = RasteriseOceanMask(oceanShapes, w, h, &ocean);
    // Position in `databases` of the current look. The skip below must match the one in the
    // creation loop, or tiles would land in another look's database.
    size_t d = 0;
    for (int l = 0; l < kLookCount && result == 0; l++) {
      if (kLooks[l].oceanOnly && !withOcean) continue;
      ApplyLook(kLooks[l], world, withOcean ? &ocean : nullptr, &toned);
      std::vector<std::vector<uint8_t>> blobs;
      // The workers just read `toned` and fill their own output. The tiles are added afterwards in
      // a plain loop, so SQLite is used from this one thread.
      result = EncodeInParallel(
          rows * columns,
          [&](int i, std::vector<uint8_t>* out) {
            const int r = i / columns, c = i % columns;
            std::vector<uint8_t> tile(size_t(kTile) * kTile * 3);
            for (int y = 0; y < kTile; y++)
              std::memcpy(&tile[size_t(y) * kTile * 3], &toned[(size_t(r * kTile + y) * w + size_t(c) * kTile) * 3],
                          size_t(kTile) * 3);
            return EncodeColourTile(tile.data(), kTile, kTile, 1.5f, out);
          },
          &blobs);
      if (result != 0) Fail("cannot encode the %s tiles of level %d", kLooks[l].file, z);
      for (int i = 0; i < rows * columns && result == 0; i++) {
        const int r = i / columns, c = i % columns;
        // Rows are cut from the north, but TMS counts them from the south: at level 2, with 4
        // rows, r = 0 is stored as row 3.
        result = AddTile(databases[d].second, z, c, rows - 1 - r, blobs[size_t(i)]);
        // The satellite file takes the blobs already encoded for look 0, which saves a second
        // encoding.
        if (result == 0 && l == 0 && satelliteIndex >= 0)
          result = AddTile(databases[size_t(satelliteIndex)].second, z, c, rows - 1 - r, blobs[size_t(i)]);
      }
      d++;
    }
  }
  // Runs after a failure too, so that no database is left unfinished. The flag is read afresh each
  // time: once one fails to finish, the later ones are told that the run failed.
  for (auto& [path, db] : databases)
    if (FinishTileDatabase(db, path, result == 0) != 0) result = -1;

  // The GeoTIFF rasters of the map definitions, each set in its look; the
  // sets are independent and written side by side.
  if (result == 0)
    result = RunInParallel(int(sizeof kRasterSets / sizeof kRasterSets[0]), [&](int s) {
      const RasterSet& set = kRasterSets[s];
      std::vector<uint8_t> looked;
      // Works at full source size, and the dataset below copies the result. Each set being
      // processed thus holds two more pictures in memory, about 1.4 GB for a source of 21600 x
      // 10800.
      ApplyLook(kLooks[set.look], picture.rgb, nullptr, &looked);
      GDALDatasetH ds = MemoryPicture(looked, picture.width, picture.height);
      if (!ds) {
        Fail("out of memory for the world picture");
        return -1;
      }
      int written = 0;
      const int count = set.tenLayers ? 10 : 2;
      for (int t = 0; t < count && written == 0; t++) {
        const RasterTile& tile = kRasterTiles[t];
        const std::string name = rasterFolder + "/" + tile.prefix + set.stem + tile.suffix;
        written = WriteRaster(name + ".tiff", ds, tile, false);
        if (written == 0) written = WriteRaster(name + "_mercator.tiff", ds, tile, true);
      }
      GDALClose(ds);
      return written;
    });
  GDALClose(source);
  return result;
}
