// Faults made on purpose: the tests make the program meet the failures it
// must survive (a disk that refuses a write, a class the map library cannot
// draw, no thread). One mechanism for every point of every layer: `after`
// more passes of the point go through, then the next `count` fail. Unarmed,
// a pass costs one atomic load.
#pragma once
#include <atomic>
#include <climits>

// A count that never runs out.
constexpr int kEveryTime = INT_MAX;

struct ArmedFault {
  std::atomic<int> after{0};
  std::atomic<int> count{0};
};
// Arms the point (count 0 disarms it). The count is stored last and cleared
// first, so that a pass on another thread never sees a half-set point.
void ArmFault(ArmedFault& fault, int after, int count);
inline bool FaultArmed(const ArmedFault& fault) {
  return fault.count.load(std::memory_order_acquire) > 0;
}
// Whether this pass of the point is to fail; counts the pass.
bool PassFails(ArmedFault& fault);
