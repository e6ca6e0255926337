// The standard requesters driven through the scripted back-end, with
// screenshots: colour requester, font chooser, file chooser, file search.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/platform.h"
#include "core/core.h"
#include "toolkit_fixture.h"

namespace {

using Requesters = ScriptedWindowTest;

// Corner of the colour requester for the fixture's 800 x 600 window.
int ColorLeft() { return (800 - 360) / 2; }
int ColorTop(bool alpha) { return (600 - (alpha ? 288 : 262)) / 2; }

TEST_F(Requesters, ColorRequesterOkWritesRgbAndAlphaOnlyWhenAsked) {
  int L = ColorLeft(), T = ColorTop(true);
  // Step red up twice, type 400 into H (clamped to 359), then Ok.
  WsScriptClick(ws, L + 280, T + 47 + 5);
  WsScriptClick(ws, L + 280, T + 47 + 5);
  WsScriptClick(ws, L + 320, T + 47 + 3 * 28 + 6 + 4);
  WsScriptKey(ws, WsKeyEnd);
  for (int i = 0; i < 5; i++) WsScriptChar(ws, 8);
  WsScriptText(ws, u"400");
  WsScriptKey(ws, WsKeyReturn);
  // Save the picture of the open requester before Ok: a tick comes first.
  WsScriptClick(ws, L + 154 + 20, T + 223 + 28 + 10);
  uint32_t color = 0x80102030;
  EXPECT_EQ(ColorRequester(&color, 1, 800, 600), 0);
  EXPECT_EQ(ColorState.hue, 359);
  EXPECT_EQ(color >> 24, uint32_t(ColorState.alpha));
  EXPECT_EQ(color & 0xFFFFFF, uint32_t(ColorState.red << 16 | ColorState.green << 8 | ColorState.blue));
  Save("toolkit_color_requester");
  // Cancel leaves the colour alone; without transparency the alpha byte stays.
  WsScriptClick(ws, L + 248 + 20, ColorTop(false) + 223 + 10);
  uint32_t keep = 0x11FF0000;
  EXPECT_EQ(ColorRequester(&keep, 0, 800, 600), 1);
  EXPECT_EQ(keep, 0x11FF0000u);
  L = ColorLeft();
  T = ColorTop(false);
  WsScriptClick(ws, L + 280, T + 47 + 28 + 5);  // green up
  WsScriptClick(ws, L + 154 + 20, T + 223 + 10);
  EXPECT_EQ(ColorRequester(&keep, 0, 800, 600), 0);
  EXPECT_EQ(keep, 0x11FF0100u);
}

TEST_F(Requesters, HueRingAndSquareFollowThePointer) {
  int L = ColorLeft(), T = ColorTop(false);
  int ax = L + 15, ay = T + 41;  // the colour area
  // Press at the right of the ring: hue 90; then drag into the hole: no change.
  WsScriptPress(ws, ax + 70 + 56, ay + 71);
  WsScriptMove(ws, ax + 70, ay + 70);
  WsScriptRelease(ws, ax + 70, ay + 70);
  // Press in the square's top-left: full saturation and value.
  WsScriptPress(ws, ax + 38, ay + 38);
  WsScriptMove(ws, ax + 140, ay + 140);  // out of the square: the marker stays
  WsScriptRelease(ws, ax + 140, ay + 140);
  WsScriptClick(ws, L + 154 + 20, T + 223 + 10);
  uint32_t color = 0xFF808080;
  EXPECT_EQ(ColorRequester(&color, 0, 800, 600), 0);
  EXPECT_EQ(ColorState.hue, 90);
  EXPECT_EQ(ColorState.saturation, 255);
  EXPECT_EQ(ColorState.value, 255);
  EXPECT_EQ(color, 0xFF80FF00u);
}

TEST_F(Requesters, FontListSortedAndChooserPicksTheMiddleRow) {
  // A folder of our own with three fonts (copies of Debian's DejaVu faces).
  std::string folder = MakeScratchFolder("fonts");
  const char* faces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"};
  int copied = 0;
  for (const char* f : faces) {
    std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + f, std::ios::binary);
    if (!in) continue;
    std::ofstream out(folder + f, std::ios::binary);
    out << in.rdbuf();
    copied++;
  }
  if (copied < 2) GTEST_SKIP() << "DejaVu fonts are not installed";
  std::ofstream(folder + "notafont.TtF") << "x";
  ASSERT_EQ(InitFreeTypeLibrary(), 0);
  std::u16string path = ToUtf16(folder);
  char16_t buffer[600] = {0};
  std::memcpy(buffer, path.c_str(), path.size() * sizeof(char16_t));
  std::memcpy(FontsPathW, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  FindFilesRecursive(buffer, u"*.*", 0, ScanFontFile);
  ASSERT_EQ(InstalledFontCount, copied);
  for (InstalledFont* n = InstalledFonts; n && n->next; n = n->next)
    EXPECT_LE(std::u16string(n->displayName), std::u16string(n->next->displayName));
  EXPECT_EQ(std::u16string(InstalledFonts->displayName), u"DejaVu Sans Bold");
  // Preselect the last one; a click on row 0 moves two up (clamped to 0); Ok.
  int L = (800 - 388) / 2, T = (600 - 414) / 2, listTop = T + 45;
  WsScriptClick(ws, L + 40, listTop + 4 + 0 * 20 + 5);
  WsScriptClick(ws, L + 183 + 20, T + 373 + 10);
  InstalledFont* chosen = FontChooser(u"DejaVuSerif.ttf", 800, 600);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(std::u16string(chosen->fileName), std::u16string(InstalledFonts->fileName));
  EXPECT_GT(FontSampleLastSize, 1);
  Save("toolkit_font_chooser");
}

TEST_F(Requesters, FileChooserOpensSavesAndKeepsToTheCallersBuffer) {
  std::string folder = MakeScratchFolder("chooser");
  mkdir((folder + "sub").c_str(), 0755);
  std::ofstream(folder + "Map.MMP") << "x";
  std::ofstream(folder + "other.txt") << "x";
  std::ofstream(folder + "sub/inner.mmp") << "x";
  const char16_t filter[] = u"Projects\0*.mmp\0All files\0*\0";
  int L = (800 - 540) / 2, T = (600 - 446) / 2;
  int listX = L + 18, listY = T + 74;
  // Open: rows are "..", "sub/", "Map.MMP" (other.txt is filtered out).
  WsScriptClick(ws, listX + 20, listY + 2 * 20 + 5);
  WsScriptClick(ws, listX + 20, listY + 2 * 20 + 5);  // a second click on the file opens it
  std::u16string start = ToUtf16(folder + "whatever.mmp");
  char16_t path[ChosenFileNameUnits] = {0};
  std::memcpy(path, start.c_str(), start.size() * sizeof(char16_t));
  ASSERT_EQ(ChooseFile(0, path, filter, 1), 1);
  EXPECT_EQ(ToUtf8(path), folder + "Map.MMP");
  Save("toolkit_file_chooser");
  // Navigate into "sub" and open inner.mmp there.
  WsScriptClick(ws, listX + 20, listY + 1 * 20 + 5);
  WsScriptClick(ws, listX + 20, listY + 1 * 20 + 5);
  WsScriptClick(ws, listX + 20, listY + 1 * 20 + 5);
  ASSERT_EQ(ChooseFile(0, path, filter, 1), 1);
  EXPECT_EQ(ToUtf8(path), folder + "sub/inner.mmp");
  // A name that does not exist cannot be opened; Cancel cuts to the folder.
  std::memcpy(path, start.c_str(), (start.size() + 1) * sizeof(char16_t));
  WsScriptClick(ws, L + 100, T + 380);
  WsScriptText(ws, u"missing.mmp");
  WsScriptKey(ws, WsKeyReturn, 13);
  WsScriptClick(ws, L + 540 - 108 + 20, T + 446 - 38 + 10);  // Cancel
  EXPECT_EQ(ChooseFile(0, path, filter, 1), 0);
  EXPECT_EQ(ToUtf8(path), folder);
  // Save a new name; the result must fit the caller's buffer.
  WsScriptClick(ws, L + 100, T + 380);
  WsScriptText(ws, u"new.mmp");
  WsScriptKey(ws, WsKeyReturn, 13);
  ASSERT_EQ(ChooseFile(0, path, filter, 0), 1);
  EXPECT_EQ(ToUtf8(path), folder + "new.mmp");
  char16_t small[8] = u"/tmp/";
  WsScriptClick(ws, L + 100, T + 380);
  WsScriptText(ws, u"long-name.mmp");
  WsScriptKey(ws, WsKeyReturn, 13);
  WsScriptClick(ws, L + 540 - 108 + 20, T + 446 - 38 + 10);
  EXPECT_EQ(ChooseFileInto(small, 8, filter, 0), 0);
  EXPECT_EQ(std::u16string(small), u"/tmp/");
  EXPECT_EQ(ChooseFile(0, path, filter, 5), 0);  // other modes: no chooser
}

TEST_F(Requesters, FileChooserSpeaksTheInterfaceLanguage) {
  const int saved = UiLanguage;
  UiLanguage = 1;
  EXPECT_EQ(std::u16string(ToolkitText(kChooserOpenTitle)), u"Datei öffnen");
  EXPECT_EQ(std::u16string(ToolkitText(kChooserSave)), u"Speichern");
  EXPECT_EQ(std::u16string(ToolkitText(kChooserYes)), u"Ja");
  UiLanguage = 4;
  EXPECT_EQ(std::u16string(ToolkitText(kChooserNoFile)), u"Il file non esiste.");
  UiLanguage = saved;
}

std::vector<std::string> found;
void Collect(const char16_t* path, const FileFindData* entry) {
  found.push_back(ToUtf8(path) + ((entry->attributes & FileAttributeDirectory) ? " (dir)" : ""));
}

TEST(FileSearch, MatchesFirstThenSubfoldersDepthFirstAndSkipsLongPaths) {
  std::string folder = MakeScratchFolder("search");
  mkdir((folder + "a").c_str(), 0755);
  mkdir((folder + "a/b").c_str(), 0755);
  std::ofstream(folder + "one.PRS") << "x";
  std::ofstream(folder + "two.txt") << "x";
  std::ofstream(folder + "a/three.prs") << "x";
  std::ofstream(folder + "a/b/four.prs") << "x";
  std::u16string root = ToUtf16(folder);
  char16_t buffer[600] = {0};
  std::memcpy(buffer, root.c_str(), root.size() * sizeof(char16_t));
  found.clear();
  EXPECT_EQ(FindFilesRecursive(buffer, u"*.prs", 0, Collect), 1);
  EXPECT_EQ((std::vector<std::string>{folder + "one.PRS", folder + "a/three.prs", folder + "a/b/four.prs"}), found);
  EXPECT_EQ(std::u16string(buffer), root);
  found.clear();
  FindFilesRecursive(buffer, u"*.*", 0, Collect);
  EXPECT_NE(std::find(found.begin(), found.end(), folder + "a (dir)"), found.end());
  // A name that would make the path 260 units or longer is skipped.
  std::string deep = folder + std::string(256 - folder.size(), 'x');
  mkdir(deep.c_str(), 0755);
  std::ofstream(deep + "/f.prs") << "x";
  found.clear();
  FindFilesRecursive(buffer, u"*.prs", 0, Collect);
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(MatchFilePattern(u"*.mmp", u"MAP.MMP"), 1);
  EXPECT_EQ(MatchFilePattern(u"a?c", u"abc"), 1);
  EXPECT_EQ(MatchFilePattern(u"*.mmp", u"map.mm"), 0);
}

}  // namespace
