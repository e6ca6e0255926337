// The style editor's live preview: one layer class rendered on the main
// thread into its LayerImages slot, and one kept class image composited into
// the editor's preview picture. Takes no lock (the editor's slider callbacks
// already run under AppLock). A class that cannot be drawn is reported as
// the map render reports it, never passed off as a class without features.
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "core/core.h"
#include "platform/map_library.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/fault_injection.h"
#include "render/look/tile_databases.h"
#include "render/look/background_tiles.h"
#include "render/look/compositing_bodies.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

uint8_t* LayerImages[123] = {};

// The style editor's preview picture, which the single-layer render draws
// into; defined here, the lowest layer that uses it.
uint8_t* EditorPreviewImage = nullptr;
uint8_t* EditorPreviewRgb = nullptr;
int EditorPreviewWidth = 0;
int EditorPreviewHeight = 0;

namespace {

void ReleaseSlot(int c) {
  std::free(LayerImages[c]);
  LayerImages[c] = nullptr;
}

bool EnsureSlot(int c, size_t bytes) {
  if (!LayerImages[c]) LayerImages[c] = static_cast<uint8_t*>(std::malloc(bytes));
  return LayerImages[c] != nullptr;
}

// 0, or the RenderFailure that kept the class from its slot.
int RenderLayerClass(int c, int w, int h, size_t bytes) {
  const MapStyleRecord& s = MapStyle;
  const std::string path = DefinitionsFolder() + "osmdef.xml";
  const int written = WriteMapDefinitionChecked(path.c_str(), c);
  // A definition that cannot be written cannot be drawn: the class fails,
  // as it fails the map, rather than passing for a class without features.
  if (written < 0) return kRenderClassFailed;
  if (written != 1) {
    // Nothing of the class here; the water is closed with its colour all
    // the same, as on the map.
    if (!ClosesWaterWithItsColour(s, c)) {
      ReleaseSlot(c);
      return 0;
    }
    if (!EnsureSlot(c, bytes)) return kRenderNoMemory;
    std::memset(LayerImages[c], 0, bytes);
    return 0;
  }
  // The slot first: without it the map need not be loaded. A class not
  // drawn keeps the image it had; a slot new to it holds nothing yet.
  const bool hadImage = LayerImages[c] != nullptr;
  if (!EnsureSlot(c, bytes)) return kRenderNoMemory;
  const int loaded = FaultDue(FaultPoint::ClassRender, c) ? -1 : load_map(MainMapContext, path.c_str(), w, h);
  if (loaded != 0) {
    if (!hadImage) ReleaseSlot(c);
    return loaded == -2 ? kRenderNoMemory : kRenderClassFailed;
  }
  double minX = RenderedExtent[0], minY = RenderedExtent[3];
  double maxX = RenderedExtent[2], maxY = RenderedExtent[1];
  // Drawn premultiplied: the demultiply is folded into the post-processing
  // pass, which runs on every core, where Mapnik's own is one more serial
  // pass over the whole image.
  const long drawn =
      render_premultiplied(MainMapContext, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth,
                           LayerImages[c], w, h, &minX, &minY, &maxX, &maxY, s.projection, 0);
  if (drawn != 0) {
    // What the library left must not pass for the class.
    ReleaseSlot(c);
    return drawn == -2 ? kRenderNoMemory : kRenderClassFailed;
  }
  RenderedExtent[0] = minX;
  RenderedExtent[1] = maxY;
  RenderedExtent[2] = maxX;
  RenderedExtent[3] = minY;
  PostProcessPremultipliedLayer(LayerImages[c], w, h, s, c);
  return 0;
}

// The background (class 0) or the ocean picture (class 83) built into its
// slot by `build` from the tile database it opens into `db`, which is closed
// again; a picture that cannot be built releases the slot. 0, or
// kRenderNoMemory (also when the picture found no memory).
int BuildPictureSlot(int c, size_t bytes, int (*build)(uint8_t* image, int w, int h),
                     sqlite3*& db) {
  if (!EnsureSlot(c, bytes)) return kRenderNoMemory;
  const int w = MapStyle.imageWidth, h = MapStyle.imageHeight;
  const int built = build(LayerImages[c], w, h);
  if (built != 1)
    ReleaseSlot(c);
  else if (c == 0 && EditorPreviewRgb)
    RunRows(ApplySendLayerCopyKorvelData{LayerImages[c], EditorPreviewRgb}, h);
  sqlite3_close(db);
  db = nullptr;
  return built < 0 ? kRenderNoMemory : 0;
}

}  // namespace

int RenderSingleLayer(int c) {
  if (c < 0 || c >= kLayerClassCount) return 0;
  const MapStyleRecord& s = MapStyle;
  const int w = s.imageWidth, h = s.imageHeight;
  if (w <= 0 || h <= 0) return 0;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  // The class lies where the render of all classes put it: on the area the
  // map library widens the record's to (pixels that are not square, as on
  // the default world map), which the backgrounds must cover too.
  const auto area = [] {
    return std::tie(MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast, MapStyle.areaSouth);
  };
  const std::tuple<double, double, double, double> asGiven = area();
  WidenAreaToImage(MapStyle);
  SerialCompositing = 1;
  MapRendered = 1;
  CollectAvailableLayerRegions(c);
  const bool covered = AnyRegionFlagSet();
  int failure = 0;
  const LayerSource source = LayerSourceOf(s, c);
  if (source == LayerSource::HeightTint || source == LayerSource::Hillshade) {
    // Relief is drawn only where a region is installed, as on the full map;
    // elsewhere an image of an earlier preview window must not stay.
    if (!covered) {
      ReleaseSlot(c);
    } else if (!EnsureSlot(c, bytes)) {
      failure = kRenderNoMemory;
    } else {
      if (c == 79) std::memset(LayerImages[c], 128, bytes);
      // Without elevation tiles nothing is drawn, as on the full map; the
      // slot's bytes are not a relief.
      const int built = BuildRelief(LayerImages[c], w, h, c == 1 ? 2 : 1);
      if (built != 1) ReleaseSlot(c);
      if (built < 0) failure = kRenderNoMemory;
    }
  } else if (source == LayerSource::BackgroundMosaic) {
    // The mosaic covers the world, as on the full map.
    failure = BuildPictureSlot(c, bytes, BuildBackgroundPicture, BackgroundTilesDb);
  } else if (source == LayerSource::OceanMosaic) {
    failure = BuildPictureSlot(c, bytes, BuildOceanPicture, OceanTilesDb);
  } else if (source == LayerSource::Nothing || c == 0) {
    ReleaseSlot(c);  // class 0 has no image of its own in the editor but the picture background
  } else {
    failure = RenderLayerClass(c, w, h, bytes);
  }
  MapRendered = 0;
  SerialCompositing = 0;
  area() = asGiven;
  return failure;
}

void CompositeEditorLayer(uint8_t* work, int c) {
  CompositeOpacity = 255;
  if (c < 0 || c >= kLayerClassCount || !LayerImages[c] || !work || !EditorPreviewImage) return;
  const MapStyleRecord& s = MapStyle;
  const int w = s.imageWidth, h = s.imageHeight;
  if (w <= 0 || h <= 0) return;
  const size_t pixels = size_t(w) * size_t(h);
  uint8_t* preview = EditorPreviewImage;
  std::memcpy(work, LayerImages[c], pixels * 4);
  if (s.transparentAreas == 2 && c <= 118) {
    const bool kept = c == 1 || c == 2 || c == 79 || c == 83 || (c >= 91 && c <= 97) ||
                      (c >= 100 && c <= 115);
    if (!kept) return;
  }
  if (LayerSourceOf(s, c) == LayerSource::Hillshade) {
    // The relief lightens above 128 and darkens below what is already there.
    for (size_t i = 0; i < pixels; ++i) {
      const int d = int(work[i * 4]) - 128;
      for (int k = 0; k < 3; ++k)
        preview[i * 4 + k] = uint8_t(std::clamp(int(preview[i * 4 + k]) + d, 0, 255));
    }
    return;
  }
  if (c == 83 && s.oceanStyle == 0) return;
  // The kept ocean picture holds the water colour it was built with beyond
  // 180 degrees; the water colour may have changed since.
  if (c == 83) ClearBeyondTheWorld(work, w, h, s.areaWest, s.areaEast);
  // The map's own plan, so that a class looks here as it will in the map;
  // the editor's background raster stands in for the map's.
  const BlendPlan plan = BlendPlanOf(s, c);
  CompositeOpacity = plan.opacity;
  uint8_t* rgb = s.backgroundMode != 0 ? EditorPreviewRgb : nullptr;
  if (ApplyBlendPlan(work, preview, w, h, plan, rgb) < 0) return;
  BlendLayer(work, preview, h, plan.mode, s);
  DrawAfterBlend(preview, w, h, s, c);
}
