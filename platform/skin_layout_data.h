// The one layout list of the skin sheet. Both the skin sheet generator
// (tools/skinsheet) and the toolkit's loader (toolkit/skin_sheet.cpp) are
// made from it, so the pictures and the code that cuts them cannot disagree;
// it sits in platform/ because the set-up tools may use nothing above core.
//
// Rows with a position sit where the dialogs expect them; the others are
// packed by SkinLayout() (skin_layout.cpp) into the free regions of the sheet.
#pragma once
#include <cstdint>
#include <vector>

enum SkinDest : int16_t {
  DestThemeText, DestCorners, DestButtonTextColors, DestGroupFrameColor, DestTrackFill,
  DestButtonRowWide, DestButtonRowNarrow, DestToolBarRow, DestButtonFrameWide,
  DestButtonFrameNarrow, DestLargeIcon, DestSmallIcon, DestCheckFace, DestCycleMarker,
  DestSmallRgb, DestTextButton, DestTextButtonMask, DestListRow, DestTab, DestExtraSlice,
  DestSwatchFrame, DestToggleColumn, DestSwatchOverlay, DestCompartment, DestLineStyle,
  DestFrameRequester, DestFrameGroup, DestFramePanel, DestFrameHTrack, DestFrameVTrack,
  DestFrameCycle, DestFrameTextField, DestFrameList, DestWheelStrip, DestWheelPressed,
  DestWheelMask, DestCheckBoxStorage, DestExtra26, DestKnob, DestVKnob, DestHKnob,
  DestHKnobLong, DestScrollArrow, DestStepArrow, DestMessageSymbol, DestHueRing,
  DestProgressColumn, DestOther, DestCount
};

// kind: 0 RGB, 1 RGBA, 2 theme text colour, 3 gradient corners, 4 alpha (blue channel)
struct SkinLayoutRow {
  int16_t dest;
  int16_t index;   // first index of the destination this row fills
  int16_t count;   // pieces in the row
  int16_t x, y;    // fixed position of the first piece, or -1 to be packed
  int16_t dx, dy;  // step between fixed pieces
  int16_t w, h;
  int8_t kind;
};

// Nine-piece frame: eight rows (top-left, top, top-right, right, bottom-right,
// bottom, bottom-left, left), packed.
#define SKIN_FRAME(dest, c, kind, leftH)                                           \
  {dest, 0, 1, -1, -1, 0, 0, c, c, kind}, {dest, 1, 1, -1, -1, 0, 0, 1, c, kind},   \
      {dest, 2, 1, -1, -1, 0, 0, c, c, kind}, {dest, 3, 1, -1, -1, 0, 0, c, 1, kind}, \
      {dest, 4, 1, -1, -1, 0, 0, c, c, kind}, {dest, 5, 1, -1, -1, 0, 0, 1, c, kind}, \
      {dest, 6, 1, -1, -1, 0, 0, c, c, kind}, {dest, 7, 1, -1, -1, 0, 0, c, leftH, kind}

// Three looks of a packed three-slice set: left 16 x 32, middle 1 x 32, right.
#define SKIN_SLICE(dest, look)                                                         \
  {dest, look * 3, 1, -1, -1, 0, 0, 16, 32, 0}, {dest, look * 3 + 1, 1, -1, -1, 0, 0, 1, 32, 0}, \
      {dest, look * 3 + 2, 1, -1, -1, 0, 0, 16, 32, 0}
#define SKIN_SLICES(dest) SKIN_SLICE(dest, 0), SKIN_SLICE(dest, 1), SKIN_SLICE(dest, 2)

constexpr SkinLayoutRow SkinLayoutRows[] = {
    // Colours.
    {DestThemeText, 0, 1, 192, 10, 0, 0, 1, 1, 2},
    {DestCorners, 0, 1, 199, 10, 0, 0, 1, 1, 3},
    {DestButtonTextColors, 0, 1, 199, 12, 0, 0, 2, 1, 0},
    {DestGroupFrameColor, 0, 1, 192, 23, 0, 0, 2, 1, 1},
    {DestTrackFill, 0, 1, 322, 157, 0, 0, 1, 1, 0},
    {DestProgressColumn, 0, 1, -1, -1, 0, 0, 1, 8, 0},
    // Buttons.
    {DestButtonFrameWide, 0, 3, 1, 35, 37, 0, 36, 33, 1},
    {DestButtonFrameNarrow, 0, 3, -1, -1, 0, 0, 28, 32, 1},
    {DestButtonRowWide, 0, 4, -1, -1, 0, 0, 36, 33, 1},
    {DestButtonRowNarrow, 0, 4, -1, -1, 0, 0, 28, 32, 1},
    {DestToolBarRow, 0, 4, -1, -1, 0, 0, 36, 33, 1},
    {DestLargeIcon, 0, 240, -1, -1, 0, 0, 36, 33, 1},
    {DestSmallIcon, 0, 108, -1, -1, 0, 0, 28, 32, 1},
    {DestCheckFace, 0, 6, -1, -1, 0, 0, 28, 32, 1},
    {DestCycleMarker, 0, 3, -1, -1, 0, 0, 28, 32, 1},
    {DestSmallRgb, 0, 30, -1, -1, 0, 0, 28, 32, 0},
    // Three-slice pieces: [look * 3 + part], part 0 left, 1 middle, 2 right.
    {DestTextButton, 0, 1, 206, 1, 0, 0, 16, 32, 0},
    {DestTextButton, 1, 1, 223, 1, 0, 0, 1, 32, 0},
    {DestTextButton, 2, 1, 225, 1, 0, 0, 16, 32, 0},
    {DestTextButton, 3, 1, 242, 1, 0, 0, 16, 32, 0},
    {DestTextButton, 4, 1, 259, 1, 0, 0, 1, 32, 0},
    {DestTextButton, 5, 1, 261, 1, 0, 0, 16, 32, 0},
    {DestTextButton, 6, 1, 278, 1, 0, 0, 16, 32, 0},
    {DestTextButton, 7, 1, 295, 1, 0, 0, 1, 32, 0},
    {DestTextButton, 8, 1, 297, 1, 0, 0, 16, 32, 0},
    {DestTextButtonMask, 0, 1, 314, 1, 0, 0, 16, 32, 4},
    {DestTextButtonMask, 1, 1, 331, 1, 0, 0, 1, 32, 4},
    {DestTextButtonMask, 2, 1, 333, 1, 0, 0, 16, 32, 4},
    {DestSwatchFrame, 0, 1, 366, 34, 0, 0, 16, 32, 1},
    {DestSwatchFrame, 1, 1, 383, 34, 0, 0, 1, 32, 1},
    {DestSwatchFrame, 2, 1, 385, 34, 0, 0, 16, 32, 1},
    SKIN_SLICES(DestListRow),
    SKIN_SLICES(DestTab),
    SKIN_SLICES(DestExtraSlice),
    {DestToggleColumn, 0, 9, -1, -1, 0, 0, 1, 24, 0},
    {DestSwatchOverlay, 0, 4, -1, -1, 0, 0, 37, 28, 1},
    {DestCompartment, 0, 3, -1, -1, 0, 0, 37, 32, 1},
    {DestLineStyle, 0, 1, 637, 143, 0, 0, 192, 224, 1},
    // Requester frame, corner 36, at its known place.
    {DestFrameRequester, 0, 1, 387, 67, 0, 0, 36, 36, 1},
    {DestFrameRequester, 1, 1, 424, 67, 0, 0, 1, 36, 1},
    {DestFrameRequester, 2, 1, 426, 67, 0, 0, 36, 36, 1},
    {DestFrameRequester, 3, 1, 426, 104, 0, 0, 36, 1, 1},
    {DestFrameRequester, 4, 1, 426, 106, 0, 0, 36, 36, 1},
    {DestFrameRequester, 5, 1, 424, 106, 0, 0, 1, 36, 1},
    {DestFrameRequester, 6, 1, 387, 106, 0, 0, 36, 36, 1},
    {DestFrameRequester, 7, 1, 387, 104, 0, 0, 36, 1, 1},
    SKIN_FRAME(DestFrameGroup, 24, 1, 1),
    SKIN_FRAME(DestFramePanel, 24, 1, 1),
    SKIN_FRAME(DestFrameHTrack, 12, 0, 1),
    SKIN_FRAME(DestFrameVTrack, 12, 0, 1),
    SKIN_FRAME(DestFrameCycle, 9, 1, 9),
    SKIN_FRAME(DestFrameTextField, 8, 0, 1),
    SKIN_FRAME(DestFrameList, 8, 0, 1),
    // Value wheel strips: eight frames of 80 x 24.
    {DestWheelStrip, 0, 1, -1, -1, 0, 0, 80, 192, 0},
    {DestWheelPressed, 0, 1, -1, -1, 0, 0, 80, 192, 0},
    {DestWheelMask, 0, 1, -1, -1, 0, 0, 80, 192, 4},
    {DestCheckBoxStorage, 0, 6, -1, -1, 0, 0, 26, 26, 0},
    {DestExtra26, 0, 6, -1, -1, 0, 0, 26, 26, 0},
    // The drag knob: one rectangle cut into three buffers (count 3, same place).
    {DestKnob, 0, 3, -1, -1, 0, 0, 24, 24, 0},
    // Scroller knobs: start cap, middle, end cap, then their alpha.
    {DestVKnob, 0, 1, -1, -1, 0, 0, 10, 12, 0},
    {DestVKnob, 1, 1, -1, -1, 0, 0, 10, 1, 0},
    {DestVKnob, 2, 1, -1, -1, 0, 0, 10, 12, 0},
    {DestVKnob, 3, 1, -1, -1, 0, 0, 10, 12, 4},
    {DestVKnob, 4, 1, -1, -1, 0, 0, 10, 1, 4},
    {DestVKnob, 5, 1, -1, -1, 0, 0, 10, 12, 4},
    {DestHKnob, 0, 1, -1, -1, 0, 0, 12, 10, 0},
    {DestHKnob, 1, 1, -1, -1, 0, 0, 1, 10, 0},
    {DestHKnob, 2, 1, -1, -1, 0, 0, 12, 10, 0},
    {DestHKnob, 3, 1, -1, -1, 0, 0, 12, 10, 4},
    {DestHKnob, 4, 1, -1, -1, 0, 0, 1, 10, 4},
    {DestHKnob, 5, 1, -1, -1, 0, 0, 12, 10, 4},
    {DestHKnobLong, 0, 1, -1, -1, 0, 0, 34, 10, 0},
    {DestHKnobLong, 1, 1, -1, -1, 0, 0, 34, 10, 4},
    // Arrow buttons: up normal, hover, pressed; down normal, hover, pressed.
    {DestScrollArrow, 0, 1, 274, 336, 0, 0, 28, 18, 0},
    {DestScrollArrow, 1, 1, 274, 298, 0, 0, 28, 18, 0},
    {DestScrollArrow, 2, 1, 274, 317, 0, 0, 28, 18, 0},
    {DestScrollArrow, 3, 1, 274, 279, 0, 0, 28, 18, 0},
    {DestScrollArrow, 4, 1, 274, 241, 0, 0, 28, 18, 0},
    {DestScrollArrow, 5, 1, 274, 260, 0, 0, 28, 18, 0},
    // Step buttons: down normal, hover, pressed; up normal, hover, pressed.
    {DestStepArrow, 0, 1, 112, 98, 0, 0, 18, 28, 0},
    {DestStepArrow, 1, 1, 150, 98, 0, 0, 18, 28, 0},
    {DestStepArrow, 2, 1, 131, 98, 0, 0, 18, 28, 0},
    {DestStepArrow, 3, 1, 112, 127, 0, 0, 18, 28, 0},
    {DestStepArrow, 4, 1, 150, 127, 0, 0, 18, 28, 0},
    {DestStepArrow, 5, 1, 131, 127, 0, 0, 18, 28, 0},
    {DestMessageSymbol, 0, 3, -1, -1, 0, 0, 68, 73, 0},
    {DestHueRing, 0, 1, 698, 1, 0, 0, 141, 141, 0},
    // Pictures of individual windows (SkinOtherPiece by index).
    {DestOther, 0, 3, -1, -1, 0, 0, 120, 28, 0},
    {DestOther, 3, 6, -1, -1, 0, 0, 23, 20, 0},
    {DestOther, 9, 3, -1, -1, 0, 0, 73, 26, 0},
    {DestOther, 12, 2, -1, -1, 0, 0, 82, 65, 1},
    {DestOther, 14, 2, -1, -1, 0, 0, 162, 110, 1},
    {DestOther, 16, 1, -1, -1, 0, 0, 17, 17, 1},
    {DestOther, 17, 1, -1, -1, 0, 0, 42, 42, 1},
    {DestOther, 18, 2, -1, -1, 0, 0, 27, 32, 0},
    {DestOther, 20, 1, -1, -1, 0, 0, 269, 38, 0},
    {DestOther, 21, 1, -1, -1, 0, 0, 333, 166, 0},
    {DestOther, 22, 1, -1, -1, 0, 0, 36, 33, 4},
    {DestOther, 23, 1, -1, -1, 0, 0, 18, 18, 4},
    {DestOther, 24, 2, -1, -1, 0, 0, 8, 8, 1},
    {DestOther, 26, 2, -1, -1, 0, 0, 6, 8, 1},
    // A 24-high three-slice set, left 12, middle 1, right 12, in three looks
    // ([28 + look * 3 + part]), and its mask set (37 to 39).
    {DestOther, 28, 1, -1, -1, 0, 0, 12, 24, 0}, {DestOther, 29, 1, -1, -1, 0, 0, 1, 24, 0},
    {DestOther, 30, 1, -1, -1, 0, 0, 12, 24, 0}, {DestOther, 31, 1, -1, -1, 0, 0, 12, 24, 0},
    {DestOther, 32, 1, -1, -1, 0, 0, 1, 24, 0},  {DestOther, 33, 1, -1, -1, 0, 0, 12, 24, 0},
    {DestOther, 34, 1, -1, -1, 0, 0, 12, 24, 0}, {DestOther, 35, 1, -1, -1, 0, 0, 1, 24, 0},
    {DestOther, 36, 1, -1, -1, 0, 0, 12, 24, 0}, {DestOther, 37, 1, -1, -1, 0, 0, 12, 24, 4},
    {DestOther, 38, 1, -1, -1, 0, 0, 1, 24, 4},  {DestOther, 39, 1, -1, -1, 0, 0, 12, 24, 4},
    // A 24-thick track: horizontal start, middle, end; vertical start,
    // middle, end.
    {DestOther, 40, 1, -1, -1, 0, 0, 12, 24, 0}, {DestOther, 41, 1, -1, -1, 0, 0, 1, 24, 0},
    {DestOther, 42, 1, -1, -1, 0, 0, 12, 24, 0}, {DestOther, 43, 1, -1, -1, 0, 0, 24, 12, 0},
    {DestOther, 44, 1, -1, -1, 0, 0, 24, 1, 0},  {DestOther, 45, 1, -1, -1, 0, 0, 24, 12, 0},
    // End pictures: two 5 x 24 and two 24 x 5.
    {DestOther, 46, 2, -1, -1, 0, 0, 5, 24, 0},
    {DestOther, 48, 2, -1, -1, 0, 0, 24, 5, 0},
    // Further single colours: two RGB, two RGBA.
    {DestOther, 50, 2, -1, -1, 0, 0, 1, 1, 0},
    {DestOther, 52, 2, -1, -1, 0, 0, 1, 1, 1},
};
#undef SKIN_FRAME
#undef SKIN_SLICES
#undef SKIN_SLICE

struct SkinLayoutPiece {
  int16_t dest, index;
  int16_t x, y, w, h;
  int8_t kind;
};

// The whole layout, positions resolved. Same result on every call and in
// every program that links it.
const std::vector<SkinLayoutPiece>& SkinLayout();
constexpr int SkinSheetSize = 1024;
constexpr int SkinOtherCount = 54;
