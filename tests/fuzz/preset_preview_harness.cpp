// A preset's preview picture (JPEG XL, 1024 x 1024 R, G, B) as the preset
// reader hands it to the decoder.
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t* blob = static_cast<uint8_t*>(std::malloc(size));
  if (blob == nullptr) return 0;
  std::memcpy(blob, data, size);
  PresetPreviewBlobs[0] = blob;
  PresetStyle.presetPreviewSizes[0] = uint32_t(size);
  DecodePresetPreview(0);  // frees the blob
  return 0;
}
