// Depth-first walk over a folder tree that reports every entry matching a
// pattern: the matching entries of a folder first, then each subfolder.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "toolkit/toolkit.h"

namespace {

// Walks a folder tree and calls back for matching entries, and supplies the wildcard test that the
// walk and the file chooser share. All depths of the walk use the caller's one path buffer: each
// level writes behind its own prefix and cuts the buffer back before it returns. The buffer must
// therefore hold kMaxPath units, and a callback that wants to keep the path has to copy it.
constexpr int kMaxPath = 260;

// Covers ASCII and the Latin-1 capitals from 0xC0 to 0xDE; 0xD7 lies in that range but is the
// multiplication sign and has no small form.
char16_t Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  return c;
}

// The pattern must cover the whole name. At a star the rest of the pattern is tried from each
// later position: for "*.ttf" and "a.b.ttf", ".ttf" fails at the first dot and succeeds at the
// second.
bool Match(const char16_t* p, const char16_t* n) {
  while (*p) {
    if (*p == u'*') {
      while (*p == u'*') p++;
      if (!*p) return true;
      for (const char16_t* s = n; *s; s++)
        if (Match(p, s)) return true;
      return Match(p, n + std::char_traits<char16_t>::length(n));
    }
    if (!*n) return false;
    if (*p != u'?' && Lower(*p) != Lower(*n)) return false;
    p++;
    n++;
  }
  return *n == 0;
}

// The directory entry's own type usually settles it without a stat call. Links and unknown types
// need one, and a link to a folder then counts as a folder.
bool IsFolder(const std::string& path, const dirent* e) {
  if (e->d_type == DT_DIR) return true;
  if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) return false;
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

size_t Length(const char16_t* s) { return std::char_traits<char16_t>::length(s); }

// The path must end in a separator, because names are appended to it directly.
void Walk(char16_t* path, const char16_t* pattern, FileFoundCallback cb) {
  size_t n = Length(path);
  std::string folder = NativePath(std::u16string_view(path, n));
  // Step 1: the pattern goes after the folder, as the search names it.
  size_t plen = Length(pattern);
  if (n + plen < kMaxPath) std::memcpy(path + n, pattern, (plen + 1) * sizeof(char16_t));
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      std::u16string name = ToUtf16(e->d_name);
      if (!MatchFilePattern(pattern, name.c_str())) continue;
      // Leaves room for the terminator: prefix and name together may reach 259 units. Longer
      // entries are passed over.
      if (n + name.size() >= kMaxPath) continue;
      FileFindData fd{};
      fd.attributes = IsFolder(folder + e->d_name, e) ? FileAttributeDirectory : 0;
      std::memcpy(fd.fileName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
      std::memcpy(path + n, name.c_str(), (name.size() + 1) * sizeof(char16_t));
      if (cb) cb(path, &fd);
    }
    closedir(d);
  }
  if (n + 1 < kMaxPath) {
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        // The pattern is not asked here, so a search for "*.ttf" also enters folders whose names
        // do not match.
        if (!IsFolder(folder + e->d_name, e)) continue;
        std::u16string name = ToUtf16(e->d_name);
        if (n + name.size() + 1 >= kMaxPath) continue;
        std::memcpy(path + n, name.c_str(), name.size() * sizeof(char16_t));
        path[n + name.size()] = u'/';
        path[n + name.size() + 1] = 0;
        Walk(path, pattern, cb);
      }
      closedir(d);
    }
  }
  path[n] = 0;
}

}  // namespace

int MatchFilePattern(const char16_t* pattern, const char16_t* name) {
  if (!pattern || !name) return 0;
  // "*.*" names every entry, with or without a dot, as the system search does.
  if (std::u16string_view(pattern) == u"*.*") return 1;
  return Match(pattern, name) ? 1 : 0;
}

// The third argument is ignored, and the result is 1 even when nothing was found.
int FindFilesRecursive(char16_t* path, const char16_t* pattern, int, FileFoundCallback callback) {
  if (!path || !pattern) return 1;
  Walk(path, pattern, callback);
  return 1;
}
