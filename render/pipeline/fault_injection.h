// Faults made on purpose: the tests make the pipeline and the tile export
// meet the failures they must survive (a class the map library cannot draw,
// no thread, no memory), and the ratio bench refuses the packing to weigh
// it. The points count their passes as every armed fault does
// (platform/armed_fault.h); a point may be armed for the passes of one layer
// class only.
#pragma once
#include "platform/armed_fault.h"

enum class FaultPoint {
  ClassRender,        // a class's map cannot be loaded (workers and the single-layer render)
  WorkerStart,        // the system gives no thread for a render worker
  NewLayerBuffer,     // no new layer buffer can be mapped (spares are still taken)
  RasterLayerMemory,  // no memory for a layer the compositor builds itself
  Packing,            // no memory to pack a finished layer, as when the pool is spent
  TileEncoderMemory,  // no memory for the encoder to make a tile of the tile export
};
constexpr int kFaultPointCount = 6;

// Arms the point (count 0 disarms it). With `layerClass` >= 0 only the
// passes of that class count, and only they fail.
void InjectFaults(FaultPoint point, int after, int count, int layerClass = -1);
// Whether this pass of the point is to fail; counts the pass.
bool FaultDue(FaultPoint point, int layerClass = -1);
