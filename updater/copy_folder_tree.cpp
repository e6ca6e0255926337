// Copying the payload tree into the installation. Each file goes through a
// temporary name in its target folder and is renamed over the target, so an
// interrupted or failed copy never leaves a half-written program file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "updater/updater.h"

namespace fs = std::filesystem;

namespace {

// Walks the source tree recursively and puts each regular file into the matching target folder by
// way of a temporary neighbour. CopyFolderTree makes the folder, sorts the entries by kind and
// adds up the failures of its subfolders. CopyOneFile moves the bytes and answers yes or no,
// leaving the report to its caller. The temporary lies in the target's own folder because a rename
// cannot cross file systems.
bool CopyOneFile(const fs::path& source, const fs::path& target) {
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".tvupdate~");
  std::error_code ec;
  fs::remove(temp, ec);  // left by an interrupted update
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(temp.c_str(), "wbx");  // exclusive: never through a planted link
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (std::fwrite(buffer, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  // fread gives 0 at the end of the file and on an error alike; without this test a truncated copy
  // would be renamed over the target.
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  // Buffered bytes may be written only now, so a full disk can first show here.
  if (std::fclose(out) != 0) ok = false;
  if (ok) {
    // Set before the rename, so a program file has its execute bits from the moment it appears
    // under its real name.
    fs::permissions(temp, fs::status(source, ec).permissions(), ec);
    ok = !ec;
  }
  if (ok) {
    fs::rename(temp, target, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace

int CopyFolderTree(const std::string& source, const std::string& destination) {
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return 0;
  if (!MakeFolders(destination)) {
    std::fprintf(stderr, "Ordner nicht angelegt / folder not created: %s\n", destination.c_str());
    return 1;
  }
  int failures = 0;
  fs::directory_iterator it(source, ec), end;
  if (ec) {
    std::fprintf(stderr, "Ordner nicht lesbar / folder not readable: %s\n", source.c_str());
    return 1;
  }
  for (; it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsPlainFileName(name)) continue;
    // Looks at the entry itself, not through a link, so a link to a folder is not descended into.
    const fs::file_status status = fs::symlink_status(it->path(), ec);
    const std::string from = JoinPath(source, name);
    const std::string to = JoinPath(destination, name);
    if (fs::is_symlink(status)) {
      std::fprintf(stderr, "Verknüpfung übersprungen / link skipped: %s\n", from.c_str());
    } else if (fs::is_directory(status)) {
      failures += CopyFolderTree(from, to);
    } else if (fs::is_regular_file(status)) {
      if (!CopyOneFile(from, to)) {
        std::fprintf(stderr, "Kopieren fehlgeschlagen / copy failed: %s -> %s\n", from.c_str(),
                     to.c_str());
        ++failures;
      }
    }
  }
  // A failed increment makes the iterator equal to the end, so the loop stops as if it were done;
  // ec tells the two apart.
  if (ec) {
    std::fprintf(stderr, "Ordner nicht lesbar / folder not readable: %s\n", source.c_str());
    ++failures;
  }
  return failures;
}
