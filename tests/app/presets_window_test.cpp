// The presets window over the scripted back-end: the rows rule, the list
// around the middle row, arrows at the ends, Ok keeping the project's
// geometry, Cancel restoring the record.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app_requester_fixture.h"
#include "platform/platform.h"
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
    SetUserAppDataFolder("");
    CoreRequesters::TearDown();
  }
  // A preset file without previews, told apart by its land colour.
  void WritePreset(const std::string& name, uint32_t landColor) {
    MapStyleRecord r;
    ResetMapStyleDefaults(r);
    r.signature = kPresetSignature;
    r.version = kFormatVersion;
    r.landColor = landColor;
    r.areaWest = -5;
    r.imageWidth = 1024;
    r.mapMode = 2;
    std::memset(r.presetPreviewSizes, 0, sizeof r.presetPreviewSizes);
    std::ofstream(presets + name, std::ios::binary).write(reinterpret_cast<const char*>(&r), sizeof r);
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
  PresetPreviewIndex = 0;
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

// A preset whose previews cannot be decoded (nor rendered again here, with
// no render side) shows a placeholder with its name and "No preview" in the
// preview's place, not a blank picture.
TEST_F(PresetsWindowTest, UndecodablePreviewShowsAPlaceholderWithTheName) {
  MapStyleRecord r;
  ResetMapStyleDefaults(r);
  r.signature = kPresetSignature;
  r.version = kFormatVersion;
  const std::string cut = "\xff\x0a\x01\x02\x03\x04";  // a JPEG XL cut short
  std::memset(r.presetPreviewSizes, 0, sizeof r.presetPreviewSizes);
  for (int i = 0; i < 3; ++i) r.presetPreviewSizes[i] = uint32_t(cut.size());
  {
    std::ofstream out(presets + "Broken scheme.prs", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&r), sizeof r);
    out << cut << cut << cut;
  }
  static std::vector<uint8_t> seen;
  static int width = 0;
  width = 800;
  RequesterShownHook = [] { seen = BackBufferRgba(MainWindow, width, 600); };
  Click(L + S + 341 + 40, T + S + 82 + 12);  // Cancel
  EXPECT_EQ(PresetsWindow(&MapStyle, 0, 800, 600), 1);
  ASSERT_EQ(seen.size(), size_t(800) * 600 * 4);
  SaveTestPng("presets_window_undecodable_preview", seen.data(), 800, 600);
  // The preview's square: the panel's grey, with light text in its middle.
  size_t panel = 0, text = 0, total = 0;
  for (int y = T + 67; y < T + 67 + S; ++y)
    for (int x = L + 14; x < L + 14 + S; ++x, ++total) {
      const uint8_t* p = &seen[(size_t(y) * 800 + x) * 4];
      panel += p[0] == 96 && p[1] == 96 && p[2] == 96;
      text += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  EXPECT_GT(panel, total * 8 / 10) << "no placeholder";
  // The name (in the large font) and "No preview": well over the pixels
  // of either alone.
  EXPECT_GT(text, 150u) << "no name on the placeholder";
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
