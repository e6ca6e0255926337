/*
 * Gives the test programs their shared tools: folders for scratch and test data, file reading and
 * writing, process limits, environment changes, a PNG writer, and running of helper programs.
 * Costly inputs are built once into the build folder and reused. CachedTestDataFolder and
 * OsmiumCut both take a file lock, look whether the result is already there, build it if not, and
 * look again before they return it. Functions with a why argument report failure by an empty or
 * false result and put the reason there. Folders that are returned for appending file names, such
 * as scratch and data folders, end in a slash.
 */
#include "test_support.h"
#include "wait_for.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. It hands the current environment on to the data
// builder.
extern char** environ;

namespace fs = std::filesystem;

// Empty when the osm folder is missing. The error code form keeps an unreadable path from
// throwing.
std::string SharedDataFolder() {
  std::error_code ec;
  if (fs::is_directory(fs::path(TV_SHARED_DATA) / "osm", ec)) return TV_SHARED_DATA;
  return {};
}

std::string TestDataFolder() { return TV_TEST_DATA; }

// The process number in the name keeps tests that run at once apart. The folder is emptied first,
// so nothing of an earlier process with the same number is left in it.
std::string MakeScratchFolder(const std::string& name) {
  const std::string stem = name + "-" + std::to_string(getpid());
  fs::path p = fs::path(TV_BUILD_DIR) / "test-scratch" / stem;
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  // A folder of an earlier process of the same number and another user
  // (a test's child that runs as nobody) stays: another name is taken.
  for (int k = 2; access(p.c_str(), W_OK) != 0 && k < 100; ++k) {
    // For the stem draw-1234 the next names tried are draw-1234-2, draw-1234-3 and so on, up to
    // -99.
    p = fs::path(TV_BUILD_DIR) / "test-scratch" / (stem + "-" + std::to_string(k));
    fs::remove_all(p, ec);
    fs::create_directories(p, ec);
  }
  return p.string() + "/";
}

// On success the process keeps the German number format, so the caller has to switch back if later
// code needs the point.
bool UseGermanNumbers(std::string* why) {
  const std::string folder = std::string(TV_BUILD_DIR) + "/test-locales";
  // The C library looks for locales in this folder, so it has to be set before setlocale is
  // called.
  setenv("LOCPATH", folder.c_str(), 1);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // The set-up makes the locale; without it, build one into a folder of this
    // process and move it in whole, so tests running at once never see half of it.
    const std::string mine = folder + "/tmp-" + std::to_string(getpid());
    // mv -T does not replace a folder that has content, so if another process was first, the move
    // fails quietly and its locale is used. The closing true makes the command succeed in that
    // case as well. If localedef fails, the whole command fails.
    const std::string build = "mkdir -p '" + mine + "' && localedef -i de_DE -f UTF-8 '" + mine +
                              "/de_DE.UTF-8' >/dev/null 2>&1 && { mv -T '" + mine + "/de_DE.UTF-8' '" +
                              folder + "/de_DE.UTF-8' 2>/dev/null; rm -rf '" + mine + "'; true; }";
    // The second setlocale is the real test, whichever process made the locale.
    if (std::system(build.c_str()) != 0 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
      *why = "no German locale (localedef and /usr/share/i18n are needed)";
      return false;
    }
  }
  char text[16];
  // A locale can load and still write a point, so the result is checked on a real number before
  // success is reported.
  std::snprintf(text, sizeof text, "%.1f", 2.5);
  if (std::string(text) != "2,5") {
    std::setlocale(LC_NUMERIC, "C");
    *why = "the German locale writes no decimal comma";
    return false;
  }
  return true;
}

// Minimal PNG writer (stored deflate blocks) so tests need no image library.
namespace {
// The table-driven CRC-32 that PNG uses, with the low bit first. The table is filled on the first
// call. The final inversion is left to the caller.
uint32_t Crc(const uint8_t* d, size_t n, uint32_t c = 0xFFFFFFFFu) {
  static uint32_t table[256];
  static bool init = false;
  if (!init) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      table[i] = v;
    }
    init = true;
  }
  for (size_t i = 0; i < n; ++i) c = table[(c ^ d[i]) & 0xFF] ^ (c >> 8);
  return c;
}
// Highest byte first, as PNG and the zlib checksum want it: 258 becomes 00 00 01 02.
void Put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
// The length counts the data alone, while the checksum covers the four type letters as well.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, uint32_t(data.size()));
  std::string td = std::string(type, 4) + data;
  out += td;
  Put32(out, Crc(reinterpret_cast<const uint8_t*>(td.data()), td.size()) ^ 0xFFFFFFFFu);
}
}  // namespace

// Expects width times height pixels of four bytes without gaps between the rows. Returns the path
// of the picture, or an empty text if the file cannot be opened.
std::string SaveTestPng(const std::string& name, const uint8_t* rgba, int width, int height) {
  fs::path dir = fs::path(TV_BUILD_DIR) / "test-output";
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path file = dir / (name + ".png");
  std::string raw;
  for (int y = 0; y < height; ++y) {
    // Each row starts with its filter number, and 0 means that the bytes follow unchanged.
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(rgba) + size_t(y) * width * 4, size_t(width) * 4);
  }
  std::string z = "\x78\x01";
  // Adler-32 over the uncompressed rows, as zlib wants it at the end of the stream. 65521 is the
  // largest prime below 65536.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) { a = (a + c) % 65521; b = (b + a) % 65521; }
  // A stored block has a 16-bit length, so it holds at most 65535 bytes. A picture of 200 by 200
  // has 200 rows of 801 bytes, 160200 in all, and gives blocks of 65535, 65535 and 29130. The test
  // for position 0 lets an empty picture still write one closing block.
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    // The lowest bit marks the last block, and the zero bits above it say that the block is
    // stored.
    z.push_back(last ? 1 : 0);
    // The length goes low byte first, followed by its complement: 29130 is 71CA in hex and gives
    // CA 71 35 8E.
    z.push_back(char(n & 0xFF)); z.push_back(char(n >> 8));
    z.push_back(char(~n & 0xFF)); z.push_back(char((~n >> 8) & 0xFF));
    z.append(raw, pos, n);
    pos += n;
    if (last) break;
  }
  Put32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, uint32_t(width)); Put32(ihdr, uint32_t(height));
  // The length is given because the text contains zero bytes, at which a plain literal would end.
  // It stands for 8 bits per channel and colour type 6, which is RGBA.
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return {};
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  return file.string();
}

// Follows symbolic links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Finds leftovers named after the file with .tmp~ and anything behind it, in the same folder only.
// Gives bare names, and an empty list if the folder cannot be read.
std::vector<std::string> TemporaryFilesBeside(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const std::string prefix = target.filename().string() + ".tmp~";
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
  }
  // The system lists a folder in no fixed order, so sorting makes the result comparable.
  std::sort(found.begin(), found.end());
  return found;
}

// A missing file and an empty one both give an empty text. The check of the key file in
// CachedTestDataFolder relies on this.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed open or write leaves the stream in its failed state, so the one test at the end covers
// those too.
bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  // The buffered bytes reach the file only at close: a full disk shows there.
  out.close();
  return !out.fail();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  return WriteFileBytes(path, bytes.data(), bytes.size());
}

// Makes writes beyond the given size fail, so that tests can see how code handles it. With the
// signal ignored, such a write returns an error instead of ending the process.
ScopedFileSizeLimit::ScopedFileSizeLimit(unsigned long long bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  savedSoft_ = limit.rlim_cur;
  // Only the soft limit is lowered. A process without privileges may raise it again up to the hard
  // limit, which is what lets the destructor restore it.
  limit.rlim_cur = rlim_t(bytes);
  set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  EXPECT_TRUE(set_) << "no file size limit";
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit;
  // Nothing is restored if the limit was never set. The current values are read again so that the
  // hard limit goes back unchanged.
  if (!set_ || getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  limit.rlim_cur = rlim_t(savedSoft_);
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The counterpart of ScopedFileSizeLimit: here the signal keeps its default action, so a write
// past the size kills the process. Nothing is restored, so it belongs in a child process that is
// meant to die.
bool EndProcessWhenAFilePasses(unsigned long long bytes) {
  rlimit core, size;
  if (getrlimit(RLIMIT_CORE, &core) != 0 || getrlimit(RLIMIT_FSIZE, &size) != 0) return false;
  // The default action of SIGXFSZ also writes a core file, which this prevents.
  core.rlim_cur = 0;
  size.rlim_cur = rlim_t(bytes);
  signal(SIGXFSZ, SIG_DFL);
  return setrlimit(RLIMIT_CORE, &core) == 0 && setrlimit(RLIMIT_FSIZE, &size) == 0;
}

// Repeats the character as often as it fits whole and fills the rest with m, so a multi-byte
// character is never cut: a two-byte letter and 255 bytes give 127 letters and one m. The
// character must not be empty, or the loop would not end.
std::string NameOfBytes(const std::string& character, size_t bytes) {
  std::string name;
  while (name.size() + character.size() <= bytes) name += character;
  return name + std::string(bytes - name.size(), 'm');
}

// Searches all levels below the folder and accepts .tmp~ anywhere in the name. The results are
// relative to the folder, so they show where a file was left.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(".tmp~") != std::string::npos)
      found.push_back(fs::relative(it->path(), folder).string());
  std::sort(found.begin(), found.end());
  return found;
}

// A null value removes the variable for the life of the object.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  // Remembered apart from the text, because a variable that is set but empty must come back empty,
  // not removed.
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

namespace {

// "path size mtime" of a file, or of each entry of a folder.
void DescribeInput(const std::string& path, std::string& key) {
  std::error_code ec;
  std::vector<std::string> lines;
  auto describe = [&](const fs::path& p) {
    struct stat st;
    // A file that vanished between listing and looking is passed over.
    if (stat(p.c_str(), &st) != 0) return;
    lines.push_back(p.string() + " " + std::to_string(st.st_size) + " " +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  };
  if (fs::is_directory(path, ec)) {
    // Looks at the direct entries only, so a change deeper down is noticed only if it alters one
    // of them. Sorting keeps the key the same from run to run.
    for (const auto& entry : fs::directory_iterator(path, ec)) describe(entry.path());
    std::sort(lines.begin(), lines.end());
  } else if (fs::exists(path, ec)) {
    describe(path);
  }
  for (const std::string& line : lines) key += line + "\n";
}

}  // namespace

// Builds a data folder with the data builder, or reuses the one whose key file matches. The key
// lists the arguments and the size and time of each input, so a changed input or a rebuilt builder
// leads to a new build in the same folder.
std::string CachedTestDataFolder(const std::string& name, const std::vector<std::string>& buildArgs,
                                 std::string* why) {
  const std::string base = std::string(TV_BUILD_DIR) + "/test-data";
  const std::string builder = std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder";
  if (access(builder.c_str(), X_OK) != 0) {
    *why = "tools/tervisol-databuilder is not built";
    return {};
  }
  std::string args;
  // The line break keeps the arguments apart, so that ab, c and a, bc give different keys.
  for (const std::string& a : buildArgs) args += a + "\n";
  uint64_t hash = 1469598103934665603ull;  // FNV-1a of the arguments names the folder
  for (unsigned char c : args) hash = (hash ^ c) * 1099511628211ull;
  char suffix[24];
  // The upper half of the hash is folded into the lower, which leaves eight hex digits for the
  // folder name.
  std::snprintf(suffix, sizeof suffix, "-%08x", unsigned(hash ^ (hash >> 32)));
  const std::string folder = base + "/" + name + suffix;
  const std::string keyFile = folder + "/test-data-inputs.txt";

  // The inputs: the builder, the files and folders the arguments name, and
  // the Blue Marble picture of marble-qt-data, without which the folder has
  // no background pictures.
  std::string key = args;
  DescribeInput(builder, key);
  // Stops one short of the end, since the value is read from the next argument.
  for (size_t i = 0; i + 1 < buildArgs.size(); ++i)
    if (buildArgs[i] == "--input" || buildArgs[i] == "--world" || buildArgs[i] == "--places")
      DescribeInput(buildArgs[i + 1], key);
  DescribeInput("/usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg", key);

  std::error_code ec;
  fs::create_directories(base, ec);
  // Test programs may ask at the same time: one builds, the others wait.
  const int lock = open((base + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  // Compared only after the lock is held, so a program that waited finds the finished folder and
  // does not build again.
  if (ReadFileBytes(keyFile) != key) {
    // Removed before the build, so that a build that breaks off cannot be taken for a complete one
    // later.
    std::remove(keyFile.c_str());
    std::vector<std::string> all = {builder, "build", "--output", folder};
    all.insert(all.end(), buildArgs.begin(), buildArgs.end());
    // The background pictures are made once into a cache that every folder
    // build of this build folder shares.
    if (std::find(buildArgs.begin(), buildArgs.end(), "--background-cache") == buildArgs.end()) {
      all.push_back("--background-cache");
      all.push_back(std::string(TV_BUILD_DIR) + "/backgrounds");
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so that list must not change any more. The
    // spawned program needs the null at the end.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errPath = base + "/" + name + suffix + ".errors";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid;
    // Stays -1 if the program cannot be started, which then counts as a failed build.
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
      waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (status == 0) {
      // Written last, as the sign that the folder is complete. The unnamed stream closes at the
      // end of the statement, so the text is on file for the check below.
      std::ofstream(keyFile, std::ios::binary) << key;
      std::remove(errPath.c_str());
    } else {
      *why = "the data builder failed: " + ReadFileBytes(errPath);
    }
  }
  // One check for both ways, a reused folder and a fresh build. It also catches a key file that
  // could not be written.
  const bool ok = ReadFileBytes(keyFile) == key;
  // Closing the file releases the lock.
  if (lock >= 0) close(lock);
  if (!ok) {
    // The message of the builder, if there is one, is kept.
    if (why->empty()) *why = "no data folder was built";
    return {};
  }
  return folder + "/";
}

// Everything a command prints, standard error included.
std::string CommandOutput(const std::string& command) {
  std::string out;
  // The redirection joins the end of the command, so in a list such as a; b it applies to b alone.
  // A pipe that cannot be opened gives an empty text.
  if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The platform layer's runner; its header is not taken here, as this file is
// built once for the test programs of every edition and the header needs one.
int RunProgramAndWait(const std::string& program, const std::vector<std::string>& args);

int RunFontRename(const std::vector<std::string>& args) {
  return RunProgramAndWait(std::string(TV_BUILD_DIR) + "/tools/tervisol-fontrename", args);
}

::testing::AssertionResult WaitFor(const std::function<bool()>& condition, const std::string& what,
                                   std::chrono::milliseconds deadline) {
  // The steady clock is not moved by changes of the system time.
  const auto start = std::chrono::steady_clock::now();
  // Short steps first (most conditions hold soon), then at most 50 ms
  // between looks so that a slow condition does not spin a core.
  auto step = std::chrono::milliseconds(1);
  for (;;) {
    // Asked before the time is checked, so the condition gets at least one look even with a
    // deadline of zero.
    if (condition()) return ::testing::AssertionSuccess();
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= deadline)
      return ::testing::AssertionFailure()
             << "waited " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
             << " ms for " << what << ", in vain";
    std::this_thread::sleep_for(step);
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
    step = std::min(step * 2, std::chrono::milliseconds(50));
  }
}

// Cuts a box out of a map file once and reuses the result. The finished file is recognised by its
// name alone, so another box or input needs another name.
std::string OsmiumCut(const std::string& input, const std::string& box, const std::string& name, std::string* why) {
  const std::string base = std::string(TV_BUILD_DIR) + "/test-data";
  const std::string cut = base + "/" + name;
  std::error_code ec;
  fs::create_directories(base, ec);
  const int lock = open((base + "/.cut-lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  if (!Exists(cut)) {
    // The name stands at the end to keep its suffix, from which osmium tells the output format.
    const std::string temp = base + "/.cut-" + std::to_string(getpid()) + "-" + name;
    // The cut is written under the temporary name and renamed within the same folder, so an
    // interrupted run never leaves half a file under the final name.
    if (RunProgramAndWait("osmium", {"extract", "-b", box, input, "-o", temp, "--overwrite"}) == 0)
      fs::rename(temp, cut, ec);
    else
      fs::remove(temp, ec);
  }
  if (lock >= 0) close(lock);
  // The file itself decides, whether this call made it, an earlier one did, or the rename failed.
  if (Exists(cut)) return cut;
  *why = "osmium extract (Debian's osmium-tool) did not cut " + input;
  return {};
}
