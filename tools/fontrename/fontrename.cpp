// tervisol-fontrename: copies a TrueType/OpenType font with new family and
// style names, so that the renderer (which names faces "family style")
// finds a face under the name the map definitions ask for, e.g. Debian's GNU
// Unifont ("Unifont Regular") as "unifont Medium".
//
//   tervisol-fontrename <in.ttf|in.otf> <out> <family> <style>
//
// Only the 'name' table changes: the family (1), style (2), unique id (3),
// full name (4) and PostScript name (6) records get the new names in every
// platform they exist for; typographic and WWS family/style records (16, 17,
// 21, 22), which would take precedence, are dropped, and so is a digital
// signature. Every other table is copied byte for byte; table checksums and head.checkSumAdjustment are
// recomputed. The output is written to a temporary file and renamed, so a
// failure never leaves a partial font behind.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, uint16_t(v >> 16));
  Put16(b, uint16_t(v));
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

uint32_t TableChecksum(const Bytes& b, size_t at, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i < length; i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < length ? b[at + i + k] : 0);
    sum += word;
  }
  return sum;
}

struct Table {
  uint32_t tag;
  Bytes data;
};

bool Fail(const char* what) {
  std::fprintf(stderr, "tervisol-fontrename: %s\n", what);
  return false;
}

bool ReadFile(const char* path, Bytes& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool ReadTables(const Bytes& font, uint32_t& version, std::vector<Table>& tables) {
  if (font.size() < 12) return Fail("not a font file (too short)");
  version = Get32(font, 0);
  if (version == 0x74746366) return Fail("font collections (.ttc) are not supported");
  if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565)
    return Fail("not a TrueType or OpenType font");
  const uint16_t count = Get16(font, 4);
  if (12 + size_t(count) * 16 > font.size()) return Fail("table directory runs past the file");
  for (uint16_t i = 0; i < count; ++i) {
    const size_t rec = 12 + size_t(i) * 16;
    const uint32_t offset = Get32(font, rec + 8), length = Get32(font, rec + 12);
    if (size_t(offset) + length > font.size()) return Fail("a table runs past the file");
    tables.push_back({Get32(font, rec), Bytes(font.begin() + offset, font.begin() + offset + length)});
  }
  return true;
}

// Encodes a name for one platform of the name table; false when that
// platform's records cannot carry it (they are then dropped).
bool EncodeName(uint16_t platform, uint16_t encoding, const std::string& text, Bytes& out) {
  out.clear();
  if (platform == 0 || platform == 3) {  // Unicode / Windows: UTF-16BE
    if (platform == 3 && encoding != 0 && encoding != 1 && encoding != 10) return false;
    for (unsigned char c : text) Put16(out, c);
    return true;
  }
  if (platform == 1 && encoding == 0) {  // Macintosh Roman: ASCII is a subset
    out.assign(text.begin(), text.end());
    return true;
  }
  return false;
}

bool RewriteNameTable(const Bytes& name, const std::string& family, const std::string& style,
                      Bytes& out) {
  if (name.size() < 6) return Fail("the name table is truncated");
  const uint16_t format = Get16(name, 0), count = Get16(name, 2), storage = Get16(name, 4);
  if (format > 1) return Fail("unknown name table format");
  if (6 + size_t(count) * 12 > name.size() || storage > name.size())
    return Fail("the name table is truncated");
  const std::string full = family + " " + style;
  std::string postscript = family + "-" + style;
  for (char& c : postscript)
    if (c == ' ') c = '-';

  struct Record {
    uint16_t platform, encoding, language, id;
    Bytes text;
  };
  std::vector<Record> records;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = 6 + size_t(i) * 12;
    Record r{Get16(name, at), Get16(name, at + 2), Get16(name, at + 4), Get16(name, at + 6), {}};
    const uint16_t length = Get16(name, at + 8), offset = Get16(name, at + 10);
    // Language-tag records only exist in format 1, which is written as 0.
    if (r.language >= 0x8000) continue;
    if (r.id == 16 || r.id == 17 || r.id == 21 || r.id == 22) continue;
    const std::string* replacement = nullptr;
    if (r.id == 1) replacement = &family;
    if (r.id == 2) replacement = &style;
    if (r.id == 3 || r.id == 4) replacement = &full;
    if (r.id == 6) replacement = &postscript;
    if (replacement) {
      if (!EncodeName(r.platform, r.encoding, *replacement, r.text)) continue;
    } else {
      const size_t from = size_t(storage) + offset;
      if (from + length > name.size()) return Fail("a name record runs past the name table");
      r.text.assign(name.begin() + from, name.begin() + from + length);
    }
    records.push_back(std::move(r));
  }

  out.clear();
  Put16(out, 0);
  Put16(out, uint16_t(records.size()));
  Put16(out, uint16_t(6 + records.size() * 12));
  Bytes strings;
  for (const Record& r : records) {
    if (strings.size() + r.text.size() > 0xFFFF) return Fail("the names do not fit the table");
    Put16(out, r.platform);
    Put16(out, r.encoding);
    Put16(out, r.language);
    Put16(out, r.id);
    Put16(out, uint16_t(r.text.size()));
    Put16(out, uint16_t(strings.size()));
    strings.insert(strings.end(), r.text.begin(), r.text.end());
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return true;
}

Bytes AssembleFont(uint32_t version, std::vector<Table>& tables) {
  const uint16_t count = uint16_t(tables.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  Bytes font;
  Put32(font, version);
  Put16(font, count);
  Put16(font, uint16_t(power * 16));
  Put16(font, log2);
  Put16(font, uint16_t(count * 16 - power * 16));
  const size_t directory = font.size();
  font.resize(directory + size_t(count) * 16);
  size_t headAt = 0;
  bool haveHead = false;
  for (size_t i = 0; i < tables.size(); ++i) {
    Table& t = tables[i];
    if (t.tag == 0x68656164 && t.data.size() >= 12) {  // 'head': zero checkSumAdjustment
      Set32(t.data, 8, 0);
      headAt = font.size();
      haveHead = true;
    }
    const size_t rec = directory + i * 16;
    Set32(font, rec, t.tag);
    Set32(font, rec + 4, TableChecksum(t.data, 0, t.data.size()));
    Set32(font, rec + 8, uint32_t(font.size()));
    Set32(font, rec + 12, uint32_t(t.data.size()));
    font.insert(font.end(), t.data.begin(), t.data.end());
    while (font.size() % 4) font.push_back(0);
  }
  if (haveHead) Set32(font, headAt + 8, 0xB1B0AFBAu - TableChecksum(font, 0, font.size()));
  return font;
}

bool WriteFileAtomically(const std::string& path, const Bytes& data) {
  const std::string temporary = path + ".part";
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return Fail("cannot create the output file");
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temporary.c_str());
    return Fail("cannot write the output file");
  }
  return true;
}

bool PlainName(const char* text) {
  if (!*text || std::strlen(text) > 60) return false;
  for (const char* p = text; *p; ++p)
    if (*p < 0x20 || *p > 0x7E) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tervisol-fontrename <in font> <out font> <family> <style>\n");
    return 2;
  }
  if (!PlainName(argv[3]) || !PlainName(argv[4])) {
    std::fprintf(stderr, "tervisol-fontrename: family and style must be printable ASCII\n");
    return 2;
  }
  Bytes font;
  if (!ReadFile(argv[1], font)) {
    std::fprintf(stderr, "tervisol-fontrename: cannot read %s\n", argv[1]);
    return 1;
  }
  uint32_t version = 0;
  std::vector<Table> tables;
  if (!ReadTables(font, version, tables)) return 1;
  bool renamed = false;
  // A digital signature would no longer match the changed file.
  for (size_t i = 0; i < tables.size(); ++i)
    if (tables[i].tag == 0x44534947) tables.erase(tables.begin() + long(i--));  // 'DSIG'
  for (Table& t : tables) {
    if (t.tag != 0x6E616D65) continue;  // 'name'
    Bytes rewritten;
    if (!RewriteNameTable(t.data, argv[3], argv[4], rewritten)) return 1;
    t.data.swap(rewritten);
    renamed = true;
  }
  if (!renamed) {
    std::fprintf(stderr, "tervisol-fontrename: %s has no name table\n", argv[1]);
    return 1;
  }
  return WriteFileAtomically(argv[2], AssembleFont(version, tables)) ? 0 : 1;
}
