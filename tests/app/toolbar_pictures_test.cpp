// The tool bar's pictures: every command button and tool of the main window
// shows a pictogram of its own, in both skin themes.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app_requester_fixture.h"
#include "stylewriter/stylewriter.h"

namespace {

// Pixels in which two button pictures differ.
int Differing(const Gadget& a, const Gadget& b) {
  int n = 0;
  for (int i = 0; i < a.width * a.height; ++i)
    n += std::memcmp(a.imgNormal + i * 3, b.imgNormal + i * 3, 3) != 0;
  return n;
}

class ToolbarPictures : public CoreRequesters {};

TEST_F(ToolbarPictures, EveryCommandHasItsOwnPictogramInBothThemes) {
  for (int theme : {0, 1}) {
    ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath(theme == 1)), 0);
    ViewMode = 0;
    LayoutMainWindow(kW, kH);
    ASSERT_EQ(CreateMainGadgets(), 0);
    RedrawMainWindow();
    Save(theme ? "main_toolbar_blue" : "main_toolbar");
    // Buttons with the same place in their row share the background, so
    // their pictures differ only by their pictograms. Inner buttons:
    const int inner[] = {221, 222, 301, 302, 261, 263, 264, 308, 306, 227, 228, 225, 226};
    // First and last buttons of the rows:
    const int first[] = {220, 300, 240, 260, 305, 224};
    const int last[] = {223, 303, 241, 265, 307, 230};
    for (const auto& group : {std::vector<int>(std::begin(inner), std::end(inner)),
                              std::vector<int>(std::begin(first), std::end(first)),
                              std::vector<int>(std::begin(last), std::end(last))}) {
      for (size_t i = 0; i < group.size(); ++i)
        for (size_t j = i + 1; j < group.size(); ++j) {
          const Gadget* a = GadgetById(MainGadgets, group[i]);
          const Gadget* b = GadgetById(MainGadgets, group[j]);
          ASSERT_TRUE(a && b && a->imgNormal && b->imgNormal);
          EXPECT_GT(Differing(*a, *b), 10) << group[i] << " and " << group[j] << " look alike, theme " << theme;
        }
    }
    // The single buttons (undo, program settings) differ from each other too.
    EXPECT_GT(Differing(*GadgetById(MainGadgets, 266), *GadgetById(MainGadgets, 304)), 25);
    FreeGadgetList(MainGadgets);
    MainGadgets = nullptr;
  }
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath()), 0);
}

}  // namespace
