// Toolkit windows: a top-level window whose client area shows a software back
// buffer, and the window procedure that turns messages into event codes.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/window_system.h"
#include "toolkit/toolkit.h"

// Opens native windows through the Ws layer, gives each a software back buffer of four bytes per
// pixel, and turns Ws events into event codes. PumpWindowMessage takes one event,
// ToolkitWindowProc stores its result in the window record, and the caller reads it there before
// pumping again. Drawing code changes the back buffer, marks the area with InvalidateArea and can
// force it out with RefreshWindow. Position and state live in a settings record reached through
// three shared pointers. Bit 0 of its flags means normal size and bit 3 minimised; with both clear
// the window is maximised.
ToolkitWindow* ToolkitWindows[MaxToolkitWindows];
// Pixels the frame adds to the client width [0] and height [1]. The values are shared by all
// windows, and opening anything but a maximised popup sets them to zero.
int32_t WindowFrameExtra[2];
int32_t WindowClosing;

namespace {
// Stand-in settings until the main program binds its record.
int32_t ownRect[4] = {0x10000, 0x10000, 0, 0};
// Starts in the normal state, so moves and resizes are recorded even before a record is bound.
uint32_t ownStateFlags = 1;
int32_t ownRestore[4];
}  // namespace
int32_t* SettingsWindowRect = ownRect;
uint32_t* SettingsWindowStateFlags = &ownStateFlags;
int32_t* SettingsRestoreRect = ownRestore;

// Switches pointers without copying values, so the bound storage must outlive its use here. A null
// argument puts that one setting back on the local fallback.
void BindWindowSettings(int32_t* rect, uint32_t* stateFlags, int32_t* restore) {
  SettingsWindowRect = rect ? rect : ownRect;
  SettingsWindowStateFlags = stateFlags ? stateFlags : &ownStateFlags;
  SettingsRestoreRect = restore ? restore : ownRestore;
}

// Left and top lie beyond right and bottom, so the rectangle covers no pixel.
static void SetEmptyDirty(ToolkitWindow* w) {
  w->dirtyRect[0] = 16384; w->dirtyRect[1] = 16384; w->dirtyRect[2] = 0; w->dirtyRect[3] = 0;
}

// Returns null on a non-positive size, a full window table or a failed allocation or open, undoing
// what was done so far. The background, if given, must hold clientWidth * clientHeight * 4 bytes;
// the window keeps the pointer but does not free it.
ToolkitWindow* OpenToolkitWindow(const char16_t* className, uint8_t* background, int clientWidth,
                                 int clientHeight, int x, int y, int flags) {
  if (clientWidth <= 0 || clientHeight <= 0) return nullptr;
  auto* w = static_cast<ToolkitWindow*>(std::calloc(1, sizeof(ToolkitWindow)));
  if (!w) return nullptr;
  int slot = -1;
  for (int i = 0; i < MaxToolkitWindows; i++)
    if (!ToolkitWindows[i]) { slot = i; break; }
  if (slot < 0) { std::free(w); return nullptr; }
  std::memset(w->tintColor, 255, 3);
  std::memset(w->highlightColor, 255, 3);
  w->className = className;
  w->pendingTextField = -1;
  w->pressedGadget = -1;
  w->eventCode = -1;
  w->eventValue = -1;
  // The slot is taken before the native window exists, so both failure paths below must clear it
  // again.
  ToolkitWindows[slot] = w;
  std::string title = className ? ToUtf8(std::u16string_view(className)) : std::string();
  int kind = (flags & ToolkitWindowMaximisedPopup) ? WsWindowMaximisedPopup
             : (flags & ToolkitWindowPopup)        ? WsWindowPopup
                                                   : WsWindowFramed;
  w->hwnd = WsOpenWindow(title.c_str(), clientWidth, clientHeight, kind);
  if (!w->hwnd) {
    ToolkitWindows[slot] = nullptr;
    std::free(w);
    return nullptr;
  }
  // Our windows get their decorations from the window manager outside the
  // client area we ask for: no frame to add.
  if (!(flags & ToolkitWindowMaximisedPopup)) { WindowFrameExtra[0] = 0; WindowFrameExtra[1] = 0; }
  // Centre on the screen.
  int sw = 0, sh = 0;
  // On a 1920x1080 screen an 800x600 client with no frame goes to 960 - 400 = 560, 540 - 300 =
  // 240. Without a screen size the window stays where it was opened.
  if (WsScreenSize(sw, sh))
    WsMoveWindow(w->hwnd, sw / 2 - (clientWidth + WindowFrameExtra[0]) / 2,
                 sh / 2 - (clientHeight + WindowFrameExtra[1]) / 2);
  w->clientWidth = clientWidth;
  w->clientHeight = clientHeight;
  w->outerWidth = clientWidth + WindowFrameExtra[0];
  w->outerHeight = clientHeight + WindowFrameExtra[1];
  SetEmptyDirty(w);
  w->wheelCallback = nullptr;
  // The size_t cast comes first so that the product is not computed in int.
  w->backBuffer = WsAllocPixels(size_t(clientWidth) * clientHeight * 4);
  if (!w->backBuffer) {
    WsCloseWindow(w->hwnd);
    ToolkitWindows[slot] = nullptr;
    std::free(w);
    return nullptr;
  }
  w->background = background;
  w->stride = clientWidth;
  if (background) std::memcpy(w->backBuffer, background, size_t(clientWidth) * clientHeight * 4);
  else std::memset(w->backBuffer, 0, size_t(clientWidth) * clientHeight * 4);
  AttachBackBuffer(w);
  InvalidateArea(w, 0, 0, clientWidth, clientHeight);
  return w;
}

// Call again whenever the buffer, its size or the stride changes, since the layer is handed all of
// them here. The stride counts pixels, not bytes.
void AttachBackBuffer(ToolkitWindow* w) {
  if (w && w->hwnd) WsSetBackBuffer(w->hwnd, w->backBuffer, w->clientWidth, w->clientHeight, w->stride);
}

// The window closes before its pixels are freed, so the layer has no open window showing freed
// memory.
void DestroyToolkitWindow(ToolkitWindow* w) {
  if (!w) return;
  for (auto& slot : ToolkitWindows)
    if (slot == w) slot = nullptr;
  WsCloseWindow(w->hwnd);
  WsFreePixels(w->backBuffer);
  std::free(w);
}

// Replaces the pixels and leaves the native window's size alone. The new buffer is allocated
// before the old one goes, so on -1 the window still has its old picture. Earlier drawing is not
// carried over.
int ResizeToolkitBackBuffer(ToolkitWindow* w, int clientWidth, int clientHeight, uint8_t* background) {
  if (!w || clientWidth <= 0 || clientHeight <= 0) return -1;
  uint8_t* pixels = WsAllocPixels(size_t(clientWidth) * clientHeight * 4);
  if (!pixels) return -1;
  if (background) std::memcpy(pixels, background, size_t(clientWidth) * clientHeight * 4);
  else std::memset(pixels, 0, size_t(clientWidth) * clientHeight * 4);
  WsFreePixels(w->backBuffer);
  w->backBuffer = pixels;
  w->background = background;
  w->clientWidth = clientWidth;
  w->clientHeight = clientHeight;
  w->stride = clientWidth;
  AttachBackBuffer(w);
  InvalidateArea(w, 0, 0, clientWidth, clientHeight);
  return 0;
}

void CloseToolkitWindow(ToolkitWindow*) {
  if (!MainWindow) return;
  DestroyToolkitWindow(MainWindow);
  // Cleared so that a second call returns at once instead of freeing the window twice.
  MainWindow = nullptr;
}

void ShowToolkitWindow(ToolkitWindow* w, int mode) {
  if (w) WsShowWindow(w->hwnd, mode);
}
void MoveToolkitWindow(ToolkitWindow* w, int x, int y) {
  if (w) WsMoveWindow(w->hwnd, x, y);
}

int SetToolkitWindowTitle(ToolkitWindow* w, const char16_t* title) {
  if (!w || !title) return 0;
  WsSetWindowTitle(w->hwnd, ToUtf8(std::u16string_view(title)).c_str());
  return 1;
}

void SetToolkitCursor(ToolkitWindow* w, int shape) {
  if (w) WsSetCursorShape(w->hwnd, shape);
}

// Replaces the dirty rectangle rather than growing it, and stores edges: 10, 20, 30, 40 becomes
// 10, 20, 40, 60. While minimised the area is just noted; activation later repaints the whole
// client area.
void InvalidateArea(ToolkitWindow* w, int x, int y, int wd, int ht) {
  if (!w) return;
  w->dirtyRect[0] = x; w->dirtyRect[1] = y; w->dirtyRect[2] = x + wd; w->dirtyRect[3] = y + ht;
  if (!WindowMinimised()) WsInvalidate(w->hwnd, x, y, wd, ht);
}

void RefreshWindow(ToolkitWindow* w) {
  if (!w || WindowMinimised()) return;
  WsUpdateNow(w->hwnd);
}

// The tests on bit 0 need the flags from before this event, so the flags are updated last. From
// normal size at 100, 50, maximising saves the rectangle and clears bit 0; restoring then finds
// bit 0 clear, brings back 100, 50 and sets it again. Minimising leaves bit 0 alone, which keeps
// the state underneath.
static void SizeBookkeeping(ToolkitWindow* w, int state) {
  uint32_t& flags = *SettingsWindowStateFlags;
  int32_t* rect = SettingsWindowRect;
  int32_t* restore = SettingsRestoreRect;
  if (state == WsSizeMaximized) {
    if (flags & 1) {
      for (int i = 0; i < 4; i++) restore[i] = rect[i];
    }
  } else if (state == WsSizeRestored) {
    if (!(flags & 1)) {
      rect[0] = restore[0]; rect[1] = restore[1];
      w->outerWidth = restore[2]; w->outerHeight = restore[3];
    }
  }
  // Once closing has begun the flags stay frozen, so late size events cannot alter the state to be
  // remembered.
  if (!WindowClosing) {
    if (state == WsSizeMaximized) flags &= ~9u;
    else if (state == WsSizeRestored) flags = (flags | 1u) & ~8u;
    else if (state == WsSizeMinimized) flags |= 8u;
  }
}

void ToolkitWindowProc(ToolkitWindow* w, const WsEvent& ev) {
  // Reset first, so events without a code, such as paint or move, do not repeat the previous one.
  w->eventCode = -1;
  w->eventValue = -1;
  auto pointer = [&](int x, int y) {
    // The signed 16-bit cast keeps small negative positions, which occur when a captured pointer
    // leaves by the left or top edge.
    w->rawPointerX = int16_t(x);
    w->rawPointerY = int16_t(y);
  };
  switch (ev.kind) {
    case WsEventPaint:
      // The layer has just shown the back buffer.
      SetEmptyDirty(w);
      break;
    case WsEventActivate:
      w->dirtyRect[0] = 0; w->dirtyRect[1] = 0; w->dirtyRect[2] = 16384; w->dirtyRect[3] = 16384;
      if (!WindowMinimised()) {
        WsInvalidate(w->hwnd, 0, 0, w->clientWidth, w->clientHeight);
        WsUpdateNow(w->hwnd);
      }
      break;
    case WsEventClose:
      WindowClosing = 1;
      // Closing is merely reported; the window lives on until the caller destroys it.
      w->eventCode = EventClose;
      break;
    case WsEventKeyDown: w->eventCode = EventKeyDown; w->eventValue = ev.key; break;
    case WsEventKeyUp: w->eventCode = EventKeyUp; w->eventValue = ev.key; break;
    case WsEventChar: w->eventCode = EventChar; w->eventValue = ev.ch; break;
    case WsEventTimer: w->eventCode = EventTick; break;
    case WsEventMotion: w->eventCode = EventMouseMove; pointer(ev.x, ev.y); break;
    case WsEventButtonDown:
      // Capture lets the release reach this window even if the pointer has left it.
      WsCapturePointer(w->hwnd, 1);
      w->eventCode = ev.button == WsButtonLeft ? EventLeftDown
                     : ev.button == WsButtonRight ? EventRightDown : EventMiddleDown;
      pointer(ev.x, ev.y);
      break;
    case WsEventButtonUp:
      WsCapturePointer(w->hwnd, 0);
      w->eventCode = ev.button == WsButtonLeft ? EventLeftUp
                     : ev.button == WsButtonRight ? EventRightUp : EventMiddleUp;
      pointer(ev.x, ev.y);
      break;
    case WsEventWheel:
      w->eventCode = EventWheel;
      w->eventValue = ev.delta;
      pointer(ev.x, ev.y);
      break;
    case WsEventResize:
      w->outerWidth = ev.width;
      w->outerHeight = ev.height;
      // A maximised window has bit 0 clear, so its size does not overwrite the recorded normal
      // one.
      if (*SettingsWindowStateFlags & 1) {
        SettingsWindowRect[2] = ev.width - WindowFrameExtra[0];
        SettingsWindowRect[3] = ev.height - WindowFrameExtra[1];
      }
      break;
    case WsEventMove:
      if (*SettingsWindowStateFlags & 1) {
        SettingsWindowRect[0] = ev.x;
        SettingsWindowRect[1] = ev.y;
      }
      break;
    case WsEventSizeState:
      SizeBookkeeping(w, ev.sizeState);
      break;
    default:
      break;
  }
}

// Returns 1 after handling an event. Otherwise the layer's 0 or negative result is passed on and
// the event fields still describe the previous event, so read them just after a 1. The window must
// not be null.
int PumpWindowMessage(ToolkitWindow* w, int block) {
  WsEvent ev;
  int r = WsNextEvent(w->hwnd, ev, block);
  if (r <= 0) return r;
  ToolkitWindowProc(w, ev);
  w->pointerX = w->rawPointerX;
  w->pointerY = w->rawPointerY;
  return 1;
}
