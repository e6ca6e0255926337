// The small number-row requesters (relief intensity, border line): typed
// numbers clamped, step buttons at their limits, Cancel restoring exactly
// the element they copied.
#include "requester_fixture.h"

namespace {

using NumberRows = RequesterTest;

TEST_F(NumberRows, ReliefIntensityTypedAndSteppedWithinItsRange) {
  constexpr int W = 353, H = 140;
  struct Case {
    int start;
    int action;  // 0 type, 1 minus, 2 plus
    const char16_t* text;
    int expected;
  };
  const Case cases[] = {
      {40, 0, u"250", 100}, {40, 0, u"-5", 0}, {40, 0, u"", 0},  {40, 0, u"73", 73},
      {0, 1, nullptr, 0},   {100, 2, nullptr, 100}, {7, 1, nullptr, 6}, {7, 2, nullptr, 8},
  };
  for (const Case& c : cases) {
    MapStyle.reliefIntensity = c.start;
    MapStyle.reliefDirection = 315;
    if (c.action == 0) Type(W, H, 264, 73, c.text);
    else Click(W, H, c.action == 1 ? 140 : 238, 67);
    Click(W, H, 145, 101);
    ASSERT_EQ(ReliefRequester(&MapStyle.reliefDirection, 0, kW, kH), 0);
    EXPECT_EQ(MapStyle.reliefIntensity, c.expected) << c.start << " action " << c.action;
    EXPECT_EQ(MapStyle.reliefDirection, 315);
  }
  // Cancel puts back the pair, after the wheel moved it.
  MapStyle.reliefIntensity = 20;
  MapStyleRecord entry = MapStyle;
  Click(W, H, 238, 67);
  Type(W, H, 264, 73, u"90");
  Click(W, H, 239, 101);
  ASSERT_EQ(ReliefRequester(&MapStyle.reliefDirection, 0, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  const SeenGadget* wheel = Seen(W, H, 105);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->x, 158);
  EXPECT_EQ(wheel->type, GadgetValueWheel);
  EXPECT_EQ(Seen(W, H, 108)->x, 264);
  EXPECT_EQ(Seen(W, H, 108)->y, 73);
  SavePicture(W, H, "requesters_relief");
}

TEST_F(NumberRows, BorderLineWidthStyleAndCancel) {
  constexpr int W = 353, H = 196;
  BorderLineStyle& line = MapStyle.federalBorderLine;
  struct Case {
    int start;
    int action;  // 0 type, 1 minus, 2 plus
    const char16_t* text;
    int expected;
  };
  const Case cases[] = {
      {5, 0, u"0", 1},       {5, 0, u"-3", 1},  {5, 0, u"", 1},  {5, 0, u"99", 20},
      {1, 1, nullptr, 1},    {20, 2, nullptr, 20}, {25, 2, nullptr, 25}, {25, 1, nullptr, 24},
  };
  for (const Case& c : cases) {
    line.width = c.start;
    if (c.action == 0) Type(W, H, 264, 101, c.text);
    else Click(W, H, c.action == 1 ? 140 : 238, 95);
    Click(W, H, 145, 157);
    ASSERT_EQ(LineSettingsRequester(&line, 0, kW, kH, 252), 0);
    EXPECT_EQ(line.width, c.expected) << c.start << " action " << c.action;
  }
  // The style cycle stores its choice; Cancel restores the 12 bytes only.
  line = BorderLineStyle{0xFF112233, 4, 0};
  Choose(W, H, 140, 123, 0, 3);
  Click(W, H, 145, 157);
  ASSERT_EQ(LineSettingsRequester(&line, 0, kW, kH, 252), 0);
  EXPECT_EQ(line.dashStyle, 3);
  MapStyleRecord entry = MapStyle;
  Choose(W, H, 140, 123, 3, 5);
  Click(W, H, 238, 95);
  Click(W, H, 239, 157);
  ASSERT_EQ(LineSettingsRequester(&line, 0, kW, kH, 252), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  // The colour button opens the colour requester; its Cancel leaves the colour.
  Click(W, H, 140, 67);
  WsScriptClick(ws, (kW - 360) / 2 + 248 + 20, (kH - 288) / 2 + 223 + 28 + 10);
  Click(W, H, 145, 157);
  ASSERT_EQ(LineSettingsRequester(&line, 0, kW, kH, 252), 0);
  EXPECT_EQ(line.color, 0xFF112233u);
  EXPECT_EQ(Seen(W, H, 102)->w, 192);
  EXPECT_EQ(Seen(W, H, 106)->y, 123);
  SavePicture(W, H, "requesters_border_line");
}

}  // namespace
