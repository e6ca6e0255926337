// Rows of the three colour settings requesters: per area kind its switch,
// colour, effects entry (with the entries that follow it) and gadget ids.
#pragma once
#include <cstddef>

#include "core/map_style_record.h"

// A row reaches the record by byte offsets instead of member pointers, so one piece of code can
// serve rows whose switches and colours are different members.
struct ColorRow {
  int labelTextId;
  size_t switchOffset;  // byte in the record
  size_t colorOffset;   // 32-bit ARGB in the record
  // Entry 0 is a real entry (the land row uses it), so zero cannot stand for "none" here or in
  // copies.
  int effectEntry;
  // A full list has no -1 in it: the green fields row fills all five slots, so a reader must stop
  // after five as well as at -1.
  int copies[5];  // entries that take the row's entry after its effects requester; -1 ends
  // Ids are distinct within one table only. 140, for example, is an effects id in the land-use
  // table but a check id in the nature table.
  int checkId, colorId, effectsId, labelId;
};

// Adds k as bytes to the array's offset, which fits one-byte switches only. k is the switch's
// index in the array, not the row's position: the first nature row uses 17.
#define TV_LAYER_SWITCH(k) (offsetof(MapStyleRecord, layerSwitches) + (k))
#define TV_FIELD(f) offsetof(MapStyleRecord, f)
// Spells out all five slots because C++ fills omitted ones with 0, which would name entry 0 as a
// copy target.
#define TV_NO_COPIES {-1, -1, -1, -1, -1}

// Rows need not follow id order: the power station is second but has ids 137, 117 and 155. Here a
// colour id is the check id minus 20 and an effects id the check id plus 18, but label ids skip
// 1107, so they have no fixed distance from the others.
constexpr ColorRow kLandUseRows[] = {
    {234, TV_LAYER_SWITCH(27), TV_FIELD(industrialColor), 15, TV_NO_COPIES, 122, 102, 140, 1101},
    {235, TV_FIELD(showPowerStation), TV_FIELD(powerColor), 52, TV_NO_COPIES, 137, 117, 155, 1117},
    {236, TV_LAYER_SWITCH(28), TV_FIELD(commercialColor), 16, TV_NO_COPIES, 123, 103, 141, 1102},
    {237, TV_LAYER_SWITCH(29), TV_FIELD(residentialColor), 5, TV_NO_COPIES, 124, 104, 142, 1103},
    {238, TV_LAYER_SWITCH(30), TV_FIELD(buildingColor), 80, TV_NO_COPIES, 125, 105, 143, 1104},
    {239, TV_LAYER_SWITCH(31), TV_FIELD(parkingColor), 55, TV_NO_COPIES, 126, 106, 144, 1105},
    {240, TV_LAYER_SWITCH(32), TV_FIELD(militaryColor), 20, TV_NO_COPIES, 127, 107, 145, 1106},
    {241, TV_LAYER_SWITCH(33), TV_FIELD(railwayAreaColor), 23, TV_NO_COPIES, 128, 108, 146, 1108},
    {242, TV_LAYER_SWITCH(34), TV_FIELD(schoolColor), 53, TV_NO_COPIES, 129, 109, 147, 1109},
    {243, TV_LAYER_SWITCH(35), TV_FIELD(hospitalColor), 54, TV_NO_COPIES, 130, 110, 148, 1110},
    {244, TV_LAYER_SWITCH(36), TV_FIELD(attractionColor), 49, TV_NO_COPIES, 131, 111, 149, 1111},
    {245, TV_FIELD(showPlaceOfWorship), TV_FIELD(placeOfWorshipColor), 56, TV_NO_COPIES, 132, 112, 150, 1112},
    {246, TV_FIELD(showRunway), TV_FIELD(runwayColor), 63, TV_NO_COPIES, 133, 113, 151, 1113},
    {247, TV_FIELD(showApron), TV_FIELD(apronColor), 57, TV_NO_COPIES, 134, 114, 152, 1114},
    {248, TV_FIELD(showTerminal), TV_FIELD(terminalColor), 58, TV_NO_COPIES, 135, 115, 153, 1115},
    {249, TV_FIELD(showPier), TV_FIELD(pierColor), 47, TV_NO_COPIES, 136, 116, 154, 1116},
    {250, TV_FIELD(showHarbourDam), TV_FIELD(breakwaterColor), 106, TV_NO_COPIES, 139, 119, 157, 1119},
    {218, TV_LAYER_SWITCH(25), TV_FIELD(stepsColor), 61, TV_NO_COPIES, 138, 118, 156, 1118},
};

// The id distances differ from the land-use table: colour is check minus 17 and effects is check
// plus 20, so 120 goes with 103 and 140. Take ids from the row rather than computing them.
constexpr ColorRow kGreenAreaRows[] = {
    {208, TV_LAYER_SWITCH(19), TV_FIELD(sportsCentreColor), 40, TV_NO_COPIES, 120, 103, 140, 1101},
    {209, TV_FIELD(showStadium), TV_FIELD(stadiumColor), 104, TV_NO_COPIES, 121, 104, 141, 1102},
    {210, TV_FIELD(showAthleticsTrack), TV_FIELD(athleticsTrackColor), 105, TV_NO_COPIES, 122, 105, 142, 1103},
    {211, TV_LAYER_SWITCH(20), TV_FIELD(golfCourseColor), 45, TV_NO_COPIES, 123, 106, 143, 1104},
    {212, TV_FIELD(showMiniGolf), TV_FIELD(miniGolfColor), 101, TV_NO_COPIES, 124, 107, 144, 1105},
    {213, TV_FIELD(showSwimmingPools), TV_FIELD(swimmingPoolColor), 102, TV_NO_COPIES, 125, 108, 145, 1106},
    {214, TV_LAYER_SWITCH(21), TV_FIELD(parkColor), 3, TV_NO_COPIES, 126, 109, 146, 1107},
    {215, TV_LAYER_SWITCH(22), TV_FIELD(cemeteryColor), 8, TV_NO_COPIES, 127, 110, 147, 1108},
    {216, TV_LAYER_SWITCH(23), TV_FIELD(allotmentsColor), 10, TV_NO_COPIES, 128, 111, 148, 1109},
    {217, TV_LAYER_SWITCH(24), TV_FIELD(vineyardColor), 7, TV_NO_COPIES, 129, 112, 149, 1110},
    {219, TV_LAYER_SWITCH(26), TV_FIELD(picnicSiteColor), 48, TV_NO_COPIES, 130, 113, 150, 1111},
    {220, TV_FIELD(showPlayground), TV_FIELD(playgroundColor), 41, TV_NO_COPIES, 131, 114, 151, 1112},
    {221, TV_FIELD(showZoo), TV_FIELD(zooColor), 50, TV_NO_COPIES, 132, 115, 152, 1113},
};

// The only table with copy lists. The wood row, for example, edits entry 18 and hands it on to
// entry 25, while the farm row hands entry 11 on to 92, 93, 94 and 95. Colour ids are check minus
// 28, effects ids check plus 30.
constexpr ColorRow kNatureRows[] = {
    {185, TV_LAYER_SWITCH(17), TV_FIELD(landColor), 0, TV_NO_COPIES, 148, 120, 178, 1120},
    {186, TV_LAYER_SWITCH(0), TV_FIELD(waterColor), 39, TV_NO_COPIES, 130, 102, 160, 1102},
    {188, TV_LAYER_SWITCH(1), TV_FIELD(forestColor), 4, TV_NO_COPIES, 131, 103, 161, 1103},
    {189, TV_LAYER_SWITCH(2), TV_FIELD(woodColor), 18, {25, -1, -1, -1, -1}, 132, 104, 162, 1104},
    {190, TV_FIELD(showTrees), TV_FIELD(treeColor), 103, TV_NO_COPIES, 133, 105, 163, 1105},
    {191, TV_LAYER_SWITCH(3), TV_FIELD(greenFieldsColor), 13, {43, 44, 91, 9, 12}, 134, 106, 164, 1106},
    {192, TV_LAYER_SWITCH(4), TV_FIELD(farmColor), 11, {92, 93, 94, 95, -1}, 135, 107, 165, 1107},
    {193, TV_LAYER_SWITCH(5), TV_FIELD(brownfieldColor), 17, TV_NO_COPIES, 136, 108, 166, 1108},
    {194, TV_LAYER_SWITCH(6), TV_FIELD(heathColor), 26, TV_NO_COPIES, 137, 109, 167, 1109},
    {195, TV_LAYER_SWITCH(7), TV_FIELD(natureReserveColor), 42, TV_NO_COPIES, 138, 110, 168, 1110},
    {196, TV_LAYER_SWITCH(8), TV_FIELD(saltPondColor), 19, TV_NO_COPIES, 139, 111, 169, 1111},
    {197, TV_LAYER_SWITCH(9), TV_FIELD(scrubColor), 28, {96, 97, -1, -1, -1}, 140, 112, 170, 1112},
    {198, TV_LAYER_SWITCH(10), TV_FIELD(mudColor), 29, TV_NO_COPIES, 141, 113, 171, 1113},
    {199, TV_LAYER_SWITCH(11), TV_FIELD(sandColor), 30, TV_NO_COPIES, 142, 114, 172, 1114},
    {200, TV_LAYER_SWITCH(12), TV_FIELD(wetlandColor), 35, {98, 99, 100, -1, -1}, 143, 115, 173, 1115},
    {202, TV_LAYER_SWITCH(14), TV_FIELD(glacierColor), 32, TV_NO_COPIES, 145, 117, 175, 1117},
    {203, TV_LAYER_SWITCH(15), TV_FIELD(quarryColor), 33, TV_NO_COPIES, 146, 118, 176, 1118},
    {204, TV_LAYER_SWITCH(16), TV_FIELD(sinkholeColor), 34, TV_NO_COPIES, 147, 119, 177, 1119},
    {205, TV_FIELD(showBeach), TV_FIELD(beachColor), 27, TV_NO_COPIES, 144, 116, 174, 1116},
};

#undef TV_LAYER_SWITCH
#undef TV_FIELD
#undef TV_NO_COPIES

// The three members: title, rows, height, list capacity, group height, bar top.
struct ColorRequesterKind {
  int titleTextId;
  const ColorRow* rows;
  // Must equal the length of the rows table, since the bare pointer does not carry it.
  int rowCount;
  // The group height is 28 per row plus 24, and the bar top lies 45 below that: 18 rows give 504 +
  // 24 = 528, then 573. One more row therefore adds 28 to the group height, the bar top and the
  // total height alike.
  int height, capacity, groupHeight, barTop;
};
constexpr ColorRequesterKind kLandUseKind = {233, kLandUseRows, 18, 617, 100, 528, 573};
constexpr ColorRequesterKind kGreenAreaKind = {206, kGreenAreaRows, 13, 481, 100, 388, 433};
constexpr ColorRequesterKind kNatureKind = {184, kNatureRows, 19, 650, 150, 556, 601};
