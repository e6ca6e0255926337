// Files that take the place of an older one only once they are whole.
//
// A full disk, a file size limit or a crash in the middle of a save must not
// cost the user the file saved before: the new bytes go to a temporary file
// beside the target, every write, the flush, the sync to the disk and the
// close are checked, and only then is the temporary file renamed over the
// old one. Libraries that write through a FILE of their own (FreeImage)
// report neither short writes nor a failed final flush, so they write
// through these functions or into memory first.
//
// The temporary name carries the process id and a counter: two processes
// (or threads) saving the same file at once each rename their own whole
// file, and the later one wins, never a mixture. The process id also tells
// the next save whether a temporary it finds was left by a process that has
// ended (killed in the middle of a save) and is to go.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/armed_fault.h"
#include "platform/platform.h"

namespace {

std::atomic<unsigned> g_temporaryCounter{0};
ArmedFault g_writerFaults[kWriterStepCount];

// A step's result, or a failure (-1, errno EIO) where the tests make the
// step fail.
int Checked(WriterStep step, int result) {
  if (!PassFails(g_writerFaults[int(step)])) return result;
  errno = EIO;
  return -1;
}

constexpr char kTemporaryMark[] = ".tmp~";
constexpr size_t kMarkLength = sizeof kTemporaryMark - 1;
// What may follow the part taken from the target's name: the mark, a process
// id and a counter of up to ten digits each with a dot between, and the side
// file a library may write beside the temporary (GDAL's ".aux.xml").
constexpr size_t kLongestEnding = kMarkLength + 10 + 1 + 10 + 8;
// A shortened name ends in '~' and eight hex digits of the whole name, so
// that long names alike in their first bytes keep temporaries of their own.
constexpr size_t kHashEnding = 9;

// The part of a temporary's name taken from the target's name `name`: the
// name itself, or, where the temporary would pass the file system's limit
// (NAME_MAX), its first bytes (cut between UTF-8 characters) and the hash.
std::string TemporaryStem(std::string_view name) {
  if (name.size() + kLongestEnding <= NAME_MAX) return std::string(name);
  size_t keep = NAME_MAX - kLongestEnding - kHashEnding;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char ending[kHashEnding + 1];
  std::snprintf(ending, sizeof ending, "~%08x", unsigned(hash));
  return std::string(name.substr(0, keep)) + ending;
}

// The folder of `path` with its '/' (empty for a bare name) and the name.
void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens `folder` (as SplitPath gives it: empty for the current one) to read
// or to sync; -1 when it cannot be.
int OpenFolder(const std::string& folder) {
  return open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The process id in `entry`, a temporary's name whose stem ends at `markAt`
// ("<stem>.tmp~<pid>.<counter>", perhaps with a side file's ending after a
// further dot); 0 when the rest has not that form.
long TemporaryOwner(std::string_view entry, size_t markAt) {
  if (entry.compare(markAt, kMarkLength, kTemporaryMark) != 0) return 0;
  size_t i = markAt + kMarkLength;
  auto number = [&](long* value) {
    const size_t start = i;
    long v = 0;
    while (i < entry.size() && i - start < 10 && entry[i] >= '0' && entry[i] <= '9')
      v = v * 10 + (entry[i++] - '0');
    *value = v;
    return i > start;
  };
  long pid = 0, counter = 0;
  if (!number(&pid) || i == entry.size() || entry[i++] != '.' || !number(&counter)) return 0;
  return i == entry.size() || entry[i] == '.' ? pid : 0;
}

// Which temporaries a clean-up takes: those of the one stem `name` (a save's
// own target), or of every name that begins with it.
struct StaleMatch {
  std::string_view name;
  bool prefix;
};

bool IsStaleTemporary(std::string_view entry, const StaleMatch& match) {
  if (entry.compare(0, match.name.size(), match.name) != 0) return false;
  long owner = 0;
  if (!match.prefix) {
    owner = TemporaryOwner(entry, match.name.size());
  } else {
    for (size_t at = entry.find(kTemporaryMark, match.name.size());
         at != std::string_view::npos && owner == 0; at = entry.find(kTemporaryMark, at + 1))
      owner = TemporaryOwner(entry, at);
  }
  return owner != 0 && ProcessHasEnded(owner);
}

// Removes the stale temporaries in the open folder `folderFd` (taken over and
// closed), and `depth` levels of folders below it. Only plain files go; links
// are neither removed nor followed.
int RemoveStaleIn(int folderFd, const StaleMatch& match, int depth) {
  DIR* dir = fdopendir(folderFd);
  if (!dir) {
    close(folderFd);
    return 0;
  }
  std::vector<std::string> stale, below;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const bool wanted = IsStaleTemporary(name, match);
    if (!wanted && (depth == 0 || (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)))
      continue;
    struct stat st;
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (wanted && S_ISREG(st.st_mode)) stale.push_back(name);
    else if (depth > 0 && S_ISDIR(st.st_mode)) below.push_back(name);
  }
  int removed = 0;
  for (const std::string& name : stale)
    if (unlinkat(dirfd(dir), name.c_str(), 0) == 0) ++removed;
  for (const std::string& name : below) {
    const int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) removed += RemoveStaleIn(fd, match, depth - 1);
  }
  closedir(dir);
  return removed;
}

int RemoveStale(const std::string& folder, const StaleMatch& match, int depth) {
  const int fd = OpenFolder(folder);
  return fd < 0 ? 0 : RemoveStaleIn(fd, match, depth);
}

// The file to replace: `path` itself, or the file a symbolic link at `path`
// names (an installation may point a file of the program folder elsewhere;
// replacing the link would cut that tie).
std::string ResolvedTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  return target;
}

// Creates a new temporary file "<stemPath>.tmp~<pid>.<counter>", `stemPath`
// being the target's folder and TemporaryStem (never an existing name, so a
// link planted there is never followed). -1 when none can be made.
int CreateTemporary(const std::string& stemPath, std::string* temp) {
  const std::string start = stemPath + kTemporaryMark + std::to_string(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = start + std::to_string(g_temporaryCounter.fetch_add(1, std::memory_order_relaxed));
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The replaced file keeps its permissions; a new one gets the default ones.
bool KeepMode(int fd, const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return true;
  return fchmod(fd, st.st_mode & 07777) == 0;
}

// Whether the rename has reached the disk with its folder. A folder that
// cannot be opened for reading, or a file system that does not sync folders
// (EINVAL), leaves nothing to check.
bool SyncFolderOf(const std::string& path) {
  std::string folder, name;
  SplitPath(path, &folder, &name);
  const int fd = OpenFolder(folder);
  if (fd < 0) return true;
  const bool synced = Checked(WriterStep::FolderSync, fsync(fd)) == 0 || errno == EINVAL;
  close(fd);
  return synced;
}

bool SyncFileByName(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = Checked(WriterStep::Sync, fsync(fd)) == 0;
  return close(fd) == 0 && ok;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts the whole, synced temporary in place of `target` and syncs the folder.
// Until the folder has reached the disk the older file is only swapped to the
// temporary's name (RENAME_EXCHANGE): when the folder cannot be synced the
// swap is undone, so a failure reported leaves the older file in place; a
// file that had no older one is removed again. On a file system without the
// swap the new file stays (the older one is gone), still reported a failure.
bool PutInPlaceSynced(const std::string& temp, const std::string& target) {
  struct stat written;
  if (stat(temp.c_str(), &written) != 0) return false;
  if (Checked(WriterStep::Rename, 0) != 0) return false;
  // Only a plain file is swapped: anything else at the name (a folder) makes
  // the rename fail as it should.
  struct stat older;
  const bool fresh = lstat(target.c_str(), &older) != 0;
  const bool swapped = !fresh && S_ISREG(older.st_mode) &&
                       renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(),
                                 RENAME_EXCHANGE) == 0;
  if (!swapped && std::rename(temp.c_str(), target.c_str()) != 0) return false;
  if (SyncFolderOf(target)) {
    if (swapped) unlink(temp.c_str());
    return true;
  }
  // Another save may have put its own file there meanwhile: that one stays.
  struct stat now;
  if (stat(target.c_str(), &now) == 0 && SameFile(now, written)) {
    if (swapped)
      renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
    else if (fresh)
      unlink(target.c_str());
  }
  return false;
}

// Closes the handle and removes the temporary: the old file stays.
void Discard(ReplacingFile& file) {
  if (file.file) std::fclose(file.file);
  file.file = nullptr;
  if (!file.temp.empty()) unlink(file.temp.c_str());
  file.temp.clear();
}

int WriteParts(const std::string& path, const void* const* parts, const size_t* sizes, int count,
               bool sync) {
  ReplacingFile file;
  file.sync = sync;
  if (!BeginReplacingFile(file, path)) return -1;
  for (int i = 0; i < count; ++i) WriteReplacingFile(file, parts[i], sizes[i]);
  return EndReplacingFile(file, true);
}

}  // namespace

ReplacingFile::~ReplacingFile() { Discard(*this); }

bool BeginReplacingFile(ReplacingFile& file, const std::string& path) {
  Discard(file);
  file.path.clear();
  file.failed = false;
  if (path.empty() || path.back() == '/') return false;
  file.path = ResolvedTarget(path);
  std::string folder, name;
  SplitPath(file.path, &folder, &name);
  const std::string stem = TemporaryStem(name);
  if (file.sync) RemoveStale(folder, StaleMatch{stem, false}, 0);
  const int fd = CreateTemporary(folder + stem, &file.temp);
  if (fd < 0) {
    file.temp.clear();
    return false;
  }
  if (!KeepMode(fd, file.path) || !(file.file = fdopen(fd, "wb"))) {
    close(fd);
    Discard(file);
    return false;
  }
  return true;
}

bool ReserveReplacingName(ReplacingFile& file, const std::string& path) {
  if (!BeginReplacingFile(file, path)) return false;
  const bool closed = std::fclose(file.file) == 0;
  file.file = nullptr;
  if (!closed) Discard(file);
  return closed;
}

bool WriteReplacingFile(ReplacingFile& file, const void* data, size_t size) {
  if (file.failed || !file.file) return false;
  if (size != 0 &&
      Checked(WriterStep::Write, std::fwrite(data, 1, size, file.file) == size ? 0 : -1) != 0)
    file.failed = true;
  return !file.failed;
}

int EndReplacingFile(ReplacingFile& file, bool keep) {
  if (file.temp.empty()) return -1;
  bool ok = keep && !file.failed;
  if (ok && file.file) {
    ok = Checked(WriterStep::Flush, std::fflush(file.file)) == 0 && std::ferror(file.file) == 0;
    if (ok && file.sync) ok = Checked(WriterStep::Sync, fsync(fileno(file.file))) == 0;
    const int closed = Checked(WriterStep::Close, std::fclose(file.file));
    file.file = nullptr;
    ok = closed == 0 && ok;
  } else if (ok && file.sync) {
    ok = SyncFileByName(file.temp);  // written by a library under the reserved name
  }
  if (ok && file.sync) {
    ok = PutInPlaceSynced(file.temp, file.path);
  } else if (ok) {
    ok = Checked(WriterStep::Rename, 0) == 0 && std::rename(file.temp.c_str(), file.path.c_str()) == 0;
  }
  if (ok) file.temp.clear();
  Discard(file);
  file.failed = !ok;
  return ok ? 0 : -1;
}

int WriteFileReplacing(const std::string& path, const void* const* parts, const size_t* sizes,
                       int count) {
  return WriteParts(path, parts, sizes, count, true);
}

int WriteFileReplacingUnsynced(const std::string& path, const void* const* parts,
                               const size_t* sizes, int count) {
  return WriteParts(path, parts, sizes, count, false);
}

int SyncFileSystemOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool ok = syncfs(fd) == 0;
  return close(fd) == 0 && ok ? 0 : -1;
}

int RemoveStaleTemporaries(const std::string& folder, std::string_view namePrefix,
                           int folderLevels) {
  return RemoveStale(folder, StaleMatch{namePrefix, true}, folderLevels);
}

void InjectWriterFaults(WriterStep step, int after, int count) {
  ArmFault(g_writerFaults[int(step)], after, count);
}
