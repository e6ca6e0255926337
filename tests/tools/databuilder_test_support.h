// Shared helpers of the data builder tests: running the builder, the data
// folders it builds from the demo and the real extract (built once under the
// build folder and rebuilt when the builder is newer), and SQLite look-ups.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

inline std::string BuilderPath() { return std::string(TV_BUILD_DIR) + "/tools/tervisol-databuilder"; }
inline std::string SourceRoot() { return TestDataFolder() + "/../.."; }
inline std::string DemoExtractPath() { return SourceRoot() + "/tools/databuilder/demo/wendelstadt.osm"; }

// Runs the builder with the arguments; returns its exit code (-1 when it could
// not run) and, when asked, what it wrote to the error stream.
// Folder builds share the background pictures the set-up made (or make them
// once there): without the cache each build would make them anew.
inline std::string BackgroundCachePath() { return std::string(TV_BUILD_DIR) + "/backgrounds"; }

inline int RunBuilder(const std::vector<std::string>& args, std::string* errors = nullptr) {
  std::vector<std::string> all = {BuilderPath()};
  all.insert(all.end(), args.begin(), args.end());
  if (!args.empty() && args[0] == "build" &&
      std::find(args.begin(), args.end(), "--background-cache") == args.end()) {
    all.push_back("--background-cache");
    all.push_back(BackgroundCachePath());
  }
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  char errPath[] = "/tmp/databuilder-test-err-XXXXXX";
  int errFd = mkstemp(errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid;
  int result = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (errFd >= 0) {
    close(errFd);
    if (errors) {
      std::ifstream in(errPath);
      std::ostringstream s;
      s << in.rdbuf();
      *errors = s.str();
    }
    unlink(errPath);
  }
  return result;
}

inline bool NewerThan(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return true;
  return sa.st_mtim.tv_sec > sb.st_mtim.tv_sec ||
         (sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec > sb.st_mtim.tv_nsec);
}

// A data folder built once under build/test-data, keyed on its inputs (see
// CachedTestDataFolder). Empty, with the reason in `why`, on failure; no
// trailing '/'.
inline std::string CachedDataFolder(const std::string& name, const std::vector<std::string>& buildArgs,
                                    std::string* why) {
  std::string folder = CachedTestDataFolder(name, buildArgs, why);
  if (!folder.empty()) folder.pop_back();
  return folder;
}

// The real Liechtenstein extract built into a data folder (the same folder
// the style writer's render tests use). Needs ../shared/data.
inline std::string LiechtensteinDataFolder(std::string* why) {
  std::string shared = SharedDataFolder();
  if (shared.empty()) {
    *why = "../shared/data is absent";
    return {};
  }
  return CachedDataFolder("liechtenstein",
                          {"--input", shared + "/osm/liechtenstein-2013-08-03.osm.pbf", "--world", shared + "/world"},
                          why);
}

// The demo extract built into a data folder; with the shared world shapes when
// they are there, else without world shapes and rasters.
inline std::string DemoDataFolder(std::string* why) {
  std::vector<std::string> args = {"--input", DemoExtractPath()};
  std::string shared = SharedDataFolder();
  if (!shared.empty()) {
    args.push_back("--world");
    args.push_back(shared + "/world");
  }
  return CachedDataFolder("demo", args, why);
}

// ---- SQLite look-ups ----------------------------------------------------------
struct Db {
  sqlite3* handle = nullptr;
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(handle);
      handle = nullptr;
    }
  }
  ~Db() { sqlite3_close(handle); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  explicit operator bool() const { return handle != nullptr; }

  // First column of the first row as an integer; -1 on error or no row.
  long long Int(const std::string& sql) const {
    sqlite3_stmt* stmt = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
  }
  std::vector<std::string> Texts(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        out.push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
    sqlite3_finalize(stmt);
    return out;
  }
  // Column names of a query's result; empty (and `error` set) when it fails.
  std::vector<std::string> ResultColumns(const std::string& sql, std::string* error = nullptr) const {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      if (error) *error = sqlite3_errmsg(handle);
      return out;
    }
    for (int i = 0; i < sqlite3_column_count(stmt); i++) out.push_back(sqlite3_column_name(stmt, i));
    sqlite3_finalize(stmt);
    return out;
  }
  // The data tables (not the R-tree's, not the metadata).
  std::vector<std::string> DataTables() const {
    return Texts(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'idx_%' AND name NOT IN "
        "('geometry_columns','spatial_ref_sys','sqlite_sequence') ORDER BY name");
  }
  long long Rows(const std::string& table) const { return Int("SELECT count(*) FROM \"" + table + "\""); }
};

// The theme databases of a region in a data folder, by theme name.
inline std::vector<std::string> ThemesInFolder(const std::string& dataFolder, const std::string& region) {
  std::vector<std::string> themes;
  std::string prefix = region + "_";
  for (const std::string& line : [&] {
         std::vector<std::string> names;
         if (DIR* dir = opendir((dataFolder + "/world").c_str())) {
           while (dirent* e = readdir(dir)) names.push_back(e->d_name);
           closedir(dir);
         }
         return names;
       }()) {
    if (line.rfind(prefix, 0) == 0 && line.size() > 7 && line.substr(line.size() - 7) == ".sqlite")
      themes.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 7));
  }
  std::sort(themes.begin(), themes.end());
  return themes;
}
