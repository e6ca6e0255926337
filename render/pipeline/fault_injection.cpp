// The faults the tests inject (fault_injection.h): a counter pair per point.
// Arming stores the count last and disarming first, so that a pass on a
// worker thread never sees a half-set point.
#include "render/pipeline/fault_injection.h"

#include <atomic>

namespace {
struct ArmedFault {
  std::atomic<int> layerClass{-1};
  std::atomic<int> after{0};
  std::atomic<int> count{0};
};
ArmedFault Faults[kFaultPointCount];

// Takes one from `counter` while it is positive; false when it was not.
bool TakeOne(std::atomic<int>& counter) {
  int left = counter.load(std::memory_order_acquire);
  while (left > 0)
    if (counter.compare_exchange_weak(left, left == kEveryTime ? left : left - 1,
                                      std::memory_order_acq_rel))
      return true;
  return false;
}
}  // namespace

void InjectFaults(FaultPoint point, int after, int count, int layerClass) {
  ArmedFault& fault = Faults[int(point)];
  fault.count.store(0, std::memory_order_release);
  fault.layerClass.store(layerClass, std::memory_order_release);
  fault.after.store(after, std::memory_order_release);
  fault.count.store(count, std::memory_order_release);
}

bool FaultDue(FaultPoint point, int layerClass) {
  ArmedFault& fault = Faults[int(point)];
  if (fault.count.load(std::memory_order_acquire) <= 0) return false;
  const int only = fault.layerClass.load(std::memory_order_acquire);
  if (only >= 0 && only != layerClass) return false;
  return !TakeOne(fault.after) && TakeOne(fault.count);
}
