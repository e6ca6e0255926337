#include "render/layer_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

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

uint8_t* NewLayerBuffer(size_t bytes) {
  if (bytes == 0) return nullptr;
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
