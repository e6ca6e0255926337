// The label chain of a scheduled render: the label classes share one label
// space, so that a label that would cover one of an earlier label class is
// dropped as within a class. They place their labels one after another in
// kLabelPlacementOrder (the scheduler hands a label class out only once the
// ones before it have placed theirs), so which labels are dropped does not
// depend on the number of workers or their timing.
#include <atomic>
#include <iterator>

#include "core/core.h"
#include "platform/map_library.h"
#include "render/pipeline/invariants.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

// The label space of the scheduled render (see StartRenderLabels), and the
// label classes that have placed their labels in it.
LabelSpace RenderLabels;
std::atomic<int> RenderLabelsOn{0};
std::atomic<int> LabelsPlaced[kLayerClassCount];
}  // namespace

void (*LabelClassPlacedHook)(int layerClass, LabelSpace& labels) = nullptr;

int LabelTurn(int c) {
  if (!LayerClassPlacesLabels(c)) return -1;
  for (int turn = 0; turn < int(std::size(kLabelPlacementOrder)); ++turn)
    if (kLabelPlacementOrder[turn] == c) return turn;
  return -1;
}

LabelSpace* SharedLabelSpace(int layerClass) {
  if (!LayerClassPlacesLabels(layerClass) || RenderLabelsOn.load(kAcquire) == 0) return nullptr;
  return &RenderLabels;
}

void MarkLabelsPlaced(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount || !SharedLabelSpace(layerClass)) return;
  // Only the worker rendering the class marks it (after its render, and
  // again when it is done), so a plain load guards against the second mark.
  // The mark is published last: the next label class starts writing the
  // space as soon as it sees it, and the hook must not read it then.
  if (LabelsPlaced[layerClass].load(kAcquire) != 0) return;
  for (int k = LabelTurn(layerClass) + 1; k < int(std::size(kLabelPlacementOrder)); ++k)
    TV_INVARIANT(LabelsPlaced[kLabelPlacementOrder[k]].load(kAcquire) == 0,
                 "the label classes place their labels in their placement order");
  if (LabelClassPlacedHook) LabelClassPlacedHook(layerClass, RenderLabels);
  LabelsPlaced[layerClass].store(1, kRelease);
  CountWorkerEvent();
}

void StartRenderLabels(int on) {
  // Only while no worker renders: the scheduler calls it between renders.
  clear_label_space(RenderLabels);
  for (std::atomic<int>& placed : LabelsPlaced) placed.store(0, kRelease);
  RenderLabelsOn.store(on != 0 ? 1 : 0, kRelease);
}

int LabelClassPlaced(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0;
  return LabelsPlaced[layerClass].load(kAcquire);
}
