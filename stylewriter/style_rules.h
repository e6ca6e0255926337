// Small building blocks of Style elements shared by the line, road, label,
// symbol and area style writers: style and rule tags, filters and scale
// bounds, and the few style parts that two files need.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "stylewriter/writer_context.h"

// Scale bound meaning "no bound here" in the rule helpers.
constexpr long long kNoScale = 0;
constexpr long long kAllScales = 250000000000LL;

inline void OutStyleOpen(WriterContext& ctx, std::string_view name) {
  ctx.styleNames.emplace_back(name);
  OutText(ctx, "<Style name=\"");
  OutText(ctx, name);
  OutText(ctx, "\">\n");
}
inline void OutStyleClose(WriterContext& ctx) { OutText(ctx, "</Style>\n\n"); }

// Opens a rule with its filter (XML-ready template text; empty for none) and
// its scale bounds (kNoScale for none), in the order filter, max, min.
inline void OutRuleOpen(WriterContext& ctx, std::string_view filter, long long maxScale,
                        long long minScale) {
  OutText(ctx, "  <Rule>\n");
  if (!filter.empty()) {
    OutText(ctx, "    <Filter>");
    OutText(ctx, filter);
    OutText(ctx, "</Filter>\n");
  }
  if (maxScale != kNoScale) Out(ctx, "    <MaxScaleDenominator>%lld</MaxScaleDenominator>\n", maxScale);
  if (minScale != kNoScale) Out(ctx, "    <MinScaleDenominator>%lld</MinScaleDenominator>\n", minScale);
}
inline void OutRuleClose(WriterContext& ctx) { OutText(ctx, "  </Rule>\n"); }

// The else rule: catches every feature that no other rule of the style took.
inline void OutElseRuleOpen(WriterContext& ctx, long long maxScale, long long minScale) {
  OutText(ctx, "  <Rule>\n    <ElseFilter/>\n");
  if (maxScale != kNoScale) Out(ctx, "    <MaxScaleDenominator>%lld</MaxScaleDenominator>\n", maxScale);
  if (minScale != kNoScale) Out(ctx, "    <MinScaleDenominator>%lld</MinScaleDenominator>\n", minScale);
}

// "<folder>symbols/<file>" for a picture of the data folder.
inline std::string SymbolPath(const WriterContext& ctx, std::string_view file) {
  std::string path = ctx.dataFolder;
  path += "symbols/";
  path += file;
  return path;
}

// The fringe picture of an area class, "<folder>symbols/fringe_<level>.png".
// Only the three levels 0 fine, 1 medium and 2 rough exist as pictures; a
// damaged level is held to that range so the definition still loads.
std::string FringePicturePath(const WriterContext& ctx, int deformLevel);
// <LinePatternSymbolizer file="..."/> with the class's fringe picture.
void OutFringeSymbolizer(WriterContext& ctx, int deformLevel);

// Width of a line given in tenths of a pixel, computed in single precision
// (texts "%1.3f"). The sum is taken in 64 bits so damaged widths cannot overflow.
inline float TenthsToPixels(long long tenths) { return float(tenths) / 10.0f; }

// Alpha of a colour as "%1.3f" (1.000 for 0xFF, 0.400 for 0x66).
inline std::string AlphaText3(uint32_t argb) {
  return Format("%1.3f", double(float(argb >> 24) / 255.0f));
}

// Dash unit of a line kind, held between 1 and a bound far above any real
// line so that the dash numbers (up to 12 units) never overflow.
inline int ClampDashUnit(long long w) {
  if (w < 1) return 1;
  if (w > 100000) return 100000;
  return int(w);
}

// The "pedestrian-fill" style of class 92. The reduced preview map draws its
// outline even when the outline is switched off (forceOutline).
void WritePedestrianFillStyle(WriterContext& ctx, bool forceOutline);

// The on-mode casing and fill rules of one road kind (0 minor, 1 secondary,
// 2 primary, 3 trunk, 4 motorway), shared by the road classes and the
// reduced preview map. Minor roads have no tunnel rules in the on mode.
void OutOnModeCasingRules(WriterContext& ctx, int kind);
void OutOnModeFillRules(WriterContext& ctx, int kind);
