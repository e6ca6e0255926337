// Tiles of a pyramid read back to build the level above: the first byte picks
// the tile format (JPEG, PNG, TIFF, WebP, JPEG XL) and the tile size (64 or
// 256), the rest is the child tile's file.
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "render/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool ready = [] {
    TileFolderPath = fuzz::Scratch() + "tiles";
    std::filesystem::create_directories(TileFolderPath + "/3/2");
    return true;
  }();
  (void)ready;
  AppSettings.tilesAsMbtiles = 0;
  AppSettings.tileFormat = uint16_t(data[0] % 5);
  MapStyle.tileSize = (data[0] & 0x80) ? 256 : 64;
  const std::string path = TileFolderPath + "/3/2/5." + TileExtension(AppSettings.tileFormat);
  if (!fuzz::WriteInput(path, data + 1, size - 1)) return 0;
  std::vector<uint8_t> tile(size_t(MapStyle.tileSize) * MapStyle.tileSize * 4);
  ReduceChildTile(3, 2, 5, 0, 0, tile.data());
  return 0;
}
