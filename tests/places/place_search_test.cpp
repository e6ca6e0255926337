// The place search over a small tree, and the choice lists of the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// Runs the place search on eight places and checks which names come back and in what order. The
// fixture packs the records into a binary list file, loads it and allocates the result list; each
// test then sets the global filters and calls a helper that copies the text, searches and collects
// the results. Because filters, search text and GPS points are globals, setup, teardown and some
// tests reset them by hand. The last test sorts a name list without the fixture.
struct Rec {
  int32_t population, regionId;
  uint16_t kind, country;
  std::u16string name, alt;
};

class PlaceSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before loading, because the tree keeps the order it gets then: the English names put
    // France before Germany, which German names would reverse.
    UiLanguage = 2;
    const std::vector<Rec> recs = {
        {1500000, 2951839, 1002, CountryCodeOf('D', 'E'), u"München", u"Munich,Monaco di Baviera"},
        {60000, 2951839, 1000, CountryCodeOf('D', 'E'), u"Garmisch-Partenkirchen", u""},
        {515000, 2862926, 1002, CountryCodeOf('D', 'E'), u"Hannover", u"Hanover,Hannover"},
        {30000, 2862926, 1000, CountryCodeOf('D', 'E'), u"Bad Gandersheim", u""},
        {2100000, 3012874, 1004, CountryCodeOf('F', 'R'), u"Paris", u"Lutetia"},
        {50000, 3012874, 1000, CountryCodeOf('F', 'R'), u"Créteil", u""},
        {400000, 77, 1000, CountryCodeOf('P', 'L'), u"Łódź", u"Lodz"},
        {5000, 1, 1000, kContinentGroupCode, u"Europe", u""},
    };
    std::string bytes;
    for (const Rec& r : recs) {
      // Every place shares this position, so the GPS test can expect an east bound of 1 and a
      // north bound of 2 from any of them.
      const float lon = 1, lat = 2;
      bytes.append(reinterpret_cast<const char*>(&lon), 4);
      bytes.append(reinterpret_cast<const char*>(&lat), 4);
      bytes.append(reinterpret_cast<const char*>(&r.population), 4);
      bytes.append(reinterpret_cast<const char*>(&r.regionId), 4);
      bytes.append(reinterpret_cast<const char*>(&r.kind), 2);
      bytes.append(reinterpret_cast<const char*>(&r.country), 2);
      // The length includes the terminating zero, which separates the name from the alternatives:
      // "München" takes (7 + 1) * 2 = 16 bytes after the 20 bytes of fixed fields.
      bytes.append(reinterpret_cast<const char*>(r.name.c_str()), (r.name.size() + 1) * 2);
      bytes.append(reinterpret_cast<const char*>(r.alt.c_str()), (r.alt.size() + 1) * 2);
    }
    const std::string path = MakeScratchFolder("places-search") + "list.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(LoadPlaceListFile(path), 0);
    ASSERT_EQ(AllocatePlaceResults(), 0);
    MatchCase = WholeNameOnly = MarkedPlacesOnly = 0;
    SearchAlternativeNames = 1;
    SetPopulationChoice(0);
    SelectedCountry = SelectedRegion = 0;
  }
  void TearDown() override {
    FreePlaceResults();
    FreePlaceList();
    UiLanguage = 0;
    SearchText[0] = 0;
    PlaceSearchProgress = nullptr;
  }
  std::vector<std::string> Search(const char16_t* text) {
    U16Copy(SearchText, kSearchTextUnits, text);
    RunPlaceSearch();
    std::vector<std::string> out;
    for (int i = 0; i < PlaceResultCount; ++i) {
      out.push_back(ToUtf8(PlaceResults[i].shownName));
      // The index counts from 1 within the comma-separated alternatives, so "München#2" means a
      // match in "Monaco di Baviera". A match in the main name gets no suffix.
      if (PlaceResults[i].alternativeIndex > 0)
        out.back() += "#" + std::to_string(PlaceResults[i].alternativeIndex);
    }
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(PlaceSearch, EmptyTextListsEveryPlaceThatPassesTheFilters) {
  // Tree order: Continent, France, Germany (Bavaria, Lower Saxony), Poland.
  EXPECT_EQ(Search(u""), (Names{"Europe", "Paris", "Créteil", "München", "Garmisch-Partenkirchen",
                                "Hannover", "Bad Gandersheim", "Łódź"}));
  SetPopulationChoice(3);  // 250,000
  EXPECT_EQ(Search(u""), (Names{"Paris", "München", "Hannover", "Łódź"}));
  SetPopulationChoice(0);
  // Kinds 1002 and 1004 pass this filter and 1000 does not. Łódź drops out here although its
  // 400,000 people passed the population limit above.
  MarkedPlacesOnly = 1;
  EXPECT_EQ(Search(u""), (Names{"Paris", "München", "Hannover"}));
}

TEST_F(PlaceSearch, CaseAccentsHyphensAndWholeNames) {
  EXPECT_EQ(Search(u"MÜNCHEN"), (Names{}));  // only A to Z change case
  EXPECT_EQ(Search(u"münchen"), (Names{"München"}));
  EXPECT_EQ(Search(u"munchen"), (Names{"München"}));
  EXPECT_EQ(Search(u"garmisch partenkirchen"), (Names{"Garmisch-Partenkirchen"}));
  EXPECT_EQ(Search(u"creteil"), (Names{"Créteil"}));
  EXPECT_EQ(Search(u"HANN"), (Names{"Hannover"}));  // name and alternative: listed once
  WholeNameOnly = 1;
  EXPECT_EQ(Search(u"hann"), (Names{}));
  EXPECT_EQ(Search(u"paris"), (Names{"Paris"}));
  EXPECT_EQ(Search(u"creteil"), (Names{}));  // accents must match exactly
  // The main name fails because whole-name matching does not fold its accents; the first
  // alternative, "Lodz", matches apart from case.
  EXPECT_EQ(Search(u"lodz"), (Names{"Łódź#1"}));
}

TEST_F(PlaceSearch, AlternativeNames) {
  EXPECT_EQ(Search(u"baviera"), (Names{"München#2"}));
  MatchCase = 1;
  EXPECT_EQ(Search(u"baviera"), (Names{}));
  EXPECT_EQ(Search(u"Baviera"), (Names{"München#2"}));
  SearchAlternativeNames = 0;
  EXPECT_EQ(Search(u"Baviera"), (Names{}));
}

TEST_F(PlaceSearch, CountryAndRegionFilters) {
  std::u16string countries;
  EXPECT_EQ(BuildCountryChoices(countries), 5);
  EXPECT_EQ(ToUtf8(countries), "All continents, countries, places| Continents|France|Germany|Poland");
  std::u16string regions;
  EXPECT_EQ(BuildRegionChoices(regions), 1);
  EXPECT_EQ(ToUtf8(regions), "---");
  // Counts positions in the tree from 1, with 0 for no restriction: Continents 1, France 2,
  // Germany 3.
  SelectedCountry = 3;  // Germany
  EXPECT_EQ(BuildRegionChoices(regions), 3);
  EXPECT_EQ(ToUtf8(regions), "All regions|Bavaria|Lower Saxony");
  EXPECT_EQ(Search(u"").size(), 4u);
  SelectedRegion = 2;  // Lower Saxony
  EXPECT_EQ(Search(u""), (Names{"Hannover", "Bad Gandersheim"}));

  UiLanguage = 0;
  // With UiLanguage at 0 the names follow the system language, here German.
  SystemLanguageId = 7;
  BuildCountryChoices(countries);
  // The tree keeps the order of loading; the names follow the language.
  EXPECT_EQ(ToUtf8(countries), "Alle Kontinente, Länder, Orte| Kontinente|Frankreich|Deutschland|Polen");
  // TearDown does not restore this value, so it has to be put back here.
  SystemLanguageId = 9;
}

TEST_F(PlaceSearch, ProgressIsReportedAndEndsFull) {
  // Static, so that the lambda below can reach it without a capture; it is cleared because it
  // outlives the test body.
  static std::vector<int> widths;
  widths.clear();
  PlaceSearchProgress = [](int width, int) { widths.push_back(width); };
  Search(u"");
  ASSERT_GE(widths.size(), 2u);
  EXPECT_EQ(widths.front(), 0);
  EXPECT_EQ(widths.back(), kSearchProgressWidth);
  // The last report is left out, since the final step to the full width may be 10 pixels or less.
  for (size_t i = 1; i + 1 < widths.size(); ++i) EXPECT_GT(widths[i], widths[i - 1] + 10);
}

TEST_F(PlaceSearch, WithoutResultListNothingIsWritten) {
  // TearDown calls this again, so it has to accept a list already freed.
  FreePlaceResults();
  EXPECT_TRUE(Search(u"").empty());
}

TEST_F(PlaceSearch, GpsPointsFromPlacesAndTypedCoordinates) {
  // SetUp leaves the GPS points alone, so any from an earlier test must go first.
  DeleteAllGpsPoints();
  GpsBounds bounds;
  ComputeGpsBounds(&bounds);
  EXPECT_EQ(bounds.west, 0.0f);
  EXPECT_EQ(bounds.north, 0.0f);

  // Found by an alternative name: the point keeps the main name.
  ASSERT_EQ(Search(u"baviera").size(), 1u);
  ASSERT_EQ(AddGpsPoint(&PlaceResults[0]), 0);
  EXPECT_EQ(ToUtf8(GpsPointNames[0]), "München");
  // Without a search word: the typed coordinates.
  SearchText[0] = 0;
  // West is negative and minutes are sixtieths: -(8 + 30 / 60) = -8.5.
  U16Copy(LongitudeText, kCoordinateTextUnits, u"W 8° 30.0000");
  U16Copy(LatitudeText, kCoordinateTextUnits, u"-10.5");
  ASSERT_EQ(AddGpsPoint(&PlaceResults[0]), 0);
  EXPECT_EQ(ToUtf8(GpsPointNames[1]), "GPS Point");
  ComputeGpsBounds(&bounds);
  EXPECT_FLOAT_EQ(bounds.west, -8.5f);
  EXPECT_FLOAT_EQ(bounds.east, 1.0f);
  EXPECT_FLOAT_EQ(bounds.north, 2.0f);
  EXPECT_FLOAT_EQ(bounds.south, -10.5f);

  // Later points move down, so the typed point goes from index 1 to 0.
  DeleteGpsPoint(0);
  EXPECT_EQ(GpsPointCount, 1);
  EXPECT_EQ(ToUtf8(GpsPointNames[0]), "GPS Point");
  // An index past the end leaves the list unchanged.
  DeleteGpsPoint(5);
  EXPECT_EQ(GpsPointCount, 1);
  while (GpsPointCount < kMaxGpsPoints) ASSERT_EQ(AddGpsPoint(nullptr), 0);
  EXPECT_EQ(AddGpsPoint(nullptr), -1);  // the 201st point is refused
  EXPECT_EQ(GpsPointCount, kMaxGpsPoints);
  DeleteAllGpsPoints();
  EXPECT_EQ(GpsPointCount, 0);
}

TEST(SortNameList, FirstStaysAndKeysFoldUmlautsCaseAndAccents) {
  std::u16string text = u"All|Österreich|Deutschland|ägypten|Zypern|Éire|deutschland";
  const std::vector<int32_t> order = SortNameList(text, 7);
  // Only lower-case accented letters fold: "É" sorts after the letters.
  EXPECT_EQ(ToUtf8(text), "All|ägypten|Deutschland|deutschland|Österreich|Zypern|Éire");
  // Each entry is the old index of the name now in that place: "ägypten" came from 3. The two
  // spellings of Deutschland have equal keys and keep their input order, 2 before 6.
  EXPECT_EQ(order, (std::vector<int32_t>{0, 3, 2, 6, 1, 4, 5}));
}

}  // namespace
