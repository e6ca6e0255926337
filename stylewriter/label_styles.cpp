// Place-name, "text", island, wood and lake label styles.
#include <string>

#include "stylewriter/style_rules.h"

namespace {

// ---- Symbolizers --------------------------------------------------------------------

// Colour texts of a label style; label rules use the colours, not their alpha.
struct LabelColors {
  HexOpacity fill;
  HexOpacity halo;
};
// Both colours are converted afresh on each call, so a caller fetches the pair once and passes it
// to each symbolizer of the style. Only the colour part of the texts reaches the output; the
// opacity part stays behind.
LabelColors ColorsOf(const PlaceLabelStyle& s) {
  return {ColorTexts(s.fontColor), ColorTexts(s.haloColor)};
}

// A text symbolizer; `extra` holds the further attributes (dy, wrap-width)
// with a leading blank.
void OutLabelText(WriterContext& ctx, const char* fontset, int size, const LabelColors& c,
             int haloRadius, const std::string& extra, const std::string& label) {
  // `extra` lands directly after the closing quote of halo-fill, so without its leading blank two
  // attributes would run together and break the XML. It must not repeat an attribute already in
  // the format, such as size or fill.
  Out(ctx,
      "    <TextSymbolizer fontset-name=\"%s\" size=\"%d\" fill=\"%s\" halo-radius=\"%d\" "
      "halo-fill=\"%s\"%s>%s</TextSymbolizer>\n",
      fontset, size, c.fill.color, haloRadius, c.halo.color, extra.c_str(), label.c_str());
}

// A shield symbolizer with the waypoint picture of a point size (1..5).
void OutShield(WriterContext& ctx, const char* fontset, int size, const LabelColors& c, int dy,
               int haloRadius, const std::string& extra, int pictureNumber,
               const std::string& label) {
  // The number goes straight into the file name: 12 gives waypoint_12.png. Callers pass either the
  // result of WaypointPictureNumber or, in the automatic city and town rules, a fixed 4, 8 or 12.
  std::string file = SymbolPath(ctx, Format("waypoint_%d.png", pictureNumber));
  // dy has its own argument here, unlike in OutLabelText, so `extra` must not hold a second dy: an
  // XML element may not repeat an attribute. unlock-image lets dy shift the text while the picture
  // stays on the point.
  Out(ctx,
      "    <ShieldSymbolizer fontset-name=\"%s\" size=\"%d\" fill=\"%s\" dy=\"%d\" "
      "unlock-image=\"true\" halo-radius=\"%d\" halo-fill=\"%s\"%s file=\"%s\" "
      "minimum-distance=\"0\">%s</ShieldSymbolizer>\n",
      fontset, size, c.fill.color, dy, haloRadius, c.halo.color, extra.c_str(), file.c_str(),
      label.c_str());
}

// Square brackets make the renderer read the text as a column reference: "name" becomes "[name]",
// replaced by that column's value for each feature.
std::string Bracketed(const char* column) { return Format("[%s]", column); }

// ---- Country, city, town ----------------------------------------------------------------

// The place groups, in writing order.
struct PlaceGroup {
  // The number does more than pick array entries: WriteCityTownStyle recognises towns by index 2,
  // and WriteMinorPlaceStyle picks its automatic sizes with index - 3. Renumbering the groups
  // means changing those places too.
  int index;  // placeLabelMode / placeLabels entry
  // Must equal the namePart of the matching LabelGroup in label_layers.cpp. The layers refer to
  // styles by name, and both sides append the language suffix and, for cities and towns, the size
  // class.
  const char* styleName;
  const char* fontset;
  const char* placeTest;  // the plain place filter (without name test)
};

constexpr PlaceGroup kCountry = {0, "country_lowpolygon", "country-fonts", "[place] = 'country'"};
constexpr PlaceGroup kCity = {1, "city_lowpolygon", "city-fonts", "[place] = 'city'"};
constexpr PlaceGroup kTown = {2, "town_lowpolygon", "town-fonts", "[place] = 'town'"};
constexpr PlaceGroup kSuburb = {3, "suburb_highpolygon", "suburb-fonts", "[place] = 'suburb'"};
constexpr PlaceGroup kVillage = {4, "village_highpolygon", "village-fonts", "[place] = 'village'"};
// The one place test with an "or". It can stand alone as a filter, but needs parentheses as soon
// as another test is joined to it with "and".
constexpr PlaceGroup kHamlet = {5, "hamlet_highpolygon", "hamlet-fonts",
                                "[place] = 'hamlet' or [place] = 'locality'"};

// The custom form of a group: a shield when the point size has a picture,
// else a text rule; no scale bounds.
void OutCustomPlaceRule(WriterContext& ctx, const PlaceGroup& g, const std::string& shieldFilter,
                        const std::string& textFilter, int wrapWidth, const char* column) {
  // Size, colours, halo and offset all come from the user's settings for this group. The two
  // filters are passed separately because a shield would draw its picture even for an empty name,
  // so its filter has to test the name.
  const PlaceLabelStyle& s = ctx.style->placeLabels[g.index];
  LabelColors c = ColorsOf(s);
  std::string extra = Format(" wrap-width=\"%d\"", wrapWidth);
  int picture = WaypointPictureNumber(s.pointSize);
  // Picture number 0 means that the point size has no picture. The vertical offset then has no
  // effect, since only the shield branch passes labelOffsetY on.
  if (picture != 0) {
    OutRuleOpen(ctx, shieldFilter, kNoScale, kNoScale);
    OutShield(ctx, g.fontset, s.fontSize, c, s.labelOffsetY, s.haloSize, extra, picture,
              Bracketed(column));
  } else {
    OutRuleOpen(ctx, textFilter, kNoScale, kNoScale);
    OutLabelText(ctx, g.fontset, s.fontSize, c, s.haloSize, extra, Bracketed(column));
  }
  OutRuleClose(ctx);
}

// Mode 2 takes only the colours from the settings and fixes the sizes: 9 down to 1:50,000,000,
// then 12 down to 1:10,000,000. Closer in, no country name is drawn. Mode 1 writes the custom
// rule, which has no scale limits.
void WriteCountryStyle(WriterContext& ctx, int mode, const LabelLanguage& lang) {
  OutStyleOpen(ctx, std::string(kCountry.styleName) + lang.suffix);
  if (mode == 2) {
    LabelColors c = ColorsOf(ctx.style->placeLabels[0]);
    OutRuleOpen(ctx, kCountry.placeTest, kAllScales, 50000000);
    OutLabelText(ctx, kCountry.fontset, 9, c, 1, " dy=\"0\" wrap-width=\"0\"", Bracketed(lang.column));
    OutRuleClose(ctx);
    OutRuleOpen(ctx, kCountry.placeTest, 50000000, 10000000);
    OutLabelText(ctx, kCountry.fontset, 12, c, 1, " dy=\"0\" wrap-width=\"0\"", Bracketed(lang.column));
    OutRuleClose(ctx);
  } else {
    OutCustomPlaceRule(ctx, kCountry, Format("[%s]!='' and [place] = 'country'", lang.column),
                       kCountry.placeTest, 0, lang.column);
  }
  OutStyleClose(ctx);
}

// Filter of size class n of cities (town = false) or towns: the place test
// and, for all but the last class, one population band matched as text.
std::string SizeClassFilter(const char* nameTest, bool town, int n, bool sorted) {
  // Classes run from large to small, each fixing the digit count and first digit. City class 0 is
  // 90,000,000 to 99,999,999, class 8 starts at 10,000,000, class 9 covers the 9,000,000s, class
  // 17 the 1,000,000s, class 18 the 900,000s and class 26 the 100,000s. Town classes 0 to 8 go
  // from the 90,000s down to the 10,000s.
  const char* place = town ? "[place] = 'town'" : "[place] = 'city'";
  int last = town ? 9 : 27;
  // The last class has no population test, so it also takes places whose population is missing or
  // outside the bands, such as a city of 50,000. The name test is joined with just a blank and has
  // to bring its own "and".
  if (!sorted || n >= last) return Format("%s %s", nameTest, place);
  int digits, first;
  if (town) {
    digits = 5;
    first = 9 - n;
  } else if (n <= 8) {
    digits = 8;
    first = 9 - n;
  } else if (n <= 17) {
    digits = 7;
    first = 18 - n;
  } else {
    digits = 6;
    first = 27 - n;
  }
  std::string rest;
  // Counting starts at 1 because the first digit is already fixed by the bracket. City class 10
  // has digits = 7 and first = 8, which gives [8] followed by six \d, the 8,000,000s.
  for (int i = 1; i < digits; ++i) rest += "\\d";
  return Format("%s %s and [population].match('[%d]%s')", nameTest, place, first, rest.c_str());
}

// One city or town style of one language and size class. Text rules of the
// alternative language test the preferred language's name column.
void WriteCityTownStyle(WriterContext& ctx, const PlaceGroup& g, int mode, int n,
                        const LabelLanguage& lang, const LabelLanguage& textLang) {
  bool town = g.index == 2;
  bool sorted = ctx.style->sortCitiesBySize != 0;
  // The shield tests the column it prints, so a place without a name in this language gets no bare
  // picture. The text filter may test another column, as `textLang` can differ from `lang`.
  std::string shieldFilter = SizeClassFilter(lang.nonEmptyTest, town, n, sorted);
  std::string textFilter = SizeClassFilter(textLang.nonEmptyTest, town, n, sorted);
  // The class number is appended even without sorting, when the single style ends in "_0".
  // WriteLabelGroup builds its names the same way, with one class in that case.
  OutStyleOpen(ctx, Format("%s%s_%d", g.styleName, lang.suffix, n));
  std::string label = Bracketed(lang.column);
  if (mode == 2) {
    LabelColors c = ColorsOf(ctx.style->placeLabels[g.index]);
    if (!town) {
      // The bands join without a gap from 1:50,000,000 to 1:20,000. At 1:1,000,000 the second row
      // applies: size 14, text moved by -14, waypoint_12.png. The offset grows with the size so
      // that the name clears the picture.
      static constexpr struct { long long maxScale, minScale; int size, dy, picture; } kRules[] = {
          {50000000, 2000000, 10, -8, 4}, {2000000, 500000, 14, -14, 12}, {500000, 20000, 20, -18, 12}};
      for (const auto& r : kRules) {
        OutRuleOpen(ctx, shieldFilter, r.maxScale, r.minScale);
        OutShield(ctx, g.fontset, r.size, c, r.dy, 1, " wrap-width=\"0\"", r.picture, label);
        OutRuleClose(ctx);
      }
    } else {
      // Towns appear with a picture from 1:2,000,000 to 1:50,000. Closer in, the picture is
      // dropped and the name alone is drawn at size 14, with no lower scale limit.
      OutRuleOpen(ctx, shieldFilter, 2000000, 50000);
      OutShield(ctx, g.fontset, 12, c, -12, 1, " wrap-width=\"20\"", 8, label);
      OutRuleClose(ctx);
      OutRuleOpen(ctx, textFilter, 50000, kNoScale);
      OutLabelText(ctx, g.fontset, 14, c, 1, " wrap-width=\"20\"", label);
      OutRuleClose(ctx);
    }
  } else {
    OutCustomPlaceRule(ctx, g, shieldFilter, textFilter, 0, lang.column);
  }
  OutStyleClose(ctx);
}

// Suburb, village and hamlet: automatic text rules or the custom form.
void WriteMinorPlaceStyle(WriterContext& ctx, const PlaceGroup& g, int mode,
                          const LabelLanguage& lang) {
  OutStyleOpen(ctx, std::string(g.styleName) + lang.suffix);
  if (mode == 2) {
    // Rows stand in the order suburb, village, hamlet, matching group indices 3 to 5. A village is
    // thus labelled at size 9 from 1:250,000 to 1:20,000 and at size 12 below that.
    static constexpr struct { long long split; int sizeFar, sizeNear; } kAuto[3] = {
        {50000, 10, 13}, {20000, 9, 12}, {20000, 8, 11}};
    const auto& a = kAuto[g.index - 3];
    LabelColors c = ColorsOf(ctx.style->placeLabels[g.index]);
    OutRuleOpen(ctx, g.placeTest, 250000, a.split);
    OutLabelText(ctx, g.fontset, a.sizeFar, c, 1, " wrap-width=\"0\"", Bracketed(lang.column));
    OutRuleClose(ctx);
    OutRuleOpen(ctx, g.placeTest, a.split, kNoScale);
    OutLabelText(ctx, g.fontset, a.sizeNear, c, 1, " wrap-width=\"0\"", Bracketed(lang.column));
    OutRuleClose(ctx);
  } else {
    // The place test stands in parentheses so that the name test applies to
    // hamlets and localities alike: unnamed localities get no empty shield.
    std::string shieldFilter = g.index == kHamlet.index
                                   ? Format("[%s]!='' and (%s)", lang.column, g.placeTest)
                                   : Format("[%s]!='' and %s", lang.column, g.placeTest);
    OutCustomPlaceRule(ctx, g, shieldFilter, g.placeTest, 0, lang.column);
  }
  OutStyleClose(ctx);
}

// Mode of a place group: 1 custom, 2 automatic; anything else writes nothing.
int PlaceMode(const WriterContext& ctx, const PlaceGroup& g) {
  // Returning 0 for other values lets callers use the result directly as a condition, and lets the
  // style writers treat whatever is not 2 as custom.
  int mode = ctx.style->placeLabelMode[g.index];
  return mode == 1 || mode == 2 ? mode : 0;
}

// ---- "text", island, wood and lake labels -------------------------------------------------

struct NatureKind {
  int index;  // natureLabelMode / natureLabels entry
  const char* fontset;
  // Largest scale denominator at which the label shows in mode 2; other modes ignore it.
  long long automaticLimit;
  const char* textFilter;     // nullptr: no Filter element
  const char* textExtra;      // fixed attributes of the text rule
  // OutNatureRule replaces the first "%s" by plain text search, so a filter without one, as for
  // elevations, is used as it stands.
  const char* shieldFilter;   // "%s" = the name column
  const char* shieldExtra;
  bool elevation;  // label [ele] instead of the name
};

// The comparison operators are written as entities because the filters go into XML. The shield
// filter puts the "or" in parentheses so that the name test covers both leisure and landuse.
constexpr NatureKind kLeisure = {1,
                                 "leisure-fonts",
                                 20000,
                                 "[leisure] &lt;&gt; '' or [landuse] &lt;&gt; '' ",
                                 " wrap-width=\"100\"",
                                 "[%s]!='' and ([leisure] &lt;&gt; '' or [landuse] &lt;&gt; '')",
                                 " wrap-width=\"100\"",
                                 false};
// As text, the peak name is shifted by 10 and the elevation by 0, which keeps the two labels of
// one peak apart.
constexpr NatureKind kPeak = {3,
                              "peak-fonts",
                              100000,
                              "[natural] = 'peak'",
                              " dy=\"10\"",
                              "[%s]!='' and ([natural] = 'peak')",
                              " wrap-width=\"100\"",
                              false};
constexpr NatureKind kPeakElevation = {4,
                                       "peakelevation-fonts",
                                       100000,
                                       "[natural] = 'peak'",
                                       " dy=\"0\"",
                                       "[ele]!='' and ([natural] = 'peak')",
                                       "",
                                       true};
constexpr NatureKind kIsland = {0,
                                "island-fonts",
                                1000000,
                                "[place] = 'island' and [boundary]!='administrative'",
                                " dy=\"0\" wrap-width=\"100\"",
                                "[%s]!='' and [place] = 'island' and [boundary]!='administrative'",
                                " wrap-width=\"100\"",
                                false};
// Without a text filter, the text rule applies to each feature its layer delivers, so the choice
// of features rests with the layer's table and theme.
constexpr NatureKind kWood = {2,       "wood-fonts",         20000,  nullptr, " wrap-width=\"100\"",
                              "[%s]!=''", " wrap-width=\"100\"", false};
constexpr NatureKind kLakes = {5,       "lakes-fonts",        20000,  nullptr, " wrap-width=\"100\"",
                               "[%s]!=''", " wrap-width=\"100\"", false};

// The configurable label rule: text rule for point size 0, shield rule with
// a waypoint picture otherwise. Mode 2 limits it to the kind's scale.
void OutNatureRule(WriterContext& ctx, const NatureKind& k, const char* column) {
  // Callers have already ruled out mode 0. Unlike PlaceMode, any other value except 2 counts as
  // custom here and leaves the label without an upper scale limit. A peak in mode 2 shows from
  // 1:100,000 inwards.
  int mode = ctx.style->natureLabelMode[k.index];
  const PlaceLabelStyle& s = ctx.style->natureLabels[k.index];
  LabelColors c = ColorsOf(s);
  long long maxScale = mode == 2 ? k.automaticLimit : kAllScales;
  std::string label = k.elevation ? std::string(" [ele] ") : Format(" [%s] ", column);
  int picture = WaypointPictureNumber(s.pointSize);
  if (picture == 0) {
    OutRuleOpen(ctx, k.textFilter ? k.textFilter : "", maxScale, kNoScale);
    OutLabelText(ctx, k.fontset, s.fontSize, c, s.haloSize, k.textExtra, label);
  } else {
    std::string filter = k.shieldFilter;
    if (size_t at = filter.find("%s"); at != std::string::npos) filter.replace(at, 2, column);
    OutRuleOpen(ctx, filter, maxScale, kNoScale);
    // The shield takes its dy from the settings, while the text rule has it fixed in textExtra.
    // For this reason shieldExtra must not contain a dy.
    OutShield(ctx, k.fontset, s.fontSize, c, s.labelOffsetY, s.haloSize, k.shieldExtra, picture,
              label);
  }
  OutRuleClose(ctx);
}

void OutTourismRules(WriterContext& ctx, const char* column) {
  struct Rule {
    const char* filter;
    long long maxScale;
    const char* fill;
    const char* dy;  // nullptr: none
    int haloRadius;
  };
  static constexpr Rule kRules[] = {
      {"[amenity] = 'pub' or [amenity]='restaurant' or [amenity]='cafe' or [amenity]='bar'", 5000,
       "#734a08", "14", 1},
      {"[amenity] = 'place_of_worship' or [amenity] = 'police'", 5000, "#000033", "16", 1},
      {"[tourism] = 'hotel'", 5000, "#0092da", "16", 1},
      {"[tourism]='museum'", 5000, "#734a08", "16", 1},
      {"[tourism] = 'attraction'", 10000, "#660033", nullptr, 2},
      {"[amenity] = 'school' or [amenity] = 'college' or [amenity] = 'university'", 25000,
       "#000033", nullptr, 2},
      {"[amenity] = 'hospital'", 25000, "#da0092", "12", 2},
  };
  // The font size is the only setting used here; colours, offsets, halo radii and scale limits are
  // fixed per rule. No halo colour is written, which leaves it to the renderer's default.
  int size = ctx.style->tourismLabel.fontSize;
  for (const Rule& r : kRules) {
    OutRuleOpen(ctx, r.filter, r.maxScale, kNoScale);
    // A rule without an offset leaves the attribute out altogether; the leading blank separates it
    // from fill in the format below.
    std::string dy = r.dy ? Format(" dy=\"%s\"", r.dy) : std::string();
    Out(ctx,
        "    <TextSymbolizer fontset-name=\"tourism-fonts\" size=\"%d\" fill=\"%s\"%s "
        "halo-radius=\"%d\" wrap-width=\"100\"> [%s] </TextSymbolizer>\n",
        size, r.fill, dy.c_str(), r.haloRadius, column);
    OutRuleClose(ctx);
  }
}

// One "text<suffix>" style; the peak elevations only in the first language.
void WriteTextStyle(WriterContext& ctx, const LabelLanguage& lang, bool withElevation) {
  const MapStyleRecord& s = *ctx.style;
  // The style is written even if no rule follows, because WriteLabelLayers adds the "text" layers
  // without checking any mode and they refer to this name.
  OutStyleOpen(ctx, std::string("text") + lang.suffix);
  if (s.natureLabelMode[1] != 0) OutNatureRule(ctx, kLeisure, lang.column);
  if (s.natureLabelMode[3] != 0) OutNatureRule(ctx, kPeak, lang.column);
  // The elevation label is the same number in any language, so writing it in both styles would
  // label each peak twice.
  if (withElevation && s.natureLabelMode[4] != 0) OutNatureRule(ctx, kPeakElevation, lang.column);
  if (s.showTourismLabels == 1) OutTourismRules(ctx, lang.column);
  OutStyleClose(ctx);
}

void WriteTextStyles(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  bool anyOn = s.natureLabelMode[1] != 0 || s.natureLabelMode[3] != 0 ||
               s.natureLabelMode[4] != 0 || s.showTourismLabels == 1;
  const LabelLanguage* preferred = LabelLanguageOf(s.preferredLanguage);
  // Equal languages would produce two styles of the same name, so the alternative is dropped in
  // that case.
  const LabelLanguage* alternative =
      s.alternativeLanguage != s.preferredLanguage ? LabelLanguageOf(s.alternativeLanguage) : nullptr;
  // The result reports whether there is anything to draw, not whether styles were written: the
  // calls below run even when all these labels are off.
  if (anyOn) ctx.result = 1;
  if (preferred) WriteTextStyle(ctx, *preferred, true);
  if (alternative) {
    if (s.natureLabelMode[1] != 0 || s.natureLabelMode[3] != 0 || s.showTourismLabels == 1)
      ctx.result = 1;
    WriteTextStyle(ctx, *alternative, false);
  }
}

// `styleName` has to match the namePart of the corresponding layer group. Returning early on mode
// 0 is possible here because WriteLabelLayers skips these layers under the same condition.
void WriteAreaNameStyles(WriterContext& ctx, const NatureKind& k, const char* styleName) {
  if (ctx.style->natureLabelMode[k.index] == 0) return;
  ctx.result = 1;
  const LabelLanguage* langs[2];
  int count = LabelLanguagesToWrite(*ctx.style, langs);
  for (int i = 0; i < count; ++i) {
    OutStyleOpen(ctx, std::string(styleName) + langs[i]->suffix);
    OutNatureRule(ctx, k, langs[i]->column);
    OutStyleClose(ctx);
  }
}

}  // namespace

// Covers the same groups as WriteMajorPlaceLayers, which the preview map uses on its own.
// ctx.result is only raised to 1 here, never cleared, so a caller that wants to know whether
// something was written must reset it beforehand.
void WriteMajorPlaceLabelStyles(WriterContext& ctx) {
  if (!ctx.style) return;
  const MapStyleRecord& s = *ctx.style;
  const LabelLanguage* langs[2];
  int count = LabelLanguagesToWrite(s, langs);
  // The text rules of an alternative-language style test the preferred
  // language's name; without a preferred language they test their own.
  const LabelLanguage* preferred = LabelLanguageOf(s.preferredLanguage);

  if (int mode = PlaceMode(ctx, kCountry)) {
    ctx.result = 1;
    for (int i = 0; i < count; ++i) WriteCountryStyle(ctx, mode, *langs[i]);
  }
  for (const PlaceGroup* g : {&kCity, &kTown}) {
    int mode = PlaceMode(ctx, *g);
    if (!mode) continue;
    ctx.result = 1;
    // These counts must agree with the last class in SizeClassFilter (27 and 9, counted from 0)
    // and with sizeClasses in label_layers.cpp; otherwise layers would name styles that do not
    // exist. Sorted cities in two languages make 28 * 2 = 56 styles.
    int classes = s.sortCitiesBySize ? (g == &kCity ? 28 : 10) : 1;
    for (int n = 0; n < classes; ++n)
      for (int i = 0; i < count; ++i)
        WriteCityTownStyle(ctx, *g, mode, n, *langs[i], preferred ? *preferred : *langs[i]);
  }
}

// Complements WriteMajorPlaceLabelStyles: the full label layers of class 121 refer to the styles
// of both functions, so both have to run for them.
void WriteMinorLabelStyles(WriterContext& ctx) {
  if (!ctx.style) return;
  const LabelLanguage* langs[2];
  int count = LabelLanguagesToWrite(*ctx.style, langs);
  for (const PlaceGroup* g : {&kSuburb, &kVillage, &kHamlet}) {
    int mode = PlaceMode(ctx, *g);
    if (!mode) continue;
    ctx.result = 1;
    for (int i = 0; i < count; ++i) WriteMinorPlaceStyle(ctx, *g, mode, *langs[i]);
  }
  WriteTextStyles(ctx);
  WriteAreaNameStyles(ctx, kIsland, "island_text");
  WriteAreaNameStyles(ctx, kWood, "forest_text");
  WriteAreaNameStyles(ctx, kLakes, "naturalwater_text");
}
