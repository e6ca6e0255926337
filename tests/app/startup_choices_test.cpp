// Start-up without windows: the stored window place moved onto the virtual
// screen, and the project that the start screen's choice opens.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// Each case gives a virtual screen, a stored place and the expected result. An unset coordinate on
// either axis leaves all four values alone, even a size larger than the screen.
TEST(StartupWindowPlace, MovedOntoTheVirtualScreenAndCutToIt) {
  // One past the 16-bit range, so it cannot be confused with the real coordinates in the table.
  constexpr int kUnset = 0x10000;
  struct Case {
    const char* what;
    int left, top, width, height;       // the virtual screen
    int x, y, w, h;                     // stored
    int wantX, wantY, wantW, wantH;
  } const cases[] = {
      {"unset x: left alone", 0, 0, 1920, 1080, kUnset, 40, 3000, 2000, kUnset, 40, 3000, 2000},
      {"unset y: left alone", 0, 0, 1920, 1080, 40, kUnset, 3000, 2000, 40, kUnset, 3000, 2000},
      {"on the screen", 0, 0, 1920, 1080, 100, 50, 1024, 740, 100, 50, 1024, 740},
      {"last column and row", 0, 0, 1920, 1080, 1919, 1079, 1024, 740, 1919, 1079, 1024, 740},
      {"right of the screen", 0, 0, 1920, 1080, 1920, 50, 1024, 740, 0, 50, 1024, 740},
      {"above and left", 0, 0, 1920, 1080, -5, -1, 1024, 740, 0, 0, 1024, 740},
      {"larger than the screen", 0, 0, 1280, 800, 10, 10, 1600, 1200, 10, 10, 1280, 800},
      // A second monitor left of and above the first: negative coordinates
      // are on the screen, and the screen ends at left + width.
      {"on the left monitor", -1920, 0, 3840, 1080, -1500, 100, 1024, 740, -1500, 100, 1024, 740},
      {"beyond the right monitor", -1920, 0, 3840, 1080, 2500, 100, 1024, 740, -1920, 100, 1024,
       740},
      {"on the upper monitor", 0, -1080, 1920, 2160, 10, -700, 1024, 740, 10, -700, 1024, 740},
      {"below the lower monitor", 0, -1080, 1920, 2160, 10, 1500, 1024, 740, 10, -1080, 1024,
       740},
  };
  // The axes are handled separately, and the far edges are exclusive: on a 1920 wide screen x =
  // 1919 stays, while x = 1920 goes back to the left edge and y = 50 is kept. With left = -1920
  // and width 3840 the screen ends at 1920, so 2500 becomes -1920. The size is cut to the whole
  // screen, not to the room right of x: 1600 at x = 10 becomes 1280 and still starts at 10.
  for (const Case& c : cases) {
    ProgramSettings s{};
    s.windowX = c.x;
    s.windowY = c.y;
    s.windowWidth = c.w;
    s.windowHeight = c.h;
    ClampWindowToScreen(s, c.left, c.top, c.width, c.height);
    EXPECT_EQ(s.windowX, c.wantX) << c.what;
    EXPECT_EQ(s.windowY, c.wantY) << c.what;
    EXPECT_EQ(s.windowWidth, c.wantW) << c.what;
    EXPECT_EQ(s.windowHeight, c.wantH) << c.what;
  }
}

// Leaves a saved town.prj in a scratch folder and default values in MapStyle, so each test can
// tell a loaded project from an untouched record.
class StartChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeScratchFolder("start-choice");
    ResetMapStyleDefaults();
    MapStyle.areaWest = 9.47;
    MapStyle.areaEast = 9.64;
    // Stored upside down: south above north.
    MapStyle.areaNorth = 47.04;
    MapStyle.areaSouth = 47.27;
    MapStyle.imageWidth = 1234;
    // SaveProject takes no path, so the name has to stand in AppSettings before the call.
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "town.prj"));
    ASSERT_EQ(SaveProject(), 0);
    // Without this reset the width 1234 would still be in memory, and the tests could not tell
    // whether the project was loaded.
    ResetMapStyleDefaults();
  }
  std::string folder;
};

TEST_F(StartChoice, LastProjectIsLoadedRightWayUp) {
  OpenStartChoiceProject(4);
  EXPECT_EQ(MapStyle.imageWidth, 1234);
  // The file holds north 47.04 and south 47.27; loading has to exchange them so that north is the
  // larger.
  EXPECT_DOUBLE_EQ(MapStyle.areaNorth, 47.27);
  EXPECT_DOUBLE_EQ(MapStyle.areaSouth, 47.04);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder + "town.prj");
}

TEST_F(StartChoice, NewProjectKeepsOnlyTheFolder) {
  const MapStyleRecord defaults = MapStyle;
  for (int choice : {1, 2}) {
    // Set again on each pass, because the previous choice cut the path down to its folder.
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "town.prj"));
    OpenStartChoiceProject(choice);  // 2: the open dialog is cancelled
    EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder) << choice;
    EXPECT_EQ(MapStyle.imageWidth, defaults.imageWidth) << choice;
  }
  // A failed start screen (-1) changes nothing.
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "town.prj"));
  OpenStartChoiceProject(-1);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder + "town.prj");
  EXPECT_EQ(MapStyle.imageWidth, defaults.imageWidth);
}

}  // namespace
