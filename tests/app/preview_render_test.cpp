// The Preview picture rendered on the main thread from the real data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/ui_seams.h"
#include "render/render_test_support.h"
#include "test_support.h"
#include "toolkit/toolkit.h"

namespace {

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderWorkersEnvironment);

}  // namespace

TEST(PreviewRender, LiechtensteinShowsLandAndRoads) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  ASSERT_EQ(SetUpProcessPaths(), 0);
  SetLiechtensteinMap(1600, 1200, 0);
  ViewMode = 0;
  MainWindow = nullptr;
  LayoutMainWindow(1024, 740);
  EXPECT_EQ(MainLayout.imageWidth, 812);
  EXPECT_EQ(MainLayout.imageHeight, 609);
  SetupPreviewArea();
  ASSERT_NE(PreviewImage, nullptr);
  ASSERT_EQ(PreviewWidth, 812);
  PreviewNeedsRender = 1;
  RenderPreview();
  EXPECT_EQ(PreviewNeedsRender, 0);
  EXPECT_GT(ScaleDenominator, 0);
  // A single image takes the extent of the preview's shape as its area.
  const double aspect = (MapStyle.areaEast - MapStyle.areaWest) / (MapStyle.areaNorth - MapStyle.areaSouth);
  EXPECT_NEAR(aspect, 812.0 / 609.0, 0.01);

  const std::vector<uint8_t> rgba = PreviewPictureAsRgba();
  SaveTestPng("preview-liechtenstein", rgba.data(), PreviewWidth, PreviewHeight);
  std::map<uint32_t, size_t> colours;
  size_t checker = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint32_t c = uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
    if (c == 0x606060 || c == 0xA0A0A0) ++checker;
    ++colours[c];
  }
  const size_t total = size_t(PreviewWidth) * PreviewHeight;
  // Land everywhere (Liechtenstein has no sea): nothing see-through.
  EXPECT_LT(checker, total / 100);
  // One dominant land colour and others from roads and labels.
  size_t largest = 0, minorColours = 0;
  for (const auto& [c, n] : colours) {
    largest = std::max(largest, n);
    if (n > total / 2000) ++minorColours;
  }
  EXPECT_GT(largest, total / 5);
  EXPECT_LT(largest, total * 98 / 100);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GE(minorColours, 2u);
  // The main roads are drawn in their yellow.
  size_t road = 0;
  for (size_t i = 0; i < rgba.size(); i += 4)
    if (rgba[i] > 200 && rgba[i + 1] > 200 && rgba[i + 2] < 160) ++road;
  EXPECT_GT(road, total / 1000);

  // Shown again without a new render: the picture stays as it is.
  const std::vector<uint8_t> before(PreviewImage, PreviewImage + total * 4);
  RenderPreview();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), PreviewImage));
  FreePreviewImages();
  EXPECT_EQ(PreviewImage, nullptr);
}

// The style editor's map view has the Preview's picture rendered again off
// the screen while the editor runs (one-class definitions, in the big-map
// modes a piece view): it shows the style being edited over the whole area,
// as the main view's render of that style does; the record comes back
// bitwise, and the main view renders its picture anew before showing it (a
// Cancel drops the edit).
TEST(PreviewRender, EditorsPictureShowsTheEditedStyleOfTheWholeArea) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  ASSERT_EQ(SetUpProcessPaths(), 0);
  MainWindow = nullptr;
  AppSettings.windowWidth = 1024;  // the big-map modes lay the window out from the settings
  AppSettings.windowHeight = 740;
  for (int mode : {0, 1}) {
    SCOPED_TRACE("map mode " + std::to_string(mode));
    SetLiechtensteinMap(1600, 1200, 0);
    MapStyle.mapMode = mode;
    ViewMode = 0;
    LayoutMainWindow(1024, 740);
    SetupPreviewArea();
    ASSERT_NE(PreviewImage, nullptr);
    const uint32_t before = MapStyle.landColor;
    const uint32_t edited = (before & 0xFF000000u) | 0x204060u;
    auto render = [](uint32_t land) {
      MapStyle.landColor = land;
      PreviewNeedsRender = 1;
      RenderPreview();
      return PreviewPictureAsRgba();
    };
    const std::vector<uint8_t> expected = render(edited);
    const std::vector<uint8_t> old = render(before);
    ASSERT_NE(old, expected);

    ViewMode = 1;
    EnterPieceView();
    MapStyle.landColor = edited;
    const MapStyleRecord editing = MapStyle;
    ASSERT_EQ(RenderPreviewForEditor(), 0);
    EXPECT_EQ(std::memcmp(&MapStyle, &editing, sizeof MapStyle), 0);
    EXPECT_EQ(ViewMode, 1);
    EXPECT_EQ(PreviewNeedsRender, 1);
    const std::vector<uint8_t> picture = PreviewPictureAsRgba();
    const std::string png = SaveTestPng("preview-for-editor-mode-" + std::to_string(mode),
                                        picture.data(), PreviewWidth, PreviewHeight);
    EXPECT_TRUE(picture == expected) << "not the main view's picture of the edited style: " << png;
    LeavePieceView();
  }
  FreePreviewImages();
}

// A pass that cannot be drawn (here: its definition cannot be written) leaves
// the picture without it. The Preview says so with the map's message; the
// editor's picture says so too and is not passed off as drawn, and the
// record still comes back bitwise.
TEST(PreviewRender, APassThatCannotBeDrawnIsReported) {
  TV_REQUIRE_RENDER_ENVIRONMENT();
  ASSERT_EQ(SetUpProcessPaths(), 0);
  MainWindow = nullptr;
  SetLiechtensteinMap(1600, 1200, 0);
  ViewMode = 0;
  LayoutMainWindow(1024, 740);
  SetupPreviewArea();
  ASSERT_NE(PreviewImage, nullptr);
  static std::vector<std::u16string> messages;
  messages.clear();
  ShowMessageSeam = [](const char16_t* text, int) {
    messages.emplace_back(text);
    return 1;
  };
  const std::vector<std::u16string> mapMessage{GetUiText(13)};
  PreviewNeedsRender = 1;
  RenderPreview();
  EXPECT_TRUE(messages.empty()) << "a message for a Preview that was drawn";

  const std::string definitions = StyleFilePathString;
  StyleFilePathString = MakeScratchFolder("preview-unwritable-definition") + "missing/osmdef.xml";
  PreviewNeedsRender = 1;
  RenderPreview();
  EXPECT_EQ(PreviewNeedsRender, 0);
  EXPECT_EQ(messages, mapMessage) << "the Preview";

  messages.clear();
  const MapStyleRecord editing = MapStyle;
  EXPECT_EQ(RenderPreviewForEditor(), -1);
  EXPECT_EQ(std::memcmp(&MapStyle, &editing, sizeof MapStyle), 0);
  EXPECT_EQ(messages, mapMessage) << "the editor's picture";

  StyleFilePathString = definitions;
  ShowMessageSeam = DefaultShowMessage;
  FreePreviewImages();
}
