#include "render/pipeline/shared_drawing.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// The one offer of a render: expected (handed out, not yet announced),
// being drawn, offered to the waiting taker, or taken by it.
enum OfferState { kNoOffer, kExpected, kDrawing, kOffered, kTaken };

std::mutex Lock;
std::condition_variable Changed;
OfferState State = kNoOffer;
DrawingKey Key;
bool Wanted = false;  // a taker of the key waits for the drawing
// The key of the taker waiting for the offer's announcement: the offer
// knows at once whether its drawing is wanted.
const DrawingKey* TakerKey = nullptr;
const LayerBuffer* Drawn = nullptr;
double DrawnExtent[4] = {};
std::atomic<int> Waiting{0};

// The drawing into a buffer of its size: what the library left, spans and
// all, and nothing of what the buffer held before.
void CopyDrawing(const LayerBuffer& from, LayerBuffer& into) {
  const int w = into.width, h = into.height;
  const size_t rowBytes = size_t(w) * 4;
  if (into.known == kRowsUnknown) std::memset(into.pixels, 0, rowBytes * size_t(h));
  else into.Clear();
  std::copy(from.spans.begin(), from.spans.begin() + 2 * long(h), into.spans.begin());
  for (int y = 0; y < h; ++y) {
    const int x0 = std::max(0, from.spans[2 * size_t(y)]);
    const int x1 = std::min(w, from.spans[2 * size_t(y) + 1]);
    if (x0 >= x1) continue;
    const size_t at = size_t(y) * rowBytes + size_t(x0) * 4;
    std::memcpy(into.pixels + at, from.pixels + at, size_t(x1 - x0) * 4);
  }
  into.known = kRowsUnknown;
}

}  // namespace

int ClassWhoseDrawingIsTaken(int layerClass) { return layerClass == 2 ? 0 : -1; }

bool ClassOffersItsDrawing(int layerClass) { return layerClass == 0; }

void ExpectOfferedDrawing() {
  std::lock_guard<std::mutex> hold(Lock);
  State = kExpected;
  Wanted = false;
}

void ResetOfferedDrawing() {
  std::lock_guard<std::mutex> hold(Lock);
  State = kNoOffer;
  Wanted = false;
  Changed.notify_all();
}

int TakersWaiting() { return Waiting.load(std::memory_order_acquire); }

DrawingOffer::~DrawingOffer() {
  if (!offers_) return;
  std::lock_guard<std::mutex> hold(Lock);
  if (State == kExpected || State == kDrawing) State = kNoOffer;
  Changed.notify_all();
}

void DrawingOffer::Announce(const DrawingKey& key) {
  if (!offers_) return;
  std::lock_guard<std::mutex> hold(Lock);
  // Without the scheduler's word (a worker driven alone) nobody waits.
  if (State != kExpected) {
    offers_ = false;
    return;
  }
  State = kDrawing;
  Key = key;
  Wanted = TakerKey && *TakerKey == key;
  Changed.notify_all();
}

void DrawingOffer::Give(const LayerBuffer& drawn, const double extent[4]) {
  if (!offers_) return;
  offers_ = false;
  std::unique_lock<std::mutex> hold(Lock);
  if (State != kDrawing) return;
  if (Wanted) {
    Drawn = &drawn;
    std::copy(extent, extent + 4, DrawnExtent);
    State = kOffered;
    Changed.notify_all();
    Changed.wait(hold, [] { return State != kOffered; });
    Drawn = nullptr;
  }
  State = kNoOffer;
  Changed.notify_all();
}

bool TakeOfferedDrawing(const DrawingKey& key, LayerBuffer& into, double extent[4]) {
  if (!into.pixels || into.width != key.width || into.height != key.height ||
      into.spans.size() < 2 * size_t(key.height))
    return false;
  std::unique_lock<std::mutex> hold(Lock);
  Waiting.fetch_add(1, std::memory_order_acq_rel);
  TakerKey = &key;
  Changed.wait(hold, [] { return State != kExpected; });
  TakerKey = nullptr;
  bool offered = false;
  // Wanted since the announcement, it may be offered already.
  if ((State == kDrawing || State == kOffered) && Key == key) {
    Wanted = true;
    Changed.wait(hold, [] { return State != kDrawing; });
    offered = State == kOffered;
    Wanted = false;
  }
  Waiting.fetch_sub(1, std::memory_order_acq_rel);
  if (!offered) return false;
  const LayerBuffer& from = *Drawn;
  std::copy(DrawnExtent, DrawnExtent + 4, extent);
  hold.unlock();
  // The offering worker waits, its drawing untouched, until this is done.
  CopyDrawing(from, into);
  hold.lock();
  State = kTaken;
  Changed.notify_all();
  return true;
}
