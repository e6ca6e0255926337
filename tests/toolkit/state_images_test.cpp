// Gadget state pictures and cycle frames.
#include <cstring>

#include "toolkit_fixture.h"

namespace {

using StateImages = ScriptedWindowTest;

TEST_F(StateImages, SwatchFillSolidOrOverTheCheckerboard) {
  GadgetList* list = NewGadgetList(1);
  AddImageButton(list, 0, 0, 93, 24, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(MakeTextButtonImages(list, 1, u"Colour"), 0);
  // Overlays cleared so the fill itself shows.
  std::vector<uint8_t> keep(sizeof SkinSwatchOverlays);
  std::memcpy(keep.data(), SkinSwatchOverlays, keep.size());
  std::memset(SkinSwatchOverlays, 0, sizeof SkinSwatchOverlays);
  Gadget& g = list->gadgets[0];
  FillColorSwatch(list, 1, 0x80FF0000, 0);
  EXPECT_EQ(g.imgHover[0], 255);
  EXPECT_EQ(g.imgHover[1], 0);
  FillColorSwatch(list, 1, 0x80FF0000, 1);
  const uint8_t* black = g.imgPressed;                 // cell (0, 0)
  const uint8_t* grey = g.imgPressed + 6 * 3;          // cell (1, 0)
  EXPECT_EQ((std::vector<int>{black[0], black[1], black[2]}), (std::vector<int>{128, 0, 0}));
  EXPECT_EQ((std::vector<int>{grey[0], grey[1], grey[2]}), (std::vector<int>{191, 63, 63}));
  std::memcpy(SkinSwatchOverlays, keep.data(), keep.size());
  FreeButtonImages(list, 1);
  FreeButtonImages(list, 1);  // a second free finds null slots
  EXPECT_EQ(g.imgNormal, nullptr);
  FreeGadgetList(list);
}

TEST_F(StateImages, RebuildsReuseBuffersAndCheckBoxesRepeat) {
  GadgetList* list = NewGadgetList(3);
  AddImageButton(list, 0, 0, 93, 24, 1, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 1, u"First label");
  Gadget& b = list->gadgets[0];
  uint8_t* before = b.imgNormal;
  MakeTextButtonImages(list, 1, u"Ok");
  EXPECT_EQ(b.imgNormal, before);
  std::vector<uint8_t> second(b.imgNormal, b.imgNormal + 93 * 24 * 3);
  AddImageButton(list, 0, 0, 93, 24, 2, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 2, u"Ok");
  EXPECT_EQ(0, std::memcmp(second.data(), list->gadgets[1].imgNormal, second.size()));
  AddToggleButton(list, 0, 0, 28, 24, 3, 0, CheckBoxPictureSlots());
  ASSERT_EQ(MakeCheckboxImages(list, 3), 0);
  std::vector<uint8_t> once(SkinCheckBoxPictures[4], SkinCheckBoxPictures[4] + 28 * 24 * 3);
  ASSERT_EQ(MakeCheckboxImages(list, 3), 0);
  EXPECT_EQ(0, std::memcmp(once.data(), SkinCheckBoxPictures[4], once.size()));
  list->gadgets[2].imgSelHover = nullptr;
  EXPECT_EQ(MakeCheckboxImages(list, 3), -1);
  EXPECT_EQ(MakeTextButtonImages(list, 99, u"x"), -1);
  FreeButtonImages(list, 1);
  FreeButtonImages(list, 2);
  FreeGadgetList(list);
}

TEST_F(StateImages, SwitchPressedLooksShowTheStateToCome) {
  GadgetList* list = NewGadgetList(1);
  AddToggleButton(list, 0, 0, 120, 24, 1, 0, nullptr);
  ASSERT_EQ(MakeOnOffSwitchImages(list, 1, u"Off", u"On", 0, 32), 0);
  Gadget& g = list->gadgets[0];
  // The face columns 5..32 of imgPressed show the on face like imgSelNormal's
  // geometry, and imgSelPressed the off face.
  auto faceDiff = [&](const uint8_t* a, const uint8_t* b) {
    int diff = 0;
    for (int r = 6; r < 18; r++)
      for (int c = 12; c < 20; c++) diff += std::abs(a[(r * 120 + c) * 3] - b[(r * 120 + c) * 3]);
    return diff;
  };
  // Pressed-on against normal-on differ only by look; pressed-on against
  // pressed-off differ by the face: the tick is far larger.
  EXPECT_GT(faceDiff(g.imgPressed, g.imgSelPressed), faceDiff(g.imgNormal, g.imgSelPressed));
  EXPECT_NE(g.mask, nullptr);
  FreeToggleImages(list, 1);
  FreeGadgetList(list);
}

TEST_F(StateImages, CycleLabelsAreFittedForRowsAndFace) {
  GadgetList* list = NewGadgetList(3);
  AddCycle(list, 0, 0, 33, 1, 0, 2, nullptr);
  AddCycle(list, 0, 0, 229, 2, 0, 3, nullptr);
  ASSERT_EQ(MakeCycleImages(list, 1, u"Wide label here|x", 2), 0);
  ASSERT_EQ(MakeCycleImages(list, 2, u"Off|On|Automatic", 3), 0);
  // Frames are stacked: frame j starts at j x width x height pixels.
  Gadget& c = list->gadgets[1];
  auto inkColumns = [&](const uint8_t* pic, int frame, int x0, int x1) {
    int ink = 0;
    for (int r = 0; r < 24; r++)
      for (int x = x0; x < x1; x++) {
        const uint8_t* p = pic + ((size_t(frame) * 24 + r) * 229 + x) * 3;
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ink++;
      }
    return ink;
  };
  // "Automatic" is in frame 2 of the face (x = 43 on) and nothing of it in frame 0's place beyond "Off".
  EXPECT_GT(inkColumns(c.imgNormal, 2, 43, 120), inkColumns(c.imgNormal, 0, 43, 120));
  // A missing id is refused; a text with fewer labels leaves the rest empty.
  EXPECT_EQ(MakeCycleImages(list, 42, u"a", 1), -1);
  AddCycle(list, 0, 0, 229, 3, 0, 7, nullptr);
  list->gadgets[2].id = 3;
  EditorGadgets = list;
  ASSERT_EQ(MakeNumberedCycleImagesEx(nullptr, 3, nullptr, 0), 0);
  EditorGadgets = nullptr;
  FreeCycleImages(list, 1);
  FreeCycleImages(list, 2);
  FreeCycleImages(list, 3);
  FreeGadgetList(list);
}

TEST_F(StateImages, NumberedCycleSamplesSitAtColumn18OnWideCycles) {
  GadgetList* list = NewGadgetList(1);
  AddCycle(list, 0, 0, 229, 1, 0, 7, nullptr);
  // A sample picture with one opaque white column at its x = 0 in every row.
  std::vector<uint8_t> keep(SkinLineStylePicture, SkinLineStylePicture + sizeof SkinLineStylePicture);
  std::memset(SkinLineStylePicture, 0, sizeof SkinLineStylePicture);
  for (int r = 0; r < 168; r++) std::memset(SkinLineStylePicture + size_t(r) * 192 * 4, 255, 4);
  EditorGadgets = list;
  ASSERT_EQ(MakeNumberedCycleImagesEx(nullptr, 1, nullptr, 0), 0);
  const uint8_t* p = list->gadgets[0].imgNormal + ((size_t(3) * 24 + 12) * 229 + 18) * 3;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EditorGadgets = nullptr;
  std::memcpy(SkinLineStylePicture, keep.data(), keep.size());
  FreeCycleImages(list, 1);
  FreeGadgetList(list);
}

}  // namespace
