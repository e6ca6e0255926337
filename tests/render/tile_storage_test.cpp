// Tile storage: every tile format written as a file and as an MBTiles row and
// read back halved into a quadrant; the alpha-weighted halving; children of
// another size count as missing, children that cannot be read as lost; an
// old tile file is replaced whole; an encoder without memory says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "child_run.h"
#include "test_support.h"

namespace {

constexpr int kT = 64;

std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> tile(size_t(kT) * kT * 4);
  for (int y = 0; y < kT; ++y)
    for (int x = 0; x < kT; ++x) {
      uint8_t* p = &tile[(size_t(y) * kT + x) * 4];
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(y * 4);
      p[2] = 90;
      p[3] = 255;
    }
  // One 2 x 2 block at (8, 8) with alphas 255, 255, 0, 0 in pure colours.
  const uint8_t block[4][4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {9, 9, 9, 0}, {9, 9, 9, 0}};
  for (int k = 0; k < 4; ++k)
    std::memcpy(&tile[(size_t(8 + k / 2) * kT + 8 + k % 2) * 4], block[k], 4);
  return tile;
}

std::size_t FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return size_t(n);
}

class TileStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    MapStyle.tileSize = kT;
    AppSettings.quality = 90;
    folder_ = MakeScratchFolder("tile-storage");
    TileFolderPath = folder_ + "Map";
    MbtilesUpdateMode = 0;
  }
  void TearDown() override {
    CloseMbtilesOutput();
    AppSettings.tilesAsMbtiles = 0;
  }
  std::string folder_;
};

TEST_F(TileStorageTest, EveryFormatAsFileAndRowReducesIntoItsQuadrant) {
  const std::vector<uint8_t> tile = Pattern();
  struct Case {
    int format;
    bool lossless;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, false}};
  for (int mbtiles : {0, 1}) {
    AppSettings.tilesAsMbtiles = uint16_t(mbtiles);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.format) + (mbtiles ? " mbtiles" : " file"));
      AppSettings.tileFormat = uint16_t(c.format);
      const std::string db = folder_ + "t" + std::to_string(c.format) + ".mbtiles";
      if (mbtiles) ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "t"), 0);
      // Child (7, 3) of level 5; the MBTiles row is the TMS row 2^5 - 1 - 3.
      const std::string dir = TileFolderPath + "/5/7";
      ASSERT_EQ(CreateFolderPath(dir), 0);
      const std::string path = dir + "/3." + TileExtension(c.format);
      ASSERT_EQ(WriteTileByFormat(path.c_str(), 5, 7, 28, tile.data(), kT, kT), 0);
      std::vector<uint8_t> parent(size_t(kT) * kT * 4, 0);
      // Quadrant (1, 0): column 6 + 1, row 3 (files) or lower TMS row 27.
      const int row = mbtiles ? 27 : 3;
      ASSERT_EQ(ReduceChildTile(5, 6, row, 1, 0, parent.data()), 1);
      EXPECT_EQ(ReduceChildTile(5, 6, row, 0, 0, parent.data()), 0);  // no such child
      const uint8_t* p = &parent[(size_t(10) * kT + 32 + 10) * 4];  // from (20..21, 20..21)
      const int tolerance = c.lossless ? 0 : 12;
      EXPECT_NEAR(p[0], 82, tolerance);
      EXPECT_NEAR(p[1], 82, tolerance);
      EXPECT_NEAR(p[2], 90, tolerance);
      EXPECT_EQ(p[3], 255);
      if (c.lossless) {
        // Alphas 255, 255, 0, 0: the mean of the two opaque colours, alpha 127.
        const uint8_t* b = &parent[(size_t(4) * kT + 32 + 4) * 4];
        EXPECT_EQ(b[0], 100);
        EXPECT_EQ(b[1], 100);
        EXPECT_EQ(b[2], 0);
        EXPECT_EQ(b[3], 127);
      }
      EXPECT_EQ(parent[3], 0);  // other quadrants untouched
      if (mbtiles) ASSERT_EQ(CloseMbtilesOutput(), 0);
    }
  }
}

TEST_F(TileStorageTest, ReplacedWholeOtherSizesMissingPngCompression) {
  AppSettings.tileFormat = 1;
  const std::vector<uint8_t> tile = Pattern();
  ASSERT_EQ(CreateFolderPath(TileFolderPath + "/2/1"), 0);
  const std::string path = TileFolderPath + "/2/1/0.png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("an old tile that is much longer than nothing", f);
  std::fclose(f);
  ASSERT_EQ(WritePngTile(path.c_str(), 2, 1, 0, tile.data(), kT, kT), 0);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
  std::vector<uint8_t> parent(size_t(kT) * kT * 4, 0);
  EXPECT_EQ(ReduceChildTile(2, 1, 0, 0, 0, parent.data()), 1);
  // The same tile in MBTiles takes no more bytes than the file.
  AppSettings.tilesAsMbtiles = 1;
  const std::string db = folder_ + "c.mbtiles";
  ASSERT_EQ(OpenMbtilesOutput(db.c_str(), "c"), 0);
  ASSERT_EQ(WritePngTile(nullptr, 2, 1, 0, tile.data(), kT, kT), 0);
  size_t rowSize = 0;
  uint8_t* blob = ReadMbtilesTile(2, 1, 0, &rowSize);
  std::free(blob);
  EXPECT_GT(rowSize, 0u);
  EXPECT_LE(rowSize, FileSize(path));
  ASSERT_EQ(CloseMbtilesOutput(), 0);
  AppSettings.tilesAsMbtiles = 0;
  // A child left over from an export with another tile size is missing.
  MapStyle.tileSize = 2 * kT;
  EXPECT_EQ(ReduceChildTile(2, 1, 0, 0, 0, parent.data()), 0);
  AppSettings.tileFormat = 4;
  ASSERT_EQ(WriteJxlTile((TileFolderPath + "/2/1/1.jxl").c_str(), 2, 1, 1, tile.data(), kT, kT),
            0);
  EXPECT_EQ(ReduceChildTile(2, 1, 0, 0, 1, parent.data()), 0);
  // A folder that cannot be made.
  EXPECT_EQ(CreateFolderPath(path + "/below-a-file"), -1);
}


// Tiles of one colour are encoded once and their bytes reused, and read back
// without decoding them again: a tile of another colour or written at another
// quality must still get its own bytes, and a child its own colour.
TEST_F(TileStorageTest, TilesOfOneColourKeepTheirColourAndQuality) {
  auto uniform = [](uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> tile(size_t(kT) * kT * 4);
    for (size_t i = 0; i < tile.size(); i += 4) {
      tile[i] = r;
      tile[i + 1] = g;
      tile[i + 2] = b;
      tile[i + 3] = 255;
    }
    return tile;
  };
  const std::vector<uint8_t> green = uniform(10, 200, 30), red = uniform(200, 40, 90);
  for (int format = 0; format < 5; ++format) {
    SCOPED_TRACE(format);
    AppSettings.tileFormat = uint16_t(format);
    const std::string dir = TileFolderPath + "/4/" + std::to_string(format);
    ASSERT_EQ(CreateFolderPath(dir), 0);
    auto path = [&](int row) {
      return dir + "/" + std::to_string(row) + "." + TileExtension(format);
    };
    ASSERT_EQ(WriteTileByFormat(path(0).c_str(), 4, format, 0, green.data(), kT, kT), 0);
    ASSERT_EQ(WriteTileByFormat(path(1).c_str(), 4, format, 1, red.data(), kT, kT), 0);
    ASSERT_EQ(WriteTileByFormat(path(2).c_str(), 4, format, 2, green.data(), kT, kT), 0);
    EXPECT_EQ(ReadFileBytes(path(0)), ReadFileBytes(path(2)));
    // Read back twice (the second time without decoding again): the same
    // colour in both quadrants.
    std::vector<uint8_t> parent(size_t(kT) * kT * 4, 0);
    ASSERT_EQ(ReduceChildTile(4, format, 1, 0, 0, parent.data()), 1);
    ASSERT_EQ(ReduceChildTile(4, format - 1, 1, 1, 0, parent.data()), 1);  // child (format, 1)
    for (const uint8_t* p : {&parent[0], &parent[(size_t(kT) - 1) * 4]}) {
      EXPECT_NEAR(p[0], 200, 4);
      EXPECT_NEAR(p[1], 40, 4);
      EXPECT_NEAR(p[2], 90, 4);
      EXPECT_EQ(p[3], 255);
    }
    if (format == 1 || format == 2) {
      // Lossless: half transparent stays as it is, wholly transparent halves
      // to transparent black, the second time as the first.
      std::vector<uint8_t> half = green, clear = red;
      for (size_t i = 3; i < half.size(); i += 4) half[i] = 128, clear[i] = 0;
      ASSERT_EQ(WriteTileByFormat(path(3).c_str(), 4, format, 3, half.data(), kT, kT), 0);
      ASSERT_EQ(WriteTileByFormat(path(4).c_str(), 4, format, 4, clear.data(), kT, kT), 0);
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::fill(parent.begin(), parent.end(), 99);
        ASSERT_EQ(ReduceChildTile(4, format, 2, 0, 1, parent.data()), 1);      // child row 3
        ASSERT_EQ(ReduceChildTile(4, format - 1, 3, 1, 1, parent.data()), 1);  // child row 4
        const uint8_t* p = &parent[(size_t(kT) / 2 * kT + 5) * 4];
        const uint8_t* q = &parent[(size_t(kT) / 2 * kT + kT / 2 + 5) * 4];
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>({10, 200, 30, 128}));
        EXPECT_EQ(std::vector<uint8_t>(q, q + 4), std::vector<uint8_t>({0, 0, 0, 0}));
        EXPECT_EQ(parent[0], 99);  // the upper quadrants untouched
      }
    }
  }
  // JPEG at another quality: other quantisation tables, other bytes.
  AppSettings.tileFormat = 0;
  const std::string dir = TileFolderPath + "/4/0/";
  AppSettings.quality = 20;
  ASSERT_EQ(WriteTileByFormat((dir + "3.jpg").c_str(), 4, 0, 3, green.data(), kT, kT), 0);
  EXPECT_NE(ReadFileBytes(dir + "3.jpg"), ReadFileBytes(dir + "0.jpg"));
}

// A child file that is there but holds no tile of any format is lost, not
// absent, in every format; the parent is left as it was.
TEST_F(TileStorageTest, ChildrenThatCannotBeDecodedAreLost) {
  ASSERT_EQ(CreateFolderPath(TileFolderPath + "/3/2"), 0);
  struct Case {
    const char* bytes;
    size_t size;
  } cases[] = {{"no picture in any format", 24}, {"", 0}};
  for (int format = 0; format < 5; ++format)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(format) + ", " + std::to_string(c.size) + " bytes");
      AppSettings.tileFormat = uint16_t(format);
      const std::string path = TileFolderPath + "/3/2/5." + TileExtension(format);
      ASSERT_TRUE(WriteFileBytes(path, c.bytes, c.size));
      std::vector<uint8_t> parent(size_t(kT) * kT * 4, 77);
      EXPECT_EQ(ReduceChildTile(3, 2, 5, 0, 0, parent.data()), kChildUnreadable);
      EXPECT_EQ(ChildTileName(3, 2, 5, 0, 0), path);
      EXPECT_EQ(ReduceChildTile(3, 2, 5, 1, 0, parent.data()), 0);  // (3, 5): no such file
      std::remove(path.c_str());
      for (uint8_t v : parent) ASSERT_EQ(v, 77);
    }
}

// A JPEG XL child of the right size but with 16-bit samples (found by the
// fuzzer: its samples took two bytes each in a buffer of one) is missing, and
// the parent is left as it was.
TEST_F(TileStorageTest, JpegXlChildWithDeepSamplesIsMissing) {
  AppSettings.tileFormat = 4;
  ASSERT_EQ(CreateFolderPath(TileFolderPath + "/3/2"), 0);
  std::FILE* in = std::fopen((TestDataFolder() + "/tiles/child-16bit-samples.jxl").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::vector<uint8_t> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  std::FILE* out = std::fopen((TileFolderPath + "/3/2/5.jxl").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  std::vector<uint8_t> parent(size_t(kT) * kT * 4, 77);
  EXPECT_EQ(ReduceChildTile(3, 2, 5, 0, 0, parent.data()), 0);
  for (uint8_t v : parent) ASSERT_EQ(v, 77);
}

// An encoder that finds no memory for a tile says so, in every format: the
// export then gives the memory text, not the write-error one. Run in a
// child whose address space is limited to what it holds now and 3 MiB.
TEST_F(TileStorageTest, EncodersWithoutMemorySaySo) {
  TV_RUN_ADDRESS_LIMIT_TEST_IN_CHILD();
  // Tiles of many colours. The FreeImage formats and PNG need a copy of a
  // large one; libjxl ends the process when its own images find no memory,
  // so its tile is a small one that the encoder takes, short only of the
  // 4 MiB that the encoded bytes are written into.
  auto noise = [](int edge) {
    std::vector<uint8_t> tile(size_t(edge) * edge * 4);
    uint32_t seed = 12345;
    for (uint8_t& v : tile) {
      seed = seed * 1103515245u + 12345u;
      v = uint8_t(seed >> 24);
    }
    return tile;
  };
  const std::vector<uint8_t> large = noise(2048), small = noise(128);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(LimitAddressSpaceToHeldPlus(3u << 20));
  for (int format = 0; format < 5; ++format) {
    AppSettings.tileFormat = format;
    const int edge = format == 4 ? 128 : 2048;
    EXPECT_EQ(EncodeTileByFormat((format == 4 ? small : large).data(), edge, edge, &bytes),
              kTileEncoderNoMemory)
        << "format " << format;
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
