// The presets window of the running program on a private Xvfb display, with
// the shipped "Standard" scheme whose previews are scrambled: the program
// renders them again, and where the installed data has nothing of a
// preview's place it shows the placeholder (the scheme's name and "No
// preview"), not a blank square of the land's colour.
#include "app/program_on_xvfb.h"

#include <cstring>
#include <filesystem>

#include "preset_preview_pixels.h"

namespace fs = std::filesystem;

// The demo data lies in one one-degree cell (48N..47N, 10E..11E): the
// previews' places are east of it; only the country preview reaches it.
TEST_F(ProgramOnXvfb, PresetsWindowShowsThePlaceholderForAScrambledSchemeWithoutDataAtItsPlace) {
  const std::string shipped = std::string(TV_BUILD_DIR) + "/program/presets/Standard.prs";
  std::string scheme = ReadFileBytes(shipped);
  if (scheme.size() <= sizeof(MapStyleRecord)) GTEST_SKIP() << "no shipped scheme at " << shipped;
  MapStyleRecord style;
  std::memcpy(&style, scheme.data(), sizeof style);
  const uint32_t land = style.landColor & 0xFFFFFF;
  // Bits of every byte of the three previews flipped: they no longer decode.
  for (size_t i = sizeof style; i < scheme.size(); ++i) scheme[i] = char(scheme[i] ^ 0x5A);
  const std::string home = MakeScratchFolder("xvfb-scrambled-scheme");
  const std::string presets = home + "data/Quennark/Tervisol 14/Presets/";
  fs::create_directories(presets);
  ASSERT_TRUE(WriteFileBytes(presets + "Standard.prs", scheme));
  StartProgramIn(home, home + "data", "/usr/bin:/bin");
  OpenPresetsWindowOfNewProject();
  if (HasFatalFailure()) return;

  // The city district preview (shown first): 504 x 504 at (14, 67).
  const int px = kPresetsLeft + 14, py = kPresetsTop + 67;
  const std::vector<uint8_t> district = Grab(px, py, 504, 504);
  ASSERT_FALSE(district.empty());
  const std::string districtPng = SaveTestPng("presets-window-scrambled-district", district.data(), 504, 504);
  const PresetPreviewPixels d = CountPresetPreview(district, 504, 0, 0, 504, land);
  EXPECT_GT(d.panel, d.total * 8 / 10) << "no placeholder: " << districtPng;
  EXPECT_EQ(d.ofColor, 0u) << "the land's colour: " << districtPng;
  // "Standard" in the large font and "No preview": well over either alone.
  EXPECT_GT(d.text, 150u) << "no name on the placeholder: " << districtPng;

  // The country preview reaches the demo data: its render is shown.
  ASSERT_TRUE(ClickAndWaitForChange(kPresetsLeft + 18 + 320 + 80, kPresetsTop + 41 + 12, px, py, 504, 504,
                                    "the country preview in place of the city district's"));
  const std::vector<uint8_t> country = Grab(px, py, 504, 504);
  const std::string countryPng = SaveTestPng("presets-window-scrambled-country", country.data(), 504, 504);
  const PresetPreviewPixels c = CountPresetPreview(country, 504, 0, 0, 504, 0);
  EXPECT_LT(c.panel, c.total / 10) << "the placeholder where the data lies: " << countryPng;
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the program ended";
}
