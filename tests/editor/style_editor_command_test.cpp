// The main window's command 261 ("Fast map editing mode") around the style
// editor: Ok leaves one undo step and marks the project modified; an editor
// that cannot open, or a Cancel, leaves neither; the command renders no map
// of its own before the editor opens.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "editor/editor.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "stylewriter/stylewriter.h"
#include "toolkit/toolkit.h"

namespace {

int EditorResult = 1;
bool EditorEdits = false;
int FakeEditor(void* record, int, int, int) {
  if (EditorEdits) static_cast<MapStyleRecord*>(record)->landColor ^= 0x00FFFFFF;
  return EditorResult;
}

class StyleEditorCommand : public ::testing::Test {
 protected:
  // Without render workers a full render would wait for ever: a map of no
  // pixels has no map image, so the command's renders have nothing to do.
  static void Reset() {
    ResetMapStyleDefaults();
    MapStyle.imageWidth = MapStyle.imageHeight = 0;
  }
  void SetUp() override {
    Reset();
    SetProgramSettingsDefaults();
    MainWindow = nullptr;  // no picture: the command's renders draw nothing
    MainGadgets = nullptr;
    MainLayout = MainLayoutRecord{0, 1024, 740, 0, 0, 0, 0};
    ProjectModified = 0;
    UndoCount = 0;
  }
  void TearDown() override { RunStyleEditorSeam = DefaultRunStyleEditor; }
};

TEST_F(StyleEditorCommand, UndoStepAndModifiedMarkOnlyWhenSomethingChanged) {
  struct Case {
    const char* name;
    int result;
    bool edits;
    int undoSteps, modified;
  };
  const Case cases[] = {
      {"ok", 0, true, 1, 1},
      {"ok without a change", 0, false, 1, 1},
      {"cancel", 1, false, 0, 0},
      {"could not open", 1, false, 0, 0},
      {"quit with edits", -1, true, 1, 1},
  };
  RunStyleEditorSeam = FakeEditor;
  for (const Case& c : cases) {
    Reset();
    UndoCount = 0;
    ProjectModified = 0;
    EditorResult = c.result;
    EditorEdits = c.edits;
    const MapStyleRecord before = MapStyle;
    RunMainCommand(261);
    EXPECT_EQ(UndoCount, c.undoSteps) << c.name;
    EXPECT_EQ(ProjectModified, c.modified) << c.name;
    if (c.undoSteps == 1)
      EXPECT_EQ(std::memcmp(&UndoStack[0], &before, sizeof before), 0) << c.name;
  }
  // A project modified before keeps its mark after a Cancel.
  ProjectModified = 1;
  UndoCount = 0;
  EditorResult = 1;
  EditorEdits = false;
  RunMainCommand(261);
  EXPECT_EQ(ProjectModified, 1);
  EXPECT_EQ(UndoCount, 0);

  // A full undo stack is the same after a Cancel, its oldest copy included,
  // and the project stays unmodified.
  for (int k = 0; k < kUndoCapacity; ++k) {
    UndoStack[k] = MapStyle;
    UndoStack[k].landColor = 0xFF000000u | uint32_t(k);
  }
  UndoCount = kUndoCapacity;
  ProjectModified = 0;
  const std::vector<MapStyleRecord> full(UndoStack, UndoStack + kUndoCapacity);
  RunMainCommand(261);
  EXPECT_EQ(ProjectModified, 0);
  ASSERT_EQ(UndoCount, kUndoCapacity);
  EXPECT_EQ(std::memcmp(UndoStack, full.data(), sizeof(MapStyleRecord) * kUndoCapacity), 0);
  // With an Ok the oldest copy goes for the new step.
  EditorResult = 0;
  RunMainCommand(261);
  EXPECT_EQ(UndoCount, kUndoCapacity);
  EXPECT_EQ(UndoStack[0].landColor, 0xFF000001u);
}

// The real editor behind the seam: without a main window it cannot open.
TEST_F(StyleEditorCommand, EditorThatCannotOpenHasNoSideEffect) {
  InstallStyleEditor();
  const MapStyleRecord before = MapStyle;
  RunMainCommand(261);
  EXPECT_EQ(UndoCount, 0);
  EXPECT_EQ(ProjectModified, 0);
  EXPECT_EQ(std::memcmp(&MapStyle, &before, sizeof before), 0);
}

// The editor renders its preview window itself: the command opens it without
// a full-size render first (one render progress over a still black window
// and then a second over the editor). From the fitted Preview the editor gets
// no map image; from the full-size view it gets that view's map as it is.
// Either way it runs in the full-size view.
TEST_F(StyleEditorCommand, OpensTheEditorWithoutRenderingTheMap) {
  static int progressShown;
  static uint8_t* mapImageSeen;
  static int firstByte, viewModeSeen;
  progressShown = 0;
  OpenRenderProgressSeam = [](const char16_t*) { ++progressShown; };
  // A render that would start is cancelled at once: no workers run here.
  PollRenderCancelSeam = [] { return 1; };
  RunStyleEditorSeam = [](void*, int, int, int) {
    mapImageSeen = MapImage;
    viewModeSeen = ViewMode;
    firstByte = MapImage ? MapImage[0] : -1;
    return 1;
  };
  struct Case {
    int viewMode;
    bool mapImage;
  };
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    Reset();
    MapStyle.imageWidth = 64;
    MapStyle.imageHeight = 32;
    ViewMode = c.viewMode;
    progressShown = 0;
    AllocateMapBuffer();
    uint8_t* const shown = MapImage;
    std::memset(shown, 0x5A, 64 * 32 * 4);
    mapImageSeen = nullptr;
    RunMainCommand(261);
    EXPECT_EQ(progressShown, 0) << "view " << c.viewMode;
    // The editor's classes are the full-size map's, whichever view it was
    // opened from; the Preview is shown again after it.
    EXPECT_EQ(viewModeSeen, 1) << "view " << c.viewMode;
    EXPECT_EQ(ViewMode, 0) << "view " << c.viewMode;
    if (c.mapImage) {
      EXPECT_EQ(mapImageSeen, shown);
      EXPECT_EQ(firstByte, 0x5A) << "the full-size map was rendered again";
    } else {
      EXPECT_EQ(mapImageSeen, nullptr);
    }
  }
  OpenRenderProgressSeam = DefaultOpenRenderProgress;
  PollRenderCancelSeam = DefaultPollRenderCancel;
}

}  // namespace
