// tervisol-regiontable: writes the region table data file of the place
// search from the GeoNames first-level divisions (admin1CodesASCII.txt:
// tab-separated code "<country>.<admin1>", name, ASCII name, GeoNames id).
//
//   tervisol-regiontable <admin1CodesASCII.txt> <output .cpp>
//
// The rows are keyed by the divisions' GeoNames ids, which are the region ids
// of the place list file (tools/placelist reads the same list). GeoNames has
// no German names: the German column holds the German name of the divisions
// of Germany, Austria and Switzerland (kGermanNames) and the division's own
// name (with its diacritics) elsewhere; the English column holds the ASCII
// spelling. Rows stand grouped by
// country in the order of the country codes; the two group rows and the end
// row close the table. Names are cut to 39 UTF-16 units (the columns hold 40
// with the terminator).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../tool_files.h"

namespace {

constexpr size_t kNameUnits = 39;

// German names of the German states, the Austrian states and the Swiss
// cantons, by GeoNames id.
struct GermanName {
  int32_t id;
  const char* name;
};
constexpr GermanName kGermanNames[] = {
    {2953481, "Baden-Württemberg"}, {2951839, "Bayern"}, {2950157, "Berlin"},
    {2945356, "Brandenburg"}, {2944387, "Bremen"}, {2911297, "Hamburg"}, {2905330, "Hessen"},
    {2872567, "Mecklenburg-Vorpommern"}, {2862926, "Niedersachsen"},
    {2861876, "Nordrhein-Westfalen"}, {2847618, "Rheinland-Pfalz"}, {2842635, "Saarland"},
    {2842566, "Sachsen"}, {2842565, "Sachsen-Anhalt"}, {2838632, "Schleswig-Holstein"},
    {2822542, "Thüringen"},
    {2781194, "Burgenland"}, {2774686, "Kärnten"}, {2770542, "Niederösterreich"},
    {2769848, "Oberösterreich"}, {2766823, "Salzburg"}, {2764581, "Steiermark"},
    {2763586, "Tirol"}, {2762300, "Vorarlberg"}, {2761367, "Wien"},
    {2661876, "Aargau"}, {2661741, "Appenzell Innerrhoden"}, {2661739, "Appenzell Ausserrhoden"},
    {2661603, "Basel-Landschaft"}, {2661602, "Basel-Stadt"}, {2661551, "Bern"},
    {2660717, "Freiburg"}, {2660645, "Genf"}, {2660593, "Glarus"}, {2660522, "Graubünden"},
    {2660207, "Jura"}, {2659810, "Luzern"}, {2659495, "Neuenburg"}, {2659471, "Nidwalden"},
    {2659315, "Obwalden"}, {2658821, "St. Gallen"}, {2658760, "Schaffhausen"},
    {2658664, "Schwyz"}, {2658563, "Solothurn"}, {2658372, "Thurgau"}, {2658370, "Tessin"},
    {2658226, "Uri"}, {2658205, "Wallis"}, {2658182, "Waadt"}, {2657907, "Zug"},
    {2657895, "Zürich"},
};

std::string_view GermanNameOf(int32_t id, std::string_view own) {
  for (const GermanName& g : kGermanNames)
    if (g.id == id) return g.name;
  return own;
}

struct Row {
  std::string country;
  int32_t id = 0;
  std::string name, ascii;
};

// The UTF-8 text cut after kNameUnits UTF-16 units, never inside a character.
// Invalid sequences become U+FFFD.
std::string CutName(std::string_view s) {
  std::string out;
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    const std::string_view piece = ok ? s.substr(i, n) : std::string_view("\xEF\xBF\xBD");
    const size_t need = n == 4 && ok ? 2 : 1;
    if (units + need > kNameUnits) break;
    out.append(piece);
    units += need;
    i += ok ? n : 1;
  }
  return out;
}

// A C++ string literal body: quotes and backslashes escaped, control
// characters dropped.
std::string Literal(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out.push_back(c);
  }
  return out;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <admin1CodesASCII.txt> <output .cpp>\n", argv[0]);
    return 2;
  }
  std::string text;
  if (!ReadWholeFile(argv[1], text)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }

  std::vector<Row> rows;
  std::set<int32_t> ids;
  size_t skipped = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::vector<std::string_view> cols = SplitTabs(line);
    Row r;
    const std::string_view idText = cols.size() >= 4 ? cols[3] : std::string_view();
    const auto parsed = std::from_chars(idText.data(), idText.data() + idText.size(), r.id);
    // Ids 0, 256 and 257 are the end and group rows of the table.
    if (cols.size() < 4 || cols[0].size() < 4 || !IsUpper(cols[0][0]) || !IsUpper(cols[0][1]) ||
        cols[0][2] != '.' || parsed.ec != std::errc() || parsed.ptr != idText.data() + idText.size() ||
        r.id <= 257 || cols[1].empty() || !ids.insert(r.id).second) {
      ++skipped;
      continue;
    }
    r.country = std::string(cols[0].substr(0, 2));
    r.name = CutName(GermanNameOf(r.id, cols[1]));
    r.ascii = CutName(cols[2].empty() ? cols[1] : cols[2]);
    rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.country < b.country; });

  std::string out =
      "// Region names of the place tree, keyed by the region ids of the place list\n"
      "// file (GeoNames ids of the first-level divisions). Generated by\n"
      "// tools/regiontable from GeoNames' admin1CodesASCII.txt (data CC BY 4.0\n"
      "// GeoNames); do not edit by hand. The German column holds the German name\n"
      "// of the German, Austrian and Swiss divisions and the division's own name\n"
      "// elsewhere, the English column the ASCII spelling. The rows stand grouped by country; the group rows 256 and 257\n"
      "// name the continent and country groups, and the end row (id 0, \"ZZZ\")\n"
      "// closes the table and is what an unknown id shows.\n"
      "#include \"places/places.h\"\n"
      "\n"
      "const RegionTableRow RegionTable[] = {\n";
  std::string country;
  for (const Row& r : rows) {
    if (r.country != country) {
      country = r.country;
      out += "    // " + country + "\n";
    }
    out += "    {" + std::to_string(r.id) + ", u\"" + Literal(r.name) + "\", u\"" + Literal(r.ascii) + "\"},\n";
  }
  out +=
      "    // Groups\n"
      "    {kContinentGroupCode, u\"Kontinent\", u\"Continent\"},\n"
      "    {kCountryGroupCode, u\"Land\", u\"Country\"},\n"
      "    {0, u\"ZZZ\", u\"ZZZ\"},\n"
      "};\n"
      "const int RegionTableRows = int(sizeof RegionTable / sizeof RegionTable[0]);\n";

  // Written to a temporary name and renamed, so a failed run leaves no
  // truncated table behind.
  const std::string target = argv[2];
  if (WriteFileReplacing(target, out) != 0) return 1;
  std::fprintf(stderr, "%zu regions written to %s (%zu lines skipped)\n", rows.size(), target.c_str(), skipped);
  return 0;
}
