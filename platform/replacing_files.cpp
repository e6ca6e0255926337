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
// file, and the later one wins, never a mixture.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

std::atomic<unsigned> g_temporaryCounter{0};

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

// Creates a new temporary file beside `target` (never an existing name, so a
// link planted there is never followed). -1 when none can be made.
int CreateTemporary(const std::string& target, std::string* temp) {
  const std::string pid = std::to_string(getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = target + ".tmp~" + pid + "." +
            std::to_string(g_temporaryCounter.fetch_add(1, std::memory_order_relaxed));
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

// The rename itself reaches the disk with its folder. A folder that cannot be
// synced (some file systems refuse) does not undo a save that is complete.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool SyncFileByName(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  return close(fd) == 0 && ok;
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

bool BeginReplacingFile(ReplacingFile& file, const std::string& path) {
  file = ReplacingFile{nullptr, {}, {}, false, file.sync};
  if (path.empty() || path.back() == '/') return false;
  file.path = ResolvedTarget(path);
  const int fd = CreateTemporary(file.path, &file.temp);
  if (fd < 0) return false;
  if (!KeepMode(fd, file.path) || !(file.file = fdopen(fd, "wb"))) {
    close(fd);
    unlink(file.temp.c_str());
    file.temp.clear();
    return false;
  }
  return true;
}

bool ReserveReplacingName(ReplacingFile& file, const std::string& path) {
  if (!BeginReplacingFile(file, path)) return false;
  const bool closed = std::fclose(file.file) == 0;
  file.file = nullptr;
  if (!closed) {
    unlink(file.temp.c_str());
    file.temp.clear();
  }
  return closed;
}

bool WriteReplacingFile(ReplacingFile& file, const void* data, size_t size) {
  if (file.failed || !file.file) return false;
  if (size != 0 && std::fwrite(data, 1, size, file.file) != size) file.failed = true;
  return !file.failed;
}

int EndReplacingFile(ReplacingFile& file, bool keep) {
  if (file.temp.empty()) return -1;
  bool ok = keep && !file.failed;
  if (file.file) {
    ok = std::fflush(file.file) == 0 && std::ferror(file.file) == 0 && ok;
    if (ok && file.sync) ok = fsync(fileno(file.file)) == 0;
    ok = std::fclose(file.file) == 0 && ok;
    file.file = nullptr;
  } else if (ok && file.sync) {
    ok = SyncFileByName(file.temp);  // written by a library under the reserved name
  }
  if (ok) ok = std::rename(file.temp.c_str(), file.path.c_str()) == 0;
  if (!ok) unlink(file.temp.c_str());
  else if (file.sync) SyncFolderOf(file.path);
  file.temp.clear();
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
