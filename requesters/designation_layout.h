// Rows of the "Designation settings" requester: the place-name and
// nature-name kinds with their label style and font slot.
#pragma once

struct DesignationRow {
  int y;
  int labelId, labelTextId;
  int choiceId;  // 0: the tourism row's switch 132
  int modeIndex;  // element of placeLabelMode (place) or natureLabelMode (nature)
  int nature;     // 0 place names, 1 nature names, 2 tourism
  int buttonId;
  int styleIndex;  // element of placeLabels / natureLabels
  int fontSlot;
  int defaultVariant;  // 0 book, 1 bold, 2 oblique
  int titleTextId;
  int shortForm;
};

constexpr DesignationRow kDesignationRows[] = {
    {263, 1101, 310, 102, 0, 0, 108, 0, 0, 1, 337, 0},
    {291, 1102, 311, 103, 1, 0, 109, 1, 1, 0, 338, 0},
    {319, 1103, 312, 104, 2, 0, 110, 2, 2, 0, 339, 0},
    {347, 1104, 313, 105, 3, 0, 111, 3, 3, 0, 340, 0},
    {375, 1105, 314, 106, 4, 0, 112, 4, 4, 0, 341, 0},
    {403, 1106, 315, 107, 5, 0, 113, 5, 5, 0, 342, 0},
    {459, 1120, 330, 120, 0, 1, 126, 0, 6, 2, 356, 0},
    {487, 1125, 335, 125, 5, 1, 131, 5, 11, 0, 361, 0},
    {515, 1121, 331, 121, 1, 1, 127, 1, 7, 0, 357, 0},
    {543, 1122, 332, 122, 2, 1, 128, 2, 8, 0, 358, 0},
    {571, 1123, 333, 123, 3, 1, 129, 3, 9, 0, 359, 0},
    {599, 1124, 334, 124, 4, 1, 130, 4, 10, 2, 360, 0},
    {627, 1127, 336, 0, 0, 2, 133, 0, 12, 0, 362, 1},
};
