// Effect slot of each style-editor object type. Several object types share a
// slot; the values follow no rule and are part of the stored file format.
// Also the copy of the bridge effects, which goes through the slots.
#include <initializer_list>

#include "core/map_style_record.h"

const int16_t EffectSlotOfObjectType[kEffectSlotTableSize] = {
    0,   2,   1,   53,  54,  3,   5,   5,   5,   5,    // 0-9
    6,   7,   8,   40,  104, 105, 91,  91,  91,  91,   // 10-19
    91,  91,  91,  91,  10,  11,  11,  11,  11,  11,   // 20-29
    11,  11,  11,  12,  13,  30,  14,  15,  16,  17,   // 30-39
    18,  19,  20,  21,  22,  48,  50,  49,  23,  24,   // 40-49
    26,  27,  28,  28,  28,  29,  32,  33,  34,  35,   // 50-59
    35,  35,  35,  41,  42,  43,  44,  45,  46,  101,  // 60-69
    102, 25,  25,  25,  25,  4,   4,   4,   4,   36,   // 70-79
    37,  38,  39,  85,  47,  106, 51,  52,  55,  56,   // 80-89
    57,  59,  61,  86,  87,  88,  89,  90,  62,  63,   // 90-99
    64,  67,  70,  73,  76,  65,  68,  71,  74,  77,   // 100-109
    66,  69,  72,  75,  78,  79,  80,  58,  103, 81,   // 110-119
    83,  82,  84,  0,                                  // 120-123
};

void CopyBridgeEffects(MapStyleRecord& record) {
  const EffectSettings& from = record.effects[EffectSlotOfObjectType[104]];
  for (int c : {103, 102, 101, 100}) {
    EffectSettings& to = record.effects[EffectSlotOfObjectType[c]];
    to.flags = from.flags;
    to.textureOn = from.textureOn;
    to.shadowColor = from.shadowColor;
    to.shadowDistance = from.shadowDistance;
    to.shadowAngle = from.shadowAngle;
    to.glowColor = from.glowColor;
    to.glowSize = from.glowSize;
    to.textureIndex = from.textureIndex;
  }
}
