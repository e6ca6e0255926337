// The main window: its layout for any client size, its gadgets and the
// drawing of the tab bar, the tool bar and the status bar.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"
#include "toolkit/toolkit.h"

// Turns a client size into coordinates and builds, places and paints the main window's gadgets
// from them. LayoutMainWindow has to run first, because creation, placing and drawing read their
// positions from ViewLayout and MainLayout. CreateMainGadgets and PlaceMainGadgets walk the same
// two button tables, so a resize puts the buttons back by the rules that created them.
// RedrawMainWindow then paints the background, lets DrawToolbarPanel choose the gadgets that suit
// ViewMode, and draws the gadgets on top.
MainViewLayout ViewLayout{};
uint8_t* MainWindowPicture = nullptr;

// Tries the full width first and falls back to the full view height. With a 1000 x 731 client the
// view is 600 high: a 2000 x 1000 map becomes 1000 x 500 at (0, 81), while a 1000 x 1000 map would
// be too tall and becomes 600 x 600 at (200, 31).
PictureRect FitMapPicture(int w, int h, int mapWidth, int mapHeight) {
  PictureRect r{};
  const int viewHeight = h - 131;
  // A map without a size, or a client no taller than the two bars, yields an all-zero rectangle;
  // the test also keeps the divisions below from dividing by zero.
  if (mapWidth <= 0 || mapHeight <= 0 || viewHeight <= 0) return r;
  // 64-bit products: a 20000-pixel map in a wide window overflows int.
  r.width = w;
  r.height = int(int64_t(w) * mapHeight / mapWidth);
  if (r.height > viewHeight) {
    r.height = viewHeight;
    r.width = int(int64_t(mapWidth) * viewHeight / mapHeight);
  }
  // Centred in the whole client width, not in viewWidth, which is 24 pixels narrower.
  r.x = (w - r.width) / 2;
  r.y = (viewHeight - r.height) / 2 + 31;
  return r;
}

// Writes only to v. The three bands stack to the full client height, 31 + (h - 131) + 100 = h, and
// 24 columns at the right are kept out of the view for the vertical scroller.
void ComputeViewLayout(int w, int h, MainViewLayout& v) {
  v.tabBarX = 0;
  v.tabBarWidth = w;
  v.tabBarHeight = 31;
  v.viewX = 0;
  v.viewY = 31;
  v.viewWidth = w - 24;
  v.viewHeight = h - 131;
  v.toolBarX = 0;
  v.toolBarY = h - 100;
  v.toolBarWidth = w;
  v.toolBarHeight = 100;
}

// Updates numbers only; gadgets that already exist move when PlaceMainGadgets runs afterwards.
void LayoutMainWindow(int w, int h) {
  ComputeViewLayout(w, h, ViewLayout);
  const PictureRect fitted = FitMapPicture(w, h, MapStyle.imageWidth, MapStyle.imageHeight);
  MainLayout.clientX = 0;
  MainLayout.clientWidth = w;
  MainLayout.clientHeight = h;
  MainLayout.imageX = fitted.x;
  MainLayout.imageY = fitted.y;
  MainLayout.imageWidth = fitted.width;
  MainLayout.imageHeight = fitted.height;
}

namespace {

// y counts down from the top of the tool bar, and icon is an offset that MakeIconImages adds to
// kCommandIconFirst.
struct ToolButton {
  int id, x, y, rowPosition, helpId, icon;
};
// Tool-bar buttons: x relative to the tool bar (negative: from its right edge).
constexpr ToolButton kToolButtons[] = {
    {220, 20, 13, RowFirst, 103, 0},   {221, 56, 13, RowInner, 116, 1},
    {222, 92, 13, RowInner, 117, 2},   {223, 128, 13, RowLast, 118, 3},
    {300, 20, 64, RowFirst, 92, 10},   {301, 56, 64, RowInner, 93, 11},
    {302, 92, 64, RowInner, 94, 12},   {303, 128, 64, RowLast, 95, 13},
    {240, 173, 64, RowFirst, 99, 14},  {241, 209, 64, RowLast, 100, 15},
    {260, 254, 64, RowFirst, 110, 16}, {261, 290, 64, RowInner, 121, 17},
    {263, 326, 64, RowInner, 119, 18}, {264, 362, 64, RowInner, 120, 19},
    {308, 398, 64, RowInner, 122, 20}, {265, 434, 64, RowLast, 114, 21},
    {266, 479, 64, RowSingle, 115, 22}, {304, -173, 64, RowSingle, 101, 23},
    {305, -128, 64, RowFirst, 102, 24}, {306, -92, 64, RowInner, 97, 25},
    {307, -56, 64, RowLast, 98, 26},
};
struct ToolRadio {
  int id, x, tool, rowPosition, helpId, icon;
};
// The tool column holds the values that the map-area handlers switch on. The ids do not follow it
// (227 is tool 1, 225 is tool 3), so a tool cannot be derived from an id by subtraction.
constexpr ToolRadio kToolRadios[] = {
    {224, 183, 0, RowFirst, 104, 4}, {227, 219, 1, RowInner, 105, 5},
    {228, 255, 2, RowInner, 106, 6}, {225, 291, 3, RowInner, 107, 7},
    {226, 327, 4, RowInner, 108, 8}, {230, 363, 5, RowLast, 109, 9},
};

// With a tool bar 1000 wide at x 0, 20 stays 20 and -56 becomes 944, so the four buttons with
// negative x follow the right edge.
int ButtonX(int x) { return ViewLayout.toolBarX + (x < 0 ? ViewLayout.toolBarWidth + x : x); }

// ShowMapBuffer takes no arguments, so the new position must be in ViewScrollX before the call.
void OnHorizontalScroller() {
  ViewScrollX = GetScrollerTop(MainGadgets, 200);
  ShowMapBuffer();
}
void OnVerticalScroller() {
  ViewScrollY = GetScrollerTop(MainGadgets, 201);
  ShowMapBuffer();
}

void MakeIconImages(int id, int icon, int rowPosition) {
  // The modulo keeps the index below kLargeIconCount; a larger sum wraps to the first icons.
  const int k = (kCommandIconFirst + icon) % kLargeIconCount;
  MakeMainIconButtonImages(MainGadgets, id, SkinLargeIcons[k][0], SkinLargeIcons[k][1],
                           SkinLargeIcons[k][2], rowPosition);
}

void FormatZoomLabel(int percent) {
  // UI text 50, "%d%%", written without the locale.
  FormatNumberText(ZoomLabelText, std::size(ZoomLabelText), GetUiText(50), &percent, nullptr);
}

}  // namespace

// Changes the text only. DrawToolbarPanel sets it back to 100 whenever it draws the bar for
// ViewMode 0.
void SetZoomLabelPercent(int percent) { FormatZoomLabel(percent); }

// Every tool-bar gadget at its place for the current layout (creation and
// every resize use the same places).
void PlaceMainGadgets() {
  const int tx = ViewLayout.toolBarX, ty = ViewLayout.toolBarY;
  for (const ToolButton& b : kToolButtons) PlaceToolButton(ButtonX(b.x), ty + b.y, b.id);
  for (const ToolRadio& r : kToolRadios) PlaceToolRadioButton(tx + r.x, ty + 13, r.id);
  PlaceZoomWheel(tx + 467, ty + 17);
  PlaceZoomLabel(tx + 549, ty + 15);
  const MainViewLayout& v = ViewLayout;
  // Inset 10 pixels at both ends and 7 below the view: a view of 976 x 600 at (0, 31) gives x 10,
  // y 638, width 956. That lies in the top strip of the tool bar, which the ViewMode 0 buttons
  // also use.
  ResetScroller(MainGadgets, v.viewX + 10, v.viewY + v.viewHeight + 7, v.viewWidth - 20, 10, 200,
                0, 100, MainLayout.imageWidth, 0, SkinHKnobPieces, &OnHorizontalScroller);
  ResetScroller(MainGadgets, v.viewX + v.viewWidth + 7, v.viewY + 10, 10, v.viewHeight - 20, 201,
                0, 100, MainLayout.imageHeight, 1, SkinVKnobPieces, &OnVerticalScroller);
  PlaceViewDragKnob(v.viewX + v.viewWidth, v.viewY + v.viewHeight);
  SetupMapAreaGadget();
}

// Points the global seams at the same functions that CreateMainGadgets hands to its gadgets, so
// both routes end in one handler.
void InstallMainWindowHandlers() {
  MapAreaDragSeam = OnMapAreaDrag;
  MapAreaPressSeam = OnMapAreaPress;
  MapAreaReleaseSeam = OnMapAreaRelease;
  ViewDragKnobSeam = OnViewDragKnob;
  ZoomWheelSeam = OnZoomSlider;
}

// Returns -1 when there is no gadget list and 0 otherwise. The wheel and scroller positions are
// written out here and again in PlaceMainGadgets, so a change to one needs the same change in the
// other.
int CreateMainGadgets() {
  InstallMainWindowHandlers();
  if (!MainGadgets) MainGadgets = NewGadgetList(500);
  if (!MainGadgets) return -1;
  const int tx = ViewLayout.toolBarX, ty = ViewLayout.toolBarY;
  // 31 - 28 puts the tabs 3 pixels from the top; ViewMode decides which of the two starts switched
  // on.
  AddSwitchButton(ViewLayout.tabBarX, ViewLayout.tabBarHeight - 28, 130, ViewMode == 0, 0);
  AddSwitchButton(ViewLayout.tabBarX + 80, ViewLayout.tabBarHeight - 28, 131, ViewMode == 1, 1);
  MakeMainTextToggleImages(MainGadgets, 130, GetUiText(386));
  MakeMainTextToggleImages(MainGadgets, 131, GetUiText(387));
  for (const ToolButton& b : kToolButtons) {
    // Added without pictures, because MakeIconImages looks the gadget up by id and so needs it in
    // the list first.
    AddImageButton(MainGadgets, ButtonX(b.x), ty + b.y, 36, 33, b.id, nullptr, nullptr, nullptr,
                   nullptr);
    MakeIconImages(b.id, b.icon, b.rowPosition);
    SetGadgetHelpId(b.id, b.helpId);
  }
  uint8_t* const none[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // The 6 here and in AddRadioButton has to match the number of rows in kToolRadios; k is the
  // button's index in its group.
  for (int k = 0; k < 6; ++k) {
    const ToolRadio& r = kToolRadios[k];
    AddRadioButton(MainGadgets, tx + r.x, ty + 13, 36, 33, r.id, AppSettings.mouseTool == r.tool,
                   k, 6, none);
    MakeIconImages(r.id, r.icon, r.rowPosition);
    // The chosen tool shows its pressed picture.
    if (Gadget* g = GadgetById(MainGadgets, r.id)) {
      // Has to follow MakeIconImages, so that imgPressed is the finished picture. The three fields
      // share that pointer and hold no copies.
      g->imgSelNormal = g->imgSelHover = g->imgSelPressed = g->imgPressed;
    }
    SetGadgetHelpId(r.id, r.helpId);
  }
  AddValueWheel(MainGadgets, tx + 467, ty + 17, 229, 25, 400, 100, &OnZoomSlider);
  AddLabel(MainGadgets, tx + 553, ty + 15, 46, 32, GadgetFlagAlignRight, 1227);
  FormatZoomLabel(100);
  // Covers the fitted picture and not the whole view, so gadget-relative positions are picture
  // positions, as the mouse tools expect.
  AddCustomArea(MainGadgets, MainLayout.imageX, MainLayout.imageY, MainLayout.imageWidth,
                MainLayout.imageHeight, 210, &OnMapAreaDrag, &OnMapAreaPress, &OnMapAreaRelease);
  const MainViewLayout& v = ViewLayout;
  AddScroller(MainGadgets, v.viewX + 10, v.viewY + v.viewHeight + 7, v.viewWidth - 20, 10, 200, 0,
              100, MainLayout.imageWidth, 0, SkinHKnobPieces, &OnHorizontalScroller);
  AddScroller(MainGadgets, v.viewX + v.viewWidth + 7, v.viewY + 10, 10, v.viewHeight - 20, 201, 0,
              100, MainLayout.imageHeight, 1, SkinVKnobPieces, &OnVerticalScroller);
  AddDragKnob(MainGadgets, v.viewX + v.viewWidth, v.viewY + v.viewHeight, 202, &OnViewDragKnob);
  PlaceViewDragKnob(v.viewX + v.viewWidth, v.viewY + v.viewHeight);
  // These are shown in both view modes. The ids 200 to 202, 210 and 220 to 230 are left to
  // DrawToolbarPanel, which picks them by ViewMode.
  for (int id : {130, 131, 240, 241, 260, 261, 263, 264, 265, 266, 300, 301, 302, 303, 304, 305,
                 306, 307, 308})
    SetGadgetState(MainGadgets, id, GadgetShown);
  return 0;
}

namespace {
// The zoom group's icon: the magnifier among the large icons of the skin
// (the pictogram of "zoom in").
constexpr int kZoomIcon = kCommandIconFirst + 7;

void ShowIds(std::initializer_list<int> ids, int state) {
  for (int id : ids) SetGadgetState(MainGadgets, id, state);
}
// Plain skin-coloured stand-ins for the small end pictures of the wheel and
// the scrollers.
void DrawEndPicture(int x, int y, int w, int h) {
  FillRectangle(MainWindow, x, y, w, h, GroupFrameColor[0], GroupFrameColor[1],
                GroupFrameColor[2]);
}
}  // namespace

void DrawToolbarPanel() {
  if (!MainWindow || !MainGadgets) return;
  // Both modes' gadgets are hidden first, so a change of ViewMode leaves none of the other mode's
  // in the shared strip.
  ShowIds({200, 201, 202, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 210}, GadgetHidden);
  const MainViewLayout& v = ViewLayout;
  FillRectangle(MainWindow, v.tabBarX, v.tabBarHeight, v.tabBarWidth, v.viewHeight, 0, 0, 0);
  DrawGradientBar(0, 0, MainLayout.clientWidth, 31);
  // 100 - 42 = 58, the same offset at which the lower gradient bar starts below.
  const int upper = v.toolBarHeight - 42;
  // ThemeTextColor is passed last element first, unlike GroupFrameColor; the background fill
  // repeats that order so that the two match.
  FillRectangle(MainWindow, v.toolBarX, v.toolBarY, v.toolBarWidth, upper, ThemeTextColor[2],
                ThemeTextColor[1], ThemeTextColor[0]);
  FillBackgroundRectangle(MainWindow, v.toolBarX, v.toolBarY, v.toolBarWidth, upper,
                          ThemeTextColor[2], ThemeTextColor[1], ThemeTextColor[0]);
  DrawGradientBar(0, v.toolBarY + 58, MainLayout.clientWidth, 42);
  // Placed 475 pixels into a 906-pixel block centred in the bar: at width 1000 that is 47 + 475 =
  // 522. A skin without this piece just gets no picture.
  if (uint8_t* status = SkinOtherPiece(20))
    BlitImage(MainWindow, status, v.toolBarX + (v.toolBarWidth - 906) / 2 + 475,
              v.toolBarY + v.toolBarHeight - 38, 269, 38, BlitRgb24, nullptr);
  if (ViewMode == 0) {
    const int tx = v.toolBarX, ty = v.toolBarY;
    // Offset and width of each group frame; the first spans 14 to 170 and so encloses the buttons
    // from 20 to 164.
    const int boxes[3][2] = {{14, 156}, {178, 228}, {414, 192}};
    for (const auto& b : boxes)
      DrawSkinnedBox(MainWindow, tx + b[0], ty + 8, b[1], 42, 24, GroupFrameColor[0],
                     GroupFrameColor[1], GroupFrameColor[2], 255, FrameToBackBuffer | FrameToBackground,
                     SkinGroupFramePieces);
    BlitImage(MainWindow, SkinLargeIcons[kZoomIcon][0], tx + 424, ty + 13, kWideW, kWideH,
              BlitRgba32Alpha, nullptr);
    FormatZoomLabel(100);
    DrawZoomLabel(GroupFrameColor[0], GroupFrameColor[1], GroupFrameColor[2]);
    DrawEndPicture(tx + 462, ty + 17, 5, 24);
    DrawEndPicture(tx + 547, ty + 17, 5, 24);
    ShowIds({220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 210}, GadgetShown);
    if (MapStyle.mapMode != 0) {
      SetGadgetDisabled(MainGadgets, 230, 0);
    } else {
      // Picking a piece means nothing with a single image.
      if (AppSettings.mouseTool == 5) {
        // Falls back to tool 0, whose button is 224, before 230 is disabled, so the chosen tool is
        // not one the user can no longer press.
        AppSettings.mouseTool = 0;
        SelectRadioButton(MainWindow, MainGadgets, 224);
      }
      SetGadgetDisabled(MainGadgets, 230, 1);
    }
  } else {
    DrawEndPicture(v.viewX, v.viewY + v.viewHeight, 5, 24);
    DrawEndPicture(v.viewX + v.viewWidth - 5, v.viewY + v.viewHeight, 5, 24);
    DrawEndPicture(v.viewX + v.viewWidth, v.viewY, 24, 5);
    DrawEndPicture(v.viewX + v.viewWidth, v.viewY + v.viewHeight - 5, 24, 5);
    ShowIds({200, 201, 202}, GadgetShown);
  }
}

// The order matters: the panel's fills would cover gadgets drawn earlier, and the panel also sets
// which gadgets DrawAllGadgets finds shown.
void RedrawMainWindow() {
  if (!MainWindow) return;
  PaintWindowGradient();
  DrawToolbarPanel();
  DrawAllGadgets(MainGadgets);
  if (!WindowMinimised()) {
    InvalidateArea(MainWindow, 0, 0, MainWindow->clientWidth, MainWindow->clientHeight);
    RefreshWindow(MainWindow);
  }
}
