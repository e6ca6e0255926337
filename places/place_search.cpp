// The search behind the place search window: filters the place tree by
// country, region, kind and population, tests the names against the search
// text and collects the matches; builds the texts of the country and region
// choices and sorts names by a folded key. The window's gadgets belong to the
// window; this file draws nothing (progress goes through a hook).
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

// RunPlaceSearch turns the settings below and the search text into a result list. It walks the
// tree twice, first to count the candidates and then to test them, and MatchPlace sends each hit
// to a buffer that AllocatePlaceResults must have sized after the place list was loaded. The
// choice builders walk the same tree in the same order, so a position in an unsorted choice text
// is also the position the search filters by. Results point at place nodes and their names, so
// they must not be used after the place list is freed.
int MatchCase = 0;
int WholeNameOnly = 0;
int SearchAlternativeNames = 1;
int MarkedPlacesOnly = 0;
int PopulationChoice = 0;
int32_t PopulationMinimum = 0;
// Both selections are 1-based positions in tree order, with 0 for no restriction; they are neither
// codes nor region ids.
int SelectedCountry = 0;
int SelectedRegion = 0;
char16_t SearchText[kSearchTextUnits];
PlaceSearchResult* PlaceResults = nullptr;
int32_t PlaceResultCount = 0;
void (*PlaceSearchProgress)(int filledWidth, int percent) = nullptr;

// Each letter maps to exactly one unit, so folding never changes a length: ß becomes a single s
// here, while FoldUmlauts writes two.
const AccentFoldPair AccentFoldTable[58] = {
    {u'-', u' '},
    {u'ą', u'a'}, {u'á', u'a'}, {u'â', u'a'}, {u'ă', u'a'}, {u'ä', u'a'}, {u'à', u'a'},
    {u'ã', u'a'}, {u'å', u'a'}, {u'æ', u'a'},
    {u'ł', u'l'}, {u'ľ', u'l'}, {u'ĺ', u'l'},
    {u'ś', u's'}, {u'š', u's'}, {u'ş', u's'}, {u'ß', u's'},
    {u'ť', u't'}, {u'ţ', u't'},
    {u'ź', u'z'}, {u'ž', u'z'}, {u'ż', u'z'},
    {u'×', u'x'},
    {u'ŕ', u'r'}, {u'ř', u'r'},
    {u'ć', u'c'}, {u'ç', u'c'}, {u'č', u'c'},
    {u'é', u'e'}, {u'ę', u'e'}, {u'ë', u'e'}, {u'ě', u'e'}, {u'è', u'e'}, {u'ê', u'e'},
    {u'í', u'i'}, {u'î', u'i'}, {u'ī', u'i'}, {u'ì', u'i'}, {u'ï', u'i'},
    {u'ď', u'd'}, {u'đ', u'd'},
    {u'ń', u'n'}, {u'ň', u'n'}, {u'ñ', u'n'},
    {u'ó', u'o'}, {u'ô', u'o'}, {u'ő', u'o'}, {u'ö', u'o'}, {u'ò', u'o'}, {u'õ', u'o'},
    {u'ů', u'u'}, {u'ú', u'u'}, {u'ű', u'u'}, {u'ü', u'u'}, {u'û', u'u'}, {u'ù', u'u'},
    {u'ý', u'y'}, {u'ÿ', u'y'},
};

namespace {

constexpr int kMatchUnits = 512;        // names are tested in fixed buffers
constexpr int kAlternativeLimit = 200;  // an alternative this long ends the test
constexpr int kSortEntryUnits = 256;

// Prepared forms of SearchText, refreshed by RunPlaceSearch only when the text is not empty.
// NameMatches reads them, so a changed SearchText needs a new run before MatchPlace gives matching
// answers.
char16_t g_lowerText[kSearchTextUnits];
char16_t g_lowerFoldText[kSearchTextUnits];
char16_t g_caseFoldText[kSearchTextUnits];
int32_t g_resultCapacity = 0;

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Copies at most `length` units of `src` into `dst` (capacity kMatchUnits),
// lower-cased and/or accent-folded.
void Transform(char16_t* dst, const char16_t* src, size_t length, bool lower, bool fold) {
  size_t i = 0;
  // The length bound matters for alternative names, which end at a comma instead of a NUL. At most
  // 511 units are copied, leaving room for the terminator.
  for (; i < length && i + 1 < size_t(kMatchUnits) && src[i] != 0; ++i) {
    char16_t c = src[i];
    if (lower) c = LowerAscii(c);
    if (fold) c = AccentFold(c);
    dst[i] = c;
  }
  dst[i] = 0;
}

bool Contains(const char16_t* haystack, const char16_t* needle) {
  const size_t n = U16Length(needle);
  const size_t h = U16Length(haystack);
  if (n == 0) return true;
  // Written as i + n <= h because h - n would wrap around in unsigned arithmetic when the needle
  // is longer than the haystack.
  for (size_t i = 0; i + n <= h; ++i)
    if (std::memcmp(haystack + i, needle, n * sizeof(char16_t)) == 0) return true;
  return false;
}

// The name test of one name (or one alternative name) of `length` units.
bool NameMatches(const char16_t* name, size_t length) {
  char16_t buffer[kMatchUnits];
  // A whole-name test keeps accents, so "koln" does not find "Köln". The substring test further
  // down folds both sides, so there it does, and "baden baden" finds "Baden-Baden".
  if (WholeNameOnly) {
    Transform(buffer, name, length, !MatchCase, false);
    const char16_t* text = MatchCase ? SearchText : g_lowerText;
    // Transform cuts long names to the buffer; the length check keeps such a cut name from passing
    // as equal to the text.
    return length < size_t(kMatchUnits) &&
           std::u16string_view(buffer) == std::u16string_view(text);
  }
  Transform(buffer, name, length, !MatchCase, true);
  return Contains(buffer, MatchCase ? g_caseFoldText : g_lowerFoldText);
}

void AppendResult(PlaceNode* place, int16_t alternative) {
  // Without a buffer, or with a full one, the match is dropped silently.
  if (PlaceResults == nullptr || PlaceResultCount >= g_resultCapacity) return;
  PlaceResults[PlaceResultCount++] = {place->name, place, alternative};
}

template <typename Visit>
void WalkCandidates(Visit visit) {
  int countryPosition = 0;
  int regionPosition = 0;
  for (CountryNode* c = PlaceTree; c != nullptr; c = c->next) {
    ++countryPosition;
    if (SelectedCountry != 0 && countryPosition != SelectedCountry) continue;
    for (RegionNode* r = c->regions; r != nullptr; r = r->next) {
      // Regions of skipped countries are not counted, so with a country selected this is the
      // position within that country, as BuildRegionChoices lists it. With no country selected it
      // runs on across all countries.
      ++regionPosition;
      if (SelectedRegion != 0 && regionPosition != SelectedRegion) continue;
      for (PlaceNode* p = r->places; p != nullptr; p = p->next) {
        if (MarkedPlacesOnly && p->kind != 1002 && p->kind != 1004) continue;
        visit(p);
      }
    }
  }
}

void Join(std::u16string& text, const char16_t* entry) {
  if (!text.empty() && text.back() != u'|') text.push_back(u'|');
  text += entry;
}

// The sort key of a choice entry: umlauts folded, lower-cased, accents folded.
std::u16string SortKey(const std::u16string& entry) {
  // Twice the length covers a name made only of ß, each of which becomes "ss", plus the
  // terminator. FoldUmlauts also handles the capital umlauts that the accent table lacks:
  // "Österreich" gives "osterreich".
  std::u16string umlauts(entry.size() * 2 + 1, u'\0');
  FoldUmlauts(umlauts.data(), entry.c_str());
  umlauts.resize(U16Length(umlauts.c_str()));
  for (char16_t& c : umlauts) c = AccentFold(LowerAscii(c));
  return umlauts;
}

}  // namespace

char16_t AccentFold(char16_t c) {
  // Every name of a search passes through here character by character: the
  // table's letters (all below U+0180) are looked up directly.
  static const std::array<char16_t, 0x180> direct = [] {
    std::array<char16_t, 0x180> t{};
    // Start with every character mapping to itself, then overwrite the accented ones. The static
    // is built once, on the first call.
    for (size_t i = 0; i < t.size(); ++i) t[i] = char16_t(i);
    for (const AccentFoldPair& pair : AccentFoldTable)
      if (pair.from < t.size()) t[pair.from] = pair.to;
    return t;
  }();
  if (c < direct.size()) return direct[c];
  for (const AccentFoldPair& pair : AccentFoldTable)
    if (pair.from == c) return pair.to;
  return c;
}

void SetPopulationChoice(int choice) {
  if (choice < 0 || choice > 5) choice = 0;
  PopulationChoice = choice;
  PopulationMinimum = kPopulationMinimums[choice];
}

int AllocatePlaceResults() {
  FreePlaceResults();
  // At least one element is requested, so a null pointer means failure even for an empty list.
  // PlaceCount entries are enough because a search adds at most one result per place.
  const size_t n = PlaceCount > 0 ? size_t(PlaceCount) : 1;
  PlaceResults = static_cast<PlaceSearchResult*>(std::calloc(n, sizeof(PlaceSearchResult)));
  if (PlaceResults == nullptr) return -1;
  g_resultCapacity = PlaceCount;
  return 0;
}

void FreePlaceResults() {
  std::free(PlaceResults);
  PlaceResults = nullptr;
  PlaceResultCount = 0;
  g_resultCapacity = 0;
}

// Adds at most one result: the main name is tried first and recorded as 0, then the
// comma-separated alternatives with their 1-based position. For "Cologne,Colonia,Keulen", a
// substring search for "colon" skips the first and records 2.
void MatchPlace(PlaceNode* place) {
  if (NameMatches(place->name, U16Length(place->name))) {
    AppendResult(place, 0);
    return;
  }
  const char16_t* alt = place->alternativeNames;
  if (!SearchAlternativeNames || alt == nullptr || alt[0] == 0) return;
  int16_t index = 0;
  for (const char16_t* start = alt;;) {
    const char16_t* end = start;
    while (*end != 0 && *end != u',') ++end;
    const size_t length = size_t(end - start);
    if (length >= size_t(kAlternativeLimit)) return;
    // The position stops at INT16_MAX instead of overflowing the 16-bit field of the result.
    if (index < INT16_MAX) ++index;
    if (NameMatches(start, length)) {
      AppendResult(place, index);
      return;
    }
    if (*end == 0) return;
    start = end + 1;
  }
}

void RunPlaceSearch() {
  PlaceResultCount = 0;
  const bool withText = SearchText[0] != 0;
  if (withText) {
    // Force a terminator before anything measures the text; the copies made in the loop inherit
    // it.
    SearchText[kSearchTextUnits - 1] = 0;
    for (int i = 0; i < kSearchTextUnits; ++i) {
      g_lowerText[i] = LowerAscii(SearchText[i]);
      g_lowerFoldText[i] = AccentFold(g_lowerText[i]);
      g_caseFoldText[i] = AccentFold(SearchText[i]);
    }
  }
  int64_t total = 0;
  // This count ignores the population limit, and visited below is raised before that limit is
  // tested, so both measure the same set and the percentage stays consistent.
  WalkCandidates([&](PlaceNode*) { ++total; });
  const int64_t k = total > 0 ? total : 1;
  int64_t visited = 0;
  int lastPercent = -1, lastWidth = -1;
  WalkCandidates([&](PlaceNode* p) {
    const int percent = int(visited * 100 / k);
    const int width = percent * kSearchProgressWidth / 100;
    // The hook runs for the first place and then only once the bar has grown by more than 10
    // units, which keeps redraws rare in a large tree.
    if (percent != lastPercent && (lastWidth < 0 || width > lastWidth + 10)) {
      if (PlaceSearchProgress != nullptr) PlaceSearchProgress(width, percent);
      lastWidth = width;
    }
    lastPercent = percent;
    ++visited;
    if (p->population < PopulationMinimum) return;
    if (!withText)
      AppendResult(p, 0);
    else
      MatchPlace(p);
  });
  // The walk itself never reports 100: with four places it computes 0, 25, 50 and 75. This call
  // completes the bar, also when there were no candidates.
  if (PlaceSearchProgress != nullptr) PlaceSearchProgress(kSearchProgressWidth, 100);
}

// Returns the number of entries including the leading interface text, which takes position 0, so
// that the first country of the tree is position 1.
int BuildCountryChoices(std::u16string& text) {
  text = GetUiText(402);
  int count = 1;
  const bool germanSystem = SystemLanguageId == 7;
  const char16_t* continents = u" Continents";
  const char16_t* countries = u" Countries";
  // UiLanguage 0 follows the system language; any other value except 1 keeps the English group
  // names.
  if (UiLanguage == 1 || (UiLanguage == 0 && germanSystem)) {
    continents = u" Kontinente";
    countries = UiLanguage == 1 ? u" Länder" : u" Länder / Staaten";
  }
  for (CountryNode* c = PlaceTree; c != nullptr; c = c->next, ++count) {
    if (c->code == kContinentGroupCode)
      Join(text, continents);
    else if (c->code == kCountryGroupCode)
      Join(text, countries);
    else
      Join(text, CountryNameOf(c->code));
  }
  return count;
}

int BuildRegionChoices(std::u16string& text) {
  if (SelectedCountry == 0) {
    text = u"---";
    return 1;
  }
  text = GetUiText(403);
  int count = 1;
  int position = 0;
  for (CountryNode* c = PlaceTree; c != nullptr; c = c->next) {
    if (++position != SelectedCountry) continue;
    for (RegionNode* r = c->regions; r != nullptr; r = r->next, ++count)
      Join(text, RegionNameOf(r->regionId));
  }
  return count;
}

// Rewrites the text in sorted order and returns, for each new position, the old one.
// "All|Zypern|Österreich|Belgien" with count 4 becomes "All|Belgien|Österreich|Zypern" and returns
// 0, 3, 2, 1. A caller needs this to turn a chosen line back into the tree position that
// SelectedCountry or SelectedRegion expects.
std::vector<int32_t> SortNameList(std::u16string& text, int count) {
  std::vector<std::u16string> entries;
  size_t start = 0;
  for (int i = 0; i < count; ++i) {
    size_t end = text.find(u'|', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string entry = text.substr(start, end - start);
    // The shortened entry also goes into the rewritten text, not just into the key.
    if (entry.size() >= size_t(kSortEntryUnits)) entry.resize(kSortEntryUnits - 1);
    entries.push_back(std::move(entry));
    // Once the text is used up, start stays at its end, so a count that is too high yields empty
    // entries instead of an out-of-range substr.
    start = end < text.size() ? end + 1 : text.size();
  }
  // The first entry stays first; the others are inserted in key order, a new
  // entry before the first greater key, so equal keys keep their order.
  std::vector<int32_t> order;
  // Runs parallel to order: both get their insertion at the same index, so keys[n] belongs to
  // entry order[n] until the first entry is put in front.
  std::vector<std::u16string> keys;
  for (int i = 1; i < int(entries.size()); ++i) {
    std::u16string key = SortKey(entries[size_t(i)]);
    size_t at = 0;
    while (at < keys.size() && keys[at] <= key) ++at;
    keys.insert(keys.begin() + ptrdiff_t(at), std::move(key));
    order.insert(order.begin() + ptrdiff_t(at), i);
  }
  if (!entries.empty()) order.insert(order.begin(), 0);
  std::u16string sorted;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0) sorted.push_back(u'|');
    sorted += entries[size_t(order[i])];
  }
  // A trailing separator of the input stays.
  if (!text.empty() && text.back() == u'|') sorted.push_back(u'|');
  text = sorted;
  return order;
}
