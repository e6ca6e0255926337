// Resolves the skin layout list: fixed rows stay where they are, the rest is
// shelf-packed (tallest first) into the sheet's free regions. Shared by the
// loader and the sheet generator.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/skin_layout_data.h"

namespace {

struct Region {
  int x0, y0, x1, y1;
  int curX, curY, shelfH;
};

std::vector<SkinLayoutPiece> BuildLayout() {
  std::vector<SkinLayoutPiece> pieces;
  std::vector<size_t> packed;
  for (const SkinLayoutRow& row : SkinLayoutRows) {
    for (int i = 0; i < row.count; i++) {
      SkinLayoutPiece p{row.dest, int16_t(row.index + i), -1, -1, row.w, row.h, row.kind};
      if (row.x >= 0) {
        p.x = int16_t(row.x + i * row.dx);
        p.y = int16_t(row.y + i * row.dy);
      } else if (row.dest == DestKnob && i > 0) {
        p.x = -2;  // takes the place of the row's first piece
      } else {
        packed.push_back(pieces.size());
      }
      pieces.push_back(p);
    }
  }
  std::stable_sort(packed.begin(), packed.end(), [&](size_t a, size_t b) {
    if (pieces[a].h != pieces[b].h) return pieces[a].h > pieces[b].h;
    return pieces[a].w > pieces[b].w;
  });
  // Free regions around the pieces with fixed places.
  Region regions[] = {{842, 0, 1023, 1023, 842, 0, 0},
                      {0, 372, 842, 1023, 0, 372, 0},
                      {464, 0, 636, 372, 464, 0, 0},
                      {0, 158, 272, 372, 0, 158, 0},
                      {304, 160, 462, 372, 304, 160, 0}};
  for (size_t idx : packed) {
    SkinLayoutPiece& p = pieces[idx];
    bool placed = false;
    for (Region& r : regions) {
      if (p.w > r.x1 - r.x0 || p.h > r.y1 - r.y0) continue;
      int x = r.curX, y = r.curY, shelf = r.shelfH;
      if (x + p.w > r.x1) { y += shelf + 1; x = r.x0; shelf = 0; }
      if (y + p.h > r.y1) continue;
      p.x = int16_t(x);
      p.y = int16_t(y);
      r.curX = x + p.w + 1;
      r.curY = y;
      r.shelfH = std::max(shelf, int(p.h));
      placed = true;
      break;
    }
    if (!placed) {
      std::fprintf(stderr, "skin layout: no room for a %dx%d piece\n", p.w, p.h);
      std::abort();
    }
  }
  for (size_t i = 0; i < pieces.size(); i++)
    if (pieces[i].x == -2) { pieces[i].x = pieces[i - 1].x; pieces[i].y = pieces[i - 1].y; }
  return pieces;
}

}  // namespace

const std::vector<SkinLayoutPiece>& SkinLayout() {
  static const std::vector<SkinLayoutPiece> layout = BuildLayout();
  return layout;
}
