// The geometry of a big-map export: tile sizes that fit a piece, the grid's
// first tile, the number of pieces, and that the pieces cover the whole
// requested area for every piece size, in both projections and hemispheres.
#include <gtest/gtest.h>

#include <cmath>

#include "core/core.h"
#include "render/render.h"

namespace {

MapStyleRecord Style(int projection, int zoom, int tileSize, double west, double north,
                     double east, double south) {
  MapStyleRecord s{};
  s.projection = projection;
  s.zoomLevel = zoom;
  s.tileSize = tileSize;
  s.areaWest = west;
  s.areaNorth = north;
  s.areaEast = east;
  s.areaSouth = south;
  return s;
}

TEST(ExportGrid, PieceSizesAndTheLevelTwelveExample) {
  EXPECT_EQ(ExportPieceSizeOfIndex(0), 4096);
  EXPECT_EQ(ExportPieceSizeOfIndex(1), 8192);
  EXPECT_EQ(ExportPieceSizeOfIndex(2), 12288);
  EXPECT_EQ(ExportPieceSizeOfIndex(3), 16384);
  EXPECT_EQ(ExportPieceSizeOfIndex(7), 8192);
  // Geographic, level 12, 512-pixel tiles, 8192-pixel pieces.
  ExportGrid grid;
  ASSERT_EQ(ComputeExportGrid(Style(0, 12, 512, 10.84, 47.85, 10.96, 47.75), 8192, &grid), kGridOk);
  EXPECT_DOUBLE_EQ(grid.tileWidth, 0.0439453125);
  EXPECT_DOUBLE_EQ(grid.tileHeight, 0.0439453125);
  EXPECT_EQ(grid.tilesAcross, 16);
  EXPECT_EQ(grid.tilesDown, 16);
  EXPECT_EQ(grid.bufferEdge, 9216);
  EXPECT_EQ(grid.pieces, 1);
  // Mercator: square tiles of 40075016.6856 / 2^z metres.
  ASSERT_EQ(ComputeExportGrid(Style(1, 12, 256, 10.84, 47.85, 10.96, 47.75), 4096, &grid), kGridOk);
  EXPECT_NEAR(grid.tileWidth, 40075016.6856 / 4096, 1e-6);
  EXPECT_EQ(grid.tileHeight, grid.tileWidth);
  EXPECT_EQ(grid.tilesAcross, 16);
  EXPECT_EQ(grid.bufferEdge, 4608);
}

TEST(ExportGrid, TileSizesThatDoNotFitAndDamagedAreas) {
  ExportGrid grid;
  struct Case {
    int tileSize, pieceSize, zoom, result;
  } cases[] = {
      {512, 8192, 12, kGridOk},       {256, 12288, 12, kGridOk},     {16, 512, 12, kGridOk},
      {0, 8192, 12, kGridBadTiles},   {8, 8192, 12, kGridBadTiles},  {768, 8192, 12, kGridBadTiles},
      {8192, 4096, 12, kGridBadTiles}, {512, 8192, -1, kGridBadTiles}, {512, 8192, 31, kGridBadTiles},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputeExportGrid(Style(0, c.zoom, c.tileSize, 10.84, 47.85, 10.96, 47.75),
                                c.pieceSize, &grid),
              c.result)
        << c.tileSize << " " << c.pieceSize << " " << c.zoom;
  EXPECT_EQ(ComputeExportGrid(Style(0, 12, 512, std::nan(""), 47.85, 10.96, 47.75), 8192, &grid),
            kGridBadArea);
  EXPECT_EQ(ComputeExportGrid(Style(1, 12, 512, 10.84, 47.85, 1e300, 47.75), 8192, &grid),
            kGridBadArea);
  // The whole world at level 25 is more than the lower levels can hold.
  EXPECT_EQ(ComputeExportGrid(Style(0, 25, 512, -180, 90, 180, -90), 8192, &grid), kGridTooBig);
}

TEST(ExportGrid, GridStartsAtTheTileHoldingTheWestEdge) {
  // Geographic level 9: 0.3515625 degrees a tile. A west edge at +10.3
  // starts the grid at tile 29 (10.1953125); one at -10.3 at tile -30
  // (-10.546875): the strip from -10.3 lies inside the grid, not only in
  // the margin column.
  ExportGrid grid;
  ASSERT_EQ(ComputeExportGrid(Style(0, 9, 512, 10.3, 1.0, 10.9, 0.5), 8192, &grid), kGridOk);
  EXPECT_EQ(grid.firstColumn, 29);
  EXPECT_DOUBLE_EQ(grid.firstColumn * grid.tileWidth, 10.1953125);
  ASSERT_EQ(ComputeExportGrid(Style(0, 9, 512, -10.3, 1.0, -9.9, 0.5), 8192, &grid), kGridOk);
  EXPECT_EQ(grid.firstColumn, -30);
  EXPECT_DOUBLE_EQ(grid.firstColumn * grid.tileWidth, -10.546875);
}

TEST(ExportGrid, EveryPieceSizeCoversTheWholeArea) {
  struct Area {
    const char* name;
    double west, north, east, south;
  } areas[] = {
      {"demo town", 10.84, 47.85, 10.96, 47.75},
      {"west and south", -58.6, -34.5, -58.3, -34.7},
      {"across both", -0.07, 0.05, 0.09, -0.06},
      {"edges on tiles", 10.546875, 47.8125, 10.8984375, 47.724609375},
  };
  for (const Area& a : areas)
    for (int projection : {0, 1})
      for (int zoom : {9, 12, 14})
        for (int tileSize : {256, 512})
          for (int pieceSize : {512, 1024, 4096, 8192, 12288, 16384}) {
            ExportGrid grid;
            const MapStyleRecord s =
                Style(projection, zoom, tileSize, a.west, a.north, a.east, a.south);
            ASSERT_EQ(ComputeExportGrid(s, pieceSize, &grid), kGridOk);
            // The interiors of the first and last piece (margins taken off).
            double first[4], last[4];
            ExportPieceArea(grid, projection, 0, 0, first);
            ExportPieceArea(grid, projection, grid.rowTiles - grid.tilesDown,
                            grid.columnTiles - grid.tilesAcross, last);
            const double west = first[0] + (first[2] - first[0]) / (grid.tilesAcross + 2);
            const double east = last[2] - (last[2] - last[0]) / (grid.tilesAcross + 2);
            // Geographic rows grow northwards, Mercator rows southwards.
            const double* northPiece = projection == 0 ? last : first;
            const double* southPiece = projection == 0 ? first : last;
            const double north = projection == 0
                                     ? northPiece[1] - grid.tileHeight
                                     : MercatorYToLatitude(
                                           LatitudeToMercatorY(northPiece[1]) + grid.tileHeight);
            const double south = projection == 0
                                     ? southPiece[3] + grid.tileHeight
                                     : MercatorYToLatitude(
                                           LatitudeToMercatorY(southPiece[3]) - grid.tileHeight);
            const std::string what = std::string(a.name) + " projection " +
                                     std::to_string(projection) + " zoom " +
                                     std::to_string(zoom) + " tile " + std::to_string(tileSize) +
                                     " piece " + std::to_string(pieceSize);
            const double eps = 1e-9;
            EXPECT_LE(west, a.west + eps) << what;
            EXPECT_GE(east, a.east - eps) << what;
            EXPECT_GE(north, a.north - eps) << what;
            EXPECT_LE(south, a.south + eps) << what;
            // No more than one piece beyond the area in each direction.
            EXPECT_LT(east - west - (a.east - a.west),
                      2.0 * grid.tilesAcross * grid.tileWidth *
                          (projection == 0 ? 1.0 : 360.0 / kEarthCircumference))
                << what;
          }
}

TEST(ExportGrid, TheDemoTownWithSmallPiecesReachesItsNorthEdge) {
  // Level 12, 512-pixel tiles and pieces: rows 3134 to 3136 from the south
  // pole, the last one holding 47.85 N (it used to stop at 47.8125 N).
  ExportGrid grid;
  ASSERT_EQ(ComputeExportGrid(Style(0, 12, 512, 10.84, 47.85, 10.96, 47.75), 512, &grid), kGridOk);
  EXPECT_EQ(grid.firstRow, 3134);
  EXPECT_EQ(grid.rowTiles, 3);
  EXPECT_EQ(grid.pieceRows, 3);
  EXPECT_EQ(grid.firstColumn, 246);  // 10.81 E to 10.98 E
  EXPECT_EQ(grid.pieceColumns, 4);
  double piece[4];
  ExportPieceArea(grid, 0, 2, 0, piece);
  EXPECT_DOUBLE_EQ(piece[1] - grid.tileHeight, 3137 * 0.0439453125 - 90.0);  // 47.8564...
}

}  // namespace
