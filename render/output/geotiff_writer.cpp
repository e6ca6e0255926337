// GeoTIFF output through GDAL: the whole map image or one piece without its
// margin, tiled and LZW-compressed, four bands (red, green, blue, alpha), with
// the georeference of RenderedExtent in WGS 84 or Mercator.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

int WriteTiff(const char* path, int width, int height, int margin) {
  const int outWidth = width - 2 * margin, outHeight = height - 2 * margin;
  if (!MapImage || !path || !*path || outWidth <= 0 || outHeight <= 0) return -1;
  OGRSpatialReference srs;
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  if (!driver) return -1;
  char** options = nullptr;
  options = CSLSetNameValue(options, "TILED", "YES");
  options = CSLSetNameValue(options, "COMPRESS", "LZW");
  // Written under a temporary name: only a finished file, synced to the disk,
  // takes the place of the old one.
  ReplacingFile out;
  if (!ReserveReplacingName(out, path)) {
    CSLDestroy(options);
    return -1;
  }
  CPLErrorReset();
  GDALDataset* dataset = driver->Create(out.temp.c_str(), outWidth, outHeight, 4, GDT_Byte, options);
  CSLDestroy(options);
  if (!dataset) return EndReplacingFile(out, false);
  const double* e = RenderedExtent;
  double transform[6] = {e[0], (e[2] - e[0]) / outWidth, 0.0, e[1], 0.0, (e[3] - e[1]) / outHeight};
  bool ok = dataset->SetGeoTransform(transform) == CE_None;
  if (MapStyle.projection == 1) {
    srs.SetProjCS("Mercator Projection");
    srs.SetMercator(0, 0, 1, 0, 0);
  }
  srs.SetWellKnownGeogCS("WGS84");
  char* wkt = nullptr;
  if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt) ok = dataset->SetProjection(wkt) == CE_None && ok;
  VSIFree(wkt);
  const size_t stride = size_t(width) * 4;
  const uint8_t* first = MapImage + size_t(margin) * stride + size_t(margin) * 4;
  for (int b = 1; b <= 4 && ok; ++b) {
    GDALRasterBand* band = dataset->GetRasterBand(b);
    ok = band->RasterIO(GF_Write, 0, 0, outWidth, outHeight, const_cast<uint8_t*>(first + (b - 1)),
                        outWidth, outHeight, GDT_Byte, 4, GSpacing(stride), nullptr) == CE_None;
  }
  // The fourth band is the map's transparency.
  if (ok) dataset->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
  GDALClose(dataset);
  // Errors while flushing at the close come only through the error state.
  if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) ok = false;
  return EndReplacingFile(out, ok);
}

}  // namespace

int WriteGeoTiff(const char* path, int width, int height) {
  return WriteTiff(path, width, height, 0);
}

int WriteGeoTiffCropped(const char* path, int width, int height) {
  return WriteTiff(path, width, height, PieceMarginPixels);
}

int SaveMapGeoTiff() {
  const std::string path = PathForOpen(ChosenFilePath);
  if (path.empty() || !MapImage) return -1;
  return WriteGeoTiff(path.c_str(), MapStyle.imageWidth, MapStyle.imageHeight);
}

int SaveMapGeoTiffCropped() {
  const std::string path = PathForOpen(ChosenFilePath);
  if (path.empty() || !MapImage) return -1;
  return WriteGeoTiffCropped(path.c_str(), MapStyle.imageWidth, MapStyle.imageHeight);
}
