// The folders the program keeps its files in. Every folder comes back with a
// trailing '/'.
//
// - User application data: $XDG_DATA_HOME when it is an absolute path, else
//   $HOME/.local/share (the XDG base directory rules).
// - Common application data (shared with the sibling globe product, which
//   reads the layer description files from it): "/var/lib/tervisol/" when
//   that folder exists and this user may write to it (an installation creates
//   it, e.g. group-writable for the users of the machine); otherwise
//   "tervisol-common/" under the user data home, so a single-user setup still
//   works without root. Never "$XDG_DATA_HOME/..", which is not ours.
// - Temporary files: a private folder "tervisol-<uid>" under $TMPDIR (when
//   absolute) or /tmp, mode 0700 and owned by us. Map definitions are written
//   into a folder of their own per process inside it, so in a shared /tmp
//   another user must not be able to plant them or a symbolic link in their
//   place. When the name is taken by
//   anything else (a file, a link, someone else's folder, our folder with
//   looser permissions), we do not touch it and use a fresh folder made by
//   mkdtemp for the rest of the run.
// - Program folder: the folder of /proc/self/exe.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

std::mutex g_foldersMutex;
std::string g_userAppDataOverride;
std::string g_commonAppDataOverride;
std::string g_programFolderOverride;
std::string g_programFolderCache;
// The mkdtemp fallback, and the base folder it was made under.
std::string g_tempFallback;
std::string g_tempFallbackBase;

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd pw, *result = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/')
    return result->pw_dir;
  return std::string();
}

std::string DefaultUserAppDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg);
  const std::string home = HomeFolder();
  if (home.empty()) return std::string();
  return WithSlash(home) + ".local/share/";
}

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True when `path` is a real directory (not a link), owned by us, mode 0700.
// The trailing '/' must go first: lstat("link/") follows the link.
bool IsPrivateFolder(const std::string& folder) {
  const std::string path = WithoutSlash(folder);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
}

// Makes the private folder at `path`, or checks the one that is there.
bool MakePrivateFolder(const std::string& folder) {
  const std::string path = WithoutSlash(folder);
  if (mkdir(path.c_str(), 0700) == 0) {
    // The umask may have taken bits away; set exactly 0700 on what we made,
    // through a descriptor that cannot follow a link put in its place.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ours = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                      ((st.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
    close(fd);
    return ours && IsPrivateFolder(path);
  }
  if (errno != EEXIST) return false;
  return IsPrivateFolder(path);
}

std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/' && IsDirectory(tmp)) return WithSlash(tmp);
  return "/tmp/";
}

}  // namespace

std::string UserAppDataFolder() {
  {
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    if (!g_userAppDataOverride.empty()) return g_userAppDataOverride;
  }
  return DefaultUserAppDataFolder();
}

std::string SystemFontsFolder() {
  const char* override = std::getenv("TERVISOL_FONTS_FOLDER");
  if (override != nullptr && override[0] == '/') return WithSlash(override);
  return "/usr/share/fonts/";
}

std::string CommonAppDataFolder() {
  {
    std::lock_guard<std::mutex> lock(g_foldersMutex);
    if (!g_commonAppDataOverride.empty()) return g_commonAppDataOverride;
  }
  static const char kSystemFolder[] = "/var/lib/tervisol/";
  if (IsDirectory(kSystemFolder) && access(kSystemFolder, W_OK | X_OK) == 0)
    return kSystemFolder;
  const std::string user = UserAppDataFolder();
  if (user.empty()) return std::string();
  return user + "tervisol-common/";
}

std::string TempFolder() {
  const std::string base = TempBase();
  const std::string path = base + "tervisol-" + std::to_string(geteuid()) + "/";
  if (MakePrivateFolder(path)) return path;

  std::lock_guard<std::mutex> lock(g_foldersMutex);
  if (g_tempFallbackBase == base && !g_tempFallback.empty() && IsPrivateFolder(g_tempFallback))
    return g_tempFallback;
  std::string pattern = base + "tervisol-" + std::to_string(geteuid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || !IsPrivateFolder(pattern)) return std::string();
  g_tempFallback = pattern + "/";
  g_tempFallbackBase = base;
  return g_tempFallback;
}

namespace {

// Definitions folders are "defs-<pid>-XXXXXX": the pid tells whether the
// process that made one still runs.
constexpr char kDefinitionsPrefix[] = "defs-";

struct DefinitionsFolderState {
  std::string folder;  // with '/'
  pid_t owner = 0;
};
DefinitionsFolderState g_definitions;
std::vector<std::string> g_definitionsMade;  // removed at exit

// Removes a folder and the files directly inside it; links are removed, not
// followed. Only our own definition files live there.
void RemoveFolderAndFiles(const std::string& folder) {
  const std::string path = WithoutSlash(folder);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* dir = fdopendir(fd)) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
  } else {
    close(fd);
  }
  rmdir(path.c_str());
}

void RemoveDefinitionsFoldersAtExit() {
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  // A forked child inherits the list; the folders belong to its parent.
  if (g_definitions.owner != getpid()) return;
  for (const std::string& folder : g_definitionsMade) RemoveFolderAndFiles(folder);
  g_definitionsMade.clear();
  g_definitions = DefinitionsFolderState{};
}

}  // namespace

std::string DefinitionsFolder() {
  const std::string temp = TempFolder();
  if (temp.empty()) return std::string();
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  const pid_t pid = getpid();
  if (g_definitions.owner == pid && g_definitions.folder.compare(0, temp.size(), temp) == 0 &&
      IsPrivateFolder(g_definitions.folder))
    return g_definitions.folder;
  if (g_definitions.owner != pid) g_definitionsMade.clear();
  std::string pattern = temp + kDefinitionsPrefix + std::to_string(pid) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || !IsPrivateFolder(pattern)) return std::string();
  static bool registered = false;
  if (!registered) registered = std::atexit(RemoveDefinitionsFoldersAtExit) == 0;
  g_definitions.folder = pattern + "/";
  g_definitions.owner = pid;
  g_definitionsMade.push_back(g_definitions.folder);
  return g_definitions.folder;
}

int RemoveStaleDefinitionFolders() {
  const std::string temp = TempFolder();
  if (temp.empty()) return 0;
  std::vector<std::string> stale;
  if (DIR* dir = opendir(temp.c_str())) {
    const size_t prefix = sizeof kDefinitionsPrefix - 1;
    while (dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (std::strncmp(name, kDefinitionsPrefix, prefix) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(name + prefix, &end, 10);
      if (pid <= 0 || end == name + prefix || *end != '-') continue;
      if (!ProcessHasEnded(pid)) continue;
      if (IsPrivateFolder(temp + name)) stale.push_back(temp + name);
    }
    closedir(dir);
  }
  for (const std::string& folder : stale) RemoveFolderAndFiles(folder);
  return int(stale.size());
}

std::string ProgramFolder() {
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  if (!g_programFolderOverride.empty()) return g_programFolderOverride;
  if (g_programFolderCache.empty()) {
    char buffer[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return std::string();
    std::string exe(buffer, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return std::string();
    g_programFolderCache = exe.substr(0, slash + 1);
  }
  return g_programFolderCache;
}

void SetUserAppDataFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  g_userAppDataOverride = WithSlash(folder);
}

void SetCommonAppDataFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  g_commonAppDataOverride = WithSlash(folder);
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_foldersMutex);
  g_programFolderOverride = WithSlash(folder);
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  partial.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    partial.append(path, i, next - i);
    if (!partial.empty() && partial != "/" && next > i) {
      if (!IsDirectory(partial) && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    }
    if (next < path.size()) partial.push_back('/');
    i = next + 1;
  }
  return IsDirectory(path);
}
