// Layers of the reduced "Preview" map: country borders from the boundary
// database, roads, buildings and pedestrian streets thinned by the width of
// the area, and the country, city and town names.
#include "stylewriter/writer_context.h"

namespace {

struct PreviewRoadRow {
  double spanBelow;    // written only while the span is strictly below this
  int outlineOf;       // -1 always; else the road kind whose outlineOn must be 1
  bool needsLand;      // left out when land and water are transparent
  const char* kind;    // layer name after "<region>_"
  const char* style;   // first StyleName
  const char* style2;  // second StyleName or nullptr
  const char* theme;   // database theme (full)
  bool hasLowTheme;    // "<theme>_low" at scales of 1:100000 and above
  const char* table;
};

// Road kinds for the outline switch: 0 minor, 1 secondary, 2 primary, 3 trunk, 4 motorway.
constexpr PreviewRoadRow kPreviewRoadRows[] = {
    {0.1, -1, true, "buildings", "buildings", nullptr, "building", false, "planet_osm_polygon"},
    {0.1, -1, false, "pedestrian-fill", "pedestrian-fill", nullptr, "pedestrian", false,
     "(select * from planet_osm_line)"},
    {0.25, 0, false, "minor-roads-casing", "minor-roads-casing", nullptr, "minor_roads", false,
     "(select * from planet_osm_line)"},
    {0.25, -1, false, "minor-roads-fill", "minor-roads-fill", "roads", "minor_roads", false,
     "(select * from planet_osm_line)"},
    {1.0, 1, false, "secondary-casing", "secondary-casing", nullptr, "secondary", true,
     "(select * from planet_osm_roads)"},
    {1.0, -1, false, "secondary-fill", "secondary-fill", nullptr, "secondary", true,
     "(select * from planet_osm_roads)"},
    {2.0, 2, false, "primary-casing", "primary-casing", nullptr, "primary", true,
     "(select * from planet_osm_roads)"},
    {2.0, -1, false, "primary-fill", "primary-fill", nullptr, "primary", true,
     "(select * from planet_osm_roads)"},
    {2.0, 3, false, "trunk-casing", "trunk-casing", nullptr, "trunk", true,
     "(select * from planet_osm_roads)"},
    {2.0, -1, false, "trunk-fill", "trunk-fill", nullptr, "trunk", true,
     "(select * from planet_osm_roads)"},
    {4.0, 4, false, "motorway-casing", "motorway-casing", nullptr, "motorway", true,
     "(select * from planet_osm_roads)"},
    {4.0, -1, false, "motorway-fill", "motorway-fill", nullptr, "motorway", true,
     "(select * from planet_osm_roads)"},
};

int OutlineOn(const MapStyleRecord& style, int kind) {
  switch (kind) {
    case 0: return style.minorRoadLine.outlineOn;
    case 1: return style.secondaryLine.outlineOn;
    case 2: return style.primaryLine.outlineOn;
    case 3: return style.trunkLine.outlineOn;
    default: return style.motorwayLine.outlineOn;
  }
}

}  // namespace

void WritePreviewLayers(WriterContext& ctx) {
  const MapStyleRecord& style = *ctx.style;
  if (style.showCountryBorders == 1) {
    OutLayerOpen(ctx, "admin_lowpolygon", "EPSG:4326");
    OutStyleName(ctx, "admin_lowpolygon");
    OutSqliteDatasourceWithGeometry(ctx, ctx.dataFolder + "world/admin_lowpolygon.sqlite",
                                    "boundaries", "the_geom");
    OutLayerClose(ctx);
  }
  double span = style.areaEast - style.areaWest;
  bool full = UseFullRoadDatabases(ctx);
  for (const PreviewRoadRow& row : kPreviewRoadRows) {
    if (!(span < row.spanBelow)) continue;
    if (row.needsLand && style.transparentAreas == 2) continue;
    if (row.outlineOf >= 0 && OutlineOn(style, row.outlineOf) != 1) continue;
    std::string theme = row.theme;
    if (row.hasLowTheme && !full) theme += "_low";
    for (int region = 0; region < kRegionCount; ++region) {
      if (ctx.regionFlags[region] != 1) continue;
      OutLayerOpen(ctx, std::string(RegionNames[region]) + "_" + row.kind, "EPSG:4326");
      OutStyleName(ctx, row.style);
      if (row.style2) OutStyleName(ctx, row.style2);
      OutSqliteDatasource(ctx, RegionDatabasePath(ctx, region, theme), row.table);
      OutLayerClose(ctx);
    }
  }
  WritePreviewPlaceNameLayers(ctx);
}
