// The program's first start on a private Xvfb display, as a new user meets
// it: the start screen's picture, the per-user folders and shipped colour
// schemes, the main window's minimum size (hint and resize back), the help
// command's manual and the font chooser's list of the installed fonts.
#include "app/program_on_xvfb.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

class FirstStartOnXvfb : public ProgramOnXvfb {
 protected:
  // Starts the program with a fresh per-user folder and a stand-in desktop
  // opener that writes what it was given into home + "opened.txt".
  void StartProgramWithOpener() {
    home = MakeScratchFolder("first-start");
    fs::create_directories(home + "bin");
    {
      std::ofstream script(home + "bin/xdg-open");
      script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << home << "opened.txt'\n";
    }
    chmod((home + "bin/xdg-open").c_str(), 0755);
    StartProgramIn(home, home + "data", home + "bin:/usr/bin:/bin");
  }
  // The top-level window whose name begins with `prefix`.
  Window FindWindow(const std::string& prefix) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(d, children[i], &name) && name) {
        if (std::string(name).rfind(prefix, 0) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  std::string home;
};

}  // namespace

TEST_F(FirstStartOnXvfb, StartPictureFoldersMinimumSizeHelpAndFonts) {
  StartProgramWithOpener();
  if (HasFatalFailure()) return;
  const int sx = (kScreenW - 680) / 2, sy = (kScreenH - 578) / 2;
  ASSERT_TRUE(WaitForSignal("start choices", 0, "start-up"));
  // The start picture (640 x 480 at (18, 45)) is drawn, not left black.
  const std::vector<uint8_t> picture = Grab(sx + 18, sy + 45, 640, 480);
  ASSERT_FALSE(picture.empty());
  SaveTestPng("first-start-picture", picture.data(), 640, 480);
  size_t black = 0;
  for (size_t i = 0; i < picture.size(); i += 4) black += picture[i] < 8 && picture[i + 1] < 8 && picture[i + 2] < 8;
  EXPECT_LT(black, picture.size() / 4 / 10) << "the start picture is black";

  // The first start made the user's folders and put the shipped schemes in.
  const std::string user = home + "data/Quennark/Tervisol 14/";
  for (const char* folder : {"Projects", "Presets", "Images"})
    EXPECT_TRUE(fs::is_directory(user + folder)) << folder;
  if (fs::exists(std::string(TV_BUILD_DIR) + "/program/presets/Night.prs"))
    for (const char* scheme : {"Standard.prs", "Night.prs", "Grey print.prs", "Topographic.prs"})
      EXPECT_TRUE(fs::exists(user + "Presets/" + scheme)) << scheme;

  // "Open last project": straight to the main window and its first render.
  ASSERT_TRUE(ClickAndWait(sx + 16 + 100, sy + 540 + 12, "rendered", "Open last project"));
  const Window main = FindWindow("Tervisol 14");
  ASSERT_NE(main, 0u) << "no main window";
  XSizeHints* hints = XAllocSizeHints();
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(d, main, hints, &supplied));
  EXPECT_TRUE(hints->flags & PMinSize);
  EXPECT_EQ(hints->min_width, 1024);
  EXPECT_EQ(hints->min_height, 740);
  XFree(hints);
  // Shrunk below the minimum (Xvfb has no window manager to refuse it), the
  // window puts itself back to 1024 x 740. The program may answer before
  // the test could look at the window: the server's notes of each new size
  // come in order all the same.
  XSelectInput(d, main, StructureNotifyMask);
  XResizeWindow(d, main, 800, 600);
  XSync(d, False);
  bool shrunk = false, back = false;
  int lastW = 0, lastH = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        while (XPending(d) > 0) {
          XEvent e;
          XNextEvent(d, &e);
          if (e.type != ConfigureNotify || e.xconfigure.window != main) continue;
          lastW = e.xconfigure.width;
          lastH = e.xconfigure.height;
          if (lastW == 800 && lastH == 600) shrunk = true;
          else if (shrunk && lastW == 1024 && lastH == 740) back = true;
        }
        return back;
      },
      "the main window shrunk to 800 x 600 and back at 1024 x 740"))
      << "shrunk " << shrunk << ", last size " << lastW << " x " << lastH;
  XSelectInput(d, main, NoEventMask);

  // The help command hands the English manual (LANG=C) to the opener.
  Click(wx + 1024 - 128 + 18, wy + 640 + 64 + 16);
  std::string opened;
  EXPECT_TRUE(WaitFor(
      [&] {
        std::ifstream in(home + "opened.txt");
        return std::getline(in, opened) && !opened.empty();
      },
      "the desktop opener's record of the manual"));
  EXPECT_EQ(opened, std::string(TV_BUILD_DIR) + "/program/Tervisol_EN.pdf");
  EXPECT_TRUE(fs::exists(opened)) << "the set-up builds the manuals";

  // The font chooser of a label style lists the installed fonts: map display
  // settings, designation settings, the city names' label style, "Select font".
  ASSERT_TRUE(ClickAndWait(wx + 254 + 18, wy + 640 + 64 + 16, "shown", "the map display button"));
  ASSERT_TRUE(ClickAndWait(wx + (1024 - 440) / 2 + 219 + 100, wy + (740 - 727) / 2 + 459 + 12, "shown",
                           "the designation settings button"));
  ASSERT_TRUE(ClickAndWait(wx + (1024 - 390) / 2 + 341 + 14, wy + (740 - 702) / 2 + 291 + 12, "shown",
                           "the city names' label style button"));
  Click(wx + (1024 - 360) / 2 + 140 + 85, wy + (740 - 369) / 2 + 67 + 12);  // "Select font"
  const int fl = wx + (1024 - 388) / 2, listTop = wy + (740 - 414) / 2 + 45;
  // Rows below the chosen one (rows 6 to 10) hold the names of further fonts:
  // light text over the list's fill. The chooser has no signal of its own:
  // wait until they are drawn.
  std::vector<uint8_t> chooser;
  std::set<uint32_t> colours;
  int textPixels = 0;
  const bool listed = WaitFor(
      [&] {
        chooser = Grab(fl, listTop - 45, 388, 414);
        if (chooser.empty()) return false;
        colours.clear();
        textPixels = 0;
        for (int y = 45 + 4 + 20 * 6; y < 45 + 4 + 20 * 11; ++y)
          for (int x = 18; x < 18 + 320; ++x) {
            const uint8_t* p = chooser.data() + (size_t(y) * 388 + x) * 4;
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            textPixels += p[0] > 180 && p[1] > 180 && p[2] > 180;
          }
        return textPixels > 200 && colours.size() > 8u;
      },
      "font names in the font chooser's list");
  ASSERT_FALSE(chooser.empty());
  const std::string png = SaveTestPng("first-start-font-chooser", chooser.data(), 388, 414);
  EXPECT_TRUE(listed) << png;
  EXPECT_GT(textPixels, 200) << "no font names in the list: " << png;
  EXPECT_GT(colours.size(), 8u) << png;
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
}
