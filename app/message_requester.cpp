// The program's own message box: icon, title, word-wrapped text and one to
// three buttons, drawn over the dimmed main window. Also the small helpers
// every application requester shares, and the installation of the seams.
#include <cstring>

#include "app/app.h"
#include "core/core.h"
#include "app/requester_layouts.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render_seams.h"
#include "toolkit/toolkit.h"

// Builds a modal message box from a flag word, runs it until a button, a quit or the loss of the
// window ends it, and returns the answer as a number. The flags choose the buttons, the symbol
// with its title, and an optional check box or web button. The map area is dimmed first and
// restored on each way out after that. The small functions before it place, draw and poll other
// requesters in the same way. InstallCoreRequesterSeams points the core's function pointers at
// adapters that fill in the main window's client size.
const char* MakerWebAddress = "https://www.tervisol.example/";
void (*RequesterShownHook)() = nullptr;

// Centred within the client area and then moved right by its own offset: 460 in 1000 gives 270
// plus clientX.
int RequesterLeft(int clientWidth, int w) { return MainLayout.clientX + (clientWidth - w) / 2; }
int RequesterTop(int clientHeight, int h) { return (clientHeight - h) / 2; }

// Marks the area as changed; the pixels appear at a later refresh.
void MarkMainWindowForRedraw() {
  if (MainWindow) InvalidateArea(MainWindow, 0, 0, MainWindow->clientWidth, MainWindow->clientHeight);
}

// For when NewGadgetList has failed: ShowMessageRequester needs a gadget list itself, so this goes
// to ShowRequestBox.
void ShowButtonInitFailure() {
  ShowRequestBox(MainWindow, GetUiText(2), GetUiText(3), GetUiText(16), GetUiText(16));
}

// The hook runs last, when the gadgets have been drawn and the window refreshed.
void ShowRequesterGadgets(GadgetList* list) {
  for (int i = 0; i < list->count; i++) DrawGadget(MainWindow, list, i);
  if (!WindowMinimised()) RefreshWindow(MainWindow);
  if (RequesterShownHook) RequesterShownHook();
}

// Waits for one event. -1 means the requester must end, 0 means there is nothing to handle, and 1
// promises that ev.gadget is a valid index into the list. Callers index the gadgets only after a
// 1.
int NextRequesterEvent(GadgetList* list, GadgetEvent& ev) {
  // Tested before waiting, so a quit requested while handling the last event ends the loop without
  // another wait.
  if (QuitRequested == 1) return -1;
  WaitGadgetEvent(&ev, MainWindow, list, 0);
  if (ev.kind == EventNone) return -1;  // the window is gone
  if (ev.kind == EventTick) {
    if (!WindowMinimised()) RefreshWindow(MainWindow);
    return 0;
  }
  return ev.gadget >= 0 && ev.gadget < list->count ? 1 : 0;
}

namespace {

constexpr int kMessageWidth = 460;
constexpr int kMessageTextWidth = 295;

struct ButtonSet {
  int count;
  int texts[3];
};

// 0x100 wins over 0x10, and 0x40 counts only together with 0x10, 0x8 only with a single button.
// Flags 0x12 give two buttons with texts 27 and 28. The zeros fill unused places that the count
// keeps from being read.
ButtonSet ButtonsForFlags(int flags) {
  if (flags & 0x100) return {3, {30, 31, 28}};
  if (flags & 0x10) return (flags & 0x40) ? ButtonSet{2, {30, 31, 0}} : ButtonSet{2, {27, 28, 0}};
  return {1, {(flags & 0x8) ? 27 : 29, 0, 0}};
}

// Skin symbol and title text: information, warning or error.
void IconForFlags(int flags, int& symbol, int& title) {
  // The bits are tested in order, so 3 counts as information; with neither bit set the box is an
  // error.
  if (flags & 1) { symbol = kSymbolInformation; title = 54; }
  else if (flags & 2) { symbol = kSymbolWarning; title = 55; }
  else { symbol = kSymbolError; title = 56; }
}

}  // namespace

// The box has room for 100 pixels of text. Text measuring 140 gives 40, which makes the box 263
// high and moves the button row down by as much. The width must be the one used for drawing, or
// the measured height would not fit.
int MessageExtraHeight(const char16_t* text) {
  int h = MeasureWrappedText(text ? text : u"", kMessageTextWidth);
  return h > 100 ? h - 100 : 0;
}

// Returns 1, 2 or 4 for the first, second or third button, 9 for the first with the check box
// ticked, and -1 when there was no answer.
int ShowMessageRequester(const char16_t* text, int flags, int clientWidth, int clientHeight) {
  if (!MainWindow) return -1;
  if (!text) text = u"";
  SaveAndDimMapArea();
  int extra = MessageExtraHeight(text);
  int H = 223 + extra;
  int L = RequesterLeft(clientWidth, kMessageWidth), T = RequesterTop(clientHeight, H);
  GadgetList* G = NewGadgetList(10);
  if (!G) {
    ShowButtonInitFailure();
    RestoreMapArea();
    return -1;
  }
  ButtonSet set = ButtonsForFlags(flags);
  bool box = (flags & 0x80) != 0, web = (flags & 0x200) != 0;
  int symbol = 0, titleId = 0;
  IconForFlags(flags, symbol, titleId);
  AddLabel(G, L + 20, T + 8, 262, 26, GadgetFlagAlignLeft, 103);
  const int* xs = set.count == 3 ? kMessageButtonX3 : set.count == 2 ? kMessageButtonX2 : kMessageButtonX1;
  for (int i = 0; i < set.count; i++) {
    // Added without pictures; MakeTextButtonImages supplies them, which is why these buttons need
    // FreeButtonImages at the end.
    AddImageButton(G, L + xs[i], T + 184 + extra, 93, 24, 100 + i, nullptr, nullptr, nullptr, nullptr);
    MakeTextButtonImages(G, 100 + i, GetUiText(set.texts[i]));
    SetGadgetState(G, 100 + i, GadgetShown);
  }
  if (box) {
    AddToggleButton(G, L + 17, T + 184 + extra, 28, 24, 104, 0, CheckBoxPictureSlots());
    MakeCheckboxImages(G, 104);
    SetGadgetState(G, 104, GadgetShown);
  }
  if (web) {
    AddImageButton(G, L + 17, T + 184 + extra, 180, 24, 105, nullptr, nullptr, nullptr, nullptr);
    MakeTextButtonImages(G, 105, GetUiText(32));
    SetGadgetState(G, 105, GadgetShown);
  }
  SetGadgetState(G, 103, GadgetShown);

  DrawRequesterFrame(L, T, kMessageWidth, H);
  DrawRequesterPanel(L + 10, T + 41, 438, 136 + extra);
  DrawRequesterPanel(L + 17, T + 47, 101, 101);
  BlitImage(MainWindow, SkinMessageSymbols[symbol], L + 34, T + 61, 68, 73, BlitRgb24, nullptr);
  // The panel behind the buttons ends at 448 in each case, for example 249 + 199 with two buttons.
  // A check box or web button at the left needs the full width.
  int barX = (box || web) ? 10 : set.count == 3 ? 155 : set.count == 2 ? 249 : 343;
  int barW = (box || web) ? 438 : set.count == 3 ? 293 : set.count == 2 ? 199 : 105;
  DrawRequesterPanel(L + barX, T + 181 + extra, barW, 32);
  // GuiFont is shared by the whole program, so its colour is put back after the texts.
  uint32_t savedColor = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  DrawGadgetText(MainWindow, G, 103, GetUiText(titleId), &GuiFontLarge);
  if (box) DrawFontText(MainWindow, GetUiText(57), &GuiFont, L + 47, T + 192 + extra);
  SetFontColor(&GuiFont, savedColor);
  DrawWrappedText(text, &GuiFontGrey, L + 137, T + 51, kMessageTextWidth, 100 + extra + 24, 0);
  for (int i = 0; i < G->count; i++) DrawGadget(MainWindow, G, i);
  if (!WindowMinimised()) RefreshWindow(MainWindow);
  if (RequesterShownHook) RequesterShownHook();

  // -1 also stands for "not answered yet", so the loop needs no flag of its own.
  int result = -1;
  GadgetEvent ev;
  while (result == -1 && QuitRequested != 1) {
    WaitGadgetEvent(&ev, MainWindow, G, 0);
    if (ev.kind == EventNone) break;  // the window is gone
    if (ev.kind == EventTick) {
      if (!WindowMinimised()) RefreshWindow(MainWindow);
      continue;
    }
    if (ev.kind != EventLeftUp || ev.gadget < 0) continue;
    const Gadget& g = G->gadgets[ev.gadget];
    if (g.type != GadgetImageButton) continue;
    // 9 is the plain answer 1 with 8 added for the tick.
    if (g.id == 100) result = (box && GetGadgetSelected(G, 104)) ? 9 : 1;
    else if (g.id == 101) result = 2;
    else if (g.id == 102) result = 4;
    else if (g.id == 105) OpenWithDesktop(MakerWebAddress);
  }
  // The pictures are looked up by gadget id, so they go before the list does.
  for (int i = 0; i < set.count; i++) FreeButtonImages(G, 100 + i);
  if (web) FreeButtonImages(G, 105);
  FreeGadgetList(G);
  if (flags & 0x400) MarkMainWindowForRedraw();
  RestoreMapArea();
  // A quit overrides a button pressed just before it.
  return QuitRequested == 1 ? -1 : result;
}

// The seams take no window size: they use the main window's client area.
namespace {
int SeamMessage(const char16_t* text, int flags) {
  return ShowMessageRequester(text, flags, MainLayout.clientWidth, MainLayout.clientHeight);
}
void SeamOpenRenderProgress(const char16_t* title) {
  OpenProgress(title, 1, MainLayout.clientWidth, MainLayout.clientHeight);
}
void SeamUpdateRenderProgress(float percent) { UpdateProgress(percent); }
void SeamCloseProgress() { CloseProgress(); }
int SeamOpenDual(const char16_t* title) {
  return OpenDualProgress(title, MainLayout.clientWidth, MainLayout.clientHeight);
}
int SeamUpdateDual(int bar, float percent, const char* text, int poll) {
  // The converted string lives in t until the call returns. A null text is passed on as null, so
  // it stays distinct from an empty one.
  std::u16string t = text ? ToUtf16(text) : std::u16string();
  return UpdateDualProgress(bar, percent, text ? t.c_str() : nullptr, poll);
}
// Export progress passes poll as 0 and drops the returned value.
void SeamUpdateExport(int bar, float percent, const char* text) { SeamUpdateDual(bar, percent, text, 0); }
}  // namespace

// Both close pointers get the same function, since single and dual progress are closed through
// CloseProgress. PollProgressCancel needs no adapter and is assigned directly.
void InstallCoreRequesterSeams() {
  ShowMessageSeam = SeamMessage;
  OpenRenderProgressSeam = SeamOpenRenderProgress;
  UpdateRenderProgressSeam = SeamUpdateRenderProgress;
  UpdateExportProgressSeam = SeamUpdateExport;
  CloseRenderProgressSeam = SeamCloseProgress;
  PollRenderCancelSeam = PollProgressCancel;
  OpenDualProgressSeam = SeamOpenDual;
  UpdateDualProgressSeam = SeamUpdateDual;
  CloseDualProgressSeam = SeamCloseProgress;
}
