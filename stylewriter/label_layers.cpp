// Layers of the harbour structures (84, 85), trams (115), buildings (116),
// airport terminals (117), borders and ocean (119), road names (120), place
// and nature labels (121) and symbols (122); and the place-name layers of the
// reduced preview map.
//
// Label priority is the order of the layers: the renderer places labels in
// document order and drops one that collides with a label placed before it.
// So the label groups are written from the most to the least important, and
// cities and towns in size classes from the largest down.
#include <string>

#include "stylewriter/stylewriter.h"
#include "stylewriter/writer_context.h"

namespace {

constexpr const char kPolygonSelect[] = "(select * from planet_osm_polygon)";
constexpr const char kLineSelect[] = "(select * from planet_osm_line)";
// The road names read only the local name, the reference and its length,
// which picks the shield picture.
constexpr const char kRoadNameSelectRoads[] =
    "\n\t (select fid,way,highway,name,ref,length(ref) as length from planet_osm_roads)\n       ";
constexpr const char kRoadNameSelectLines[] =
    "\n\t (select fid,way,highway,name,ref,length(ref) as length from planet_osm_line)\n       ";
constexpr const char kDirectionSelect[] =
    "\n\t (select fid,way,ref,oneway,length(ref) as length from planet_osm_line)\n       ";
constexpr const char kAmenitySelect[] =
    "(select * from planet_osm_point where (amenity IS NOT NULL or tourism is NOT NULL or "
    "railway is NOT NULL or \"natural\" is NOT NULL or highway is NOT NULL or aeroway is NOT NULL "
    "or aerialway is NOT NULL or power_source is NOT NULL)) as amenity";

bool RegionInView(const WriterContext& ctx, int region) { return ctx.regionFlags[region] == 1; }

// ---- Labels ---------------------------------------------------------------------------

struct LabelGroup {
  const char* namePart;  // layer "<region>_<namePart><suffix>", style "<namePart><suffix>"
  const char* theme;
  const char* table;    // nullptr: the population-filtered place table
  int sizeClasses;      // 28 cities, 10 towns (with sortCitiesBySize), else 0
};

constexpr LabelGroup kCountryLayer = {"country_lowpolygon", "points_lite", "planet_osm_point", 0};
constexpr LabelGroup kCityLayer = {"city_lowpolygon", "points_lite", nullptr, 28};
constexpr LabelGroup kTownLayer = {"town_lowpolygon", "points_lite", nullptr, 10};
constexpr LabelGroup kSuburbLayer = {"suburb_highpolygon", "points_suburb", "planet_osm_point", 0};
constexpr LabelGroup kVillageLayer = {"village_highpolygon", "points_village", "planet_osm_point", 0};
constexpr LabelGroup kHamletLayer = {"hamlet_highpolygon", "points_hamlet", "planet_osm_point", 0};
constexpr LabelGroup kTextLayer = {"text", "points_rest", "planet_osm_point", 0};
constexpr LabelGroup kIslandLayer = {"island_text", "islandtext", "planet_osm_polygon", 0};
constexpr LabelGroup kForestLayer = {"forest_text", "foresttext", "landuse", 0};
constexpr LabelGroup kLakeLayer = {"naturalwater_text", "naturalwatertext", "planet_osm_polygon", 0};

// The layers of one label group: for cities and towns size class by size
// class, then region by region, then the preferred before the alternative
// language.
void WriteLabelGroup(WriterContext& ctx, const LabelGroup& g) {
  const MapStyleRecord& s = *ctx.style;
  const LabelLanguage* langs[2];
  int count = LabelLanguagesToWrite(s, langs);
  if (count == 0) return;
  std::string table = g.table ? std::string(g.table) : PlaceTableWithPopulationFilter(s);
  int classes = g.sizeClasses == 0 ? 0 : (s.sortCitiesBySize ? g.sizeClasses : 1);
  for (int n = 0; n < (classes == 0 ? 1 : classes); ++n) {
    for (int region = 0; region < kRegionCount; ++region) {
      if (!RegionInView(ctx, region)) continue;
      std::string file = RegionDatabasePath(ctx, region, g.theme);
      for (int i = 0; i < count; ++i) {
        std::string style = std::string(g.namePart) + langs[i]->suffix;
        if (classes != 0) style += Format("_%d", n);
        std::string name = std::string(RegionNames[region]) + "_" + style;
        OutSqliteLayer(ctx, name, style, file, table);
      }
    }
  }
}

void WriteMajorPlaceLayers(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  if (s.placeLabelMode[0] != 0) WriteLabelGroup(ctx, kCountryLayer);
  if (s.placeLabelMode[1] != 0) WriteLabelGroup(ctx, kCityLayer);
  if (s.placeLabelMode[2] != 0) WriteLabelGroup(ctx, kTownLayer);
}

void WriteLabelLayers(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  WriteMajorPlaceLayers(ctx);
  if (s.placeLabelMode[3] != 0) WriteLabelGroup(ctx, kSuburbLayer);
  if (s.placeLabelMode[4] != 0) WriteLabelGroup(ctx, kVillageLayer);
  if (s.placeLabelMode[5] != 0) WriteLabelGroup(ctx, kHamletLayer);
  WriteLabelGroup(ctx, kTextLayer);
  if (s.natureLabelMode[0] != 0) WriteLabelGroup(ctx, kIslandLayer);
  if (s.natureLabelMode[2] != 0) WriteLabelGroup(ctx, kForestLayer);
  if (s.natureLabelMode[5] != 0) WriteLabelGroup(ctx, kLakeLayer);
}

// ---- Borders and ocean -------------------------------------------------------------------

void WriteOceanLayer(WriterContext& ctx, const char* name, const char* file, const char* mercatorFile) {
  bool mercator = ctx.style->projection == 1;
  OutLayerOpen(ctx, name, mercator ? kMercatorSrs : "EPSG:4326");
  OutStyleName(ctx, name);
  OutShapeDatasource(ctx, ctx.dataFolder + (mercator ? mercatorFile : file));
  OutLayerClose(ctx);
}

void WriteBorderLayers(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  if (s.showCountryBorders == 1 || s.showFederalBorders == 1) {
    OutRegionLayers(ctx, "federal_admin", "federal_admin", "admin", "boundary");
    OutRegionLayers(ctx, "national_admin", "national_admin", "admin", "boundary");
  }
  // The ocean goes over the borders, so that borders at sea are covered.
  if (s.showWaterBorders == 0) {
    WriteOceanLayer(ctx, "ocean_highpolygon", "world/ocean.shp", "world/ocean_mercator.shp");
    WriteOceanLayer(ctx, "ocean_lowpolygon", "world/ocean_low.shp", "world/ocean_low_mercator.shp");
  }
}

// ---- Road names and symbols ------------------------------------------------------------------

void WriteRoadNameLayers(WriterContext& ctx) {
  static constexpr struct { const char* kind; const char* theme; const char* table; } kLayers[] = {
      {"motorway-text", "motorwaytext", kRoadNameSelectRoads},
      {"trunk-text", "trunktext", kRoadNameSelectRoads},
      {"primary-text", "primarytext", kRoadNameSelectRoads},
      {"secondary-text", "secondarytext", kRoadNameSelectRoads},
      {"pedestrian-text", "pedestrian", kRoadNameSelectLines},
      {"minor-roads-text", "minor_roads", kRoadNameSelectLines},
  };
  for (const auto& l : kLayers) OutRegionLayers(ctx, l.kind, l.kind, l.theme, l.table);
}

void WriteSymbolLayers(WriterContext& ctx) {
  const MapStyleRecord& s = *ctx.style;
  // The arrows' style may be missing (directions off); the layer then draws nothing.
  OutRegionLayers(ctx, "directions", "directions", "direction", kDirectionSelect);
  struct Bound {
    uint8_t value;
    const char* style;
  };
  const Bound bound[] = {
      {s.showStations, "stations"},
      {s.showOtherSymbols, "symbols"},
      {s.showTourismSymbols, "pointsTourism"},
      {s.showSustenance, "pointsSustenance"},
      {s.showEducation, "pointsEducation"},
      {s.showTransportation, "pointsTransportation"},
      {s.showFinancial, "pointsFinancial"},
      {s.showHealthcare, "pointsHealthcare"},
      {s.showEntertainment, "pointsEntertainment"},
  };
  bool any = false;
  for (const Bound& b : bound) any = any || b.value == 1;
  if (!any) return;
  for (int region = 0; region < kRegionCount; ++region) {
    if (!RegionInView(ctx, region)) continue;
    OutLayerOpen(ctx, std::string(RegionNames[region]) + "_amenity", "EPSG:4326");
    for (const Bound& b : bound)
      if (b.value == 1) OutStyleName(ctx, b.style);
    if (s.showOtherSymbols == 1) {
      OutStyleName(ctx, "aerialways");
      OutStyleName(ctx, "cliffs");
    }
    OutSqliteDatasource(ctx, RegionDatabasePath(ctx, region, "points_icon"), kAmenitySelect);
    OutLayerClose(ctx);
  }
}

}  // namespace

void WriteLabelClassLayers(WriterContext& ctx) {
  if (!ctx.style) return;
  const MapStyleRecord& s = *ctx.style;
  bool transparent = s.transparentAreas == 2;
  switch (ctx.layerClass) {
    case 84:
      if (transparent) break;
      OutRegionLayers(ctx, "man_made", "man_made_pier", "man_made", kPolygonSelect);
      OutRegionLayers(ctx, "man_made_line", "man_made_pier_line", "man_made_line", kLineSelect);
      break;
    case 85:
      if (!transparent)
        OutRegionLayers(ctx, "man_made", "man_made_breakwater", "man_made", kPolygonSelect);
      break;
    case 115:
      if (s.tramDisplayMode != 0)
        OutRegionLayers(ctx, "trams", "trams", "railway_line", "planet_osm_line");
      break;
    case 116:
      if (!transparent) OutRegionLayers(ctx, "buildings", "buildings", "building", "planet_osm_polygon");
      break;
    case 117:
      if (!transparent) OutRegionLayers(ctx, "aeroway", "aeroway_terminal", "aeroway", kPolygonSelect);
      break;
    case 119: WriteBorderLayers(ctx); break;
    case 120: WriteRoadNameLayers(ctx); break;
    case 121: WriteLabelLayers(ctx); break;
    case 122: WriteSymbolLayers(ctx); break;
    default: break;
  }
}

void WritePreviewPlaceNameLayers(WriterContext& ctx) {
  if (!ctx.style) return;
  WriteMajorPlaceLayers(ctx);
}
