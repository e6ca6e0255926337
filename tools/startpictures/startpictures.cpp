// Draws the four start pictures (640 x 480 JPEG): a stylised map landscape
// with the program's name, one colour mood per interface language so that a
// wrong choice of file is visible at once.
//
//   startpictures <program folder>   writes <folder>/gfx/startscreen_*.jpg
#include <FreeImage.h>
#include <cairo.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Paints each picture with Cairo into an off-screen surface, copies the pixels into a FreeImage
// bitmap and saves that as a JPEG. The main function walks kPictures and hands each entry to
// WritePicture, which owns both image buffers and calls DrawPicture for the artwork. An entry
// supplies only a file name and two colours, so the layout is the same in all four. A picture that
// fails is reported and counted, and the rest are still tried.
constexpr int kWidth = 640, kHeight = 480;

// Colour components are red, green, blue from 0 to 1. The lake uses sky times 1.4, so 0.52 becomes
// 0.728; Cairo clamps results above 1.
struct Picture {
  const char* file;
  double sky[3];    // top of the water gradient
  double land[3];
};

const Picture kPictures[4] = {
    {"startscreen_ger.jpg", {0.16, 0.32, 0.52}, {0.80, 0.86, 0.70}},
    {"startscreen_eng.jpg", {0.12, 0.36, 0.48}, {0.84, 0.88, 0.74}},
    {"startscreen_fra.jpg", {0.18, 0.28, 0.50}, {0.86, 0.84, 0.72}},
    {"startscreen_ita.jpg", {0.10, 0.34, 0.44}, {0.88, 0.84, 0.68}},
};

void DrawPicture(cairo_t* cr, const Picture& p) {
  cairo_pattern_t* water = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(water, 0, p.sky[0], p.sky[1], p.sky[2]);
  cairo_pattern_add_color_stop_rgb(water, 1, p.sky[0] * 0.5, p.sky[1] * 0.6, p.sky[2] * 0.8);
  cairo_set_source(cr, water);
  cairo_paint(cr);
  cairo_pattern_destroy(water);
  // A coast line with land to the south-east.
  cairo_move_to(cr, 0, 330);
  // Y grows downwards, so the base line climbs from 300 at the left to 140 at the right, with the
  // sines adding their waves. 640 is a multiple of 8, so the last point falls exactly on the right
  // edge.
  for (int x = 0; x <= kWidth; x += 8)
    cairo_line_to(cr, x, 300 - x * 0.25 + 26 * std::sin(x / 47.0) + 12 * std::sin(x / 13.0));
  cairo_line_to(cr, kWidth, kHeight);
  cairo_line_to(cr, 0, kHeight);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, p.land[0], p.land[1], p.land[2]);
  // Keeps the path, which a plain fill would clear, for the outline stroke below.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  // Forest patches, a lake and two roads.
  cairo_set_source_rgb(cr, 0.56, 0.72, 0.50);
  for (int i = 0; i < 6; i++) {
    cairo_arc(cr, 120 + i * 85, 400 - (i % 3) * 25, 22 + (i % 2) * 10, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, p.sky[0] * 1.4, p.sky[1] * 1.4, p.sky[2] * 1.4);
  cairo_save(cr);
  cairo_translate(cr, 470, 360);
  cairo_scale(cr, 1.8, 1.0);
  cairo_arc(cr, 0, 0, 18, 0, 2 * M_PI);
  // The ellipse is already in the path, 32.4 by 18 in radius; restoring now keeps the later
  // coordinates and line widths unscaled.
  cairo_restore(cr);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgb(cr, 0.93, 0.60, 0.24);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, 40, 470);
  cairo_curve_to(cr, 200, 380, 330, 430, 630, 300);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.98, 0.86, 0.40);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 300, 480);
  cairo_curve_to(cr, 320, 420, 260, 380, 380, 310);
  cairo_stroke(cr);
  // A faint graticule.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
  cairo_set_line_width(cr, 1);
  // The half-pixel offset centres a line of width 1 on one pixel column instead of smearing it
  // over two.
  for (int x = 0; x < kWidth; x += 80) { cairo_move_to(cr, x + 0.5, 0); cairo_line_to(cr, x + 0.5, kHeight); }
  for (int y = 0; y < kHeight; y += 80) { cairo_move_to(cr, 0, y + 0.5); cairo_line_to(cr, kWidth, y + 0.5); }
  cairo_stroke(cr);
  // The name.
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 64);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_move_to(cr, 43, 123);
  cairo_show_text(cr, "Tervisol");
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 40, 120);
  cairo_show_text(cr, "Tervisol");
  cairo_set_font_size(cr, 28);
  cairo_set_source_rgb(cr, 0.97, 0.62, 0.20);
  cairo_move_to(cr, 44, 160);
  cairo_show_text(cr, "14");
}

int WritePicture(const std::string& path, const Picture& p) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  DrawPicture(cr, p);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
  int ok = 0;
  if (bitmap) {
    for (int y = 0; y < kHeight; y++) {
      // FreeImage's first scanline is the bottom row; Cairo's words are 0x00RRGGBB.
      BYTE* row = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
      // The stride counts bytes and may include padding, so the row offset is added before the
      // cast.
      const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
      for (int x = 0; x < kWidth; x++) {
        // The FI_RGBA constants give the platform's byte order. A word 0x00295285 yields red 0x29,
        // green 0x52 and blue 0x85.
        row[x * 3 + FI_RGBA_RED] = BYTE(src[x] >> 16);
        row[x * 3 + FI_RGBA_GREEN] = BYTE(src[x] >> 8);
        row[x * 3 + FI_RGBA_BLUE] = BYTE(src[x]);
      }
    }
    ok = FreeImage_Save(FIF_JPEG, bitmap, path.c_str(), JPEG_QUALITYGOOD);
    FreeImage_Unload(bitmap);
  }
  // Released only after the copy, because data points into the surface.
  cairo_surface_destroy(surface);
  return ok ? 0 : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  std::string folder = std::string(argv[1]) + "/gfx/";
  // The parent comes first, since mkdir creates one level at a time. Results are not checked, so
  // existing folders are accepted.
  mkdir(argv[1], 0755);
  mkdir(folder.c_str(), 0755);
  int failures = 0;
  for (const Picture& p : kPictures) {
    if (WritePicture(folder + p.file, p) != 0) {
      std::fprintf(stderr, "startpictures: cannot write %s%s\n", folder.c_str(), p.file);
      failures++;
    }
  }
  return failures ? 1 : 0;
}
