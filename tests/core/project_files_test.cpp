// Project files: round trips, the older layouts and their upgrades, damaged
// files, failed saves, the extension rule and the window title.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// Chooser fake: answers with a fixed path, or cancels when it is empty.
std::u16string g_chooserAnswer;
// The count tells a save that wrote straight to the known path (0) from one that had to ask for a
// name (1).
int g_chooserCalls = 0;
// The mode of the last call: opening passes 1 and saving under a new name passes 0.
int g_chooserMode = -1;
int FakeChooser(int, char16_t* path, const char16_t*, int mode) {
  ++g_chooserCalls;
  g_chooserMode = mode;
  if (g_chooserAnswer.empty()) return DefaultChooseFile(0, path, nullptr, mode);
  U16Copy(path, kPathUnits, g_chooserAnswer);
  return 1;
}

// The two lists grow together, so the flags at an index belong to the text at the same index.
std::vector<std::u16string> g_messages;
std::vector<int> g_messageFlags;
int FakeMessage(const char16_t* text, int flags) {
  g_messages.push_back(text);
  g_messageFlags.push_back(flags);
  return 1;
}

// The prepare and undo steps of the failure table are plain function pointers and cannot capture
// anything, so the limits to put back are handed over through these two globals.
rlimit g_fileLimit;
rlimit g_openLimit;

std::u16string g_title;
int FakeTitle(const char16_t* title) {
  g_title = title;
  return 1;
}

void SetProjectPath(const std::string& path) {
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(path));
}

// A record in which every byte differs from the defaults where it can.
void FillNonDefault(MapStyleRecord& r) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
  // The first 8 bytes, signature and version, are left out because a load checks them.
  // Neighbouring bytes differ by 7 (byte 8 is 59, byte 9 is 66), so a field that is read from a
  // shifted place shows up.
  for (size_t i = 8; i < sizeof(r); ++i) bytes[i] = uint8_t(i * 7 + 3);
  for (FontSlot& slot : r.fonts) {
    // Loading ends each font text within its array. Without these zeros it would change the last
    // unit, and the loaded record would no longer equal the saved one.
    slot.fontFile[79] = 0;
    slot.faceName[127] = 0;
  }
  r.zoomLevel = 9;  // a level a map can have, not the default
}

// Each test gets its own scratch folder, a default map style and fakes for the chooser, the
// messages and the window title. The code under test works on the globals MapStyle, AppSettings
// and ProjectModified, so SetUp puts all three into a known state.
class ProjectFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("project_files");
    SetUserAppDataFolder(folder_ + "home");
    UiLanguage = 2;
    ChooseFileSeam = FakeChooser;
    ShowMessageSeam = FakeMessage;
    SetWindowTitleSeam = FakeTitle;
    g_chooserAnswer.clear();
    g_chooserCalls = 0;
    g_messages.clear();
    g_messageFlags.clear();
    // Tests compare whole records byte by byte. Zeroing before the reset gives bytes that the
    // reset might not set, such as padding, a fixed value; the records built in the tests are
    // prepared the same way.
    std::memset(&MapStyle, 0, sizeof(MapStyle));
    ResetMapStyleDefaults();
    std::memset(&AppSettings, 0, sizeof(AppSettings));
    ProjectModified = 0;
  }
  void TearDown() override {
    ChooseFileSeam = DefaultChooseFile;
    ShowMessageSeam = DefaultShowMessage;
    SetWindowTitleSeam = DefaultSetWindowTitle;
    SetUserAppDataFolder("");
  }
  std::string folder_;
};

TEST_F(ProjectFilesTest, SaveAndLoadKeepEveryByte) {
  FillNonDefault(MapStyle);
  MapStyle.signature = FourCC('T', 'L', '1', '2');  // a save always writes the current one
  const std::string path = folder_ + "Alps.prj";
  SetProjectPath(path);
  ProjectModified = 1;
  ASSERT_EQ(SaveProject(), 0);
  EXPECT_EQ(ProjectModified, 0);
  // A path with a file name and extension is enough for SaveProject to write without asking.
  EXPECT_EQ(g_chooserCalls, 0);

  const std::string file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), sizeof(MapStyleRecord));
  // The signature TL13 lies back to front in the file because it is stored as a little-endian
  // 32-bit number. The four bytes behind it are the version, 256.
  EXPECT_EQ(file.substr(0, 8), std::string("31LT\x00\x01\x00\x00", 8));
  EXPECT_EQ(MapStyle.signature, kStyleSignature);
  // The copy is taken after the save because SaveProject also replaces the TL12 signature in
  // MapStyle with the current one.
  const MapStyleRecord saved = MapStyle;
  EXPECT_EQ(std::memcmp(file.data(), &saved, sizeof(saved)), 0);

  // The filler differs from both the defaults and the saved bytes, so a part of the record that
  // the load skipped would fail the comparison.
  std::memset(&MapStyle, 0x5A, sizeof(MapStyle));
  ProjectModified = 1;
  ASSERT_EQ(LoadProjectFile(ToUtf16(path).c_str()), 0);
  EXPECT_EQ(ProjectModified, 0);
  EXPECT_EQ(std::memcmp(&MapStyle, &saved, sizeof(saved)), 0);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
}

// Builds an older project file from a record: header + the layout's body.
std::string OldFile(const char* sig, const MapStyleRecord& r, size_t bodyBytes) {
  std::string out;
  const uint32_t header[2] = {FourCC(sig[0], sig[1], sig[2], sig[3]), 256};
  out.append(reinterpret_cast<const char*>(header), 8);
  // An older body is a leading part of the current record behind its 8-byte header. 14648 bytes
  // reach to offset 14656 and leave out the last 64 of 14720; 3536 bytes reach to offset 3544.
  out.append(reinterpret_cast<const char*>(&r) + 8, bodyBytes);
  return out;
}

// The effects of a file: slot 0 glows (size 2, colour 0x80FF0000), slot 1
// glows with size 0, slot 2 has a shadow only with glow size 7.
void SetTestEffects(EffectSettings* e) {
  e[0].flags = 1;
  e[0].glowSize = 2;
  e[0].glowColor = 0x80FF0000;
  e[0].deformOn = 1;
  // 5 holds the glow bit 1 together with bit 4, so the glow must be recognised by its bit and not
  // by comparing the whole value.
  e[1].flags = 5;
  e[1].glowSize = 0;
  e[1].glowColor = 0xFF00FF00;
  e[2].flags = 2;
  e[2].glowSize = 7;
  e[2].glowColor = 0x80123456;
}

// One older layout and what loading it involves. body counts the bytes behind the 8-byte header.
// newFields means that fields such as the trees, the population filter and the deform values are
// reset to defaults, glow that the glow sizes and colours are converted, and legacy that the
// effects come from the short layout's own table.
struct LayoutCase {
  const char* signature;
  size_t body;
  bool newFields, glow, legacy;
};

TEST_F(ProjectFilesTest, OlderLayoutsLoadWithTheirUpgrades) {
  const LayoutCase cases[] = {
      {"TL12", 14648, false, false, false}, {"TL11", 14648, true, false, false},
      {"TLVX", 14648, true, false, false},  {"TLV9", 14648, true, true, false},
      {"TLV6", 3536, true, true, true},     {"TLV5", 3536, true, true, true},
      {"TLV4", 3536, true, true, true},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.signature);
    MapStyleRecord src;
    std::memset(&src, 0, sizeof(src));
    ResetMapStyleDefaults(src);
    src.landColor = 0xFF010203;
    src.treeColor = 0xFF112233;  // replaced by the new-field reset
    src.showTrees = 0;
    src.populationFilterStep = 9;
    src.breakwaterColor = 0xFFABCDEF;  // beyond every older body
    if (c.legacy) {
      SetTestEffects(src.legacyEffects);
      // Slot 84 must be carried over from the legacy table, while slot 85 is expected to keep its
      // default, which pins down where the copying ends.
      src.legacyEffects[84].textureIndex = 13;
      src.pedestrianLine.displayOn = 0x7777;  // other data in the short layouts
    } else {
      SetTestEffects(src.effects);
    }
    const std::string path = folder_ + c.signature + ".prj";
    const std::string bytes = OldFile(c.signature, src, c.body);
    ASSERT_TRUE(WriteFileBytes(path, bytes.data(), bytes.size()));

    // Fields beyond an older body keep what MapStyle held before the load, so it is set back to
    // the defaults for each layout; otherwise values of the previous one could remain.
    std::memset(&MapStyle, 0, sizeof(MapStyle));
    ResetMapStyleDefaults();
    ProjectModified = 1;
    ASSERT_EQ(LoadProjectFile(ToUtf16(path).c_str()), 0);
    EXPECT_EQ(ProjectModified, 0);
    // Loading keeps the old signature in the record. It becomes the current one when the project
    // is saved.
    EXPECT_EQ(MapStyle.signature, FourCC(c.signature[0], c.signature[1], c.signature[2],
                                         c.signature[3]));
    EXPECT_EQ(MapStyle.landColor, 0xFF010203u);
    EXPECT_EQ(MapStyle.breakwaterColor, 0xFF808080u);  // the default stays
    const EffectSettings* e = MapStyle.effects;
    if (c.glow) {
      // The conversion turns both sizes, 2 and 0, into 1 and halves the opacity, rounding down:
      // 0x80 becomes 0x40 and 0xFF becomes 0x7F. The red, green and blue parts stay.
      EXPECT_EQ(e[0].glowSize, 1);
      EXPECT_EQ(e[0].glowColor, 0x40FF0000u);
      EXPECT_EQ(e[1].glowSize, 1);
      EXPECT_EQ(e[1].glowColor, 0x7F00FF00u);
    } else {
      EXPECT_EQ(e[0].glowSize, 2);
      EXPECT_EQ(e[0].glowColor, 0x80FF0000u);
      EXPECT_EQ(e[1].glowSize, 0);
    }
    EXPECT_EQ(e[2].glowSize, 7);  // no glow flag: untouched
    EXPECT_EQ(e[2].glowColor, 0x80123456u);
    if (c.newFields) {
      EXPECT_EQ(MapStyle.treeColor, 0xFF779B43u);
      EXPECT_EQ(MapStyle.showTrees, 1);
      EXPECT_EQ(MapStyle.populationFilterStep, 0);
      EXPECT_EQ(MapStyle.pitchSurfaceColors[5], 0xFFF4DAA5u);
      // Slot 0 was stored with deformOn set to 1, so the zeros show that the reset also overrides
      // values that the file did contain.
      for (const EffectSettings& slot : MapStyle.effects) {
        EXPECT_EQ(slot.deformOn, 0);
        EXPECT_EQ(slot.deformLevel, 0);
      }
    } else {
      EXPECT_EQ(MapStyle.treeColor, 0xFF112233u);
      EXPECT_EQ(MapStyle.populationFilterStep, 9);
      EXPECT_EQ(e[0].deformOn, 1);
    }
    if (c.legacy) {
      // The short layouts hold other data at this place, so the 0x7777 from the file must give way
      // to the default.
      EXPECT_EQ(MapStyle.pedestrianLine.displayOn, 1);
      EXPECT_EQ(e[84].textureIndex, 13);
      MapStyleRecord defaults;
      std::memset(&defaults, 0, sizeof(defaults));
      ResetMapStyleDefaults(defaults);
      EXPECT_EQ(e[85].glowSize, defaults.effects[85].glowSize);
      EXPECT_EQ(e[85].shadowAngle, defaults.effects[85].shadowAngle);
      // The legacy table itself stays as read.
      EXPECT_EQ(MapStyle.legacyEffects[0].glowSize, 2);
    }
  }
}

TEST_F(ProjectFilesTest, SavingAnOlderProjectWritesTheCurrentLayout) {
  MapStyleRecord src;
  std::memset(&src, 0, sizeof(src));
  ResetMapStyleDefaults(src);
  src.landColor = 0xFF445566;
  const std::string old = folder_ + "old.prj";
  const std::string bytes = OldFile("TL12", src, 14648);
  ASSERT_TRUE(WriteFileBytes(old, bytes.data(), bytes.size()));
  ASSERT_EQ(LoadProjectFile(ToUtf16(old).c_str()), 0);
  // SaveProject writes to lastProjectPath, so the path is set here to make the save replace the
  // older file.
  SetProjectPath(old);
  ASSERT_EQ(SaveProject(), 0);
  const std::string file = ReadFileBytes(old);
  ASSERT_EQ(file.size(), 14720u);
  EXPECT_EQ(file.substr(0, 4), "31LT");
  MapStyleRecord defaults;
  std::memset(&defaults, 0, sizeof(defaults));
  ResetMapStyleDefaults(defaults);
  // The TL12 body ended at offset 14656. The 64 bytes from there to 14720 were not in the old file
  // and must be saved as defaults.
  EXPECT_EQ(std::memcmp(file.data() + 14656, reinterpret_cast<const char*>(&defaults) + 14656, 64),
            0);
}

TEST_F(ProjectFilesTest, DamagedFilesAreRejectedAndChangeNothing) {
  MapStyleRecord good;
  std::memset(&good, 0, sizeof(good));
  ResetMapStyleDefaults(good);
  // ResetMapStyleDefaults also fills in signature and version, so the plain bytes of such a record
  // are a valid project file. The damaged variants start from it and change one thing each.
  std::string whole(reinterpret_cast<const char*>(&good), sizeof(good));
  std::string shortOld = OldFile("TLV5", good, 3536);

  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string badSig = whole;
  badSig[0] = 'X';
  std::string badVersion = whole;
  badVersion[4] = 1;
  badVersion[5] = 1;  // 257
  std::string presetInProject = whole;
  // The size, version and body stay valid here, so the signature alone must lead to the rejection.
  std::memcpy(presetInProject.data(), "31RP", 4);  // presets are not projects
  const Damage cases[] = {
      {"empty", std::string()},
      {"header cut", whole.substr(0, 5)},
      {"header only", whole.substr(0, 8)},
      {"body cut early", whole.substr(0, 100)},
      {"body cut late", whole.substr(0, 14719)},
      {"short layout cut", shortOld.substr(0, 3000)},
      {"wrong signature", badSig},
      {"version 257", badVersion},
      {"preset signature", presetInProject},
  };
  // These values are not the defaults, so the comparison below would notice a failed load that
  // reset the style as well as one that copied part of the file.
  MapStyle.landColor = 0xFF0A0B0C;
  MapStyle.areaNorth = 47.5;
  const MapStyleRecord before = MapStyle;
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    const std::string path = folder_ + "damaged.prj";
    ASSERT_TRUE(WriteFileBytes(path, d.bytes.data(), d.bytes.size()));
    // A rejected file leaves the current project open, so its mark for unsaved changes must stay
    // too.
    ProjectModified = 1;
    EXPECT_EQ(LoadProjectFile(ToUtf16(path).c_str()), -1);
    EXPECT_EQ(std::memcmp(&MapStyle, &before, sizeof(before)), 0);
    EXPECT_EQ(ProjectModified, 1);
  }
  EXPECT_EQ(LoadProjectFile(ToUtf16(folder_ + "missing.prj").c_str()), -1);
  EXPECT_EQ(LoadProjectFile(u""), -1);
  EXPECT_EQ(std::memcmp(&MapStyle, &before, sizeof(before)), 0);
}

TEST_F(ProjectFilesTest, UnterminatedFontTextsEndWithinTheirArrays) {
  MapStyleRecord src;
  std::memset(&src, 0, sizeof(src));
  ResetMapStyleDefaults(src);
  for (char16_t& c : src.fonts[12].faceName) c = u'W';
  for (char16_t& c : src.fonts[0].fontFile) c = u'F';
  const std::string path = folder_ + "fonts.prj";
  ASSERT_TRUE(WriteFileBytes(path, &src, sizeof(src)));
  ASSERT_EQ(LoadProjectFile(ToUtf16(path).c_str()), 0);
  // The last unit of each array becomes the terminator, which leaves 127 of 128 and 79 of 80
  // characters.
  EXPECT_EQ(U16Length(MapStyle.fonts[12].faceName, 128), 127u);
  EXPECT_EQ(U16Length(MapStyle.fonts[0].fontFile, 80), 79u);
  EXPECT_EQ(MapStyle.showTrees, src.showTrees);  // the neighbour is untouched
}

TEST_F(ProjectFilesTest, ZoomLevelsNoMapCanHaveTakeTheDefault) {
  MapStyleRecord src;
  std::memset(&src, 0, sizeof(src));
  ResetMapStyleDefaults(src);
  // Levels 4 to 17 are kept, both ends included. 3 and 18 lie just outside and, like the extreme
  // values, become 12 instead of the nearest valid level.
  const struct {
    int32_t stored, loaded;
  } cases[] = {{1023, 12}, {-1, 12}, {3, 12}, {18, 12}, {0x7FFFFFFF, 12}, {4, 4}, {17, 17}, {9, 9}};
  for (const auto& c : cases) {
    src.zoomLevel = c.stored;
    const std::string path = folder_ + "zoom.prj";
    ASSERT_TRUE(WriteFileBytes(path, &src, sizeof(src)));
    ASSERT_EQ(LoadProjectFile(ToUtf16(path).c_str()), 0);
    EXPECT_EQ(MapStyle.zoomLevel, c.loaded) << c.stored;
  }
}

TEST_F(ProjectFilesTest, OpenThroughTheChooserSwapsNorthAndSouth) {
  MapStyleRecord src;
  std::memset(&src, 0, sizeof(src));
  ResetMapStyleDefaults(src);
  src.areaNorth = 10.0;
  src.areaSouth = 20.0;
  const std::string path = folder_ + "upside.prj";
  ASSERT_TRUE(WriteFileBytes(path, &src, sizeof(src)));
  // The folder alone is set as the path beforehand, so the full path found afterwards must have
  // been recorded by the dialog.
  SetProjectPath(folder_);
  g_chooserAnswer = ToUtf16(path);
  ASSERT_EQ(OpenProjectDialog(), 0);
  EXPECT_EQ(g_chooserMode, 1);
  EXPECT_EQ(MapStyle.areaNorth, 20.0);
  EXPECT_EQ(MapStyle.areaSouth, 10.0);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), path);

  // A rejected file keeps the current project and its path.
  const std::string bad = folder_ + "bad.prj";
  // Eight bytes are exactly a complete header, so this file fails on its content and not on a
  // missing header.
  ASSERT_TRUE(WriteFileBytes(bad, "nonsense", 8));
  const MapStyleRecord before = MapStyle;
  g_chooserAnswer = ToUtf16(bad);
  EXPECT_EQ(OpenProjectDialog(), -1);
  EXPECT_EQ(std::memcmp(&MapStyle, &before, sizeof(before)), 0);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), path);

  g_chooserAnswer.clear();  // Cancel
  EXPECT_EQ(OpenProjectDialog(), -1);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), path);
}

TEST_F(ProjectFilesTest, SaveAsFixesTheExtensionAndRecordsTheWrittenPath) {
  struct Case {
    const char* chosen;
    const char* written;
  };
  // The extension is matched without regard to case and rewritten in small letters. Only the end
  // of the name counts, so Map.prj.bak gets a second .prj.
  const Case cases[] = {
      {"Map.PRJ", "Map.prj"},
      {"Map", "Map.prj"},
      {"Map.prj.bak", "Map.prj.bak.prj"},
      {"Map.pRj", "Map.prj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::string dir = folder_ + "saveas/";
    // The folder is emptied for each case, so the count of one file below also rules out a second
    // file under the chosen name and a temporary file left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    g_chooserAnswer = ToUtf16(dir + c.chosen);
    ProjectModified = 1;
    ASSERT_EQ(SaveProjectAs(), 0);
    EXPECT_EQ(g_chooserMode, 0);
    EXPECT_EQ(ProjectModified, 0);
    EXPECT_EQ(ReadFileBytes(dir + c.written).size(), 14720u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), dir + c.written);
  }
  // Cancelling is not a failure to report: the result is -1, but no message appears and the
  // project stays marked as modified.
  g_chooserAnswer.clear();
  ProjectModified = 1;
  EXPECT_EQ(SaveProjectAs(), -1);
  EXPECT_EQ(ProjectModified, 1);
  EXPECT_TRUE(g_messages.empty());

  // Saving under a path in capitals writes and then uses the fixed name.
  SetProjectPath(folder_ + "Upper.PRJ");
  // The chooser would still cancel here, so the 0 also shows that SaveProject did not ask for a
  // name.
  ASSERT_EQ(SaveProject(), 0);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), folder_ + "Upper.prj");
  EXPECT_TRUE(std::filesystem::exists(folder_ + "Upper.prj"));
}

TEST_F(ProjectFilesTest, UnnamedProjectAsksForAName) {
  // An empty path, a bare folder and a file name without an extension each count as a project
  // without a name.
  for (const std::string& path : {std::string(), folder_, folder_ + "nodot"}) {
    SCOPED_TRACE(path);
    SetProjectPath(path);
    g_chooserCalls = 0;
    g_chooserAnswer.clear();
    EXPECT_EQ(SaveProject(), -1);  // the chooser was cancelled
    EXPECT_EQ(g_chooserCalls, 1);
  }
}

TEST_F(ProjectFilesTest, FailedSavesKeepTheOldFileAndTellTheUser) {
  const std::string path = folder_ + "Keep.prj";
  MapStyle.landColor = 0xFF111111;
  SetProjectPath(path);
  ASSERT_EQ(SaveProject(), 0);
  const std::string original = ReadFileBytes(path);

  // prepare brings about the failure and undo lifts it again. Both act on the whole process, so
  // each prepare needs its undo before anything else opens or writes files.
  struct Failure {
    const char* what;
    void (*prepare)();
    void (*undo)();
  };
  const Failure failures[] = {
      // The temporary file cannot be created: no file can be opened.
      {"not creatable",
       [] {
         getrlimit(RLIMIT_NOFILE, &g_openLimit);
         // dup returns the lowest free descriptor, and the limit is then set to that number. If it
         // is 5, the next open would need 5 and is refused, while descriptors already open go on
         // working.
         const int lowestFree = dup(0);
         close(lowestFree);
         rlimit limit = g_openLimit;
         limit.rlim_cur = rlim_t(lowestFree);
         setrlimit(RLIMIT_NOFILE, &limit);
       },
       [] { setrlimit(RLIMIT_NOFILE, &g_openLimit); }},
      // The disk fills up part-way through the file.
      {"disk full",
       [] {
         // Writing past the file size limit raises SIGXFSZ, which ends the process by default.
         // With the signal ignored the write fails with an error that the save can handle.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit;
         getrlimit(RLIMIT_FSIZE, &g_fileLimit);
         limit = g_fileLimit;
         // 5000 bytes lie inside the 14720 of a project, so the file can be begun but not
         // finished. Just the soft limit is lowered, which lets undo raise it again without
         // special rights.
         limit.rlim_cur = 5000;
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       [] { setrlimit(RLIMIT_FSIZE, &g_fileLimit); }},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    f.prepare();
    g_messages.clear();
    // The new colour makes the unsaved style differ from the file, so an overwritten file would
    // not equal the original.
    MapStyle.landColor = 0xFF222222;
    ProjectModified = 1;
    const int result = SaveProject();
    // The limits must be lifted before the checks, which have to open the project file themselves
    // to read it.
    f.undo();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ProjectModified, 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], GetUiText(12));
    EXPECT_EQ(g_messageFlags[0], 10);
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), path);
    EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
  }

  // A folder that does not exist: save-as reports the failure too.
  g_messages.clear();
  // Saving under a new name does not create missing folders, and after the failure the path of the
  // last good save stays in the settings.
  g_chooserAnswer = ToUtf16(folder_ + "no/such/folder/New.prj");
  EXPECT_EQ(SaveProjectAs(), -1);
  EXPECT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(ToUtf8(AppSettings.lastProjectPath), path);
}

TEST_F(ProjectFilesTest, WindowTitleShowsNameAndUnsavedMark) {
  // The title shows the file name without folder and extension behind this fixed part. A path that
  // SaveProject would treat as unnamed shows as no open project.
  const std::u16string product = u"Tervisol 14 Meridian Apex    Project: ";
  struct Case {
    std::string path;
    int modified;
    std::u16string expected;
  };
  const Case cases[] = {
      {"", 0, product + u"no open project"},
      {folder_, 0, product + u"no open project"},
      {folder_ + "Alps.prj", 0, product + u"Alps"},
      {folder_ + "Alps.prj", 1, product + u"Alps    (alteration not saved!)"},
      {folder_ + "nodot", 1, product + u"no open project    (alteration not saved!)"},
  };
  for (const Case& c : cases) {
    SetProjectPath(c.path);
    ProjectModified = c.modified;
    UpdateWindowTitle();
    EXPECT_EQ(g_title, c.expected) << c.path;
  }
  // The name is far too long for a title of 255 units. The fixed part takes 38 and the dots with
  // the unsaved mark 30, so at most 187 of the 400 letters fit.
  SetProjectPath(folder_ + std::string(400, 'n') + ".prj");
  ProjectModified = 1;
  UpdateWindowTitle();
  EXPECT_LE(g_title.size(), 255u);
  EXPECT_EQ(g_title.substr(0, product.size()), product);
  const std::u16string tail = u"...    (alteration not saved!)";
  // The name is what gets shortened: the mark for unsaved changes must still stand complete at the
  // end, behind the dots.
  EXPECT_EQ(g_title.substr(g_title.size() - tail.size()), tail);
}

}  // namespace
