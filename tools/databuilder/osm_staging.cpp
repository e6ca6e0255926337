// Reads an OpenStreetMap extract (.osm or .osm.pbf) through GDAL's OSM driver
// into an in-memory SQLite database of staged objects: one table each for
// points, lines and polygons, with every tag column of the theme tables, the
// WKB geometry (EPSG:4326, single parts), the simplified small-scale twin,
// a label point and an outline for polygons, and the area and size class.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <sqlite3.h>

#include "databuilder.h"
#include "osm_config.h"

namespace {
// Copies features from a GDAL dataset into three SQLite tables inside one transaction.
// StageOsmExtract checks the input, opens it with the configuration file, looks up field indexes
// per layer, then reads features in a single pass, picks a table by layer name and splits
// multi-part geometries. StagePart binds one part to the prepared INSERT of its table and widens
// the extent and counts in the summary. GDAL errors gather in ReadErrors during the pass and are
// judged at the end, so a read that stops early does not pass for a complete one.
constexpr double EarthMetresPerDegree = 111319.49;
// Simplification of the "_low" twins (degrees) and the smallest area kept there.
constexpr double LowAreaTolerance = 0.0005;
// About 22 m of latitude, against about 56 m for areas.
constexpr double LowLineTolerance = 0.0002;
// Equals the lower bound of size class 3 in SizeClassOfArea, so polygons of class 4 are the ones
// staged without a way_low; change both together.
constexpr double LowAreaMinimumM2 = 10000.0;

// The values index StageTables and the array of prepared inserts, so the order here and there must
// agree.
enum StageKind { StagePoint = 0, StageLine = 1, StagePolygon = 2 };
const char* const StageTables[3] = {"staged_points", "staged_lines", "staged_polygons"};

// GDAL reports read errors of damaged files (a cut-off .pbf, broken XML)
// through its error handler and then simply ends the layer: collect them so
// that a damaged input fails instead of giving a partial data folder.
struct GdalErrors {
  int failures = 0;
  std::string first;
};
// Global because the handler's signature has no room for a context pointer. StageOsmExtract resets
// it before each run, so two runs must not overlap.
GdalErrors ReadErrors;

// Warnings and debug messages are dropped. The first failure's text is kept, as later ones are
// often consequences of it.
void CPL_STDCALL CollectGdalError(CPLErr level, CPLErrorNum, const char* message) {
  if (level >= CE_Failure) {
    if (ReadErrors.failures++ == 0) ReadErrors.first = message ? message : "";
  }
}

int Exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // The message belongs to SQLite and must be freed with sqlite3_free, after Fail has formatted
    // it.
    Fail("SQLite: %s (in %.200s)", message ? message : "?", sql.c_str());
    sqlite3_free(message);
    return -1;
  }
  return 0;
}

// A name that is not in TagColumns gives 0, the same as the first column, so pass only names the
// list holds.
int ColumnIndex(const char* column) {
  for (int i = 0; i < TagColumnCount; i++)
    if (std::strcmp(TagColumns[i], column) == 0) return i;
  return 0;
}

// Quoting admits names with a colon or ones that are SQL keywords. A quote inside the name is not
// escaped.
std::string QuoteIdentifier(const char* name) { return std::string("\"") + name + "\""; }

int CreateStagingTables(sqlite3* db) {
  for (const char* table : StageTables) {
    std::string sql = std::string("CREATE TABLE ") + table +
                      " (fid INTEGER PRIMARY KEY, way BLOB, way_low BLOB, way_label BLOB, way_outline BLOB,"
                      " osm_id INTEGER";
    for (int i = 0; i < TagColumnCount; i++) sql += ", " + QuoteIdentifier(TagColumns[i]) + " TEXT";
    sql += ", z_order INTEGER, way_area REAL, size_class INTEGER)";
    if (Exec(db, sql) != 0) return -1;
  }
  return 0;
}

// The parameter numbers follow from this order and StagePart relies on them: 1 to 4 are the
// geometries, 5 is osm_id, tags start at 6, and z_order, way_area and size_class come last. fid is
// left out, so SQLite assigns it.
std::string InsertStatement(const char* table) {
  std::string sql = std::string("INSERT INTO ") + table +
                    " (way, way_low, way_label, way_outline, osm_id";
  for (int i = 0; i < TagColumnCount; i++) sql += ", " + QuoteIdentifier(TagColumns[i]);
  sql += ", z_order, way_area, size_class) VALUES (?,?,?,?,?";
  for (int i = 0; i < TagColumnCount; i++) sql += ",?";
  sql += ",?,?,?)";
  return sql;
}

// OSM key of a tag column ("namedde" holds name:de ...).
const char* OsmKeyOfColumn(const char* column) {
  if (std::strcmp(column, "namedde") == 0) return "name:de";
  if (std::strcmp(column, "nameeen") == 0) return "name:en";
  if (std::strcmp(column, "nameffr") == 0) return "name:fr";
  return column;
}

void BindGeometry(sqlite3_stmt* stmt, int index, OGRGeometryH geometry) {
  if (!geometry || OGR_G_IsEmpty(geometry)) {
    sqlite3_bind_null(stmt, index);
    return;
  }
  int size = OGR_G_WkbSize(geometry);
  std::vector<unsigned char> wkb(size);
  OGR_G_ExportToWkb(geometry, wkbNDR, wkb.data());
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the vector dies on
  // return, before the statement is stepped.
  sqlite3_bind_blob(stmt, index, wkb.data(), size, SQLITE_TRANSIENT);
}

// Real area in square metres of a polygon in degrees (small-area approximation).
double PolygonAreaM2(OGRGeometryH polygon) {
  OGREnvelope env;
  OGR_G_GetEnvelope(polygon, &env);
  double lat = (env.MinY + env.MaxY) / 2 * M_PI / 180;
  // Only east-west lengths shrink with latitude, hence a single cosine. A square of 0.001 by 0.001
  // degrees has about 12392 m2 at the equator and half of that, 6196 m2, at 60 degrees.
  return OGR_G_Area(polygon) * EarthMetresPerDegree * EarthMetresPerDegree * std::cos(lat);
}

int SizeClassOfArea(double m2) {
  if (m2 >= 1e6) return 1;
  if (m2 >= 1e5) return 2;
  if (m2 >= 1e4) return 3;
  return 4;
}

struct LayerFields {
  std::vector<int> tagField;  // per tag column, -1 when the layer lacks it
  int osmId = -1, osmWayId = -1, zOrder = -1;
};

// Indexes are looked up once per layer, not per feature. A missing field gives -1, which StagePart
// turns into a NULL tag or a z_order of 0.
LayerFields FieldsOfLayer(OGRLayerH layer) {
  LayerFields fields;
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
  for (int i = 0; i < TagColumnCount; i++)
    fields.tagField.push_back(OGR_FD_GetFieldIndex(defn, OsmKeyOfColumn(TagColumns[i])));
  fields.osmId = OGR_FD_GetFieldIndex(defn, "osm_id");
  fields.osmWayId = OGR_FD_GetFieldIndex(defn, "osm_way_id");
  fields.zOrder = OGR_FD_GetFieldIndex(defn, "z_order");
  return fields;
}

// Stages one single-part geometry with the feature's tags.
int StagePart(sqlite3_stmt* stmt, StageKind kind, OGRFeatureH feature, const LayerFields& fields,
              int64_t osmId, OGRGeometryH part, StagingSummary* summary) {
  // The statement is reused for all parts of its kind. Reset alone keeps old bindings, so without
  // the clearing a part would inherit tags or an outline from the one before.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  OGREnvelope env;
  OGR_G_GetEnvelope(part, &env);
  summary->west = std::min(summary->west, env.MinX);
  summary->east = std::max(summary->east, env.MaxX);
  summary->south = std::min(summary->south, env.MinY);
  summary->north = std::max(summary->north, env.MaxY);

  BindGeometry(stmt, 1, part);
  double area = 0;
  if (kind == StagePoint) {
    BindGeometry(stmt, 2, part);
  } else if (kind == StageLine) {
    // A null result from a failed simplification is bound as NULL, leaving the line without a
    // small-scale twin.
    OGRGeometryH low = OGR_G_SimplifyPreserveTopology(part, LowLineTolerance);
    BindGeometry(stmt, 2, low);
    if (low) OGR_G_DestroyGeometry(low);
  } else {
    area = PolygonAreaM2(part);
    if (area >= LowAreaMinimumM2) {
      OGRGeometryH low = OGR_G_SimplifyPreserveTopology(part, LowAreaTolerance);
      // Simplifying may fail or return something other than a single polygon; the full shape then
      // serves as the twin, which keeps the column to single polygons.
      if (low && OGR_GT_Flatten(OGR_G_GetGeometryType(low)) == wkbPolygon) BindGeometry(stmt, 2, low);
      else BindGeometry(stmt, 2, part);
      if (low) OGR_G_DestroyGeometry(low);
    }
    // Unlike a centroid, this point lies on the polygon even when it is a crescent or has a hole
    // in its middle.
    OGRGeometryH label = OGR_G_PointOnSurface(part);
    BindGeometry(stmt, 3, label);
    if (label) OGR_G_DestroyGeometry(label);
    // Outlines are built just for polygons with a boundary tag; others keep NULL in way_outline.
    int boundaryField = fields.tagField[ColumnIndex("boundary")];
    if (boundaryField >= 0 && OGR_F_IsFieldSetAndNotNull(feature, boundaryField)) {
      OGRGeometryH outline = OGR_G_Boundary(part);
      BindGeometry(stmt, 4, outline);
      if (outline) OGR_G_DestroyGeometry(outline);
    }
  }
  sqlite3_bind_int64(stmt, 5, osmId);
  for (int i = 0; i < TagColumnCount; i++) {
    int f = fields.tagField[i];
    if (f >= 0 && OGR_F_IsFieldSetAndNotNull(feature, f))
      sqlite3_bind_text(stmt, 6 + i, OGR_F_GetFieldAsString(feature, f), -1, SQLITE_TRANSIENT);
  }
  int next = 6 + TagColumnCount;
  sqlite3_bind_int64(stmt, next, fields.zOrder >= 0 ? OGR_F_GetFieldAsInteger64(feature, fields.zOrder) : 0);
  if (kind == StagePolygon) {
    // way_area in the manner of osm2pgsql: square metres of Web Mercator.
    double lat = (env.MinY + env.MaxY) / 2 * M_PI / 180;
    // Web Mercator stretches both axes by 1 / cos(lat), so 10000 m2 at 60 degrees becomes 10000 /
    // 0.25 = 40000. The floor of 0.01 keeps the divisor from reaching zero at the poles.
    double c = std::max(0.01, std::cos(lat));
    sqlite3_bind_double(stmt, next + 1, area / (c * c));
    sqlite3_bind_int(stmt, next + 2, SizeClassOfArea(area));
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    Fail("SQLite: %s", sqlite3_errmsg(sqlite3_db_handle(stmt)));
    return -1;
  }
  if (kind == StagePoint) summary->points++;
  else if (kind == StageLine) summary->lines++;
  else summary->polygons++;
  return 0;
}

bool HasGivenTag(OGRFeatureH feature, const LayerFields& fields, const char* column, const char* value) {
  int f = fields.tagField[ColumnIndex(column)];
  return f >= 0 && OGR_F_IsFieldSetAndNotNull(feature, f) &&
         std::strcmp(OGR_F_GetFieldAsString(feature, f), value) == 0;
}

// Looks at the first 4096 bytes at most, so a marker further in is not found. The string is built
// with an explicit length because the binary format contains zero bytes.
bool LooksLikeOsmFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[4096] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (n < 8) return false;
  std::string text(reinterpret_cast<char*>(head), n);
  if (text.find("<osm") != std::string::npos) return true;
  // A .pbf starts with the length of its first block header, then "OSMHeader".
  return text.find("OSMHeader") != std::string::npos;
}
}  // namespace

// On success the caller owns the database and must close it; on failure *stagingOut stays null,
// though the summary may already hold partial counts and extents.
int StageOsmExtract(const std::string& input, sqlite3** stagingOut, StagingSummary* summary) {
  *stagingOut = nullptr;
  if (!FileExists(input)) {
    Fail("input file %s does not exist", input.c_str());
    return -1;
  }
  if (!LooksLikeOsmFile(input)) {
    Fail("%s is not an OpenStreetMap extract (.osm XML or .osm.pbf)", input.c_str());
    return -1;
  }
  std::string configPath = WriteDriverConfigFile(OsmDriverConfig);
  if (configPath.empty()) {
    Fail("cannot write the OSM driver configuration into the temporary folder");
    return -1;
  }
  GDALAllRegister();
  // Must precede the open call, whose errors are collected too and quoted when it fails.
  ReadErrors = GdalErrors{};
  CPLPushErrorHandler(CollectGdalError);
  const char* drivers[] = {"OSM", nullptr};
  std::string configOption = "CONFIG_FILE=" + configPath;
  const char* openOptions[] = {configOption.c_str(), nullptr};
  GDALDatasetH ds = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, openOptions, nullptr);
  if (!ds) {
    CPLPopErrorHandler();
    unlink(configPath.c_str());
    Fail("%s cannot be read as an OpenStreetMap extract%s%s", input.c_str(),
         ReadErrors.first.empty() ? "" : ": ", ReadErrors.first.c_str());
    return -1;
  }

  sqlite3* db = nullptr;
  int result = 0;
  sqlite3_stmt* insert[3] = {};
  std::vector<LayerFields> layerFields;
  std::vector<OGRLayerH> layers;
  // A private temporary database: kept in memory while it is small, spilled
  // to a temporary file for large extracts.
  if (sqlite3_open("", &db) != SQLITE_OK || Exec(db, "PRAGMA cache_size=-262144") != 0 || CreateStagingTables(db) != 0 ||
      Exec(db, "BEGIN") != 0) {
    result = -1;
  }
  for (int k = 0; result == 0 && k < 3; k++) {
    if (sqlite3_prepare_v2(db, InsertStatement(StageTables[k]).c_str(), -1, &insert[k], nullptr) != SQLITE_OK) {
      Fail("SQLite: %s", sqlite3_errmsg(db));
      result = -1;
    }
  }
  // The layer list and its field indexes share positions, so the pointer returned with a feature
  // finds its fields by index.
  for (int i = 0; result == 0 && i < GDALDatasetGetLayerCount(ds); i++) {
    layers.push_back(GDALDatasetGetLayer(ds, i));
    layerFields.push_back(FieldsOfLayer(layers.back()));
  }

  while (result == 0) {
    OGRLayerH layer = nullptr;
    // The dataset-wide reader is used because the OSM driver produces its layers interleaved from
    // one pass over the file. Null means the end or a read error; the failure count tells them
    // apart later.
    OGRFeatureH feature = GDALDatasetGetNextFeature(ds, &layer, nullptr, nullptr, nullptr);
    if (!feature) break;
    int li = 0;
    while (li < static_cast<int>(layers.size()) && layers[li] != layer) li++;
    const char* name = OGR_L_GetName(layer);
    OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
    if (!geometry || li == static_cast<int>(layers.size())) {
      OGR_F_Destroy(feature);
      continue;
    }
    const LayerFields& fields = layerFields[li];
    StageKind kind;
    bool relation = false;
    if (std::strcmp(name, "points") == 0) kind = StagePoint;
    else if (std::strcmp(name, "lines") == 0) kind = StageLine;
    else if (std::strcmp(name, "multipolygons") == 0) kind = StagePolygon;
    else if (std::strcmp(name, "multilinestrings") == 0 && HasGivenTag(feature, fields, "route", "ferry")) {
      // Ferry routes mapped as relations join the ordinary lines; other multilinestrings are
      // skipped.
      kind = StageLine;
      relation = true;
    } else {
      OGR_F_Destroy(feature);
      continue;
    }
    int64_t osmId = 0;
    if (fields.osmId >= 0 && OGR_F_IsFieldSetAndNotNull(feature, fields.osmId)) {
      osmId = OGR_F_GetFieldAsInteger64(feature, fields.osmId);
      if (kind == StagePolygon) relation = true;  // multipolygons: osm_id is set for relations
    } else if (fields.osmWayId >= 0 && OGR_F_IsFieldSetAndNotNull(feature, fields.osmWayId)) {
      osmId = OGR_F_GetFieldAsInteger64(feature, fields.osmWayId);
    }
    // Ways and relations are numbered separately, so the sign keeps way 42 and relation 42 apart
    // within one table.
    if (relation) osmId = -osmId;  // osm2pgsql stores relations with negative ids

    // The feature owns its geometry and flattening changes it in place, so a copy is worked on and
    // destroyed below. Parts taken from the copy are borrowed and must not be destroyed.
    OGRGeometryH flat = OGR_G_Clone(geometry);
    OGR_G_FlattenTo2D(flat);
    OGRwkbGeometryType type = OGR_GT_Flatten(OGR_G_GetGeometryType(flat));
    if (type == wkbMultiPolygon || type == wkbMultiLineString || type == wkbGeometryCollection ||
        type == wkbMultiPoint) {
      for (int p = 0; result == 0 && p < OGR_G_GetGeometryCount(flat); p++) {
        OGRGeometryH part = OGR_G_GetGeometryRef(flat, p);
        if (!OGR_G_IsEmpty(part)) result = StagePart(insert[kind], kind, feature, fields, osmId, part, summary);
      }
    } else if (!OGR_G_IsEmpty(flat)) {
      result = StagePart(insert[kind], kind, feature, fields, osmId, flat, summary);
    }
    OGR_G_DestroyGeometry(flat);
    OGR_F_Destroy(feature);
  }
  // Statements must be finalized before the database can close. Entries never prepared are null,
  // which sqlite3_finalize ignores.
  for (sqlite3_stmt* stmt : insert) sqlite3_finalize(stmt);
  GDALClose(ds);
  CPLPopErrorHandler();
  unlink(configPath.c_str());
  // Rows may have been staged without trouble up to the damage, so a single recorded failure
  // discards the whole result.
  if (result == 0 && ReadErrors.failures > 0) {
    Fail("%s is damaged or truncated: %s", input.c_str(), ReadErrors.first.c_str());
    result = -1;
  }
  // Commits only after both staging and reading succeeded; otherwise closing the database drops
  // the open transaction and its temporary storage.
  if (result == 0) result = Exec(db, "COMMIT");
  if (result != 0) {
    sqlite3_close(db);
    return -1;
  }
  *stagingOut = db;
  return 0;
}
