// The faults the tests inject into the pipeline (fault_injection.h): an
// armed fault per point and the one layer class it may be kept to.
#include "render/pipeline/fault_injection.h"

namespace {
struct ClassFault {
  ArmedFault fault;
  std::atomic<int> layerClass{-1};
};
ClassFault Faults[kFaultPointCount];
}  // namespace

void InjectFaults(FaultPoint point, int after, int count, int layerClass) {
  ClassFault& f = Faults[int(point)];
  ArmFault(f.fault, 0, 0);
  f.layerClass.store(layerClass, std::memory_order_release);
  ArmFault(f.fault, after, count);
}

bool FaultDue(FaultPoint point, int layerClass) {
  ClassFault& f = Faults[int(point)];
  if (!FaultArmed(f.fault)) return false;
  const int only = f.layerClass.load(std::memory_order_acquire);
  if (only >= 0 && only != layerClass) return false;
  return PassFails(f.fault);
}
