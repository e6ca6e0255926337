// The world land and ocean shapes of a data folder with the extract's box
// taken from its coastline: world.shp, ocean.shp and their _mercator twins
// keep the world outline outside the box and get the coastline's land and
// sea inside it. The parts that meet at the box's edge are merged into one
// polygon each, so that no seam of two fills shows along the edge. The
// small-scale "_low" shapes stay the world outline.
//
// The new files are written into a folder beside the shapes and moved over
// them only when all four are complete: a failure leaves the world outline.
#include <cstdio>
#include <string>
#include <vector>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include "databuilder.h"
#include "world_geometry.h"

namespace {

OGRGeometryH RingOf(const CoastRing& points) {
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  for (const CoastPoint& p : points) OGR_G_AddPoint_2D(ring, p.x, p.y);
  return ring;
}

OGRGeometryH LandGeometry(const CoastLand& land) {
  OGRGeometryH multi = OGR_G_CreateGeometry(wkbMultiPolygon);
  for (const std::vector<CoastRing>& rings : land.polygons) {
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    for (const CoastRing& ring : rings) OGR_G_AddGeometryDirectly(polygon, RingOf(ring));
    OGR_G_AddGeometryDirectly(multi, polygon);
  }
  return multi;
}

// Adds the polygons of a geometry (polygon, multipolygon or collection).
void AddPolygons(OGRGeometryH geometry, OGRGeometryH multi) {
  if (!geometry || OGR_G_IsEmpty(geometry)) return;
  const OGRwkbGeometryType type = OGR_GT_Flatten(OGR_G_GetGeometryType(geometry));
  if (type == wkbPolygon) {
    OGR_G_AddGeometry(multi, geometry);
  } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
    for (int i = 0; i < OGR_G_GetGeometryCount(geometry); i++) AddPolygons(OGR_G_GetGeometryRef(geometry, i), multi);
  }
}

// `inside` cut out of the world shapes: what the geometry engine gives, or
// the shape made valid first (a few world polygons are not).
OGRGeometryH Without(OGRGeometryH shape, OGRGeometryH cut) {
  OGRGeometryH rest = OGR_G_Difference(shape, cut);
  if (rest) return rest;
  OGRGeometryH valid = OGR_G_MakeValid(shape);
  if (!valid) return nullptr;
  rest = OGR_G_Difference(valid, cut);
  OGR_G_DestroyGeometry(valid);
  return rest;
}

// Writes `to` (a new shapefile) with the features of `from` outside `cut`
// and, merged with what of them is left along its edge, `inside`. 0 done,
// 1 the geometry engine could not cut or merge, -1 a file could not be read
// or written.
int SpliceShapefile(const std::string& from, const std::string& to, OGRGeometryH cut, OGRGeometryH inside) {
  GDALDatasetH source = GDALOpenEx(from.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!source) {
    Fail("cannot open %s", from.c_str());
    return -1;
  }
  OGRLayerH in = GDALDatasetGetLayer(source, 0);
  GDALDatasetH target =
      GDALCreate(GDALGetDriverByName("ESRI Shapefile"), to.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH out = target ? GDALDatasetCreateLayer(target, CPLGetBasename(to.c_str()), OGR_L_GetSpatialRef(in),
                                                  wkbPolygon, nullptr)
                         : nullptr;
  int result = out ? 0 : -1;
  if (result != 0) Fail("cannot create %s", to.c_str());
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(in);
  for (int f = 0; result == 0 && f < OGR_FD_GetFieldCount(defn); f++)
    if (OGR_L_CreateField(out, OGR_FD_GetFieldDefn(defn, f), TRUE) != OGRERR_NONE) result = -1;

  OGREnvelope cutEnvelope;
  OGR_G_GetEnvelope(cut, &cutEnvelope);
  OGRGeometryH near = OGR_G_CreateGeometry(wkbMultiPolygon);
  AddPolygons(inside, near);
  OGRFeatureH sample = nullptr;
  auto write = [&](OGRFeatureH like, OGRGeometryH polygon) {
    OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(out));
    if (like) OGR_F_SetFrom(feature, like, TRUE);
    OGR_F_SetGeometry(feature, polygon);
    const bool ok = OGR_L_CreateFeature(out, feature) == OGRERR_NONE;
    OGR_F_Destroy(feature);
    return ok ? 0 : -1;
  };
  OGR_L_ResetReading(in);
  OGRFeatureH feature;
  while (result == 0 && (feature = OGR_L_GetNextFeature(in)) != nullptr) {
    OGRGeometryH shape = OGR_F_GetGeometryRef(feature);
    OGREnvelope e;
    if (shape) OGR_G_GetEnvelope(shape, &e);
    const bool apart = !shape || e.MaxX < cutEnvelope.MinX || e.MinX > cutEnvelope.MaxX ||
                       e.MaxY < cutEnvelope.MinY || e.MinY > cutEnvelope.MaxY;
    if (apart) {
      if (shape) result = write(feature, shape);
    } else {
      OGRGeometryH rest = Without(shape, cut);
      if (!rest) {
        Fail("the geometry engine cannot cut the coast's box out of %s", from.c_str());
        result = 1;
      } else {
        AddPolygons(rest, near);
        OGR_G_DestroyGeometry(rest);
      }
    }
    if (!sample) sample = OGR_F_Clone(feature);
    OGR_F_Destroy(feature);
  }
  if (result == 0 && !OGR_G_IsEmpty(near)) {
    OGRGeometryH merged = OGR_G_UnionCascaded(near);
    if (!merged) {
      Fail("the geometry engine cannot merge the coast's land into %s", from.c_str());
      result = 1;
    } else {
      OGRGeometryH polygons = OGR_G_CreateGeometry(wkbMultiPolygon);
      AddPolygons(merged, polygons);
      for (int i = 0; result == 0 && i < OGR_G_GetGeometryCount(polygons); i++)
        result = write(sample, OGR_G_GetGeometryRef(polygons, i));
      OGR_G_DestroyGeometry(polygons);
      OGR_G_DestroyGeometry(merged);
    }
  }
  if (sample) OGR_F_Destroy(sample);
  OGR_G_DestroyGeometry(near);
  GDALClose(source);
  if (target) {
    // The driver reports what it could not write only through the error state.
    CPLErrorReset();
    GDALClose(target);
    if (CPLGetLastErrorType() >= CE_Failure) result = -1;
  }
  if (result < 0) Fail("cannot write %s", to.c_str());
  return result;
}

const char* const kShapeParts[] = {".shp", ".shx", ".dbf", ".prj"};

}  // namespace

double LandShareOfBox(const std::string& landShapes, const ExtractBox& box) {
  GDALAllRegister();
  GDALDatasetH source = GDALOpenEx(landShapes.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!source) return 0;
  OGRLayerH layer = GDALDatasetGetLayer(source, 0);
  OGRGeometryH cut = BoxGeometry(box.west, box.south, box.east, box.north);
  OGR_L_SetSpatialFilterRect(layer, box.west, box.south, box.east, box.north);
  double area = 0;
  OGRFeatureH feature;
  while ((feature = OGR_L_GetNextFeature(layer)) != nullptr) {
    if (OGRGeometryH shape = OGR_F_GetGeometryRef(feature)) {
      if (OGRGeometryH part = OGR_G_Intersection(shape, cut)) {
        area += OGR_G_Area(part);
        OGR_G_DestroyGeometry(part);
      }
    }
    OGR_F_Destroy(feature);
  }
  const double share = area / OGR_G_Area(cut);
  OGR_G_DestroyGeometry(cut);
  GDALClose(source);
  return share;
}

int SpliceCoastIntoWorldShapes(const CoastLand& land, const ExtractBox& box, const std::string& worldFolder) {
  GDALAllRegister();
  const std::string work = worldFolder + "/.coast";
  RemoveTree(work);
  if (MakeFolders(work) != 0) return -1;
  OGRGeometryH coast = LandGeometry(land);
  OGRGeometryH boxShape = BoxGeometry(box.west, box.south, box.east, box.north);
  OGRGeometryH sea = OGR_G_Difference(boxShape, coast);
  OGRGeometryH coastMercator = ToWebMercator(coast), seaMercator = sea ? ToWebMercator(sea) : nullptr,
               boxMercator = ToWebMercator(boxShape);
  int result = sea && coastMercator && seaMercator && boxMercator ? 0 : 1;
  if (result != 0) Fail("the geometry engine cannot make the coast's sea or its Mercator shapes");
  const struct {
    const char* stem;
    OGRGeometryH cut, inside;
  } files[] = {{"world", boxShape, coast},
               {"ocean", boxShape, sea},
               {"world_mercator", boxMercator, coastMercator},
               {"ocean_mercator", boxMercator, seaMercator}};
  for (const auto& f : files)
    if (result == 0)
      result = SpliceShapefile(worldFolder + "/" + f.stem + ".shp", work + "/" + f.stem + ".shp", f.cut, f.inside);
  for (OGRGeometryH g : {coast, boxShape, sea, coastMercator, seaMercator, boxMercator})
    if (g) OGR_G_DestroyGeometry(g);
  if (result != 0) {
    RemoveTree(work);
    return result;
  }
  // All four are complete: move them over the world outline's.
  for (const auto& f : files)
    for (const char* part : kShapeParts) {
      const std::string name = std::string("/") + f.stem + part;
      if (result == 0 && std::rename((work + name).c_str(), (worldFolder + name).c_str()) != 0) {
        Fail("cannot move %s into place", (work + name).c_str());
        result = -1;
      }
    }
  RemoveTree(work);
  return result;
}
