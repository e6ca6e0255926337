// Makes the world folder's shapes from the Natural Earth TopoJSON files of
// the npm package world-atlas (2.0.2): land-50m.json gives world.shp,
// land-110m.json world_low.shp, the ocean shapes are the world box less that
// land, the "_mercator" twins are clipped at 85.0511 degrees and projected to
// EPSG:3857, and countries-50m.json gives admin_lowpolygon.sqlite (table
// "boundaries", geometry "the_geom"). Used when the shared world data is absent.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <sqlite3.h>

#include "databuilder.h"
#include "world_geometry.h"

namespace {
// The latitude at which the Web Mercator world becomes a square. The projection runs to infinity
// at the poles, so shapes are clipped here before they are projected.
constexpr double MercatorLatitudeLimit = 85.0511287798;

// Keeps coordinates in the order longitude, latitude. Without the mapping strategy GDAL 3 would
// take EPSG:4326 as latitude first and swap the axes. The caller destroys the result.
OGRSpatialReferenceH MakeSrs(int epsg) {
  OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(srs, epsg);
  OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}


// Moves a geometry in place. Points sit on the innermost parts, the rings of a polygon, so
// anything with parts is only descended into.
void ShiftLongitudes(OGRGeometryH g, double dx) {
  int parts = OGR_G_GetGeometryCount(g);
  if (parts > 0) {
    for (int i = 0; i < parts; i++) ShiftLongitudes(OGR_G_GetGeometryRef(g, i), dx);
    return;
  }
  for (int i = 0; i < OGR_G_GetPointCount(g); i++)
    OGR_G_SetPoint_2D(g, i, OGR_G_GetX(g, i) + dx, OGR_G_GetY(g, i));
}

// Adds the polygons of a geometry, however deeply nested in collections.
void AddPolygons(OGRGeometryH all, OGRGeometryH g) {
  // Flattening drops the Z and M flags, so 3D polygons match too. Lines and points, which an
  // intersection can leave behind, are passed over.
  OGRwkbGeometryType type = OGR_GT_Flatten(OGR_G_GetGeometryType(g));
  if (OGR_G_IsEmpty(g)) return;
  if (type == wkbPolygon) {
    // Adds a copy, so the caller still owns g and may destroy it.
    OGR_G_AddGeometry(all, g);
  } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
    for (int i = 0; i < OGR_G_GetGeometryCount(g); i++) AddPolygons(all, OGR_G_GetGeometryRef(g, i));
  }
}

// TopoJSON keeps rings on the sphere: a ring crossing the antimeridian jumps
// from 180 to -180. Unwraps such a ring into continuous longitudes so that
// it can be cut at +-180. Antarctica's ring already runs along the map's
// edges (down to -89.999) and stays as it is.
OGRGeometryH UnwrappedRing(OGRGeometryH ring) {
  int n = OGR_G_GetPointCount(ring);
  OGRGeometryH out = OGR_G_CreateGeometry(wkbLinearRing);
  bool polar = false;
  for (int i = 0; i < n; i++) polar = polar || OGR_G_GetY(ring, i) < -80;
  double shift = 0, previous = 0;
  for (int i = 0; i < n; i++) {
    double x = OGR_G_GetX(ring, i), y = OGR_G_GetY(ring, i);
    if (i > 0 && !polar) {
      // Example: after 179 comes -179, a step of -358, so shift becomes 360 and the point is
      // stored as 181; a following -170 becomes 190. When the ring comes back to 179, the step
      // from 190 to 539 is over 180 and shift returns to 0.
      if (x + shift - previous > 180) shift -= 360;
      else if (x + shift - previous < -180) shift += 360;
    }
    previous = x + shift;
    OGR_G_AddPoint_2D(out, previous, y);
  }
  return out;
}

// A polygon unwrapped and cut at the antimeridian into [-180, 180].
void AddCutPolygon(OGRGeometryH all, OGRGeometryH polygon) {
  OGRGeometryH unwrapped = OGR_G_CreateGeometry(wkbPolygon);
  for (int r = 0; r < OGR_G_GetGeometryCount(polygon); r++)
    OGR_G_AddGeometryDirectly(unwrapped, UnwrappedRing(OGR_G_GetGeometryRef(polygon, r)));
  // Intersections can fail on invalid input, so the polygon is repaired first. If that gives
  // nothing, the polygon is left out.
  OGRGeometryH valid = OGR_G_MakeValid(unwrapped);
  OGR_G_DestroyGeometry(unwrapped);
  if (!valid) return;
  // The three windows are [-540, -180], [-180, 180] and [180, 540]. A polygon from 170 to 190
  // gives 170 to 180 in the middle one and 180 to 190 in the last, which is shifted to -180 to
  // -170. Windows it does not reach give empty pieces, which AddPolygons ignores.
  for (int k = -1; k <= 1; k++) {
    OGRGeometryH window = BoxGeometry(-180 + 360 * k, -90, 180 + 360 * k, 90);
    OGRGeometryH piece = OGR_G_Intersection(valid, window);
    OGR_G_DestroyGeometry(window);
    if (!piece) continue;
    if (k != 0) {
      ShiftLongitudes(piece, -360.0 * k);  // back into [-180, 180]
    }
    AddPolygons(all, piece);
    OGR_G_DestroyGeometry(piece);
  }
  OGR_G_DestroyGeometry(valid);
}

// Every polygon of the first layer of a TopoJSON file, made valid.
OGRGeometryH ReadLand(const std::string& path) {
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) {
    Fail("cannot read %s", path.c_str());
    return nullptr;
  }
  OGRGeometryH all = OGR_G_CreateGeometry(wkbMultiPolygon);
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGRFeatureH f;
  OGR_L_ResetReading(layer);
  while ((f = OGR_L_GetNextFeature(layer)) != nullptr) {
    // This geometry belongs to the feature, so the polygons are copied out of it before the
    // feature is destroyed.
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    if (g) {
      OGRGeometryH polygons = OGR_G_CreateGeometry(wkbMultiPolygon);
      AddPolygons(polygons, g);
      for (int i = 0; i < OGR_G_GetGeometryCount(polygons); i++) AddCutPolygon(all, OGR_G_GetGeometryRef(polygons, i));
      OGR_G_DestroyGeometry(polygons);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return all;
}


// Writes the polygons of a geometry as one shapefile record each.
int WriteShapefile(const std::string& path, OGRGeometryH geometry, int epsg, OGRGeometryH extra = nullptr) {
  GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
  GDALDatasetH ds = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!ds) {
    Fail("cannot create %s", path.c_str());
    return -1;
  }
  OGRSpatialReferenceH srs = MakeSrs(epsg);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "shapes", srs, wkbPolygon, nullptr);
  OSRDestroySpatialReference(srs);
  OGRFieldDefnH field = OGR_Fld_Create("id", OFTInteger);
  OGR_L_CreateField(layer, field, TRUE);
  OGR_Fld_Destroy(field);
  int result = 0;
  // A difference may return a single polygon instead of a multipolygon. Its part count would be
  // its number of rings, so that case is counted as one record.
  int count = OGR_GT_Flatten(OGR_G_GetGeometryType(geometry)) == wkbPolygon ? 1 : OGR_G_GetGeometryCount(geometry);
  for (int i = 0; result == 0 && i < count; i++) {
    OGRGeometryH part = count == 1 && OGR_GT_Flatten(OGR_G_GetGeometryType(geometry)) == wkbPolygon
                            ? geometry
                            : OGR_G_GetGeometryRef(geometry, i);
    // Skipped parts still use up their index, so the ids can have gaps.
    if (OGR_GT_Flatten(OGR_G_GetGeometryType(part)) != wkbPolygon) continue;
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(f, 0, i);
    OGR_F_SetGeometry(f, part);
    if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE) result = -1;
    OGR_F_Destroy(f);
  }
  // The extra polygon takes the id count, one above the highest index the loop can give. A null
  // extra is simply not written.
  if (result == 0 && extra) {
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(f, 0, count);
    OGR_F_SetGeometry(f, extra);
    if (OGR_L_CreateFeature(layer, f) != OGRERR_NONE) result = -1;
    OGR_F_Destroy(f);
  }
  // Closing flushes the shapefile to disk and frees the layer.
  GDALClose(ds);
  if (result != 0) Fail("cannot write %s", path.c_str());
  return result;
}


// Writes four shapefiles from one source: land and ocean in degrees, then both in Web Mercator.
// Each step runs only if the ones before succeeded, and all geometries are freed together at the
// end.
int WriteLandAndOcean(const std::string& topojson, const std::string& folder, const std::string& landStem,
                      const std::string& oceanStem) {
  OGRGeometryH land = ReadLand(topojson);
  if (!land) return -1;
  // Antarctica's ring loses its strip along the map's southern edge when it
  // is made valid: the polar cap is added as land of its own and kept out of
  // the ocean (Natural Earth's coasts all lie north of 85 S).
  OGRGeometryH world = BoxGeometry(-180, -85, 180, 90);
  // Pieces cut at the antimeridian may touch: subtract their union.
  OGRGeometryH merged = OGR_G_UnionCascaded(land);
  // The ocean is never read but derived, so its coast matches the land of the same resolution.
  OGRGeometryH ocean = merged ? OGR_G_Difference(world, merged) : nullptr;
  if (merged) OGR_G_DestroyGeometry(merged);
  OGR_G_DestroyGeometry(world);
  int result = ocean ? 0 : -1;
  // The cap reaches up to -84.9 while the ocean begins at -85. The overlap of 0.1 degrees keeps a
  // gap from showing between them.
  OGRGeometryH cap = BoxGeometry(-180, -90, 180, -84.9);
  // Clipping leaves only the strip from -85.0511 to -84.9 of the cap.
  OGRGeometryH capM = ToWebMercator(cap);
  if (result == 0) result = WriteShapefile(folder + "/" + landStem + ".shp", land, 4326, cap);
  if (result == 0) result = WriteShapefile(folder + "/" + oceanStem + ".shp", ocean, 4326);
  OGRGeometryH landM = result == 0 ? ToWebMercator(land) : nullptr;
  OGRGeometryH oceanM = result == 0 ? ToWebMercator(ocean) : nullptr;
  if (result == 0 && (!landM || !oceanM)) result = -1;
  if (result == 0) result = WriteShapefile(folder + "/" + landStem + "_mercator.shp", landM, 3857, capM);
  if (result == 0) result = WriteShapefile(folder + "/" + oceanStem + "_mercator.shp", oceanM, 3857);
  // Geometries that were never made are null here and are skipped.
  for (OGRGeometryH g : {land, ocean, landM, oceanM, cap, capM})
    if (g) OGR_G_DestroyGeometry(g);
  if (result != 0) Fail("cannot make the land and ocean shapes from %s", topojson.c_str());
  return result;
}

int WriteBoundaries(const std::string& topojson, const std::string& path) {
  GDALDatasetH ds = GDALOpenEx(topojson.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) {
    Fail("cannot read %s", topojson.c_str());
    return -1;
  }
  // An old file has to go first, since CREATE TABLE would fail on a table that already exists.
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  int result = sqlite3_open(path.c_str(), &db) == SQLITE_OK ? 0 : -1;
  sqlite3_stmt* insert = nullptr;
  if (result == 0 &&
      (sqlite3_exec(db,
                    "BEGIN; CREATE TABLE boundaries (fid INTEGER PRIMARY KEY, the_geom BLOB, name TEXT, iso_n3 TEXT)",
                    nullptr, nullptr, nullptr) != SQLITE_OK ||
       sqlite3_prepare_v2(db, "INSERT INTO boundaries (the_geom, name, iso_n3) VALUES (?,?,?)", -1, &insert,
                          nullptr) != SQLITE_OK))
    result = -1;
  // The countries object is the first layer whose features carry a name.
  OGRLayerH layer = nullptr;
  for (int i = 0; i < GDALDatasetGetLayerCount(ds); i++) {
    OGRLayerH l = GDALDatasetGetLayer(ds, i);
    if (OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(l), "name") >= 0) layer = l;
  }
  if (!layer) result = -1;
  OGRFeatureH f;
  while (result == 0 && (f = OGR_L_GetNextFeature(layer)) != nullptr) {
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    if (g) {
      // Forcing the type consumes its argument, so it is given a clone and the feature keeps its
      // own geometry. Every row then holds a multipolygon, even a country of one piece.
      OGRGeometryH multi = OGR_G_ForceToMultiPolygon(OGR_G_Clone(g));
      std::vector<unsigned char> wkb(OGR_G_WkbSize(multi));
      OGR_G_ExportToWkb(multi, wkbNDR, wkb.data());
      OGR_G_DestroyGeometry(multi);
      OGRFeatureDefnH defn = OGR_F_GetDefnRef(f);
      // A feature without one of these fields gets an empty string in that column, not NULL.
      int nameField = OGR_FD_GetFieldIndex(defn, "name"), idField = OGR_FD_GetFieldIndex(defn, "id");
      sqlite3_reset(insert);
      // SQLite is told to copy the bytes, as the vector dies at the end of each round.
      sqlite3_bind_blob(insert, 1, wkb.data(), static_cast<int>(wkb.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, nameField >= 0 ? OGR_F_GetFieldAsString(f, nameField) : "", -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, idField >= 0 ? OGR_F_GetFieldAsString(f, idField) : "", -1, SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) result = -1;
    }
    OGR_F_Destroy(f);
  }
  // The statement must be finalized before the close below, or SQLite refuses to close the
  // database.
  sqlite3_finalize(insert);
  GDALClose(ds);
  // The index is made after all rows are in and before the commit, so a failure here also ends
  // with the file being deleted.
  if (result == 0) result = CreateSpatialIndex(db, "main", "boundaries", "the_geom");
  if (result == 0 && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) result = -1;
  sqlite3_close(db);
  if (result != 0) {
    std::remove(path.c_str());
    Fail("cannot make %s from %s", path.c_str(), topojson.c_str());
  }
  return result;
}
}  // namespace

// Arguments run west, south, east, north. The first corner is repeated because a ring must be
// closed. The caller owns the polygon.
OGRGeometryH BoxGeometry(double w, double s, double e, double n) {
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  OGR_G_AddPoint_2D(ring, w, s);
  OGR_G_AddPoint_2D(ring, e, s);
  OGR_G_AddPoint_2D(ring, e, n);
  OGR_G_AddPoint_2D(ring, w, n);
  OGR_G_AddPoint_2D(ring, w, s);
  OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
  OGR_G_AddGeometryDirectly(poly, ring);
  return poly;
}

// Expects longitude and latitude in degrees, and leaves its argument unchanged. Returns a new
// geometry that the caller destroys, or null if clipping or projecting fails.
OGRGeometryH ToWebMercator(OGRGeometryH geographic) {
  OGRGeometryH clip = BoxGeometry(-180, -MercatorLatitudeLimit, 180, MercatorLatitudeLimit);
  OGRGeometryH clipped = OGR_G_Intersection(geographic, clip);
  OGR_G_DestroyGeometry(clip);
  if (!clipped) return nullptr;
  OGRSpatialReferenceH from = MakeSrs(4326), to = MakeSrs(3857);
  OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(from, to);
  const bool ok = ct && OGR_G_Transform(clipped, ct) == OGRERR_NONE;
  if (ct) OCTDestroyCoordinateTransformation(ct);
  OSRDestroySpatialReference(from);
  OSRDestroySpatialReference(to);
  if (!ok) {
    OGR_G_DestroyGeometry(clipped);
    return nullptr;
  }
  return clipped;
}

// The drivers must be registered before the first dataset is opened. The steps stop at the first
// failure with -1, and shapes already written stay in the folder.
int MakeWorldFilesFromTopoJson(const std::string& source, const std::string& worldFolder) {
  GDALAllRegister();
  if (MakeFolders(worldFolder) != 0) return -1;
  if (WriteLandAndOcean(source + "/land-50m.json", worldFolder, "world", "ocean") != 0) return -1;
  if (WriteLandAndOcean(source + "/land-110m.json", worldFolder, "world_low", "ocean_low") != 0) return -1;
  return WriteBoundaries(source + "/countries-50m.json", worldFolder + "/admin_lowpolygon.sqlite");
}
