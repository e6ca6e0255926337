// The finished map image and the piece view: in the big-map modes the
// "Full screen" view shows one piece of the map, at the piece's full size.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/core.h"
#include "core/ui_seams.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

uint8_t* MapImage = nullptr;
PieceViewSaved PieceExportSaved = {};

// The piece picked in the preview (the main view sets it).
int SelectedPieceColumn = 0;
int SelectedPieceRow = 0;

namespace {
// The buffer this file allocated and its size: a buffer of the same size
// is kept for the next render (its pages are mapped already; the render
// clears it).
uint8_t* AllocatedImage = nullptr;
uint64_t AllocatedBytes = 0;

// Every render clears and composites into the whole image: in huge pages
// the first of those sweeps takes a few hundred faults instead of one per
// page. Only a hint, on the whole pages inside the block.
void AskForHugePages(uint8_t* block, size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
}  // namespace

int AllocateMapBuffer() {
  const uint64_t w = uint64_t(std::max(MapStyle.imageWidth, 0));
  const uint64_t h = uint64_t(std::max(MapStyle.imageHeight, 0));
  const uint64_t bytes = w * h * 4;  // below 2^64 for any two 31-bit sizes
  if (MapImage && MapImage == AllocatedImage && bytes == AllocatedBytes) return 0;
  FreeMapBuffer();
  if (bytes > 0 && bytes <= SIZE_MAX) MapImage = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
  if (MapImage) {
    AskForHugePages(MapImage, size_t(bytes));
    AllocatedImage = MapImage;
    AllocatedBytes = bytes;
    return 0;
  }
  ShowMessageSeam(GetUiText(13), 10);
  return -1;
}

void FreeMapBuffer() {
  std::free(MapImage);
  if (MapImage == AllocatedImage) AllocatedImage = nullptr;
  MapImage = nullptr;
}

void WidenAreaToImage(MapStyleRecord& s) {
  if (s.mapMode != 0) return;
  double west = s.areaWest, south = s.areaSouth, east = s.areaEast, north = s.areaNorth;
  get_map_extent(MainMapContext, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth, s.imageWidth,
                 s.imageHeight, &west, &south, &east, &north, s.projection);
  s.areaWest = west;
  s.areaNorth = north;
  s.areaEast = east;
  s.areaSouth = south;
}

int PieceSizeOfIndex() { return ExportPieceSizeOfIndex(MapStyle.pieceSizeIndex); }

void EnterPieceView() {
  MapStyleRecord& s = MapStyle;
  if (s.mapMode == 0) return;
  const int piece = PieceSizeOfIndex();
  const double W = s.areaWest, N = s.areaNorth, E = s.areaEast, S = s.areaSouth;
  PieceExportSaved = {s.imageWidth, s.imageHeight, W, N, E, S};
  s.imageWidth = piece;
  s.imageHeight = piece;
  const double tiles = std::ldexp(1.0, s.zoomLevel);  // 2^z
  // A piece's width and height: in degrees on the plate carree grid of
  // 512-pixel tiles (2^(z+1) columns, 2^z rows), in metres in Mercator.
  const bool plate = s.projection == 0;
  const double d = piece * (kEarthCircumference / tiles / 512.0);
  double dx = plate ? piece * 360.0 / (2.0 * tiles) / 512.0 : d;
  double dy = plate ? piece * 180.0 / tiles / 512.0 : d;
  const double pieces =
      plate ? std::fabs(E - W) / dx : std::fabs(E - W) * kEarthCircumference / 360.0 / d;
  // A piece must show at least 8 preview pixels wide to be picked. (No
  // preview picture yet gives q = 0: doubling would never end.)
  for (double q = PreviewWidth / pieces; q > 0.0 && q < 8.0; q *= 2.0) {
    dx *= 2.0;
    dy *= 2.0;
  }
  if (plate) {
    s.areaWest = W + SelectedPieceColumn * dx;
    s.areaEast = s.areaWest + dx;
    s.areaNorth = N - SelectedPieceRow * dy;
    s.areaSouth = s.areaNorth - dy;
  } else {
    const double yNorth = LatitudeToMercatorY(N);
    s.areaWest = W + SelectedPieceColumn * dx * 360.0 / kEarthCircumference;
    s.areaEast = s.areaWest + dx * 360.0 / kEarthCircumference;
    s.areaNorth = MercatorYToLatitude(yNorth + SelectedPieceRow * dy);
    s.areaSouth = MercatorYToLatitude(yNorth + SelectedPieceRow * dy + dy);
  }
}

int RenderPresetMap(int previewNumber, const uint8_t** rgba) {
  *rgba = nullptr;
  if (AllocateMapBuffer() != 0) return -1;
  const int savedViewMode = ViewMode;
  RenderCancelled = 0;
  ViewMode = 1;
  const uint8_t done = RenderMap(1, 1, previewNumber);
  ViewMode = savedViewMode;
  // A failed or cancelled render leaves a cleared or partial map: no
  // preview of the preset.
  if (done != 1 || RenderFailed != kRenderComplete || RenderCancelled != 0) return -1;
  *rgba = MapImage;
  return MapImage ? 0 : -1;
}

void ReleasePresetMap() { FreeMapBuffer(); }

void LeavePieceView() {
  MapStyleRecord& s = MapStyle;
  if (s.mapMode == 0) return;
  s.imageWidth = PieceExportSaved.imageWidth;
  s.imageHeight = PieceExportSaved.imageHeight;
  s.areaWest = PieceExportSaved.west;
  s.areaNorth = PieceExportSaved.north;
  s.areaEast = PieceExportSaved.east;
  s.areaSouth = PieceExportSaved.south;
}
