// JPEG XL encoding of tiles and preset previews at the quality of the program
// settings; the codec itself is the platform's.
#include "core/core.h"
#include "platform/jxl_codec.h"

size_t EncodeJxlTile(const uint8_t* pixels, size_t byteCount, int width, int height,
                     uint8_t** out, bool* noMemory) {
  *out = nullptr;
  if (noMemory) *noMemory = false;
  if (width <= 0 || height <= 0 || byteCount != size_t(width) * size_t(height) * 4) return 0;
  return EncodeJxlImage(pixels, width, height, 4, AppSettings.quality, out, noMemory);
}

size_t EncodeJxlPreview(const uint8_t* pixels, uint8_t** out) {
  return EncodeJxlImage(pixels, kJxlPreviewEdge, kJxlPreviewEdge, 3, AppSettings.quality, out);
}
