// Files replaced whole: a replaced file keeps its permissions, a link at the
// target has the file it names replaced, and saves of one file from two
// threads at once each put a whole file in place, never a mixture or a
// failure. A failure at any step of a save is reported and leaves the older
// file byte for byte and nothing beside it; so does a save left without its
// end. Names up to the file system's limit are saved, and a save removes the
// temporaries that killed saves of its file left, never a running one's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace {

int Save(const std::string& path, const std::string& bytes) {
  const void* parts[1] = {bytes.data()};
  const size_t sizes[1] = {bytes.size()};
  return WriteFileReplacing(path, parts, sizes, 1);
}

// Every name in the folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(ReplacingFiles, PermissionsAndLinksStay) {
  const std::string folder = MakeScratchFolder("replacing-files");
  const std::string path = folder + "settings.prf";
  ASSERT_EQ(Save(path, "old"), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(Save(path, "new"), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(path), "new");

  const std::string link = folder + "link.prf";
  std::filesystem::create_symlink(path, link);
  ASSERT_EQ(Save(link, "through the link"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(path), "through the link");
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
}

TEST(ReplacingFiles, TwoSavesAtOnceEachPutAWholeFile) {
  const std::string path = MakeScratchFolder("replacing-files-race") + "map.png";
  const std::string a(300000, 'a'), b(200000, 'b');
  ASSERT_EQ(Save(path, a), 0);
  std::atomic<int> failed{0}, writersLeft{2};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 50; ++i)
      if (Save(path, bytes) != 0) ++failed;
    --writersLeft;
  };
  std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
  int mixed = 0;
  while (writersLeft > 0) {
    const std::string now = ReadFileBytes(path);
    if (now != a && now != b) ++mixed;
  }
  first.join();
  second.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(mixed, 0);
  const std::string last = ReadFileBytes(path);
  EXPECT_TRUE(last == a || last == b);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
}

// How the new bytes are saved: through the writer's own handle (two writes),
// the same without syncs (a tile), or by a library under the reserved name.
enum SaveKind { kOwnHandle, kUnsynced, kByName };

// One step of a save fails.
struct StepCase {
  WriterStep step;
  int after;  // passes of the step that go through first
  SaveKind kind;
  bool older;  // an older file is there to keep
  const char* what;
};
const StepCase kStepCases[] = {
    {WriterStep::Write, 1, kOwnHandle, true, "the second write"},
    {WriterStep::Flush, 0, kOwnHandle, true, "the flush"},
    {WriterStep::Sync, 0, kOwnHandle, true, "the sync to the disk"},
    {WriterStep::Close, 0, kOwnHandle, true, "the close"},
    {WriterStep::Rename, 0, kOwnHandle, true, "the rename"},
    {WriterStep::FolderSync, 0, kOwnHandle, true, "the folder's sync"},
    {WriterStep::Rename, 0, kUnsynced, true, "the rename of an unsynced file"},
    {WriterStep::Sync, 0, kByName, true, "the sync of a library's file"},
    {WriterStep::Rename, 0, kByName, true, "the rename of a library's file"},
    {WriterStep::FolderSync, 0, kByName, true, "the folder's sync after a library's file"},
    {WriterStep::FolderSync, 0, kOwnHandle, false, "the folder's sync of a new file"},
};

int SaveNewBytes(const std::string& path, SaveKind kind) {
  if (kind == kByName) {
    ReplacingFile out;
    if (!ReserveReplacingName(out, path)) return -1;
    const bool written = WriteFileBytes(out.temp, "the new bytes");
    return EndReplacingFile(out, written);
  }
  const std::string first = "the new ", second = "bytes";
  const void* parts[2] = {first.data(), second.data()};
  const size_t sizes[2] = {first.size(), second.size()};
  return kind == kUnsynced ? WriteFileReplacingUnsynced(path, parts, sizes, 2)
                           : WriteFileReplacing(path, parts, sizes, 2);
}

TEST(ReplacingFiles, AFailedStepIsReportedAndKeepsTheOlderFile) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.what);
    const std::string folder = MakeScratchFolder("replacing-files-step");
    const std::string path = folder + "map.png";
    const std::string older("the older picture\0with a zero", 29);
    if (c.older) ASSERT_EQ(Save(path, older), 0);
    const int descriptors = OpenDescriptors();
    InjectWriterFaults(c.step, c.after, 1);
    const int result = SaveNewBytes(path, c.kind);
    InjectWriterFaults(c.step, 0, 0);
    EXPECT_EQ(result, -1);
    if (c.older) {
      EXPECT_EQ(ReadFileBytes(path), older);
      EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"map.png"});
    } else {
      EXPECT_EQ(FolderNames(folder), std::vector<std::string>{});
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // Nothing of the failure stays in the way of the next save.
    EXPECT_EQ(SaveNewBytes(path, c.kind), 0);
    EXPECT_EQ(ReadFileBytes(path), "the new bytes");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"map.png"});
  }
}

TEST(ReplacingFiles, ASaveLeftWithoutItsEndKeepsTheOlderFile) {
  const std::string folder = MakeScratchFolder("replacing-files-unended");
  const std::string path = folder + "settings.prf";
  ASSERT_EQ(Save(path, "older"), 0);
  const int descriptors = OpenDescriptors();
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "reserved name" : "own handle");
    try {
      ReplacingFile out;
      ASSERT_TRUE(byName ? ReserveReplacingName(out, path) : BeginReplacingFile(out, path));
      if (byName)
        ASSERT_TRUE(WriteFileBytes(out.temp, "half of it"));
      else
        ASSERT_TRUE(WriteReplacingFile(out, "half of it", 10));
      EXPECT_EQ(FolderNames(folder).size(), 2u);
      throw std::runtime_error("the encoder gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadFileBytes(path), "older");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.prf"});
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  // A writer begun again before its end drops the first temporary.
  ReplacingFile out;
  ASSERT_TRUE(BeginReplacingFile(out, path));
  ASSERT_TRUE(BeginReplacingFile(out, path));
  ASSERT_TRUE(WriteReplacingFile(out, "newer", 5));
  EXPECT_EQ(FolderNames(folder).size(), 2u);
  EXPECT_EQ(EndReplacingFile(out, true), 0);
  EXPECT_EQ(ReadFileBytes(path), "newer");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"settings.prf"});
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Names the file system takes (up to 255 bytes), of one-byte characters and
// of characters of two, three and four bytes.
TEST(ReplacingFiles, NamesUpToTheFileSystemsLimitAreSaved) {
  const std::string folder = MakeScratchFolder("replacing-files-long");
  const std::string names[] = {
      NameOfBytes("m", 220) + ".png", NameOfBytes("m", 240) + ".png",
      NameOfBytes("m", 251) + ".png", NameOfBytes("\xc3\xbc", 255),
      NameOfBytes("\xe5\x9c\xb0", 255), NameOfBytes("\xf0\x9f\x97\xba", 255)};
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes: " + name.substr(0, 12));
    const std::string path = folder + name;
    ASSERT_TRUE(WriteFileBytes(path, "older"));
    EXPECT_EQ(Save(path, "newer"), 0);
    EXPECT_EQ(ReadFileBytes(path), "newer");
    // A library writing under the reserved name gets a name it can make,
    // with room for a side file of its own, and readable text.
    ReplacingFile out;
    ASSERT_TRUE(ReserveReplacingName(out, path));
    const std::string temp = std::filesystem::path(out.temp).filename().string();
    EXPECT_LE(temp.size() + std::string(".aux.xml").size(), 255u) << temp;
    std::u16string text;
    EXPECT_TRUE(Utf8ToUtf16(temp, text)) << temp;
    ASSERT_TRUE(WriteFileBytes(out.temp, "by the library"));
    EXPECT_EQ(EndReplacingFile(out, true), 0);
    EXPECT_EQ(ReadFileBytes(path), "by the library");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{name});
    std::filesystem::remove(path);
  }
}

// A process that begins a save of `path` and writes part of it, then is
// killed (`dies`) or waits to be. Only for a test with no other thread
// running: the child forks from it.
pid_t StartSaveInChild(const std::string& path, bool dies) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    ReplacingFile out;
    if (!BeginReplacingFile(out, path) || !WriteReplacingFile(out, "part of it", 10) ||
        std::fflush(out.file) != 0)
      _exit(1);
    if (dies) raise(SIGKILL);
    char signal = 1;
    if (write(ready[1], &signal, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char signal = 0;
  const bool started = pid > 0 && (dies || read(ready[0], &signal, 1) == 1);
  close(ready[0]);
  if (pid > 0 && dies) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status)) return -1;
  }
  return started ? pid : -1;
}

// Kills and reaps the child at the end of the scope (or before, by End).
struct ChildProcess {
  pid_t pid;
  void End() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
  }
  ~ChildProcess() { End(); }
};

TEST(ReplacingFiles, ASaveRemovesWhatKilledSavesOfItsFileLeft) {
  const std::string folder = MakeScratchFolder("replacing-files-stale");
  const std::string path = folder + "map.png", other = folder + "other.png";
  const std::string longName = NameOfBytes("m", 251) + ".png", longPath = folder + longName;
  ASSERT_EQ(Save(path, "older"), 0);
  ChildProcess running{StartSaveInChild(path, false)};
  ASSERT_GT(running.pid, 0);
  const pid_t killed = StartSaveInChild(path, true);
  ASSERT_GT(killed, 0);
  ASSERT_GT(StartSaveInChild(other, true), 0);
  ASSERT_GT(StartSaveInChild(longPath, true), 0);
  EXPECT_EQ(TemporaryFilesBeside(path).size(), 2u);
  // Names the clean-up must not take for a killed save's temporary, and a
  // library's side file of one that it must.
  const std::string dead = std::to_string(killed);
  struct Planted {
    std::string name;
    bool stays;
  };
  const Planted planted[] = {
      {"map.png.tmp~", true},
      {"map.png.tmp~" + dead, true},
      {"map.png.tmp~" + dead + ".x", true},
      {"map.png.tmp~" + dead + ".7x", true},
      {"map.png.tmpx" + dead + ".7", true},
      {"map.png.tmp~" + dead + ".7.aux.xml", false},
  };
  for (const Planted& p : planted) ASSERT_TRUE(WriteFileBytes(folder + p.name, "x"));
  ASSERT_TRUE(MakeFolders(folder + "map.png.tmp~" + dead + ".8"));
  std::filesystem::create_symlink(path, folder + "map.png.tmp~" + dead + ".9");
  const size_t before = FolderNames(folder).size();

  ASSERT_EQ(Save(path, "newer"), 0);
  EXPECT_EQ(ReadFileBytes(path), "newer");
  // The killed save's temporary and the side file are gone; the running
  // save's stays, and so do the other file's and what only looks alike.
  EXPECT_EQ(FolderNames(folder).size(), before - 2);
  for (const Planted& p : planted) EXPECT_EQ(Exists(folder + p.name), p.stays) << p.name;
  const std::vector<std::string> stays = {
      "map.png.tmp~", "map.png.tmp~" + dead, "map.png.tmp~" + dead + ".7x",
      "map.png.tmp~" + dead + ".8", "map.png.tmp~" + dead + ".9", "map.png.tmp~" + dead + ".x"};
  std::vector<std::string> beside = TemporaryFilesBeside(path);
  const std::string runningStart = "map.png.tmp~" + std::to_string(running.pid) + ".";
  const auto runs = std::find_if(beside.begin(), beside.end(), [&](const std::string& n) {
    return n.compare(0, runningStart.size(), runningStart) == 0;
  });
  ASSERT_NE(runs, beside.end()) << "the running save's temporary was removed";
  beside.erase(runs);
  EXPECT_EQ(beside, stays);
  EXPECT_EQ(TemporaryFilesBeside(other).size(), 1u);

  // Once that process has ended, the next save takes its temporary too.
  running.End();
  ASSERT_EQ(Save(path, "newest"), 0);
  EXPECT_EQ(TemporaryFilesBeside(path), stays);
  // The killed save of the long name left a shortened name: its next save
  // finds it all the same.
  ASSERT_EQ(Save(longPath, "long"), 0);
  for (const std::string& name : FolderNames(folder))
    EXPECT_TRUE(name.compare(0, 200, longName, 0, 200) != 0 || name == longName) << name;
}

}  // namespace
