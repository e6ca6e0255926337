// The colour schemes the set-up ships (tervisol-schemes): after a first start
// the presets window offers them, their previews show the demo town in each
// scheme's colours, and Ok applies the chosen one.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app_requester_fixture.h"
#include "platform/platform.h"

namespace {

// The trailing slash is needed because scheme names are appended directly, as in kShipped +
// "Standard.prs".
const std::string kShipped = std::string(TV_BUILD_DIR) + "/program/presets/";

class ShippedSchemes : public CoreRequesters {
 protected:
  // The check for the schemes comes before the base SetUp, so a skipped test has changed no global
  // state. The user folders are prepared only after both folder settings point at this test's
  // places.
  void SetUp() override {
    if (!std::filesystem::exists(kShipped + "Standard.prs"))
      GTEST_SKIP() << "no shipped schemes: run scripts/prepare-folders.sh on the build folder";
    CoreRequesters::SetUp();
    savedProgram = ProgramFolderString;
    ProgramFolderString = std::string(TV_BUILD_DIR) + "/program/";
    SetUserAppDataFolder(MakeScratchFolder("shipped-schemes"));
    ASSERT_EQ(PrepareUserFolders(), 0);
    ResetMapStyleDefaults();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a skip in SetUp. savedProgram is then still empty, and
    // the base TearDown must not run without its SetUp.
    if (savedProgram.empty()) return;
    ProgramFolderString = savedProgram;
    SetUserAppDataFolder("");
    CoreRequesters::TearDown();
  }
  // Loads a scheme by name and returns the picture of one preview (R, G, B).
  std::vector<uint8_t> Preview(const char16_t* name, int entry) {
    ScanPresetsFolder();
    // Cleared first, so a name that is not in the list fails the check below instead of silently
    // reusing the scheme chosen by an earlier call.
    PresetSelected = -1;
    for (int i = 0; i < PresetCount; ++i)
      if (std::u16string(PresetNames[i]) == name) PresetSelected = i;
    EXPECT_GE(PresetSelected, 0);
    EXPECT_EQ(LoadPreset(), 0);
    EXPECT_EQ(PresetStyleValid, 1);
    std::vector<uint8_t> rgb;
    // A preview without a picture gives an empty vector, which the callers can test for.
    if (PresetPreviewImages[entry])
      rgb.assign(PresetPreviewImages[entry], PresetPreviewImages[entry] + kPresetPreviewBytes);
    return rgb;
  }
  std::string savedProgram;
};

double MeanLevel(const std::vector<uint8_t>& rgb) {
  double sum = 0;
  for (uint8_t v : rgb) sum += v;
  return rgb.empty() ? 0 : sum / double(rgb.size());
}

void SavePreview(const std::string& name, const std::vector<uint8_t>& rgb) {
  // Filling with 255 makes every pixel opaque, since the loop below writes only the first three of
  // each four bytes.
  std::vector<uint8_t> rgba(size_t(kPresetPreviewEdge) * kPresetPreviewEdge * 4, 255);
  for (size_t i = 0; i < rgb.size() / 3; ++i)
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = rgb[i * 3 + c];
  SaveTestPng(name, rgba.data(), kPresetPreviewEdge, kPresetPreviewEdge);
}

TEST_F(ShippedSchemes, PreviewsShowTheDemoTownInEachSchemesColours) {
  const std::vector<uint8_t> standard = Preview(u"Standard.prs", 1);
  const std::vector<uint8_t> night = Preview(u"Night.prs", 1);
  const std::vector<uint8_t> grey = Preview(u"Grey print.prs", 1);
  ASSERT_FALSE(standard.empty());
  ASSERT_FALSE(night.empty());
  ASSERT_FALSE(grey.empty());
  SavePreview("shipped_scheme_standard_city", standard);
  SavePreview("shipped_scheme_night_city", night);
  SavePreview("shipped_scheme_grey_city", grey);
  SavePreview("shipped_scheme_topographic_country", Preview(u"Topographic.prs", 2));
  // A map, not a flat field: roads, areas and labels give many colours.
  std::set<uint32_t> colours;
  // The step is a multiple of 3, so each sample starts at a red byte; it takes every 97th pixel.
  // Packing gives one number per colour: 255, 128, 0 becomes 0xFF8000.
  for (size_t i = 0; i < standard.size(); i += 3 * 97)
    colours.insert(uint32_t(standard[i]) << 16 | uint32_t(standard[i + 1]) << 8 | standard[i + 2]);
  EXPECT_GT(colours.size(), 20u);
  // With a standard mean of 200, the night mean has to stay below 120.
  EXPECT_LT(MeanLevel(night), MeanLevel(standard) * 0.6);
  size_t coloured = 0;
  // Neighbouring channels may differ by up to 12 and still count as grey: 100, 110, 120 passes,
  // 100, 113, 113 does not. Fewer than one pixel in a hundred may fail.
  for (size_t i = 0; i < grey.size(); i += 3)
    if (std::abs(int(grey[i]) - int(grey[i + 1])) > 12 || std::abs(int(grey[i + 1]) - int(grey[i + 2])) > 12)
      ++coloured;
  EXPECT_LT(coloured, grey.size() / 3 / 100) << "grey print holds colour";
}

TEST_F(ShippedSchemes, PresetsWindowOffersThemAndOkAppliesOne) {
  // Integer division gives L = 29 / 2 = 14 and T = 166 / 2 = 83, so the first click lands at 755,
  // 454. The clicks are given before PresetsWindow is called because that call returns only once
  // the window is done.
  const int S = 312, L = (800 - 312 - 459) / 2, T = (600 - 312 - 122) / 2;
  Click(L + S + 415 + 14, T + S + 50 + 9);   // down: the second name
  Click(L + S + 247 + 40, T + S + 82 + 12);  // Ok
  ShotNext("shipped_schemes_presets_window");
  // A value of the map area set by hand; it must survive Ok, which shows that a scheme changes the
  // look and not the place.
  MapStyle.areaWest = 10.8;
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 0);
  EXPECT_EQ(PresetCount, 4);
  EXPECT_EQ(std::u16string(PresetNames[PresetSelected]), u"Night.prs");
  EXPECT_EQ(MapStyle.landColor, 0xFF161A28u);
  EXPECT_EQ(MapStyle.areaWest, 10.8);
}

}  // namespace
