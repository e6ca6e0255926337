// updater/ holds the separate update program; it includes platform/ and core/ only.
//
// The update program: copies the payload folders that lie beside it into
// the installed program folder named by the registry file and marks the
// installation as updated. It shares nothing with the main program at run
// time but that folder and the registry file.
#pragma once
#include <string>

// Messages and questions: fixed texts with the German and the English
// wording in one message. The program has no window of its own; the default
// prints them on the standard error stream and reads a question's answer
// from the standard input ("y", "yes", "j", "ja", "o" or "ok" agree; anything
// else, and the end of the input, declines).
enum UpdaterButtons { kUpdaterOk = 0, kUpdaterOkCancel = 1, kUpdaterYesNo = 2 };
// Returns 1 for OK or Yes, 0 for Cancel or No.
using UpdaterMessageFunction = int (*)(const char* caption, const char* text, int buttons);
extern UpdaterMessageFunction UpdaterMessage;
int ConsoleUpdaterMessage(const char* caption, const char* text, int buttons);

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
