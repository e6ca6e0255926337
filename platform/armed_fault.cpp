// The faults the tests inject (armed_fault.h): a pair of counters per point.
#include "platform/armed_fault.h"

namespace {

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

void ArmFault(ArmedFault& fault, int after, int count) {
  fault.count.store(0, std::memory_order_release);
  fault.after.store(after, std::memory_order_release);
  fault.count.store(count, std::memory_order_release);
}

bool PassFails(ArmedFault& fault) {
  if (!FaultArmed(fault)) return false;
  return !TakeOne(fault.after) && TakeOne(fault.count);
}
