// An export of a big map through the application's own two-bar progress
// requester on the demo town: a Cancel click in the requester stops it after
// the piece that is rendering, its resume file stays, and the start-up's
// resume step finishes the export behind the recorded piece.
#include <filesystem>
#include <string>

#include "app_requester_fixture.h"
#include "demo_workers.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "stylewriter/stylewriter.h"

namespace fs = std::filesystem;

namespace {

std::string Chosen;
int ChooseFake(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(Chosen));
  return 1;
}

// The requester's real update, with a click on its Cancel button pushed
// before the time estimate of the second piece (bar 0 polled).
int Estimates = 0;
int (*RealUpdate)(int, float, const char*, int) = nullptr;
WsWindow* Window = nullptr;
int ClickingUpdate(int bar, float percent, const char* text, int poll) {
  if (bar == 0 && poll == 1 && Estimates++ == 1) {
    const int L = (800 - 480) / 2, T = (600 - 195) / 2;
    WsScriptClick(Window, L + 369 + 40, T + 156 + 10);
  }
  return RealUpdate(bar, percent, text, poll);
}

class ExportWiring : public CoreRequesters {
 protected:
  void SetUp() override {
    CoreRequesters::SetUp();
    std::string why;
    if (!SetUpDemoEnvironment(&why, "wiring-tmp")) GTEST_SKIP() << why;
    InstallCoreRequesterSeams();
    folder = MakeScratchFolder("export-wiring");
    SetUserAppDataFolder(folder + "user/");
    ResetMapStyleDefaults();
    MapStyle.mapMode = 1;
    MapStyle.projection = 0;
    MapStyle.areaWest = 10.86;
    MapStyle.areaEast = 10.94;
    MapStyle.areaNorth = 47.83;
    MapStyle.areaSouth = 47.77;
    MapStyle.tileSize = 256;
    MapStyle.zoomLevel = 14;
    ExportPieceSizeOverride = 1024;
    AppSettings.imageFormat = 2;  // PNG pieces
    AppSettings.geotiffPieces = 0;
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(folder + "town.prj"));
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(folder));
    ChooseFileSeam = ChooseFake;
    Chosen = folder + "Town.png";
    RealUpdate = UpdateDualProgressSeam;
    Window = ws;
    Estimates = 0;
  }
  void TearDown() override {
    if (!RealUpdate) return CoreRequesters::TearDown();
    UpdateDualProgressSeam = RealUpdate;
    ChooseFileSeam = DefaultChooseFile;
    ExportPieceSizeOverride = 0;
    MbtilesUpdateMode = 0;
    ExportRunning = 0;
    FreeMapBuffer();
    SetUserAppDataFolder("");
    CoreRequesters::TearDown();
  }
  int Pieces() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().rfind("Town_", 0) == 0 && e.path().extension() == ".png") ++n;
    return n;
  }
  std::string folder;
};

TEST_F(ExportWiring, CancelInTheRequesterStopsAndTheNextStartResumes) {
  UpdateDualProgressSeam = ClickingUpdate;
  ExportRunning = 1;
  ViewMode = 1;
  ExportMap();
  ViewMode = 0;
  ExportRunning = 0;
  EXPECT_EQ(RenderCancelled, 1);
  EXPECT_EQ(Estimates, 2);
  EXPECT_EQ(ProgressGadgets, nullptr) << "the requester is closed";
  EXPECT_EQ(Pieces(), 2);
  ASSERT_TRUE(fs::exists(folder + "town.prj.mmp"));
  // The area and size of the project are back.
  EXPECT_DOUBLE_EQ(MapStyle.areaWest, 10.86);

  UpdateDualProgressSeam = RealUpdate;
  RenderCancelled = 0;
  ASSERT_EQ(ResumeInterruptedExport(), 1);
  EXPECT_EQ(RenderCancelled, 0);
  EXPECT_EQ(MbtilesUpdateMode, 0);
  EXPECT_EQ(ExportRunning, 0);
  EXPECT_FALSE(fs::exists(folder + "town.prj.mmp")) << "a finished export deletes its resume file";
  const int all = Pieces();
  EXPECT_GT(all, 2);
  EXPECT_EQ(all % 2, 0) << "whole rows of pieces";
  EXPECT_EQ(ResumeInterruptedExport(), 0);  // nothing left to resume
}

}  // namespace
