// The PNG encoder: a table of image kinds read back exactly by FreeImage (the
// decoder of the tile readers), with the file's structure checked against
// the PNG rules by hand (chunk order, CRCs, the zlib stream and its row
// filters, as zlib itself reads them); the per-row filter choice; refused
// arguments; several threads at once.
#include "platform/png_encoder.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Image {
  int width, height;
  std::vector<uint8_t> rgba;
};

Image MakeImage(int w, int h, const std::function<void(int, int, uint8_t*)>& pixel) {
  Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixel(x, y, &image.rgba[(size_t(y) * w + x) * 4]);
  return image;
}

void Set(uint8_t* p, int r, int g, int b, int a) {
  p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b), p[3] = uint8_t(a);
}

// Noise along the top and left edges, every other pixel the mean of its left
// and upper neighbours: what the Average filter predicts exactly.
Image SmoothedNoise(int w, int h) {
  uint32_t seed = 99;
  Image image = MakeImage(w, h, [&](int, int, uint8_t* p) {
    seed = seed * 1103515245u + 12345u;
    Set(p, int(seed >> 8) & 255, int(seed >> 16) & 255, int(seed >> 24), 255);
  });
  for (int y = 1; y < h; ++y)
    for (int x = 1; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4 + k];
        *p = uint8_t((*(p - 4) + *(p - size_t(w) * 4)) >> 1);
      }
  return image;
}

struct Kind {
  const char* name;
  Image image;
  int colourType;  // 2 RGB, 6 RGBA
  bool drawing = false;  // flat colours and sharp edges: stored unfiltered
};

// Map drawing: land, a lake with a shore of one in-between colour, a road.
Image Drawing(int w, int h, int alpha) {
  return MakeImage(w, h, [alpha](int x, int y, uint8_t* p) {
    const int shore = x * x + y * y - 120 * 120;
    if (x / 3 == y / 3 + 20) Set(p, 250, 250, 250, 255);
    else if (shore < -200) Set(p, 150, 190, 230, alpha);
    else if (shore < 200) Set(p, 190, 210, 200, alpha);
    else Set(p, 240, 235, 220, alpha);
  });
}

std::vector<Kind> Kinds() {
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return int(seed >> 16) & 255;
  };
  return {
      {"opaque gradients", MakeImage(256, 256, [](int x, int y, uint8_t* p) {
         Set(p, x, y, (x + y) / 2, 255);
       }), 2},
      {"opaque noise, odd size", MakeImage(37, 19, [&](int, int, uint8_t* p) {
         Set(p, noise(), noise(), noise(), 255);
       }), 2},
      {"smoothed noise", SmoothedNoise(40, 40), 2},
      {"map drawing", Drawing(256, 256, 255), 2, true},
      {"map drawing over transparency", Drawing(100, 60, 0), 6, true},
      {"vertical shading over a fine texture", MakeImage(64, 64, [](int x, int y, uint8_t* p) {
         const int t = x * 37 % 8;
         Set(p, 100 + t + y, 60 + t + y, 30 + t + y, 255);
       }), 2},
      {"shading with grain", MakeImage(96, 80, [&](int x, int y, uint8_t* p) {
         Set(p, x + noise() % 5, y * 2 + noise() % 5, x + y + noise() % 5, 255);
       }), 2},
      {"translucent shading with grain", MakeImage(80, 96, [&](int x, int y, uint8_t* p) {
         Set(p, x + noise() % 5, y * 2 + noise() % 5, 90, 100 + y + noise() % 5);
       }), 6},
      {"one colour", MakeImage(64, 64, [](int, int, uint8_t* p) { Set(p, 10, 200, 30, 255); }), 2},
      {"one pixel", MakeImage(1, 1, [](int, int, uint8_t* p) { Set(p, 1, 2, 3, 255); }), 2},
      {"fully transparent", MakeImage(64, 64, [](int, int, uint8_t* p) { Set(p, 0, 0, 0, 0); }),
       6},
      {"colour under no alpha", MakeImage(48, 16, [](int x, int y, uint8_t* p) {
         Set(p, 200, x * 5, y * 9, 0);
       }), 6},
      {"alpha gradients", MakeImage(256, 64, [](int x, int y, uint8_t* p) {
         Set(p, 255 - x, y * 4, 77, x);
       }), 6},
      {"one translucent pixel", MakeImage(32, 32, [](int x, int y, uint8_t* p) {
         Set(p, x * 8, 100, y * 8, x == 31 && y == 31 ? 254 : 255);
       }), 6},
      {"transparent noise", MakeImage(33, 65, [&](int, int, uint8_t* p) {
         Set(p, noise(), noise(), noise(), noise());
       }), 6},
  };
}

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks of a PNG, each CRC checked; empty with a failure when the
// bytes are not a well-formed PNG.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<Chunk> chunks;
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return {};
  }
  size_t at = 8;
  while (at < png.size()) {
    if (png.size() - at < 12) {
      ADD_FAILURE() << "cut-off chunk at " << at;
      return {};
    }
    const uint32_t length = BigEndian(&png[at]);
    if (length > png.size() - at - 12) {
      ADD_FAILURE() << "chunk longer than the file at " << at;
      return {};
    }
    Chunk c{std::string(reinterpret_cast<const char*>(&png[at + 4]), 4),
            std::vector<uint8_t>(png.begin() + long(at) + 8, png.begin() + long(at) + 8 + length)};
    const uint32_t crc = uint32_t(crc32(0, &png[at + 4], length + 4));
    EXPECT_EQ(BigEndian(&png[at + 8 + length]), crc) << "CRC of " << c.type;
    chunks.push_back(std::move(c));
    at += 12 + length;
  }
  return chunks;
}

// The filtered rows of the image data as zlib inflates them.
std::vector<uint8_t> InflatedRows(const std::vector<Chunk>& chunks, size_t expected) {
  std::vector<uint8_t> stream;
  for (const Chunk& c : chunks)
    if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
  std::vector<uint8_t> rows(expected + 1);
  uLongf size = uLongf(rows.size());
  EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  rows.resize(size);
  return rows;
}

// FreeImage's reading as R, G, B, A rows top-down, or nothing.
Image DecodeWithFreeImage(const std::vector<uint8_t>& png, int* bpp) {
  FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(png.data()), DWORD(png.size()));
  FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
  FreeImage_CloseMemory(memory);
  if (!bitmap) return {0, 0, {}};
  *bpp = int(FreeImage_GetBPP(bitmap));
  const int w = int(FreeImage_GetWidth(bitmap)), h = int(FreeImage_GetHeight(bitmap));
  const int bytes = *bpp / 8;
  Image image = MakeImage(w, h, [&](int x, int y, uint8_t* p) {
    const uint8_t* s = FreeImage_GetScanLine(bitmap, h - 1 - y) + x * bytes;
    Set(p, s[FI_RGBA_RED], s[FI_RGBA_GREEN], s[FI_RGBA_BLUE], bytes == 4 ? s[FI_RGBA_ALPHA] : 255);
  });
  FreeImage_Unload(bitmap);
  return image;
}

TEST(PngEncoder, EveryKindIsAWellFormedPngReadBackExactly) {
  std::set<int> filters;
  for (const Kind& kind : Kinds()) {
    const Image& in = kind.image;
    for (int level : {0, 1, 6, 10, 12}) {
      SCOPED_TRACE(std::string(kind.name) + ", level " + std::to_string(level));
      std::vector<uint8_t> png;
      ASSERT_EQ(EncodePngImage(in.rgba.data(), in.width, in.height, level, &png), 0);
      const std::vector<Chunk> chunks = ReadChunks(png);
      ASSERT_GE(chunks.size(), 3u);
      // IHDR first: size, 8 bits, colour type, deflate, adaptive filters,
      // no interlace.
      ASSERT_EQ(chunks.front().type, "IHDR");
      const std::vector<uint8_t>& h = chunks.front().data;
      ASSERT_EQ(h.size(), 13u);
      EXPECT_EQ(BigEndian(&h[0]), uint32_t(in.width));
      EXPECT_EQ(BigEndian(&h[4]), uint32_t(in.height));
      EXPECT_EQ(std::vector<uint8_t>(h.begin() + 8, h.end()),
                std::vector<uint8_t>({8, uint8_t(kind.colourType), 0, 0, 0}));
      EXPECT_EQ(chunks.back().type, "IEND");
      EXPECT_TRUE(chunks.back().data.empty());
      // 72 dots per inch, as the tiles always said.
      bool physical = false;
      for (const Chunk& c : chunks)
        if (c.type == "pHYs")
          physical = c.data == std::vector<uint8_t>({0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1});
      EXPECT_TRUE(physical);
      const size_t rowBytes = size_t(in.width) * (kind.colourType == 2 ? 3 : 4) + 1;
      const std::vector<uint8_t> rows = InflatedRows(chunks, rowBytes * in.height);
      ASSERT_EQ(rows.size(), rowBytes * in.height);
      for (int y = 0; y < in.height; ++y) {
        ASSERT_LE(rows[y * rowBytes], kind.drawing ? 0 : 4) << "row " << y;
        filters.insert(rows[y * rowBytes]);
      }

      int bpp = 0;
      const Image out = DecodeWithFreeImage(png, &bpp);
      EXPECT_EQ(bpp, kind.colourType == 2 ? 24 : 32);
      EXPECT_EQ(out.width, in.width);
      EXPECT_EQ(out.height, in.height);
      EXPECT_TRUE(out.rgba == in.rgba) << "the pixels differ";
    }
  }
  // Every filter was used somewhere (on the shaded kinds), and so was read
  // back.
  EXPECT_EQ(filters, std::set<int>({0, 1, 2, 3, 4}));
}

// Rows are filtered by the filter with the smallest sum of magnitudes: None
// for bytes near 0 and 256 that jump about, Sub for a ramp along the row, Up
// for a row like the one above.
TEST(PngEncoder, EachRowTakesTheFilterOfSmallestDifferences) {
  const Image image = MakeImage(64, 3, [&](int x, int y, uint8_t* p) {
    const int v = x % 2 ? 250 : 2;
    if (y == 0) Set(p, v, v, v, 255);
    else Set(p, x, x * 2, x * 3, 255);
  });
  std::vector<uint8_t> png;
  ASSERT_EQ(EncodePngImage(image.rgba.data(), 64, 3, 6, &png), 0);
  const size_t rowBytes = 64 * 3 + 1;
  const std::vector<uint8_t> rows = InflatedRows(ReadChunks(png), 3 * rowBytes);
  ASSERT_EQ(rows.size(), 3 * rowBytes);
  EXPECT_EQ(std::vector<int>({rows[0], rows[rowBytes], rows[2 * rowBytes]}),
            std::vector<int>({0, 1, 2}));
}

TEST(PngEncoder, RefusesWhatPngCannotHold) {
  const std::vector<uint8_t> pixel = {1, 2, 3, 4};
  std::vector<uint8_t> png = {9};
  struct Case {
    const uint8_t* pixels;
    int width, height, level;
  } cases[] = {{nullptr, 1, 1, 6},        {pixel.data(), 0, 1, 6}, {pixel.data(), 1, 0, 6},
               {pixel.data(), -1, 1, 6},  {pixel.data(), 1, 1, -1}, {pixel.data(), 1, 1, 13}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodePngImage(c.pixels, c.width, c.height, c.level, &png), -1)
        << c.width << " x " << c.height << " level " << c.level;
    EXPECT_TRUE(png.empty());
  }
}

// Each thread has its own compressors and buffers: tiles encoded side by
// side come out as they do one after another.
TEST(PngEncoder, ThreadsEncodingAtOnceGiveTheSameBytes) {
  const std::vector<Kind> kinds = Kinds();
  std::vector<std::vector<uint8_t>> alone(kinds.size()), together(kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) {
    const Image& im = kinds[k].image;
    ASSERT_EQ(EncodePngImage(im.rgba.data(), im.width, im.height, 10, &alone[k]), 0);
  }
  std::vector<std::thread> threads;
  for (size_t k = 0; k < kinds.size(); ++k)
    threads.emplace_back([&, k] {
      const Image& im = kinds[k].image;
      for (int round = 0; round < 5; ++round)
        EncodePngImage(im.rgba.data(), im.width, im.height, round % 2 == 0 ? 10 : 3, &together[k]);
    });
  for (std::thread& t : threads) t.join();
  for (size_t k = 0; k < kinds.size(); ++k) EXPECT_EQ(together[k], alone[k]) << kinds[k].name;
}

}  // namespace
