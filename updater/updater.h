// updater/ holds the separate update program; it includes platform/ and core/ only.
//
// The update program: copies the payload folders that lie beside it into
// the installed program folder named by the registry file and marks the
// installation as updated. It shares nothing with the main program at run
// time but that folder and the registry file.
#pragma once
#include <cstdint>
#include <string>

// Messages and questions: fixed texts with the German and the English
// wording in one message. With a display they appear in the program's own
// message box over its splash window; without one they are printed on the
// standard error stream and a question's answer is read from the standard
// input ("y", "yes", "j", "ja", "o" or "ok" agree; anything else, and the
// end of the input, declines).
enum UpdaterButtons { kUpdaterOk = 0, kUpdaterOkCancel = 1, kUpdaterYesNo = 2 };
// Returns 1 for OK or Yes, 0 for Cancel or No.
using UpdaterMessageFunction = int (*)(const char* caption, const char* text, int buttons);
extern UpdaterMessageFunction UpdaterMessage;
int ConsoleUpdaterMessage(const char* caption, const char* text, int buttons);
// With a display: the message in a box of its own (platform window layer),
// buttons "OK", "OK | Abbrechen / Cancel" or "Ja / Yes | Nein / No"; Return
// agrees, Escape and closing the box decline. Falls back to the terminal
// when the box cannot be opened.
int WindowUpdaterMessage(const char* caption, const char* text, int buttons);
// Called (when set) once a message box is shown and about to wait; tests
// answer it here.
struct WsWindow;
extern void (*UpdaterMessageShownHook)(WsWindow* box, int boxHeight);
// The box's height for a text and the place of its buttons (0 agrees).
int UpdaterMessageHeight(const char* text);
int UpdaterButtonCount(int buttons);
void UpdaterButtonRect(int buttons, int index, int boxHeight, int& x, int& y, int& w, int& h);

// The splash window: the built-in 800 x 600 picture in a window centred on
// the screen, kept painted while a message box waits. 0, or -1 without a
// display.
constexpr int kSplashWidth = 800, kSplashHeight = 600;
int ShowSplashWindow(const char* title);
void CloseSplashWindow();
// Draws the built-in picture (B, G, R, x; 800 x 600).
void DrawSplashPicture(uint8_t* pixels);

// The steps of the update, in order: welcome question, registry values,
// the question when the installation was updated already, the copies, and
// then the new VERSION. Results: 0 updated, 1 declined or stopped before
// anything was changed, -1 a copy or the VERSION write failed (reported).
int UpdaterMain();

// Copies the tree below `source` into `destination` (folders made as
// needed, existing files replaced, files only in the destination left
// alone). Every file is written to a temporary name in its target folder and
// renamed over the target, so a failed copy leaves the old file whole.
// Symbolic links in the payload and names that are not plain file names are
// skipped. A missing source folder copies nothing. Returns the number of
// files that could not be copied (each reported on the standard error).
int CopyFolderTree(const std::string& source, const std::string& destination);

// The folder of the payload for an installation: "filesTLV/TLV/" when it
// holds the main program "Tervisol", "filesTLV/TLVVostel/" when it holds
// "Tervisol Vostel", "filesTLV/TLVApex/" otherwise (relative to the updater).
std::string EditionPayloadFolder(const std::string& installFolder);

// The registry VERSION after an update: characters 3 and 4 become "01".
std::u16string MarkVersionUpdated(const std::u16string& version);
// The number of updates applied: the digits from character 3 on (0 without).
int AppliedUpdateCount(const std::u16string& version);
