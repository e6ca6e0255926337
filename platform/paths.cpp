// Path helpers. The path templates of the program are written with '\'
// (folder prefixes such as the data folder end in one); NativePath is the one
// place where they become '/'.
#include "platform/platform.h"

std::string NativePath(std::string_view windowsPathUtf8) {
  std::string out(windowsPathUtf8);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string NativePath(std::u16string_view windowsPath) {
  std::string out = ToUtf8(windowsPath);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  const bool root = folder.find_first_not_of('/') == std::string_view::npos;
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  std::string out;
  out.reserve(folder.size() + name.size() + 1);
  out.append(root ? std::string_view() : folder);
  out.push_back('/');
  out.append(name);
  return out;
}
