// The layer classes: what each draws, up to which scale denominator it is
// drawn (normal limit, and the limit with maxDetails or its display mode on),
// and the record switch that turns it on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/map_style_record.h"

// Tells for each of the 123 layer classes up to which scale it is drawn and what in the style
// record turns it on. The table is indexed by class number, the number ctx.layerClass carries into
// the writers, so a row's position is its identity. A row states its condition as data: the kind
// picks the test, and arg says which switch or byte of MapStyleRecord the test reads. Kinds that
// need no arg carry 0 there. The style writers repeat some of these conditions in code, for
// example for ferries and runways, so a change on one side has to be made on the other.
enum LayerClassSwitchKind : uint8_t {
  // Being the first enumerator this is 0, so a zero-filled LayerClassSwitch means "not switched on
  // by the record". Rows 1 and 79 use it.
  kSwitchNever,  // relief: added by the compositor
  // No single field decides these classes, so the row has nothing to point at. Rows 0, 2 and 119
  // to 122 use it.
  kSwitchSteps,  // decided by the rules for backgrounds, borders, labels and symbols
  // Here arg 0 is a real index and not "no argument": the water rows 80 to 82 hang on
  // layerSwitches[0]. Several classes may share one switch, as the eight grass and meadow rows 16
  // to 23 share switch 3.
  kSwitchLayer,  // layerSwitches[arg] == 1
  // The test is for exactly 1, so a byte holding 2 counts as off. Only one byte is looked at, so
  // arg must be the offset of a single-byte flag.
  kSwitchByte,   // the byte at record offset arg == 1
  // arg is the offset of the whole PathLineStyle, not of its displayOn member. Unlike the byte
  // kind, any nonzero displayOn counts as on, which is also how the path style writers test it.
  kSwitchPath,   // displayOn of the PathLineStyle at record offset arg != 0
  // A mode other than 1 or 2 is off. WriteRailStyle has rules for just these two modes.
  kSwitchRail,   // railDisplayMode 1 or 2
  kSwitchTram,   // tramDisplayMode != 0
  // The same test as in WriteFerryStyle, which adds that transparent areas suppress the ferries.
  // In the table that second condition is the false in the last column of row 98.
  kSwitchFerry,  // ferryDisplayMode != 0
  kSwitchOcean,  // oceanStyle != 0
  // Shared by the fifteen bridge, casing and fill rows 100 to 114. The road kind is not in arg,
  // but it follows from the class number: (class - 100) % 5 gives 0 for minor roads up to 4 for
  // motorways.
  kSwitchRoad,   // the road rule
};

// One on/off condition held as plain data, so that the whole table can be a compile-time constant.
// The two members are only meaningful together, because the same number in arg is an index for one
// kind and a byte offset for another.
struct LayerClassSwitch {
  LayerClassSwitchKind kind;
  // An index into layerSwitches for kSwitchLayer, a byte offset into MapStyleRecord for
  // kSwitchByte and kSwitchPath, and an unused 0 for the other kinds.
  size_t arg;
};

// One row of the class table. The rows are filled by position, so a new member must go at the end
// or every row has to be edited.
struct LayerClassInfo {
  const char* name;
  // Largest scale denominator at which the class is normally drawn: with 100000 it appears at
  // 1:50000 but not at 1:200000. Kept as double because the top value, 250000000000, does not fit
  // in 32 bits.
  double normalLimit;
  // Never below normalLimit in this table. Railway lines go from 200000 to 250000000000, while
  // footways have 100000 in both columns and so gain nothing from the alternative. At
  // 1:250000000000 the whole equator is about 0.16 mm long, so that value amounts to no limit.
  double alternativeLimit;
  LayerClassSwitch onSwitch;
  // False for ferry routes and runways, in agreement with dropWhenTransparent in the line layers
  // and with the early returns in their style writers. Roads, rails, paths, trams, borders, labels
  // and symbols are true, as is the ocean row.
  bool keepsWithTransparentAreas;  // drawn also when land and water are transparent
};

// The number behind each row is its class number, and nothing but the order ties the two together:
// inserting or moving a row shifts every later class. The size is written out, so a row too many
// fails to compile, but a row too few leaves a zero-filled last entry with a null name and limits
// of 0. The offsetof entries follow the record when its fields move, while the layerSwitches
// indices are bare numbers that must be changed by hand. Numbered variants, such as forest 1 to 4,
// repeat the same limits and switch.
inline constexpr LayerClassInfo kLayerClassInfo[123] = {
    {"background and land", 250000000000.0, 250000000000.0, {kSwitchSteps, 0}, false},  // 0
    {"relief", 250000000000.0, 250000000000.0, {kSwitchNever, 0}, false},  // 1
    {"land polygons", 250000000000.0, 250000000000.0, {kSwitchSteps, 0}, false},  // 2
    {"schools", 1000000.0, 1000000.0, {kSwitchLayer, 34}, false},  // 3
    {"hospitals", 100000.0, 100000.0, {kSwitchLayer, 35}, false},  // 4
    {"park", 100000.0, 100000.0, {kSwitchLayer, 21}, false},  // 5
    {"residential 1", 1000000.0, 250000000000.0, {kSwitchLayer, 29}, false},  // 6
    {"residential 2", 1000000.0, 250000000000.0, {kSwitchLayer, 29}, false},  // 7
    {"residential 3", 1000000.0, 250000000000.0, {kSwitchLayer, 29}, false},  // 8
    {"residential 4", 1000000.0, 250000000000.0, {kSwitchLayer, 29}, false},  // 9
    {"quarry", 500000.0, 250000000000.0, {kSwitchLayer, 15}, false},  // 10
    {"vineyard", 1000000.0, 250000000000.0, {kSwitchLayer, 24}, false},  // 11
    {"cemetery", 1000000.0, 250000000000.0, {kSwitchLayer, 22}, false},  // 12
    {"sports centre", 1000000.0, 1000000.0, {kSwitchLayer, 19}, false},  // 13
    {"stadium", 1000000.0, 1000000.0, {kSwitchByte, offsetof(MapStyleRecord, showStadium)}, false},  // 14
    {"athletics track", 1000000.0, 1000000.0, {kSwitchByte, offsetof(MapStyleRecord, showAthleticsTrack)}, false},  // 15
    {"grass 1", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 16
    {"grass 2", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 17
    {"grass 3", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 18
    {"grass 4", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 19
    {"meadow 1", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 20
    {"meadow 2", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 21
    {"meadow 3", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 22
    {"meadow 4", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 23
    {"allotments", 1000000.0, 250000000000.0, {kSwitchLayer, 23}, false},  // 24
    {"farmyard", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 25
    {"orchard", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 26
    {"greenhouse horticulture", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 27
    {"plant nursery", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 28
    {"farmland 1", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 29
    {"farmland 2", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 30
    {"farmland 3", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 31
    {"farmland 4", 1000000.0, 250000000000.0, {kSwitchLayer, 4}, false},  // 32
    {"recreation ground", 1000000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 33
    {"greenfield", 500000.0, 250000000000.0, {kSwitchLayer, 3}, false},  // 34
    {"sand", 100000.0, 250000000000.0, {kSwitchLayer, 11}, false},  // 35
    {"retail", 1000000.0, 250000000000.0, {kSwitchLayer, 28}, false},  // 36
    {"industrial", 1000000.0, 250000000000.0, {kSwitchLayer, 27}, false},  // 37
    {"commercial", 1000000.0, 250000000000.0, {kSwitchLayer, 28}, false},  // 38
    {"brownfield", 1000000.0, 250000000000.0, {kSwitchLayer, 5}, false},  // 39
    {"wood", 1000000.0, 250000000000.0, {kSwitchLayer, 2}, false},  // 40
    {"salt pond", 1000000.0, 250000000000.0, {kSwitchLayer, 8}, false},  // 41
    {"military land use", 1000000.0, 250000000000.0, {kSwitchLayer, 32}, false},  // 42
    {"garages", 1000000.0, 1000000.0, {kSwitchLayer, 31}, false},  // 43
    {"construction", 1000000.0, 250000000000.0, {kSwitchLayer, 27}, false},  // 44
    {"picnic and camp sites", 100000.0, 100000.0, {kSwitchLayer, 26}, false},  // 45
    {"zoo", 1000000.0, 1000000.0, {kSwitchByte, offsetof(MapStyleRecord, showZoo)}, false},  // 46
    {"tourist attractions", 1000000.0, 1000000.0, {kSwitchLayer, 36}, false},  // 47
    {"railway land", 1000000.0, 250000000000.0, {kSwitchLayer, 33}, false},  // 48
    {"national park", 1000000.0, 250000000000.0, {kSwitchLayer, 7}, false},  // 49
    {"heath", 1000000.0, 250000000000.0, {kSwitchLayer, 6}, false},  // 50
    {"beach", 100000.0, 100000.0, {kSwitchByte, offsetof(MapStyleRecord, showBeach)}, false},  // 51
    {"fell", 100000.0, 250000000000.0, {kSwitchLayer, 9}, false},  // 52
    {"grassland", 100000.0, 250000000000.0, {kSwitchLayer, 9}, false},  // 53
    {"scrub", 100000.0, 250000000000.0, {kSwitchLayer, 9}, false},  // 54
    {"mud", 100000.0, 250000000000.0, {kSwitchLayer, 10}, false},  // 55
    {"glacier", 100000.0, 250000000000.0, {kSwitchLayer, 14}, false},  // 56
    {"scree", 100000.0, 250000000000.0, {kSwitchLayer, 15}, false},  // 57
    {"sinkhole", 100000.0, 250000000000.0, {kSwitchLayer, 16}, false},  // 58
    {"marsh", 100000.0, 250000000000.0, {kSwitchLayer, 12}, false},  // 59
    {"swamp", 100000.0, 250000000000.0, {kSwitchLayer, 12}, false},  // 60
    {"bog", 100000.0, 250000000000.0, {kSwitchLayer, 12}, false},  // 61
    {"reed bed", 100000.0, 250000000000.0, {kSwitchLayer, 12}, false},  // 62
    {"playground", 100000.0, 100000.0, {kSwitchByte, offsetof(MapStyleRecord, showPlayground)}, false},  // 63
    {"nature reserve", 1000000.0, 1000000.0, {kSwitchLayer, 7}, false},  // 64
    {"common", 1000000.0, 1000000.0, {kSwitchLayer, 3}, false},  // 65
    {"garden", 1000000.0, 1000000.0, {kSwitchLayer, 3}, false},  // 66
    {"golf course", 1000000.0, 1000000.0, {kSwitchLayer, 20}, false},  // 67
    {"sports pitches", 1000000.0, 1000000.0, {kSwitchLayer, 18}, false},  // 68
    {"miniature golf", 1000000.0, 1000000.0, {kSwitchByte, offsetof(MapStyleRecord, showMiniGolf)}, false},  // 69
    {"swimming pools", 1000000.0, 1000000.0, {kSwitchByte, offsetof(MapStyleRecord, showSwimmingPools)}, false},  // 70
    {"natural wood 1", 1000000.0, 250000000000.0, {kSwitchLayer, 2}, false},  // 71
    {"natural wood 2", 1000000.0, 250000000000.0, {kSwitchLayer, 2}, false},  // 72
    {"natural wood 3", 1000000.0, 250000000000.0, {kSwitchLayer, 2}, false},  // 73
    {"natural wood 4", 1000000.0, 250000000000.0, {kSwitchLayer, 2}, false},  // 74
    {"forest 1", 1000000.0, 250000000000.0, {kSwitchLayer, 1}, false},  // 75
    {"forest 2", 1000000.0, 250000000000.0, {kSwitchLayer, 1}, false},  // 76
    {"forest 3", 1000000.0, 250000000000.0, {kSwitchLayer, 1}, false},  // 77
    {"forest 4", 1000000.0, 250000000000.0, {kSwitchLayer, 1}, false},  // 78
    {"relief (second)", 250000000000.0, 250000000000.0, {kSwitchNever, 0}, false},  // 79
    {"water (land use)", 1000000.0, 250000000000.0, {kSwitchLayer, 0}, false},  // 80
    {"water (natural)", 1000000.0, 250000000000.0, {kSwitchLayer, 0}, false},  // 81
    {"waterways", 1000000.0, 250000000000.0, {kSwitchLayer, 0}, false},  // 82
    {"ocean", 250000000000.0, 250000000000.0, {kSwitchOcean, 0}, true},  // 83
    {"harbour piers", 100000.0, 100000.0, {kSwitchByte, offsetof(MapStyleRecord, showPier)}, false},  // 84
    {"harbour breakwaters", 100000.0, 100000.0, {kSwitchByte, offsetof(MapStyleRecord, showHarbourDam)}, false},  // 85
    {"military", 1000000.0, 1000000.0, {kSwitchLayer, 32}, false},  // 86
    {"power", 100000.0, 250000000000.0, {kSwitchByte, offsetof(MapStyleRecord, showPowerStation)}, false},  // 87
    {"parking", 100000.0, 100000.0, {kSwitchLayer, 31}, false},  // 88
    {"places of worship", 100000.0, 100000.0, {kSwitchByte, offsetof(MapStyleRecord, showPlaceOfWorship)}, false},  // 89
    {"airport aprons", 200000.0, 200000.0, {kSwitchByte, offsetof(MapStyleRecord, showApron)}, false},  // 90
    {"railway lines", 200000.0, 250000000000.0, {kSwitchRail, 0}, true},  // 91
    {"pedestrian ways and areas", 100000.0, 100000.0, {kSwitchPath, offsetof(MapStyleRecord, pedestrianLine)}, true},  // 92
    {"footways", 100000.0, 100000.0, {kSwitchPath, offsetof(MapStyleRecord, footwayLine)}, true},  // 93
    {"bridleways", 100000.0, 100000.0, {kSwitchPath, offsetof(MapStyleRecord, bridlewayLine)}, true},  // 94
    {"paths", 100000.0, 100000.0, {kSwitchPath, offsetof(MapStyleRecord, pathLine)}, true},  // 95
    {"tracks", 100000.0, 100000.0, {kSwitchPath, offsetof(MapStyleRecord, trackLine)}, true},  // 96
    {"cycleways", 100000.0, 100000.0, {kSwitchPath, offsetof(MapStyleRecord, cycleLine)}, true},  // 97
    {"ferry routes", 500000.0, 500000.0, {kSwitchFerry, 0}, false},  // 98
    {"runways and taxiways", 500000.0, 500000.0, {kSwitchByte, offsetof(MapStyleRecord, showRunway)}, false},  // 99
    {"minor road bridges", 100000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 100
    {"secondary road bridges", 100000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 101
    {"primary road bridges", 200000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 102
    {"trunk road bridges", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 103
    {"motorway bridges", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 104
    {"minor road casings", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 105
    {"secondary road casings", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 106
    {"primary road casings", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 107
    {"trunk road casings", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 108
    {"motorway casings", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 109
    {"minor road fills", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 110
    {"secondary road fills", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 111
    {"primary road fills", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 112
    {"trunk road fills", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 113
    {"motorway fills", 500000.0, 250000000000.0, {kSwitchRoad, 0}, true},  // 114
    {"trams", 100000.0, 250000000000.0, {kSwitchTram, 0}, true},  // 115
    {"buildings", 100000.0, 100000.0, {kSwitchLayer, 30}, false},  // 116
    {"airport terminals", 200000.0, 200000.0, {kSwitchByte, offsetof(MapStyleRecord, showTerminal)}, false},  // 117
    {"trees", 25000.0, 25000.0, {kSwitchByte, offsetof(MapStyleRecord, showTrees)}, false},  // 118
    {"borders and ocean polygons", 250000000000.0, 250000000000.0, {kSwitchSteps, 0}, true},  // 119
    {"road names", 250000000000.0, 250000000000.0, {kSwitchSteps, 0}, true},  // 120
    {"place and nature labels", 250000000000.0, 250000000000.0, {kSwitchSteps, 0}, true},  // 121
    {"symbols", 2000000.0, 2000000.0, {kSwitchSteps, 0}, true},  // 122
};
