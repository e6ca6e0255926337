// The registry stand-in: a plain UTF-8 text file of keys and values,
//
//   ; comment
//   [SOFTWARE\Quennark\Tervisol\DataBase]
//   DATABASEDIR=/srv/tervisol/data/
//
// Key and value names match case-insensitively (ASCII letters, as the
// registry does for the names this program uses), and '/' in a key name
// matches '\'. Spaces around names and values are ignored; a value that must
// keep leading or trailing spaces is written between double quotes, which are
// removed on reading. Sections with the same name count as one key.
//
// Every read parses the file anew: it is small, read a few times per run, and
// so an update written by another process is seen at once. Writes go to a
// temporary file in the same folder that is then renamed over the old one, so
// a reader (in this or another process) sees either the old or the new file,
// never a half-written one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

std::mutex g_registryMutex;
std::string g_registryPathOverride;  // empty: the program folder's file

std::string RegistryPathLocked() {
  if (!g_registryPathOverride.empty()) return g_registryPathOverride;
  return ProgramFolder() + "registry.ini";
}

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text) {
  text.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) errno = EIO;
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return ok;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

char FoldChar(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '/') return '\\';
  return c;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

// One line of the file as the parser sees it.
struct RegistryLine {
  enum Kind { kOther, kSection, kValue } kind = kOther;
  std::string_view name;   // section or value name, trimmed
  std::string_view value;  // value text, trimmed and unquoted
};

RegistryLine ParseLine(std::string_view line) {
  RegistryLine out;
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') return out;
  if (t.front() == '[') {
    if (t.size() >= 2 && t.back() == ']') {
      out.kind = RegistryLine::kSection;
      out.name = Trim(t.substr(1, t.size() - 2));
    }
    return out;
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return out;
  out.kind = RegistryLine::kValue;
  out.name = Trim(t.substr(0, eq));
  std::string_view v = Trim(t.substr(eq + 1));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  out.value = v;
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Finds the value; result kRegOk with `value` set, or the missing codes.
int LookUp(std::string_view text, std::string_view key, std::string_view name,
           std::string_view& value) {
  bool keyFound = false, inKey = false;
  for (std::string_view line : SplitLines(text)) {
    RegistryLine l = ParseLine(line);
    if (l.kind == RegistryLine::kSection) {
      inKey = NamesEqual(l.name, key);
      keyFound = keyFound || inKey;
    } else if (l.kind == RegistryLine::kValue && inKey && NamesEqual(l.name, name)) {
      value = l.value;
      return kRegOk;
    }
  }
  return keyFound ? kRegValueMissing : kRegKeyMissing;
}

bool HasAny(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

std::string QuoteIfNeeded(std::string_view v) {
  const bool needs = !v.empty() && (v.front() == ' ' || v.front() == '\t' ||
                                    v.back() == ' ' || v.back() == '\t' || v.front() == '"');
  if (!needs) return std::string(v);
  std::string out = "\"";
  out.append(v);
  out.push_back('"');
  return out;
}

}  // namespace

void SetRegistryFilePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  g_registryPathOverride = path;
}

std::string GetRegistryFilePath() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return RegistryPathLocked();
}

int RegistryReadString(std::u16string_view key, std::u16string_view valueName,
                       char16_t* out, size_t outUnits) {
  if (out != nullptr && outUnits > 0) out[0] = 0;
  const std::string key8 = ToUtf8(key), name8 = ToUtf8(valueName);
  std::string text;
  std::string_view value;
  int result;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!ReadWholeFile(RegistryPathLocked(), text)) return kRegKeyMissing;
    result = LookUp(text, key8, name8, value);
  }
  if (result != kRegOk) return result;
  const std::u16string value16 = ToUtf16(value);
  if (out == nullptr || !U16Copy(out, outUnits, value16)) return kRegValueTooLong;
  return kRegOk;
}

int RegistryWriteString(std::u16string_view key, std::u16string_view valueName,
                        std::u16string_view value) {
  std::string key8, name8, value8;
  if (!Utf16ToUtf8(key, key8) || !Utf16ToUtf8(valueName, name8) ||
      !Utf16ToUtf8(value, value8))
    return kRegWriteFailed;
  // Names and values that the line format could not give back unchanged.
  key8 = std::string(Trim(key8));
  name8 = std::string(Trim(name8));
  if (key8.empty() || name8.empty() || HasAny(key8, std::string_view("[]\r\n\0", 5)) ||
      HasAny(name8, std::string_view("=[;#\r\n\0", 7)) ||
      HasAny(value8, std::string_view("\r\n\0", 3)))
    return kRegWriteFailed;

  std::lock_guard<std::mutex> lock(g_registryMutex);
  const std::string path = RegistryPathLocked();
  std::string text;
  if (!ReadWholeFile(path, text)) {
    if (errno != ENOENT) return kRegWriteFailed;  // never overwrite what we could not read
    text.clear();
  }
  const std::vector<std::string_view> lines = SplitLines(text);
  const std::string newLine = name8 + "=" + QuoteIfNeeded(value8);

  // Where the new line goes: over the old value, else after the last
  // non-blank line of the first section of the key, else in a new section.
  long replaceAt = -1, insertAfter = -1;
  bool inKey = false, keySeen = false;
  for (size_t i = 0; i < lines.size() && replaceAt < 0; ++i) {
    RegistryLine l = ParseLine(lines[i]);
    if (l.kind == RegistryLine::kSection) {
      if (inKey) keySeen = true;  // only the first section gets new values
      inKey = NamesEqual(l.name, key8);
      if (inKey && !keySeen) insertAfter = static_cast<long>(i);
    } else if (inKey) {
      if (l.kind == RegistryLine::kValue && NamesEqual(l.name, name8))
        replaceAt = static_cast<long>(i);
      else if (!keySeen && !Trim(lines[i]).empty())
        insertAfter = static_cast<long>(i);
    }
  }

  std::string result;
  result.reserve(text.size() + newLine.size() + key8.size() + 8);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (static_cast<long>(i) == replaceAt) {
      result += newLine;
    } else {
      result.append(lines[i]);
    }
    result.push_back('\n');
    if (replaceAt < 0 && static_cast<long>(i) == insertAfter) result += newLine + "\n";
  }
  if (replaceAt < 0 && insertAfter < 0) {
    if (!result.empty() && result != "\n") result.push_back('\n');
    result += "[" + key8 + "]\n" + newLine + "\n";
  }
  const void* parts[1] = {result.data()};
  const size_t sizes[1] = {result.size()};
  return WriteFileReplacing(path, parts, sizes, 1) == 0 ? kRegOk : kRegWriteFailed;
}
