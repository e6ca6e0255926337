// Shared helpers of the tests: where the real data and fixtures are.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

// ../shared/data beside the checkout (real OpenStreetMap, Natural Earth and
// GeoNames data). Empty when it is absent.
std::string SharedDataFolder();
// tests/data of the checkout.
std::string TestDataFolder();
// A fresh empty folder for one test, removed at exit.
std::string MakeScratchFolder(const std::string& name);
// Whether a file (or folder) is at the path.
bool Exists(const std::string& path);
// The names of the temporary files of saves of `path` still beside it
// ("<name>.tmp~..."): none once a save has ended, however it ended.
std::vector<std::string> TemporaryFilesBeside(const std::string& path);
// The whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes the bytes as the whole file (made or emptied first); false when it
// cannot be written.
[[nodiscard]] bool WriteFileBytes(const std::string& path, const void* data, size_t size);
[[nodiscard]] bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Writes a PNG of an R, G, B, A buffer under the build folder for a look.
std::string SaveTestPng(const std::string& name, const uint8_t* rgba, int width, int height);

// Everything a shell command prints, standard error included.
std::string CommandOutput(const std::string& command);

// Runs the build's font renaming tool (tools/tervisol-fontrename) with the
// arguments (input font, output font, family, style) and waits: its exit
// status, -1 when it cannot be started.
int RunFontRename(const std::vector<std::string>& args);

// A data folder made by the data builder ("tervisol-databuilder build
// --output FOLDER" + buildArgs) under build/test-data, shared by the test
// programs and kept between runs. It is keyed on its inputs: the arguments
// pick the folder, and the size and time of the builder and of every file or
// folder the arguments name must match what it was built from, or it is built
// anew (a run without ../shared/data and one with it get different folders).
// The folder with a trailing '/', or empty with the reason in `why`.
std::string CachedTestDataFolder(const std::string& name, const std::vector<std::string>& buildArgs,
                                 std::string* why);

// Switches the C library's number format (LC_NUMERIC) to German, with its
// decimal comma. The locale is built once into the build folder from the
// system's locale sources; false, with the reason, where there are none.
// The caller sets LC_NUMERIC back to "C".
bool UseGermanNumbers(std::string* why);

// A disk that fills up part-way through a file, for one scope: every file
// this process writes is limited to `bytes` (RLIMIT_FSIZE), and SIGXFSZ is
// ignored so that a write past the limit fails (EFBIG) instead of ending the
// process. Only for a test with no other thread writing files.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(unsigned long long bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  unsigned long long savedSoft_ = 0;
  bool set_ = false;
};

// A process killed in the middle of a save, for a test's child process:
// once a file it writes passes `bytes`, the system ends it (SIGXFSZ under
// RLIMIT_FSIZE), without a core file. false when the limit cannot be set.
bool EndProcessWhenAFilePasses(unsigned long long bytes);

// A file name of `bytes` bytes: `character` (one UTF-8 character) repeated,
// and 'm's where the last one would not fit whole.
std::string NameOfBytes(const std::string& character, size_t bytes);

// The temporary files of saves ("<name>.tmp~...") anywhere below `folder`,
// by their paths relative to it, sorted.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder);

// Sets an environment variable (null: unsets it) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Skips the current test when the shared data is absent.
#define TV_REQUIRE_SHARED_DATA()                                              \
  do {                                                                        \
    if (SharedDataFolder().empty())                                           \
      GTEST_SKIP() << "../shared/data is absent: test needs the real data"; \
  } while (0)

// A cut of an OpenStreetMap extract made once into build/test-data by
// "osmium extract -b BOX" (Debian's osmium-tool; the name's extension picks
// the format). Its path, or empty with the reason in `why`.
std::string OsmiumCut(const std::string& input, const std::string& box, const std::string& name, std::string* why);
