// The registry stand-in file.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "test_support.h"

namespace {

// Runs the registry functions against a real ini file in a scratch folder, which SetUp makes the
// current registry file for the whole process. Tests plant text with WriteFile, go through
// RegistryReadString and RegistryWriteString, and check the result code, the caller's buffer and,
// where it matters, the raw bytes from ReadFile. A test that plants nothing starts without a file.
class RegistryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder("registry");
    path_ = folder_ + "/registry.ini";
    SetRegistryFilePath(path_);
  }
  // The path outlives the fixture, so it goes back to the default, which an empty string selects.
  void TearDown() override { SetRegistryFilePath(""); }
  // Binary mode keeps the mixed line ends as given, older content is truncated, and the stream
  // closes on return, so the next read sees the whole text.
  void WriteFile(const std::string& text) {
    std::ofstream f(path_, std::ios::binary);
    f << text;
  }
  std::string ReadFile() {
    std::ifstream f(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string folder_, path_;
};

// Mixes CRLF and LF ends, upper and lower case sections, spaces around the equals sign and a
// quoted value whose outer spaces count.
const char kSample[] =
    "; installation keys\r\n"
    "[SOFTWARE\\Quennark\\Tervisol\\DataBase]\r\n"
    "DATABASEDIR = /srv/t\xC3\xA4ta/\r\n"
    "Empty=\r\n"
    "\r\n"
    "[software\\quennark\\orlanthe\\dowlemere\\brillwent2]\n"
    "mapdir=\"  /spaced/  \"\n"
    "[SOFTWARE\\Quennark\\Tervisol\\14.0]\n"
    "VERSION=14.0.3\n";

}  // namespace

TEST_F(RegistryFile, DefaultPathIsBesideTheProgram) {
  SetRegistryFilePath("");
  EXPECT_EQ(GetRegistryFilePath(), ProgramFolder() + "registry.ini");
}

TEST_F(RegistryFile, ReadsAndDistinguishesFailures) {
  WriteFile(kSample);
  struct Case {
    std::u16string key, name;
    int result;
    std::u16string value;
  };
  // Keys and names match in any case and with either slash. A key that is only the start of a
  // section's name, such as SOFTWARE\Quennark, is a missing key, not a missing value.
  const Case cases[] = {
      {kRegKeyDataBase, kRegValueDataBaseDir, kRegOk, u"/srv/t\u00E4ta/"},
      {u"software\\QUENNARK\\tervisol\\database", u"databasedir", kRegOk, u"/srv/t\u00E4ta/"},
      {u"SOFTWARE/Quennark/Tervisol/DataBase", u"DATABASEDIR", kRegOk, u"/srv/t\u00E4ta/"},
      {kRegKeyDataBase, u"Empty", kRegOk, u""},
      {kRegKeySatellite, kRegValueMapDir, kRegOk, u"  /spaced/  "},
      {kRegKeyInstall, kRegValueVersion, kRegOk, u"14.0.3"},
      {kRegKeyInstall, kRegValueInstallDir, kRegValueMissing, u""},
      {kRegKeyDataBase, kRegValueMapDir, kRegValueMissing, u""},  // value of another key
      {u"SOFTWARE\\Quennark", kRegValueDataBaseDir, kRegKeyMissing, u""},
      {u"SOFTWARE\\Nobody", u"X", kRegKeyMissing, u""},
  };
  for (const Case& c : cases) {
    // The old text shows that a failed read empties the buffer instead of leaving it alone.
    char16_t buf[64] = u"stale";
    EXPECT_EQ(RegistryReadString(c.key, c.name, buf, 64), c.result) << ToUtf8(c.name);
    EXPECT_EQ(std::u16string(buf), c.value) << ToUtf8(c.name);
  }
}

TEST_F(RegistryFile, MissingFileIsAMissingKey) {
  char16_t buf[16] = u"stale";
  EXPECT_EQ(RegistryReadString(kRegKeyDataBase, kRegValueDataBaseDir, buf, 16), kRegKeyMissing);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(RegistryFile, ValueTooLongLeavesAnEmptyBuffer) {
  WriteFile("[K]\nV=12345\n");
  char16_t buf[6] = u"stale";
  EXPECT_EQ(RegistryReadString(u"K", u"V", buf, 5), kRegValueTooLong);  // needs 6 with NUL
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(RegistryReadString(u"K", u"V", buf, 6), kRegOk);
  EXPECT_EQ(std::u16string(buf), u"12345");
  // With no buffer at all the size of 0 is too short for any value, so the answer is the same.
  EXPECT_EQ(RegistryReadString(u"K", u"V", nullptr, 0), kRegValueTooLong);
}

TEST_F(RegistryFile, WriteCreatesThenUpdatesKeepingTheRest) {
  // No file exists yet, so this write has to create it.
  EXPECT_EQ(RegistryWriteString(kRegKeyInstall, kRegValueVersion, u"14.0.1"), kRegOk);
  char16_t buf[64];
  EXPECT_EQ(RegistryReadString(kRegKeyInstall, kRegValueVersion, buf, 64), kRegOk);
  EXPECT_EQ(std::u16string(buf), u"14.0.1");

  WriteFile(kSample);
  struct Write {
    std::u16string key, name, value;
  };
  const Write writes[] = {
      {kRegKeyInstall, u"version", u"14.0.4"},                  // replaces, any case
      {kRegKeyInstall, kRegValueInstallDir, u"/opt/tervisol/"},  // new value in old key
      {u"SOFTWARE\\New", u"Name", u" lead and trail "},          // new key, spaces kept
      {u"SOFTWARE\\New", u"Quoted", u"\"q\""},
      {kRegKeyDataBase, u"Unicode", u"\u00C4\U0001F600"},
  };
  for (const Write& w : writes) EXPECT_EQ(RegistryWriteString(w.key, w.name, w.value), kRegOk);
  // Read back only after all the writes, so that a later write damaging an earlier value shows up.
  for (const Write& w : writes) {
    EXPECT_EQ(RegistryReadString(w.key, w.name, buf, 64), kRegOk) << ToUtf8(w.name);
    EXPECT_EQ(std::u16string(buf), w.value);
  }
  // Untouched values and the comment survive.
  EXPECT_EQ(RegistryReadString(kRegKeySatellite, kRegValueMapDir, buf, 64), kRegOk);
  EXPECT_EQ(std::u16string(buf), u"  /spaced/  ");
  EXPECT_EQ(RegistryReadString(kRegKeyDataBase, kRegValueDataBaseDir, buf, 64), kRegOk);
  EXPECT_NE(ReadFile().find("; installation keys"), std::string::npos);
  // The new value went into the key's own section, before the next section.
  const std::string text = ReadFile();
  // A name not found gives npos, the largest size, so a lost INSTALLDIR fails here too.
  EXPECT_LT(text.find("INSTALLDIR="), text.find("[SOFTWARE\\New]"));
  EXPECT_GT(text.find("INSTALLDIR="), text.find("[SOFTWARE\\Quennark\\Tervisol\\14.0]"));
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder_)) {
    (void)e;
    ++entries;
  }
  // Only registry.ini itself may remain.
  EXPECT_EQ(entries, 1);
}

TEST_F(RegistryFile, WriteThroughALinkKeepsTheLink) {
  const std::string real = folder_ + "/real.ini";
  { std::ofstream(real) << "[K]\nV=1\n"; }
  ASSERT_EQ(symlink(real.c_str(), path_.c_str()), 0);
  ASSERT_EQ(RegistryWriteString(u"K", u"V", u"2"), kRegOk);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report a regular file even when the
  // link is intact.
  ASSERT_EQ(lstat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::ifstream f(real);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "[K]\nV=2\n");
}

TEST_F(RegistryFile, RefusesWhatTheFileCannotHold) {
  WriteFile(kSample);
  const std::string before = ReadFile();
  // Each of these would break the ini text: a line end splits the value, an equals sign ends the
  // name early and a bracket closes the section. An empty key is refused too, and a lone surrogate
  // has no UTF-8 form.
  EXPECT_EQ(RegistryWriteString(u"K", u"V", u"two\nlines"), kRegWriteFailed);
  EXPECT_EQ(RegistryWriteString(u"K", u"A=B", u"x"), kRegWriteFailed);
  EXPECT_EQ(RegistryWriteString(u"K]", u"V", u"x"), kRegWriteFailed);
  EXPECT_EQ(RegistryWriteString(u"", u"V", u"x"), kRegWriteFailed);
  EXPECT_EQ(RegistryWriteString(u"K", std::u16string(1, char16_t(0xD800)), u"x"),
            kRegWriteFailed);
  EXPECT_EQ(ReadFile(), before);
  // A folder that does not exist cannot take the file.
  SetRegistryFilePath(folder_ + "/missing/registry.ini");
  EXPECT_EQ(RegistryWriteString(u"K", u"V", u"x"), kRegWriteFailed);
}

TEST_F(RegistryFile, ConcurrentReadsWhileWriting) {
  WriteFile(kSample);
  std::atomic<int> failures{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      char16_t buf[64];
      for (int i = 0; i < 300; ++i) {
        // This value is never rewritten, so anything but the full text means a reader saw a
        // missing or partly written file.
        if (RegistryReadString(kRegKeyDataBase, kRegValueDataBaseDir, buf, 64) != kRegOk ||
            std::u16string(buf) != u"/srv/t\u00E4ta/")
          ++failures;
        // The version moves from 14.0.3 through 14.0.0 up to 14.0.99 while this runs, so only its
        // first character is fixed.
        const int r = RegistryReadString(kRegKeyInstall, kRegValueVersion, buf, 64);
        if (r != kRegOk || (buf[0] != u'1')) ++failures;
      }
    });
  }
  std::thread writer([&] {
    for (int i = 0; i < 100 && !stop; ++i)
      if (RegistryWriteString(kRegKeyInstall, kRegValueVersion,
                              u"14.0." + ToUtf16(std::to_string(i))) != kRegOk)
        ++failures;
  });
  // The readers are joined before stop is set, so the writer is not cut short while they still
  // read; it ends after 100 writes or once they are done.
  for (std::thread& t : readers) t.join();
  stop = true;
  writer.join();
  EXPECT_EQ(failures.load(), 0);
}
