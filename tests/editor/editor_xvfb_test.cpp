// The style editor opened from the tool bar of the running program on a
// private Xvfb display: the land colour changed through the colour requester,
// the motorway width stepped up, Ok; the main map shows the change. The
// screens are saved for a look.
#include "app/program_on_xvfb.h"

#include <cstdlib>

TEST_F(ProgramOnXvfb, StyleEditorFromTheToolBarChangesTheMap) {
  OpenNewProject();
  if (HasFatalFailure()) return;
  ZoomToDemoTown();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> before = Grab(wx, wy, 1024, 740);
  ASSERT_FALSE(before.empty());
  SaveTestPng("editor-xvfb-main-before", before.data(), 1024, 740);

  // Tool-bar command 261, "Fast map editing mode". The client (1024 x 740)
  // gives a 512-pixel preview in a 991 x 673 window at (16, 33).
  constexpr int Z = 512, EW = 991, EH = 673, EX = (1024 - EW) / 2, EY = (740 - EH) / 2;
  const int ex = wx + EX, ey = wy + EY;
  // The editor opens and renders every class of its preview once, under a
  // progress requester that takes every event while it is open. Once it has
  // gone the editor waits for input; what it opens then is drawn into the
  // main window, so later clicks queue behind a page's render in order.
  // Each step still waits until the screen shows what it opens.
  const int okX = ex + EW - 208 + 46, okY = ey + EH - 40 + 12;
  ASSERT_TRUE(ClickAndWait(wx + 290 + 18, wy + 640 + 64 + 16, "progress closed", "the style editor button", 1));
  std::vector<uint8_t> shot = Grab(wx, wy, 1024, 740);
  SaveTestPng("editor-xvfb-open", shot.data(), 1024, 740);

  // The land page: its colour button (page x 230, y 179) opens the colour
  // requester (360 wide, centred); a click in its colour field, then Ok
  // (the rows 462..485 and 477..500 of the two heights share 477..485).
  const int cl = wx + (1024 - 360) / 2;
  const int ct = wy + (740 - 288) / 2;
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 230 + 40, ey + 179 + 10, cl + 10, ct + 30, 100, 100,
                                    "the colour requester's colour field"));
  Click(cl + 112, ct + 138);  // the square's lower right: a dark colour
  // Ok closes the requester over the editor's page again.
  ASSERT_TRUE(ClickAndWaitForChange(cl + 154 + 46, wy + 481, cl + 10, ct + 30, 100, 100,
                                    "the colour requester closed"));
  shot = Grab(wx, wy, 1024, 740);
  SaveTestPng("editor-xvfb-colour", shot.data(), 1024, 740);
  // "Traffic networks" in the main category list (it opens in place, the
  // current row over the cycle, kept 9 pixels inside the client): the
  // motorway page; its display (page y 151) "On" (choice 1 of 3, the list opens with the
  // current "Automatic" over the cycle), which enables the line width; then
  // the width one step up.
  int oy = EY + 67 - 6 * 24;
  if (oy < 9) oy = 9;
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 230 + 20, ey + 67 + 12, ex + Z + 230, wy + oy + 5 * 24, 229, 24,
                                    "the main category list"));
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 230 + 20, wy + oy + 5 * 24 + 12, ex + Z + 230, ey + 151, 229, 24,
                                    "the motorway page"));
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 230 + 20, ey + 151 + 12, ex + Z + 230, ey + 151 - 2 * 24 + 24,
                                    229, 24, "the display list"));
  // The line width's number box (page x 347, y 319) shows the change.
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 230 + 20, ey + 151 - 2 * 24 + 24 + 12, ex + Z + 347, ey + 319,
                                    110, 24, "the line width enabled by the display \"On\""));
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 328 + 5, ey + 319 + 5, ex + Z + 347, ey + 319, 110, 24,
                                    "the line width one step up"));
  shot = Grab(wx, wy, 1024, 740);
  SaveTestPng("editor-xvfb-edited", shot.data(), 1024, 740);
  // Ok: the editor closes and the Preview renders with the new style.
  ASSERT_TRUE(ClickAndWait(okX, okY, "rendered", "the style editor's Ok"));

  const std::vector<uint8_t> after = Grab(wx, wy, 1024, 740);
  const std::string png = SaveTestPng("editor-xvfb-main-after", after.data(), 1024, 740);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
  // The fitted map picture (1024 x 512 at (0, 79)) shows the new land colour.
  size_t changed = 0, total = 0;
  for (int y = 79; y < 79 + 512; y += 2)
    for (int x = 0; x < 1024; x += 2, ++total) {
      const size_t i = (size_t(y) * 1024 + x) * 4;
      if (std::abs(int(before[i]) - after[i]) + std::abs(int(before[i + 1]) - after[i + 1]) +
              std::abs(int(before[i + 2]) - after[i + 2]) > 60)
        ++changed;
    }
  EXPECT_GT(changed, total / 4) << png;
}

// Opened from the Preview, the editor's preview keeps the land after a land
// colour change, and shows there what the full-size map shows after Ok: the
// editor's window (the map's top-left corner) against the same corner of the
// "Full screen" view.
TEST_F(ProgramOnXvfb, LandColourChangeShowsInTheEditorAsOnTheMap) {
  OpenNewProject();
  if (HasFatalFailure()) return;
  ZoomToDemoTown();
  if (HasFatalFailure()) return;
  constexpr int Z = 512, EW = 991, EH = 673, EX = (1024 - EW) / 2, EY = (740 - EH) / 2;
  const int ex = wx + EX, ey = wy + EY;
  ASSERT_TRUE(ClickAndWait(wx + 290 + 18, wy + 640 + 64 + 16, "progress closed", "the style editor button"));
  const int cl = wx + (1024 - 360) / 2, ct = wy + (740 - 288) / 2;
  // The swatch left of the colour button shows the land's colour.
  const int sx = ex + Z + 230 + 16, sy = ey + 179 + 12;
  const std::vector<uint8_t> oldSwatch = Grab(sx, sy, 1, 1);
  ASSERT_EQ(oldSwatch.size(), 4u);
  // A requester dims the window under it: a piece of the editor's frame
  // shows when it has gone.
  const int fx = ex + 4, fy = ey + EH - 12;
  const std::vector<uint8_t> frame = Grab(fx, fy, 8, 8);
  ASSERT_TRUE(ClickAndWaitForChange(ex + Z + 230 + 40, ey + 179 + 10, cl + 10, ct + 30, 100, 100,
                                    "the colour requester's colour field"));
  Click(cl + 112, ct + 138);  // the square's lower right: a dark colour
  // Ok: the requester closes, the swatch takes the colour picked and the
  // land classes are drawn again. The preview under the requester is
  // repainted at once with the picture it had, so the wait is for the
  // new colour on the screen.
  Click(cl + 154 + 46, wy + 481);
  std::vector<uint8_t> swatch;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (Grab(fx, fy, 8, 8) != frame) return false;
        swatch = Grab(sx, sy, 1, 1);
        return swatch.size() == 4 && swatch != oldSwatch;
      },
      "the requester gone and the swatch showing the colour picked"));
  auto landPixels = [&](const std::vector<uint8_t>& picture) {
    size_t land = 0;
    for (size_t i = 0; i + 3 < picture.size(); i += 4)
      land += std::abs(int(picture[i]) - swatch[0]) + std::abs(int(picture[i + 1]) - swatch[1]) +
                  std::abs(int(picture[i + 2]) - swatch[2]) <= 6;
    return land;
  };
  std::vector<uint8_t> editor;
  const bool landShown = bool(WaitFor(
      [&] {
        editor = Grab(ex + 15, ey + 46, Z, Z);
        return landPixels(editor) > size_t(Z) * Z / 4;
      },
      "land of the new colour in the editor's preview"));
  const std::string editorPng = SaveTestPng("editor-xvfb-land-colour-preview", editor.data(), Z, Z);
  ASSERT_TRUE(landShown) << "no land of the new colour in the editor's preview: " << editorPng;

  // Ok, then the "Full screen" tab: the full-size map at its top-left corner.
  ASSERT_TRUE(ClickAndWait(ex + EW - 208 + 46, ey + EH - 40 + 12, "rendered", "the style editor's Ok"));
  ASSERT_TRUE(ClickAndWait(wx + 80 + 40, wy + 3 + 12, "rendered", "the Full screen tab"));
  const std::vector<uint8_t> map = Grab(wx, wy + 31, Z, Z);
  const std::string mapPng = SaveTestPng("editor-xvfb-land-colour-map", map.data(), Z, Z);
  ASSERT_EQ(map.size(), editor.size());
  size_t differing = 0;
  for (size_t i = 0; i < map.size(); i += 4)
    differing += std::abs(int(map[i]) - editor[i]) + std::abs(int(map[i + 1]) - editor[i + 1]) +
                     std::abs(int(map[i + 2]) - editor[i + 2]) > 24;
  EXPECT_LT(differing, size_t(Z) * Z / 50) << editorPng << " against " << mapPng;
}
