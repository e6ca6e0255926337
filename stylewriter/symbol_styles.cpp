// Symbol styles of class 122: stations, symbols, the points-of-interest
// styles, aerialways and cliffs, directions.
#include <string>

#include "stylewriter/style_rules.h"
#include "stylewriter/symbol_style_tables.h"

namespace {

// Turns the switches of the style record into the symbol style text of class 122.
// WriteSymbolStyles tests the switches in a fixed order and hands a constant table to
// WriteSymbolStyle, which opens a style, has OutSymbolRule write each table entry and closes it
// again. The direction arrows take their own path, with filters and dash patterns held inside
// their writer. Everything is appended to the definition in ctx, so call order is text order, and
// ctx.result becomes 1 as soon as one style is written.
void OutSymbolRule(WriterContext& ctx, const SymbolRule& r) {
  OutRuleOpen(ctx, r.filter, r.maxScale, r.minScale);
  if (r.picture) {
    std::string file = SymbolPath(ctx, r.picture);
    switch (r.kind) {
      case SymbolKind::kLinePattern:
        Out(ctx, "    <LinePatternSymbolizer file=\"%s\" />\n", file.c_str());
        break;
      case SymbolKind::kPointNoOverlap:
        Out(ctx, "    <PointSymbolizer file=\"%s\" allow-overlap=\"false\" />\n", file.c_str());
        break;
      default:
        Out(ctx, "    <PointSymbolizer file=\"%s\" />\n", file.c_str());
        break;
    }
  }
  // Picture and text are independent: a rule may have either or both, and the picture's symbolizer
  // then comes first.
  if (r.text) {
    const SymbolText& t = *r.text;
    // The blank belongs to the attribute, so a null dy adds nothing to the tag, while "8" adds
    // dy="8" after one blank.
    std::string dy = t.dy ? Format(" dy=\"%s\"", t.dy) : std::string();
    Out(ctx,
        "    <TextSymbolizer fontset-name=\"%s\" size=\"%s\" fill=\"%s\"%s halo-radius=\"1\" "
        "wrap-width=\"0\">[name]</TextSymbolizer>\n",
        t.fontset, t.size, t.fill, dy.c_str());
  }
  OutRuleClose(ctx);
}

void WriteSymbolStyle(WriterContext& ctx, const SymbolStyle& style) {
  ctx.result = 1;
  OutStyleOpen(ctx, style.name);
  for (size_t i = 0; i < style.ruleCount; ++i) OutSymbolRule(ctx, style.rules[i]);
  OutStyleClose(ctx);
}

// One-way arrows from stacked dashed strokes, one mark every 174 pixels.
void WriteDirectionsStyle(WriterContext& ctx) {
  // The four dash texts belong to stroke widths 1 to 4. Each adds up to 174 (0+12+10+152,
  // 0+18+1+155), so the strokes stay aligned along the line; a different sum would let them drift
  // apart. In the first rule the thin stroke covers 12 to 22 and the widest 18 to 19, so the mark
  // tapers forwards. In the second the widest covers 15 to 16, so it tapers backwards.
  static constexpr struct {
    const char* filter;
    const char* dashes[4];
  } kRules[] = {
      {"[oneway] = 'yes' or [oneway] = 'true' or [oneway] = '1'",
       {"0,12,10,152", "0,12,9,153", "0,18,2,154", "0,18,1,155"}},
      {"[oneway] = '-1'", {"0,12,10,152", "0,13,9,152", "0,14,2,158", "0,15,1,158"}},
  };
  ctx.result = 1;
  OutStyleOpen(ctx, "directions");
  for (const auto& r : kRules) {
    OutRuleOpen(ctx, r.filter, 10000, kNoScale);
    for (int w = 1; w <= 4; ++w)
      Out(ctx,
          "    <LineSymbolizer stroke=\"#6c70d5\" stroke-linejoin=\"bevel\" stroke-width=\"%d\" "
          "stroke-dasharray=\"%s\" />\n",
          w, r.dashes[w - 1]);
    OutRuleClose(ctx);
  }
  OutStyleClose(ctx);
}

}  // namespace

void WriteSymbolStyles(WriterContext& ctx) {
  // Without a record nothing is written and ctx.result keeps its value.
  if (!ctx.style) return;
  const MapStyleRecord& s = *ctx.style;
  // Only the value 1 switches a style on.
  if (s.showStations == 1) WriteSymbolStyle(ctx, kStationsStyle);
  if (s.showOtherSymbols == 1) WriteSymbolStyle(ctx, kSymbolsStyle);
  if (s.showSustenance == 1) WriteSymbolStyle(ctx, kSustenanceStyle);
  if (s.showEducation == 1) WriteSymbolStyle(ctx, kEducationStyle);
  if (s.showTransportation == 1) WriteSymbolStyle(ctx, kTransportationStyle);
  if (s.showFinancial == 1) WriteSymbolStyle(ctx, kFinancialStyle);
  if (s.showHealthcare == 1) WriteSymbolStyle(ctx, kHealthcareStyle);
  if (s.showEntertainment == 1) WriteSymbolStyle(ctx, kEntertainmentStyle);
  if (s.showTourismSymbols == 1) WriteSymbolStyle(ctx, kTourismStyle);
  // Tested a second time so that these two styles follow the tourism style, as in the declared
  // writing order.
  if (s.showOtherSymbols == 1) {
    WriteSymbolStyle(ctx, kAerialwaysStyle);
    WriteSymbolStyle(ctx, kCliffsStyle);
  }
  if (s.showDirections == 1) WriteDirectionsStyle(ctx);
}
