// The layer buffers' mappings, what is known of their rows, and the spares
// kept mapped between classes (layer_buffers.h says why).
#include "render/pipeline/layer_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/platform.h"
#include "render/pipeline/fault_injection.h"
#include "render/pipeline/invariants.h"

namespace {
size_t PageBytes() {
  static const size_t bytes = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : size_t(4096);
  }();
  return bytes;
}

// Whether every byte is zero: a scan of the whole buffer, for the checking
// builds.
bool AllBytesZero(const uint8_t* bytes, size_t size) {
  static const uint8_t zeros[4096] = {};
  for (size_t at = 0; at < size; at += sizeof zeros)
    if (std::memcmp(bytes + at, zeros, std::min(sizeof zeros, size - at)) != 0) return false;
  return true;
}

std::atomic<uint64_t> Mappings{0};
std::mutex SpareLock;
std::vector<LayerBuffer> Spares;
}  // namespace

LayerBuffer::LayerBuffer(LayerBuffer&& other) noexcept { *this = std::move(other); }

LayerBuffer& LayerBuffer::operator=(LayerBuffer&& other) noexcept {
  if (this == &other) return *this;
  Free();
  pixels = std::exchange(other.pixels, nullptr);
  width = std::exchange(other.width, 0);
  height = std::exchange(other.height, 0);
  known = std::exchange(other.known, kUnknown);
  mapped = std::exchange(other.mapped, 0);
  rows = std::move(other.rows);
  spans = std::move(other.spans);
  other.rows.clear();
  other.spans.clear();
  return *this;
}

LayerBuffer::~LayerBuffer() { Free(); }

void LayerBuffer::Free() {
  if (pixels) munmap(pixels, mapped);
  pixels = nullptr;
  width = height = 0;
  mapped = 0;
  known = kUnknown;
}

void LayerBuffer::Clear() {
  if (!pixels || known == kClean) return;
  const size_t rowBytes = size_t(width) * 4;
  if (known == kFlagged && rows.size() == size_t(height)) {
    for (int y = 0; y < height; ++y)
      if (rows[size_t(y)]) std::memset(pixels + size_t(y) * rowBytes, 0, rowBytes);
  } else {
    std::memset(pixels, 0, rowBytes * size_t(height));
  }
  known = kClean;
}

// The library is told that a clean buffer is all zero, and draws over it
// without clearing it: a stray byte would show in the map.
void LayerBuffer::CheckClean() const {
  if constexpr (kCheckingBuild)
    TV_INVARIANT(!pixels || AllBytesZero(pixels, size_t(width) * size_t(height) * 4),
                 "a layer buffer marked clean holds only zero bytes");
}

bool LayerBuffer::BeginDrawing() {
  const bool clear = known != kUnknown;
  if (clear) {
    Clear();
    CheckClean();
  }
  known = kUnknown;
  spans.resize(2 * size_t(height));
  rows.resize(size_t(height));
  return clear;
}

void LayerBuffer::DrewRows() { known = kFlagged; }

void LayerBuffer::HandedOver() {
  known = kClean;
  CheckClean();
}

void LayerBuffer::Forget() { known = kUnknown; }

void* AllocateRasterLayerMemory(size_t bytes) {
  if (FaultDue(FaultPoint::RasterLayerMemory)) return nullptr;
  return std::malloc(bytes);
}

LayerBuffer NewLayerBuffer(int width, int height) {
  LayerBuffer buffer;
  if (width <= 0 || height <= 0) return buffer;
  {
    std::lock_guard<std::mutex> hold(SpareLock);
    for (size_t k = Spares.size(); k-- > 0;)
      if (Spares[k].Fits(width, height)) {
        buffer = std::move(Spares[k]);
        Spares.erase(Spares.begin() + long(k));
        return buffer;
      }
  }
  if (FaultDue(FaultPoint::NewLayerBuffer)) return buffer;
  const size_t bytes = size_t(width) * size_t(height) * 4;
  const size_t page = PageBytes();
  const size_t length = (bytes + page - 1) / page * page;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return buffer;
  // Each class sweeps its whole buffer (the library's clear, the finishing,
  // the blend): in huge pages that takes a fraction of the page-table walks
  // and faults. Only a hint; the buffer works the same without it.
  madvise(p, length, MADV_HUGEPAGE);
  Mappings.fetch_add(1, std::memory_order_relaxed);
  buffer.pixels = static_cast<uint8_t*>(p);
  buffer.mapped = length;
  buffer.width = width;
  buffer.height = height;
  buffer.known = LayerBuffer::kClean;  // the system zeroes new pages
  return buffer;
}

void KeepSpareLayerBuffer(LayerBuffer&& buffer) {
  if (!buffer.pixels) return;
  if (UnderAddressSpaceLimit()) {
    buffer.Free();
    return;
  }
  std::lock_guard<std::mutex> hold(SpareLock);
  Spares.push_back(std::move(buffer));
}

int SpareLayerBuffers() {
  std::lock_guard<std::mutex> hold(SpareLock);
  return int(Spares.size());
}

uint64_t LayerBufferMappings() { return Mappings.load(std::memory_order_relaxed); }

void TrimSpareLayerBuffers(int keep, int width, int height) {
  std::vector<LayerBuffer> freed;
  {
    std::lock_guard<std::mutex> hold(SpareLock);
    int kept = 0;
    std::vector<LayerBuffer> left;
    for (LayerBuffer& spare : Spares) {
      if (spare.Fits(width, height) && kept < keep) {
        ++kept;
        left.push_back(std::move(spare));
      } else {
        freed.push_back(std::move(spare));
      }
    }
    Spares.swap(left);
  }
  // Unmapped outside the lock (freed's destructors).
}
