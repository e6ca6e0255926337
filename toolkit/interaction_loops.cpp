// The loops that own the pointer and the keyboard while a gadget is pressed:
// text editing, the in-place choice lists, drags of sliders, scroller knobs,
// value wheels and drag knobs, and the tracking of custom areas.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/window_system.h"
#include "toolkit/toolkit.h"

// Runs nested message loops that take over while a gadget is being worked, each pumping one
// message at a time and reading the outcome from the window's eventCode, eventValue and pointer
// fields. A negative pump result ends each loop. The popups save the pixels beneath, draw cells,
// map the pointer to a cell and put the pixels back; the wheel and knob drags park a hidden
// pointer at the client centre and read offsets from it. Results go into the gadget or out through
// callbacks, which run under the application lock; the lock is released again before the next
// pump.
char16_t EditTextBackup[1024];

namespace {

// Holds the application lock for one scope. The loops open such a scope around a callback alone,
// so this hold is over before PumpWindowMessage waits; widening it over a pump would keep the lock
// for a whole drag.
struct LockGuard {
  LockGuard() { EnterAppLock(); }
  ~LockGuard() { LeaveAppLock(); }
};

// Stops at maxLength when no terminator turns up, so a completely filled buffer is measured
// without reading past it.
int TextLength(const Gadget& g) {
  int n = 0;
  while (n < g.maxLength && g.text[n]) n++;
  return n;
}

// Number of characters shown from textScroll on (as the drawing shows them).
int ShownRun(Gadget& g, ToolkitFont* f) {
  int len = TextLength(g);
  int S = std::clamp(g.textScroll(), 0, len);
  int A = g.width - 2 * g.frameInset();
  if (MeasureTextPrefix(g.text + S, f, len - S) <= A) return len - S;
  // The text is too long, and the loop returns the first prefix wider than the room, so the
  // character cut by the edge counts as shown. With A = 50 and characters 20 wide, the prefixes
  // measure 0, 20, 40, 60 and the result is 3.
  int n = 0;
  for (;; n++) {
    if (S + n > len) return len - S;
    if (MeasureTextPrefix(g.text + S, f, n) > A) return n;
  }
}

// Gives the x of the first shown character. Cursor placement and cursor drawing both build on it,
// so they agree for each alignment. With A = 100 and a shown run 40 wide, centred text starts at
// g.x + 50 - 20 = g.x + 30 and right-aligned text at g.x + 60.
int TextOriginX(Gadget& g, ToolkitFont* f) {
  int S = g.textScroll();
  int A = g.width - 2 * g.frameInset();
  int rw = MeasureTextPrefix(g.text + S, f, ShownRun(g, f));
  if (g.flags & GadgetFlagAlignLeft) return g.x;
  if (g.flags & GadgetFlagAlignCentre) return g.x + A / 2 - rw / 2;
  if (g.flags & GadgetFlagAlignRight) return g.x + A - rw;
  return g.x;
}

void PlaceCursorAtPointer(ToolkitWindow* w, Gadget& g) {
  ToolkitFont* f = g.font ? g.font : &GuiFont;
  int len = TextLength(g);
  int S = std::clamp(g.textScroll(), 0, len);
  int origin = TextOriginX(g, f);
  // The end of the text is the answer unless a character claims the pointer. Each is split at its
  // middle: one 10 wide starting at origin + 20 takes the cursor in front of it for pointers below
  // origin + 25, otherwise the next is tried.
  g.cursor() = len;
  for (int n = S; n < len; n++) {
    int before = MeasureTextPrefix(g.text + S, f, n - S);
    char16_t one[2] = {g.text[n], 0};
    int half = MeasureText(one, f) / 2;
    if (w->pointerX < origin + before + half) { g.cursor() = n; break; }
  }
}

// Flips the colour bytes of a bar two pixels wide, so a second call at the same place restores the
// picture and the tick handler can blink the cursor with this one routine.
void InvertCursor(ToolkitWindow* w, Gadget& g) {
  ToolkitFont* f = g.font ? g.font : &GuiFont;
  int x = TextOriginX(g, f) + MeasureTextPrefix(g.text + g.textScroll(), f, g.cursor() - g.textScroll());
  int top = g.y + (g.height - f->height) / 2;
  for (int col = x; col <= x + 1; col++) {
    for (int r = top; r < top + f->height; r++) {
      if (col < 0 || r < 0 || col >= w->clientWidth || r >= w->clientHeight) continue;
      // stride counts pixels, not bytes: the factor 4 is applied after the column is added.
      uint8_t* d = w->backBuffer + (size_t(r) * w->stride + col) * 4;
      d[0] = uint8_t(~d[0]); d[1] = uint8_t(~d[1]); d[2] = uint8_t(~d[2]);
    }
    InvalidateArea(w, col, top, 1, f->height);
  }
  RefreshWindow(w);
}

void Redraw(ToolkitWindow* w, GadgetList* list, int index) {
  DrawGadget(w, list, index);
  RefreshWindow(w);
}

// Copies a rectangle of the back buffer out (save) or in (restore), clipped.
void CopyRect(ToolkitWindow* w, uint32_t* buf, int x, int y, int bw, int bh, bool save) {
  for (int r = 0; r < bh; r++)
    for (int c = 0; c < bw; c++) {
      int px = x + c, py = y + r;
      // Pixels outside the client area are skipped both ways, so their places in buf stay
      // unwritten on save and unread on restore. Rows in buf are bw apart, so both calls need the
      // same rectangle.
      if (px < 0 || py < 0 || px >= w->clientWidth || py >= w->clientHeight) continue;
      uint32_t* d = reinterpret_cast<uint32_t*>(w->backBuffer) + size_t(py) * w->stride + px;
      if (save) buf[size_t(r) * bw + c] = *d;
      else *d = buf[size_t(r) * bw + c];
    }
}

// Draws the cells of a picture grid: `pick(cell)` chooses the picture.
template <class Pick>
void DrawCells(ToolkitWindow* w, int ox, int oy, int cw, int ch, int cols, int rows, Pick pick) {
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      // pick returns a picture of the entire grid, not of one cell; null leaves the cell undrawn.
      const uint8_t* pic = pick(r * cols + c);
      if (!pic) continue;
      for (int y = 0; y < ch; y++)
        for (int x = 0; x < cw; x++) {
          int px = ox + c * cw + x, py = oy + r * ch + y;
          if (px < 0 || py < 0 || px >= w->clientWidth || py >= w->clientHeight) continue;
          // Finds the cell's own part of the sheet: with 3 columns of cells 20 by 10, cell 4 (row
          // 1, column 1) begins at pixel 10 * 60 + 20 = 620, byte 1860. The sheet's colour order
          // is the reverse of the back buffer's, hence the swap below.
          const uint8_t* s = pic + ((size_t(r) * ch + y) * size_t(cols) * cw + size_t(c) * cw + x) * 3;
          uint8_t* d = w->backBuffer + (size_t(py) * w->stride + px) * 4;
          d[0] = s[2]; d[1] = s[1]; d[2] = s[0];
        }
    }
}

int CellAt(ToolkitWindow* w, int ox, int oy, int cw, int ch, int cols, int rows) {
  int dx = w->pointerX - ox, dy = w->pointerY - oy;
  // Offsets left of or above the grid are refused before dividing, because -5 / 20 truncates to 0
  // and would name the first column. With 3 columns of cells 20 by 10, offset (45, 12) gives 1 * 3
  // + 2 = cell 5.
  if (dx < 0 || dy < 0 || dx >= cw * cols || dy >= ch * rows) return -1;
  return (dy / ch) * cols + dx / cw;
}

// Warping takes screen coordinates, hence the window origin. DragValueWheel and DragKnob subtract
// the client centre from later pointer positions, so this point and their cx and cy must match.
void ParkPointer(ToolkitWindow* w) {
  int ox = 0, oy = 0;
  WsWindowScreenOrigin(w->hwnd, ox, oy);
  WsWarpPointer(w->hwnd, ox + w->clientWidth / 2, oy + w->clientHeight / 2);
}

void HidePointer(ToolkitWindow* w) {
  // WsShowCursor hands back a running count, so one call may not be enough: this repeats until the
  // count is negative, and ShowPointer until it is zero or more.
  while (WsShowCursor(w->hwnd, 0) >= 0) {}
}
void ShowPointer(ToolkitWindow* w) {
  while (WsShowCursor(w->hwnd, 1) < 0) {}
}

}  // namespace

// The flags are tested in a fixed order and the first one set decides, so the integer filter wins
// over the decimal one. Without a filter flag every code passes, control codes included, which is
// why EditTextGadget handles the ones it knows before asking.
int TextFilterAccepts(uint32_t flags, int ch) {
  auto digit = [&] { return ch >= '0' && ch <= '9'; };
  if (flags & GadgetFlagIntegerInput) return digit() || ch == '%' || ch == '-' || ch == 0xB0;
  if (flags & GadgetFlagDecimalInput) return digit() || ch == '%' || ch == '-' || ch == '.' || ch == 0xB0;
  if (flags & GadgetFlagDotColonInput) return digit() || ch == '.' || ch == ':';
  if (flags & GadgetFlagCoordinateInput)
    return digit() || ch == '-' || ch == '.' || ch == '%' || ch == 0xB0 ||
           std::u16string_view(u"ENOSWenosw").find(char16_t(ch)) != std::u16string_view::npos;
  return 1;
}

// Edits g.text in place and keeps the old contents for Escape. pendingTextField tells the caller
// what follows: -1 for nothing, this field's own index after Tab, or a clicked field's index plus
// 1048576. The text stays terminated within maxLen units throughout, and the memory moves below
// rely on that.
void EditTextGadget(ToolkitWindow* w, GadgetList* list, int index) {
  w->pendingTextField = -1;
  Gadget& g = list->gadgets[index];
  if (!g.text || g.maxLength <= 0) { w->pressedGadget = -1; return; }
  // The backup holds 1024 units, so a longer field is edited as if it had that size. Terminating
  // the last unit before the copy keeps the text and its terminator within the backup.
  int maxLen = std::min(g.maxLength, 1024);
  std::memset(EditTextBackup, 0, size_t(maxLen) * sizeof(char16_t));
  g.text[maxLen - 1] = 0;
  std::memcpy(EditTextBackup, g.text, size_t(TextLength(g) + 1) * sizeof(char16_t));
  PlaceCursorAtPointer(w, g);
  Redraw(w, list, index);
  ToolkitFont* f = g.font ? g.font : &GuiFont;
  int A = g.width - 2 * g.frameInset();
  int tick = 0;
  bool endedByKey = false;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    int code = w->eventCode;
    if (code == EventLeftDown) {
      Redraw(w, list, index);
      int hit = HitTestGadgets(list, list->count, w->pointerX, w->pointerY);
      if (hit == index) {
        PlaceCursorAtPointer(w, g);
        Redraw(w, list, index);
        continue;
      }
      // Another shown, enabled text field takes over the editing; a click elsewhere just ends it.
      // Either way the text typed so far is kept.
      if (hit >= 0) {
        Gadget& o = list->gadgets[hit];
        if (o.type == GadgetTextField && o.state == GadgetShown && !(o.flags & GadgetFlagDisabled))
          w->pendingTextField = hit + 1048576;
      }
      break;
    }
    int len = TextLength(g);
    if (code == EventKeyDown) {
      int key = w->eventValue;
      if (key == WsKeyTab) { w->pendingTextField = index; endedByKey = true; break; }
      if (key == WsKeyReturn) { endedByKey = true; break; }
      if (key == WsKeyEscape) {
        // All maxLen units are copied back. The backup was zeroed before it was filled, so nothing
        // typed remains behind a shorter old text.
        std::memcpy(g.text, EditTextBackup, size_t(maxLen) * sizeof(char16_t));
        endedByKey = true;
        break;
      }
      bool redraw = true;
      switch (key) {
        case WsKeyHome:
          // Home goes to the first shown character, and pressed again from there to the start of
          // the text.
          g.cursor() = g.cursor() == g.textScroll() ? 0 : g.textScroll();
          break;
        case WsKeyEnd: {
          int S = g.textScroll();
          if (MeasureTextPrefix(g.text + S, f, len - S) <= A) {
            g.cursor() = len;
          } else {
            // The text runs past the edge, so k stops at the first prefix that is too wide or no
            // longer grows. The cursor goes there, and End pressed again from that spot goes to
            // the end of the text.
            int k = 0, prev = -1;
            for (;; k++) {
              int wd = MeasureTextPrefix(g.text + S, f, k);
              if (wd > A || wd == prev) break;
              prev = wd;
            }
            g.cursor() = g.cursor() == S + k ? len : std::min(S + k, len);
          }
          break;
        }
        case WsKeyLeft: if (g.cursor() > 0) g.cursor()--; break;
        case WsKeyRight: if (g.cursor() < len) g.cursor()++; break;
        case WsKeyDelete:
          // The count includes the terminator: with len 5 and the cursor at 2, three units move,
          // characters 3 and 4 and the closing zero.
          if (g.cursor() < len)
            std::memmove(g.text + g.cursor(), g.text + g.cursor() + 1,
                         size_t(len - g.cursor()) * sizeof(char16_t));
          break;
        default: redraw = false; break;
      }
      if (redraw) { tick = 0; Redraw(w, list, index); }
      continue;
    }
    if (code == EventChar) {
      int ch = w->eventValue;
      // Control codes arrive as characters: 3 is Ctrl+C and copies the entire text, 22 is Ctrl+V
      // and 8 is Backspace.
      if (ch == 3) {
        if (len > 0) WsClipboardSetText(w->hwnd, g.text, size_t(std::min(len, maxLen)));
      } else if (ch == 22) {
        std::u16string clip;
        if (WsClipboardGetText(w->hwnd, clip)) {
          // A paste replaces the entire text instead of inserting at the cursor. The clip is cut
          // at its first zero and at maxLen - 1 units, which leaves room for the terminator.
          size_t n = std::min(clip.find(u'\0') == std::u16string::npos ? clip.size() : clip.find(u'\0'),
                              size_t(maxLen - 1));
          std::memcpy(g.text, clip.data(), n * sizeof(char16_t));
          g.text[n] = 0;
          g.cursor() = int(n);
          tick = 0;
          Redraw(w, list, index);
        }
      } else if (ch == 8) {
        int c = g.cursor();
        if (c > 0) {
          std::memmove(g.text + c - 1, g.text + c, size_t(len - c + 1) * sizeof(char16_t));
          g.cursor() = c - 1;
          tick = 0;
          Redraw(w, list, index);
        }
      } else if (ch == 9 || ch == -1) {
        // nothing
      } else {
        int c = g.cursor();
        // Insertion shifts the tail by one and drops the last character of a full field. With
        // maxLen 8 and the cursor at 3, units 3 to 5 move to 4 to 6, and unit 7 remains the
        // terminator.
        if (c < maxLen - 1 && TextFilterAccepts(g.flags, ch)) {
          std::memmove(g.text + c + 1, g.text + c, size_t(maxLen - 2 - c) * sizeof(char16_t));
          g.text[c] = char16_t(ch);
          g.cursor() = c + 1;
          g.text[maxLen - 1] = 0;
          tick = 0;
          Redraw(w, list, index);
        }
      }
      continue;
    }
    if (code == EventTick) {
      // Ten ticks are counted and the eleventh flips the bar. Edits and cursor keys reset the
      // count, so a flip does not follow right after their redraw.
      if (tick == 10) {
        InvertCursor(w, g);
        tick = 0;
      } else {
        tick++;
      }
    }
  }
  if (endedByKey) Redraw(w, list, index);
  w->pressedGadget = -1;
}

void RunCyclePopup(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  int cols = std::max(1, g.gridColumns());
  int listW = cols * g.width, listH = g.gridRows() * g.height;
  int in = g.frameInset();
  // A list too tall for the client area goes to SelectionPopup instead. The button's release is
  // waited out first so the popup does not receive it; a negative result keeps the old choice.
  if (w->clientHeight < listH + 2 * in) {
    for (;;) {
      if (PumpWindowMessage(w, 1) < 0) return;
      if (w->eventCode == EventLeftUp || w->eventCode == EventRightUp) break;
    }
    int r = SelectionPopup(&g, w->clientWidth, w->clientHeight);
    if (r >= 0) g.currentChoice() = r;
    return;
  }
  int cur = g.currentChoice();
  // Shifts the grid so that the current choice lies over the gadget. With 2 columns of cells 80 by
  // 20 and choice 3, the grid starts 80 left of and 20 above it, before the limits below apply.
  int ox = g.x - (cur % cols) * g.width;
  int oy = g.y - (cur / cols) * g.height;
  if (ox < in) ox = in;
  if (oy < in) oy = in;
  if (oy + in + listH >= w->clientHeight) oy = w->clientHeight - in - listH;
  if (ox + in + listW >= w->clientWidth) ox = w->clientWidth - in - listW;
  int rx = ox - in, ry = oy - in, rw = listW + 2 * in, rh = listH + 2 * in;
  auto* save = static_cast<uint32_t*>(std::malloc(size_t(rw) * rh * 4));
  if (!save) return;
  CopyRect(w, save, rx, ry, rw, rh, true);
  CopyIntoBackground(w, reinterpret_cast<uint8_t*>(save), rx, ry, rw, rh, BlitBgrx32);
  DrawSkinnedBox(w, rx, ry, rw, rh, in, 0, 0, 0, 0, FrameToBackBuffer, g.framePieces);
  int under = CellAt(w, ox, oy, g.width, g.height, cols, g.gridRows());
  auto draw = [&] {
    DrawCells(w, ox, oy, g.width, g.height, cols, g.gridRows(), [&](int cell) -> const uint8_t* {
      // The current choice keeps its own picture even under the pointer; hovering shows on the
      // other cells.
      const uint8_t* base = cell == cur ? g.imgSelPressed : cell == under ? g.imgSelHover : g.imgSelNormal;
      return base;
    });
    InvalidateArea(w, rx, ry, rw, rh);
    RefreshWindow(w);
  };
  draw();
  int releases = 0;
  int lastX = w->pointerX, lastY = w->pointerY;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    int code = w->eventCode;
    if (code == EventMouseMove && (w->pointerX != lastX || w->pointerY != lastY)) {
      lastX = w->pointerX; lastY = w->pointerY;
      under = CellAt(w, ox, oy, g.width, g.height, cols, g.gridRows());
      draw();
    } else if (code == EventLeftUp) {
      // The first release belongs to the press that opened the list, so the list stays up. The
      // second picks a cell, or outside the cells closes the list with the choice unchanged.
      if (++releases >= 2) {
        under = CellAt(w, ox, oy, g.width, g.height, cols, g.gridRows());
        if (under >= 0) g.currentChoice() = under;
        break;
      }
    } else if (code == EventRightUp) {
      g.currentChoice() = cur;
      break;
    }
  }
  CopyRect(w, save, rx, ry, rw, rh, false);
  std::free(save);
  InvalidateArea(w, rx, ry, rw, rh);
  RefreshWindow(w);
}

// Shows the grid for as long as the button is held: the first release ends it, taking the cell
// under the pointer or, outside the grid, keeping the choice.
void RunGridChoicePopup(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  int cols = std::max(1, g.gridColumns()), rows = g.gridRows();
  int gw = cols * g.width, gh = rows * g.height;
  // Both sizes are raised to at least 1, because malloc may return null for zero bytes and that
  // would look like a failure.
  auto* save = static_cast<uint32_t*>(std::malloc(size_t(std::max(gw, 1)) * std::max(gh, 1) * 4));
  if (!save) return;
  int ox = g.x, oy = g.y;
  if (ox + gw >= w->clientWidth) ox = w->clientWidth - gw;
  if (oy + gh >= w->clientHeight) oy = w->clientHeight - gh;
  CopyRect(w, save, ox, oy, gw, gh, true);
  int under = CellAt(w, ox, oy, g.width, g.height, cols, rows);
  auto draw = [&] {
    DrawCells(w, ox, oy, g.width, g.height, cols, rows,
              [&](int cell) -> const uint8_t* { return cell == under ? g.imgHover : g.imgPressed; });
    InvalidateArea(w, ox, oy, gw, gh);
    RefreshWindow(w);
  };
  draw();
  int lastX = w->pointerX, lastY = w->pointerY;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    if (w->eventCode == EventMouseMove && (w->pointerX != lastX || w->pointerY != lastY)) {
      lastX = w->pointerX; lastY = w->pointerY;
      under = CellAt(w, ox, oy, g.width, g.height, cols, rows);
      draw();
    } else if (w->eventCode == EventLeftUp) {
      under = CellAt(w, ox, oy, g.width, g.height, cols, rows);
      if (under >= 0) g.currentChoice() = under;
      break;
    }
  }
  CopyRect(w, save, ox, oy, gw, gh, false);
  std::free(save);
  InvalidateArea(w, ox, oy, gw, gh);
}

// Forwards moves to onChange and the release of either button to onRelease, with startCode passed
// along unchanged. A failed pump returns without calling onRelease.
void TrackCustomArea(ToolkitWindow* w, GadgetList* list, int index, int startCode) {
  int lastX = -1, lastY = -1;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) return;
    // Looked up on each turn, so a callback replaced during the drag takes effect with the next
    // event.
    Gadget& g = list->gadgets[index];
    if (w->eventCode == EventMouseMove && (w->pointerX != lastX || w->pointerY != lastY)) {
      lastX = w->pointerX; lastY = w->pointerY;
      if (g.onChange) {
        LockGuard lock;
        reinterpret_cast<GadgetPointerCallback>(g.onChange)(list, index, 0, w->pointerX, w->pointerY,
                                                            g.x, g.y, startCode);
      }
    } else if (w->eventCode == EventLeftUp || w->eventCode == EventRightUp) {
      if (g.onRelease) {
        LockGuard lock;
        reinterpret_cast<GadgetPointerCallback>(g.onRelease)(list, index, 0, w->pointerX,
                                                             w->pointerY, g.x, g.y, startCode);
      }
      return;
    }
  }
}

// Asks the handler for a cell grid, runs the choice and hands the same request back. The third
// argument is 64 where TrackCustomArea passes 0, and the place of the pointer's x carries the
// address of rq, so a handler must check the former before using the latter.
void TrackCustomAreaRight(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  if (!g.onChange) return;
  CellGridRequest rq;
  std::memset(&rq, 0, sizeof rq);
  {
    LockGuard lock;
    reinterpret_cast<GadgetPointerCallback>(g.onChange)(list, index, 64, reinterpret_cast<intptr_t>(&rq),
                                                        0, 0, 0, 7);
  }
  // rq was zeroed before the call, so a handler that fills in nothing ends here without a popup.
  // The test also guards the division and remainder by columns below.
  if (!rq.cellsPicture || !rq.highlightPicture || rq.columns <= 0 || rq.rows <= 0) return;
  int gw = rq.columns * rq.cellWidth, gh = rq.rows * rq.cellHeight, fs = rq.frameSize;
  int ox = rq.anchorX - (rq.currentCell % rq.columns) * rq.cellWidth;
  int oy = rq.anchorY - (rq.currentCell / rq.columns) * rq.cellHeight;
  if (ox < fs) ox = fs;
  if (oy < fs) oy = fs;
  if (oy + fs + gh >= w->clientHeight) oy = w->clientHeight - fs - gh;
  if (ox + fs + gw >= w->clientWidth) ox = w->clientWidth - fs - gw;
  int rx = ox - fs, ry = oy - fs, rw = gw + 2 * fs, rh = gh + 2 * fs;
  auto* save = static_cast<uint32_t*>(std::malloc(size_t(rw) * rh * 4));
  if (!save) return;
  CopyRect(w, save, rx, ry, rw, rh, true);
  DrawSkinnedFrame(w, rx, ry, rw, rh, fs, 0, 0, 0, FrameToBackBuffer, rq.framePieces);
  int under = CellAt(w, ox, oy, rq.cellWidth, rq.cellHeight, rq.columns, rq.rows);
  auto draw = [&] {
    DrawCells(w, ox, oy, rq.cellWidth, rq.cellHeight, rq.columns, rq.rows,
              [&](int cell) { return cell == under ? rq.highlightPicture : rq.cellsPicture; });
    InvalidateArea(w, rx, ry, rw, rh);
    RefreshWindow(w);
  };
  draw();
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    if (w->eventCode == EventMouseMove) {
      int u = CellAt(w, ox, oy, rq.cellWidth, rq.cellHeight, rq.columns, rq.rows);
      if (u != under) { under = u; draw(); }
    } else if (w->eventCode == EventLeftUp) {
      under = CellAt(w, ox, oy, rq.cellWidth, rq.cellHeight, rq.columns, rq.rows);
      if (under >= 0) rq.currentCell = under;
      break;
    }
  }
  CopyRect(w, save, rx, ry, rw, rh, false);
  std::free(save);
  InvalidateArea(w, rx, ry, rw, rh);
  // Called however the loop ended. Unless a cell was picked, currentCell is still what the first
  // callback stored.
  if (g.onRelease) {
    LockGuard lock;
    reinterpret_cast<GadgetPointerCallback>(g.onRelease)(list, index, 64, reinterpret_cast<intptr_t>(&rq),
                                                         0, 0, 0, 7);
  }
  RefreshWindow(w);
}

// Turns pointer motion into value steps, one per pixel, unhindered by screen edges because the
// hidden pointer returns to the centre after each move. A left release keeps the value; a right
// press restores the starting one and reports it to the callback as well.
void DragValueWheel(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  g.selected = 1;
  DrawGadget(w, list, index);
  int start = g.value();
  int sx = 0, sy = 0;
  WsPointerScreenPosition(w->hwnd, sx, sy);
  HidePointer(w);
  ParkPointer(w);
  int cx = w->clientWidth / 2, cy = w->clientHeight / 2;
  bool horizontal = g.orientation() == 0 || g.orientation() == 3;
  // onChange is stored under one general function type, so the handler must really have the
  // signature it is cast to here. The other loops expect different ones.
  auto cb = reinterpret_cast<GadgetValueCallback>(g.onChange);
  bool quit = false;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) { quit = true; break; }
    int code = w->eventCode;
    if (code == EventMouseMove) {
      // The park itself arrives as a move without motion: nothing to do.
      int delta = horizontal ? w->pointerX - cx : w->pointerY - cy;
      if (delta == 0) continue;
      // With a client area 800 wide cx is 400, and a move to 407 adds 7.
      int v = g.value() + delta;
      ParkPointer(w);
      // std::clamp requires ordered bounds, so a maximum below the minimum is raised to it.
      v = std::clamp(v, g.valueMin(), std::max(g.valueMin(), g.valueMax()));
      g.value() = v;
      if (cb) {
        LockGuard lock;
        cb(list, g.id, v);
      }
      DrawGadget(w, list, index);
      RefreshWindow(w);
    } else if (code == EventLeftUp) {
      break;
    } else if (code == EventRightDown) {
      g.value() = start;
      if (cb) {
        LockGuard lock;
        cb(list, g.id, start);
      }
      break;
    }
  }
  if (!quit) Redraw(w, list, index);
  g.selected = 0;
  DrawGadget(w, list, index);
  // The pointer goes back to where the drag began before it is shown, so it does not appear at the
  // centre first.
  WsWarpPointer(w->hwnd, sx, sy);
  ShowPointer(w);
  w->pressedGadget = -1;
}

// Parks the pointer as DragValueWheel does but stores no value: the offsets of each move go to the
// callback, which has to add them up itself.
void DragKnob(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  int sx = 0, sy = 0;
  WsPointerScreenPosition(w->hwnd, sx, sy);
  HidePointer(w);
  ParkPointer(w);
  int cx = w->clientWidth / 2, cy = w->clientHeight / 2;
  auto cb = reinterpret_cast<GadgetKnobCallback>(g.onChange);
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    if (w->eventCode == EventMouseMove) {
      int dx = w->pointerX - cx, dy = w->pointerY - cy;
      if (dx == 0 && dy == 0) continue;
      ParkPointer(w);
      if (cb) {
        LockGuard lock;
        cb(list, g.id, dx, dy);
      }
      RefreshWindow(w);
    } else if (w->eventCode == EventLeftUp) {
      break;
    }
  }
  WsWarpPointer(w->hwnd, sx, sy);
  ShowPointer(w);
  w->pressedGadget = -1;
}

// Moves the knob along its track and derives scrollTop from it. The gadget holds the new position
// while it is drawn and while onChange runs, then returns to the press values until the release
// commits the last position. A failed pump therefore leaves the press values.
void DragScrollerKnob(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  bool horizontal = g.orientation() == 0 || g.orientation() == 3;
  int length = horizontal ? g.width : g.height;
  int K = ScrollerKnobLength(g);
  int pressKnob = g.knobPos(), pressTop = g.scrollTop();
  int finalKnob = pressKnob, finalTop = pressTop;
  bool anchored = false;
  int anchor = 0, last = -100000;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    if (w->eventCode == EventMouseMove) {
      int p = horizontal ? w->pointerX : w->pointerY;
      // The first move sets the anchor and shifts nothing, so the knob does not jump to the
      // pointer.
      if (!anchored) { anchored = true; anchor = p; last = p; continue; }
      if (p == last) continue;
      last = p;
      int range = length - K;
      // The knob fills its track, so there is nothing to drag, and range is a divisor below.
      if (range <= 0) continue;
      int knob = std::clamp(pressKnob + (p - anchor), 0, range);
      EraseGadget(w, list, index);
      g.knobPos() = knob;
      // With a track of 200 and a knob of 40, range is 160; knob position 80 and 100 entries of
      // which 20 are visible give 80 * 80 / 160 = 40. The product is formed in 64 bits so long
      // lists do not overflow it.
      g.scrollTop() = g.scrollTotal() > g.visibleCount()
                          ? int(int64_t(g.scrollTotal() - g.visibleCount()) * knob / range) : 0;
      DrawGadget(w, list, index);
      if (g.onChange) {
        LockGuard lock;
        g.onChange();
      }
      // Read back after onChange, so a position the handler has adjusted is the one committed.
      finalKnob = g.knobPos();
      finalTop = g.scrollTop();
      g.knobPos() = pressKnob;
      g.scrollTop() = pressTop;
      RefreshWindow(w);
    } else if (w->eventCode == EventLeftUp) {
      g.knobPos() = finalKnob;
      g.scrollTop() = finalTop;
      Redraw(w, list, index);
      break;
    }
  }
  w->pressedGadget = -1;
}

// Follows the scroller's scheme with one value unit per pixel: the new value is in place for
// drawing and onChange, the press value between moves, and the release commits what was last
// shown.
void DragSlider(ToolkitWindow* w, GadgetList* list, int index) {
  Gadget& g = list->gadgets[index];
  int o = g.orientation();
  int pressValue = g.value(), shown = pressValue;
  bool anchored = false;
  int anchor = 0, last = -100000;
  for (;;) {
    if (PumpWindowMessage(w, 1) < 0) break;
    if (w->eventCode == EventMouseMove) {
      int p = (o == 1 || o == 4) ? w->pointerY : w->pointerX;
      if (!anchored) { anchored = true; anchor = p; last = p; continue; }
      if (p == last) continue;
      last = p;
      int nv = shown;
      // Counted from the press value, not the previous move: 30 dragged by 90 gives 120, held at a
      // sliderMax of 100, and the value leaves the end once the pointer is back within 70. Other
      // orientations keep the shown value.
      if (o == 0 || o == 3 || o == 1 || o == 4) nv = std::clamp(pressValue + (p - anchor), 0, std::max(0, g.sliderMax()));
      // Puts back the value last drawn, since the gadget holds the press value between moves and
      // EraseGadget has to work from what is on screen.
      g.value() = shown;
      EraseGadget(w, list, index);
      g.value() = nv;
      DrawGadget(w, list, index);
      if (g.onChange) {
        LockGuard lock;
        g.onChange();
      }
      shown = nv;
      g.value() = pressValue;
      RefreshWindow(w);
    } else if (w->eventCode == EventLeftUp) {
      g.value() = shown;
      Redraw(w, list, index);
      break;
    }
  }
  w->pressedGadget = -1;
}
