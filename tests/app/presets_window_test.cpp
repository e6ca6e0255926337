// The presets window over the scripted back-end: the rows rule, the list
// around the middle row, arrows at the ends, Ok keeping the project's
// geometry, Cancel restoring the record, and the placeholder in place of a
// preview that can be neither decoded nor rendered with data of its place.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app_requester_fixture.h"
#include "core/preset_coverage_fixture.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "preset_preview_pixels.h"
#include "test_support.h"
#include "toolkit/toolkit_fixture.h"

namespace {

class PresetsWindowTest : public CoreRequesters {
 protected:
  void SetUp() override {
    CoreRequesters::SetUp();
    home = MakeScratchFolder("presets_window");
    SetUserAppDataFolder(home);
    presets = home + "Quennark/Tervisol 14/Presets/";
    std::filesystem::create_directories(presets);
    ResetMapStyleDefaults();
    MapStyle.areaWest = 9.47;
    MapStyle.areaEast = 9.64;
    MapStyle.imageWidth = 3000;
    MapStyle.mapMode = 1;
    MapStyle.projection = 1;
  }
  void TearDown() override {
    RenderPresetMapSeam = DefaultRenderPresetMap;
    PresetPreviewIndex = 0;
    SetUserAppDataFolder("");
    CoreRequesters::TearDown();
  }
  // A preset file without previews, told apart by its land colour; with
  // `cutPreviews`, three previews that cannot be decoded (JPEG XL streams cut
  // short).
  void WritePreset(const std::string& name, uint32_t landColor, bool cutPreviews = false) {
    MapStyleRecord r;
    ResetMapStyleDefaults(r);
    r.signature = kPresetSignature;
    r.version = kFormatVersion;
    r.landColor = landColor;
    r.areaWest = -5;
    r.imageWidth = 1024;
    r.mapMode = 2;
    const std::string cut = "\xff\x0a\x01\x02\x03\x04";
    std::memset(r.presetPreviewSizes, 0, sizeof r.presetPreviewSizes);
    if (cutPreviews)
      for (int i = 0; i < 3; ++i) r.presetPreviewSizes[i] = uint32_t(cut.size());
    std::ofstream out(presets + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&r), sizeof r);
    if (cutPreviews) out << cut << cut << cut;
  }
  // Opens the window and cancels it; the window's pixels as it was shown.
  std::vector<uint8_t> ShownAndCancelled() {
    static std::vector<uint8_t> seen;
    seen.clear();
    RequesterShownHook = [] { seen = BackBufferRgba(MainWindow, 800, 600); };
    Click(L + S + 341 + 40, T + S + 82 + 12);  // Cancel
    EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 1);
    return seen;
  }
  // The preview's square in a picture of the window.
  PresetPreviewPixels CountPreview(const std::vector<uint8_t>& shot, uint32_t rgb) const {
    return CountPresetPreview(shot, 800, L + 14, T + 67, S, rgb);
  }
  void WriteFive() {
    const char* names[] = {"A.prs", "B.prs", "C.prs", "D.prs", "E.prs"};
    for (int i = 0; i < 5; i++) WritePreset(names[i], 0xFF000000u | uint32_t(i + 1));
  }
  // The fixture's 800 x 600 window: 13 rows, S = 312.
  int S = 312, L = (800 - 312 - 459) / 2, T = (600 - 312 - 122) / 2;
  // The folder's order is the platform's: the colour follows the name.
  static uint32_t ColorOfSelected() { return 0xFF000000u | uint32_t(PresetNames[PresetSelected][0] - u'A' + 1); }
  int Row(int r) { return T + 72 + 24 * r + 12; }  // rows counted from 0
  std::string home, presets;
};

TEST(PresetRows, LargestOddQuotient) {
  struct { int w, h, rows; } cases[] = {{1280, 800, 27}, {1200, 762, 25}, {800, 600, 13}, {500, 200, 1}};
  for (auto& c : cases) EXPECT_EQ(PresetRowsFor(c.w, c.h), c.rows) << c.w << " x " << c.h;
}

TEST_F(PresetsWindowTest, EmptyFolderGivesOneWithoutShowingAnything) {
  MapStyleRecord before = MapStyle;
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 1);
  EXPECT_EQ(std::memcmp(&before, &MapStyle, sizeof before), 0);
}

TEST_F(PresetsWindowTest, OkAppliesTheStyleButKeepsTheGeometry) {
  WriteFive();
  Click(L + S + 415 + 14, T + S + 50 + 9);  // down: B
  Click(L + S + 415 + 14, T + S + 50 + 9);  // down: C
  Click(L + 178 + 80, T + 41 + 12);         // the city preview
  Click(L + S + 247 + 40, T + S + 82 + 12); // Ok
  ShotNext("core_presets_window");
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 0);
  EXPECT_EQ(PresetSelected, 2);
  EXPECT_EQ(MapStyle.landColor, ColorOfSelected());
  EXPECT_EQ(PresetPreviewIndex, 1);
  EXPECT_EQ(MapStyle.areaWest, 9.47);
  EXPECT_EQ(MapStyle.imageWidth, 3000);
  EXPECT_EQ(MapStyle.mapMode, 1);
  EXPECT_EQ(MapStyle.projection, 1);
}

TEST_F(PresetsWindowTest, ListClicksAreClampedAndTheLastPresetStopsTheDownArrow) {
  WriteFive();
  // Middle row is 6 (of 0..12): a click on row 12 asks for 0 + 6, held at 4.
  Click(L + S + 100, Row(12));
  Click(L + S + 415 + 14, T + S + 50 + 9);  // down on the last: nothing
  Click(L + S + 247 + 40, T + S + 82 + 12);
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 0);
  EXPECT_EQ(PresetSelected, 4);
  EXPECT_EQ(MapStyle.landColor, ColorOfSelected());
  // Up from the first does nothing; a click above the middle row goes back.
  Click(L + S + 415 + 14, T + 68 + 9);
  Click(L + S + 100, Row(6));  // the middle row: stays A
  Click(L + S + 247 + 40, T + S + 82 + 12);
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 0);
  EXPECT_EQ(PresetSelected, 0);
  EXPECT_EQ(MapStyle.landColor, ColorOfSelected());
}

// A preset whose previews cannot be decoded nor rendered again (a render
// that fails, where an installed region has data) shows a placeholder with
// its name and "No preview" in the preview's place, not a blank picture.
int FailedPreviewRenders = 0;
TEST_F(PresetsWindowTest, UndecodablePreviewShowsAPlaceholderWithTheName) {
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");  // every region everywhere
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = b == 7;
  FailedPreviewRenders = 0;
  RenderPresetMapSeam = [](int, const uint8_t** rgba) {
    ++FailedPreviewRenders;
    *rgba = nullptr;
    return -1;
  };
  WritePreset("Broken scheme.prs", 0xFFE0D0B0, true);
  const std::vector<uint8_t> seen = ShownAndCancelled();
  EXPECT_GT(FailedPreviewRenders, 0) << "the previews were not rendered again";
  ASSERT_EQ(seen.size(), size_t(800) * 600 * 4);
  SaveTestPng("presets_window_undecodable_preview", seen.data(), 800, 600);
  // The preview's square: the panel's grey, with light text in its middle.
  const PresetPreviewPixels n = CountPreview(seen, 0);
  EXPECT_GT(n.panel, n.total * 8 / 10) << "no placeholder";
  // The name (in the large font) and "No preview": well over the pixels
  // of either alone.
  EXPECT_GT(n.text, 150u) << "no name on the placeholder";
}

// Rendered again in place of previews that cannot be decoded, a preview
// whose place no installed region has data of its own at would be a plain
// square of the land's colour: the placeholder stands there instead, and
// only where a region's own data lies is the render shown.
std::vector<uint8_t> g_landSquare(size_t(1024) * 1024 * 4);
int RenderLandSquare(int, const uint8_t** rgba) {
  const uint32_t c = MapStyle.landColor;
  for (size_t i = 0; i < g_landSquare.size(); i += 4) {
    g_landSquare[i] = uint8_t(c >> 16);
    g_landSquare[i + 1] = uint8_t(c >> 8);
    g_landSquare[i + 2] = uint8_t(c);
    g_landSquare[i + 3] = 255;
  }
  *rgba = g_landSquare.data();
  return 0;
}

TEST_F(PresetsWindowTest, RenderedPreviewOfAPlaceWithoutDataShowsThePlaceholder) {
  RenderPresetMapSeam = RenderLandSquare;
  UseGridWithEuropesPlacesInOneCell();
  struct Case {
    const char* png;
    bool europeInstalled;
    int previewIndex;
    bool placeholder;
  } cases[] = {
      {"presets_window_country_nothing_installed", false, 2, true},
      {"presets_window_district_europe_elsewhere", true, 0, true},
      {"presets_window_country_europe_at_its_edge", true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = b == 7 && c.europeInstalled;
    PresetPreviewIndex = c.previewIndex;
    WritePreset("Standard.prs", 0xFFE0D0B0, true);
    const std::vector<uint8_t> seen = ShownAndCancelled();
    ASSERT_EQ(seen.size(), size_t(800) * 600 * 4);
    const std::string png = SaveTestPng(c.png, seen.data(), 800, 600);
    const PresetPreviewPixels n = CountPreview(seen, 0xE0D0B0);
    if (c.placeholder) {
      EXPECT_GT(n.panel, n.total * 8 / 10) << "no placeholder: " << png;
      EXPECT_GT(n.text, 150u) << "no name on the placeholder: " << png;
      EXPECT_EQ(n.ofColor, 0u) << "the land's colour: " << png;
    } else {
      EXPECT_EQ(n.ofColor, n.total) << "not the rendered preview: " << png;
    }
  }
}

TEST_F(PresetsWindowTest, CancelRestoresTheRecord) {
  WriteFive();
  MapStyleRecord before = MapStyle;
  Click(L + S + 100, Row(8));                // C
  Click(L + S + 341 + 40, T + S + 82 + 12);  // Cancel
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 1);
  EXPECT_EQ(std::memcmp(&before, &MapStyle, sizeof before), 0);
  QuitRequested = 1;
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), -1);
  QuitRequested = 0;
  EXPECT_EQ(std::memcmp(&before, &MapStyle, sizeof before), 0);
}

}  // namespace
