// The program on a private Xvfb display: the start screen's "Create new
// project", the map mode, presets and map display requesters answered, then the zoom
// tool clicked down to the demo town, whose roads and labels must show in the
// Preview; the screens are saved for a look.
#include "app/program_on_xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "places/places.h"
#include "platform/platform.h"

TEST_F(ProgramOnXvfb, NewProjectOpensTheMainWindowAndZoomsToTheDemoTown) {
  OpenNewProject();
  if (HasFatalFailure()) return;

  // The world map of a new project.
  const std::vector<uint8_t> world = Grab(wx, wy, 1024, 740);
  ASSERT_FALSE(world.empty());
  SaveTestPng("main-window-new-project", world.data(), 1024, 740);
  std::set<uint32_t> worldColours;
  for (int y = 79; y < 79 + 512; y += 2)
    for (int x = 0; x < 1024; x += 2) {
      const uint8_t* p = world.data() + (size_t(y) * 1024 + x) * 4;
      worldColours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_GT(worldColours.size(), 2u) << "land and water of the world";

  ZoomToDemoTown();
  if (HasFatalFailure()) return;
  const std::vector<uint8_t> shot = Grab(wx, wy, 1024, 740);
  ASSERT_FALSE(shot.empty());
  const std::string png = SaveTestPng("main-window-demo-town", shot.data(), 1024, 740);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
  // The map picture is drawn (land, not the black of an empty view) and
  // the tab bar and tool bar are there.
  auto at = [&](int x, int y) {
    const uint8_t* p = shot.data() + (size_t(y) * 1024 + x) * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_NE(at(512, 79 + 256), 0u) << png;
  EXPECT_NE(at(512, 79 + 256), at(512, 50)) << png;  // the black above the picture
  EXPECT_NE(at(40, 14), at(512, 50)) << png;          // the "Preview" tab
  EXPECT_NE(at(200, 700), 0u) << png;                 // the status bar

  // What a user sees of the demo town: its roads in the colours the style
  // writes for them, and the dark text of its labels, over the land colour.
  ResetMapStyleDefaults();
  auto count = [&](uint32_t argb, int tolerance) {
    size_t n = 0;
    for (int y = 79; y < 79 + 512; ++y)
      for (int x = 0; x < 1024; ++x) {
        const uint32_t p = at(x, y);
        n += std::abs(int(p >> 16) - int(argb >> 16 & 255)) <= tolerance &&
             std::abs(int(p >> 8 & 255) - int(argb >> 8 & 255)) <= tolerance &&
             std::abs(int(p & 255) - int(argb & 255)) <= tolerance;
      }
    return n;
  };
  const size_t pixels = 1024 * 512;
  const size_t land = count(MapStyle.landColor, 3);
  const size_t primary = count(MapStyle.primaryLine.lineColor, 6);
  const size_t secondary = count(MapStyle.secondaryLine.lineColor, 6);
  const size_t motorway = count(MapStyle.motorwayLine.lineColor, 6);
  const size_t text = count(MapStyle.placeLabels[1].fontColor, 40);
  std::printf("land %zu, primary %zu, secondary %zu, motorway %zu, label text %zu of %zu\n", land,
              primary, secondary, motorway, text, pixels);
  EXPECT_LT(land, pixels * 95 / 100) << "an empty map: " << png;
  EXPECT_GT(primary, 300u) << "primary roads: " << png;
  EXPECT_GT(secondary, 300u) << "secondary roads: " << png;
  EXPECT_GT(motorway, 100u) << "motorway: " << png;
  EXPECT_GT(text, 60u) << "label text: " << png;  // "Wendelstadt" alone gives about 130
}

// The place search of the running program: command 221 opens the window,
// a search word and Ok choose the place, and the Preview shows the area
// around it. Vaduz lies far from any detailed data (the Preview shows plain
// land); Schongau lies in the demo town's data (the Preview shows its streets
// and buildings).
TEST_F(ProgramOnXvfb, PlaceSearchMovesThePreviewToTheChosenPlace) {
  if (!Exists(std::string(TV_BUILD_DIR) + "/program/" + kPlaceListFileName))
    GTEST_SKIP() << "no place list in the program folder (made at set-up from the shared data)";
  OpenNewProject();
  if (HasFatalFailure()) return;
  // The Preview's picture of the world: 1024 x 512 at (0, 79).
  const std::vector<uint8_t> world = Grab(wx, wy + 79, 1024, 512);
  ASSERT_FALSE(world.empty());
  auto colourAt = [](const std::vector<uint8_t>& pic, int x, int y) {
    const uint8_t* p = pic.data() + (size_t(y) * 1024 + x) * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  auto colours = [&](const std::vector<uint8_t>& pic) {
    std::map<uint32_t, int> count;
    for (int y = 0; y < 512; y += 2)
      for (int x = 0; x < 1024; x += 2) ++count[colourAt(pic, x, y)];
    return count;
  };
  const uint32_t ocean = colourAt(world, 512 - 30 * 1024 / 360, 256);  // 30 W, 0 N: the Atlantic

  // The place search window (place mode, 730 x 453, centred in the client).
  const int left = wx + (1024 - 730) / 2, top = wy + (740 - 453) / 2;
  auto choose = [&](const std::string& word, const std::string& shot) {
    // The tool bar's place search button opens the window.
    EXPECT_TRUE(ClickAndWait(wx + 56 + 18, wy + 640 + 13 + 16, "shown", "the place search button"));
    TypeLine(word);
    EXPECT_TRUE(ClickAndWait(left + 525 + 46, top + 453 - 41 + 12, "rendered", "Ok on " + word));
    const std::vector<uint8_t> pic = Grab(wx, wy + 79, 1024, 512);
    SaveTestPng(shot, pic.data(), 1024, 512);
    return pic;
  };

  const std::vector<uint8_t> vaduz = choose("vaduz", "main-window-place-vaduz");
  ASSERT_FALSE(vaduz.empty());
  const auto vaduzColours = colours(vaduz);
  EXPECT_EQ(vaduzColours.count(ocean), 0u) << "no ocean around Vaduz";
  int landSamples = 0;
  uint32_t land = 0;
  for (const auto& [colour, n] : vaduzColours)
    if (n > landSamples) land = colour, landSamples = n;
  EXPECT_GT(landSamples, 512 * 256 * 95 / 100) << "plain land: no detailed data around Vaduz";
  EXPECT_NE(land, 0u);
  EXPECT_NE(colourAt(vaduz, 512, 256), colourAt(world, 512, 256)) << "the Preview changed";

  const std::vector<uint8_t> schongau = choose("schongau", "main-window-place-schongau");
  ASSERT_FALSE(schongau.empty());
  const auto schongauColours = colours(schongau);
  EXPECT_EQ(schongauColours.count(ocean), 0u);
  EXPECT_GT(schongauColours.count(land), 0u) << "the same land colour between the streets";
  EXPECT_GT(schongauColours.size(), vaduzColours.size() + 20) << "the demo town's streets and buildings";
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
}

// A Mercator world map with the Blue Marble satellite picture and the Ocean
// Classic picture, opened as the last project: the map library widens the
// 4320 x 2160 map to 720 degrees, the world in its middle half. Beyond 180
// degrees the Preview and the full-size view show the plain water colour:
// no copy of the ocean picture with dark land holes, no black columns.
TEST_F(ProgramOnXvfb, MercatorWorldWithPicturesShowsTheWaterColourBeyond180Degrees) {
  if (!Exists(std::string(TV_BUILD_DIR) + "/data/bluemarble/ocean_wgs84.mbtiles"))
    GTEST_SKIP() << "no background pictures in the data folder (marble-qt-data is not installed)";
  const std::string home = MakeScratchFolder("xvfb-mercator-world");
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  ResetMapStyleDefaults();
  MapStyle.projection = 1;
  MapStyle.backgroundMode = 2;  // "Korvel Blue Marble"
  MapStyle.oceanStyle = 1;      // "Ocean Classic"
  MapStyle.signature = kStyleSignature;
  MapStyle.version = kFormatVersion;
  const uint32_t water = MapStyle.waterColor;
  const std::string project = home + "world.prj";
  {
    std::ofstream out(project, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&MapStyle), sizeof MapStyle);
  }
  SetProgramSettingsDefaults();
  const std::u16string path = ToUtf16(project);
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, path);
  ASSERT_EQ(SaveProgramSettings(), 0);
  unsetenv("XDG_DATA_HOME");
  StartProgramIn(home, home, "/usr/bin:/bin");
  ASSERT_TRUE(WaitForSignal("start choices", 0, "start-up"));
  const int sx = (kScreenW - 680) / 2, sy = (kScreenH - 578) / 2;
  ASSERT_TRUE(ClickAndWait(sx + 16 + 100, sy + 540 + 12, "rendered", "Open last project"));

  auto isWater = [&](const uint8_t* p) {
    return p[0] == ((water >> 16) & 0xFF) && p[1] == ((water >> 8) & 0xFF) && p[2] == (water & 0xFF);
  };
  // Counts the pixels of columns [first, end) that are not the water colour,
  // and the columns that are mostly black.
  auto look = [&](const std::vector<uint8_t>& shot, int w, int h, int first, int end, int* black) {
    size_t other = 0;
    *black = 0;
    for (int x = 0; x < w; ++x) {
      int dark = 0;
      for (int y = 0; y < h; ++y) {
        const uint8_t* p = shot.data() + (size_t(y) * w + x) * 4;
        if (x >= first && x < end) other += !isWater(p);
        dark += p[0] + p[1] + p[2] < 24;
      }
      *black += dark > h / 2;
    }
    return other;
  };
  // The fitted Preview: 1024 x 512 at (0, 79); the world in columns 256 to
  // 767 (one column either side may be anti-aliased).
  const std::vector<uint8_t> preview = Grab(wx, wy + 79, 1024, 512);
  const std::string previewPng = SaveTestPng("mercator-world-pictures-preview", preview.data(), 1024, 512);
  int black = 0;
  EXPECT_EQ(look(preview, 1024, 512, 0, 255, &black), 0u) << "west of the world: " << previewPng;
  EXPECT_EQ(look(preview, 1024, 512, 770, 1024, &black), 0u) << "east of the world: " << previewPng;
  EXPECT_EQ(black, 0) << "black columns: " << previewPng;

  // The "Full screen" view at its top-left corner: 1000 x 609 of the map's
  // first 1080 columns, all west of the world.
  ASSERT_TRUE(ClickAndWait(wx + 80 + 40, wy + 3 + 12, "rendered", "the Full screen tab"));
  const std::vector<uint8_t> full = Grab(wx, wy + 31, 1000, 609);
  const std::string fullPng = SaveTestPng("mercator-world-pictures-full-size", full.data(), 1000, 609);
  EXPECT_EQ(look(full, 1000, 609, 0, 1000, &black), 0u) << "west of the world: " << fullPng;
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
}
