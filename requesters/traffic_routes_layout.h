// Rows of the "Traffic routes" requester: what each choice stores and which
// line style its settings button opens.
#pragma once
#include <cstddef>

#include "core/map_style_record.h"

// Tells the event handler which type to cast the element at lineOffset to. A value that doesn't
// fit the element would make the opened requester read and write it with the wrong layout.
enum TrafficOpens { OpensRoad = 0, OpensTrack = 1, OpensPath = 2, OpensBridgeEffects = 3 };

// One row drives both the building of the requester and the handling of its button, so the two
// can't drift apart.
struct TrafficRow {
  // Shared by the label, the choice and the button of the row.
  int y;
  int labelId, labelTextId;
  int choiceId, choicesTextId, choiceCount;
  size_t fieldOffset;  // in the record
  // Size of the stored choice; it must match the field, as the modes are partly single bytes and
  // partly four bytes wide.
  int fieldBytes;
  int buttonId;
  int opens;          // TrafficOpens
  // Byte offset from the start of the record, like fieldOffset. For the bridge row it is the
  // effects array plus 76 whole EffectSettings entries.
  size_t lineOffset;  // element the button edits
  int titleTextId;
};

// The first three rows store into consecutive bytes of roadDisplayMode, at +0, +1 and +2. In the
// path rows both offsets name the same line element: the choice is stored in its first four bytes,
// and the button edits that element's style. The y values step by 28, but by 56 before and after
// the bridge row, which leaves room for the headings at 213 and 269.
constexpr TrafficRow kTrafficRows[] = {
    {67, 1107, 140, 107, 148, 3, offsetof(MapStyleRecord, roadDisplayMode) + 0, 1, 115, OpensRoad,
     offsetof(MapStyleRecord, motorwayLine), 276},
    {95, 1108, 141, 108, 148, 3, offsetof(MapStyleRecord, roadDisplayMode) + 1, 1, 116, OpensRoad,
     offsetof(MapStyleRecord, trunkLine), 277},
    {123, 1109, 142, 109, 148, 3, offsetof(MapStyleRecord, roadDisplayMode) + 2, 1, 117, OpensRoad,
     offsetof(MapStyleRecord, primaryLine), 278},
    {151, 1110, 143, 110, 148, 3, offsetof(MapStyleRecord, secondaryDisplayMode), 1, 118, OpensRoad,
     offsetof(MapStyleRecord, secondaryLine), 279},
    {179, 1111, 144, 111, 148, 3, offsetof(MapStyleRecord, minorRoadDisplayMode), 1, 119, OpensRoad,
     offsetof(MapStyleRecord, minorRoadLine), 280},
    {235, 1120, 155, 135, 149, 2, offsetof(MapStyleRecord, bridgeEffectsOn), 1, 136, OpensBridgeEffects,
     offsetof(MapStyleRecord, effects) + 76 * sizeof(EffectSettings), 152},
    {291, 1112, 145, 112, 148, 3, offsetof(MapStyleRecord, railDisplayMode), 1, 121, OpensTrack,
     offsetof(MapStyleRecord, railLine), 281},
    {319, 1113, 146, 120, 148, 3, offsetof(MapStyleRecord, tramDisplayMode), 4, 122, OpensTrack,
     offsetof(MapStyleRecord, tramLine), 282},
    {347, 1114, 147, 123, 148, 3, offsetof(MapStyleRecord, ferryDisplayMode), 4, 124, OpensTrack,
     offsetof(MapStyleRecord, ferryLine), 283},
    {375, 1121, 167, 137, 364, 2, offsetof(MapStyleRecord, pedestrianLine), 4, 138, OpensPath,
     offsetof(MapStyleRecord, pedestrianLine), 294},
    {403, 1115, 168, 125, 364, 2, offsetof(MapStyleRecord, footwayLine), 4, 126, OpensPath,
     offsetof(MapStyleRecord, footwayLine), 295},
    {431, 1116, 169, 127, 364, 2, offsetof(MapStyleRecord, cycleLine), 4, 128, OpensPath,
     offsetof(MapStyleRecord, cycleLine), 296},
    {459, 1117, 170, 129, 364, 2, offsetof(MapStyleRecord, trackLine), 4, 130, OpensPath,
     offsetof(MapStyleRecord, trackLine), 297},
    {487, 1118, 171, 131, 364, 2, offsetof(MapStyleRecord, pathLine), 4, 132, OpensPath,
     offsetof(MapStyleRecord, pathLine), 298},
    {515, 1119, 172, 133, 364, 2, offsetof(MapStyleRecord, bridlewayLine), 4, 134, OpensPath,
     offsetof(MapStyleRecord, bridlewayLine), 299},
};

// Bridge entries that follow the motorway bridges' shadow and glow.
constexpr int kBridgeEffectSource = 76;
// These entries lie three apart below the source: 73, 70, 67 and 64. The bridge row above spells
// out 76 itself, so a change of kBridgeEffectSource has to be made there too.
constexpr int kBridgeEffectCopies[] = {73, 70, 67, 64};
