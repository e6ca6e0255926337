// The selection pop-up list of a cycle whose choices do not fit the window:
// eleven rows with the chosen choice always in the middle row.
#include <algorithm>

#include "toolkit/toolkit.h"

namespace {

// Lets the user pick one choice of a cycle from a scrolling list and returns its index, or -1 when
// nothing is picked. The scroller's top value is itself the chosen index: SelectionPopup changes
// it from the arrows and from clicks on rows, and DrawSelectionPopupRows paints the rows around
// it. Both share P, because the drawing function is also handed to the scroller and takes no
// arguments. The cycle, the position and the list in P must therefore be set before the rows are
// drawn, and P has room for one pop-up at a time.
struct PopupState {
  Gadget* cycle = nullptr;
  int left = 0, top = 0, W = 0, H = 0, listTop = 0;
  GadgetList* list = nullptr;
} P;

}  // namespace

void DrawSelectionPopupRows() {
  Gadget& c = *P.cycle;
  int w = c.width, h = c.height, n = c.gridRows();
  FillRectangle(MainWindow, P.left + 18, P.listTop + 4, w, 11 * h, SkinTrackFillPixel[0],
                SkinTrackFillPixel[1], SkinTrackFillPixel[2]);
  int top = GetScrollerTop(P.list, 200);
  // Row 5 shows choice top, so row 0 shows top - 5, and near the start the upper rows stay empty.
  // With top 2, choice 0 lands in row 3 and choice 2 in row 5; with top 8, row 0 shows choice 3.
  int choice = top > 5 ? top - 5 : 0;
  int row = top > 5 ? 0 : 5 - top;
  for (; row <= 10 && choice < n; row++, choice++) {
    uint8_t* pic = row == 5 ? c.imgSelPressed : c.imgSelNormal;
    if (!pic) continue;
    // The cycle's pictures hold one w by h RGB frame per choice, stacked, so choice 3 starts 3 * w
    // * h * 3 bytes in.
    BlitImage(MainWindow, pic + size_t(choice) * w * h * 3, P.left + 18, P.listTop + 4 + row * h, w, h,
              BlitRgb24, nullptr);
  }
}

int SelectionPopup(Gadget* cycle, int areaWidth, int areaHeight) {
  if (!cycle || !MainWindow) return -1;
  int n = cycle->gridRows();
  // A cycle without choices has nothing to pick.
  if (n <= 0) return -1;
  SaveAndDimMapArea();
  P.cycle = cycle;
  int w = cycle->width, h = cycle->height;
  P.W = w + 68;
  P.H = 11 * h + 106;
  P.left = cycle->x + w / 2 - P.W / 2;
  P.top = cycle->y + h / 2 - P.H / 2;
  if (P.left < 0) P.left = 0;
  if (P.top < 0) P.top = 0;
  if (P.top + P.H >= areaHeight) P.top = areaHeight - P.H;
  if (P.left + P.W >= areaWidth) P.left = areaWidth - P.W;
  P.listTop = P.top + 45;
  int result = -1;
  P.list = NewGadgetList(10);
  if (!P.list) {
    ShowRequestBox(MainWindow, ToolkitText(2), ToolkitText(3), ToolkitText(16), ToolkitText(16));
    RestoreMapArea();
    return -1;
  }
  GadgetList* L = P.list;
  int l = P.left, t = P.top;
  AddLabel(L, l + 20, t + 5, 262, 26, GadgetFlagAlignLeft, 1000);
  AddImageButton(L, l + w - 137, t + P.H - 40, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(L, l + w - 43, t + P.H - 40, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  // The range is n + 10 with a page of 11, so the top value runs from 0 to n - 1 and even the last
  // choice can reach the middle row.
  AddScroller(L, l + w + 30, t + 68, 10, 11 * h - 38, 200, cycle->currentChoice(), n + 10, 11, 1,
              SkinVKnobPieces, DrawSelectionPopupRows);
  AddImageButton(L, l + w + 22, t + 45, 28, 18, 201, SkinScrollArrowPieces[0][0], SkinScrollArrowPieces[0][1],
                 SkinScrollArrowPieces[0][2], nullptr);
  AddImageButton(L, l + w + 22, t + 45 + 11 * h - 10, 28, 18, 202, SkinScrollArrowPieces[1][0],
                 SkinScrollArrowPieces[1][1], SkinScrollArrowPieces[1][2], nullptr);
  AddArea(L, l + 18, t + 49, w, 11 * h, 203);
  MakeTextButtonImages(L, 100, ToolkitText(27));
  MakeTextButtonImages(L, 101, ToolkitText(28));
  for (int id : {100, 101, 200, 201, 202, 203}) SetGadgetState(L, id, GadgetShown);
  DrawRequesterFrame(l, t, P.W, P.H);
  DrawRequesterPanel(l + 10, t + 41, P.W - 22, 11 * h + 18);
  DrawRequesterPanel(l + P.W - 211, t + 11 * h + 63, 199, 32);
  DrawSkinnedFrame(MainWindow, l + 14, t + 45, w + 8, 11 * h + 8, 8, SkinTrackFillPixel[0], SkinTrackFillPixel[1],
                   SkinTrackFillPixel[2], FrameToBackBuffer, SkinTextFieldFramePieces);
  DrawSkinnedFrame(MainWindow, l + w + 22, t + 63, 28, 11 * h - 28, 12, SkinTrackFillPixel[0],
                   SkinTrackFillPixel[1], SkinTrackFillPixel[2], FrameToBackBuffer | FrameToBackground,
                   SkinVScrollTrackPieces);
  DrawGadgetText(MainWindow, L, 1000, ToolkitText(420), &GuiFontLarge);
  DrawAllGadgets(L);
  DrawSelectionPopupRows();
  RefreshWindow(MainWindow);
  bool done = false;
  GadgetEvent ev;
  while (!done) {
    if (QuitRequested == 1) { result = -1; break; }
    WaitGadgetEvent(&ev, MainWindow, L, 0);
    if (ev.kind == -1) { result = -1; break; }
    if (ev.kind == EventTick) { RefreshWindow(MainWindow); continue; }
    if (ev.kind != EventLeftUp || ev.gadget < 0) continue;
    int id = L->gadgets[ev.gadget].id;
    int top = GetScrollerTop(L, 200), total = GetScrollerTotal(L, 200);
    switch (id) {
      case 100: result = GetScrollerTop(L, 200); done = true; break;
      case 101: result = -1; done = true; break;
      case 201:
        SetScrollerTop(L, 200, top > 0 ? top - 1 : top);
        DrawSelectionPopupRows();
        break;
      case 202:
        if (top + 11 < total) SetScrollerTop(L, 200, top + 1);
        DrawSelectionPopupRows();
        break;
      case 203:
        if (ev.x >= l + 18 && ev.x < l + 18 + w && ev.y >= P.listTop + 4 && ev.y < P.listTop + 4 + 11 * h) {
          // A click in row 8 with top 7 gives 7 + 8 - 5 = 10. The upper limit total - 11 equals n
          // - 1: with 20 choices total is 30, so a click that computes 22 ends at 19.
          int nt = top + (ev.y - P.listTop - 4) / h - 5;
          if (nt < 0) nt = 0;
          if (nt + 10 >= total) nt = total - 11;
          SetScrollerTop(L, 200, nt);
        }
        DrawSelectionPopupRows();
        break;
      default: break;
    }
  }
  // The text pictures are found by id through the list, so they go before the list itself. The
  // scroll arrows use static skin arrays and must not be passed to FreeButtonImages, which frees
  // what it finds.
  FreeButtonImages(L, 100);
  FreeButtonImages(L, 101);
  FreeGadgetList(L);
  P.list = nullptr;
  RestoreMapArea();
  return result;
}
