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

// One layer image, width x height x 4 bytes R, G, B, A, and what is known of
// its rows: moved, never copied; its destructor unmaps it. What is known
// changes only through the transitions below, in the order a class goes
// through them: BeginDrawing, then DrewRows, and HandedOver when the layer
// leaves the buffer; Forget when the buffer was written behind its flags.
struct LayerBuffer {
  uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  // Two a row, sized by BeginDrawing: where the library can have drawn,
  // [from, to), which the finishing sweep narrows to the drawn part.
  std::vector<int32_t> spans;
  // One flag a row, sized by BeginDrawing, non-zero for a row that may hold
  // a non-zero byte (the finishing sweep writes 2 for a drawn row, 0 else);
  // believed only from DrewRows on.
  std::vector<uint8_t> rows;
  size_t mapped = 0;  // length of the mapping

  LayerBuffer() = default;
  LayerBuffer(LayerBuffer&& other) noexcept;
  LayerBuffer& operator=(LayerBuffer&& other) noexcept;
  LayerBuffer(const LayerBuffer&) = delete;
  LayerBuffer& operator=(const LayerBuffer&) = delete;
  ~LayerBuffer();

  bool Fits(int w, int h) const { return pixels && width == w && height == h; }
  // Every byte is known to be zero.
  bool IsClean() const { return known == kClean; }
  // The row flags when they are known (null: every row may hold pixels).
  const uint8_t* FlaggedRows() const { return known == kFlagged ? rows.data() : nullptr; }

  // Zeroes what may be non-zero (the flagged rows, or everything when not
  // known); the buffer is then clean.
  void Clear();
  // The library is about to draw into the buffer: what is known to be
  // drawn is zeroed first, and true says the buffer is all zero (the
  // library need not clear it). Until DrewRows nothing is known.
  bool BeginDrawing();
  // The finishing sweep has written `rows`: bytes are non-zero only in the
  // rows they flag.
  void DrewRows();
  // What the buffer held went elsewhere (packed, or as one colour) and its
  // bytes are all zero again, or the library left it so.
  void HandedOver();
  // Written beyond its flags (a glow spread), or left by a failed class:
  // any byte may be non-zero, and the next drawing clears it whole.
  void Forget();
  // Unmaps the pixels (the buffer is then empty).
  void Free();

 private:
  enum Known : uint8_t { kUnknown, kClean, kFlagged };
  Known known = kUnknown;
  // Checking builds: ends the process when a byte of the clean buffer is
  // not zero.
  void CheckClean() const;
  friend LayerBuffer NewLayerBuffer(int width, int height);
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
