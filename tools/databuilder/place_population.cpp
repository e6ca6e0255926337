// Fills the population of place nodes that the extract gives none from a
// place list (GeoNames, tab-separated with a header naming the columns name,
// population, lon and lat): a place takes the population of the listed place
// of the same name nearest to it within about 10 km. Town and city labels
// are ordered and filtered by population, and many extracts lack the tag.
// Names match without regard to case: the two sources capitalise
// differently ("La Massana" in OpenStreetMap, "la Massana" in GeoNames).
#include <locale.h>
#include <wctype.h>

#include <cctype>
#include <cmath>
#include <cwctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "databuilder.h"

namespace {
struct ListedPlace {
  std::string name;  // case-folded
  std::string population;
  double lon, lat;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// Lower-case form of a UTF-8 name, by the C.UTF-8 case table (the user's
// locale does not enter); bytes that are not valid UTF-8 are kept as they are.
std::string FoldCase(const std::string& name) {
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const unsigned char b = static_cast<unsigned char>(name[i]);
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < length; k++) {
      const unsigned char n = i + k < name.size() ? static_cast<unsigned char>(name[i + k]) : 0;
      if ((n & 0xC0) != 0x80) length = 0;
      else c = (c << 6) | (n & 0x3F);
    }
    if (length == 0) {
      out += name[i++];
      continue;
    }
    if (utf8) c = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), utf8));
    else if (c < 0x80) c = static_cast<uint32_t>(std::tolower(static_cast<int>(c)));
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
    i += size_t(length);
  }
  return out;
}

int ColumnOf(const std::vector<std::string>& header, const char* name) {
  for (size_t i = 0; i < header.size(); i++)
    if (header[i] == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

int FillPopulationFromPlaceList(sqlite3* staging, const std::string& path, const StagingSummary& area,
                                int* filled) {
  *filled = 0;
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) {
    Fail("cannot read the place list %s", path.c_str());
    return -1;
  }
  std::vector<std::string> header = SplitTabs(line);
  int nameCol = ColumnOf(header, "name"), popCol = ColumnOf(header, "population");
  int lonCol = ColumnOf(header, "lon"), latCol = ColumnOf(header, "lat");
  if (nameCol < 0 || popCol < 0 || lonCol < 0 || latCol < 0) {
    Fail("the place list %s lacks one of the columns name, population, lon, lat", path.c_str());
    return -1;
  }
  // Only places near the extract are of use.
  std::vector<ListedPlace> listed;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitTabs(line);
    if (static_cast<int>(f.size()) <= std::max(std::max(nameCol, popCol), std::max(lonCol, latCol))) continue;
    char* end = nullptr;
    double lon = std::strtod(f[lonCol].c_str(), &end), lat = std::strtod(f[latCol].c_str(), nullptr);
    if (end == f[lonCol].c_str() || f[popCol].empty() || f[popCol] == "0") continue;
    if (lon < area.west - 0.2 || lon > area.east + 0.2 || lat < area.south - 0.2 || lat > area.north + 0.2) continue;
    listed.push_back({FoldCase(f[nameCol]), f[popCol], lon, lat});
  }
  if (RegisterWkbFunctions(staging) != 0) return -1;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* update = nullptr;
  if (sqlite3_prepare_v2(staging,
                         "SELECT fid, name, tv_minx(way), tv_miny(way) FROM staged_points WHERE population IS NULL "
                         "AND name IS NOT NULL AND place IN ('city','town','village','hamlet','suburb')",
                         -1, &select, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(staging, "UPDATE staged_points SET population=? WHERE fid=?", -1, &update, nullptr) !=
          SQLITE_OK) {
    Fail("SQLite: %s", sqlite3_errmsg(staging));
    sqlite3_finalize(select);
    return -1;
  }
  std::vector<std::pair<int64_t, std::string>> updates;
  while (sqlite3_step(select) == SQLITE_ROW) {
    std::string name = FoldCase(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
    double lon = sqlite3_column_double(select, 2), lat = sqlite3_column_double(select, 3);
    double c = std::cos(lat * M_PI / 180), best = 0.1 * 0.1;  // about 10 km
    const ListedPlace* match = nullptr;
    for (const ListedPlace& p : listed) {
      if (p.name != name) continue;
      double dx = (p.lon - lon) * c, dy = p.lat - lat, d = dx * dx + dy * dy;
      if (d < best) best = d, match = &p;
    }
    if (match) updates.push_back({sqlite3_column_int64(select, 0), match->population});
  }
  sqlite3_finalize(select);
  for (const auto& [fid, population] : updates) {
    sqlite3_reset(update);
    sqlite3_bind_text(update, 1, population.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(update, 2, fid);
    if (sqlite3_step(update) != SQLITE_DONE) {
      Fail("SQLite: %s", sqlite3_errmsg(staging));
      sqlite3_finalize(update);
      return -1;
    }
  }
  sqlite3_finalize(update);
  *filled = static_cast<int>(updates.size());
  return 0;
}
