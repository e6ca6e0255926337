// The region table: GeoNames ids to names in both columns, and the generator
// that writes the committed table from the GeoNames division list.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"
#include "test_support.h"

TEST(RegionTable, GeoNamesIdsToNames) {
  struct {
    int32_t id;
    const char16_t* german;  // German names in Germany, Austria and Switzerland,
                             // GeoNames' own name elsewhere
    const char16_t* english;
  } cases[] = {
      {2951839, u"Bayern", u"Bavaria"},
      {2862926, u"Niedersachsen", u"Lower Saxony"},
      {2761367, u"Wien", u"Vienna"},
      {292224, u"Dubai", u"Dubai"},
      {3039162, u"Sant Julià de Loria", u"Sant Julia de Loria"},
      {2953481, u"Baden-Württemberg", u"Baden-Wuerttemberg"},
      {3042031, u"Vaduz", u"Vaduz"},
      {2659495, u"Neuenburg", u"Neuchatel"},
      {kContinentGroupCode, u"Kontinent", u"Continent"},
      {kCountryGroupCode, u"Land", u"Country"},
      {123, u"ZZZ", u"ZZZ"},
  };
  for (const auto& c : cases) {
    UiLanguage = 1;
    EXPECT_EQ(std::u16string(RegionNameOf(c.id)), c.german) << c.id;
    UiLanguage = 2;
    EXPECT_EQ(std::u16string(RegionNameOf(c.id)), c.english) << c.id;
  }
  UiLanguage = 0;
  // Every GeoNames division, the two groups and the end row.
  EXPECT_EQ(RegionTableRows, 3935 + 3);
  EXPECT_EQ(RegionTable[RegionTableRows - 1].regionId, 0);
}

#ifdef TV_REGIONTABLE_TOOL
TEST(RegionTableGenerator, RowsFromTheDivisionList) {
  const std::string folder = MakeScratchFolder("region-table");
  const std::string input = folder + "admin1.txt";
  {
    std::ofstream out(input, std::ios::binary);
    out << "DE.02\tBavaria\tBavaria\t2951839\n"
           "AD.06\tSant Julià de Loria\tSant Julia de Loria\t3039162\r\n"
           "IN.52\tDadra and Nagar Haveli and Daman and Diu\tDadra and Nagar Haveli and Daman and Diu\t12165662\n"
           "XX.01\tSay \"Hi\" \\ there\tSay Hi there\t99999\n"
           "DE.99\tDuplicate\tDuplicate\t2951839\n"  // an id seen before
           "DE.98\tGroup\tGroup\t257\n"              // a group id
           "bad line\n"
           "DE.97\tNo id\tNo id\tabc\n";
  }
  const std::string output = folder + "region_table_data.cpp";
  ASSERT_EQ(RunProgramAndWait(TV_REGIONTABLE_TOOL, {input, output}), 0);
  const std::string table = ReadFileBytes(output);
  // Grouped by country code, file order within a country; names cut to 39
  // units; quotes and backslashes escaped; the closing rows last.
  const std::string expected =
      "    // AD\n"
      "    {3039162, u\"Sant Julià de Loria\", u\"Sant Julia de Loria\"},\n"
      "    // DE\n"
      "    {2951839, u\"Bayern\", u\"Bavaria\"},\n"
      "    // IN\n"
      "    {12165662, u\"Dadra and Nagar Haveli and Daman and Di\", u\"Dadra and Nagar Haveli and Daman and Di\"},\n"
      "    // XX\n"
      "    {99999, u\"Say \\\"Hi\\\" \\\\ there\", u\"Say Hi there\"},\n"
      "    // Groups\n"
      "    {kContinentGroupCode, u\"Kontinent\", u\"Continent\"},\n"
      "    {kCountryGroupCode, u\"Land\", u\"Country\"},\n"
      "    {0, u\"ZZZ\", u\"ZZZ\"},\n"
      "};\n";
  EXPECT_NE(table.find(expected), std::string::npos) << table;

  EXPECT_NE(RunProgramAndWait(TV_REGIONTABLE_TOOL, {folder + "missing.txt", folder + "x.cpp"}), 0);
  EXPECT_FALSE(std::ifstream(folder + "x.cpp").good());
}

// The committed table is what the generator makes from the shared list.
TEST(RegionTableGenerator, CommittedTableMatchesTheSharedList) {
  TV_REQUIRE_SHARED_DATA();
  const std::string output = MakeScratchFolder("region-table-shared") + "region_table_data.cpp";
  ASSERT_EQ(RunProgramAndWait(TV_REGIONTABLE_TOOL, {SharedDataFolder() + "/world/admin1CodesASCII.txt", output}), 0);
  EXPECT_TRUE(ReadFileBytes(output) == ReadFileBytes(std::string(TV_SOURCE_DIR) + "/places/region_table_data.cpp"))
      << "run tools/regiontable again";
}
#endif
