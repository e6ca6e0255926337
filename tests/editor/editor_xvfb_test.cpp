// The style editor opened from the tool bar of the running program on a
// private Xvfb display: the land colour changed through the colour requester,
// the motorway width stepped up, Ok; the main map shows the change. After a
// land colour change the editor's preview shows what the map shows, also
// while a scroller is held beyond its last composite. The screens are saved
// for a look.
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

// The style editor opened from the Preview of the demo town (the tool bar's
// button), its land colour changed to a dark one through the colour
// requester.
class StyleEditorOnXvfb : public ProgramOnXvfb {
 protected:
  // The client (1024 x 740) gives a 512-pixel preview in a 991 x 673 window.
  static constexpr int Z = 512, EW = 991, EH = 673, EX = (1024 - EW) / 2, EY = (740 - EH) / 2;
  static constexpr int ex = wx + EX, ey = wy + EY;
  static constexpr int px = ex + 15, py = ey + 46;  // the preview picture

  // Pixels of an R, G, B, A picture within 6 of `colour` (summed over R, G, B).
  static size_t PixelsOf(const std::vector<uint8_t>& picture, const std::vector<uint8_t>& colour) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < picture.size(); i += 4)
      n += std::abs(int(picture[i]) - colour[0]) + std::abs(int(picture[i + 1]) - colour[1]) +
               std::abs(int(picture[i + 2]) - colour[2]) <= 6;
    return n;
  }

  // Opens the editor, picks the dark land colour and waits until the
  // preview shows land of it: `oldLand` and `land` are the swatch's colours
  // before and after, `preview` the preview picture then.
  void ChangeLandColour() {
    OpenNewProject();
    if (HasFatalFailure()) return;
    ZoomToDemoTown();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ClickAndWait(wx + 290 + 18, wy + 640 + 64 + 16, "progress closed", "the style editor button"));
    const int cl = wx + (1024 - 360) / 2, ct = wy + (740 - 288) / 2;
    // The swatch left of the colour button shows the land's colour.
    const int sx = ex + Z + 230 + 16, sy = ey + 179 + 12;
    oldLand = Grab(sx, sy, 1, 1);
    ASSERT_EQ(oldLand.size(), 4u);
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
    ASSERT_TRUE(WaitFor(
        [&] {
          if (Grab(fx, fy, 8, 8) != frame) return false;
          land = Grab(sx, sy, 1, 1);
          return land.size() == 4 && land != oldLand;
        },
        "the requester gone and the swatch showing the colour picked"));
    const bool landShown = bool(WaitFor(
        [&] {
          preview = Grab(px, py, Z, Z);
          return PixelsOf(preview, land) > size_t(Z) * Z / 4;
        },
        "land of the new colour in the editor's preview"));
    previewPng = SaveTestPng("editor-xvfb-land-colour-preview", preview.data(), Z, Z);
    ASSERT_TRUE(landShown) << "no land of the new colour in the editor's preview: " << previewPng;
  }

  std::vector<uint8_t> oldLand, land, preview;
  std::string previewPng;
};

// Opened from the Preview, the editor's preview keeps the land after a land
// colour change, and shows there what the full-size map shows after Ok: the
// editor's window (the map's top-left corner) against the same corner of the
// "Full screen" view.
TEST_F(StyleEditorOnXvfb, LandColourChangeShowsInTheEditorAsOnTheMap) {
  ChangeLandColour();
  if (HasFatalFailure()) return;
  // Ok, then the "Full screen" tab: the full-size map at its top-left corner.
  ASSERT_TRUE(ClickAndWait(ex + EW - 208 + 46, ey + EH - 40 + 12, "rendered", "the style editor's Ok"));
  ASSERT_TRUE(ClickAndWait(wx + 80 + 40, wy + 3 + 12, "rendered", "the Full screen tab"));
  const std::vector<uint8_t> map = Grab(wx, wy + 31, Z, Z);
  const std::string mapPng = SaveTestPng("editor-xvfb-land-colour-map", map.data(), Z, Z);
  ASSERT_EQ(map.size(), preview.size());
  size_t differing = 0;
  for (size_t i = 0; i < map.size(); i += 4)
    differing += std::abs(int(map[i]) - preview[i]) + std::abs(int(map[i + 1]) - preview[i + 1]) +
                     std::abs(int(map[i + 2]) - preview[i + 2]) > 24;
  EXPECT_LT(differing, size_t(Z) * Z / 50) << previewPng << " against " << mapPng;
}

// While the horizontal scroller's knob is held far to the right, the window
// lies beyond its last composite and shows the coarse picture of the place:
// in the land colour just picked, not in the one before the change.
TEST_F(StyleEditorOnXvfb, HeldScrollerShowsThePlaceInTheNewLandColour) {
  ChangeLandColour();
  if (HasFatalFailure()) return;
  // The scroller (gadget 112) runs under the preview from x + 10, 10 high;
  // its orange knob starts at the left end. The window's moves are
  // coalesced and the knob's drag takes its first move as where the pointer
  // holds it: the pointer goes right by steps until the knob is 100 pixels
  // on, where the window lies far beyond its composite (9 map pixels a
  // knob pixel).
  const int sx = px + 10, sy = py + Z + 7, sw = Z - 20;
  auto knobAt = [&] {
    const std::vector<uint8_t> row = Grab(sx, sy + 5, sw, 1);
    for (int i = 0; i < sw; ++i)
      if (row[size_t(i) * 4] > 150 && row[size_t(i) * 4] - row[size_t(i) * 4 + 2] > 80) return i;
    return -1;
  };
  ASSERT_EQ(knobAt(), 0);
  const int rendersBefore = Signals("progress closed");
  int x = sx + 8;
  xtest.motion(d, -1, x - 5, sy + 2, 0);
  xtest.motion(d, -1, x, sy + 5, 0);
  xtest.button(d, 1, True, 0);
  XSync(d, False);
  const bool held = bool(WaitFor(
      [&] {
        xtest.motion(d, -1, x += 4, sy + 5, 0);
        XSync(d, False);
        return knobAt() >= 100;
      },
      "the scroller's knob 100 pixels to the right while held"));
  const std::vector<uint8_t> picture = Grab(px, py, Z, Z);
  xtest.button(d, 1, False, 0);
  XSync(d, False);
  ASSERT_TRUE(held);
  const std::string png = SaveTestPng("editor-xvfb-held-scroller", picture.data(), Z, Z);
  const size_t newLand = PixelsOf(picture, land), formerLand = PixelsOf(picture, oldLand);
  EXPECT_GT(newLand, size_t(Z) * Z / 8) << "land of the new colour in the held picture: " << png;
  EXPECT_LT(formerLand, size_t(Z) * Z / 100) << "land of the colour before the change: " << png;
  // Let go: the window is rendered where it now lies.
  EXPECT_TRUE(WaitForSignal("progress closed", rendersBefore, "the scroller let go"));
}
