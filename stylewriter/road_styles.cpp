// Road styles: bridges (100-104), casings (105-109), fills (110-114), trams
// (115), buildings (116), airport terminals (117) and road names (120); and
// the span-dependent road, building and pedestrian styles of the reduced
// preview map.
#include <string>

#include "stylewriter/style_rules.h"

namespace {

// Road kinds in class order: bridge 100 + k, casing 105 + k, fill 110 + k.
enum RoadKind { kMinor = 0, kSecondary, kPrimary, kTrunk, kMotorway, kRoadKindCount };

// Holds the texts that depend on the road kind. Rows are found by indexing with a RoadKind value,
// so their order must follow the enum.
struct RoadKindInfo {
  // StyleName joins this with the part name. The preview layers refer to the finished names, such
  // as "trunk-casing", as plain text, so a changed prefix must be changed there too.
  const char* stylePrefix;  // "<prefix>-bridge", "-casing", "-fill"
  const char* classTest;    // K: the highway values of the kind
  // Read for casings alone; fills use the short test for every kind. A secondary road with tunnel
  // '1' therefore gets the tunnel casing but the open-road fill.
  bool longTunnelCasing;    // casings test T3 (tunnel 'yes', 'true' or '1')
};

constexpr RoadKindInfo kRoadKinds[kRoadKindCount] = {
    {"minor-roads",
     "([highway] = 'service' or [highway] = 'tertiary' or [highway] = 'residential' or "
     "[highway] = 'minor' or [highway] = 'unclassified' or [highway] = 'road')",
     false},
    {"secondary", "([highway] = 'secondary' or [highway] = 'secondary_link')", true},
    {"primary", "([highway] = 'primary' or [highway] = 'primary_link')", true},
    {"trunk", "([highway] = 'trunk' or [highway] = 'trunk_link')", true},
    {"motorway", "([highway] = 'motorway' or [highway] = 'motorway_link')", false},
};

// The outer parentheses are needed: And and AndNot join texts without adding any, and "and" binds
// tighter than "or" in a filter.
constexpr const char kBridgeTest[] = "([bridge] = 'yes' or [bridge] = 'true')";
constexpr const char kLongTunnelTest[] = "([tunnel] = 'yes' or [tunnel] = 'true' or [tunnel] = '1')";
constexpr const char kShortTunnelTest[] = "([tunnel] = 'yes' or [tunnel] = 'true')";

// The default branch serves motorways and also any value outside the enum, so a wrong kind gives
// the motorway line instead of failing. The result refers into the style record and lasts only as
// long as that record.
const RoadLineStyle& RoadStyleOf(const MapStyleRecord& s, int kind) {
  switch (kind) {
    case kMinor: return s.minorRoadLine;
    case kSecondary: return s.secondaryLine;
    case kPrimary: return s.primaryLine;
    case kTrunk: return s.trunkLine;
    default: return s.motorwayLine;
  }
}

// The three largest kinds share an array that runs the opposite way to RoadKind: motorway is 0,
// trunk 1, primary 2. Indexing it with the kind would swap motorway and primary roads.
int RoadDisplayModeOf(const MapStyleRecord& s, int kind) {
  switch (kind) {
    case kMinor: return s.minorRoadDisplayMode;
    case kSecondary: return s.secondaryDisplayMode;
    case kPrimary: return s.roadDisplayMode[2];
    case kTrunk: return s.roadDisplayMode[1];
    default: return s.roadDisplayMode[0];
  }
}

std::string StyleName(int kind, const char* part) {
  return std::string(kRoadKinds[kind].stylePrefix) + part;
}

// An operand that contains "or" must bring its own parentheses. A bare "x or y" joined with "z"
// would be read as "x or (y and z)".
std::string And(const char* a, const char* b) { return std::string(a) + " and " + b; }
// The "not" covers the whole second operand only if that is parenthesised, as the tunnel tests
// are. It is the exact complement of And for the same pair, so an open rule and a tunnel rule
// built from one test split the ways without overlap.
std::string AndNot(const char* a, const char* b) { return std::string(a) + " and not " + b; }

// The width comes as text so that table values and formatted numbers go out unchanged. With a null
// opacity the attribute is left out and Mapnik's default of fully opaque applies, so null and
// "1.000" look the same.
void OutRoadLine(WriterContext& ctx, const char* stroke, const std::string& width,
                 const char* opacity) {
  if (opacity)
    Out(ctx,
        "    <LineSymbolizer stroke=\"%s\" stroke-width=\"%s\" stroke-opacity=\"%s\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\" />\n",
        stroke, width.c_str(), opacity);
  else
    Out(ctx,
        "    <LineSymbolizer stroke=\"%s\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\" />\n",
        stroke, width.c_str());
}

// ---- Automatic widths of the four larger kinds ------------------------------------

struct AutoBand {
  // Scale denominators, the larger one first. Neighbouring bands share a limit, so a road has
  // neither a gap nor a double line when the scale changes.
  long long maxScale, minScale;
  const char* width;
  bool opaque;  // carries stroke-opacity "1.000"
};
// The arrays have room for five bands, but a table may fill fewer. Unfilled entries hold a null
// width, so loops must stop at bandCount and not at the array size.
struct AutoKindTable {
  AutoBand bridge[5], casing[5], fill[5];
  int bandCount;
};

// Band limits shared by the four tables below, which keeps the bridge, casing and fill bands of a
// kind aligned with each other.
constexpr long long kB5 = 500000, kB2 = 200000, kB1 = 100000, kB02 = 20000, kB005 = 5000;

// The three widths of a band belong together. Between 1:100000 and 1:20000 the bridge is 9.5, the
// casing 8.5 and the fill 6, so the casing shows 1.25 pixels on either side of the fill and the
// bridge another 0.5 beyond it. Changing one width alone changes these edges.
constexpr AutoKindTable kAutoSecondary = {
    {{kB5, kB2, "5", true}, {kB2, kB1, "5", false}, {kB1, kB02, "9.5", false},
     {kB02, kB005, "12.5", false}, {kB005, kNoScale, "17", false}},
    {{kB5, kB2, "4", true}, {kB2, kB1, "4", false}, {kB1, kB02, "8.5", false},
     {kB02, kB005, "11.5", false}, {kB005, kNoScale, "16", false}},
    {{kB5, kB2, "2", false}, {kB2, kB1, "2", false}, {kB1, kB02, "6", false},
     {kB02, kB005, "9", false}, {kB005, kNoScale, "14", false}},
    5};
constexpr AutoKindTable kAutoPrimary = {
    {{kB5, kB2, "5", true}, {kB2, kB1, "5", false}, {kB1, kB02, "8.5", false},
     {kB02, kB005, "13.5", false}, {kB005, kNoScale, "17", false}},
    {{kB5, kB2, "4", true}, {kB2, kB1, "4", false}, {kB1, kB02, "7.5", false},
     {kB02, kB005, "11.5", false}, {kB005, kNoScale, "16", false}},
    {{kB5, kB2, "2", false}, {kB2, kB1, "2", false}, {kB1, kB02, "5", false},
     {kB02, kB005, "9", false}, {kB005, kNoScale, "13", false}},
    5};
// The first band is wider than the second, with fills of 4 and 2, so trunk roads stand out at
// small scales and become thinner past 1:200000 before they grow again.
constexpr AutoKindTable kAutoTrunk = {
    {{kB5, kB2, "7", false}, {kB2, kB1, "5", false}, {kB1, kB02, "8.5", false},
     {kB02, kB005, "12.5", false}, {kB005, kNoScale, "17", false}},
    {{kB5, kB2, "6", true}, {kB2, kB1, "4", false}, {kB1, kB02, "7.5", false},
     {kB02, kB005, "11.5", false}, {kB005, kNoScale, "16", false}},
    {{kB5, kB2, "4", false}, {kB2, kB1, "2", false}, {kB1, kB02, "5", false},
     {kB02, kB005, "9", false}, {kB005, kNoScale, "14", false}},
    5};
// Motorways have one band from 500000 to 100000. Their first bridge band has
// no filter: it lies under every way of the layer.
constexpr AutoKindTable kAutoMotorway = {
    {{kB5, kB1, "7", true}, {kB1, kB02, "7.5", false}, {kB02, kB005, "11", false},
     {kB005, kNoScale, "14", false}},
    {{kB5, kB1, "6", true}, {kB1, kB02, "6.5", false}, {kB02, kB005, "10", false},
     {kB005, kNoScale, "13", false}},
    {{kB5, kB1, "4", false}, {kB1, kB02, "5", false}, {kB02, kB005, "8.5", false},
     {kB005, kNoScale, "11", false}},
    4};

// Minor roads have no table here and would fall into the motorway default. Callers branch on
// kMinor first and use the MinorRow tables for them.
const AutoKindTable& AutoTableOf(int kind) {
  switch (kind) {
    case kSecondary: return kAutoSecondary;
    case kPrimary: return kAutoPrimary;
    case kTrunk: return kAutoTrunk;
    default: return kAutoMotorway;
  }
}

// Writes one rule per band in a fixed dark colour. The colours of the style record play no part in
// bridges, in this mode or in the fixed-width one.
void OutAutoBridgeRules(WriterContext& ctx, int kind) {
  const AutoKindTable& t = AutoTableOf(kind);
  std::string filter = And(kRoadKinds[kind].classTest, kBridgeTest);
  for (int i = 0; i < t.bandCount; ++i) {
    const AutoBand& b = t.bridge[i];
    bool noFilter = kind == kMotorway && i == 0;
    // Both arms are views, so the filter text is not copied for each band. The string they point
    // to lives until the loop ends.
    OutRuleOpen(ctx, noFilter ? std::string_view() : std::string_view(filter), b.maxScale,
                b.minScale);
    OutRoadLine(ctx, "#202020", b.width, b.opaque ? "1.000" : nullptr);
    OutRuleClose(ctx);
  }
}

// Casing (casing = true) or fill bands: each band an open and a tunnel rule.
void OutAutoLineRules(WriterContext& ctx, int kind, bool casing) {
  const AutoKindTable& t = AutoTableOf(kind);
  const RoadLineStyle& r = RoadStyleOf(*ctx.style, kind);
  // One routine serves both parts: the flag picks the colour, the tunnel test and the band array
  // together.
  uint32_t color = casing ? r.outlineColor : r.lineColor;
  HexOpacity normal = ColorTexts(color);
  // Tunnels are faded by mixing the line colour with the land colour, not by opacity. The opacity
  // texts of both colours stay unused here: bands of these kinds write "1.000" or nothing.
  HexOpacity tunnel = ColorTexts(BlendWithLandColor(ctx, color));
  const char* tunnelTest =
      casing && kRoadKinds[kind].longTunnelCasing ? kLongTunnelTest : kShortTunnelTest;
  // Both filters must come from the same tunnel test. With different tests a way tagged tunnel '1'
  // could match both rules or neither.
  std::string open = AndNot(kRoadKinds[kind].classTest, tunnelTest);
  std::string closed = And(kRoadKinds[kind].classTest, tunnelTest);
  const AutoBand* bands = casing ? t.casing : t.fill;
  for (int i = 0; i < t.bandCount; ++i) {
    const AutoBand& b = bands[i];
    OutRuleOpen(ctx, open, b.maxScale, b.minScale);
    OutRoadLine(ctx, normal.color, b.width, b.opaque ? "1.000" : nullptr);
    OutRuleClose(ctx);
    OutRuleOpen(ctx, closed, b.maxScale, b.minScale);
    OutRoadLine(ctx, tunnel.color, b.width, b.opaque ? "1.000" : nullptr);
    OutRuleClose(ctx);
  }
}

// ---- Automatic rules of minor roads ---------------------------------------------------

constexpr const char kTertiary[] = "[highway] = 'tertiary'";
constexpr const char kService[] = "[highway] = 'service'";
constexpr const char kResidentialGroup[] =
    "([highway] = 'residential' or [highway] = 'minor' or [highway] = 'unclassified' or "
    "[highway] = 'road')";
// The residential group plus tertiary. From 1:10000 on, bridges and casings give these the same
// width, so one row replaces two.
constexpr const char kWideGroup[] =
    "([highway] = 'tertiary' or [highway] = 'residential' or [highway] = 'minor' or "
    "[highway] = 'unclassified' or [highway] = 'road')";

// Bridge and casing rows pass the group through And or AndNot, so a group with several values must
// be parenthesised there. Fill rows use it as the whole filter and can do without.
struct MinorRow {
  long long maxScale, minScale;
  const char* group;
  const char* width;
};
// Each row is one pixel wider than the casing row at the same position, for example 8.5 against
// 7.5 for tertiary roads between 1:50000 and 1:10000. Service roads start only at 1:50000.
constexpr MinorRow kMinorBridgeRows[] = {
    {100000, 50000, kTertiary, "7"},       {100000, 50000, kResidentialGroup, "4"},
    {50000, 10000, kTertiary, "8.5"},      {50000, 10000, kResidentialGroup, "5.5"},
    {10000, 5000, kWideGroup, "12"},       {5000, kNoScale, kWideGroup, "17"},
    {50000, 10000, kService, "4"},         {10000, kNoScale, kService, "9"},
};
// Uses the same groups and scale bands as the bridge rows. A band changed here needs the same
// change there, or bridges appear without a casing or with the wrong edge.
constexpr MinorRow kMinorCasingRows[] = {
    {100000, 50000, kTertiary, "6"},       {100000, 50000, kResidentialGroup, "3"},
    {50000, 10000, kTertiary, "7.5"},      {50000, 10000, kResidentialGroup, "4.5"},
    {10000, 5000, kWideGroup, "11"},       {5000, kNoScale, kWideGroup, "16"},
    {50000, 10000, kService, "3"},         {10000, kNoScale, kService, "8"},
};
// Used for the single thin line between 1:200000 and 1:100000. Service roads and living streets
// are not in it; their own rows begin at 1:100000 and 1:50000.
constexpr const char kMinorFillAll[] =
    "[highway] = 'tertiary' or [highway] = 'residential' or [highway] = 'unclassified' or "
    "[highway] = 'road' or [highway] = 'proposed' or [highway]='construction'";
constexpr const char kMinorFillRoad[] =
    "[highway] = 'road' or [highway] = 'proposed' or [highway]='construction'";
constexpr const char kMinorFillResidential[] =
    "[highway] = 'residential' or [highway] = 'minor' or [highway] = 'unclassified'";
constexpr const char kMinorFillLiving[] = "[highway] = 'living_street'";
// Within one scale band the groups do not overlap, so a way is filled by one row at most. Keep
// this when adding values, since Mapnik by default applies every matching rule and a second match
// would draw the line twice.
constexpr MinorRow kMinorFillRows[] = {
    {200000, 100000, kMinorFillAll, "1"},
    {100000, 50000, kMinorFillRoad, "2"},        {50000, 10000, kMinorFillRoad, "3"},
    {10000, 5000, kMinorFillRoad, "9.4"},        {5000, 100, kMinorFillRoad, "13"},
    {100000, 50000, kMinorFillResidential, "2"}, {50000, 10000, kMinorFillResidential, "3"},
    {10000, 5000, kMinorFillResidential, "9.4"}, {5000, kNoScale, kMinorFillResidential, "13"},
    {50000, 10000, kMinorFillLiving, "3"},       {10000, 5000, kMinorFillLiving, "9.4"},
    {5000, kNoScale, kMinorFillLiving, "13"},
    {100000, 50000, kTertiary, "4.5"},           {50000, 10000, kTertiary, "6"},
    {10000, 5000, kTertiary, "9.4"},             {5000, kNoScale, kTertiary, "13"},
    {100000, 50000, kService, "1"},              {50000, 10000, kService, "2"},
    {10000, kNoScale, kService, "6"},
};

// The first row, for example, becomes the filter "[highway] = 'tertiary' and ([bridge] = 'yes' or
// [bridge] = 'true')" with a width of 7 between 1:100000 and 1:50000.
void OutMinorAutoBridgeRules(WriterContext& ctx) {
  for (const MinorRow& r : kMinorBridgeRows) {
    OutRuleOpen(ctx, And(r.group, kBridgeTest), r.maxScale, r.minScale);
    OutRoadLine(ctx, "#202020", r.width, nullptr);
    OutRuleClose(ctx);
  }
}

// Minor-road tunnels keep the outline colour and are dashed instead of faded.
void OutMinorAutoCasingRules(WriterContext& ctx) {
  const RoadLineStyle& r = ctx.style->minorRoadLine;
  HexOpacity c = ColorTexts(r.outlineColor);
  // Unlike the automatic bands of the larger kinds, minor roads carry the alpha of their style
  // colour into the output, for open roads and tunnels alike.
  std::string alpha = AlphaText3(r.outlineColor);
  for (const MinorRow& row : kMinorCasingRows) {
    OutRuleOpen(ctx, AndNot(row.group, kShortTunnelTest), row.maxScale, row.minScale);
    OutRoadLine(ctx, c.color, row.width, alpha.c_str());
    OutRuleClose(ctx);
    OutRuleOpen(ctx, And(row.group, kShortTunnelTest), row.maxScale, row.minScale);
    // Written out here because OutRoadLine sets round caps. These would lengthen each dash by half
    // the line width at both ends, 3 pixels at width 6, and so close the 2 pixel gaps of the "4,2"
    // pattern.
    Out(ctx,
        "    <LineSymbolizer stroke=\"%s\" stroke-width=\"%s\" stroke-opacity=\"%s\" "
        "stroke-dasharray=\"4,2\" />\n",
        c.color, row.width, alpha.c_str());
    OutRuleClose(ctx);
  }
}

// No tunnel test is added, so a tunnel gets the same fill as an open road and only its dashed
// casing tells them apart.
void OutMinorAutoFillRules(WriterContext& ctx) {
  const RoadLineStyle& r = ctx.style->minorRoadLine;
  HexOpacity c = ColorTexts(r.lineColor);
  std::string alpha = AlphaText3(r.lineColor);
  for (const MinorRow& row : kMinorFillRows) {
    OutRuleOpen(ctx, row.group, row.maxScale, row.minScale);
    OutRoadLine(ctx, c.color, row.width, alpha.c_str());
    OutRuleClose(ctx);
  }
}

// ---- Bridges, casings, fills ------------------------------------------------------------

void WriteBridgeStyle(WriterContext& ctx, int kind) {
  const RoadLineStyle& r = RoadStyleOf(*ctx.style, kind);
  // Mode 1 draws one fixed width at all scales and mode 2 the scale bands. With any other mode no
  // style element is written and the result flag stays as it was.
  int mode = RoadDisplayModeOf(*ctx.style, kind);
  if (mode == 1) {
    // One pixel wider than the casing, or than the fill without a casing.
    double width;
    // The sum is formed in long long, so two large widths cannot overflow a narrower integer. Both
    // are in tenths and are added before the conversion.
    if (r.outlineOn == 1)
      width = double(TenthsToPixels(static_cast<long long>(r.lineWidth) + r.outlineWidth)) + 1.0;
    else if (r.outlineOn == 0)
      width = double(TenthsToPixels(r.lineWidth)) + 1.0;
    else
      return;
    // Set only after the width is settled: an outline switch other than 0 or 1 returns above,
    // before the class counts as drawn and before a style is opened that nobody would close.
    ctx.result = 1;
    OutStyleOpen(ctx, StyleName(kind, "-bridge"));
    OutRuleOpen(ctx, And(kRoadKinds[kind].classTest, kBridgeTest), kAllScales, kNoScale);
    OutRoadLine(ctx, "#202020", Format("%1.3f", width), nullptr);
    OutRuleClose(ctx);
    OutStyleClose(ctx);
  } else if (mode == 2) {
    ctx.result = 1;
    OutStyleOpen(ctx, StyleName(kind, "-bridge"));
    if (kind == kMinor)
      OutMinorAutoBridgeRules(ctx);
    else
      OutAutoBridgeRules(ctx, kind);
    OutStyleClose(ctx);
  }
}

void WriteCasingStyle(WriterContext& ctx, int kind) {
  // The casing style is opened and closed in any case. With the outline off, or a mode other than
  // 1 or 2, it stays empty and the result flag is not raised, so a layer naming it still finds a
  // style.
  const RoadLineStyle& r = RoadStyleOf(*ctx.style, kind);
  int mode = RoadDisplayModeOf(*ctx.style, kind);
  OutStyleOpen(ctx, StyleName(kind, "-casing"));
  if (r.outlineOn == 1 && mode == 1) {
    ctx.result = 1;
    OutOnModeCasingRules(ctx, kind);
  } else if (r.outlineOn == 1 && mode == 2) {
    ctx.result = 1;
    if (kind == kMinor)
      OutMinorAutoCasingRules(ctx);
    else
      OutAutoLineRules(ctx, kind, true);
  }
  OutStyleClose(ctx);
}

void WriteFillStyle(WriterContext& ctx, int kind) {
  int mode = RoadDisplayModeOf(*ctx.style, kind);
  if (kind == kMinor) {
    // The minor-road fill counts as drawn whatever its mode.
    ctx.result = 1;
    // Must come before the style is opened. Only minor roads leave the style out completely; the
    // other kinds with mode 0 continue and produce an empty one.
    if (mode == 0) return;
  }
  OutStyleOpen(ctx, StyleName(kind, "-fill"));
  if (mode == 1) {
    ctx.result = 1;
    OutOnModeFillRules(ctx, kind);
  } else if (mode == 2) {
    ctx.result = 1;
    if (kind == kMinor)
      OutMinorAutoFillRules(ctx);
    else
      OutAutoLineRules(ctx, kind, false);
  }
  OutStyleClose(ctx);
}

// ---- Trams, buildings, terminals ----------------------------------------------------------

constexpr const char kTramFilter[] =
    "[railway]='tram' or [railway]='light_rail' or [railway]='subway'";

void WriteTramStyle(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  // Zero writes nothing at all. Mode 1 uses the width of the style record, and every other value
  // is handled as automatic by the else branch below.
  if (s.tramDisplayMode == 0) return;
  ctx.result = 1;
  const TrackLineStyle& t = s.tramLine;
  // The names are easily swapped: "color" paints the dashes and "color2" the solid line beneath
  // them.
  HexOpacity dashColor = ColorTexts(t.color);
  HexOpacity base = ColorTexts(t.color2);
  OutStyleOpen(ctx, "trams");
  if (s.tramDisplayMode == 1) {
    // The dash unit follows the width, so a line of 8 asks for 5. Widths of 3 or less give zero or
    // a negative number, which is why the value passes through ClampDashUnit; the long long keeps
    // the subtraction from overflowing.
    std::string dash = TrackDashText(t.dashStyle, ClampDashUnit(static_cast<long long>(t.width) - 3), 4);
    // The solid line must be written first. The dashed rule has the same filter and width and is
    // painted over it, leaving the base colour visible in the gaps; in the opposite order the
    // dashes would be covered.
    OutRuleOpen(ctx, kTramFilter, kAllScales, kNoScale);
    Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%d\" />\n",
        base.color, base.opacity, t.width);
    OutRuleClose(ctx);
    OutRuleOpen(ctx, kTramFilter, kAllScales, kNoScale);
    Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%d\"%s />\n",
        dashColor.color, dashColor.opacity, t.width, dash.c_str());
    OutRuleClose(ctx);
  } else {
    // The automatic line is always 3 pixels wide, so the dash unit is a constant too and the width
    // of the record is not used.
    std::string dash = TrackDashText(t.dashStyle, 1, 4);
    for (int band = 0; band < 2; ++band) {
      long long maxScale = band == 0 ? 100000 : 20000;
      long long minScale = band == 0 ? 20000 : kNoScale;
      OutRuleOpen(ctx, kTramFilter, maxScale, minScale);
      Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-width=\"3\" stroke-opacity=\"%s\" />\n",
          base.color, base.opacity);
      OutRuleClose(ctx);
      OutRuleOpen(ctx, kTramFilter, maxScale, minScale);
      Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-width=\"3\" stroke-opacity=\"%s\"%s />\n",
          dashColor.color, dashColor.opacity, dash.c_str());
      OutRuleClose(ctx);
    }
  }
  OutStyleClose(ctx);
}

// A hidden style keeps its rules but paints with opacity zero. The preview needs this because its
// buildings layer is written without looking at the building switch and must find a style of this
// name.
void OutBuildingStyle(WriterContext& ctx, bool hidden) {
  HexOpacity c = ColorTexts(ctx.style->buildingColor);
  const char* opacity = hidden ? "0.00" : c.opacity;
  OutStyleOpen(ctx, "buildings");
  OutRuleOpen(ctx, "", 100000, kNoScale);
  Out(ctx, "    <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n", c.color, opacity);
  OutRuleClose(ctx);
  // Outlines are added only from 1:25000, where buildings are large enough to carry them. Their
  // colour is fixed, but they take the opacity of the fill so that both vanish together when
  // hidden.
  OutRuleOpen(ctx, "", 25000, kNoScale);
  Out(ctx,
      "    <LineSymbolizer stroke=\"#330066\" stroke-opacity=\"%s\" stroke-width=\"0.2\" />\n",
      opacity);
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

void WriteBuildingStyle(WriterContext& ctx) {
  // Returns before the result flag is set, so a class with land made transparent or with the
  // switch off writes no style and does not count as drawn.
  if (ctx.style->transparentAreas == 2 || ctx.style->layerSwitches[30] != 1) return;
  ctx.result = 1;
  OutBuildingStyle(ctx, false);
}

void WriteTerminalStyle(WriterContext& ctx) {
  if (ctx.style->transparentAreas == 2 || ctx.style->showTerminal != 1) return;
  ctx.result = 1;
  const EffectSettings& e = ClassEffect(ctx, 117);
  OutStyleOpen(ctx, "aeroway_terminal");
  OutRuleOpen(ctx, "[aeroway] = 'terminal'", 200000, kNoScale);
  OutText(ctx, "    <PolygonSymbolizer fill=\"#00ff00\" />\n");
  OutRuleClose(ctx);
  // The fringe gets a second rule with the same filter and scale, placed after the fill so that it
  // is painted on top of it.
  if (e.deformOn != 0) {
    OutRuleOpen(ctx, "[aeroway] = 'terminal'", 200000, kNoScale);
    OutFringeSymbolizer(ctx, e.deformLevel);
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

// ---- Road names ----------------------------------------------------------------------------

struct RoadTextKind {
  // Selects both the line record and the display mode, so names and shields disappear together
  // with the road itself.
  int kind;
  const char* styleName;
  // Compared for equality, so link roads such as 'motorway_link' get no shield although the line
  // styles draw them with their main kind.
  const char* highway;  // value in the shield filter
  const char* picture;  // "<picture><n>.png"
  // Also the longest reference that gets a shield: there is one picture and one rule per length
  // from 1 to this number, and longer texts match no rule.
  int shieldCount;
  const char* shieldFill;
  // Applies to label mode 2 only. In mode 1 the shields are written with kNoScale instead.
  long long autoShieldMax;
  bool nameRules;
  bool haloed;  // name rules with halo-radius 1 and a white halo
};

constexpr RoadTextKind kRoadTextKinds[] = {
    {kMotorway, "motorway-text", "motorway", "motorway_shield", 6, "#ffffff", 500000, false, false},
    {kTrunk, "trunk-text", "trunk", "trunk_shield", 8, "#000000", 500000, true, false},
    {kPrimary, "primary-text", "primary", "primary_shield", 8, "#000000", 500000, true, false},
    {kSecondary, "secondary-text", "secondary", "secondary_shield", 8, "#999999", 250000, true,
     true},
};

// Without a halo the radius is "0" and the halo colour is left out, as it would have no effect.
void OutNameSymbolizer(WriterContext& ctx, const char* size, bool haloed) {
  Out(ctx,
      "    <TextSymbolizer fontset-name=\"book-fonts\" size=\"%s\" fill=\"black\" "
      "halo-radius=\"%s\"%s placement=\"line\">[name]</TextSymbolizer>\n",
      size, haloed ? "1" : "0", haloed ? " halo-fill=\"#ffffff\"" : "");
}

// The picture has a fixed size, so it is chosen by the length of the reference: trunk with length
// 3 uses "trunk_shield3.png". The extra text goes straight behind an attribute and must be empty
// or begin with a space.
void OutShieldRule(WriterContext& ctx, const char* highway, int length, const char* fill,
                   const char* picture, long long maxScale, int spacing, const char* extra) {
  OutRuleOpen(ctx, Format("[highway] = '%s' and [length] = %d", highway, length), maxScale,
              kNoScale);
  std::string file = SymbolPath(ctx, Format("%s%d.png", picture, length));
  // The spacing keeps repeated shields of one road apart. Mapnik's
  // minimum-distance would keep it as a margin around every label placed
  // before, and the place names are placed first: a shield near a town would
  // be dropped although nothing takes its room.
  Out(ctx,
      "    <ShieldSymbolizer fontset-name=\"bold-fonts\" size=\"11\" fill=\"%s\" "
      "placement=\"line\" file=\"%s\" repeat-distance=\"%d\"%s>[ref]</ShieldSymbolizer>\n",
      fill, file.c_str(), spacing, extra);
  OutRuleClose(ctx);
}

void WriteMainRoadTextStyle(WriterContext& ctx, const RoadTextKind& k) {
  const RoadLineStyle& r = RoadStyleOf(*ctx.style, k.kind);
  int mode = RoadDisplayModeOf(*ctx.style, k.kind);
  // No style is written in these cases, not even an empty one. This differs from
  // "minor-roads-text", which always exists.
  if (mode == 0 || (r.labelMode != 1 && r.labelMode != 2)) return;
  bool automatic = r.labelMode == 2;
  ctx.result = 1;
  OutStyleOpen(ctx, k.styleName);
  if (k.nameRules) {
    // Automatic names appear from 1:75000 and grow from size 8 through 9 to 10. In label mode 1 a
    // single rule with size 8 covers everything.
    if (automatic) {
      static constexpr struct { long long maxScale, minScale; const char* size; } kBands[] = {
          {75000, 50000, "8"}, {50000, 20000, "9"}, {20000, kNoScale, "10"}};
      for (const auto& b : kBands) {
        OutRuleOpen(ctx, "", b.maxScale, b.minScale);
        OutNameSymbolizer(ctx, b.size, k.haloed);
        OutRuleClose(ctx);
      }
    } else {
      OutRuleOpen(ctx, "", kNoScale, kNoScale);
      OutNameSymbolizer(ctx, "8", k.haloed);
      OutRuleClose(ctx);
    }
  }
  for (int n = 1; n <= k.shieldCount; ++n) {
    std::string extra;
    // The longer motorway shields state their size: lengths 4, 5 and 6 give widths of 38, 45 and
    // 52, that is 7 more pixels for each character. Shorter ones leave the size to the picture.
    if (!automatic && k.kind == kMotorway && n >= 4)
      extra = Format(" type=\"png\" width=\"%d\" height=\"17\"", 38 + 7 * (n - 4));
    // This is a fixed addition; the repeat distance from the style record is still written for
    // trunk shields as well.
    if (!automatic && k.kind == kTrunk) extra = " spacing=\"100\"";
    OutShieldRule(ctx, k.highway, n, k.shieldFill, k.picture, automatic ? k.autoShieldMax : kNoScale,
                  r.labelSpacing, extra.c_str());
  }
  OutStyleClose(ctx);
}

// No halo colour is given, so Mapnik's default white is used. As with shields, the extra text must
// be empty or begin with a space.
void OutMinorNameSymbolizer(WriterContext& ctx, const char* size, const char* extra) {
  Out(ctx,
      "    <TextSymbolizer fontset-name=\"book-fonts\" size=\"%s\" fill=\"#000\" "
      "halo-radius=\"1\" placement=\"line\"%s>[name]</TextSymbolizer>\n",
      size, extra);
}

void WriteRoadNameStyles(WriterContext& ctx) {
  for (const RoadTextKind& k : kRoadTextKinds) WriteMainRoadTextStyle(ctx, k);

  // Pedestrian names are always written but never make the class drawn.
  OutStyleOpen(ctx, "pedestrian-text");
  OutRuleOpen(ctx, "[highway] = 'pedestrian'", 25000, 5000);
  OutMinorNameSymbolizer(ctx, "9", "");
  OutRuleClose(ctx);
  OutRuleOpen(ctx, "[highway] = 'pedestrian'", 5000, kNoScale);
  OutMinorNameSymbolizer(ctx, "11", "");
  OutRuleClose(ctx);
  OutStyleClose(ctx);

  const RoadLineStyle& minor = ctx.style->minorRoadLine;
  // Opened before the label mode is tested, so the style exists even when minor roads or their
  // names are switched off; it is then empty and does not raise the result flag.
  OutStyleOpen(ctx, "minor-roads-text");
  if ((minor.labelMode == 1 || minor.labelMode == 2) && ctx.style->minorRoadDisplayMode != 0) {
    ctx.result = 1;
    bool automatic = minor.labelMode == 2;
    struct Row {
      const char* filter;  // nullptr: else rule
      long long maxScale, minScale;
      const char* size;
      const char* extra;
    };
    // The rows without a filter catch what the others leave, such as service roads. Mapnik applies
    // an else rule only where no filtered rule active at that scale matched, so a new row for a
    // road value also takes it out of these two. Roads under construction are named from 1:100000,
    // the others from 1:25000.
    static constexpr Row kRows[] = {
        {"[highway] = 'tertiary'", 25000, 5000, "9", ""},
        {"[highway] = 'tertiary'", 5000, kNoScale, "11", ""},
        {"[highway] = 'proposed' or [highway]='construction'", 100000, 10000, "9", ""},
        {"[highway] = 'proposed' or [highway]='construction'", 10000, kNoScale, "11", ""},
        {"[highway] = 'unclassified' or [highway] = 'residential'", 25000, 5000, "9",
         " spacing=\"300\""},
        {"[highway] = 'unclassified' or [highway] = 'residential'", 5000, kNoScale, "11",
         " spacing=\"400\""},
        {nullptr, 25000, 5000, "9", ""},
        {nullptr, 5000, kNoScale, "11", ""},
    };
    for (const Row& r : kRows) {
      if (r.filter)
        OutRuleOpen(ctx, r.filter, r.maxScale, r.minScale);
      else
        OutElseRuleOpen(ctx, r.maxScale, r.minScale);
      OutMinorNameSymbolizer(ctx, r.size, r.extra);
      OutRuleClose(ctx);
    }
    // Only tertiary roads get shields in this style. Automatic mode starts them at 1:25000,
    // together with the tertiary names.
    for (int n = 1; n <= 8; ++n)
      OutShieldRule(ctx, "tertiary", n, "#999", "tertiary_shield", automatic ? 25000 : kNoScale,
                    minor.labelSpacing, "");
  }
  OutStyleClose(ctx);
}

}  // namespace

// ---- Shared with the reduced preview map ------------------------------------------

void OutOnModeCasingRules(WriterContext& ctx, int kind) {
  // Needed before the table access: RoadStyleOf would accept a wrong kind as motorway, but
  // kRoadKinds would be read outside its bounds.
  if (kind < 0 || kind >= kRoadKindCount) return;
  const RoadLineStyle& r = RoadStyleOf(*ctx.style, kind);
  // The casing is a full line under the fill, not two edges. A line of 60 tenths with an outline
  // of 20 gives a casing of 80, of which 10 show on either side.
  std::string width =
      Format("%1.3f", double(TenthsToPixels(static_cast<long long>(r.lineWidth) + r.outlineWidth)));
  std::string alpha = AlphaText3(r.outlineColor);
  HexOpacity c = ColorTexts(r.outlineColor);
  const char* tunnelTest = kRoadKinds[kind].longTunnelCasing ? kLongTunnelTest : kShortTunnelTest;
  OutRuleOpen(ctx, AndNot(kRoadKinds[kind].classTest, tunnelTest), kAllScales, kNoScale);
  OutRoadLine(ctx, c.color, width, alpha.c_str());
  OutRuleClose(ctx);
  // Minor-road tunnels get no casing at all with fixed widths, since the rule above excludes them.
  // The dashed casing exists only in automatic mode.
  if (kind == kMinor) return;
  // The tunnel colour is mixed with the land colour, while the alpha stays that of the original
  // outline colour.
  HexOpacity tunnel = ColorTexts(BlendWithLandColor(ctx, r.outlineColor));
  OutRuleOpen(ctx, And(kRoadKinds[kind].classTest, tunnelTest), kAllScales, kNoScale);
  OutRoadLine(ctx, tunnel.color, width, alpha.c_str());
  OutRuleClose(ctx);
}

void OutOnModeFillRules(WriterContext& ctx, int kind) {
  if (kind < 0 || kind >= kRoadKindCount) return;
  const RoadLineStyle& r = RoadStyleOf(*ctx.style, kind);
  std::string width = Format("%1.3f", double(TenthsToPixels(r.lineWidth)));
  std::string alpha = AlphaText3(r.lineColor);
  HexOpacity c = ColorTexts(r.lineColor);
  // One rule covers open roads and tunnels. It also lists proposed roads, roads under construction
  // and living streets, which the class test lacks, so those get a fill but neither casing nor
  // bridge.
  if (kind == kMinor) {
    OutRuleOpen(ctx,
                "[highway] = 'proposed' or [highway]='construction' or [highway] = 'service' or "
                "[highway] = 'tertiary' or [highway] = 'residential' or [highway] = 'minor' or "
                "[highway] = 'unclassified' or [highway] = 'road' or [highway] = 'living_street'",
                kAllScales, kNoScale);
    OutRoadLine(ctx, c.color, width, alpha.c_str());
    OutRuleClose(ctx);
    return;
  }
  HexOpacity tunnel = ColorTexts(BlendWithLandColor(ctx, r.lineColor));
  // The short tunnel test is used here for every kind, even where the casing of that kind uses the
  // long one.
  OutRuleOpen(ctx, AndNot(kRoadKinds[kind].classTest, kShortTunnelTest), kAllScales, kNoScale);
  OutRoadLine(ctx, c.color, width, alpha.c_str());
  OutRuleClose(ctx);
  OutRuleOpen(ctx, And(kRoadKinds[kind].classTest, kShortTunnelTest), kAllScales, kNoScale);
  OutRoadLine(ctx, tunnel.color, width, alpha.c_str());
  OutRuleClose(ctx);
}

void WriteRoadStyles(WriterContext& ctx) {
  if (!ctx.style) return;
  int c = ctx.layerClass;
  // Subtracting the first class of the group gives the RoadKind: class 108 is a casing and 108 -
  // 105 = 3 means trunk. Classes outside the listed ranges write nothing.
  if (c >= 100 && c <= 104)
    WriteBridgeStyle(ctx, c - 100);
  else if (c >= 105 && c <= 109)
    WriteCasingStyle(ctx, c - 105);
  else if (c >= 110 && c <= 114)
    WriteFillStyle(ctx, c - 110);
  else if (c == 115)
    WriteTramStyle(ctx);
  else if (c == 116)
    WriteBuildingStyle(ctx);
  else if (c == 117)
    WriteTerminalStyle(ctx);
  else if (c == 120)
    WriteRoadNameStyles(ctx);
}

void WritePreviewRoadStyles(WriterContext& ctx) {
  if (!ctx.style) return;
  const MapStyleRecord& s = *ctx.style;
  // The preview borrows writers that may raise the flag for a class of their own. Saving it here
  // and restoring it at the end keeps the result that earlier writers left for BuildDefinition.
  int savedResult = ctx.result;
  // WritePreviewLayers compares the same span with its own table. The limits used below must agree
  // with that table, or a layer would name a style that was not written.
  double span = s.areaEast - s.areaWest;
  // Motorways and trunk roads exist only below their span; the smaller kinds
  // always have their (possibly empty) styles.
  if (span < 4) {
    if (s.motorwayLine.outlineOn == 1) {
      OutStyleOpen(ctx, "motorway-casing");
      OutOnModeCasingRules(ctx, kMotorway);
      OutStyleClose(ctx);
    }
    OutStyleOpen(ctx, "motorway-fill");
    // The preview always uses the fixed-width rules and does not ask for the display mode, so a
    // kind with mode 0 is still drawn here.
    OutOnModeFillRules(ctx, kMotorway);
    OutStyleClose(ctx);
  }
  if (span < 2) {
    if (s.trunkLine.outlineOn == 1) {
      OutStyleOpen(ctx, "trunk-casing");
      OutOnModeCasingRules(ctx, kTrunk);
      OutStyleClose(ctx);
    }
    OutStyleOpen(ctx, "trunk-fill");
    OutOnModeFillRules(ctx, kTrunk);
    OutStyleClose(ctx);
  }
  static constexpr struct { int kind; double bound; } kSmaller[] = {
      {kPrimary, 2}, {kSecondary, 1}, {kMinor, 0.25}};
  for (const auto& k : kSmaller) {
    // Outside the span both styles are still written, just without rules. For the casing the
    // outline switch must be on as well.
    bool inSpan = span < k.bound;
    OutStyleOpen(ctx, StyleName(k.kind, "-casing"));
    if (inSpan && RoadStyleOf(s, k.kind).outlineOn == 1) OutOnModeCasingRules(ctx, k.kind);
    OutStyleClose(ctx);
    OutStyleOpen(ctx, StyleName(k.kind, "-fill"));
    if (inSpan) OutOnModeFillRules(ctx, k.kind);
    OutStyleClose(ctx);
  }
  if (span < 0.1) {
    // The land test matches the one in the layer table. A building switch of 0 gives the invisible
    // variant, so the layer keeps a valid style name.
    if (s.transparentAreas != 2) OutBuildingStyle(ctx, s.layerSwitches[30] == 0);
    if (s.pedestrianLine.displayOn != 0) WritePedestrianFillStyle(ctx, true);
  }
  ctx.result = savedResult;
}
