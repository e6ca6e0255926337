// Sport symbols over the pitch areas of detailed maps, scaled to each
// pitch's real size and turned to its orientation, read straight from the
// regional pitch databases.
#include <cairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/look/pitch_overlay.h"
#include "render/render.h"
#include "render/pipeline/row_loop.h"

namespace {

struct Sport {
  const char* symbol;
  const char* condition;
};
constexpr Sport kSports[12] = {
    {"sports-soccer.png", "(sport LIKE '%soccer%')"},
    {"sports-tennis.png", "sport='tennis'"},
    {"sports-volleyball.png", "(sport='volleyball' OR sport='beachvolleyball')"},
    {"sports-basketball.png", "sport='basketball'"},
    {"sports-multi.png", "sport='multi'"},
    {"sports-foot-us_2.png", "sport='american_football'"},
    {"sports-hockey_2.png", "(sport LIKE '%hockey%')"},
    {"sports-handball.png", "(sport='handball' OR sport='team_handball')"},
    {"sports-rugby_2.png", "sport='rugby'"},
    {"sports-baseball_2a.png", "sport='baseball'"},
    {"sports-baseball_2b.png", "sport='baseball'"},
    {"sports-lacrosse.png", "sport='lacrosse'"},
};

struct Point {
  double x, y;
};

// One pitch's symbol: the sport, its scale and turn, the map pixel of its
// centre, and the symbol turned so (null: it is turned when painted).
struct PlacedSymbol {
  int sport = 0;
  double scaleX = 0, scaleY = 0, angle = 0;
  int x = 0, y = 0;
  double cosLat = 1;
  cairo_surface_t* square = nullptr;
};

constexpr double kDeg = M_PI / 180.0;

// A double turned to int only when it is a sane number (NaN and huge values
// from degenerate rings must not reach a conversion).
bool SafeTrunc(double v, int* out) {
  if (!(v > -1e9 && v < 1e9)) return false;
  *out = int(v);
  return true;
}

// First ring of a WKB polygon, read as far as the blob reaches.
std::vector<Point> ReadRing(const uint8_t* blob, int size) {
  std::vector<Point> ring;
  if (!blob || size < 13) return ring;
  uint32_t n = 0;
  std::memcpy(&n, blob + 9, 4);
  const size_t count = std::min<size_t>(n, size_t(size - 13) / 16);
  ring.resize(count);
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(&ring[i].x, blob + 13 + i * 16, 8);
    std::memcpy(&ring[i].y, blob + 13 + i * 16 + 8, 8);
  }
  return ring;
}

bool InArea(const PitchView& v, const Point& p) {
  return p.x >= v.west && p.x < v.east && p.y >= v.south && p.y < v.north;
}

// Direction of the edge U-V in degrees; `flipOnZero` chooses which side an
// edge with no x extent falls on (the rectangle and baseball tests differ).
double EdgeDirection(const Point& u, const Point& v, double cosLat, bool rectangle) {
  const double dx = u.x - v.x, dy = (u.y - v.y) / cosLat;
  double r = std::atan(std::fabs(dx) / std::fabs(dy)) / kDeg;
  const bool flip = rectangle ? ((dx <= 0 && dy >= 0) || (dx > 0 && dy < 0))
                              : ((dx < 0 && dy >= 0) || (dx >= 0 && dy < 0));
  return flip ? 180 - r : r;
}

bool RightAngle(double a, double d, int lo, int hi) {
  int t = 0;
  if (!SafeTrunc(std::fabs(a - d) + 0.5, &t)) return false;
  t %= 180;
  return t >= lo && t <= hi;
}

// Pixel of a map position; on Mercator maps rows follow the Mercator scale.
bool MapPixel(const PitchView& v, const Point& p, int* x, int* y) {
  double fy;
  if (v.projection == 1) {
    const double n = LatitudeToMercatorY(v.north), so = LatitudeToMercatorY(v.south);
    fy = (LatitudeToMercatorY(p.y) - n) * v.height / (so - n);
  } else {
    fy = (p.y - v.north) * v.height / (v.south - v.north);
  }
  return SafeTrunc((p.x - v.west) * v.width / (v.east - v.west), x) && SafeTrunc(fy, y);
}

// The columns each overlay row may have been painted in since the last
// blend: [DirtyFrom[y], DirtyTo[y]), empty when DirtyFrom >= DirtyTo. Only
// these parts of the full-size overlay are read, blended and cleared, so
// that a map with a few pitches does not pay for the whole image.
std::vector<int> DirtyFrom, DirtyTo;

void ResetDirtyRows(int height) {
  DirtyFrom.assign(size_t(height), INT32_MAX);
  DirtyTo.assign(size_t(height), 0);
}

// Marks a device-space box (with a margin for the filters' reach).
void MarkDirty(double x0, double y0, double x1, double y1, int width, int height) {
  // Symbols placed on a surface of someone else's (not the overlay) need no
  // record.
  if (DirtyFrom.size() != size_t(height) || height <= 0) return;
  if (!(x0 <= x1 && y0 <= y1) || !std::isfinite(x0) || !std::isfinite(y0) ||
      !std::isfinite(x1) || !std::isfinite(y1))
    return;
  const double kMargin = 3.0;
  const int left = int(std::max(0.0, std::floor(x0 - kMargin)));
  const int right = int(std::min(double(width), std::ceil(x1 + kMargin)));
  const int top = int(std::max(0.0, std::floor(y0 - kMargin)));
  const int bottom = int(std::min(double(height), std::ceil(y1 + kMargin)));
  for (int y = top; y < bottom; ++y) {
    DirtyFrom[size_t(y)] = std::min(DirtyFrom[size_t(y)], left);
    DirtyTo[size_t(y)] = std::max(DirtyTo[size_t(y)], right);
  }
}

// Clears what was painted (a fresh overlay is already clear).
void ClearOverlay(cairo_surface_t* overlay) {
  cairo_surface_flush(overlay);
  uint8_t* data = cairo_image_surface_get_data(overlay);
  const size_t stride = size_t(cairo_image_surface_get_stride(overlay));
  const int height = cairo_image_surface_get_height(overlay);
  for (int y = 0; y < height; ++y) {
    const int from = DirtyFrom[size_t(y)], to = DirtyTo[size_t(y)];
    if (from < to) std::memset(data + size_t(y) * stride + size_t(from) * 4, 0, size_t(to - from) * 4);
  }
  cairo_surface_mark_dirty(overlay);
  ResetDirtyRows(height);
}

// Premultiplied overlay over the straight R, G, B, A image, over the
// painted parts of the rows (rows in parallel in the top edition).
void BlendOverlay(cairo_surface_t* overlay, uint8_t* image, int width, int height) {
  cairo_surface_flush(overlay);
  const uint8_t* data = cairo_image_surface_get_data(overlay);
  const int stride = cairo_image_surface_get_stride(overlay);
  const int* from = DirtyFrom.data();
  const int* to = DirtyTo.data();
  RunRows(
      [=](int first, int end) {
        for (int y = first; y < end; ++y)
          for (int x = from[y]; x < to[y]; ++x) {
            uint32_t px;
            std::memcpy(&px, data + size_t(y) * stride + size_t(x) * 4, 4);
            const int a = int(px >> 24);
            if (a == 0) continue;
            uint8_t* p = image + (size_t(y) * width + x) * 4;
            const int ov[3] = {int((px >> 16) & 255), int((px >> 8) & 255), int(px & 255)};
            // The colour is already multiplied by its alpha: add the image's
            // share, not a second product with alpha.
            for (int k = 0; k < 3; ++k)
              p[k] = uint8_t(std::min(255, ov[k] + p[k] * (255 - a) / 255));
            p[3] = uint8_t(p[3] * (255 - a) / 255 + a);
          }
      },
      height);
}

double HaversineDistance(double lat1, double lon1, double lat2, double lon2) {
  const double a = std::sin((lat2 - lat1) * kDeg / 2);
  const double b = std::sin((lon2 - lon1) * kDeg / 2);
  return 2 * std::asin(std::sqrt(std::cos(lat1 * kDeg) * b * b * std::cos(lat2 * kDeg) + a * a)) *
         6370986;
}

// The symbol's size scaled, and the side of the square that holds it at
// any turn; false when it comes out empty.
bool TurnedSize(cairo_surface_t* symbol, double scaleX, double scaleY, int* sw, int* sh,
                int* side) {
  *sw = int(cairo_image_surface_get_width(symbol) * scaleX + 0.5);
  *sh = int(cairo_image_surface_get_height(symbol) * scaleY + 0.5);
  if (*sw < 1 || *sh < 1) return false;
  const int m = std::max(*sw, *sh);
  *side = int(std::sqrt(2.0 * m * m) + 0.5);
  return true;
}

// The symbol scaled to scaleX x scaleY and turned by `angle` degrees, on a
// square large enough for any turn; null when it comes out empty.
cairo_surface_t* TurnedSymbol(cairo_surface_t* symbol, double scaleX, double scaleY,
                              double angle) {
  int sw = 0, sh = 0, side = 0;
  if (!TurnedSize(symbol, scaleX, scaleY, &sw, &sh, &side)) return nullptr;
  const int symW = cairo_image_surface_get_width(symbol);
  const int symH = cairo_image_surface_get_height(symbol);
  cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  cairo_t* sc = cairo_create(scaled);
  cairo_scale(sc, double(sw) / symW, double(sh) / symH);
  cairo_set_source_surface(sc, symbol, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(sc), CAIRO_FILTER_BEST);
  cairo_paint(sc);
  cairo_destroy(sc);

  cairo_surface_t* square = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* qc = cairo_create(square);
  cairo_translate(qc, side / 2.0, side / 2.0);
  cairo_rotate(qc, angle * kDeg);
  cairo_set_source_surface(qc, scaled, -sw / 2.0, -sh / 2.0);
  cairo_pattern_set_filter(cairo_get_source(qc), CAIRO_FILTER_BEST);
  cairo_paint(qc);
  cairo_destroy(qc);
  cairo_surface_destroy(scaled);
  if (cairo_surface_status(square) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(square);
    return nullptr;
  }
  return square;
}

void PaintSymbol(cairo_t* cr, const PlacedSymbol& placed, cairo_surface_t* const* symbols,
                 int projection) {
  cairo_surface_t* square = placed.square;
  if (!square) square = TurnedSymbol(symbols[placed.sport], placed.scaleX, placed.scaleY,
                                     placed.angle);
  if (!square) return;
  const double side = cairo_image_surface_get_width(square);
  cairo_save(cr);
  cairo_translate(cr, placed.x, placed.y);
  // Plate carree stretches the ground north-south by 1 / cos(latitude).
  const double sy = projection == 0 ? placed.cosLat : 1.0;
  if (projection == 0) cairo_scale(cr, 1.0, placed.cosLat);
  cairo_set_source_surface(cr, square, -side / 2.0, -side / 2.0);
  cairo_paint(cr);
  cairo_restore(cr);
  if (square != placed.square) cairo_surface_destroy(square);
  cairo_surface_t* target = cairo_get_target(cr);
  const double half = side / 2.0, halfY = std::fabs(sy) * side / 2.0;
  MarkDirty(placed.x - half, placed.y - halfY, placed.x + half, placed.y + halfY,
            cairo_image_surface_get_width(target), cairo_image_surface_get_height(target));
}

// Turns symbols ahead while the budget lasts: at large scales one can take
// megabytes, and a map may hold many pitches.
struct SymbolBudget {
  size_t left = 0;
};

// The symbols of one sport's pitches in the view, in the database's order.
void PlaceSportPitches(sqlite3* db, const PitchView& v, int sport, cairo_surface_t* symbol,
                       SymbolBudget& budget, std::vector<PlacedSymbol>& out) {
  char sql[1024];
  std::snprintf(sql, sizeof sql,
                "SELECT way FROM planet_osm_polygon WHERE fid IN (SELECT pkid FROM "
                "idx_planet_osm_polygon_way WHERE xmin >= %f AND xmax <= %f AND ymin >= %f AND "
                "ymax <= %f) AND leisure='pitch' AND %s",
                v.west - 0.002, v.east + 0.002, v.south - 0.002, v.north + 0.002,
                kSports[sport].condition);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "Failed.\n");
    sqlite3_finalize(st);
    return;
  }
  const auto inArea = [&v](const Point& p) { return InArea(v, p); };
  const auto place = [&](const Point& at, double sx, double sy, double angle, double cosLat) {
    PlacedSymbol placed;
    if (!MapPixel(v, at, &placed.x, &placed.y)) return;
    int sw = 0, sh = 0, side = 0;
    if (!TurnedSize(symbol, sx, sy, &sw, &sh, &side)) return;
    placed.sport = sport;
    placed.scaleX = sx;
    placed.scaleY = sy;
    placed.angle = angle;
    placed.cosLat = cosLat;
    const size_t bytes = size_t(side) * size_t(side) * 4;
    if (bytes <= budget.left) {
      placed.square = TurnedSymbol(symbol, sx, sy, angle);
      if (!placed.square) return;
      budget.left -= bytes;
    }
    out.push_back(placed);
  };
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const std::vector<Point> p = ReadRing(static_cast<const uint8_t*>(sqlite3_column_blob(st, 0)),
                                          sqlite3_column_bytes(st, 0));
    const int n = int(p.size());
    if (sport != 9 && sport != 10) {
      if (n < 3) continue;
      Point corner[4] = {p[0]};
      int count = 1;
      Point c = p[0];
      for (int k = 2; k < n && count < 4; ++k) {
        const double dxp = c.x - p[k - 1].x, dyp = c.y - p[k - 1].y;
        const double dx = c.x - p[k].x, dy = c.y - p[k].y;
        if ((dxp < 0 && dx > dxp) || (dxp >= 0 && dx < dxp) || (dyp < 0 && dy > dyp) ||
            (dyp >= 0 && dy < dyp)) {
          corner[count++] = p[k - 1];
          c = p[k - 1];
        }
      }
      if (count < 4) continue;
      if (!inArea(corner[0]) && !inArea(corner[1]) && !inArea(corner[2]) && !inArea(corner[3]))
        continue;
      const double c0 = std::cos(corner[0].y * kDeg);
      const double a = EdgeDirection(corner[0], corner[1], c0, true);
      const double d = EdgeDirection(corner[1], corner[2], c0, true);
      if (!RightAngle(a, d, 86, 94)) continue;
      const double e = HaversineDistance(corner[0].y, corner[0].x, corner[1].y, corner[1].x);
      const double f = HaversineDistance(corner[1].y, corner[1].x, corner[2].y, corner[2].x);
      const double g = 13.5 / (c0 * v.scaleDenominator);
      const double sx = g * std::min(e, f) * 1.544, sy = g * std::max(e, f);
      if (!(sx > 0 && sx < 10 && sy > 0 && sy < 10)) continue;
      const Point centre = {(corner[0].x + corner[2].x) / 2, (corner[0].y + corner[2].y) / 2};
      const double angle = (a + d + 90) / 2 + (e < f ? 0 : 90);
      place(centre, sx, sy, angle, c0);
    } else {
      if (n < 2 || std::none_of(p.begin(), p.end(), inArea)) continue;
      double len[2] = {0, 0};
      int idx[2] = {-1, -1};
      for (int i = 0; i + 1 < n; ++i) {
        const double l = HaversineDistance(p[i].y, p[i].x, p[i + 1].y, p[i + 1].x);
        const int slot = len[0] <= len[1] ? 0 : 1;
        if (l > len[slot]) {
          len[slot] = l;
          idx[slot] = i;
        }
      }
      if (idx[0] < 0 || idx[1] < 0) continue;
      const int fi = idx[0], gi = idx[1];
      const double cf = std::cos(p[fi].y * kDeg);
      if (!RightAngle(EdgeDirection(p[fi], p[fi + 1], cf, false),
                      EdgeDirection(p[gi], p[gi + 1], cf, false), 75, 95))
        continue;
      const double k1 = HaversineDistance(p[fi + 1].y, p[fi + 1].x, p[gi].y, p[gi].x);
      const double k2 = HaversineDistance(p[gi + 1].y, p[gi + 1].x, p[fi].y, p[fi].x);
      const Point pp = {(p[fi + 1].x + p[gi].x) / 2, (p[fi + 1].y + p[gi].y) / 2};
      const Point qq = {(p[gi + 1].x + p[fi].x) / 2, (p[gi + 1].y + p[fi].y) / 2};
      const bool first = k1 > k2;
      const Point anchor = first ? pp : qq;
      const double size = first ? k1 : k2;
      const double dx = first ? pp.x - qq.x : qq.x - pp.x;
      const double dy = first ? (pp.y - qq.y) / cf : (qq.y - pp.y) / cf;
      double theta = std::atan(dx / dy) / kDeg;
      if (dx < 0 && dy > 0) theta -= 45;
      else if (dx < 0 && dy < 0) theta += 45;
      else if (dx > 0 && dy > 0) theta += first ? 225 : -45;
      else theta += 135;
      if (!(k2 > k1)) theta += 90;
      const double scale = size * 13.5 / (cf * v.scaleDenominator);
      if (!(scale > 0 && scale < 10) || !std::isfinite(theta)) continue;
      place(anchor, scale, scale, theta, cf);
    }
  }
  if (rc != SQLITE_DONE) std::fprintf(stderr, "Failed.\n");
  sqlite3_finalize(st);
}

// The sport's symbol in one colour, its shape kept in the alpha; null when
// its file cannot be read.
cairo_surface_t* SportSymbol(const std::string& dataFolder, int sport) {
  const std::string path = dataFolder + "symbols/" + kSports[sport].symbol;
  cairo_surface_t* symbol = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(symbol) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(symbol);
    return nullptr;
  }
  cairo_surface_t* argb = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(symbol),
      cairo_image_surface_get_height(symbol));
  cairo_t* c = cairo_create(argb);
  cairo_set_source_surface(c, symbol, 0, 0);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_surface_destroy(symbol);
  cairo_surface_flush(argb);
  const uint32_t r = sport == 9 ? 204 : 255, g = sport == 9 ? 125 : 255, b = sport == 9 ? 82 : 255;
  uint8_t* data = cairo_image_surface_get_data(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  for (int y = 0; y < cairo_image_surface_get_height(argb); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(argb); ++x) {
      uint32_t* px = reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x;
      const uint32_t a = *px >> 24;
      *px = (a << 24) | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
    }
  cairo_surface_mark_dirty(argb);
  return argb;
}

// One region's symbols: those blended first, then the second baseball
// symbol, which lies on top of everything else.
struct RegionPitches {
  std::vector<PlacedSymbol> first, last;
};

void FreeSymbols(std::vector<PlacedSymbol>& symbols) {
  for (PlacedSymbol& s : symbols)
    if (s.square) cairo_surface_destroy(s.square);
  symbols.clear();
}

// A region's symbols, read from the pitch database at `path`; false when
// the database cannot be opened (nothing is drawn then).
bool PrepareRegion(const char* path, const PitchView& v, cairo_surface_t* const* symbols,
                   SymbolBudget& budget, RegionPitches& out) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  for (int sport : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 9, 10})
    if (symbols[sport])
      PlaceSportPitches(db, v, sport, symbols[sport], budget, sport == 10 ? out.last : out.first);
  sqlite3_close(db);
  return true;
}

// Paints one region's symbols over the picture through a clear overlay of
// its size.
void PaintRegion(const RegionPitches& region, cairo_surface_t* const* symbols, int projection,
                 uint8_t* image, int width, int height) {
  cairo_surface_t* overlay = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(overlay) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(overlay);
    return;
  }
  // A new overlay is clear: nothing painted yet.
  ResetDirtyRows(height);
  cairo_t* cr = cairo_create(overlay);
  for (const PlacedSymbol& s : region.first) PaintSymbol(cr, s, symbols, projection);
  BlendOverlay(overlay, image, width, height);
  ClearOverlay(overlay);
  for (const PlacedSymbol& s : region.last) PaintSymbol(cr, s, symbols, projection);
  BlendOverlay(overlay, image, width, height);
  cairo_destroy(cr);
  cairo_surface_destroy(overlay);
}

bool SymbolsShown(const PitchView& v) {
  return v.width > 0 && v.height > 0 && !(v.scaleDenominator > 25000) && v.show != 0;
}

std::mutex PreparedLock;
PitchOverlaysPtr Prepared;

}  // namespace

struct PitchOverlays {
  PitchView view;
  cairo_surface_t* symbols[12] = {};  // by sport, null where the file is missing
  std::vector<RegionPitches> regions;  // those whose database opened, in region order
  ~PitchOverlays() {
    for (RegionPitches& r : regions) {
      FreeSymbols(r.first);
      FreeSymbols(r.last);
    }
    for (cairo_surface_t* symbol : symbols)
      if (symbol) cairo_surface_destroy(symbol);
  }
};

void PitchOverlaysDeleter::operator()(PitchOverlays* overlays) const { delete overlays; }

PitchView PitchViewOf(const MapStyleRecord& style, int width, int height) {
  PitchView v;
  v.west = style.areaWest;
  v.north = style.areaNorth;
  v.east = style.areaEast;
  v.south = style.areaSouth;
  v.projection = style.projection;
  v.width = width;
  v.height = height;
  v.scaleDenominator = ScaleDenominator;
  v.show = style.showPitchMarking;
  for (int k = 0; k < kRegionCount; ++k)
    if (RegionsInView[k] == 1) v.regions |= 1u << k;
  v.dataFolder = DatabaseFolder;
  return v;
}

PitchOverlaysPtr PreparePitchOverlays(const PitchView& view, size_t symbolBytes) {
  PitchOverlaysPtr overlays(new PitchOverlays);
  overlays->view = view;
  if (!SymbolsShown(view) || view.regions == 0) return overlays;
  for (int sport = 0; sport < 12; ++sport)
    overlays->symbols[sport] = SportSymbol(view.dataFolder, sport);
  SymbolBudget budget{symbolBytes};
  for (int k = 0; k < kRegionCount; ++k) {
    if (!(view.regions & (1u << k))) continue;
    const std::string path = view.dataFolder + "world/" + RegionNames[k] + "_pitch.sqlite";
    RegionPitches region;
    if (PrepareRegion(path.c_str(), view, overlays->symbols, budget, region))
      overlays->regions.push_back(std::move(region));
  }
  return overlays;
}

void PaintPitchOverlays(const PitchOverlays& overlays, uint8_t* image, int width, int height) {
  if (!image || width != overlays.view.width || height != overlays.view.height) return;
  for (const RegionPitches& region : overlays.regions)
    PaintRegion(region, overlays.symbols, overlays.view.projection, image, width, height);
}

void KeepPreparedPitchOverlays(PitchOverlaysPtr overlays) {
  std::lock_guard<std::mutex> hold(PreparedLock);
  Prepared = std::move(overlays);
}

PitchOverlaysPtr TakePreparedPitchOverlays(const PitchView& view) {
  std::lock_guard<std::mutex> hold(PreparedLock);
  if (!Prepared || !(Prepared->view == view)) return nullptr;
  return std::move(Prepared);
}

void DropPreparedPitchOverlays() {
  PitchOverlaysPtr dropped;
  std::lock_guard<std::mutex> hold(PreparedLock);
  dropped = std::move(Prepared);
}
