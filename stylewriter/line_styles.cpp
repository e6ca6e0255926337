// Line styles of the airport apron (90), railway lines (91), the six path
// kinds (92-97), ferry routes (98) and runways and taxiways (99).
#include <cstdio>

#include "stylewriter/style_rules.h"

namespace {

// Texts of one path-like way: colours, widths and dash.
struct PathTexts {
  // Colour and opacity are separate texts because they go into separate attributes, stroke and
  // stroke-opacity.
  HexOpacity line;
  HexOpacity outline;
  std::string lineWidth;
  // Full width of the stroke under the line, not the width of the visible edge.
  std::string outlineWidth;
  std::string dash;
};

// Turns the record's numbers into attribute texts once, so that several rules can reuse them.
// forceOutline keeps the outline's own opacity even where the record has the outline switched off;
// the path kinds 93 to 97 pass false.
PathTexts MakePathTexts(const PathLineStyle& p, bool forceOutline) {
  PathTexts t;
  t.outline = ColorTexts(p.outlineColor);
  // A switched-off outline is still written, only invisible.
  if (p.outlineOn == 0 && !forceOutline) std::snprintf(t.outline.opacity, sizeof t.outline.opacity, "0.00");
  t.line = ColorTexts(p.lineColor);
  t.lineWidth = Format("%1.3f", double(TenthsToPixels(p.lineWidth)));
  // The outline is a wider stroke beneath the line, so the two widths add up: 30 and 20 tenths
  // give a stroke of 50, of which 10 show on each side. Widening to long long first keeps the sum
  // of two large widths from overflowing.
  t.outlineWidth =
      Format("%1.3f", double(TenthsToPixels(static_cast<long long>(p.lineWidth) + p.outlineWidth)));
  // Path widths are in tenths, so dividing by 10 makes the dash unit follow the line width in
  // pixels. The rail style passes its width undivided because it is already in pixels.
  t.dash = TrackDashText(p.dashStyle, ClampDashUnit(p.lineWidth / 10), 3);
  return t;
}

// The outline and line symbolizers every path-like way draws. Some kinds end
// the line symbolizer after its dash (no join or cap).
void OutPathPair(WriterContext& ctx, const PathTexts& t, bool lineJoinCap) {
  // Must come before the line: symbolizers of a rule are painted in order, and the wider outline
  // would otherwise cover it.
  Out(ctx,
      "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%s\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\" />\n",
      t.outline.color, t.outline.opacity, t.outlineWidth.c_str());
  // No space stands between the width and the dash in the format, so a dash text has to bring its
  // own leading space and attribute name, and an empty one leaves the element valid.
  Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%s\"%s%s />\n",
      t.line.color, t.line.opacity, t.lineWidth.c_str(), t.dash.c_str(),
      lineJoinCap ? " stroke-linejoin=\"round\" stroke-linecap=\"round\"" : "");
}

// Grey dashes beneath a tunnel way. The width is fixed per kind and does not follow the record, so
// the dashes stand out only where they are wider than the outline painted after them or where that
// is see-through.
void OutTunnelUnderlay(WriterContext& ctx, const char* width) {
  Out(ctx, "    <LineSymbolizer stroke=\"grey\" stroke-width=\"%s\" stroke-dasharray=\"4,2\" />\n",
      width);
}

struct PathKind {
  int layerClass;
  // Must equal the styleName in the layer table letter for letter, since OutStyleName leaves out a
  // name it doesn't find.
  const char* styleName;
  const char* filter;        // rule 1
  // The same condition as rule 1 with the tunnel test turned round, so a way matches one of the
  // two rules and not both. Tracks have nullptr and draw tunnels like any other track.
  const char* tunnelFilter;  // rule 2, or nullptr
  const char* tunnelWidth;
  // Rule 2 ignores this and always writes join and cap, so for bridleways the line differs between
  // open and tunnel stretches.
  bool lineJoinCap;  // rule 1's line symbolizer carries join and cap
};

// When a filter changes, both of its texts must change together, or ways would be drawn twice or
// not at all. The kinds differ in detail: only the path row also takes '1' as a tunnel value.
// Pedestrian ways (92) have no row because they need more rules than these two.
constexpr PathKind kPathKinds[] = {
    {93, "footway-fill",
     "([highway] = 'footway' or ([highway] = 'path' and [foot] = 'designated')) and not "
     "([tunnel]='yes' or [tunnel]='true')",
     "([highway] = 'footway' or ([highway] = 'path' and [foot] = 'designated')) and "
     "([tunnel]='yes' or [tunnel]='true')",
     "5.5", true},
    {94, "bridleway-fill",
     "([highway] = 'bridleway' or ([highway] = 'path' and [horse] = 'designated')) and not "
     "([tunnel]='yes' or [tunnel]='true')",
     "([highway] = 'bridleway' or ([highway] = 'path' and [horse] = 'designated')) and "
     "([tunnel]='yes' or [tunnel]='true')",
     "5", false},
    {95, "path-fill",
     "[highway] = 'path' and not ([tunnel] = 'yes' or [tunnel] = 'true' or [tunnel] = '1')",
     "[highway] = 'path' and ([tunnel] = 'yes' or [tunnel] = 'true' or [tunnel] = '1')", "5.5",
     true},
    {96, "track-fill", "[highway] = 'track'", nullptr, nullptr, true},
    {97, "cycleway-fill",
     "([highway] = 'cycleway' or ([highway] = 'path' and [bicycle] = 'designated')) and not "
     "([tunnel]='yes' or [tunnel]='true')",
     "([highway] = 'cycleway' or ([highway] = 'path' and [bicycle] = 'designated')) and "
     "([tunnel]='yes' or [tunnel]='true')",
     "5", true},
};

// Picks the record's settings for a class. Class 97 is served by the default, so a new class
// without a case of its own would silently take the cycleway settings.
const PathLineStyle& PathStyleOfClass(const MapStyleRecord& s, int layerClass) {
  switch (layerClass) {
    case 92: return s.pedestrianLine;
    case 93: return s.footwayLine;
    case 94: return s.bridlewayLine;
    case 95: return s.pathLine;
    case 96: return s.trackLine;
    default: return s.cycleLine;
  }
}

void WritePathStyle(WriterContext& ctx, const PathKind& kind) {
  const PathLineStyle& p = PathStyleOfClass(*ctx.style, kind.layerClass);
  // Tested before anything is written, so a kind that is off leaves neither an empty style nor a
  // set ctx.result.
  if (p.displayOn == 0) return;
  ctx.result = 1;
  PathTexts t = MakePathTexts(p, false);
  OutStyleOpen(ctx, kind.styleName);
  // The arguments are the largest and then the smallest denominator: drawn from 1:100000 inwards
  // with no lower bound.
  OutRuleOpen(ctx, kind.filter, 100000, kNoScale);
  OutPathPair(ctx, t, kind.lineJoinCap);
  OutRuleClose(ctx);
  if (kind.tunnelFilter) {
    OutRuleOpen(ctx, kind.tunnelFilter, 100000, kNoScale);
    OutTunnelUnderlay(ctx, kind.tunnelWidth);
    // The texts of rule 1 are used again, so a tunnel has the same colours and widths and differs
    // by the underlay.
    OutPathPair(ctx, t, true);
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

// ---- Railway lines --------------------------------------------------------

constexpr const char kDisusedRailFilter[] =
    "([railway] = 'disused' or [railway] = 'abandoned') and not [highway] &lt;&gt; ''";

// Seven one-pixel dashes per ten pixels stepping from white to grey.
void OutTunnelDotRamp(WriterContext& ctx) {
  // Each dash pattern adds up to 10 and paints one pixel, one further along each time: "1,9"
  // paints pixel 0, "0,1,1,8" skips one and paints pixel 1, and "0,6,1,3" paints pixel 6. Pixels 7
  // to 9 stay empty. A pattern with another sum would drift against the rest and break the ramp.
  static constexpr const char* kRamp[7][2] = {
      {"#ffffff", "1,9"},     {"#fdfdfd", "0,1,1,8"}, {"#ececec", "0,2,1,7"},
      {"#cacaca", "0,3,1,6"}, {"#afafaf", "0,4,1,5"}, {"#a1a1a1", "0,5,1,4"},
      {"#9b9b9b", "0,6,1,3"},
  };
  for (const auto& r : kRamp)
    Out(ctx,
        "    <LineSymbolizer stroke=\"%s\" stroke-width=\"3\" stroke-linejoin=\"round\" "
        "stroke-dasharray=\"%s\" />\n",
        r[0], r[1]);
}

// Draws a rail as two strokes, the wide base first and the narrower top over it. Only the top is
// dashed, so the base colour shows in the gaps and along the edges. Widths are whole pixels.
void OutRailPair(WriterContext& ctx, const HexOpacity& base, const HexOpacity& top,
                 long long baseWidth, long long topWidth, const std::string& dash) {
  Out(ctx,
      "    <LineSymbolizer stroke=\"%s\" stroke-width=\"%lld\" stroke-linejoin=\"round\" "
      "stroke-opacity=\"%s\" />\n",
      base.color, baseWidth, base.opacity);
  Out(ctx,
      "    <LineSymbolizer stroke=\"%s\" stroke-width=\"%lld\" stroke-linejoin=\"round\" "
      "stroke-opacity=\"%s\"%s />\n",
      top.color, topWidth, top.opacity, dash.c_str());
}

void WriteRailStyle(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  const TrackLineStyle& rail = s.railLine;
  // Opened before the mode is looked at, so a mode other than 1 or 2 gives an empty style and
  // leaves ctx.result as it was.
  OutStyleOpen(ctx, "rail-fill");
  if (s.railDisplayMode == 1) {
    ctx.result = 1;
    HexOpacity base = ColorTexts(rail.color2);
    HexOpacity top = ColorTexts(rail.color);
    // In mode 1 a tunnel is the same rail at half opacity; widths and dash stay the same.
    HexOpacity tunnelBase = ColorTexts(HalveOpacity(rail.color2));
    HexOpacity tunnelTop = ColorTexts(HalveOpacity(rail.color));
    std::string dash = TrackDashText(rail.dashStyle, ClampDashUnit(rail.width), 4);
    long long width = rail.width;
    OutRuleOpen(ctx,
                "([railway] = 'rail' or [railway]='narrow_gauge') and not ([tunnel] = 'yes' or "
                "[tunnel] = 'true')",
                kAllScales, kNoScale);
    // The extra 2 pixels give one pixel of base colour on each side: a rail of width 3 lies on a
    // base of 5.
    OutRailPair(ctx, base, top, width + 2, width, dash);
    OutRuleClose(ctx);
    OutRuleOpen(ctx,
                "([railway] = 'rail' or [railway]='narrow_gauge') and ([tunnel] = 'yes' or "
                "[tunnel] = 'true')",
                kAllScales, kNoScale);
    OutRailPair(ctx, tunnelBase, tunnelTop, width + 2, width, dash);
    OutRuleClose(ctx);
    // Ways that also carry a highway value are left out. The grey dashes are fixed and take
    // nothing from the record.
    OutRuleOpen(ctx, kDisusedRailFilter, kAllScales, kNoScale);
    OutText(ctx,
            "    <LineSymbolizer stroke=\"grey\" stroke-width=\"2\" stroke-linejoin=\"round\" "
            "stroke-dasharray=\"2,4\" />\n");
    OutRuleClose(ctx);
  } else if (s.railDisplayMode == 2) {
    ctx.result = 1;
    HexOpacity base = ColorTexts(rail.color2);
    HexOpacity top = ColorTexts(rail.color);
    // Unit 1 because the top stroke is always 1 pixel wide in this mode; the record's rail width
    // is not used, only its colours and dash style.
    std::string dash = TrackDashText(rail.dashStyle, 1, 4);
    const char* tunnel = "[railway] = 'rail' and ([tunnel] = 'yes' or [tunnel] = 'true')";
    const char* open = "[railway] = 'rail' and not ([tunnel] = 'yes' or [tunnel] = 'true')";
    OutRuleOpen(ctx, tunnel, 100000, 50000);
    OutTunnelDotRamp(ctx);
    OutRuleClose(ctx);
    OutRuleOpen(ctx, kDisusedRailFilter, 100000, kNoScale);
    OutText(ctx,
            "    <LineSymbolizer stroke=\"grey\" stroke-width=\"2\" stroke-linejoin=\"round\" "
            "stroke-dasharray=\"2,4\" />\n");
    OutRuleClose(ctx);
    // Both bands draw the same pair. The first ends at 50000 where the second begins, so there is
    // no gap in between.
    for (long long maxScale : {100000LL, 50000LL}) {
      OutRuleOpen(ctx, open, maxScale, maxScale == 100000 ? 50000 : kNoScale);
      OutRailPair(ctx, base, top, 3, 1, dash);
      OutRuleClose(ctx);
    }
    OutRuleOpen(ctx, "[railway] = 'rail' and ([bridge] = 'yes' or [bridge]='true')", 50000,
                kNoScale);
    OutText(ctx,
            "    <LineSymbolizer stroke=\"black\" stroke-width=\"7\" stroke-linejoin=\"round\" />\n"
            "    <LineSymbolizer stroke=\"white\" stroke-width=\"5\" stroke-linejoin=\"round\" />\n");
    OutRuleClose(ctx);
    OutRuleOpen(ctx, tunnel, 50000, kNoScale);
    OutTunnelDotRamp(ctx);
    OutRuleClose(ctx);
    // Mode 2 filters the main rules on 'rail' alone, so narrow gauge needs its own rules, in fixed
    // greys. In mode 1 it shares the rail's rules and colours.
    OutRuleOpen(ctx, "[railway]='narrow_gauge' and not ([tunnel]='yes' or [tunnel] = 'true')",
                100000, kNoScale);
    OutText(ctx, "    <LineSymbolizer stroke=\"#666\" stroke-width=\"2\" />\n");
    OutRuleClose(ctx);
    OutRuleOpen(ctx, "[railway]='narrow_gauge' and ([tunnel]='yes' or [tunnel] = 'true')", 100000,
                kNoScale);
    OutText(ctx,
            "    <LineSymbolizer stroke=\"#666\" stroke-width=\"3\" stroke-dasharray=\"5,3\" />\n"
            "    <LineSymbolizer stroke=\"#fff\" stroke-width=\"4\" />\n"
            "    <LineSymbolizer stroke=\"#aaa\" stroke-width=\"1.5\" />\n");
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

// ---- Ferry, runways, apron ---------------------------------------------------

void WriteFerryStyle(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  // The layer writer also drops class 98 when transparentAreas is 2, so style and layer go
  // together. Returning here keeps ctx.result untouched.
  if (s.transparentAreas == 2 || s.ferryDisplayMode == 0) return;
  ctx.result = 1;
  HexOpacity line = ColorTexts(s.ferryLine.color);
  HexOpacity base = ColorTexts(s.ferryLine.color2);
  // The width is fixed at 0.8, so the dash unit is fixed as well and only the dash style comes
  // from the record.
  std::string dash = TrackDashText(s.ferryLine.dashStyle, 1, 4);
  OutStyleOpen(ctx, "ferry");
  OutRuleOpen(ctx, "[route] = 'ferry'", 500000, kNoScale);
  // A dashed ferry line shows its second colour in the gaps.
  if (s.ferryLine.dashStyle != 0)
    Out(ctx,
        "     <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"0.8\" "
        "stroke-linejoin=\"round\" />\n",
        base.color, base.opacity);
  Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"0.8\"%s />\n",
      line.color, line.opacity, dash.c_str());
  OutRuleClose(ctx);
  OutStyleClose(ctx);
}

void WriteRunwayStyle(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  // Only 1 switches runways on, the same test as the class table's byte switch. Ferries above
  // accept any nonzero mode.
  if (s.transparentAreas == 2 || s.showRunway != 1) return;
  ctx.result = 1;
  struct Row {
    const char* filter;
    long long maxScale, minScale;
    const char* width;
  };
  // Strokes widen in steps as the map zooms in, and the bands of each kind join without a gap. At
  // 1:100000 a runway is 7 wide and a taxiway 1; at 1:30000 they are 18 and 4. The largest
  // denominator, 500000, equals the limit of class 99. From 50000 inwards the filters leave out
  // bridges.
  static constexpr Row kRows[] = {
      {"[aeroway] = 'runway'", 500000, 200000, "2"},
      {"[aeroway] = 'runway'", 200000, 50000, "7"},
      {"[aeroway] = 'runway' and not ([bridge]='yes' or [bridge]='true')", 50000, kNoScale, "18"},
      {"[aeroway] = 'taxiway'", 500000, 50000, "1"},
      {"[aeroway] = 'taxiway' and not ([bridge]='yes' or [bridge]='true')", 50000, 20000, "4"},
      {"[aeroway] = 'taxiway' and not ([bridge]='yes' or [bridge]='true')", 20000, kNoScale, "6"},
  };
  HexOpacity c = ColorTexts(s.runwayColor);
  OutStyleOpen(ctx, "aeroway_line");
  for (const Row& r : kRows) {
    OutRuleOpen(ctx, r.filter, r.maxScale, r.minScale);
    Out(ctx, "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%s\" />\n",
        c.color, c.opacity, r.width);
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

void WriteApronStyle(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  if (s.transparentAreas == 2 || s.showApron != 1) return;
  ctx.result = 1;
  const EffectSettings& e = ClassEffect(ctx, 90);
  OutStyleOpen(ctx, "aeroway_apron");
  OutRuleOpen(ctx, "[aeroway] = 'apron'", 200000, kNoScale);
  // A fixed fill colour; this style reads no apron colour from the record.
  OutText(ctx, "    <PolygonSymbolizer fill=\"#00ff00\" />\n");
  OutRuleClose(ctx);
  // The fringe is a second rule with the same filter and scales, so it follows the fill and traces
  // the edge of the same polygons.
  if (e.deformOn != 0) {
    OutRuleOpen(ctx, "[aeroway] = 'apron'", 200000, kNoScale);
    OutFringeSymbolizer(ctx, e.deformLevel);
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

}  // namespace

std::string FringePicturePath(const WriterContext& ctx, int deformLevel) {
  // Clamped so the name is one of fringe_0.png to fringe_2.png: -1 gives 0 and 7 gives 2.
  int level = deformLevel < 0 ? 0 : deformLevel > 2 ? 2 : deformLevel;
  return SymbolPath(ctx, Format("fringe_%d.png", level));
}

void OutFringeSymbolizer(WriterContext& ctx, int deformLevel) {
  Out(ctx, "    <LinePatternSymbolizer file=\"%s\" />\n",
      FringePicturePath(ctx, deformLevel).c_str());
}

void WritePedestrianFillStyle(WriterContext& ctx, bool forceOutline) {
  const MapStyleRecord& s = *ctx.style;
  PathTexts t = MakePathTexts(s.pedestrianLine, forceOutline);
  HexOpacity steps = ColorTexts(s.stepsColor);
  // Switched-off steps keep their rule but draw the coloured stroke invisibly. The faint white
  // band under it stays.
  if (s.layerSwitches[25] == 0) std::snprintf(steps.opacity, sizeof steps.opacity, "0.00");
  // These point into the strings of t, so t must not be changed while they are in use.
  const char* ow = t.outlineWidth.c_str();
  const char* lw = t.lineWidth.c_str();
  OutStyleOpen(ctx, "pedestrian-fill");
  OutRuleOpen(ctx, "[highway] = 'pedestrian'", 100000, kNoScale);
  OutPathPair(ctx, t, false);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, "[highway] = 'steps'", 100000, kNoScale);
  // Takes the outline's width but its own opacity of 0.4, so switching the outline off doesn't
  // remove it.
  Out(ctx, "    <LineSymbolizer stroke=\"#fff\" stroke-width=\"%s\" stroke-opacity=\"0.4\" />\n", ow);
  Out(ctx,
      "    <LineSymbolizer stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"%s\" "
      "stroke-dasharray=\"1,3\" stroke-linejoin=\"round\" stroke-linecap=\"round\" />\n",
      steps.color, steps.opacity, lw);
  OutRuleClose(ctx);
  OutRuleOpen(ctx, "[highway] = 'byway'", 100000, kNoScale);
  Out(ctx,
      "    <LineSymbolizer stroke=\"white\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
      "stroke-linecap=\"round\" stroke-opacity=\"0.4\" />\n",
      ow);
  Out(ctx,
      "    <LineSymbolizer stroke=\"#ffcc00\" stroke-width=\"%s\" stroke-dasharray=\"3,4\" "
      "stroke-linejoin=\"round\" stroke-linecap=\"round\" />\n",
      lw);
  OutRuleClose(ctx);
  // The two bands differ only in the dash: "2,4" from 1:100000 to 1:50000 and the longer "4,6"
  // closer in.
  for (int band = 0; band < 2; ++band) {
    OutRuleOpen(ctx, "[highway] = 'unsurfaced'", band == 0 ? 100000 : 50000,
                band == 0 ? 50000 : kNoScale);
    Out(ctx,
        "    <LineSymbolizer stroke=\"#fff\" stroke-width=\"%s\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\" stroke-opacity=\"0.4\" />\n",
        ow);
    Out(ctx,
        "    <LineSymbolizer stroke=\"#debd9c\" stroke-width=\"%s\" stroke-dasharray=\"%s\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\" />\n",
        lw, band == 0 ? "2,4" : "4,6");
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

void WriteLineStyles(WriterContext& ctx) {
  // The one null check for the whole group; the style functions called below dereference ctx.style
  // without testing it.
  if (!ctx.style) return;
  switch (ctx.layerClass) {
    case 90: WriteApronStyle(ctx); break;
    case 91: WriteRailStyle(ctx); break;
    case 92:
      if (ctx.style->pedestrianLine.displayOn != 0) {
        ctx.result = 1;
        WritePedestrianFillStyle(ctx, false);
      }
      break;
    case 93: case 94: case 95: case 96: case 97:
      // Finds the row by class number, not by position, so rows of kPathKinds may be reordered
      // freely.
      for (const PathKind& k : kPathKinds)
        if (k.layerClass == ctx.layerClass) WritePathStyle(ctx, k);
      break;
    case 98: WriteFerryStyle(ctx); break;
    case 99: WriteRunwayStyle(ctx); break;
    default: break;
  }
}
