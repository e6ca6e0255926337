// The first style groups of a definition: the background of class 0 (raster
// mosaics or land polygons), the land polygons of class 2, and the ocean
// polygons and administrative borders of class 119 and the preview map.
#include "stylewriter/writer_context.h"

namespace {

void OutRasterStyle(WriterContext& ctx, const char* name, const char* maxScale,
                    const char* minScale) {
  ctx.styleNames.emplace_back(name);
  Out(ctx, "<Style name=\"%s\">\n    <Rule>\n      <MaxScaleDenominator>%s</MaxScaleDenominator>\n",
      name, maxScale);
  if (minScale) Out(ctx, "      <MinScaleDenominator>%s</MinScaleDenominator>\n", minScale);
  OutText(ctx, "      <RasterSymbolizer scaling=\"bilinear\" />\n    </Rule>\n</Style>\n\n");
}

void OutPolygonStyle(WriterContext& ctx, const char* name, const char* maxScale,
                     const char* minScale, const char* fill, const char* opacity) {
  ctx.styleNames.emplace_back(name);
  Out(ctx, "<Style name=\"%s\">\n    <Rule>\n      <MaxScaleDenominator>%s</MaxScaleDenominator>\n",
      name, maxScale);
  if (minScale) Out(ctx, "      <MinScaleDenominator>%s</MinScaleDenominator>\n", minScale);
  Out(ctx, "      <PolygonSymbolizer fill=\"%s\" fill-opacity=\"%s\" />\n    </Rule>\n</Style>\n\n",
      fill, opacity);
}

// "world_highpolygon" alone at every scale once a full render has run with
// maxDetails; otherwise the high/low pair split at 1:5,000,000.
void OutPolygonPair(WriterContext& ctx, const char* high, const char* low, const char* fill,
                    const char* opacity) {
  if (ctx.style->maxDetails != 0 && ctx.mapRendered == 1) {
    OutPolygonStyle(ctx, high, "250000000000", nullptr, fill, opacity);
  } else {
    OutPolygonStyle(ctx, high, "5000000", nullptr, fill, opacity);
    OutPolygonStyle(ctx, low, "250000000000", "5000000", fill, opacity);
  }
}

void OutBorderStyle(WriterContext& ctx, const char* name, const char* filter, bool scaleBand,
                    const char* stroke, const char* opacity, const BorderLineStyle& line) {
  std::string dash = BorderDashText(line.dashStyle, line.width);
  ctx.styleNames.emplace_back(name);
  Out(ctx, "<Style name=\"%s\">\n    <Rule>\n", name);
  if (filter) Out(ctx, "      <Filter>%s</Filter>\n", filter);
  if (scaleBand)
    OutText(ctx,
            "      <MaxScaleDenominator>250000000000</MaxScaleDenominator>\n"
            "      <MinScaleDenominator>500000</MinScaleDenominator>\n");
  Out(ctx,
      "      <LineSymbolizer stroke=\"%s\" stroke-width=\"%d\"%s stroke-opacity=\"%s\" />\n"
      "    </Rule>\n</Style>\n\n",
      stroke, line.width, dash.c_str(), opacity);
}

}  // namespace

void WriteBlueMarbleStyles(WriterContext& ctx, bool twoStyles) {
  OutRasterStyle(ctx, "blue_marble_3", "250000000000", "40000000");
  if (twoStyles) {
    OutRasterStyle(ctx, "blue_marble_2", "40000000", nullptr);
  } else {
    OutRasterStyle(ctx, "blue_marble_2", "40000000", "10000000");
    OutRasterStyle(ctx, "blue_marble_0", "10000000", nullptr);
  }
}

void WriteBackgroundStyles(WriterContext& ctx) {
  const MapStyleRecord& style = *ctx.style;
  ctx.result = 1;
  switch (style.backgroundMode) {
    case 2: case 3: case 6: case 7:
      WriteBlueMarbleStyles(ctx, false);
      return;
    case 4: case 5:
      WriteBlueMarbleStyles(ctx, true);
      return;
    default: {
      HexOpacity land = ColorTexts(style.landColor);
      // With the land fill switched off the polygons still mark the land
      // for the compositor, invisibly.
      const char* opacity = style.layerSwitches[17] == 0 ? "0.00" : land.opacity;
      OutPolygonPair(ctx, "world_highpolygon", "world_lowpolygon", land.color, opacity);
      return;
    }
  }
}

void WriteLandStyles(WriterContext& ctx) {
  ctx.result = 1;
  HexOpacity land = ColorTexts(ctx.style->landColor);
  OutPolygonPair(ctx, "world_highpolygon", "world_lowpolygon", land.color, "1.00");
}

void WriteOceanAndBorderStyles(WriterContext& ctx) {
  const MapStyleRecord& style = *ctx.style;
  // Ocean polygons only for the border mask: drawn over the borders in pure
  // blue so the compositor can drop borders over the sea.
  if (style.showWaterBorders == 0)
    OutPolygonPair(ctx, "ocean_highpolygon", "ocean_lowpolygon", "#0000ff", "1.00");
  bool ownColors = style.showWaterBorders != 0;
  if (style.showCountryBorders == 1) {
    ctx.result = 1;
    HexOpacity c = ColorTexts(style.countryBorderLine.color);
    OutBorderStyle(ctx, "admin_lowpolygon", nullptr, true, c.color, c.opacity,
                   style.countryBorderLine);
    OutBorderStyle(ctx, "national_admin", "[admin_level]='2'", false,
                   ownColors ? c.color : "#ff0000", ownColors ? c.opacity : "1.00",
                   style.countryBorderLine);
  }
  if (style.showFederalBorders == 1) {
    ctx.result = 1;
    HexOpacity c = ColorTexts(style.federalBorderLine.color);
    OutBorderStyle(ctx, "federal_admin", "[admin_level]='4'", false,
                   ownColors ? c.color : "#00ff00", ownColors ? c.opacity : "1.00",
                   style.federalBorderLine);
  }
}
