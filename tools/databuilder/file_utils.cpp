// Small file and folder helpers of the builder.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "databuilder.h"

// Prints one line to stderr, printf style, and returns normally: it neither exits nor throws, so
// the caller still has to return its own error value.
void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("tervisol-databuilder: error: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

// An error while looking, such as a missing folder on the way, counts as false because ec is
// discarded.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// A folder that already exists is success, as create_directories sets no error for it.
int MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    Fail("cannot create folder %s: %s", path.c_str(), ec.message().c_str());
    return -1;
  }
  return 0;
}

// A path that does not exist also gives 0, so callers can clear a folder without testing for it
// first.
int RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return ec ? -1 : 0;
}

int CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    Fail("cannot copy %s to %s: %s", from.c_str(), to.c_str(), ec.message().c_str());
    return -1;
  }
  return 0;
}

// The data goes to a temporary file in the same folder, so the rename stays within one file system
// and readers find either the old content or the whole new one.
int WriteFileAtomically(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".tmp-" + std::to_string(getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    Fail("cannot write %s: %s", temp.c_str(), std::strerror(errno));
    return -1;
  }
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands left of && so that it runs even after a short write; it also flushes, so a full
  // disk may show only here.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    Fail("cannot write %s: %s", path.c_str(), std::strerror(errno));
    std::remove(temp.c_str());
    return -1;
  }
  return 0;
}
