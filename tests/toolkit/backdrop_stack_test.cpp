// Requesters save and dim the main window's client area and put it back.
#include "toolkit/toolkit_fixture.h"

#include <cstring>
#include <vector>

#include "core/core.h"

namespace {

class BackdropStackTest : public ScriptedWindowTest {
 protected:
  void SetUp() override {
    ScriptedWindowTest::SetUp();
    // A picture with every byte value in it.
    for (size_t i = 0; i < size_t(kW) * kH * 4; ++i) MainWindow->backBuffer[i] = uint8_t(i * 7 + i / 4);
    BackdropStackDepth = 0;
  }
  std::vector<uint8_t> Back() const {
    return std::vector<uint8_t>(MainWindow->backBuffer, MainWindow->backBuffer + size_t(kW) * kH * 4);
  }
  std::vector<uint8_t> Background() const {
    return std::vector<uint8_t>(MainWindow->background, MainWindow->background + size_t(kW) * kH * 4);
  }
};

}  // namespace

TEST_F(BackdropStackTest, OpenAndCloseLeavesBothPicturesAsBefore) {
  const std::vector<uint8_t> back = Back(), background = Background();
  SaveAndDimMapArea();
  EXPECT_EQ(BackdropStackDepth, 1);
  EXPECT_NE(Back(), back);
  EXPECT_EQ(Background(), Back());  // erased gadgets show the dimmed picture
  RestoreMapArea();
  EXPECT_EQ(BackdropStackDepth, 0);
  EXPECT_EQ(Back(), back);
  EXPECT_EQ(Background(), back);  // the background takes the saved picture
}

TEST_F(BackdropStackTest, NestedRequestersDimTwiceAndUnwindInOrder) {
  const std::vector<uint8_t> back = Back();
  SaveAndDimMapArea();
  const std::vector<uint8_t> once = Back();
  SaveAndDimMapArea();
  const std::vector<uint8_t> twice = Back();
  for (size_t i = 0; i < back.size(); i += 4 * 997) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(once[i + c], back[i + c] * 127 / 255);
      EXPECT_EQ(twice[i + c], (back[i + c] * 127 / 255) * 127 / 255);
    }
  }
  RestoreMapArea();
  EXPECT_EQ(Back(), once);
  RestoreMapArea();
  EXPECT_EQ(Back(), back);
}

TEST_F(BackdropStackTest, EmptyPopAndPushesBeyondTheStack) {
  const std::vector<uint8_t> back = Back();
  RestoreMapArea();
  EXPECT_EQ(BackdropStackDepth, 0);
  EXPECT_EQ(Back(), back);
  // Twelve nested pushes: the two beyond the ten slots save nothing, but
  // every pop pairs with its push and the first push's picture comes back.
  for (int i = 0; i < 12; ++i) SaveAndDimMapArea();
  EXPECT_EQ(BackdropStackDepth, 12);
  for (int i = 0; i < 12; ++i) RestoreMapArea();
  EXPECT_EQ(BackdropStackDepth, 0);
  EXPECT_EQ(Back(), back);
  for (uint8_t* slot : BackdropStack) EXPECT_EQ(slot, nullptr);
}
