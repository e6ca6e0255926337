// First start: the per-user folders, the shipped colour schemes copied into an
// empty Presets folder only, and the installed-font list from a fonts folder
// with subfolders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "test_support.h"
#include "toolkit/toolkit.h"

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a scheme that was not copied fails the
// text comparison instead of throwing.
static std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FirstRun, MakesTheUserFoldersAndFillsOnlyAnEmptyPresetsFolder) {
  const std::string root = MakeScratchFolder("first-run");
  const std::string program = root + "program/";
  fs::create_directories(program + "presets");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // PrepareUserFolders looks for it.
  std::ofstream(program + "presets/Night.prs") << "night";
  std::ofstream(program + "presets/readme.txt") << "not a scheme";
  const std::string savedProgram = ProgramFolderString;
  ProgramFolderString = program;
  SetUserAppDataFolder(root + "data/");
  const std::string user = root + "data/Quennark/Tervisol 14/";

  ASSERT_EQ(PrepareUserFolders(), 0);
  for (const char* name : {"Projects", "Presets", "Images"})
    EXPECT_TRUE(fs::is_directory(user + name)) << name;
  EXPECT_EQ(FileText(user + "Presets/Night.prs"), "night");
  // Only the .prs file of the two in the program's presets folder may arrive.
  EXPECT_FALSE(fs::exists(user + "Presets/readme.txt"));

  // A user who keeps schemes of his own gets nothing added or overwritten.
  fs::remove(user + "Presets/Night.prs");
  // The upper-case extension matters: a scheme named .PRS must also make the folder count as
  // filled. With Night.prs removed, it is the only scheme left there.
  std::ofstream(user + "Presets/Mine.PRS") << "mine";
  // A second shipped scheme, new since the first call, must stay out just as the deleted one does.
  std::ofstream(program + "presets/Grey print.prs") << "grey";
  ASSERT_EQ(PrepareUserFolders(), 0);
  EXPECT_FALSE(fs::exists(user + "Presets/Night.prs"));
  EXPECT_FALSE(fs::exists(user + "Presets/Grey print.prs"));
  EXPECT_EQ(FileText(user + "Presets/Mine.PRS"), "mine");

  SetUserAppDataFolder("");
  ProgramFolderString = savedProgram;
}

TEST(FirstRun, FontListTakesFontsFromSubfoldersWithTheirPath) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string root = MakeScratchFolder("font-list");
  fs::create_directories(root + "truetype/dejavu");
  fs::copy_file(dejavu, root + "truetype/dejavu/DejaVuSans.ttf");
  // The name ends in .ttf but the content is plain text, so the count of 1 below shows that a
  // matching extension alone does not put a file in the list.
  std::ofstream(root + "truetype/notes.ttf") << "not a font";
  ASSERT_EQ(InitFreeTypeLibrary(), 0);
  {
    const ScopedEnv fonts("TERVISOL_FONTS_FOLDER", root.c_str());
    EXPECT_EQ(LoadInstalledFonts(), 1);
  }
  // Stops here on an empty list, since the next checks dereference its first entry.
  ASSERT_NE(InstalledFonts, nullptr);
  EXPECT_EQ(std::u16string(InstalledFonts->displayName), u"DejaVu Sans Book");
  // The stored name is relative to the fonts folder and keeps the subfolders.
  EXPECT_EQ(std::u16string(InstalledFonts->fileName), u"truetype/dejavu/DejaVuSans.ttf");
  // The sample opens the fonts folder + the stored name.
  EXPECT_TRUE(fs::exists(ToUtf8(std::u16string(FontsPathW) + InstalledFonts->fileName)));
}
