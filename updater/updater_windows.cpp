// The update program's windows when a display answers: the splash window with
// its built-in 800 x 600 picture, and the message box that asks the update's
// questions over it. Both are windows of the platform's window layer drawn
// with Cairo into their back buffers (the update program stands beside the
// main program and uses none of its toolkit).
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/window_system.h"
#include "updater/updater.h"

// Draws the splash picture and the message box with Cairo into plain pixel vectors, hands these to
// the window layer as back buffers, and runs an event loop until the box is answered. The splash
// window and its pixels are shared state: ShowSplashWindow sets them, the box's loop keeps serving
// that window, and CloseSplashWindow drops both. UpdaterButtonRect places the buttons for drawing
// and for hit tests alike, so what is painted and what reacts stay in step. Text is measured
// before the box opens, because its height depends on the wrapped lines.
void (*UpdaterMessageShownHook)(WsWindow* box, int boxHeight) = nullptr;

namespace {

WsWindow* Splash = nullptr;
std::vector<uint8_t> SplashPixels;

constexpr int kBoxWidth = 520;
// The text width leaves the left margin on the right side too: 520 - 48 = 472.
constexpr int kTextLeft = 24, kTextTop = 28, kLineHeight = 19, kTextWidth = kBoxWidth - 48;
constexpr int kButtonWidth = 150, kButtonHeight = 30, kButtonGap = 12;
constexpr double kFontSize = 13.5;

// The surface draws straight into the vector, which must hold w * h * 4 bytes and must not be
// resized or freed before Finish. The font size is left to the caller, who passes both the context
// and the surface to Finish.
cairo_t* CairoOver(std::vector<uint8_t>& pixels, int w, int h, cairo_surface_t*& surface) {
  surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, w, h, w * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  return cr;
}

void Finish(cairo_t* cr, cairo_surface_t* surface) {
  cairo_destroy(cr);
  // Completes pending drawing, so the vector can be read afterwards.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

// The lines of a message: its own line feeds, then words wrapped to the width.
std::vector<std::string> WrapLines(cairo_t* cr, const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // With "<=" an empty stretch still gives a line: "A\n\nB" yields three lines and "" yields one.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t p = 0;
    while (p <= paragraph.size()) {
      size_t space = paragraph.find(' ', p);
      if (space == std::string::npos) space = paragraph.size();
      const std::string word = paragraph.substr(p, space - p);
      const std::string tried = line.empty() ? word : line + " " + word;
      cairo_text_extents_t ext;
      // Measures with the context's current font size, so callers set kFontSize before wrapping;
      // another size would break lines in the wrong places.
      cairo_text_extents(cr, tried.c_str(), &ext);
      // A word wider than the limit stands alone on its line and runs over; without the empty test
      // a blank line would be put before it.
      if (!line.empty() && ext.x_advance > kTextWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      p = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

const char* ButtonText(int buttons, int index) {
  if (buttons == kUpdaterYesNo) return index == 0 ? "Ja / Yes" : "Nein / No";
  if (buttons == kUpdaterOkCancel) return index == 0 ? "OK" : "Abbrechen / Cancel";
  return "OK";
}

// Repaints the whole box, so a changed highlight needs no erasing. `hot` is the index of the lit
// button, or -1 for none.
void DrawMessage(std::vector<uint8_t>& pixels, int h, const std::vector<std::string>& lines,
                 int buttons, int hot) {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = CairoOver(pixels, kBoxWidth, h, surface);
  cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1.0, 0.62, 0.14);  // the program's orange band
  cairo_rectangle(cr, 0, 0, kBoxWidth, 4);
  cairo_fill(cr);
  cairo_set_font_size(cr, kFontSize);
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Cairo places text by its baseline, hence the extra 14: the first line sits at y = 42, the
    // second at 61.
    cairo_move_to(cr, kTextLeft, kTextTop + kLineHeight * double(i) + 14);
    cairo_show_text(cr, lines[i].c_str());
  }
  const int count = UpdaterButtonCount(buttons);
  for (int i = 0; i < count; ++i) {
    int x, y, w, bh;
    UpdaterButtonRect(buttons, i, h, x, y, w, bh);
    cairo_set_source_rgb(cr, i == hot ? 1.0 : 0.30, i == hot ? 0.62 : 0.31, i == hot ? 0.14 : 0.34);
    cairo_rectangle(cr, x, y, w, bh);
    cairo_fill(cr);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, ButtonText(buttons, i), &ext);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x + (w - ext.x_advance) / 2, y + bh / 2 + 5);
    cairo_show_text(cr, ButtonText(buttons, i));
  }
  Finish(cr, surface);
}

// Keeps the splash window painted while a message box waits.
void ServeSplash() {
  WsEvent ev;
  // Events of the splash are taken and dropped, so a click on it answers nothing. Without a splash
  // the loop ends at once.
  while (Splash && WsNextEvent(Splash, ev, 0) == 1) {
  }
}

}  // namespace

int UpdaterButtonCount(int buttons) { return buttons == kUpdaterOk ? 1 : 2; }

void UpdaterButtonRect(int buttons, int index, int boxHeight, int& x, int& y, int& w, int& h) {
  const int count = UpdaterButtonCount(buttons);
  w = kButtonWidth;
  h = kButtonHeight;
  y = boxHeight - kButtonHeight - 16;
  // Counts from the right edge. With two buttons the first starts at 520 - 20 - 300 - 12 = 188 and
  // the second at 350; a single button also starts at 350.
  x = kBoxWidth - 20 - (count - index) * kButtonWidth - (count - 1 - index) * kButtonGap;
}

int UpdaterMessageHeight(const char* text) {
  // Measuring needs a context but no real area, so four rows of pixels are enough.
  std::vector<uint8_t> scratch(size_t(kBoxWidth) * 4 * 4);
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = CairoOver(scratch, kBoxWidth, 4, surface);
  cairo_set_font_size(cr, kFontSize);
  const size_t lines = WrapLines(cr, text ? text : "").size();
  Finish(cr, surface);
  // One line gives 28 + 19 + 24 + 30 + 16 = 117. The last two terms match the button placement in
  // UpdaterButtonRect, so a change there has to be made here as well.
  return kTextTop + int(lines) * kLineHeight + 24 + kButtonHeight + 16;
}

// Draws into a buffer of its own, since CairoOver takes a vector, and copies the result at the
// end. The caller's memory must hold 800 * 600 * 4 = 1920000 bytes.
void DrawSplashPicture(uint8_t* pixels) {
  std::vector<uint8_t> buffer(size_t(kSplashWidth) * kSplashHeight * 4);
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = CairoOver(buffer, kSplashWidth, kSplashHeight, surface);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kSplashHeight);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.13, 0.20);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.03, 0.05, 0.09);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  // A map drawn in lines: height rings, a river and a few roads.
  cairo_set_line_width(cr, 1.2);
  for (int ring = 1; ring <= 9; ++ring) {
    cairo_set_source_rgba(cr, 0.55, 0.70, 0.45, 0.35);
    cairo_save(cr);
    cairo_translate(cr, 560, 360);
    cairo_scale(cr, 1.0, 0.62);
    cairo_arc(cr, 0, 0, 26.0 * ring, 0, 6.2832);
    // The path survives the restore, but the scaling does not: the circle stays an ellipse while
    // the stroke keeps an even width. The outermost ring reaches 234 pixels sideways and about 145
    // up and down.
    cairo_restore(cr);
    cairo_stroke(cr);
  }
  cairo_set_source_rgba(cr, 0.35, 0.60, 0.90, 0.85);
  cairo_set_line_width(cr, 7);
  // Starts and ends outside the picture, so the ends of the line are cut off at its edges.
  cairo_move_to(cr, -10, 520);
  cairo_curve_to(cr, 200, 430, 330, 590, 520, 470);
  cairo_curve_to(cr, 650, 390, 720, 470, 810, 420);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 1.0, 0.62, 0.14, 0.9);
  cairo_set_line_width(cr, 4);
  cairo_move_to(cr, 120, 610);
  cairo_curve_to(cr, 180, 420, 260, 330, 420, 250);
  cairo_line_to(cr, 810, 180);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0.95, 0.95, 0.85, 0.7);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, 300, 610);
  cairo_line_to(cr, 430, 250);
  // Begins a second, separate road in the same path; one stroke draws both.
  cairo_move_to(cr, 600, 610);
  cairo_curve_to(cr, 620, 500, 560, 420, 640, 300);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 64);
  cairo_move_to(cr, 48, 120);
  cairo_show_text(cr, "Tervisol 14");
  cairo_set_source_rgb(cr, 1.0, 0.62, 0.14);
  cairo_set_font_size(cr, 30);
  cairo_move_to(cr, 52, 165);
  cairo_show_text(cr, "Update");
  Finish(cr, surface);
  std::memcpy(pixels, buffer.data(), buffer.size());
}

int ShowSplashWindow(const char* title) {
  Splash = WsOpenWindow(title, kSplashWidth, kSplashHeight, WsWindowSplash);
  // On -1 main keeps the terminal messages.
  if (!Splash) return -1;
  SplashPixels.assign(size_t(kSplashWidth) * kSplashHeight * 4, 0);
  DrawSplashPicture(SplashPixels.data());
  WsSetBackBuffer(Splash, SplashPixels.data(), kSplashWidth, kSplashHeight, kSplashWidth);
  int sw = 0, sh = 0;
  // Centres the window: a 1920 x 1080 screen gives 560, 240. If the size is not known, the window
  // is not moved.
  if (WsScreenSize(sw, sh)) WsMoveWindow(Splash, sw / 2 - kSplashWidth / 2, sh / 2 - kSplashHeight / 2);
  WsShowWindow(Splash, WsShowNormal);
  WsInvalidate(Splash, 0, 0, kSplashWidth, kSplashHeight);
  WsUpdateNow(Splash);
  return 0;
}

void CloseSplashWindow() {
  // The window goes before its pixels. The null pointer lets main call this even when no splash
  // was opened.
  if (Splash) WsCloseWindow(Splash);
  Splash = nullptr;
  SplashPixels.clear();
}

int WindowUpdaterMessage(const char* caption, const char* text, int buttons) {
  const int h = UpdaterMessageHeight(text);
  WsWindow* box = WsOpenWindow(caption, kBoxWidth, h, WsWindowFramed);
  if (!box) return ConsoleUpdaterMessage(caption, text, buttons);
  std::vector<uint8_t> pixels(size_t(kBoxWidth) * h * 4);
  std::vector<std::string> lines;
  {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = CairoOver(pixels, kBoxWidth, h, surface);
    cairo_set_font_size(cr, kFontSize);
    // Wrapped once with the same font and width as in UpdaterMessageHeight, so the lines fit the
    // height; later repaints reuse them.
    lines = WrapLines(cr, text ? text : "");
    Finish(cr, surface);
  }
  int hot = -1;
  DrawMessage(pixels, h, lines, buttons, hot);
  WsSetBackBuffer(box, pixels.data(), kBoxWidth, h, kBoxWidth);
  int sw = 0, sh = 0;
  if (WsScreenSize(sw, sh)) WsMoveWindow(box, sw / 2 - kBoxWidth / 2, sh / 2 - h / 2);
  WsShowWindow(box, WsShowNormal);
  WsInvalidate(box, 0, 0, kBoxWidth, h);
  WsUpdateNow(box);
  if (UpdaterMessageShownHook) UpdaterMessageShownHook(box, h);
  const int count = UpdaterButtonCount(buttons);
  auto buttonAt = [&](int px, int py) {
    for (int i = 0; i < count; ++i) {
      int x, y, w, bh;
      UpdaterButtonRect(buttons, i, h, x, y, w, bh);
      // The right and lower edges do not belong to the button. With two buttons, x from 188 to 337
      // hits the first, and 338 to 349 is the gap and gives -1.
      if (px >= x && px < x + w && py >= y && py < y + bh) return i;
    }
    return -1;
  };
  // Button 0 agrees (OK, Yes); the last one declines. Closing the box or
  // Escape declines; Return agrees.
  int answer = -1, pressed = -1;
  WsEvent ev;
  while (answer < 0) {
    // Served on each turn, because the box's loop is the only one running while the question is
    // open.
    ServeSplash();
    const int r = WsNextEvent(box, ev, 1);
    // A failing window counts as declining, so the loop cannot wait for an answer that will not
    // come.
    if (r < 0) {
      answer = count - 1;
      break;
    }
    if (r == 0) continue;
    if (ev.kind == WsEventMotion) {
      const int now = buttonAt(ev.x, ev.y);
      // Redraws only when the pointer enters or leaves a button, not on each motion.
      if (now != hot) {
        hot = now;
        DrawMessage(pixels, h, lines, buttons, hot);
        WsInvalidate(box, 0, 0, kBoxWidth, h);
      }
    } else if (ev.kind == WsEventButtonDown && ev.button == WsButtonLeft) {
      pressed = buttonAt(ev.x, ev.y);
    } else if (ev.kind == WsEventButtonUp && ev.button == WsButtonLeft) {
      // Press and release must hit the same button; sliding off before the release takes the click
      // back.
      if (pressed >= 0 && buttonAt(ev.x, ev.y) == pressed) answer = pressed;
      pressed = -1;
    } else if (ev.kind == WsEventKeyDown && ev.key == WsKeyReturn) {
      answer = 0;
    } else if (ev.kind == WsEventKeyDown && ev.key == WsKeyEscape) {
      answer = count - 1;
    } else if (ev.kind == WsEventClose) {
      // With a single button this is index 0, which still ends the loop.
      answer = count - 1;
    }
  }
  // Closed while `pixels` still exists, since the window was given a pointer to it.
  WsCloseWindow(box);
  // A plain message gives 1 however it was closed, as on the terminal.
  if (buttons == kUpdaterOk) return 1;
  return answer == 0 ? 1 : 0;
}
