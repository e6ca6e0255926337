#include "render/layer_buffers.h"

#include <fcntl.h>
#include <sched.h>
#include <linux/userfaultfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

// The system's interfaces for recorded writes (Linux 6.7 and later), named
// here as the headers of older systems lack them.
#ifndef UFFD_FEATURE_WP_UNPOPULATED
#define UFFD_FEATURE_WP_UNPOPULATED (1 << 13)
#endif
#ifndef UFFD_FEATURE_WP_ASYNC
#define UFFD_FEATURE_WP_ASYNC (1 << 15)
#endif
#ifndef UFFD_USER_MODE_ONLY
#define UFFD_USER_MODE_ONLY 1
#endif

namespace {
struct PageRegion {
  uint64_t start, end, categories;
};
struct PageScan {
  uint64_t size, flags, start, end, walkEnd, vec, vecLength, maxPages, categoryInverted,
      categoryMask, categoryAnyOfMask, returnMask;
};
constexpr unsigned long kPagemapScan = _IOWR('f', 16, PageScan);
constexpr uint64_t kPageIsWritten = 1 << 1;
constexpr uint64_t kScanWriteProtectMatching = 1 << 0;
constexpr uint64_t kScanCheckAsync = 1 << 1;

struct Buffer {
  size_t length = 0;
  bool recorded = false;
};

std::mutex Lock;
std::map<const uint8_t*, Buffer> Buffers;
// Starting a recording afresh protects the pages again, which interrupts
// every other core running this process. With one worker (the base
// edition) or one core that costs far less than reading the untouched rows;
// with many workers on many cores it costs more, and the rows are read.
bool RecordingWantedByDefault() {
#if TV_EDITION == 2
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
#else
  return true;
#endif
}
bool RecordingWanted = RecordingWantedByDefault();
// The write-fault descriptor and the page map, opened once (-1: none).
int FaultDescriptor = -2;
int PageMap = -1;

size_t PageBytes() {
  static const size_t bytes = [] {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? size_t(page) : size_t(4096);
  }();
  return bytes;
}

// Opens the descriptors on first use; false when the system cannot record.
bool OpenRecording() {
  if (FaultDescriptor != -2) return FaultDescriptor >= 0;
  FaultDescriptor = -1;
  const int fd = int(syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
  if (fd < 0) return false;
  uffdio_api api{};
  api.api = UFFD_API;
  api.features = UFFD_FEATURE_WP_ASYNC | UFFD_FEATURE_WP_UNPOPULATED;
  const int pageMap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (ioctl(fd, UFFDIO_API, &api) != 0 || pageMap < 0) {
    close(fd);
    if (pageMap >= 0) close(pageMap);
    return false;
  }
  FaultDescriptor = fd;
  PageMap = pageMap;
  return true;
}

// Write-protects the range: the first write to each page then lifts the
// protection itself, and the page counts as written.
bool Protect(const uint8_t* buffer, size_t length) {
  uffdio_writeprotect protect{};
  protect.range.start = uint64_t(uintptr_t(buffer));
  protect.range.len = length;
  protect.mode = UFFDIO_WRITEPROTECT_MODE_WP;
  return ioctl(FaultDescriptor, UFFDIO_WRITEPROTECT, &protect) == 0;
}

bool StartRecording(uint8_t* buffer, size_t length) {
  uffdio_register reg{};
  reg.range.start = uint64_t(uintptr_t(buffer));
  reg.range.len = length;
  reg.mode = UFFDIO_REGISTER_MODE_WP;
  if (ioctl(FaultDescriptor, UFFDIO_REGISTER, &reg) != 0) return false;
  if (!Protect(buffer, length)) {
    uffdio_range range = reg.range;
    ioctl(FaultDescriptor, UFFDIO_UNREGISTER, &range);
    return false;
  }
  return true;
}

// The mapped length of a recorded buffer, 0 for any other.
size_t RecordedLength(const uint8_t* buffer) {
  std::lock_guard<std::mutex> hold(Lock);
  auto it = Buffers.find(buffer);
  return it == Buffers.end() || !it->second.recorded ? 0 : it->second.length;
}
}  // namespace

bool SetLayerWriteRecording(bool on) {
  std::lock_guard<std::mutex> hold(Lock);
  const bool before = RecordingWanted;
  RecordingWanted = on;
  return before;
}

bool LayerWriteRecordingAvailable() {
  std::lock_guard<std::mutex> hold(Lock);
  return OpenRecording();
}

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
  // Huge pages would record a few drawn pixels as two megabytes.
  madvise(buffer, length, MADV_NOHUGEPAGE);
  std::lock_guard<std::mutex> hold(Lock);
  Buffer& entry = Buffers[buffer];
  entry.length = length;
  entry.recorded = RecordingWanted && OpenRecording() && StartRecording(buffer, length);
  return buffer;
}

void DeleteLayerBuffer(uint8_t* buffer) {
  if (!buffer) return;
  size_t length = 0;
  {
    std::lock_guard<std::mutex> hold(Lock);
    auto it = Buffers.find(buffer);
    if (it == Buffers.end()) return;
    length = it->second.length;
    Buffers.erase(it);
  }
  // Unmapping ends the recording too.
  munmap(buffer, length);
}

namespace {
// Walks the written pages of [buffer, buffer + length), in as many calls as
// the region list needs, handing each run of them to `take` (offsets from
// the buffer) and, with `protect`, protecting them again. False when the
// system cannot say.
template <class Take>
bool ScanWrittenPages(const uint8_t* buffer, size_t length, bool protect, const Take& take) {
  PageRegion regions[256];
  const uint64_t base = uint64_t(uintptr_t(buffer));
  const uint64_t end = base + length;
  uint64_t from = base;
  while (from < end) {
    PageScan scan{};
    scan.size = sizeof scan;
    scan.flags = kScanCheckAsync | (protect ? kScanWriteProtectMatching : 0);
    scan.start = from;
    scan.end = end;
    scan.vec = uint64_t(uintptr_t(regions));
    scan.vecLength = sizeof regions / sizeof regions[0];
    scan.categoryMask = kPageIsWritten;
    scan.returnMask = kPageIsWritten;
    const long count = ioctl(PageMap, kPagemapScan, &scan);
    if (count < 0 || scan.walkEnd <= from) return false;
    for (long k = 0; k < count; ++k)
      take(size_t(regions[k].start - base), size_t(regions[k].end - base));
    from = scan.walkEnd;
  }
  return true;
}
}  // namespace

bool RestartWriteRecording(uint8_t* buffer) {
  const size_t length = buffer ? RecordedLength(buffer) : 0;
  if (!length) return false;
  // Protects only the pages written since the last start, found and
  // protected in one walk: protecting the whole range again costs a change
  // to every page's entry.
  return ScanWrittenPages(buffer, length, true, [](size_t, size_t) {}) || Protect(buffer, length);
}

bool WrittenRows(const uint8_t* buffer, int width, int height, std::vector<uint8_t>& rows) {
  if (!buffer || width <= 0 || height <= 0) return false;
  const size_t length = RecordedLength(buffer);
  const size_t rowBytes = size_t(width) * 4;
  if (!length || rowBytes * size_t(height) > length) return false;
  rows.assign(size_t(height), 0);
  return ScanWrittenPages(buffer, length, false, [&](size_t first, size_t last) {
    const size_t top = std::min(size_t(height), first / rowBytes);
    const size_t bottom = std::min(size_t(height), (last + rowBytes - 1) / rowBytes);
    std::fill(rows.begin() + long(top), rows.begin() + long(bottom), uint8_t(1));
  });
}
