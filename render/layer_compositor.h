// The compositor's steps that the editor compositing shares.
#pragma once
#include <cstdint>

#include "core/map_style_record.h"

// Blends the layer into the map by the CompositeMode.
void BlendLayer(const uint8_t* layer, uint8_t* map, int h, int mode, const MapStyleRecord& style);
// Glow in the class colour, background save or mix, texture, drop shadow and
// glow in the glow colour, on `layer` over `map`. 0, or -1 when a glow failed.
int ApplyClassEffects(uint8_t* layer, uint8_t* map, int w, int h, int layerClass, int mode,
                      const EffectSettings& effect, int saveBackground, int mix, uint8_t* rgb);
