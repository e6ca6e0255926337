// Layer elements and their data sources, and the region loop that writes one
// layer per region in view.
#include "stylewriter/writer_context.h"

// Writes layer elements as text, each one opened, given its style name and data source, and
// closed, in that order. The region loop repeats this for every region flagged as in view, with a
// database path built from the data folder, region name and theme. A layer names its style only if
// that name is already in ctx.styleNames, so the list must be filled before the layers are
// written.
const char kMercatorSrs[] =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 "
    "+units=m +nadgrids=@null +no_defs +over";

std::string RegionDatabasePath(const WriterContext& ctx, int region, std::string_view theme) {
  std::string path = ctx.dataFolder;
  path += "world/";
  // A number outside the range must not index RegionNames. The path then simply lacks the name, as
  // in "world/_footway.sqlite".
  if (region >= 0 && region < kRegionCount) path += RegionNames[region];
  path += '_';
  path += theme;
  path += ".sqlite";
  return path;
}

void OutLayerOpen(WriterContext& ctx, std::string_view name, std::string_view srs) {
  OutText(ctx, "<Layer name=\"");
  OutText(ctx, name);
  OutText(ctx, "\" srs=\"");
  OutText(ctx, srs);
  OutText(ctx, "\">\n");
}

void OutStyleName(WriterContext& ctx, std::string_view styleName) {
  // A switched-off style (the one-way arrows) leaves its layer without one.
  bool known = false;
  for (const std::string& name : ctx.styleNames) known = known || name == styleName;
  if (!known) return;
  OutText(ctx, "    <StyleName>");
  OutText(ctx, styleName);
  OutText(ctx, "</StyleName>\n");
}

static void OutParameter(WriterContext& ctx, const char* name, std::string_view value) {
  Out(ctx, "       <Parameter name=\"%s\">", name);
  OutText(ctx, value);
  OutText(ctx, "</Parameter>\n");
}

void OutSqliteDatasourceWithGeometry(WriterContext& ctx, std::string_view file,
                                     std::string_view table, std::string_view geometryField) {
  OutText(ctx, "    <Datasource>\n");
  OutParameter(ctx, "type", "sqlite");
  OutParameter(ctx, "file", file);
  OutParameter(ctx, "table", table);
  OutParameter(ctx, "geometry_field", geometryField);
  OutParameter(ctx, "key_field", "fid");
  // Longitude and latitude in degrees, matching the EPSG:4326 of OutSqliteLayer. It stops short of
  // 90 because Mercator sends the poles to infinity.
  OutParameter(ctx, "extent", "-180,-89.99,180,89.99");
  OutText(ctx, "    </Datasource>\n");
}

void OutSqliteDatasource(WriterContext& ctx, std::string_view file, std::string_view table) {
  OutSqliteDatasourceWithGeometry(ctx, file, table, "way");
}

void OutShapeDatasource(WriterContext& ctx, std::string_view file) {
  OutText(ctx, "    <Datasource>\n");
  OutParameter(ctx, "type", "shape");
  OutParameter(ctx, "file", file);
  OutText(ctx, "    </Datasource>\n");
}

void OutLayerClose(WriterContext& ctx) { OutText(ctx, "</Layer>\n\n"); }

void OutSqliteLayer(WriterContext& ctx, std::string_view name, std::string_view styleName,
                    std::string_view file, std::string_view table) {
  OutLayerOpen(ctx, name, "EPSG:4326");
  OutStyleName(ctx, styleName);
  OutSqliteDatasource(ctx, file, table);
  OutLayerClose(ctx);
}

void OutRegionLayers(WriterContext& ctx, std::string_view kind, std::string_view styleName,
                     std::string_view theme, std::string_view table) {
  for (int region = 0; region < kRegionCount; ++region) {
    // Exactly 1 means in view; other values skip the region. With no region flagged, nothing is
    // written.
    if (ctx.regionFlags[region] != 1) continue;
    std::string name = RegionNames[region];
    name += '_';
    name += kind;
    OutSqliteLayer(ctx, name, styleName, RegionDatabasePath(ctx, region, theme), table);
  }
}
