// The per-pixel passes of layer compositing. Each body works on a range of
// image rows; RunRows runs it over the whole image. Images are R, G, B, A
// with straight alpha, rows top-down; an RGB image has 3 bytes a pixel and a
// mask 1. Bodies take the width (and the drop shadows the height) from the
// live record's imageWidth / imageHeight, as callers working at another size
// set those fields for the call.
#pragma once
#include <cstdint>

#include "render/pipeline/row_loop.h"

// Runs of like pixels in an R, G, B, A row, over the pixels [from, end):
// the first pixel after the run that starts at `from` (end when the run
// reaches it), or for the ...Back search the first pixel of the run that
// ends at `end` (from when the run starts there). Zero pixels have four zero
// bytes, transparent ones alpha 0.
int SkipZeroPixels(const uint8_t* row, int from, int end);
int SkipZeroPixelsBack(const uint8_t* row, int from, int end);
int SkipTransparentPixels(const uint8_t* row, int from, int end);
// The vectors those searches use: 3 AVX-512, 2 AVX2, 1 SSE2; the widest the
// processor has, chosen at start-up. Every level gives the same answers.
extern int PixelRunVectorLevel;

constexpr int kTextureCount = 20;
constexpr int kTextureSize = 128;
// 20 grey textures of 128 x 128 bytes (21..255); a byte scales a colour.
const uint8_t* EffectTexture(int index);

struct ApplySendLayerSetGamma {
  uint8_t* layer;
  void operator()(int first, int end) const;
};
struct ApplySendLayerCopyKorvelData {
  const uint8_t* layer;
  uint8_t* rgb;
  void operator()(int first, int end) const;
};
struct ApplySendLayerKorvelAlpha {
  uint8_t* layer;
  const uint8_t* rgb;
  int opacity;
  void operator()(int first, int end) const;
};
struct ApplySendLayerCopyAlpha {
  const uint8_t* layer;
  uint8_t* mask;
  int width;
  void operator()(int first, int end) const;
};
struct ApplySendLayerCopyAlphaBack {
  uint8_t* layer;
  const uint8_t* mask;
  int width;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDropGlow {
  uint8_t* layer;
  const uint8_t* map;
  void operator()(int first, int end) const;
};
struct ApplySendLayerNoiseMap {
  uint8_t* layer;
  const uint8_t* texture;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDropShadow {
  const uint8_t* layer;
  uint8_t* map;
  int r, g, b, a, dx, dy;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDropShadowFlag3 {
  uint8_t* layer;
  const uint8_t* map;
  int r, g, b, a, dx, dy;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDataCopy2MapFlag01 {
  int flag;  // 0 layer over map, 1 cut the layer out of the map
  const uint8_t* layer;
  uint8_t* map;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDataCopy2MapFlag2 {
  const uint8_t* layer;
  uint8_t* map;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDataCopy2MapFlag3 {
  const uint8_t* layer;
  uint8_t* map;
  void operator()(int first, int end) const;
};
struct ApplySendLayerDataCopy2MapFlag4 {
  const uint8_t* layer;
  uint8_t* map;
  int countryR, countryG, countryB, federalR, federalG, federalB;
  void operator()(int first, int end) const;
};
// The blends of ApplySendLayerDataCopy2MapFlag01 (layer over map, flag 0;
// cut out, flag 1) and of the border marks on `count` pixels of a row.
void BlendLayerPixels(int flag, const uint8_t* layer, uint8_t* map, int count);
void BlendBorderPixels(const uint8_t* layer, uint8_t* map, int count,
                       const ApplySendLayerDataCopy2MapFlag4& colours);
