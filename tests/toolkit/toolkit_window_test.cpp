// Toolkit windows: the table of ten, the window-state bookkeeping in the
// settings, close requests, repaint requests while minimised, and the drags
// that take the pointer.
#include <cstring>

#include "core/ui_seams.h"
#include "toolkit_fixture.h"

namespace {

using Windows = ScriptedWindowTest;

// Queues an event on the scripted window. Nothing happens until a later WaitGadgetEvent takes it,
// so the order of pushes is the order of handling.
void Push(WsWindow* w, int kind, int sizeState = 0) {
  WsEvent e;
  e.kind = kind;
  e.sizeState = sizeState;
  WsScriptPush(w, e);
}

TEST_F(Windows, AnEleventhWindowCannotOpen) {
  std::vector<ToolkitWindow*> opened;
  // The bound of 20 only ends the loop if the table never reports itself full; a null window is
  // the expected way out.
  for (int i = 0; i < 20; i++) {
    ToolkitWindow* w = OpenToolkitWindow(u"More", background.data(), 10, 10, 0, 0, 2);
    if (!w) break;
    opened.push_back(w);
  }
  EXPECT_EQ(opened.size(), 9u);  // the fixture's main window is the tenth
  for (ToolkitWindow* w : opened) DestroyToolkitWindow(w);
  // Destroying the nine must give their places back, or this one would fail too.
  ToolkitWindow* again = OpenToolkitWindow(u"Again", background.data(), 10, 10, 0, 0, 2);
  EXPECT_NE(again, nullptr);
  DestroyToolkitWindow(again);
}

// Each wait below handles one queued size event, so the test can look at the settings between two
// of them.
TEST_F(Windows, MaximiseRestoreMinimiseAndClosingBookkeeping) {
  int32_t rect[4] = {100, 120, 900, 700};
  uint32_t flags = 1;
  int32_t restore[4] = {0, 0, 0, 0};
  // The toolkit keeps these addresses and writes through them during the waits. They point to
  // locals, so they have to be unbound before the test returns.
  BindWindowSettings(rect, &flags, restore);
  GadgetList* list = NewGadgetList(1);
  GadgetEvent ev;
  Push(ws, WsEventSizeState, WsSizeMaximized);
  Push(ws, WsEventSizeState, WsSizeMaximized);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(restore[0], 100);
  EXPECT_EQ(restore[3], 700);
  // The second maximise event is still queued. Were it to copy the rectangle again, this 5 would
  // replace the saved 100.
  rect[0] = 5;  // maximising again leaves the restore rectangle alone
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  EXPECT_EQ(restore[0], 100);
  Push(ws, WsEventSizeState, WsSizeRestored);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(rect[0], 100);
  // The third entry is a width, not a right edge: restoring gives 900, where 900 - 100 would be
  // 800.
  EXPECT_EQ(MainWindow->outerWidth, 900);
  // Minimised: drawing goes on, repaint requests do not.
  Push(ws, WsEventSizeState, WsSizeMinimized);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  // Minimising adds 8 to the 1 already there, so the normal state is still known while the window
  // is down.
  EXPECT_EQ(flags, 9u);
  int presents = WsScriptState(ws).presents;
  FillRectangle(MainWindow, 0, 0, 10, 10, 1, 2, 3);
  RefreshWindow(MainWindow);
  EXPECT_EQ(WsScriptState(ws).presents, presents);
  EXPECT_EQ(Pixel(5, 5), 0x010203u);
  // Two events, two waits: the size change ends the minimised state and the activation follows it.
  Push(ws, WsEventSizeState, WsSizeRestored);
  Push(ws, WsEventActivate);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  EXPECT_GT(WsScriptState(ws).presents, presents);
  // One close event per request; afterwards sizes no longer touch the flags.
  Push(ws, WsEventClose);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  EXPECT_EQ(ev.kind, EventClose);
  EXPECT_EQ(WindowClosing, 1);
  Push(ws, WsEventSizeState, WsSizeMinimized);
  WaitGadgetEvent(&ev, MainWindow, list, 1);
  // Without the closing check the minimise would have made this 9 again.
  EXPECT_EQ(flags, 1u);
  // WindowClosing is global and would stop the bookkeeping in later tests.
  WindowClosing = 0;
  BindWindowSettings(nullptr, nullptr, nullptr);
  FreeGadgetList(list);
}

int knobDx = 0, knobDy = 0, knobCalls = 0;
// Adds up the steps it is handed. The totals are globals that are not reset, so the expected sums
// hold for a single drag.
void Knob(GadgetList*, int, int dx, int dy) {
  knobDx += dx;
  knobDy += dy;
  knobCalls++;
}

TEST_F(Windows, DragKnobSliderAndScrollerKnob) {
  GadgetList* list = NewGadgetList(4);
  AddDragKnob(list, 10, 10, 202, Knob);
  AddPlainGadget(list, GadgetSlider, 100, 100, 10, 10, 0, 5);
  list->gadgets[1].sliderMax() = 50;
  list->gadgets[1].imgNormal = list->gadgets[1].imgHover = SkinKnobPicture[0];
  AddScroller(list, 300, 100, 10, 100, 6, 0, 5, 10, 1, SkinVKnobPieces, nullptr);  // knob fills the track
  for (int i = 0; i < list->count; i++) list->gadgets[i].state = GadgetShown;
  // An origin away from zero tells screen positions from window positions: the centre 400, 300
  // must be warped to as 450, 360.
  WsScriptState(ws).originX = 50;
  WsScriptState(ws).originY = 60;
  int cx = kW / 2, cy = kH / 2;
  // The whole drag is queued beforehand, since a single wait runs it from press to release.
  WsScriptPress(ws, 15, 15);
  WsScriptMove(ws, cx + 3, cy - 2);
  WsScriptMove(ws, cx - 1, cy + 4);
  WsScriptRelease(ws, cx, cy);
  GadgetEvent ev;
  WaitGadgetEvent(&ev, MainWindow, list, 0);
  EXPECT_EQ(ev.kind, EventLeftDown);
  EXPECT_EQ(knobCalls, 2);
  // Both moves count from the window's centre: 3 - 1 = 2 across and -2 + 4 = 2 down. Counted from
  // the previous position they would give -1 and 4.
  EXPECT_EQ(knobDx, 2);
  EXPECT_EQ(knobDy, 2);
  auto& warps = WsScriptState(ws).warps;
  ASSERT_FALSE(warps.empty());
  EXPECT_EQ(warps.front(), std::make_pair(50 + cx, 60 + cy));
  EXPECT_EQ(warps.back(), std::make_pair(50 + 15, 60 + 15));  // back where the press was
  EXPECT_EQ(WsScriptState(ws).cursorHidden, 0);
  EXPECT_EQ(MainWindow->pressedGadget, -1);
  // The slider: the first move anchors, later moves shift; clamped to 0..50.
  WsScriptPress(ws, 105, 105);
  WsScriptMove(ws, 105, 105);
  WsScriptMove(ws, 125, 105);
  // This is 100 pixels from the anchor, twice the whole range, so the value has to stop at 50.
  WsScriptMove(ws, 205, 105);
  WsScriptRelease(ws, 205, 105);
  WaitGadgetEvent(&ev, MainWindow, list, 0);
  EXPECT_EQ(list->gadgets[1].value(), 50);
  // A scroller knob that fills its track does not move.
  WsScriptPress(ws, 305, 110);
  WsScriptMove(ws, 305, 110);
  WsScriptMove(ws, 305, 150);
  WsScriptRelease(ws, 305, 150);
  WaitGadgetEvent(&ev, MainWindow, list, 0);
  EXPECT_EQ(list->gadgets[2].knobPos(), 0);
  EXPECT_EQ(list->gadgets[2].scrollTop(), 0);
  FreeGadgetList(list);
}

TEST_F(Windows, HoverFrameRingBlendsOverTheBackground) {
  GadgetList* list = NewGadgetList(1);
  AddArea(list, 100, 100, 20, 10, 1);
  list->gadgets[0].state = GadgetShown;
  list->gadgets[0].flags = GadgetFlagHoverFrame;
  list->gadgets[0].hoverLevel = 50;
  DrawHoverFrame(MainWindow, list, 0);
  // The ring lies one pixel outside the area, so its first corner is 99, 99. The blend reads the
  // kept background, not the back buffer: a red of 100 gives (12750 + 5000) / 100 = 177 each time,
  // where blending over the last result would give 216.
  const uint8_t* bg = &background[(size_t(99) * kW + 99) * 4];
  uint32_t expect = uint32_t((255 * 50 + bg[2] * 50) / 100) << 16 | uint32_t((255 * 50 + bg[1] * 50) / 100) << 8 |
                    uint32_t((255 * 50 + bg[0] * 50) / 100);
  EXPECT_EQ(Pixel(99, 99), expect);
  // Drawn twice at the same level: the same, never accumulating.
  DrawHoverFrame(MainWindow, list, 0);
  EXPECT_EQ(Pixel(99, 99), expect);
  EXPECT_EQ(Pixel(120, 110) != 0, true);
  FreeGadgetList(list);
}

TEST_F(Windows, RequestBoxWithoutADisplayWritesToTheErrorStream) {
  WsUseBackend(WsX11Backend());
  // No server answers at this display, so the request can't be shown and its text goes to the
  // error stream, with 1 as the answer.
  const ScopedEnv noServer("DISPLAY", ":987654");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowRequestBox(nullptr, u"Error, can't init buttons!", u"Free some memory and try again!", u"", u""), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Free some memory"), std::string::npos);
  // The main window was opened by the scripted back-end, so that one must be back before TearDown
  // closes it.
  WsUseBackend(WsScriptedBackend());
}

TEST_F(Windows, ScaledSquareImageIsCentredInItsBox) {
  std::vector<uint8_t> picture(size_t(1024) * 1024 * 3, 0);
  for (size_t i = 0; i < picture.size(); i += 3) picture[i] = 250;
  FillRectangle(MainWindow, 0, 0, 400, 300, 0, 0, 0);
  // The picture takes the shorter side, 200, and is centred across: 10 + (300 - 200) / 2 = 60, so
  // it covers columns 60 to 259. Row 120 is its middle.
  DrawScaledSquareImage(MainWindow, picture.data(), 10, 20, 300, 200);
  EXPECT_EQ(Pixel(59, 120), 0u);
  EXPECT_GT(Pixel(60, 120) >> 16, 240u);
  EXPECT_GT(Pixel(259, 120) >> 16, 240u);
  EXPECT_EQ(Pixel(260, 120), 0u);
}

}  // namespace

namespace {

TEST_F(Windows, SeamsOfTheMainProgramReachTheToolkit) {
  InstallToolkitSeams();
  EXPECT_EQ(ChooseFileSeam, &ChooseFile);
  EXPECT_EQ(SetWindowTitleSeam(u"Vaduz \u00B0"), 1);
  EXPECT_EQ(WsScriptState(ws).title, "Vaduz \xC2\xB0");
  SetToolkitCursor(MainWindow, WsCursorHand);
  EXPECT_EQ(WsScriptState(ws).cursorShape, WsCursorHand);
  // The seams are global pointers; the defaults go back so later tests don't call into the
  // toolkit.
  ChooseFileSeam = DefaultChooseFile;
  ShowRequestBoxSeam = DefaultShowRequestBox;
  SetWindowTitleSeam = DefaultSetWindowTitle;
}

}  // namespace
