// The style editor's page column as constant data: every page gadget with its
// place and images, the number rows, what each control edits and what a
// change renders, the pages (frames, gadgets, labels, enabling rules) and
// which object type shows which page. Positions are page positions: offsets
// from the window's left edge plus the preview size, and its top edge.
#pragma once
#include <cstddef>
#include <iterator>

#include "editor/editor_pages.h"

// Byte offset of a member from the start of MapStyleRecord, which EditorFieldAddress adds to the
// edited record. The cast drops higher bits silently, so members named this way must lie below
// byte 65536.
#define TV_REC(f) uint16_t(offsetof(MapStyleRecord, f))
// Relative to one EffectSettings entry, not to the record. It belongs with FieldEffect, which
// first finds the entry of the current object type; paired with FieldRecord it would compile and
// address unrelated bytes.
#define TV_EFF(f) uint16_t(offsetof(EffectSettings, f))
// Counted from the line style that EditorRoadLineStyle points at, so one binding serves whichever
// road is being edited. Use it with FieldRoad.
#define TV_ROAD(f) uint16_t(offsetof(RoadLineStyle, f))
// The same for FieldPath and EditorPathLineStyle. The three line style structures are separate
// types, so an offset from one must not be used with the base of another.
#define TV_PATH(f) uint16_t(offsetof(PathLineStyle, f))
// For FieldTrack and EditorTrackLineStyle. The five offset macros are undefined at the end of the
// header, after the dispatch and area tables, which still need TV_REC.
#define TV_TRACK(f) uint16_t(offsetof(TrackLineStyle, f))

// ---- Gadgets (labels included); number rows come from kEditorNumberRows -------
inline constexpr PageGadgetDef kPageGadgets[] = {
    // Area colour page
    {500, KindSwitch, 230, 151, 229, 34, 33, 0},
    {501, KindColor, 230, 179, 229, 132, 0, 0},
    // Effect panel, home positions
    {502, KindSwitch, 230, 235, 229, 34, 33, 0},
    {503, KindColor, 230, 263, 229, 132, 0, 0},
    {510, KindCycle, 230, 375, 229, 429, 0, 3},
    {511, KindColor, 230, 403, 229, 132, 0, 0},
    {515, KindSwitch, 230, 487, 229, 34, 33, 0},
    {516, KindCycle, 230, 515, 229, 434, 0, 20},
    {517, KindSwitch, 230, 571, 229, 34, 33, 0},
    {518, KindCycle, 230, 599, 229, 438, 0, 3},
    // Road networks
    {623, KindCycle, 230, 151, 229, 148, 0, 3},
    {619, KindCycle, 230, 207, 229, 148, 0, 3},
    {601, KindColor, 230, 291, 229, 132, 0, 0},
    {600, KindSwitch, 230, 375, 229, 34, 33, 0},
    {605, KindColor, 230, 403, 229, 132, 0, 0},
    // Bridges
    {624, KindSwitch, 230, 151, 229, 34, 33, 0},
    // Symbols: the view radios, ten symbol kinds, the effects switch
    {700, KindRadio, 59, 125, 200, 453, 0, 2},
    {701, KindRadio, 259, 125, 200, 454, 1, 2},
    {702, KindSwitch, 230, 151, 229, 34, 35, 0},
    {703, KindSwitch, 230, 179, 229, 34, 35, 0},
    {704, KindSwitch, 230, 207, 229, 34, 35, 0},
    {707, KindSwitch, 230, 235, 229, 34, 35, 0},
    {708, KindSwitch, 230, 263, 229, 34, 35, 0},
    {709, KindSwitch, 230, 291, 229, 34, 35, 0},
    {710, KindSwitch, 230, 319, 229, 34, 35, 0},
    {711, KindSwitch, 230, 347, 229, 34, 35, 0},
    {705, KindSwitch, 230, 375, 229, 34, 35, 0},
    {706, KindSwitch, 230, 403, 229, 34, 35, 0},
    {712, KindSwitch, 230, 151, 229, 34, 33, 0},
    // Rail, tram and shipping
    {800, KindCycle, 230, 151, 229, 148, 0, 3},
    {802, KindColor, 230, 207, 229, 132, 0, 0},
    {806, KindLineCycle, 230, 291, 229, 0, 0, 7},
    {807, KindColor, 230, 319, 229, 132, 0, 0},
    // Path ways
    {900, KindSwitch, 230, 151, 229, 34, 35, 0},
    {911, KindLineCycle, 230, 207, 229, 0, 0, 7},
    {903, KindColor, 230, 235, 229, 132, 0, 0},
    {902, KindSwitch, 230, 319, 229, 34, 33, 0},
    {907, KindColor, 230, 347, 229, 132, 0, 0},
    // Place names: view radios (created with "Places" selected), then the views
    {1033, KindRadio, 59, 125, 133, 455, 0, 3},
    {1034, KindRadio, 192, 125, 133, 456, 1, 3},
    {1035, KindRadio, 325, 125, 133, 457, 2, 3},
    {1002, KindCycle, 230, 151, 201, 309, 0, 3},
    {1003, KindCycle, 230, 179, 201, 309, 0, 3},
    {1004, KindCycle, 230, 207, 201, 309, 0, 3},
    {1005, KindCycle, 230, 235, 201, 309, 0, 3},
    {1006, KindCycle, 230, 263, 201, 309, 0, 3},
    {1007, KindCycle, 230, 291, 201, 309, 0, 3},
    {1008, KindIcon, 431, 151, 28, 0, 0, 0},
    {1009, KindIcon, 431, 179, 28, 0, 0, 0},
    {1010, KindIcon, 431, 207, 28, 0, 0, 0},
    {1011, KindIcon, 431, 235, 28, 0, 0, 0},
    {1012, KindIcon, 431, 263, 28, 0, 0, 0},
    {1013, KindIcon, 431, 291, 28, 0, 0, 0},
    {1020, KindCycle, 230, 151, 201, 309, 0, 3},
    {1025, KindCycle, 230, 179, 201, 309, 0, 3},
    {1021, KindCycle, 230, 207, 201, 309, 0, 3},
    {1022, KindCycle, 230, 235, 201, 309, 0, 3},
    {1023, KindCycle, 230, 263, 201, 309, 0, 3},
    {1024, KindCycle, 230, 291, 201, 309, 0, 3},
    {1026, KindIcon, 431, 151, 28, 0, 0, 0},
    {1031, KindIcon, 431, 179, 28, 0, 0, 0},
    {1027, KindIcon, 431, 207, 28, 0, 0, 0},
    {1028, KindIcon, 431, 235, 28, 0, 0, 0},
    {1029, KindIcon, 431, 263, 28, 0, 0, 0},
    {1030, KindIcon, 431, 291, 28, 0, 0, 0},
    {1032, KindSwitch, 230, 319, 229, 34, 33, 0},
    {1014, KindCycle, 230, 151, 229, 318, 0, 4},
    {1015, KindCycle, 230, 179, 229, 318, 0, 5},
    {1016, KindSwitch, 230, 207, 229, 37, 36, 0},
    // Border lines
    {1100, KindSwitch, 230, 151, 229, 34, 33, 0},
    {1105, KindColor, 230, 179, 229, 132, 0, 0},
    {1109, KindLineCycle, 230, 235, 229, 0, 0, 7},
    {1101, KindSwitch, 230, 291, 229, 34, 33, 0},
    {1110, KindColor, 230, 319, 229, 132, 0, 0},
    {1114, KindLineCycle, 230, 375, 229, 0, 0, 7},
    {1104, KindSwitch, 230, 431, 229, 34, 33, 0},
    // Basic settings
    {1200, KindCycle, 230, 151, 201, 125, 0, 9},
    {1204, KindSmall, 431, 151, 28, 0, 0, 0},
    {1208, KindCheck, 230, 179, 28, 0, 0, 0},
    {1206, KindColor, 258, 179, 173, 132, 0, 0},
    {1210, KindIcon, 431, 179, 28, 0, 0, 0},
    {1201, KindCycle, 230, 207, 229, 127, 0, 6},
    {1209, KindCheck, 230, 235, 28, 0, 0, 0},
    {1207, KindColor, 258, 235, 173, 132, 0, 0},
    {1211, KindIcon, 431, 235, 28, 0, 0, 0},
    {1203, KindSwitch, 230, 263, 201, 34, 33, 0},
    {1205, KindSmall, 431, 263, 28, 0, 0, 0},
    {1202, KindCycle, 230, 291, 229, 130, 0, 3},
    // Sports fields
    {1300, KindSwitch, 230, 151, 229, 34, 33, 0},
    {1303, KindColor, 230, 179, 229, 132, 0, 0},
    {1306, KindColor, 230, 207, 229, 132, 0, 0},
    {1304, KindColor, 230, 235, 229, 132, 0, 0},
    {1305, KindColor, 230, 263, 229, 132, 0, 0},
    {1307, KindColor, 230, 291, 229, 132, 0, 0},
    {1308, KindColor, 230, 319, 229, 132, 0, 0},
    {1302, KindColor, 230, 347, 229, 132, 0, 0},
    {1301, KindSwitch, 230, 375, 229, 34, 33, 0},
    {1340, KindTextButton, 57, 403, 402, 231, 0, 0},

    // ---- Labels (texts come with the page that shows them) ----
    {667, KindHeading, 59, 129, 110, 0, 0, 0},
    {530, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {550, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {535, KindHeading, 59, 213, 110, 0, 0, 0},
    {538, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {539, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {540, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {541, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {536, KindHeading, 59, 353, 110, 0, 0, 0},
    {542, KindRowLabel, 59, 375, 161, 0, 0, 0},
    {543, KindRowLabel, 59, 403, 161, 0, 0, 0},
    {544, KindRowLabel, 59, 431, 161, 0, 0, 0},
    {537, KindHeading, 59, 465, 110, 0, 0, 0},
    {545, KindRowLabel, 59, 487, 161, 0, 0, 0},
    {546, KindRowLabel, 59, 515, 161, 0, 0, 0},
    {549, KindHeading, 59, 549, 110, 0, 0, 0},
    {547, KindRowLabel, 59, 571, 161, 0, 0, 0},
    {548, KindRowLabel, 59, 599, 161, 0, 0, 0},
    {662, KindHeading, 59, 185, 110, 0, 0, 0},
    {663, KindHeading, 59, 269, 110, 0, 0, 0},
    {664, KindHeading, 59, 353, 110, 0, 0, 0},
    {665, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {659, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {660, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {651, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {655, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {650, KindRowLabel, 59, 375, 161, 0, 0, 0},
    {653, KindRowLabel, 59, 403, 161, 0, 0, 0},
    {657, KindRowLabel, 59, 431, 161, 0, 0, 0},
    {765, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {751, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {752, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {753, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {757, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {758, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {759, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {760, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {761, KindRowLabel, 59, 347, 161, 0, 0, 0},
    {754, KindRowLabel, 59, 375, 161, 0, 0, 0},
    {755, KindRowLabel, 59, 403, 161, 0, 0, 0},
    {850, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {857, KindHeading, 59, 185, 110, 0, 0, 0},
    {858, KindHeading, 59, 269, 110, 0, 0, 0},
    {851, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {853, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {855, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {856, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {964, KindHeading, 59, 185, 110, 0, 0, 0},
    {965, KindHeading, 59, 297, 110, 0, 0, 0},
    {960, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {952, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {956, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {951, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {954, KindRowLabel, 59, 347, 161, 0, 0, 0},
    {958, KindRowLabel, 59, 375, 161, 0, 0, 0},
    {1051, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {1052, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {1053, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {1054, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {1055, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {1056, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {1070, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {1075, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {1071, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {1072, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {1073, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {1074, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {1077, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {1057, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {1058, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {1059, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {1162, KindHeading, 59, 129, 110, 0, 0, 0},
    {1163, KindHeading, 59, 269, 110, 0, 0, 0},
    {1164, KindHeading, 59, 409, 110, 0, 0, 0},
    {1150, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {1154, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {1155, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {1157, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {1151, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {1158, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {1159, KindRowLabel, 59, 347, 161, 0, 0, 0},
    {1161, KindRowLabel, 59, 375, 161, 0, 0, 0},
    {1153, KindRowLabel, 59, 431, 161, 0, 0, 0},
    {1250, KindHeading, 59, 129, 110, 0, 0, 0},
    {1251, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {1255, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {1252, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {1256, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {1254, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {1253, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {1350, KindHeading, 59, 129, 110, 0, 0, 0},
    {1360, KindRowLabel, 59, 151, 161, 0, 0, 0},
    {1353, KindRowLabel, 59, 179, 161, 0, 0, 0},
    {1356, KindRowLabel, 59, 207, 161, 0, 0, 0},
    {1354, KindRowLabel, 59, 235, 161, 0, 0, 0},
    {1355, KindRowLabel, 59, 263, 161, 0, 0, 0},
    {1357, KindRowLabel, 59, 291, 161, 0, 0, 0},
    {1358, KindRowLabel, 59, 319, 161, 0, 0, 0},
    {1352, KindRowLabel, 59, 347, 161, 0, 0, 0},
    {1359, KindRowLabel, 59, 375, 161, 0, 0, 0},
};

// ---- Number rows -------------------------------------------------------------------
inline constexpr EditorNumberRowDef kEditorNumberRows[] = {
    {504, 505, 506, 519, 291, 1, 500, 1, {FieldEffect, TV_EFF(shadowDistance), 4, 0}, NumberInt,
     RowRendersCurrent, 1, OnShadowDistance},
    {507, 508, 509, 520, 319, 0, 359, 0, {FieldEffect, TV_EFF(shadowAngle), 4, 0}, NumberDegrees,
     RowRendersCurrent, 0, OnShadowAngle},
    {512, 513, 514, 521, 431, 1, 500, 1, {FieldEffect, TV_EFF(glowSize), 4, 0}, NumberInt,
     RowRendersCurrent, 1, OnGlowSize},
    {620, 621, 622, 625, 235, 10, 500, 200, {FieldRoad, TV_ROAD(labelSpacing), 4, 0}, NumberInt,
     RowRendersRoadNames, 0, OnRoadLabelSpacing},
    {602, 603, 604, 626, 319, 10, 200, 35, {FieldRoad, TV_ROAD(lineWidth), 4, 0}, NumberTenths,
     RowRendersRoadWidth, 0, OnRoadLineWidth},
    {606, 607, 618, 627, 431, 1, 100, 70, {FieldRoad, TV_ROAD(outlineWidth), 4, 0}, NumberTenths,
     RowRendersRoadOutline, 0, OnRoadOutlineWidth},
    {803, 804, 805, 808, 235, 1, 20, 1, {FieldTrack, TV_TRACK(width), 4, 0}, NumberInt,
     RowRendersCurrent, 0, OnTrackLineWidth},
    {904, 905, 906, 912, 263, 1, 200, 1, {FieldPath, TV_PATH(lineWidth), 4, 0}, NumberTenths,
     RowRendersCurrent, 0, OnPathLineWidth},
    {908, 909, 910, 913, 375, 1, 100, 1, {FieldPath, TV_PATH(outlineWidth), 4, 0}, NumberTenths,
     RowRendersCurrent, 0, OnPathOutlineWidth},
    {1106, 1107, 1108, 1115, 207, 1, 20, 1, {FieldRecord, uint16_t(TV_REC(countryBorderLine) + 4), 4, 0},
     NumberInt, RowRendersCurrent, 0, OnCountryBorderWidth},
    {1111, 1112, 1113, 1116, 347, 1, 20, 1, {FieldRecord, uint16_t(TV_REC(federalBorderLine) + 4), 4, 0},
     NumberInt, RowRendersCurrent, 0, OnFederalBorderWidth},
};

// ---- What each control edits, and what follows a change ------------------------
inline constexpr EditorField kNoField = {FieldNone, 0, 0, 0};
// Each row ties a gadget id to its field, to what follows on the page and to what is rendered. The
// number after the render choice is the object type for RenderFixedType: 1201 renders 83 whatever
// page type is current. The last number is the value a view radio stands for, or the action of a
// button. Fields bound with offset 0 to FieldAreaColor, FieldAreaSwitch or FieldDisplay get their
// real offset from the object type's own table row.
inline constexpr PageBinding kPageBindings[] = {
    // Area colour page
    {500, BindToggle, {FieldAreaSwitch, 0, 1, 0}, AfterReshow, RenderCurrentType, 0, 0},
    {501, BindColour, {FieldAreaColor, 0, 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    // Effect panel (entry of the current object type)
    {502, BindToggle, {FieldEffect, TV_EFF(flags), 1, 2}, AfterRules, RenderCurrentType, 0, 0},
    {503, BindColour, {FieldEffect, TV_EFF(shadowColor), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {510, BindGlowCycle, {FieldEffect, TV_EFF(flags), 1, 0}, AfterRules, RenderCurrentType, 0, 0},
    {511, BindColour, {FieldEffect, TV_EFF(glowColor), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {515, BindToggle, {FieldEffect, TV_EFF(textureOn), 1, 1}, AfterRules, RenderCurrentType, 0, 0},
    {516, BindCycle, {FieldEffect, TV_EFF(textureIndex), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {517, BindToggle, {FieldEffect, TV_EFF(deformOn), 1, 0}, AfterRules, RenderCurrentType, 0, 0},
    {518, BindCycle, {FieldEffect, TV_EFF(deformLevel), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    // Road networks
    {623, BindCycle, {FieldDisplay, 0, 1, 0}, AfterReshow, RenderRoadClasses, 0, 0},
    {619, BindCycle, {FieldRoad, TV_ROAD(labelMode), 4, 0}, AfterReshow, RenderFixedType, 120, 0},
    {601, BindColour, {FieldRoad, TV_ROAD(lineColor), 4, 0}, AfterNothing, RenderRoadFill, 0, 0},
    {605, BindColour, {FieldRoad, TV_ROAD(outlineColor), 4, 0}, AfterNothing, RenderRoadCasing, 0, 0},
    {600, BindToggle, {FieldRoad, TV_ROAD(outlineOn), 4, 0}, AfterRules, RenderRoadCasing, 0, 0},
    // Bridges
    {624, BindToggle, {FieldRecord, TV_REC(bridgeEffectsOn), 1, 0}, AfterReshow, RenderCurrentType, 0, 0},
    // Symbols
    {700, BindView, {FieldSymbolsView, 0, 4, 0}, AfterReshow, RenderNothing, 0, 0},
    {701, BindView, {FieldSymbolsView, 0, 4, 0}, AfterReshow, RenderNothing, 0, 1},
    {702, BindToggle, {FieldRecord, TV_REC(showStations), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {703, BindToggle, {FieldRecord, TV_REC(showSustenance), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {704, BindToggle, {FieldRecord, TV_REC(showTourismSymbols), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {705, BindToggle, {FieldRecord, TV_REC(showDirections), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {706, BindToggle, {FieldRecord, TV_REC(showOtherSymbols), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {707, BindToggle, {FieldRecord, TV_REC(showEducation), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {708, BindToggle, {FieldRecord, TV_REC(showTransportation), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {709, BindToggle, {FieldRecord, TV_REC(showFinancial), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {710, BindToggle, {FieldRecord, TV_REC(showHealthcare), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {711, BindToggle, {FieldRecord, TV_REC(showEntertainment), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {712, BindToggle, {FieldRecord, TV_REC(symbolEffectsOn), 1, 0}, AfterReshow, RenderFixedType, 122, 0},
    // Rail, tram and shipping
    {800, BindCycle, {FieldDisplay, 0, 4, 0}, AfterReshow, RenderCurrentType, 0, 0},
    {802, BindColour, {FieldTrack, TV_TRACK(color), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {806, BindCycle, {FieldTrack, TV_TRACK(dashStyle), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {807, BindColour, {FieldTrack, TV_TRACK(color2), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    // Path ways
    {900, BindToggle, {FieldDisplay, 0, 4, 0}, AfterReshow, RenderCurrentType, 0, 0},
    {911, BindCycle, {FieldPath, TV_PATH(dashStyle), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {903, BindColour, {FieldPath, TV_PATH(lineColor), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {902, BindToggle, {FieldPath, TV_PATH(outlineOn), 4, 0}, AfterReshow, RenderCurrentType, 0, 0},
    {907, BindColour, {FieldPath, TV_PATH(outlineColor), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    // Place names
    {1033, BindView, {FieldPlacePage, 0, 4, 0}, AfterReshow, RenderNothing, 0, 0},
    {1034, BindView, {FieldPlacePage, 0, 4, 0}, AfterReshow, RenderNothing, 0, 1},
    {1035, BindView, {FieldPlacePage, 0, 4, 0}, AfterReshow, RenderNothing, 0, 2},
    {1002, BindCycle, {FieldRecord, uint16_t(TV_REC(placeLabelMode) + 0), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1003, BindCycle, {FieldRecord, uint16_t(TV_REC(placeLabelMode) + 1), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1004, BindCycle, {FieldRecord, uint16_t(TV_REC(placeLabelMode) + 2), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1005, BindCycle, {FieldRecord, uint16_t(TV_REC(placeLabelMode) + 3), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1006, BindCycle, {FieldRecord, uint16_t(TV_REC(placeLabelMode) + 4), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1007, BindCycle, {FieldRecord, uint16_t(TV_REC(placeLabelMode) + 5), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1008, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionPlaceLabel},
    {1009, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionPlaceLabel},
    {1010, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionPlaceLabel},
    {1011, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionPlaceLabel},
    {1012, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionPlaceLabel},
    {1013, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionPlaceLabel},
    {1020, BindCycle, {FieldRecord, uint16_t(TV_REC(natureLabelMode) + 0), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1021, BindCycle, {FieldRecord, uint16_t(TV_REC(natureLabelMode) + 1), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1022, BindCycle, {FieldRecord, uint16_t(TV_REC(natureLabelMode) + 2), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1023, BindCycle, {FieldRecord, uint16_t(TV_REC(natureLabelMode) + 3), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1024, BindCycle, {FieldRecord, uint16_t(TV_REC(natureLabelMode) + 4), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1025, BindCycle, {FieldRecord, uint16_t(TV_REC(natureLabelMode) + 5), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1026, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionNatureLabel},
    {1027, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionNatureLabel},
    {1028, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionNatureLabel},
    {1029, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionNatureLabel},
    {1030, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionNatureLabel},
    {1031, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionNatureLabel},
    {1032, BindToggle, {FieldRecord, TV_REC(showTourismLabels), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1014, BindCycle, {FieldRecord, TV_REC(preferredLanguage), 2, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1015, BindCycle, {FieldRecord, TV_REC(alternativeLanguage), 2, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1016, BindToggle, {FieldRecord, TV_REC(sortCitiesBySize), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    // Border lines
    {1100, BindToggle, {FieldRecord, TV_REC(showCountryBorders), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1101, BindToggle, {FieldRecord, TV_REC(showFederalBorders), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1104, BindToggle, {FieldRecord, TV_REC(showWaterBorders), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1105, BindColour, {FieldRecord, TV_REC(countryBorderLine), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1110, BindColour, {FieldRecord, TV_REC(federalBorderLine), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1109, BindCycle, {FieldRecord, uint16_t(TV_REC(countryBorderLine) + 8), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1114, BindCycle, {FieldRecord, uint16_t(TV_REC(federalBorderLine) + 8), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    // Basic settings
    {1200, BindCycle, {FieldRecord, TV_REC(backgroundMode), 1, 0}, AfterReshow, RenderFixedType, 1, 0},
    {1201, BindCycle, {FieldRecord, TV_REC(oceanStyle), 4, 0}, AfterReshow, RenderFixedType, 83, 0},
    {1202, BindCycle, {FieldRecord, TV_REC(transparentAreas), 1, 0}, AfterNothing, RenderEveryLayer, 0, 0},
    {1203, BindToggle, {FieldRecord, TV_REC(showRelief), 1, 0}, AfterRules, RenderFixedType, 79, 0},
    {1204, BindAction, kNoField, AfterNothing, RenderFixedType, 1, ActionColourScheme},
    {1205, BindAction, kNoField, AfterNothing, RenderFixedType, 79, ActionRelief},
    {1206, BindColour, {FieldRecord, TV_REC(landColor), 4, 0}, AfterNothing, RenderFixedType, 1, 0},
    {1207, BindColour, {FieldRecord, TV_REC(waterColor), 4, 0}, AfterNothing, RenderFixedType, 82, 0},
    {1208, BindToggle, {FieldRecord, uint16_t(TV_REC(layerSwitches) + 17), 1, 0}, AfterRules, RenderFixedType, 1, 0},
    {1209, BindToggle, {FieldRecord, uint16_t(TV_REC(layerSwitches) + 0), 1, 0}, AfterRules, RenderFixedType, 82, 0},
    {1210, BindAction, kNoField, AfterNothing, RenderFixedType, 0, ActionLandEffects},
    {1211, BindAction, kNoField, AfterNothing, RenderFixedType, 82, ActionWaterEffects},
    // Sports fields
    {1300, BindToggle, {FieldRecord, uint16_t(TV_REC(layerSwitches) + 18), 1, 0}, AfterRules, RenderCurrentType, 0, 0},
    {1301, BindToggle, {FieldRecord, TV_REC(showPitchMarking), 1, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1302, BindColour, {FieldRecord, TV_REC(pitchColor), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1303, BindColour, {FieldRecord, uint16_t(TV_REC(pitchSurfaceColors) + 0), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1304, BindColour, {FieldRecord, uint16_t(TV_REC(pitchSurfaceColors) + 4), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1305, BindColour, {FieldRecord, uint16_t(TV_REC(pitchSurfaceColors) + 8), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1306, BindColour, {FieldRecord, uint16_t(TV_REC(pitchSurfaceColors) + 12), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1307, BindColour, {FieldRecord, uint16_t(TV_REC(pitchSurfaceColors) + 16), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1308, BindColour, {FieldRecord, uint16_t(TV_REC(pitchSurfaceColors) + 20), 4, 0}, AfterNothing, RenderCurrentType, 0, 0},
    {1340, BindAction, kNoField, AfterNothing, RenderCurrentType, 0, ActionSportsEffects},
};

// The label-style buttons of the place names page: record element, font
// slot, the face the requester's reset button chooses, and the title.
struct LabelStyleButton {
  // The button's gadget id, which also has a BindAction row in kPageBindings; the two tables have
  // to list the same ids.
  int16_t id;
  int16_t labelIndex;  // placeLabels[k] (place) or natureLabels[k] (nature)
  // Place labels use slots 0 to 5 and nature labels 6 to 11, so for a nature button the slot is
  // labelIndex + 6.
  int16_t fontSlot;
  int16_t resetFace;   // 0 book, 1 bold, 2 oblique (kept as the page lists them)
  // Text number, running with labelIndex: 337 + index for the place buttons and 356 + index for
  // the nature buttons.
  int16_t title;
};
// Button and mode cycle of one label share the element number: 1008 + k goes with cycle 1002 + k,
// and 1026 + k with 1020 + k. Button 1031 is therefore natureLabels[5], font slot 11 and title
// 361, although it stands in the second row of its page beside cycle 1025.
inline constexpr LabelStyleButton kLabelStyleButtons[] = {
    {1008, 0, 0, 1, 337}, {1009, 1, 1, 0, 338}, {1010, 2, 2, 0, 339},
    {1011, 3, 3, 0, 340}, {1012, 4, 4, 0, 341}, {1013, 5, 5, 0, 342},
    {1026, 0, 6, 2, 356},  {1027, 1, 7, 0, 357},  {1028, 2, 8, 0, 358},
    {1029, 3, 9, 0, 359},  {1030, 4, 10, 2, 360}, {1031, 5, 11, 0, 361},
};

// ---- Pages ---------------------------------------------------------------------------
inline constexpr PageFrame kBasicFrames[] = {{125, 192}};
// Several gadgets can share a row: at y 179 stand the check box 1208, the colour 1206 and the
// button 1210. Every id shown by a page must also lie in kPageGadgetRanges, here 1200 to 1211, or
// it would stay visible after a switch to another page.
inline constexpr int16_t kBasicShown[] = {1200, 1204, 1208, 1206, 1210, 1201, 1209, 1207, 1211, 1203, 1205, 1202};
// A label's text number comes from here because its gadget definition holds 0. Each grey label has
// the same y as the controls it names: 1255 at 179 belongs to 1208, 1206 and 1210.
inline constexpr PageLabel kBasicLabels[] = {
    {1250, 156, PageFontGui}, {1251, 124, PageFontGrey}, {1255, 185, PageFontGrey},
    {1252, 126, PageFontGrey}, {1256, 186, PageFontGrey}, {1254, 128, PageFontGrey},
    {1253, 129, PageFontGrey}};

// Three groups with 4 pixels between the frames: 125 + 136 + 4 = 265 and 265 + 136 + 4 = 405. The
// first two hold four rows each, the last just the switch for water borders.
inline constexpr PageFrame kBorderFrames[] = {{125, 136}, {265, 136}, {405, 52}};
// A number row needs all four of its gadgets in the list: 1106, 1107, 1108 and 1115 are the parts
// of the country border width. Leaving out the text field, whose id is apart from the others,
// would show a row without its number.
inline constexpr int16_t kBorderShown[] = {1100, 1105, 1106, 1107, 1108, 1115, 1109, 1101,
                                    1110, 1111, 1112, 1113, 1116, 1114, 1104};
// Texts 253, 254 and 255 appear twice because the country and federal groups have the same kinds
// of row. Each use still needs its own label gadget, since a gadget has a single place on the
// page.
inline constexpr PageLabel kBorderLabels[] = {
    {1162, 462, PageFontGui}, {1163, 463, PageFontGui}, {1164, 464, PageFontGui},
    {1150, 135, PageFontGrey}, {1154, 253, PageFontGrey}, {1155, 254, PageFontGrey},
    {1157, 255, PageFontGrey}, {1151, 136, PageFontGrey}, {1158, 253, PageFontGrey},
    {1159, 254, PageFontGrey}, {1161, 255, PageFontGrey}, {1153, 137, PageFontGrey}};

// Ten rows, the last at y 403 taken by the text button: 24 + 28 * 10 = 304.
inline constexpr PageFrame kSportsFrames[] = {{125, 304}};
// The list follows the page from top to bottom, not the ids. Colour 1306 comes second although its
// field is the fourth surface colour, at byte 12 of pitchSurfaceColors, so position on the page
// must not be used to work out the element.
inline constexpr int16_t kSportsShown[] = {1300, 1303, 1306, 1304, 1305, 1307, 1308, 1302, 1301, 1340};
// Nine row labels for ten rows: the button 1340 spans its row and carries its own text 231. The
// heading 1350 uses the grey font here, while the headings of the basic and border pages use
// PageFontGui.
inline constexpr PageLabel kSportsLabels[] = {
    {1350, 222, PageFontGrey}, {1360, 223, PageFontGrey}, {1353, 225, PageFontGrey},
    {1356, 228, PageFontGrey}, {1354, 226, PageFontGrey}, {1355, 227, PageFontGrey},
    {1357, 229, PageFontGrey}, {1358, 230, PageFontGrey}, {1352, 224, PageFontGrey},
    {1359, 232, PageFontGrey}};

// Six rows and no heading: the view radios stand at y 125, where other pages have their title.
inline constexpr PageFrame kPlacesFrames[] = {{125, 192}};
// The three radios are listed on all three place pages, so the user can move between the views
// from any of them. Their values 0, 1 and 2 go to EditorPlacePage, which is editor state and not
// part of the map style record.
inline constexpr int16_t kPlacesShown[] = {1033, 1034, 1035, 1002, 1003, 1004, 1005, 1006, 1007,
                                    1008, 1009, 1010, 1011, 1012, 1013};
// Label 1051 + k stands beside mode cycle 1002 + k, with text 310 + k, for k from 0 to 5. Here,
// unlike on the nature page, ids, texts and rows run in the same order.
inline constexpr PageLabel kPlacesLabels[] = {
    {1051, 310, PageFontGrey}, {1052, 311, PageFontGrey}, {1053, 312, PageFontGrey},
    {1054, 313, PageFontGrey}, {1055, 314, PageFontGrey}, {1056, 315, PageFontGrey}};

// One row more than the place names view, for the tourism switch: 24 + 28 * 7 = 220.
inline constexpr PageFrame kNatureFrames[] = {{125, 220}};
// The cycles share their positions with those of the place names view, 1020 lying exactly over
// 1002, so the gadgets of one view have to be hidden before the other is shown. Switch 1032 stands
// alone in the seventh row, with no label style button.
inline constexpr int16_t kNatureShown[] = {1033, 1034, 1035, 1020, 1025, 1021, 1022, 1023, 1024,
                                    1026, 1031, 1027, 1028, 1029, 1030, 1032};
// Label 1075 with text 335 belongs in the second row, beside 1025 and 1031. Its number matches
// element 5 of natureLabelMode, while its y of 179 decides where it is seen.
inline constexpr PageLabel kNatureLabels[] = {
    {1070, 330, PageFontGrey}, {1075, 335, PageFontGrey}, {1071, 331, PageFontGrey},
    {1072, 332, PageFontGrey}, {1073, 333, PageFontGrey}, {1074, 334, PageFontGrey},
    {1077, 336, PageFontGrey}};

// Three rows: 24 + 28 * 3 = 108.
inline constexpr PageFrame kLanguageFrames[] = {{125, 108}};
// The two language cycles write 16-bit fields, while the sorting switch 1016 writes one byte. A
// width that did not fit the record member would leave half a language number behind or run into
// the next member.
inline constexpr int16_t kLanguageShown[] = {1033, 1034, 1035, 1014, 1015, 1016};
// These labels take the same places as the first three of the place names view, so they have
// gadget ids of their own and appear only with this view.
inline constexpr PageLabel kLanguageLabels[] = {
    {1057, 316, PageFontGrey}, {1058, 317, PageFontGrey}, {1059, 319, PageFontGrey}};

// One row for the display switch, then three for the line and three for its outline: 125 + 52 + 4
// = 181, and 181 + 108 + 4 = 293.
inline constexpr PageFrame kPathFrames[] = {{125, 52}, {181, 108}, {293, 108}};
// Object types 92 to 97 share these gadgets. Switch 900 reaches its field through the dispatch row
// of the type, and the others through EditorPathLineStyle, so that pointer must be set for the new
// type before the page reads its values.
inline constexpr int16_t kPathShown[] = {900, 911, 903, 904, 905, 906, 912, 902, 907, 908, 909, 910, 913};
// LabelTitleArg and LabelItemArg stand for texts taken from the object type's own row, so footway
// (93) and bridleway (94) can have different titles without a page each. The other texts are the
// same for every path type.
inline constexpr PageLabel kPathLabels[] = {
    {667, LabelTitleArg, PageFontGui}, {964, 306, PageFontGui}, {965, 307, PageFontGui},
    {850, LabelItemArg, PageFontGrey}, {960, 301, PageFontGrey}, {952, 302, PageFontGrey},
    {956, 303, PageFontGrey}, {951, 300, PageFontGrey}, {954, 304, PageFontGrey},
    {958, 305, PageFontGrey}};

// Frames of one, two and two rows: the display mode, then colour and width, then the line pattern
// with its second colour.
inline constexpr PageFrame kTrackFrames[] = {{125, 52}, {181, 80}, {265, 80}};
// Used by rail (91), ferry (98) and tram (115). The list has no id 801, and the hiding ranges
// leave it out as well, going from 800 straight to 802 to 808.
inline constexpr int16_t kTrackShown[] = {800, 802, 803, 804, 805, 808, 806, 807};
// Label 667 is the title of several pages and 850 is the item label of both the path and the track
// page. Sharing a gadget works because one page is shown at a time and each page gives it its text
// again.
inline constexpr PageLabel kTrackLabels[] = {
    {667, LabelTitleArg, PageFontGui}, {857, 274, PageFontGui}, {858, 275, PageFontGui},
    {850, LabelItemArg, PageFontGrey}, {851, 270, PageFontGrey}, {853, 272, PageFontGrey},
    {855, 273, PageFontGrey}, {856, 271, PageFontGrey}};

// The second and third frames surround effect panel gadgets, which this page does not list itself.
// They are the panel's shadow and glow frames raised by 28: 209 becomes 181 and 349 becomes 321.
inline constexpr PageFrame kBridgeFrames[] = {{125, 52}, {181, 136}, {321, 108}};
// Only the effects switch is the page's own. The panel controls come with PanelRaised in
// kEditorPages and are placed 28 pixels above their home positions, closing the space that the
// area page uses for its second row.
inline constexpr int16_t kBridgeShown[] = {624};
// The title is the fixed text 153 instead of LabelTitleArg, because the dispatch row of object
// type 104 has 0 for both of its texts.
inline constexpr PageLabel kBridgeLabels[] = {{667, 153, PageFontGui}, {765, 376, PageFontGrey}};

// Ten symbol switches in one frame, from y 151 to 403; the radios take the place of a heading.
inline constexpr PageFrame kSymbolsFrames[] = {{125, 304}};
// Directions (705) and other symbols (706) come last although their ids lie in the middle, so the
// order follows the page. The effects switch 712 is left out because it has the same position as
// 702 and belongs to the other view.
inline constexpr int16_t kSymbolsShown[] = {700, 701, 702, 703, 704, 707, 708, 709, 710, 711, 705, 706};
// The texts do not run in step with the rows: sustenance in the second row has text 367 and
// tourism in the third has 366. Check each label's y against its switch before changing a pair.
inline constexpr PageLabel kSymbolsLabels[] = {
    {751, 365, PageFontGrey}, {752, 367, PageFontGrey}, {753, 366, PageFontGrey},
    {757, 370, PageFontGrey}, {758, 371, PageFontGrey}, {759, 372, PageFontGrey},
    {760, 373, PageFontGrey}, {761, 374, PageFontGrey}, {754, 368, PageFontGrey},
    {755, 369, PageFontGrey}};

// The same frames as on the bridges page, since both show one switch above the raised shadow and
// glow part. If the panel moves, both frame lists have to move with it.
inline constexpr PageFrame kSymbolEffectsFrames[] = {{125, 52}, {181, 136}, {321, 108}};
// Both radios are listed again so that the user can go back to the symbols. Their choice is kept
// in EditorSymbolsView, and object type 122 serves both views.
inline constexpr int16_t kSymbolEffectsShown[] = {700, 701, 712};
// Label 765 is shared with the bridges page, with the same text 376. There is no title 667 here,
// because it would lie over the radios at the top.
inline constexpr PageLabel kSymbolEffectsLabels[] = {{765, 376, PageFontGrey}};

// Frames of one, two, two and three rows, for display mode, names, line and outline. Each begins 4
// pixels below the end of the one before, for example 265 + 80 + 4 = 349.
inline constexpr PageFrame kRoadFrames[] = {{125, 52}, {181, 80}, {265, 80}, {349, 108}};
// Three number rows are mixed in with the other controls: 620, 621, 622 and 625 for label spacing,
// 602, 603, 604 and 626 for line width, and 606, 607, 618 and 627 for outline width. The last
// row's step-up button is 618, not 608, which is why the hiding ranges stop at 607 and start again
// at 618.
inline constexpr int16_t kRoadShown[] = {623, 619, 620, 621, 622, 625, 601, 602, 603,
                                  604, 626, 600, 605, 606, 607, 618, 627};
// Title and item text depend on the road kind, not on the part of the road chosen: types 109 and
// 114 both have texts 276 and 140. The remaining labels are fixed.
inline constexpr PageLabel kRoadLabels[] = {
    {667, LabelTitleArg, PageFontGui}, {662, 291, PageFontGui}, {663, 292, PageFontGui},
    {664, 293, PageFontGui}, {665, LabelItemArg, PageFontGrey}, {659, 285, PageFontGrey},
    {660, 290, PageFontGrey}, {651, 286, PageFontGrey}, {655, 287, PageFontGrey},
    {650, 284, PageFontGrey}, {653, 288, PageFontGrey}, {657, 289, PageFontGrey}};

// The first frame holds the area's switch and colour. The other four belong to the effect panel at
// its home position: shadow, glow, texture and deformation, with four, three, two and two rows.
inline constexpr PageFrame kAreaFrames[] = {{125, 80}, {209, 136}, {349, 108}, {461, 80}, {545, 80}};
// Both controls find their fields through kAreaPageTable, so this one pair serves every area type.
// The panel gadgets are added by PanelHome and are not repeated here.
inline constexpr int16_t kAreaShown[] = {500, 501};
// The title is the group text and the item label the area's own text: vineyard (11) gets 206 and
// 217. The colour label 550 keeps text 425, which the effect panel uses for its shadow colour too.
inline constexpr PageLabel kAreaLabels[] = {
    {667, LabelTitleArg, PageFontGui}, {530, LabelItemArg, PageFontGrey}, {550, 425, PageFontGrey}};

// The effect panel: every gadget, the shadow and glow part, and its labels.
inline constexpr int16_t kPanelAll[] = {502, 503, 504, 505, 506, 507, 508, 509, 510, 511,
                                 512, 513, 514, 515, 516, 517, 518, 519, 520, 521};
// Leaves out 515 to 518, the texture and deformation controls, for pages with a raised panel. The
// three text fields 519, 520 and 521 must stay, as they belong to the shadow distance, shadow
// angle and glow size rows.
inline constexpr int16_t kPanelShadowGlow[] = {502, 503, 504, 505, 506, 507, 508, 509,
                                        510, 511, 512, 513, 514, 519, 520, 521};
// Headings come first and then the row labels, so 549 stands before 538 despite its number. The
// placing comes from the gadget table; this list decides just text and font.
inline constexpr PageLabel kPanelLabels[] = {
    {535, 421, PageFontGui}, {536, 422, PageFontGui}, {537, 423, PageFontGui},
    {549, 435, PageFontGui}, {538, 424, PageFontGrey}, {539, 425, PageFontGrey},
    {540, 426, PageFontGrey}, {541, 427, PageFontGrey}, {542, 428, PageFontGrey},
    {543, 430, PageFontGrey}, {544, 431, PageFontGrey}, {545, 432, PageFontGrey},
    {546, 433, PageFontGrey}, {547, 436, PageFontGrey}, {548, 437, PageFontGrey}};
// The labels that go with kPanelShadowGlow. Headings 537 and 549 and labels 545 to 548 are missing
// because their controls are not shown either, and a label without its control would be left
// standing on the page. Each label listed here is also in kPanelMovable, so it rises together with
// its control.
inline constexpr PageLabel kPanelShadowGlowLabels[] = {
    {535, 421, PageFontGui}, {536, 422, PageFontGui}, {538, 424, PageFontGrey},
    {539, 425, PageFontGrey}, {540, 426, PageFontGrey}, {541, 427, PageFontGrey},
    {542, 428, PageFontGrey}, {543, 430, PageFontGrey}, {544, 431, PageFontGrey}};
// Controls and labels of the shadow and glow part that the bridges and symbol
// effects pages raise by 28 pixels (number rows move with their wheel).
inline constexpr int16_t kPanelMovable[] = {502, 503, 510, 511, 535, 536, 538, 539, 540, 541, 542, 543, 544};

// Takes the counts from the arrays themselves, so adding a gadget or label to a list needs no
// second number to be kept in step. The arguments must be real arrays, since std::size does not
// accept a pointer. Pages without frames or labels would need a different initialiser, because an
// empty built-in array is not allowed.
#define TV_PAGE(frames, shown, labels, panel, radio, rules)                                   \
  EditorPageDef {                                                                             \
    frames, int(std::size(frames)), shown, int(std::size(shown)), labels, int(std::size(labels)), \
        panel, radio, rules                                                                   \
  }
// The order of the entries has to follow the page kinds. The array size is fixed by PageKindCount:
// one entry too many does not compile, but a missing one is filled with null lists and zero counts
// without a message. The number before the rules is the radio that belongs to the page, such as
// 1034 for nature names, or 0 for a page without radios. A null in the last place means that the
// page has no enabling rules.
inline constexpr EditorPageDef kEditorPages[PageKindCount] = {
    TV_PAGE(kBasicFrames, kBasicShown, kBasicLabels, PanelNone, 0, BasicSettingsRules),
    TV_PAGE(kBorderFrames, kBorderShown, kBorderLabels, PanelNone, 0, nullptr),
    TV_PAGE(kSportsFrames, kSportsShown, kSportsLabels, PanelNone, 0, SportsFieldsRules),
    TV_PAGE(kPlacesFrames, kPlacesShown, kPlacesLabels, PanelNone, 1033, nullptr),
    TV_PAGE(kNatureFrames, kNatureShown, kNatureLabels, PanelNone, 1034, nullptr),
    TV_PAGE(kLanguageFrames, kLanguageShown, kLanguageLabels, PanelNone, 1035, nullptr),
    TV_PAGE(kPathFrames, kPathShown, kPathLabels, PanelNone, 0, PathWaysRules),
    TV_PAGE(kTrackFrames, kTrackShown, kTrackLabels, PanelNone, 0, TrackLinesRules),
    TV_PAGE(kBridgeFrames, kBridgeShown, kBridgeLabels, PanelRaised, 0, BridgesRules),
    TV_PAGE(kSymbolsFrames, kSymbolsShown, kSymbolsLabels, PanelNone, 700, nullptr),
    TV_PAGE(kSymbolEffectsFrames, kSymbolEffectsShown, kSymbolEffectsLabels, PanelRaised, 701,
            SymbolEffectsRules),
    TV_PAGE(kRoadFrames, kRoadShown, kRoadLabels, PanelNone, 0, RoadNetworkRules),
    TV_PAGE(kAreaFrames, kAreaShown, kAreaLabels, PanelHome, 0, AreaColourRules),
};
#undef TV_PAGE

// ---- Which object type shows which page -----------------------------------------
inline constexpr PageDispatchRow kPageDispatch[] = {
    {124, PageBasic, 0, 0, 0, 0},
    {119, PageBorders, 0, 0, 0, 0},
    {68, PageSports, 0, 0, 0, 0},
    {121, PagePlaces, 0, 0, 0, 0},
    {122, PageSymbols, 0, 0, 0, 0},
    {92, PagePaths, 294, 167, TV_REC(pedestrianLine), 4},
    {93, PagePaths, 295, 168, TV_REC(footwayLine), 4},
    {94, PagePaths, 299, 172, TV_REC(bridlewayLine), 4},
    {95, PagePaths, 298, 171, TV_REC(pathLine), 4},
    {96, PagePaths, 297, 170, TV_REC(trackLine), 4},
    {97, PagePaths, 296, 169, TV_REC(cycleLine), 4},
    {91, PageTracks, 281, 145, TV_REC(railDisplayMode), 1},
    {98, PageTracks, 283, 147, TV_REC(ferryDisplayMode), 4},
    {115, PageTracks, 282, 146, TV_REC(tramDisplayMode), 4},
    {104, PageBridges, 0, 0, 0, 0},
    {105, PageRoads, 280, 144, TV_REC(minorRoadDisplayMode), 1},
    {110, PageRoads, 280, 144, TV_REC(minorRoadDisplayMode), 1},
    {106, PageRoads, 279, 143, TV_REC(secondaryDisplayMode), 1},
    {111, PageRoads, 279, 143, TV_REC(secondaryDisplayMode), 1},
    {107, PageRoads, 278, 142, uint16_t(TV_REC(roadDisplayMode) + 2), 1},
    {112, PageRoads, 278, 142, uint16_t(TV_REC(roadDisplayMode) + 2), 1},
    {108, PageRoads, 277, 141, uint16_t(TV_REC(roadDisplayMode) + 1), 1},
    {113, PageRoads, 277, 141, uint16_t(TV_REC(roadDisplayMode) + 1), 1},
    {109, PageRoads, 276, 140, uint16_t(TV_REC(roadDisplayMode) + 0), 1},
    {114, PageRoads, 276, 140, uint16_t(TV_REC(roadDisplayMode) + 0), 1},
};

// Group titles: "Color settings nature", "... green area", "... building land".
inline constexpr int16_t kGroupN = 184, kGroupG = 206, kGroupB = 233;
// Offset of byte k of layerSwitches. The area pages and the basic settings can reach the same
// byte: TV_SW(17) is the land switch that check box 1208 edits, and TV_SW(0) the water switch of
// 1209, so a change on one page shows on the other.
#define TV_SW(k) uint16_t(TV_REC(layerSwitches) + (k))
// Each row serves all the object types it lists: types 25 to 32 share farmColor, switch byte 4 and
// text 192, so recolouring one recolours all eight. The -1 must end a short list, because the
// unused elements after it are 0, which is the land type and would match wrongly. The green fields
// row names twelve types with no -1, so a search must also stop at the end of the array. A type
// may appear in one row only.
inline constexpr AreaPageRow kAreaPageTable[] = {
    {{0, -1}, kGroupN, 185, TV_REC(landColor), TV_SW(17)},
    {{3, -1}, kGroupB, 242, TV_REC(schoolColor), TV_SW(34)},
    {{4, -1}, kGroupB, 243, TV_REC(hospitalColor), TV_SW(35)},
    {{5, -1}, kGroupG, 214, TV_REC(parkColor), TV_SW(21)},
    {{6, 7, 8, 9, -1}, kGroupB, 237, TV_REC(residentialColor), TV_SW(29)},
    {{10, 57, -1}, kGroupN, 203, TV_REC(quarryColor), TV_SW(15)},
    {{11, -1}, kGroupG, 217, TV_REC(vineyardColor), TV_SW(24)},
    {{12, -1}, kGroupG, 215, TV_REC(cemeteryColor), TV_SW(22)},
    {{13, -1}, kGroupG, 208, TV_REC(sportsCentreColor), TV_SW(19)},
    {{14, -1}, kGroupG, 209, TV_REC(stadiumColor), TV_REC(showStadium)},
    {{15, -1}, kGroupG, 210, TV_REC(athleticsTrackColor), TV_REC(showAthleticsTrack)},
    {{16, 17, 18, 19, 20, 21, 22, 23, 33, 34, 65, 66}, kGroupN, 191, TV_REC(greenFieldsColor), TV_SW(3)},
    {{24, -1}, kGroupG, 216, TV_REC(allotmentsColor), TV_SW(23)},
    {{25, 26, 27, 28, 29, 30, 31, 32, -1}, kGroupN, 192, TV_REC(farmColor), TV_SW(4)},
    {{35, -1}, kGroupN, 199, TV_REC(sandColor), TV_SW(11)},
    {{36, 38, -1}, kGroupB, 236, TV_REC(commercialColor), TV_SW(28)},
    {{37, 44, -1}, kGroupB, 234, TV_REC(industrialColor), TV_SW(27)},
    {{39, -1}, kGroupN, 193, TV_REC(brownfieldColor), TV_SW(5)},
    {{40, 71, 72, 73, 74, -1}, kGroupN, 189, TV_REC(woodColor), TV_SW(2)},
    {{41, -1}, kGroupN, 196, TV_REC(saltPondColor), TV_SW(8)},
    {{42, 86, -1}, kGroupB, 240, TV_REC(militaryColor), TV_SW(32)},
    {{43, 88, -1}, kGroupB, 239, TV_REC(parkingColor), TV_SW(31)},
    {{45, -1}, kGroupG, 219, TV_REC(picnicSiteColor), TV_SW(26)},
    {{46, -1}, kGroupG, 221, TV_REC(zooColor), TV_REC(showZoo)},
    {{47, -1}, kGroupB, 244, TV_REC(attractionColor), TV_SW(36)},
    {{48, -1}, kGroupB, 241, TV_REC(railwayAreaColor), TV_SW(33)},
    {{49, 64, -1}, kGroupN, 195, TV_REC(natureReserveColor), TV_SW(7)},
    {{50, -1}, kGroupN, 194, TV_REC(heathColor), TV_SW(6)},
    {{51, -1}, kGroupN, 205, TV_REC(beachColor), TV_REC(showBeach)},
    {{52, 53, 54, -1}, kGroupN, 197, TV_REC(scrubColor), TV_SW(9)},
    {{55, -1}, kGroupN, 198, TV_REC(mudColor), TV_SW(10)},
    {{56, -1}, kGroupN, 202, TV_REC(glacierColor), TV_SW(14)},
    {{58, -1}, kGroupN, 204, TV_REC(sinkholeColor), TV_SW(16)},
    {{59, 60, 61, 62, -1}, kGroupN, 200, TV_REC(wetlandColor), TV_SW(12)},
    {{63, -1}, kGroupG, 220, TV_REC(playgroundColor), TV_REC(showPlayground)},
    {{67, -1}, kGroupG, 211, TV_REC(golfCourseColor), TV_SW(20)},
    {{69, -1}, kGroupG, 212, TV_REC(miniGolfColor), TV_REC(showMiniGolf)},
    {{70, -1}, kGroupG, 213, TV_REC(swimmingPoolColor), TV_REC(showSwimmingPools)},
    {{75, 76, 77, 78, -1}, kGroupN, 188, TV_REC(forestColor), TV_SW(1)},
    {{80, 81, 82, 83, -1}, kGroupN, 186, TV_REC(waterColor), TV_SW(0)},
    {{84, -1}, kGroupB, 249, TV_REC(pierColor), TV_REC(showPier)},
    {{85, -1}, kGroupB, 250, TV_REC(breakwaterColor), TV_REC(showHarbourDam)},
    {{87, -1}, kGroupB, 235, TV_REC(powerColor), TV_REC(showPowerStation)},
    {{89, -1}, kGroupB, 245, TV_REC(placeOfWorshipColor), TV_REC(showPlaceOfWorship)},
    {{90, -1}, kGroupB, 247, TV_REC(apronColor), TV_REC(showApron)},
    {{99, -1}, kGroupB, 246, TV_REC(runwayColor), TV_REC(showRunway)},
    {{116, -1}, kGroupB, 238, TV_REC(buildingColor), TV_SW(30)},
    {{117, -1}, kGroupB, 248, TV_REC(terminalColor), TV_REC(showTerminal)},
    {{118, -1}, kGroupN, 190, TV_REC(treeColor), TV_REC(showTrees)},
};
#undef TV_SW

// The ids every page switch hides, as ranges.
inline constexpr int16_t kPageGadgetRanges[][2] = {
    {500, 521}, {600, 607}, {618, 627}, {700, 712}, {800, 800}, {802, 808},
    {900, 900}, {902, 913}, {1002, 1016}, {1020, 1035}, {1100, 1101}, {1104, 1116},
    {1200, 1211}, {1300, 1308}, {1340, 1340}};

#undef TV_REC
#undef TV_EFF
#undef TV_ROAD
#undef TV_PATH
#undef TV_TRACK
