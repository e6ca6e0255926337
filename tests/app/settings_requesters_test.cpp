// Program settings, map mode and output format requesters through the
// scripted back-end: results, what Ok writes and what Cancel leaves alone.
#include <algorithm>
#include <cstring>

#include "app_requester_fixture.h"
#include "platform/platform.h"

namespace {

// Opens a cycle in place and picks another entry (rows 24 pixels apart).
void ChooseCycle(WsWindow* ws, int x, int y, int current, int target) {
  WsScriptPress(ws, x + 20, y + 10);
  WsScriptRelease(ws, x + 20, y + 10);
  // The opened list lies with the current entry over the field itself, so the target row is
  // counted from there: 1 to 4 moves 72 pixels down, 4 to 1 moves 72 up. `current` must be the
  // entry shown at that moment, or another row is picked.
  int ty = y + 10 + (target - current) * 24;
  WsScriptMove(ws, x + 20, ty);
  WsScriptPress(ws, x + 20, ty);
  WsScriptRelease(ws, x + 20, ty);
}

ProgramSettings BaseSettings() {
  ProgramSettings s{};
  s.showQuickHelp = 0;
  s.imageFormat = 2;
  s.quality = 80;
  s.language = 2;
  s.coordinateFormat = 0;
  s.editorPreviewSize = 1;
  s.uiTheme = 0;
  s.tileFormat = 0;
  return s;
}

// Has static storage so that the captureless lambda set as RequesterShownHook can count in it.
int shownCount = 0;

// ---- Program settings -------------------------------------------------------
constexpr int kSL = (800 - 460) / 2, kST = (600 - 335) / 2;

// Each requester's clicks are queued before the call that consumes them, so they must stand in the
// order a user would make them and end with a button that closes the requester.
TEST_F(CoreRequesters, ProgramSettingsCancelKeepsEveryFieldAndOkWritesThem) {
  ProgramSettings s = BaseSettings();
  ProgramSettings before = s;
  // The `current` arguments here and below repeat the values from BaseSettings; change them
  // together.
  ChooseCycle(ws, kSL + 200, kST + 67, 1, 2);   // preview size automatic
  ChooseCycle(ws, kSL + 200, kST + 123, 0, 2);  // decimal degrees
  ChooseCycle(ws, kSL + 200, kST + 179, 2, 4);  // Italiano
  Click(kSL + 200 + 30, kST + 207 + 10);        // quick help on
  ChooseCycle(ws, kSL + 200, kST + 263, 0, 1);  // Classic Blue
  Click(kSL + 346 + 40, kST + 297 + 10);        // Cancel
  ShotNext("core_program_settings");
  EXPECT_EQ(ProgramSettingsRequester(&s, 0, 800, 600), 1);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  // Nothing may stay queued, or it would be played into the next requester.
  EXPECT_EQ(WsScriptQueued(ws), 0u);

  // Ok with a new language and the blue scheme: restart message once, result 2.
  ChooseCycle(ws, kSL + 200, kST + 123, 0, 2);
  // The language starts from 2 again because Cancel left the record alone.
  ChooseCycle(ws, kSL + 200, kST + 179, 2, 4);
  Click(kSL + 200 + 30, kST + 207 + 10);
  ChooseCycle(ws, kSL + 200, kST + 263, 0, 1);
  Click(kSL + 252 + 40, kST + 297 + 10);                // Ok
  // The restart message opens inside the same call, so its Ok is queued right behind the
  // requester's own.
  Click((800 - 460) / 2 + 348 + 40, (600 - 223) / 2 + 184 + 10);  // the message's Ok
  shownCount = 0;
  RequesterShownHook = [] { shownCount++; };
  EXPECT_EQ(ProgramSettingsRequester(&s, 0, 800, 600), 2);
  // One for the settings requester and one for the restart message.
  EXPECT_EQ(shownCount, 2);
  EXPECT_EQ(s.language, 4);
  EXPECT_EQ(s.coordinateFormat, 2);
  EXPECT_EQ(s.showQuickHelp, 1);
  EXPECT_EQ(s.uiTheme, 1);
  EXPECT_EQ(s.imageFormat, 2);
  EXPECT_EQ(s.quality, 80);

  // Another language and back to the first before Ok: 0, no message.
  ChooseCycle(ws, kSL + 200, kST + 179, 4, 1);
  // The second pick starts from 1, which the first has just put in the field, although the record
  // still holds 4.
  ChooseCycle(ws, kSL + 200, kST + 179, 1, 4);
  Click(kSL + 252 + 40, kST + 297 + 10);
  shownCount = 0;
  EXPECT_EQ(ProgramSettingsRequester(&s, 0, 800, 600), 0);
  // The hook set above still counts: only the settings requester itself was shown.
  EXPECT_EQ(shownCount, 1);
  EXPECT_EQ(s.language, 4);
  // No clicks are scripted here: the quit flag alone ends the requester. It is cleared again
  // because it is shared.
  QuitRequested = 1;
  EXPECT_EQ(ProgramSettingsRequester(&s, 0, 800, 600), -1);
  QuitRequested = 0;
}

// ---- Map mode -------------------------------------------------------------------
TEST_F(CoreRequesters, MapModeOkTakesTheChosenModeCancelKeepsIt) {
  int extra = 0;
  // The requester grows by what the tallest of the three texts needs beyond 10 pixels. A measure
  // of 42 gives extra 32, a height of 423 and T = 88; the buttons move down by extra, the mode
  // pictures do not.
  for (int id : {177, 178, 179}) extra = std::max(extra, MeasureWrappedText(GetUiText(id), 736) - 10);
  int L = (800 - 776) / 2, T = (600 - 391 - extra) / 2;
  MapStyle.mapMode = 2;
  Click(L + 570 + 40, T + extra + 351 + 10);
  ShotNext("core_map_mode_requester");
  EXPECT_EQ(MapModeRequester(0, 800, 600), 1);
  EXPECT_EQ(MapStyle.mapMode, 2);
  Click(L + 274 + 100, T + 55 + 100);         // mode 1
  Click(L + 664 + 40, T + extra + 351 + 10);  // Cancel
  // Here 2 means Cancel and 1 means Ok, unlike the program settings, where 1 is Cancel.
  EXPECT_EQ(MapModeRequester(0, 800, 600), 2);
  EXPECT_EQ(MapStyle.mapMode, 2);
  Click(L + 274 + 100, T + 55 + 100);
  Click(L + 570 + 40, T + extra + 351 + 10);
  EXPECT_EQ(MapModeRequester(0, 800, 600), 1);
  EXPECT_EQ(MapStyle.mapMode, 1);
  // MapStyle is global, so the mode is put back for whatever runs next.
  MapStyle.mapMode = 0;
}

// ---- Output format ----------------------------------------------------------------
void TypeQuality(WsWindow* ws, int x, int y, const std::u16string& text) {
  WsScriptClick(ws, x + 10, y + 5);
  WsScriptKey(ws, WsKeyEnd);
  // Six backspaces from the end empty the field, as a quality has at most three digits.
  for (int i = 0; i < 6; i++) WsScriptChar(ws, 8);
  WsScriptText(ws, text);
  WsScriptKey(ws, WsKeyReturn, 13);
}

TEST_F(CoreRequesters, OutputFormatTilesQualityFollowsTheFormat) {
  const int L = (800 - 460) / 2, T = (600 - 195) / 2, q = 123, b = 157;
  MapStyle.mapMode = 2;
  ProgramSettings s = BaseSettings();
  ChooseCycle(ws, L + 200, T + 95, 0, 1);  // PNG: quality disabled
  Click(L + 298 + 9, T + q + 12);          // plus: not reachable
  Click(L + 252 + 40, T + b + 10);
  ShotNext("core_output_format_tiles");
  EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 0);
  EXPECT_EQ(s.tileFormat, 1);
  EXPECT_EQ(s.quality, 80);
  ChooseCycle(ws, L + 200, T + 95, 1, 4);  // JPEG XL: enabled
  // The format has to be chosen first, since plus only answers while quality is enabled; one click
  // takes 80 to 81.
  Click(L + 298 + 9, T + q + 12);
  ChooseCycle(ws, L + 200, T + 67, 0, 1);  // MBTiles
  Click(L + 252 + 40, T + b + 10);
  EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 0);
  EXPECT_EQ(s.tileFormat, 4);
  EXPECT_EQ(s.quality, 81);
  EXPECT_EQ(s.tilesAsMbtiles, 1);
  // Typed values are held to 1..100; plus at 100 changes nothing.
  struct { const char16_t* typed; int expected; } typed[] = {
      {u"250", 100}, {u"0", 1}, {u"37", 37}, {u"99999999999999999999", 100},
      {u"4294967297", 100}, {u"00000000000000000042", 42}};
  // Tile format 4 is kept from the call before, so the field can be typed in. 4294967297 is 2^32 +
  // 1 and would become 1 if cut to 32 bits; the twenty-digit 42 shows that length alone does not
  // count as too large.
  for (auto& c : typed) {
    TypeQuality(ws, L + 324, T + q + 6, c.typed);
    Click(L + 252 + 40, T + b + 10);
    EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 0);
    EXPECT_EQ(s.quality, c.expected) << ToUtf8(c.typed);
  }
  s.quality = 100;
  Click(L + 298 + 9, T + q + 12);
  Click(L + 252 + 40, T + b + 10);
  EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 0);
  EXPECT_EQ(s.quality, 100);
  MapStyle.mapMode = 0;
}

TEST_F(CoreRequesters, OutputFormatPiecesMergeStoresTifAndCancelWritesNothing) {
  const int L = (800 - 460) / 2, T = (600 - 223) / 2, b = 185;
  MapStyle.mapMode = 1;
  ProgramSettings s = BaseSettings();
  s.imageFormat = 1;
  Click(L + 200 + 30, T + 67 + 10);  // merge on
  Click(L + 252 + 40, T + b + 10);
  ShotNext("core_output_format_pieces");
  EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 0);
  // Turning merge on replaces the chosen format 1 with 5.
  EXPECT_EQ(s.imageFormat, 5);
  EXPECT_EQ(s.geotiffPieces, 1);
  // Taken after the Ok, so Cancel is measured against the merged state and not against
  // BaseSettings.
  ProgramSettings before = s;
  Click(L + 200 + 30, T + 67 + 10);  // merge off again
  ChooseCycle(ws, L + 200, T + 123, 5, 6);
  Click(L + 346 + 40, T + b + 10);   // Cancel
  EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 1);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  // One image: the format cycle, quality only for JPEG and WEBP.
  MapStyle.mapMode = 0;
  const int T0 = (600 - 167) / 2;
  // The cycle starts at 5, stored by the merge and kept by Cancel. Format 6 is picked before minus
  // is clicked so that quality is enabled, and 80 becomes 79.
  ChooseCycle(ws, L + 200, T0 + 67, 5, 6);
  Click(L + 200 + 9, T0 + 95 + 12);  // minus
  Click(L + 252 + 40, T0 + 129 + 10);
  ShotNext("core_output_format_image");
  EXPECT_EQ(OutputFormatRequester(&s, 0, 800, 600), 0);
  EXPECT_EQ(s.imageFormat, 6);
  EXPECT_EQ(s.quality, 79);
}

}  // namespace
