// The event loop and the interaction loops, driven through the scripted
// window back-end.
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "core/core.h"
#include "platform/platform.h"
#include "toolkit_fixture.h"

namespace {

class EventLoop : public ScriptedWindowTest {
 protected:
  GadgetEvent Wait(GadgetList* list, int poll = 0) {
    GadgetEvent ev;
    WaitGadgetEvent(&ev, MainWindow, list, poll);
    return ev;
  }
  // Plain pictures for a button of w x h.
  std::vector<uint8_t> pics = std::vector<uint8_t>(size_t(100) * 40 * 3, 90);
  void Button(GadgetList* list, int x, int y, int id, int type = GadgetImageButton) {
    AddImageButton(list, x, y, 60, 20, id, pics.data(), pics.data(), pics.data(), nullptr);
    Gadget& g = list->gadgets[list->count - 1];
    g.type = type;
    g.imgSelNormal = g.imgSelHover = g.imgSelPressed = pics.data();
    g.state = GadgetShown;
  }
};

TEST_F(EventLoop, ReleaseOverAButtonCountsEvenWhenThePressWasElsewhere) {
  GadgetList* list = NewGadgetList(4);
  Button(list, 100, 100, 1);
  Button(list, 200, 100, 2, GadgetToggle);
  WsScriptPress(ws, 10, 10);
  WsScriptRelease(ws, 110, 105);
  GadgetEvent ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftDown);
  EXPECT_EQ(ev.gadget, -1);
  ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftUp);
  EXPECT_EQ(ev.gadget, 0);
  EXPECT_EQ(ev.x, 110);
  // A toggle flips only when pressed and released on itself.
  WsScriptPress(ws, 10, 10);
  WsScriptRelease(ws, 210, 105);
  Wait(list);
  Wait(list);
  EXPECT_EQ(list->gadgets[1].selected, 0);
  WsScriptClick(ws, 210, 105);
  for (int i = 0; i < 3; i++) Wait(list);
  EXPECT_EQ(list->gadgets[1].selected, 1);
  FreeGadgetList(list);
}

TEST_F(EventLoop, HitTestSkipsDisabledAndTakesTheLastShown) {
  GadgetList* list = NewGadgetList(4);
  AddArea(list, 0, 0, 100, 100, 1);
  AddArea(list, 10, 10, 50, 50, 2);
  AddArea(list, 10, 10, 50, 50, 3);
  for (int i = 0; i < 3; i++) list->gadgets[i].state = GadgetShown;
  EXPECT_EQ(HitTestGadgets(list, 3, 20, 20), 2);
  list->gadgets[2].flags |= GadgetFlagDisabled;
  EXPECT_EQ(HitTestGadgets(list, 3, 20, 20), 1);
  list->gadgets[1].state = GadgetHidden;
  EXPECT_EQ(HitTestGadgets(list, 3, 20, 20), 0);
  EXPECT_EQ(HitTestGadgets(list, 3, 100, 20), -1);
  // A slider is hit on its knob only, moved by its value.
  AddPlainGadget(list, GadgetSlider, 200, 200, 10, 10, 0, 4);
  list->gadgets[3].state = GadgetShown;
  list->gadgets[3].value() = 30;
  EXPECT_EQ(HitTestGadgets(list, 4, 205, 205), -1);
  EXPECT_EQ(HitTestGadgets(list, 4, 235, 205), 3);
  FreeGadgetList(list);
}

TEST_F(EventLoop, PollModeKeyUpAndTicks) {
  GadgetList* list = NewGadgetList(1);
  GadgetEvent ev;
  while (WsScriptQueued(ws) || WsEventWaiting(ws)) Wait(list, 1);
  ev.x = 77; ev.y = 88;
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  EXPECT_EQ(ev.kind, -1);
  EXPECT_EQ(ev.x, 77);
  EXPECT_EQ(ev.y, 88);
  WsScriptKey(ws, 'A', 'a');
  ev = Wait(list);
  EXPECT_EQ(ev.kind, EventKeyDown);
  EXPECT_EQ(ev.value, 'A');
  ev = Wait(list);
  EXPECT_EQ(ev.kind, EventChar);
  EXPECT_EQ(ev.value, 'a');
  ev = Wait(list);  // the key up is swallowed; an empty queue gives a tick
  EXPECT_EQ(ev.kind, EventTick);
  FreeGadgetList(list);
}

TEST_F(EventLoop, HoverRampsAndFades) {
  GadgetList* list = NewGadgetList(2);
  Button(list, 100, 100, 1);
  list->gadgets[0].flags = 0;  // no fade: jumps to full highlight
  Button(list, 300, 100, 2);   // fades in by ten a tick
  auto tick = [&] {
    WsEvent t; t.kind = WsEventTimer;
    WsScriptPush(ws, t);
    EXPECT_EQ(Wait(list).kind, EventTick);
  };
  WsScriptMove(ws, 110, 110);
  Wait(list);
  tick();
  EXPECT_EQ(list->gadgets[0].hoverLevel, 100);
  WsScriptMove(ws, 310, 110);
  Wait(list);
  tick();
  EXPECT_EQ(list->gadgets[0].hoverLevel, 90);  // leaving always fades
  EXPECT_EQ(list->gadgets[1].hoverLevel, 10);
  for (int i = 0; i < 9; i++) tick();
  EXPECT_EQ(list->gadgets[0].hoverLevel, 0);
  EXPECT_EQ(list->gadgets[1].hoverLevel, 100);
  WsScriptPress(ws, 310, 110);
  Wait(list);
  tick();
  EXPECT_EQ(list->gadgets[1].hoverLevel, 200);
  WsScriptRelease(ws, 310, 110);
  Wait(list);
  tick();
  EXPECT_EQ(list->gadgets[1].hoverLevel, 190);
  FreeGadgetList(list);
}

std::atomic<int> callbackCalls{0};
std::atomic<int> lockWasHeld{0};
void ProbeLock() {
  callbackCalls++;
  // Another thread must not get the lock while a callback runs.
  std::thread t([] { if (!AppLock.try_lock()) lockWasHeld++; else AppLock.unlock(); });
  t.join();
}
void AreaCallback(GadgetList*, int, int, intptr_t, int, int, int, int) { ProbeLock(); }

TEST_F(EventLoop, CallbacksRunUnderTheApplicationLock) {
  GadgetList* list = NewGadgetList(2);
  AddCustomArea(list, 0, 0, 200, 200, 9, AreaCallback, AreaCallback, AreaCallback);
  list->gadgets[0].state = GadgetShown;
  callbackCalls = 0;
  lockWasHeld = 0;
  WsScriptPress(ws, 10, 10);
  WsScriptMove(ws, 20, 20);
  WsScriptMove(ws, 20, 20);  // same point: no second drag call
  WsScriptMove(ws, 30, 25);
  WsScriptRelease(ws, 30, 25);
  GadgetEvent ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftDown);
  EXPECT_EQ(callbackCalls.load(), 4);  // press, two moves, release
  EXPECT_EQ(lockWasHeld.load(), 4);
  // Paging a scroller calls its change callback under the lock too.
  AddScroller(list, 300, 100, 10, 200, 5, 0, 100, 10, 1, SkinVKnobPieces, ProbeLock);
  list->gadgets[1].state = GadgetShown;
  WsScriptClick(ws, 305, 290);
  Wait(list);
  Wait(list);
  EXPECT_EQ(list->gadgets[1].scrollTop(), 10);
  EXPECT_EQ(lockWasHeld.load(), 5);
  for (int i = 0; i < 12; i++) {
    WsScriptClick(ws, 305, 295);
    Wait(list);
    Wait(list);
    Wait(list);
  }
  EXPECT_EQ(list->gadgets[1].scrollTop(), 90);  // never past total - visible
  for (int i = 0; i < 12; i++) {
    WsScriptClick(ws, 305, 101);
    Wait(list);
    Wait(list);
    Wait(list);
  }
  EXPECT_EQ(list->gadgets[1].scrollTop(), 0);
  FreeGadgetList(list);
}

class TextEditing : public EventLoop {
 protected:
  void SetUp() override {
    EventLoop::SetUp();
    list = NewGadgetList(4);
    std::memset(a, 0, sizeof a);
    std::memset(b, 0, sizeof b);
    AddTextField(list, 100, 100, 120, GadgetFlagAlignLeft | GadgetFlagIntegerInput, 1, a, 6, 0xFFFFFF);
    AddTextField(list, 100, 150, 120, GadgetFlagAlignLeft, 2, b, 20, 0xFFFFFF);
    list->gadgets[0].state = list->gadgets[1].state = GadgetShown;
  }
  void TearDown() override {
    FreeGadgetList(list);
    EventLoop::TearDown();
  }
  // Clicks into field `index` at its far right and edits with what is queued
  // after; returns after the edit ends.
  void Edit(int index, const std::function<void()>& keys) {
    Gadget& g = list->gadgets[index];
    WsScriptClick(ws, g.x + g.width - 2, g.y + 5);
    keys();
    for (int i = 0; i < 3; i++) Wait(list);
  }
  GadgetList* list = nullptr;
  char16_t a[6], b[20];
};

TEST_F(TextEditing, FilterFullFieldEscapeHomeEndAndDelete) {
  std::u16string start = u"123";
  std::memcpy(a, start.c_str(), 8);
  Edit(0, [&] {
    WsScriptText(ws, u"4x5");  // x is refused by the integer filter
    WsScriptText(ws, u"6");    // full (5 units and the terminator): nothing
    WsScriptKey(ws, WsKeyReturn);
  });
  EXPECT_EQ(std::u16string(a), u"12345");
  Edit(0, [&] {
    WsScriptKey(ws, WsKeyHome);
    WsScriptKey(ws, WsKeyHome);
    WsScriptText(ws, u"9");  // in the middle of a full text: the last unit drops
    WsScriptKey(ws, WsKeyEnd);
    WsScriptKey(ws, WsKeyDelete);  // at the end: nothing
    WsScriptKey(ws, WsKeyReturn);
  });
  EXPECT_EQ(std::u16string(a), u"91234");
  Edit(0, [&] {
    WsScriptKey(ws, WsKeyLeft);
    WsScriptChar(ws, 8);
    WsScriptKey(ws, WsKeyDelete);
    WsScriptKey(ws, WsKeyEscape);
  });
  EXPECT_EQ(std::u16string(a), u"91234");
}

TEST_F(TextEditing, ClipboardCopyAndUnfilteredPaste) {
  std::u16string start = u"Vaduz";
  std::memcpy(b, start.c_str(), 12);
  Edit(1, [&] {
    WsScriptChar(ws, 3);
    WsScriptKey(ws, WsKeyReturn);
  });
  EXPECT_EQ(WsScriptClipboard(), u"Vaduz");
  WsScriptClipboard() = u"12ab";
  Edit(0, [&] {
    WsScriptChar(ws, 22);
    WsScriptKey(ws, WsKeyReturn);
  });
  EXPECT_EQ(std::u16string(a), u"12ab");  // pasted past the filter
  WsScriptClipboard() = u"much too long for it";
  Edit(0, [&] {
    WsScriptChar(ws, 22);
    WsScriptKey(ws, WsKeyEscape);  // Esc brings back the text from before the paste
  });
  EXPECT_EQ(std::u16string(a), u"12ab");
  Edit(0, [&] {
    WsScriptChar(ws, 22);
    WsScriptKey(ws, WsKeyReturn);
  });
  EXPECT_EQ(std::u16string(a), u"much ");
}

TEST_F(TextEditing, TabMovesToTheNextFieldAndWrapsAround) {
  // Field 0 is left with Tab: the next wait opens field 1 at once.
  WsScriptClick(ws, 110, 105);
  WsScriptKey(ws, WsKeyTab, 9);
  GadgetEvent ev;
  for (int i = 0; i < 3; i++) ev = Wait(list);
  EXPECT_EQ(MainWindow->pendingTextField, 0);
  WsScriptText(ws, u"x");
  WsScriptKey(ws, WsKeyTab, 9);
  ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftUp);
  EXPECT_EQ(ev.gadget, 1);
  EXPECT_EQ(std::u16string(b), u"x");  // the Tab character landed in the new loop, ignored
  // Leaving field 1 with Tab wraps around to field 0.
  WsScriptKey(ws, WsKeyReturn);
  ev = Wait(list);
  EXPECT_EQ(ev.gadget, 0);
  // With one field only, Tab ends editing and the next wait returns the 9.
  list->gadgets[1].state = GadgetHidden;
  WsScriptClick(ws, 110, 105);
  WsScriptKey(ws, WsKeyTab, 9);
  for (int i = 0; i < 3; i++) Wait(list);
  ev = Wait(list);
  EXPECT_EQ(ev.kind, EventChar);
  EXPECT_EQ(ev.value, 9);
}

TEST_F(TextEditing, PressOnAnotherFieldOpensIt) {
  WsScriptClick(ws, 110, 105);
  WsScriptPress(ws, 105, 155);
  WsScriptRelease(ws, 105, 155);
  for (int i = 0; i < 3; i++) Wait(list);
  EXPECT_EQ(MainWindow->pendingTextField, 1 + 1048576);
  WsScriptText(ws, u"N");
  WsScriptKey(ws, WsKeyReturn);
  GadgetEvent ev = Wait(list);
  EXPECT_EQ(ev.gadget, 1);
  EXPECT_EQ(std::u16string(b), u"N");
}

std::vector<int> wheelValues;
void WheelCallback(GadgetList*, int, int v) { wheelValues.push_back(v); }

TEST_F(EventLoop, ValueWheelDragClampsHidesThePointerAndCancels) {
  GadgetList* list = NewGadgetList(1);
  AddValueWheel(list, 100, 100, 5, 0, 50, 40, WheelCallback);
  list->gadgets[0].state = GadgetShown;
  wheelValues.clear();
  int cx = kW / 2, cy = kH / 2;
  WsScriptPress(ws, 120, 110);
  WsScriptMove(ws, cx + 5, cy);
  WsScriptMove(ws, cx + 30, cy);
  WsScriptPress(ws, cx, cy, WsButtonRight);
  GadgetEvent ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftDown);
  EXPECT_EQ((std::vector<int>{45, 50, 40}), wheelValues);
  EXPECT_EQ(list->gadgets[0].value(), 40);
  EXPECT_EQ(list->gadgets[0].selected, 0);
  EXPECT_EQ(WsScriptState(ws).cursorHidden, 0);
  EXPECT_GE(WsScriptState(ws).warps.size(), 3u);
  wheelValues.clear();
  WsScriptPress(ws, 120, 110);
  WsScriptMove(ws, cx - 100, cy);
  WsScriptRelease(ws, cx, cy);
  Wait(list);
  EXPECT_EQ(list->gadgets[0].value(), 0);
  FreeGadgetList(list);
}

TEST_F(EventLoop, CycleOpensInPlaceOrAsThePopUpList) {
  GadgetList* list = NewGadgetList(2);
  AddCycle(list, 300, 200, 150, 7, 1, 4, nullptr);
  list->gadgets[0].state = GadgetShown;
  ASSERT_EQ(MakeCycleImages(list, 7, u"One|Two|Three|Four", 4), 0);
  // In place: the release of the opening press is ignored, the second click chooses.
  WsScriptPress(ws, 310, 210);
  WsScriptRelease(ws, 310, 210);
  WsScriptMove(ws, 310, 200 + 24 + 10);
  WsScriptPress(ws, 310, 234);
  WsScriptRelease(ws, 310, 234);
  GadgetEvent ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftDown);
  EXPECT_EQ(list->gadgets[0].currentChoice(), 2);
  // A right release puts the old choice back.
  WsScriptPress(ws, 310, 210);
  WsScriptRelease(ws, 310, 210);
  WsScriptMove(ws, 310, 200 + 10 - 48);
  WsScriptRelease(ws, 310, 170, WsButtonRight);
  Wait(list);
  EXPECT_EQ(list->gadgets[0].currentChoice(), 2);
  FreeCycleImages(list, 7);
  // Thirty choices do not fit 600 pixels: the pop-up list after the release.
  ResetCycle(list, -1, -1, -1, -1, -1, 7, 2, 30);
  std::u16string many;
  for (int i = 0; i < 30; i++) many += (i ? u"|" : u"") + ToUtf16("Choice " + std::to_string(i));
  ASSERT_EQ(MakeCycleImages(list, 7, many.c_str(), 30), 0);
  WsScriptPress(ws, 310, 210);
  WsScriptRelease(ws, 310, 210);
  // The pop-up: rows at listTop + 4 + k h; a click on row 9 chooses 2 + 9 - 5 = 6.
  int w = 150, h = 24, W = w + 68, H = 11 * h + 106;
  int left = 300 + w / 2 - W / 2, top = 200 + h / 2 - H / 2;
  if (top < 0) top = 0;
  int listTop = top + 45;
  WsScriptClick(ws, left + 30, listTop + 4 + 9 * h + 3);
  WsScriptClick(ws, left + w - 137 + 10, top + H - 40 + 5);  // Ok
  ev = Wait(list);
  EXPECT_EQ(ev.kind, EventLeftDown);
  EXPECT_EQ(list->gadgets[0].currentChoice(), 6);
  Save("toolkit_after_popup");
  FreeCycleImages(list, 7);
  FreeGadgetList(list);
}

TEST(SelectionPopupEdge, ACycleWithoutChoicesGivesMinusOne) {
  Gadget g{};
  g.width = 100;
  g.height = 24;
  g.gridRows() = 0;
  EXPECT_EQ(SelectionPopup(&g, 800, 600), -1);
}

}  // namespace

namespace {

class PopupLayout : public EventLoop {};

TEST_F(PopupLayout, SevenChoicesAroundTheMiddleRowAndPlacementAtTheEdges) {
  const int w = 100, h = 24, n = 7;
  // Frame k of the plain rows is grey 10 k, the current-row frames grey 200 + k.
  std::vector<uint8_t> plain(size_t(w) * h * n * 3), current(size_t(w) * h * n * 3);
  for (int k = 0; k < n; k++) {
    std::memset(&plain[size_t(k) * w * h * 3], 10 * k + 5, size_t(w) * h * 3);
    std::memset(&current[size_t(k) * w * h * 3], 200 + k, size_t(w) * h * 3);
  }
  Gadget cycle{};
  cycle.x = 350; cycle.y = 280; cycle.width = w; cycle.height = h;
  cycle.gridRows() = n;
  cycle.currentChoice() = 2;
  cycle.imgSelNormal = plain.data();
  cycle.imgSelPressed = current.data();
  int W = w + 68, H = 11 * h + 106;
  int left = 350 + w / 2 - W / 2, top = 280 + h / 2 - H / 2, listTop = top + 45;
  WsScriptClick(ws, left + w - 43 + 10, top + H - 40 + 5);  // Cancel
  int before = WsScriptState(ws).ticksServed;
  // Closing a pop-up puts the dimmed backdrop back; with the backdrop stack
  // full its push saves nothing, so what the pop-up drew stays for the checks.
  const int depth = BackdropStackDepth;
  BackdropStackDepth = kBackdropSlots;
  EXPECT_EQ(SelectionPopup(&cycle, kW, kH), -1);
  EXPECT_LT(WsScriptState(ws).ticksServed - before, 5);
  auto row = [&](int k) { return Pixel(left + 18 + 50, listTop + 4 + k * h + 12); };
  uint32_t fill = Rgb3(SkinTrackFillPixel);
  for (int k : {0, 1, 2, 10}) EXPECT_EQ(row(k), fill) << "row " << k;
  for (int k = 3; k <= 9; k++) {
    int choice = k - 3;
    uint32_t g = k == 5 ? uint32_t(200 + choice) : uint32_t(10 * choice + 5);
    EXPECT_EQ(row(k), g << 16 | g << 8 | g) << "row " << k;
  }
  // Near the bottom-right corner the pop-up moves in; near the top-left it starts at 0.
  cycle.x = 780; cycle.y = 590;
  int ticks = WsScriptState(ws).ticksServed;
  WsScriptClick(ws, kW - W + w - 43 + 10, kH - H + H - 40 + 5);
  EXPECT_EQ(SelectionPopup(&cycle, kW, kH), -1);
  EXPECT_LT(WsScriptState(ws).ticksServed - ticks, 5) << "ended by the Cancel click, not by idling";
  EXPECT_EQ(Pixel(kW - W + 18 + 50, kH - H + 45 + 4 + 12), fill);
  cycle.x = 0; cycle.y = 0;
  // Ok at once keeps the current choice; the arrows step within the list.
  WsScriptClick(ws, w + 22 + 5, 45 + 11 * h - 10 + 5);  // down arrow: 3
  WsScriptClick(ws, w - 137 + 10, H - 40 + 5);           // Ok
  ticks = WsScriptState(ws).ticksServed;
  EXPECT_EQ(SelectionPopup(&cycle, kW, kH), 3);
  EXPECT_LT(WsScriptState(ws).ticksServed - ticks, 5);
  BackdropStackDepth = depth;
}

}  // namespace
