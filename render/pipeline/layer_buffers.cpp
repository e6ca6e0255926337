#include "render/pipeline/layer_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {
// The mapped length of every buffer handed out, for the unmapping.
std::mutex Lock;
std::map<const uint8_t*, size_t> Lengths;

size_t PageBytes() {
  static const size_t bytes = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : size_t(4096);
  }();
  return bytes;
}
}  // namespace

namespace {
// Allocations that tests make fail: FailingAfter more succeed, then the
// next FailingCount fail.
std::atomic<int> FailingAfter{0};
std::atomic<int> FailingCount{0};

bool ForcedAllocationFailure() {
  int after = FailingAfter.load(std::memory_order_acquire);
  while (after > 0)
    if (FailingAfter.compare_exchange_weak(after, after - 1, std::memory_order_acq_rel))
      return false;
  int left = FailingCount.load(std::memory_order_acquire);
  while (left > 0)
    if (FailingCount.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel))
      return true;
  return false;
}
}  // namespace

void FailNewLayerBuffers(int after, int count) {
  FailingCount.store(0, std::memory_order_release);
  FailingAfter.store(after, std::memory_order_release);
  FailingCount.store(count, std::memory_order_release);
}

uint8_t* NewLayerBuffer(size_t bytes) {
  if (bytes == 0 || ForcedAllocationFailure()) return nullptr;
  const size_t page = PageBytes();
  const size_t length = (bytes + page - 1) / page * page;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  uint8_t* buffer = static_cast<uint8_t*>(p);
  std::lock_guard<std::mutex> hold(Lock);
  Lengths[buffer] = length;
  return buffer;
}

void DeleteLayerBuffer(uint8_t* buffer) {
  if (!buffer) return;
  size_t length = 0;
  {
    std::lock_guard<std::mutex> hold(Lock);
    auto it = Lengths.find(buffer);
    if (it == Lengths.end()) return;
    length = it->second;
    Lengths.erase(it);
  }
  munmap(buffer, length);
}
