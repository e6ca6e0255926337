// KMZ archives: the whole archive is unpacked into a folder of the private
// temporary folder and the last ".kml" entry is remembered for the reader.
// Entry names come from outside: a name that could leave the unpack folder is
// skipped, and the bytes written are bounded per entry and per archive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

char KmzKmlPath[kKmzPathBytes];

namespace {

constexpr size_t kEntryNameBytes = 512;
constexpr size_t kCopyPieceBytes = 8192;

bool EndsWithKml(const std::string& name) {
  if (name.size() < 4) return false;
  const char* tail = name.c_str() + name.size() - 4;
  return tail[0] == '.' && (tail[1] | 0x20) == 'k' && (tail[2] | 0x20) == 'm' &&
         (tail[3] | 0x20) == 'l';
}

// Makes `relative` (folders separated by '/') inside `base`, which exists.
// Whatever stands where a folder belongs and is no real folder (a file, a
// symbolic link planted there) is removed, never followed.
bool MakeRealFolders(const std::string& base, const std::string& relative) {
  std::string path = base;
  size_t i = 0;
  while (i < relative.size()) {
    size_t next = relative.find('/', i);
    if (next == std::string::npos) next = relative.size();
    if (next > i) {
      if (path.back() != '/') path += '/';
      path.append(relative, i, next - i);
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
      if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
      if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    i = next + 1;
  }
  return true;
}

// Copies the current entry into `target`; false on a read or write error or
// when the entry is larger than allowed. A failed copy removes the file. The
// file is made anew and exclusively: a link planted under its name goes
// instead of being followed to overwrite its target.
bool CopyEntry(unzFile zip, const std::string& target, uint64_t& totalBytes) {
  unlink(target.c_str());
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::FILE* out = fdopen(fd, "wb");
  if (out == nullptr) {
    close(fd);
    std::remove(target.c_str());
    return false;
  }
  char buffer[kCopyPieceBytes];
  uint64_t entryBytes = 0;
  bool ok = true;
  for (;;) {
    const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    entryBytes += uint64_t(n);
    totalBytes += uint64_t(n);
    if (entryBytes > kMaxKmzEntryBytes || totalBytes > kMaxKmzTotalBytes ||
        std::fwrite(buffer, 1, size_t(n), out) != size_t(n)) {
      ok = false;
      break;
    }
  }
  if (std::fclose(out) != 0) ok = false;
  if (!ok) std::remove(target.c_str());
  return ok;
}

}  // namespace

std::string KmzUnpackFolder() {
  const std::string temp = TempFolder();
  if (temp.empty()) return std::string();
  return temp + "qvGPSTempDir/";
}

bool IsSafeArchiveEntryName(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':') return false;
  // No segment may be "..": split at both separators.
  const char* segment = name;
  for (const char* p = name;; ++p) {
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - segment == 2 && segment[0] == '.' && segment[1] == '.') return false;
      if (*p == 0) break;
      segment = p + 1;
    }
  }
  return true;
}

int UnpackKmz() {
  KmzKmlPath[0] = 0;
  const std::string folder = KmzUnpackFolder();
  if (folder.empty()) return -1;
  const std::string archive = PathForOpen(ChosenFilePath);
  if (archive.empty()) return -1;
  unzFile zip = unzOpen64(archive.c_str());
  if (zip == nullptr) return -1;
  const std::string temp = TempFolder();
  if (!MakeRealFolders(temp, folder.substr(temp.size()))) {
    unzClose(zip);
    return -1;
  }

  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    unzClose(zip);
    return -1;
  }
  if (global.number_entry == 0) {
    unzClose(zip);
    return 0;
  }

  int result = 0;
  uint64_t totalBytes = 0;
  int status = unzGoToFirstFile(zip);
  while (status == UNZ_OK) {
    unz_file_info64 info;
    char name[kEntryNameBytes];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      result = -1;
      break;
    }
    // Names that were cut to the buffer, or that could leave the folder,
    // are not unpacked.
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    const std::string target = folder + relative;
    const bool usable = info.size_filename < kEntryNameBytes && IsSafeArchiveEntryName(name) &&
                        target.size() < kKmzPathBytes;
    if (usable) {
      if (info.crc == 0 && info.compressed_size == 0 && info.uncompressed_size == 0) {
        MakeRealFolders(folder, relative);
      } else {
        // Archives often hold no entries for their folders: the folders of
        // an entry are made inside the unpack folder as needed.
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos && !MakeRealFolders(folder, relative.substr(0, slash))) {
          result = -1;
          break;
        }
        if (unzOpenCurrentFile(zip) != UNZ_OK) {
          result = -1;
          break;
        }
        const bool copied = CopyEntry(zip, target, totalBytes);
        if (unzCloseCurrentFile(zip) != UNZ_OK || !copied) {
          result = -1;
          break;
        }
        if (EndsWithKml(relative)) std::memcpy(KmzKmlPath, target.c_str(), target.size() + 1);
      }
    }
    status = unzGoToNextFile(zip);
  }
  if (result == 0 && status != UNZ_END_OF_LIST_OF_FILE) result = -1;
  unzClose(zip);
  return result;
}
