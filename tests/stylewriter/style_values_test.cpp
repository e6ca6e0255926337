// Formatting of the texts that go into map definitions: numbers, colours,
// dash patterns, label languages, shield pictures, scales and the population
// filter.
#include <clocale>
#include <cmath>
#include <limits>

#include "core/core.h"
#include "stylewriter/stylewriter.h"
#include "stylewriter/writer_context.h"
#include "test_support.h"

// Checks the text helpers of the map definition writer against literal expected strings. The cases
// sit in tables: got/want pairs are formatted while the table is built, while rows of plain inputs
// go to the helper in the loop below. Helpers that depend on the map take a WriterContext, whose
// output, style or scale the test sets before the call. The population filter also has a form
// without arguments that reads the global MapStyle, so that test writes the global as well.
TEST(WriterFormat, NumbersIgnoreTheLocaleAndFollowPrintf) {
  // A decimal comma locale must not reach the definition text.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  std::string saved = old ? old : "C";
  // On a system without this locale the call changes nothing, and the expected texts stay the
  // same.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // The calls to Format run while this array is initialised, so they must stand between the two
  // setlocale calls. In the padding case the sign counts towards the width: -7 under %05d gives
  // -0007, five characters in all.
  struct Case {
    std::string got, want;
  } cases[] = {
      {Format("%1.2f", 0.5), "0.50"},
      {Format("%1.3f", 4.0), "4.000"},
      {Format("%f", 0.1f), "0.100000"},
      {Format("%1.3f", -0.5), "-0.500"},
      {Format("%d,%d", 8, -4), "8,-4"},
      {Format("%02X%02X", 5, 0xAB), "05AB"},
      {Format("[%5d|%-4s|%05d]", 42, "ab", -7), "[   42|ab  |-0007]"},
      {Format("%s%%%c", "x", 'y'), "x%y"},
      {Format("%lld %zu %u", -3000000000LL, size_t(7), 4000000000u), "-3000000000 7 4000000000"},
      {Format("%f", std::nan("")), "nan"},
  };
  // Restored before the comparisons, so a failing one cannot leave the comma locale behind for
  // later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(WriterFormat, XmlEscapeKeepsPlainTextAndDropsControlCharacters) {
  EXPECT_EQ(XmlEscape("DejaVu Sans Book"), "DejaVu Sans Book");
  EXPECT_EQ(XmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
  // The length 5 counts the control byte and the tab: byte 1 is dropped, while the tab stays as it
  // is.
  EXPECT_EQ(XmlEscape(std::string("x\x01y\tz", 5)), "xy\tz");
  // The literal is split before the e, since e is a hex digit and would otherwise be read as part
  // of the \x9f escape.
  EXPECT_EQ(XmlEscape("Stra\xc3\x9f" "e"), "Stra\xc3\x9f" "e");  // UTF-8 untouched
}

// Five blocks of 1 MiB make 5242880 bytes, more than the limit lets through. The writer has to set
// the overflow flag and keep the text within kMaxDefinitionBytes instead of growing it.
TEST(WriterFormat, DefinitionTextStopsAtItsLimit) {
  std::string text;
  WriterContext ctx;
  ctx.out = &text;
  std::string block(1024 * 1024, 'x');
  for (int i = 0; i < 5; ++i) OutText(ctx, block);
  EXPECT_TRUE(ctx.overflow);
  EXPECT_LE(text.size(), kMaxDefinitionBytes);
  // A short text after the overflow must not push the definition past the limit either.
  Out(ctx, "%s", "more");
  EXPECT_LE(text.size(), kMaxDefinitionBytes);
}

// The top byte is the opacity, written as a fraction of 255 with two decimals: 0x80 is 128/255, so
// 0.50, and 0x66 is 102/255, so 0.40. Rounding can reach the ends: 0x01 gives 0.00 and 0xFE gives
// 1.00.
TEST(WriterFormat, ColorsAndOpacities) {
  struct Case {
    uint32_t argb;
    const char* color;
    const char* opacity;
  } cases[] = {
      {0xFFF2EFE9u, "#F2EFE9", "1.00"}, {0x80FF0000u, "#FF0000", "0.50"},
      {0x00000000u, "#000000", "0.00"}, {0x66ABCDEFu, "#ABCDEF", "0.40"},
      {0x01010203u, "#010203", "0.00"}, {0xFE0A0B0Cu, "#0A0B0C", "1.00"},
  };
  for (const Case& c : cases) {
    // Eight bytes are exactly enough for #RRGGBB and its terminating null.
    char color[8], opacity[8];
    ColorToHexOpacity(color, opacity, c.argb);
    EXPECT_STREQ(color, c.color) << std::hex << c.argb;
    EXPECT_STREQ(opacity, c.opacity) << std::hex << c.argb;
  }
  // Halving a colour leaves its top byte alone and rounds each channel down, so 0xFF becomes 0x7F.
  // Halving the opacity touches just the top byte.
  EXPECT_EQ(HalveColor(0xFF808080u), 0xFF404040u);
  EXPECT_EQ(HalveOpacity(0xFF808080u), 0x7F808080u);
  EXPECT_EQ(HalveColor(0x80FFFFFFu), 0x807F7F7Fu);

  MapStyleRecord style{};
  style.landColor = 0xFFF2EFE9u;
  WriterContext ctx;
  ctx.style = &style;
  // Each channel is the mean of the two colours, rounded down: F2 is 242 and gives 121 or 79 in
  // hex, EF gives 77 and E9 gives 74. The top byte of the result is 0.
  EXPECT_EQ(BlendWithLandColor(ctx, 0xFF000000u), 0x00797774u);
}

// Border dashes grow with the width: at width 2, kind 1 gives 2,8, kind 2 gives 4,4 and kind 3
// gives 8,4. Kinds above 3 and negative ones share one four-part pattern, and kind 0 gives no
// attribute at all. For tracks, kind 1 has a gap that is the square of the dash when both numbers
// are equal (3,9 and 4,16), and kinds above 6 fall back to the pattern of kind 6.
TEST(WriterFormat, DashPatterns) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {BorderDashText(0, 2), ""},
      {BorderDashText(1, 2), " stroke-dasharray=\"2,8\""},
      {BorderDashText(2, 2), " stroke-dasharray=\"4,4\""},
      {BorderDashText(3, 2), " stroke-dasharray=\"8,4\""},
      {BorderDashText(4, 1), " stroke-dasharray=\"4,3,1,3\""},
      {BorderDashText(5, 1), " stroke-dasharray=\"4,3,1,3\""},
      {BorderDashText(-9, 1), " stroke-dasharray=\"4,3,1,3\""},
      {TrackDashText(0, 3, 3), ""},
      {TrackDashText(1, 3, 3), " stroke-dasharray=\"3,9\""},
      {TrackDashText(1, 4, 4), " stroke-dasharray=\"4,16\""},
      {TrackDashText(2, 1, 4), " stroke-dasharray=\"2,2\""},
      {TrackDashText(3, 1, 4), " stroke-dasharray=\"4,2\""},
      {TrackDashText(4, 1, 4), " stroke-dasharray=\"4,3,1,3\""},
      {TrackDashText(5, 1, 4), " stroke-dasharray=\"8,4,4,4\""},
      {TrackDashText(6, 1, 4), " stroke-dasharray=\"8,12\""},
      {TrackDashText(200, 2, 4), " stroke-dasharray=\"16,24\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The preferred language comes first and the alternative second. A code of 4 or more adds nothing,
// and two equal codes are written once, so 2/2 gives just _english.
TEST(WriterFormat, LabelLanguageRule) {
  struct Case {
    int preferred, alternative;
    std::vector<std::string> suffixes;
  } cases[] = {
      {2, 2, {"_english"}},
      {4, 0, {"_locale"}},
      {4, 4, {}},
      {0, 2, {"_locale", "_english"}},
      {1, 4, {"_german"}},
      {3, 0, {"_french", "_locale"}},
      // Values a damaged project may hold: the same "none" as 4.
      {9, 1, {"_german"}},
      {1, 65535, {"_german"}},
      {77, 77, {}},
  };
  for (const Case& c : cases) {
    MapStyleRecord style{};
    style.preferredLanguage = uint16_t(c.preferred);
    style.alternativeLanguage = uint16_t(c.alternative);
    // Only the first n pointers are read back, as the function fills no more than it reports.
    const LabelLanguage* langs[2];
    int n = LabelLanguagesToWrite(style, langs);
    std::vector<std::string> got;
    for (int i = 0; i < n; ++i) got.push_back(langs[i]->suffix);
    EXPECT_EQ(got, c.suffixes) << c.preferred << "/" << c.alternative;
  }
  // Fatal on null, because the next lines read through the pointer.
  ASSERT_NE(LabelLanguageOf(1), nullptr);
  EXPECT_STREQ(LabelLanguageOf(1)->column, "namedde");
  EXPECT_STREQ(LabelLanguageOf(2)->nonEmptyTest, "[nameeen]!='' and");
  EXPECT_STREQ(LabelLanguageOf(3)->column, "nameffr");
  EXPECT_STREQ(LabelLanguageOf(0)->nonEmptyTest, "[name]!='' and");
  EXPECT_EQ(LabelLanguageOf(4), nullptr);
  EXPECT_EQ(LabelLanguageOf(-1), nullptr);
}

TEST(WriterFormat, ShieldPicturesAndEffectEntries) {
  // Indexed by the picture setting 0 to 5. A setting outside that range, however large or
  // negative, gives 0.
  const int want[] = {0, 3, 4, 8, 12, 16};
  for (int p = 0; p <= 5; ++p) EXPECT_EQ(WaypointPictureNumber(p), want[p]);
  EXPECT_EQ(WaypointPictureNumber(6), 0);
  EXPECT_EQ(WaypointPictureNumber(-1), 0);
  EXPECT_EQ(WaypointPictureNumber(1 << 30), 0);

  MapStyleRecord style{};
  WriterContext ctx;
  ctx.style = &style;
  // Natural water reads its own entry, like every other class.
  int slot81 = EffectSlotOfObjectType[81];
  // The slot is used as an array index next, so a negative one has to end the test here.
  ASSERT_GE(slot81, 0);
  style.effects[slot81].deformOn = 1;
  style.effects[slot81].deformLevel = 2;
  EXPECT_EQ(ClassEffect(ctx, 81).deformOn, 1);
  EXPECT_EQ(ClassEffect(ctx, 81).deformLevel, 2);
  // Comparing addresses proves that the entry of the style itself comes back, not a copy with
  // equal values.
  EXPECT_EQ(&ClassEffect(ctx, 81), &style.effects[slot81]);
  // Classes outside the table still yield a readable entry, with the effect off.
  EXPECT_EQ(ClassEffect(ctx, 500).deformOn, 0);
  EXPECT_EQ(ClassEffect(ctx, -3).deformOn, 0);
}

TEST(WriterFormat, ScaleDependentValues) {
  WriterContext ctx;
  struct RoadCase {
    double scale;
    bool full;
  } roads[] = {{99999.0, true}, {100000.0, false}, {250000.0, false}, {std::nan(""), false},
               {0.0, true}};
  // The limit itself is excluded: 99999 uses the full databases and 100000 does not. NaN counts as
  // too large, while 0 passes.
  for (const RoadCase& c : roads) {
    ctx.scaleDenominator = c.scale;
    EXPECT_EQ(UseFullRoadDatabases(ctx), c.full) << c.scale;
  }
  struct TreeCase {
    double scale;
    const char* text;
  } trees[] = {{25000.0, "0.100000"}, {100000.0, "0.100000"}, {5000.0, "0.500000"},
               {2500.0, "1.000000"},  {1000.0, "2.500000"},   {0.0, "0.100000"},
               {-5.0, "0.100000"},    {std::nan(""), "0.100000"},
               {std::numeric_limits<double>::infinity(), "0.100000"}, {1e-300, "1000.000000"}};
  // The factor is 2500 divided by the scale, so 5000 gives 0.5 and 1000 gives 2.5. It is held
  // between 0.1 and 1000: 100000 would give 0.025 and is raised to 0.1. Zero, negative, infinite
  // and NaN scales also give 0.1.
  for (const TreeCase& c : trees)
    EXPECT_EQ(Format("%f", double(TreeSymbolScale(c.scale))), c.text) << c.scale;
}

TEST(PopulationFilter, MinimumAndQuery) {
  const int want[] = {0,      5000,    10000,   25000,   50000,   75000,  100000,
                      250000, 500000, 750000, 1000000, 2500000, 5000000};
  MapStyleRecord style{};
  for (int step = 0; step <= 12; ++step) {
    style.populationFilterStep = uint8_t(step);
    EXPECT_EQ(PopulationFilterMinimum(style), want[step]) << step;
  }
  // Steps beyond the table mean no minimum. 127 and 128 lie on both sides of the sign bit, so a
  // signed reading of the byte would show here.
  for (int step : {13, 127, 128, 200, 255}) {
    style.populationFilterStep = uint8_t(step);
    EXPECT_EQ(PopulationFilterMinimum(style), 0) << step;
  }
  // The form without arguments reads the global record, not the local one.
  MapStyle.populationFilterStep = 7;
  EXPECT_EQ(PopulationFilterMinimum(), 250000);

  // Step 0 gives the bare table name even with capitals switched on, since without a minimum there
  // is nothing to exempt them from.
  style.populationFilterStep = 0;
  style.alwaysShowCapitals = 1;
  EXPECT_EQ(PlaceTableWithPopulationFilter(style), "planet_osm_point");
  // With a minimum in force the capital test is joined by "or", so a capital below 250000 still
  // passes.
  style.populationFilterStep = 7;
  EXPECT_EQ(PlaceTableWithPopulationFilter(style),
            "(select * from planet_osm_point where (capital='yes' or capital='4' or "
            "(cast(population as interger) >= 250000)))");
  style.alwaysShowCapitals = 0;
  style.populationFilterStep = 1;
  EXPECT_EQ(PlaceTableWithPopulationFilter(style),
            "(select * from planet_osm_point where (cast(population as interger) >= 5000))");
  // A step outside the table is not treated like step 0: the query stays, with a minimum of 0.
  style.populationFilterStep = 13;
  EXPECT_EQ(PlaceTableWithPopulationFilter(style),
            "(select * from planet_osm_point where (cast(population as interger) >= 0))");
}
