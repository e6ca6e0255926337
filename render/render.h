// Map rendering, compositing and export: render workers and scheduler,
// compositing and effects, backgrounds, image and tile writers. Globals and
// entry points of the render subsystem live here.
#pragma once
#include <cstddef>
#include <cstdint>

#include <jxl/codestream_header.h>

// ---- JPEG XL decoding and encoding -----------------------------------------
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
// Lossy JPEG XL of an R, G, B, A tile (byteCount = width x height x 4) or of a
// 1024 x 1024 R, G, B preview, distance from AppSettings.quality. The output
// buffer is malloc'ed and handed out at once (the caller frees it, also when
// the result is 0); the result is the encoded size, 0 on failure.
size_t EncodeJxlTile(const uint8_t* pixels, size_t byteCount, int width, int height,
                     uint8_t** out);
size_t EncodeJxlPreview(const uint8_t* pixels, uint8_t** out);
constexpr int kJxlPreviewEdge = 1024;
// The encoder's distance for a quality 1..100, as the quality scale defines
// it (not yet limited to what the library accepts).
float JxlDistanceForQuality(int quality);
// The distance actually passed to the library: the above, at most 15.
float JxlEncoderDistance(int quality);

// ---- Layer class colours ----------------------------------------------------
struct MapStyleRecord;
// ARGB colour of a layer class from a record (0 for classes without one and
// for numbers outside 0..122).
uint32_t LayerClassColorOf(const MapStyleRecord& style, int layerClass);
uint32_t LayerClassColor(int layerClass);  // from the live record

// ---- Layer effects ----------------------------------------------------------
struct EffectSettings;
// Flattens an R, G, B, A image onto an opaque base colour (or the textured
// base), adding its glow and drop shadow; the image ends fully opaque. Takes
// ownership of `mask` (width x height bytes, malloc'ed) and frees it. 0 done,
// -1 when the glow failed.
int ApplyLayerEffects(uint8_t* image, int width, int height, int baseR, int baseG, int baseB,
                      const EffectSettings& effect, uint8_t* mask);
// Glow around the layer's own opaque pixels, painted into the layer.
int GlowLayer(uint8_t* layer, int width, int height, int glowSize, int r, int g, int b, int a);
// Glow around the map's opaque pixels (copied into the picture's alpha
// first), painted into a picture that goes under the map.
int GlowUnderlay(uint8_t* picture, int width, int height, int glowSize, int r, int g, int b,
                 int a);
// Dilation followed by a blur of a byte mask (two box filters).
void BoxFilterMask(const uint8_t* source, uint8_t* destination, int width, int height,
                   int radius);
// CPU flags read first thing at start-up; choose the non-zero loop variant.
extern uint8_t CpuHasAvx512F;
extern uint8_t CpuHasAvx2;
