// The update program: payload copied into a scratch installation, VERSION
// rewritten in a scratch registry file, and every stop before a change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"
#include "updater/updater.h"

namespace fs = std::filesystem;

namespace {

// One message the updater tried to show, kept so that tests can check its wording and order.
struct Shown {
  std::string caption, text;
  int buttons;
};
std::vector<Shown> g_shown;
std::vector<int> g_answers;  // answers to the questions, in order (default: agree)

// Stands in for the message box. It records the message first, then answers 1 (agree) or 0
// (decline). A plain OK notice returns 1 without using up an answer, so g_answers lists replies to
// questions alone: {1, 0} agrees to the first question and declines the second.
int ScriptedMessage(const char* caption, const char* text, int buttons) {
  g_shown.push_back({caption, text, buttons});
  if (buttons == kUpdaterOk) return 1;
  if (g_answers.empty()) return 1;
  const int answer = g_answers.front();
  g_answers.erase(g_answers.begin());
  return answer;
}

// The assertion needs a void function and returns from this helper only; the calling test goes on
// with the failure recorded.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(WriteFileBytes(path, text)) << path;
}

// Builds a package and an installation side by side in a scratch folder and points the
// process-wide settings (program folder, registry file, message function) at them. TearDown has to
// put these back, or later tests in the same process would run with them.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeScratchFolder("updater");
    updater = root + "package/";
    install = root + "install/";
    WriteFile(updater + "filesTLV/TLV/a.txt", "new a");
    WriteFile(updater + "filesTLV/TLV/sub/deeper/b.dat", "new b");
    WriteFile(updater + "filesTLV/TLVApex/apex.txt", "apex");
    WriteFile(updater + "filesTLV/TLVVostel/vostel.txt", "vostel");
    WriteFile(updater + "filesTLV/both/c.txt", "common c");
    // The presence of this file is what selects the TLV payload; see the EditionFolders test.
    WriteFile(install + "Tervisol", "program");
    WriteFile(install + "a.txt", "old a");
    chmod((install + "a.txt").c_str(), 0444);
    WriteFile(install + "only-here.txt", "mine");
    SetProgramFolder(updater);
    SetRegistryFilePath(root + "registry.ini");
    // Must follow SetRegistryFilePath, since the values are written to the file set there.
    SetValues(u"1400", true);
    UpdaterMessage = ScriptedMessage;
    g_shown.clear();
    g_answers.clear();
  }
  void TearDown() override {
    UpdaterMessage = ConsoleUpdaterMessage;
    SetProgramFolder("");
    SetRegistryFilePath("");
  }
  // Starts from a removed file so that nothing from an earlier call survives. With dataBase false
  // the whole data folder key is absent, not just its value.
  void SetValues(const std::u16string& version, bool dataBase) {
    std::remove((root + "registry.ini").c_str());
    RegistryWriteString(kRegKeyInstall, kRegValueInstallDir, ToUtf16(install));
    RegistryWriteString(kRegKeyInstall, kRegValueVersion, version);
    if (dataBase) RegistryWriteString(kRegKeyDataBase, kRegValueDataBaseDir, u"/data/");
  }
  // The length passed is in char16_t units, not bytes.
  std::u16string Version() {
    char16_t v[64] = {};
    RegistryReadString(kRegKeyInstall, kRegValueVersion, v, 64);
    return v;
  }
  // Searches notices as well as questions, and everything since g_shown was last cleared, so a
  // test with several runs clears it before the run it checks.
  bool Asked(const char* words) {
    for (const Shown& s : g_shown)
      if (s.text.find(words) != std::string::npos) return true;
    return false;
  }
  std::string root, updater, install;
};

TEST_F(Updater, CopiesEditionAndCommonPayloadAndMarksVersion) {
  EXPECT_EQ(UpdaterMain(), 0);
  EXPECT_EQ(ToUtf8(Version()), "1401");
  EXPECT_EQ(ReadFileBytes(install + "a.txt"), "new a");  // read-only file replaced
  EXPECT_EQ(ReadFileBytes(install + "sub/deeper/b.dat"), "new b");
  EXPECT_EQ(ReadFileBytes(install + "c.txt"), "common c");
  EXPECT_EQ(ReadFileBytes(install + "only-here.txt"), "mine");
  EXPECT_FALSE(fs::exists(install + "apex.txt"));
  EXPECT_FALSE(Asked("bereits"));  // 1400: no question
  ASSERT_FALSE(g_shown.empty());
  // rfind with start 0 matches at the beginning only, so this is a prefix test.
  EXPECT_EQ(g_shown.front().text.rfind("Willkommen beim Update von Tervisol 14!", 0), 0u);
  EXPECT_EQ(g_shown.back().text,
            "Das Update von 'Tervisol 14' wurde erfolgreich durchgeführt.\n\n"
            "Update of 'Tervisol 14' successful.");
  EXPECT_EQ(g_shown.back().caption, "Tervisol 14 Update");
  for (const auto& e : fs::recursive_directory_iterator(install))
    EXPECT_EQ(e.path().string().find(".tvupdate~"), std::string::npos) << e.path();
}

TEST_F(Updater, AlreadyUpdatedInstallationAsksFirst) {
  for (const char16_t* version : {u"1401", u"1402"}) {
    SetValues(version, true);
    // SetUp left this file read-only, and opening it for writing could fail; removing it depends
    // on the folder's permissions instead.
    fs::remove(install + "a.txt");
    WriteFile(install + "a.txt", "old a");
    g_shown.clear();
    g_answers = {1, 0};  // welcome OK, then No
    EXPECT_EQ(UpdaterMain(), 1);
    EXPECT_TRUE(Asked("Es liegt bereits ein aktuelle Version vor!"));
    EXPECT_EQ(Version(), version);
    EXPECT_EQ(ReadFileBytes(install + "a.txt"), "old a");
    // Agreeing to both questions updates again. The mark is set, not counted up: 1402 also ends as
    // 1401.
    g_answers = {1, 1};
    EXPECT_EQ(UpdaterMain(), 0);
    EXPECT_EQ(ToUtf8(Version()), "1401");
  }
  SetValues(u"14x9", true);  // no digit: not yet updated
  g_shown.clear();
  EXPECT_EQ(UpdaterMain(), 0);
  EXPECT_FALSE(Asked("bereits"));
  EXPECT_EQ(ToUtf8(Version()), "1401");
}

TEST_F(Updater, StopsBeforeAnyChange) {
  // Compared once at the end, after all four stops, so a change made by any of them would show.
  const std::string oldA = ReadFileBytes(install + "a.txt");
  // Declined welcome.
  g_answers = {0};
  EXPECT_EQ(UpdaterMain(), 1);
  EXPECT_EQ(g_shown.size(), 1u);
  // No data folder value.
  SetValues(u"1400", false);
  // Creates the key without the value the updater wants. This separates a missing value
  // (DATABASEDIR message) from a missing key (RegOpenKeyEx message).
  RegistryWriteString(kRegKeyDataBase, u"Other", u"x");
  g_shown.clear();
  EXPECT_EQ(UpdaterMain(), 1);
  EXPECT_TRUE(Asked("DATABASEDIR Fehler: Das Update konnte nicht durchgeführt werden!\n"
                    "DATABASEDIR error: Failed to update Tervisol 14!"));
  EXPECT_EQ(ToUtf8(Version()), "1400");
  // No data folder key at all.
  SetValues(u"1400", false);
  g_shown.clear();
  EXPECT_EQ(UpdaterMain(), 1);
  EXPECT_TRUE(Asked("RegOpenKeyEx Fehler"));
  // No registry file.
  std::remove((root + "registry.ini").c_str());
  g_shown.clear();
  EXPECT_EQ(UpdaterMain(), 1);
  EXPECT_TRUE(Asked("RegOpenKeyEx error: Failed to update Tervisol 14!"));
  EXPECT_EQ(ReadFileBytes(install + "a.txt"), oldA);
  EXPECT_FALSE(fs::exists(install + "c.txt"));
}

// The program file found in the installation decides the folder: Tervisol gives TLV, neither file
// gives TLVApex, and Tervisol Vostel.exe gives TLVVostel.
TEST_F(Updater, EditionFolders) {
  EXPECT_EQ(EditionPayloadFolder(install), "filesTLV/TLV/");
  fs::remove(install + "Tervisol");
  EXPECT_EQ(EditionPayloadFolder(install), "filesTLV/TLVApex/");
  WriteFile(install + "Tervisol Vostel.exe", "x");
  EXPECT_EQ(EditionPayloadFolder(install), "filesTLV/TLVVostel/");
  EXPECT_EQ(UpdaterMain(), 0);
  EXPECT_EQ(ReadFileBytes(install + "vostel.txt"), "vostel");
  // The sub folder exists in the TLV payload alone, so its absence shows that just the chosen
  // edition was copied.
  EXPECT_FALSE(fs::exists(install + "sub"));
}

// Absent payload folders count as nothing to copy, not as a copy error, so the result is 0 rather
// than -1.
TEST_F(Updater, MissingPayloadCopiesNothingAndSucceeds) {
  fs::remove_all(updater + "filesTLV");
  EXPECT_EQ(UpdaterMain(), 0);
  EXPECT_TRUE(Asked("successful"));
  EXPECT_EQ(ReadFileBytes(install + "a.txt"), "old a");
}

TEST_F(Updater, FailedCopyIsReportedAndLeavesVersionAndFilesWhole) {
  // A payload file whose target is a folder in the installation.
  fs::create_directories(install + "c.txt");
  // The file inside shows that the folder in the way was not cleared to make room for the
  // payload's c.txt.
  WriteFile(install + "c.txt/keep", "keep");
  EXPECT_EQ(UpdaterMain(), -1);
  EXPECT_TRUE(Asked("Copy error"));
  EXPECT_FALSE(Asked("successful"));
  // With the version still at 1400, a later run treats the installation as not yet updated and
  // does not ask about it.
  EXPECT_EQ(ToUtf8(Version()), "1400");
  EXPECT_EQ(ReadFileBytes(install + "c.txt/keep"), "keep");
  for (const auto& e : fs::recursive_directory_iterator(install))
    EXPECT_EQ(e.path().string().find(".tvupdate~"), std::string::npos) << e.path();
}

TEST_F(Updater, LinksInThePayloadAreNotFollowed) {
  const std::string outside = root + "outside/";
  WriteFile(outside + "secret.txt", "secret");
  // A relative target is resolved from the folder holding the link: three steps up from
  // package/filesTLV/both is the scratch root, so the link really reaches the outside folder and
  // following it would copy the file.
  fs::create_directory_symlink("../../../outside", updater + "filesTLV/both/escape");
  fs::create_symlink(outside + "secret.txt", updater + "filesTLV/both/secret.txt");
  // Links are passed over without being treated as errors.
  EXPECT_EQ(UpdaterMain(), 0);
  EXPECT_FALSE(fs::exists(install + "escape"));
  EXPECT_FALSE(fs::exists(install + "secret.txt"));
  EXPECT_EQ(ReadFileBytes(outside + "secret.txt"), "secret");
}

// The set-up's registry file (scripts/write-registry.sh) holds every key the
// updater and the program read, so an update of that installation succeeds;
// writing it again keeps the VERSION an update left.
TEST_F(Updater, SucceedsOnTheInstallationTheSetUpWrote) {
  const std::string script = std::string(TV_TEST_DATA) + "/../../scripts/write-registry.sh";
  // The space in the name checks that the script quotes its arguments.
  const std::string data = root + "data folder/";
  fs::create_directories(data + "satellite");
  WriteFile(data + "satellite/Brillwent2.mbtiles", "");
  // Drops the values SetUp wrote, so that what is read below can come from the script alone.
  std::remove((root + "registry.ini").c_str());
  SetRegistryFilePath(install + "registry.ini");
  ASSERT_EQ(RunProgramAndWait("bash", {script, install, data}), 0);

  char16_t value[512] = {};
  ASSERT_EQ(RegistryReadString(kRegKeyDataBase, kRegValueDataBaseDir, value, 512), kRegOk);
  EXPECT_EQ(ToUtf8(value), data);
  ASSERT_EQ(RegistryReadString(kRegKeySatellite, kRegValueMapDir, value, 512), kRegOk);
  EXPECT_EQ(ToUtf8(value), data + "satellite/");
  ASSERT_EQ(RegistryReadString(kRegKeyInstall, kRegValueInstallDir, value, 512), kRegOk);
  EXPECT_EQ(ToUtf8(value), install);
  EXPECT_EQ(ToUtf8(Version()), "1400");

  EXPECT_EQ(UpdaterMain(), 0);
  EXPECT_FALSE(Asked("VERSION"));
  EXPECT_TRUE(Asked("successful"));
  EXPECT_EQ(ReadFileBytes(install + "c.txt"), "common c");
  EXPECT_EQ(ToUtf8(Version()), "1401");

  // The set-up run again keeps the mark, so a second update asks first.
  ASSERT_EQ(RunProgramAndWait("bash", {script, install, data}), 0);
  EXPECT_EQ(ToUtf8(Version()), "1401");
  // Without the satellite database there is no satellite key.
  fs::remove(data + "satellite/Brillwent2.mbtiles");
  ASSERT_EQ(RunProgramAndWait("bash", {script, install, data}), 0);
  // The key existed after the earlier runs, so the script has to drop it, not merely refrain from
  // adding it.
  EXPECT_EQ(RegistryReadString(kRegKeySatellite, kRegValueMapDir, value, 512), kRegKeyMissing);
  for (const auto& e : fs::directory_iterator(install))
    EXPECT_EQ(e.path().filename().string().find(".registry"), std::string::npos) << e.path();
}

// The two characters after "14" hold the count: "1402" gives 2, while "14x1" and "14" give 0.
// Marking replaces the first four characters and keeps the rest, so "14.0.7" becomes "1401" plus
// ".7".
TEST(UpdaterVersion, CountAndMark) {
  EXPECT_EQ(AppliedUpdateCount(u"1400"), 0);
  EXPECT_EQ(AppliedUpdateCount(u"1402"), 2);
  EXPECT_EQ(AppliedUpdateCount(u"14x1"), 0);
  EXPECT_EQ(AppliedUpdateCount(u"14"), 0);
  EXPECT_EQ(ToUtf8(MarkVersionUpdated(u"1400")), "1401");
  EXPECT_EQ(ToUtf8(MarkVersionUpdated(u"14.0.7")), "1401.7");
  EXPECT_EQ(ToUtf8(MarkVersionUpdated(u"14")), "1401");
}

#ifdef TV_UPDATER_PROGRAM
TEST(UpdaterProgram, WithoutAnAnswerNothingChanges) {
  const std::string root = MakeScratchFolder("updater-program");
  SetRegistryFilePath(root + "registry.ini");
  RegistryWriteString(kRegKeyInstall, kRegValueInstallDir, ToUtf16(root));
  RegistryWriteString(kRegKeyInstall, kRegValueVersion, u"1400");
  RegistryWriteString(kRegKeyDataBase, kRegValueDataBaseDir, u"/data/");
  // Standard input is empty: the welcome question is declined. Without a
  // display the program asks on the terminal.
  const ScopedEnv noDisplay("DISPLAY", nullptr);
  // The program exits with 0 here although the question was declined, so the unchanged version
  // read below is what proves that nothing was done. Bad arguments exit with 2.
  EXPECT_EQ(RunProgramAndWait(TV_UPDATER_PROGRAM, {"--registry", root + "registry.ini"}), 0);
  char16_t v[64] = {};
  RegistryReadString(kRegKeyInstall, kRegValueVersion, v, 64);
  EXPECT_EQ(ToUtf8(v), "1400");
  EXPECT_EQ(RunProgramAndWait(TV_UPDATER_PROGRAM, {"--bad"}), 2);
  // There is no fixture here to restore the registry path, so the test does it itself.
  SetRegistryFilePath("");
}
#endif

}  // namespace
