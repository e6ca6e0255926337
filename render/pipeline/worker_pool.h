// The worker pool as the scheduler and the compositors see it
// (render_workers.cpp): how many render at once, what a worker hands over
// with its finished layer, what it keeps between renders, and the wake-ups
// of the scheduler.
#pragma once
#include <cstdint>

#include "core/map_style_record.h"

struct PackedLayer;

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
// Frees what the idle workers keep for packing, at the end of a render.
void ReleasePackedLayers();

// Wake-ups instead of polling: every worker that finishes a request counts
// one event. The scheduler reads the count, looks at the workers, and when
// nothing was left to do waits until the count moves on (or the timeout
// passes, so that it keeps polling the user interface).
uint64_t WorkerEventCount();
void WaitForWorkerEvent(uint64_t seen, int timeoutMs);
// Hands the worker back as idle, its layer taken (layer_compositor.cpp): the
// map compositor and the editor's store call it for the layer they take.
void ClearWorkerFlags(int workerIndex);

// How long the class took a worker in its last render (milliseconds, render
// and finishing; 0 when not known).
float LastClassRenderMs(int layerClass);
