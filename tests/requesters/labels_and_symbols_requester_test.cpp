// Symbols, designation settings and the label style requester they open.
#include <cstddef>

#include "platform/platform.h"
#include "requester_fixture.h"
#include "requesters/designation_layout.h"

namespace {

using LabelsAndSymbols = RequesterTest;

// Each test queues its events first, in offsets from a box's corner, and the requester called
// afterwards works through them until Ok (result 0) or Cancel (result 1). The record is then
// checked against expected values or a copy taken beforehand, and gadgets are looked up as
// recorded when a box of that size was drawn. Clicks meant for a nested requester are measured in
// that requester's own box size, so their place in the queue must match the moment it is open.
TEST_F(LabelsAndSymbols, SymbolSwitchesStoreTheirByteAndEffectsFollowUseEffects) {
  constexpr int W = 340, H = 449;
  const size_t offsets[] = {
      offsetof(MapStyleRecord, showStations),   offsetof(MapStyleRecord, showSustenance),
      offsetof(MapStyleRecord, showTourismSymbols), offsetof(MapStyleRecord, showEducation),
      offsetof(MapStyleRecord, showTransportation), offsetof(MapStyleRecord, showFinancial),
      offsetof(MapStyleRecord, showHealthcare), offsetof(MapStyleRecord, showEntertainment),
      offsetof(MapStyleRecord, showDirections), offsetof(MapStyleRecord, showOtherSymbols),
  };
  auto* bytes = reinterpret_cast<uint8_t*>(&MapStyle);
  // Rows are 28 pixels apart: i = 0 clicks at y 67, i = 9 at 67 + 252 = 319. The offsets above
  // must therefore stay in the order of the rows.
  for (int i = 0; i < 10; i++) {
    bytes[offsets[i]] = 2;  // any non-zero shows on: the first click stores 0
    // Copied after the 2 is written, so the comparison sees just what the requester changed.
    MapStyleRecord before = MapStyle;
    Click(W, H, 159, 67 + 28 * i);
    Click(W, H, 132, 409);
    ASSERT_EQ(SymbolSettingsRequester(&MapStyle, 0, kW, kH), 0);
    EXPECT_EQ(bytes[offsets[i]], 0) << i;
    auto changed = ChangedOffsets(before, MapStyle);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], offsets[i]);
  }
  // Effects on, the effects requester changes the shadow colour (Ok there),
  // Cancel here brings everything back.
  MapStyle.symbolEffectsOn = 0;
  // Flag 2 is the shadow bit. It must be set for the distance plus button to respond in the
  // effects requester.
  MapStyle.effects[84].flags = 2;
  MapStyleRecord entry = MapStyle;
  Click(W, H, 290, 375);  // disabled: nothing opens
  Click(W, H, 159, 375);  // Use effects on
  Click(W, H, 290, 375);
  Click(360, 337, 238, 123);  // distance plus
  Click(360, 337, 152, 297);
  Click(W, H, 226, 409);
  ASSERT_EQ(SymbolSettingsRequester(&MapStyle, 0, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  // The recording dates from the opening, when effects were still off; the later click on the
  // switch does not show in it.
  EXPECT_EQ(Seen(W, H, 113)->disabled, 1);
  SavePicture(W, H, "requesters_symbols");
}

TEST_F(LabelsAndSymbols, DesignationChoicesStoreTheirFields) {
  constexpr int W = 390, H = 702;
  struct Case {
    int x, y, current, choice;
    size_t offset;
    int bytes;
    int expected;
  };
  MapStyle.preferredLanguage = 0;
  MapStyle.alternativeLanguage = 0;
  MapStyle.populationFilterStep = 0;
  for (int i = 0; i < 6; i++) MapStyle.placeLabelMode[i] = MapStyle.natureLabelMode[i] = 0;
  // Array indices do not follow the rows: y 487 stores natureLabelMode[5], while y 599 further
  // down stores natureLabelMode[4].
  const Case cases[] = {
      {179, 67, 0, 3, offsetof(MapStyleRecord, preferredLanguage), 2, 3},
      {179, 95, 0, 4, offsetof(MapStyleRecord, alternativeLanguage), 2, 4},
      {179, 179, 0, 5, offsetof(MapStyleRecord, populationFilterStep), 1, 5},
      {179, 319, 0, 2, offsetof(MapStyleRecord, placeLabelMode) + 2, 1, 2},
      {179, 487, 0, 1, offsetof(MapStyleRecord, natureLabelMode) + 5, 1, 1},
      {179, 599, 0, 2, offsetof(MapStyleRecord, natureLabelMode) + 4, 1, 2},
  };
  for (const Case& c : cases) {
    MapStyleRecord before = MapStyle;
    // Choose moves 24 pixels per entry, so choice 3 from current 0 is picked 72 pixels below the
    // cycle. This relies on the zeros set above.
    Choose(W, H, c.x, c.y, c.current, c.choice);
    Click(W, H, 182, 661);
    ASSERT_EQ(DesignationSettingsRequester(&MapStyle, 0, kW, kH), 0);
    // Cleared first because only one or two bytes are copied in; the rest must stay zero for the
    // comparison.
    int32_t now = 0;
    std::memcpy(&now, reinterpret_cast<uint8_t*>(&MapStyle) + c.offset, c.bytes);
    EXPECT_EQ(now, c.expected) << c.offset;
    for (size_t off : ChangedOffsets(before, MapStyle))
      EXPECT_TRUE(off >= c.offset && off < c.offset + size_t(c.bytes)) << off;
  }
  // Switches: sorting, capitals, tourism.
  MapStyle.sortCitiesBySize = 0;
  // Starts on while the other two start off, so one opening covers switching in both directions.
  MapStyle.alwaysShowCapitals = 1;
  MapStyle.showTourismLabels = 0;
  Click(W, H, 179, 123);
  Click(W, H, 179, 207);
  Click(W, H, 179, 627);
  Click(W, H, 182, 661);
  ASSERT_EQ(DesignationSettingsRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(MapStyle.sortCitiesBySize, 1);
  EXPECT_EQ(MapStyle.alwaysShowCapitals, 0);
  EXPECT_EQ(MapStyle.showTourismLabels, 1);
  // The thirteen label style buttons: id and row.
  const struct {
    int id, y;
  } buttons[] = {{108, 263}, {109, 291}, {110, 319}, {111, 347}, {112, 375},
                 {113, 403}, {126, 459}, {131, 487}, {127, 515}, {128, 543},
                 {129, 571}, {130, 599}, {133, 627}};
  for (const auto& button : buttons) {
    const SeenGadget* b = Seen(W, H, button.id);
    ASSERT_NE(b, nullptr) << button.id;
    EXPECT_EQ(b->x, 341);
    EXPECT_EQ(b->y, button.y) << button.id;
  }
  SavePicture(W, H, "requesters_designation");
}

TEST_F(LabelsAndSymbols, LabelStyleResetFontAndCancelThroughTheDesignation) {
  constexpr int W = 390, H = 702, LW = 360, LH = 369;
  // Reset on the city row (button 109): book face, empty file; then Cancel of
  // the designation takes back the font and the typed size.
  std::memcpy(MapStyle.fonts[1].fontFile, u"x.ttf", 12);
  // Taken with the font file name already in place, so a restore has to bring that name back too.
  MapStyleRecord entry = MapStyle;
  Click(W, H, 341, 291);
  Click(LW, LH, 311, 67);
  // 5 lies below the smallest font size and is stored as 8.
  Type(LW, LH, 264, 101, u"5");
  Click(LW, LH, 152, 325);
  Click(W, H, 182, 661);
  ASSERT_EQ(DesignationSettingsRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(std::u16string(MapStyle.fonts[1].faceName), u"DejaVu Sans Book");
  EXPECT_EQ(MapStyle.fonts[1].fontFile[0], 0);
  EXPECT_EQ(MapStyle.placeLabels[1].fontSize, 8);
  SavePicture(LW, LH, "requesters_label_style");
  // Puts the file name and size back, so the second round again has something for the reset to
  // change.
  MapStyle = entry;
  Click(W, H, 341, 263);  // state row: bold
  Click(LW, LH, 311, 67);
  Click(LW, LH, 152, 325);
  Click(W, H, 276, 661);  // Cancel here
  ASSERT_EQ(DesignationSettingsRequester(&MapStyle, 0, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
}

TEST_F(LabelsAndSymbols, LabelStyleRangesFormsAndOwnCancel) {
  constexpr int LW = 360, LH = 369, SW = 360, SH = 173;
  PlaceLabelStyle& s = MapStyle.natureLabels[4];
  // Slot 10 holds the font of nature label 4, as slot 12 below holds that of the tourism label.
  FontSlot& slot = MapStyle.fonts[10];
  struct Case {
    int y;
    const char16_t* text;
    int32_t PlaceLabelStyle::*field;
    int expected;
  };
  // Upper limits for font and halo size come from functions, so these rows follow them; the offset
  // is held to -99..99.
  const Case cases[] = {
      {101, u"300", &PlaceLabelStyle::fontSize, LabelFontSizeLimit()},
      {185, u"-5", &PlaceLabelStyle::haloSize, 0},
      {185, u"50", &PlaceLabelStyle::haloSize, LabelHaloSizeLimit()},
      {297, u"-150", &PlaceLabelStyle::labelOffsetY, -99},
      {297, u"150", &PlaceLabelStyle::labelOffsetY, 99},
  };
  for (const Case& c : cases) {
    Type(LW, LH, 264, c.y, c.text);
    Click(LW, LH, 152, 325);
    ASSERT_EQ(LabelStyleRequester(&s, slot.fontFile, slot.faceName, 2, 0, kW, kH, 360), 0);
    EXPECT_EQ(s.*c.field, c.expected) << ToUtf8(c.text);
  }
  // Own Cancel: the 24 bytes and both strings come back, nothing else changes.
  MapStyleRecord entry = MapStyle;
  Click(LW, LH, 311, 67);  // reset to oblique
  // The modulo picks a neighbouring entry that differs from the current one and stays within 0..5;
  // from 5 it wraps to 0.
  Choose(LW, LH, 140, 263, s.pointSize, (s.pointSize + 1) % 6);
  Click(LW, LH, 246, 325);
  ASSERT_EQ(LabelStyleRequester(&s, slot.fontFile, slot.faceName, 2, 0, kW, kH, 360), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  // The same reset confirmed with Ok shows that the click does change the font, so the Cancel
  // check above had something to undo.
  Click(LW, LH, 311, 67);
  Click(LW, LH, 152, 325);
  ASSERT_EQ(LabelStyleRequester(&s, slot.fontFile, slot.faceName, 2, 0, kW, kH, 360), 0);
  EXPECT_EQ(std::u16string(slot.faceName), u"DejaVu Sans Oblique");
  // Short form: only font and size exist.
  Click(SW, SH, 152, SH - 44);
  ASSERT_EQ(LabelStyleRequester(&MapStyle.tourismLabel, MapStyle.fonts[12].fontFile, MapStyle.fonts[12].faceName, 0,
                                1, kW, kH, 362),
            0);
  // The short box is recorded under its own size, so gadgets of the full form drawn earlier cannot
  // be found here.
  EXPECT_NE(Seen(SW, SH, 103), nullptr);
  EXPECT_EQ(Seen(SW, SH, 102), nullptr);
  EXPECT_EQ(Seen(SW, SH, 110), nullptr);
}

}  // namespace
