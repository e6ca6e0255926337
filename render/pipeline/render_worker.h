// A render worker's record: the definition writer's part, its layer buffer,
// its copies of the render's settings, the request and status words it
// shares with the scheduler, and what it hands back with a finished class.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/core.h"
#include "render/look/pitch_overlay.h"
#include "render/pipeline/layer_buffers.h"
#include "render/pipeline/packed_layers.h"
#include "render/render.h"
#include "stylewriter/worker_definition_writer.h"

// What a worker hands back with a class. The worker fills it before it sets
// `done`; the scheduler reads it, and may take it, after it has seen `done`
// and before the worker's next request.
struct FinishedClass {
  // The RenderFailure that kept the class from being drawn (0: drawn, or
  // skipped).
  int failure = kRenderComplete;
  // Nothing to composite: all alpha 0, skipped, or not drawn.
  bool empty = true;
  // The layer waits packed, or as its one colour (packed.oneColour), and
  // the worker's buffer is all zero again. Otherwise a layer that is not
  // empty is in the worker's buffer, its rows flagged there. `packed` keeps
  // its block between classes for the next packing.
  bool isPacked = false;
  PackedLayer packed;

  const PackedLayer* Packed() const { return !empty && isPacked ? &packed : nullptr; }
  // As before a class: nothing handed back (the packed layer keeps its
  // block).
  void Reset() {
    failure = kRenderComplete;
    empty = true;
    isPacked = false;
  }
  // Moves the result out, its packed layer only when the layer waits packed;
  // this one is then reset.
  FinishedClass Take();
};

struct RenderWorker : WorkerDefinitionWriter {
  // The layer buffer and its row flags. It belongs to the worker thread
  // while `busy` is 1, and otherwise to the one thread that drives the
  // workers: the main thread, or while the export cuts its last piece into
  // tiles, the export's releaser thread, which takes the buffers back and
  // frees them (ReleaseWorkerBuffers in export_driver.cpp; the main thread
  // touches no worker until it has joined it). Only that thread allocates,
  // moves or frees the buffer, never while busy.
  LayerBuffer layerBuffer;
  RegionsMapArea regionsOfMap{};  // copy of RegionsOfMap taken at render start
  int index = 0;                 // slot in RenderWorkers
  std::string mapFileName;       // "osmdef_<index>.xml"
  std::string mapPath;           // private temp folder + mapFileName
  std::string tempFolder;
  // The sports symbols this render's map takes, prepared beside the other
  // classes when the map compositor will paint them (set at render start).
  PitchView pitchView;
  bool preparesPitches = false;
  // Request and status words, shared with the scheduler without a lock.
  // Stores are releases and loads acquires; each word has one writer at a
  // time (see SendWorkerRequest).
  std::atomic<int32_t> skipRequest{0};
  std::atomic<int32_t> renderRequest{0};
  std::atomic<int32_t> requestClass{0};
  std::atomic<int32_t> acknowledge{0};
  std::atomic<int32_t> quitRequest{0};
  std::atomic<uint16_t> busy{0};
  std::atomic<uint16_t> done{0};
  std::atomic<int16_t> assignedClass{0};
  std::atomic<uint16_t> composited{0};
  std::atomic<int32_t> running{0};  // 1 while the thread is in Run
  FinishedClass finished;
  // Wakes the worker's loop when a request comes; the wake-ups only shorten
  // the waits, the words above stay the protocol.
  std::mutex wakeLock;
  std::condition_variable wake;

  void Run(int workerIndex);
  // Renders one class into the layer buffer, premultiplied as the map
  // library draws it (the finishing sweep demultiplies); `finished.empty`
  // tells whether there is anything to composite. 0, or minus the
  // RenderFailure that kept the class from being drawn.
  int RenderLayer(int layerClass);
  // Set by RenderLayer when the library gave the class as one premultiplied
  // pixel over the whole image, the buffer left all zero.
  bool drewOneColour = false;
  uint32_t oneColour = 0;
  void CollectRegions(int layerClass);
};
