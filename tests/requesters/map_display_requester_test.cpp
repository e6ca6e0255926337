// The "Map display" requester through the scripted back-end: where its
// gadgets sit, which record field each control changes, Ok and Cancel.
#include <cstddef>

#include "requester_fixture.h"

namespace {

// Drives the map display box with queued events and checks the record, the result (0 Ok, 1 Cancel,
// -1 quit) and the recorded gadgets. The size must match the real box, because it centres the
// clicks and is the key of the recording. In the 1024 x 768 window the corner is at (292, 20), so
// Cancel at (326, 689) is clicked at (623, 714), 5 pixels inside the button. Nested requesters are
// centred by their own sizes.
constexpr int W = 440, H = 727;
using MapDisplay = RequesterTest;

TEST_F(MapDisplay, GadgetsSitWhereTheLayoutPutsThemInBothModes) {
  MapStyle.mapMode = 0;
  // An event that ends the loop must be queued before the call; without one the result would be
  // -1.
  Click(W, H, 326, 689);  // Cancel
  EXPECT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 1);
  struct Place { int id, x, y, w, h, type; };
  // Controls end at x 419. A row with a settings button splits the 200 pixels into 172 + 28, which
  // puts the button at 219 + 172 = 391. Text fields are inset by 8 and 4 pixels, hence 227 and 71
  // for the row at 219 and 67.
  const Place single[] = {
      {100, 232, 689, 93, 24, GadgetImageButton}, {101, 326, 689, 93, 24, GadgetImageButton},
      {115, 227, 71, 192, 16, GadgetTextField},   {116, 227, 99, 192, 16, GadgetTextField},
      {130, 219, 151, 200, 24, GadgetCycle},      {102, 219, 179, 172, 24, GadgetCycle},
      {126, 391, 179, 28, 24, GadgetImageButton}, {103, 219, 207, 200, 24, GadgetCycle},
      {125, 219, 235, 172, 24, GadgetToggle},     {127, 391, 235, 28, 24, GadgetImageButton},
      {124, 219, 263, 200, 24, GadgetCycle},      {105, 219, 319, 172, 24, GadgetToggle},
      {113, 391, 319, 28, 24, GadgetImageButton}, {106, 219, 347, 172, 24, GadgetToggle},
      {114, 391, 347, 28, 24, GadgetImageButton}, {131, 219, 375, 200, 24, GadgetToggle},
      {117, 219, 431, 200, 24, GadgetImageButton}, {132, 219, 571, 200, 24, GadgetImageButton},
      {122, 219, 599, 200, 24, GadgetImageButton}, {123, 219, 655, 200, 24, GadgetToggle},
      {1100, 20, 8, 262, 26, GadgetLabel},        {1116, 20, 67, 189, 23, GadgetLabel},
      {1125, 20, 633, 262, 19, GadgetLabel},      {1126, 20, 655, 189, 23, GadgetLabel},
  };
  for (const Place& p : single) {
    // The assertion that follows has to stop the test on a missing id, since the pointer is read
    // right after it.
    const SeenGadget* g = Seen(W, H, p.id);
    ASSERT_NE(g, nullptr) << p.id;
    EXPECT_EQ(g->x, p.x) << p.id;
    EXPECT_EQ(g->y, p.y) << p.id;
    EXPECT_EQ(g->w, p.w) << p.id;
    EXPECT_EQ(g->h, p.h) << p.id;
    EXPECT_EQ(g->type, p.type) << p.id;
  }
  EXPECT_EQ(Seen(W, H, 128), nullptr);
  EXPECT_EQ(Seen(W, H, 1129), nullptr);
  SavePicture(W, H, "requesters_map_display_single");
  // Pieces and tiles: the level-of-detail and piece-size choices instead.
  MapStyle.mapMode = 1;
  Click(W, H, 326, 689);
  EXPECT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 1);
  for (int id : {128, 129}) {
    const SeenGadget* g = Seen(W, H, id);
    ASSERT_NE(g, nullptr) << id;
    EXPECT_EQ(g->type, GadgetCycle);
    EXPECT_EQ(g->x, 219);
  }
  EXPECT_EQ(Seen(W, H, 128)->y, 67);
  EXPECT_EQ(Seen(W, H, 129)->y, 95);
  // Each drawing clears the recording of its size first, so the width field seen in the first
  // opening cannot linger here.
  EXPECT_EQ(Seen(W, H, 115), nullptr);
  SavePicture(W, H, "requesters_map_display_pieces");
}

TEST_F(MapDisplay, EachControlChangesItsOwnFieldAndNothingElse) {
  struct Case {
    const char* name;
    int mapMode;
    int kind;  // 0 click, 1 choose (current, choice), 2 type
    int x, y, current, choice;
    const char16_t* text;
    size_t offset;
    int bytes;
    // -1 stands for "the opposite of the old value", which keeps the switch rows independent of
    // the defaults.
    int32_t expected;
  };
  // Numbers are clamped to 100..20000 in the width rows, and an empty field gives the minimum. The
  // two rows with mapMode 1 use cycles that exist only in that mode.
  const Case cases[] = {
      {"relief switch", 0, 0, 219, 235, 0, 0, nullptr, offsetof(MapStyleRecord, showRelief), 1, -1},
      {"country borders", 0, 0, 219, 319, 0, 0, nullptr, offsetof(MapStyleRecord, showCountryBorders), 1, -1},
      {"federal borders", 0, 0, 219, 347, 0, 0, nullptr, offsetof(MapStyleRecord, showFederalBorders), 1, -1},
      {"water borders", 0, 0, 219, 375, 0, 0, nullptr, offsetof(MapStyleRecord, showWaterBorders), 1, -1},
      {"max details", 0, 0, 219, 655, 0, 0, nullptr, offsetof(MapStyleRecord, maxDetails), 1, -1},
      {"projection", 0, 1, 219, 151, 0, 1, nullptr, offsetof(MapStyleRecord, projection), 4, 1},
      {"background", 0, 1, 219, 179, 0, 2, nullptr, offsetof(MapStyleRecord, backgroundMode), 1, 2},
      {"ocean", 0, 1, 219, 207, 0, 3, nullptr, offsetof(MapStyleRecord, oceanStyle), 4, 3},
      {"transparent", 0, 1, 219, 263, 0, 2, nullptr, offsetof(MapStyleRecord, transparentAreas), 1, 2},
      {"level of detail", 1, 1, 219, 67, 1, 3, nullptr, offsetof(MapStyleRecord, zoomLevel), 4, 7},
      {"piece size", 1, 1, 219, 95, 0, 2, nullptr, offsetof(MapStyleRecord, pieceSizeIndex), 4, 2},
      {"width in range", 0, 2, 227, 71, 0, 0, u"1234", offsetof(MapStyleRecord, imageWidth), 4, 1234},
      {"width too small", 0, 2, 227, 71, 0, 0, u"50", offsetof(MapStyleRecord, imageWidth), 4, 100},
      {"width too large", 0, 2, 227, 71, 0, 0, u"99999", offsetof(MapStyleRecord, imageWidth), 4, 20000},
      {"width empty", 0, 2, 227, 71, 0, 0, u"", offsetof(MapStyleRecord, imageWidth), 4, 100},
      {"height", 0, 2, 227, 99, 0, 0, u"777", offsetof(MapStyleRecord, imageHeight), 4, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the defaults, so an edit confirmed by an earlier one cannot affect
    // it.
    ResetMapStyleDefaults();
    MapStyle.mapMode = c.mapMode;
    // The choice is the level minus 4: 5 shows as choice 1, and picking choice 3 stores 7.
    MapStyle.zoomLevel = 5;  // shown as choice 1
    // The zeros here and below make the "current" value of 0 in the cases true; Choose works out
    // its vertical move from it.
    MapStyle.projection = 0;
    MapStyle.backgroundMode = 0;
    MapStyle.oceanStyle = 0;
    MapStyle.transparentAreas = 0;
    MapStyle.pieceSizeIndex = 0;
    MapStyleRecord before = MapStyle;
    auto* bytes = reinterpret_cast<uint8_t*>(&MapStyle);
    int32_t old = 0;
    // Copies only the field's own bytes into a cleared integer, so one-byte and four-byte fields
    // compare alike.
    std::memcpy(&old, bytes + c.offset, c.bytes);
    if (c.kind == 0) Click(W, H, c.x, c.y);
    else if (c.kind == 1) Choose(W, H, c.x, c.y, c.current, c.choice);
    else Type(W, H, c.x, c.y, c.text);
    Click(W, H, 232, 689);  // Ok
    ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 0);
    int32_t now = 0;
    std::memcpy(&now, bytes + c.offset, c.bytes);
    EXPECT_EQ(now, c.expected == -1 ? (old ? 0 : 1) : c.expected);
    // Accepts changes inside the field alone; whether the field got its value is checked just
    // above.
    for (size_t off : ChangedOffsets(before, MapStyle))
      EXPECT_TRUE(off >= c.offset && off < c.offset + size_t(c.bytes)) << "byte " << off << " changed";
  }
}

TEST_F(MapDisplay, CancelTakesBackWhatANestedRequesterConfirmed) {
  MapStyle.mapMode = 0;
  MapStyle.showCountryBorders = 0;
  MapStyle.countryBorderLine.width = 3;
  // The copy holds borders off and width 3, so Cancel has to undo the outer switch and the width
  // the nested Ok stored.
  MapStyleRecord entry = MapStyle;
  Click(W, H, 219, 319);  // country borders on: enables the line button
  Click(W, H, 391, 319);  // opens the border line requester
  Click(353, 196, 238, 95);  // its plus
  Click(353, 196, 145, 157);  // its Ok
  Click(W, H, 326, 689);  // Cancel here
  ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  // The same with Ok keeps both changes.
  Click(W, H, 219, 319);
  // The switch click before this one turns borders on again only because Cancel had set them back
  // to off. The nested plus then takes the width from 3 to 4.
  Click(W, H, 391, 319);
  Click(353, 196, 238, 95);
  Click(353, 196, 145, 157);
  Click(W, H, 232, 689);
  ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(MapStyle.showCountryBorders, 1);
  EXPECT_EQ(MapStyle.countryBorderLine.width, 4);
}

TEST_F(MapDisplay, ButtonsFollowTheirSwitchAndTheBackground) {
  MapStyle.mapMode = 0;
  MapStyle.showRelief = 0;
  MapStyle.backgroundMode = 0;
  MapStyle.showCountryBorders = 1;
  MapStyle.showFederalBorders = 0;
  MapStyle.reliefIntensity = 40;
  // The relief button is disabled: a click on it opens nothing.
  Click(W, H, 391, 235);
  // No click for the relief requester's own Ok is queued, so result 1 shows that the disabled
  // button opened nothing.
  Click(W, H, 326, 689);
  ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 1);
  EXPECT_EQ(Seen(W, H, 127)->disabled, 1);
  EXPECT_EQ(Seen(W, H, 126)->disabled, 1);
  // Country borders were on at entry and federal borders off, so only the first of the two line
  // buttons is enabled.
  EXPECT_EQ(Seen(W, H, 113)->disabled, 0);
  EXPECT_EQ(Seen(W, H, 114)->disabled, 1);
  // Relief on: the button opens the relief requester (plus, Ok there).
  Click(W, H, 219, 235);
  Click(W, H, 391, 235);
  // The relief box is 353 x 140; its plus raises the intensity from 40 to 41.
  Click(353, 140, 238, 67);
  Click(353, 140, 145, 101);
  Click(W, H, 232, 689);
  ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(MapStyle.showRelief, 1);
  EXPECT_EQ(MapStyle.reliefIntensity, 41);
  // "Coloured heights" enables the colour scheme button at once.
  Choose(W, H, 219, 179, 0, 1);
  Click(W, H, 232, 689);
  ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 0);
  EXPECT_EQ(MapStyle.backgroundMode, 1);
  EXPECT_EQ(Seen(W, H, 126)->disabled, 1);  // as drawn at the opening
  Click(W, H, 326, 689);
  // Opened again just to be drawn with the stored background mode 1; the result does not matter.
  MapDisplayRequester(&MapStyle, 0, kW, kH);
  EXPECT_EQ(Seen(W, H, 126)->disabled, 0);
}

TEST_F(MapDisplay, EachSettingsButtonOpensItsRequester) {
  struct Case {
    int x, y;     // button in the map display box
    int w, h;     // box of the requester it opens
    int okX, okY;
  };
  const Case cases[] = {
      {391, 179, 353, 392, 145, 353},  // colour scheme
      {391, 235, 353, 140, 145, 101},  // relief
      {391, 319, 353, 196, 145, 157},  // country border line
      {391, 347, 353, 196, 145, 157},  // federal border line
      {219, 431, 399, 589, 191, 549},  // traffic routes
      {219, 459, 390, 702, 182, 661},  // designation
      {219, 487, 340, 449, 132, 409},  // symbols
      {219, 515, 440, 650, 232, 605},  // nature
      {219, 543, 440, 481, 232, 437},  // green areas
      {219, 571, 440, 373, 232, 325},  // sports fields
      {219, 599, 440, 617, 232, 577},  // building land
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Set for every case because the first four buttons are disabled unless the background mode is
    // 1 and their switches are on.
    MapStyle.mapMode = 0;
    MapStyle.backgroundMode = 1;
    MapStyle.showRelief = MapStyle.showCountryBorders = MapStyle.showFederalBorders = 1;
    // Both border buttons open a 353 x 196 box. Without clearing, the federal case would pass on
    // the recording left by the country case.
    SeenGadgets.clear();
    Click(W, H, c.x, c.y);
    Click(c.w, c.h, c.okX, c.okY);
    Click(W, H, 326, 689);
    ASSERT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), 1);
    // The lookup creates an empty entry if no box of that size was drawn, so a requester that
    // failed to open fails the check here.
    EXPECT_FALSE(SeenGadgets[c.w * 10000 + c.h].empty());
  }
}

TEST_F(MapDisplay, QuittingEndsWithMinusOneAndKeepsEdits) {
  MapStyle.maxDetails = 0;
  Click(W, H, 219, 655);
  // No further event: the loop ends as when the program quits.
  EXPECT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), -1);
  // Unlike Cancel, quitting does not restore the entry copy.
  EXPECT_EQ(MapStyle.maxDetails, 1);
  QuitRequested = 1;
  EXPECT_EQ(MapDisplayRequester(&MapStyle, 0, kW, kH), -1);
  // The flag is global and the fixture does not reset it, so leaving it set would end the
  // requesters of later tests.
  QuitRequested = 0;
}

}  // namespace
