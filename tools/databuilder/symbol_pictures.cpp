// Draws the symbol pictures with Cairo: simple, recognisable icons (a glyph on
// a coloured plate for points of interest, drawn shapes for stations, road
// shields, line patterns, fringes, trees and pitch markings).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <cairo.h>

#include "databuilder.h"
#include "symbol_table.h"

namespace {
// Unpacks 0xRRGGBB into Cairo's 0 to 1 channels: 0x2E5DA8 becomes 46/255, 93/255 and 168/255. The
// colour is read at the next fill, stroke or text call, so it may be set after the path is built.
void SetColor(cairo_t* cr, uint32_t rgb, double alpha = 1.0) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// Adds the outline to the path without painting it. The new sub-path keeps Cairo from drawing a
// line from an earlier point to the first arc. Each later arc is joined to the one before by a
// straight side, and closing the path adds the top side. The radius r should be no more than half
// the shorter side.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Centres a short text in the box, as large as fits.
void CentredText(cairo_t* cr, const char* text, double cx, double cy, double maxW, double maxH, bool bold) {
  // Many table rows have an empty glyph; they leave the plate plain.
  if (!*text) return;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  double size = maxH;
  cairo_text_extents_t ext;
  // Starts at the box height and shrinks by 12% per try. A 20 by 20 plate allows 14.4 by 13.2, so
  // it tries 13.2, 11.6, 10.2 and so on. The twelfth and last try is about a quarter of the
  // height, and text that still does not fit is drawn at that size. The extents belong to the last
  // size set, not to the value left in size.
  for (int i = 0; i < 12; i++) {
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, text, &ext);
    if (ext.width <= maxW && ext.height <= maxH) break;
    size *= 0.88;
  }
  // The bearings are the offset from the text origin to its inked box. Subtracting them centres
  // the ink itself, not the origin or the advance width.
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
  cairo_show_text(cr, text);
}

// The half-pixel inset keeps the one-pixel rim whole inside the picture: at 20 by 20 the circle
// has radius 9.5, and the square runs from 0.5 to 19.5 with corners of radius 4. The fill
// preserves the path so that the rim can reuse it, and the glyph comes last, on top.
void DrawPlate(cairo_t* cr, const SymbolPicture& s, bool circle) {
  double w = s.width, h = s.height;
  if (circle) cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.5, 0, 2 * M_PI);
  else RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, std::min(w, h) / 5);
  SetColor(cr, s.color);
  cairo_fill_preserve(cr);
  SetColor(cr, 0xFFFFFF, 0.9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  SetColor(cr, 0xFFFFFF);
  CentredText(cr, s.glyph, w / 2, h / 2, w * 0.72, h * 0.66, true);
}

// Draws an empty shield and ignores the glyph; the width alone tells the variants apart.
void DrawShield(cairo_t* cr, const SymbolPicture& s) {
  RoundedRect(cr, 0.5, 0.5, s.width - 1, s.height - 1, 3);
  SetColor(cr, s.color);
  cairo_fill_preserve(cr);
  // White shields get a mid-grey border, other colours a dark one.
  SetColor(cr, s.color == 0xFFFFFF ? 0x808080 : 0x303030);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Recognised by colour alone, so the value must stay equal to the one in the motorway rows of
  // the table. The rim reuses the line width of 1 set above.
  if (s.color == 0x2E5DA8) {  // motorways: the white inner rim
    RoundedRect(cr, 2, 2, s.width - 4, s.height - 4, 2);
    SetColor(cr, 0xFFFFFF);
    cairo_stroke(cr);
  }
}

// Only adds a segment to the path. The caller strokes, so several lines can share one stroke.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Pitch markings: white lines on transparent, in the picture's own frame.
void DrawPitch(cairo_t* cr, const SymbolPicture& s) {
  // The margin m leaves room for the line width: the 2-pixel frame covers pixels 2 to 4 from each
  // edge.
  double w = s.width, h = s.height, m = 3;
  std::string sport = s.glyph;
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_set_line_width(cr, 2);
  // Both baseball pictures return early, so they get neither the frame nor the halfway line.
  if (sport == "baseball_field") {
    // The infield diamond from home plate at the bottom, and the outfield arc.
    cairo_move_to(cr, w / 2, h - m);
    cairo_line_to(cr, m, h / 2);
    cairo_move_to(cr, w / 2, h - m);
    cairo_line_to(cr, w - m, h / 2);
    cairo_stroke(cr);
    // At 160 by 160 the centre is (80, 157) and the radius 152, so the arc peaks at y = 5 and is
    // cut off by the picture's sides at about y = 28.
    cairo_arc(cr, w / 2, h - m, h * 0.95, -M_PI * 0.75, -M_PI * 0.25);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h * 0.62, w * 0.22, 0, 2 * M_PI);
    cairo_stroke(cr);
    return;
  }
  if (sport == "baseball_bases") {
    // The bases share their centre with the circle of baseball_field. At a width of 160 they lie
    // 38.4 from it, just outside that circle's radius of 35.2.
    double cx = w / 2, cy = h * 0.62, r = w * 0.24;
    double pts[4][2] = {{cx, cy + r}, {cx - r, cy}, {cx, cy - r}, {cx + r, cy}};
    for (auto& p : pts) {
      cairo_rectangle(cr, p[0] - 4, p[1] - 4, 8, 8);
      cairo_fill(cr);
    }
    cairo_arc(cr, cx, cy, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  cairo_rectangle(cr, m, m, w - 2 * m, h - 2 * m);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.5);
  // Tennis draws its own net across the middle, and the sixth yard line of american_football
  // already falls on h / 2.
  if (sport != "tennis" && sport != "american_football") {
    Line(cr, m, h / 2, w - m, h / 2);  // halfway line
    cairo_stroke(cr);
  }
  // Each rectangle is a sub-path of its own, so one stroke serves all four. An arc would be joined
  // to a current point, which is why the circle is stroked separately. A sport that matches no
  // branch keeps just the frame and the halfway line.
  if (sport == "soccer" || sport == "lacrosse") {
    cairo_arc(cr, w / 2, h / 2, w * 0.16, 0, 2 * M_PI);
    cairo_stroke(cr);
    double bw = w * 0.6, bh = h * 0.16, gw = w * 0.28, gh = h * 0.055;
    cairo_rectangle(cr, (w - bw) / 2, m, bw, bh);
    cairo_rectangle(cr, (w - bw) / 2, h - m - bh, bw, bh);
    cairo_rectangle(cr, (w - gw) / 2, m, gw, gh);
    cairo_rectangle(cr, (w - gw) / 2, h - m - gh, gw, gh);
    cairo_stroke(cr);
  } else if (sport == "tennis") {
    // At 60 by 130 the inner side lines stand at x = 10.5 and 49.5, and the cross lines at y =
    // 35.1 and 94.9.
    double alley = w * 0.125;
    Line(cr, m + alley, m, m + alley, h - m);
    Line(cr, w - m - alley, m, w - m - alley, h - m);
    Line(cr, m + alley, h * 0.27, w - m - alley, h * 0.27);
    Line(cr, m + alley, h * 0.73, w - m - alley, h * 0.73);
    Line(cr, w / 2, h * 0.27, w / 2, h * 0.73);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 3);
    Line(cr, 0, h / 2, w, h / 2);  // the net
    cairo_stroke(cr);
  } else if (sport == "volleyball") {
    Line(cr, m, h / 2 - h / 6, w - m, h / 2 - h / 6);
    Line(cr, m, h / 2 + h / 6, w - m, h / 2 + h / 6);
    cairo_stroke(cr);
  } else if (sport == "basketball") {
    cairo_arc(cr, w / 2, h / 2, w * 0.14, 0, 2 * M_PI);
    cairo_stroke(cr);
    double kw = w * 0.3, kh = h * 0.2;
    cairo_rectangle(cr, (w - kw) / 2, m, kw, kh);
    cairo_rectangle(cr, (w - kw) / 2, h - m - kh, kw, kh);
    cairo_stroke(cr);
    // With y pointing down, 0 to pi is the lower half of a circle, so this arc bulges into the
    // field from the top end; pi to 2 pi does the same from the bottom. Stroking between them
    // prevents a line joining the two.
    cairo_arc(cr, w / 2, m + h * 0.06, w * 0.4, 0, M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h - m - h * 0.06, w * 0.4, M_PI, 2 * M_PI);
    cairo_stroke(cr);
  } else if (sport == "multi") {
    Line(cr, w / 2, m, w / 2, h - m);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h / 2, w * 0.15, 0, 2 * M_PI);
    cairo_stroke(cr);
  } else if (sport == "american_football") {
    for (int i = 1; i < 12; i++) Line(cr, m, m + (h - 2 * m) * i / 12, w - m, m + (h - 2 * m) * i / 12);
    cairo_stroke(cr);
  } else if (sport == "hockey") {
    cairo_arc(cr, w / 2, m, w * 0.3, 0, M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h - m, w * 0.3, M_PI, 2 * M_PI);
    cairo_stroke(cr);
    Line(cr, m, h * 0.28, w - m, h * 0.28);
    Line(cr, m, h * 0.72, w - m, h * 0.72);
    cairo_stroke(cr);
  } else if (sport == "handball") {
    cairo_arc(cr, w / 2, m, w * 0.3, 0, M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, w / 2, h - m, w * 0.3, M_PI, 2 * M_PI);
    cairo_stroke(cr);
  } else if (sport == "rugby") {
    Line(cr, m, h * 0.1, w - m, h * 0.1);
    Line(cr, m, h * 0.9, w - m, h * 0.9);
    Line(cr, m, h * 0.32, w - m, h * 0.32);
    Line(cr, m, h * 0.68, w - m, h * 0.68);
    Line(cr, w * 0.45, m, w * 0.45, h * 0.1);
    Line(cr, w * 0.55, m, w * 0.55, h * 0.1);
    Line(cr, w * 0.45, h - m, w * 0.45, h * 0.9);
    Line(cr, w * 0.55, h - m, w * 0.55, h * 0.9);
    cairo_stroke(cr);
  }
}

void DrawPicture(cairo_t* cr, const SymbolPicture& s) {
  double w = s.width, h = s.height;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  switch (s.shape) {
    case SymbolShape::Circle: DrawPlate(cr, s, true); break;
    case SymbolShape::Square: DrawPlate(cr, s, false); break;
    case SymbolShape::Crossing:
      // A white cross 3 wide goes under a coloured one 1.6 wide, leaving a 0.7 pixel halo on both
      // sides.
      cairo_set_line_width(cr, 3);
      SetColor(cr, 0xFFFFFF);
      Line(cr, 2, 2, w - 2, h - 2);
      Line(cr, w - 2, 2, 2, h - 2);
      cairo_stroke(cr);
      cairo_set_line_width(cr, 1.6);
      SetColor(cr, s.color);
      Line(cr, 2, 2, w - 2, h - 2);
      Line(cr, w - 2, 2, 2, h - 2);
      cairo_stroke(cr);
      break;
    case SymbolShape::WindTurbine:
      SetColor(cr, s.color);
      cairo_set_line_width(cr, 1.5);
      Line(cr, w / 2, h * 0.4, w / 2, h - 1);
      for (int i = 0; i < 3; i++) {
        // The blades point at -90, 30 and 150 degrees. Both axes use the width for the length, so
        // the blades stay equal in a picture that is not square.
        double a = -M_PI / 2 + i * 2 * M_PI / 3;
        Line(cr, w / 2, h * 0.4, w / 2 + std::cos(a) * w * 0.45, h * 0.4 + std::sin(a) * w * 0.45);
      }
      cairo_stroke(cr);
      break;
    case SymbolShape::Mast:
      SetColor(cr, s.color);
      cairo_set_line_width(cr, 1.4);
      Line(cr, w / 2, 2, 2, h - 1);
      Line(cr, w / 2, 2, w - 2, h - 1);
      Line(cr, w * 0.3, h * 0.6, w * 0.7, h * 0.6);
      cairo_stroke(cr);
      cairo_arc(cr, w / 2, 3, 2, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case SymbolShape::Gate:
      SetColor(cr, s.color);
      cairo_set_line_width(cr, 2);
      Line(cr, 2, 2, 2, h - 2);
      Line(cr, w - 2, 2, w - 2, h - 2);
      Line(cr, 2, h * 0.4, w - 2, h * 0.4);
      Line(cr, 2, h * 0.7, w - 2, h * 0.7);
      cairo_stroke(cr);
      break;
    case SymbolShape::CableCar:
      SetColor(cr, s.color);
      cairo_set_line_width(cr, 1);
      // The cable runs from edge to edge at a fixed height, so copies set side by side join into
      // one line.
      Line(cr, 0, 1.5, w, 1.5);
      Line(cr, w / 2, 1.5, w / 2, 3.5);
      cairo_stroke(cr);
      cairo_rectangle(cr, w / 2 - 2.5, 3.5, 5, 4);
      cairo_fill(cr);
      break;
    case SymbolShape::ChairLift:
      SetColor(cr, s.color);
      cairo_set_line_width(cr, 1);
      Line(cr, 0, 1.5, w, 1.5);
      Line(cr, w / 2, 1.5, w / 2, 6);
      cairo_stroke(cr);
      cairo_arc(cr, w / 2, 6, 1.5, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case SymbolShape::Cliff:
      // The edge along the top, with teeth hanging down the slope.
      SetColor(cr, s.color);
      cairo_set_line_width(cr, 1.5);
      Line(cr, 0, 1, w, 1);
      cairo_stroke(cr);
      // The tooth takes the middle half of the width, so repeated copies leave equal gaps between
      // teeth.
      cairo_move_to(cr, w * 0.25, 1);
      cairo_line_to(cr, w * 0.5, h - 1);
      cairo_line_to(cr, w * 0.75, 1);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case SymbolShape::Tree:
      SetColor(cr, 0x6B4A2B);
      cairo_rectangle(cr, w / 2 - 2, h * 0.55, 4, h * 0.42);
      cairo_fill(cr);
      // Drawn after the trunk, to cover its top. Only the crown takes the table colour.
      cairo_arc(cr, w / 2, h * 0.42, w * 0.36, 0, 2 * M_PI);
      SetColor(cr, s.color);
      cairo_fill_preserve(cr);
      SetColor(cr, 0x1F5A1B);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
      break;
    case SymbolShape::Fringe: {
      // A ragged band along the outline: alternating teeth of two heights.
      SetColor(cr, s.color);
      cairo_move_to(cr, 0, h);
      // One step per 4 pixels, at least 2: widths 8, 12 and 16 give 2, 3 and 4. At 8 by 4 the top
      // edge runs through (0, 2), (4, 0) and (8, 2).
      int teeth = std::max(2, s.width / 4);
      for (int i = 0; i <= teeth; i++) {
        double x = w * i / teeth;
        double y = (i % 2) ? 0 : h * 0.5;
        cairo_line_to(cr, x, y);
      }
      cairo_line_to(cr, w, h);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case SymbolShape::Waypoint:
      cairo_arc(cr, w / 2, h / 2, w / 2, 0, 2 * M_PI);
      SetColor(cr, 0xFFFFFF);
      cairo_fill(cr);
      // The white ring is an eighth of the width but at least 0.6, and the core radius is at least
      // 1. Width 16 gives a core of 6, width 4 gives 1.4, and width 3 would give 0.9 and is raised
      // to 1.
      cairo_arc(cr, w / 2, h / 2, std::max(1.0, w / 2 - std::max(0.6, w / 8)), 0, 2 * M_PI);
      SetColor(cr, s.color);
      cairo_fill(cr);
      break;
    case SymbolShape::Shield: DrawShield(cr, s); break;
    case SymbolShape::Pitch: DrawPitch(cr, s); break;
  }
}
}  // namespace

// Reads the same table as DrawSymbolPictures, so the list matches the files that it writes, in the
// same order.
std::vector<std::string> SymbolPictureNames() {
  std::vector<std::string> names;
  for (int i = 0; i < SymbolPictureCount; i++) names.push_back(SymbolPictures[i].name);
  return names;
}

// Returns 0, or -1 at the first failure; pictures written before that stay in the folder, and
// existing files of the same name are replaced.
int DrawSymbolPictures(const std::string& symbolsFolder) {
  if (MakeFolders(symbolsFolder) != 0) return -1;
  for (int i = 0; i < SymbolPictureCount; i++) {
    const SymbolPicture& s = SymbolPictures[i];
    // A new ARGB32 surface is fully transparent, so whatever a shape leaves unpainted stays
    // see-through. If creation fails, Cairo returns a surface in an error state, and the write
    // below reports it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width, s.height);
    cairo_t* cr = cairo_create(surface);
    DrawPicture(cr, s);
    cairo_destroy(cr);
    std::string path = symbolsFolder + "/" + s.name;
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    // Released before the status check so that the failure path does not leak it.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      Fail("cannot write %s: %s", path.c_str(), cairo_status_to_string(status));
      return -1;
    }
  }
  return 0;
}
