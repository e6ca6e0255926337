// The main window's tool bar in the Preview view: the zoom group's icon is
// drawn over its box.
#include <gtest/gtest.h>

#include "app_requester_fixture.h"
#include "stylewriter/stylewriter.h"

namespace {

TEST_F(CoreRequesters, ToolbarShowsTheZoomIcon) {
  ViewMode = 0;
  LayoutMainWindow(kW, kH);
  ASSERT_EQ(CreateMainGadgets(), 0);
  RedrawMainWindow();
  Save("app_main_window_toolbar");
  const int x0 = ViewLayout.toolBarX + 424, y0 = ViewLayout.toolBarY + 13;
  // The icon's opaque pixels show exactly (the magnifier of the large icons);
  // without the icon the place holds only the box's plain panel colour.
  const uint8_t* icon = SkinLargeIcons[47][0];  // the "zoom in" pictogram
  int opaque = 0, shown = 0;
  for (int y = 0; y < kWideH; y++)
    for (int x = 0; x < kWideW; x++) {
      const uint8_t* p = icon + (size_t(y) * kWideW + x) * 4;
      if (p[3] != 255) continue;
      ++opaque;
      shown += Pixel(x0 + x, y0 + y) == (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  EXPECT_GT(opaque, 20);
  EXPECT_EQ(shown, opaque);
  FreeGadgetList(MainGadgets);
  MainGadgets = nullptr;
}

}  // namespace
