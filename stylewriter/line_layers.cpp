// Layers of the rail, path, ferry, runway and road classes 91-114.
#include <string>

#include "stylewriter/writer_context.h"

namespace {

constexpr const char kLineTable[] = "(select * from planet_osm_line)";
constexpr const char kRoadsTable[] = "(select * from planet_osm_roads)";

struct LineLayer {
  const char* theme;
  const char* kind;  // layer "<region>_<kind>"
  const char* styleName;
  bool dropWhenTransparent;  // no layer with water and land transparent
};

// Classes 91-99 in class order.
constexpr LineLayer kLineLayers[] = {
    {"railway_line", "rail-fill", "rail-fill", false},
    {"pedestrian", "pedestrian-fill", "pedestrian-fill", false},
    {"footway", "footway-fill", "footway-fill", false},
    {"bridleway", "bridleway-fill", "bridleway-fill", false},
    {"path", "path-fill", "path-fill", false},
    {"track", "track-fill", "track-fill", false},
    {"cycleway", "cycleway-fill", "cycleway-fill", false},
    {"ferry", "ferry", "ferry", true},
    // The layer name keeps its capital L; the style is "aeroway_line".
    {"aeroway_line", "aeroway_Line", "aeroway_line", true},
};

// Road kinds in class order (bridge 100 + k, casing 105 + k, fill 110 + k).
constexpr const char* kRoadPrefixes[5] = {"minor-roads", "secondary", "primary", "trunk",
                                          "motorway"};
constexpr const char* kRoadThemes[5] = {"minor_roads", "secondary", "primary", "trunk",
                                        "motorway"};

}  // namespace

void WriteLineClassLayers(WriterContext& ctx) {
  if (!ctx.style) return;
  int c = ctx.layerClass;
  if (c >= 91 && c <= 99) {
    const LineLayer& l = kLineLayers[c - 91];
    if (l.dropWhenTransparent && ctx.style->transparentAreas == 2) return;
    OutRegionLayers(ctx, l.kind, l.styleName, l.theme, kLineTable);
    return;
  }
  if (c < 100 || c > 114) return;
  int kind = (c - 100) % 5;
  const char* part = c < 105 ? "-bridge" : c < 110 ? "-casing" : "-fill";
  std::string name = std::string(kRoadPrefixes[kind]) + part;
  if (kind == 0) {
    // Minor roads have one database for every scale and come from the lines.
    OutRegionLayers(ctx, name, name, kRoadThemes[0], kLineTable);
    return;
  }
  // The larger kinds read their reduced databases from 1:100000 up.
  std::string theme = kRoadThemes[kind];
  if (!UseFullRoadDatabases(ctx)) theme += "_low";
  OutRegionLayers(ctx, name, name, theme, kRoadsTable);
}
