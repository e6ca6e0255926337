// The finishing of a rendered layer by the worker that rendered it
// (layer_finishing.cpp). The whole-image passes the single-layer render
// uses are in render.h.
#pragma once
#include <cstdint>

#include "core/map_style_record.h"

// A worker's finishing pass over its rendered layer, in one sweep of the
// image. The layer comes premultiplied, as the map library draws it; each
// row is read from both ends to its first and last pixel with a non-zero
// byte, and there the pixels are demultiplied (as Mapnik does: alpha 0
// gives an all-zero pixel) and get the trees ramp, the class tint and the
// alpha lift of PostProcessLayer, from the first to the last pixel with
// alpha; all-zero rows and row ends are left alone. The same pixels as
// Mapnik's demultiply followed by PostProcessLayer wherever anything was
// drawn; pixels left zero would get only the class colour at alpha 0 there,
// which no blend reads. `rowFlags` (height bytes) gets 2 for a row with a
// non-zero alpha, 0 for a row that is all zero afterwards. Returns 1 when
// every alpha was 0 as rendered (the layer is empty; the pass has then
// changed nothing that is read). `spans` (null, or two a row) gets the
// drawn part [from, to) of each row, outside which the row is all zero
// afterwards ([0, 0) for a row without alpha). `drawn` (null, or two a row;
// may be `spans` itself) names the part of each row outside which every
// byte is known to be zero already (the map library's drawn spans over a
// cleared buffer): only that part is read.
int FinishRenderedLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                        int layerClass, int threads, uint8_t* rowFlags, int32_t* spans = nullptr,
                        const int32_t* drawn = nullptr);

// The same finishing for a layer the map library gave as one premultiplied
// pixel (R, G, B, A bytes in memory order) over the whole image, its buffer
// all zero: the pixel is finished once and written everywhere, with every
// row flagged and spanning the width. Returns 1, writing nothing but the
// flags and spans, when the pixel's alpha is 0.
int FinishOneColourLayer(uint8_t* pixels, int width, int height, uint32_t premultiplied,
                         const MapStyleRecord& style, int layerClass, int threads,
                         uint8_t* rowFlags, int32_t* spans = nullptr);
// The finished pixel of such a layer into `finished`; 1 when its alpha is 0
// (the layer is empty), else 0.
int FinishOneColour(uint32_t premultiplied, const MapStyleRecord& style, int layerClass,
                    uint32_t* finished);
