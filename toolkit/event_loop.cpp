// The gadget event loop: pumps a window's messages, keeps the hover state,
// hands presses to the interaction loops and returns what happened.
// Every gadget callback runs under the application lock.
#include "platform/platform.h"
#include "platform/window_system.h"
#include "toolkit/toolkit.h"

int32_t AppLockReady;

void InitAppLock() {
  // The lock is a process-wide recursive mutex: nothing to set up but the flag.
  if (!AppLockReady) AppLockReady = 1;
}
// The same thread may enter again while it holds the lock, but each entry needs its own
// LeaveAppLock before other threads can get in.
void EnterAppLock() { AppLock.lock(); }
void LeaveAppLock() { AppLock.unlock(); }

namespace {

// Ties the lock to a scope, so it is released on every way out. The loops below keep these scopes
// small and do not hold the lock while waiting for the next message.
struct LockGuard {
  LockGuard() { EnterAppLock(); }
  ~LockGuard() { LeaveAppLock(); }
};

// The stored callback is cast back to the pointer signature, so the function in that slot must
// really have that type. The index must be valid; a null callback is skipped.
void CallPointer(GadgetList* list, int index, int flags, int px, int py, int code, AnyCallback cb) {
  if (!cb) return;
  Gadget& g = list->gadgets[index];
  LockGuard lock;
  reinterpret_cast<GadgetPointerCallback>(cb)(list, index, flags, px, py, g.x, g.y, code);
}

// Needed after an interaction loop has run its own messages, since the pointer may have moved to
// another gadget. All marks are cleared first, so at most one gadget is hovered.
void RecomputeHover(ToolkitWindow* w, GadgetList* list) {
  if (!list) return;
  int hit = HitTestGadgets(list, w->gadgetCount, w->pointerX, w->pointerY);
  for (int i = 0; i < list->count; i++) list->gadgets[i].hovered = 0;
  if (hit >= 0) list->gadgets[hit].hovered = 1;
}

bool IsOpenableTextField(const Gadget& g) {
  return g.type == GadgetTextField && g.state == GadgetShown && !(g.flags & GadgetFlagDisabled);
}

void PageScroller(ToolkitWindow* w, GadgetList* list, int hit) {
  Gadget& g = list->gadgets[hit];
  int o = g.orientation();
  // Orientations 0 and 3 lie horizontally, 1 and 4 vertically; a press on any other does nothing.
  if (o != 0 && o != 1 && o != 3 && o != 4) return;
  bool horizontal = o == 0 || o == 3;
  int origin = horizontal ? g.x : g.y;
  int p = horizontal ? w->pointerX : w->pointerY;
  int K = ScrollerKnobLength(g);
  int start = origin + g.knobPos();
  // A press on the knob starts a drag and skips the paging. Before the knob the list moves back
  // one view, otherwise forward.
  if (p >= start && p < start + K) {
    DragScrollerKnob(w, list, hit);
    return;
  }
  if (p >= origin && p < start) {
    g.scrollTop() -= g.visibleCount();
    if (g.scrollTop() < 0) g.scrollTop() = 0;
  } else {
    // The last page is pulled back so the view stays full: total 100, view 20 and top 75 give 95,
    // which becomes 80.
    g.scrollTop() += g.visibleCount();
    if (g.scrollTop() + g.visibleCount() >= g.scrollTotal()) g.scrollTop() = g.scrollTotal() - g.visibleCount();
    if (g.scrollTop() < 0) g.scrollTop() = 0;  // a list shorter than its view
  }
  // The knob position follows from the scroll position, so it is computed after the limits and
  // before the redraw.
  g.knobPos() = ScrollerKnobPosition(g);
  EraseGadget(w, list, hit);
  DrawGadget(w, list, hit);
  if (g.onChange) {
    LockGuard lock;
    g.onChange();
  }
  RefreshWindow(w);
}

// The third callback argument tells the stage: 64 asks what to do with the press, 8 starts a drag,
// 16 reports a move and 32 the release. An answer of 1, or no callback, makes it a plain press
// reported through clickKind.
void DragAreaPress(ToolkitWindow* w, GadgetList* list, int hit, GadgetEvent* ev) {
  Gadget& g = list->gadgets[hit];
  auto cb = reinterpret_cast<GadgetDragCallback>(g.onPress);
  int answer = 1;
  if (cb) {
    LockGuard lock;
    answer = cb(list, hit, 64, w->pointerX, w->pointerY);
  }
  if (!cb || answer == 1) {
    g.pressX = w->pointerX; g.pressY = w->pointerY;
    g.valueMap = nullptr;
    ev->clickKind = 1;
    return;
  }
  g.currentChoice() = -1;
  {
    LockGuard lock;
    cb(list, hit, 8, w->pointerX, w->pointerY);
  }
  int lastX = w->pointerX, lastY = w->pointerY;
  for (;;) {
    // A negative result ends the drag at once, without the closing call with 32.
    if (PumpWindowMessage(w, 1) < 0) return;
    // Moves are passed on only if the position differs from the last one reported.
    if (w->eventCode == EventMouseMove && (w->pointerX != lastX || w->pointerY != lastY)) {
      lastX = w->pointerX; lastY = w->pointerY;
      LockGuard lock;
      cb(list, hit, 16, w->pointerX, w->pointerY);
    } else if (w->eventCode == EventLeftUp) {
      LockGuard lock;
      cb(list, hit, 32, w->pointerX, w->pointerY);
      return;
    }
  }
}

}  // namespace

// The last match wins, so a later gadget lies over an earlier one. Hidden and disabled gadgets are
// skipped, and without a match or a list the result is -1.
int HitTestGadgets(GadgetList* list, int count, int x, int y) {
  if (!list) return -1;
  if (count > list->count) count = list->count;
  int kept = -1;
  for (int i = 0; i < count; i++) {
    Gadget& g = list->gadgets[i];
    if (g.state != GadgetShown || (g.flags & GadgetFlagDisabled)) continue;
    int gx = g.x, gy = g.y;
    // A slider is hit only at its knob, so the box is shifted by the current value along its axis.
    // Other orientations cannot be hit.
    if (g.type == GadgetSlider) {
      int o = g.orientation();
      if (o == 0 || o == 3) gx += g.value();
      else if (o == 1) gy += g.value();
      else continue;
    }
    if (x >= gx && x < gx + g.width && y >= gy && y < gy + g.height) kept = i;
  }
  return kept;
}

// Draws a ring one pixel wide just outside the gadget, mixed from the highlight colour and the
// background. Highlight 200 over 100 at level 30 gives 130. Level 0 puts the background back, so
// the same call also erases the ring.
void DrawHoverFrame(ToolkitWindow* w, GadgetList* list, int index) {
  if (!w || !w->backBuffer || !w->background) return;
  Gadget& g = list->gadgets[index];
  int level = g.hoverLevel;
  if (level > 100) level = 100;
  auto ring = [&](int px, int py) {
    if (px < 0 || py < 0 || px >= w->clientWidth || py >= w->clientHeight) return;
    uint8_t* d = w->backBuffer + (size_t(py) * w->stride + px) * 4;
    const uint8_t* b = w->background + (size_t(py) * w->clientWidth + px) * 4;
    for (int c = 0; c < 3; c++) d[c] = uint8_t((w->highlightColor[c] * level + b[c] * (100 - level)) / 100);
  };
  for (int x = g.x - 1; x <= g.x + g.width; x++) { ring(x, g.y - 1); ring(x, g.y + g.height); }
  for (int y = g.y; y < g.y + g.height; y++) { ring(g.x - 1, y); ring(g.x + g.width, y); }
  InvalidateArea(w, g.x - 1, g.y - 1, g.width + 2, g.height + 2);
}

// Runs once per tick. A fading gadget moves 10 levels each time, so it needs ten ticks from 0 to
// 100. Area types and scrollers only get the ring; the others are redrawn whole.
void AnimateGadgetHover(ToolkitWindow* w, GadgetList* list, int count) {
  if (!list) return;
  if (count > list->count) count = list->count;
  for (int i = 0; i < count; i++) {
    Gadget& g = list->gadgets[i];
    bool fade = (g.flags & GadgetFlagFade) != 0;
    if (g.type == GadgetArea || g.type == GadgetPressArea || g.type == GadgetScroller ||
        g.type == GadgetDragArea) {
      if (g.hovered && g.hoverLevel < 100 && (g.flags & GadgetFlagHoverFrame)) {
        g.hoverLevel = fade ? g.hoverLevel + 10 : 100;
        DrawHoverFrame(w, list, i);
      } else if (!g.hovered && g.hoverLevel > 0) {
        g.hoverLevel = fade ? g.hoverLevel - 10 : 0;
        if (g.hoverLevel < 0) g.hoverLevel = 0;
        DrawHoverFrame(w, list, i);
      }
      continue;
    }
    if (g.flags & GadgetFlagNoHover) continue;
    // Level 200 marks a held gadget. Once it is no longer held but still hovered, the level falls
    // by 10 per tick until it rests at 100.
    if (g.hovered && i == w->pressedGadget) {
      g.hoverLevel = 200;
      DrawGadget(w, list, i);
    } else if (g.hovered) {
      int before = g.hoverLevel;
      if (g.hoverLevel < 100) g.hoverLevel = fade ? g.hoverLevel + 10 : 100;
      else if (g.hoverLevel > 100) g.hoverLevel -= 10;
      // A gadget whose level has settled is not drawn again on each tick.
      if (g.hoverLevel != before) DrawGadget(w, list, i);
    } else if (g.hoverLevel > 0) {
      // Here the level falls in steps even without the fade flag, which only affects how it rises.
      g.hoverLevel -= 10;
      if (g.hoverLevel < 0) g.hoverLevel = 0;
      DrawGadget(w, list, i);
    }
  }
}

// Returns the same event record it was given. A kind of -1 means that nothing was reported, as
// when the window is null or the pump returns 0 or less.
GadgetEvent* WaitGadgetEvent(GadgetEvent* ev, ToolkitWindow* w, GadgetList* list, int poll) {
  ev->kind = -1; ev->gadget = -1; ev->value = -1; ev->reserved = -1; ev->clickKind = 0;
  if (!w) return ev;
  w->gadgetCount = list ? list->count : 0;
  // Opens a text field requested earlier, where -1 means none. Values from 1048576 up name one
  // gadget: 1048579 is index 3. Smaller values search for the next usable field after that index
  // and wrap round, so 2 in a list of five tries 3, 4, 0, 1.
  if (w->pendingTextField != -1 && list) {
    int found = -1;
    int p = w->pendingTextField;
    if (p >= 1048576) {
      int i = p - 1048576;
      if (i >= 0 && i < list->count && IsOpenableTextField(list->gadgets[i])) found = i;
    } else {
      for (int i = p + 1; i < list->count && found < 0; i++)
        if (IsOpenableTextField(list->gadgets[i])) found = i;
      for (int i = 0; i < p && i < list->count && found < 0; i++)
        if (IsOpenableTextField(list->gadgets[i])) found = i;
    }
    if (found >= 0) {
      // The field is reported as if it had been clicked, so the caller handles both cases alike.
      ev->kind = EventLeftUp;
      ev->gadget = found;
      EditTextGadget(w, list, found);
      return ev;
    }
    w->pendingTextField = -1;
  }
  for (;;) {
    int r = PumpWindowMessage(w, poll == 1 ? 0 : 1);
    if (r <= 0) return ev;
    int hit = HitTestGadgets(list, w->gadgetCount, w->pointerX, w->pointerY);
    if (list) {
      for (int i = 0; i < list->count; i++) list->gadgets[i].hovered = 0;
      if (hit >= 0) list->gadgets[hit].hovered = 1;
    }
    ev->x = w->rawPointerX;
    ev->y = w->rawPointerY;
    ev->gadget = hit;
    // The fields are reset on each turn, because messages that are not reported lead to another
    // turn with the same record.
    ev->kind = -1; ev->value = -1; ev->clickKind = 0;
    switch (w->eventCode) {
      case EventMouseMove:
        ev->kind = EventMouseMove;
        // A hit of 0 or more implies a list, since the hit test returns -1 for a null one.
        if (hit >= 0 && list->gadgets[hit].type == GadgetMoveArea)
          CallPointer(list, hit, 0, w->pointerX, w->pointerY, 1, list->gadgets[hit].onPress);
        return ev;
      case EventLeftDown: {
        ev->kind = EventLeftDown;
        if (hit < 0) return ev;
        // Remembered so that the release counts only if it comes over the same gadget.
        w->pressedGadget = hit;
        Gadget& g = list->gadgets[hit];
        // Stays true for types that run their own interaction; the hover marks are then out of
        // date and must be found again below.
        bool loopRan = true;
        switch (g.type) {
          case GadgetSlider: DragSlider(w, list, hit); break;
          case GadgetGridChoice:
          case GadgetCycle:
            if (g.type == GadgetCycle) RunCyclePopup(w, list, hit);
            else RunGridChoicePopup(w, list, hit);
            // The popup is over, so the gadget is drawn in its resting look and the press is
            // dropped.
            g.hoverLevel = 0;
            g.hovered = 0;
            DrawGadget(w, list, hit);
            w->pressedGadget = -1;
            break;
          case GadgetCustomArea:
            CallPointer(list, hit, 0, w->pointerX, w->pointerY, 2, g.onPress);
            TrackCustomArea(w, list, hit, 2);
            break;
          case GadgetPressArea:
            g.pressX = w->pointerX; g.pressY = w->pointerY;
            g.valueMap = nullptr;
            ev->clickKind = 1;
            loopRan = false;
            break;
          case GadgetScroller: PageScroller(w, list, hit); break;
          case GadgetValueWheel: DragValueWheel(w, list, hit); break;
          case GadgetDragArea: DragAreaPress(w, list, hit, ev); break;
          case GadgetDragKnob: DragKnob(w, list, hit); break;
          default: loopRan = false; break;
        }
        if (loopRan) {
          if (g.type != GadgetCycle && g.type != GadgetGridChoice) RecomputeHover(w, list);
          else {
            // The gadget's own mark survives the recount, so a closed popup does not light up
            // again at once even with the pointer still on it. The next message sets it normally.
            int keep = g.hovered;
            RecomputeHover(w, list);
            g.hovered = keep;
          }
        }
        ev->gadget = hit;
        return ev;
      }
      case EventLeftUp:
        ev->kind = EventLeftUp;
        // Toggles, radio buttons and text fields act on release, and only over the gadget that was
        // pressed; dragging off first cancels the click.
        if (hit >= 0 && hit == w->pressedGadget) {
          w->pressedGadget = -1;
          Gadget& g = list->gadgets[hit];
          switch (g.type) {
            case GadgetToggle:
              g.selected = !g.selected;
              g.hoverLevel = 0;
              DrawGadget(w, list, hit);
              break;
            case GadgetRadio:
            case GadgetSwitchButton:
              // The selection takes the gadget's id, not its index in the list.
              SelectRadioButton(w, list, g.id);
              break;
            case GadgetTextField:
              EditTextGadget(w, list, hit);
              break;
            default:
              break;
          }
        }
        w->pressedGadget = -1;
        return ev;
      case EventClose: ev->kind = EventClose; return ev;
      case EventKeyDown: ev->kind = EventKeyDown; ev->value = w->eventValue; return ev;
      case EventChar: ev->kind = EventChar; ev->value = w->eventValue; return ev;
      case EventMiddleDown: ev->kind = EventMiddleDown; return ev;
      case EventMiddleUp: ev->kind = EventMiddleUp; return ev;
      case EventTick:
        // The hover marks were refreshed above for this very message, so the animation works with
        // the current pointer position.
        AnimateGadgetHover(w, list, w->gadgetCount);
        ev->kind = EventTick;
        return ev;
      case EventRightDown: {
        ev->kind = EventRightDown;
        if (hit < 0) return ev;
        w->pressedGadget = hit;
        Gadget& g = list->gadgets[hit];
        if (g.type == GadgetCustomArea) {
          // With the flag, the callback gets 64 and the right-button loop follows. Without it, the
          // loop of the left button is reused with code 7 in place of 2.
          if (g.flags & GadgetFlagRightButton) {
            CallPointer(list, hit, 64, w->pointerX, w->pointerY, 7, g.onPress);
            TrackCustomAreaRight(w, list, hit);
          } else {
            CallPointer(list, hit, 0, w->pointerX, w->pointerY, 7, g.onPress);
            TrackCustomArea(w, list, hit, 7);
          }
          RecomputeHover(w, list);
        }
        return ev;
      }
      case EventRightUp:
        ev->kind = EventRightUp;
        w->pressedGadget = -1;
        return ev;
      case EventWheel:
        ev->kind = EventWheel;
        ev->value = w->eventValue;
        // The callback also gets the gadget under the pointer, which is -1 when there is none.
        if (w->wheelCallback) w->wheelCallback(w->eventValue, hit, w->rawPointerX, 0);
        return ev;
      default:
        break;  // key up, paints and the like: keep pumping
    }
  }
}
