// Xlib back-end of the window layer, and the dispatch to the active back-end.
// One Display connection per window, so that a window is pumped only by the
// thread that made it (the start screen runs on its own thread).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <vector>
#include <mutex>

#include "platform/window_system.h"

namespace {

using Clock = std::chrono::steady_clock;
// Translate turns X events into messages on the window's queue; XNext hands those out first, then
// a paint if something is dirty, then a timer tick at most every 25 ms. XInvalidate merely grows a
// dirty rectangle, and Present later sends that part of the back buffer to the server, through
// shared memory when ShmFor can attach the buffer and with XPutImage otherwise. ShmFor recognises
// buffers made by WsAllocPixels. The Ws functions forward to the table chosen by WsUseBackend, or
// to the Xlib table while none is chosen.
constexpr auto kTickPeriod = std::chrono::milliseconds(25);

// Made by XOpen and freed by XClose, which also releases the X resources held here. The WsWindow
// pointer that callers hold is this object's address.
struct X11Window {
  Display* dpy = nullptr;
  Window win = 0;
  Atom wmDelete = 0, wmProtocols = 0, netWmState = 0, netWmStateMax = 0, netWmStateHidden = 0;
  // Borrowed from the caller of XSetBuffer: Present reads it and XClose does not free it, so it
  // must stay valid while it is set.
  const uint8_t* pixels = nullptr;
  // The stride counts pixels, not bytes: 832 means 3328 bytes a line at 4 bytes a pixel.
  int bw = 0, bh = 0, stride = 0;
  // Bounding box of what must be repainted, in buffer pixels; dr and db lie just past the last
  // column and row.
  int dirty = 0, dl = 0, dt = 0, dr = 0, db = 0;
  GC gc = nullptr;
  Clock::time_point nextTick;
  std::deque<WsEvent> queued;  // messages made from one X event (key + char)
  int sizeState = WsSizeRestored;
  // Start values that no real window has, so the first ConfigureNotify reports both a move and a
  // size.
  int lastX = -100000, lastY = -100000, lastW = -1, lastH = -1;
  int cursorHidden = 0;
  Cursor cursors[3] = {0, 0, 0};
  int mapped = 0;
  // Set when poll reports a broken connection; XNext returns -1 from then on.
  int dead = 0;
  // Shared-memory segments this window's connection has attached (by id);
  // -1 marks a segment the server could not attach (remote display).
  std::vector<std::pair<int, XShmSegmentInfo>> shm;
};

// Pixel buffers in shared memory, shown with XShmPutImage straight from
// where the toolkit draws.
struct ShmBuffer {
  int shmid;
  uint8_t* addr;
  size_t bytes;
  bool removed;
};
std::mutex shmMutex;
std::vector<ShmBuffer> shmBuffers;
// Per thread, because Xlib runs the error handler on the thread that reads the error. ShmFor can
// thus test the outcome of its own attach without seeing errors from another window's thread.
thread_local int lastXError = 0;
std::atomic<int> shmPaints{0}, plainPaints{0};

std::once_flag xThreadsOnce;

// A protocol error (a window that went away meanwhile, a selection owner
// that died) must not end the program, as Xlib's default handler would.
int LogXError(Display* dpy, XErrorEvent* e) {
  // ShmFor relies on this code to notice a refused attach.
  lastXError = e->error_code;
  char text[160];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X error ignored: %s (request %d)\n", text, int(e->request_code));
  return 0;
}

// Run once, through xThreadsOnce, before XOpen or XScreen opens a display, so that locking and the
// error handler are in place for the first connection.
void InitXlib() {
  XInitThreads();
  XSetErrorHandler(LogXError);
}

// Grows one bounding box instead of keeping a list. Squares of 10 pixels at (0, 0) and (50, 50)
// become the box from (0, 0) to (60, 60). Empty areas are skipped, as they would stretch the box
// for nothing.
void AddDirty(X11Window* w, int x, int y, int wd, int ht) {
  if (wd <= 0 || ht <= 0) return;
  if (!w->dirty) {
    w->dl = x; w->dt = y; w->dr = x + wd; w->db = y + ht; w->dirty = 1;
  } else {
    w->dl = std::min(w->dl, x); w->dt = std::min(w->dt, y);
    w->dr = std::max(w->dr, x + wd); w->db = std::max(w->db, y + ht);
  }
}

// The attached segment info of the window for a buffer in shared memory, or
// null when the buffer is not one of ours or the server cannot attach it.
XShmSegmentInfo* ShmFor(X11Window* w, const uint8_t* pixels, size_t needed) {
  ShmBuffer* buf = nullptr;
  {
    std::lock_guard<std::mutex> lock(shmMutex);
    for (ShmBuffer& b : shmBuffers)
      if (b.addr == pixels && b.bytes >= needed) buf = &b;
    if (!buf) return nullptr;
  }
  // The outcome is kept per window and segment, failures included, so a server that cannot attach
  // is asked once per buffer and not at every paint.
  for (auto& [id, info] : w->shm)
    if (id == buf->shmid) return info.shmid == -1 ? nullptr : &info;
  XShmSegmentInfo info{};
  info.shmid = buf->shmid;
  info.shmaddr = reinterpret_cast<char*>(buf->addr);
  info.readOnly = True;
  bool ok = XShmQueryExtension(w->dpy);
  if (ok) {
    // Cleared first, or an older error would be taken for a failed attach.
    lastXError = 0;
    // XShmAttach just queues the request, and a refusal comes back later as an X error. XSync
    // waits for the server, so LogXError has run by the time lastXError is tested.
    ok = XShmAttach(w->dpy, &info) && (XSync(w->dpy, False), lastXError == 0);
  }
  if (!ok) info.shmid = -1;
  w->shm.push_back({buf->shmid, info});
  if (ok) {
    // Attached: the segment goes away with its last user.
    std::lock_guard<std::mutex> lock(shmMutex);
    // Done after the server has attached, not before. The segment then disappears when its last
    // user detaches, even if this program ends without cleaning up.
    if (!buf->removed) { shmctl(buf->shmid, IPC_RMID, nullptr); buf->removed = true; }
  }
  // Points into w->shm, so it holds until the next buffer is added there; Present uses it at once.
  return ok ? &w->shm.back().second : nullptr;
}

// Sends the dirty part of the back buffer to the window and forgets the rectangle. XUpdate calls
// it directly, XNext when the queue has run empty.
void Present(X11Window* w) {
  if (!w->dirty) return;
  w->dirty = 0;
  // Dropping the rectangle of an unmapped window loses nothing: MapNotify marks the whole buffer
  // dirty again.
  if (!w->pixels || w->bw <= 0 || w->bh <= 0 || !w->mapped) return;
  // Clips to the buffer: with bw 800, a rectangle from 790 to 830 is cut to 790 to 800, and one
  // that lies wholly outside ends at the next test.
  int l = std::max(0, w->dl), t = std::max(0, w->dt);
  int r = std::min(w->bw, w->dr), b = std::min(w->bh, w->db);
  if (r <= l || b <= t) return;
  Visual* vis = DefaultVisual(w->dpy, DefaultScreen(w->dpy));
  int depth = DefaultDepth(w->dpy, DefaultScreen(w->dpy));
  // XShmCreateImage works out the line length from the width and takes no stride, so padded lines
  // have to go the other way.
  if (w->stride == w->bw) {
    if (XShmSegmentInfo* info = ShmFor(w, w->pixels, size_t(w->bw) * w->bh * 4)) {
      XImage* img = XShmCreateImage(w->dpy, vis, depth, ZPixmap,
                                    reinterpret_cast<char*>(const_cast<uint8_t*>(w->pixels)), info, w->bw, w->bh);
      if (img) {
        XShmPutImage(w->dpy, w->win, w->gc, img, l, t, l, t, r - l, b - t, False);
        shmPaints++;
        // The server reads the buffer itself: wait until it has, so the next
        // drawing does not race its reading.
        XSync(w->dpy, False);
        img->data = nullptr;
        XDestroyImage(img);
        return;
      }
    }
  }
  // The image wraps the back buffer itself: no copy on our side.
  XImage* img = XCreateImage(w->dpy, vis, depth, ZPixmap, 0,
                             reinterpret_cast<char*>(const_cast<uint8_t*>(w->pixels)), w->bw,
                             w->bh, 32, w->stride * 4);
  if (!img) return;
  // States the byte order of the buffer; Xlib swaps the bytes if the server uses the other one.
  img->byte_order = LSBFirst;
  XPutImage(w->dpy, w->win, w->gc, img, l, t, l, t, r - l, b - t);
  plainPaints++;
  // XDestroyImage would free the data along with the image, but the pixels belong to the caller.
  // XPutImage has already taken its copy, so a flush is enough here where the shared path needs a
  // sync.
  img->data = nullptr;
  XDestroyImage(img);
  XFlush(w->dpy);
}

// Letters of either case give the capital's code, so XK_a and XK_A both return 'A'. Function keys
// are counted from the first: XK_F5 gives WsKeyF1 + 4. A key without a mapping gives 0.
int VirtualKey(KeySym ks) {
  if (ks >= XK_a && ks <= XK_z) return 'A' + int(ks - XK_a);
  if (ks >= XK_A && ks <= XK_Z) return int(ks);
  if (ks >= XK_0 && ks <= XK_9) return int(ks);
  if (ks >= XK_F1 && ks <= XK_F12) return WsKeyF1 + int(ks - XK_F1);
  switch (ks) {
    case XK_BackSpace: return WsKeyBack;
    // X reports Shift+Tab as ISO_Left_Tab, a keysym of its own.
    case XK_Tab: case XK_ISO_Left_Tab: return WsKeyTab;
    case XK_Return: case XK_KP_Enter: return WsKeyReturn;
    case XK_Escape: return WsKeyEscape;
    case XK_space: return WsKeySpace;
    case XK_Prior: case XK_KP_Prior: return WsKeyPrior;
    case XK_Next: case XK_KP_Next: return WsKeyNext;
    case XK_End: case XK_KP_End: return WsKeyEnd;
    case XK_Home: case XK_KP_Home: return WsKeyHome;
    case XK_Left: case XK_KP_Left: return WsKeyLeft;
    case XK_Up: case XK_KP_Up: return WsKeyUp;
    case XK_Right: case XK_KP_Right: return WsKeyRight;
    case XK_Down: case XK_KP_Down: return WsKeyDown;
    case XK_Insert: case XK_KP_Insert: return WsKeyInsert;
    case XK_Delete: case XK_KP_Delete: return WsKeyDelete;
    case XK_Shift_L: case XK_Shift_R: return WsKeyShift;
    case XK_Control_L: case XK_Control_R: return WsKeyControl;
    case XK_Alt_L: case XK_Alt_R: return WsKeyMenu;
    default: return 0;
  }
}

// Works out the size state from the window manager's property and queues a message if it differs
// from the last one. Without the property the window counts as restored.
void ReadWmState(X11Window* w) {
  Atom type; int format; unsigned long n, after; unsigned char* data = nullptr;
  int maximised = 0, hidden = 0;
  if (XGetWindowProperty(w->dpy, w->win, w->netWmState, 0, 64, False, XA_ATOM, &type, &format,
                         &n, &after, &data) == Success && data) {
    // Xlib returns 32-bit property items as longs, the size of an Atom, so the cast fits on 64-bit
    // systems too.
    Atom* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < n; i++) {
      if (atoms[i] == w->netWmStateMax) maximised = 1;
      if (atoms[i] == w->netWmStateHidden) hidden = 1;
    }
    XFree(data);
  }
  // Hidden goes first: a maximised window that is minimised carries both atoms and must be
  // reported as minimised.
  int state = hidden ? WsSizeMinimized : maximised ? WsSizeMaximized : WsSizeRestored;
  if (state != w->sizeState) {
    w->sizeState = state;
    WsEvent ev; ev.kind = WsEventSizeState; ev.sizeState = state;
    w->queued.push_back(ev);
  }
}

// Turns one X event into zero or more messages on the window's queue.
void Translate(X11Window* w, XEvent& xe) {
  WsEvent ev;
  switch (xe.type) {
    case Expose:
      AddDirty(w, xe.xexpose.x, xe.xexpose.y, xe.xexpose.width, xe.xexpose.height);
      break;
    case MotionNotify: {
      // Coalesce to the latest position.
      XEvent more;
      while (XCheckTypedWindowEvent(w->dpy, w->win, MotionNotify, &more)) xe = more;
      ev.kind = WsEventMotion; ev.x = xe.xmotion.x; ev.y = xe.xmotion.y;
      w->queued.push_back(ev);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      unsigned b = xe.xbutton.button;
      // X reports a wheel notch as a press and a release of button 4 or 5. Counting the press
      // alone gives one message per notch, 120 for up and -120 for down.
      if (b == 4 || b == 5) {
        if (xe.type == ButtonPress) {
          ev.kind = WsEventWheel; ev.delta = b == 4 ? 120 : -120;
          // Wheel messages carry screen coordinates, unlike the button messages below, which are
          // relative to the window.
          ev.x = xe.xbutton.x_root; ev.y = xe.xbutton.y_root;
          w->queued.push_back(ev);
        }
        break;
      }
      // Buttons beyond the three known ones are ignored; the mapping below would turn them into
      // right clicks.
      if (b > 3) break;
      ev.kind = xe.type == ButtonPress ? WsEventButtonDown : WsEventButtonUp;
      ev.button = b == 1 ? WsButtonLeft : b == 2 ? WsButtonMiddle : WsButtonRight;
      ev.x = xe.xbutton.x; ev.y = xe.xbutton.y;
      w->queued.push_back(ev);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      char buf[16]; KeySym ks = 0;
      int n = XLookupString(&xe.xkey, buf, sizeof buf, &ks, nullptr);
      ev.kind = xe.type == KeyPress ? WsEventKeyDown : WsEventKeyUp;
      ev.key = VirtualKey(ks);
      w->queued.push_back(ev);
      if (xe.type == KeyPress) {
        int ch = 0;
        // Keysyms from 0x01000000 up hold the Unicode value in their low bits: 0x010020AC gives
        // 0x20AC, the euro sign. Other keys use the single byte from XLookupString, so Ctrl+C
        // gives 3.
        if ((ks & 0xff000000UL) == 0x01000000UL) ch = int(ks & 0xffff);
        else if (n == 1) ch = static_cast<unsigned char>(buf[0]);
        if (ch == 127) ch = 0;  // Delete has no character message
        if (ch > 0) {
          // Queued behind its key-down message, the same order that WsScriptKey produces.
          WsEvent c; c.kind = WsEventChar; c.ch = ch;
          w->queued.push_back(c);
        }
      }
      break;
    }
    case ClientMessage:
      // The close button merely queues a request; the window stays open until XClose.
      if (xe.xclient.message_type == w->wmProtocols &&
          Atom(xe.xclient.data.l[0]) == w->wmDelete) {
        ev.kind = WsEventClose;
        w->queued.push_back(ev);
      }
      break;
    case FocusIn:
      ev.kind = WsEventActivate;
      w->queued.push_back(ev);
      break;
    case MapNotify:
      w->mapped = 1;
      // What was drawn while unmapped was not shown, so the whole buffer is due.
      AddDirty(w, 0, 0, w->bw, w->bh);
      ReadWmState(w);
      break;
    case UnmapNotify:
      w->mapped = 0;
      ReadWmState(w);
      break;
    case PropertyNotify:
      if (xe.xproperty.atom == w->netWmState) ReadWmState(w);
      break;
    case ConfigureNotify: {
      int x = 0, y = 0; Window child;
      // The event's own position may be relative to the window manager's frame, so the position on
      // the screen is asked for instead.
      XTranslateCoordinates(w->dpy, w->win, DefaultRootWindow(w->dpy), 0, 0, &x, &y, &child);
      if (x != w->lastX || y != w->lastY) {
        w->lastX = x; w->lastY = y;
        ev.kind = WsEventMove; ev.x = x; ev.y = y;
        w->queued.push_back(ev);
      }
      // Compared separately from the position, so one event can give a move, a size, both or
      // neither.
      if (xe.xconfigure.width != w->lastW || xe.xconfigure.height != w->lastH) {
        w->lastW = xe.xconfigure.width; w->lastH = xe.xconfigure.height;
        WsEvent r; r.kind = WsEventResize; r.width = w->lastW; r.height = w->lastH;
        w->queued.push_back(r);
      }
      break;
    }
    default:
      break;
  }
}

// Opens a connection and creates an unmapped window; XShow makes it visible. Returns null if the
// display or the window cannot be made, with nothing left open.
WsWindow* XOpen(const char* title, int cw, int ch, int kind) {
  std::call_once(xThreadsOnce, InitXlib);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  auto* w = new X11Window;
  w->dpy = dpy;
  int scr = DefaultScreen(dpy);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = BlackPixel(dpy, scr);
  // Keeps the old picture in the top left corner while the window is resized, where X would
  // otherwise discard it.
  attrs.bit_gravity = NorthWestGravity;
  // X refuses a width or height of 0, hence the minimum of 1.
  w->win = XCreateWindow(dpy, RootWindow(dpy, scr), 0, 0, std::max(1, cw), std::max(1, ch), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixel | CWBitGravity, &attrs);
  if (!w->win) { XCloseDisplay(dpy); delete w; return nullptr; }
  // Translate depends on this mask: map, unmap and configure events come with StructureNotifyMask,
  // and changes of the window state with PropertyChangeMask.
  XSelectInput(dpy, w->win,
               ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                   ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                   FocusChangeMask | PropertyChangeMask);
  w->wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  w->wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  w->netWmState = XInternAtom(dpy, "_NET_WM_STATE", False);
  w->netWmStateMax = XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  w->netWmStateHidden = XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False);
  // Asks for a message when the user closes the window. Without it the window manager may cut the
  // connection instead.
  XSetWMProtocols(dpy, w->win, &w->wmDelete, 1);
  XStoreName(dpy, w->win, title ? title : "");
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  // XStoreName sets the older name property; this one is declared as UTF-8, which window managers
  // prefer.
  if (title)
    XChangeProperty(dpy, w->win, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
  if (kind == WsWindowPopup || kind == WsWindowMaximisedPopup) {
    // No decorations: the Motif hints every window manager understands.
    struct { unsigned long flags, functions, decorations; long input; unsigned long status; }
        hints = {2, 0, 0, 0, 0};
    Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    XChangeProperty(dpy, w->win, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
  }
  if (kind == WsWindowSplash) {
    // A window manager centres a splash window and gives it no frame.
    Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    Atom splash = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    XChangeProperty(dpy, w->win, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&splash), 1);
  }
  if (kind == WsWindowMaximisedPopup) {
    // Mapped maximised from the start.
    Atom state[2] = {w->netWmStateMax, XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    // Writing the property works before the window is mapped; afterwards the window manager has to
    // be asked by message, as XShow does.
    XChangeProperty(dpy, w->win, w->netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
  }
  w->gc = XCreateGC(dpy, w->win, 0, nullptr);
  w->cursors[0] = XCreateFontCursor(dpy, XC_left_ptr);
  w->cursors[1] = XCreateFontCursor(dpy, XC_crosshair);
  w->cursors[2] = XCreateFontCursor(dpy, XC_hand2);
  XDefineCursor(dpy, w->win, w->cursors[0]);
  w->nextTick = Clock::now() + kTickPeriod;
  XFlush(dpy);
  return reinterpret_cast<WsWindow*>(w);
}

X11Window* X(WsWindow* w) { return reinterpret_cast<X11Window*>(w); }

// Releases everything while the connection is still open and closes it last. The pixel buffer is
// left to its owner.
void XClose(WsWindow* ww) {
  X11Window* w = X(ww);
  if (!w) return;
  for (auto& [id, info] : w->shm)
    if (info.shmid != -1) XShmDetach(w->dpy, &info);
  for (Cursor c : w->cursors) if (c) XFreeCursor(w->dpy, c);
  if (w->gc) XFreeGC(w->dpy, w->gc);
  XDestroyWindow(w->dpy, w->win);
  XCloseDisplay(w->dpy);
  delete w;
}

void XShow(WsWindow* ww, int mode) {
  X11Window* w = X(ww);
  if (!w) return;
  if (mode == WsShowHidden) { XUnmapWindow(w->dpy, w->win); XFlush(w->dpy); return; }
  XMapRaised(w->dpy, w->win);
  if (mode == WsShowMaximized || mode == WsShowMinimized) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->win;
    e.xclient.format = 32;
    if (mode == WsShowMaximized) {
      e.xclient.message_type = w->netWmState;
      // The 1 asks the window manager to add the two states that follow, vertical and horizontal;
      // maximised needs both.
      e.xclient.data.l[0] = 1;
      e.xclient.data.l[1] = long(w->netWmStateMax);
      e.xclient.data.l[2] = long(XInternAtom(w->dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
      // Sent to the root window with these masks so that it reaches the window manager.
      XSendEvent(w->dpy, DefaultRootWindow(w->dpy), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
      XIconifyWindow(w->dpy, w->win, DefaultScreen(w->dpy));
    }
  }
  // Wait (briefly) for the map so that the first paint is not lost.
  for (int i = 0; i < 200 && !w->mapped; i++) {
    XEvent xe;
    // Takes out the map event alone, leaving the others in order for Drain. Going through
    // Translate sets mapped and marks the buffer dirty.
    if (XCheckTypedWindowEvent(w->dpy, w->win, MapNotify, &xe)) { Translate(w, xe); break; }
    XSync(w->dpy, False);
    struct timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
  }
  XFlush(w->dpy);
}

void XMove(WsWindow* ww, int x, int y) {
  X11Window* w = X(ww);
  if (!w) return;
  // A window manager places a new window where it likes unless the size
  // hints say that its position was asked for.
  if (XSizeHints* hints = XAllocSizeHints()) {
    long supplied = 0;
    // Reads the present hints first, so that a minimum size set by XMinimumSize survives.
    XGetWMNormalHints(w->dpy, w->win, hints, &supplied);
    hints->flags |= USPosition | PPosition;
    hints->x = x;
    hints->y = y;
    XSetWMNormalHints(w->dpy, w->win, hints);
    XFree(hints);
  }
  XMoveWindow(w->dpy, w->win, x, y);
  XFlush(w->dpy);
}

// Marks nothing dirty: a new buffer appears after the caller invalidates, or once the window is
// mapped.
void XSetBuffer(WsWindow* ww, const uint8_t* px, int bw, int bh, int stride) {
  X11Window* w = X(ww);
  if (!w) return;
  w->pixels = px; w->bw = bw; w->bh = bh; w->stride = stride;
}

void XInvalidate(WsWindow* ww, int x, int y, int wd, int ht) {
  if (X11Window* w = X(ww)) AddDirty(w, x, y, wd, ht);
}

void XUpdate(WsWindow* ww) {
  if (X11Window* w = X(ww)) Present(w);
}

// Reads everything the connection holds into the window's queue.
void Drain(X11Window* w) {
  while (XPending(w->dpy) > 0) {
    XEvent xe;
    XNextEvent(w->dpy, &xe);
    // A window keeps its connection to itself, so events for another window id are dropped.
    if (xe.xany.window != w->win) continue;
    Translate(w, xe);
  }
}

// Returns 1 with an event, 0 if a non-blocking call finds nothing, and -1 for a null window or a
// lost connection.
int XNext(WsWindow* ww, WsEvent& ev, int block) {
  X11Window* w = X(ww);
  if (!w || w->dead) return -1;
  for (;;) {
    if (w->queued.empty()) Drain(w);
    if (!w->queued.empty()) {
      ev = w->queued.front();
      w->queued.pop_front();
      return 1;
    }
    // Painting waits until the queue is empty, so a burst of invalidations between events ends in
    // one Present. The paint message tells the caller that it has happened.
    if (w->dirty) {
      Present(w);
      ev = WsEvent{}; ev.kind = WsEventPaint;
      return 1;
    }
    auto now = Clock::now();
    if (now >= w->nextTick) {
      // Coalesced: however late we are, one tick and the next one 25 ms on.
      w->nextTick = now + kTickPeriod;
      ev = WsEvent{}; ev.kind = WsEventTimer;
      return 1;
    }
    if (!block) return 0;
    // Requests still in Xlib's buffer must go out before sleeping, or the replies waited for might
    // not come.
    XFlush(w->dpy);
    pollfd pfd{ConnectionNumber(w->dpy), POLLIN, 0};
    int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(w->nextTick - now).count());
    // The time left is rounded down to whole milliseconds, so 0.4 ms would become 0 and make the
    // loop spin; the minimum is 1.
    int r = poll(&pfd, 1, std::max(ms, 1));
    if (r > 0 && (pfd.revents & (POLLERR | POLLHUP))) { w->dead = 1; return -1; }
  }
}

// Tests the same sources as XNext, a due tick included, without taking anything.
int XWaiting(WsWindow* ww) {
  X11Window* w = X(ww);
  if (!w) return 0;
  if (w->queued.empty()) Drain(w);
  return !w->queued.empty() || w->dirty || Clock::now() >= w->nextTick;
}

void XCapture(WsWindow* ww, int on) {
  // X grabs the pointer for the window by itself while a button is down;
  // nothing to do on either side.
  (void)ww; (void)on;
}

void XCursorVisible(WsWindow* ww, int visible) {
  X11Window* w = X(ww);
  if (!w) return;
  // The flag keeps hide and show requests paired: a second hide sends nothing, so one show is
  // enough to undo it.
  if (!visible && !w->cursorHidden) { XFixesHideCursor(w->dpy, w->win); w->cursorHidden = 1; }
  if (visible && w->cursorHidden) { XFixesShowCursor(w->dpy, w->win); w->cursorHidden = 0; }
  XFlush(w->dpy);
}

void XWarp(WsWindow* ww, int x, int y) {
  X11Window* w = X(ww);
  if (!w) return;
  // With the root window as destination, x and y are screen coordinates.
  XWarpPointer(w->dpy, None, DefaultRootWindow(w->dpy), 0, 0, 0, 0, x, y);
  XFlush(w->dpy);
}

int XPointerPos(WsWindow* ww, int& x, int& y) {
  X11Window* w = X(ww);
  if (!w) return 0;
  Window root, child; int wx, wy; unsigned mask;
  // Stores the position on the screen; the one inside the window, wx and wy, is dropped. The
  // result is 0 if the pointer is on another screen.
  return XQueryPointer(w->dpy, w->win, &root, &child, &x, &y, &wx, &wy, &mask) ? 1 : 0;
}

int XOrigin(WsWindow* ww, int& x, int& y) {
  X11Window* w = X(ww);
  if (!w) return 0;
  Window child;
  return XTranslateCoordinates(w->dpy, w->win, DefaultRootWindow(w->dpy), 0, 0, &x, &y, &child)
             ? 1 : 0;
}

void XCursorShape(WsWindow* ww, int shape) {
  X11Window* w = X(ww);
  // Shapes are indexes into cursors: 0 arrow, 1 crosshair, 2 hand. Others leave the cursor as it
  // is.
  if (!w || shape < 0 || shape > 2) return;
  XDefineCursor(w->dpy, w->win, w->cursors[shape]);
  XFlush(w->dpy);
}

void XTitle(WsWindow* ww, const char* title) {
  X11Window* w = X(ww);
  if (!w || !title) return;
  XStoreName(w->dpy, w->win, title);
  Atom utf8 = XInternAtom(w->dpy, "UTF8_STRING", False);
  Atom netName = XInternAtom(w->dpy, "_NET_WM_NAME", False);
  XChangeProperty(w->dpy, w->win, netName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
  XFlush(w->dpy);
}

void XMinimumSize(WsWindow* ww, int mw, int mh) {
  X11Window* w = X(ww);
  if (!w) return;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  // As in XMove, the hints are read before they are changed, which keeps a requested position.
  XGetWMNormalHints(w->dpy, w->win, hints, &supplied);
  hints->flags |= PMinSize;
  hints->min_width = std::max(1, mw);
  hints->min_height = std::max(1, mh);
  XSetWMNormalHints(w->dpy, w->win, hints);
  XFree(hints);
  XFlush(w->dpy);
}

void XResize(WsWindow* ww, int cw, int ch) {
  X11Window* w = X(ww);
  if (!w) return;
  // The minimum of 1 also stops a negative size from turning into a huge unsigned one.
  XResizeWindow(w->dpy, w->win, unsigned(std::max(1, cw)), unsigned(std::max(1, ch)));
  XFlush(w->dpy);
}

// Uses a short-lived connection of its own, so it works before any window exists. If that fails,
// sw and sh stay unchanged.
int XScreen(int& sw, int& sh) {
  std::call_once(xThreadsOnce, InitXlib);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 0;
  sw = DisplayWidth(dpy, DefaultScreen(dpy));
  sh = DisplayHeight(dpy, DefaultScreen(dpy));
  XCloseDisplay(dpy);
  return 1;
}

}  // namespace

// Clipboard functions live in x11_clipboard.cpp.
int X11ClipboardSet(WsWindow* win, const char16_t* text, size_t units);
int X11ClipboardGet(WsWindow* win, std::u16string& out);
// For the clipboard: the window's own connection.
Display* X11DisplayOf(WsWindow* w) { return w ? X(w)->dpy : nullptr; }
unsigned long X11WindowOf(WsWindow* w) { return w ? X(w)->win : 0; }
// A selection reply read on the window's connection must not lose the other
// messages that arrive meanwhile: they are put on the window's queue.
void X11Requeue(WsWindow* w, XEvent& xe) {
  if (w && xe.xany.window == X(w)->win) Translate(X(w), xe);
}

const WsBackend* WsX11Backend() {
  // Matched by position to the fields of WsBackend, like the scripted table; a swap of two entries
  // with the same signature would compile.
  static const WsBackend b = {XOpen, XClose, XShow, XMove, XSetBuffer, XInvalidate, XUpdate,
                              XNext, XWaiting, XCapture, XCursorVisible, XWarp, XPointerPos,
                              XOrigin, XCursorShape, X11ClipboardSet, X11ClipboardGet, XScreen, XTitle,
                              XMinimumSize, XResize};
  return &b;
}

// ---- Dispatch ---------------------------------------------------------------
namespace {
std::atomic<const WsBackend*> activeBackend{nullptr};
std::atomic<int> cursorCount{0};
}  // namespace

// Switch while no window is open: a handle is cast to the struct of the active back-end, so one
// made by the other would be misread.
void WsUseBackend(const WsBackend* backend) { activeBackend.store(backend); }
const WsBackend* WsActiveBackend() {
  const WsBackend* b = activeBackend.load();
  return b ? b : WsX11Backend();
}

WsWindow* WsOpenWindow(const char* t, int w, int h, int kind) { return WsActiveBackend()->open(t, w, h, kind); }
void WsCloseWindow(WsWindow* w) { if (w) WsActiveBackend()->close(w); }
void WsShowWindow(WsWindow* w, int m) { if (w) WsActiveBackend()->show(w, m); }
void WsMoveWindow(WsWindow* w, int x, int y) { if (w) WsActiveBackend()->move(w, x, y); }
void WsSetWindowTitle(WsWindow* w, const char* t) { if (w) WsActiveBackend()->title(w, t); }
void WsSetMinimumSize(WsWindow* w, int mw, int mh) {
  // A back-end may leave this entry and resize null; the other entries are called without a test.
  if (w && WsActiveBackend()->minimumSize) WsActiveBackend()->minimumSize(w, mw, mh);
}
void WsResizeWindow(WsWindow* w, int cw, int ch) {
  if (w && WsActiveBackend()->resize) WsActiveBackend()->resize(w, cw, ch);
}
void WsSetBackBuffer(WsWindow* w, const uint8_t* p, int bw, int bh, int s) {
  if (w) WsActiveBackend()->setBackBuffer(w, p, bw, bh, s);
}
void WsInvalidate(WsWindow* w, int x, int y, int wd, int ht) {
  if (w) WsActiveBackend()->invalidate(w, x, y, wd, ht);
}
void WsUpdateNow(WsWindow* w) { if (w) WsActiveBackend()->update(w); }
int WsNextEvent(WsWindow* w, WsEvent& ev, int block) { return w ? WsActiveBackend()->next(w, ev, block) : -1; }
int WsEventWaiting(WsWindow* w) { return w ? WsActiveBackend()->waiting(w) : 0; }
void WsCapturePointer(WsWindow* w, int on) { if (w) WsActiveBackend()->capture(w, on); }
// Counts calls for the whole program, and the cursor shows while the count is 0 or more. From 0,
// two hides give -2, so it takes two shows to bring it back.
int WsShowCursor(WsWindow* w, int show) {
  int n = show ? ++cursorCount : --cursorCount;
  if (w) WsActiveBackend()->cursorVisible(w, n >= 0);
  return n;
}
void WsWarpPointer(WsWindow* w, int x, int y) { if (w) WsActiveBackend()->warp(w, x, y); }
int WsPointerScreenPosition(WsWindow* w, int& x, int& y) { return w ? WsActiveBackend()->pointer(w, x, y) : 0; }
int WsWindowScreenOrigin(WsWindow* w, int& x, int& y) { return w ? WsActiveBackend()->origin(w, x, y) : 0; }
void WsSetCursorShape(WsWindow* w, int s) { if (w) WsActiveBackend()->cursorShape(w, s); }
// The window may be null here: X11ClipboardSet does not use it, and X11ClipboardGet needs it just
// when another program owns the text.
int WsClipboardSetText(WsWindow* w, const char16_t* t, size_t n) { return WsActiveBackend()->clipSet(w, t, n); }
int WsClipboardGetText(WsWindow* w, std::u16string& out) { return WsActiveBackend()->clipGet(w, out); }
int WsScreenSize(int& w, int& h) { return WsActiveBackend()->screen(w, h); }
void X11ClipboardShutdown();
// Goes straight to the X clipboard, whichever back-end is active; if its thread was not started,
// nothing happens.
void WsShutdownClipboard() { X11ClipboardShutdown(); }

// ---- Pixel buffers -------------------------------------------------------------
uint8_t* WsAllocPixels(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (WsActiveBackend() == WsX11Backend()) {
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id >= 0) {
      void* addr = shmat(id, nullptr, 0);
      // shmat reports failure as -1, not as null.
      if (addr != reinterpret_cast<void*>(-1)) {
        std::lock_guard<std::mutex> lock(shmMutex);
        shmBuffers.push_back({id, static_cast<uint8_t*>(addr), bytes, false});
        return static_cast<uint8_t*>(addr);
      }
      // A segment outlives the process unless removed, so one that could not be mapped is dropped
      // here.
      shmctl(id, IPC_RMID, nullptr);
    }
  }
  return static_cast<uint8_t*>(std::malloc(bytes));
}

// The list, not the active back-end, decides how to release, so a buffer is freed correctly even
// after a switch. An address not in the list is taken to come from malloc. Null is ignored.
void WsFreePixels(uint8_t* pixels) {
  if (!pixels) return;
  {
    std::lock_guard<std::mutex> lock(shmMutex);
    for (size_t i = 0; i < shmBuffers.size(); i++)
      if (shmBuffers[i].addr == pixels) {
        ShmBuffer b = shmBuffers[i];
        shmBuffers.erase(shmBuffers.begin() + long(i));
        shmdt(b.addr);
        // Still needed if no window managed to attach the buffer, because ShmFor marks it for
        // removal after success alone.
        if (!b.removed) shmctl(b.shmid, IPC_RMID, nullptr);
        return;
      }
  }
  std::free(pixels);
}

// Totals over all windows since the program started: paints through shared memory and paints
// through XPutImage. Calls of Present that drew nothing are not counted.
void WsPaintCounts(int& shared, int& plain) {
  shared = shmPaints.load();
  plain = plainPaints.load();
}
