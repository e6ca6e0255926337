// A worker's drawing of one class into its layer buffer: the class's map
// definition written and loaded (kept loaded between renders, as loading
// costs more than many a class's drawing), the check that the address space
// leaves room for the drawing, and the map library's draw.
#include <sys/mman.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/fault_injection.h"
#include "render/pipeline/render_worker.h"
#include "render/pipeline/worker_pool.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

namespace {
// Loaded definitions kept between renders, one per class: parsing a
// definition and opening its data sources costs more than many a class's
// drawing. A class is drawn from its kept map while the text the writer
// produced for it is the same as when it was loaded and no file its data
// sources read has changed. Whichever worker gets the class uses the entry
// (one at a time); entries are never freed, as their maps must not outlive
// Mapnik's plugins at exit.
struct KeptMap {
  std::mutex lock;
  std::string text;
  int width = 0, height = 0;
  bool loaded = false;
  MapContext context;
};
KeptMap* KeptMaps[kLayerClassCount] = {};
std::mutex KeptMapsLock;

// Mapnik's renderer, running short of memory halfway through a class, can
// free what it never had (the process then ends in a heap-corruption
// abort). Under an address-space limit a class therefore starts only while
// the limit leaves room for what drawing it may take: otherwise it fails
// cleanly, as out of memory, before the library draws. Without a limit the
// probe always succeeds.
//
// What drawing a class takes beside its layer buffer, measured class by
// class at 8704 x 8704 pixels (an 8192-pixel export piece with its margin)
// and at 2048 and 4096 over Liechtenstein with every style group on: at
// most 6 MB for the features, the rasterizer and the labels, whatever the
// size (the library draws straight into the buffer), and 72 MB for the
// first class a thread draws, which starts its malloc heap (64 MB
// reserved). A style that draws into an image of its own takes that image
// more (map_working_images); the written definitions have none.
constexpr size_t kClassDrawingBytes = size_t(96) << 20;
bool RoomForClassRender(size_t workingImageBytes) {
  const size_t bytes = workingImageBytes + kClassDrawingBytes;
  void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) {
    std::fprintf(stderr, "render: no room left to draw a class (%zu MB)\n", bytes >> 20);
    return false;
  }
  munmap(probe, bytes);
  return true;
}

KeptMap& KeptMapOf(int layerClass) {
  std::lock_guard<std::mutex> hold(KeptMapsLock);
  KeptMap*& kept = KeptMaps[layerClass];
  if (!kept) kept = new KeptMap;
  return *kept;
}
}  // namespace

void RenderWorker::CollectRegions(int layerClass) {
  CollectWindowRegions(style, regionsOfMap, layerClass, regionFlags);
}

bool WorkerAnswersEmpty(const MapStyleRecord& s, int c) {
  const LayerSource source = LayerSourceOf(s, c);
  return source != LayerSource::Worker && source != LayerSource::WaterClosing;
}

int RenderWorker::RenderLayer(int c) {
  finished.empty = true;
  CollectRegions(c);
  bool anyRegion = false;
  for (int k = 0; k < kRegionCount; ++k) {
    regionFlags[k] = regionFlags[k] && RegionInstalled[k];
    anyRegion = anyRegion || regionFlags[k];
  }
  if (!anyRegion) return 0;
  const int w = style.imageWidth, h = style.imageHeight;
  // A buffer of another size than the record's is never written past its
  // end. The scheduler hands out no class without a buffer of the size, so
  // this is a failure of the render, never an empty class.
  if (w <= 0 || h <= 0 || !layerBuffer.Fits(w, h)) return -kRenderNoMemory;
  if (WorkerAnswersEmpty(style, c)) return 0;
  // Without a data folder every class is empty (the writer refuses too).
  if (databaseFolder.empty()) return 0;
  // The text is only written to the worker's file when the map must be
  // loaded from it: most renders find it unchanged.
  if (BuildMapDefinition(c) != 1) return 0;
  if (FaultDue(FaultPoint::ClassRender, c)) return -kRenderClassFailed;
  // A worker without its private folder cannot write the definition to
  // load: the class fails, rather than passing for one without features.
  // The folder is asked for again, as the temporary folder may be mended.
  if (mapPath.empty()) {
    tempFolder = DefinitionsFolder();
    if (!tempFolder.empty()) mapPath = tempFolder + mapFileName;
    if (mapPath.empty()) {
      std::fprintf(stderr, "render worker %d: no private folder for the map definitions\n", index);
      return -kRenderClassFailed;
    }
  }
  // The definition is in writerScratch.
  KeptMap& kept = KeptMapOf(c);
  std::lock_guard<std::mutex> hold(kept.lock);
  // A data file changed under the same name (a data update) loads it again.
  if (!kept.loaded || kept.width != w || kept.height != h || kept.text != writerScratch ||
      map_sources_changed(kept.context)) {
    // A definition that cannot be written cannot be drawn: the class fails,
    // with the render, rather than passing for a class without features.
    const int loaded =
        SaveMapDefinition(mapPath.c_str()) ? load_map(kept.context, mapPath.c_str(), w, h) : -1;
    kept.loaded = loaded == 0;
    kept.width = w;
    kept.height = h;
    // A failed load is tried again next time, as the file (or the memory)
    // may have changed; the class cannot be drawn now, which fails the
    // render: an empty layer would pass for a class without features.
    kept.text.clear();
    if (!kept.loaded) return loaded == -2 ? -kRenderNoMemory : -kRenderClassFailed;
    kept.text = writerScratch;
  }
  if (!RoomForClassRender(size_t(map_working_images(kept.context)) * size_t(w) * size_t(h) * 4))
    return -kRenderNoMemory;
  // Only the rows the last layer left non-zero need clearing; a buffer
  // whose rows are not known is cleared whole by the library.
  const bool alreadyClear = layerBuffer.BeginDrawing();
  LabelSpace* const labels = SharedLabelSpace(c);
  // The library names the parts of the rows it can have drawn in; the
  // finishing sweep reads only those. (The area it drew is not wanted.)
  const long result = render_premultiplied(
      kept.context, style.areaWest, style.areaNorth, style.areaEast, style.areaSouth,
      layerBuffer.pixels, w, h, nullptr, nullptr, nullptr, nullptr, style.projection,
      alreadyClear ? 1 : 0, labels, layerBuffer.spans.data(), &oneColour);
  // The next label class need not wait for this one's finishing.
  if (labels) MarkLabelsPlaced(c);
  if (result < 0) return result == -2 ? -kRenderNoMemory : -kRenderClassFailed;
  // With 1 the buffer is still all zero; the finishing paints the colour.
  drewOneColour = result == 1;
  finished.empty = false;
  return 0;
}
