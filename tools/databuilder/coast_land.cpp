// The land of an extract's box, built from its coastline chains as
// OpenStreetMap renderers build it: land lies on the left of a coastline.
//
// Extracts cut the coast at their edge, so most chains do not close. Each
// chain is cut to the box (keeping its direction), and the pieces are closed
// along the box's edge: from where a piece leaves the box, the edge is
// followed counter-clockwise (land on the left) to where the next piece
// enters. Closed rings inside the box are islands (counter-clockwise) or
// enclosed seas (clockwise) and are nested by containment. The geometry
// library cuts lines to areas without promising to keep their direction,
// which is what says where the land is; cutting polylines to a rectangle and
// walking its edge is done here, and all area work (validity, the world
// shapes) is left to GEOS through GDAL.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "databuilder.h"

namespace {

// Twice the signed area (counter-clockwise positive) of a closed ring.
double SignedArea2(const CoastRing& ring) {
  double sum = 0;
  for (size_t i = 0; i + 1 < ring.size(); i++) sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  return sum;
}

// The box's edge as one loop, counter-clockwise from the south-west corner:
// south edge [0,1), east [1,2), north [2,3), west [3,4).
enum Edge { South = 0, East = 1, North = 2, West = 3, NoEdge = -1 };

struct BoxEdge {
  const ExtractBox& b;
  bool Inside(const CoastPoint& p) const { return p.x > b.west && p.x < b.east && p.y > b.south && p.y < b.north; }
  bool Outside(const CoastPoint& p) const { return p.x < b.west || p.x > b.east || p.y < b.south || p.y > b.north; }
  Edge EdgeOf(const CoastPoint& p) const {
    if (p.y == b.south) return South;
    if (p.x == b.east) return East;
    if (p.y == b.north) return North;
    if (p.x == b.west) return West;
    return NoEdge;
  }
  double Along(const CoastPoint& p, Edge e) const {
    switch (e) {
      case South: return (p.x - b.west) / (b.east - b.west);
      case East: return 1 + (p.y - b.south) / (b.north - b.south);
      case North: return 2 + (b.east - p.x) / (b.east - b.west);
      case West: return 3 + (b.north - p.y) / (b.north - b.south);
      default: return 0;
    }
  }
  CoastPoint Corner(int k) const {  // the corner at position k (1: south-east ... 4: south-west)
    switch (k & 3) {
      case 1: return {b.east, b.south};
      case 2: return {b.east, b.north};
      case 3: return {b.west, b.north};
      default: return {b.west, b.south};
    }
  }
  // The nearest point of the edge and how far it is.
  CoastPoint Nearest(const CoastPoint& p, double* distance) const {
    const double d[4] = {p.y - b.south, b.east - p.x, b.north - p.y, p.x - b.west};
    int k = 0;
    for (int i = 1; i < 4; i++)
      if (d[i] < d[k]) k = i;
    *distance = d[k];
    switch (k) {
      case South: return {p.x, b.south};
      case East: return {b.east, p.y};
      case North: return {p.x, b.north};
      default: return {b.west, p.y};
    }
  }
};

// A stretch of a chain inside the box, from where it enters to where it
// leaves, with its places on the edge.
struct Piece {
  CoastRing points;
  double in = 0, out = 0;
  std::vector<int64_t> ways;
};

void AddWay(std::vector<int64_t>* ways, int64_t id) {
  if (ways->empty() || ways->back() != id) ways->push_back(id);
}

// Cuts a polyline (whose ends lie outside or on the box) into the pieces
// inside the box, each in the polyline's direction (Liang-Barsky per segment;
// the coordinate of the edge crossed is set exactly, so that the walk along
// the edge finds it).
void CutToBox(const CoastRing& line, const std::vector<int64_t>& wayOf, const BoxEdge& box,
              std::vector<Piece>* pieces) {
  const ExtractBox& b = box.b;
  Piece current;
  bool open = false;
  auto close = [&]() {
    const CoastPoint& last = current.points.back();
    Edge e = box.EdgeOf(last);
    if (e == NoEdge) {
      double d;
      current.points.back() = box.Nearest(last, &d);
      e = box.EdgeOf(current.points.back());
    }
    current.out = box.Along(current.points.back(), e);
    if (current.points.size() >= 2) pieces->push_back(std::move(current));
    current = Piece();
    open = false;
  };
  for (size_t i = 0; i + 1 < line.size(); i++) {
    const CoastPoint a = line[i], z = line[i + 1];
    const double dx = z.x - a.x, dy = z.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - b.west, b.east - a.x, a.y - b.south, b.north - a.y};
    const Edge edgeOfK[4] = {West, East, South, North};
    double t0 = 0, t1 = 1;
    Edge e0 = NoEdge, e1 = NoEdge;
    bool visible = true;
    for (int k = 0; k < 4 && visible; k++) {
      if (p[k] == 0) {
        if (q[k] < 0) visible = false;
        continue;
      }
      const double r = q[k] / p[k];
      if (p[k] < 0) {
        if (r > t1) visible = false;
        else if (r > t0) t0 = r, e0 = edgeOfK[k];
      } else {
        if (r < t0) visible = false;
        else if (r < t1) t1 = r, e1 = edgeOfK[k];
      }
    }
    if (!visible || t1 <= t0) {
      if (open) close();
      continue;
    }
    auto at = [&](double t, Edge e) {
      CoastPoint c = t == 0 ? a : t == 1 ? z : CoastPoint{a.x + t * dx, a.y + t * dy};
      if (e == West) c.x = b.west;
      if (e == East) c.x = b.east;
      if (e == South) c.y = b.south;
      if (e == North) c.y = b.north;
      c.x = std::clamp(c.x, b.west, b.east);
      c.y = std::clamp(c.y, b.south, b.north);
      return c;
    };
    const CoastPoint from = at(t0, e0), to = at(t1, e1);
    if (open && t0 > 0) close();
    if (!open) {
      current.points.push_back(from);
      Edge e = e0 != NoEdge ? e0 : box.EdgeOf(from);
      if (e == NoEdge) {  // begins inside: the caller has already reported it
        double d;
        current.points.back() = box.Nearest(from, &d);
        e = box.EdgeOf(current.points.back());
      }
      current.in = box.Along(current.points.back(), e);
      open = true;
    }
    AddWay(&current.ways, wayOf[i]);
    current.points.push_back(to);
    if (t1 < 1) close();
  }
  if (open) close();
}

// One shape of the nesting: a ring and whether it holds land.
struct Shape {
  CoastRing ring;
  double area = 0;  // absolute, in square degrees
  bool land = false;
  bool walked = false;     // closed along the box's edge
  bool enclosing = false;  // round the whole box, not inside it
  int parent = -1;
  std::vector<int64_t> ways;
};

// A closed chain as a shape: counter-clockwise rings hold land.
Shape RingShape(const CoastRing& ring, const std::vector<int64_t>& ways) {
  Shape s;
  s.ring = ring;
  const double a2 = SignedArea2(ring);
  s.area = std::fabs(a2) / 2;
  s.land = a2 > 0;
  s.ways = ways;
  return s;
}

}  // namespace

RingIndex::RingIndex(const CoastRing& ring) : points_(ring.data()) {
  minX = minY = HUGE_VAL;
  maxX = maxY = -HUGE_VAL;
  for (const CoastPoint& p : ring) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const size_t n = ring.size() < 2 ? 0 : ring.size() - 1;
  bands_ = int(std::clamp<size_t>(n / 16, 1, 4096));
  const double height = maxY > minY ? maxY - minY : 1;
  auto band = [&](double y) { return std::clamp(int((y - minY) / height * bands_), 0, bands_ - 1); };
  std::vector<uint32_t> count(size_t(bands_) + 1, 0);
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1) {
      first_.assign(size_t(bands_) + 1, 0);
      for (int b = 0; b < bands_; b++) first_[size_t(b) + 1] = first_[size_t(b)] + count[size_t(b)];
      edges_.resize(first_.back());
      std::fill(count.begin(), count.end(), 0);
    }
    for (size_t i = 0; i < n; i++) {
      const int b0 = band(std::min(ring[i].y, ring[i + 1].y)), b1 = band(std::max(ring[i].y, ring[i + 1].y));
      for (int b = b0; b <= b1; b++) {
        if (pass == 1) edges_[first_[size_t(b)] + count[size_t(b)]] = uint32_t(i);
        count[size_t(b)]++;
      }
    }
  }
}

bool RingIndex::Contains(double x, double y) const {
  if (edges_.empty() || x < minX || x > maxX || y < minY || y > maxY) return false;
  const double height = maxY > minY ? maxY - minY : 1;
  const int b = std::clamp(int((y - minY) / height * bands_), 0, bands_ - 1);
  bool inside = false;
  for (uint32_t k = first_[size_t(b)]; k < first_[size_t(b) + 1]; k++) {
    const CoastPoint& a = points_[edges_[k]];
    const CoastPoint& z = points_[edges_[k] + 1];
    if ((a.y > y) != (z.y > y) && x < (z.x - a.x) * (y - a.y) / (z.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

CoastLand AssembleCoastLand(const std::vector<CoastChain>& chains, const ExtractBox& box, double outlineLand) {
  CoastLand land;
  const BoxEdge edge{box};
  // An end this close to the edge is taken to be cut there (an extract cut
  // at the last node inside its box): a hundredth of the box, at most about
  // a kilometre.
  const double nearEdge = std::min(0.01, 0.01 * std::min(box.east - box.west, box.north - box.south));
  std::vector<Piece> pieces;
  std::vector<Shape> shapes;
  std::vector<int> enclosing;  // the shapes round the whole box
  for (const CoastChain& chain : chains) {
    std::vector<int64_t> wayOf(chain.points.size());
    for (size_t i = 0; i < chain.points.size(); i++) wayOf[i] = WayAtPoint(chain, i);
    CoastRing points = chain.points;
    if (chain.closed) {
      size_t outside = points.size();
      for (size_t i = 0; i < points.size() && outside == points.size(); i++)
        if (edge.Outside(points[i])) outside = i;
      if (outside == points.size()) {
        // Wholly inside the box.
        Shape s = RingShape(points, chain.ways);
        if (s.area > 0) shapes.push_back(std::move(s));
        continue;
      }
      // Start at a point outside, so the ring is cut like an open chain.
      CoastRing turned(points.begin() + long(outside), points.end() - 1);
      turned.insert(turned.end(), points.begin(), points.begin() + long(outside) + 1);
      std::vector<int64_t> turnedWays(wayOf.begin() + long(outside), wayOf.end() - 1);
      turnedWays.insert(turnedWays.end(), wayOf.begin(), wayOf.begin() + long(outside) + 1);
      const size_t before = pieces.size();
      CutToBox(turned, turnedWays, edge, &pieces);
      if (pieces.size() == before && RingIndex(points).Contains((box.west + box.east) / 2, (box.south + box.north) / 2)) {
        enclosing.push_back(int(shapes.size()));
        shapes.push_back(RingShape(points, chain.ways));
        shapes.back().enclosing = true;
      }
      continue;
    }
    // An open chain must leave the box at both ends, or the coast has a gap.
    bool gap = false;
    for (int end = 0; end < 2; end++) {
      CoastPoint& p = end == 0 ? points.front() : points.back();
      if (!edge.Inside(p)) continue;
      double distance;
      const CoastPoint onEdge = edge.Nearest(p, &distance);
      if (distance <= nearEdge) {
        if (end == 0) {
          points.insert(points.begin(), onEdge);
          wayOf.insert(wayOf.begin(), wayOf.front());
        } else {
          points.push_back(onEdge);
          wayOf.push_back(wayOf.back());
        }
        continue;
      }
      gap = true;
      land.problems.push_back("the coastline " + std::string(end == 0 ? "begins" : "ends") + " inside the extract's area at " +
                              PlaceText(p) + " (" + WayList({end == 0 ? chain.ways.front() : chain.ways.back()}) +
                              "): it has a gap or does not reach the area's edge");
    }
    if (!gap) CutToBox(points, wayOf, edge, &pieces);
  }
  land.edgeCrossings = int(pieces.size());
  for (const Piece& piece : pieces) land.edgeWays.insert(land.edgeWays.end(), piece.ways.begin(), piece.ways.end());
  std::sort(land.edgeWays.begin(), land.edgeWays.end());
  land.edgeWays.erase(std::unique(land.edgeWays.begin(), land.edgeWays.end()), land.edgeWays.end());

  // Walk the edge: sorted by place, a piece leaving must be followed by one
  // entering; two leaving in a row means one of them runs the wrong way.
  struct Event {
    double at;
    bool leaving;
    size_t piece;
  };
  std::vector<Event> events;
  for (size_t i = 0; i < pieces.size(); i++) {
    events.push_back({pieces[i].in, false, i});
    events.push_back({pieces[i].out, true, i});
  }
  // Where one piece leaves and another enters at the same place, the
  // leaving comes first: the land goes on through that point.
  std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
    return x.at != y.at ? x.at < y.at : x.leaving > y.leaving;
  });
  std::vector<size_t> nextPiece(pieces.size(), pieces.size());
  std::vector<double> nextAt(pieces.size(), 0);
  for (size_t k = 0; k < events.size(); k++) {
    if (!events[k].leaving) continue;
    const Event& next = events[(k + 1) % events.size()];
    if (next.leaving) {
      std::vector<int64_t> ids = pieces[events[k].piece].ways;
      ids.insert(ids.end(), pieces[next.piece].ways.begin(), pieces[next.piece].ways.end());
      land.problems.push_back("the coastline of " + WayList(ids) + " leaves the extract's area twice in a row near " +
                              PlaceText(pieces[next.piece].points.back()) + ": one of them runs the wrong way round");
      continue;
    }
    nextPiece[events[k].piece] = next.piece;
    nextAt[events[k].piece] = next.at;
  }
  std::vector<bool> walked(pieces.size(), false);
  for (size_t first = 0; first < pieces.size() && land.problems.empty(); first++) {
    if (walked[first]) continue;
    Shape s;
    size_t p = first;
    for (size_t guard = 0; guard <= pieces.size(); guard++) {
      walked[p] = true;
      s.ring.insert(s.ring.end(), pieces[p].points.begin(), pieces[p].points.end());
      s.ways.insert(s.ways.end(), pieces[p].ways.begin(), pieces[p].ways.end());
      const double from = pieces[p].out;
      double to = nextAt[p];
      if (to < from) to += 4;
      for (int corner = int(std::floor(from)) + 1; corner < to; corner++) s.ring.push_back(edge.Corner(corner));
      p = nextPiece[p];
      if (p == first || p == pieces.size() || walked[p]) break;
    }
    s.ring.push_back(s.ring.front());
    const double a2 = SignedArea2(s.ring);
    s.area = std::fabs(a2) / 2;
    s.land = true;
    s.walked = true;
    if (a2 < 0)
      land.problems.push_back("the coastline of " + WayList(s.ways) +
                              " closed along the extract's edge encloses no land: it runs the wrong way round");
    else if (s.area > 0)
      shapes.push_back(std::move(s));
  }
  if (!land.problems.empty()) return land;

  // Nest the rings inside the box, largest first; each takes the smallest
  // shape round one of its points as its parent.
  std::vector<int> order;
  for (int i = 0; i < int(shapes.size()); i++)
    if (!shapes[size_t(i)].enclosing) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return shapes[x].area > shapes[y].area; });
  std::vector<RingIndex> index;
  for (const Shape& s : shapes) index.emplace_back(s.ring);
  for (size_t k = 0; k < order.size(); k++) {
    Shape& s = shapes[size_t(order[k])];
    if (s.walked) continue;
    // The larger shapes come before it, the smallest of them last.
    for (size_t j = k; j-- > 0;)
      if (index[size_t(order[j])].Contains(s.ring[0].x, s.ring[0].y)) {
        s.parent = order[j];
        break;
      }
  }
  land.hasCoast = !shapes.empty();
  if (!land.hasCoast) return land;

  // What the box holds outside every ring: sea where pieces cross it, else
  // what the smallest ring round the box holds, else what the world outline
  // mostly holds there (a ring alone cannot tell an island drawn the wrong
  // way round from a sea enclosed by land).
  bool boxLand = false;
  if (pieces.empty()) {
    if (!enclosing.empty()) {
      int smallest = enclosing[0];
      for (int i : enclosing)
        if (shapes[i].area < shapes[smallest].area) smallest = i;
      boxLand = shapes[smallest].land;
    } else {
      boxLand = outlineLand > 0.5;
    }
  }
  for (int i : order) {
    const Shape& s = shapes[i];
    if (s.walked) continue;
    const bool around = s.parent >= 0 ? shapes[s.parent].land : boxLand;
    if (s.land == around)
      land.problems.push_back("the coastline ring of " + WayList(s.ways) + " near " + PlaceText(s.ring[0]) + " runs " +
                              (s.land ? "counter-clockwise (an island) but lies in land"
                                      : "clockwise (an enclosed sea) but lies in the sea") +
                              ": it is drawn the wrong way round");
  }
  if (!land.problems.empty()) return land;

  // Polygons: every land shape with the seas directly inside it as holes.
  std::vector<int> polygonOf(shapes.size(), -1);
  if (boxLand) {
    land.polygons.push_back({CoastRing{{box.west, box.south},
                                       {box.east, box.south},
                                       {box.east, box.north},
                                       {box.west, box.north},
                                       {box.west, box.south}}});
  }
  for (int i : order)
    if (shapes[i].land) {
      polygonOf[i] = int(land.polygons.size());
      land.polygons.push_back({shapes[i].ring});
    }
  for (int i : order) {
    const Shape& s = shapes[i];
    if (s.land) continue;
    const int owner = s.parent >= 0 ? polygonOf[s.parent] : (boxLand ? 0 : -1);
    if (owner >= 0) land.polygons[size_t(owner)].push_back(s.ring);
  }
  return land;
}
