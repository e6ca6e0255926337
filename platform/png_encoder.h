// PNG in memory from 8-bit R, G, B, A pixels: the tile exports' encoder.
// Deflate comes from libdeflate, which compresses a whole buffer at once and
// reaches zlib's best compression at a fraction of its time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// libdeflate's levels: 1 fastest .. 12 smallest.
constexpr int kPngFastestLevel = 1, kPngSmallestLevel = 12;

// Encodes `width` x `height` pixels (rows top-down, `width` x 4 bytes each)
// as a PNG into `out`: 8-bit RGB when every pixel is opaque, 8-bit RGBA
// otherwise, at 72 dots per inch, the image data in one zlib stream at
// `level`, its rows unfiltered, or (for smooth shading, where that is
// smaller) each by the filter whose bytes have the smallest sum of
// magnitudes. 0, -1 (a size PNG cannot hold) or kPngNoMemory; `out` is
// left empty then. Any thread may call it.
constexpr int kPngNoMemory = -2;
int EncodePngImage(const uint8_t* rgba, int width, int height, int level,
                   std::vector<uint8_t>* out);
