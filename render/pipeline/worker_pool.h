// The worker pool as the scheduler and the compositors see it, and what the
// pool's own files share: how many render at once (thread_limits.cpp), the
// requests and the wake-ups (worker_loop.cpp), a class's drawing
// (class_drawing.cpp) and hand-back (finished_class.cpp), the label chain
// (label_chain.cpp), and who holds a buffer (worker_buffers.cpp).
#pragma once
#include <cstdint>

#include "core/map_style_record.h"

struct LayerBuffer;
struct RenderWorker;
class LabelSpace;

// Whether the scheduler hands class c to a worker under the record
// (LayerSourceOf: the class is a worker's and visible in this render, or
// closes the water).
bool WorkerRendersClass(const MapStyleRecord& style, int c);
// Whether a worker handed class c answers it as empty without drawing: a
// class that is no worker's under the record (LayerSourceOf).
bool WorkerAnswersEmpty(const MapStyleRecord& style, int c);

// Benchmarks: 0 keeps the label classes in class order unless a label
// class in turn waits for another's labels (1, the default: they go ahead
// of their turn while they can wait packed).
extern int LabelClassesGoAhead;

// How many workers render at once at most in this render: a worker's
// finishing sweep runs on its share of the cores.
void SetConcurrentRenders(int renders);
// The threads of a worker's own pixel passes: its share of the cores.
int WorkerTeamSize();

// Wake-ups instead of polling: every worker that finishes a request counts
// one event. The scheduler reads the count, looks at the workers, and when
// nothing was left to do waits until the count moves on (or the timeout
// passes, so that it keeps polling the user interface).
uint64_t WorkerEventCount();
void WaitForWorkerEvent(uint64_t seen, int timeoutMs);
void CountWorkerEvent();
// Hands the worker back as idle, its layer taken (layer_compositor.cpp): the
// map compositor and the editor's store call it for the layer they take.
void ClearWorkerFlags(int workerIndex);

// How long the class took a worker in its last render (milliseconds, render
// and finishing; 0 when not known).
float LastClassRenderMs(int layerClass);
// Renders and finishes the class on the worker's thread, filling its
// `finished`: 0, or the RenderFailure that kept the class from being drawn
// (it is then empty).
int RenderAndFinishClass(RenderWorker& worker, int c);

// The order in which the label classes place their labels in the shared
// label space, one after another: the place and nature names first, then
// the road names and shields, then the symbols. A label that would cover
// one placed before it is dropped, so the places take their room before
// any road label: the place-name layers give larger places priority over
// smaller ones and every place name priority over the names after it, and
// a shield must not push a town's name out. A shield still goes wherever
// no name lies in its room (its box widened by its style's minimum
// distance). The classes are still composited in class order.
inline constexpr int kLabelPlacementOrder[] = {121, 120, 122};
// The class's turn in that order, or -1 when it places no labels.
int LabelTurn(int c);
// The label space the class places its labels in during a scheduled
// render; null outside one, and for a class without labels.
LabelSpace* SharedLabelSpace(int layerClass);
// Marks the class's labels placed (once per render) and wakes the
// scheduler, which may now hand out the next label class.
void MarkLabelsPlaced(int layerClass);

// The main thread's moves of a worker's buffer, never while the worker is
// busy: taken off it (to park its layer, or to free it), or given to an
// idle worker that holds none.
LayerBuffer TakeWorkerBuffer(RenderWorker& worker);
void GiveWorkerBuffer(RenderWorker& worker, LayerBuffer&& buffer);
// Frees the worker's buffer once it is idle (kRequestReleaseBuffer).
void ReleaseWorkerBuffer(RenderWorker& worker);
// Frees what the idle workers keep for packing, at the end of a render.
void ReleasePackedLayers();
