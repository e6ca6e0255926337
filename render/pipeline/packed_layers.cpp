// The packed layers (packed_layers.h): the pool of blocks their pixels live
// in, the packing of a finished layer, and its blend and unpacking.
#include "render/pipeline/packed_layers.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/platform.h"
#include "render/look/compositing_bodies.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/fault_injection.h"
#include "render/render.h"
#include "render/pipeline/row_loop.h"

namespace {
// Passes `body` each non-empty row part three ways: its packed pixels, the map pixels under it and
// the pixel count. The map's row stride comes from the layer's own width, so the map must be
// exactly as wide as the layer was.
template <class SpanBody>
void RunPackedRows(const PackedLayer& packed, uint8_t* map, const SpanBody& body) {
  const size_t rowBytes = size_t(packed.width) * 4;
  RunFlaggedRows(
      [&](int first, int end) {
        for (int y = first; y < end; ++y) {
          const int from = packed.spans[2 * size_t(y)], to = packed.spans[2 * size_t(y) + 1];
          if (to <= from) continue;
          body(packed.pixels + packed.offsets[size_t(y)],
               map + size_t(y) * rowBytes + size_t(from) * 4, to - from);
        }
      },
      packed.height, packed.rows.data());
}
}  // namespace

// ---- The pool -----------------------------------------------------------------

namespace {
// `capacity` must stay the length that was mapped: it is what munmap gets and what the byte count
// falls by.
struct Block {
  uint8_t* data;
  size_t capacity;
};
std::mutex PoolLock;
std::vector<Block> Pool;
// Bytes of every block mapped, in use or pooled, and their limit.
size_t MappedBytes = 0;
// Guarded by PoolLock, like the pool and MappedBytes.
size_t PoolLimit = kPackedPoolKeep;
// Atomic so that it can be read without the lock; it only counts, so relaxed order is enough.
std::atomic<uint64_t> Mappings{0};

constexpr size_t kBlockGrain = size_t(64) << 10;

// A block of at least `bytes` bytes: the smallest pooled one that is not
// much larger, else a new mapping while the limit allows; else the
// smallest pooled one that fits, or none.
Block TakeBlock(size_t bytes) {
  // Rounded up to whole grains of 64 KiB: 1 byte takes 65536, 65537 bytes take 131072.
  const size_t capacity = (bytes + kBlockGrain - 1) / kBlockGrain * kBlockGrain;
  std::lock_guard<std::mutex> hold(PoolLock);
  size_t best = Pool.size();
  for (size_t k = 0; k < Pool.size(); ++k)
    if (Pool[k].capacity >= bytes &&
        (best == Pool.size() || Pool[k].capacity < Pool[best].capacity))
      best = k;
  // Pooled blocks count as mapped too, so a new mapping can be refused while the pool holds only
  // blocks that are too small.
  const bool newAllowed = MappedBytes + capacity <= PoolLimit;
  // For 100 KiB, rounded to 128, a pooled block of 256 KiB is taken at once; one of 320 KiB is
  // taken only when the limit forbids a new mapping.
  if (best < Pool.size() && (Pool[best].capacity <= 2 * capacity || !newAllowed)) {
    const Block block = Pool[best];
    // MappedBytes stays as it is: the block leaves the pool but is still mapped.
    Pool.erase(Pool.begin() + long(best));
    return block;
  }
  if (!newAllowed) return {nullptr, 0};
  void* p = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return {nullptr, 0};
  MappedBytes += capacity;
  Mappings.fetch_add(1, std::memory_order_relaxed);
  return {static_cast<uint8_t*>(p), capacity};
}

// The block goes back mapped, whatever the limit; only TrimPoolTo unmaps.
void GiveBlock(uint8_t* data, size_t capacity) {
  if (!data) return;
  std::lock_guard<std::mutex> hold(PoolLock);
  Pool.push_back({data, capacity});
}

// Unmaps pooled blocks, smallest first, until the mapped ones hold at most
// `keep` bytes (blocks in use stay).
void TrimPoolTo(size_t keep) {
  // Collected under the lock and unmapped after it, so that the system calls hold up no thread
  // that wants a block.
  std::vector<Block> freed;
  {
    std::lock_guard<std::mutex> hold(PoolLock);
    // The largest blocks serve the most layers: they go last.
    std::sort(Pool.begin(), Pool.end(),
              [](const Block& a, const Block& b) { return a.capacity > b.capacity; });
    // With 64, 128 and 256 KiB pooled, nothing in use and 256 KiB to keep, the first two go and
    // the last stays.
    while (!Pool.empty() && MappedBytes > keep) {
      freed.push_back(Pool.back());
      MappedBytes -= Pool.back().capacity;
      Pool.pop_back();
    }
  }
  for (const Block& block : freed) munmap(block.data, block.capacity);
}

}  // namespace

// The lock is let go before the trim, which takes it again: a std::mutex must not be locked twice
// by one thread.
void SetPackedPoolLimit(size_t bytes) {
  {
    std::lock_guard<std::mutex> hold(PoolLock);
    PoolLimit = bytes;
  }
  TrimPoolTo(bytes);
}

// The blocks stay mapped up to the render's limit: mapped anew, their
// pages would be faulted in and cleared again by the next render's packing.
// Under an address space limit the space goes to the next render's buffers.
void TrimPackedPool() {
  size_t limit;
  {
    std::lock_guard<std::mutex> hold(PoolLock);
    limit = PoolLimit;
  }
  // Lowers the limit for this trim only; PoolLimit keeps its value.
  if (UnderAddressSpaceLimit()) limit = std::min(limit, kPackedPoolKeep);
  TrimPoolTo(limit);
}

// PoolLimit is unchanged, so later layers may map blocks up to it again.
void ReleasePackedPool(size_t keep) { TrimPoolTo(keep); }

uint64_t PackedPoolMappings() { return Mappings.load(std::memory_order_relaxed); }

PackedLayer::PackedLayer(PackedLayer&& other) noexcept { *this = std::move(other); }

PackedLayer& PackedLayer::operator=(PackedLayer&& other) noexcept {
  if (this == &other) return *this;
  // Our own block goes back to the pool first; overwriting the pointer would lose it.
  Release();
  width = other.width;
  height = other.height;
  rows = std::move(other.rows);
  spans = std::move(other.spans);
  offsets = std::move(other.offsets);
  pixels = other.pixels;
  bytes = other.bytes;
  capacity = other.capacity;
  oneColour = other.oneColour;
  colour = other.colour;
  // The block now has one owner. Left in `other`, it would enter the pool twice and could be
  // handed to two layers.
  other.pixels = nullptr;
  other.oneColour = false;
  other.bytes = other.capacity = 0;
  return *this;
}

PackedLayer::~PackedLayer() { Release(); }

// Gives back only the block; the size, rows, spans and colour mark stay until the next packing
// sets them.
void PackedLayer::Release() {
  GiveBlock(pixels, capacity);
  pixels = nullptr;
  bytes = capacity = 0;
}

// Spans [2, 5), [0, 0) and [1, 3) give 12 + 0 + 8 = 20 bytes.
size_t PackedLayerBytes(const int32_t* spans, int height) {
  size_t bytes = 0;
  for (int y = 0; y < height; ++y)
    if (spans[2 * y + 1] > spans[2 * y]) bytes += size_t(spans[2 * y + 1] - spans[2 * y]) * 4;
  return bytes;
}

// Needs no block: the colour and the size are enough for UnpackLayer to fill the image.
void PackOneColourLayer(int width, int height, uint32_t colour, PackedLayer& packed) {
  packed.Release();
  packed.width = width;
  packed.height = height;
  packed.oneColour = true;
  packed.colour = colour;
  packed.rows.clear();
  packed.spans.clear();
  packed.offsets.clear();
}

// Moves the drawn parts out of `layer`, one behind the other. Both ways to fail come before the
// first row is moved, so on false the layer still holds all its pixels.
bool PackLayer(uint8_t* layer, int width, int height, const uint8_t* rowFlags,
               const int32_t* spans, PackedLayer& packed) {
  if (FaultDue(FaultPoint::Packing)) return false;
  const size_t bytes = PackedLayerBytes(spans, height);
  // A block that is large enough is used again. A layer without pixels needs 0 bytes and takes
  // none.
  if (bytes > packed.capacity) {
    packed.Release();
    const Block block = TakeBlock(bytes);
    if (!block.data) return false;
    packed.pixels = block.data;
    packed.capacity = block.capacity;
  }
  packed.oneColour = false;
  packed.bytes = bytes;
  packed.width = width;
  packed.height = height;
  packed.rows.assign(rowFlags, rowFlags + height);
  packed.spans.assign(spans, spans + 2 * size_t(height));
  packed.offsets.resize(size_t(height));
  const size_t rowBytes = size_t(width) * 4;
  size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    // Set for empty rows too, which share the next row's offset: spans [2, 5), [0, 0), [1, 3) give
    // 0, 12, 12.
    packed.offsets[size_t(y)] = offset;
    const int from = spans[2 * y], to = spans[2 * y + 1];
    if (to <= from) continue;
    uint8_t* part = layer + size_t(y) * rowBytes + size_t(from) * 4;
    const size_t n = size_t(to - from) * 4;
    std::memcpy(packed.pixels + offset, part, n);
    // Leaves the buffer all zero again, provided it was zero outside the spans, without a sweep
    // over the whole image.
    std::memset(part, 0, n);
    offset += n;
  }
  return true;
}

void BlendPackedLayer(const PackedLayer& packed, uint8_t* map, int mode,
                      const MapStyleRecord& style) {
  // A one-colour layer has no packed pixels and is not blended here. A block kept from an earlier
  // packing can be there with 0 bytes in use.
  if (packed.oneColour || !packed.pixels || !packed.bytes) return;
  if (mode == ModeBorderColors) {
    const ApplySendLayerDataCopy2MapFlag4 colours = BorderMarksBody(nullptr, nullptr, style);
    RunPackedRows(packed, map, [&colours](const uint8_t* l, uint8_t* m, int count) {
      BlendBorderPixels(l, m, count, colours);
    });
  } else {
    // Every mode but the border colours and the alpha cut blends with flag 0.
    const int flag = mode == ModeCutAlpha ? 1 : 0;
    RunPackedRows(packed, map, [flag](const uint8_t* l, uint8_t* m, int count) {
      BlendLayerPixels(flag, l, m, count);
    });
  }
}

// Writes only the spans of a packed layer, so the image must be zero beforehand to get the whole
// layer back; a one-colour layer overwrites every pixel.
void UnpackLayer(const PackedLayer& packed, uint8_t* image) {
  const size_t rowBytes = size_t(packed.width) * 4;
  if (packed.oneColour) {
    uint32_t* pixel = reinterpret_cast<uint32_t*>(image);
    std::fill(pixel, pixel + size_t(packed.width) * size_t(packed.height), packed.colour);
    return;
  }
  for (int y = 0; y < packed.height; ++y) {
    const int from = packed.spans[2 * size_t(y)], to = packed.spans[2 * size_t(y) + 1];
    if (to <= from) continue;
    std::memcpy(image + size_t(y) * rowBytes + size_t(from) * 4,
                packed.pixels + packed.offsets[size_t(y)], size_t(to - from) * 4);
  }
}
