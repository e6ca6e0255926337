// The help command hands the manual of the interface language to the
// desktop opener; a stand-in opener on PATH records what it was given.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "core/core.h"
#include "test_support.h"

namespace {

// Waits for the stand-in opener's record (it runs as a separate process).
std::string WaitForRecord(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    std::ifstream in(path);
    std::string line;
    if (in && std::getline(in, line) && !line.empty()) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::string();
}

}  // namespace

TEST(HelpCommand, OpensTheManualOfTheInterfaceLanguage) {
  const std::string folder = MakeScratchFolder("help-command");
  const std::string record = folder + "opened.txt";
  {
    std::ofstream script(folder + "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << record << "'\n";
  }
  chmod((folder + "xdg-open").c_str(), 0755);
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
  const std::string savedProgram = ProgramFolderString;
  ProgramFolderString = std::string(TV_BUILD_DIR) + "/program/";
  const int savedLanguage = UiLanguage;
  const uint16_t savedSystem = SystemLanguageId;

  struct Case {
    int ui;
    uint16_t system;
    const char* file;  // "" opens the program folder itself
  } cases[] = {
      {1, 9, "Tervisol_GE.pdf"}, {2, 7, "Tervisol_EN.pdf"}, {3, 9, "Tervisol_FR.pdf"},
      {4, 9, "Tervisol_IT.pdf"}, {0, 7, "Tervisol_GE.pdf"}, {0, 12, "Tervisol_FR.pdf"},
      {0, 16, "Tervisol_IT.pdf"}, {0, 10, "Tervisol_EN.pdf"}, {5, 7, ""},
  };
  for (const Case& c : cases) {
    std::remove(record.c_str());
    UiLanguage = c.ui;
    SystemLanguageId = c.system;
    RunMainCommand(305);
    const std::string opened = WaitForRecord(record);
    EXPECT_EQ(opened, ProgramFolderString + c.file) << c.ui << " " << c.system;
    // The manuals the set-up builds are really there to be opened.
    struct stat st{};
    if (c.file[0] && access((std::string(TV_BUILD_DIR) + "/program/registry.ini").c_str(), F_OK) == 0)
      EXPECT_EQ(stat(opened.c_str(), &st), 0) << opened << " is missing: run scripts/prepare-folders.sh";
  }
  UiLanguage = savedLanguage;
  SystemLanguageId = savedSystem;
  ProgramFolderString = savedProgram;
  setenv("PATH", savedPath.c_str(), 1);
}
