// Clipboard text over X selections. A small thread with its own connection
// owns the CLIPBOARD selection and answers other programs' requests, so a
// copy stays available while the main thread is busy rendering.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/window_system.h"

// A copy is kept in one ClipboardOwner, and Serve, on its own thread, claims the selection and
// sends the text to whoever asks. X11ClipboardSet starts that thread on first use, stores the
// text, sets claimPending and writes a byte to a pipe to wake it. X11ClipboardGet answers from the
// stored text while this process is the owner; otherwise it asks the owner over the window's
// connection and waits up to half a second. One mutex guards the text and the flags.
Display* X11DisplayOf(WsWindow* w);
unsigned long X11WindowOf(WsWindow* w);
void X11Requeue(WsWindow* w, XEvent& xe);

namespace {

// The display, window and atoms are filled in before the thread starts, so Serve reads them
// without the mutex; textUtf8 and the flags change while it runs and need it.
struct ClipboardOwner {
  std::mutex mutex;
  std::string textUtf8;   // what we offer
  bool started = false;
  bool failed = false;
  int wakeFds[2] = {-1, -1};
  Display* dpy = nullptr;
  Window win = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0;
  bool claimPending = false;
  bool owned = false;
  bool stop = false;
  std::thread thread;
};

ClipboardOwner& Owner() {
  // Not deleted, because destroying a std::thread that is still joinable would end the program.
  static ClipboardOwner* o = new ClipboardOwner;  // lives as long as its thread
  return *o;
}

void Serve(ClipboardOwner& o) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(o.mutex);
      if (o.claimPending) {
        XSetSelectionOwner(o.dpy, o.clipboard, o.win, CurrentTime);
        // Asking back is a round trip that shows whether the claim took effect. Events read in
        // meanwhile land in Xlib's own queue, so the XPending loop has to come between this and
        // poll.
        o.owned = XGetSelectionOwner(o.dpy, o.clipboard) == o.win;
        o.claimPending = false;
        XFlush(o.dpy);
      }
    }
    while (XPending(o.dpy) > 0) {
      XEvent xe;
      XNextEvent(o.dpy, &xe);
      if (xe.type == SelectionClear) {
        std::lock_guard<std::mutex> lock(o.mutex);
        o.owned = false;
      } else if (xe.type == SelectionRequest) {
        XSelectionRequestEvent& rq = xe.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = rq.requestor;
        reply.selection = rq.selection;
        reply.target = rq.target;
        reply.time = rq.time;
        reply.property = None;
        // An old-style requestor names no property; the target atom then serves as one. For a
        // target not offered, reply.property stays None, which means refused.
        Atom prop = rq.property == None ? rq.target : rq.property;
        if (rq.target == o.targets) {
          Atom list[3] = {o.targets, o.utf8, XA_STRING};
          XChangeProperty(o.dpy, rq.requestor, prop, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(list), 3);
          reply.property = prop;
        } else if (rq.target == o.utf8 || rq.target == XA_STRING) {
          std::lock_guard<std::mutex> lock(o.mutex);
          XChangeProperty(o.dpy, rq.requestor, prop, rq.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(o.textUtf8.data()),
                          int(o.textUtf8.size()));
          reply.property = prop;
        }
        XSendEvent(o.dpy, rq.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(o.dpy);
      }
    }
    {
      std::lock_guard<std::mutex> lock(o.mutex);
      if (o.stop) return;
    }
    pollfd fds[2] = {{ConnectionNumber(o.dpy), POLLIN, 0}, {o.wakeFds[0], POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents & POLLIN) {
      char buf[64];
      // Reads until the pipe is empty, so several copies may cost one wake-up. The loop ends
      // because StartOwner made this end non-blocking.
      while (read(o.wakeFds[0], buf, sizeof buf) > 0) {}
    }
  }
}

// The caller holds o.mutex. A failure is remembered: without a display the first call sets started
// and failed, and later calls return false at once until X11ClipboardShutdown resets both.
bool StartOwner(ClipboardOwner& o) {
  if (o.started) return !o.failed;
  o.started = true;
  XInitThreads();
  o.dpy = XOpenDisplay(nullptr);
  if (!o.dpy || pipe(o.wakeFds) != 0) { o.failed = true; return false; }
  fcntl(o.wakeFds[0], F_SETFL, O_NONBLOCK);
  o.win = XCreateSimpleWindow(o.dpy, DefaultRootWindow(o.dpy), 0, 0, 1, 1, 0, 0, 0);
  o.clipboard = XInternAtom(o.dpy, "CLIPBOARD", False);
  o.utf8 = XInternAtom(o.dpy, "UTF8_STRING", False);
  o.targets = XInternAtom(o.dpy, "TARGETS", False);
  o.stop = false;
  o.thread = std::thread([&o] { Serve(o); });
  return true;
}

}  // namespace

int X11ClipboardSet(WsWindow*, const char16_t* text, size_t units) {
  ClipboardOwner& o = Owner();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (!StartOwner(o)) return 0;
  // A thread just started waits for the mutex held here, so it finds the text and claimPending
  // together.
  o.textUtf8 = ToUtf8(std::u16string_view(text, units));
  o.claimPending = true;
  char c = 1;
  if (write(o.wakeFds[1], &c, 1) < 0) return 0;
  return 1;
}

int X11ClipboardGet(WsWindow* win, std::u16string& out) {
  ClipboardOwner& o = Owner();
  {
    std::lock_guard<std::mutex> lock(o.mutex);
    // A pending claim counts as owned, so a paste right after a copy gets the new text even if the
    // thread has not run yet.
    if (o.started && !o.failed && (o.owned || o.claimPending)) {
      out = ToUtf16(o.textUtf8);
      return 1;
    }
  }
  Display* dpy = X11DisplayOf(win);
  if (!dpy) return 0;
  Window w = X11WindowOf(win);
  Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom prop = XInternAtom(dpy, "TERVISOL_PASTE", False);
  if (XGetSelectionOwner(dpy, clipboard) == None) return 0;
  XConvertSelection(dpy, clipboard, utf8, prop, w, CurrentTime);
  XFlush(dpy);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < end) {
    XEvent xe;
    if (XCheckTypedWindowEvent(dpy, w, SelectionNotify, &xe)) {
      if (xe.xselection.property == None) return 0;
      Atom type; int format; unsigned long n, after; unsigned char* data = nullptr;
      // Asks for up to 1 << 20 units of 32 bits, which is 4 MiB, and accepts 8-bit data alone.
      int ok = XGetWindowProperty(dpy, w, prop, 0, 1 << 20, True, AnyPropertyType, &type,
                                  &format, &n, &after, &data) == Success && data && format == 8;
      if (ok) out = ToUtf16(std::string_view(reinterpret_cast<char*>(data), n));
      if (data) XFree(data);
      return ok ? 1 : 0;
    }
    pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&pfd, 1, 10);
  }
  return 0;
}

// Stops the clipboard thread and closes its connection (before a display
// goes away on purpose, as in the tests). A later copy starts it again.
void X11ClipboardShutdown() {
  ClipboardOwner& o = Owner();
  {
    std::lock_guard<std::mutex> lock(o.mutex);
    if (!o.started) return;
    o.stop = true;
    char c = 1;
    if (o.wakeFds[1] >= 0 && write(o.wakeFds[1], &c, 1) < 0) {}
  }
  // Joined without the mutex, since Serve needs it to see stop. The display is closed after the
  // thread that uses it has ended.
  if (o.thread.joinable()) o.thread.join();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.dpy) XCloseDisplay(o.dpy);
  for (int& fd : o.wakeFds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  o.dpy = nullptr;
  o.win = 0;
  o.started = o.failed = o.owned = o.claimPending = o.stop = false;
  o.textUtf8.clear();
}
