// Word wrapping of interface texts: the drawing into the main window and the
// height measure the message requester sizes its text box with.
#include <cstring>

#include "toolkit/toolkit.h"

namespace {

// DrawFontText takes a terminated string, so the run is copied into a local buffer and ended
// there; units past 1023 are not drawn.
void DrawRun(const char16_t* text, int s, int n, ToolkitFont* font, int x, int y) {
  char16_t line[1024];
  if (n > 1023) n = 1023;
  if (n < 0) n = 0;
  std::memcpy(line, text + s, size_t(n) * sizeof(char16_t));
  line[n] = 0;
  DrawFontText(MainWindow, line, font, x, y);
}

}  // namespace

void DrawWrappedText(const char16_t* text, ToolkitFont* font, int x, int y, int width,
                     int maxHeight, int hardWrap) {
  if (!text || !text[0] || !font) return;
  // Line pitch is the height plus a fifth, in integers: height 16 gives 19.
  int lh = font->height + font->height / 5;
  int total = lh;
  int s = 0;
  for (;;) {
    int next = -1;
    for (int count = 1;; count++) {
      char16_t u = text[s + count - 1];
      if (u == 0) {
        DrawRun(text, s, count - 1, font, x, y);
        return;
      }
      if (u == 10) {
        DrawRun(text, s, count - 1, font, x, y);
        next = s + count;
        break;
      }
      if (MeasureTextPrefix(text + s, font, count) < width) continue;
      char16_t d = text[s + count];
      // The prefix has just reached width, but a word ending exactly here is drawn whole instead
      // of moving down. Since u was not the terminator, text[s + count] still lies within the
      // string.
      if (d == 0 || d == 10 || d == u' ' || d == u'-') {
        DrawRun(text, s, count, font, x, y);
        next = s + count;
        if (d == u' ')
          while (text[next] == u' ') next++;
        break;
      }
      int k = 0;
      // With hardWrap 1, k stays 0 and width alone decides the cut.
      if (hardWrap != 1) {
        for (k = count - 1; k >= 1; k--) {
          char16_t ch = text[s + k];
          if (ch == 10 || ch == u' ' || ch == u'-') break;
        }
      }
      // If "ab cde" overflows at the d, k is 2: "ab" is drawn and the next line starts at c.
      if (k >= 1) {
        DrawRun(text, s, k, font, x, y);
        next = s + k + 1;
      } else {
        // Cut after the last unit that fits; a unit wider than the whole
        // width still takes a line of its own, so the walk always advances.
        int n = count - 1 > 0 ? count - 1 : 1;
        DrawRun(text, s, n, font, x, y);
        next = s + n;
      }
      break;
    }
    total += lh;
    // total already includes the line to come: pitch 19 and maxHeight 40 give two lines. The first
    // is drawn whatever maxHeight is.
    if (total > maxHeight) return;
    y += lh;
    if (text[next] == 0) return;
    s = next;
  }
}

int MeasureWrappedText(const char16_t* text, int width) {
  ToolkitFont* font = &GuiFontGrey;
  int lh = font->height + font->height / 5;
  int h = lh;
  if (!text) return h;
  int s = 0;
  for (;;) {
    int next = -1;
    for (int count = 1;; count++) {
      char16_t u = text[s + count - 1];
      // h already counts the line being walked, so empty text measures one line.
      if (u == 0) return h;
      if (u == 10) { next = s + count; break; }
      if (MeasureTextPrefix(text + s, font, count) < width) continue;
      char16_t d = text[s + count];
      if (d == 0 || d == 10 || d == u' ') { next = s + count; break; }
      int k;
      for (k = count - 1; k >= 1; k--) {
        char16_t ch = text[s + k];
        if (ch == 10 || ch == u' ') break;
      }
      // The space at k opens the next line; the scan stops at 1, so it cannot be picked again
      // there and s always advances.
      if (k >= 1) next = s + k;
      else next = s + (count - 1 > 0 ? count - 1 : 1);
      break;
    }
    h += lh;
    s = next;
  }
}
