// Progress requesters over the dimmed main window: one bar for renders, two
// bars for exports. They have no loop of their own: the working code updates
// them and polls them for Cancel between its steps.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/test_signals.h"
#include "core/core.h"
#include "platform/platform.h"
#include "toolkit/toolkit.h"

// Builds the progress requester's gadgets and paints it over the dimmed map area, then redraws the
// bars as values arrive. Opening clears the shared state P, computes the position and gadget list
// from it, and draws everything once at zero. Updates redraw just a bar, its percentage and its
// status text; in the two-bar form, the first bar's news is kept while the window is minimised and
// painted on the next update after that. Closing frees the gadgets and brings the map area back,
// so an open requester must be closed before the view is used again.
GadgetList* ProgressGadgets = nullptr;
char16_t ProgressLabelTexts[2][16];
char16_t ProgressPendingText[256];
int ProgressTextChanged = 0;

namespace {

// The taskbar progress of the other platform has no counterpart on the Linux
// desktops we support; these stand-ins keep the calls in place so the
// requesters read the same, and do nothing.
void TaskbarSetIndeterminate() {}
void TaskbarSetValue(int /*value*/, int /*total*/) {}
void TaskbarClear() {}

constexpr int kProgressWidth = 480;
constexpr int kBarWidth = 362, kBarHeight = 10;

struct ProgressState {
  int kind = 0;  // 0 none open, 1 one bar, 2 two bars
  int withCancel = 0;
  int left = 0, top = 0, height = 0;
  float percent[2] = {0, 0};
  int pending = 0;
  float pendingPercent = 0;
};
ProgressState P;

// The skin's bar column is 8 rows; the bar is 10, so the last row repeats
// instead of reading past the picture.
uint8_t BarColumn[kBarHeight * 3];
// Points at the static BarColumn, so the style that BarStyle returns by value still refers to live
// pixels while the bar is drawn.
ProgressFillRecord BarFill{nullptr, nullptr, BarColumn};

ProgressBarStyle BarStyle() {
  for (int r = 0; r < kBarHeight; r++)
    std::memcpy(BarColumn + r * 3, SkinProgressColumn + std::min(r, 7) * 3, 3);
  ProgressBarStyle s{};
  s.one = 1;
  s.fill = &BarFill;
  s.red = GroupFrameColor[0];
  s.green = GroupFrameColor[1];
  s.blue = GroupFrameColor[2];
  return s;
}

int BarTop(int bar) { return P.kind == 1 ? 70 : 74 + 54 * bar; }
// The percentage label has the same offset for painting and for its gadget, so both must use this
// helper. With two bars the labels sit at 71 and 125, three rows above their bars at 74 and 128.
int LabelTop(int bar) { return P.kind == 1 ? (P.withCancel ? 71 : 67) : 71 + 54 * bar; }

void DrawBar(int bar, float percent) {
  // Clamping also bounds the text: the longest result is "100.0%", six characters, well inside the
  // 16-unit label.
  percent = std::clamp(percent, 0.0f, 100.0f);
  P.percent[bar] = percent;
  ProgressBarStyle style = BarStyle();
  DrawProgressBar(P.left + 20, P.top + BarTop(bar), kBarWidth, kBarHeight, &style, percent);
  char text[32];
  std::snprintf(text, sizeof text, "%3.1f%%", double(percent));
  for (int i = 0; i < 16; i++) ProgressLabelTexts[bar][i] = char16_t(uint8_t(text[i]));
  ProgressLabelTexts[bar][15] = 0;
  if (!ProgressGadgets) return;
  // The old number is painted over first, in the frame colour, or a shorter text such as "9.5%"
  // would leave parts of a longer one visible. The 50 x 18 area matches the label gadget added in
  // Open.
  FillRectangle(MainWindow, P.left + 396, P.top + LabelTop(bar), 50, 18, GroupFrameColor[0], GroupFrameColor[1],
                GroupFrameColor[2]);
  DrawGadgetText(MainWindow, ProgressGadgets, 102 + bar, ProgressLabelTexts[bar], &GuiFont);
}

void DrawStatusText(int bar, const char16_t* text) {
  int y = P.top + 52 + 54 * bar;
  FillRectangle(MainWindow, P.left + 20, y, 420, 15, GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
  DrawFontText(MainWindow, text, &GuiFont, P.left + 20, y);
}

int Open(int kind, const char16_t* title, int withCancel, int clientWidth, int clientHeight) {
  // Closing first also restores the undimmed map area before it is saved again below.
  if (P.kind) CloseProgress();  // only one at a time: never leave a backdrop behind
  TaskbarSetIndeterminate();
  TaskbarSetValue(0, 100);
  if (!MainWindow) return -1;
  SaveAndDimMapArea();
  P = ProgressState{};
  // Set before the gadget list is allocated: if that fails, the area is already dimmed, and
  // CloseProgress restores it only when kind is not 0.
  P.kind = kind;
  P.withCancel = withCancel;
  P.height = kind == 2 ? 195 : (withCancel ? 155 : 120);
  P.left = RequesterLeft(clientWidth, kProgressWidth);
  // Depends on P.height, so the height has to be chosen first.
  P.top = RequesterTop(clientHeight, P.height);
  ProgressTextChanged = 0;
  ProgressPendingText[0] = 0;
  ProgressGadgets = NewGadgetList(10);
  if (!ProgressGadgets) return -1;
  GadgetList* G = ProgressGadgets;
  int L = P.left, T = P.top;
  AddLabel(G, L + 20, T + 9, 262, 26, GadgetFlagAlignLeft, 101);
  int bars = kind == 2 ? 2 : 1;
  for (int k = 0; k < bars; k++) AddLabel(G, L + 396, T + LabelTop(k), 50, 18, GadgetFlagAlignLeft, 102 + k);
  if (withCancel) {
    int by = kind == 2 ? 156 : 117;
    AddImageButton(G, L + 369, T + by, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
    MakeTextButtonImages(G, 100, GetUiText(28));
  }
  for (int i = 0; i < G->count; i++) G->gadgets[i].state = GadgetShown;
  // Painted from back to front: the frame, then the panels, then texts, bars and gadgets. A panel
  // drawn later would cover the text lying on it.
  DrawRequesterFrame(L, T, kProgressWidth, P.height);
  if (kind == 1) DrawRequesterPanel(L + 10, T + 41, 458, 68);
  else
    for (int k = 0; k < 2; k++) DrawRequesterPanel(L + 10, T + 41 + 54 * k, 458, 52);
  if (withCancel) DrawRequesterPanel(L + 362, T + (kind == 2 ? 152 : 113), 106, 32);
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  DrawGadgetText(MainWindow, G, 101, title ? title : u"", &GuiFontLarge);
  for (int k = 0; k < bars; k++) DrawBar(k, 0);
  SetFontColor(&GuiFont, saved);
  for (int i = 0; i < G->count; i++) DrawGadget(MainWindow, G, i);
  if (!WindowMinimised()) RefreshWindow(MainWindow);
  return 0;
}

void Paint() {
  if (!WindowMinimised()) RefreshWindow(MainWindow);
}

}  // namespace

int OpenProgress(const char16_t* title, int flags, int clientWidth, int clientHeight) {
  return Open(1, title, flags & 1, clientWidth, clientHeight);
}

int OpenDualProgress(const char16_t* title, int clientWidth, int clientHeight) {
  return Open(2, title, 1, clientWidth, clientHeight);
}

int UpdateProgress(float percentage) {
  TaskbarSetValue(int(percentage), 100);
  // A minimised one-bar requester stores nothing, as the next call brings its own current value.
  if (WindowMinimised() || !ProgressGadgets || P.kind != 1) return 0;
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  DrawBar(0, percentage);
  SetFontColor(&GuiFont, saved);
  Paint();
  return 0;
}

// Drains the waiting gadget events until none is left, and returns 1 as soon as the left button is
// released over gadget 100 in a requester that has Cancel. Other events are consumed and ignored.
// A quit request ends the loop with 0, so callers cannot tell it from "not cancelled" by the
// result.
int PollProgressCancel() {
  if (!ProgressGadgets || !MainWindow) return 0;
  GadgetEvent ev;
  while (QuitRequested != 1) {
    WaitGadgetEvent(&ev, MainWindow, ProgressGadgets, 1);
    if (ev.kind == EventNone) break;
    if (ev.kind == EventLeftUp && ev.gadget >= 0 && ev.gadget < ProgressGadgets->count &&
        ProgressGadgets->gadgets[ev.gadget].id == 100 && P.withCancel)
      return 1;
  }
  return 0;
}

int UpdateDualProgress(int bar, float percentage, const char16_t* text, int poll) {
  if (bar != 0 && bar != 1) return 0;
  if (bar == 0) TaskbarSetValue(int(percentage), 100);
  if (!ProgressGadgets || P.kind != 2) return 0;
  if (WindowMinimised()) {
    P.pending = 1;
    if (bar == 0) {
      P.pendingPercent = percentage;
      if (text) {
        // At most 255 units are copied, which leaves room for the terminator in the 256-unit
        // buffer. A null text keeps the one stored earlier.
        size_t n = std::min<size_t>(U16Length(text, 255), 255);
        std::memcpy(ProgressPendingText, text, n * sizeof(char16_t));
        ProgressPendingText[n] = 0;
        ProgressTextChanged = 1;
      }
    }
  } else {
    uint32_t saved = GetFontColor(&GuiFont);
    SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
    // The stored state is painted before the new values, so a fresh value or text for the first
    // bar ends up on top of the older one.
    if (P.pending) {
      if (ProgressTextChanged) DrawStatusText(0, ProgressPendingText);
      DrawBar(0, P.pendingPercent);
      P.pending = 0;
      ProgressTextChanged = 0;
    }
    if (text) DrawStatusText(bar, text);
    DrawBar(bar, percentage);
    SetFontColor(&GuiFont, saved);
    Paint();
  }
  // Reached with the window minimised too, so Cancel and other events are still handled then.
  return poll == 1 ? PollProgressCancel() : 0;
}

void CloseProgress() {
  TaskbarClear();
  if (!P.kind) return;
  if (ProgressGadgets) {
    // The button pictures are looked up by id in the list, so they are released before the list
    // itself.
    if (P.withCancel) FreeButtonImages(ProgressGadgets, 100);
    FreeGadgetList(ProgressGadgets);
    ProgressGadgets = nullptr;
  }
  RestoreMapArea();
  MarkMainWindowForRedraw();
  P.kind = 0;
  // Until here a render polled the events: a test's next click goes now.
  SignalTestProgress("progress closed");
}
