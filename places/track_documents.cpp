// Loading XML track files (GPX, TCX, CRS, KML) into TinyXML documents.
// TinyXML parses nested elements recursively, so a document nested deeper
// than any track file needs is refused before it is parsed: a hostile file
// must not be able to exhaust the stack.
#include <sys/stat.h>
#include <tinyxml.h>

#include <cstdlib>
#include <new>
#include <cstring>
#include <vector>

#include "places/places.h"

namespace {

// Deepest element nesting of the text, by a small lexer that knows tags,
// quoted attribute values, comments, CDATA sections and declarations. Broken
// markup only has to give some finite answer: TinyXML rejects it later.
int MaxNestingDepth(const char* p, const char* end) {
  int depth = 0;
  int deepest = 0;
  while (p < end) {
    if (*p != '<') {
      ++p;
      continue;
    }
    if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
      const char* q = p + 4;
      while (q + 2 < end && std::memcmp(q, "-->", 3) != 0) ++q;
      p = q + 3;
      continue;
    }
    if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
      const char* q = p + 9;
      while (q + 2 < end && std::memcmp(q, "]]>", 3) != 0) ++q;
      p = q + 3;
      continue;
    }
    const bool closing = (p + 1 < end && p[1] == '/');
    const bool declaration = (p + 1 < end && (p[1] == '?' || p[1] == '!'));
    // Walk to the end of the tag, passing over quoted values.
    const char* q = p + 1;
    char quote = 0;
    while (q < end) {
      if (quote != 0) {
        if (*q == quote) quote = 0;
      } else if (*q == '"' || *q == '\'') {
        quote = *q;
      } else if (*q == '>') {
        break;
      }
      ++q;
    }
    const bool selfClosing = (q < end && q > p + 1 && q[-1] == '/');
    if (closing) {
      if (depth > 0) --depth;
    } else if (!declaration && !selfClosing) {
      if (++depth > deepest) deepest = depth;
    }
    p = q + 1;
  }
  return deepest;
}

}  // namespace

bool LoadTrackDocument(const char16_t* path, TiXmlDocument& document) {
  std::FILE* f = OpenTrackFile(path);
  if (f == nullptr) return false;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size > kMaxXmlTrackBytes) {
    std::fclose(f);
    return false;
  }
  std::vector<char> text;
  char buffer[65536];
  size_t n;
  try {
    text.reserve(size_t(st.st_size) + 1);
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      text.insert(text.end(), buffer, buffer + n);
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return false;
  }
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) return false;
  // TinyXML reads to the first zero byte; a file with one inside is damaged.
  if (std::memchr(text.data(), 0, text.size()) != nullptr) return false;
  if (MaxNestingDepth(text.data(), text.data() + text.size()) > kMaxXmlDepth) return false;
  text.push_back('\0');
  document.Clear();
  try {
    document.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
  } catch (const std::bad_alloc&) {
    document.Clear();
    return false;
  }
  if (document.Error()) {
    document.Clear();
    return false;
  }
  return true;
}
