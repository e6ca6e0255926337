// tervisol-placelist: writes the program's place list file from a GeoNames
// place table (tab-separated, with a header line naming the columns geonameid,
// name, country, feature_code, admin1_code, population, lon and lat; other
// columns are ignored).
//
//   tervisol-placelist <places.tsv> <output file> [--min-population N]
//                      [--regions admin1CodesASCII.txt]
//
// The output is a sequence of little-endian records: longitude and latitude
// (float32), population and region id (int32), kind and country code
// (uint16, first letter in the high byte), then the name and the alternative
// names as NUL-terminated UTF-16LE. Records are grouped by country and region,
// the places of a region by falling population.
//
// Region ids: the GeoNames ids of the first-level divisions, looked up by the
// place's country and admin1 code in the GeoNames division list (the file
// named by --regions, else admin1CodesASCII.txt beside the place table); the
// program's region table is generated from the same list (tools/regiontable).
// A division the list lacks gets a stable id of its own (1,000,000,000 +
// country letters x 1,000,000 + a hash of the division code), far above every
// GeoNames id, which the program shows as an unknown region. Kinds: 1004 capitals (PPLC), 1002
// seats of first-level divisions (PPLA), 1000 every other place.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../tool_files.h"

namespace {

struct Place {
  float longitude = 0, latitude = 0;
  int32_t population = 0, regionId = 0;
  uint16_t kind = 1000, countryCode = 0;
  std::u16string name;
  size_t order = 0;
};

// "<country>.<admin1>" to the division's GeoNames id.
std::map<std::string, int32_t> Divisions;

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    if (i + n > s.size()) { out.push_back(0xFFFD); break; }
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { out.push_back(0xFFFD); ++i; continue; }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else if (cp != 0) {
      out.push_back(char16_t(cp));
    }
    i += n;
  }
  return out;
}

template <typename T>
bool Parse(std::string_view text, T& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

int32_t RegionIdOf(std::string_view country, std::string_view admin1) {
  const std::string key = std::string(country) + "." + std::string(admin1);
  const auto known = Divisions.find(key);
  if (known != Divisions.end()) return known->second;
  uint32_t hash = 2166136261u;  // FNV-1a of the division code
  for (char c : admin1) hash = (hash ^ uint8_t(c)) * 16777619u;
  const int32_t letters = (country[0] - 'A') * 26 + (country[1] - 'A');
  return 1000000000 + letters * 1000000 + int32_t(hash % 1000000u);
}

// The GeoNames division list: code, name, ASCII name, id, tab-separated.
size_t ReadDivisions(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> cols = SplitTabs(line);
    int32_t id = 0;
    if (cols.size() >= 4 && Parse(cols[3], id) && id > 257) Divisions.emplace(std::string(cols[0]), id);
  }
  return Divisions.size();
}

void Put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <places.tsv> <output file> [--min-population N]\n", argv[0]);
    return 2;
  }
  long long minPopulation = 0;
  std::string regionsPath;
  bool regionsNamed = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--min-population") == 0 && Parse(std::string_view(argv[i + 1]), minPopulation))
      continue;
    if (std::strcmp(argv[i], "--regions") == 0) {
      regionsPath = argv[i + 1];
      regionsNamed = true;
      continue;
    }
    std::fprintf(stderr, "unknown option %s\n", argv[i]);
    return 2;
  }

  if (!regionsNamed) {
    const std::string table = argv[1];
    const size_t slash = table.find_last_of('/');
    regionsPath = (slash == std::string::npos ? std::string() : table.substr(0, slash + 1)) + "admin1CodesASCII.txt";
  }
  std::string regionsText;
  if (ReadWholeFile(regionsPath, regionsText)) {
    ReadDivisions(regionsText);
  } else if (regionsNamed) {
    std::fprintf(stderr, "cannot open %s\n", regionsPath.c_str());
    return 1;
  } else {
    std::fprintf(stderr, "no division list %s: every place gets an unknown region\n", regionsPath.c_str());
  }

  std::string text;
  if (!ReadWholeFile(argv[1], text)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }

  std::vector<Place> places;
  int colName = -1, colCountry = -1, colFeature = -1, colAdmin1 = -1, colPopulation = -1,
      colLon = -1, colLat = -1;
  size_t skipped = 0;
  bool header = true;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::vector<std::string_view> cols = SplitTabs(line);
    if (header) {
      header = false;
      for (int i = 0; i < int(cols.size()); ++i) {
        if (cols[i] == "name") colName = i;
        else if (cols[i] == "country") colCountry = i;
        else if (cols[i] == "feature_code") colFeature = i;
        else if (cols[i] == "admin1_code") colAdmin1 = i;
        else if (cols[i] == "population") colPopulation = i;
        else if (cols[i] == "lon") colLon = i;
        else if (cols[i] == "lat") colLat = i;
      }
      if (colName < 0 || colCountry < 0 || colPopulation < 0 || colLon < 0 || colLat < 0) {
        std::fprintf(stderr, "%s: the header lacks name, country, population, lon or lat\n", argv[1]);
        return 1;
      }
      continue;
    }
    const int needed = std::max({colName, colCountry, colFeature, colAdmin1, colPopulation, colLon, colLat});
    Place p;
    long long population = 0;
    double lon = 0, lat = 0;
    if (int(cols.size()) <= needed || cols[colCountry].size() != 2 ||
        !IsUpperLetter(cols[colCountry][0]) || !IsUpperLetter(cols[colCountry][1]) ||
        cols[colName].empty() || !Parse(cols[colLon], lon) || !Parse(cols[colLat], lat) ||
        lon < -180 || lon > 180 || lat < -90 || lat > 90) {
      ++skipped;
      continue;
    }
    if (!cols[colPopulation].empty() && !Parse(cols[colPopulation], population)) population = 0;
    if (population < minPopulation) continue;
    const std::string_view country = cols[colCountry];
    p.countryCode = uint16_t((uint8_t(country[0]) << 8) | uint8_t(country[1]));
    p.regionId = RegionIdOf(country, colAdmin1 >= 0 ? cols[colAdmin1] : std::string_view());
    p.population = int32_t(std::min<long long>(std::max<long long>(population, 0), INT32_MAX));
    p.longitude = float(lon);
    p.latitude = float(lat);
    const std::string_view feature = colFeature >= 0 ? cols[colFeature] : std::string_view();
    p.kind = feature == "PPLC" ? 1004 : feature == "PPLA" ? 1002 : 1000;
    p.name = Utf8ToUtf16(cols[colName]);
    if (p.name.empty()) {
      ++skipped;
      continue;
    }
    p.order = places.size();
    places.push_back(std::move(p));
  }

  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    if (a.countryCode != b.countryCode) return a.countryCode < b.countryCode;
    if (a.regionId != b.regionId) return a.regionId < b.regionId;
    return a.population > b.population;
  });

  std::string out;
  for (const Place& p : places) {
    Put(out, &p.longitude, 4);
    Put(out, &p.latitude, 4);
    Put(out, &p.population, 4);
    Put(out, &p.regionId, 4);
    Put(out, &p.kind, 2);
    Put(out, &p.countryCode, 2);
    Put(out, p.name.data(), p.name.size() * 2);
    const char16_t zero = 0;
    Put(out, &zero, 2);
    Put(out, &zero, 2);  // no alternative names in the source table
  }

  // Written to a temporary name and renamed, so a failed run leaves no
  // truncated list behind.
  const std::string target = argv[2];
  if (WriteFileReplacing(target, out) != 0) return 1;
  std::fprintf(stderr, "%zu places written to %s (%zu lines skipped)\n", places.size(),
               target.c_str(), skipped);
  return 0;
}
