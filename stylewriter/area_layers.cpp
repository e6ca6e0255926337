// Layers of the background (0), land (2), and the water, natural, land-use,
// leisure, amenity and tree classes.
#include "stylewriter/area_layer_data.h"
#include "stylewriter/writer_context.h"

namespace {

// Names and bounds of one raster. The file name is prefix + stem + ending, so one table serves
// every raster set: "A1_", "bluemarble" and ".tiff" give "A1_bluemarble.tiff".
struct RasterTile {
  const char* layer;
  const char* style;
  const char* prefix;
  const char* ending;
  // lox, loy, hix, hiy as written, geographic and Mercator. The Mercator
  // quarter tiles overlap by some 85 m and stop short of the poles: these are
  // the bounds the rasters were made with.
  const char* geographic[4];
  // Kept as text and written unchanged, so no number formatting can alter a digit.
  const char* mercator[4];
};

// The order matters. Entries 0 and 1 each cover the whole world, and a set of two tiles uses just
// these. The eight that follow cover 90 by 90 degrees each and share the style "blue_marble_0".
// Entry 6 must stay C1, since the path code picks it out by index.
constexpr RasterTile kRasterTiles[10] = {
    {"blue_marble_3", "blue_marble_3", "", "_3.tiff", {"-180.0", "-90.0", "180.0", "90.0"},
     {"-20037508.343", "-20037508.343", "20037508.343", "20037508.343"}},
    {"blue_marble_2", "blue_marble_2", "", "_2.tiff", {"-180.0", "-90.0", "180.0", "90.0"},
     {"-20037508.343", "-20037508.343", "20037508.343", "20037508.343"}},
    {"blue_marble_A1", "blue_marble_0", "A1_", ".tiff", {"-180.0", "0.0", "-90.0", "90.0"},
     {"-20037508.343", "0", "-10018669.063", "19971868.880"}},
    {"blue_marble_A2", "blue_marble_0", "A2_", ".tiff", {"-180.0", "-90.0", "-90.0", "0.0"},
     {"-20037508.343", "-19971497.966", "-10018669.063", "0"}},
    {"blue_marble_B1", "blue_marble_0", "B1_", ".tiff", {"-90.0", "0.0", "0.0", "90.0"},
     {"-10018754.171", "0", "85.108", "19971868.880"}},
    {"blue_marble_B2", "blue_marble_0", "B2_", ".tiff", {"-90.0", "-90.0", "0.0", "0.0"},
     {"-10018754.171", "-19971497.966", "85.1080688", "0"}},
    {"blue_marble_C1", "blue_marble_0", "C1_", ".tiff", {"0.0", "0.0", "90.0", "90.0"},
     {"0.0", "0.0", "10018839.279", "19971868.880"}},
    {"blue_marble_C2", "blue_marble_0", "C2_", ".tiff", {"0.0", "-90.0", "90.0", "0.0"},
     {"0.0", "-19971497.966", "10018839.279", "0"}},
    {"blue_marble_D1", "blue_marble_0", "D1_", ".tiff", {"90.0", "0.0", "180.0", "90.0"},
     {"10018754.171", "0", "20037593.451", "19971868.880"}},
    {"blue_marble_D2", "blue_marble_0", "D2_", ".tiff", {"90.0", "-90.0", "180.0", "0.0"},
     {"10018754.171", "-19971497.966", "20037593.451", "0"}},
};

// Any projection other than 0 counts as Mercator, here and for the world shapes.
bool Mercator(const WriterContext& ctx) { return ctx.style->projection != 0; }

// Writes one layer for each of the first tileCount table entries. File, bounds and reference
// system all depend on the same Mercator test, so they can't disagree. tileCount must not exceed
// the ten entries.
void OutRasterSet(WriterContext& ctx, const char* stem, int tileCount) {
  bool mercator = Mercator(ctx);
  for (int i = 0; i < tileCount; ++i) {
    const RasterTile& tile = kRasterTiles[i];
    // C1 has always been named with a separator after the data folder.
    const char* folder = (i == 6) ? "/bluemarble/" : "bluemarble/";
    std::string file = ctx.dataFolder + folder + tile.prefix + stem + tile.ending;
    // Every ending closes with the five characters ".tiff", so the insertion point is right for
    // both kinds: "bluemarble_3.tiff" becomes "bluemarble_3_mercator.tiff", and
    // "A1_bluemarble.tiff" becomes "A1_bluemarble_mercator.tiff".
    if (mercator) file.insert(file.size() - 5, "_mercator");  // before ".tiff"
    const char* const* bounds = mercator ? tile.mercator : tile.geographic;
    OutLayerOpen(ctx, tile.layer, mercator ? kMercatorSrs : "EPSG:4326");
    OutStyleName(ctx, tile.style);
    OutText(ctx, "    <Datasource>\n");
    OutText(ctx, "       <Parameter name=\"type\">raster</Parameter>\n");
    Out(ctx, "       <Parameter name=\"file\">%s</Parameter>\n", file.c_str());
    Out(ctx, "       <Parameter name=\"lox\">%s</Parameter>\n", bounds[0]);
    Out(ctx, "       <Parameter name=\"loy\">%s</Parameter>\n", bounds[1]);
    Out(ctx, "       <Parameter name=\"hix\">%s</Parameter>\n", bounds[2]);
    Out(ctx, "       <Parameter name=\"hiy\">%s</Parameter>\n", bounds[3]);
    OutText(ctx, "    </Datasource>\n");
    OutLayerClose(ctx);
  }
}

// Writes the detailed and the coarse world polygons as two layers, each with a style of its own
// name. It serves the land class as well as backgrounds without a raster.
void OutWorldShapeLayers(WriterContext& ctx) {
  bool mercator = Mercator(ctx);
  const char* srs = mercator ? kMercatorSrs : "EPSG:4326";
  const char* suffix = mercator ? "_mercator" : "";
  OutLayerOpen(ctx, "world_highpolygon", srs);
  OutStyleName(ctx, "world_highpolygon");
  OutShapeDatasource(ctx, ctx.dataFolder + "world/world" + suffix + ".shp");
  OutLayerClose(ctx);
  OutLayerOpen(ctx, "world_lowpolygon", srs);
  OutStyleName(ctx, "world_lowpolygon");
  OutShapeDatasource(ctx, ctx.dataFolder + "world/world_low" + suffix + ".shp");
  OutLayerClose(ctx);
}

// Modes 4 and 5 have just the two world-wide rasters, the other raster modes all ten. Each mode
// not listed, 0 and 1 included, falls back to the world shapes.
void OutBackgroundLayers(WriterContext& ctx) {
  switch (ctx.style->backgroundMode) {
    case 2: OutRasterSet(ctx, "bluemarble", 10); break;
    case 3: OutRasterSet(ctx, "classicsat", 10); break;
    case 4: OutRasterSet(ctx, "NaturalEarth2", 2); break;
    case 5: OutRasterSet(ctx, "WorldReliefMap", 2); break;
    case 6: OutRasterSet(ctx, "wintermap", 10); break;
    case 7: OutRasterSet(ctx, "rtumap", 10); break;
    default: OutWorldShapeLayers(ctx); break;
  }
}

}  // namespace

// Background and land are settled first, so they are written even when transparentAreas is 2. The
// remaining classes are looked up in the table, and a class without an entry writes nothing.
void WriteAreaClassLayers(WriterContext& ctx) {
  if (ctx.layerClass == 0) {
    OutBackgroundLayers(ctx);
    return;
  }
  if (ctx.layerClass == 2) {
    OutWorldShapeLayers(ctx);
    return;
  }
  // With this setting the area styles are left out too, so no layer refers to a style that was not
  // written.
  if (ctx.style->transparentAreas == 2) return;
  for (const AreaClassLayers& entry : kAreaClassLayers) {
    if (entry.layerClass != ctx.layerClass) continue;
    for (int g = 0; g < entry.groupCount; ++g) {
      // The group stores an index into the kinds table, and that index is not checked here; kind
      // and theme together select the data of the layers.
      const AreaLayerKind& kind = kAreaLayerKinds[entry.groups[g].kind];
      OutRegionLayers(ctx, kind.kind, kind.style, entry.groups[g].theme, kind.table);
    }
    // The first entry for the class is the only one used.
    return;
  }
}
