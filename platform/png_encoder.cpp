// PNG encoding of tiles: the rows filtered, the image data compressed by
// libdeflate in one call, the chunks written by hand. The chunks are those
// image libraries write for such an image (header, physical size, data,
// end); the data goes in one IDAT chunk, which PNG allows at any size up to
// 2^31 - 1 bytes.
//
// Filtering: the usual per-row choice (the filter whose bytes have the
// smallest sum of magnitudes) suits pictures, but map drawing (flat colours,
// sharp edges, the same few edge colours again and again) compresses a fifth
// smaller unfiltered, at any level. A tile is compressed unfiltered; one with
// smooth shading in it (relief, a satellite picture: many small steps from
// pixel to pixel) is compressed with the per-row filters too, and keeps the
// smaller. On the tiles of bench/tile_encoding_bench this gives less than
// either way alone, for maps with and without pictures.
#include "platform/png_encoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kLargestChunk = 0x7FFFFFFFu;
// 72 dots per inch, in dots per metre.
constexpr uint32_t kDotsPerMetre = 2835;

enum RowFilter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// What a thread keeps between tiles: a compressor per level (making one costs
// more than compressing a small tile at the faster levels) and the buffers.
struct EncoderScratch {
  libdeflate_compressor* compressors[kPngSmallestLevel + 1] = {};
  std::vector<uint8_t> filtered, unfiltered, compressed, trial, rows;
  ~EncoderScratch() {
    for (libdeflate_compressor* c : compressors) libdeflate_free_compressor(c);
  }
  libdeflate_compressor* Compressor(int level) {
    if (!compressors[level]) compressors[level] = libdeflate_alloc_compressor(level);
    return compressors[level];
  }
};
thread_local EncoderScratch Scratch;

void PutBigEndian(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Appends a chunk whose data is already in place behind its length and type
// (`at` is where the length goes): fills both in and appends the CRC of type
// and data.
void CloseChunk(uint8_t* at, const char* type, uint32_t length) {
  PutBigEndian(at, length);
  std::memcpy(at + 4, type, 4);
  PutBigEndian(at + 8 + length, uint32_t(libdeflate_crc32(0, at + 4, size_t(length) + 4)));
}

struct PixelSteps {
  bool opaque = true;
  size_t small = 0;  // pixels 1 to 8 away from their left neighbour in each channel
};

PixelSteps ScanPixels(const uint8_t* rgba, int width, int height) {
  PixelSteps steps;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgba + size_t(y) * width * 4;
    if (row[3] != 255) steps.opaque = false;
    for (int x = 1; x < width; ++x) {
      const uint8_t* p = row + size_t(x) * 4;
      if (p[3] != 255) steps.opaque = false;
      int most = 0;
      for (int k = 0; k < 4; ++k) most = std::max(most, std::abs(int(p[k]) - int(p[k - 4])));
      steps.small += most >= 1 && most <= 8;
    }
  }
  return steps;
}

// Smooth shading: at least one pixel in fifty a small step from its left
// neighbour. Map drawing without pictures stays well below (the odd step
// where two areas of near colours meet).
bool Shaded(const PixelSteps& steps, size_t pixels) { return steps.small * 50 >= pixels; }

// The magnitude of a filtered byte taken as a signed difference: the measure
// of the usual heuristic, under which small differences either way count as
// small.
inline unsigned Magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Filters `row` (its `n` bytes, pixels of `bpp` bytes) against `prev` (the
// row above, zeros for the first) by `filter` into `out`; the sum of the
// magnitudes of what it wrote.
unsigned FilterRow(RowFilter filter, const uint8_t* row, const uint8_t* prev, size_t n, int bpp,
                   uint8_t* out) {
  unsigned sum = 0;
  const size_t b = size_t(bpp);
  switch (filter) {
    case kNone:
      for (size_t i = 0; i < n; ++i) sum += Magnitude(out[i] = row[i]);
      break;
    case kSub:
      for (size_t i = 0; i < b; ++i) sum += Magnitude(out[i] = row[i]);
      for (size_t i = b; i < n; ++i) sum += Magnitude(out[i] = uint8_t(row[i] - row[i - b]));
      break;
    case kUp:
      for (size_t i = 0; i < n; ++i) sum += Magnitude(out[i] = uint8_t(row[i] - prev[i]));
      break;
    case kAverage:
      for (size_t i = 0; i < b; ++i) sum += Magnitude(out[i] = uint8_t(row[i] - (prev[i] >> 1)));
      for (size_t i = b; i < n; ++i)
        sum += Magnitude(out[i] = uint8_t(row[i] - ((row[i - b] + prev[i]) >> 1)));
      break;
    case kPaeth:
      for (size_t i = 0; i < b; ++i) sum += Magnitude(out[i] = uint8_t(row[i] - prev[i]));
      for (size_t i = b; i < n; ++i)
        sum += Magnitude(out[i] = uint8_t(row[i] - Paeth(row[i - b], prev[i], prev[i - b])));
      break;
  }
  return sum;
}

// The image's rows as PNG filters them: per row the filter byte and the
// filtered bytes, the filter chosen by the smallest sum of magnitudes (ties to
// the simpler filter). `rows` holds the unfiltered rows packed to `bpp`
// bytes a pixel.
void FilterRows(const uint8_t* rows, size_t rowBytes, int height, int bpp, uint8_t* out,
                uint8_t* trial) {
  const std::vector<uint8_t> zeros(rowBytes, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + size_t(y) * rowBytes;
    const uint8_t* prev = y > 0 ? row - rowBytes : zeros.data();
    uint8_t* line = out + size_t(y) * (rowBytes + 1);
    line[0] = kNone;
    unsigned best = FilterRow(kNone, row, prev, rowBytes, bpp, line + 1);
    for (RowFilter f : {kSub, kUp, kAverage, kPaeth}) {
      const unsigned sum = FilterRow(f, row, prev, rowBytes, bpp, trial);
      if (sum < best) {
        best = sum;
        line[0] = f;
        std::memcpy(line + 1, trial, rowBytes);
      }
    }
  }
}

// The rows with filter byte 0 (none) before each.
void UnfilteredRows(const uint8_t* rows, size_t rowBytes, int height, uint8_t* out) {
  for (int y = 0; y < height; ++y) {
    uint8_t* line = out + size_t(y) * (rowBytes + 1);
    line[0] = kNone;
    std::memcpy(line + 1, rows + size_t(y) * rowBytes, rowBytes);
  }
}

// The zlib stream of `size` bytes into `out`; its length, 0 on failure.
size_t Compress(libdeflate_compressor* compressor, const std::vector<uint8_t>& in, size_t size,
                std::vector<uint8_t>* out) {
  out->resize(libdeflate_zlib_compress_bound(compressor, size));
  return libdeflate_zlib_compress(compressor, in.data(), size, out->data(), out->size());
}

int Encode(const uint8_t* rgba, int width, int height, int level, std::vector<uint8_t>* out) {
  const size_t pixels = size_t(width) * size_t(height);
  const PixelSteps steps = ScanPixels(rgba, width, height);
  const int bpp = steps.opaque ? 3 : 4;
  const size_t rowBytes = size_t(width) * bpp;
  const size_t filteredSize = (rowBytes + 1) * size_t(height);
  if (filteredSize / size_t(height) != rowBytes + 1) return -1;
  EncoderScratch& s = Scratch;
  libdeflate_compressor* compressor = s.Compressor(level);
  if (!compressor) return kPngNoMemory;
  // Opaque pixels lose their alpha before filtering; RGBA ones are filtered
  // where they are.
  const uint8_t* rows = rgba;
  if (steps.opaque) {
    s.rows.resize(pixels * 3);
    uint8_t* d = s.rows.data();
    for (size_t i = 0; i < pixels; ++i, d += 3) std::memcpy(d, rgba + i * 4, 3);
    rows = s.rows.data();
  }
  s.unfiltered.resize(filteredSize);
  UnfilteredRows(rows, rowBytes, height, s.unfiltered.data());
  size_t packed = Compress(compressor, s.unfiltered, filteredSize, &s.compressed);
  if (packed == 0) return -1;
  if (Shaded(steps, pixels)) {
    s.filtered.resize(filteredSize + rowBytes);  // the last row's worth is the trial row
    FilterRows(rows, rowBytes, height, bpp, s.filtered.data(), s.filtered.data() + filteredSize);
    const size_t other = Compress(compressor, s.filtered, filteredSize, &s.trial);
    if (other != 0 && other < packed) {
      packed = other;
      s.compressed.swap(s.trial);
    }
  }
  if (packed > kLargestChunk) return -1;

  constexpr size_t kHeader = 8 + 12 + 13 + 12 + 9, kTrailer = 12;
  out->resize(kHeader + 12 + packed + kTrailer);
  uint8_t* p = out->data();
  std::memcpy(p, kSignature, 8);
  uint8_t* ihdr = p + 8;
  PutBigEndian(ihdr + 8, uint32_t(width));
  PutBigEndian(ihdr + 12, uint32_t(height));
  ihdr[16] = 8;                     // bits a sample
  ihdr[17] = steps.opaque ? 2 : 6;  // RGB or RGBA
  ihdr[18] = ihdr[19] = ihdr[20] = 0;  // deflate, adaptive filters, not interlaced
  CloseChunk(ihdr, "IHDR", 13);
  uint8_t* phys = ihdr + 12 + 13;
  PutBigEndian(phys + 8, kDotsPerMetre);
  PutBigEndian(phys + 12, kDotsPerMetre);
  phys[16] = 1;  // the unit is the metre
  CloseChunk(phys, "pHYs", 9);
  uint8_t* idat = phys + 12 + 9;
  std::memcpy(idat + 8, s.compressed.data(), packed);
  CloseChunk(idat, "IDAT", uint32_t(packed));
  CloseChunk(idat + 12 + packed, "IEND", 0);
  return 0;
}

}  // namespace

int EncodePngImage(const uint8_t* rgba, int width, int height, int level,
                   std::vector<uint8_t>* out) {
  out->clear();
  if (!rgba || width < 1 || height < 1 || level < 0 || level > kPngSmallestLevel ||
      uint32_t(width) > kLargestChunk || uint32_t(height) > kLargestChunk)
    return -1;
  int result = -1;
  try {
    result = Encode(rgba, width, height, level, out);
  } catch (const std::bad_alloc&) {
    result = kPngNoMemory;
  }
  if (result != 0) out->clear();
  return result;
}
