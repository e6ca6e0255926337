// The update program's windows over the scripted window back-end: the
// message box's buttons and keys give the answers, and the splash picture
// is drawn.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/window_system.h"
#include "test_support.h"
#include "updater/updater.h"

namespace {

// What the test does once the box is up: click a button, press a key, or
// close the box.
struct Action {
  int kind;  // 0 click button `index`, 1 key, 2 close, 3 click outside any button
  int index;
};
Action g_action;
int g_buttons = 0;

void Act(WsWindow* box, int height) {
  WsEvent e;
  switch (g_action.kind) {
    case 0: {
      int x, y, w, h;
      UpdaterButtonRect(g_buttons, g_action.index, height, x, y, w, h);
      WsScriptClick(box, x + w / 2, y + h / 2);
      break;
    }
    case 1:
      WsScriptKey(box, g_action.index);
      break;
    case 2:
      e.kind = WsEventClose;
      WsScriptPush(box, e);
      break;
    default: {
      WsScriptClick(box, 5, 5);  // the text area: nothing
      int x, y, w, h;
      UpdaterButtonRect(g_buttons, 0, height, x, y, w, h);
      WsScriptClick(box, x + 3, y + 3);
      break;
    }
  }
}

}  // namespace

TEST(UpdaterWindows, MessageBoxAnswers) {
  WsUseBackend(WsScriptedBackend());
  UpdaterMessageShownHook = Act;
  struct Case {
    int buttons;
    Action action;
    int expected;
  } cases[] = {
      {kUpdaterOkCancel, {0, 0}, 1},          // OK
      {kUpdaterOkCancel, {0, 1}, 0},          // Abbrechen / Cancel
      {kUpdaterYesNo, {0, 0}, 1},             // Ja / Yes
      {kUpdaterYesNo, {0, 1}, 0},             // Nein / No
      {kUpdaterYesNo, {1, WsKeyReturn}, 1},   // Return agrees
      {kUpdaterYesNo, {1, WsKeyEscape}, 0},   // Escape declines
      {kUpdaterOkCancel, {2, 0}, 0},          // closing the box declines
      {kUpdaterYesNo, {3, 0}, 1},             // a click beside the buttons does nothing
      {kUpdaterOk, {0, 0}, 1},
  };
  for (const Case& c : cases) {
    g_buttons = c.buttons;
    g_action = c.action;
    EXPECT_EQ(WindowUpdaterMessage("Tervisol 14 Update",
                                   "Willkommen beim Update von Tervisol 14!\n\nWelcome to the update from Tervisol 14!",
                                   c.buttons),
              c.expected)
        << c.buttons << " " << c.action.kind << " " << c.action.index;
  }
  UpdaterMessageShownHook = nullptr;
  WsUseBackend(nullptr);
}

TEST(UpdaterWindows, LongTextsWrapAndButtonsStayInTheBox) {
  const int one = UpdaterMessageHeight("Update of 'Tervisol 14' successful.");
  const int wrapped = UpdaterMessageHeight(
      "Es liegt bereits ein aktuelle Version vor! Soll das Update trotzdem durchgeführt werden?\n\n"
      "There is already a actual version! Do you still want to update!");
  EXPECT_GT(wrapped, one + 2 * 19);  // four lines at least
  int x0, y0, w0, h0, x1, y1, w1, h1;
  UpdaterButtonRect(kUpdaterYesNo, 0, wrapped, x0, y0, w0, h0);
  UpdaterButtonRect(kUpdaterYesNo, 1, wrapped, x1, y1, w1, h1);
  EXPECT_LT(x0 + w0, x1);             // side by side, agreeing first
  EXPECT_LE(x1 + w1, 520);
  EXPECT_LE(y0 + h0, wrapped);
}

TEST(UpdaterWindows, SplashPictureIsDrawn) {
  std::vector<uint8_t> bgrx(size_t(kSplashWidth) * kSplashHeight * 4);
  DrawSplashPicture(bgrx.data());
  std::vector<uint8_t> rgba(bgrx.size());
  std::set<uint32_t> colours;
  for (size_t i = 0; i < bgrx.size(); i += 4) {
    rgba[i] = bgrx[i + 2];
    rgba[i + 1] = bgrx[i + 1];
    rgba[i + 2] = bgrx[i];
    rgba[i + 3] = 255;
    colours.insert(uint32_t(bgrx[i]) | uint32_t(bgrx[i + 1]) << 8 | uint32_t(bgrx[i + 2]) << 16);
  }
  SaveTestPng("updater_splash", rgba.data(), kSplashWidth, kSplashHeight);
  EXPECT_GT(colours.size(), 100u);
  // The title's white letters in the top left; the dark sky in the corner.
  int white = 0;
  for (int y = 70; y < 125; ++y)
    for (int x = 48; x < 420; ++x)
      if (bgrx[(size_t(y) * kSplashWidth + x) * 4] > 240 && bgrx[(size_t(y) * kSplashWidth + x) * 4 + 2] > 240) ++white;
  EXPECT_GT(white, 2000);
  EXPECT_LT(bgrx[2], 60);
}
