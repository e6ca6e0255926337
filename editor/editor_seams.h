// Seams between the style editor and what lives beside or above it: the map
// style requesters its pages open, and the main view's Preview render.
//
// The pages' settings buttons open the relief, effect, label style and colour
// scheme requesters, which live beside the editor and cannot be named from
// here. The application points these at the requesters at start-up (next to
// InstallStyleEditor); tests point them at what they use. Until then each
// says on the error stream that it is missing and answers Cancel (1), so a
// forgotten installation shows instead of a button that does nothing.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/map_style_record.h"

inline int MissingEditorRequester(const char* name) {
  std::fprintf(stderr, "style editor: the %s requester is not installed\n", name);
  return 1;
}

// `reliefPair` points at reliefDirection; only the intensity after it is edited.
inline int (*ReliefRequesterSeam)(int32_t* reliefPair, int ignored, int areaWidth, int areaHeight) =
    [](int32_t*, int, int, int) { return MissingEditorRequester("relief"); };

// Options bit 2 (value 4) adds the pattern and deform section.
inline int (*EffectSettingsRequesterSeam)(EffectSettings* effect, int options, int areaWidth, int areaHeight,
                                          int titleTextId) =
    [](EffectSettings*, int, int, int, int) { return MissingEditorRequester("effect settings"); };

// Default face of the reset button: 0 book, 1 bold, 2 oblique. Short form
// (1): only the font and its size.
inline int (*LabelStyleRequesterSeam)(PlaceLabelStyle* style, char16_t* fontFile, char16_t* faceName,
                                      int defaultVariant, int shortForm, int areaWidth, int areaHeight,
                                      int titleTextId) =
    [](PlaceLabelStyle*, char16_t*, char16_t*, int, int, int, int, int) {
      return MissingEditorRequester("label style");
    };

// `stops` is MapStyleRecord.reliefColorStops (16 stops).
inline int (*ColorSchemeRequesterSeam)(ReliefColorStop* stops, int areaWidth, int areaHeight) =
    [](ReliefColorStop*, int, int) { return MissingEditorRequester("colour scheme"); };

// The Preview's picture (PreviewImage) rendered again from the record as it
// is now, for the map view while a scroller moves the window beyond its last
// composite; the record comes back bitwise. 0 when rendered; -1 without a
// picture (no Preview pictures, or a render that failed, which the seam has
// reported), where the map view shows the checkerboard, never a picture of
// another style. The application sets it to RenderPreviewForEditor; until
// then there is no picture.
inline int (*RenderPlacePictureSeam)() = [] { return -1; };
