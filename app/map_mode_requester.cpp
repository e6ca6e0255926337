// "Select map mode": one image, a big map in pieces, or globe tiles, as three
// picture buttons with the description of the chosen mode below them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/app.h"
#include "core/core.h"
#include "app/requester_layouts.h"
#include "toolkit/toolkit.h"

namespace {

// Runs a dialog loop in which one of three map modes is chosen, and writes MapStyle.mapMode only
// when button 100 is released. The illustrations are painted by code on first use and kept for
// later calls. MapModeRequester dims the map area, builds its own gadget list, handles events
// until there is a result, then frees the list and restores the area. It returns 1 for button 100,
// 2 for button 101 and -1 on failure or when the event call reports a negative value.
constexpr int kPic = 224;
// Normal and selected form of each mode's illustration, R, G, B.
uint8_t ModePictures[3][2][kPic * kPic * 3];
bool PicturesMade = false;

void Put(uint8_t* p, int x, int y, uint32_t rgb) {
  // Pixels outside the picture are dropped, so the shapes need no clipping of their own and cannot
  // write past the buffer.
  if (x < 0 || y < 0 || x >= kPic || y >= kPic) return;
  uint8_t* d = p + (size_t(y) * kPic + x) * 3;
  d[0] = uint8_t(rgb >> 16); d[1] = uint8_t(rgb >> 8); d[2] = uint8_t(rgb);
}
void Rect(uint8_t* p, int x, int y, int w, int h, uint32_t rgb) {
  for (int r = y; r < y + h; r++)
    for (int c = x; c < x + w; c++) Put(p, c, r, rgb);
}
void Frame(uint8_t* p, int x, int y, int w, int h, uint32_t rgb) {
  Rect(p, x, y, w, 2, rgb); Rect(p, x, y + h - 2, w, 2, rgb);
  Rect(p, x, y, 2, h, rgb); Rect(p, x + w - 2, y, 2, h, rgb);
}
// A little landscape: water, land with a coast curve and a road.
void Landscape(uint8_t* p, int x, int y, int w, int h) {
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++) {
      // A sine wave on a line that climbs one row in eight columns. For x 32, h 160 and c 0 it is
      // 80 + 25 - 4 = 101, so land starts at row 102 of the landscape.
      int coast = h / 2 + int(h / 6.0 * std::sin((x + c) / 17.0)) - (x + c) / 8;
      bool land = (y + r) > y + coast;
      Put(p, x + c, y + r, land ? 0xD8E6C2 : 0x9CC4E4);
    }
  for (int c = 0; c < w; c++) Put(p, x + c, y + h * 3 / 4 - c / 4, 0xE89A3C);
}

void MakePictures() {
  for (int m = 0; m < 3; m++)
    for (int s = 0; s < 2; s++) {
      uint8_t* p = ModePictures[m][s];
      Rect(p, 0, 0, kPic, kPic, s ? 0xFFF1DA : 0xE4E2E0);
      if (m == 0) {
        Landscape(p, 32, 32, 160, 160);
        Frame(p, 32, 32, 160, 160, 0x505050);
      } else if (m == 1) {
        Landscape(p, 22, 22, 180, 180);
        for (int k = 0; k < 4; k++) {
          Rect(p, 22 + k * 59, 22, 3, 180, 0xF4F4F4);
          Rect(p, 22, 22 + k * 59, 180, 3, 0xF4F4F4);
        }
        Frame(p, 20, 20, 184, 184, 0x505050);
      } else {
        int cx = 112, cy = 112, rad = 88;
        for (int r = -rad; r <= rad; r++)
          for (int c = -rad; c <= rad; c++)
            if (c * c + r * r <= rad * rad) {
              bool land = std::sin(c / 19.0) + std::cos(r / 23.0) > 0.6;
              // The radius 88 is a multiple of 22, so grid lines run through the centre of the
              // globe.
              bool grid = (c + rad) % 22 == 0 || (r + rad) % 22 == 0;
              Put(p, cx + c, cy + r, grid ? 0xF4F4F4 : land ? 0xD8E6C2 : 0x9CC4E4);
            }
      }
      Frame(p, 0, 0, kPic, kPic, s ? 0xF08A24 : 0xB0B0B0);
      if (s) Frame(p, 2, 2, kPic - 4, kPic - 4, 0xF08A24);
    }
  PicturesMade = true;
}

// Repaints the panel first, which wipes the description of the mode chosen before.
void DrawDescription(int L, int T, int extra, int mode) {
  DrawRequesterPanel(L + 10, T + 303, 754, extra + 40);
  DrawWrappedText(GetUiText(kMapModeTextIds[mode]), &GuiFontGrey, L + 17, T + 318, 736, extra + 24, 0);
}

}  // namespace

int MapModeRequester(int /*ignored*/, int clientWidth, int clientHeight) {
  if (!MainWindow) return -1;
  SaveAndDimMapArea();
  int extra = 0;
  // Measures the texts of all modes and keeps the largest, so the window need not change size with
  // the choice. A tallest text of 34 pixels gives extra 24 and H 415.
  for (int id : kMapModeTextIds) extra = std::max(extra, MeasureWrappedText(GetUiText(id), 736) - 10);
  int H = 391 + extra;
  int L = RequesterLeft(clientWidth, kMapModeWidth), T = RequesterTop(clientHeight, H);
  GadgetList* G = NewGadgetList(10);
  if (!G) {
    ShowButtonInitFailure();
    RestoreMapArea();
    return -1;
  }
  if (!PicturesMade) MakePictures();
  // Brings a stored value outside 0 to 2 into range, since mode indexes kMapModeTextIds and
  // selects the button that starts switched on.
  int mode = std::clamp(MapStyle.mapMode, 0, 2);
  AddLabel(G, L + 20, T + 8, 262, 26, GadgetFlagAlignLeft, 103);
  for (int k = 0; k < 3; k++) {
    // The first two slots take the normal picture and the other four the selected one.
    uint8_t* pics[6] = {ModePictures[k][0], ModePictures[k][0], ModePictures[k][1],
                        ModePictures[k][1], ModePictures[k][1], ModePictures[k][1]};
    AddRadioButton(G, L + kMapModeButtonX[k], T + 55, kPic, kPic, 104 + k, k == mode, k, 3, pics);
  }
  AddImageButton(G, L + 570, T + extra + 351, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, L + 664, T + extra + 351, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  MakeTextButtonImages(G, 100, GetUiText(27));
  MakeTextButtonImages(G, 101, GetUiText(28));
  for (int i = 0; i < G->count; i++) G->gadgets[i].state = GadgetShown;

  DrawRequesterFrame(L, T, kMapModeWidth, H);
  DrawRequesterPanel(L + 10, T + 41, 754, 256);
  for (int k = 0; k < 3; k++) DrawRequesterPanel(L + 17 + 249 * k, T + 47, 240, 240);
  DrawRequesterPanel(L + 565, T + extra + 348, 199, 32);
  // GuiFontLarge is shared, so its colour is put back after the title is drawn.
  uint32_t saved = GetFontColor(&GuiFontLarge);
  DrawGadgetText(MainWindow, G, 103, GetUiText(183), &GuiFontLarge);
  SetFontColor(&GuiFontLarge, saved);
  DrawDescription(L, T, extra, mode);
  ShowRequesterGadgets(G);

  int result = 0;
  GadgetEvent ev;
  while (result == 0) {
    // A negative value ends the dialog with -1; 0 means there is nothing to handle yet.
    const int next = NextRequesterEvent(G, ev);
    if (next < 0) { result = -1; break; }
    if (next == 0) continue;
    if (ev.kind != EventLeftUp) continue;
    int id = G->gadgets[ev.gadget].id;
    if (id >= 104 && id <= 106) {
      // Id 105 gives mode 1. The choice stays local, so leaving by button 101 keeps MapStyle as it
      // was.
      mode = id - 104;
      DrawDescription(L, T, extra, mode);
      if (!WindowMinimised()) RefreshWindow(MainWindow);
    } else if (id == 100) {
      MapStyle.mapMode = mode;
      result = 1;
    } else if (id == 101) {
      result = 2;
    }
  }
  // Done by id while the list still exists. The radio buttons are left out because their pictures
  // lie in the static ModePictures.
  FreeButtonImages(G, 100);
  FreeButtonImages(G, 101);
  FreeGadgetList(G);
  MarkMainWindowForRedraw();
  RestoreMapArea();
  return result;
}
