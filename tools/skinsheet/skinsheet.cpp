// Draws the two skin sheets ("xvb2plusbuttons.tga", orange theme, and
// "xvb2plusbuttons_blue.tga", blue theme) from the toolkit's own layout list,
// so every piece lands exactly where the loader cuts it.
//
// Usage: skinsheet <output folder>
//
// Traps the loader's conventions set, and this file honours:
//  - one-channel pieces (masks) are read from the blue channel;
//  - a gradient corner's blue becomes the gradient's red (and red its blue),
//    so the corners are stored with red and blue swapped;
//  - requester boxes are filled with the theme colour's bytes swapped the
//    same way, so that pixel is stored swapped too;
//  - the hue ring matches the colour requester: centre (70.5, 70.5), band
//    48 <= r < 64, hue 0 at the top, growing clockwise.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/skin_layout_data.h"

namespace {

// Components run from 0 to 1, the range Cairo takes. Code that writes a colour straight to the
// sheet turns each into a byte with value * 255 + 0.5.
struct Rgb {
  double r, g, b;
};
// Takes 0xRRGGBB; bits above the lower 24 are ignored. 0xFF9E23 gives red 255/255 = 1.0, green
// 158/255 = 0.62 and blue 35/255 = 0.137.
Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
// Straight line from a (t = 0) to b (t = 1). t is not clamped, so a value outside 0..1 runs past
// the two colours and can leave the 0..1 range. The painters use it mostly to lighten a theme
// colour towards white or darken it towards faceLine.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// The members have no initial values. A new colour must be set in Orange(), which fills the whole
// struct; Blue() starts from a copy of it.
struct Theme {
  Rgb accent, accentDark, panel, requester, face, faceHover, faceLine, text, selText, field, fieldLine,
      listHover, gradient[4], toolbar;
};

Theme Orange() {
  Theme t;
  t.accent = Hex(0xFF9E23);
  t.accentDark = Hex(0xC9740E);
  t.panel = Hex(0x34373D);
  t.requester = Hex(0x26292E);
  t.face = Hex(0x4A4E56);
  t.faceHover = Hex(0x5C616A);
  t.faceLine = Hex(0x1B1D21);
  t.text = Hex(0xEDEDED);
  t.selText = Hex(0x1E1E1E);
  t.field = Hex(0xECECEC);
  t.fieldLine = Hex(0x8A8F96);
  t.listHover = Hex(0x5C616A);
  t.gradient[0] = Hex(0x4B5058);
  t.gradient[1] = Hex(0x3A3E45);
  t.gradient[2] = Hex(0x2C2F34);
  t.gradient[3] = Hex(0x1F2125);
  t.toolbar = Hex(0x2E3136);
  return t;
}

// Overrides what differs from the orange theme. Text, selText, field and fieldLine are not set
// here, so a change to them in Orange() changes both sheets.
Theme Blue() {
  Theme t = Orange();
  t.accent = Hex(0x4C9BFF);
  t.accentDark = Hex(0x2F6FD0);
  t.panel = Hex(0x2C3440);
  t.requester = Hex(0x1F2631);
  t.face = Hex(0x3F4B5C);
  t.faceHover = Hex(0x51607A);
  t.faceLine = Hex(0x141A22);
  t.listHover = Hex(0x51607A);
  t.gradient[0] = Hex(0x3D4A5E);
  t.gradient[1] = Hex(0x2E394A);
  t.gradient[2] = Hex(0x232C3A);
  t.gradient[3] = Hex(0x18202B);
  t.toolbar = Hex(0x26303D);
  return t;
}

// ---- Sheet -------------------------------------------------------------------
struct Sheet {
  int size = SkinSheetSize;
  // Starts as all zeros, so a pixel that no piece covers ends up as transparent black in the file.
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(SkinSheetSize) * SkinSheetSize * 4, 0);
  // Takes the channels in the order blue, green, red, alpha, which is the byte order of the TGA
  // pixels that WriteTga dumps unchanged. Points outside the sheet are dropped. The values are cut
  // to a byte without clamping, so callers must pass 0..255.
  void Put(int x, int y, int b, int g, int r, int a) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    uint8_t* d = &px[(size_t(y) * size + x) * 4];
    d[0] = uint8_t(b); d[1] = uint8_t(g); d[2] = uint8_t(r); d[3] = uint8_t(a);
  }
};

// Copies w x h pixels of a Cairo surface (premultiplied) at (sx, sy) into the
// piece's place, following the piece kind.
void PutSurface(Sheet& sheet, const SkinLayoutPiece& p, cairo_surface_t* s, int sx, int sy) {
  // Cairo may hold back drawing; the pixels may be read directly only after this flush.
  cairo_surface_flush(s);
  // ARGB32 is a 32-bit word in the machine's byte order, so on a little-endian machine q[0] to
  // q[3] below are blue, green, red and alpha. Rows are stride bytes apart, which may be more than
  // width * 4.
  const uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  for (int r = 0; r < p.h; r++)
    for (int c = 0; c < p.w; c++) {
      int x = sx + c, y = sy + r;
      int b = 0, g = 0, rr = 0, a = 0;
      // A piece may reach past the surface. Those pixels keep zeros, which means transparent for
      // the alpha kinds but opaque black for kind 0.
      if (x >= 0 && y >= 0 && x < sw && y < sh) {
        const uint8_t* q = data + size_t(y) * stride + x * 4;
        a = q[3];
        // Undoes Cairo's premultiplication, since the sheet holds straight colours.
        // Half-transparent white is stored as 128 with alpha 128 and becomes 128 * 255 / 128 =
        // 255. The test also avoids a division by zero. A premultiplied channel never exceeds its
        // alpha, so the result fits a byte.
        if (a) { b = q[0] * 255 / a; g = q[1] * 255 / a; rr = q[2] * 255 / a; }
      }
      // Kind 4 is a mask: the drawn coverage goes into all three colour channels and the drawn
      // colour is lost, so painters can use any colour. Kind 0 forces alpha to 255, which gives a
      // half-covered edge pixel the full colour and an uncovered one black; painters of such
      // pieces therefore fill the whole canvas first. Other kinds keep their alpha.
      if (p.kind == 4) sheet.Put(p.x + c, p.y + r, a, a, a, 255);
      else if (p.kind == 0) sheet.Put(p.x + c, p.y + r, b, g, rr, 255);
      else sheet.Put(p.x + c, p.y + r, b, g, rr, a);
    }
}

// Owns a drawing surface and its context for one scope. It must not be copied, because both copies
// would destroy the same two pointers.
struct Canvas {
  cairo_surface_t* s;
  cairo_t* cr;
  Canvas(int w, int h) {
    // A new image surface starts fully transparent, so whatever a painter leaves undrawn has alpha
    // 0.
    s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(s);
  }
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
};

// Replaces the current source, including a gradient set earlier. The alpha is straight; Cairo
// premultiplies it when it draws.
void SetColor(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// Appends a closed rounded rectangle to the current path without drawing it. The arcs run
// clockwise from the top right, and cairo_arc joins each to the one before with a line, which
// makes the straight edges. Callers pass coordinates ending in .5 for outlines, so a line of width
// 1 covers whole pixels instead of blurring over two.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Without a new sub-path the first arc would be joined by a line to any point left over from
  // earlier drawing.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Sets the source for the next fill or paint. Rows above y0 and below y1 take the end colours, as
// Cairo pads gradients by default.
void VerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double a = 1.0) {
  cairo_pattern_t* pat = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(pat, 0, top.r, top.g, top.b, a);
  cairo_pattern_add_color_stop_rgba(pat, 1, bottom.r, bottom.g, bottom.b, a);
  cairo_set_source(cr, pat);
  // The context holds its own reference to the pattern, so this one can go at once.
  cairo_pattern_destroy(pat);
}

// A button face of one look: 0 normal, 1 hover, 2 pressed. The face covers
// rows 0..23; the outside is the panel colour (the pictures are opaque).
void ButtonFace(cairo_t* cr, const Theme& t, double w, int look, bool outside = true) {
  // Painting the panel first makes the smoothed corner pixels blend into the panel colour and
  // leaves no transparent pixel in the picture.
  if (outside) {
    SetColor(cr, t.panel);
    cairo_paint(cr);
  }
  RoundRect(cr, 0.5, 0.5, w - 1, 23, 5);
  // The pressed look runs from accent to accentDark. The other two derive both ends from one face
  // colour: the orange normal face has red 74, which gives about 88 at the top (8 % towards white)
  // and about 62 at the bottom (25 % towards faceLine's 27).
  Rgb top = look == 2 ? t.accent : look == 1 ? t.faceHover : t.face;
  Rgb bottom = look == 2 ? t.accentDark : Mix(top, t.faceLine, 0.25);
  VerticalGradient(cr, 0, 24, Mix(top, Hex(0xFFFFFF), 0.08), bottom);
  // The path is kept so that the stroke below outlines exactly the filled shape.
  cairo_fill_preserve(cr);
  SetColor(cr, look == 1 ? t.accent : t.faceLine, look == 1 ? 0.9 : 1.0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // A faint top highlight.
  cairo_move_to(cr, 5, 1.5);
  // The line stops 5 pixels from each side, the corner radius, so it stays on the straight part of
  // the top edge.
  cairo_line_to(cr, w - 5, 1.5);
  SetColor(cr, Hex(0xFFFFFF), look == 2 ? 0.25 : 0.10);
  cairo_stroke(cr);
}

// ---- Symbols -----------------------------------------------------------------
void Symbol(cairo_t* cr, int shape, double cx, double cy, double s) {
  cairo_set_line_width(cr, 2.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  double h = s / 2;
  // Symbol numbers wrap at 16, so an icon without a picture of its own still shows something: icon
  // 22 draws case 6. The cases are centred on (cx, cy) and reach at most about h = s / 2 from it.
  // They end in a stroke or fill that empties the path, and they take the colour the caller has
  // set.
  switch (shape % 16) {
    case 0: cairo_move_to(cr, cx - h, cy); cairo_line_to(cr, cx + h, cy);
            cairo_move_to(cr, cx, cy - h); cairo_line_to(cr, cx, cy + h); cairo_stroke(cr); break;
    case 1: cairo_move_to(cr, cx - h, cy); cairo_line_to(cr, cx + h, cy); cairo_stroke(cr); break;
    case 2: cairo_move_to(cr, cx - h, cy - h); cairo_line_to(cr, cx + h, cy + h);
            cairo_move_to(cr, cx + h, cy - h); cairo_line_to(cr, cx - h, cy + h); cairo_stroke(cr); break;
    case 3: cairo_move_to(cr, cx - h, cy); cairo_line_to(cr, cx - h / 3, cy + h * 0.7);
            cairo_line_to(cr, cx + h, cy - h * 0.7); cairo_stroke(cr); break;
    case 4: cairo_move_to(cr, cx + h, cy); cairo_line_to(cr, cx - h, cy);
            cairo_move_to(cr, cx - h / 3, cy - h * 0.6); cairo_line_to(cr, cx - h, cy);
            cairo_line_to(cr, cx - h / 3, cy + h * 0.6); cairo_stroke(cr); break;
    case 5: cairo_move_to(cr, cx - h, cy); cairo_line_to(cr, cx + h, cy);
            cairo_move_to(cr, cx + h / 3, cy - h * 0.6); cairo_line_to(cr, cx + h, cy);
            cairo_line_to(cr, cx + h / 3, cy + h * 0.6); cairo_stroke(cr); break;
    case 6: cairo_arc(cr, cx, cy, h * 0.8, 0, 2 * M_PI); cairo_stroke(cr); break;
    case 7: cairo_rectangle(cr, cx - h * 0.8, cy - h * 0.8, s * 0.8, s * 0.8); cairo_stroke(cr); break;
    case 8: cairo_arc(cr, cx - h * 0.2, cy - h * 0.2, h * 0.55, 0, 2 * M_PI);
            cairo_move_to(cr, cx + h * 0.2, cy + h * 0.2); cairo_line_to(cr, cx + h, cy + h);
            cairo_stroke(cr); break;
    case 9: cairo_move_to(cr, cx - h, cy - h * 0.5); cairo_line_to(cr, cx - h * 0.2, cy - h * 0.5);
            cairo_line_to(cr, cx, cy - h * 0.2); cairo_line_to(cr, cx + h, cy - h * 0.2);
            cairo_line_to(cr, cx + h, cy + h * 0.7); cairo_line_to(cr, cx - h, cy + h * 0.7);
            cairo_close_path(cr); cairo_stroke(cr); break;
    case 10: cairo_rectangle(cr, cx - h, cy - h, s, s); cairo_stroke(cr);
             cairo_rectangle(cr, cx - h * 0.5, cy - h, h, h * 0.7); cairo_fill(cr); break;
    case 11: for (int k = 0; k < 8; k++) {
               double a = k * M_PI / 4;
               cairo_move_to(cr, cx + std::cos(a) * h * 0.5, cy + std::sin(a) * h * 0.5);
               cairo_line_to(cr, cx + std::cos(a) * h, cy + std::sin(a) * h);
             }
             cairo_stroke(cr);
             cairo_arc(cr, cx, cy, h * 0.35, 0, 2 * M_PI); cairo_stroke(cr); break;
    // A five-pointed star in one line: each step turns by 4/5 of pi, or 144 degrees, so it skips a
    // point each time and returns to the top after five.
    case 12: for (int k = 0; k < 5; k++) {
               double a = -M_PI / 2 + k * 4 * M_PI / 5;
               if (k == 0) cairo_move_to(cr, cx + std::cos(a) * h, cy + std::sin(a) * h);
               else cairo_line_to(cr, cx + std::cos(a) * h, cy + std::sin(a) * h);
             }
             cairo_close_path(cr); cairo_stroke(cr); break;
    case 13: cairo_move_to(cr, cx, cy - h); cairo_line_to(cr, cx + h, cy + h * 0.8);
             cairo_line_to(cr, cx - h, cy + h * 0.8); cairo_close_path(cr); cairo_stroke(cr); break;
    case 14: cairo_move_to(cr, cx, cy + h); cairo_line_to(cr, cx, cy - h);
             cairo_move_to(cr, cx - h * 0.6, cy - h / 3); cairo_line_to(cr, cx, cy - h);
             cairo_line_to(cr, cx + h * 0.6, cy - h / 3); cairo_stroke(cr); break;
    default: cairo_move_to(cr, cx, cy - h); cairo_line_to(cr, cx, cy + h);
             cairo_move_to(cr, cx - h * 0.6, cy + h / 3); cairo_line_to(cr, cx, cy + h);
             cairo_line_to(cr, cx + h * 0.6, cy + h / 3); cairo_stroke(cr); break;
  }
}

// ---- Command pictograms ----------------------------------------------------------
// Large icons from kCommandPictogramFirst on: one picture per command button
// of the main window's tool bar (the order of toolkit.h's LargeCommandIcon),
// drawn in a unit square of -1..1 around the button's centre. Small icons
// from kSmallPictogramFirst on: the settings gear and the effects sparkle of
// the requesters' and the style editor's small buttons.
constexpr int kCommandPictogramFirst = 40, kCommandPictogramCount = 27;
// Both ranges count icon numbers, that is piece index / 3: large icons 40 to 66 and small icons 20
// and 21. Numbers outside them fall back to Symbol. A larger count also needs new cases in the
// painter, whose last branch takes all remaining numbers.
constexpr int kSmallPictogramFirst = 20, kSmallPictogramCount = 2;

// Fills the whole current path, not just the dot, so a caller must stroke its pending lines before
// calling this.
void Dot(cairo_t* cr, double x, double y, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, r, 0, 2 * M_PI);
  cairo_fill(cr);
}

// The handle starts at 0.22, where the rim of the lens lies on the diagonal: -0.2 + 0.6 * cos 45
// degrees = 0.224. The path is already stroked on return, so the caller adds its plus or minus as
// a new one.
void Magnifier(cairo_t* cr) {
  cairo_arc(cr, -0.2, -0.2, 0.6, 0, 2 * M_PI);
  cairo_move_to(cr, 0.22, 0.22);
  cairo_line_to(cr, 0.9, 0.9);
  cairo_stroke(cr);
}

void Floppy(cairo_t* cr) {
  cairo_move_to(cr, -0.8, -0.8);
  cairo_line_to(cr, 0.55, -0.8);
  cairo_line_to(cr, 0.8, -0.55);
  cairo_line_to(cr, 0.8, 0.8);
  cairo_line_to(cr, -0.8, 0.8);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_rectangle(cr, -0.45, -0.8, 0.8, 0.5);
  cairo_stroke(cr);
  cairo_rectangle(cr, -0.5, 0.15, 1.0, 0.65);
  cairo_fill(cr);
}

// The arc covers 324 degrees, from 63 to 387. The curve then leads from its end, near (0.76,
// 0.39), inwards to (0.25, 0.75) and forms the notch at the lower right. The outline is stroked
// before the dots because Dot would otherwise fill it.
void Palette(cairo_t* cr) {
  cairo_arc(cr, 0, 0, 0.85, 0.35 * M_PI, 2.15 * M_PI);
  cairo_curve_to(cr, 0.5, 0.2, 0.15, 0.35, 0.25, 0.75);
  cairo_stroke(cr);
  Dot(cr, -0.4, -0.3, 0.14);
  Dot(cr, 0.05, -0.5, 0.14);
  Dot(cr, 0.45, -0.25, 0.14);
  Dot(cr, -0.45, 0.25, 0.14);
}

// (x, y) is the tip; the shaft rises len above it and the head is 0.45 * len wide to each side.
// With y = -0.05 and len = 0.9 the arrow runs from -0.95 down to -0.05.
void DownArrow(cairo_t* cr, double x, double y, double len) {
  cairo_move_to(cr, x, y - len);
  cairo_line_to(cr, x, y);
  cairo_move_to(cr, x - len * 0.45, y - len * 0.45);
  cairo_line_to(cr, x, y);
  cairo_line_to(cr, x + len * 0.45, y - len * 0.45);
  cairo_stroke(cr);
}

// Draws picture k around (cx, cy), size pixels across, in the colour the caller has set. Cairo's
// save and restore cover the transform, pen and dash but not the path, so each case must stroke or
// fill what it built.
void CommandPictogram(cairo_t* cr, int k, double cx, double cy, double size) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  const double u = size / 2;
  // From here one unit is half the icon. At size 20, u is 10 and the square -1..1 spans 20 pixels.
  // The pen is scaled along with it, so its width is divided by u to stay at 1.8 pixels.
  cairo_scale(cr, u, u);
  cairo_set_line_width(cr, 1.8 / u);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  switch (k) {
    case 0:  // whole world: a globe
      cairo_arc(cr, 0, 0, 0.85, 0, 2 * M_PI);
      cairo_move_to(cr, -0.85, 0);
      cairo_line_to(cr, 0.85, 0);
      cairo_stroke(cr);
      // The meridian is a circle squeezed to 40 % of its width. Path points are fixed when added,
      // so the ellipse survives the restore, while stroking after the restore keeps the pen round
      // instead of squeezing it too.
      cairo_save(cr);
      cairo_scale(cr, 0.4, 1);
      cairo_arc(cr, 0, 0, 0.85, 0, 2 * M_PI);
      cairo_restore(cr);
      cairo_stroke(cr);
      break;
    case 1:  // a place from the database: a map pin
      cairo_move_to(cr, 0, 0.95);
      cairo_curve_to(cr, -0.3, 0.4, -0.65, 0.1, -0.65, -0.3);
      // Starts where the curve before it ended, at (-0.65, -0.3), and passes over the top, because
      // angles grow clockwise with y pointing down.
      cairo_arc(cr, 0, -0.3, 0.65, M_PI, 2 * M_PI);
      cairo_curve_to(cr, 0.65, 0.1, 0.3, 0.4, 0, 0.95);
      cairo_stroke(cr);
      Dot(cr, 0, -0.3, 0.22);
      break;
    case 2: {  // an area from several GPS points: points in a dashed frame
      const double dash[] = {0.25, 0.2};
      // Dash lengths are in scaled units too: at size 20 they are 2.5 pixels drawn and 2 pixels
      // left out.
      cairo_set_dash(cr, dash, 2, 0);
      cairo_rectangle(cr, -0.9, -0.8, 1.8, 1.6);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
      Dot(cr, -0.5, -0.35, 0.17);
      Dot(cr, 0.45, -0.45, 0.17);
      Dot(cr, 0.1, 0.4, 0.17);
      break;
    }
    case 3:  // an area from a GPS track: a track with its ends
      cairo_move_to(cr, -0.8, 0.7);
      cairo_curve_to(cr, -0.5, -0.3, 0.0, 0.6, 0.2, -0.1);
      cairo_curve_to(cr, 0.35, -0.6, 0.6, -0.4, 0.8, -0.75);
      cairo_stroke(cr);
      Dot(cr, -0.8, 0.7, 0.18);
      Dot(cr, 0.8, -0.75, 0.18);
      break;
    case 4: {  // select an area: a dashed frame and the pointer's corner
      const double dash[] = {0.25, 0.18};
      cairo_set_dash(cr, dash, 2, 0);
      cairo_rectangle(cr, -0.85, -0.75, 1.3, 1.1);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_move_to(cr, 0.2, 0.1);
      cairo_line_to(cr, 0.95, 0.45);
      cairo_line_to(cr, 0.55, 0.55);
      cairo_line_to(cr, 0.45, 0.95);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case 5:  // shift: arrows to four sides
      cairo_move_to(cr, -0.9, 0);
      cairo_line_to(cr, 0.9, 0);
      cairo_move_to(cr, 0, -0.9);
      cairo_line_to(cr, 0, 0.9);
      // One arrowhead turned to the four sides. The points are stored already rotated, so the
      // single stroke after the loop draws the shafts and all heads with the same pen.
      for (int a = 0; a < 4; ++a) {
        cairo_save(cr);
        cairo_rotate(cr, a * M_PI / 2);
        cairo_move_to(cr, 0.6, -0.28);
        cairo_line_to(cr, 0.9, 0);
        cairo_line_to(cr, 0.6, 0.28);
        cairo_restore(cr);
      }
      cairo_stroke(cr);
      break;
    case 6:  // centre: cross hairs
      cairo_arc(cr, 0, 0, 0.55, 0, 2 * M_PI);
      cairo_move_to(cr, -0.95, 0);
      cairo_line_to(cr, -0.3, 0);
      cairo_move_to(cr, 0.3, 0);
      cairo_line_to(cr, 0.95, 0);
      cairo_move_to(cr, 0, -0.95);
      cairo_line_to(cr, 0, -0.3);
      cairo_move_to(cr, 0, 0.3);
      cairo_line_to(cr, 0, 0.95);
      cairo_stroke(cr);
      Dot(cr, 0, 0, 0.1);
      break;
    case 7:  // zoom in
    case 8:  // zoom out
      Magnifier(cr);
      cairo_move_to(cr, -0.5, -0.2);
      cairo_line_to(cr, 0.1, -0.2);
      // The bars cross at (-0.2, -0.2), the centre of the lens. Zoom out keeps the horizontal one;
      // zoom in adds this second one.
      if (k == 7) {
        cairo_move_to(cr, -0.2, -0.5);
        cairo_line_to(cr, -0.2, 0.1);
      }
      cairo_stroke(cr);
      break;
    case 9:  // pick a piece: a grid with one piece taken
      // The lines lie at -0.9, -0.3, 0.3 and 0.9 and give three by three cells. The square filled
      // afterwards is the middle cell.
      for (int i = 0; i < 4; ++i) {
        const double v = -0.9 + i * 0.6;
        cairo_move_to(cr, v, -0.9);
        cairo_line_to(cr, v, 0.9);
        cairo_move_to(cr, -0.9, v);
        cairo_line_to(cr, 0.9, v);
      }
      cairo_stroke(cr);
      cairo_rectangle(cr, -0.3, -0.3, 0.6, 0.6);
      cairo_fill(cr);
      break;
    case 10:  // new project: a sheet with a folded corner and a plus
      cairo_move_to(cr, -0.65, -0.9);
      cairo_line_to(cr, 0.25, -0.9);
      cairo_line_to(cr, 0.65, -0.5);
      cairo_line_to(cr, 0.65, 0.9);
      cairo_line_to(cr, -0.65, 0.9);
      cairo_close_path(cr);
      cairo_move_to(cr, 0.25, -0.9);
      cairo_line_to(cr, 0.25, -0.5);
      cairo_line_to(cr, 0.65, -0.5);
      cairo_move_to(cr, -0.3, 0.25);
      cairo_line_to(cr, 0.3, 0.25);
      cairo_move_to(cr, 0, -0.05);
      cairo_line_to(cr, 0, 0.55);
      cairo_stroke(cr);
      break;
    case 11:  // load a project: an open folder
      cairo_move_to(cr, -0.9, 0.75);
      cairo_line_to(cr, -0.9, -0.7);
      cairo_line_to(cr, -0.4, -0.7);
      cairo_line_to(cr, -0.25, -0.5);
      cairo_line_to(cr, 0.65, -0.5);
      cairo_line_to(cr, 0.65, -0.15);
      cairo_move_to(cr, -0.9, 0.75);
      cairo_line_to(cr, -0.55, -0.15);
      cairo_line_to(cr, 0.95, -0.15);
      cairo_line_to(cr, 0.6, 0.75);
      cairo_close_path(cr);
      cairo_stroke(cr);
      break;
    case 12:  // save the project
      Floppy(cr);
      break;
    case 13:  // save the project under a new name: disk and pencil
      // Floppy strokes inside the smaller scale, so its lines get thinner with it: 1.8 * 0.75 =
      // 1.35 pixels. The restore brings back full size for the pencil at the upper right.
      cairo_save(cr);
      cairo_translate(cr, -0.2, 0.15);
      cairo_scale(cr, 0.75, 0.75);
      Floppy(cr);
      cairo_restore(cr);
      cairo_move_to(cr, 0.3, -0.3);
      cairo_line_to(cr, 0.85, -0.85);
      cairo_stroke(cr);
      cairo_move_to(cr, 0.15, -0.15);
      cairo_line_to(cr, 0.3, -0.45);
      cairo_line_to(cr, 0.45, -0.3);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 14:  // save the map: a picture with mountains, an arrow into it
      cairo_rectangle(cr, -0.9, -0.35, 1.8, 1.25);
      cairo_stroke(cr);
      cairo_move_to(cr, -0.75, 0.75);
      cairo_line_to(cr, -0.3, 0.15);
      cairo_line_to(cr, 0.05, 0.5);
      cairo_line_to(cr, 0.35, 0.25);
      cairo_line_to(cr, 0.75, 0.75);
      cairo_close_path(cr);
      cairo_fill(cr);
      DownArrow(cr, 0, -0.05, 0.9);
      break;
    case 15:  // save the land mask: land black, water white, an arrow
      cairo_rectangle(cr, -0.9, -0.35, 1.8, 1.25);
      cairo_stroke(cr);
      cairo_move_to(cr, -0.9, 0.9);
      cairo_line_to(cr, -0.9, 0.1);
      cairo_curve_to(cr, -0.3, -0.1, -0.2, 0.6, 0.3, 0.45);
      cairo_curve_to(cr, 0.6, 0.35, 0.7, 0.8, 0.9, 0.9);
      cairo_close_path(cr);
      cairo_fill(cr);
      DownArrow(cr, 0.3, -0.05, 0.9);
      break;
    case 16:  // map display settings: stacked layers
      // Three flat diamonds, centred at -0.45, 0 and 0.45. The top one is also filled, and its
      // path is kept for the outline that all three get.
      for (int i = 0; i < 3; ++i) {
        const double y = -0.45 + i * 0.45;
        cairo_move_to(cr, -0.9, y);
        cairo_line_to(cr, 0, y - 0.4);
        cairo_line_to(cr, 0.9, y);
        cairo_line_to(cr, 0, y + 0.4);
        cairo_close_path(cr);
        if (i == 0) cairo_fill_preserve(cr);
        cairo_stroke(cr);
      }
      break;
    case 17:  // fast map editing: a brush over a stroke
      cairo_move_to(cr, -0.9, 0.85);
      cairo_curve_to(cr, -0.5, 0.45, -0.2, 0.95, 0.1, 0.55);
      cairo_stroke(cr);
      cairo_move_to(cr, -0.35, 0.35);
      cairo_line_to(cr, 0.55, -0.75);
      cairo_line_to(cr, 0.85, -0.45);
      cairo_line_to(cr, -0.05, 0.6);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 18:  // load a colour scheme: a palette
      Palette(cr);
      break;
    case 19:  // save a colour scheme: a smaller palette and an arrow
      cairo_save(cr);
      cairo_translate(cr, -0.25, 0.2);
      cairo_scale(cr, 0.72, 0.72);
      Palette(cr);
      cairo_restore(cr);
      DownArrow(cr, 0.7, 0.1, 0.9);
      break;
    case 20:  // change the map mode: one picture or four pieces
      cairo_rectangle(cr, -0.9, -0.9, 0.8, 0.8);
      cairo_stroke(cr);
      // Four squares of 0.36 starting at 0.1 and 0.52, gathered in one path and filled together.
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) cairo_rectangle(cr, 0.1 + i * 0.42, 0.1 + j * 0.42, 0.36, 0.36);
      cairo_fill(cr);
      cairo_move_to(cr, -0.5, 0.15);
      cairo_curve_to(cr, -0.5, 0.6, -0.3, 0.7, -0.05, 0.7);
      cairo_move_to(cr, 0.15, -0.5);
      cairo_curve_to(cr, 0.6, -0.5, 0.7, -0.3, 0.7, -0.05);
      cairo_stroke(cr);
      break;
    case 21:  // reset all settings: a circular arrow around a dot
      // The arc leaves a gap of 45 degrees near the top. The filled triangle sits over its start,
      // at about (0.23, -0.71), and serves as the arrowhead.
      cairo_arc(cr, 0, 0, 0.75, -0.4 * M_PI, 1.35 * M_PI);
      cairo_stroke(cr);
      cairo_move_to(cr, 0.05, -0.95);
      cairo_line_to(cr, 0.45, -0.7);
      cairo_line_to(cr, 0.1, -0.4);
      cairo_close_path(cr);
      cairo_fill(cr);
      Dot(cr, 0, 0, 0.18);
      break;
    case 22:  // undo: an arrow that turns back
      cairo_move_to(cr, -0.6, -0.3);
      cairo_line_to(cr, 0.3, -0.3);
      cairo_curve_to(cr, 1.05, -0.3, 1.05, 0.75, 0.3, 0.75);
      cairo_line_to(cr, -0.3, 0.75);
      cairo_stroke(cr);
      cairo_move_to(cr, -0.95, -0.3);
      cairo_line_to(cr, -0.45, -0.7);
      cairo_line_to(cr, -0.45, 0.1);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 23: {  // program settings: a gear
      const int teeth = 8;
      // Sixteen steps of 22.5 degrees alternate between radius 0.92 (tooth) and 0.62 (gap). Each
      // step adds a flat from 11.25 degrees before its angle to 11.25 after it, and the line to
      // the next step forms the flank of the tooth.
      for (int i = 0; i < teeth * 2; ++i) {
        const double a = i * M_PI / teeth, r = (i % 2) ? 0.62 : 0.92;
        const double a0 = a - M_PI / teeth / 2, a1 = a + M_PI / teeth / 2;
        if (i == 0) cairo_move_to(cr, std::cos(a0) * r, std::sin(a0) * r);
        else cairo_line_to(cr, std::cos(a0) * r, std::sin(a0) * r);
        cairo_line_to(cr, std::cos(a1) * r, std::sin(a1) * r);
      }
      cairo_close_path(cr);
      cairo_stroke(cr);
      cairo_arc(cr, 0, 0, 0.28, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    }
    case 24:  // help: a question mark in a ring
    case 25:  // about: an "i" in a ring
      cairo_arc(cr, 0, 0, 0.9, 0, 2 * M_PI);
      cairo_stroke(cr);
      if (k == 24) {
        // The hook runs from the left over the top to the lower right, 234 degrees, and the line
        // brings it back to the middle. It is stroked before the dot, since Dot fills the pending
        // path.
        cairo_arc(cr, 0, -0.28, 0.3, M_PI, 2.3 * M_PI);
        cairo_line_to(cr, 0, 0.25);
        cairo_stroke(cr);
        Dot(cr, 0, 0.55, 0.11);
      } else {
        Dot(cr, 0, -0.5, 0.12);
        cairo_move_to(cr, 0, -0.15);
        cairo_line_to(cr, 0, 0.6);
        cairo_stroke(cr);
      }
      break;
    // Takes k = 26, the last number DrawPiece passes in, and would also take any higher one.
    default:  // exit: a door with an arrow leaving it
      cairo_move_to(cr, 0.1, -0.55);
      cairo_line_to(cr, 0.1, -0.9);
      cairo_line_to(cr, -0.8, -0.9);
      cairo_line_to(cr, -0.8, 0.9);
      cairo_line_to(cr, 0.1, 0.9);
      cairo_line_to(cr, 0.1, 0.55);
      cairo_move_to(cr, -0.35, 0);
      cairo_line_to(cr, 0.9, 0);
      cairo_move_to(cr, 0.55, -0.35);
      cairo_line_to(cr, 0.9, 0);
      cairo_line_to(cr, 0.55, 0.35);
      cairo_stroke(cr);
      break;
  }
  cairo_restore(cr);
}

// The small buttons' pictograms: 0 settings (a gear), 1 effects (a sparkle
// with its glow).
void SmallPictogram(cairo_t* cr, int k, double cx, double cy, double size) {
  // Shares the gear with the tool bar, so a change to case 23 changes the small settings icon as
  // well.
  if (k == 0) {
    CommandPictogram(cr, 23, cx, cy, size);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  const double u = size / 2;
  cairo_scale(cr, u, u);
  // Four curves join the tips at 0.95. Their control points lie close to the centre, which pulls
  // the sides inwards into a sparkle. The ring of radius 0.55 is then stroked over it, 1.2 pixels
  // wide whatever the size.
  cairo_move_to(cr, 0, -0.95);
  cairo_curve_to(cr, 0.1, -0.2, 0.2, -0.1, 0.95, 0);
  cairo_curve_to(cr, 0.2, 0.1, 0.1, 0.2, 0, 0.95);
  cairo_curve_to(cr, -0.1, 0.2, -0.2, 0.1, -0.95, 0);
  cairo_curve_to(cr, -0.2, -0.1, -0.1, -0.2, 0, -0.95);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.2 / u);
  cairo_arc(cr, 0, 0, 0.55, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// ---- Piece painters ------------------------------------------------------------
void DrawThreeSlice(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t, int dest) {
  // The index counts the three parts within each look: 7 is look 2 (pressed or selected), part 1
  // (the middle).
  int look = p.index / 3, part = p.index % 3;
  // The whole element is drawn 33 wide and one slice of it copied: 16 columns for the left end, 1
  // for the middle and 16 for the right end.
  Canvas c(33, 32);
  if (dest == DestTextButton || dest == DestTab || dest == DestExtraSlice) {
    ButtonFace(c.cr, t, 33, look);
  } else if (dest == DestTextButtonMask) {
    // This must trace the same outline as ButtonFace at width 33, stroke included, or the mask
    // would not fit the face. The mask has no looks, so the index itself is the part.
    RoundRect(c.cr, 0.5, 0.5, 32, 23, 5);
    SetColor(c.cr, Hex(0xFFFFFF));
    cairo_fill_preserve(c.cr);
    cairo_set_line_width(c.cr, 1);
    cairo_stroke(c.cr);
    part = p.index;
  } else if (dest == DestListRow) {
    Rgb bg = look == 0 ? t.field : look == 1 ? t.listHover : t.accentDark;
    SetColor(c.cr, bg);
    cairo_paint(c.cr);
    if (look == 2) {
      RoundRect(c.cr, 1.5, 1.5, 30, 20, 4);
      SetColor(c.cr, t.accent);
      cairo_set_line_width(c.cr, 1);
      cairo_stroke(c.cr);
    }
    cairo_move_to(c.cr, 0, 23.5);
    cairo_line_to(c.cr, 33, 23.5);
    SetColor(c.cr, Mix(bg, Hex(0x000000), 0.12));
    cairo_stroke(c.cr);
  } else if (dest == DestSwatchFrame) {
    // Here too the index is the part. The canvas is not painted first, so the inside of the frame
    // keeps alpha 0 and just the dark outer line and the faint white inner one are drawn.
    part = p.index;
    RoundRect(c.cr, 0.5, 0.5, 32, 23, 4);
    SetColor(c.cr, t.faceLine);
    cairo_set_line_width(c.cr, 1);
    cairo_stroke(c.cr);
    RoundRect(c.cr, 1.5, 1.5, 30, 21, 3);
    SetColor(c.cr, Hex(0xFFFFFF), 0.35);
    cairo_stroke(c.cr);
  }
  // Start columns of the slices in the 33-wide canvas: left at 0, middle at 16, right at 17.
  int sx = part == 0 ? 0 : part == 1 ? 16 : 17;
  PutSurface(sheet, p, c.s, sx, 0);
}

// Draws a frame at the smallest size that has both corners and a middle of one pixel, then copies
// one of its eight border pieces. The requester frame with corners of 36 is drawn 73 x 73.
void DrawFramePiece(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t, int dest) {
  int corner = dest == DestFrameRequester ? 36 : (dest == DestFrameGroup || dest == DestFramePanel) ? 24
               : (dest == DestFrameHTrack || dest == DestFrameVTrack) ? 12 : dest == DestFrameCycle ? 9 : 8;
  // The cycle frame has 8 more middle rows than the others: with corners of 9 it is 19 wide and 27
  // high.
  int extra = dest == DestFrameCycle ? 8 : 0;
  int W = 2 * corner + 1, H = 2 * corner + 1 + extra;
  Canvas c(W, H);
  cairo_t* cr = c.cr;
  switch (dest) {
    case DestFrameRequester:
      // Soft shadow, then the panel in the requester colour.
      for (int k = 6; k >= 1; k--) {
        // Six rectangles, each one pixel larger on all sides than the next, add up to a soft
        // shadow. The outermost pixel ring gets one layer of 6 % black, and next to the panel all
        // six give 1 - 0.94^6, about 31 %.
        RoundRect(cr, 8 - k, 8 - k, W - 16 + 2 * k, H - 16 + 2 * k, 16 + k);
        SetColor(cr, Hex(0x000000), 0.06);
        cairo_fill(cr);
      }
      RoundRect(cr, 8.5, 8.5, W - 17, H - 17, 14);
      SetColor(cr, t.requester);
      cairo_fill_preserve(cr);
      SetColor(cr, Mix(t.requester, Hex(0xFFFFFF), 0.18));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    case DestFrameGroup:
    case DestFramePanel:
      // The corners outside the rounding get the requester colour, so these frames blend in when
      // they lie on a requester.
      SetColor(cr, t.requester);
      cairo_paint(cr);
      RoundRect(cr, 0.5, 0.5, W - 1, H - 1, 10);
      SetColor(cr, t.panel);
      cairo_fill_preserve(cr);
      SetColor(cr, Mix(t.panel, Hex(0xFFFFFF), dest == DestFrameGroup ? 0.12 : 0.06));
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    case DestFrameHTrack:
    case DestFrameVTrack:
      SetColor(cr, t.panel);
      cairo_paint(cr);
      RoundRect(cr, 3.5, 3.5, W - 7, H - 7, 7);
      SetColor(cr, t.field);
      cairo_fill_preserve(cr);
      SetColor(cr, t.fieldLine);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    case DestFrameCycle:
      // Four layers of 10 % black build up to about 34 % towards the inside. The accent rectangle
      // is stroked and not filled, so the inside keeps this darkening.
      for (int k = 4; k >= 1; k--) {
        RoundRect(cr, 4 - k, 4 - k, W - 8 + 2 * k, H - 8 + 2 * k, 4 + k);
        SetColor(cr, Hex(0x000000), 0.10);
        cairo_fill(cr);
      }
      RoundRect(cr, 4.5, 4.5, W - 9, H - 9, 3);
      SetColor(cr, t.accent);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    default:  // text field and list frames: light inside, panel outside
      SetColor(cr, t.panel);
      cairo_paint(cr);
      RoundRect(cr, 0.5, 0.5, W - 1, H - 1, 4);
      SetColor(cr, t.field);
      cairo_fill_preserve(cr);
      SetColor(cr, t.fieldLine);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
  }
  int c0 = corner;
  int sx = 0, sy = 0;
  // The pieces run clockwise from the top left corner: even numbers are corners, odd ones edges,
  // and 7 is the left edge. The lower pieces start at H - c0 and not at c0 + 1, because the cycle
  // frame has more than one middle row: there 27 - 9 = 18.
  switch (p.index) {
    case 0: sx = 0; sy = 0; break;
    case 1: sx = c0; sy = 0; break;
    case 2: sx = c0 + 1; sy = 0; break;
    case 3: sx = c0 + 1; sy = c0; break;
    case 4: sx = c0 + 1; sy = H - c0; break;
    case 5: sx = c0; sy = H - c0; break;
    case 6: sx = 0; sy = H - c0; break;
    default: sx = 0; sy = c0; break;
  }
  PutSurface(sheet, p, c.s, sx, sy);
}

// Writes straight to the sheet, so the piece kind has no effect and each pixel is opaque. The
// loops run over a fixed 141 x 141 and do not look at p.w and p.h; a smaller piece in the layout
// would have its neighbours overwritten.
void DrawHueRing(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t) {
  for (int y = 0; y < 141; y++)
    for (int x = 0; x < 141; x++) {
      // Measured from the middle of the pixel, so pixel 70 lies exactly on the centre.
      double fx = x + 0.5 - 70.5, fy = y + 0.5 - 70.5;
      double r = std::sqrt(fx * fx + fy * fy);
      Rgb c = t.panel;
      // Anti-aliased band 48..64 around the requester's centre.
      double cover = std::min(std::max(r - 47.5, 0.0), 1.0) * std::min(std::max(64.5 - r, 0.0), 1.0);
      // Coverage rises from 0 to 1 between 47.5 and 48.5 and falls again between 63.5 and 64.5,
      // which puts one half right on the edges 48 and 64. Pixels without coverage keep the panel
      // colour.
      if (cover > 0) {
        double hue = std::atan2(fx, -fy) * 180 / M_PI;  // 0 at the top, clockwise
        // atan2 gives negative angles for the left half; this moves them to 180..360.
        if (hue < 0) hue += 360;
        double h6 = hue / 60, f = h6 - std::floor(h6);
        // The remainder matters when a tiny negative angle plus 360 rounds to 360 exactly: h6 is
        // then 6 and belongs to sector 0. Example: a point straight to the right has hue 90, so h6
        // = 1.5, sector 1 and f = 0.5, which gives (0.5, 1, 0).
        int sector = int(h6) % 6;
        Rgb col;
        switch (sector) {
          case 0: col = {1, f, 0}; break;
          case 1: col = {1 - f, 1, 0}; break;
          case 2: col = {0, 1, f}; break;
          case 3: col = {0, 1 - f, 1}; break;
          case 4: col = {f, 0, 1}; break;
          default: col = {1, 0, 1 - f}; break;
        }
        c = Mix(t.panel, col, cover);
      }
      sheet.Put(p.x + x, p.y + y, int(c.b * 255 + 0.5), int(c.g * 255 + 0.5), int(c.r * 255 + 0.5), 255);
    }
}

void DrawWheel(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t, int dest) {
  // Eight frames of 80 x 24 stand below each other in one piece.
  Canvas c(80, 192);
  for (int f = 0; f < 8; f++) {
    cairo_save(c.cr);
    cairo_translate(c.cr, 0, f * 24);
    RoundRect(c.cr, 0.5, 0.5, 79, 23, 6);
    // The mask needs just the shape, the same in all frames. The restore must come before
    // continue, or the shift of this frame would be added to that of the next.
    if (dest == DestWheelMask) {
      SetColor(c.cr, Hex(0xFFFFFF));
      cairo_fill(c.cr);
      cairo_restore(c.cr);
      continue;
    }
    // A cylinder: dark at the ends, light in the middle.
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, 0, 80, 0);
    Rgb mid = dest == DestWheelPressed ? t.accent : t.faceHover;
    Rgb end = t.faceLine;
    cairo_pattern_add_color_stop_rgb(pat, 0, end.r, end.g, end.b);
    cairo_pattern_add_color_stop_rgb(pat, 0.5, mid.r, mid.g, mid.b);
    cairo_pattern_add_color_stop_rgb(pat, 1, end.r, end.g, end.b);
    cairo_set_source(c.cr, pat);
    cairo_fill(c.cr);
    cairo_pattern_destroy(pat);
    // Ridges every 8 pixels, moved one pixel a frame: the wheel turns.
    for (int k = -1; k < 11; k++) {
      // The frame number shifts the ridges to the right. They stand 8 apart, so a ninth frame
      // would equal the first and the animation loops without a jump.
      double x = k * 8 + f + 0.5;
      if (x < 3 || x > 77) continue;
      // Ridges are faint at the dark ends and strong in the light middle: the black has an alpha
      // of about 0.2 at x = 4.5 and 0.5 near x = 40.
      double shade = std::sin((x / 80.0) * M_PI);
      cairo_move_to(c.cr, x, 3);
      cairo_line_to(c.cr, x, 21);
      SetColor(c.cr, Hex(0x000000), 0.15 + 0.35 * shade);
      cairo_set_line_width(c.cr, 1);
      cairo_stroke(c.cr);
    }
    cairo_restore(c.cr);
  }
  PutSurface(sheet, p, c.s, 0, 0);
}

void DrawKnobPiece(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t, bool vertical) {
  // The whole knob 10 thick and 25 long; caps of 12 and a middle of 1.
  int part = p.index % 3;
  // Pieces 0 to 2 hold the colour of cap, middle and cap; 3 to 5 hold the matching alpha.
  bool alpha = p.index >= 3;
  // The long knob is not sliced: it is one picture 34 long, with colour at index 0 and alpha at
  // index 1. Part -1 leads to offset 0 below.
  if (p.dest == DestHKnobLong) { part = -1; alpha = p.index == 1; }
  int L = part == -1 ? 34 : 25;
  Canvas c(vertical ? 10 : L, vertical ? L : 10);
  RoundRect(c.cr, 0.5, 0.5, (vertical ? 10 : L) - 1, (vertical ? L : 10) - 1, 4.5);
  if (alpha) SetColor(c.cr, Hex(0xFFFFFF));
  else VerticalGradient(c.cr, 0, vertical ? L : 10, Mix(t.accent, Hex(0xFFFFFF), 0.15), t.accentDark);
  cairo_fill(c.cr);
  int off = part <= 0 ? 0 : part == 1 ? 12 : 13;
  // Works on a copy because the index and not the layout's kind decides here: PutSurface must
  // write alpha pieces as a mask and colour pieces opaque.
  SkinLayoutPiece q = p;
  q.kind = alpha ? 4 : 0;
  // Colour pieces keep their colour under the rounded corners too: the alpha
  // pieces cut the shape.
  if (!alpha) {
    // The same gradient over the full rectangle. Taken from the rounded shape, the uncovered
    // corners would be written as opaque black and could show as dark edges once the alpha is
    // applied.
    Canvas solid(vertical ? 10 : L, vertical ? L : 10);
    VerticalGradient(solid.cr, 0, vertical ? L : 10, Mix(t.accent, Hex(0xFFFFFF), 0.15), t.accentDark);
    cairo_paint(solid.cr);
    PutSurface(sheet, q, solid.s, vertical ? 0 : off, vertical ? off : 0);
    return;
  }
  PutSurface(sheet, q, c.s, vertical ? 0 : off, vertical ? off : 0);
}

void DrawArrowButton(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t, bool step) {
  // Three looks for each of the two directions: index 4 is the second direction in the hover look.
  int look = p.index % 3;
  bool second = p.index >= 3;  // scroll: down; step: up
  Canvas c(p.w, p.h);
  SetColor(c.cr, t.panel);
  cairo_paint(c.cr);
  // A step button is 24 high whatever the height of its piece; rows below that keep the panel
  // colour. A scroll button fills its piece.
  double bh = step ? 24 : p.h;
  RoundRect(c.cr, 0.5, 0.5, p.w - 1, bh - 1, 4);
  Rgb top = look == 2 ? t.accent : look == 1 ? t.faceHover : t.face;
  VerticalGradient(c.cr, 0, bh, top, look == 2 ? t.accentDark : Mix(top, t.faceLine, 0.25));
  cairo_fill_preserve(c.cr);
  SetColor(c.cr, t.faceLine);
  cairo_set_line_width(c.cr, 1);
  cairo_stroke(c.cr);
  SetColor(c.cr, look == 2 ? t.selText : t.text);
  double cx = p.w / 2.0, cy = bh / 2.0;
  if (step) {
    // For step buttons the second direction points right and the first points left; for scroll
    // buttons they point down and up.
    if (second) { cairo_move_to(c.cr, cx - 3, cy - 5); cairo_line_to(c.cr, cx + 3, cy); cairo_line_to(c.cr, cx - 3, cy + 5); }
    else { cairo_move_to(c.cr, cx + 3, cy - 5); cairo_line_to(c.cr, cx - 3, cy); cairo_line_to(c.cr, cx + 3, cy + 5); }
  } else {
    if (second) { cairo_move_to(c.cr, cx - 5, cy - 2.5); cairo_line_to(c.cr, cx, cy + 2.5); cairo_line_to(c.cr, cx + 5, cy - 2.5); }
    else { cairo_move_to(c.cr, cx - 5, cy + 2.5); cairo_line_to(c.cr, cx, cy - 2.5); cairo_line_to(c.cr, cx + 5, cy + 2.5); }
  }
  cairo_close_path(c.cr);
  cairo_fill(c.cr);
  PutSurface(sheet, p, c.s, 0, 0);
}

void DrawLineStyles(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t) {
  Canvas c(192, 224);
  // Lengths of line and gap in turn, one row for each style. A zero marks the end of a shorter
  // pattern, and a leading zero means a solid line.
  const double dashes[7][4] = {{0, 0, 0, 0}, {8, 4, 0, 0}, {3, 3, 0, 0}, {12, 4, 3, 4},
                               {1, 3, 0, 0}, {16, 6, 0, 0}, {10, 3, 2, 3}};
  for (int i = 0; i < 7; i++) {
    double y = i * 24 + 12.5;
    // {8, 4, 0, 0} gives 2 and {12, 4, 3, 4} gives 4. The solid style must pass 0, because Cairo
    // puts the context into an error state when all dash lengths are zero.
    int n = dashes[i][0] == 0 ? 0 : dashes[i][2] == 0 ? 2 : 4;
    cairo_set_dash(c.cr, dashes[i], n, 0);
    // With y on a half pixel, a line of width 3 covers three whole rows. The columns left of 44
    // stay transparent.
    cairo_move_to(c.cr, 44, y);
    cairo_line_to(c.cr, 184, y);
    SetColor(c.cr, t.accent);
    cairo_set_line_width(c.cr, 3);
    // Butt ends keep the dashes at their stated length. Round ends would add 1.5 on each side and
    // close the gaps of 3.
    cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_BUTT);
    cairo_stroke(c.cr);
  }
  PutSurface(sheet, p, c.s, 0, 0);
}

// Works in two stages. The first switch handles pieces that are single pixels or have a painter of
// their own, and returns. The rest are drawn on a canvas of the piece's size in the second switch
// and copied by the one PutSurface at the end.
void DrawPiece(Sheet& sheet, const SkinLayoutPiece& p, const Theme& t) {
  // Writes one sheet pixel directly, bypassing PutSurface, so the piece kind plays no part here.
  auto colour = [&](Rgb c, int x, int y, int a = 255) {
    sheet.Put(x, y, int(c.b * 255 + 0.5), int(c.g * 255 + 0.5), int(c.r * 255 + 0.5), a);
  };
  switch (p.dest) {
    case DestThemeText: {
      // Requester boxes take this colour with red and blue exchanged.
      Rgb c = t.requester;
      // For the orange theme 0x26292E is stored with red 0x2E, green 0x29 and blue 0x26.
      colour({c.b, c.g, c.r}, p.x, p.y);
      return;
    }
    case DestCorners:
      for (int k = 0; k < 4; k++) {
        Rgb c = t.gradient[k];
        colour({c.b, c.g, c.r}, p.x + k, p.y);  // the gradient reads blue as red
      }
      return;
    case DestButtonTextColors:
      colour(t.text, p.x, p.y);
      colour(t.selText, p.x + 1, p.y);
      return;
    case DestGroupFrameColor:
      colour(t.panel, p.x, p.y);
      colour(t.panel, p.x + 1, p.y);
      return;
    case DestTrackFill:
      colour(t.field, p.x, p.y);
      return;
    case DestProgressColumn:
      // The dark accent is reached at row 7. Mix does not clamp, so a piece higher than 8 rows
      // would run on past that colour.
      for (int r = 0; r < p.h; r++) colour(Mix(t.accent, t.accentDark, r / 7.0), p.x, p.y + r);
      return;
    case DestTextButton: case DestTextButtonMask: case DestListRow: case DestTab:
    case DestExtraSlice: case DestSwatchFrame:
      DrawThreeSlice(sheet, p, t, p.dest);
      return;
    case DestFrameRequester: case DestFrameGroup: case DestFramePanel: case DestFrameHTrack:
    case DestFrameVTrack: case DestFrameCycle: case DestFrameTextField: case DestFrameList:
      DrawFramePiece(sheet, p, t, p.dest);
      return;
    case DestHueRing: DrawHueRing(sheet, p, t); return;
    case DestWheelStrip: case DestWheelPressed: case DestWheelMask: DrawWheel(sheet, p, t, p.dest); return;
    case DestVKnob: DrawKnobPiece(sheet, p, t, true); return;
    case DestHKnob: case DestHKnobLong: DrawKnobPiece(sheet, p, t, false); return;
    case DestScrollArrow: DrawArrowButton(sheet, p, t, false); return;
    case DestStepArrow: DrawArrowButton(sheet, p, t, true); return;
    case DestLineStyle: DrawLineStyles(sheet, p, t); return;
    default: break;
  }
  Canvas c(p.w, p.h);
  cairo_t* cr = c.cr;
  switch (p.dest) {
    case DestButtonRowWide: case DestButtonRowNarrow: case DestToolBarRow: {
      // Backgrounds of buttons in a joined row: first, inner, last, single.
      SetColor(cr, p.dest == DestToolBarRow ? t.toolbar : t.panel);
      cairo_paint(cr);
      int pos = p.index;
      // A side that joins a neighbour is pushed 6 pixels past the canvas. That is more than the
      // corner radius of 5, so the rounding falls outside and the side comes out straight.
      double left = (pos == 0 || pos == 3) ? 1.5 : -6, right = (pos == 2 || pos == 3) ? p.w - 1.5 : p.w + 6;
      RoundRect(cr, left, 1.5, right - left, p.h - 4, 5);
      VerticalGradient(cr, 0, p.h, Mix(t.face, Hex(0xFFFFFF), 0.06), Mix(t.face, t.faceLine, 0.3));
      cairo_fill(cr);
      // The divider belongs to the left edge of the inner and last buttons, so two neighbours
      // never draw it twice.
      if (pos == 1 || pos == 2) {
        cairo_move_to(cr, 0.5, 3);
        cairo_line_to(cr, 0.5, p.h - 4);
        SetColor(cr, t.faceLine);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      }
      break;
    }
    case DestButtonFrameWide: case DestButtonFrameNarrow: {
      int look = p.index;
      // The inside is not painted and stays transparent; the pressed look adds an accent tint of
      // 25 % over it.
      RoundRect(cr, 1.5, 1.5, p.w - 3, p.h - 4, 5);
      SetColor(cr, look == 2 ? t.accent : look == 1 ? Mix(t.accent, Hex(0xFFFFFF), 0.2) : t.faceLine,
               look == 0 ? 0.9 : 1.0);
      cairo_set_line_width(cr, look == 0 ? 1 : 1.6);
      cairo_stroke(cr);
      if (look == 2) {
        RoundRect(cr, 2.5, 2.5, p.w - 5, p.h - 6, 4);
        SetColor(cr, t.accent, 0.25);
        cairo_fill(cr);
      }
      break;
    }
    case DestLargeIcon: case DestSmallIcon: {
      // Three looks for each icon: index 121 is icon 40 in look 1, the globe in white.
      int look = p.index % 3, icon = p.index / 3;
      SetColor(cr, look == 2 ? t.accent : look == 1 ? Hex(0xFFFFFF) : t.text);
      const bool large = p.dest == DestLargeIcon;
      // Symbols are centred within the top 31 rows of a large icon and the top 24 of a small one,
      // not within p.h.
      if (large && icon >= kCommandPictogramFirst && icon < kCommandPictogramFirst + kCommandPictogramCount)
        CommandPictogram(cr, icon - kCommandPictogramFirst, p.w / 2.0, 31 / 2.0, 20);
      else if (!large && icon >= kSmallPictogramFirst && icon < kSmallPictogramFirst + kSmallPictogramCount)
        SmallPictogram(cr, icon - kSmallPictogramFirst, p.w / 2.0, 24 / 2.0, 14);
      else
        Symbol(cr, icon, p.w / 2.0, (large ? 31 : 24) / 2.0, large ? 14 : 10);
      break;
    }
    case DestCheckFace: {
      bool on = p.index >= 3;
      int look = p.index % 3;
      RoundRect(cr, 7.5, 5.5, 13, 13, 3);
      // A ticked box keeps its fill on hover; there just the outline changes. An empty box is
      // tinted 15 % towards the accent as well.
      if (on) SetColor(cr, look == 2 ? t.accentDark : t.accent);
      else SetColor(cr, look == 1 ? Mix(t.field, t.accent, 0.15) : t.field);
      cairo_fill_preserve(cr);
      SetColor(cr, look == 1 ? t.accent : t.faceLine);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      if (on) {
        SetColor(cr, Hex(0xFFFFFF));
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 10.5, 12);
        cairo_line_to(cr, 13, 14.8);
        cairo_line_to(cr, 17.8, 9);
        cairo_stroke(cr);
      }
      break;
    }
    case DestCycleMarker: {
      SetColor(cr, p.index == 2 ? Hex(0xFFFFFF) : t.accent);
      cairo_move_to(cr, 9, 9.5);
      cairo_line_to(cr, 14, 14.5);
      cairo_line_to(cr, 19, 9.5);
      cairo_set_line_width(cr, 2);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr);
      break;
    }
    case DestCompartment: {
      // Copied over a button's left end: the face of the look, a little
      // darker, and a divider.
      int look = p.index == 0 ? 0 : p.index == 1 ? 2 : 1;
      // The pieces come in the order normal, pressed, hover, so look above swaps the last two into
      // ButtonFace's order. The face is drawn 60 wide to keep its rounded right end well beyond
      // the divider at 36.5.
      ButtonFace(cr, t, 60, look);
      cairo_rectangle(cr, 1, 1, 35, 22);
      SetColor(cr, Hex(0x000000), 0.18);
      cairo_fill(cr);
      cairo_move_to(cr, 36.5, 3);
      cairo_line_to(cr, 36.5, 21);
      SetColor(cr, t.faceLine);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      break;
    }
    case DestSwatchOverlay: {
      if (p.index == 3) {
        // Rounds the swatch's corners and adds a gloss.
        cairo_rectangle(cr, 0, 0, 37, 28);
        RoundRect(cr, 1, 1, 35, 22, 4);
        // With the even-odd rule the area inside both shapes is left out, so just the rim and
        // corners outside the rounded rectangle get the panel colour and the swatch shows through.
        // The rule is set back for the gloss.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        SetColor(cr, t.panel);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        RoundRect(cr, 2, 2, 33, 9, 3);
        SetColor(cr, Hex(0xFFFFFF), 0.12);
        cairo_fill(cr);
      } else {
        RoundRect(cr, 1.5, 1.5, 34, 21, 4);
        SetColor(cr, p.index == 0 ? t.faceLine : p.index == 1 ? t.accent : Hex(0xFFFFFF));
        cairo_set_line_width(cr, p.index == 0 ? 1 : 2);
        cairo_stroke(cr);
      }
      break;
    }
    case DestKnob: {
      SetColor(cr, t.panel);
      cairo_paint(cr);
      cairo_arc(cr, 12, 12, 10.5, 0, 2 * M_PI);
      VerticalGradient(cr, 0, 24, t.faceHover, t.face);
      cairo_fill_preserve(cr);
      SetColor(cr, t.faceLine);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      SetColor(cr, t.accent);
      // One arrowhead near the rim, turned around the centre (12, 12) in quarter turns.
      for (int k = 0; k < 4; k++) {
        cairo_save(cr);
        cairo_translate(cr, 12, 12);
        cairo_rotate(cr, k * M_PI / 2);
        cairo_move_to(cr, -3, -5);
        cairo_line_to(cr, 0, -8.5);
        cairo_line_to(cr, 3, -5);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
      }
      break;
    }
    case DestMessageSymbol: {
      SetColor(cr, t.panel);
      cairo_paint(cr);
      Rgb col = p.index == 0 ? Hex(0xE5484D) : p.index == 1 ? t.accent : Hex(0x3D8BFD);
      // Index 1 is a triangle and the others are discs. White marks follow on top: a cross for 0,
      // an exclamation mark for 1 and an "i" for 2.
      if (p.index == 1) {
        cairo_move_to(cr, 34, 8);
        cairo_line_to(cr, 64, 62);
        cairo_line_to(cr, 4, 62);
        cairo_close_path(cr);
      } else {
        cairo_arc(cr, 34, 36, 28, 0, 2 * M_PI);
      }
      SetColor(cr, col);
      cairo_fill(cr);
      SetColor(cr, Hex(0xFFFFFF));
      cairo_set_line_width(cr, 6);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      if (p.index == 0) {
        cairo_move_to(cr, 24, 26); cairo_line_to(cr, 44, 46);
        cairo_move_to(cr, 44, 26); cairo_line_to(cr, 24, 46);
      } else if (p.index == 1) {
        cairo_move_to(cr, 34, 28); cairo_line_to(cr, 34, 44);
        // A line of half a pixel with round ends and width 6 comes out as a dot.
        cairo_move_to(cr, 34, 53); cairo_line_to(cr, 34, 53.5);
      } else {
        cairo_move_to(cr, 34, 33); cairo_line_to(cr, 34, 50);
        cairo_move_to(cr, 34, 22); cairo_line_to(cr, 34, 22.5);
      }
      cairo_stroke(cr);
      break;
    }
    case DestToggleColumn: {
      int look = p.index / 3, part = p.index % 3;
      Rgb top = look == 2 ? t.accent : look == 1 ? t.faceHover : t.face;
      VerticalGradient(cr, 0, 24, Mix(top, Hex(0xFFFFFF), 0.08), look == 2 ? t.accentDark : Mix(top, t.faceLine, 0.25));
      cairo_paint(cr);
      // Parts 0 and 2 are the outer edges, so the line colour covers the gradient completely. The
      // middle part keeps the gradient and gets one line pixel at the top and one at row 23; both
      // are 1 wide, which suits a column of one pixel.
      if (part != 1) {
        SetColor(cr, t.faceLine);
        cairo_paint(cr);
      } else {
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_rectangle(cr, 0, 23, 1, 1);
        SetColor(cr, t.faceLine);
        cairo_fill(cr);
      }
      break;
    }
    case DestSmallRgb: {
      SetColor(cr, t.panel);
      cairo_paint(cr);
      RoundRect(cr, 4.5, 4.5, 19, 15, 3);
      SetColor(cr, Mix(t.accent, Hex(0xFFFFFF), (p.index % 3) * 0.2));
      cairo_fill(cr);
      break;
    }
    default: {
      // Storage and pictures of single windows: a plain panel.
      SetColor(cr, p.kind == 4 ? Hex(0xFFFFFF) : t.panel);
      cairo_paint(cr);
      break;
    }
  }
  PutSurface(sheet, p, c.s, 0, 0);
}

// Writes an 18-byte header and then the pixels as they lie in memory; this works because Put
// stores them as blue, green, red, alpha from the top row down. Returns false if opening, writing
// or closing fails, and a partly written file then stays behind.
bool WriteTga(const std::string& path, const Sheet& sheet) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  uint8_t header[18] = {0};
  header[2] = 2;  // uncompressed true colour
  // Width and height are 16-bit numbers, low byte first, so the sheet side may be at most 65535.
  header[12] = uint8_t(sheet.size & 255);
  header[13] = uint8_t(sheet.size >> 8);
  header[14] = uint8_t(sheet.size & 255);
  header[15] = uint8_t(sheet.size >> 8);
  header[16] = 32;
  header[17] = 0x28;  // top-left origin, 8 alpha bits
  bool ok = std::fwrite(header, 1, 18, f) == 18 &&
            std::fwrite(sheet.px.data(), 1, sheet.px.size(), f) == sheet.px.size();
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // because buffered data may reach the disk only now.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage and 1 a file that could not be written. Further arguments are
  // ignored.
  if (argc < 2) {
    std::fprintf(stderr, "usage: skinsheet <output folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  // An empty argument is left empty, so the files go to the current folder. The folder is not
  // created here and must exist.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const Theme themes[2] = {Orange(), Blue()};
  const char* names[2] = {"xvb2plusbuttons.tga", "xvb2plusbuttons_blue.tga"};
  for (int k = 0; k < 2; k++) {
    // A fresh sheet for each theme, so nothing of the orange one can show in the blue one.
    Sheet sheet;
    // Pieces are drawn in layout order; where two overlap, the later one wins.
    for (const SkinLayoutPiece& p : SkinLayout()) DrawPiece(sheet, p, themes[k]);
    // Stops at the first failure, so the orange file may already be written when the blue one
    // fails.
    if (!WriteTga(folder + names[k], sheet)) {
      std::fprintf(stderr, "skinsheet: cannot write %s%s\n", folder.c_str(), names[k]);
      return 1;
    }
  }
  return 0;
}
