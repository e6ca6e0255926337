// Gadget drawing: each visible gadget type cross-fades its state pictures into
// the back buffer; scrollers draw their track and three-piece knob; text
// fields their frame and visible text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/toolkit.h"

namespace {

// Paints one gadget record at a time into the window's 32-bit back buffer, blue byte first, from
// pictures stored as red, green, blue. DrawGadget is the central path: it drops gadgets that are
// not shown, turns the hover level into two pictures and a mix, then hands over to the painter for
// that type and marks the area for update. Drawing reads the shared gadget record, and text fields
// also write their scroll back to it. EraseGadget copies the saved background over a gadget and
// has to run before a change that moves it or blends it anew.
inline uint8_t Blend(int dst, int src, int a) { return uint8_t((dst * (255 - a) + src * a) / 255); }

// Pixel access for one window. Rows of the back buffer are stride pixels long, while rows of the
// background are clientWidth pixels long, so an offset for one can't be used for the other.
// Neither px nor bg checks its arguments: call inside first or clip the loops.
struct Target {
  ToolkitWindow* w;
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w->clientWidth && y < w->clientHeight; }
  uint8_t* px(int x, int y) const { return w->backBuffer + (size_t(y) * w->stride + x) * 4; }
  uint8_t* bg(int x, int y) const { return w->background + (size_t(y) * w->clientWidth + x) * 4; }
};

// Where a gadget's pictures start and how long their rows are (cells of
// cycles and grid choices).
void PictureGeometry(Gadget& g, size_t& start, int& rowPixels) {
  start = 0;
  rowPixels = g.width;
  if (g.type == GadgetCycle || g.type == GadgetGridChoice) {
    int c = g.currentChoice();
    int C = g.gridColumns() > 0 ? g.gridColumns() : 1;
    if (c < 0) c = 0;
    // Equals the cell's row times a full band of cells, plus its column times the cell width. With
    // width 10, height 4, 3 columns and choice 4: (4 + 3 * 3) * 10 = 130, which is one band of 4 *
    // 30 pixels plus one cell of 10.
    start = (size_t(c) + size_t(g.height - 1) * size_t(c - c % C)) * size_t(g.width);
    rowPixels = C * g.width;
  }
}

// Mixes two pictures by m percent, 0 giving lower and 100 giving upper, then writes the result
// opaquely or through the gadget's mask. Pixels outside the client area are skipped one by one, so
// a gadget may hang over the window edge.
void DrawPictureLook(const Target& t, Gadget& g, int gx, int gy, const uint8_t* lower,
                     const uint8_t* upper, int m, bool overBackground) {
  // A missing picture is replaced by the other, so the fade becomes a still image; with both
  // missing nothing is painted.
  if (!lower) lower = upper;
  if (!upper) upper = lower;
  if (!lower) return;
  size_t start;
  int rowPixels;
  PictureGeometry(g, start, rowPixels);
  for (int r = 0; r < g.height; r++) {
    for (int c = 0; c < g.width; c++) {
      int x = gx + c, y = gy + r;
      if (!t.inside(x, y)) continue;
      size_t i = start + size_t(r) * rowPixels + c;
      const uint8_t* lo = lower + i * 3;
      const uint8_t* up = upper + i * 3;
      int cr = (lo[0] * (100 - m) + up[0] * m) / 100;
      int cg = (lo[1] * (100 - m) + up[1] * m) / 100;
      int cb = (lo[2] * (100 - m) + up[2] * m) / 100;
      uint8_t* d = t.px(x, y);
      if (g.mask) {
        // The mask covers a single cell and is indexed without start, so all choices of a cycle or
        // grid share it.
        int a = g.mask[size_t(r) * g.width + c];
        // Blending over the saved background makes a repaint independent of what was drawn before.
        // Blending over the back buffer instead adds to the pixels already there.
        const uint8_t* u = (overBackground && t.w->background) ? t.bg(x, y) : d;
        uint8_t b0 = Blend(u[0], cb, a), b1 = Blend(u[1], cg, a), b2 = Blend(u[2], cr, a);
        d[0] = b0; d[1] = b1; d[2] = b2;
      } else {
        d[0] = uint8_t(cb); d[1] = uint8_t(cg); d[2] = uint8_t(cr);
      }
    }
  }
}

void DrawDisabledLook(const Target& t, Gadget& g, int gx, int gy, const uint8_t* lower) {
  if (!lower) return;
  size_t start = 0;
  int rowPixels = g.width;
  if (g.type != GadgetValueWheel) PictureGeometry(g, start, rowPixels);
  for (int r = 0; r < g.height; r++)
    for (int c = 0; c < g.width; c++) {
      int x = gx + c, y = gy + r;
      if (!t.inside(x, y)) continue;
      const uint8_t* s = lower + (start + size_t(r) * rowPixels + c) * 3;
      // Keeps 30 percent of the picture and adds a constant 49, which flattens contrast: 0 becomes
      // 49 and 255 becomes 125.
      int cr = (30 * s[0] + 4900) / 100, cg = (30 * s[1] + 4900) / 100, cb = (30 * s[2] + 4900) / 100;
      uint8_t* d = t.px(x, y);
      if (g.mask) {
        int a = g.mask[size_t(r) * g.width + c];
        d[0] = Blend(d[0], cb, a); d[1] = Blend(d[1], cg, a); d[2] = Blend(d[2], cr, a);
      } else {
        d[0] = uint8_t(cb); d[1] = uint8_t(cg); d[2] = uint8_t(cr);
      }
    }
}

void DrawWheel(const Target& t, Gadget& g) {
  int n = g.frameCount() > 0 ? g.frameCount() : 1;
  int v = g.value();
  // The frame runs backwards as the value grows and wraps after n steps. With 8 frames, value 10
  // gives 7 - 2 = frame 5. The sign is dropped first, so -10 shows the same frame and the index
  // stays within the strip.
  int f = n - 1 - ((v < 0 ? -v : v) % n);
  const uint8_t* src = g.selected == 1 ? g.imgPressed : g.imgNormal;
  if (!src) return;
  size_t start = size_t(f) * g.width * g.height;
  for (int r = 0; r < g.height; r++)
    for (int c = 0; c < g.width; c++) {
      int x = g.x + c, y = g.y + r;
      if (!t.inside(x, y)) continue;
      size_t i = start + size_t(r) * g.width + c;
      const uint8_t* s = src + i * 3;
      // The mask is indexed with the frame offset included, so it must hold as many frames as the
      // picture strip.
      int a = g.mask ? g.mask[i] : 255;
      uint8_t* d = t.px(x, y);
      d[0] = Blend(d[0], s[2], a); d[1] = Blend(d[1], s[1], a); d[2] = Blend(d[2], s[0], a);
    }
}

void ScrollerPixel(const Target& t, int x, int y, const uint8_t* s, int a, bool halve) {
  if (!t.inside(x, y)) return;
  int r = s[0], g = s[1], b = s[2];
  if (halve) { r /= 2; g /= 2; b /= 2; }
  uint8_t* d = t.px(x, y);
  d[0] = Blend(d[0], b, a); d[1] = Blend(d[1], g, a); d[2] = Blend(d[2], r, a);
}

// Builds the knob from two fixed caps and a middle slice one pixel thick, repeated to fill the
// gap. The three imgSel pointers hold one alpha byte per pixel for these pieces, not selected
// pictures. The length is worked out afresh here, but the position is the stored knobPos, so
// whoever changes the scroll values must update that before drawing.
void DrawScrollerKnob(const Target& t, Gadget& g, bool halve) {
  int o = g.orientation();
  int c = g.capLength();
  int K = ScrollerKnobLength(g);
  int P = g.knobPos();
  const uint8_t *cap0 = g.imgNormal, *mid = g.imgHover, *cap1 = g.imgPressed;
  const uint8_t *a0 = g.imgSelNormal, *am = g.imgSelHover, *a1 = g.imgSelPressed;
  if (!cap0 || !mid || !cap1 || !a0 || !am || !a1) return;
  if (o == 0 || o == 3) {
    int H = g.height;
    for (int r = 0; r < H; r++) {
      for (int k = 0; k < c; k++) {
        ScrollerPixel(t, g.x + P + k, g.y + r, cap0 + (r * c + k) * 3, a0[r * c + k], halve);
        ScrollerPixel(t, g.x + P + K - c + k, g.y + r, cap1 + (r * c + k) * 3, a1[r * c + k], halve);
      }
      // With a knob of 40 and caps of 12 the slice is repeated 16 times. ScrollerKnobLength
      // returns at least 2 * c + 1, so the caps don't overlap.
      for (int k = 0; k < K - 2 * c; k++)
        ScrollerPixel(t, g.x + P + c + k, g.y + r, mid + r * 3, am[r], halve);
    }
  } else if (o == 1 || o == 4) {
    int W = g.width;
    for (int r = 0; r < c; r++)
      for (int k = 0; k < W; k++) {
        ScrollerPixel(t, g.x + k, g.y + P + r, cap0 + (r * W + k) * 3, a0[r * W + k], halve);
        ScrollerPixel(t, g.x + k, g.y + P + K - c + r, cap1 + (r * W + k) * 3, a1[r * W + k], halve);
      }
    for (int r = 0; r < K - 2 * c; r++)
      for (int k = 0; k < W; k++)
        ScrollerPixel(t, g.x + k, g.y + P + c + r, mid + k * 3, am[k], halve);
  }
}

}  // namespace

// Safe to call with a null window or list or a bad index, which draw nothing, as do the area,
// label and hidden gadgets.
void DrawGadget(ToolkitWindow* window, GadgetList* list, int index) {
  if (!window || !window->backBuffer || !list || index < 0 || index >= list->count) return;
  Gadget& g = list->gadgets[index];
  if (g.state != GadgetShown) return;
  switch (g.type) {
    case GadgetArea: case GadgetCustomArea: case GadgetPressArea: case GadgetLabel:
    case GadgetMoveArea: case GadgetDragArea:
      return;
    default:
      break;
  }
  Target t{window};
  // Text fields leave here, before the hover logic, and DrawTextFieldContent marks their area for
  // update itself.
  if (g.type == GadgetTextField) {
    int i = g.frameInset();
    DrawSkinnedFrame(window, g.x - i, g.y - i + 2, g.width + i, g.height + i, i,
                     (g.backColor >> 16) & 255, (g.backColor >> 8) & 255, g.backColor & 255,
                     FrameToBackBuffer, g.framePieces);
    DrawTextFieldContent(window, list, index, g.font);
    return;
  }
  // Levels 0 to 100 fade from normal to hover, and 100 to 200 from hover to pressed. Level 150
  // therefore picks hover and pressed with m = 50. The selected flag switches to the second set of
  // three pictures.
  int L = g.hoverLevel;
  const uint8_t *lower, *upper;
  int m;
  if (!g.selected) {
    if (L <= 100) { lower = g.imgNormal; upper = g.imgHover; m = L; }
    else { lower = g.imgHover; upper = g.imgPressed; m = L - 100; }
  } else {
    if (L <= 100) { lower = g.imgSelNormal; upper = g.imgSelHover; m = L; }
    else { lower = g.imgSelHover; upper = g.imgSelPressed; m = L - 100; }
  }
  if (m < 0) m = 0;
  if (m > 100) m = 100;
  int o = g.orientation();
  int gx = g.x, gy = g.y;
  // A slider's picture travels with its value, so both the painting and the update area use the
  // shifted position. EraseGadget applies the same shift and must be kept in step.
  if (g.type == GadgetSlider) {
    if (o == 0 || o == 3) gx += g.value();
    else if (o == 1 || o == 4) gy += g.value();
    else return;
  }
  if (g.flags & GadgetFlagDisabled) {
    if (g.type == GadgetScroller) {
      if (o == 0 || o == 1 || o == 3 || o == 4) DrawScrollerKnob(t, g, true);
    } else {
      DrawDisabledLook(t, g, gx, gy, lower);
    }
    InvalidateArea(window, gx, gy, g.width, g.height);
    return;
  }
  switch (g.type) {
    case GadgetValueWheel:
      DrawWheel(t, g);
      break;
    case GadgetScroller: {
      uint8_t fill[3] = {SkinTrackFillPixel[0], SkinTrackFillPixel[1], SkinTrackFillPixel[2]};
      if (o == 0)
        DrawSkinnedFrame(window, g.x - 5, g.y - 7, g.width + 10, g.height + 14, 12, fill[0], fill[1],
                         fill[2], FrameToBackBuffer | FrameToBackground, SkinHScrollTrackPieces);
      else if (o == 1)
        DrawSkinnedFrame(window, g.x - 7, g.y - 5, g.width + 14, g.height + 10, 12, fill[0], fill[1],
                         fill[2], FrameToBackBuffer | FrameToBackground, SkinVScrollTrackPieces);
      else if (o != 3 && o != 4)
        return;
      DrawScrollerKnob(t, g, false);
      break;
    }
    case GadgetSwitchButton:
      DrawPictureLook(t, g, gx, gy, lower, upper, m, true);
      break;
    default:
      DrawPictureLook(t, g, gx, gy, lower, upper, m, false);
      break;
  }
  InvalidateArea(window, gx, gy, g.width, g.height);
}

void DrawAllGadgets(GadgetList* list) {
  if (!list) return;
  // Later entries paint over earlier ones where they overlap.
  for (int i = 0; i < list->count; i++) DrawGadget(MainWindow, list, i);
}

// Paints the normal picture whatever the gadget's state, hover level or selection.
void DrawGadgetImage(ToolkitWindow* window, GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  BlitImage(window, g->imgNormal, g->x, g->y, g->width, g->height, BlitRgb24, nullptr);
}

void DrawGadgetText(ToolkitWindow* window, GadgetList* list, int id, const char16_t* text,
                    ToolkitFont* font) {
  int i = FindGadget(list, id);
  if (i < 0 || !font) return;
  // Clears the previous text, which would otherwise show through under the new one.
  EraseGadget(window, list, i);
  Gadget& g = list->gadgets[i];
  int y0 = g.y + (g.height - font->height) / 2;
  int x0;
  // Left wins over centre, and centre over right, if several flags are set. For a width of 100 and
  // text 40 wide, centre starts at 30 and right at 60. With no flag the gadget is only erased.
  if (g.flags & GadgetFlagAlignLeft) x0 = g.x;
  else if (g.flags & GadgetFlagAlignCentre) x0 = g.x + g.width / 2 - MeasureText(text, font) / 2;
  else if (g.flags & GadgetFlagAlignRight) x0 = g.x + g.width - MeasureText(text, font);
  else return;
  DrawFontText(window, text, font, x0, y0);
  InvalidateArea(window, g.x, g.y, g.width, g.height);
}

void EraseGadget(ToolkitWindow* window, GadgetList* list, int index) {
  if (!window || !window->backBuffer || !window->background || !list || index < 0 ||
      index >= list->count)
    return;
  Gadget& g = list->gadgets[index];
  if (g.state != GadgetShown) return;
  int x = g.x, y = g.y;
  if (g.type == GadgetSlider) {
    int o = g.orientation();
    if (o == 0 || o == 3) x += g.value();
    else if (o == 1 || o == 4) y += g.value();
  }
  Target t{window};
  // Clipping the loop bounds up front stands in for the per-pixel inside test.
  for (int r = std::max(0, y); r < std::min(y + g.height, window->clientHeight); r++)
    for (int c = std::max(0, x); c < std::min(x + g.width, window->clientWidth); c++)
      std::memcpy(t.px(c, r), t.bg(c, r), 4);
  InvalidateArea(window, x, y, g.width, g.height);
}

// Clears the inner area, picks the stretch of text that keeps the cursor in view, and draws it in
// the font passed in.
void DrawTextFieldContent(ToolkitWindow* window, GadgetList* list, int index, ToolkitFont* font) {
  if (index < 0 || !list || index >= list->count || !font) return;
  Gadget& g = list->gadgets[index];
  if (!g.text) return;
  int in = g.frameInset();
  int A = g.width - 2 * in;
  FillRectangle(window, g.x + in, g.y + in, g.width - 2 * in, g.height - 2 * in,
                (g.backColor >> 16) & 255, (g.backColor >> 8) & 255, g.backColor & 255);
  const char16_t* T = g.text;
  // Stops at maxLength, so a completely filled buffer needs no terminator.
  int len = 0;
  while (len < g.maxLength && T[len]) len++;
  int S = g.textScroll();
  int cur = g.cursor();
  if (S > len) S = 0;
  if (S > cur) S = cur;
  if (S < 0) S = 0;
  int runLen;
  if (MeasureTextPrefix(T + S, font, len - S) <= A) {
    runLen = len - S;
  } else {
    // Moves the scroll one character at a time until the cursor falls within the run; this relies
    // on the cursor not being past the text's end. With characters 10 wide, A = 50 and the cursor
    // at 10, n is 6, the first prefix wider than A, so S climbs from 0 to 4.
    for (;;) {
      int n = 0;
      for (;; n++) {
        if (S + n > len) { n = len - S; break; }
        if (MeasureTextPrefix(T + S, font, n) > A) break;
      }
      if (cur < S) { S = cur; continue; }
      if (cur > S + n) { S = S + 1; continue; }
      runLen = n;
      break;
    }
  }
  if (runLen > len - S) runLen = len - S;
  // Kept in the record so that the next draw starts from this scroll and the text doesn't jump.
  g.textScroll() = S;
  // The colour belongs to the font object, which other text shares, so it is put back after
  // drawing.
  uint32_t saved = GetFontColor(font);
  uint32_t color = g.textColor;
  if (g.flags & GadgetFlagDisabled) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
      uint32_t b = (g.backColor >> sh) & 255, tc = (g.textColor >> sh) & 255;
      // Mixes seven parts background with one part text, channel by channel so that no carry
      // spills over. Background 255 and text 32 give 1817 >> 3 = 227.
      out |= ((7 * b + tc) >> 3) << sh;
    }
    color = out;
  }
  SetFontColor(font, color);
  // DrawFontText takes no length, so the run is copied and terminated; the size leaves room for
  // the terminator even when the run is maxLength long.
  std::vector<char16_t> run(size_t(g.maxLength > runLen ? g.maxLength : runLen + 1) + 1, 0);
  std::memcpy(run.data(), T + S, size_t(runLen) * sizeof(char16_t));
  run[runLen] = 0;
  int y0 = g.y + (g.height - font->height) / 2;
  int rw = MeasureText(run.data(), font);
  int x0 = -100000;
  if (g.flags & GadgetFlagAlignLeft) x0 = g.x;
  else if (g.flags & GadgetFlagAlignCentre) x0 = g.x + A / 2 - rw / 2;
  else if (g.flags & GadgetFlagAlignRight) x0 = g.x + A - rw;
  if (x0 != -100000) DrawFontText(window, run.data(), font, x0, y0);
  SetFontColor(font, saved);
  InvalidateArea(window, g.x, g.y, g.width, g.height);
}
