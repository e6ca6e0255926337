// JPEG XL in memory (libjxl): decoding of background and elevation tiles and
// of preset previews, lossy encoding at a given quality. An image codec is a
// platform service; the program settings' quality is applied by the core
// (EncodeJxlTile, EncodeJxlPreview in core/core.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include <jxl/codestream_header.h>

// Decodes one complete JPEG XL blob into 32-bit float samples (0.0 to 1.0),
// interleaved, rows top-down, colour + extra channels per pixel. The sample
// buffer is malloc'ed and handed out as soon as it exists; the caller frees it
// whatever the result. Width and height are written once known; `info`
// receives the decoder's basic information. True when the whole image was
// decoded.
bool DecodeJxlBlob(const uint8_t* blob, size_t blobSize, float** samples, uint64_t* width,
                   uint64_t* height, JxlBasicInfo* info);
// Converts decoded floats into integer samples: one byte each up to 8 bits a
// sample, one native uint16 each from 9 to 16 bits; at most 4 samples a pixel.
// 0 on success, 1 when the image has no samples or more than 16 bits a sample
// (nothing is written then). `dest` must hold width x height x min(channels,
// 4) samples of that size.
int ConvertJxlSamples(const float* samples, const JxlBasicInfo& info, void* dest);
// Lossy JPEG XL of 8-bit pixels with 3 (R, G, B) or 4 (R, G, B, A) channels,
// at the distance JxlEncoderDistance(quality). The output buffer is malloc'ed
// and handed out at once (the caller frees it, also when the result is 0);
// the result is the encoded size, 0 on failure, with `noMemory` (when given)
// set where the failure was a lack of memory.
size_t EncodeJxlImage(const uint8_t* pixels, int width, int height, int channels, int quality,
                      uint8_t** out, bool* noMemory = nullptr);
constexpr int kJxlPreviewEdge = 1024;
// The encoder's distance for a quality 1..100, as the quality scale defines
// it (not yet limited to what the library accepts).
float JxlDistanceForQuality(int quality);
// The distance actually passed to the library: the above, at most 15.
float JxlEncoderDistance(int quality);
