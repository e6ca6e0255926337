// Commands of the main loop that need no window: questions with the
// do-not-show-again bits, the exit question, quadrant keys, the GPS
// commands' undo and modified marks, and the settings saved at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "places/places.h"
#include "toolkit/toolkit.h"
#include "test_support.h"

namespace {

std::vector<int> Answers;
std::vector<int> Asked;  // flags of every question shown
int FakeMessage(const char16_t*, int flags) {
  Asked.push_back(flags);
  if (Answers.empty()) return 1;
  const int r = Answers.front();
  Answers.erase(Answers.begin());
  return r;
}

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowMessageSeam = FakeMessage;
    Answers.clear();
    Asked.clear();
    ResetMapStyleDefaults();
    SetProgramSettingsDefaults();
    MainWindow = nullptr;
    MainGadgets = nullptr;
    // No picture: the commands' renders have nothing to draw into.
    MainLayout = MainLayoutRecord{0, 1024, 740, 0, 0, 0, 0};
    ProjectModified = 0;
    UndoCount = 0;
  }
  void TearDown() override {
    ShowMessageSeam = DefaultShowMessage;
    ChooseFileSeam = DefaultChooseFile;
  }
};

}  // namespace

TEST_F(MainLoopTest, QuestionsWithDoNotShowAgain) {
  struct Case {
    uint32_t flagsBefore;
    int answer;
    int expected;
    uint32_t flagsAfter;
    bool shown;
  } cases[] = {
      {0x00, 1, 1, 0x00, true},   // Yes
      {0x00, 9, 1, 0x08, true},   // Yes, box ticked: never asked again
      {0x00, 2, 0, 0x00, true},   // No
      {0x00, 10, 0, 0x00, true},  // No with the box ticked adds nothing
      {0x00, -1, 0, 0x00, true},  // not shown (quitting): not a Yes
      {0x08, 2, 1, 0x08, false},  // bit set: Yes without asking
  };
  for (const Case& c : cases) {
    AppSettings.dontShowAgainFlags = c.flagsBefore;
    Answers = {c.answer};
    Asked.clear();
    EXPECT_EQ(AskOnce(41, 0x08), c.expected) << c.answer;
    EXPECT_EQ(AppSettings.dontShowAgainFlags, c.flagsAfter) << c.answer;
    EXPECT_EQ(!Asked.empty(), c.shown) << c.answer;
    if (c.shown) EXPECT_EQ(Asked[0], 218);
  }
}

TEST_F(MainLoopTest, ExitQuestion) {
  ProjectModified = 0;
  Answers = {1};
  EXPECT_EQ(ExitQuestion(), 1);
  EXPECT_EQ(Asked.back(), 90);
  Answers = {2};
  EXPECT_EQ(ExitQuestion(), 0);
  ProjectModified = 1;
  Answers = {4};  // Cancel: keep running, nothing saved
  EXPECT_EQ(ExitQuestion(), 0);
  EXPECT_EQ(Asked.back(), 258);
  Answers = {2};  // No: quit without saving
  EXPECT_EQ(ExitQuestion(), 1);
  // A question that cannot be shown is no answer: the changes are kept;
  // without changes the window still closes.
  Answers = {-1};
  EXPECT_EQ(ExitQuestion(), 0);
  EXPECT_EQ(ProjectModified, 1);
  ProjectModified = 0;
  Answers = {-1};
  EXPECT_EQ(ExitQuestion(), 1);
  ProjectModified = 1;
  // Yes, but the save is cancelled in the file chooser: the changes stay.
  ProjectFileName[0] = 0;
  AppSettings.lastProjectPath[0] = 0;
  Answers = {1};
  EXPECT_EQ(ExitQuestion(), 0);
}

TEST_F(MainLoopTest, QuadrantKeysAndWorldReset) {
  ApplyQuadrantKey('3');
  EXPECT_EQ(MapStyle.areaWest, 0);
  EXPECT_EQ(MapStyle.areaNorth, 90);
  EXPECT_EQ(MapStyle.areaEast, 90);
  EXPECT_EQ(MapStyle.areaSouth, 0);
  EXPECT_EQ(UndoCount, 1);
  EXPECT_EQ(ProjectModified, 1);
  ApplyQuadrantKey('5');
  EXPECT_EQ(MapStyle.areaWest, -180);
  EXPECT_EQ(MapStyle.areaNorth, 0);
  EXPECT_EQ(MapStyle.areaSouth, -90);
  ApplyQuadrantKey('9');  // not a quadrant
  EXPECT_EQ(UndoCount, 2);
  RunMainCommand(220);
  EXPECT_EQ(MapStyle.areaWest, -180);
  EXPECT_EQ(MapStyle.areaEast, 180);
  EXPECT_EQ(MapStyle.areaNorth, 90);
  EXPECT_EQ(UndoCount, 3);
  RunMainCommand(266);  // undo
  // The quadrant again, widened about its middle to the Preview's shape.
  EXPECT_NEAR((MapStyle.areaWest + MapStyle.areaEast) / 2, -135, 1e-6);
  EXPECT_EQ(MapStyle.areaSouth, -90);
  EXPECT_EQ(MapStyle.areaNorth, 0);
  EXPECT_EQ(UndoCount, 2);
}

// What the fake place search answers: no place (Cancel), or Vaduz, or with
// GPS points their bounds (west, east, north, south).
PlaceNode FakePlace;
bool FakeChooses = false;
float FakeBounds[4] = {0, 0, 0, 0};
void* FakePlaceSearch(int, int, int, int*, float* bounds) {
  if (!FakeChooses) {
    if (bounds) std::fill(bounds, bounds + 4, 0.0f);
    return nullptr;
  }
  if (bounds) std::copy(FakeBounds, FakeBounds + 4, bounds);
  return &FakePlace;
}

TEST_F(MainLoopTest, PlaceSearchSetsTheAreaOnlyWhenAPlaceIsChosen) {
  PlaceSearchRequesterSeam = FakePlaceSearch;
  FakePlace = PlaceNode{};
  FakePlace.longitude = 9.52154f;
  FakePlace.latitude = 47.14151f;
  const MapStyleRecord before = MapStyle;
  // Cancel: the project stays as it was, unmodified, with no undo step.
  FakeChooses = false;
  RunMainCommand(221);
  RunMainCommand(222);
  EXPECT_EQ(MapStyle.areaWest, before.areaWest);
  EXPECT_EQ(MapStyle.areaNorth, before.areaNorth);
  EXPECT_EQ(UndoCount, 0);
  EXPECT_EQ(ProjectModified, 0);

  // A place: plus and minus 0.045 degrees around it, one undo step.
  FakeChooses = true;
  RunMainCommand(221);
  EXPECT_NEAR(MapStyle.areaWest, 9.52154 - 0.045, 1e-5);
  EXPECT_NEAR(MapStyle.areaEast, 9.52154 + 0.045, 1e-5);
  EXPECT_NEAR(MapStyle.areaNorth, 47.14151 + 0.045, 1e-5);
  EXPECT_NEAR(MapStyle.areaSouth, 47.14151 - 0.045, 1e-5);
  EXPECT_EQ(UndoCount, 1);
  EXPECT_EQ(ProjectModified, 1);

  // GPS points: their bounds widened by a fifth of the span on every side;
  // a single point (no span) by 0.045 degrees.
  const float points[4] = {9.5f, 10.0f, 47.5f, 47.0f};
  std::copy(points, points + 4, FakeBounds);
  RunMainCommand(222);
  EXPECT_NEAR(MapStyle.areaWest, 9.4, 1e-5);
  EXPECT_NEAR(MapStyle.areaEast, 10.1, 1e-5);
  EXPECT_NEAR(MapStyle.areaNorth, 47.6, 1e-5);
  EXPECT_NEAR(MapStyle.areaSouth, 46.9, 1e-5);
  EXPECT_EQ(UndoCount, 2);
  const float single[4] = {9.5f, 9.5f, 47.0f, 47.0f};
  std::copy(single, single + 4, FakeBounds);
  RunMainCommand(222);
  EXPECT_NEAR(MapStyle.areaWest, 9.455, 1e-5);
  EXPECT_NEAR(MapStyle.areaNorth, 47.045, 1e-5);
  PlaceSearchRequesterSeam = DefaultPlaceSearchRequester;
}

TEST_F(MainLoopTest, UnreadableTrackShowsTheMessageAndPushesNothing) {
  ChooseFileSeam = [](int, char16_t* path, const char16_t*, int) {
    const char16_t name[] = u"/nonexistent/track.gpx";
    for (size_t i = 0; i < sizeof name / sizeof name[0]; ++i) path[i] = name[i];
    return 1;
  };
  const double west = MapStyle.areaWest;
  RunMainCommand(223);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], 10);
  EXPECT_EQ(MapStyle.areaWest, west);
  EXPECT_EQ(UndoCount, 0);
  EXPECT_EQ(ProjectModified, 0);
  EXPECT_EQ(std::u16string(AppSettings.lastTrackPath), u"/nonexistent/track.gpx");
}

// The end of the program on a full disk (a file size limit here): the
// settings file keeps its last contents, and the user learns that this
// run's settings were not saved, on the request box as the window is gone.
TEST_F(MainLoopTest, SettingsThatCannotBeSavedAtTheEndAreReported) {
  const std::string home = MakeScratchFolder("main-loop-settings");
  SetUserAppDataFolder(home);
  static std::vector<std::u16string> boxes;
  boxes.clear();
  ShowRequestBoxSeam = [](const char16_t* t1, const char16_t* t2, const char16_t* t3,
                          const char16_t* t4) {
    boxes.insert(boxes.end(), {t1, t2, t3, t4});
  };
  ASSERT_EQ(SaveProgramSettings(), 0);
  const std::string file = home + "Quennark/Tervisol 14/Tervisol.prf";
  const std::string before = ReadFileBytes(file);
  ASSERT_EQ(before.size(), 4180u);
  AppSettings.quality = 17;
  {
    ScopedFileSizeLimit full(1000);
    ShutdownProgram();
  }
  ShowRequestBoxSeam = DefaultShowRequestBox;
  SetUserAppDataFolder("");
  EXPECT_EQ(ReadFileBytes(file), before);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], GetUiText(12));
  EXPECT_EQ(ToUtf8(boxes[2]), file);
}
