// Gadget lists: creators, the in-place rewrites, getters and setters by id,
// the scroller geometry and radio groups.
#include "toolkit_fixture.h"

namespace {

using GadgetLists = ScriptedWindowTest;

TEST_F(GadgetLists, FullListAndDuplicateIds) {
  GadgetList* list = NewGadgetList(2);
  AddArea(list, 0, 0, 5, 5, 7);
  AddArea(list, 10, 0, 5, 5, 7);
  AddArea(list, 20, 0, 5, 5, 8);  // no room: nothing happens
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(FindGadget(list, 8), -1);
  // The result is an index into gadgets, not an id, and with a duplicate id the first match wins.
  // SetGadgetState follows the same rule, so the second gadget 7 stays hidden.
  EXPECT_EQ(FindGadget(list, 7), 0);
  SetGadgetState(list, 7, GadgetShown);
  EXPECT_EQ(list->gadgets[0].state, GadgetShown);
  EXPECT_EQ(list->gadgets[1].state, GadgetHidden);
  EXPECT_EQ(list->gadgets[1].helpId, -1);
  FreeGadgetList(list);
}

TEST_F(GadgetLists, ScrollerGeometryTable) {
  struct Case { int length, orientation, top, total, visible; int knobLen, knobPos, storedTotal; };
  // Knob length is length x visible / total, at least 25, or the whole track when everything fits.
  // Its position is top x (length - knob) / (total - visible), rounded down.
  const Case cases[] = {
      {200, 0, 45, 100, 10, 25, 87, 100},   // 20 raised to the minimum 25
      {200, 1, 0, 100, 10, 25, 0, 100},
      {182, 1, 3, 30, 11, 66, 18, 30},      // 182 x 11 / 30 = 66; 3 x 116 / 19 = 18
      {200, 0, 5, 5, 10, 200, 0, 5},        // fewer entries than the view
      {200, 0, 0, 0, 10, 200, 0, 1},        // a total of 0 is stored as 1
      {200, 0, 95, 100, 10, 25, 0, 100},    // top past the end: knob at 0
  };
  for (const Case& c : cases) {
    GadgetList* list = NewGadgetList(1);
    // Orientation 0 runs along the width and 1 along the height; the other side is 10 and plays no
    // part in the results.
    int w = c.orientation == 0 ? c.length : 10, h = c.orientation == 0 ? 10 : c.length;
    AddScroller(list, 0, 0, w, h, 1, c.top, c.total, c.visible, c.orientation, SkinVKnobPieces, nullptr);
    Gadget& g = list->gadgets[0];
    EXPECT_EQ(g.scrollTotal(), c.storedTotal);
    EXPECT_EQ(ScrollerKnobLength(g), c.knobLen) << c.length << " " << c.total;
    EXPECT_EQ(g.knobPos(), c.knobPos) << c.length << " " << c.total;
    FreeGadgetList(list);
  }
  // A total forced to 0 afterwards never divides by zero.
  GadgetList* list = NewGadgetList(1);
  AddScroller(list, 0, 0, 200, 10, 1, 0, 10, 5, 0, SkinHKnobPieces, nullptr);
  // With a total of 0, both the length and the position formula need their own way out; the knob
  // then fills the whole track of 200.
  SetScrollerRange(list, 1, 5, 0);
  SetScrollerTop(list, 1, 3);
  EXPECT_EQ(ScrollerKnobLength(list->gadgets[0]), 200);
  FreeGadgetList(list);
}

TEST_F(GadgetLists, ResetScrollerClampsTheTopAndKeepsStateAndHelp) {
  GadgetList* list = NewGadgetList(1);
  AddScroller(list, 0, 0, 10, 200, 4, 0, 100, 10, 1, SkinVKnobPieces, nullptr);
  list->gadgets[0].state = GadgetShown;
  list->gadgets[0].helpId = 33;
  list->gadgets[0].flags = GadgetFlagDisabled;
  // The last valid top is 100 - 10 = 90, so 95 is cut to 90. State and help id survive, but the
  // flags are cleared, so a disabled scroller comes back enabled.
  ResetScroller(list, 0, 0, 10, 200, 4, 95, 100, 10, 1, SkinVKnobPieces, nullptr);
  EXPECT_EQ(list->gadgets[0].scrollTop(), 90);
  EXPECT_EQ(list->gadgets[0].state, GadgetShown);
  EXPECT_EQ(list->gadgets[0].helpId, 33);
  EXPECT_EQ(list->gadgets[0].flags, 0u);
  // More visible than total would make the last top 100 - 120 = -20; it has to end at 0 instead.
  ResetScroller(list, 0, 0, 10, 200, 4, 50, 100, 120, 1, SkinVKnobPieces, nullptr);
  EXPECT_EQ(list->gadgets[0].scrollTop(), 0);
  EXPECT_EQ(list->gadgets[0].knobPos(), 0);
  FreeGadgetList(list);
}

TEST_F(GadgetLists, CycleValuesThroughTheValueMapAndReset) {
  GadgetList* list = NewGadgetList(1);
  auto* map = static_cast<int32_t*>(std::malloc(3 * sizeof(int32_t)));
  map[0] = 10; map[1] = 20; map[2] = 30;
  AddCycle(list, 5, 6, 100, 3, 0, 3, map);
  SetCycleValue(list, 3, 20);
  EXPECT_EQ(list->gadgets[0].currentChoice(), 1);
  // 25 is not in the map, so the choice stays at index 1, whose mapped value is 20.
  SetCycleValue(list, 3, 25);
  EXPECT_EQ(list->gadgets[0].currentChoice(), 1);
  EXPECT_EQ(GetCycleValue(list, 3), 20);
  // -1 keeps the stored value, as x and width show. The value map is dropped, so GetCycleValue now
  // returns the bare index 1 instead of 20.
  ResetCycle(list, -1, -1, -1, -1, -1, 3, -1, -1);
  Gadget& g = list->gadgets[0];
  EXPECT_EQ(g.x, 5);
  EXPECT_EQ(g.width, 100);
  EXPECT_EQ(g.flags, GadgetFlagFade);
  EXPECT_EQ(g.valueMap, nullptr);
  EXPECT_EQ(g.gridRows(), 3);
  EXPECT_EQ(GetCycleValue(list, 3), 1);
  FreeGadgetList(list);
}

TEST_F(GadgetLists, RadioGroupSelectsOneMember) {
  GadgetList* list = NewGadgetList(12);
  // Seven gadgets in front make list index and group index differ. Button 62 sits at list index 9
  // with group index 2, so its group starts at 9 - 2 = 7.
  for (int i = 0; i < 7; i++) AddArea(list, 0, 0, 1, 1, 50 + i);
  for (int k = 0; k < 4; k++) AddRadioButton(list, 0, 0, 10, 10, 60 + k, k == 0, k, 4, nullptr);
  AddRadioButton(list, 0, 0, 10, 10, 70, 1, 0, 1, nullptr);
  SelectRadioButton(MainWindow, list, 62);
  int expected[4] = {0, 0, 1, 0};
  for (int k = 0; k < 4; k++) EXPECT_EQ(list->gadgets[7 + k].selected, expected[k]);
  EXPECT_EQ(list->gadgets[11].selected, 1);  // another group is left alone
  FreeGadgetList(list);
}

TEST_F(GadgetLists, MainWindowRewritesKeepIndexAndState) {
  MainGadgets = NewGadgetList(10);
  // The order of these five calls fixes the indexes 0 to 4 used below; the Place functions rewrite
  // a gadget where it stands.
  AddRadioButton(MainGadgets, 0, 0, 36, 33, 300, 1, 2, 3, nullptr);
  AddRadioButton(MainGadgets, 0, 0, 36, 33, 301, 1, 1, 3, nullptr);
  AddArea(MainGadgets, 0, 0, 1, 1, 229);
  AddArea(MainGadgets, 0, 0, 1, 1, 210);
  AddArea(MainGadgets, 0, 0, 1, 1, 1227);
  for (int i = 0; i < MainGadgets->count; i++) MainGadgets->gadgets[i].state = GadgetShown;
  // A plain tool button drops the radio data: selection, group index and group size go to 0.
  // PlaceToolRadioButton below keeps all three.
  PlaceToolButton(40, 50, 300);
  Gadget& b = MainGadgets->gadgets[0];
  EXPECT_EQ(b.type, GadgetImageButton);
  EXPECT_EQ(b.selected, 0);
  EXPECT_EQ(b.groupIndex(), 0);
  EXPECT_EQ(b.groupSize(), 0);
  PlaceToolRadioButton(80, 50, 301);
  EXPECT_EQ(MainGadgets->gadgets[1].selected, 1);
  EXPECT_EQ(MainGadgets->gadgets[1].groupIndex(), 1);
  EXPECT_EQ(MainGadgets->gadgets[1].groupSize(), 3);
  // Leave an old 250 in the slot, so that the wheel's 100 must come from the rewrite.
  MainGadgets->gadgets[2].slot[3] = 250;
  PlaceZoomWheel(10, 10);
  EXPECT_EQ(GetWheelValue(MainGadgets, 229), 100);
  EXPECT_EQ(MainGadgets->gadgets[2].valueMin(), 25);
  // The layout has to be filled in before SetupMapAreaGadget, which takes x 12 and height 400 from
  // it. Unlike ResetScroller, this rewrite resets the help id to -1.
  MainLayout = MainLayoutRecord{0, 800, 600, 12, 43, 500, 400};
  MainGadgets->gadgets[3].helpId = 9;
  SetupMapAreaGadget();
  Gadget& area = MainGadgets->gadgets[3];
  EXPECT_EQ(area.type, GadgetCustomArea);
  EXPECT_EQ(area.state, GadgetShown);
  EXPECT_EQ(area.helpId, -1);
  EXPECT_EQ(area.x, 12);
  EXPECT_EQ(area.height, 400);
  PlaceZoomLabel(300, 10);
  std::u16string label = u"250%";
  std::copy(label.begin(), label.end(), ZoomLabelText);
  // The copy leaves out the terminator, so it is set by hand; otherwise the tail of a longer
  // earlier text would be drawn too.
  ZoomLabelText[label.size()] = 0;
  DrawZoomLabel(0, 0, 0);
  // The text ends at the label's right edge: the last column carries ink.
  bool ink = false;
  for (int y = 310; y < 342; y++)
    for (int x = 340; x < 350; x++) ink |= Pixel(x, y) != 0;
  EXPECT_TRUE(ink);
  for (int y = 310; y < 342; y++) {
    // The background has four bytes per pixel, blue first, and is put together here in the
    // 0xRRGGBB order of Pixel().
    const uint8_t* bg = &background[(size_t(y) * kW + 351) * 4];
    EXPECT_EQ(Pixel(351, y), uint32_t(bg[2]) << 16 | uint32_t(bg[1]) << 8 | bg[0]) << "nothing right of the label";
  }
  FreeGadgetList(MainGadgets);
  // MainGadgets is global and would otherwise point to freed memory in the next test.
  MainGadgets = nullptr;
}

}  // namespace
