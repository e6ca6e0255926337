// The help command hands the manual of the interface language to the
// desktop opener; a stand-in xdg-open on PATH records what it was given or
// fails as a desktop without a PDF viewer does. When no viewer comes up the
// user is told where the manual lies.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "test_support.h"
#include "toolkit/toolkit.h"
#include "wait_for.h"

namespace {

std::vector<std::u16string> Messages;
std::vector<int> MessageFlags;
int RecordMessage(const char16_t* text, int flags) {
  Messages.push_back(text);
  MessageFlags.push_back(flags);
  return 1;
}

// A program folder with stand-in manuals and a stand-in opener in front of
// PATH (or, with `opener` null, a PATH without any xdg-open).
class HelpCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeScratchFolder("help-command");
    program = folder + "program/";
    bin = folder + "bin/";
    ASSERT_TRUE(MakeFolders(program) && MakeFolders(bin));
    for (const char* name :
         {"Tervisol_GE.pdf", "Tervisol_EN.pdf", "Tervisol_FR.pdf", "Tervisol_IT.pdf"})
      std::ofstream(program + name) << "%PDF-1.4\n";
    record = folder + "opened.txt";
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    savedProgram = ProgramFolderString;
    savedLanguage = UiLanguage;
    savedSystem = SystemLanguageId;
    ProgramFolderString = program;
    ShowMessageSeam = RecordMessage;
    Messages.clear();
    MessageFlags.clear();
  }
  void TearDown() override {
    UiLanguage = savedLanguage;
    SystemLanguageId = savedSystem;
    ProgramFolderString = savedProgram;
    ShowMessageSeam = DefaultShowMessage;
    setenv("PATH", savedPath.c_str(), 1);
  }
  // The stand-in writes its argument to the record, then exits with `status`.
  void UseOpener(int status) {
    {
      std::ofstream script(bin + "xdg-open");
      script << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << record << ".tmp'\nmv '" << record
             << ".tmp' '" << record << "'\nexit " << status << "\n";
    }
    chmod((bin + "xdg-open").c_str(), 0755);
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  }
  void UseNoOpener() {
    std::remove((bin + "xdg-open").c_str());
    setenv("PATH", bin.c_str(), 1);
  }

  // Waits for the stand-in opener's record (it runs as a separate process).
  std::string WaitForRecord() {
    std::string line;
    EXPECT_TRUE(WaitFor(
        [&] {
          std::ifstream in(record);
          return in && std::getline(in, line) && !line.empty();
        },
        "the stand-in xdg-open's record"));
    return line;
  }
  // Main loop ticks until the help command no longer waits on its viewer
  // (it has ended and the tick has acted on how).
  void TickUntilSettled() {
    GadgetEvent tick{};
    tick.kind = EventTick;
    tick.gadget = -1;
    EXPECT_TRUE(WaitFor(
        [&] {
          DispatchMainEvent(tick);
          return CheckHelpViewer() == 0;
        },
        "the stand-in xdg-open to end and the tick to act on it"));
  }

  std::string folder, program, bin, record, savedPath, savedProgram;
  int savedLanguage = 0;
  uint16_t savedSystem = 0;
};

}  // namespace

TEST_F(HelpCommand, OpensTheManualOfTheInterfaceLanguage) {
  UseOpener(0);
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
    EXPECT_EQ(WaitForRecord(), program + c.file) << c.ui << " " << c.system;
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(HelpCommand, TheUserLearnsWhereTheManualIsWhenNoViewerComesUp) {
  const std::u16string manual = ToUtf16(program + "Tervisol_EN.pdf");
  UiLanguage = 2;
  struct Case {
    const char* what;
    int opener;            // exit status of the stand-in, -1 none on PATH
    bool removeManual;
    const char16_t* line;  // the message's first line, null: no message
  } cases[] = {
      {"viewer opens", 0, false, nullptr},
      {"no PDF viewer (xdg-open's status 3)", 3, false,
       u"No program for PDF files could be started. Install a PDF viewer, or open the manual "
       u"with another program:"},
      {"the viewer failed (xdg-open's status 4)", 4, false,
       u"The program for PDF files ended with an error. Install a PDF viewer, or open the "
       u"manual with another program:"},
      {"xdg-open not installed", -1, false,
       u"No program for PDF files could be started. Install a PDF viewer, or open the manual "
       u"with another program:"},
      {"manual missing", 0, true, u"The file does not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Messages.clear();
    MessageFlags.clear();
    std::remove(record.c_str());
    if (c.opener < 0) UseNoOpener();
    else UseOpener(c.opener);
    if (c.removeManual) std::remove((program + "Tervisol_EN.pdf").c_str());
    RunMainCommand(305);
    if (c.opener >= 0 && !c.removeManual) {
      WaitForRecord();
      TickUntilSettled();
    }
    if (c.line == nullptr) {
      EXPECT_TRUE(Messages.empty()) << ToUtf8(Messages.empty() ? u"" : Messages[0]);
      continue;
    }
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], std::u16string(c.line) + u"\n\n" + manual);
    // A warning with one button, "Ok", which closes it as it says.
    EXPECT_EQ(MessageFlags[0], 10);
    if (c.removeManual) EXPECT_NE(access(record.c_str(), F_OK), 0) << "the opener ran";
  }
}

// The manuals the set-up builds are really there to be opened.
TEST(HelpManuals, TheSetUpBuildsEveryManual) {
  const std::string program = std::string(TV_BUILD_DIR) + "/program/";
  if (access((program + "registry.ini").c_str(), F_OK) != 0)
    GTEST_SKIP() << "the program folder is not set up (scripts/prepare-folders.sh)";
  for (const char* name :
       {"Tervisol_GE.pdf", "Tervisol_EN.pdf", "Tervisol_FR.pdf", "Tervisol_IT.pdf"}) {
    struct stat st{};
    EXPECT_EQ(stat((program + name).c_str(), &st), 0) << name;
    EXPECT_GT(st.st_size, 1000) << name;
  }
}
