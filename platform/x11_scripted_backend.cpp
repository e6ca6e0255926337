// Scripted stand-in for the X11 back-end: the tests push the messages a user
// would cause and read back what the toolkit asked the window system to do.
#include <deque>
#include <mutex>

#include "platform/window_system.h"

namespace {

// Simulates a window system in memory. The WsScript functions append events to a window's queue,
// and SNext hands them out in order, then a paint if the window is dirty, then made-up timer
// ticks. Most other back-end functions just store their arguments in rec, which WsScriptState
// exposes. A WsWindow pointer here is a ScriptWindow in disguise, while the clipboard text and
// lastWindow are shared by all windows.
struct ScriptWindow {
  std::deque<WsEvent> queue;
  WsScriptRecord rec;
  int dirty = 0;
  int idleTicks = 0;
};

std::mutex scriptMutex;
// Set by SOpen and cleared when that same window closes. After opening A then B, closing A leaves
// B here; closing B leaves null, not A.
ScriptWindow* lastWindow = nullptr;
std::u16string clipboardText;

ScriptWindow* S(WsWindow* w) { return reinterpret_cast<ScriptWindow*>(w); }

WsWindow* SOpen(const char*, int, int, int) {
  auto* w = new ScriptWindow;
  lastWindow = w;
  return reinterpret_cast<WsWindow*>(w);
}
void SClose(WsWindow* w) {
  if (S(w) == lastWindow) lastWindow = nullptr;
  delete S(w);
}
void SShow(WsWindow* w, int m) { S(w)->rec.shown = m; }
void SMove(WsWindow*, int, int) {}
void SBuffer(WsWindow*, const uint8_t*, int, int, int) {}
void SInvalidate(WsWindow* w, int, int, int, int) { S(w)->dirty = 1; }
// Counts a present just when something was invalidated: three SInvalidate calls and one SUpdate
// add 1.
void SUpdate(WsWindow* w) {
  if (S(w)->dirty) { S(w)->dirty = 0; S(w)->rec.presents++; }
}
// Returns 1 with an event, 0 when a non-blocking call finds nothing, and -1 once the idle limit is
// passed.
int SNext(WsWindow* ww, WsEvent& ev, int block) {
  ScriptWindow* w = S(ww);
  if (!w->queue.empty()) {
    ev = w->queue.front();
    w->queue.pop_front();
    // A real event restarts the idle count, so the limit applies to 20000 ticks without one
    // between them.
    w->idleTicks = 0;
    if (ev.kind == WsEventMotion || ev.kind == WsEventButtonDown || ev.kind == WsEventButtonUp) {
      // Events carry window coordinates and the record holds screen ones: with the origin at (100,
      // 50), an event at (10, 20) gives (110, 70).
      w->rec.pointerX = w->rec.originX + ev.x;
      w->rec.pointerY = w->rec.originY + ev.y;
    }
    return 1;
  }
  if (w->dirty) {
    w->dirty = 0;
    w->rec.presents++;
    ev = WsEvent{}; ev.kind = WsEventPaint;
    return 1;
  }
  if (!block) return 0;
  // An empty queue with a blocking wait: the tick keeps loops alive; a loop
  // that never ends on its own is cut off so that a faulty test cannot hang.
  if (++w->idleTicks > 20000) return -1;
  w->rec.ticksServed++;
  ev = WsEvent{}; ev.kind = WsEventTimer;
  return 1;
}
// Timer ticks do not count as waiting, although a blocking SNext would deliver one.
int SWaiting(WsWindow* w) { return !S(w)->queue.empty() || S(w)->dirty; }
void SCapture(WsWindow* w, int on) { S(w)->rec.captured = on; }
void SCursorVisible(WsWindow* w, int visible) { S(w)->rec.cursorHidden = visible ? 0 : 1; }
// Takes screen coordinates and queues no motion event; a test that wants one pushes it.
void SWarp(WsWindow* w, int x, int y) {
  S(w)->rec.warps.push_back({x, y});
  S(w)->rec.pointerX = x;
  S(w)->rec.pointerY = y;
}
int SPointer(WsWindow* w, int& x, int& y) { x = S(w)->rec.pointerX; y = S(w)->rec.pointerY; return 1; }
int SOrigin(WsWindow* w, int& x, int& y) { x = S(w)->rec.originX; y = S(w)->rec.originY; return 1; }
void SCursorShape(WsWindow* w, int s) { S(w)->rec.cursorShape = s; }
int SClipSet(WsWindow*, const char16_t* t, size_t n) {
  std::lock_guard<std::mutex> lock(scriptMutex);
  clipboardText.assign(t, n);
  return 1;
}
int SClipGet(WsWindow*, std::u16string& out) {
  std::lock_guard<std::mutex> lock(scriptMutex);
  // Setting an empty text therefore reads back as no text, with out left unchanged.
  if (clipboardText.empty()) return 0;
  out = clipboardText;
  return 1;
}
int SScreen(int& w, int& h) { w = 1920; h = 1080; return 1; }
void STitle(WsWindow* w, const char* t) { S(w)->rec.title = t ? t : ""; }
void SMinimumSize(WsWindow* w, int mw, int mh) {
  S(w)->rec.minimumWidth = mw;
  S(w)->rec.minimumHeight = mh;
}
void SResize(WsWindow* w, int cw, int ch) {
  S(w)->rec.resizedWidth = cw;
  S(w)->rec.resizedHeight = ch;
}

}  // namespace

const WsBackend* WsScriptedBackend() {
  // The entries are matched by position, so their order must follow the fields of WsBackend.
  static const WsBackend b = {SOpen, SClose, SShow, SMove, SBuffer, SInvalidate, SUpdate,
                              SNext, SWaiting, SCapture, SCursorVisible, SWarp, SPointer,
                              SOrigin, SCursorShape, SClipSet, SClipGet, SScreen, STitle,
                              SMinimumSize, SResize};
  return &b;
}

void WsScriptPush(WsWindow* win, const WsEvent& ev) { S(win)->queue.push_back(ev); }
void WsScriptMove(WsWindow* win, int x, int y) {
  WsEvent e; e.kind = WsEventMotion; e.x = x; e.y = y;
  WsScriptPush(win, e);
}
void WsScriptPress(WsWindow* win, int x, int y, int button) {
  WsEvent e; e.kind = WsEventButtonDown; e.x = x; e.y = y; e.button = button;
  WsScriptPush(win, e);
}
void WsScriptRelease(WsWindow* win, int x, int y, int button) {
  WsEvent e; e.kind = WsEventButtonUp; e.x = x; e.y = y; e.button = button;
  WsScriptPush(win, e);
}
void WsScriptClick(WsWindow* win, int x, int y, int button) {
  WsScriptMove(win, x, y);
  WsScriptPress(win, x, y, button);
  WsScriptRelease(win, x, y, button);
}
// Queues down, character, up, or just down and up when ch is 0.
void WsScriptKey(WsWindow* win, int key, int ch) {
  WsEvent d; d.kind = WsEventKeyDown; d.key = key;
  WsScriptPush(win, d);
  if (ch) WsScriptChar(win, ch);
  WsEvent u; u.kind = WsEventKeyUp; u.key = key;
  WsScriptPush(win, u);
}
void WsScriptChar(WsWindow* win, int ch) {
  WsEvent c; c.kind = WsEventChar; c.ch = ch;
  WsScriptPush(win, c);
}
// One character event per UTF-16 unit and no key events; a surrogate pair gives two.
void WsScriptText(WsWindow* win, const std::u16string& text) {
  for (char16_t c : text) WsScriptChar(win, c);
}
size_t WsScriptQueued(WsWindow* win) { return S(win)->queue.size(); }
// The reference is into the window itself and ends with SClose.
WsScriptRecord& WsScriptState(WsWindow* win) { return S(win)->rec; }
WsWindow* WsScriptLastWindow() { return reinterpret_cast<WsWindow*>(lastWindow); }
std::u16string& WsScriptClipboard() { return clipboardText; }
