// The geometry of a big-map export: which tile sizes fit a piece, where the
// grid of pieces starts on the tile grid of the zoom level, how many pieces it
// has, and the area of each piece with its margin of one tile. The export
// driver renders exactly these pieces; tests check the numbers directly.
#include <cmath>

#include "core/core.h"
#include "render/render.h"

namespace {

// A tile count that is a whole number in exact arithmetic may come out a
// hair off; it must neither add nor lose a tile.
double SnapTiles(double x) {
  const double r = std::nearbyint(x);
  return std::fabs(x - r) < 1e-6 ? r : x;
}

// x raised to the next multiple of k, at least k.
long long RoundUpToMultiple(long long x, int k) {
  if (x < 1) x = 1;
  return (x + k - 1) - ((x + k - 1) % k);
}

}  // namespace

int ExportPieceSizeOfIndex(int index) {
  switch (index) {
    case 0: return 4096;
    case 2: return 12288;
    case 3: return 16384;
    default: return 8192;
  }
}

int ComputeExportGrid(const MapStyleRecord& s, int pieceSize, ExportGrid* grid) {
  ExportGrid& r = *grid;
  r = ExportGrid{};
  const int P = pieceSize, T = s.tileSize, z = s.zoomLevel;
  // A tile size that does not divide the piece would render the piece at
  // another scale than its tiles.
  if (T < 16 || P < T || P % T != 0 || z < 0 || z > 30) return kGridBadTiles;
  r.pieceSize = P;
  r.tileSize = T;
  r.bufferEdge = P + 2 * T;
  r.tilesAcross = r.tilesDown = P / T;
  const bool geographic = s.projection == 0;
  r.tileWidth = geographic ? 360.0 / std::ldexp(1.0, z + 1) : kEarthCircumference / std::ldexp(1.0, z);
  r.tileHeight = geographic ? 180.0 / std::ldexp(1.0, z) : r.tileWidth;
  double m, l, o, f;  // the area in tile units: west, east, first row edge, last row edge
  if (geographic) {
    m = s.areaWest / r.tileWidth;
    l = s.areaEast / r.tileWidth;
    o = (s.areaSouth + 90.0) / r.tileHeight;  // rows from the south pole
    f = (s.areaNorth + 90.0) / r.tileHeight;
  } else {
    m = (s.areaWest + 180.0) * kEarthCircumference / 360.0 / r.tileWidth;
    l = (s.areaEast + 180.0) * kEarthCircumference / 360.0 / r.tileWidth;
    o = LatitudeToMercatorY(s.areaNorth) / r.tileHeight;  // rows from the north edge
    f = LatitudeToMercatorY(s.areaSouth) / r.tileHeight;
  }
  for (double v : {m, l, o, f})
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return kGridBadArea;
  // The grid starts at the tile that holds the area's first edge and ends at
  // the tile that holds its last: truncating toward zero instead lost the
  // western strip of areas west of longitude 0, and counting only whole
  // tiles lost the last partial row or column whenever the rounding up to
  // whole pieces did not happen to add it (512-pixel pieces stopped short of
  // the north edge).
  const double first = std::floor(SnapTiles(m)), last = std::ceil(SnapTiles(l));
  const double top = std::floor(SnapTiles(o)), bottom = std::ceil(SnapTiles(f));
  r.firstColumn = int(first);
  r.firstRow = int(top);
  const long long D = RoundUpToMultiple((long long)(last - first), r.tilesAcross);
  const long long F = RoundUpToMultiple((long long)(bottom - top), r.tilesDown);
  // The lower tile levels see the whole grid as one picture of C x P by
  // R x P pixels.
  if (D / r.tilesAcross * P > 0x7FFFFFFF || F / r.tilesDown * P > 0x7FFFFFFF) return kGridTooBig;
  r.columnTiles = int(D);
  r.rowTiles = int(F);
  r.pieceColumns = r.columnTiles / r.tilesAcross;
  r.pieceRows = r.rowTiles / r.tilesDown;
  r.pieces = (long long)r.pieceRows * r.pieceColumns;
  return kGridOk;
}

void ExportPieceArea(const ExportGrid& r, int projection, int rowOffset, int columnOffset,
                     double area[4]) {
  const double g = r.tileWidth, h = r.tileHeight;
  const int firstColumn = r.firstColumn + columnOffset - 1;
  const int endColumn = r.firstColumn + columnOffset + r.tilesAcross + 1;
  const int firstRow = r.firstRow + rowOffset - 1;
  const int endRow = r.firstRow + rowOffset + r.tilesDown + 1;
  if (projection == 0) {
    area[0] = firstColumn * g;
    area[1] = endRow * h - 90.0;
    area[2] = endColumn * g;
    area[3] = firstRow * h - 90.0;
  } else {
    area[0] = firstColumn * g * 360.0 / kEarthCircumference - 180.0;
    area[1] = MercatorYToLatitude(firstRow * h);
    area[2] = endColumn * g * 360.0 / kEarthCircumference - 180.0;
    area[3] = MercatorYToLatitude(endRow * h);
  }
}
