// Writes the regional theme databases world/<region>_<theme>.sqlite from the
// staged objects: osm2pgsql layout (key fid, WKB geometry way in EPSG:4326,
// tag columns as TEXT, NULL for absent tags) with the R-tree
// idx_<table>_way that Mapnik's sqlite input looks for, so that it never
// tries to write an index file into the data folder.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "databuilder.h"

namespace {
// Runs one or more statements separated by semicolons and stops at the first that fails. The error
// text is allocated by SQLite and has to be freed here. The SQL in the report is cut to 300
// characters, as the column lists make it long.
int Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    Fail("SQLite: %s (in %.300s)", message ? message : "?", sql.c_str());
    sqlite3_free(message);
    return -1;
  }
  return 0;
}

// Lets a name be an SQL keyword or hold punctuation. The name is not escaped, so it must contain
// no double quote.
std::string Quote(const std::string& name) { return "\"" + name + "\""; }

// Starts with a comma so that it can follow a fixed column. Using the same list for INSERT and
// SELECT keeps the two column orders equal.
std::string TagColumnList() {
  std::string list;
  for (int i = 0; i < TagColumnCount; i++) list += ", " + Quote(TagColumns[i]);
  return list;
}

// Polygons, their labels and their outlines share one staged table and differ only in the geometry
// column.
const char* StagedTableOf(StagedSource source) {
  switch (source) {
    case StagedSource::Points: return "staged_points";
    case StagedSource::Lines: return "staged_lines";
    default: return "staged_polygons";
  }
}

// Low detail matters only for lines and polygon areas; points, labels and outlines have one
// geometry each.
const char* GeometryColumnOf(const ThemeSource& row) {
  switch (row.source) {
    case StagedSource::PolygonLabels: return "way_label";
    case StagedSource::PolygonOutlines: return "way_outline";
    case StagedSource::Points: return "way";
    default: return row.detail == Detail::Low ? "way_low" : "way";
  }
}

// OGC geometry type code for geometry_columns: 1 point, 2 line, 3 polygon, 0 mixed.
int GeometryTypeOf(const ThemeSource& row) {
  switch (row.source) {
    case StagedSource::Points:
    case StagedSource::PolygonLabels: return 1;
    case StagedSource::Lines:
    case StagedSource::PolygonOutlines: return 2;
    default: return 3;
  }
}

// Creates the table and registers its geometry column. The geometry_columns table must already
// exist in the attached database.
int CreateThemeTable(sqlite3* db, const std::string& table, int geometryType) {
  std::string sql = "CREATE TABLE out." + Quote(table) +
                    " (fid INTEGER PRIMARY KEY AUTOINCREMENT, way BLOB, osm_id BIGINT";
  for (int i = 0; i < TagColumnCount; i++) sql += ", " + Quote(TagColumns[i]) + " TEXT";
  sql += ", z_order INTEGER, way_area REAL)";
  if (Exec(db, sql) != 0) return -1;
  return Exec(db, "INSERT INTO out.geometry_columns VALUES ('" + table + "', 'way', " +
                      std::to_string(geometryType) + ", 2, 4326, 'WKB')");
}

// Goes into a single-quoted SQL literal, so it must contain no single quote.
constexpr const char* Wgs84Wkt =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";

// Builds one file from scratch, attached to the staging connection as "out" so that rows can be
// copied with plain SQL. The connection must have no open transaction and no other database
// attached under that name.
int WriteOneTheme(sqlite3* staging, const std::string& path, const std::string& theme) {
  std::remove(path.c_str());
  std::string quoted;
  // Doubles single quotes for the SQL literal: a folder named it's becomes it''s.
  for (char c : path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  if (Exec(staging, "ATTACH DATABASE '" + quoted + "' AS out") != 0) return -1;
  int result = 0;
  if (Exec(staging, "PRAGMA out.journal_mode=OFF; PRAGMA out.synchronous=OFF; BEGIN") != 0 ||
      Exec(staging,
           "CREATE TABLE out.geometry_columns (f_table_name VARCHAR, f_geometry_column VARCHAR,"
           " geometry_type INTEGER, coord_dimension INTEGER, srid INTEGER, geometry_format VARCHAR);"
           "CREATE TABLE out.spatial_ref_sys (srid INTEGER UNIQUE, auth_name TEXT, auth_srid TEXT,"
           " srtext TEXT);"
           "INSERT INTO out.spatial_ref_sys VALUES (4326, 'EPSG', 4326, '" +
               std::string(Wgs84Wkt) + "')") != 0) {
    result = -1;
  }
  // Tables first (a table fed by rows of different geometry kinds is mixed).
  std::vector<std::string> tables;
  std::vector<int> types;
  for (int i = 0; i < ThemeSourceCount; i++) {
    const ThemeSource& row = ThemeSources[i];
    if (theme != row.theme) continue;
    size_t t = 0;
    while (t < tables.size() && tables[t] != row.table) t++;
    if (t == tables.size()) {
      tables.push_back(row.table);
      types.push_back(GeometryTypeOf(row));
    } else if (types[t] != GeometryTypeOf(row)) {
      // GeometryTypeOf never returns 0, so a table once marked as mixed stays mixed.
      types[t] = 0;
    }
  }
  for (size_t t = 0; result == 0 && t < tables.size(); t++) result = CreateThemeTable(staging, tables[t], types[t]);
  for (int i = 0; result == 0 && i < ThemeSourceCount; i++) {
    const ThemeSource& row = ThemeSources[i];
    if (theme != row.theme) continue;
    std::string geometry = GeometryColumnOf(row);
    std::string columns = TagColumnList();
    // The brackets around the row's condition keep an OR in it from bypassing the NULL test.
    // Sorting makes fid rise with z_order within one insert; several sources for one table are
    // appended in ThemeSources order.
    result = Exec(staging, "INSERT INTO out." + Quote(row.table) + " (way, osm_id" + columns +
                               ", z_order, way_area) SELECT " + geometry + ", osm_id" + columns +
                               ", z_order, way_area FROM " + StagedTableOf(row.source) + " WHERE " +
                               geometry + " IS NOT NULL AND (" + row.where + ") ORDER BY z_order, fid");
  }
  // The index is filled by copying from the table, so this must follow all the inserts.
  for (size_t t = 0; result == 0 && t < tables.size(); t++)
    result = CreateSpatialIndex(staging, "out", tables[t], "way");
  if (result == 0) result = Exec(staging, "COMMIT");
  else sqlite3_exec(staging, "ROLLBACK", nullptr, nullptr, nullptr);
  // Must come after COMMIT or ROLLBACK, since SQLite cannot detach a database in use by a
  // transaction. It also runs after a failure, freeing the name "out" for the next theme.
  if (Exec(staging, "DETACH DATABASE out") != 0) result = -1;
  return result;
}
}  // namespace

// Lists each theme once, in order of first appearance; the set only filters out repeats.
std::vector<std::string> ThemeNames() {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (int i = 0; i < ThemeSourceCount; i++) {
    if (seen.insert(ThemeSources[i].theme).second) names.push_back(ThemeSources[i].theme);
  }
  return names;
}

// The tv_ functions are not built into SQLite, so they are registered before the SQL that calls
// them. The table needs a fid column, which becomes pkid and links a box to its row. Rows whose
// tv_minx is NULL get no entry.
int CreateSpatialIndex(sqlite3* db, const std::string& schema, const std::string& table,
                       const std::string& geometry) {
  if (RegisterWkbFunctions(db) != 0) return -1;
  std::string index = Quote("idx_" + table + "_" + geometry);
  return Exec(db, "CREATE VIRTUAL TABLE " + schema + "." + index +
                      " USING rtree(pkid, xmin, xmax, ymin, ymax);"
                      "INSERT INTO " + schema + "." + index + " SELECT fid, tv_minx(" + geometry +
                      "), tv_maxx(" + geometry + "), tv_miny(" + geometry + "), tv_maxy(" + geometry +
                      ") FROM " + schema + "." + Quote(table) + " WHERE tv_minx(" + geometry +
                      ") IS NOT NULL;"
                      // Mapnik's sqlite input takes an R-tree without rows for a missing
                      // one and writes "<db>.index" beside the database at every load, so
                      // parallel renders collide on it. An empty table gets one
                      // placeholder row that names no feature and lies outside every map.
                      "INSERT INTO " + schema + "." + index +
                      " SELECT -1, -1e9, -1e9, -1e9, -1e9 WHERE NOT EXISTS (SELECT 1 FROM " +
                      schema + "." + index + ")");
}

// Stops at the first theme that fails and returns -1; the databases finished before it stay in the
// world folder.
int WriteThemeDatabases(sqlite3* staging, const std::string& dataFolder, const std::string& region) {
  std::string world = dataFolder + "/world";
  if (MakeFolders(world) != 0) return -1;
  for (const std::string& theme : ThemeNames()) {
    if (WriteOneTheme(staging, world + "/" + region + "_" + theme + ".sqlite", theme) != 0) {
      Fail("cannot write the theme database %s_%s.sqlite", region.c_str(), theme.c_str());
      return -1;
    }
  }
  return 0;
}
