#include "platform/map_library_cover.h"

#include <cmath>

namespace {

using Point = mapnik::geometry::point<double>;
using Ring = mapnik::geometry::linear_ring<double>;
using Polygon = mapnik::geometry::polygon<double>;
using MultiPolygon = mapnik::geometry::multi_polygon<double>;

// Whether any part of the segment from a to b lies in the box (edges
// included), by clipping its parameter range against the four sides.
bool SegmentMeetsBox(const Point& a, const Point& b, const mapnik::box2d<double>& box) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.minx(), box.maxx() - a.x, a.y - box.miny(), box.maxy() - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0.0) {
      if (q[k] < 0.0) return false;  // parallel to this side and outside it
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0.0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  return t0 <= t1;
}

// Adds the ring's winding around c to `winding`; false when one of its edges
// comes into the box (or a coordinate is not a number).
bool WindRing(const Ring& ring, const mapnik::box2d<double>& box, const Point& c, int& winding) {
  const size_t n = ring.size();
  if (n < 2) return true;  // a point draws no area and no edge
  for (size_t i = 0; i < n; ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % n];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
    if (SegmentMeetsBox(a, b, box)) return false;
    // No edge comes near c, so the crossing test below never sees c on an
    // edge.
    if (a.y <= c.y) {
      if (b.y > c.y && (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) > 0.0) ++winding;
    } else if (b.y <= c.y && (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) < 0.0) {
      --winding;
    }
  }
  return true;
}

bool WindPolygon(const Polygon& polygon, const mapnik::box2d<double>& box, const Point& c,
                 int& winding) {
  if (!WindRing(polygon.exterior_ring, box, c, winding)) return false;
  for (const Ring& hole : polygon.interior_rings)
    if (!WindRing(hole, box, c, winding)) return false;
  return true;
}

}  // namespace

bool PolygonRingsCoverBox(const mapnik::geometry::geometry<double>& geometry,
                          const mapnik::box2d<double>& box) {
  if (!box.valid()) return false;
  const Point c((box.minx() + box.maxx()) / 2.0, (box.miny() + box.maxy()) / 2.0);
  int winding = 0;
  if (geometry.is<Polygon>()) {
    if (!WindPolygon(geometry.get<Polygon>(), box, c, winding)) return false;
  } else if (geometry.is<MultiPolygon>()) {
    for (const Polygon& polygon : geometry.get<MultiPolygon>())
      if (!WindPolygon(polygon, box, c, winding)) return false;
  } else {
    return false;
  }
  return winding == 1 || winding == -1;
}
