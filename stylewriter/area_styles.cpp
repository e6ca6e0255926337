// Area styles: land use, leisure, tourism, amenities, military, power and
// harbour (classes 3-78 less the natural ones, 84-89), the natural, wetland
// and water classes (35, 50-62, 71-74, 80-82), the ocean texture (83) and the
// trees (118).
//
// Most area styles only mark coverage: they fill with the mask colour
// "#00ff00" and the render worker tints the class image afterwards. Sports
// pitches, swimming pools, piers and water carry the record's colours.
#include <string>

#include "stylewriter/style_rules.h"

namespace {

// The switch of a class: an entry of layerSwitches, or one of the named bytes.
enum Switch : int {
  // Named switches are negative so that they can't collide with an index into layerSwitches, which
  // starts at 0.
  kStadium = -1,
  kAthleticsTrack = -2,
  kZoo = -3,
  kBeach = -4,
  kPlayground = -5,
  kMiniGolf = -6,
  kSwimmingPools = -7,
  kPier = -8,
  kHarbourDam = -9,
  kPowerStation = -10,
  kPlaceOfWorship = -11,
};

// Selects the writer in WriteAreaClass. The style names a form produces have to match those used
// by the layers of the class.
enum class Form {
  kPair,         // "<name>_low" then "<name>", mask fill
  kWideSingle,   // "landuse" up to the band limit
  kFixedSingle,  // one style with a filter and a fixed limit
  kNarrowSingle, // "natural", fill to 1:100000, fringe to 1:1000000
  kWaterPair,    // coloured pair in the water colour
  kPitches,      // coloured "leisure" of class 68
  kPools,        // coloured "leisure" and "reflectingpool" of class 70
  kPier,         // coloured "man_made_pier" and "man_made_pier_line"
};

// Bits that adjust a form; each has an effect only where its form reads it. WritePair reads the
// fringe, opaque and national park bits, the wide single reads kGarageLimit and the fixed single
// kTourismRule. Setting a bit on another form changes nothing.
enum Flags : unsigned {
  kNone = 0,
  kLowBand500k = 1,     // band limit 500000 without maxDetails
  kLowFringe1M = 2,     // the low-zoom fringe stops at 1000000 even with maxDetails
  kOpaqueFill = 4,      // polygon rules write fill-opacity "1.00"
  kNationalPark = 8,    // low-zoom fill in the nature-reserve colour without fringe
  kGarageLimit = 16,    // wide single limited to 1000000 whatever maxDetails says
  kTourismRule = 32,    // fringe inside the polygon rule
};

// One row covers a run of neighbouring classes that share switch, form and names. Their effects
// may still differ, because those are looked up by the class itself.
struct AreaClass {
  int first, last;  // classes sharing the entry
  int switchIndex;  // >= 0: layerSwitches entry; < 0: Switch
  Form form;
  const char* name;
  const char* filter;  // fixed single only, may be nullptr
  // Largest scale denominator at which the style draws; maxDetails does not widen it.
  long long limit;     // fixed single only
  unsigned flags;
};

// Filters in Mapnik's expression syntax, written into the rule as they stand.
constexpr const char kTourismPicnic[] =
    "[tourism] = 'picnic_site' or [tourism] = 'camp_site' or [tourism] = 'caravan_site'";
constexpr const char kTourismAttraction[] =
    "[tourism] = 'attraction' or [tourism] = 'theme_park' or [tourism] = 'hostel' or "
    "[tourism] = 'hotel' or [tourism] = 'motel' or [tourism] = 'guest_house'";

// The ranges don't overlap, so a class finds at most one row. A class in none of them writes no
// style; 83 and 118 are handled before the search. Several rows may share a switch, as classes
// 16-23, 33-34, 65 and 66 do with entry 3.
constexpr AreaClass kAreaClasses[] = {
    {3, 3, 34, Form::kFixedSingle, "amenity", nullptr, 100000, kNone},
    {4, 4, 35, Form::kFixedSingle, "amenity", nullptr, 100000, kNone},
    {5, 5, 21, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {6, 9, 29, Form::kPair, "landuse", nullptr, 0, kNone},
    {10, 10, 15, Form::kPair, "landuse", nullptr, 0, kNone},
    {11, 11, 24, Form::kPair, "landuse", nullptr, 0, kNone},
    {12, 12, 22, Form::kPair, "landuse", nullptr, 0, kNone},
    {13, 13, 19, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {14, 14, kStadium, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {15, 15, kAthleticsTrack, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {16, 19, 3, Form::kPair, "landuse", nullptr, 0, kNone},
    {20, 23, 3, Form::kPair, "landuse", nullptr, 0, kLowFringe1M},
    {24, 24, 23, Form::kPair, "landuse", nullptr, 0, kNone},
    {25, 28, 4, Form::kPair, "landuse", nullptr, 0, kNone},
    {29, 32, 4, Form::kPair, "landuse", nullptr, 0, kNone},
    {33, 34, 3, Form::kPair, "landuse", nullptr, 0, kLowBand500k},
    {35, 35, 11, Form::kPair, "natural", nullptr, 0, kNone},
    {36, 36, 28, Form::kPair, "landuse", nullptr, 0, kNone},
    {37, 37, 27, Form::kPair, "landuse", nullptr, 0, kNone},
    {38, 38, 28, Form::kPair, "landuse", nullptr, 0, kNone},
    {39, 39, 5, Form::kPair, "landuse", nullptr, 0, kNone},
    {40, 40, 2, Form::kWideSingle, "landuse", nullptr, 0, kNone},
    {41, 41, 8, Form::kWideSingle, "landuse", nullptr, 0, kNone},
    {42, 42, 32, Form::kWideSingle, "landuse", nullptr, 0, kNone},
    {43, 43, 31, Form::kWideSingle, "landuse", nullptr, 0, kGarageLimit},
    {44, 44, 27, Form::kPair, "landuse", nullptr, 0, kNone},
    {45, 45, 26, Form::kFixedSingle, "tourism", kTourismPicnic, 100000, kTourismRule},
    {46, 46, kZoo, Form::kFixedSingle, "tourism", "[tourism] = 'zoo'", 1000000, kTourismRule},
    {47, 47, 36, Form::kFixedSingle, "tourism", kTourismAttraction, 1000000, kTourismRule},
    {48, 48, 33, Form::kPair, "landuse", nullptr, 0, kNone},
    {49, 49, 7, Form::kPair, "national_park", nullptr, 0, kNationalPark},
    {50, 50, 6, Form::kPair, "natural", nullptr, 0, kNone},
    {51, 51, kBeach, Form::kFixedSingle, "natural", nullptr, 100000, kNone},
    {52, 54, 9, Form::kPair, "natural", nullptr, 0, kNone},
    {55, 55, 10, Form::kNarrowSingle, "natural", nullptr, 0, kNone},
    {56, 56, 14, Form::kPair, "natural", nullptr, 0, kLowFringe1M},
    {57, 57, 15, Form::kPair, "natural", nullptr, 0, kNone},
    {58, 58, 16, Form::kNarrowSingle, "natural", nullptr, 0, kNone},
    {59, 62, 12, Form::kPair, "wetland", nullptr, 0, kNone},
    {63, 63, kPlayground, Form::kFixedSingle, "leisure", nullptr, 100000, kNone},
    {64, 64, 7, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {65, 65, 3, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {66, 66, 3, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {67, 67, 20, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {68, 68, 18, Form::kPitches, "leisure", nullptr, 0, kNone},
    {69, 69, kMiniGolf, Form::kFixedSingle, "leisure", nullptr, 1000000, kNone},
    {70, 70, kSwimmingPools, Form::kPools, "leisure", nullptr, 0, kNone},
    {71, 74, 2, Form::kPair, "natural", nullptr, 0, kOpaqueFill},
    {75, 78, 1, Form::kPair, "forest", nullptr, 0, kNone},
    {80, 80, 0, Form::kWaterPair, "water_areas_landuse", nullptr, 0, kNone},
    {81, 81, 0, Form::kPair, "water_areas_natural", nullptr, 0, kNone},
    {82, 82, 0, Form::kWaterPair, "water_areas_waterway", nullptr, 0, kNone},
    {84, 84, kPier, Form::kPier, "man_made_pier", nullptr, 0, kNone},
    {85, 85, kHarbourDam, Form::kFixedSingle, "man_made_breakwater", "[man_made] = 'breakwater'",
     100000, kNone},
    {86, 86, 32, Form::kFixedSingle, "military", "[military] = 'barracks'", 1000000, kNone},
    {87, 87, kPowerStation, Form::kPair, "power", nullptr, 0, kNone},
    {88, 88, 31, Form::kFixedSingle, "amenity", nullptr, 100000, kNone},
    {89, 89, kPlaceOfWorship, Form::kFixedSingle, "amenity", nullptr, 100000, kNone},
};

// Returns the stored value of the switch, not just on or off; the caller accepts 1 alone. An index
// past the array and an unknown negative value both give 0, which leaves the class out. The bound
// uses sizeof as the number of entries, which holds only while each entry is one byte.
int SwitchValue(const MapStyleRecord& s, int switchIndex) {
  if (switchIndex >= 0) return switchIndex < int(sizeof s.layerSwitches) ? s.layerSwitches[switchIndex] : 0;
  switch (switchIndex) {
    case kStadium: return s.showStadium;
    case kAthleticsTrack: return s.showAthleticsTrack;
    case kZoo: return s.showZoo;
    case kBeach: return s.showBeach;
    case kPlayground: return s.showPlayground;
    case kMiniGolf: return s.showMiniGolf;
    case kSwimmingPools: return s.showSwimmingPools;
    case kPier: return s.showPier;
    case kHarbourDam: return s.showHarbourDam;
    case kPowerStation: return s.showPowerStation;
    case kPlaceOfWorship: return s.showPlaceOfWorship;
    default: return 0;
  }
}

// The green is a marker, not a map colour, so changing it here means changing whatever tints the
// image too.
constexpr const char kMaskFill[] = "    <PolygonSymbolizer fill=\"#00ff00\" />\n";
constexpr const char kMaskFillOpaque[] =
    "    <PolygonSymbolizer fill=\"#00ff00\" fill-opacity=\"1.00\" />\n";

// A polygon rule and, with the fringe on, a fringe rule with the same filter
// and band (the tourism styles put the fringe into the polygon rule).
void OutMaskRules(WriterContext& ctx, const EffectSettings& e, const char* filter,
                  long long maxScale, long long minScale, long long fringeMax, const char* fill,
                  bool fringeInside) {
  // A string_view must not be built from a null pointer, so a missing filter becomes an empty one.
  std::string_view f = filter ? filter : "";
  OutRuleOpen(ctx, f, maxScale, minScale);
  OutText(ctx, fill);
  // Inside the polygon rule the fringe shares the fill's scale band, and fringeMax is not used.
  if (e.deformOn != 0 && fringeInside) OutFringeSymbolizer(ctx, e.deformLevel);
  OutRuleClose(ctx);
  if (e.deformOn != 0 && !fringeInside) {
    // A rule of its own lets the fringe end at a different scale from the fill, while the lower
    // bound stays the same.
    OutRuleOpen(ctx, f, fringeMax, minScale);
    OutFringeSymbolizer(ctx, e.deformLevel);
    OutRuleClose(ctx);
  }
}

// Upper bound of the low-zoom band: every scale with maxDetails, else empty
// (the band starts at 1:1000000) or, for two classes, from 1:500000.
long long LowBandLimit(const MapStyleRecord& s, unsigned flags) {
  // maxDetails is tested first, so it overrides the 500000 limit as well.
  if (s.maxDetails != 0) return kAllScales;
  return (flags & kLowBand500k) ? 500000 : 1000000;
}

// Splits the drawing at 1:1000000: "<name>_low" takes the smaller scales and "<name>" the larger
// ones, down to no lower limit. Both styles are written even when the low band is empty, so a
// layer can name either of them.
void WritePair(WriterContext& ctx, const AreaClass& a, const EffectSettings& e) {
  const MapStyleRecord& s = *ctx.style;
  long long band = LowBandLimit(s, a.flags);
  const char* fill = (a.flags & kOpaqueFill) ? kMaskFillOpaque : kMaskFill;
  std::string lowFill = fill;
  // Only the low style gets the real colour, and only without a fringe. With deformOn set, the
  // mask fill stays in both styles.
  if ((a.flags & kNationalPark) && e.deformOn == 0) {
    HexOpacity c = ColorTexts(s.natureReserveColor);
    lowFill = Format("    <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n", c.color, c.opacity);
  }
  // With kLowFringe1M the fringe rule runs from 1000000 to 1000000, which leaves it practically no
  // scales, while maxDetails can still open the fill to all of them.
  long long lowFringeMax = (a.flags & kLowFringe1M) ? 1000000 : band;
  OutStyleOpen(ctx, std::string(a.name) + "_low");
  OutMaskRules(ctx, e, nullptr, band, 1000000, lowFringeMax, lowFill.c_str(), false);
  OutStyleClose(ctx);
  OutStyleOpen(ctx, a.name);
  OutMaskRules(ctx, e, nullptr, 1000000, kNoScale, 1000000, fill, false);
  OutStyleClose(ctx);
}

// Uses the same split at 1:1000000 as WritePair, but fills with the record's water colour. No
// effect settings are passed in, so these styles have no fringe.
void WriteWaterPair(WriterContext& ctx, const AreaClass& a) {
  const MapStyleRecord& s = *ctx.style;
  HexOpacity c = ColorTexts(s.waterColor);
  std::string fill =
      Format("    <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n", c.color, c.opacity);
  OutStyleOpen(ctx, std::string(a.name) + "_low");
  OutRuleOpen(ctx, "", LowBandLimit(s, a.flags), 1000000);
  OutText(ctx, fill);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
  OutStyleOpen(ctx, a.name);
  OutRuleOpen(ctx, "", 1000000, kNoScale);
  OutText(ctx, fill);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

void OutWaterLine(WriterContext& ctx, const HexOpacity& c, const char* width, bool round,
                  const char* dash) {
  // The attribute brings its own leading space, so a line without dashes leaves no gap in the tag.
  std::string dashText = dash ? Format(" stroke-dasharray=\"%s\"", dash) : std::string();
  // The optional parts are whole attributes or empty text, so the element stays well formed in
  // each combination.
  Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%s\"%s%s />\n",
      c.color, c.opacity, width, dashText.c_str(),
      round ? " stroke-linejoin=\"round\" stroke-linecap=\"round\"" : "");
}

// Rivers, canals and streams. "water_lines_low" carries rivers (and canals)
// to the smaller scales.
void WriteWaterLineStyles(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  // One colour serves the natural waterways and the canals in use; derelict canals have a fixed
  // colour further down.
  HexOpacity w = ColorTexts(s.waterColor);
  const char* river = "[waterway]='river'";
  const char* canal = "[waterway]='canal' and not [disused]='yes'";

  // This style ends at 1:250000, exactly where "water_lines" begins, so rivers and canals change
  // style without a gap. Moving one limit means moving the other.
  OutStyleOpen(ctx, "water_lines_low");
  // maxDetails adds rivers beyond 1:1000000 at the same width of 0.5. Canals are not extended.
  if (s.maxDetails != 0) {
    OutRuleOpen(ctx, river, kAllScales, 1000000);
    OutWaterLine(ctx, w, "0.5", true, nullptr);
    OutRuleClose(ctx);
  }
  OutRuleOpen(ctx, river, 1000000, 250000);
  OutWaterLine(ctx, w, "0.5", true, nullptr);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, canal, 1000000, 250000);
  OutWaterLine(ctx, w, "0.25", true, nullptr);
  OutRuleClose(ctx);
  OutStyleClose(ctx);

  const char* canalTunnel = "[waterway]='canal' and ([tunnel] = 'yes' or [tunnel] ='true')";
  const char* canalOpen =
      "[waterway]='canal' and not ([tunnel] = 'yes' or [tunnel] ='true' or [disused]='yes')";
  const char* derelict = "[waterway]='derelict_canal' or ([waterway]='canal' and [disused]='yes')";
  // River widths grow with the scale: 2 between 1:250000 and 1:25000, then 10. Canals go through
  // narrower steps and from 1:50000 are split into tunnels and open stretches. Bands of the same
  // filter must meet, or the waterway would vanish between them.
  OutStyleOpen(ctx, "water_lines");
  OutRuleOpen(ctx, river, 250000, 25000);
  OutWaterLine(ctx, w, "2", true, nullptr);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, canal, 250000, 100000);
  OutWaterLine(ctx, w, "0.75", true, nullptr);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, canal, 100000, 50000);
  OutWaterLine(ctx, w, "1", true, nullptr);
  OutRuleClose(ctx);
  // An else rule takes the features that no other rule of this style matches at the current scale.
  // Rivers, canals and derelict canals have rules throughout this band, so streams, drains and the
  // like remain.
  OutElseRuleOpen(ctx, 100000, 25000);
  // maxDetails makes these small waterways four times as wide, 1 instead of 0.25.
  OutWaterLine(ctx, w, s.maxDetails != 0 ? "1" : "0.25", false, nullptr);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, river, 25000, kNoScale);
  OutWaterLine(ctx, w, "10", true, nullptr);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, canalTunnel, 50000, 5000);
  OutWaterLine(ctx, w, "1.75", false, "4,2");
  OutText(ctx, "    <LineSymbolizer stroke=\"white\" stroke-width=\"3\" />\n");
  OutRuleClose(ctx);
  // The filter leaves out disused canals, which the derelict rules below draw instead.
  OutRuleOpen(ctx, canalOpen, 50000, 5000);
  OutWaterLine(ctx, w, "1.75", true, nullptr);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, canalTunnel, 5000, kNoScale);
  OutWaterLine(ctx, w, "2.75", false, "4,2");
  OutText(ctx, "    <LineSymbolizer stroke=\"white\" stroke-width=\"7\" />\n");
  OutRuleClose(ctx);
  OutRuleOpen(ctx, canalOpen, 5000, kNoScale);
  OutWaterLine(ctx, w, "2.75", true, nullptr);
  OutRuleClose(ctx);
  // The three bands join without a gap from 1:250000 down to no lower limit. Width and gap length
  // both grow at each step, while the dash itself stays at 4.
  static constexpr struct { long long maxScale, minScale; const char* width; const char* dash; }
      kDerelict[] = {{250000, 100000, "0.375", "4,4"}, {100000, 50000, "0.625", "4,6"},
                     {50000, kNoScale, "1.125", "4,8"}};
  for (const auto& d : kDerelict) {
    OutRuleOpen(ctx, derelict, d.maxScale, d.minScale);
    Out(ctx,
        "    <LineSymbolizer stroke=\"#b5e4d0\" stroke-width=\"%s\" stroke-dasharray=\"%s\" "
        "stroke-opacity=\"0.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\" />\n",
        d.width, d.dash);
    OutRuleClose(ctx);
  }
  OutRuleOpen(ctx,
              "([waterway]='stream' or [waterway]='drain') and ([tunnel]='yes' or [tunnel]='true')",
              25000, kNoScale);
  OutWaterLine(ctx, w, "2.2", false, "4,2");
  // Painted after the coloured line and narrower than it, so the white covers the middle and
  // leaves (2.2 - 1.4) / 2 = 0.4 of dashed colour on each side.
  OutText(ctx, "    <LineSymbolizer stroke=\"white\" stroke-width=\"1.4\" />\n");
  OutRuleClose(ctx);
  // Takes over from the earlier else rule at 1:25000. Streams and drains in tunnels have matched
  // the rule above, so here the open ones are drawn.
  OutElseRuleOpen(ctx, 25000, kNoScale);
  OutWaterLine(ctx, w, "2", false, nullptr);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

// Gives each pitch one colour through filters that exclude each other. Five rules go by surface,
// one takes sand and beach volleyball, and the last takes what remains. No fringe is written here.
void WritePitchStyle(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  // The position is the index into pitchSurfaceColors, so the order must follow that array; entry
  // 5 has no name here because its rule has a filter of its own.
  static constexpr const char* kSurfaces[5] = {"grass", "tartan", "clay", "artificial_turf",
                                               "acrylic"};
  // Splits the stored colour into the fill and opacity texts that each polygon rule needs.
  auto polygon = [&](uint32_t color) {
    HexOpacity c = ColorTexts(color);
    Out(ctx, "    <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n", c.color, c.opacity);
  };
  OutStyleOpen(ctx, "leisure");
  for (int i = 0; i < 5; ++i) {
    OutRuleOpen(ctx,
                Format("[leisure]='pitch' and [sport]!='beachvolleyball' and [surface]='%s'",
                       kSurfaces[i]),
                1000000, kNoScale);
    polygon(s.pitchSurfaceColors[i]);
    OutRuleClose(ctx);
  }
  // The sport wins over the surface: a beach volleyball pitch tagged as grass is refused by the
  // grass rule and gets this colour.
  OutRuleOpen(ctx, "[leisure]='pitch' and ([sport]='beachvolleyball' or [surface]='sand') ",
              1000000, kNoScale);
  polygon(s.pitchSurfaceColors[5]);
  OutRuleClose(ctx);
  // Must exclude each surface handled above. A surface added to the list but not here would be
  // painted a second time with the general colour.
  OutRuleOpen(ctx,
              "[leisure]='pitch' and [sport]!='beachvolleyball' and [surface]!='grass' and "
              "[surface]!='sand' and [surface]!='tartan' and [surface]!='clay' and "
              "[surface]!='artificial_turf' and [surface]!='acrylic'",
              1000000, kNoScale);
  polygon(s.pitchColor);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

// Pools: the pool colour with a darker outline at large scales.
void WritePoolStyles(WriterContext& ctx) {
  uint32_t color = ctx.style->swimmingPoolColor;
  HexOpacity c = ColorTexts(color);
  // Halving darkens the outline. Its opacity text is not used: the outline rule takes the fill's
  // opacity, so both are equally transparent.
  HexOpacity outline = ColorTexts(HalveColor(color));
  // The same two rules are written under both names, so the two kinds of pool look alike.
  for (const char* name : {"leisure", "reflectingpool"}) {
    OutStyleOpen(ctx, name);
    OutRuleOpen(ctx, "", 1000000, kNoScale);
    Out(ctx, "    <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n", c.color, c.opacity);
    OutRuleClose(ctx);
    // Both rules are unfiltered, so below 1:25000 they apply together and the outline lies over
    // the fill. Between 1:1000000 and 1:25000 only the fill is drawn.
    OutRuleOpen(ctx, "", 25000, kNoScale);
    Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"0.2\" />\n",
        outline.color, c.opacity);
    OutRuleClose(ctx);
    OutStyleClose(ctx);
  }
}

// Writes one style that fills pier areas and one that strokes piers with a width of 3. Filter,
// colour and scale limit are the same in both, so a pier looks alike in either form.
void WritePierStyles(WriterContext& ctx) {
  HexOpacity c = ColorTexts(ctx.style->pierColor);
  OutStyleOpen(ctx, "man_made_pier");
  OutRuleOpen(ctx, "[man_made] = 'pier'", 100000, kNoScale);
  Out(ctx, "    <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n", c.color, c.opacity);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
  OutStyleOpen(ctx, "man_made_pier_line");
  OutRuleOpen(ctx, "[man_made] = 'pier'", 100000, kNoScale);
  Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"3.0\" />\n",
      c.color, c.opacity);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

// Checks whether the class is wanted at all, then hands over to the writer of its form.
void WriteAreaClass(WriterContext& ctx, const AreaClass& a) {
  const MapStyleRecord& s = *ctx.style;
  // Only a switch of exactly 1 counts as on. On this early return ctx.result keeps the value it
  // had.
  if (s.transparentAreas == 2 || SwitchValue(s, a.switchIndex) != 1) return;
  // Tells the caller that styles are written for this class.
  ctx.result = 1;
  // Looked up by the current class, not by the table row, so each class of a shared range such as
  // 6 to 9 asks for its own settings.
  const EffectSettings& e = ClassEffect(ctx, ctx.layerClass);
  switch (a.form) {
    case Form::kPair: WritePair(ctx, a, e); break;
    case Form::kWideSingle: {
      // The garage class stays at 1:1000000 even with maxDetails, where the other wide singles
      // open to all scales.
      long long limit = (a.flags & kGarageLimit) ? 1000000 : LowBandLimit(s, a.flags);
      OutStyleOpen(ctx, a.name);
      // The same limit goes in for fill and fringe, so both appear and vanish together.
      OutMaskRules(ctx, e, nullptr, limit, kNoScale, limit, kMaskFill, false);
      OutStyleClose(ctx);
      break;
    }
    case Form::kFixedSingle:
      OutStyleOpen(ctx, a.name);
      OutMaskRules(ctx, e, a.filter, a.limit, kNoScale, a.limit, kMaskFill,
                   (a.flags & kTourismRule) != 0);
      OutStyleClose(ctx);
      break;
    case Form::kNarrowSingle: {
      // Without maxDetails the fill stops at 1:100000 but the fringe goes on to 1:1000000. At
      // 1:500000, for example, only the fringe is drawn.
      long long fillMax = s.maxDetails != 0 ? kAllScales : 100000;
      long long fringeMax = s.maxDetails != 0 ? kAllScales : 1000000;
      OutStyleOpen(ctx, a.name);
      OutMaskRules(ctx, e, nullptr, fillMax, kNoScale, fringeMax, kMaskFill, false);
      OutStyleClose(ctx);
      break;
    }
    case Form::kWaterPair:
      WriteWaterPair(ctx, a);
      // Classes 80 and 82 share this form, but only 82 carries the lines; testing the class keeps
      // them from being written twice.
      if (ctx.layerClass == 82) WriteWaterLineStyles(ctx);
      break;
    case Form::kPitches: WritePitchStyle(ctx); break;
    case Form::kPools: WritePoolStyles(ctx); break;
    case Form::kPier: WritePierStyles(ctx); break;
  }
}

// Writes single trees as points and tree rows as repeated markers along a line. Both use the same
// image and scale, so a tree in a row is as large as one on its own.
void WriteTreeStyles(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  if (s.transparentAreas == 2 || s.showTrees != 1) return;
  ctx.result = 1;
  float scale = TreeSymbolScale(ctx.scaleDenominator);
  // The spacing follows the symbol scale, so rows keep their density relative to the tree size.
  // Adding 0.5 before the cut rounds to the nearest whole number: a scale of 0.37 gives 14.8 and
  // so 15.
  int spacing = int(double(scale * 40.0f) + 0.5);
  std::string file = SymbolPath(ctx, "tree.png");
  OutStyleOpen(ctx, "naturaltrees");
  OutRuleOpen(ctx, "", 100000, kNoScale);
  Out(ctx,
      "    <PointSymbolizer allow-overlap=\"true\" file=\"%s\" transform=\"scale(%f)\" />\n",
      file.c_str(), double(scale));
  OutRuleClose(ctx);
  OutStyleClose(ctx);
  OutStyleOpen(ctx, "naturaltreesrow");
  OutRuleOpen(ctx, "", 100000, kNoScale);
  // Overlap is allowed here as for single trees; otherwise the renderer would drop trees that
  // touch others.
  Out(ctx,
      "    <MarkersSymbolizer placement=\"line\" allow-overlap=\"true\" file=\"%s\" "
      "spacing=\"%d\" transform=\"scale(%f)\" />\n",
      file.c_str(), spacing, double(scale));
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

}  // namespace

// Entry point for one class per call. The ocean and the trees have their own writers, and
// everything else goes through the table. A missing style writes nothing.
void WriteAreaStyles(WriterContext& ctx) {
  if (!ctx.style) return;
  int c = ctx.layerClass;
  if (c == 83) {
    // The ocean texture: raster styles only when no area is transparent.
    int ocean = ctx.style->oceanStyle;
    // Stricter than the other areas: these give way only when transparentAreas is 2, whereas any
    // value other than 0 leaves out the ocean texture.
    if (ocean != 0 && ctx.style->transparentAreas == 0) {
      ctx.result = 1;
      // The second argument is true for ocean style 4 alone.
      WriteBlueMarbleStyles(ctx, ocean == 4);
    }
    return;
  }
  if (c == 118) {
    WriteTreeStyles(ctx);
    return;
  }
  for (const AreaClass& a : kAreaClasses)
    if (c >= a.first && c <= a.last) {
      // Both ends of the range belong to it. The search stops here even if the class turns out to
      // be switched off.
      WriteAreaClass(ctx, a);
      return;
    }
}
