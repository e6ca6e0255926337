// Export resume file: its name beside the project, round trip, damaged files
// and unnamed projects.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

class ExportResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("export_resume");
    // These records are globals shared by all tests in the program, so each test starts from
    // zeroed ones.
    std::memset(&AppSettings, 0, sizeof(AppSettings));
    std::memset(&ExportResume, 0, sizeof(ExportResume));
    SetProject(folder_ + "Alps.prj");
  }
  void SetProject(const std::string& path) {
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(path));
  }
  static ExportResumeRecord Sample() {
    ExportResumeRecord r;
    // Zeroes the unused tails of the text arrays too; the tests compare whole records byte for
    // byte, and stray values there would make them differ.
    std::memset(&r, 0, sizeof(r));
    r.pieceColumn = 12;
    r.pieceRow = 34;
    r.piecesDone = 3;
    U16Copy(r.projectPath, 512, u"/maps/Alps.prj");
    U16Copy(r.outputFolder, 512, u"/maps/out/");
    U16Copy(r.mapName, 64, u"Alps big");
    return r;
  }
  std::string folder_;
};

// A foreign extension is kept and .mmp added after it, while .MMP in capitals is recognised and
// rewritten in small letters. EnsureMmpExtension works in place on ChosenFilePath.
TEST_F(ExportResumeTest, FileNameFollowsTheProject) {
  struct Case {
    const char16_t* project;
    const char16_t* resume;
  };
  const Case cases[] = {
      {u"/m/Alps.prj", u"/m/Alps.prj.mmp"},
      {u"/m/Alps.MMP", u"/m/Alps.mmp"},
      {u"/m/Alps", u"/m/Alps.mmp"},
      {u"", u".mmp"},
  };
  for (const Case& c : cases) {
    U16Copy(ChosenFilePath, kPathUnits, c.project);
    EnsureMmpExtension();
    EXPECT_EQ(std::u16string(ChosenFilePath), c.resume);
  }
}

TEST_F(ExportResumeTest, SaveLoadAndDelete) {
  ExportResume = Sample();
  ASSERT_EQ(SaveExportResumeFile(), 0);
  const std::string path = folder_ + "Alps.prj.mmp";
  const std::string file = ReadFileBytes(path);
  // The file is the bare record: three counters of 4 bytes, two texts of 512 units and one of 64,
  // at 2 bytes a unit: 12 + 1024 + 1024 + 128 = 2188.
  ASSERT_EQ(file.size(), 2188u);
  const ExportResumeRecord saved = ExportResume;
  EXPECT_EQ(std::memcmp(file.data(), &saved, sizeof(saved)), 0);

  // Cleared so that the comparison after loading can succeed only with data from the file.
  std::memset(&ExportResume, 0, sizeof(ExportResume));
  ASSERT_EQ(LoadExportResumeFile(), 1);
  EXPECT_EQ(std::memcmp(&ExportResume, &saved, sizeof(saved)), 0);

  EXPECT_EQ(DeleteExportResumeFile(), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // A missing file is the ordinary case of nothing to resume and gives 0, whereas a resumed one
  // gives 1.
  EXPECT_EQ(LoadExportResumeFile(), 0);
}

TEST_F(ExportResumeTest, UnnamedProjectsHaveNoResumeFile) {
  // No name at all, a folder only, and a name without a dot: saving and deleting report -1,
  // loading reports 0.
  for (const std::string& project : {std::string(), folder_, folder_ + "nodot"}) {
    SCOPED_TRACE(project);
    SetProject(project);
    ExportResume = Sample();
    EXPECT_EQ(SaveExportResumeFile(), -1);
    EXPECT_EQ(DeleteExportResumeFile(), -1);
    EXPECT_EQ(LoadExportResumeFile(), 0);
  }
  // Shows that the refused saves left nothing behind, not even a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ExportResumeTest, DamagedFilesAreNotResumed) {
  const ExportResumeRecord good = Sample();
  std::string whole(reinterpret_cast<const char*>(&good), sizeof(good));
  // Builds the bytes of a file that has the right size but one changed field, so only the check of
  // that field can reject it.
  auto with = [&](void (*change)(ExportResumeRecord&)) {
    ExportResumeRecord r = good;
    change(r);
    return std::string(reinterpret_cast<const char*>(&r), sizeof(r));
  };
  struct Damage {
    const char* what;
    std::string bytes;
  };
  // The size must match exactly. The cuts fall after the counters (12), inside outputFolder, which
  // covers bytes 1036 to 2059, and one byte short of the end (2187).
  const Damage cases[] = {
      {"empty", ""},
      {"counters only", whole.substr(0, 12)},
      {"cut in the folder", whole.substr(0, 1500)},
      {"cut in the name", whole.substr(0, 2187)},
      {"one byte more", whole + "x"},
      {"negative row", with([](ExportResumeRecord& r) { r.pieceRow = -1; })},
      {"no output folder", with([](ExportResumeRecord& r) { r.outputFolder[0] = 0; })},
      {"folder unterminated",
       with([](ExportResumeRecord& r) { for (char16_t& c : r.outputFolder) c = u'f'; })},
      {"name unterminated",
       with([](ExportResumeRecord& r) { for (char16_t& c : r.mapName) c = u'n'; })},
      {"name leaves its folder",
       with([](ExportResumeRecord& r) { U16Copy(r.mapName, 64, u"../../etc/x"); })},
      {"name is a lone surrogate",
       with([](ExportResumeRecord& r) { r.mapName[0] = 0xD800; r.mapName[1] = 0; })},
  };
  ExportResumeRecord before = Sample();
  // Differs from the 3 in the damaged files, so a load that copies anything before rejecting the
  // file shows up in the comparison.
  before.piecesDone = 99;
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    ASSERT_TRUE(WriteFileBytes(folder_ + "Alps.prj.mmp", d.bytes.data(), d.bytes.size()));
    ExportResume = before;
    EXPECT_EQ(LoadExportResumeFile(), 0);
    EXPECT_EQ(std::memcmp(&ExportResume, &before, sizeof(before)), 0);
  }
}

// Unlike outputFolder and mapName, a projectPath without an end does not reject the file. Its last
// unit becomes the terminator, which leaves 511 of the 512 units.
TEST_F(ExportResumeTest, UnterminatedProjectPathIsBoundedButResumed) {
  ExportResumeRecord r = Sample();
  for (char16_t& c : r.projectPath) c = u'p';
  ASSERT_TRUE(WriteFileBytes(folder_ + "Alps.prj.mmp", &r, sizeof(r)));
  ASSERT_EQ(LoadExportResumeFile(), 1);
  EXPECT_EQ(U16Length(ExportResume.projectPath, 512), 511u);
  EXPECT_EQ(ExportResume.piecesDone, 3);
}

TEST_F(ExportResumeTest, FailedWriteKeepsTheLastResumeFile) {
  ExportResume = Sample();
  ASSERT_EQ(SaveExportResumeFile(), 0);
  const std::string path = folder_ + "Alps.prj.mmp";
  const std::string before = ReadFileBytes(path);
  // The disk fills up part-way through the new file.
  ExportResume.piecesDone = 4;
  int result;
  {
    // 1000 bytes are fewer than the 2188 needed, so the write breaks off midway. The inner block
    // lifts the limit again before the later writes.
    ScopedFileSizeLimit full(1000);
    result = SaveExportResumeFile();
  }
  EXPECT_EQ(result, -1);
  // The old file keeps its content because the new one is written under a temporary name first;
  // the failed attempt must remove that too.
  EXPECT_EQ(ReadFileBytes(path), before);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});

  // A link planted under the temporary name is replaced, never written through.
  const std::string victim = folder_ + "victim";
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, path + ".tmp~");
  EXPECT_EQ(SaveExportResumeFile(), 0);
  EXPECT_EQ(ReadFileBytes(victim), "keep");
  EXPECT_EQ(ReadFileBytes(path).size(), 2188u);
}

}  // namespace
