// Writes the demo extract: an OpenStreetMap XML file of the fictional town of
// Wendelstadt in the Alpine foreland (about 47.80 N, 10.90 E), small enough
// to keep in the repository, with at least one object for every layer class
// that vector data can feed: roads of every class with names and refs,
// railways and stations, rivers and a lake with an island, every land-use,
// natural and leisure area, pitches with sport and surface, buildings, places
// with population, points of interest for every symbol, a peak with elevation,
// an airfield, borders and a national park.
//
// Positions are given in metres east (x) and north (y) of the town centre.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "databuilder.h"

namespace {
// Origin of the metre grid. Every Node() call adds its offsets to this point, so changing it moves
// the whole town. The latitude also sets the east-west scale through its cosine.
constexpr double CentreLon = 10.90, CentreLat = 47.80;

using Tags = std::vector<std::pair<std::string, std::string>>;
using Pt = std::pair<double, double>;

// Collects the extract as three growing strings. Rect() and Blob() lead to Ring(), and Ring() and
// Line() create their corner nodes through Node() before passing the ids to WayOfNodes(). Keeping
// the kinds apart lets callers mix nodes, ways and relations freely while the output still lists
// nodes first, then ways, then relations.
struct DemoWriter {
  std::string nodes, ways, relations;
  // Each kind counts its own ids from 1. Node 1, way 1 and relation 1 can coexist because
  // OpenStreetMap ids are unique per element kind.
  long nextNode = 1, nextWay = 1, nextRelation = 1;
  // Fixed start value, so every run draws the same outlines. All blobs share this one sequence:
  // adding a blob, or changing its point count, alters the shape of every blob drawn after it.
  uint32_t seed = 12345;

  double Random() {  // 0 .. 1, deterministic
    // The unsigned 32-bit arithmetic wraps modulo 2^32 by definition, and the generator relies on
    // that. A signed type would overflow with undefined behaviour.
    seed = seed * 1103515245u + 12345u;
    // Takes bits 8 to 23, a whole number from 0 to 65535, so both ends of the range can occur.
    // From seed 12345 the first call picks 56342 and returns about 0.86.
    return ((seed >> 8) & 0xFFFF) / 65535.0;
  }

  static std::string Escape(const std::string& text) {
    std::string out;
    // Works through the input once, so the ampersand that starts a replacement is not escaped
    // again. The bytes of umlauts match no case and pass through unchanged. Apostrophes may stay,
    // because attribute values here are enclosed in double quotes.
    for (char c : text) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
      }
    }
    return out;
  }
  // Keeps the tags in the order given and does not merge repeated keys. An empty list gives an
  // empty string, which is how untagged ways and rings come out.
  static std::string TagText(const Tags& tags) {
    std::string out;
    for (const auto& [k, v] : tags) out += "    <tag k=\"" + Escape(k) + "\" v=\"" + Escape(v) + "\"/>\n";
    return out;
  }

  // Appends one node and returns its id for use in a way. Equal positions are not merged: two
  // lines that meet at a point each get their own node there, so they join by position and not by
  // a shared id.
  long Node(double x, double y, const Tags& tags = {}) {
    long id = nextNode++;
    // One degree of latitude is taken as 111320 m, so y = 4000 adds about 0.0359 degrees and gives
    // 47.8359.
    double lat = CentreLat + y / 111320.0;
    // Degrees of longitude shrink with the cosine of the latitude: at 47.80 one degree is about
    // 74776 m, so x = 4000 adds about 0.0535. The cosine is that of the centre for every node,
    // which keeps lines of constant x exactly north-south.
    double lon = CentreLon + x / (111320.0 * std::cos(CentreLat * M_PI / 180));
    char head[160];
    // Seven decimals resolve about 1 cm. The buffer holds just the id and the two coordinates,
    // whose length is limited; tag text of any length is appended to the string separately. The
    // element is left open here because its ending depends on whether tags follow.
    std::snprintf(head, sizeof head, "  <node id=\"%ld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"", id, lat, lon);
    nodes += head;
    if (tags.empty()) nodes += "/>\n";
    else nodes += ">\n" + TagText(tags) + "  </node>\n";
    return id;
  }

  // The ids must come from Node(), and their order is the direction of the way. A way is closed
  // when the first id is repeated at the end; nothing here does that for the caller.
  long WayOfNodes(const std::vector<long>& refs, const Tags& tags) {
    long id = nextWay++;
    ways += "  <way id=\"" + std::to_string(id) + "\" version=\"1\">\n";
    for (long r : refs) ways += "    <nd ref=\"" + std::to_string(r) + "\"/>\n";
    ways += TagText(tags) + "  </way>\n";
    return id;
  }

  // Open way with a fresh node for each point. The order of the points matters, since one-way
  // roads and flowing water take their direction from it.
  long Line(const std::vector<Pt>& points, const Tags& tags) {
    std::vector<long> refs;
    for (const Pt& p : points) refs.push_back(Node(p.first, p.second));
    return WayOfNodes(refs, tags);
  }

  // Closed way. Pass each corner once, without repeating the first, and at least one point,
  // because the first id is read back afterwards.
  long Ring(const std::vector<Pt>& points, const Tags& tags) {
    std::vector<long> refs;
    for (const Pt& p : points) refs.push_back(Node(p.first, p.second));
    // Closes the ring with the same node id, not with a second node at the same place. A rectangle
    // thus has four nodes and five references.
    refs.push_back(refs.front());
    return WayOfNodes(refs, tags);
  }

  // Expects the south-west corner first and the north-east corner second; the ring then runs
  // anticlockwise.
  long Rect(double x0, double y0, double x1, double y1, const Tags& tags) {
    return Ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, tags);
  }

  // An irregular round area of about radius r.
  std::vector<Pt> BlobPoints(double cx, double cy, double r, int n = 14) {
    std::vector<Pt> pts;
    for (int i = 0; i < n; i++) {
      // The angles rise in equal steps around the centre, so the outline cannot cross itself
      // however much the radius varies.
      double a = 2 * M_PI * i / n;
      // Each corner lies between 0.80 and 1.15 times r from the centre. The first one drawn, for
      // the lake with r = 550, gets the factor 1.10 and lies about 605 m out. Each corner uses up
      // one random number.
      double rr = r * (0.8 + 0.35 * Random());
      pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return pts;
  }
  // Uses the default of 14 corners; call BlobPoints() with Ring() for a finer or coarser outline.
  long Blob(double cx, double cy, double r, const Tags& tags) { return Ring(BlobPoints(cx, cy, r), tags); }

  // Members are pairs of way id and role. The ids must be those returned by the way methods: node
  // ids have the same C++ type, so the compiler would not notice a mix-up. Roles are written
  // without escaping, so keep them to plain words such as outer and inner.
  long Relation(const std::vector<std::pair<long, std::string>>& members, const Tags& tags) {
    long id = nextRelation++;
    relations += "  <relation id=\"" + std::to_string(id) + "\" version=\"1\">\n";
    for (const auto& [way, role] : members)
      relations += "    <member type=\"way\" ref=\"" + std::to_string(way) + "\" role=\"" + role + "\"/>\n";
    relations += TagText(tags) + "  </relation>\n";
    return id;
  }
};

// Tags apply to a whole way, so a road is cut into several ways wherever a bridge, a tunnel or a
// new name begins. Each piece starts at the coordinates where the previous one ended, which keeps
// the drawn line unbroken.
void Roads(DemoWriter& w) {
  // Motorway along the south, with a junction and a bridge over the river.
  w.Line({{-4000, -2800}, {-2100, -2800}}, {{"highway", "motorway"}, {"ref", "A 96"}, {"name", "Lindauer Autobahn"}, {"oneway", "yes"}});
  w.Line({{-2100, -2800}, {1100, -2800}}, {{"highway", "motorway"}, {"ref", "A 96"}, {"name", "Lindauer Autobahn"}, {"oneway", "yes"}});
  w.Line({{1100, -2800}, {1300, -2800}}, {{"highway", "motorway"}, {"ref", "A 96"}, {"bridge", "yes"}, {"layer", "1"}, {"oneway", "yes"}});
  w.Line({{1300, -2800}, {4000, -2800}}, {{"highway", "motorway"}, {"ref", "A 96"}, {"name", "Lindauer Autobahn"}, {"oneway", "yes"}});
  w.Line({{-2300, -2800}, {-2100, -2600}, {-2000, -2300}}, {{"highway", "motorway_link"}, {"oneway", "yes"}});
  // Trunk road north-south west of the town.
  w.Line({{-2000, -4000}, {-2000, -2300}, {-2050, 0}, {-2000, 4000}},
         {{"highway", "trunk"}, {"ref", "B 17"}, {"name", "Augsburger Straße"}});
  w.Line({{-2000, 1500}, {-1800, 1600}}, {{"highway", "trunk_link"}, {"ref", "B 17"}});
  // Primary road through the town east-west.
  w.Line({{-2050, 0}, {-600, 0}, {0, 0}}, {{"highway", "primary"}, {"ref", "B 472"}, {"name", "Hauptstraße"}, {"name:en", "Main Street"}, {"name:fr", "Rue Principale"}});
  w.Line({{0, 0}, {1100, 0}}, {{"highway", "primary"}, {"ref", "B 472"}, {"name", "Hauptstraße"}});
  // The river passes x = 1200 here and its bank area reaches from 1150 to 1250, so the bridge
  // extends 50 m beyond each bank. The other bridges over the river use the same span from 1100 to
  // 1300.
  w.Line({{1100, 0}, {1300, 0}}, {{"highway", "primary"}, {"ref", "B 472"}, {"name", "Wendelbrücke"}, {"bridge", "yes"}, {"layer", "1"}});
  w.Line({{1300, 0}, {4000, 100}}, {{"highway", "primary"}, {"ref", "B 472"}, {"name", "Kemptener Straße"}});
  w.Line({{1300, 100}, {1400, 200}}, {{"highway", "primary_link"}, {"ref", "B 472"}});
  // Secondary road north-south through the centre, with a tunnel to the south.
  w.Line({{0, 4000}, {0, 800}, {0, 0}}, {{"highway", "secondary"}, {"ref", "St 2035"}, {"name", "Bahnhofstraße"}});
  w.Line({{0, 0}, {0, -1400}}, {{"highway", "secondary"}, {"ref", "St 2035"}, {"name", "Seestraße"}});
  // Separate tunnel piece: layer -1 places it below ground level, as layer 1 raises the bridges.
  // The road resumes at y = -1700 under another name.
  w.Line({{0, -1400}, {0, -1700}}, {{"highway", "secondary"}, {"ref", "St 2035"}, {"tunnel", "yes"}, {"layer", "-1"}});
  w.Line({{0, -1700}, {0, -2800}, {0, -4000}}, {{"highway", "secondary"}, {"ref", "St 2035"}, {"name", "Bergstraße"}});
  w.Line({{0, -2700}, {150, -2800}}, {{"highway", "secondary_link"}});
  // Tertiary and minor roads.
  w.Line({{-2000, 1500}, {-800, 1500}, {0, 1400}, {1100, 1500}}, {{"highway", "tertiary"}, {"ref", "WM 12"}, {"name", "Mühlweg"}});
  w.Line({{1100, 1500}, {1300, 1500}}, {{"highway", "tertiary"}, {"ref", "WM 12"}, {"name", "Mühlweg"}, {"bridge", "yes"}, {"layer", "1"}});
  w.Line({{1300, 1500}, {3500, 1800}}, {{"highway", "tertiary"}, {"ref", "WM 12"}, {"name", "Mühlweg"}});
  // The first four names go to the east-west streets and the last four to the north-south streets
  // of the loop below, so the order and the count of eight matter.
  const char* streets[] = {"Lindenweg", "Ahornweg", "Birkenstraße", "Eichenstraße", "Kirchgasse", "Schulstraße",
                           "Gartenstraße", "Am Anger"};
  for (int i = 0; i < 4; i++) {
    double y = -900 + i * 450;
    // Keeps the street off the main road at y = 0. The loop yields -900, -450, 0 and 450, and the
    // third value is moved to 200.
    if (std::fabs(y) < 100) y += 200;
    w.Line({{-1200, y}, {-50, y}}, {{"highway", "residential"}, {"name", streets[i]}});
    // Gives x = -1000, -700, -400 and -100, so together with the east-west streets this forms the
    // grid of the western town.
    double x = -1000 + i * 300;
    w.Line({{x, -900}, {x, 900}}, {{"highway", "residential"}, {"name", streets[4 + i]}});
  }
  w.Line({{100, 300}, {900, 300}}, {{"highway", "residential"}, {"name", "Einbahnstraße"}, {"oneway", "yes"}});
  // The value -1 means one-way against the direction of the points. This street is drawn eastwards
  // but runs westwards, while the one before it is drawn and runs eastwards.
  w.Line({{100, 600}, {900, 600}}, {{"highway", "residential"}, {"name", "Gegenweg"}, {"oneway", "-1"}});
  w.Line({{100, -300}, {900, -300}}, {{"highway", "living_street"}, {"name", "Spielstraße"}});
  w.Line({{-1200, 2400}, {-300, 3200}}, {{"highway", "unclassified"}, {"name", "Oberrieder Weg"}});
  w.Line({{400, -600}, {900, -600}}, {{"highway", "minor"}, {"name", "Hinterer Weg"}});
  w.Line({{-1600, -1200}, {-1400, -600}}, {{"highway", "road"}, {"name", "Alte Straße"}});
  w.Line({{500, -900}, {900, -1000}}, {{"highway", "service"}});
  w.Line({{1300, 1600}, {1450, 1750}}, {{"highway", "service"}, {"name", "Flugplatzweg"}});
  // The highway value says that the road is being built, and the second tag names the class it
  // will have.
  w.Line({{-300, 1900}, {300, 2000}}, {{"highway", "construction"}, {"construction", "residential"}, {"name", "Neubaustraße"}});
  w.Line({{-300, 2200}, {300, 2300}}, {{"highway", "proposed"}, {"name", "Planstraße"}});
  // Pedestrian streets, steps and paths of every kind.
  w.Line({{-300, 100}, {-300, 500}}, {{"highway", "pedestrian"}, {"name", "Marktgasse"}});
  w.Line({{-150, 100}, {-150, 500}}, {{"highway", "pedestrian"}, {"name", "Rathausgasse"}});
  w.Line({{-450, 500}, {-450, 600}}, {{"highway", "steps"}});
  w.Line({{-700, -1300}, {-200, -1500}}, {{"highway", "footway"}, {"name", "Uferweg"}});
  w.Line({{-200, -1100}, {-200, -1250}}, {{"highway", "footway"}, {"tunnel", "yes"}});
  // Three of the paths share one highway value and differ in the designated user: foot here,
  // bicycle and horse further down. The two paths without such a tag cover the plain case.
  w.Line({{-2600, 300}, {-2400, 1200}}, {{"highway", "path"}, {"foot", "designated"}});
  w.Line({{200, 1000}, {1000, 1100}}, {{"highway", "cycleway"}, {"name", "Wendel-Radweg"}});
  w.Line({{-2600, -400}, {-2300, 400}}, {{"highway", "path"}, {"bicycle", "designated"}});
  w.Line({{-1800, 1000}, {-1500, 1800}}, {{"highway", "bridleway"}, {"name", "Reitweg"}});
  w.Line({{-3000, -600}, {-2700, -200}}, {{"highway", "path"}, {"horse", "designated"}});
  w.Line({{400, -3600}, {300, -4200}, {100, -4500}}, {{"highway", "path"}, {"name", "Gipfelsteig"}});
  w.Line({{700, -1300}, {1000, -1600}}, {{"highway", "path"}, {"name", "Mühlenpfad"}});
  w.Line({{-800, 2200}, {-800, 3600}}, {{"highway", "track"}, {"tracktype", "grade2"}});
  w.Line({{-2400, 2500}, {-1500, 2600}}, {{"highway", "track"}, {"tracktype", "grade4"}});
  w.Line({{2200, 2200}, {2800, 2600}}, {{"highway", "byway"}});
  w.Line({{2200, 2400}, {2700, 2900}}, {{"highway", "unsurfaced"}});
}

// The main line is cut in the same way as the roads, at the river bridge and at the tunnel in the
// east, with matching end points.
void Railways(DemoWriter& w) {
  w.Line({{-4000, 800}, {-200, 800}}, {{"railway", "rail"}, {"name", "Allgäubahn"}, {"usage", "main"}});
  w.Line({{-200, 800}, {1100, 800}}, {{"railway", "rail"}, {"name", "Allgäubahn"}});
  w.Line({{1100, 800}, {1300, 800}}, {{"railway", "rail"}, {"bridge", "yes"}, {"layer", "1"}});
  w.Line({{1300, 800}, {2600, 900}}, {{"railway", "rail"}, {"name", "Allgäubahn"}});
  w.Line({{2600, 900}, {3200, 950}}, {{"railway", "rail"}, {"tunnel", "yes"}, {"layer", "-1"}});
  w.Line({{3200, 950}, {4000, 1000}}, {{"railway", "rail"}, {"name", "Allgäubahn"}});
  w.Node(-400, 780, {{"railway", "station"}, {"name", "Wendelstadt"}, {"name:en", "Wendelstadt station"}});
  w.Node(-2600, 800, {{"railway", "halt"}, {"name", "Wendelstadt West"}});
  // Sits where the railway at y = 800 meets the secondary road at x = 0, which has a point of its
  // own there. Move all three together.
  w.Node(0, 800, {{"railway", "level_crossing"}});
  w.Line({{-200, -200}, {-200, 700}}, {{"railway", "tram"}, {"name", "Tram 1"}});
  w.Node(-200, 200, {{"railway", "tram_stop"}, {"name", "Marktplatz"}});
  w.Line({{-3500, 1200}, {-2400, 2200}}, {{"railway", "narrow_gauge"}, {"name", "Museumsbahn"}});
  w.Line({{2000, 1200}, {2900, 1500}}, {{"railway", "disused"}});
  w.Line({{2000, 1300}, {2800, 1700}}, {{"railway", "abandoned"}});
  w.Line({{-3000, -3300}, {-2500, -4200}}, {{"railway", "funicular"}, {"name", "Wendelbergbahn"}});
}

void Water(DemoWriter& w) {
  // River Wendel north to south, with its riverbank area through the town.
  w.Line({{1200, 4000}, {1180, 2000}, {1200, 0}, {1220, -1500}, {1100, -2800}, {1000, -4000}},
         {{"waterway", "river"}, {"name", "Wendel"}, {"name:fr", "la Wendel"}});
  // Area form of the river, 100 m wide, around the centre line drawn above. The line continues
  // north and south of it.
  w.Rect(1150, -1500, 1250, 1800, {{"waterway", "riverbank"}});
  // Ends at (1180, 2000), which is also a point of the river line, so the stream visibly flows
  // into the river.
  w.Line({{-3500, 3000}, {-2500, 2300}, {-1700, 2000}, {1180, 2000}}, {{"waterway", "stream"}, {"name", "Mühlbach"}});
  w.Line({{-1000, 1000}, {-600, 1050}}, {{"waterway", "stream"}, {"tunnel", "yes"}});
  w.Line({{2500, 2000}, {2500, 3000}}, {{"waterway", "drain"}});
  w.Line({{1300, -1200}, {2200, -1400}}, {{"waterway", "canal"}, {"name", "Werkkanal"}});
  w.Line({{2200, -1400}, {2500, -1450}}, {{"waterway", "canal"}, {"tunnel", "yes"}});
  w.Line({{2500, -1450}, {3200, -1600}}, {{"waterway", "derelict_canal"}});
  w.Rect(1300, -1230, 2200, -1170, {{"waterway", "canal"}, {"name", "Werkkanal"}});
  // The lake with an island, a pier and a ferry across it.
  long outer = w.Ring(w.BlobPoints(-1200, -1900, 550, 24), {});
  // Both rings stay untagged because the relation below carries the tags. The hole always lies
  // inside the lake: its centre is 50 m off and its corners are at most 103.5 m from there, while
  // the corners of the shore are at least 440 m from the lake's centre.
  long inner = w.Ring(w.BlobPoints(-1150, -1900, 90, 8), {});
  // The inner role cuts the island out of the water area. The ids must be those just returned for
  // the two rings.
  w.Relation({{outer, "outer"}, {inner, "inner"}},
             {{"type", "multipolygon"}, {"natural", "water"}, {"name", "Wendelsee"}, {"name:en", "Lake Wendel"}, {"name:fr", "Lac de Wendel"}});
  w.Ring(w.BlobPoints(-1150, -1900, 90, 8), {{"place", "island"}, {"name", "Möweninsel"}});
  w.Line({{-1700, -1900}, {-1300, -1950}, {-700, -1800}}, {{"route", "ferry"}, {"name", "Seefähre"}});
  // Piers come in both shapes: an open line here and a closed area in the next statement.
  w.Line({{-650, -1750}, {-800, -1800}}, {{"man_made", "pier"}});
  w.Rect(-1750, -1700, -1650, -1680, {{"man_made", "pier"}, {"name", "Bootssteg"}});
  w.Rect(-620, -2000, -560, -1900, {{"man_made", "breakwater"}});
  w.Rect(-1800, -2500, -1500, -2380, {{"natural", "beach"}, {"name", "Strandbad"}});
  // Other waters.
  w.Blob(3000, 2600, 180, {{"landuse", "reservoir"}, {"name", "Speicher Aubach"}});
  w.Rect(2200, -900, 2400, -780, {{"landuse", "basin"}});
  w.Blob(-2800, -1400, 60, {{"natural", "water"}, {"name", "Weiher"}});
  w.Rect(-350, 250, -330, 300, {{"water", "reflecting_pool"}, {"natural", "water"}});
}

void Areas(DemoWriter& w) {
  // Size classes: 1 from 1 km2, 2 from 0.1 km2, 3 from 0.01 km2, 4 below.
  struct Family { const char* key; const char* value; double x, y; };
  // The position is the south-west corner of the largest rectangle in the family; the smaller ones
  // follow to the east.
  const Family families[] = {
      {"landuse", "forest", -3600, 2200}, {"natural", "wood", 2400, 3300}, {"landuse", "residential", 1500, -2000},
      {"landuse", "farmland", -3600, 3700}, {"landuse", "meadow", -1200, 3600}, {"landuse", "grass", 1600, -3500},
  };
  // Width and height in metres, one pair per size class: 1.17, 0.175, 0.0165 and 0.0042 km2. Keep
  // each product within its class when changing a side.
  const double sides[4][2] = {{1300, 900}, {500, 350}, {150, 110}, {70, 60}};
  for (const Family& f : families) {
    double x = f.x;
    for (int s = 0; s < 4; s++) {
      Tags tags = {{f.key, f.value}};
      // Compared as std::string because the fields are plain character pointers, and comparing
      // those would test addresses instead of text. Forests and woods are numbered by size, with 1
      // the largest.
      if (std::string(f.value) == "forest" || std::string(f.value) == "wood") tags.push_back({"name", (std::string(f.value) == "forest" ? "Stadtwald " : "Auwald ") + std::to_string(s + 1)});
      if (std::string(f.value) == "residential" && s == 0) {
        w.Rect(-1250, -950, 1050, 1050, tags);  // the town itself is the largest
        // Also skips the step to the east, so the second residential area starts at the family's
        // own position, x = 1500.
        continue;
      }
      w.Rect(x, f.y, x + sides[s][0], f.y + sides[s][1], tags);
      // Leaves a gap of 80 m. The forests start at x = -3600, -2220, -1640 and -1410.
      x += sides[s][0] + 80;
    }
  }
  // One area of every other land use, natural cover and leisure kind.
  struct Single { const char* key; const char* value; double x, y, wd, ht; const char* name; };
  // South-west corner, width and height in metres, then an optional name. Some areas lie inside
  // others on purpose of position: the running track within the stadium, the barracks within the
  // military area. Check such neighbours before moving an entry.
  const Single singles[] = {
      {"landuse", "industrial", 1500, -900, 600, 500, "Gewerbegebiet Süd"},
      {"landuse", "commercial", 1500, 300, 400, 300, nullptr},
      {"landuse", "retail", 400, -800, 300, 150, "Einkaufszentrum"},
      {"landuse", "brownfield", 2100, -400, 150, 120, nullptr},
      {"landuse", "construction", -300, 1850, 600, 500, nullptr},
      {"landuse", "railway", -700, 750, 500, 90, nullptr},
      {"landuse", "quarry", 2800, -2200, 400, 300, "Kiesgrube"},
      {"landuse", "vineyard", -2900, -2400, 300, 200, "Sonnenhang"},
      {"landuse", "cemetery", -1100, 1100, 200, 150, "Friedhof"},
      {"landuse", "allotments", -1600, 1100, 250, 150, "Kleingärten"},
      {"landuse", "farmyard", -1100, 3000, 150, 120, "Moosmühle"},
      {"landuse", "orchard", -1500, 2900, 250, 200, nullptr},
      {"landuse", "greenhouse_horticulture", -1900, 2900, 200, 120, nullptr},
      {"landuse", "plant_nursery", -2200, 2900, 150, 120, nullptr},
      {"landuse", "recreation_ground", 1500, 700, 250, 200, "Festwiese"},
      {"landuse", "greenfield", 2100, 600, 200, 200, nullptr},
      {"landuse", "wood", -3800, 600, 300, 300, nullptr},
      {"landuse", "salt_pond", -3800, -800, 150, 100, nullptr},
      {"landuse", "military", 3000, 1800, 500, 400, "Standortübungsplatz"},
      {"landuse", "garages", 600, -1100, 80, 40, nullptr},
      {"natural", "heath", -3400, -1800, 400, 300, "Heide"},
      {"natural", "fell", 600, -4300, 400, 300, nullptr},
      {"natural", "grassland", -500, -4400, 400, 300, nullptr},
      {"natural", "scrub", -3400, -1200, 300, 250, nullptr},
      {"natural", "sand", -1500, -2500, 150, 100, nullptr},
      {"natural", "glacier", -300, -4900, 500, 300, "Wendelferner"},
      {"natural", "scree", 300, -4700, 300, 250, nullptr},
      {"natural", "mud", -2300, -2000, 120, 100, nullptr},
      {"natural", "sinkhole", -2600, -3200, 40, 40, nullptr},
      {"leisure", "park", -1100, 200, 250, 250, "Kurpark"},
      {"leisure", "sports_centre", -2900, -700, 300, 200, "Sportzentrum"},
      {"leisure", "stadium", -2500, -1000, 250, 200, "Wendelstadion"},
      {"leisure", "track", -2450, -960, 150, 120, nullptr},
      {"leisure", "playground", -700, 200, 50, 50, nullptr},
      {"leisure", "nature_reserve", -3600, 100, 400, 400, "Naturschutzgebiet Ried"},
      {"leisure", "common", -1700, 1400, 150, 80, "Gemeindeanger"},
      {"leisure", "garden", -900, 500, 80, 60, "Klostergarten"},
      {"leisure", "golf_course", 2700, 2800, 600, 500, "Golfclub Wendelstadt"},
      {"leisure", "miniature_golf", -1000, -1200, 60, 40, nullptr},
      {"leisure", "swimming_pool", -400, -1100, 50, 25, "Freibad"},
      {"tourism", "camp_site", -1900, -1500, 200, 150, "Campingplatz am See"},
      {"tourism", "picnic_site", -2100, -1400, 60, 50, nullptr},
      {"tourism", "zoo", 2300, 1900, 300, 250, "Wildpark"},
      {"tourism", "attraction", -600, -100, 60, 60, "Alte Burg"},
      {"tourism", "theme_park", 3000, -400, 300, 300, "Erlebnispark"},
      {"amenity", "school", -600, -700, 150, 100, "Grundschule"},
      {"amenity", "university", 500, 1100, 200, 150, "Hochschule Wendelstadt"},
      {"amenity", "hospital", 600, -200, 150, 120, "Kreisklinik"},
      {"amenity", "parking", 300, 700, 100, 60, nullptr},
      {"amenity", "place_of_worship", -420, 60, 40, 25, "St. Martin"},
      {"military", "barracks", 3100, 1900, 200, 150, "Kaserne"},
      {"power", "substation", 2600, -1000, 60, 50, nullptr},
      {"power", "plant", 2900, -1000, 150, 100, "Kraftwerk"},
  };
  for (const Single& s : singles) {
    Tags tags = {{s.key, s.value}};
    // A null name means no name tag. The test is required, since building a std::string from a
    // null pointer is undefined.
    if (s.name) tags.push_back({"name", s.name});
    if (std::string(s.value) == "place_of_worship") tags.push_back({"religion", "christian"});
    w.Rect(s.x, s.y, s.x + s.wd, s.y + s.ht, tags);
  }
  // Wetland of every kind.
  const char* wetlands[] = {"marsh", "swamp", "bog", "reedbed"};
  // Centres are 350 m apart and alternate between y = -500 and -800. With corners at most 138 m
  // from the centre, neighbouring wetlands cannot touch.
  for (int i = 0; i < 4; i++)
    w.Blob(-3300 + i * 350, -500 - (i % 2) * 300, 120, {{"natural", "wetland"}, {"wetland", wetlands[i]}});
  // Pitches with sport and surface, laid out north-south like real ones.
  struct Pitch { const char* sport; const char* surface; double x, y, wd, ht; };
  // Sizes are in metres, with the longer side as the height so that it runs north-south; a soccer
  // pitch is 68 by 105.
  const Pitch pitches[] = {
      {"soccer", "grass", -2800, -650, 68, 105}, {"tennis", "clay", -2700, -500, 11, 24},
      {"tennis", "acrylic", -2680, -500, 11, 24}, {"basketball", "tartan", -2600, -500, 15, 28},
      {"beachvolleyball", "sand", -2560, -500, 8, 16}, {"multi", "artificial_turf", -2540, -520, 20, 40},
      {"baseball", "dirt", -2450, -700, 90, 90}, {"handball", "asphalt", -2830, -480, 20, 40},
  };
  for (const Pitch& p : pitches) {
    if (std::string(p.sport) == "baseball") {
      // Three corners give a right-angled triangle with legs of 90 m instead of a rectangle, so
      // pitches also include a shape that is not four-sided.
      w.Ring({{p.x, p.y}, {p.x + p.wd, p.y}, {p.x + p.wd, p.y + p.ht}}, {{"leisure", "pitch"}, {"sport", p.sport}, {"surface", p.surface}});
      continue;
    }
    w.Rect(p.x, p.y, p.x + p.wd, p.y + p.ht, {{"leisure", "pitch"}, {"sport", p.sport}, {"surface", p.surface}});
  }
  // The airfield north-east of the town, its runway running north-south.
  w.Rect(1350, 1700, 1900, 2700, {{"aeroway", "aerodrome"}, {"name", "Flugplatz Wendelstadt"}, {"icao", "EDXW"}});
  // Runway numbers are headings in tens of degrees, so 18/36 fits a line of constant x. Turning
  // the runway means changing its ref too.
  w.Line({{1580, 1800}, {1580, 2600}}, {{"aeroway", "runway"}, {"ref", "18/36"}});
  w.Line({{1700, 1800}, {1700, 2600}, {1600, 2600}}, {{"aeroway", "taxiway"}});
  w.Rect(1720, 2000, 1840, 2150, {{"aeroway", "apron"}});
  w.Rect(1760, 2160, 1850, 2220, {{"aeroway", "terminal"}, {"building", "yes"}, {"name", "Terminal"}});
  // National park in the mountains, borders.
  w.Rect(-3800, -5000, 3800, -3600, {{"boundary", "national_park"}, {"name", "Nationalpark Wendelgebirge"}});
  // The ring has no tags of its own; the relation below makes it the municipal border with level
  // 8. The borders of levels 2 and 4 are instead open lines tagged directly on the way.
  long townBorder = w.Ring({{-2300, -2600}, {2000, -2600}, {2000, 2600}, {-2300, 2600}}, {});
  w.Relation({{townBorder, "outer"}},
             {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "8"}, {"name", "Wendelstadt"}});
  w.Line({{-4000, -5200}, {4000, -5200}}, {{"boundary", "administrative"}, {"admin_level", "2"}});
  w.Line({{3900, -5200}, {3900, 4000}}, {{"boundary", "administrative"}, {"admin_level", "4"}});
}

void Buildings(DemoWriter& w) {
  // Blocks of houses between the residential streets.
  for (int i = 0; i < 12; i++) {
    for (int j = 0; j < 10; j++) {
      // Odd rows are shifted 10 m to the east. House sizes also vary with the indexes: 22, 26 or
      // 30 m wide and 14 or 18 m deep.
      double x = -1180 + i * 95 + (j % 2) * 10, y = -870 + j * 170;
      // Leaves the main street free. Rows are 170 m apart from y = -870, so the sixth falls at y =
      // -20 and is dropped, leaving 9 rows of 12 houses, 108 in all.
      if (std::fabs(y) < 60) continue;
      w.Rect(x, y, x + 22 + (i % 3) * 4, y + 14 + (j % 2) * 4, {{"building", "house"}});
    }
  }
  w.Rect(-260, 150, -200, 190, {{"building", "yes"}, {"name", "Rathaus"}, {"amenity", "townhall"}});
  w.Rect(-440, -60, -380, -20, {{"building", "church"}, {"amenity", "place_of_worship"}, {"religion", "christian"}, {"name", "St. Martin"}});
  // Halls of 70 by 70 m with gaps of 20 m. The last one ends at x = 2070, still inside the
  // industrial area, which reaches to 2100.
  for (int i = 0; i < 6; i++) w.Rect(1550 + i * 90, -850, 1620 + i * 90, -780, {{"building", "industrial"}});
}

void Places(DemoWriter& w) {
  // Has a name for each of three languages besides the plain one. The English and French forms
  // differ from it, so the chosen language shows on the map.
  w.Node(-200, 300, {{"place", "town"}, {"name", "Wendelstadt"}, {"name:de", "Wendelstadt"}, {"name:en", "Wendeltown"}, {"name:fr", "Wendelville"}, {"population", "12480"}});
  w.Node(3800, 3800, {{"place", "city"}, {"name", "Kempfurt"}, {"population", "61500"}, {"capital", "6"}});
  w.Node(-600, 3100, {{"place", "village"}, {"name", "Oberried"}, {"population", "1850"}});
  w.Node(2900, 3400, {{"place", "village"}, {"name", "Kleinwendel"}, {"population", "920"}});
  w.Node(3400, -2300, {{"place", "village"}, {"name", "Aubach"}, {"population", "640"}});
  w.Node(700, 700, {{"place", "suburb"}, {"name", "Neustadt"}});
  w.Node(-1050, 3100, {{"place", "hamlet"}, {"name", "Moosmühle"}, {"population", "45"}});
  w.Node(-3000, -3000, {{"place", "locality"}, {"name", "Am Kreuz"}});
  w.Node(0, -4500, {{"natural", "peak"}, {"name", "Hohe Wendel"}, {"name:en", "High Wendel"}, {"ele", "1824"}});
  // Has an elevation but no name, in contrast to the peak before it, to cover that case.
  w.Node(-1800, -4200, {{"natural", "peak"}, {"ele", "1388"}});
}

void PointsOfInterest(DemoWriter& w) {
  // Every value that a symbol or label style tests, on a grid in the centre.
  const char* amenities[] = {
      "bar", "cafe", "pub", "restaurant", "bbq", "biergarten", "fast_food", "ice_cream", "library", "school",
      "university", "bus_station", "fuel", "parking", "car_rental", "car_wash", "charging_station", "ferry_terminal",
      "taxi", "atm", "bank", "bureau_de_change", "hospital", "clinic", "dentist", "doctors", "nursing_home",
      "pharmacy", "social_facility", "veterinary", "arts_centre", "cinema", "community_centre", "social_centre",
      "fountain", "studio", "theatre", "post_box", "post_office", "telephone", "courthouse", "embassy",
      "fire_station", "clock", "prison", "police", "recycling", "toilets"};
  // Running index for the grid: the remainder by 12 gives the column and the quotient the row. The
  // 48 amenities fill four rows. Taxi, index 18, lands in column 6 of row 1, at x = -535 and y =
  // -550.
  int i = 0;
  for (const char* a : amenities) {
    double x = -1150 + (i % 12) * 95 + 45, y = -800 + (i / 12) * 170 + 80;
    std::string name = std::string(a);
    // Makes the first letter a capital by ASCII arithmetic, which holds only for names that start
    // with a lowercase letter from a to z. Underscores stay, so fast_food becomes Fast_food
    // Wendelstadt.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    w.Node(x, y, {{"amenity", a}, {"name", name + " Wendelstadt"}});
    i++;
  }
  const char* religions[] = {"christian", "muslim", "jewish", "sikh"};
  for (int r = 0; r < 4; r++)
    w.Node(200 + r * 150, -150, {{"amenity", "place_of_worship"}, {"religion", religions[r]}, {"name", std::string("Gotteshaus ") + religions[r]}});
  const char* tourism[] = {"hotel", "museum", "alpine_hut", "wilderness_hut", "camp_site", "caravan_site",
                           "guest_house", "hostel", "information", "motel", "picnic_site", "theme_park", "zoo", "artwork"};
  i = 0;
  for (const char* t : tourism) {
    // Two rows of seven, at y = 140 and y = 260. Motel, index 9, lands at x = 420 in the second
    // row.
    double x = 200 + (i % 7) * 110, y = 400 + (i / 7) * 120 - 260;
    w.Node(x, y, {{"tourism", t}, {"name", std::string("Tourismus ") + t}});
    i++;
  }
  w.Node(300, -4000, {{"tourism", "alpine_hut"}, {"name", "Wendelhütte"}, {"ele", "1560"}});
  const char* historic[] = {"archaeological_site", "battlefield", "castle", "farm", "memorial", "monument", "ruins", "wreck", "ship"};
  i = 0;
  for (const char* h : historic) {
    // Each node carries both tags: tourism marks it as an attraction and historic tells the kind.
    w.Node(-3500 + i * 120, -2600, {{"tourism", "attraction"}, {"historic", h}, {"name", std::string("Sehenswürdigkeit ") + h}});
    i++;
  }
  w.Node(100, 50, {{"highway", "bus_stop"}, {"name", "Rathaus"}});
  w.Node(-2050, 1500, {{"highway", "mini_roundabout"}});
  w.Node(-2400, 2550, {{"highway", "gate"}});
  w.Node(2000, 3000, {{"man_made", "mast"}});
  w.Node(-3000, 3300, {{"man_made", "windmill"}, {"name", "Alte Mühle"}});
  // The wind source is given under two keys, so a reader that looks at either one finds it.
  w.Node(3300, 3200, {{"power", "generator"}, {"power_source", "wind"}, {"generator:source", "wind"}});
  w.Node(3500, 3300, {{"man_made", "power_wind"}});
  w.Node(-200, -3600, {{"aerialway", "station"}, {"name", "Talstation"}});
  // Starts at the position of the valley station set just before; move both together.
  w.Line({{-200, -3600}, {-100, -4400}}, {{"aerialway", "chair_lift"}, {"name", "Gipfelbahn"}});
  w.Line({{-3000, -3300}, {-2200, -4100}}, {{"aerialway", "cable_car"}, {"name", "Seilbahn"}});
  // Direction matters: by OpenStreetMap convention the low side of a cliff lies to the right of
  // the way, here roughly to the south.
  w.Line({{700, -3800}, {1300, -3900}, {1700, -4200}}, {{"natural", "cliff"}});
  w.Line({{2000, -2650}, {2800, -2650}}, {{"man_made", "embankment"}});
  for (int t = 0; t < 8; t++) w.Node(-1000 + t * 25, 320, {{"natural", "tree"}});
  w.Line({{-1200, 1300}, {-700, 1300}}, {{"natural", "tree_row"}});
}
}  // namespace

// Fills one writer and saves the document, returning the result of WriteFileAtomically()
// unchanged. No ids pass between the seven steps, so their order affects just the numbering and
// the random outlines.
int WriteDemoExtract(const std::string& outputFile) {
  DemoWriter w;
  Roads(w);
  Railways(w);
  Water(w);
  Areas(w);
  Buildings(w);
  Places(w);
  PointsOfInterest(w);
  // Half the height and width of the stated bounds in degrees, from 5500 m and 4500 m, about
  // 0.0494 and 0.0602. They are fixed values, not measured from the objects, so adjust them when
  // the map grows.
  double dLat = 5500 / 111320.0, dLon = 4500 / (111320.0 * std::cos(CentreLat * M_PI / 180));
  char bounds[200];
  std::snprintf(bounds, sizeof bounds, "  <bounds minlat=\"%.5f\" minlon=\"%.5f\" maxlat=\"%.5f\" maxlon=\"%.5f\"/>\n",
                CentreLat - dLat, CentreLon - dLon, CentreLat + dLat, CentreLon + dLon);
  // Joins the parts in the usual order of the format, nodes before ways before relations, so that
  // a reader going through the file once already knows each element when it is referred to.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!-- Wendelstadt: a fictional town for the demo data (made by tervisol-databuilder demo-osm) -->\n"
                     "<osm version=\"0.6\" generator=\"tervisol-databuilder\">\n" +
                     std::string(bounds) + w.nodes + w.ways + w.relations + "</osm>\n";
  return WriteFileAtomically(outputFile, text.data(), text.size());
}
