// Finished layers kept packed: only the drawn part of each row, one after
// another. A class that waits for its turn costs what it drew, not a whole
// image, and its worker's buffer is free for the next class at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/map_style_record.h"

// The pixels live in blocks of a pool that renders reuse: blocks are not
// given back to the system while a render runs (that would stall every
// core), all blocks together hold at most the pool's limit (a layer that
// does not fit stays unpacked), and they stay mapped between renders up to
// that limit (at most kPackedPoolKeep bytes once the render releases its
// buffers).
struct PackedLayer {
  int width = 0, height = 0;
  // Per row: 2 for a row with pixels, else 0 (the finishing sweep's row
  // flags); the packed part [from, to) and where its pixels start.
  std::vector<uint8_t> rows;
  std::vector<int32_t> spans;
  std::vector<size_t> offsets;
  uint8_t* pixels = nullptr;
  size_t bytes = 0;
  size_t capacity = 0;
  // A layer of one colour over the whole image (see LayerBlendsFromOneColour)
  // waits as that colour alone: R, G, B, A bytes in memory order, no rows.
  bool oneColour = false;
  uint32_t colour = 0;

  PackedLayer() = default;
  PackedLayer(PackedLayer&& other) noexcept;
  PackedLayer& operator=(PackedLayer&& other) noexcept;
  PackedLayer(const PackedLayer&) = delete;
  PackedLayer& operator=(const PackedLayer&) = delete;
  ~PackedLayer();
  size_t Bytes() const { return bytes; }
  // Returns the pixels' block to the pool.
  void Release();
};

constexpr size_t kPackedPoolKeep = size_t(16) << 20;
// Frees the pool's unused blocks beyond the pool's limit (between renders).
void TrimPackedPool();
// Frees the pool's unused blocks beyond `keep` bytes, smallest first.
void ReleasePackedPool(size_t keep);
// The most bytes the pool's blocks may hold (set by the scheduler for each
// render from what its layer buffers leave of their budget); unused blocks
// beyond it are freed.
void SetPackedPoolLimit(size_t bytes);
// How many blocks the pool has mapped since the start.
uint64_t PackedPoolMappings();

// The bytes the drawn parts take (`spans` two a row, see FinishRenderedLayer).
size_t PackedLayerBytes(const int32_t* spans, int height);
// Makes `packed` the layer of width x height pixels all `colour`; its block,
// if any, goes back to the pool.
void PackOneColourLayer(int width, int height, uint32_t colour, PackedLayer& packed);
// Moves the drawn parts of a finished layer into `packed` and zeroes them in
// `layer`, which is then all zero. False (nothing changed) when no memory
// for them can be had.
bool PackLayer(uint8_t* layer, int width, int height, const uint8_t* rowFlags,
               const int32_t* spans, PackedLayer& packed);
// Blends a packed layer into the map as BlendLayer does the whole image, for
// the modes over, cut-out and border marks; a layer of one colour goes in by
// BlendOneColourLayer (blend_plan.h) instead, and is left alone here.
void BlendPackedLayer(const PackedLayer& packed, uint8_t* map, int mode,
                      const MapStyleRecord& style);
// Writes the packed pixels (or the one colour everywhere) into an all-zero
// image of the layer's size.
void UnpackLayer(const PackedLayer& packed, uint8_t* image);
