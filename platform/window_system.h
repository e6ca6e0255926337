// The small window layer under the toolkit: top-level windows that show a
// software back buffer, their input as a message stream, pointer and cursor
// control and clipboard text. Two back-ends: plain Xlib (one Display
// connection per window, so that every thread pumps its own window) and a
// scripted one for unit tests (events are injected, presents and cursor and
// clipboard calls are recorded).
//
// Message order as the toolkit expects it: input first (pointer moves
// coalesced to the latest), a paint only when no input is waiting, the
// 25-millisecond timer last and coalesced.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WsWindow;

enum WsEventKind {
  WsEventNone = 0,
  WsEventMotion,       // x, y client
  WsEventButtonDown,   // button, x, y
  WsEventButtonUp,     // button, x, y
  WsEventWheel,        // delta (multiples of 120), x, y in screen coordinates
  WsEventKeyDown,      // key (virtual key code)
  WsEventKeyUp,        // key
  WsEventChar,         // ch (one UTF-16 unit)
  WsEventTimer,        // the 25 ms tick
  WsEventClose,        // the user asked to close the window
  WsEventPaint,        // the back buffer was just shown
  WsEventActivate,     // the window got the focus / was uncovered: repaint all
  WsEventSizeState,    // sizeState changed (restored, minimised, maximised)
  WsEventMove,         // x, y: new outer top-left on the screen
  WsEventResize,       // width, height: new outer size
};

enum WsButton { WsButtonLeft = 1, WsButtonMiddle = 2, WsButtonRight = 3 };
enum WsSizeState { WsSizeRestored = 0, WsSizeMinimized = 1, WsSizeMaximized = 2 };
enum WsCursorShape { WsCursorArrow = 0, WsCursorCross = 1, WsCursorHand = 2 };
enum WsShowMode { WsShowHidden = 0, WsShowNormal = 1, WsShowMaximized = 2, WsShowMinimized = 3 };
// Window kinds of WsOpenWindow. A splash window carries the splash window
// type, which window managers show without a frame.
enum WsWindowKind {
  WsWindowFramed = 0, WsWindowMaximisedPopup = 1, WsWindowPopup = 2, WsWindowSplash = 3
};

// Virtual key codes (the numbering the program's key handling uses).
enum WsKey {
  WsKeyBack = 8, WsKeyTab = 9, WsKeyReturn = 13, WsKeyShift = 16, WsKeyControl = 17,
  WsKeyMenu = 18, WsKeyEscape = 27, WsKeySpace = 32, WsKeyPrior = 33, WsKeyNext = 34,
  WsKeyEnd = 35, WsKeyHome = 36, WsKeyLeft = 37, WsKeyUp = 38, WsKeyRight = 39,
  WsKeyDown = 40, WsKeyInsert = 45, WsKeyDelete = 46, WsKeyF1 = 0x70,
};

struct WsEvent {
  int kind = WsEventNone;
  int x = 0, y = 0;
  int button = 0;
  int key = 0;
  int ch = 0;
  int delta = 0;
  int width = 0, height = 0;
  int sizeState = 0;
};

// ---- Window calls (dispatched to the active back-end) -----------------------
// Opens a hidden window of the kind with a client area of w x h; null when
// there is no display or the window cannot be made.
WsWindow* WsOpenWindow(const char* titleUtf8, int w, int h, int kind);
void WsCloseWindow(WsWindow* win);
void WsShowWindow(WsWindow* win, int showMode);
// Moves the window's outer top-left to x, y; also given to the window
// manager as the asked-for position, so a window moved before it is shown
// opens there.
void WsMoveWindow(WsWindow* win, int x, int y);
void WsSetWindowTitle(WsWindow* win, const char* titleUtf8);
// The smallest client size the window manager may give the window.
void WsSetMinimumSize(WsWindow* win, int w, int h);
// Asks for a new client size (the resize arrives later as WsEventResize).
void WsResizeWindow(WsWindow* win, int w, int h);
// The pixels shown by the next paints: 4 bytes B, G, R, x per pixel, rows of
// `stride` pixels. Not copied: the window reads them at each paint.
void WsSetBackBuffer(WsWindow* win, const uint8_t* pixels, int w, int h, int stride);
// Back-buffer memory: shared with the X server where it can be (the paint
// then needs no transfer through the socket), plain heap memory otherwise.
// A buffer from WsAllocPixels must be freed with WsFreePixels, never free().
uint8_t* WsAllocPixels(size_t bytes);
void WsFreePixels(uint8_t* pixels);
// Paints shown so far through shared memory and through the socket.
void WsPaintCounts(int& shared, int& plain);
// Adds a rectangle to the area the next paint shows.
void WsInvalidate(WsWindow* win, int x, int y, int w, int h);
// Shows the accumulated area now.
void WsUpdateNow(WsWindow* win);
// Next message of the window: 1 with `ev` filled, 0 when `block` is 0 and
// nothing is waiting, -1 when the connection is gone.
int WsNextEvent(WsWindow* win, WsEvent& ev, int block);
// 1 when a message (input, paint or a due tick) is waiting.
int WsEventWaiting(WsWindow* win);
void WsCapturePointer(WsWindow* win, int on);
// Win32-style display counter: the cursor shows while the count is >= 0.
// Returns the new count.
int WsShowCursor(WsWindow* win, int show);
void WsWarpPointer(WsWindow* win, int screenX, int screenY);
int WsPointerScreenPosition(WsWindow* win, int& x, int& y);
int WsWindowScreenOrigin(WsWindow* win, int& x, int& y);
void WsSetCursorShape(WsWindow* win, int shape);
// Clipboard text (UTF-16). Set: 1 on success. Get: 1 when text was found.
int WsClipboardSetText(WsWindow* win, const char16_t* text, size_t units);
int WsClipboardGetText(WsWindow* win, std::u16string& out);
// Ends the clipboard's own connection and thread (before a display is shut
// down on purpose); the next copy starts them again.
void WsShutdownClipboard();
// Size of the screen the windows open on; 0 when there is no display.
int WsScreenSize(int& w, int& h);

// ---- Back-end selection -----------------------------------------------------
struct WsBackend {
  WsWindow* (*open)(const char* titleUtf8, int w, int h, int kind);
  void (*close)(WsWindow*);
  void (*show)(WsWindow*, int);
  void (*move)(WsWindow*, int, int);
  void (*setBackBuffer)(WsWindow*, const uint8_t*, int, int, int);
  void (*invalidate)(WsWindow*, int, int, int, int);
  void (*update)(WsWindow*);
  int (*next)(WsWindow*, WsEvent&, int);
  int (*waiting)(WsWindow*);
  void (*capture)(WsWindow*, int);
  void (*cursorVisible)(WsWindow*, int);
  void (*warp)(WsWindow*, int, int);
  int (*pointer)(WsWindow*, int&, int&);
  int (*origin)(WsWindow*, int&, int&);
  void (*cursorShape)(WsWindow*, int);
  int (*clipSet)(WsWindow*, const char16_t*, size_t);
  int (*clipGet)(WsWindow*, std::u16string&);
  int (*screen)(int&, int&);
  void (*title)(WsWindow*, const char*);
  void (*minimumSize)(WsWindow*, int, int);
  void (*resize)(WsWindow*, int, int);
};
const WsBackend* WsX11Backend();
const WsBackend* WsScriptedBackend();
// The back-end used by every call above (X11 unless a test chose otherwise).
void WsUseBackend(const WsBackend* backend);
const WsBackend* WsActiveBackend();

// ---- Scripted back-end (tests) ----------------------------------------------
struct WsScriptRecord {
  int presents = 0;             // paints shown
  int cursorHidden = 0;         // 1 while the cursor is hidden
  int cursorShape = 0;
  int captured = 0;
  std::vector<std::pair<int, int>> warps;  // screen positions warped to
  int pointerX = 0, pointerY = 0;          // screen position of the pointer
  int originX = 0, originY = 0;            // window's client origin on the screen
  int ticksServed = 0;          // ticks handed out because the queue was empty
  int shown = 0;
  std::string title;
  int minimumWidth = 0, minimumHeight = 0;  // the last minimum size set
  int resizedWidth = 0, resizedHeight = 0;  // the last client size asked for
};
// Appends a message to the window's queue.
void WsScriptPush(WsWindow* win, const WsEvent& ev);
// Helpers that push the messages of one user action.
void WsScriptMove(WsWindow* win, int x, int y);
void WsScriptClick(WsWindow* win, int x, int y, int button = WsButtonLeft);
void WsScriptPress(WsWindow* win, int x, int y, int button = WsButtonLeft);
void WsScriptRelease(WsWindow* win, int x, int y, int button = WsButtonLeft);
// Key down, the character when it has one, key up.
void WsScriptKey(WsWindow* win, int key, int ch = 0);
void WsScriptChar(WsWindow* win, int ch);
void WsScriptText(WsWindow* win, const std::u16string& text);
size_t WsScriptQueued(WsWindow* win);
WsScriptRecord& WsScriptState(WsWindow* win);
// The last window the scripted back-end opened.
WsWindow* WsScriptLastWindow();
// Clipboard of the scripted back-end.
std::u16string& WsScriptClipboard();
