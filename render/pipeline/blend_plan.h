// How one layer class goes into a picture: its blend plan (blend mode,
// effects, opacity, background step) and the steps that carry it out. The
// map compositor and the style editor's compositing both take the plan from
// BlendPlanOf, so a class looks the same in the editor as in the map.
#pragma once
#include <cstdint>

#include "core/map_style_record.h"

struct ApplySendLayerDataCopy2MapFlag4;

struct BlendPlan {
  int mode = 0;             // a CompositeMode (render.h)
  EffectSettings effects{};  // glow, shadow and texture applied to the layer
  int opacity = 255;        // 255, or the class's opacity while a background is chosen
  uint32_t classColor = 0;  // ARGB; the colour of the glow in the class colour
  // The layer's colours become the background raster that later classes
  // are mixed with (every pixel, transparent ones included).
  uint8_t saveBackground = 0;
  // Semi-opaque layers (opacity below 255) are pulled toward the background
  // raster.
  uint8_t mix = 1;
};

// The class's blend plan under the style. Reads nothing but the record.
BlendPlan BlendPlanOf(const MapStyleRecord& style, int layerClass);

// The class's own effect record (the slot EffectSlotOfObjectType names).
const EffectSettings& ClassEffectsOf(const MapStyleRecord& style, int layerClass);
// The effect record used for the ocean picture and the water flattening.
EffectSettings WaterEdgeEffectsOf(const MapStyleRecord& style);

// What follows a class's blend into a picture, in the map and in the editor
// alike: the pitches over the sports class (68) and, for the class that
// closes the water, the water colour with its edge effects under the
// picture. 0, or -1 when the memory for the water's effects could not be
// had.
int DrawAfterBlend(uint8_t* picture, int w, int h, const MapStyleRecord& style, int layerClass);

// Where a class's image comes from in a render under the record. The
// scheduler, the worker, the map compositor, the editor's store and the
// single-layer render all ask this one table.
enum class LayerSource : uint8_t {
  Worker,            // a render worker draws its definition, where the class is visible
  WaterClosing,      // class 82: a worker draws it in every view, and the compositor then
                     // closes the water with the water colour (ClosesWaterWithItsColour)
  BackgroundMosaic,  // class 0: the compositor builds the picture background from its tiles
  HeightTint,        // class 1: the compositor tints the elevation
  Hillshade,         // class 79: the compositor shades the elevation into the map
  OceanMosaic,       // class 83: the scheduler builds the ocean picture from its tiles
  Nothing,           // nothing draws the class under this record
};
LayerSource LayerSourceOf(const MapStyleRecord& style, int layerClass);

// Class 82 closes the water with the water colour when neither transparency
// nor an ocean picture is chosen: it goes into every picture then, also when
// it drew nothing (or no installed region lies in the window).
bool ClosesWaterWithItsColour(const MapStyleRecord& style, int layerClass);

// Whether the class goes into the map by a plain blend of its pixels, with
// no effect, background step or mode that reads rows without pixels: such a
// layer can wait for its turn packed.
bool LayerBlendsPlainly(const MapStyleRecord& style, int layerClass);

// Whether a layer of one colour over the whole image goes into the map from
// its colour alone: no effect, no pull toward the background, a mode that
// reads the map pixel by pixel.
bool LayerBlendsFromOneColour(const MapStyleRecord& style, int layerClass);
// ApplyBlendPlan and BlendLayer for such a layer whose every pixel is
// `colour` (R, G, B, A bytes in memory order), with `rgb` as there: the
// same map and background raster as for the whole image.
void BlendOneColourLayer(uint32_t colour, uint8_t* map, int w, int h, const BlendPlan& plan,
                         uint8_t* rgb, const MapStyleRecord& style);

// The row body of the border marks (ModeBorderColors) in the record's
// border colours.
ApplySendLayerDataCopy2MapFlag4 BorderMarksBody(const uint8_t* layer, uint8_t* map,
                                                const MapStyleRecord& style);
// Blends the layer into the map by the CompositeMode. `rows` (null: every
// row) flags the layer's rows that hold any non-zero byte; the others are
// fully transparent.
void BlendLayer(const uint8_t* layer, uint8_t* map, int h, int mode, const MapStyleRecord& style,
                const uint8_t* rows = nullptr);

// The plan's steps before the blend, on `layer` over `map`: glow in the
// class colour, background save or mix with `rgb` (null: no background
// raster), texture, drop shadow and glow in the glow colour. `rows` as for
// BlendLayer, in and out: an effect that paints the layer beyond its rows
// sets it to null. Returns -1 when a glow failed (nothing more was done),
// 1 when the layer was painted beyond the rows that held pixels, else 0.
int ApplyBlendPlan(uint8_t* layer, uint8_t* map, int w, int h, const BlendPlan& plan,
                   uint8_t* rgb, const uint8_t** rows = nullptr);

// Texture, drop shadow and glow in the glow colour alone (the preview
// pictures' steps). Results as for ApplyBlendPlan.
int ApplyTextureShadowGlow(uint8_t* layer, uint8_t* map, int w, int h, int mode,
                           const EffectSettings& effects, const uint8_t** rows = nullptr);
