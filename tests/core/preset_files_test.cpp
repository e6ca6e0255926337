// Preset files: saving with three previews, loading and the conversion of
// older or damaged previews, damaged files, the folder scan and taking a
// style out of a preset or project file.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/preset_coverage_fixture.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Render fake: a picture that tells which style and entry it was made from.
// Left half transparent (the checkerboard shows), right half opaque.
std::vector<uint8_t> g_map(size_t(1024) * 1024 * 4);
std::vector<int> g_renderedEntries;
std::vector<MapStyleRecord> g_renderedStyles;
int FakeRender(int entry, const uint8_t** rgba) {
  g_renderedEntries.push_back(entry);
  g_renderedStyles.push_back(MapStyle);
  const uint8_t red = uint8_t(MapStyle.landColor >> 16);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint8_t* p = &g_map[(size_t(y) * 1024 + x) * 4];
      p[0] = red;
      p[1] = uint8_t(entry * 100);
      p[2] = uint8_t(y / 4);
      p[3] = x < 512 ? 0 : 255;
    }
  *rgba = g_map.data();
  return 0;
}

std::u16string g_chooserAnswer;
int FakeChooser(int, char16_t* path, const char16_t*, int mode) {
  if (g_chooserAnswer.empty()) return DefaultChooseFile(0, path, nullptr, mode);
  U16Copy(path, kPathUnits, g_chooserAnswer);
  return 1;
}

std::vector<std::u16string> g_messages;
int FakeMessage(const char16_t* text, int) {
  g_messages.push_back(text);
  return 1;
}

MapStyleRecord Defaults() {
  MapStyleRecord r;
  std::memset(&r, 0, sizeof(r));
  ResetMapStyleDefaults(r);
  return r;
}

std::string Header(const char* sig) {
  const uint32_t h[2] = {FourCC(sig[0], sig[1], sig[2], sig[3]), 256};
  return std::string(reinterpret_cast<const char*>(h), 8);
}

class PresetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeScratchFolder("preset_files");
    SetUserAppDataFolder(home_);
    presets_ = home_ + "Quennark/Tervisol 14/Presets/";
    fs::create_directories(presets_);
    RenderPresetMapSeam = FakeRender;
    ChooseFileSeam = FakeChooser;
    ShowMessageSeam = FakeMessage;
    g_messages.clear();
    g_chooserAnswer.clear();
    g_renderedEntries.clear();
    g_renderedStyles.clear();
    UiLanguage = 2;
    std::memset(&AppSettings, 0, sizeof(AppSettings));
    AppSettings.quality = 80;
    MapStyle = Defaults();
    PresetCount = 0;
    PresetSelected = 0;
    // Without the grid every region lies everywhere: europe's data covers
    // the previews' places.
    LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
    for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = b == 7;
  }
  void TearDown() override {
    RenderPresetMapSeam = DefaultRenderPresetMap;
    ChooseFileSeam = DefaultChooseFile;
    ShowMessageSeam = DefaultShowMessage;
    FreePresetPreviewBlobs();
    FreePresetPreviewImages();
    SetUserAppDataFolder("");
  }
  // Saves a preset of the given land colour under `name` through the chooser.
  void SaveNamed(const std::string& name, uint32_t landColor) {
    PresetStyle = Defaults();
    PresetStyle.landColor = landColor;
    g_chooserAnswer = ToUtf16("/somewhere/else/" + name);
    ASSERT_EQ(SavePreset(2), 0);
  }
  void SelectOnly(const std::string& name) {
    ScanPresetsFolder();
    PresetSelected = -1;
    for (int i = 0; i < PresetCount; ++i)
      if (ToUtf8(PresetNames[i]) == name) PresetSelected = i;
    ASSERT_GE(PresetSelected, 0) << name;
  }
  std::string home_, presets_;
};

TEST_F(PresetFilesTest, SaveWritesTheStyleAndThreePreviews) {
  MapStyle.landColor = 0xFF010101;
  const MapStyleRecord live = MapStyle;
  PresetStyle = Defaults();
  PresetStyle.landColor = 0xFFC80000;
  g_chooserAnswer = u"/somewhere/else/Alpine.PRS";
  ASSERT_EQ(SavePreset(2), 0);

  // Written into the Presets folder whatever folder was chosen.
  const std::string file = ReadFileBytes(presets_ + "Alpine.prs");
  ASSERT_GT(file.size(), 14720u);
  EXPECT_EQ(file.substr(0, 8), std::string("31RP\x00\x01\x00\x00", 8));
  MapStyleRecord stored;
  std::memcpy(&stored, file.data(), sizeof(stored));
  size_t total = 0;
  for (int i = 0; i < 8; ++i) {
    if (i < 3) EXPECT_GT(stored.presetPreviewSizes[i], 0u);
    else EXPECT_EQ(stored.presetPreviewSizes[i], 0u);
    total += stored.presetPreviewSizes[i];
  }
  EXPECT_EQ(file.size(), 14720u + total);
  EXPECT_EQ(stored.landColor, 0xFFC80000u);
  EXPECT_EQ(stored.imageWidth, 1024);
  EXPECT_EQ(stored.mapMode, 0);

  // The three renders saw the preset's style at the three areas, and the
  // live style came back afterwards.
  ASSERT_EQ(g_renderedEntries, (std::vector<int>{0, 1, 2}));
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(g_renderedStyles[e].landColor, 0xFFC80000u);
    EXPECT_EQ(g_renderedStyles[e].areaWest, PresetPreviewAreas[e][0]);
    EXPECT_EQ(g_renderedStyles[e].areaSouth, PresetPreviewAreas[e][3]);
  }
  EXPECT_EQ(std::memcmp(&MapStyle, &live, sizeof(live)), 0);
  for (uint8_t* blob : PresetPreviewBlobs) EXPECT_EQ(blob, nullptr);
  EXPECT_EQ(AppSettings.quality, 80);  // restored after the previews
}

// A preview whose render fails is saved without a picture: before, the
// picture of the entry (blank, or left from the preset saved before) was
// encoded and stored as this preset's.
int FailSecondRender(int entry, const uint8_t** rgba) {
  if (entry == 1) {
    g_renderedEntries.push_back(entry);
    *rgba = nullptr;
    return -1;
  }
  return FakeRender(entry, rgba);
}

TEST_F(PresetFilesTest, APreviewWhoseRenderFailsIsSavedWithoutAPicture) {
  SaveNamed("First.prs", 0xFF100000);  // leaves its pictures in the entries
  RenderPresetMapSeam = FailSecondRender;
  SaveNamed("Second.prs", 0xFFC80000);
  const std::string file = ReadFileBytes(presets_ + "Second.prs");
  ASSERT_GT(file.size(), 14720u);
  MapStyleRecord stored;
  std::memcpy(&stored, file.data(), sizeof(stored));
  EXPECT_GT(stored.presetPreviewSizes[0], 0u);
  EXPECT_EQ(stored.presetPreviewSizes[1], 0u) << "a picture was stored for a failed render";
  EXPECT_GT(stored.presetPreviewSizes[2], 0u);
  EXPECT_EQ(file.size(), 14720u + stored.presetPreviewSizes[0] + stored.presetPreviewSizes[2]);
}

TEST_F(PresetFilesTest, LoadReadsTheStyleAndDecodesThePreviews) {
  SaveNamed("Red.prs", 0xFFC80000);
  const std::string before = ReadFileBytes(presets_ + "Red.prs");
  FreePresetPreviewImages();
  SelectOnly("Red.prs");
  g_renderedEntries.clear();
  ASSERT_EQ(LoadPreset(), 0);
  EXPECT_EQ(PresetStyleValid, 1);
  EXPECT_EQ(PresetStyle.landColor, 0xFFC80000u);
  EXPECT_TRUE(g_renderedEntries.empty());  // previews were fine: no re-render
  EXPECT_EQ(ReadFileBytes(presets_ + "Red.prs"), before);
  for (int e = 0; e < 3; ++e) {
    ASSERT_NE(PresetPreviewImages[e], nullptr);
    const uint8_t* pic = PresetPreviewImages[e];
    // Transparent half: the checkerboard, 96 in the top-left cell, 160 next.
    EXPECT_NEAR(pic[(100 * 1024 + 4) * 3], 96, 6);
    EXPECT_NEAR(pic[(100 * 1024 + 12) * 3], 160, 6);
    // Opaque half: the rendered colour of this entry.
    const uint8_t* p = pic + (size_t(400) * 1024 + 800) * 3;
    EXPECT_NEAR(p[0], 200, 6);
    EXPECT_NEAR(p[1], e * 100, 6);
    EXPECT_NEAR(p[2], 100, 6);
  }
}

TEST_F(PresetFilesTest, OlderAndBrokenPreviewsAreRenderedAgain) {
  MapStyleRecord style = Defaults();
  style.landColor = 0xFF320000;
  style.breakwaterColor = 0xFF0000FF;  // beyond the older body: not read
  // A 'PR12' preset has no previews.
  ASSERT_TRUE(WriteFileBytes(
      presets_ + "Old.prs",
      Header("PR12") + std::string(reinterpret_cast<const char*>(&style) + 8, 14648)));
  // A current preset whose previews are tiles of the wrong size and shape.
  std::vector<uint8_t> tile(64 * 64 * 4, 200);
  uint8_t* blob = nullptr;
  const size_t blobSize = EncodeJxlTile(tile.data(), tile.size(), 64, 64, &blob);
  ASSERT_GT(blobSize, 0u);
  MapStyleRecord broken = style;
  broken.signature = kPresetSignature;
  for (int i = 0; i < 3; ++i) broken.presetPreviewSizes[i] = uint32_t(blobSize);
  std::string bytes(reinterpret_cast<const char*>(&broken), sizeof(broken));
  for (int i = 0; i < 3; ++i) bytes.append(reinterpret_cast<const char*>(blob), blobSize);
  std::free(blob);
  ASSERT_TRUE(WriteFileBytes(presets_ + "Broken.prs", bytes));

  for (const char* name : {"Old.prs", "Broken.prs"}) {
    SCOPED_TRACE(name);
    SelectOnly(name);
    g_renderedEntries.clear();
    ASSERT_EQ(LoadPreset(), 0);
    EXPECT_EQ(PresetStyleValid, 1);
    EXPECT_EQ(g_renderedEntries, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g_renderedStyles.back().landColor, 0xFF320000u);
    // Stored over itself in the current layout with three previews.
    const std::string file = ReadFileBytes(presets_ + name);
    EXPECT_EQ(file.substr(0, 4), "31RP");
    MapStyleRecord stored;
    std::memcpy(&stored, file.data(), sizeof(stored));
    EXPECT_EQ(stored.landColor, 0xFF320000u);
    EXPECT_EQ(stored.breakwaterColor, std::string(name) == "Old.prs" ? 0xFF808080u : 0xFF0000FFu);
    EXPECT_EQ(file.size(), 14720u + stored.presetPreviewSizes[0] + stored.presetPreviewSizes[1] +
                               stored.presetPreviewSizes[2]);
    // And now it loads without a render.
    g_renderedEntries.clear();
    ASSERT_EQ(LoadPreset(), 0);
    EXPECT_TRUE(g_renderedEntries.empty());
  }
}

TEST_F(PresetFilesTest, ConversionWithoutARenderLeavesTheFileAlone) {
  const MapStyleRecord style = Defaults();
  const std::string bytes =
      Header("PR12") + std::string(reinterpret_cast<const char*>(&style) + 8, 14648);
  ASSERT_TRUE(WriteFileBytes(presets_ + "Old.prs", bytes));
  RenderPresetMapSeam = DefaultRenderPresetMap;  // no map image
  SelectOnly("Old.prs");
  ASSERT_EQ(LoadPreset(), 0);
  EXPECT_EQ(PresetStyleValid, 1);
  EXPECT_EQ(ReadFileBytes(presets_ + "Old.prs"), bytes);
}

// A current preset whose three previews are JPEG XL streams cut short.
std::string PresetWithCutPreviews() {
  MapStyleRecord broken = Defaults();
  broken.signature = kPresetSignature;
  const std::string cut = "\xff\x0a\x01\x02\x03\x04";
  for (int i = 0; i < 3; ++i) broken.presetPreviewSizes[i] = uint32_t(cut.size());
  return std::string(reinterpret_cast<const char*>(&broken), sizeof broken) + cut + cut + cut;
}

// The pictures are ready only when they hold the loaded preset's previews:
// a preset whose previews can be neither decoded nor rendered again leaves
// the last preset's pictures behind, not ready to be shown as its own.
TEST_F(PresetFilesTest, PreviewsNeitherDecodedNorRenderedAreNotReady) {
  SaveNamed("Red.prs", 0xFFC80000);
  ASSERT_TRUE(WriteFileBytes(presets_ + "Broken.prs", PresetWithCutPreviews()));
  SelectOnly("Red.prs");
  ASSERT_EQ(LoadPreset(), 0);
  for (int e = 0; e < 3; ++e) EXPECT_EQ(PresetPreviewReady[e], 1) << e;
  RenderPresetMapSeam = DefaultRenderPresetMap;  // no map image: no render
  SelectOnly("Broken.prs");
  ASSERT_EQ(LoadPreset(), 0);
  for (int e = 0; e < 3; ++e) {
    EXPECT_NE(PresetPreviewImages[e], nullptr) << e;  // Red's pictures
    EXPECT_EQ(PresetPreviewReady[e], 0) << e;
  }
}

// Where no installed region has data of its own at a preview's place, the
// render would draw nothing of the place but the land: that entry is neither
// rendered nor shown, the places with data are, and the preset's file keeps
// what it had (no blank pictures stored as its previews).
TEST_F(PresetFilesTest, PreviewsOfPlacesWithoutDataAreNeitherRenderedNorStored) {
  const std::string bytes = PresetWithCutPreviews();
  UseGridWithEuropesPlacesInOneCell();
  struct Case {
    const char* what;
    bool europeInstalled;
    std::vector<int> rendered;
    int ready[3];
  } cases[] = {
      {"nothing installed", false, {}, {0, 0, 0}},
      {"europe installed", true, {2}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegionInstalled[7] = c.europeInstalled;
    ASSERT_TRUE(WriteFileBytes(presets_ + "Broken.prs", bytes));
    SelectOnly("Broken.prs");
    g_renderedEntries.clear();
    ASSERT_EQ(LoadPreset(), 0);
    EXPECT_EQ(PresetStyleValid, 1);
    EXPECT_EQ(g_renderedEntries, c.rendered);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(PresetPreviewReady[e], c.ready[e]) << e;
    EXPECT_EQ(ReadFileBytes(presets_ + "Broken.prs"), bytes);
  }
}

TEST_F(PresetFilesTest, DamagedPresetsAreRejectedAndNeverAppliedAsZeros) {
  SaveNamed("Good.prs", 0xFF123456);
  const std::string good = ReadFileBytes(presets_ + "Good.prs");
  MapStyleRecord header;
  std::memcpy(&header, good.data(), sizeof(header));

  auto withSizes = [&](uint32_t s0, uint32_t s1) {
    std::string b = good;
    MapStyleRecord r = header;
    r.presetPreviewSizes[0] = s0;
    r.presetPreviewSizes[1] = s1;
    std::memcpy(b.data(), &r, sizeof(r));
    return b;
  };
  std::string badVersion = good;
  badVersion[5] = 2;
  std::string projectSig = good;
  std::memcpy(projectSig.data(), "31LT", 4);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  const Damage cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 8)},
      {"body cut", good.substr(0, 10000)},
      {"blobs cut", good.substr(0, good.size() - 1)},
      {"blob size beyond the file", withSizes(0x7FFFFFFF, header.presetPreviewSizes[1])},
      {"sizes that wrap", withSizes(0xFFFFFFFF, 0xFFFFFFFF)},
      {"version", badVersion},
      {"project signature", projectSig},
      {"old layout cut", Header("PR12") + good.substr(8, 5000)},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    ASSERT_TRUE(WriteFileBytes(presets_ + "Bad.prs", d.bytes));
    SelectOnly("Bad.prs");
    g_renderedEntries.clear();
    PresetStyleValid = 1;
    EXPECT_EQ(LoadPreset(), -1);
    EXPECT_EQ(PresetStyleValid, 0);
    EXPECT_EQ(PresetStyle.landColor, Defaults().landColor);  // defaults, not zeros
    EXPECT_TRUE(g_renderedEntries.empty());
    EXPECT_EQ(ReadFileBytes(presets_ + "Bad.prs"), d.bytes);
    for (uint8_t* blob : PresetPreviewBlobs) EXPECT_EQ(blob, nullptr);
  }
  PresetSelected = PresetCount;  // nothing selected
  EXPECT_EQ(LoadPreset(), -1);
}

TEST_F(PresetFilesTest, FolderScanListsPresetFilesOnly) {
  fs::create_directories(presets_ + "sub/deeper");
  fs::create_directories(presets_ + "folder.prs");
  for (const std::string& f : {std::string("b.prs"), std::string("a.PRS"), std::string("notes.txt"),
                               std::string("sub/c.prs"), std::string("sub/deeper/d.prs"),
                               std::string(130, 'L') + ".prs"})
    ASSERT_TRUE(WriteFileBytes(presets_ + f, "x")) << f;
  EXPECT_EQ(ScanPresetsFolder(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < PresetCount; ++i) names.push_back(ToUtf8(PresetNames[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"a.PRS", "b.prs", "c.prs", "d.prs"}));

  for (int i = 0; i < 1001; ++i)
    ASSERT_TRUE(WriteFileBytes(presets_ + "many" + std::to_string(i) + ".prs", "x"));
  EXPECT_EQ(ScanPresetsFolder(), kMaxPresets);
}

TEST_F(PresetFilesTest, ExtensionRules) {
  struct Case {
    const char16_t* path;
    const char16_t* ensured;
    const char16_t* stripped;
  };
  const Case cases[] = {
      {u"a/Alpine.PRS", u"a/Alpine.prs", u"a/Alpine"},
      {u"Alpine", u"Alpine.prs", u"Alpine"},
      {u"x.prs.bak", u"x.prs.bak.prs", u"x.prs.bak"},
      {u".prs", u".prs", u""},
      {u"", u".prs", u""},
  };
  for (const Case& c : cases) {
    U16Copy(PresetPath, kPathUnits, c.path);
    EnsurePrsExtension();
    EXPECT_EQ(std::u16string(PresetPath), c.ensured);
    U16Copy(PresetPath, kPathUnits, c.path);
    StripPrsExtension();
    EXPECT_EQ(std::u16string(PresetPath), c.stripped);
  }
}

TEST_F(PresetFilesTest, SaveUnderTheLastChosenName) {
  PresetStyle = Defaults();
  U16Copy(AppSettings.presetsFolder, 512, ToUtf16(home_ + "elsewhere/Alpine.prj"));
  ASSERT_EQ(SavePreset(0), 0);
  EXPECT_TRUE(fs::exists(presets_ + "Alpine.prs"));
  U16Copy(AppSettings.presetsFolder, 512, u"/x/.hidden");
  ASSERT_EQ(SavePreset(0), 0);
  EXPECT_TRUE(fs::exists(presets_ + ".hidden.prs"));
  AppSettings.presetsFolder[0] = 0;
  EXPECT_EQ(SavePreset(0), -1);
  g_chooserAnswer.clear();
  EXPECT_EQ(SavePreset(2), -1);  // chooser cancelled
  EXPECT_TRUE(g_messages.empty());

  // A Presets folder that cannot be written: the user is told.
  fs::remove_all(presets_);
  g_chooserAnswer = u"/x/Lost.prs";
  EXPECT_EQ(SavePreset(2), -1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], GetUiText(12));
}

// A disk that fills up part-way through the preset (a file size limit): the
// user is told, and the preset saved before stays as it was.
TEST_F(PresetFilesTest, SaveOnAFullDiskKeepsTheOldPreset) {
  PresetStyle = Defaults();
  g_chooserAnswer = u"/x/Full.prs";
  ASSERT_EQ(SavePreset(2), 0);
  const std::string path = presets_ + "Full.prs";
  const std::string before = ReadFileBytes(path);
  ASSERT_GT(before.size(), 4096u);
  PresetStyle.landColor ^= 0x00FFFFFF;
  int result;
  {
    ScopedFileSizeLimit full(4096);
    result = SavePreset(2);
  }
  EXPECT_EQ(result, -1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], GetUiText(12));
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
}

TEST_F(PresetFilesTest, StyleFromFileKeepsTheProjectGeometry) {
  MapStyleRecord src = Defaults();
  src.landColor = 0xFF0F0F0F;
  src.areaWest = 9.0;
  src.imageWidth = 777;
  src.mapMode = 2;
  src.effects[5].flags = 1;
  src.effects[5].glowSize = 8;
  src.effects[5].glowColor = 0xFE000000;
  MapStyleRecord legacy = src;
  legacy.legacyEffects[5] = src.effects[5];
  const std::string project = std::string(reinterpret_cast<const char*>(&src), sizeof(src));
  struct Case {
    const char* signature;
    std::string bytes;
    int mapMode;       // the short layouts carry their own map mode
    int32_t glowSize;  // after the glow conversion where it applies
  };
  const Case cases[] = {
      {"TL13", project, 0, 8},
      {"PR13", Header("PR13") + project.substr(8), 0, 8},
      {"PRS9", Header("PRS9") + project.substr(8, 14648), 0, 2},
      {"PRS5",
       Header("PRS5") + std::string(reinterpret_cast<const char*>(&legacy) + 8, 3536), 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    const std::string path = home_ + "style." + c.signature;
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    MapStyle = Defaults();
    MapStyle.areaWest = -1.0;
    ProjectModified = 1;
    g_chooserAnswer = ToUtf16(path);
    ASSERT_EQ(LoadStyleFromFile(), 0);
    EXPECT_EQ(ProjectModified, 0);
    EXPECT_EQ(MapStyle.landColor, 0xFF0F0F0Fu);
    EXPECT_EQ(MapStyle.areaWest, -180.0);
    EXPECT_EQ(MapStyle.areaSouth, -90.0);
    EXPECT_EQ(MapStyle.imageWidth, 4320);
    EXPECT_EQ(MapStyle.imageHeight, 2160);
    EXPECT_EQ(MapStyle.mapMode, c.mapMode);
    EXPECT_EQ(MapStyle.effects[5].glowSize, c.glowSize);
    EXPECT_EQ(ToUtf8(AppSettings.presetsFolder), path);
  }

  const MapStyleRecord before = MapStyle;
  ASSERT_TRUE(WriteFileBytes(home_ + "bad.prs", Header("PR13") + "short"));
  g_chooserAnswer = ToUtf16(home_ + "bad.prs");
  EXPECT_EQ(LoadStyleFromFile(), -1);
  EXPECT_EQ(std::memcmp(&MapStyle, &before, sizeof(before)), 0);
  g_chooserAnswer.clear();
  EXPECT_EQ(LoadStyleFromFile(), -1);
}

}  // namespace
