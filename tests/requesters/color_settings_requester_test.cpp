// The colour settings family, the colour scheme and the sports fields.
#include "requester_fixture.h"
#include "requesters/color_rows_data.h"

namespace {

using ColorSettings = RequesterTest;

int (*const kMembers[3])(MapStyleRecord*, int, int) = {LandUseColorRequester, GreenAreaColorRequester,
                                                        NatureColorRequester};
const ColorRequesterKind* const kKinds[3] = {&kLandUseKind, &kGreenAreaKind, &kNatureKind};

TEST_F(ColorSettings, EveryCheckBoxWritesItsSwitchAndGovernsItsRow) {
  for (int m = 0; m < 3; m++) {
    const ColorRequesterKind& k = *kKinds[m];
    const int H = k.height;
    for (int i = 0; i < k.rowCount; i++) {
      SCOPED_TRACE(testing::Message() << "member " << m << " row " << i);
      const ColorRow& row = k.rows[i];
      auto* bytes = reinterpret_cast<uint8_t*>(&MapStyle);
      bytes[row.switchOffset] = 1;
      MapStyleRecord before = MapStyle;
      Click(440, H, 191, 67 + 28 * i);         // off
      Click(440, H, 219, 67 + 28 * i);         // colour button now disabled: nothing opens
      Click(440, H, 232, k.barTop + 4);        // Ok
      ASSERT_EQ(kMembers[m](&MapStyle, kW, kH), 0);
      auto changed = ChangedOffsets(before, MapStyle);
      ASSERT_EQ(changed.size(), 1u);
      EXPECT_EQ(changed[0], row.switchOffset);
      EXPECT_EQ(bytes[row.switchOffset], 0);
      // Opens again with the row washed out; setting the box writes 1.
      Click(440, H, 191, 67 + 28 * i);
      Click(440, H, 232, k.barTop + 4);
      ASSERT_EQ(kMembers[m](&MapStyle, kW, kH), 0);
      EXPECT_EQ(Seen(440, H, row.colorId)->disabled, 1);
      EXPECT_EQ(Seen(440, H, row.effectsId)->disabled, 1);
      EXPECT_EQ(Seen(440, H, row.effectsId)->x, 392);
      EXPECT_EQ(bytes[row.switchOffset], 1);
    }
  }
  SavePicture(440, kNatureKind.height, "requesters_nature_colors");
}

TEST_F(ColorSettings, NatureEffectsAreCopiedEvenAfterCancelAndCancelHereRestoresAll) {
  const int H = kNatureKind.height;
  // Green fields, row 5: entry 13 copied to 43, 44, 91, 9, 12.
  for (int e : {13, 43, 44, 91, 9, 12}) MapStyle.effects[e] = EffectSettings{};
  MapStyle.effects[13].shadowColor = 0xFF123456;
  MapStyle.effects[44].glowSize = 9;
  MapStyle.layerSwitches[3] = 1;
  Click(440, H, 392, 67 + 28 * 5);
  Click(360, 505, 246, 505 - 40);  // Cancel of the effects requester
  Click(440, H, 232, kNatureKind.barTop + 4);
  ASSERT_EQ(NatureColorRequester(&MapStyle, kW, kH), 0);
  for (int e : {43, 44, 91, 9, 12})
    EXPECT_EQ(std::memcmp(&MapStyle.effects[e], &MapStyle.effects[13], sizeof(EffectSettings)), 0) << e;
  // The water row touches entry 39 only; Cancel in the member undoes it all.
  MapStyleRecord entry = MapStyle;
  Click(440, H, 392, 67 + 28 * 1);
  Click(360, 505, 140, 67);        // shadow toggled
  Click(360, 505, 152, 505 - 40);  // Ok there
  Click(440, H, 326, kNatureKind.barTop + 4);
  ASSERT_EQ(NatureColorRequester(&MapStyle, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  Click(440, H, 392, 67 + 28 * 1);
  Click(360, 505, 140, 67);
  Click(360, 505, 152, 505 - 40);
  Click(440, H, 232, kNatureKind.barTop + 4);
  ASSERT_EQ(NatureColorRequester(&MapStyle, kW, kH), 0);
  auto changed = ChangedOffsets(entry, MapStyle);
  ASSERT_FALSE(changed.empty());
  size_t first = offsetof(MapStyleRecord, effects) + 39 * sizeof(EffectSettings);
  for (size_t off : changed) EXPECT_TRUE(off >= first && off < first + sizeof(EffectSettings)) << off;
}

TEST_F(ColorSettings, ColorSchemeEditsColoursOfTenStopsOnly) {
  constexpr int W = 353, H = 392;
  // Stop 9 through the colour requester (green up, Ok); heights stay.
  ReliefColorStop* stops = MapStyle.reliefColorStops;
  stops[3].heightMetres = 123;  // other heights than the defaults
  MapStyleRecord before = MapStyle;
  Click(W, H, 140, 67 + 28 * 9);
  int L = (kW - 360) / 2, T = (kH - 288) / 2;
  WsScriptClick(ws, L + 182, T + 47 + 5);  // red down (the colour is white)
  WsScriptClick(ws, L + 154 + 20, T + 223 + 28 + 10);  // Ok of the colour requester
  Click(W, H, 145, 353);
  ASSERT_EQ(ColorSchemeRequester(stops, kW, kH), 0);
  auto changed = ChangedOffsets(before, MapStyle);
  ASSERT_FALSE(changed.empty());
  size_t colour9 = offsetof(MapStyleRecord, reliefColorStops) + 9 * 8 + 4;
  for (size_t off : changed) EXPECT_TRUE(off >= colour9 && off < colour9 + 4) << off;
  // Cancel restores all 16 stops.
  MapStyleRecord entry = MapStyle;
  Click(W, H, 140, 67);
  WsScriptClick(ws, L + 280, T + 47 + 5);
  WsScriptClick(ws, L + 154 + 20, T + 223 + 28 + 10);
  Click(W, H, 239, 353);
  ASSERT_EQ(ColorSchemeRequester(stops, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  EXPECT_EQ(Seen(W, H, 111)->y, 67 + 28 * 9);
  SavePicture(W, H, "requesters_color_scheme");
}

TEST_F(ColorSettings, SportsFieldsSwitchEnablesTheEffectsButtonWhileOpen) {
  constexpr int W = 440, H = 373;
  // Off at the start: turned on, the effects button opens its requester.
  MapStyle.layerSwitches[18] = 0;
  Click(W, H, 18, 42);
  Click(W, H, 18, 291);
  Click(360, 505, 152, 505 - 40);  // the effects requester's Cancel
  Click(W, H, 326, 325);
  ASSERT_EQ(SportsFieldColorRequester(&MapStyle, kW, kH), 1);
  EXPECT_EQ(SeenGadgets.count(360 * 10000 + 505), 1u) << "the effects requester did not open";
  // On at the start: turned off, the button does nothing.
  SeenGadgets.clear();
  MapStyle.layerSwitches[18] = 1;
  Click(W, H, 18, 42);
  Click(W, H, 18, 291);
  Click(W, H, 326, 325);
  ASSERT_EQ(SportsFieldColorRequester(&MapStyle, kW, kH), 1);
  EXPECT_EQ(SeenGadgets.count(360 * 10000 + 505), 0u);
  EXPECT_EQ(WsScriptQueued(ws), 0u);
}

TEST_F(ColorSettings, SportsFieldsSwitchGovernsEverythingAndRowsMapToSurfaces) {
  constexpr int W = 440, H = 373;
  MapStyle.layerSwitches[18] = 0;
  MapStyle.showPitchMarking = 1;
  MapStyleRecord before = MapStyle;
  Click(W, H, 191, 263);  // marking switch: disabled, nothing
  Click(W, H, 18, 42);    // pitches on
  Click(W, H, 191, 263);  // marking off now works
  Click(W, H, 232, 325);
  ASSERT_EQ(SportsFieldColorRequester(&MapStyle, kW, kH), 0);
  EXPECT_EQ(MapStyle.layerSwitches[18], 1);
  EXPECT_EQ(MapStyle.showPitchMarking, 0);
  EXPECT_EQ(ChangedOffsets(before, MapStyle).size(), 2u);
  for (int id : {102, 103, 104, 105, 106, 107, 108, 121, 140}) EXPECT_EQ(Seen(W, H, id)->disabled, 1) << id;
  // The second button from the top is artificial turf (element 3).
  MapStyleRecord entry = MapStyle;
  int L = (kW - 360) / 2, T = (kH - 288) / 2;
  Click(W, H, 191, 95);
  WsScriptClick(ws, L + 280, T + 47 + 28 + 5);  // green up
  WsScriptClick(ws, L + 154 + 20, T + 223 + 28 + 10);
  Click(W, H, 232, 325);
  ASSERT_EQ(SportsFieldColorRequester(&MapStyle, kW, kH), 0);
  auto changed = ChangedOffsets(entry, MapStyle);
  ASSERT_FALSE(changed.empty());
  size_t turf = offsetof(MapStyleRecord, pitchSurfaceColors) + 3 * 4;
  for (size_t off : changed) EXPECT_TRUE(off >= turf && off < turf + 4) << off;
  // Effects (title "Sports fields"), then Cancel here restores the record.
  entry = MapStyle;
  Click(W, H, 18, 291);
  Click(360, 505, 140, 67);
  Click(360, 505, 152, 505 - 40);
  Click(W, H, 326, 325);
  ASSERT_EQ(SportsFieldColorRequester(&MapStyle, kW, kH), 1);
  EXPECT_EQ(std::memcmp(&entry, &MapStyle, sizeof entry), 0);
  SavePicture(W, H, "requesters_sports_fields");
}

}  // namespace
