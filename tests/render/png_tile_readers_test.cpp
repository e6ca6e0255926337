// PNG tiles as their readers see them: a table of tile kinds written by the
// tile writers and read back to the same pixels by the lower levels' child
// reader (files and MBTiles rows), by GDAL from a Web Mercator MBTiles
// export, and by the background reader (a 512-px tile in a picture pyramid);
// and on tiles of real rendered maps (drawing alone, and over the satellite
// picture and the relief) exact, in no more bytes than FreeImage's PNG at
// zlib's best compression, which the tile writers used before.
#include <FreeImage.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "render/tile_fixture.h"
#include "render_test_support.h"
#include "test_support.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

using Pixels = std::vector<uint8_t>;

Pixels MakeTile(int t, const std::function<void(int, int, uint8_t*)>& pixel) {
  Pixels tile(size_t(t) * t * 4);
  for (int y = 0; y < t; ++y)
    for (int x = 0; x < t; ++x) pixel(x, y, &tile[(size_t(y) * t + x) * 4]);
  return tile;
}

void Set(uint8_t* p, int r, int g, int b, int a) {
  p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
}

struct Kind {
  const char* name;
  Pixels (*make)(int t);
};

// Each kind in blocks of 2 x 2 equal pixels, so that halving a tile gives
// the block's pixel (or transparent black where it has no alpha) exactly.
const Kind kKinds[] = {
    {"opaque gradients", [](int t) {
       return MakeTile(t, [](int x, int y, uint8_t* p) { Set(p, x / 2 * 4, y / 2 * 4, 90, 255); });
     }},
    {"map drawing", [](int t) {
       return MakeTile(t, [](int x, int y, uint8_t* p) {
         if (x / 2 == y / 2) Set(p, 250, 250, 250, 255);
         else if (x / 2 + y / 2 < 20) Set(p, 150, 190, 230, 255);
         else Set(p, 240, 235, 220, 255);
       });
     }},
    {"translucent gradients", [](int t) {
       return MakeTile(t, [](int x, int y, uint8_t* p) {
         Set(p, 200, y / 2 * 3, x / 2 * 3, 1 + (x / 2 + y / 2) * 4 % 255);
       });
     }},
    {"one colour", [](int t) {
       return MakeTile(t, [](int, int, uint8_t* p) { Set(p, 10, 200, 30, 255); });
     }},
    {"fully transparent", [](int t) {
       return MakeTile(t, [](int, int, uint8_t* p) { Set(p, 0, 0, 0, 0); });
     }},
    {"colour under no alpha beside opaque", [](int t) {
       return MakeTile(t, [](int x, int, uint8_t* p) {
         if (x < 16) Set(p, 255, 0, 0, 0);
         else Set(p, 0, 0, 255, 255);
       });
     }},
};

class PngTileReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    AppSettings.tileFormat = 1;
    MbtilesUpdateMode = 0;
    folder_ = MakeScratchFolder("png-tile-readers");
    TileFolderPath = folder_ + "Map";
  }
  void TearDown() override {
    CloseMbtilesOutput();
    AppSettings.tilesAsMbtiles = 0;
  }
  std::string folder_;
};

TEST_F(PngTileReaders, ChildReaderHalvesEveryKindExactly) {
  constexpr int kT = 64;
  MapStyle.tileSize = kT;
  for (int mbtiles : {0, 1}) {
    AppSettings.tilesAsMbtiles = uint16_t(mbtiles);
    if (mbtiles) ASSERT_EQ(OpenMbtilesOutput((folder_ + "children.mbtiles").c_str(), "c"), 0);
    int column = 0;
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(kind.name) + (mbtiles ? ", MBTiles" : ", file"));
      const Pixels child = kind.make(kT);
      // Child (column + 1, 1) of level 3: the lower right quadrant of the
      // parent at (column, 0); its MBTiles row is the TMS row 8 - 1 - 1, the
      // row the reader is given (that of the southern children).
      const std::string dir = TileFolderPath + "/3/" + std::to_string(column + 1);
      ASSERT_EQ(CreateFolderPath(dir), 0);
      const std::string path = dir + "/1.png";
      ASSERT_EQ(WriteTileByFormat(path.c_str(), 3, column + 1, mbtiles ? 6 : 1, child.data(), kT,
                                  kT),
                0);
      Pixels parent(size_t(kT) * kT * 4, 77);
      ASSERT_EQ(ReduceChildTile(3, column, mbtiles ? 6 : 0, 1, 1, parent.data()), 1);
      int wrong = 0;
      for (int y = 0; y < kT / 2; ++y)
        for (int x = 0; x < kT / 2; ++x) {
          const uint8_t* block = &child[(size_t(2 * y) * kT + 2 * x) * 4];
          const uint8_t* got = &parent[(size_t(kT / 2 + y) * kT + kT / 2 + x) * 4];
          const uint8_t none[4] = {0, 0, 0, 0};
          wrong += std::memcmp(got, block[3] ? block : none, 4) != 0;
        }
      EXPECT_EQ(wrong, 0) << "pixels of the quadrant differ";
      EXPECT_EQ(parent[0], 77);  // the upper left quadrant untouched
      column += 2;
    }
  }
}

TEST_F(PngTileReaders, GdalReadsAWebMercatorExportExactly) {
  // Four kinds as the tiles 134 and 135 of TMS rows 166 (north) and 165 at
  // level 8.
  MapStyle.projection = 1;
  MapStyle.zoomLevel = 8;
  AppSettings.tilesAsMbtiles = 1;
  const std::string path = folder_ + "mercator.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(path.c_str(), "Readers"), 0);
  const Kind* kinds[4] = {&kKinds[0], &kKinds[2], &kKinds[4], &kKinds[5]};
  Pixels tiles[4];
  for (int k = 0; k < 4; ++k) {
    tiles[k] = kinds[k]->make(256);
    ASSERT_EQ(WriteTileByFormat(nullptr, 8, 134 + k % 2, 166 - k / 2, tiles[k].data(), 256, 256),
              0);
  }
  ASSERT_EQ(CloseMbtilesOutput(), 0);

  GDALAllRegister();
  // Without the bounds the raster is the tiles' own extent.
  const char* const options[] = {"USE_BOUNDS=NO", nullptr};
  GDALDataset* ds = static_cast<GDALDataset*>(
      GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, options, nullptr));
  ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
  ASSERT_EQ(ds->GetRasterXSize(), 512);
  ASSERT_EQ(ds->GetRasterYSize(), 512);
  ASSERT_EQ(ds->GetRasterCount(), 4);
  Pixels read(size_t(512) * 512 * 4);
  const CPLErr err = ds->RasterIO(GF_Read, 0, 0, 512, 512, read.data(), 512, 512, GDT_Byte, 4,
                                  nullptr, 4, 512 * 4, 1);
  GDALClose(ds);
  ASSERT_EQ(err, CE_None);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(kinds[k]->name);
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
      wrong += std::memcmp(&read[(size_t(k / 2 * 256 + y) * 512 + k % 2 * 256) * 4],
                           &tiles[k][size_t(y) * 256 * 4], 256 * 4) != 0;
    EXPECT_EQ(wrong, 0) << "rows differ";
  }
}

// A 512-px tile of the tile writers as a satellite picture's tile: the
// background reader copies it exactly into a map of its extent.
TEST_F(PngTileReaders, BackgroundReaderTakesAWrittenTile) {
  const Pixels tile = MakeTile(512, [](int x, int y, uint8_t* p) {
    if ((x / 40 + y / 40) % 5 == 0) Set(p, 240, 235, 220, 255);
    else Set(p, x / 2, y / 2, (x + y) / 4, 255);
  });
  std::vector<uint8_t> png;
  ASSERT_EQ(EncodeTileByFormat(tile.data(), 512, 512, &png), 0);
  const std::string path = folder_ + "pictures.mbtiles";
  sqlite3* fixture = CreateTileDatabase(path);
  ASSERT_NE(fixture, nullptr);
  InsertTile(fixture, 0, 0, 0, png);
  sqlite3_close(fixture);
  sqlite3* db = nullptr;
  ASSERT_EQ(OpenTileDatabase(path.c_str(), &db), 0);
  // The scale of level 0 for 512-px tiles, over the tile's 180 degrees.
  ScaleDenominator = 3635365063.653804 / (512 * 0.0254 * 2);
  MapStyle.projection = 0;
  Pixels map(size_t(512) * 512 * 4, 0);
  const int built = BuildSatelliteBackground(db, 0, -180, 90, 0, -90, map.data(), 512, 512);
  sqlite3_close(db);
  ASSERT_EQ(built, 1);
  EXPECT_TRUE(map == tile) << "the picture differs from the tile";
}

// ---- Real maps ----------------------------------------------------------------------

// As the tile writers called FreeImage before: a 32-bit bitmap, zlib's best.
std::vector<uint8_t> FreeImageBestPng(const uint8_t* rgba, int t) {
  FIBITMAP* bitmap = FreeImage_Allocate(t, t, 32);
  for (int y = 0; y < t; ++y) {
    uint8_t* dst = FreeImage_GetScanLine(bitmap, t - 1 - y);
    const uint8_t* src = rgba + size_t(y) * t * 4;
    for (int x = 0; x < t; ++x) {
      dst[x * 4 + FI_RGBA_RED] = src[x * 4 + 0];
      dst[x * 4 + FI_RGBA_GREEN] = src[x * 4 + 1];
      dst[x * 4 + FI_RGBA_BLUE] = src[x * 4 + 2];
      dst[x * 4 + FI_RGBA_ALPHA] = src[x * 4 + 3];
    }
  }
  return SavedPngAndUnload(bitmap, PNG_Z_BEST_COMPRESSION);
}

Pixels DecodeRgba(const std::vector<uint8_t>& png) {
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(png.data()), DWORD(png.size()));
  FIBITMAP* loaded = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
  FreeImage_CloseMemory(memory);
  return RgbaRowsAndUnload(loaded);
}

// Two maps of 4 x 4 tiles at about zoom 15: the centre of Vaduz as drawn
// (streets, buildings, labels), and the mountains east of it over the
// satellite picture and the relief, where the shading is most of each tile
// (there libdeflate's level 7 already gives more bytes than zlib's best).
TEST_F(PngTileReaders, RealMapTilesTakeNoMoreBytesThanZlibsBest) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  struct Case {
    const char* name;
    double west, north, east, south;
    uint8_t pictures;
  } cases[] = {{"vaduz", 9.500, 47.156, 9.544, 47.126, 0},
               {"mountains_pictures", 9.550, 47.150, 9.594, 47.120, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLiechtensteinMap(1024, 1024, 1);
    MapStyle.areaWest = c.west;
    MapStyle.areaNorth = c.north;
    MapStyle.areaEast = c.east;
    MapStyle.areaSouth = c.south;
    MapStyle.backgroundMode = MapStyle.showRelief = c.pictures;
    const Pixels map = RenderLiveMap();
    ASSERT_EQ(map.size(), size_t(1024) * 1024 * 4);
    SaveTestPng(std::string("png_tiles_") + c.name, map.data(), 1024, 1024);
    AppSettings.tilesAsMbtiles = 1;
    size_t ours = 0, before = 0;
    for (int k = 0; k < 16; ++k) {
      Pixels tile(size_t(256) * 256 * 4);
      for (int y = 0; y < 256; ++y)
        std::memcpy(&tile[size_t(y) * 256 * 4],
                    &map[(size_t(k / 4 * 256 + y) * 1024 + k % 4 * 256) * 4], 256 * 4);
      std::vector<uint8_t> png;
      ASSERT_EQ(EncodeTileByFormat(tile.data(), 256, 256, &png), 0);
      EXPECT_TRUE(DecodeRgba(png) == tile) << "tile " << k << " reads back otherwise";
      ours += png.size();
      before += FreeImageBestPng(tile.data(), 256).size();
    }
    EXPECT_LE(ours, before);
    std::printf("%s: %zu bytes, FreeImage at zlib 9 %zu\n", c.name, ours, before);
  }
}

}  // namespace
