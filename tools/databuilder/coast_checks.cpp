// Checks of the land a coastline gives before it replaces the world outline:
// the polygons must be valid geometry (GEOS says where a ring crosses itself
// or another), and the extract's own buildings and roads must lie on land. A
// coastline drawn the wrong way round where it crosses the extract's edge
// cannot be told from its geometry alone, but it puts the town into the sea.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <geos_c.h>
#include <ogr_api.h>
#include <sqlite3.h>

#include "databuilder.h"

namespace {

GEOSGeometry* GeosRing(GEOSContextHandle_t geos, const CoastRing& ring) {
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(ring.size()), 2);
  if (!seq) return nullptr;
  for (size_t i = 0; i < ring.size(); i++) GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), ring[i].x, ring[i].y);
  return GEOSGeom_createLinearRing_r(geos, seq);
}

GEOSGeometry* GeosLand(GEOSContextHandle_t geos, const CoastLand& land) {
  std::vector<GEOSGeometry*> polygons;
  for (const std::vector<CoastRing>& rings : land.polygons) {
    GEOSGeometry* shell = GeosRing(geos, rings[0]);
    std::vector<GEOSGeometry*> holes;
    for (size_t h = 1; h < rings.size(); h++) holes.push_back(GeosRing(geos, rings[h]));
    bool ok = shell != nullptr;
    for (GEOSGeometry* hole : holes) ok = ok && hole != nullptr;
    if (!ok) {
      if (shell) GEOSGeom_destroy_r(geos, shell);
      for (GEOSGeometry* hole : holes)
        if (hole) GEOSGeom_destroy_r(geos, hole);
      for (GEOSGeometry* p : polygons) GEOSGeom_destroy_r(geos, p);
      return nullptr;
    }
    polygons.push_back(GEOSGeom_createPolygon_r(geos, shell, holes.data(), unsigned(holes.size())));
  }
  return GEOSGeom_createCollection_r(geos, GEOS_MULTIPOLYGON, polygons.data(), unsigned(polygons.size()));
}

// The way whose points lie nearest to a place.
int64_t WayNear(const std::vector<const CoastChain*>& chains, const CoastPoint& place) {
  double best = HUGE_VAL;
  const CoastChain* nearest = nullptr;
  size_t at = 0;
  for (const CoastChain* chain : chains)
    for (size_t i = 0; i < chain->points.size(); i++) {
      const double d = std::hypot(chain->points[i].x - place.x, chain->points[i].y - place.y);
      if (d < best) best = d, nearest = chain, at = i;
    }
  return nearest ? WayAtPoint(*nearest, at) : 0;
}

// What GEOS finds wrong with a geometry, with the place and the way nearest
// to it; empty when it is valid.
std::string InvalidityOf(GEOSContextHandle_t geos, const GEOSGeometry* geometry,
                         const std::vector<const CoastChain*>& chains, const char* kind) {
  char* reason = nullptr;
  GEOSGeometry* location = nullptr;
  std::string problem;
  if (GEOSisValidDetail_r(geos, geometry, 0, &reason, &location) == 0) {
    CoastPoint place{0, 0};
    if (location) {
      GEOSGeomGetX_r(geos, location, &place.x);
      GEOSGeomGetY_r(geos, location, &place.y);
    }
    problem = "the coastline near " + PlaceText(place) + " (" + WayList({WayNear(chains, place)}) +
              "): " + (reason ? reason : "invalid geometry") + " (" + kind + ")";
  }
  if (reason) GEOSFree_r(geos, reason);
  if (location) GEOSGeom_destroy_r(geos, location);
  return problem;
}

// Whether points lie on the land: inside a polygon's outer ring and none of
// its holes.
struct LandIndex {
  std::vector<std::vector<RingIndex>> polygons;
  explicit LandIndex(const CoastLand& land) {
    for (const std::vector<CoastRing>& rings : land.polygons) {
      polygons.emplace_back();
      for (const CoastRing& ring : rings) polygons.back().emplace_back(ring);
    }
  }
  bool Land(double x, double y) const {
    for (const std::vector<RingIndex>& rings : polygons) {
      if (!rings[0].Contains(x, y)) continue;
      bool inHole = false;
      for (size_t h = 1; h < rings.size() && !inHole; h++) inHole = rings[h].Contains(x, y);
      if (!inHole) return true;
    }
    return false;
  }
};

// Where the extract's buildings and roads lie: a sample of them inside the
// box, each at one point (a building's label point, a road's middle node).
int SampleMappedPlaces(sqlite3* staging, const ExtractBox& box, std::vector<CoastPoint>* places) {
  const char* sql =
      "SELECT way_label FROM staged_polygons WHERE building IS NOT NULL AND way_label IS NOT NULL "
      "UNION ALL SELECT way FROM staged_lines WHERE highway IS NOT NULL AND coalesce(bridge,'no') = 'no' "
      "AND coalesce(man_made,'') <> 'pier' AND coalesce(route,'') <> 'ferry'";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(staging, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    Fail("SQLite: %s", sqlite3_errmsg(staging));
    return -1;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    OGRGeometryH g = nullptr;
    if (OGR_G_CreateFromWkb(sqlite3_column_blob(stmt, 0), nullptr, &g, sqlite3_column_bytes(stmt, 0)) != OGRERR_NONE ||
        !g)
      continue;
    const int n = OGR_G_GetPointCount(g);
    if (n > 0) {
      const CoastPoint p{OGR_G_GetX(g, n / 2), OGR_G_GetY(g, n / 2)};
      if (p.x > box.west && p.x < box.east && p.y > box.south && p.y < box.north) places->push_back(p);
    }
    OGR_G_DestroyGeometry(g);
  }
  sqlite3_finalize(stmt);
  return 0;
}

}  // namespace

void CheckCoastRings(const std::vector<CoastChain>& chains, std::vector<std::string>* problems) {
  GEOSContextHandle_t geos = GEOS_init_r();
  for (const CoastChain& chain : chains) {
    if (!chain.closed) continue;
    GEOSGeometry* ring = GeosRing(geos, chain.points);
    GEOSGeometry* polygon = ring ? GEOSGeom_createPolygon_r(geos, ring, nullptr, 0) : nullptr;
    if (!polygon) {
      problems->push_back("no memory to check the coastline ring of " + WayList(chain.ways));
      continue;
    }
    const std::string problem = InvalidityOf(geos, polygon, {&chain}, "a ring that crosses itself");
    if (!problem.empty()) problems->push_back(problem);
    GEOSGeom_destroy_r(geos, polygon);
  }
  GEOS_finish_r(geos);
}

int CheckCoastLand(sqlite3* staging, const std::vector<CoastChain>& chains, const ExtractBox& box, CoastLand* land) {
  if (!land->problems.empty() || !land->hasCoast) return 0;
  GEOSContextHandle_t geos = GEOS_init_r();
  GEOSGeometry* all = GeosLand(geos, *land);
  if (!all) {
    land->problems.push_back("no memory to check the land the coastline gives");
  } else {
    std::vector<const CoastChain*> every;
    for (const CoastChain& chain : chains) every.push_back(&chain);
    const std::string problem = InvalidityOf(geos, all, every, "rings that cross themselves or each other");
    if (!problem.empty()) land->problems.push_back(problem);
    GEOSGeom_destroy_r(geos, all);
  }
  GEOS_finish_r(geos);
  if (!land->problems.empty()) return 0;

  std::vector<CoastPoint> places;
  if (SampleMappedPlaces(staging, box, &places) != 0) return -1;
  // Every object of a small extract; an even sample of a large one.
  const size_t step = std::max<size_t>(1, places.size() / 4000);
  const LandIndex index(*land);
  int sampled = 0, atSea = 0;
  CoastPoint firstAtSea{0, 0};
  for (size_t i = 0; i < places.size(); i += step) {
    sampled++;
    if (!index.Land(places[i].x, places[i].y)) {
      if (atSea++ == 0) firstAtSea = places[i];
    }
  }
  // Harbour buildings and quays stand at the water's edge; a coast that
  // puts most of the town into the sea is wrong.
  if (sampled >= 20 && atSea * 2 > sampled) {
    land->problems.push_back(std::to_string(atSea) + " of " + std::to_string(sampled) +
                             " buildings and roads of the extract would lie in the sea (the first near " +
                             PlaceText(firstAtSea) + "): the coastline " +
                             (land->edgeWays.empty() ? std::string("rings") : WayList(land->edgeWays)) +
                             " must run the wrong way round");
  }
  return 0;
}
