// The help command: hands the manual of the interface language to the
// desktop's viewer, and tells the user where the manual lies when no viewer
// comes up, so that the command never fails without a word.
//
// The viewer is started without waiting (it may stay open for hours). What
// can be seen without blocking the window: xdg-open missing (the start
// fails at once) and the manual missing (checked before); xdg-open ending
// with an error (no viewer for PDF files, or the viewer failed) arrives
// later and is picked up on the main loop's ticks.
#include <unistd.h>

#include <string>

#include "app/app.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"

namespace {

// The opener of the last help command and what it opened.
int HelpOpenerTicket = 0;
std::string HelpOpenerTarget;
// An opener that fails later than this ran a viewer that the user has used
// and closed: its status says nothing about the start.
constexpr int kStartFailureMilliseconds = 30000;

// Warning box with Ok: what failed and what the user can do (text
// `textId`), then the manual's path, so that the user can open it by hand.
void ShowManualMessage(int textId, const std::string& path) {
  std::u16string text = GetUiText(textId);
  text += u"\n\n";
  text += ToUtf16(path);
  ShowMessageSeam(text.c_str(), 10);
}

}  // namespace

void CommandHelp() {
  static const char* const kManuals[4] = {"Tervisol_GE.pdf", "Tervisol_EN.pdf", "Tervisol_FR.pdf",
                                          "Tervisol_IT.pdf"};
  int language = UiLanguage;
  if (language == 0) {
    const int system = SystemLanguageId & 0xFF;
    language = system == 7 ? 1 : system == 12 ? 3 : system == 16 ? 4 : 2;
  }
  const std::string target = language >= 1 && language <= 4
                                 ? ProgramFolderString + kManuals[language - 1]
                                 : ProgramFolderString;
  HelpOpenerTicket = 0;
  if (access(target.c_str(), F_OK) != 0) {
    ShowManualMessage(480, target);  // "The file does not exist."
    return;
  }
  const int ticket = StartDesktopOpener(target);
  if (ticket < 0) {
    ShowManualMessage(484, target);  // no program for PDF files could be started
    return;
  }
  HelpOpenerTicket = ticket;
  HelpOpenerTarget = target;
}

int CheckHelpViewer() {
  if (HelpOpenerTicket <= 0) return 0;
  int milliseconds = 0;
  const int state = DesktopOpenerState(HelpOpenerTicket, &milliseconds);
  if (state == kOpenerRunning) return 1;
  HelpOpenerTicket = 0;
  if (milliseconds > kStartFailureMilliseconds) return 0;
  if (state == kOpenerNoViewer)
    ShowManualMessage(484, HelpOpenerTarget);  // no program for PDF files
  else if (state == kOpenerFailed)
    ShowManualMessage(485, HelpOpenerTarget);  // the viewer ended with an error
  return 0;
}
