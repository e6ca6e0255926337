// The message requester and the progress requesters driven through the
// scripted window back-end, with screenshots.
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "render/render_seams.h"
#include "app_requester_fixture.h"

namespace {

// Left edge of the 460-pixel requester centred in the 800-pixel window: 170. Click positions in
// the tests below are offsets from it.
constexpr int kMsgLeft = (800 - 460) / 2;

// The clicks are queued before each call, because ShowMessageRequester returns only once a button
// has given a result.
TEST_F(CoreRequesters, MessageButtonsGiveTheirResults) {
  // Buttons fill up from the right in steps of 94 pixels (348, 254, 160), so the same x means a
  // different answer under different flags: 348 is Ok, No or Cancel. The ticked box adds 8 to Yes
  // (1 + 8 = 9) but leaves No at 2.
  struct Case {
    int flags;
    int buttonX;  // relative x of the button clicked
    bool tickBox;
    int expected;
  } cases[] = {
      {10, 348, false, 1},  {9, 348, false, 1},   {2, 348, false, 1},   // one button: Ok / Retry
      {90, 254, false, 1},  {90, 348, false, 2},                        // Yes, No
      {218, 254, true, 9},  {218, 348, true, 2}, {218, 254, false, 1},  // with the box
      {258, 160, false, 1}, {258, 254, false, 2}, {258, 348, false, 4}, // Yes, No, Cancel
      {26, 348, false, 2},                                              // Ok, Cancel
  };
  // The plain requester is 223 high, so its top is at 188 and the button row at 188 + 184 = 372.
  const int T = (600 - 223) / 2;
  for (const Case& c : cases) {
    // The box has to be ticked first, as the button click ends the requester.
    if (c.tickBox) Click(kMsgLeft + 17 + 10, T + 184 + 10);
    Click(kMsgLeft + c.buttonX + 40, T + 184 + 10);
    EXPECT_EQ(ShowMessageRequester(u"Save project before exit?", c.flags, 800, 600), c.expected)
        << "flags " << c.flags;
    // An empty queue shows that each click was taken; a leftover one would answer the next case.
    EXPECT_EQ(WsScriptQueued(ws), 0u);
  }
  // Flags 258 for the look: three buttons over a bar from x = 155.
  Click(kMsgLeft + 160 + 40, T + 184 + 10);
  ShotNext("core_message_requester_258");
  ShowMessageRequester(GetUiText(45), 258, 800, 600);
  Click(kMsgLeft + 254 + 40, T + 184 + 10);
  ShotNext("core_message_requester_218");
  ShowMessageRequester(u"Remember this answer?", 218, 800, 600);
}

// The requester grows by the text height above 100 and stays centred, so its top rises by half the
// extra height and its buttons sink by the other half. With 100 extra, the top goes from 188 to
// 138 and the buttons from 372 to 422.
TEST_F(CoreRequesters, LongMessageMovesTheButtonsDownAndQuitGivesMinusOne) {
  std::u16string text;
  for (int i = 0; i < 40; i++) text += u"A long message that wraps over many lines. ";
  int h = MeasureWrappedText(text.c_str(), 295);
  ASSERT_GT(h, 100);
  int extra = h - 100;
  int T = (600 - 223 - extra) / 2;
  // A click where the button sits without the extra height hits nothing.
  Click(kMsgLeft + 348 + 40, T + 184 + 10);
  // Both clicks would give 1, so only the empty queue afterwards proves that the first one missed
  // and this one closed the requester.
  Click(kMsgLeft + 348 + 40, T + 184 + extra + 10);
  ShotNext("core_message_requester_long");
  EXPECT_EQ(ShowMessageRequester(text.c_str(), 10, 800, 600), 1);
  EXPECT_EQ(WsScriptQueued(ws), 0u);
  // The web-site button leaves the requester open; Ok then closes it.
  int T2 = (600 - 223) / 2;
  Click(kMsgLeft + 348 + 40, T2 + 184 + 10);
  ShotNext("core_message_requester_about");
  ShowMessageRequester(u"Tervisol\nVersion 14", 521, 800, 600);
  // No click is queued here: the quit flag alone must end the call. It is reset afterwards because
  // it is global and would end later requesters too.
  QuitRequested = 1;
  EXPECT_EQ(ShowMessageRequester(u"x", 10, 800, 600), -1);
  QuitRequested = 0;
}

TEST_F(CoreRequesters, SeamsReachTheRequesters) {
  InstallCoreRequesterSeams();
  // The seam takes no window size, so the layout is set to the 800 x 600 that the click position
  // assumes.
  MainLayout = MainLayoutRecord{0, 800, 600, 0, 0, 800, 600};
  Click(kMsgLeft + 348 + 40, (600 - 223) / 2 + 184 + 10);
  EXPECT_EQ(ShowMessageSeam(u"Error, map creation failed, not enough memory!", 10), 1);
  OpenRenderProgressSeam(u"Rendering");
  ASSERT_NE(ProgressGadgets, nullptr);
  UpdateRenderProgressSeam(50);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"50.0%");
  EXPECT_EQ(PollRenderCancelSeam(), 0);
  CloseRenderProgressSeam();
  EXPECT_EQ(ProgressGadgets, nullptr);
  EXPECT_EQ(OpenDualProgressSeam(u"Export"), 0);
  EXPECT_EQ(UpdateDualProgressSeam(0, 12.5f, "Piece 1 of 8", 1), 0);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"12.5%");
  CloseDualProgressSeam();
  // The seam is a global pointer; putting the default back keeps later tests from opening a
  // requester that nobody answers.
  ShowMessageSeam = DefaultShowMessage;
}

TEST_F(CoreRequesters, OneBarProgressDrawsTruncatedBarAndPollsCancel) {
  const int L = (800 - 480) / 2, T = (600 - 155) / 2;
  ASSERT_EQ(OpenProgress(u"Rendering map", 1, 800, 600), 0);
  ASSERT_NE(ProgressGadgets, nullptr);
  EXPECT_EQ(GadgetById(ProgressGadgets, 102)->y, T + 71);
  EXPECT_EQ(GadgetById(ProgressGadgets, 100)->x, L + 369);
  EXPECT_EQ(GadgetById(ProgressGadgets, 100)->y, T + 117);
  UpdateProgress(25);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"25.0%");
  // Packed as 0xRRGGBB to compare with Pixel.
  uint32_t panel = uint32_t(GroupFrameColor[0]) << 16 | uint32_t(GroupFrameColor[1]) << 8 | GroupFrameColor[2];
  // The filled part covers offsets 0 to 89, so offset 90 must still be panel colour; rounding up
  // would fill it.
  EXPECT_NE(Pixel(L + 20 + 89, T + 75), panel);  // 362 x 25 / 100 = 90.5: 90 pixels done
  EXPECT_EQ(Pixel(L + 20 + 90, T + 75), panel);
  UpdateProgress(42.5f);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"42.5%");
  Save("core_progress_one_bar");
  EXPECT_EQ(PollProgressCancel(), 0);
  Click(L + 369 + 40, T + 117 + 10);
  EXPECT_EQ(PollProgressCancel(), 1);
  CloseProgress();
  CloseProgress();  // a second close does nothing
  // Without Cancel: 120 high, label at y = 67; no button to poll.
  ASSERT_EQ(OpenProgress(u"Preview", 0, 800, 600), 0);
  EXPECT_EQ(GadgetById(ProgressGadgets, 102)->y, (600 - 120) / 2 + 67);
  EXPECT_EQ(GadgetById(ProgressGadgets, 100), nullptr);
  UpdateProgress(150);  // out of range is drawn full, not past the bar
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"100.0%");
  CloseProgress();
  // Updates without an open requester touch nothing.
  EXPECT_EQ(UpdateProgress(10), 0);
  EXPECT_EQ(UpdateDualProgress(0, 10, u"x", 1), 0);
  EXPECT_EQ(PollProgressCancel(), 0);
}

// While the window state has bit 8 set, an update is only remembered, and a newer one for the same
// bar replaces it: 30 is dropped and 55 kept, with the label still at 10.0%.
TEST_F(CoreRequesters, TwoBarProgressKeepsTheNewestUpdateWhileMinimised) {
  const int L = (800 - 480) / 2, T = (600 - 195) / 2;
  ASSERT_EQ(OpenDualProgress(u"Export", 800, 600), 0);
  EXPECT_EQ(GadgetById(ProgressGadgets, 103)->y, T + 71 + 54);
  EXPECT_EQ(GadgetById(ProgressGadgets, 100)->y, T + 156);
  UpdateDualProgress(0, 10, u"Piece 1 of 4", 0);
  UpdateDualProgress(1, 60, u"Area", 0);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[1]), u"60.0%");
  Save("core_progress_two_bars");
  *SettingsWindowStateFlags |= 8u;
  UpdateDualProgress(0, 30, u"Piece 2 of 4", 0);
  UpdateDualProgress(0, 55, u"Piece 3 of 4", 0);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"10.0%");
  EXPECT_EQ(std::u16string(ProgressPendingText), u"Piece 3 of 4");
  *SettingsWindowStateFlags &= ~8u;
  // The first update after the bit is cleared also brings out the one held for the other bar, so
  // label 0 jumps to 55.0%. A null text still changes this bar's percentage.
  UpdateDualProgress(1, 20, nullptr, 0);
  EXPECT_EQ(std::u16string(ProgressLabelTexts[0]), u"55.0%");
  EXPECT_EQ(std::u16string(ProgressLabelTexts[1]), u"20.0%");
  EXPECT_EQ(UpdateDualProgress(2, 20, nullptr, 0), 0);  // no third bar
  Click(L + 369 + 40, T + 156 + 10);
  // With 1 as the last argument the update also reports a Cancel click, here the one queued just
  // before.
  EXPECT_EQ(UpdateDualProgress(1, 30, nullptr, 1), 1);
  CloseProgress();
}

}  // namespace
