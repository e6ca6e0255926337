// Drawing primitives and gadget drawing: exact blends, pixel formats,
// clipping, and a requester with every gadget type saved for a look.
#include <algorithm>
#include <cstring>
#include <functional>

#include "toolkit_fixture.h"

namespace {

using Drawing = ScriptedWindowTest;

// Draws one pixel at (5, 5) per format and reads it back as 0xRRGGBB. The same source bytes 10,
// 20, 30 give 0x0A141E as Rgb24 and 0x1E140A as Bgr24, so swapped channels cannot go unnoticed.
TEST_F(Drawing, BlitFormatsWriteTheBackBufferInBgrOrder) {
  struct Case { int format; std::vector<uint8_t> src; uint32_t expect; bool withMask; };
  const Case cases[] = {
      {BlitRgb24, {10, 20, 30}, 0x0A141E, false},
      {BlitBgr24, {10, 20, 30}, 0x1E140A, false},
      {BlitXrgb32, {1, 2, 3, 4}, 0x020304, false},
      {BlitBgrx32, {1, 2, 3, 4}, 0x030201, false},
      {BlitGrey8, {77}, 0x4D4D4D, false},
      {BlitRgba32Alpha, {200, 100, 50, 255}, 0xC86432, false},
  };
  for (const Case& c : cases) {
    // The table is const while BlitImage takes a writable source, since some formats convert the
    // picture in place, so it gets a copy.
    std::vector<uint8_t> src = c.src;
    BlitImage(MainWindow, src.data(), 5, 5, 1, 1, c.format, nullptr);
    EXPECT_EQ(Pixel(5, 5), c.expect) << "format " << c.format;
  }
  // Xrgb32 keeps the spare byte in the fourth place.
  std::vector<uint8_t> x = {1, 2, 3, 4};
  BlitImage(MainWindow, x.data(), 6, 6, 1, 1, BlitXrgb32, nullptr);
  // Four bytes per pixel: row 6, column 6 starts at (6 * kW + 6) * 4, and + 3 is the spare byte.
  // Pixel() does not show it, hence the direct look at the buffer.
  EXPECT_EQ(MainWindow->backBuffer[(6 * kW + 6) * 4 + 3], 1);
}

TEST_F(Drawing, TintMaskAndYcbcrAndMaskedFormats) {
  FillRectangle(MainWindow, 0, 0, 4, 1, 9, 9, 9);
  // The tint is stored blue first: 30, 20, 10 reads back as 0x0A141E, that is red 10, green 20,
  // blue 30.
  MainWindow->tintColor[0] = 30; MainWindow->tintColor[1] = 20; MainWindow->tintColor[2] = 10;
  // The two ends of the coverage range: 0 must leave the 9, 9, 9 background as it is, 255 must
  // replace it with the plain tint.
  uint8_t cover[2] = {0, 255};
  BlitImage(MainWindow, cover, 0, 0, 2, 1, BlitTintMask, nullptr);
  EXPECT_EQ(Pixel(0, 0), 0x090909u);
  EXPECT_EQ(Pixel(1, 0), 0x0A141Eu);
  uint8_t ycc[4] = {128, 128, 128, 0};
  BlitImage(MainWindow, ycc, 2, 0, 1, 1, BlitYcbcrToBgr | BlitBgrx32, nullptr);
  EXPECT_EQ(Pixel(2, 0), 0x808080u);
  EXPECT_EQ(ycc[0], 128);  // converted in place
  // Bgr24 with a mask draws nothing (but still asks for a repaint).
  uint8_t bgr[3] = {1, 2, 3}, m = 255;
  // Start the left edge far to the right, so that the blit has to pull it in to its own x of 3.
  // With a smaller starting value the check below would say nothing.
  MainWindow->dirtyRect[0] = 16384;
  BlitImage(MainWindow, bgr, 3, 0, 1, 1, BlitBgr24, &m);
  EXPECT_EQ(Pixel(3, 0), 0x090909u);
  EXPECT_EQ(MainWindow->dirtyRect[0], 3);
}

TEST_F(Drawing, WritesOutsideTheBufferAreClipped) {
  std::vector<uint8_t> big(size_t(100) * 100 * 3, 200);
  BlitImage(MainWindow, big.data(), kW - 10, kH - 10, 100, 100, BlitRgb24, nullptr);
  // Only source columns and rows 50 to 99 land in the window here, on pixels 0 to 49. The blit
  // before it keeps just the first 10 x 10 pixels.
  BlitImage(MainWindow, big.data(), -50, -50, 100, 100, BlitRgb24, nullptr);
  EXPECT_EQ(Pixel(kW - 1, kH - 1), 0xC8C8C8u);
  EXPECT_EQ(Pixel(0, 0), 0xC8C8C8u);
  // Eight rows starting at -5 cover -5 to 2. Row 2 is therefore the last one painted and row 3 has
  // to keep its old colour.
  FillRectangle(MainWindow, -5, -5, 10000, 8, 1, 2, 3);
  EXPECT_EQ(Pixel(0, 0), 0x010203u);
  EXPECT_EQ(Pixel(kW - 1, 2), 0x010203u);
  EXPECT_NE(Pixel(kW - 1, 3), 0x010203u);
  // Frames, text and pictures that run over the edges must stay inside.
  DrawSkinnedFrame(MainWindow, kW - 5, kH - 5, 40, 40, 8, 0, 0, 0, 3, SkinTextFieldFramePieces);
  DrawFontText(MainWindow, u"Edge text", &GuiFont, kW - 10, kH - 5);
  DrawFontText(MainWindow, u"Edge text", &GuiFont, -10, -8);
  // The 10 x 4 picture needs 120 bytes; the 16 zero bytes behind it are a guard. The mask below
  // has the same guard after its 8 x 3 = 24 bytes. White or covered pixels written past the end
  // would turn a guard byte non-zero.
  uint8_t pic[10 * 4 * 3 + 16] = {0};
  DrawTextIntoImage(pic, 10, 4, u"WWWW", &GuiFont, 2, -3);
  uint8_t mask[8 * 3 + 16] = {0};
  DrawTextIntoMask(mask, 8, 3, u"gjpq", &GuiFont, 5, -2);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(pic[120 + i], 0);
    EXPECT_EQ(mask[24 + i], 0);
  }
}

TEST_F(Drawing, HoverDisabledAndSelectedLooksBlendExactly) {
  GadgetList* list = NewGadgetList(4);
  // Flat grey pictures of 0, 100 and 200 make the blend readable from a single pixel. They belong
  // to the test and must outlive the DrawGadget calls that read them.
  std::vector<uint8_t> normal(4 * 3, 0), hover(4 * 3, 100), pressed(4 * 3, 200), black(4 * 3, 0), white(4 * 3, 255);
  AddImageButton(list, 10, 10, 2, 2, 1, normal.data(), hover.data(), pressed.data(), nullptr);
  SetGadgetState(list, 1, GadgetShown);
  struct Case { int level; uint32_t expect; };
  // Levels 0 to 100 fade from normal to hover, 100 to 200 from hover to pressed. Level 50 gives
  // half of 100, or 0x32; level 150 lies halfway between 100 and 200, or 0x96.
  for (Case c : {Case{50, 0x323232}, Case{150, 0x969696}, Case{200, 0xC8C8C8}, Case{0, 0}}) {
    list->gadgets[0].hoverLevel = c.level;
    DrawGadget(MainWindow, list, 0);
    EXPECT_EQ(Pixel(10, 10), c.expect) << c.level;
  }
  // Disabled: 0.3 c + 49 of the lower picture.
  list->gadgets[0].hoverLevel = 0;
  list->gadgets[0].flags |= GadgetFlagDisabled;
  DrawGadget(MainWindow, list, 0);
  EXPECT_EQ(Pixel(10, 10), 0x313131u);
  // White makes the scaling factor visible where black shows only the offset: 0.3 x 255 + 49 =
  // 125.5, cut to 125 = 0x7D.
  list->gadgets[0].imgNormal = white.data();
  DrawGadget(MainWindow, list, 0);
  EXPECT_EQ(Pixel(10, 10), 0x7D7D7Du);
  FreeGadgetList(list);
}

TEST_F(Drawing, ValueWheelFrameFollowsTheValue) {
  // A strip whose frame f is filled with grey f, mask opaque.
  std::vector<uint8_t> strip(size_t(80) * 192 * 3), mask(size_t(80) * 192, 255);
  // Eight frames of 80 x 24 lie below one another, and frame f holds grey f * 10, so the drawn
  // frame can be told from the pixel value.
  for (int f = 0; f < 8; f++) std::memset(&strip[size_t(f) * 80 * 24 * 3], f * 10, size_t(80) * 24 * 3);
  GadgetList* list = NewGadgetList(2);
  AddValueWheel(list, 100, 100, 5, -50, 50, 0, nullptr);
  Gadget& g = list->gadgets[0];
  // One strip serves as normal, hover and pressed picture, which keeps the hover blend out of the
  // result.
  g.imgNormal = g.imgHover = g.imgPressed = strip.data();
  g.mask = mask.data();
  g.state = GadgetShown;
  struct Case { int value, frame; };
  // The expected frame is 7 minus the remainder of |value| divided by 8. Value 3 gives 7 - 3 = 4;
  // value -9 has remainder 1 and gives 6; value 8 wraps round to 7. The sign makes no difference.
  for (Case c : {Case{0, 7}, Case{1, 6}, Case{-1, 6}, Case{8, 7}, Case{-9, 6}, Case{3, 4}}) {
    g.value() = c.value;
    DrawGadget(MainWindow, list, 0);
    EXPECT_EQ(Pixel(120, 110) & 255, uint32_t(c.frame * 10)) << "value " << c.value;
  }
  FreeGadgetList(list);
}

TEST_F(Drawing, CycleCellAndScrollerKnobGeometry) {
  // Five stacked choices of 100 x 24; choice 3 comes from rows 72..95.
  std::vector<uint8_t> pic(size_t(100) * 24 * 5 * 3);
  // A row is 100 x 3 = 300 bytes, and row r is filled with grey r, so a pixel names the source row
  // it came from.
  for (int r = 0; r < 120; r++) std::memset(&pic[size_t(r) * 300], r, 300);
  GadgetList* list = NewGadgetList(4);
  AddCycle(list, 20, 20, 100, 7, 3, 5, nullptr);
  Gadget& c = list->gadgets[0];
  c.imgNormal = c.imgHover = pic.data();
  c.state = GadgetShown;
  DrawGadget(MainWindow, list, 0);
  // The button's top row at y 20 shows source row 3 x 24 = 72, and its bottom row at y 43 shows 72
  // + 23 = 95.
  EXPECT_EQ(Pixel(50, 20) & 255, 72u);
  EXPECT_EQ(Pixel(50, 43) & 255, 95u);
  // Horizontal scroller 200 x 10, total 100, visible 10, top 45.
  std::vector<uint8_t> cap(12 * 10 * 3, 250), mid(10 * 3, 250), alpha(12 * 10, 255);
  uint8_t* pieces[6] = {cap.data(), mid.data(), cap.data(), alpha.data(), alpha.data(), alpha.data()};
  AddScroller(list, 300, 300, 200, 10, 8, 45, 100, 10, 3, pieces, nullptr);
  Gadget& s = list->gadgets[1];
  // 200 x 10 / 100 would be 20, which is raised to the minimum of 25. The knob then travels 200 -
  // 25 = 175 pixels over 100 - 10 = 90 positions, so top 45 puts it at 45 x 175 / 90 = 87.5, cut
  // to 87.
  EXPECT_EQ(ScrollerKnobLength(s), 25);
  EXPECT_EQ(s.knobPos(), 87);
  s.state = GadgetShown;
  DrawGadget(MainWindow, list, 1);
  // A knob of 25 pixels at 87 covers columns 87 to 111. The two checks after these look one pixel
  // outside either end.
  EXPECT_EQ(Pixel(300 + 87, 305), 0xFAFAFAu);
  EXPECT_EQ(Pixel(300 + 111, 305), 0xFAFAFAu);
  EXPECT_NE(Pixel(300 + 86, 305), 0xFAFAFAu);
  EXPECT_NE(Pixel(300 + 112, 305), 0xFAFAFAu);
  FreeGadgetList(list);
}

TEST_F(Drawing, GradientProgressSeparatorAndGradientBar) {
  GradientCorners[0] = 0x102030; GradientCorners[1] = 0x405060;
  GradientCorners[2] = 0x708090; GradientCorners[3] = 0xA0B0C0;
  PaintWindowGradient();
  EXPECT_EQ(Pixel(0, 0), 0x102030u);
  LoadTestSkin();
  uint8_t column[10 * 3];
  // The fill is one column of ten pixels. Its row 2 holds bytes 6, 7, 8, which is what y 12 shows
  // for a bar that starts at y 10.
  for (int i = 0; i < 30; i++) column[i] = uint8_t(i);
  ProgressFillRecord fill{nullptr, nullptr, column};
  ProgressBarStyle style{1, &fill, 8, 9, 8, 7, 1, {}};
  for (float percent : {0.0f, 100.0f, 50.0f, 250.0f, -5.0f}) {
    DrawProgressBar(10, 10, 20, 10, &style, percent);
    // Of 20 columns, 50 percent fills 10. Values above 100 count as full and negative ones as
    // empty, so the bar never leaves its frame.
    int done = percent <= 0 ? 0 : percent >= 100 ? 20 : 10;
    for (int c = 0; c < 20; c++)
      EXPECT_EQ(Pixel(10 + c, 12), c < done ? 0x060708u : 0x090807u) << percent << " col " << c;
  }
  DrawSeparatorLine(MainWindow, 50, 50, 3);
  EXPECT_EQ(Pixel(52, 50), 0u);
  EXPECT_EQ(Pixel(52, 51), 0x575757u);
  // Length 3 from x 50 ends at column 52, so 53 is read before the zero-length call and must be
  // the same after it.
  uint32_t beside = Pixel(53, 50);
  DrawSeparatorLine(MainWindow, 53, 50, 0);
  EXPECT_EQ(Pixel(53, 50), beside);
  struct Bar { int h; std::vector<int> rows; };
  for (const Bar& b : {Bar{3, {118, 62, 31}}, Bar{42, {118, 77, 75}}}) {
    DrawGradientBar(100, 100, 5, b.h);
    for (size_t r = 0; r < b.rows.size(); r++) EXPECT_EQ(int(Pixel(102, 100 + int(r)) & 255), b.rows[r]) << b.h;
  }
  // The bar of height 42 was drawn last, so these rows belong to it: 21 opens the lower half and
  // 41 is the last one.
  EXPECT_EQ(int(Pixel(102, 100 + 21) & 255), 31);
  EXPECT_EQ(int(Pixel(102, 100 + 41) & 255), 24);
}

TEST_F(Drawing, SkinnedBoxWithAlphaZeroKeepsTheBackground) {
  // Read the pixel before drawing: the background is a gradient, so there is no fixed value to
  // expect.
  uint32_t bg = Pixel(300, 300);
  DrawSkinnedBox(MainWindow, 250, 250, 120, 120, 24, 255, 0, 0, 0, FrameToBackBuffer, SkinGroupFramePieces);
  EXPECT_EQ(Pixel(300, 300), bg);
}

// A requester with every drawn gadget type, for a look.
void DrawGallery(Drawing& t, const std::string& name, const std::function<std::string(const std::string&)>& save,
                 const std::function<uint32_t(int, int)>& Pixel) {
  GadgetList* list = NewGadgetList(40);
  DrawRequesterFrame(40, 40, 700, 500);
  DrawRequesterPanel(50, 81, 680, 400);
  AddLabel(list, 60, 48, 300, 26, GadgetFlagAlignLeft, 1);
  AddImageButton(list, 70, 100, 93, 24, 2, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 2, u"Ok");
  AddImageButton(list, 170, 100, 93, 24, 3, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 3, u"Cancel");
  AddImageButton(list, 270, 100, 93, 24, 4, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 4, u"Colour");
  FillColorSwatch(list, 4, 0x80FF4000, 1);
  // The unit counts given to AddTextField, 32 and 16, are the sizes of these arrays; change them
  // together.
  char16_t text1[32] = u"Liechtenstein", text2[16] = u"1234";
  AddTextField(list, 80, 150, 200, GadgetFlagAlignLeft, 5, text1, 32, Rgb3(SkinTrackFillPixel));
  AddTextField(list, 320, 150, 60, GadgetFlagAlignRight | GadgetFlagIntegerInput, 6, text2, 16,
               Rgb3(SkinTrackFillPixel));
  // Toggles 7 and 8 differ only in position and in being selected or not. The pixel comparison
  // near the end relies on that and on their 28 x 24 size.
  AddToggleButton(list, 70, 190, 28, 24, 7, 1, CheckBoxPictureSlots());
  MakeCheckboxImages(list, 7);
  AddToggleButton(list, 110, 190, 28, 24, 8, 0, CheckBoxPictureSlots());
  AddToggleButton(list, 160, 190, 120, 24, 9, 0, nullptr);
  MakeOnOffSwitchImages(list, 9, u"Off", u"On", 0, 32);
  AddToggleButton(list, 300, 190, 90, 24, 10, 1, nullptr);
  MakeTextToggleImages(list, 10, u"Toggle");
  AddCycle(list, 70, 240, 200, 11, 1, 3, nullptr);
  // The three names between the bars must match the count of 3 given to AddCycle. Choices count
  // from 0, so 1 shows "On".
  MakeCycleImages(list, 11, u"Off|On|Automatic", 3);
  AddCycle(list, 300, 240, 192, 12, 2, 7, nullptr);
  MakeNumberedCycleImages(list, 12);
  AddValueWheel(list, 70, 290, 13, 0, 100, 3, nullptr);
  AddDragKnob(list, 170, 290, 14, nullptr);
  AddScroller(list, 70, 350, 300, 10, 15, 20, 100, 20, 0, SkinHKnobPieces, nullptr);
  AddScroller(list, 420, 290, 10, 150, 16, 10, 40, 10, 1, SkinVKnobPieces, nullptr);
  AddRadioButton(list, 70, 390, 36, 33, 17, 0, 0, 2, nullptr);
  MakeIconButtonImages(list, 17, SkinLargeIcons[0][0], SkinLargeIcons[0][1], SkinLargeIcons[0][2], RowFirst);
  AddRadioButton(list, 106, 390, 36, 33, 18, 0, 1, 2, nullptr);
  MakeIconButtonImages(list, 18, SkinLargeIcons[8][0], SkinLargeIcons[8][1], SkinLargeIcons[8][2], RowLast);
  AddImageButton(list, 160, 390, 28, 32, 19, nullptr, nullptr, nullptr, nullptr);
  MakeIconButtonImages(list, 19, SkinSmallIcons[3][0], SkinSmallIcons[3][1], SkinSmallIcons[3][2], RowSingle);
  AddImageButton(list, 210, 390, 93, 24, 20, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 20, u"Disabled");
  // count - 1 means the gadget added last, so this line has to stay directly behind its button.
  // The same goes for the hover level below.
  list->gadgets[list->count - 1].flags |= GadgetFlagDisabled;
  AddImageButton(list, 320, 390, 93, 24, 21, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(list, 21, u"Hovered");
  list->gadgets[list->count - 1].hoverLevel = 100;
  AddImageButton(list, 500, 100, 28, 18, 22, SkinScrollArrowPieces[0][0], SkinScrollArrowPieces[0][1],
                 SkinScrollArrowPieces[0][2], nullptr);
  AddImageButton(list, 540, 100, 18, 24, 23, SkinStepArrowPieces[1][0], SkinStepArrowPieces[1][1],
                 SkinStepArrowPieces[1][2], nullptr);
  for (int i = 0; i < list->count; i++) list->gadgets[i].state = GadgetShown;
  DrawGadgetText(MainWindow, list, 1, u"Every gadget", &GuiFontLarge);
  DrawAllGadgets(list);
  DrawGroupFrame(480, 150, 240, 120, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
  SetFontColor(&GuiFontGrey, 0xAAA7A8);
  DrawWrappedText(u"A wrapped text in the grey interface font that runs over several lines.", &GuiFontGrey, 490,
                  180, 220, 80, 0);
  BlitImage(MainWindow, SkinHueRing, 520, 300, 141, 141, BlitRgb24, nullptr);
  std::string path = save(name);
  std::printf("saved %s\n", path.c_str());
  // What a wrong drawing would break: the half-transparent orange swatch in
  // the colour button's left 37 pixels, a checked box that differs from an
  // unchecked one, the hue ring's saturated colours.
  const uint32_t swatch = Pixel(270 + 18, 100 + 12);
  EXPECT_GT(int(swatch >> 16 & 255), int(swatch & 255) + 60) << std::hex << swatch;
  int differing = 0;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 28; x++) differing += Pixel(70 + x, 190 + y) != Pixel(110 + x, 190 + y);
  EXPECT_GT(differing, 20);
  int saturated = 0;
  // The ring picture is 141 pixels wide and high, so row 70 is its middle and crosses the ring on
  // both sides. Greys have a spread of 0 between their channels and do not count.
  for (int x = 520; x < 661; x++) {
    const uint32_t p = Pixel(x, 300 + 70);
    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    saturated += std::max({r, g, b}) - std::min({r, g, b}) > 120;
  }
  EXPECT_GT(saturated, 10);
  // Pictures are released by gadget id, so this has to happen while the list still exists. The
  // call follows the Make function used, not the gadget type: radio buttons 17 and 18 carry icon
  // button images.
  for (int id : {2, 3, 4, 20, 21}) FreeButtonImages(list, id);
  FreeToggleImages(list, 9);
  FreeToggleImages(list, 10);
  FreeCycleImages(list, 11);
  FreeCycleImages(list, 12);
  FreeButtonImages(list, 17);
  FreeButtonImages(list, 18);
  FreeButtonImages(list, 19);
  FreeGadgetList(list);
}

TEST_F(Drawing, RequesterWithEveryGadgetType) {
  DrawGallery(*this, "toolkit_every_gadget", [&](const std::string& n) { return Save(n); },
              [&](int x, int y) { return Pixel(x, y); });
}

TEST_F(Drawing, RequesterWithEveryGadgetTypeInTheBlueTheme) {
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath(true)), 0);
  // The gradient has to be painted again after the new sheet is loaded and copied to the back
  // buffer, or the gallery would be drawn over the previous theme's background.
  FillGradientImage(background.data(), kW, kH);
  std::memcpy(MainWindow->backBuffer, background.data(), background.size());
  SetFontColor(&GuiFontLarge, 0xFFFFFF);
  DrawGallery(*this, "toolkit_every_gadget_blue", [&](const std::string& n) { return Save(n); },
              [&](int x, int y) { return Pixel(x, y); });
  // Skin and font colour are global, so the standard sheet and the orange title colour are put
  // back for tests that run later in the same process.
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath(false)), 0);
  SetFontColor(&GuiFontLarge, 255u << 16 | 158u << 8 | 35u);
}
}  // namespace
