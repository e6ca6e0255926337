// Layer buffers: whole pages of anonymous memory for the workers' renders
// and the parked layers, each with what is known of its rows. A buffer
// given back stays mapped as a spare for the next one of its size: on this
// kind of machine a fresh mapping costs a page fault and a page clear for
// every page of a 64 MB layer, more than the clearing of the few rows a
// layer drew.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What is known of a buffer's rows.
enum LayerRows : uint8_t {
  kRowsUnknown = 0,  // any byte may be non-zero
  kRowsClean = 1,    // every byte is zero
  kRowsFlagged = 2,  // bytes are non-zero only in the rows `rows` flags
};

// One layer image, width x height x 4 bytes R, G, B, A, and its row flags:
// moved, never copied; its destructor unmaps it.
struct LayerBuffer {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  uint8_t known = kRowsUnknown;
  // With kRowsFlagged: one flag a row, non-zero for a row that may hold a
  // non-zero byte (the finishing sweep writes 2 for a drawn row, 0 else),
  // and the drawn part [from, to) of each row, two a row.
  std::vector<uint8_t> rows;
  std::vector<int32_t> spans;
  size_t mapped = 0;  // length of the mapping

  LayerBuffer() = default;
  LayerBuffer(LayerBuffer&& other) noexcept;
  LayerBuffer& operator=(LayerBuffer&& other) noexcept;
  LayerBuffer(const LayerBuffer&) = delete;
  LayerBuffer& operator=(const LayerBuffer&) = delete;
  ~LayerBuffer();

  bool Fits(int w, int h) const { return pixels && width == w && height == h; }
  // The row flags when they are known (null: every row may hold pixels).
  const uint8_t* FlaggedRows() const { return known == kRowsFlagged ? rows.data() : nullptr; }
  // Zeroes what may be non-zero (the flagged rows, or everything when not
  // known); the buffer is then clean.
  void Clear();
  // Unmaps the pixels (the buffer is then empty).
  void Free();
};

// A buffer of width x height pixels: a spare of that size (its rows as
// they were left), else a new zeroed mapping; no pixels when none can be
// had.
LayerBuffer NewLayerBuffer(int width, int height);
// The memory of the layers the compositor builds itself, beside the layer
// buffers: the background, relief and ocean mosaics and images, and the
// water closing's mask. malloc'ed (freed with free); null when the system
// gives none, or when a test makes it fail.
void* AllocateRasterLayerMemory(size_t bytes);
// Keeps the buffer as a spare. Under an address-space limit it is unmapped
// instead: the address space it holds may be what the map library needs.
void KeepSpareLayerBuffer(LayerBuffer&& buffer);
// Spares kept now.
int SpareLayerBuffers();
// New mappings made since the program started.
uint64_t LayerBufferMappings();
// Unmaps the spares not of width x height and those beyond `keep`.
void TrimSpareLayerBuffers(int keep, int width, int height);
