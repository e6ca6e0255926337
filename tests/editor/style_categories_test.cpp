// The editor's object types: category lookups both ways, effect slots, render
// groups, line-style pointers and the preview size, from the numbers the
// design gives (typed here, never read back from the code's own tables).
#include <gtest/gtest.h>

#include "editor/editor_internal.h"

namespace {

TEST(StyleCategories, LookupOfPairs) {
  struct Case {
    int main, sub, type;
  };
  const Case cases[] = {
      {0, 0, 124}, {1, 0, 119}, {2, 0, 121}, {3, 0, 122}, {4, 0, 68},
      {5, 0, 114}, {5, 5, 104}, {5, 14, 94}, {6, 0, 0},   {6, 1, 82},
      {6, 18, 51}, {7, 0, 13},  {7, 12, 46}, {8, 0, 37},  {8, 3, 6},
      {8, 16, 85},
      // pairs no row holds give the land object type
      {0, 1, 0},   {9, 0, 0},   {5, 15, 0},  {-1, 0, 0},  {6, 19, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StyleCategoryLookup(c.main, c.sub), c.type) << c.main << "/" << c.sub;
}

TEST(StyleCategories, RowShownForEveryKindOfObjectType) {
  struct Case {
    int type, main, sub, count;
  };
  const Case cases[] = {
      {124, 0, 0, 1},  {1, 0, 0, 1},    {2, 0, 0, 1},   {79, 0, 0, 1},  {83, 0, 0, 1},
      {123, 0, 0, 1},  {119, 1, 0, 1},  {68, 4, 0, 1},  {120, 5, 0, 15}, {109, 5, 0, 15},
      {105, 5, 4, 15}, {100, 5, 5, 15}, {103, 5, 5, 15}, {115, 5, 7, 15}, {94, 5, 14, 15},
      {0, 6, 0, 19},   {80, 6, 1, 19},  {81, 6, 1, 19}, {17, 6, 5, 19},  {33, 6, 5, 19},
      {66, 6, 5, 19},  {40, 6, 3, 19},  {57, 6, 16, 19}, {51, 6, 18, 19}, {46, 7, 12, 13},
      {5, 7, 6, 13},   {6, 8, 3, 17},   {9, 8, 3, 17},  {44, 8, 0, 17},  {36, 8, 2, 17},
      {86, 8, 6, 17},  {43, 8, 5, 17},  {85, 8, 16, 17},
  };
  for (const Case& c : cases) {
    const StyleCategoryEntry& r = StyleCategoryRowOf(c.type);
    EXPECT_EQ(r.mainCategory, c.main) << c.type;
    EXPECT_EQ(r.subcategory, c.sub) << c.type;
    EXPECT_EQ(r.subcategoryCount, c.count) << c.type;
  }
  // Out of range shows the basic settings row.
  EXPECT_EQ(StyleCategoryRowOf(125).objectType, 124);
  EXPECT_EQ(StyleCategoryRowOf(-3).objectType, 124);
  // The row of an object type named by a row names that type again.
  for (int t : {124, 119, 104, 0, 82, 46, 85})
    EXPECT_EQ(StyleCategoryRowOf(t).objectType, t);
}

TEST(StyleCategories, SubcategoryTextsAndEffectSlots) {
  const int texts[9] = {448, 448, 448, 448, 448, 449, 450, 451, 452};
  for (int m = 0; m < 9; ++m) EXPECT_EQ(SubcategoryTextId(m), texts[m]) << m;
  struct Case {
    int type, slot;
  };
  const Case slots[] = {{0, 0},    {123, 0},  {6, 5},    {7, 5},   {8, 5},   {9, 5},
                        {17, 91},  {34, 13},  {104, 76}, {103, 73}, {100, 64}, {83, 85},
                        {122, 84}, {118, 103}, {85, 106}, {124, -1}, {125, -1}, {-1, -1}};
  for (const Case& c : slots) EXPECT_EQ(EffectSlotOfObjectTypeLookup(c.type), c.slot) << c.type;
}

// The classes a change of one object type renders again, in order: each
// group of the design's table at both of its ends, with the types just
// outside it (which render alone), and the ocean texture both ways.
TEST(StyleCategories, RenderGroups) {
  struct Case {
    int type, ocean;
    std::vector<int> classes;
  };
  const std::vector<int> residential = {6, 7, 8, 9}, grass = {16, 17, 18, 19, 20, 21, 22, 23},
                         farmland = {25, 26, 27, 28, 29, 30, 31, 32}, fell = {52, 53, 54},
                         marsh = {59, 60, 61, 62}, wood = {71, 72, 73, 74}, forest = {75, 76, 77, 78},
                         water = {80, 81, 82};
  const Case cases[] = {
      // The land colour is drawn by the land polygons (class 2) over the
      // land fill: both render, or a land colour change would not show.
      {0, 0, {0, 2}},
      {1, 0, {0, 1, 2}},  // relief
      {2, 0, {2}},
      {5, 0, {5}},
      {6, 0, residential},
      {9, 0, residential},
      {10, 0, {10}},
      {15, 0, {15}},
      {16, 0, grass},
      {23, 0, grass},
      {24, 0, {24}},
      {25, 0, farmland},
      {32, 0, farmland},
      {33, 0, {33}},
      {51, 0, {51}},
      {52, 0, fell},
      {54, 0, fell},
      {55, 0, {55}},
      {58, 0, {58}},
      {59, 0, marsh},
      {62, 0, marsh},
      {63, 0, {63}},
      {70, 0, {70}},
      {71, 0, wood},
      {74, 0, wood},
      {75, 0, forest},
      {78, 0, forest},
      {79, 0, {79}},
      {80, 0, water},
      {82, 0, water},
      {83, 0, water},  // ocean texture off: the water areas
      {83, 1, {83}},
      {83, 2, {83}},
      {82, 2, water},  // the ocean style changes only type 83's group
      {84, 0, {84}},
      {99, 0, {99}},
      {100, 0, {100}},  // each bridge class alone; type 104 renders them all
      {103, 0, {103}},
      {104, 0, {104, 103, 102, 101, 100}},
      {105, 0, {105}},
      {114, 0, {114}},
      {122, 0, {122}},
      // The two pages without a class of their own, and types that are none.
      {123, 0, {}},
      {124, 0, {}},
      {125, 0, {}},
      {-1, 0, {}},
  };
  for (const Case& c : cases) {
    MapStyle.oceanStyle = c.ocean;
    int classes[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    const int n = EditorRenderGroup(c.type, classes);
    ASSERT_GE(n, 0) << c.type;
    ASSERT_LE(n, 8) << c.type;
    EXPECT_EQ(std::vector<int>(classes, classes + n), c.classes) << "object type " << c.type << ", ocean " << c.ocean;
  }
  MapStyle.oceanStyle = 0;
}

TEST(StyleCategories, LineStylePointers) {
  EditorRecord = &MapStyle;
  EditorRoadLineStyle = nullptr;
  EditorTrackLineStyle = nullptr;
  EditorPathLineStyle = nullptr;
  SetEditorLineStyle(98);
  EXPECT_EQ(EditorTrackLineStyle, &MapStyle.ferryLine);
  SetEditorLineStyle(92);
  EXPECT_EQ(EditorPathLineStyle, &MapStyle.pedestrianLine);
  SetEditorLineStyle(94);
  EXPECT_EQ(EditorPathLineStyle, &MapStyle.bridlewayLine);
  SetEditorLineStyle(106);
  EXPECT_EQ(EditorRoadLineStyle, &MapStyle.secondaryLine);
  SetEditorLineStyle(114);
  EXPECT_EQ(EditorRoadLineStyle, &MapStyle.motorwayLine);
  // Other object types leave all three as they were.
  SetEditorLineStyle(82);
  SetEditorLineStyle(104);
  EXPECT_EQ(EditorTrackLineStyle, &MapStyle.ferryLine);
  EXPECT_EQ(EditorPathLineStyle, &MapStyle.bridlewayLine);
  EXPECT_EQ(EditorRoadLineStyle, &MapStyle.motorwayLine);
}

TEST(StyleCategories, PreviewSize) {
  struct Case {
    int setting, imageW, imageH, areaW, areaH, z;
  };
  const Case cases[] = {
      {0, 100, 100, 1024, 740, 512},     {0, 4320, 2160, 300, 200, 512},
      {1, 4320, 2160, 1920, 1080, 896},  {2, 4320, 2160, 1920, 1080, 896},
      {2, 4320, 2160, 2400, 2200, 1888}, {1, 4320, 2160, 2400, 2200, 1024},
      {2, 600, 400, 2400, 2200, 384},    {1, 100, 100, 1920, 1080, 96},
      {2, 100, 100, 1920, 1080, 96},     {2, 4320, 2160, 500, 160, 0},
      {2, 4320, 2160, 400, 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditorPreviewSizeFor(c.setting, c.imageW, c.imageH, c.areaW, c.areaH), c.z)
        << c.setting << " " << c.imageW << "x" << c.imageH << " in " << c.areaW << "x" << c.areaH;
}

}  // namespace
