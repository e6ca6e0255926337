// Undo stack: push and pop of whole records, the full stack, the empty one.
#include <cstring>

#include "core/core.h"
#include "test_support.h"

namespace {

// Drives the undo functions through the globals MapStyle, UndoStack, UndoCount and
// ProjectModified, which SetUp resets before each test. The memset comes before the defaults so
// that bytes they leave alone are known too, since records are compared with memcmp. A push copies
// the current MapStyle and a pop copies the newest record back.
class UndoStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UndoCount = 0;
    ProjectModified = 0;
    std::memset(&MapStyle, 0, sizeof(MapStyle));
    ResetMapStyleDefaults();
  }
};

TEST_F(UndoStackTest, EmptyStackChangesNothing) {
  const MapStyleRecord before = MapStyle;
  PopSettingsUndo();
  EXPECT_EQ(ProjectModified, 0);
  EXPECT_EQ(UndoCount, 0);
  EXPECT_EQ(std::memcmp(&MapStyle, &before, sizeof(before)), 0);
}

TEST_F(UndoStackTest, PopRestoresTheWholeRecordNewestFirst) {
  MapStyle.areaWest = 1.0;
  MapStyle.reserved14716[3] = 7;  // whole record, reserved bytes too
  PushSettingsUndo();
  EXPECT_EQ(ProjectModified, 1);
  const MapStyleRecord first = MapStyle;
  MapStyle.areaWest = 2.0;
  MapStyle.imageWidth = 999;
  PushSettingsUndo();
  const MapStyleRecord second = MapStyle;
  MapStyle.areaWest = 3.0;

  // Cleared because the pushes had set it; otherwise the pop could not be seen to set it.
  ProjectModified = 0;
  PopSettingsUndo();
  EXPECT_EQ(ProjectModified, 1);
  EXPECT_EQ(std::memcmp(&MapStyle, &second, sizeof(second)), 0);
  PopSettingsUndo();
  EXPECT_EQ(std::memcmp(&MapStyle, &first, sizeof(first)), 0);
  EXPECT_EQ(UndoCount, 0);
}

// Pushes store widths 0 to 1000; dropping 0 leaves 1 in slot 0 and 1000 in slot 999.
TEST_F(UndoStackTest, FullStackDropsTheOldestCopy) {
  for (int i = 0; i <= kUndoCapacity; ++i) {  // 1001 pushes
    MapStyle.imageWidth = i;
    PushSettingsUndo();
  }
  EXPECT_EQ(UndoCount, kUndoCapacity);
  EXPECT_EQ(UndoStack[0].imageWidth, 1);  // the first push's copy is gone
  EXPECT_EQ(UndoStack[kUndoCapacity - 1].imageWidth, kUndoCapacity);
  for (int i = kUndoCapacity; i >= 1; --i) {
    PopSettingsUndo();
    ASSERT_EQ(MapStyle.imageWidth, i);
  }
  // The stack is empty now, so the width stays 1.
  PopSettingsUndo();
  EXPECT_EQ(MapStyle.imageWidth, 1);
}

}  // namespace
