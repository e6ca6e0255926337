// "Traffic routes" and the line style and effect requesters it opens.
#include <cstddef>

#include "requester_fixture.h"
#include "platform/platform.h"
#include "requesters/traffic_routes_layout.h"

namespace {

constexpr int W = 399, H = 589;
using Traffic = RequesterTest;

TEST_F(Traffic, EveryChoiceStoresItsOwnFieldAndNothingElse) {
  for (const TrafficRow& row : kTrafficRows) {
    SCOPED_TRACE(row.choiceId);
    ResetMapStyleDefaults();
    auto* bytes = reinterpret_cast<uint8_t*>(&MapStyle);
    int32_t zero = 0;
    std::memcpy(bytes + row.fieldOffset, &zero, row.fieldBytes);
    MapStyleRecord before = MapStyle;
    Choose(W, H, 188, row.y, 0, 1);
    Click(W, H, 191, 549);
    ASSERT_EQ(TrafficRoutesRequester(&MapStyle, 0, kW, kH), 0);
    int32_t now = 0;
    std::memcpy(&now, bytes + row.fieldOffset, row.fieldBytes);
    EXPECT_EQ(now, 1);
    for (size_t off : ChangedOffsets(before, MapStyle))
      EXPECT_TRUE(off >= row.fieldOffset && off < row.fieldOffset + size_t(row.fieldBytes)) << off;
    const SeenGadget* b = Seen(W, H, row.buttonId);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->x, 350);
    EXPECT_EQ(b->y, row.y);
  }
  SavePicture(W, H, "requesters_traffic_routes");
}

TEST_F(Traffic, BridgeEffectsGoToEveryBridgeAndCancelTakesAllBack) {
  MapStyle.bridgeEffectsOn = 0;
  MapStyle.effects[76] = EffectSettings{0, 0, 0, 0, 0xFF000000, 5, 45, 0xFFFFFFFF, 3, 0};
  for (int s : kBridgeEffectCopies) MapStyle.effects[s] = EffectSettings{4, 1, 1, 2, 1, 2, 3, 4, 5, 6};
  // Effects off: the button is disabled; a click opens nothing.
  Click(W, H, 350, 235);
  Click(W, H, 191, 549);
  ASSERT_EQ(TrafficRoutesRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(Seen(W, H, 136)->disabled, 1);
  EXPECT_EQ(MapStyle.effects[73].shadowColor, 1u);
  // On, then the effects requester: shadow on and distance up, Ok.
  MapStyleRecord entry = MapStyle;
  Choose(W, H, 188, 235, 0, 1);
  Click(W, H, 350, 235);
  Click(360, 337, 140, 67);   // shadow switch
  Click(360, 337, 238, 123);  // distance plus
  Click(360, 337, 152, 297);  // Ok of the effects requester
  Click(W, H, 191, 549);
  ASSERT_EQ(TrafficRoutesRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(MapStyle.bridgeEffectsOn, 1);
  EXPECT_EQ(MapStyle.effects[76].flags, 2);
  EXPECT_EQ(MapStyle.effects[76].shadowDistance, 6);
  for (int s : kBridgeEffectCopies) {
    const EffectSettings& e = MapStyle.effects[s];
    EXPECT_EQ(e.flags, 2);
    EXPECT_EQ(e.textureOn, 0);
    EXPECT_EQ(e.shadowColor, 0xFF000000u);
    EXPECT_EQ(e.shadowDistance, 6);
    EXPECT_EQ(e.shadowAngle, 45);
    EXPECT_EQ(e.glowColor, 0xFFFFFFFFu);
    EXPECT_EQ(e.glowSize, 3);
    EXPECT_EQ(e.textureIndex, 0);
    EXPECT_EQ(e.deformOn, 1);  // deform stays each bridge's own
    EXPECT_EQ(e.deformLevel, 2);
  }
  // Cancel here undoes the effects and the copies too.
  MapStyle = entry;
  Choose(W, H, 188, 235, 0, 1);
  Click(W, H, 350, 235);
  Click(360, 337, 140, 67);
  Click(360, 337, 246, 297);  // Cancel of the effects requester: copies still made
  Click(W, H, 285, 549);      // Cancel here
  ASSERT_EQ(TrafficRoutesRequester(&MapStyle, 0, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
}

TEST_F(Traffic, RoadLineWidthsAreTypedInTenths) {
  constexpr int RW = 360, RH = 365;
  RoadLineStyle& s = MapStyle.trunkLine;
  struct Case {
    int x, y;
    const char16_t* text;
    int32_t RoadLineStyle::*field;
    int expected;
  };
  const Case cases[] = {
      {264, 185, u"1.25", &RoadLineStyle::lineWidth, 12},   {264, 185, u"0.05", &RoadLineStyle::lineWidth, 1},
      {264, 185, u"25", &RoadLineStyle::lineWidth, 200},    {264, 185, u"0.3", &RoadLineStyle::lineWidth, 3},
      {264, 297, u"99", &RoadLineStyle::outlineWidth, 100}, {264, 101, u"5", &RoadLineStyle::labelSpacing, 10},
      {264, 101, u"777", &RoadLineStyle::labelSpacing, 500},
  };
  for (const Case& c : cases) {
    s.outlineOn = 1;
    Type(RW, RH, c.x, c.y, c.text);
    Click(RW, RH, 152, 325);
    ASSERT_EQ(RoadLineStyleRequester(&s, 0, kW, kH, 277), 0);
    EXPECT_EQ(s.*c.field, c.expected) << ToUtf8(c.text);
  }
  // Border off at entry: its five gadgets start disabled; the switch enables them.
  s.outlineOn = 0;
  s.outlineWidth = 20;
  RoadLineStyle entry = s;
  Click(RW, RH, 140, 235);     // border on
  Click(RW, RH, 238, 291);     // border width plus now works
  Choose(RW, RH, 140, 67, s.labelMode, (s.labelMode + 1) % 3);
  Click(RW, RH, 246, 325);     // Cancel
  ASSERT_EQ(RoadLineStyleRequester(&s, 0, kW, kH, 277), 1);
  EXPECT_EQ(std::memcmp(&entry, &s, sizeof s), 0);
  for (int id : {107, 108, 109, 110, 116}) EXPECT_EQ(Seen(RW, RH, id)->disabled, 1) << id;
  Click(RW, RH, 140, 235);
  Click(RW, RH, 238, 291);
  Click(RW, RH, 152, 325);
  ASSERT_EQ(RoadLineStyleRequester(&s, 0, kW, kH, 277), 0);
  EXPECT_EQ(s.outlineOn, 1);
  EXPECT_EQ(s.outlineWidth, entry.outlineWidth + 1);
  SavePicture(RW, RH, "requesters_road_line");
}

TEST_F(Traffic, NumbersAreWrittenAndReadWithoutTheLocale) {
  std::string why;
  if (!UseGermanNumbers(&why)) GTEST_SKIP() << why;
  FrameNumberRow row{};
  row.format = FrameFormatTenths;
  FormatFrameNumber(row, 25);
  EXPECT_EQ(ToUtf8(row.text), "2.50");
  row.format = FrameFormatDegrees;
  FormatFrameNumber(row, -45);
  EXPECT_EQ(ToUtf8(row.text), "-45°");
  // A typed width with a point is read whole under a decimal-comma locale.
  constexpr int RW = 360, RH = 365;
  RoadLineStyle& s = MapStyle.trunkLine;
  s.outlineOn = 1;
  Type(RW, RH, 264, 185, u"1.75");
  Click(RW, RH, 152, 325);
  const int result = RoadLineStyleRequester(&s, 0, kW, kH, 277);
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_EQ(result, 0);
  EXPECT_EQ(s.lineWidth, 17);
}

TEST_F(Traffic, PathLineNeverTouchesTheDisplaySwitch) {
  constexpr int PW = 360, PH = 309;
  PathLineStyle& p = MapStyle.cycleLine;
  p.displayOn = 1;
  p.outlineOn = 1;
  Type(PW, PH, 271, 129, u"3.14");
  Click(PW, PH, 152, 269);
  ASSERT_EQ(LineStyleRequester(&p.dashStyle, 0, kW, kH, 296), 0);
  EXPECT_EQ(p.lineWidth, 31);
  Type(PW, PH, 271, 129, u"0");
  Click(PW, PH, 152, 269);
  ASSERT_EQ(LineStyleRequester(&p.dashStyle, 0, kW, kH, 296), 0);
  EXPECT_EQ(p.lineWidth, 1);
  // Cancel restores the six fields; the traffic routes' switch stays as it is.
  MapStyleRecord entry = MapStyle;
  Choose(PW, PH, 147, 67, p.dashStyle, p.dashStyle == 0 ? 1 : 0);
  Click(PW, PH, 147, 179);  // border off
  p.displayOn = 0;          // as if the caller had changed it meanwhile
  Click(PW, PH, 246, 269);
  ASSERT_EQ(LineStyleRequester(&p.dashStyle, 0, kW, kH, 296), 1);
  entry.cycleLine.displayOn = 0;
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  SavePicture(PW, PH, "requesters_path_line");
}

TEST_F(Traffic, TrackLineFillColourFollowsTheStyle) {
  constexpr int TW = 353, TH = 253;
  TrackLineStyle& t = MapStyle.railLine;
  t.dashStyle = 0;
  uint32_t color2 = t.color2;
  Choose(TW, TH, 140, 151, 0, 2);
  Type(TW, TH, 264, 101, u"25");
  Click(TW, TH, 145, 213);
  ASSERT_EQ(TrackLineRequester(&t, 0, kW, kH, 281), 0);
  EXPECT_EQ(Seen(TW, TH, 107)->disabled, 1);
  EXPECT_EQ(t.dashStyle, 2);
  EXPECT_EQ(t.width, 20);
  EXPECT_EQ(t.color2, color2);
  TrackLineStyle entry = t;
  Type(TW, TH, 264, 101, u"");
  Click(TW, TH, 239, 213);
  ASSERT_EQ(TrackLineRequester(&t, 0, kW, kH, 281), 1);
  EXPECT_EQ(Seen(TW, TH, 107)->disabled, 0);
  EXPECT_EQ(std::memcmp(&entry, &t, sizeof t), 0);
}

TEST_F(Traffic, EffectSettingsFlagsRangesAndSection) {
  constexpr int EW = 360, EH = 505;
  EffectSettings& e = MapStyle.effects[0];
  e = EffectSettings{1 | 2 | 4 | 0x80, 0, 0, 0, 0xFF000000, 5, 90, 0xFFFFFFFF, 4, 3};
  // Both glow bits show "On (Select color)"; choosing "On (Category color)"
  // clears both first; other bits stay.
  Choose(EW, EH, 140, 207, 1, 2);
  Type(EW, EH, 264, 157, u"400");
  Type(EW, EH, 264, 129, u"9999");
  Choose(EW, EH, 140, 431, 0, 2);  // deform intensity (disabled: deform off) - ignored
  Click(EW, EH, 140, 319);         // pattern on
  Click(EW, EH, 152, EH - 40);
  ASSERT_EQ(EffectSettingsRequester(&e, 4, kW, kH, 185), 0);
  EXPECT_EQ(e.flags, 2 | 4 | 0x80);
  EXPECT_EQ(e.shadowAngle, 359);
  EXPECT_EQ(e.shadowDistance, EffectSizeLimit());
  EXPECT_EQ(e.textureOn, 1);
  EXPECT_EQ(e.deformLevel, 0);
  EXPECT_EQ(Seen(EW, EH, 111)->disabled, 0);
  EXPECT_EQ(Seen(EW, EH, 116)->disabled, 1);  // pattern off at entry
  SavePicture(EW, EH, "requesters_effect_settings");
  // Category colour: the colour button is off, the width stays usable. Cancel
  // restores all 28 bytes, also without the pattern section.
  EffectSettings entry = e;
  Click(360, 337, 140, 67);  // shadow off: its fields take no typing
  Type(360, 337, 264, 157, u"-1");
  Click(360, 337, 238, 263);  // glow width plus
  Click(360, 337, 246, 297);
  ASSERT_EQ(EffectSettingsRequester(&e, 0, kW, kH, 185), 1);
  EXPECT_EQ(Seen(360, 337, 111)->disabled, 1);
  EXPECT_EQ(Seen(360, 337, 112)->disabled, 0);
  EXPECT_EQ(Seen(360, 337, 115), nullptr);
  EXPECT_EQ(std::memcmp(&entry, &e, sizeof e), 0);
  Type(360, 337, 264, 157, u"-1");
  Click(360, 337, 140, 67);
  Click(360, 337, 152, 297);
  ASSERT_EQ(EffectSettingsRequester(&e, 0, kW, kH, 185), 0);
  EXPECT_EQ(e.shadowAngle, 0);
  EXPECT_EQ(e.flags, 4 | 0x80);
  // With the shadow off at entry its controls start disabled.
  Click(360, 337, 152, 297);
  ASSERT_EQ(EffectSettingsRequester(&e, 0, kW, kH, 185), 0);
  for (int id : {103, 104, 105, 106, 119, 107, 108, 109, 120}) EXPECT_EQ(Seen(360, 337, id)->disabled, 1) << id;
}

}  // namespace
