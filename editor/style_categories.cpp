// The style editor's object types: which object type a (main category,
// subcategory) pair of the two category cycles selects, which pair the cycles
// show for any object type, and each object type's effect slot. The tables
// are fixed data of the program; the effect slots are part of the stored
// file format and live with the record (core/effect_slots.cpp).
#include "editor/editor_internal.h"

const StyleCategoryEntry StyleCategoryTable[kStyleCategoryRows] = {
    {124, 0, 0, 1},  {119, 1, 0, 1},  {121, 2, 0, 1},  {122, 3, 0, 1},  {68, 4, 0, 1},
    // 5 traffic networks
    {114, 5, 0, 15}, {113, 5, 1, 15}, {112, 5, 2, 15}, {111, 5, 3, 15}, {110, 5, 4, 15},
    {104, 5, 5, 15}, {91, 5, 6, 15},  {115, 5, 7, 15}, {98, 5, 8, 15},  {92, 5, 9, 15},
    {93, 5, 10, 15}, {97, 5, 11, 15}, {96, 5, 12, 15}, {95, 5, 13, 15}, {94, 5, 14, 15},
    // 6 nature
    {0, 6, 0, 19},   {82, 6, 1, 19},  {75, 6, 2, 19},  {71, 6, 3, 19},  {118, 6, 4, 19},
    {34, 6, 5, 19},  {25, 6, 6, 19},  {39, 6, 7, 19},  {50, 6, 8, 19},  {64, 6, 9, 19},
    {41, 6, 10, 19}, {53, 6, 11, 19}, {55, 6, 12, 19}, {35, 6, 13, 19}, {59, 6, 14, 19},
    {56, 6, 15, 19}, {10, 6, 16, 19}, {58, 6, 17, 19}, {51, 6, 18, 19},
    // 7 green area
    {13, 7, 0, 13},  {14, 7, 1, 13},  {15, 7, 2, 13},  {67, 7, 3, 13},  {69, 7, 4, 13},
    {70, 7, 5, 13},  {5, 7, 6, 13},   {12, 7, 7, 13},  {24, 7, 8, 13},  {11, 7, 9, 13},
    {45, 7, 10, 13}, {63, 7, 11, 13}, {46, 7, 12, 13},
    // 8 constructed area
    {37, 8, 0, 17},  {87, 8, 1, 17},  {38, 8, 2, 17},  {6, 8, 3, 17},   {116, 8, 4, 17},
    {88, 8, 5, 17},  {42, 8, 6, 17},  {48, 8, 7, 17},  {3, 8, 8, 17},   {4, 8, 9, 17},
    {47, 8, 10, 17}, {89, 8, 11, 17}, {99, 8, 12, 17}, {90, 8, 13, 17}, {117, 8, 14, 17},
    {84, 8, 15, 17}, {85, 8, 16, 17},
};

// Object types that no row names show the row of their group: the casings
// show their road, the bridge classes the bridges, the single residential,
// grass, farm, wood, forest, wetland and water classes their area group.
const int16_t StyleCategoryRowOfType[kEditorObjectTypes] = {
    20, 0,  0,  60, 61, 45, 55, 55, 55, 55,  // 0-9
    36, 48, 46, 39, 40, 41, 25, 25, 25, 25,  // 10-19
    25, 25, 25, 25, 47, 26, 26, 26, 26, 26,  // 20-29
    26, 26, 26, 25, 25, 33, 54, 52, 54, 27,  // 30-39
    23, 30, 58, 57, 52, 49, 51, 62, 59, 29,  // 40-49
    28, 38, 31, 31, 31, 32, 35, 36, 37, 34,  // 50-59
    34, 34, 34, 50, 29, 25, 25, 42, 4,  43,  // 60-69
    44, 23, 23, 23, 23, 22, 22, 22, 22, 0,   // 70-79
    21, 21, 21, 0,  67, 68, 58, 53, 57, 63,  // 80-89
    65, 11, 14, 15, 19, 18, 17, 16, 13, 64,  // 90-99
    10, 10, 10, 10, 10, 9,  8,  7,  6,  5,   // 100-109
    9,  8,  7,  6,  5,  12, 56, 66, 24, 1,   // 110-119
    5,  2,  3,  0,  0,                       // 120-124
};

int StyleCategoryLookup(int mainCategory, int subCategory) {
  for (const StyleCategoryEntry& row : StyleCategoryTable)
    if (row.mainCategory == mainCategory && row.subcategory == subCategory) return row.objectType;
  return 0;
}

const StyleCategoryEntry& StyleCategoryRowOf(int objectType) {
  if (objectType < 0 || objectType >= kEditorObjectTypes) return StyleCategoryTable[0];
  return StyleCategoryTable[StyleCategoryRowOfType[objectType]];
}

int SubcategoryTextId(int mainCategory) {
  if (mainCategory >= 5 && mainCategory <= 8) return 449 + (mainCategory - 5);
  return 448;
}

int EffectSlotOfObjectTypeLookup(int objectType) {
  if (objectType < 0 || objectType >= kEffectSlotTableSize) return -1;
  return EffectSlotOfObjectType[objectType];
}

void SetEditorLineStyle(int objectType) {
  MapStyleRecord* r = EditorRecord ? EditorRecord : &MapStyle;
  switch (objectType) {
    case 91: EditorTrackLineStyle = &r->railLine; break;
    case 98: EditorTrackLineStyle = &r->ferryLine; break;
    case 115: EditorTrackLineStyle = &r->tramLine; break;
    case 92: EditorPathLineStyle = &r->pedestrianLine; break;
    case 93: EditorPathLineStyle = &r->footwayLine; break;
    case 94: EditorPathLineStyle = &r->bridlewayLine; break;
    case 95: EditorPathLineStyle = &r->pathLine; break;
    case 96: EditorPathLineStyle = &r->trackLine; break;
    case 97: EditorPathLineStyle = &r->cycleLine; break;
    case 105: case 110: EditorRoadLineStyle = &r->minorRoadLine; break;
    case 106: case 111: EditorRoadLineStyle = &r->secondaryLine; break;
    case 107: case 112: EditorRoadLineStyle = &r->primaryLine; break;
    case 108: case 113: EditorRoadLineStyle = &r->trunkLine; break;
    case 109: case 114: EditorRoadLineStyle = &r->motorwayLine; break;
    default: break;
  }
}
