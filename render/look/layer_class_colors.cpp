// The colour word of each layer class in the style record.
#include <cstddef>
#include <cstring>

#include "core/core.h"
#include "render/render.h"

namespace {
// Record offset of each class's colour word; 0 for classes without a colour.
constexpr uint16_t kColorOffset[kLayerClassCount] = {
    8,     0,    0,    636,  640,  332,  504,  504,  504,  504,   // 0-9
    568,   484,  492,  516,  14620, 14624, 476, 476, 476,  476,   // 10-19
    476,   476,  476,  476,  368,  496,  496,  496,  496,  496,   // 20-29
    496,   496,  496,  476,  476,  552,  364,  500,  364,  520,   // 30-39
    488,   536,  524,  356,  500,  644,  3496, 648,  540,  340,   // 40-49
    512,   3532, 544,  544,  544,  548,  564,  568,  572,  556,   // 50-59
    556,   556,  556,  3492, 340,  476,  476,  508,  360,  344,   // 60-69
    348,   488,  488,  488,  488,  480,  480,  480,  480,  0,     // 70-79
    328,   328,  328,  328,  3488, 14656, 524, 9176, 356,  3476,  // 80-89
    3480,  0,    0,    0,    0,    0,    0,    0,    0,    9172,  // 90-99
    0,     0,    0,    0,    0,    0,    0,    0,    0,    0,     // 100-109
    0,     0,    0,    0,    0,    0,    336,  3484, 14616, 0,    // 110-119
    0,     0,    0,                                              // 120-122
};
}  // namespace

// Finds the colour through the byte offset in kColorOffset: class 3 reads the four bytes at 636. A
// class outside the table or without a colour gives 0, which a caller cannot tell from a stored
// word of 0.
uint32_t LayerClassColorOf(const MapStyleRecord& style, int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0;
  const uint16_t off = kColorOffset[layerClass];
  if (!off) return 0;
  uint32_t colour;
  // The offset counts bytes, hence the cast before adding; memcpy reads the word without alignment
  // or aliasing trouble. The offsets are plain numbers, so moving fields in MapStyleRecord means
  // updating the table too.
  std::memcpy(&colour, reinterpret_cast<const uint8_t*>(&style) + off, 4);
  return colour;
}

// Reads MapStyle at the time of the call, so later changes to that record show in the next result.
uint32_t LayerClassColor(int layerClass) { return LayerClassColorOf(MapStyle, layerClass); }
