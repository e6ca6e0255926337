// The sports-pitch overlay in two steps: preparing the symbols (reading the
// regional pitch databases, scaling and turning each symbol) needs none of
// the map's pixels, so a render worker does it beside the other classes;
// painting them over the map follows the sports class's blend.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/map_style_record.h"

// What the symbols of a map depend on.
struct PitchView {
  double west = 0, north = 0, east = 0, south = 0;
  int projection = 0;
  int width = 0, height = 0;
  double scaleDenominator = 0;
  int show = 0;
  uint32_t regions = 0;    // bit k: the pitch database of region k is read
  std::string dataFolder;  // with its trailing '/': the databases and symbols
  bool operator==(const PitchView&) const = default;
};

// The view of a map of the record's area at this size, at the render's
// scale, with its regions in view and the data folder (main thread).
PitchView PitchViewOf(const MapStyleRecord& style, int width, int height);

// The symbols of every region in view, scaled and turned, with their places.
struct PitchOverlays;
struct PitchOverlaysDeleter {
  void operator()(PitchOverlays* overlays) const;
};
using PitchOverlaysPtr = std::unique_ptr<PitchOverlays, PitchOverlaysDeleter>;

// Safe on any thread: it reads only the view, the databases and the symbol
// files. The turned symbols kept take at most `symbolBytes`; the others are
// turned when painted.
constexpr size_t kPreparedSymbolBytes = size_t(16) << 20;
PitchOverlaysPtr PreparePitchOverlays(const PitchView& view,
                                      size_t symbolBytes = kPreparedSymbolBytes);
// Paints prepared symbols over the straight R, G, B, A picture the size of
// their view, region after region.
void PaintPitchOverlays(const PitchOverlays& overlays, uint8_t* image, int width, int height);

// The hand-over from the worker that rendered the sports class to the
// compositor: what is taken must have been prepared for the same view.
void KeepPreparedPitchOverlays(PitchOverlaysPtr overlays);
PitchOverlaysPtr TakePreparedPitchOverlays(const PitchView& view);
void DropPreparedPitchOverlays();
