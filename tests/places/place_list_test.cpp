// The place list file read into the tree of countries, regions and places,
// and the generator that makes the file from a GeoNames table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "places/place_list_records.h"
#include "places/places.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// The folder is made on the first call and then shared, so a name used again overwrites the
// earlier file. Binary mode matters: the records are raw bytes, and a line end translation would
// shift them.
std::string WriteListFile(const std::string& name, const std::string& bytes) {
  static const std::string folder = MakeScratchFolder("places-list");
  const std::string path = folder + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// The order comes from the tree as it was built, but the names are looked up now, in the current
// language. Tests therefore set the language before loading, so that both belong together.
std::vector<std::u16string> CountryNames() {
  std::vector<std::u16string> out;
  for (CountryNode* c = PlaceTree; c; c = c->next) out.push_back(CountryNameOf(c->code));
  return out;
}

// The second value matters when the first is 0: system language 7 then gives German names, whereas
// interface language 2 gives English ones despite the same 7.
void SetLanguage(int ui, uint16_t system) {
  UiLanguage = ui;
  SystemLanguageId = system;
}

class PlaceList : public ::testing::Test {
 protected:
  // The tree and the language are global. Freeing the tree here keeps a test from finding the
  // places of the one before.
  void TearDown() override {
    FreePlaceList();
    SetLanguage(0, 9);
  }
};

// Two letters packed into one 16-bit number, the form in which the records and the tree store a
// country.
const uint16_t kDE = CountryCodeOf('D', 'E'), kAT = CountryCodeOf('A', 'T'),
               kEG = CountryCodeOf('E', 'G'), kAF = CountryCodeOf('A', 'F'),
               kGB = CountryCodeOf('G', 'B');

TEST_F(PlaceList, TreeOrderFollowsTheLanguageOfTheNames) {
  // The countries are out of order, and Stuttgart comes after four other countries although it is
  // German. Loading must collect it under the existing Germany node and sort the regions there,
  // not rely on neighbouring records.
  const std::vector<Rec> recs = {
      {11.5f, 48.1f, 1500000, 2951839, 1002, kDE, u"München", u"Munich,Monaco di Baviera"},
      {10.9f, 48.4f, 290000, 2951839, 1000, kDE, u"Augsburg", u""},
      {9.7f, 52.4f, 515000, 2862926, 1002, kDE, u"Hannover", u""},
      {16.4f, 48.2f, 1900000, 1, 1004, kAT, u"Wien", u""},
      {31.2f, 30.0f, 9000000, 2, 1004, kEG, u"Kairo", u""},
      {69.2f, 34.5f, 3000000, 3, 1004, kAF, u"Kabul", u""},
      {-0.1f, 51.5f, 8900000, 4, 1004, kGB, u"London", u""},
      {9.2f, 48.8f, 600000, 2953481, 1002, kDE, u"Stuttgart", u""},
  };
  const std::string path = WriteListFile("list.bin", Encode(recs));

  SetLanguage(2, 7);  // English
  ASSERT_EQ(LoadPlaceListFile(path), 0);
  EXPECT_EQ(PlaceCount, 8);
  EXPECT_EQ(CountryNames(), (std::vector<std::u16string>{u"Afghanistan", u"Austria", u"Egypt",
                                                         u"Germany", u"United Kingdom"}));
  // Germany: regions by English name, places in file order.
  CountryNode* de = PlaceTree->next->next->next;
  // Fourth in the English order, after Afghanistan, Austria and Egypt. Checked before its regions
  // are walked, since the steps above depend on that order.
  ASSERT_EQ(de->code, kDE);
  std::vector<std::u16string> regions;
  for (RegionNode* r = de->regions; r; r = r->next) {
    regions.push_back(RegionNameOf(r->regionId));
    // Regions point back to their country, and places to their region, so code holding a place can
    // find out where it belongs.
    EXPECT_EQ(r->country, de);
  }
  EXPECT_EQ(regions, (std::vector<std::u16string>{u"Baden-Wuerttemberg", u"Bavaria", u"Lower Saxony"}));
  RegionNode* bavaria = de->regions->next;
  // München stays before Augsburg because it comes first in the file; unlike countries and
  // regions, places are not sorted by name. The list is linked both ways and ends in null.
  ASSERT_NE(bavaria->places, nullptr);
  EXPECT_EQ(std::u16string(bavaria->places->name), u"München");
  EXPECT_EQ(std::u16string(bavaria->places->alternativeNames), u"Munich,Monaco di Baviera");
  EXPECT_EQ(bavaria->places->kind, 1002);
  EXPECT_FLOAT_EQ(bavaria->places->latitude, 48.1f);
  EXPECT_EQ(bavaria->places->region, bavaria);
  ASSERT_NE(bavaria->places->next, nullptr);
  EXPECT_EQ(std::u16string(bavaria->places->next->name), u"Augsburg");
  EXPECT_EQ(bavaria->places->next->prev, bavaria->places);
  EXPECT_EQ(bavaria->places->next->next, nullptr);

  // German names, with the umlauts folded: Ägypten sorts among the A's.
  SetLanguage(0, 7);
  ASSERT_EQ(LoadPlaceListFile(path), 0);
  // Ä and Ö have codes above Z, so a plain comparison would put these two countries last. Folded,
  // Agypten follows Afghanistan, as g comes after f, and Osterreich follows Großbritannien.
  EXPECT_EQ(CountryNames(), (std::vector<std::u16string>{u"Afghanistan", u"Ägypten", u"Deutschland",
                                                         u"Großbritannien", u"Österreich"}));
  // French and Italian use the English names.
  SetLanguage(3, 7);
  ASSERT_EQ(LoadPlaceListFile(path), 0);
  EXPECT_EQ(CountryNames().front(), u"Afghanistan");
  EXPECT_EQ(CountryNames()[1], u"Austria");
}

TEST_F(PlaceList, SkippedRecordsUnknownIdsAndDamagedFiles) {
  // The first record is dropped for its country code 0 and the second for its empty name, which
  // leaves three places. Unknown ids are no reason to drop a record.
  std::vector<Rec> recs = {
      {1, 1, 10, 77, 0, 0, u"No country", u""},
      {1, 1, 10, 77, 0, kDE, u"", u""},
      {1, 1, 10, 99999999, 0, kDE, u"Unknown region", u""},
      {1, 1, 10, 98999999, 0, kDE, u"Another unknown", u""},
      {1, 1, 10, 5, 0, CountryCodeOf('Q', 'Q'), u"Unknown country", u""},
  };
  const std::string bytes = Encode(recs);
  ASSERT_EQ(LoadPlaceListFile(WriteListFile("skip.bin", bytes)), 0);
  EXPECT_EQ(PlaceCount, 3);
  // Unknown ids sort and show as "ZZZ"; equal keys keep their file order.
  EXPECT_EQ(CountryNames(), (std::vector<std::u16string>{u"Germany", u"ZZZ"}));
  // Both regions show the same name but remain two nodes, as they are told apart by id. The larger
  // id comes first because its record does, which shows that ids do not decide between equal
  // names.
  RegionNode* r = PlaceTree->regions;
  EXPECT_EQ(r->regionId, 99999999);
  EXPECT_EQ(std::u16string(RegionNameOf(r->regionId)), u"ZZZ");
  ASSERT_NE(r->next, nullptr);
  EXPECT_EQ(r->next->regionId, 98999999);

  // A file cut inside its last record: the complete records are kept.
  for (size_t cut : {bytes.size() - 1, bytes.size() - 3, bytes.size() - 30}) {
    // The last record has 20 bytes of numbers, 32 of name and 2 of alternative name. The cuts fall
    // inside the final terminator, inside the name's terminator, and 4 bytes into the name, so in
    // each case just the two places before it are left.
    ASSERT_EQ(LoadPlaceListFile(WriteListFile("cut.bin", bytes.substr(0, cut))), 0) << cut;
    EXPECT_EQ(PlaceCount, 2) << cut;
  }
  // Three bytes do not fill even the numbers of one record. Such a file and an empty one load as
  // an empty list with result 0, while a file that cannot be opened gives -1.
  ASSERT_EQ(LoadPlaceListFile(WriteListFile("tiny.bin", "abc")), 0);
  EXPECT_EQ(PlaceTree, nullptr);
  ASSERT_EQ(LoadPlaceListFile(WriteListFile("empty.bin", "")), 0);
  EXPECT_EQ(PlaceCount, 0);
  EXPECT_EQ(LoadPlaceListFile(WriteListFile("x", "") + ".missing"), -1);
  EXPECT_EQ(PlaceTree, nullptr);
  EXPECT_EQ(PlaceCount, 0);

  // LoadPlaceList looks in the program folder, which here has no list. The folder is a global
  // setting and is changed back afterwards.
  SetProgramFolder(MakeScratchFolder("places-noprogram"));
  EXPECT_EQ(LoadPlaceList(), -1);
  SetProgramFolder("");
}

TEST(FoldUmlauts, FoldsOnlyGermanUmlautsAndSharpS) {
  // Accents outside German are left alone, so the French Î and é stay as they are.
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {{u"Äpfel Öl Übel", u"Apfel Ol Ubel"}, {u"Größe", u"Grosse"}, {u"äöü", u"aou"},
               {u"Île-de-France é", u"Île-de-France é"}, {u"", u""}};
  for (const auto& c : cases) {
    // The caller supplies the space, and the result can be longer than the input: ß turns into two
    // letters, so the five of "Größe" become six.
    char16_t out[64];
    FoldUmlauts(out, c.in);
    EXPECT_EQ(std::u16string(out), std::u16string(c.out));
  }
}

TEST(CountryTable, KnownRowsAndEndRow) {
  // The count includes the end row, whose code 0 cannot be a country; loading skips records with
  // that code.
  EXPECT_EQ(CountryTableRows, 251);
  EXPECT_EQ(CountryTable[CountryTableRows - 1].code, 0);
  UiLanguage = 1;
  EXPECT_EQ(std::u16string(CountryNameOf(CountryCodeOf('B', 'Y'))), u"Weißrussland");
  EXPECT_EQ(std::u16string(CountryNameOf(kContinentGroupCode)), u"Kontinent");
  // The same region id has one name per language, with the accent in German and in plain letters
  // in English.
  EXPECT_EQ(std::u16string(RegionNameOf(3012874)), u"Île-de-France");
  UiLanguage = 2;
  EXPECT_EQ(std::u16string(CountryNameOf(CountryCodeOf('X', 'K'))), u"Kosovo");
  EXPECT_EQ(std::u16string(CountryNameOf(kCountryGroupCode)), u"Country");
  EXPECT_EQ(std::u16string(RegionNameOf(3012874)), u"Ile-de-France");
  EXPECT_EQ(std::u16string(RegionNameOf(0)), u"ZZZ");
  // This is a plain TEST without the fixture's clean-up, so it resets the language itself.
  UiLanguage = 0;
}

#ifdef TV_PLACELIST_TOOL
// Runs the real generator as a separate program, so its reading of arguments and its exit status
// are tested too.
int RunGenerator(const std::string& tsv, const std::string& out) {
  return RunProgramAndWait(TV_PLACELIST_TOOL, {tsv, out});
}

TEST_F(PlaceList, GeneratorMakesTheFileFromAGeoNamesTable) {
  const std::string folder = MakeScratchFolder("places-generator");
  const std::string tsv = folder + "cities.tsv";
  {
    std::FILE* f = std::fopen(tsv.c_str(), "wb");
    // Nine rows, of which three must be dropped: one with text for a longitude, one with too few
    // columns and one at longitude 200. That leaves the six places expected below.
    std::fputs(
        "geonameid\tname\tcountry\talt_country\tmuni\tmuni_sub\tfeature_code\tadmin1_code\tpopulation\tlon\tlat\n"
        "3039163\tSant Julià de Lòria\tAD\t\t\t\tPPLA\t06\t8022\t1.49129\t42.46372\n"
        "2910831\tHannover\tDE\t\t03241\t03241001\tPPLA\t06\t515140\t9.73322\t52.37052\n"
        "2825297\tStuttgart\tDE\t\t08111\t08111000\tPPLA\t01\t589793\t9.17702\t48.78232\n"
        "2867714\tMünchen\tDE\t\t\t\tPPLA\t02\t1260391\t11.57549\t48.13743\n"
        "2954172\tAugsburg\tDE\t\t\t\tPPLA2\t02\t259196\t10.89851\t48.37154\n"
        "3041563\tAndorra la Vella\tAD\t\t\t\tPPLC\t07\t20430\t1.52109\t42.50779\n"
        "1\tBroken\tDE\t\t\t\tPPL\t02\t5\tnot-a-number\t48\n"
        "2\tShort line\n"
        "3\tOff the globe\tDE\t\t\t\tPPL\t02\t5\t200\t48\n",
        f);
    std::fclose(f);
  }
  {
    // The division list beside the table; Andorra's capital parish (07) is
    // left out, so its places get an unknown region.
    std::FILE* f = std::fopen((folder + "admin1CodesASCII.txt").c_str(), "wb");
    // Joined to the places by country and admin1 code: Hannover's DE and 06 make "DE.06", which
    // leads to region 2862926, Lower Saxony. The tool is not told about this file and finds it
    // beside the table.
    std::fputs(
        "AD.06\tSant Julià de Loria\tSant Julia de Loria\t3039162\n"
        "DE.01\tBaden-Württemberg\tBaden-Wuerttemberg\t2953481\n"
        "DE.02\tBavaria\tBavaria\t2951839\n"
        "DE.06\tLower Saxony\tLower Saxony\t2862926\n",
        f);
    std::fclose(f);
  }
  const std::string out = folder + "popdata_sort_mrd.txt";
  ASSERT_EQ(RunGenerator(tsv, out), 0);
  SetLanguage(2, 9);
  ASSERT_EQ(LoadPlaceListFile(out), 0);
  EXPECT_EQ(PlaceCount, 6);
  EXPECT_EQ(CountryNames(), (std::vector<std::u16string>{u"Andorra", u"Germany"}));
  CountryNode* de = PlaceTree->next;
  std::vector<std::u16string> regions;
  for (RegionNode* r = de->regions; r; r = r->next) regions.push_back(RegionNameOf(r->regionId));
  EXPECT_EQ(regions, (std::vector<std::u16string>{u"Baden-Wuerttemberg", u"Bavaria", u"Lower Saxony"}));
  PlaceNode* munich = de->regions->next->places;
  EXPECT_EQ(std::u16string(munich->name), u"München");  // the bigger place first
  EXPECT_EQ(std::u16string(munich->next->name), u"Augsburg");
  // The feature code becomes the kind: PPLA gives 1002 here, and the capital's PPLC gives 1004
  // below.
  EXPECT_EQ(munich->kind, 1002);
  // The list stores coordinates as 4-byte floats, so the value is compared with a tolerance and
  // not exactly.
  EXPECT_NEAR(munich->longitude, 11.57549, 1e-5);
  EXPECT_EQ(munich->population, 1260391);
  // The capital of Andorra is marked; its division is not in the table.
  bool capital = false;
  // Searches all regions of Andorra, because the capital's own region is unknown and its place in
  // the order is not what is being tested.
  for (RegionNode* r = PlaceTree->regions; r; r = r->next)
    for (PlaceNode* p = r->places; p; p = p->next)
      capital = capital || (std::u16string(p->name) == u"Andorra la Vella" && p->kind == 1004);
  EXPECT_TRUE(capital);

  // A missing input must be reported through the exit status, whether it is the table or a region
  // file named on the command line.
  EXPECT_NE(RunGenerator(folder + "missing.tsv", folder + "x.txt"), 0);
  EXPECT_NE(RunProgramAndWait(TV_PLACELIST_TOOL, {tsv, out, "--regions", folder + "missing.txt"}), 0);
}

TEST_F(PlaceList, WholeGeoNamesTable) {
  TV_REQUIRE_SHARED_DATA();
  const std::string folder = MakeScratchFolder("places-world");
  // Written under the name LoadPlaceList expects, into the folder then set as program folder, so
  // the normal way of loading is used and not the one with an explicit path.
  ASSERT_EQ(RunGenerator(SharedDataFolder() + "/world/cities1000.tsv", folder + kPlaceListFileName), 0);
  SetProgramFolder(folder);
  ASSERT_EQ(LoadPlaceList(), 0);
  SetProgramFolder("");
  EXPECT_EQ(PlaceCount, 135233);
  int countries = 0, places = 0;
  for (CountryNode* c = PlaceTree; c; c = c->next, ++countries)
    for (RegionNode* r = c->regions; r; r = r->next)
      for (PlaceNode* p = r->places; p; p = p->next) ++places;
  // Counting the linked nodes shows that no counted place was lost from the tree while it was
  // sorted into countries and regions.
  EXPECT_EQ(places, PlaceCount);
  EXPECT_GT(countries, 200);

  // Places land in their first-level regions, named from the region table.
  SetLanguage(2, 9);
  // Both the id and the name are given: the id shows that the generator joined the place to the
  // right division, the name that the program's own region table knows that id.
  struct {
    const char16_t* place;
    uint16_t country;
    int32_t regionId;
    const char16_t* region;
  } cases[] = {
      {u"Vaduz", CountryCodeOf('L', 'I'), 3042031, u"Vaduz"},
      {u"Triesenberg", CountryCodeOf('L', 'I'), 3042034, u"Triesenberg"},
      {u"Balzers", CountryCodeOf('L', 'I'), 3042074, u"Balzers"},
      {u"Andorra la Vella", CountryCodeOf('A', 'D'), 3041566, u"Andorra la Vella"},
      {u"Sant Julià de Lòria", CountryCodeOf('A', 'D'), 3039162, u"Sant Julia de Loria"},
      {u"Munich", CountryCodeOf('D', 'E'), 2951839, u"Bavaria"},
      {u"Augsburg", CountryCodeOf('D', 'E'), 2951839, u"Bavaria"},
      {u"Nürnberg", CountryCodeOf('D', 'E'), 2951839, u"Bavaria"},
  };
  for (const auto& c : cases) {
    // Searches by country and name together, as place names recur in other countries. The first
    // match in tree order is taken.
    const PlaceNode* found = nullptr;
    for (CountryNode* n = PlaceTree; n && !found; n = n->next)
      for (RegionNode* r = n->regions; r && !found; r = r->next)
        for (PlaceNode* p = r->places; p && !found; p = p->next)
          if (n->code == c.country && std::u16string(p->name) == c.place) found = p;
    // Has to stop the test here, since the next lines follow the pointer.
    ASSERT_NE(found, nullptr) << ToUtf8(c.place);
    EXPECT_EQ(found->region->regionId, c.regionId) << ToUtf8(c.place);
    EXPECT_EQ(std::u16string(RegionNameOf(found->region->regionId)), c.region) << ToUtf8(c.place);
  }
  // Liechtenstein's eleven municipalities are eleven regions.
  for (CountryNode* n = PlaceTree; n; n = n->next) {
    // The test compares codes because the names depend on the language. A region shown as ZZZ
    // would mean that its id is missing from the region table.
    if (n->code != CountryCodeOf('L', 'I')) continue;
    int regions = 0;
    for (RegionNode* r = n->regions; r; r = r->next, ++regions)
      EXPECT_NE(std::u16string(RegionNameOf(r->regionId)), u"ZZZ");
    EXPECT_EQ(regions, 11);
  }
}
#endif

}  // namespace
