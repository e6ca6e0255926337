// The theme table: which OpenStreetMap objects go into which regional theme
// database, and under which table name. One row per (theme, table, source);
// a theme with several rows gets the union. The conditions are SQL over the
// staged tag columns (osm2pgsql names; "natural" must be quoted in SQL).
//
// Size classes (themes ending in _1 to _4): the class of a polygon is taken
// from its real area: 1 for 1 km2 and more, 2 for 0.1 to 1 km2, 3 for
// 0.01 to 0.1 km2, 4 below 0.01 km2 (column size_class of the staging).
//
// "_low" twins carry geometry simplified for small scales (way_low): areas
// simplified by about 50 m and areas below 10000 m2 left out, lines simplified
// by about 20 m (see osm_staging.cpp).
#include "databuilder.h"

// Every column that the conditions in ThemeSources name is in this list, apart from size_class,
// which the staging works out. A condition on a further tag therefore needs that tag added here
// first. The order is not strictly alphabetical ("bridge" stands before "boundary"), so a lookup
// must not treat the list as sorted. Names with a colon, such as "addr:housename" or "tower:type",
// are not plain SQL identifiers and need double quotes in a statement, just as "natural" does.
const char* const TagColumns[] = {
    "access", "addr:housename", "addr:housenumber", "addr:interpolation", "admin_level", "aerialway",
    "aeroway", "amenity", "area", "barrier", "bicycle", "brand", "bridge", "boundary", "building",
    "capital", "construction", "covered", "culvert", "cutting", "denomination", "disused", "ele",
    "embankment", "foot", "generator:source", "harbour", "highway", "historic", "horse",
    "intermittent", "junction", "landuse", "layer", "leisure", "lock", "man_made", "military",
    "motorcar", "name", "namedde", "nameeen", "nameffr", "natural", "office", "oneway", "operator",
    "place", "population", "power", "power_source", "public_transport", "railway", "ref",
    "religion", "route", "service", "shop", "sport", "surface", "toll", "tourism", "tower:type",
    "tracktype", "tunnel", "water", "waterway", "wetland", "width", "wood",
};
// The count comes from the array itself, so it follows when a name is added or removed: the 70
// pointers of 8 bytes on a 64-bit machine give 560 / 8 = 70. It has to be worked out here, where
// the full array is visible, because sizeof cannot be applied to an array declared without its
// length.
const int TagColumnCount = sizeof(TagColumns) / sizeof(TagColumns[0]);

namespace {
constexpr StagedSource Pt = StagedSource::Points;
constexpr StagedSource Ln = StagedSource::Lines;
constexpr StagedSource Pg = StagedSource::Polygons;
// Used for rows that put polygons into a point table. points_rest and points_icon each join such a
// row to a Points row, so that a school mapped as an area appears beside one mapped as a node. The
// two rows need separate conditions because the polygon row is the narrower one.
constexpr StagedSource PgLabel = StagedSource::PolygonLabels;
// Used by the admin theme alone, next to a Lines row with the same condition. Borders mapped as
// areas and borders mapped as plain lines thereby end up together in one table.
constexpr StagedSource PgOutline = StagedSource::PolygonOutlines;
constexpr Detail Full = Detail::Full;
// Picks the simplified geometry. A theme name ending in "_low", or holding "_low_" before its size
// class, goes with this value in every row. The two macros keep name and value in step; a row
// written by hand, like waterlines_low, has to do so itself.
constexpr Detail Low = Detail::Low;
// These four constants are the names of tables in the finished theme database, not the place the
// rows are read from; that is the job of the source column. Themes such as forest, admin and
// national_park pass a literal like "landuse" or "boundary" instead, so the table name cannot be
// derived from the source.
constexpr const char* Poly = "planet_osm_polygon";
constexpr const char* Line = "planet_osm_line";
// Rows with this table name still read the Lines source, exactly like those with Line. Only the
// name of the resulting table differs, so moving a road class between the two changes what a
// reader of that theme must query.
constexpr const char* Roads = "planet_osm_roads";
constexpr const char* Point = "planet_osm_point";
}  // namespace

// Makes eight rows, four size classes in full and four in low detail. The stem and the condition
// must be string literals, since they are joined to their neighbours by the compiler. The brackets
// round the condition matter because AND binds tighter than OR: without them "a OR b AND
// size_class=1" would let every a into all four classes. For example, the stem "grass" yields a
// row grass_low_3 with the condition (landuse IN ('grass','village_green')) AND size_class=3. The
// last row has no comma, as the place of use supplies it.
#define SIZE_FAMILY(stem, table, cond)                                        \
  {stem "_1", table, Pg, Full, "(" cond ") AND size_class=1"},               \
  {stem "_2", table, Pg, Full, "(" cond ") AND size_class=2"},               \
  {stem "_3", table, Pg, Full, "(" cond ") AND size_class=3"},               \
  {stem "_4", table, Pg, Full, "(" cond ") AND size_class=4"},               \
  {stem "_low_1", table, Pg, Low, "(" cond ") AND size_class=1"},            \
  {stem "_low_2", table, Pg, Low, "(" cond ") AND size_class=2"},            \
  {stem "_low_3", table, Pg, Low, "(" cond ") AND size_class=3"},            \
  {stem "_low_4", table, Pg, Low, "(" cond ") AND size_class=4"}

// Makes a full row and its "_low" twin from one condition, so the two cannot drift apart. Where
// the small scales need a narrower choice the rows are written out by hand, as for waterlines,
// whose low twin keeps only rivers and canals. The condition is passed on without brackets, and
// some, such as cemetery and marsh, have an OR at the top level. Code that joins further terms
// with AND must bracket it first.
#define PAIR(stem, table, source, cond) \
  {stem, table, source, Full, cond}, {stem "_low", table, source, Low, cond}

// Themes are not exclusive: an object goes into each one whose condition it meets. A way with
// highway='path' and bicycle='designated' lands in both cycleway and path. An absent tag is NULL
// and fails an ordinary comparison, so untagged cases need their own test: natural='wetland'
// without a wetland tag goes to marsh through "wetland IS NULL", while a wetland value in none of
// the lists goes nowhere. Rows of one theme stand next to each other and share a table name; keep
// both when adding a row.
const ThemeSource ThemeSources[] = {
    // Water (classes 80 to 82).
    PAIR("landusewater", Poly, Pg, "landuse IN ('reservoir','basin','water')"),
    PAIR("naturalwater", Poly, Pg, "\"natural\" IN ('water','bay')"),
    PAIR("waterway", Poly, Pg, "waterway IN ('riverbank','dock','canal','river')"),
    {"waterlines", Line, Ln, Full,
     "waterway IN ('river','canal','stream','drain','ditch','brook','derelict_canal')"},
    {"waterlines_low", Line, Ln, Low, "waterway IN ('river','canal')"},
    // Wetland (59 to 62).
    PAIR("marsh", Poly, Pg,
         "\"natural\"='marsh' OR (\"natural\"='wetland' AND (wetland IS NULL OR wetland IN "
         "('marsh','wet_meadow','saltmarsh')))"),
    PAIR("swamp", Poly, Pg, "\"natural\"='wetland' AND wetland IN ('swamp','mangrove')"),
    PAIR("bog", Poly, Pg, "\"natural\"='wetland' AND wetland IN ('bog','fen')"),
    PAIR("reedbed", Poly, Pg, "\"natural\"='wetland' AND wetland='reedbed'"),
    // Trees (118).
    {"naturaltrees", Point, Pt, Full, "\"natural\"='tree'"},
    {"naturaltrees_row", Line, Ln, Full, "\"natural\"='tree_row'"},
    // Natural land cover (35, 50 to 58, 71 to 74).
    SIZE_FAMILY("naturalwood", Poly, "\"natural\"='wood'"),
    PAIR("heath", Poly, Pg, "\"natural\"='heath'"),
    PAIR("fell", Poly, Pg, "\"natural\"='fell'"),
    PAIR("grassland", Poly, Pg, "\"natural\"='grassland'"),
    PAIR("scrub", Poly, Pg, "\"natural\"='scrub'"),
    PAIR("sand", Poly, Pg, "\"natural\"='sand'"),
    PAIR("glacier", Poly, Pg, "\"natural\"='glacier'"),
    PAIR("scree", Poly, Pg, "\"natural\" IN ('scree','bare_rock')"),
    {"beach", Poly, Pg, Full, "\"natural\"='beach'"},
    {"mud", Poly, Pg, Full, "\"natural\"='mud'"},
    {"sinkhole", Poly, Pg, Full, "\"natural\"='sinkhole'"},
    // Land use (6 to 12, 16 to 34, 36 to 44, 48).
    SIZE_FAMILY("residential", Poly, "landuse='residential'"),
    PAIR("quarry", Poly, Pg, "landuse='quarry'"),
    PAIR("vineyard", Poly, Pg, "landuse='vineyard'"),
    PAIR("cemetery", Poly, Pg, "landuse='cemetery' OR amenity='grave_yard'"),
    SIZE_FAMILY("grass", Poly, "landuse IN ('grass','village_green')"),
    SIZE_FAMILY("meadow", Poly, "landuse='meadow'"),
    PAIR("allotments", Poly, Pg, "landuse='allotments'"),
    PAIR("farm", Poly, Pg, "landuse='farmyard'"),
    PAIR("orchard", Poly, Pg, "landuse='orchard'"),
    PAIR("greenhouse_horticulture", Poly, Pg, "landuse='greenhouse_horticulture'"),
    PAIR("plant_nursery", Poly, Pg, "landuse='plant_nursery'"),
    SIZE_FAMILY("farmland", Poly, "landuse IN ('farmland','farm')"),
    PAIR("recreation_ground", Poly, Pg, "landuse='recreation_ground'"),
    PAIR("greenfields", Poly, Pg, "landuse='greenfield'"),
    PAIR("retail", Poly, Pg, "landuse='retail'"),
    PAIR("industrial", Poly, Pg, "landuse='industrial'"),
    PAIR("commercial", Poly, Pg, "landuse='commercial'"),
    PAIR("brownfield", Poly, Pg, "landuse='brownfield'"),
    {"wood", Poly, Pg, Full, "landuse='wood'"},
    {"salt_pond", Poly, Pg, Full, "landuse='salt_pond'"},
    {"militarylanduse", Poly, Pg, Full, "landuse='military'"},
    {"garages", Poly, Pg, Full, "landuse='garages'"},
    PAIR("construction", Poly, Pg, "landuse='construction'"),
    PAIR("railway", Poly, Pg, "landuse='railway'"),
    // Forest (75 to 78) and national parks (49): tables of their own names.
    SIZE_FAMILY("forest", "landuse", "landuse='forest'"),
    PAIR("national_park", "boundary", Pg, "boundary IN ('national_park','protected_area')"),
    // Leisure (5, 13 to 15, 63 to 70).
    {"park", Poly, Pg, Full, "leisure='park'"},
    {"sports_centre", Poly, Pg, Full, "leisure='sports_centre'"},
    {"sports_stadium", Poly, Pg, Full, "leisure='stadium'"},
    {"sports_track", Poly, Pg, Full, "leisure='track'"},
    {"playground", Poly, Pg, Full, "leisure='playground'"},
    {"nature_reserve", Poly, Pg, Full, "leisure='nature_reserve'"},
    {"common", Poly, Pg, Full, "leisure='common'"},
    {"garden", Poly, Pg, Full, "leisure='garden'"},
    {"golf_course", Poly, Pg, Full, "leisure='golf_course'"},
    {"pitch", Poly, Pg, Full, "leisure='pitch'"},
    {"minigolf", Poly, Pg, Full, "leisure='miniature_golf'"},
    {"swimmingpool", Poly, Pg, Full, "leisure='swimming_pool' OR amenity='swimming_pool'"},
    {"reflectingpool", Poly, Pg, Full, "water='reflecting_pool'"},
    // Tourism (45 to 47), amenities (3, 4, 88, 89), military (86), power (87), apron (90).
    {"tourism", Poly, Pg, Full,
     "tourism IN ('picnic_site','camp_site','caravan_site','zoo','attraction','theme_park',"
     "'hostel','hotel','motel','guest_house')"},
    {"university", Poly, Pg, Full, "amenity IN ('school','college','university','kindergarten')"},
    {"hospital", Poly, Pg, Full, "amenity IN ('hospital','clinic')"},
    {"parking", Poly, Pg, Full, "amenity='parking'"},
    {"place_of_worship", Poly, Pg, Full, "amenity='place_of_worship'"},
    {"military", Poly, Pg, Full, "military IS NOT NULL"},
    PAIR("power", Poly, Pg, "power IN ('station','sub_station','substation','generator','plant')"),
    {"aeroway", Poly, Pg, Full, "aeroway IN ('apron','terminal')"},
    // Harbour structures (84, 85).
    {"man_made", Poly, Pg, Full, "man_made IN ('pier','breakwater','groyne')"},
    {"man_made_line", Line, Ln, Full, "man_made IN ('pier','breakwater','groyne')"},
    // Rail, paths, ferries, runways (91 to 99); trams read railway_line too.
    {"railway_line", Line, Ln, Full,
     "railway IN ('rail','narrow_gauge','light_rail','subway','tram','funicular','monorail',"
     "'preserved','disused','abandoned')"},
    {"pedestrian", Line, Ln, Full, "highway IN ('pedestrian','steps','byway','unsurfaced')"},
    {"footway", Line, Ln, Full, "highway='footway' OR (highway='path' AND foot='designated')"},
    {"bridleway", Line, Ln, Full, "highway='bridleway' OR (highway='path' AND horse='designated')"},
    {"path", Line, Ln, Full, "highway='path'"},
    {"track", Line, Ln, Full, "highway='track'"},
    {"cycleway", Line, Ln, Full, "highway='cycleway' OR (highway='path' AND bicycle='designated')"},
    {"ferry", Line, Ln, Full, "route='ferry'"},
    {"aeroway_line", Line, Ln, Full, "aeroway IN ('runway','taxiway')"},
    // Roads (100 to 114): minor roads from the line table, the rest from roads.
    {"minor_roads", Line, Ln, Full,
     "highway IN ('service','tertiary','residential','minor','unclassified','road',"
     "'living_street','proposed','construction')"},
    PAIR("secondary", Roads, Ln, "highway IN ('secondary','secondary_link')"),
    PAIR("primary", Roads, Ln, "highway IN ('primary','primary_link')"),
    PAIR("trunk", Roads, Ln, "highway IN ('trunk','trunk_link')"),
    PAIR("motorway", Roads, Ln, "highway IN ('motorway','motorway_link')"),
    // Road names (120).
    {"motorwaytext", Roads, Ln, Full,
     "highway IN ('motorway','motorway_link') AND (name IS NOT NULL OR ref IS NOT NULL)"},
    {"trunktext", Roads, Ln, Full,
     "highway IN ('trunk','trunk_link') AND (name IS NOT NULL OR ref IS NOT NULL)"},
    {"primarytext", Roads, Ln, Full,
     "highway IN ('primary','primary_link') AND (name IS NOT NULL OR ref IS NOT NULL)"},
    {"secondarytext", Roads, Ln, Full,
     "highway IN ('secondary','secondary_link') AND (name IS NOT NULL OR ref IS NOT NULL)"},
    // Buildings (116), borders (119).
    {"building", Poly, Pg, Full, "building IS NOT NULL AND building<>'no'"},
    {"admin", "boundary", PgOutline, Full, "boundary='administrative' AND admin_level IS NOT NULL"},
    {"admin", "boundary", Ln, Full, "boundary='administrative' AND admin_level IS NOT NULL"},
    // Place and nature labels (121). A region counts as installed when its
    // points_lite database exists.
    {"points_lite", Point, Pt, Full, "place IN ('country','city','town')"},
    {"points_suburb", Point, Pt, Full, "place='suburb'"},
    {"points_village", Point, Pt, Full, "place='village'"},
    {"points_hamlet", Point, Pt, Full, "place IN ('hamlet','locality')"},
    {"points_rest", Point, Pt, Full,
     "\"natural\"='peak' OR (name IS NOT NULL AND (leisure IS NOT NULL OR landuse IS NOT NULL OR "
     "amenity IN ('pub','restaurant','cafe','bar','place_of_worship','police','school','college',"
     "'university','hospital') OR tourism IN ('hotel','museum','attraction')))"},
    {"points_rest", Point, PgLabel, Full,
     "name IS NOT NULL AND building IS NULL AND (leisure IS NOT NULL OR landuse IS NOT NULL OR "
     "amenity IN ('place_of_worship','school','college','university','hospital') OR "
     "tourism IN ('hotel','museum','attraction'))"},
    {"islandtext", Poly, Pg, Full, "place IN ('island','islet') AND name IS NOT NULL"},
    {"foresttext", "landuse", Pg, Full, "(landuse='forest' OR \"natural\"='wood') AND name IS NOT NULL"},
    {"naturalwatertext", Poly, Pg, Full,
     "(\"natural\"='water' OR landuse='reservoir') AND name IS NOT NULL"},
    // Symbols and one-way arrows (122). Rope-ways and cliffs are lines that the
    // symbol layer draws with line patterns, so they share the point table.
    {"points_icon", Point, Pt, Full,
     "amenity IS NOT NULL OR tourism IS NOT NULL OR railway IS NOT NULL OR \"natural\" IS NOT NULL "
     "OR highway IS NOT NULL OR aeroway IS NOT NULL OR aerialway IS NOT NULL OR "
     "power_source IS NOT NULL OR man_made IS NOT NULL"},
    {"points_icon", Point, PgLabel, Full,
     "amenity IS NOT NULL OR tourism IS NOT NULL OR aeroway IN ('aerodrome','airport')"},
    {"points_icon", Point, Ln, Full,
     "aerialway IS NOT NULL OR \"natural\"='cliff' OR man_made='embankment'"},
    {"direction", Line, Ln, Full, "oneway IN ('yes','true','1','-1')"},
};
// Counts rows after the macros are expanded, not themes: a PAIR adds two and a SIZE_FAMILY eight,
// while admin and points_rest take two rows for one theme and points_icon three. A loop up to this
// number therefore meets some theme names more than once and must add to the theme's table rather
// than start it afresh.
const int ThemeSourceCount = sizeof(ThemeSources) / sizeof(ThemeSources[0]);
