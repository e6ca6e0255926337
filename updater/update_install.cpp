// The update: reads the installation from the registry file, copies the
// edition's payload and the common payload into it and marks VERSION.
//
// VERSION is rewritten only after every file was copied: a failed copy is
// reported and leaves the installation unmarked, so that running the update
// again does not ask whether an updated installation should be updated.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "updater/updater.h"

namespace {

// Runs the update as a row of gates: the questions and registry reads can each end it before a
// file is touched, then two copies run, and the new version is stored last. UpdaterMain drives the
// sequence. The version helpers are plain text rules without side effects, and the edition is
// chosen by looking into the installed folder. Messages go through the UpdaterMessage pointer, so
// the same steps serve a window and a terminal.
constexpr char kCaption[] = "Tervisol 14 Update";
constexpr char kWelcome[] =
    "Willkommen beim Update von Tervisol 14!\n\nWelcome to the update from Tervisol 14!";
constexpr char kKeyError[] =
    "RegOpenKeyEx Fehler: Das Update konnte nicht durchgeführt werden!\n"
    "RegOpenKeyEx error: Failed to update Tervisol 14!";
constexpr char kInstallDirError[] =
    "INSTALLDIR Fehler: Das Update konnte nicht durchgeführt werden!\n"
    "INSTALLDIR error: Failed to update Tervisol 14!";
constexpr char kVersionError[] =
    "VERSION Fehler: Das Update konnte nicht durchgeführt werden!\n"
    "VERSION error: Failed to update Tervisol 14!";
constexpr char kDataBaseDirError[] =
    "DATABASEDIR Fehler: Das Update konnte nicht durchgeführt werden!\n"
    "DATABASEDIR error: Failed to update Tervisol 14!";
constexpr char kAlreadyUpdated[] =
    "Es liegt bereits ein aktuelle Version vor! Soll das Update trotzdem durchgeführt werden?\n\n"
    "There is already a actual version! Do you still want to update!";
constexpr char kStoreCaption[] = "Fehlermeldung:";
constexpr char kStoreError[] = "Failed to store subkey VERSION!";
constexpr char kCopyError[] =
    "Kopier-Fehler: Das Update konnte nicht vollständig durchgeführt werden!\n"
    "Copy error: Failed to update Tervisol 14 completely!";
constexpr char kSuccess[] =
    "Das Update von 'Tervisol 14' wurde erfolgreich durchgeführt.\n\n"
    "Update of 'Tervisol 14' successful.";

constexpr size_t kInstallDirUnits = 512;
constexpr size_t kVersionUnits = 64;

int Show(const char* text, int buttons = kUpdaterOk, const char* caption = kCaption) {
  return UpdaterMessage(caption, text, buttons);
}

// Reads a value; on failure shows the key message when the key is missing
// and `valueMessage` otherwise.
bool ReadValue(const char16_t* key, const char16_t* value, char16_t* out, size_t units,
               const char* valueMessage) {
  const int r = RegistryReadString(key, value, out, units);
  if (r == kRegOk) return true;
  Show(r == kRegKeyMissing ? kKeyError : valueMessage);
  return false;
}

bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

// Reads from index 2 up to the first character that is no digit: "1402" gives 2, "14" and "14x1"
// give 0.
int AppliedUpdateCount(const std::u16string& version) {
  int count = 0;
  for (size_t i = 2; i < version.size() && version[i] >= u'0' && version[i] <= u'9'; ++i) {
    count = count * 10 + (version[i] - u'0');
    // Keeps a long run of digits from overflowing int; the caller only asks whether the count is
    // at least 1.
    if (count > 1000000) break;
  }
  return count;
}

// Pads a short text with zeros before setting the mark: "14" becomes "1400" and then "1401", while
// "1400.7" becomes "1401.7". The result gives at least 1 in AppliedUpdateCount, which is what
// brings up the question on the next run.
std::u16string MarkVersionUpdated(const std::u16string& version) {
  std::u16string out = version;
  if (out.size() < 4) out.resize(4, u'0');
  out[2] = u'0';
  out[3] = u'1';
  return out;
}

// The first name found decides, so a folder holding both main programs gets the "TLV" payload.
std::string EditionPayloadFolder(const std::string& installFolder) {
  // The Windows names are accepted beside the names of this platform.
  for (const char* name : {"Tervisol", "Tervisol.exe"})
    if (FileExists(JoinPath(installFolder, name))) return "filesTLV/TLV/";
  for (const char* name : {"Tervisol Vostel", "Tervisol Vostel.exe"})
    if (FileExists(JoinPath(installFolder, name))) return "filesTLV/TLVVostel/";
  // No match is not an error: an installation without the four names gets this payload.
  return "filesTLV/TLVApex/";
}

int UpdaterMain() {
  if (Show(kWelcome, kUpdaterOkCancel) != 1) return 1;

  char16_t installDir[kInstallDirUnits] = {};
  char16_t version[kVersionUnits] = {};
  char16_t dataBaseDir[kInstallDirUnits] = {};
  if (!ReadValue(kRegKeyInstall, kRegValueInstallDir, installDir, kInstallDirUnits,
                 kInstallDirError))
    return 1;
  if (!ReadValue(kRegKeyInstall, kRegValueVersion, version, kVersionUnits, kVersionError))
    return 1;
  if (!ReadValue(kRegKeyDataBase, kRegValueDataBaseDir, dataBaseDir, kInstallDirUnits,
                 kDataBaseDirError))
    return 1;
  const std::u16string versionText(version, U16Length(version, kVersionUnits));
  // The question is put only when the mark is present; Yes goes on and copies everything again.
  if (AppliedUpdateCount(versionText) >= 1 && Show(kAlreadyUpdated, kUpdaterYesNo) != 1) return 1;

  const std::string install = NativePath(std::u16string_view(installDir, U16Length(installDir)));
  std::error_code ec;
  // The folder has to exist beforehand, since CopyFolderTree would otherwise create it and fill a
  // place where nothing was installed. The ec overload turns a failed lookup into false instead of
  // an exception.
  if (install.empty() || !std::filesystem::is_directory(install, ec)) {
    Show(kInstallDirError);
    return 1;
  }
  const std::string updaterFolder = ProgramFolder();
  // Plain concatenation, so ProgramFolder has to end with a separator.
  int failures = CopyFolderTree(updaterFolder + EditionPayloadFolder(install), install);
  // Runs even after failures in the first copy, so one run reports them all. A file present in
  // both payloads ends up in this common form, because the later copy replaces the earlier one.
  failures += CopyFolderTree(updaterFolder + "filesTLV/both/", install);
  if (failures > 0) {
    Show(kCopyError);
    return -1;
  }
  // Built from the text read at the start; repeating the update on "1401" stores "1401" again.
  if (RegistryWriteString(kRegKeyInstall, kRegValueVersion, MarkVersionUpdated(versionText)) !=
      kRegOk) {
    Show(kStoreError, kUpdaterOk, kStoreCaption);
    return -1;
  }
  Show(kSuccess);
  return 0;
}
