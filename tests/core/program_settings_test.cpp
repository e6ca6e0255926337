// Program settings: defaults, the settings file round trip, damaged files and
// the desktop-size check.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// FakeScreen reads these two at each call, so a test changes the desktop by writing them before it
// loads the settings. 1920 x 1080 lies above the smallest desktop that loading accepts.
int g_screenWidth = 1920, g_screenHeight = 1080;
bool FakeScreen(int& w, int& h) {
  w = g_screenWidth;
  h = g_screenHeight;
  return true;
}
// -1 stands for an exit that was not asked for. The settings code ends the program with 0, so 0
// could not serve as the start value.
int g_exitCode = -1;
// Unlike a real exit this returns to its caller, so LoadProgramSettings runs on behind the call
// and the test can then check the code and the message.
void FakeExit(int code) { g_exitCode = code; }
std::u16string g_requestText;
void FakeRequestBox(const char16_t* t1, const char16_t*, const char16_t*, const char16_t*) {
  g_requestText = t1;
}

// Each test starts with zeroed settings, a scratch user folder and fakes for the screen, the exit
// and the message box. file_ is where the settings file is expected; writing one is left to the
// tests.
class ProgramSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeScratchFolder("program_settings");
    SetUserAppDataFolder(home_);
    ScreenSizeSeam = FakeScreen;
    ExitProgramSeam = FakeExit;
    ShowRequestBoxSeam = FakeRequestBox;
    g_screenWidth = 1920;
    g_screenHeight = 1080;
    g_exitCode = -1;
    g_requestText.clear();
    UiLanguage = 2;
    std::memset(&AppSettings, 0, sizeof(AppSettings));
    folder_ = home_ + "Quennark/Tervisol 14/";
    file_ = folder_ + "Tervisol.prf";
  }
  void TearDown() override {
    // The seams are globals that outlive the test, so the real functions must go back in before
    // another fixture runs.
    ScreenSizeSeam = PrimaryScreenSize;
    ExitProgramSeam = DefaultExitProgram;
    ShowRequestBoxSeam = DefaultShowRequestBox;
    SetUserAppDataFolder("");
  }
  std::string home_, folder_, file_;
};

// The result of LoadProgramSettings is the language and not an error code: 0 here without a file,
// 3 after a saved 3, and 2 for a stored value out of range.
TEST_F(ProgramSettingsTest, FirstStartHasTheDefaults) {
  EXPECT_EQ(LoadProgramSettings(), 0);
  EXPECT_EQ(AppSettings.language, 0);
  EXPECT_EQ(AppSettings.imageFormat, 5);
  EXPECT_EQ(AppSettings.tileFormat, 1);
  EXPECT_EQ(AppSettings.quality, 80);
  EXPECT_EQ(AppSettings.windowStateFlags, 1u);
  EXPECT_EQ(AppSettings.windowX, 0x10000);
  EXPECT_EQ(AppSettings.windowHeight, 740);
  EXPECT_EQ(AppSettings.reserved3120, 1);
  EXPECT_EQ(AppSettings.editorPreviewSize, 2);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder_ + "Projects/");
  EXPECT_EQ(ToUtf8(AppSettings.presetsFolder), folder_ + "Presets/");
  EXPECT_EQ(ToUtf8(AppSettings.imagesFolder), folder_ + "Images/");
  EXPECT_EQ(AppSettings.lastTrackPath[0], 0);
  EXPECT_EQ(SettingsPathW, file_);
  EXPECT_EQ(g_exitCode, -1);
}

TEST_F(ProgramSettingsTest, EveryFieldSurvivesSaveAndLoad) {
  // Loading first gives the fields this test leaves alone their defaults, so that the comparison
  // of whole records at the end covers them too.
  LoadProgramSettings();
  ProgramSettings& s = AppSettings;
  s.dontShowAgainFlags = 0x12;
  s.reserved4 = 77;
  s.showQuickHelp = 0;
  s.windowX = 11;
  s.windowY = 12;
  s.windowWidth = 800;  // narrower than the minimum stays as it is
  s.windowHeight = 900;
  s.language = 3;
  s.tileFormat = 4;
  s.imageFormat = 6;
  s.quality = 17;
  U16Copy(s.lastProjectPath, 512, u"/maps/Alps.prj");
  U16Copy(s.imagesFolder, 512, u"/maps/images/");
  s.coordinateFormat = 2;
  U16Copy(s.presetsFolder, 512, u"/maps/x.prs");
  s.reserved3120 = 5;
  s.windowStateFlags = 8;
  U16Copy(s.lastTrackPath, 512, u"/tracks/a.gpx");
  s.tilesAsMbtiles = 1;
  s.geotiffPieces = 0;
  s.geotiffJpeg = 0;
  s.editorPreviewSize = 1;
  s.restoreX = 21;
  s.restoreY = 22;
  s.restoreWidth = 1500;
  s.restoreHeight = 1000;
  s.uiTheme = 1;
  ASSERT_EQ(SaveProgramSettings(), 0);
  // The file is the plain memory image of the record, 4180 bytes, so one copy serves to check both
  // the file and the later load.
  const ProgramSettings saved = AppSettings;
  const std::string file = ReadFileBytes(file_);
  ASSERT_EQ(file.size(), 4180u);
  EXPECT_EQ(std::memcmp(file.data(), &saved, sizeof(saved)), 0);

  // With the record and UiLanguage zeroed, the values found after the load must have come from the
  // file.
  std::memset(&AppSettings, 0, sizeof(AppSettings));
  UiLanguage = 0;
  EXPECT_EQ(LoadProgramSettings(), 3);
  EXPECT_EQ(UiLanguage, 3);
  EXPECT_EQ(std::memcmp(&AppSettings, &saved, sizeof(saved)), 0);
}

TEST_F(ProgramSettingsTest, LoadingRaisesTheHeightAndClearsTheTool) {
  LoadProgramSettings();
  // Loading raises a height of 600 to the minimum of 740, whereas a narrow width, such as the 800
  // of the test above, is kept.
  AppSettings.windowHeight = 600;
  AppSettings.mouseTool = 4;
  ASSERT_EQ(SaveProgramSettings(), 0);
  LoadProgramSettings();
  EXPECT_EQ(AppSettings.windowHeight, 740);
  EXPECT_EQ(AppSettings.mouseTool, 0);
}

// The flags are set before there is a file, so filling in the defaults must spare them. The second
// load starts from zeros and can take the 2 from the file alone.
TEST_F(ProgramSettingsTest, DoNotShowAgainSurvivesTheDefaults) {
  AppSettings.dontShowAgainFlags = 2;  // ticked in the reset question
  LoadProgramSettings();               // no file yet
  EXPECT_EQ(AppSettings.dontShowAgainFlags, 2u);
  ASSERT_EQ(SaveProgramSettings(), 0);
  std::memset(&AppSettings, 0, sizeof(AppSettings));
  LoadProgramSettings();
  EXPECT_EQ(AppSettings.dontShowAgainFlags, 2u);
}

TEST_F(ProgramSettingsTest, BadValuesAndTextsAreReplacedByDefaults) {
  LoadProgramSettings();
  const ProgramSettings defaults = AppSettings;
  ProgramSettings bad = defaults;
  bad.language = 9;
  bad.tileFormat = 5;
  bad.imageFormat = 0xFFFF;
  bad.quality = 0;
  bad.coordinateFormat = -1;
  bad.editorPreviewSize = 3;
  bad.uiTheme = 2;
  bad.tilesAsMbtiles = 7;
  // A size out of range takes the default, not the nearest limit: -5 becomes 1024, and the height
  // of 1 << 30 becomes 740.
  bad.windowWidth = -5;
  bad.restoreHeight = 1 << 30;
  for (char16_t& c : bad.lastTrackPath) c = u'x';    // no NUL anywhere
  for (char16_t& c : bad.lastProjectPath) c = u'p';
  bad.imageFormat = 0xFFFF;
  // The file is written here without SaveProgramSettings, so its folder has to be made first.
  MakeFolders(folder_);
  ASSERT_TRUE(WriteFileBytes(file_, &bad, sizeof(bad)));
  // An unknown language shows English, not the system language.
  EXPECT_EQ(LoadProgramSettings(), 2);
  EXPECT_EQ(AppSettings.language, 2);
  EXPECT_EQ(AppSettings.tileFormat, 1);
  EXPECT_EQ(AppSettings.imageFormat, 5);
  EXPECT_EQ(AppSettings.quality, 80);
  EXPECT_EQ(AppSettings.coordinateFormat, 0);
  EXPECT_EQ(AppSettings.editorPreviewSize, 2);
  EXPECT_EQ(AppSettings.uiTheme, 0);
  EXPECT_EQ(AppSettings.tilesAsMbtiles, 0);
  EXPECT_EQ(AppSettings.windowWidth, 1024);
  EXPECT_EQ(AppSettings.restoreHeight, 740);
  EXPECT_EQ(AppSettings.lastTrackPath[0], 0);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder_ + "Projects/");
  EXPECT_EQ(UiLanguage, 2);
  // 5 and -1 lie just outside 0 and 4, which the tests here load as valid languages.
  for (int language : {5, -1}) {
    bad.language = language;
    ASSERT_TRUE(WriteFileBytes(file_, &bad, sizeof(bad)));
    EXPECT_EQ(LoadProgramSettings(), 2) << language;
  }
}

TEST_F(ProgramSettingsTest, ShortFilesKeepTheDefaultsBehindThem) {
  LoadProgramSettings();
  const ProgramSettings defaults = AppSettings;
  ProgramSettings custom = defaults;
  custom.quality = 55;
  custom.language = 4;
  for (int i = 0; i < 300; ++i) custom.lastProjectPath[i] = u'a';
  custom.lastProjectPath[300] = 0;
  custom.uiTheme = 1;
  MakeFolders(folder_);
  // The path (bytes 44 to 1068) ends with its terminator at bytes 644 and
  // 645: a file cut behind it keeps the path, one cut before it does not.
  const size_t cuts[] = {0, 3, 40, 44 + 100, 645, 646, 700, 1068, 4179};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(WriteFileBytes(file_, &custom, cut));
    LoadProgramSettings();
    // The quality ends at byte 44, so a cut at 40 still gives the default 80.
    EXPECT_EQ(AppSettings.quality, cut >= 44 ? 55 : 80);
    // The language ends at byte 32: the cut at 40 keeps it although the quality behind it is lost.
    EXPECT_EQ(AppSettings.language, cut >= 32 ? 4 : 0);
    // A path cut by the end of the file is not taken half.
    if (cut >= 646) EXPECT_EQ(U16Length(AppSettings.lastProjectPath, 512), 300u);
    else EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder_ + "Projects/");
    // The cut at 4179 loses just the last byte of the file. The 1 sits in the low byte at 4176,
    // and the missing high byte stays 0 from the defaults.
    EXPECT_EQ(AppSettings.uiTheme, cut > 4176 ? 1 : 0);
  }
}

TEST_F(ProgramSettingsTest, SmallDesktopEndsTheProgramWithTheMessage) {
  const int sizes[][2] = {{1280, 720}, {1000, 800}};
  // The first size is too low (720 under 740), the second too narrow (1000 under 1024), so each
  // limit is tested without the other.
  for (const auto& size : sizes) {
    g_screenWidth = size[0];
    g_screenHeight = size[1];
    g_exitCode = -1;
    LoadProgramSettings();
    EXPECT_EQ(g_exitCode, 0);
    EXPECT_EQ(g_requestText, GetUiText(11));
  }
  // Exactly 1024 x 740 is still large enough: the limits are inclusive.
  g_screenWidth = 1024;
  g_screenHeight = 740;
  g_exitCode = -1;
  LoadProgramSettings();
  EXPECT_EQ(g_exitCode, -1);
}

// A disk that fills up part-way through the file (a file size limit here).
TEST_F(ProgramSettingsTest, UnwritableSettingsFileFailsWithoutHarm) {
  LoadProgramSettings();
  ASSERT_EQ(SaveProgramSettings(), 0);
  const std::string before = ReadFileBytes(file_);
  // A changed value makes a write that went through visible, since the file would then differ from
  // the bytes read before.
  AppSettings.quality = 12;
  int result;
  {
    // 1000 bytes are fewer than the 4180 of a settings file, so the write stops part-way. The
    // block lifts the limit again before the checks run.
    ScopedFileSizeLimit full(1000);
    result = SaveProgramSettings();
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(ReadFileBytes(file_), before);
  EXPECT_EQ(TemporaryFilesBeside(file_), std::vector<std::string>{});
}

}  // namespace
