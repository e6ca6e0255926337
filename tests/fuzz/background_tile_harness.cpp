// Tiles of the satellite and elevation databases: the first byte picks the
// colour or the elevation decoder, the rest is the tile's blob.
#include "fuzz_support.h"
#include "render/look/background_tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    DecodeElevationTile(data + 1, size - 1);
  else
    DecodeColourTile(data + 1, size - 1);
  return 0;
}
