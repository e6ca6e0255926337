// Relief computed from the elevation pyramid: height tint through the
// style's colour stops, or a hillshade merged into the layer with
// noise-driven detail shading when the map is far more detailed than the
// elevation data.
#include <FreeImage.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "render/look/background_tiles.h"
#include "render/pipeline/layer_buffers.h"
#include "render/render.h"
#include "render/pipeline/row_loop.h"

namespace {

constexpr int kSamples = 256;      // used samples per tile edge
constexpr int kStoredSamples = 257;  // stored, the last row and column unused
constexpr int kNoData = -9999;
uint16_t ElevationScratch[kStoredSamples * kStoredSamples];

bool IsJxl(const uint8_t* blob, size_t size) {
  return (size >= 2 && blob[0] == 0xff && blob[1] == 0x0a) ||
         (size >= 12 && std::memcmp(blob + 4, "JXL ", 4) == 0);
}

// 16-bit grey PNG or TIFF tiles of other tools.
bool DecodeRasterElevation(const uint8_t* blob, size_t size) {
  FIMEMORY* mem = FreeImage_OpenMemory(const_cast<uint8_t*>(blob), DWORD(size));
  if (!mem) return false;
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
  FIBITMAP* bmp = fif == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(fif, mem, 0);
  FreeImage_CloseMemory(mem);
  if (!bmp) return false;
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bmp);
  const bool ok = (type == FIT_UINT16 || type == FIT_INT16) &&
                  FreeImage_GetWidth(bmp) == kStoredSamples &&
                  FreeImage_GetHeight(bmp) == kStoredSamples;
  if (ok)
    for (int y = 0; y < kStoredSamples; ++y)
      std::memcpy(ElevationScratch + y * kStoredSamples,
                  FreeImage_GetScanLine(bmp, kStoredSamples - 1 - y), kStoredSamples * 2);
  FreeImage_Unload(bmp);
  return ok;
}

}  // namespace

bool DecodeElevationTile(const uint8_t* blob, size_t size) {
  bool ok = false;
  if (!IsJxl(blob, size)) {
    ok = DecodeRasterElevation(blob, size);
  } else {
    float* samples = nullptr;
    uint64_t w = 0, h = 0;
    JxlBasicInfo info{};
    if (DecodeJxlBlob(blob, size, &samples, &w, &h, &info) && w == kStoredSamples &&
        h == kStoredSamples && info.num_color_channels == 1 && info.num_extra_channels == 0 &&
        info.bits_per_sample >= 9 && info.bits_per_sample <= 16)
      ok = ConvertJxlSamples(samples, info, ElevationScratch) == 0;
    std::free(samples);
  }
  if (!ok) std::memset(ElevationScratch, 0, sizeof ElevationScratch);
  return ok;
}

namespace {

void StopBytes(uint32_t color, uint8_t bgr[3]) {
  bgr[0] = uint8_t(color);
  bgr[1] = uint8_t(color >> 8);
  bgr[2] = uint8_t(color >> 16);
}

}  // namespace

// Colour of height h from the stops, bytes blue, green, red.
void ReliefTintColour(const ReliefColorStop* stops, int h, uint8_t bgr[3]) {
  int k = 0;
  for (; k < 16 && stops[k].heightMetres != kReliefStopEnd; ++k) {
    if (k + 1 < 16 && stops[k + 1].heightMetres != kReliefStopEnd &&
        stops[k].heightMetres <= h && h < stops[k + 1].heightMetres)
      break;
  }
  if (k >= 16) k = 15;  // a table without end mark: its last entry
  const bool bracket = stops[k].heightMetres != kReliefStopEnd && k + 1 < 16 &&
                       stops[k].heightMetres <= h && h < stops[k + 1].heightMetres;
  if (!bracket && (k == 15 || stops[k + 1].heightMetres == kReliefStopEnd)) {
    if (h == kNoData) {
      bgr[0] = 255;
      bgr[1] = 0;
      bgr[2] = 0;
    } else {
      StopBytes(stops[k].color, bgr);
    }
    return;
  }
  uint8_t a[3], b[3];
  StopBytes(stops[k].color, a);
  StopBytes(stops[k + 1].color, b);
  const int d = h - stops[k].heightMetres;
  const int span = stops[k + 1].heightMetres - stops[k].heightMetres;
  if (d <= 0 || span <= 0) {
    std::memcpy(bgr, a, 3);
    return;
  }
  for (int c = 0; c < 3; ++c) bgr[c] = uint8_t((b[c] * d + a[c] * (span - d)) / span);
}

// Hillshade angle of one gradient; `eastFlat` is the angle used for a slope
// straight along x with no y component, which differs between the two passes.
template <class T>
static T ShadeTheta(T gx, T gy, T a, T eastFlat) {
  const T pi = T(M_PI);
  if (gx > 0) {
    if (gy > 0) return a + 3 * pi / 2;
    if (gy < 0) return 3 * pi / 2 - a;
    return eastFlat;
  }
  if (gx < 0) {
    if (gy < 0) return a + T(0.39269908169872414);
    if (gy > 0) return T(0.39269908169872414) - a;
    return a;
  }
  return gy < 0 ? pi : 0;
}

void TintElevationMosaic(const float* elevation, uint8_t* tint, int mw, int mh) {
  const ReliefColorStop* stops = MapStyle.reliefColorStops;
#if TV_EDITION == 2
#pragma omp parallel for schedule(static)
#endif
  for (int i = 0; i < mw; ++i)
    for (int j = 0; j < mh; ++j) {
      const size_t at = size_t(j) * mw + i;
      ReliefTintColour(stops, int16_t(int(elevation[at])), tint + at * 3);
    }
}

void ShadeElevationMosaic(const float* z, uint8_t* shade, int mw, int mh) {
  const int intensity = MapStyle.reliefIntensity;
#if TV_EDITION == 2
#pragma omp parallel for schedule(static)
#endif
  for (int i = 0; i < mw; ++i)
    for (int j = 0; j < mh; ++j) {
      const double gx = (double(z[size_t(j) * mw + std::min(i + 1, mw - 1)]) -
                         z[size_t(j) * mw + std::max(i - 1, 0)]) / 90;
      const double gy = (double(z[size_t(std::min(j + 1, mh - 1)) * mw + i]) -
                         z[size_t(std::max(j - 1, 0)) * mw + i]) / 90;
      const double s = std::sqrt(gx * gx + gy * gy);
      const double a = s == 0 ? 0 : std::acos(gx / s);
      const double theta = ShadeTheta(gx, gy, a, 0.0);
      const double c = std::cos(theta - 6.126105674500097) * std::cos(M_PI / 2 - std::atan(s)) *
                           std::cos(0.5277875658030853) +
                       std::sin(M_PI / 2 - std::atan(s)) * std::sin(0.5277875658030853);
      const int t = int(255 * c);
      shade[size_t(j) * mw + i] = uint8_t(std::clamp(128 - (128 - t) * intensity / 50, 0, 255));
    }
}

namespace {

// The roughness of the relief around each sample, which sets how strongly
// the noise marks the detail there: the square root of the height range of
// its four neighbours. Kept for the samples the map reads, so that the noise
// step can interpolate it.
struct SampleAmplitudes {
  std::vector<float> values;
  int firstRow = 0, firstColumn = 0, rows = 0, columns = 0;
  // The amplitudes of mosaic row l, from column firstColumn on.
  const float* Row(int l) const { return values.data() + size_t(l - firstRow) * size_t(columns); }
};

// The mosaic samples from which map positions `first` to `last` (mosaic
// units) interpolate, clamped to the mosaic's `count` samples.
void InterpolatedSpan(double first, double last, int count, int* low, int* high) {
  *low = std::clamp(int(std::floor(std::min(first, last) - 0.5)), 0, count - 1);
  *high = std::clamp(int(std::floor(std::max(first, last) - 0.5)) + 1, 0, count - 1);
}

// False without memory.
bool MeasureSampleAmplitudes(const float* mosaic, int mw, int mh, int rowLow, int rowHigh,
                             int columnLow, int columnHigh, SampleAmplitudes& out) {
  out.firstRow = rowLow;
  out.firstColumn = columnLow;
  out.rows = rowHigh - rowLow + 1;
  out.columns = columnHigh - columnLow + 1;
  try {
    out.values.resize(size_t(out.rows) * size_t(out.columns));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int l = rowLow; l <= rowHigh; ++l)
    for (int m = columnLow; m <= columnHigh; ++m) {
      const float up = mosaic[size_t(std::max(l - 1, 0)) * mw + m];
      const float down = mosaic[size_t(std::min(l + 1, mh - 1)) * mw + m];
      const float left = mosaic[size_t(l) * mw + std::max(m - 1, 0)];
      const float right = mosaic[size_t(l) * mw + std::min(m + 1, mw - 1)];
      const float hi = std::max(std::max(up, down), std::max(left, right));
      const float lo = std::min(std::min(up, down), std::min(left, right));
      out.values[size_t(l - rowLow) * size_t(out.columns) + size_t(m - columnLow)] =
          std::sqrt(hi - lo);
    }
  return true;
}

struct ApplyAddPerlinNoise {
  const SampleAmplitudes* amplitudes;
  float* detail;
  double startX, startY, scaleX, scaleY;
  int tileColumns, tileRows, width;
  void operator()(int begin, int end) const {
    const int mw = tileColumns * kSamples, mh = tileRows * kSamples;
    const SampleAmplitudes& a = *amplitudes;
    for (int i = begin; i < end; ++i) {
      // The amplitude is interpolated between the centres of the samples
      // (bilinear): taken from the nearest sample it would step at every
      // cell edge, and where a map is many times more detailed than the
      // data the shading drew those steps as a grid of straight lines.
      const double y = i * scaleY + startY - 0.5;
      const int l = int(std::floor(y));
      const float fy = float(y - l);
      const float* above = a.Row(std::clamp(l, 0, mh - 1));
      const float* below = a.Row(std::clamp(l + 1, 0, mh - 1));
      for (int j = 0; j < width; ++j) {
        const double x = j * scaleX + startX - 0.5;
        const int m = int(std::floor(x));
        const float fx = float(x - m);
        const int m0 = std::clamp(m, 0, mw - 1) - a.firstColumn;
        const int m1 = std::clamp(m + 1, 0, mw - 1) - a.firstColumn;
        const float top = above[m0] + (above[m1] - above[m0]) * fx;
        const float bottom = below[m0] + (below[m1] - below[m0]) * fx;
        const float amplitude = top + (bottom - top) * fy;
        detail[size_t(i) * width + j] +=
            (amplitude * 4 + 3) *
            PerlinNoiseTable[(i & 1023) * kPerlinNoiseSize + (j & 1023)];
      }
    }
  }
};

// Lanczos-2 weights of the four samples around a mosaic position: samples
// floor(pos) - 1 to floor(pos) + 2, normalised to sum 1. Smooth enough that
// the hillshade of the detail has no edges at the samples' cells.
void Lanczos2Weights(double pos, int* first, float weights[4]) {
  const double base = std::floor(pos);
  *first = int(base) - 1;
  double sum = 0, w[4];
  for (int k = 0; k < 4; ++k) {
    w[k] = LanczosTwo(pos - (base - 1 + k));
    sum += w[k];
  }
  for (int k = 0; k < 4; ++k) weights[k] = float(w[k] / sum);
}

// The detail heights: the elevation mosaic sampled at the same positions the
// hillshade's scaling reads for each map pixel (so both lie on one grid, in
// either projection), through the Lanczos-2 kernel. Near the map's edges the
// kernel reads the mosaic's samples beyond the window, which the covering
// tiles hold, instead of repeating the edge.
struct ApplyDetailSample {
  const float* mosaic;
  int mosaicWidth, mosaicHeight, width;
  const double* rowPositions;  // mosaic row of each map row
  const int* columnFirst;      // first of the four mosaic columns of each map column
  const float* columnWeights;  // their four weights
  int columnLow, columnHigh;   // the mosaic columns any map column reads
  float* detail;
  void operator()(int begin, int end) const {
    std::vector<float> blended(size_t(columnHigh - columnLow + 1));
    for (int i = begin; i < end; ++i) {
      int first = 0;
      float wy[4];
      Lanczos2Weights(rowPositions[i], &first, wy);
      const float* rows[4];
      for (int k = 0; k < 4; ++k)
        rows[k] = mosaic + size_t(std::clamp(first + k, 0, mosaicHeight - 1)) * mosaicWidth;
      for (int x = columnLow; x <= columnHigh; ++x)
        blended[size_t(x - columnLow)] =
            wy[0] * rows[0][x] + wy[1] * rows[1][x] + wy[2] * rows[2][x] + wy[3] * rows[3][x];
      float* out = detail + size_t(i) * width;
      for (int j = 0; j < width; ++j) {
        const float* w = columnWeights + size_t(j) * 4;
        float v = 0;
        for (int k = 0; k < 4; ++k)
          v += w[k] * blended[size_t(std::clamp(columnFirst[j] + k, 0, mosaicWidth - 1) - columnLow)];
        out[j] = v;
      }
    }
  }
};

// Fills `detail` (width x height) from the mosaic: 1, 0 when no mosaic
// column lies under the map, -1 without memory.
int SampleDetailHeights(const float* mosaic, int mw, int mh, const MosaicWindow& m, float* detail,
                         int width, int height, int projection, double west, double east) {
  std::vector<double> rowPositions;
  std::vector<int> columnFirst;
  std::vector<float> columnWeights;
  try {
    rowPositions.resize(size_t(height));
    columnFirst.resize(size_t(width));
    columnWeights.resize(size_t(width) * 4);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The positions of the hillshade's scaling (ApplyScaleImage and its
  // Mercator form).
  if (projection == 1) {
    const BackgroundGrid& g = BackgroundTileGrid;
    const double worldSize = std::trunc(width * 360.0 / std::fabs(east - west));
    const double ys = worldSize - LatitudeToMercatorPixel(worldSize, g.polarSouth - 90);
    for (int i = 0; i < height; ++i)
      rowPositions[size_t(height - 1 - i)] =
          MercatorMosaicRow(worldSize, ys, i, g.polarNorth, g.polarSouth, m.spanY, m.startY);
  } else {
    for (int i = 0; i < height; ++i) rowPositions[size_t(i)] = m.spanY / height * i + m.startY;
  }
  const double stepX = m.spanX / width;
  int low = mw - 1, high = 0;
  double sx = m.startX;
  for (int j = 0; j < width; ++j, sx += stepX) {
    Lanczos2Weights(sx, &columnFirst[size_t(j)], &columnWeights[size_t(j) * 4]);
    low = std::min(low, std::clamp(columnFirst[size_t(j)], 0, mw - 1));
    high = std::max(high, std::clamp(columnFirst[size_t(j)] + 3, 0, mw - 1));
  }
  if (low > high) return 0;
  RunRows(ApplyDetailSample{mosaic, mw, mh, width, rowPositions.data(), columnFirst.data(),
                            columnWeights.data(), low, high, detail},
          height);
  return 1;
}

struct ApplyDetailShade {
  const float* d;
  uint8_t* dst;
  int width, height, intensity;
  float qx, qy;
  WorldColumns world;  // the columns shaded: nothing beyond 180 degrees
  void operator()(int begin, int end) const {
    const float pi = float(M_PI);
    for (int i = begin; i < end; ++i)
      for (int j = world.first; j < world.end; ++j) {
        // At the map's edges the one-sided difference spans one pixel
        // where the central one spans two.
        const int jl = std::max(j - 1, 0), jr = std::min(j + 1, width - 1);
        const int iu = std::max(i - 1, 0), id = std::min(i + 1, height - 1);
        const float gx = (d[size_t(i) * width + jr] - d[size_t(i) * width + jl]) * 2.0f /
                         float(std::max(jr - jl, 1)) / qx;
        const float gy = (d[size_t(id) * width + j] - d[size_t(iu) * width + j]) * 2.0f /
                         float(std::max(id - iu, 1)) / qy;
        const float s = std::sqrt(gx * gx + gy * gy);
        const float a = s == 0 ? 0.0f : std::acos(gx / s);
        const float theta = ShadeTheta(gx, gy, a, 3 * pi / 2);
        const float c = std::cos(theta - 6.126106f) * std::cos(pi / 2 - std::atan(s)) *
                            std::cos(0.52778757f) +
                        std::sin(pi / 2 - std::atan(s)) * std::sin(0.52778757f);
        const int v = (int(255 * c) - 128) * intensity / 100;
        if (v == 0) continue;
        uint8_t* p = dst + (size_t(i) * width + j) * 4;
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(p[k] + v, 0, 255));
      }
  }
};

}  // namespace

int BuildReliefBackground(sqlite3* db, double west, double north, double east, double south,
                          uint8_t* image, int width, int height, int mode) {
  if (!db || !image || width <= 0 || height <= 0 || !(east != west) || (mode != 1 && mode != 2))
    return 0;
  int zoom = BackgroundZoomLevel(ScaleDenominator, kSamples);
  if (zoom > 10) zoom = 10;
  // As for the satellite pictures: a pyramid that stops short of level 10
  // serves finer scales from its finest level.
  const int stored = LargestStoredZoom(db);
  if (stored >= 0 && zoom > stored) zoom = stored;
  if (SetUpBackgroundGrid(zoom, west, north, east, south) != 0) return 0;
  const BackgroundGrid& g = BackgroundTileGrid;
  const int tileColumns = g.column1 - g.column0, tileRows = g.row1 - g.row0;
  if (double(tileColumns) * tileRows * kSamples * kSamples * 7 > 4.0e9) return 0;
  const int mw = tileColumns * kSamples, mh = tileRows * kSamples;
  const size_t samples = size_t(mw) * size_t(mh);
  float* detail = static_cast<float*>(
      AllocateRasterLayerMemory(size_t(width) * size_t(height) * sizeof(float)));
  float* elevation = static_cast<float*>(AllocateRasterLayerMemory(samples * sizeof(float)));
  uint8_t* colour = static_cast<uint8_t*>(AllocateRasterLayerMemory(samples * 3));
  if (!detail || !elevation || !colour) {
    std::free(detail);
    std::free(elevation);
    std::free(colour);
    return -1;
  }

  bool anyTile = false;
  for (int r = g.row0; r < g.row1; ++r)
    for (int c = g.column0; c < g.column1; ++c) {
      int column = 0, row = 0;
      BackgroundTileAddress(c, r, &column, &row);
      uint8_t* blob = nullptr;
      size_t size = 0;
      bool ok = false;
      const int fetched = FetchTileBlob(db, zoom, column, row, &blob, &size);
      if (fetched == kTileBlobNoMemory) {
        std::free(detail);
        std::free(elevation);
        std::free(colour);
        return -1;
      }
      if (fetched == 0)
        ok = DecodeElevationTile(blob, size);
      else
        std::memset(ElevationScratch, 0, sizeof ElevationScratch);
      std::free(blob);
      anyTile = anyTile || ok;
      float* square = elevation + size_t(r - g.row0) * kSamples * mw + size_t(c - g.column0) * kSamples;
#if TV_EDITION == 2
#pragma omp parallel for schedule(static)
#endif
      for (int y = 0; y < kSamples; ++y)
        for (int x = 0; x < kSamples; ++x)
          square[size_t(y) * mw + x] = float(int16_t(ElevationScratch[y * kStoredSamples + x]));
    }

  // Without any elevation tile neither mode has anything to show: the tint
  // would be one flat colour over the whole map, so no layer is given.
  int result = 0;
  if (anyTile) {
    const MosaicWindow m = BackgroundMosaicWindow(kSamples);
    if (mode == 2) {
      TintElevationMosaic(elevation, colour, mw, mh);
      RunBackgroundScale(colour, mw, mh, 3, m, image, width, height, MapStyle.projection, west,
                         east);
    } else {
      ShadeElevationMosaic(elevation, colour, mw, mh);
      RunBackgroundScale(colour, mw, mh, 1, m, image, width, height, MapStyle.projection, west,
                         east);
      if (m.spanX / width < 0.5 && m.spanY / height < 0.5 && MapStyle.reliefIntensity != 0) {
        const double scaleX = m.spanX / width, scaleY = m.spanY / height;
        int rowLow = 0, rowHigh = 0, columnLow = 0, columnHigh = 0;
        InterpolatedSpan(m.startY, (height - 1) * scaleY + m.startY, mh, &rowLow, &rowHigh);
        InterpolatedSpan(m.startX, (width - 1) * scaleX + m.startX, mw, &columnLow, &columnHigh);
        SampleAmplitudes amplitudes;
        int sampled = SampleDetailHeights(elevation, mw, mh, m, detail, width, height,
                                          MapStyle.projection, west, east);
        if (sampled > 0 && !MeasureSampleAmplitudes(elevation, mw, mh, rowLow, rowHigh, columnLow,
                                                    columnHigh, amplitudes))
          sampled = -1;
        // Without the detail the relief would pass for whole.
        if (sampled < 0) result = -1;
        if (sampled > 0) {
          RunRows(ApplyAddPerlinNoise{&amplitudes, detail, m.startX, m.startY, scaleX, scaleY,
                                      tileColumns, tileRows, width},
                  height);
          const float px = float((east - west) / width), py = float((north - south) / height);
          const float qx = float(1.0 / (360.0 * double(px)));
          const float qy = float(1.0 / (360.0 * double(py)));
          RunRows(ApplyDetailShade{detail, image, width, height, MapStyle.reliefIntensity, qx, qy,
                                   ColumnsInsideTheWorld(width, west, east)},
                  height);
        }
      }
    }
    if (result == 0) result = 1;
  }
  std::free(detail);
  std::free(elevation);
  std::free(colour);
  return result;
}
