// The colour requester: a hue ring around a saturation/value square, a
// swatch, and one row per channel (step buttons, value wheel, text field).
// Every control changes the one colour state and the panel is redrawn, so the
// RGB and HSV rows always agree. The conversions are integer throughout.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/toolkit.h"

ColorRequesterState ColorState;

namespace {

constexpr uint8_t kMarkerMask[11][11] = {
    {0, 0, 0, 19, 75, 87, 84, 13, 0, 0, 0},
    {0, 0, 93, 226, 233, 233, 233, 224, 98, 0, 0},
    {0, 89, 231, 226, 155, 104, 145, 233, 232, 95, 0},
    {11, 221, 232, 72, 0, 0, 0, 72, 225, 223, 16},
    {84, 233, 148, 0, 0, 0, 0, 0, 151, 232, 74},
    {99, 233, 115, 0, 0, 0, 0, 0, 115, 233, 98},
    {75, 232, 151, 0, 0, 0, 0, 0, 147, 233, 83},
    {17, 223, 225, 72, 0, 0, 0, 72, 232, 221, 10},
    {0, 95, 232, 233, 145, 104, 155, 226, 231, 89, 0},
    {0, 0, 98, 224, 233, 233, 233, 226, 93, 0, 0},
    {0, 0, 0, 12, 84, 87, 75, 19, 0, 0, 0},
};
// Nothing here writes to this picture, so it stays zero and the marker gets its shape from
// kMarkerMask alone.
uint8_t MarkerPicture[11 * 11 * 3];
uint8_t SquarePicture[64 * 64 * 3];
uint8_t SwatchChecker[93 * 24 * 3];
// One picture per button look. The buttons are given these buffers while they are still blank;
// MakeColorRequesterButtonImages paints them before the first DrawGadget.
uint8_t OkPictures[3][93 * 24 * 3];
uint8_t CancelPictures[3][93 * 24 * 3];
// One text per row, in the order of the field ids 180 to 186. DrawColorPanel overwrites them from
// the colour state on every redraw.
char16_t FieldText[7][16];

ColorRequesterState& S = ColorState;

void Draw(int id) {
  int i = FindGadget(S.gadgets, id);
  if (i >= 0) DrawGadget(MainWindow, S.gadgets, i);
}

int FieldValue(int id) {
  Gadget* g = GadgetById(S.gadgets, id);
  if (!g || !g->text) return 0;
  // Leading digits as a decimal number; none gives 0. A leading minus is
  // negative and ends up clamped to 0.
  const char16_t* p = g->text;
  bool negative = false;
  if (*p == u'-') { negative = true; p++; }
  // The bound is tested before each further digit, so the number has six digits at most and cannot
  // overflow however long the text is.
  long v = 0;
  while (*p >= u'0' && *p <= u'9' && v < 100000) v = v * 10 + (*p++ - u'0');
  return int(negative ? -v : v);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// `which` is the wheel's id less 100. A change to red, green or blue derives HSV anew, a change to
// hue, saturation or value derives RGB, so the side the user moved is the one that leads.
void OnWheel(int which, int value) {
  switch (which) {
    case 0: S.red = value; RgbToHsv(S.red, S.green, S.blue); break;
    case 1: S.green = value; RgbToHsv(S.red, S.green, S.blue); break;
    case 2: S.blue = value; RgbToHsv(S.red, S.green, S.blue); break;
    case 3: S.hue = value; HsvToRgb(S.saturation, S.value); break;
    case 4: S.saturation = value; HsvToRgb(S.saturation, S.value); break;
    case 5: S.value = value; HsvToRgb(S.saturation, S.value); break;
    default: S.alpha = value; RgbToHsv(S.red, S.green, S.blue); break;
  }
  DrawColorPanel();
}

void OnColorWheelR(GadgetList*, int, int v) { OnWheel(0, v); }
void OnColorWheelG(GadgetList*, int, int v) { OnWheel(1, v); }
void OnColorWheelB(GadgetList*, int, int v) { OnWheel(2, v); }
void OnColorWheelH(GadgetList*, int, int v) { OnWheel(3, v); }
void OnColorWheelS(GadgetList*, int, int v) { OnWheel(4, v); }
void OnColorWheelV(GadgetList*, int, int v) { OnWheel(5, v); }
void OnColorWheelA(GadgetList*, int, int v) { OnWheel(6, v); }

}  // namespace

void HsvToRgb(int saturation, int value) {
  S.red = S.green = S.blue = value;
  if (saturation == 0) return;
  int h = S.hue;
  // RgbToHsv can yield 360 for a red just short of the full circle: 255, 0, 1 rounds to 60 + 300.
  // It must count as 0 here, or the sector would be 6.
  if (h >= 360) h %= 360;
  if (h < 0) h = (h % 360 + 360) % 360;
  int sector = h / 60, f = h % 60;
  // Rounded to the nearest whole number by adding half the divisor. 15300 is 255 * 60, full
  // saturation times the degrees of a sector; q and t double both sides of the division so that
  // the half stays whole.
  int p = ((255 - saturation) * value * 2 + 255) / 510;
  int q = ((15300 - saturation * f) * value * 2 + 15300) / 30600;
  int t = (((2 * f - 120) * saturation + 30600) * value + 15300) / 30600;
  switch (sector) {
    case 0: S.red = value; S.green = t; S.blue = p; break;
    case 1: S.red = q; S.green = value; S.blue = p; break;
    case 2: S.red = p; S.green = value; S.blue = t; break;
    case 3: S.red = p; S.green = q; S.blue = value; break;
    case 4: S.red = t; S.green = p; S.blue = value; break;
    default: S.red = value; S.green = p; S.blue = q; break;
  }
}

// The counterpart of HsvToRgb, for channels from 0 to 255. For 100, 150, 200 the spread d is 100,
// saturation is 51200 / 400 = 128 and hue is 6100 / 200 + 180 = 210.
void RgbToHsv(int r, int g, int b) {
  int mx = r, which = 0;
  if (g > r) { mx = g; which = 1; }
  if (b > mx) { mx = b; which = 2; }
  int mn = r < g ? r : g;
  if (b < mn) mn = b;
  int d = mx - mn;
  S.value = mx;
  S.saturation = mx == 0 ? 0 : (d * 510 + mx) / (2 * mx);
  // A grey has no hue of its own, so the last one stays and the ring's marker does not jump. This
  // also guards the divisions below: any spread of 1 or more gives a saturation of at least 1, so
  // d is not 0 after this line.
  if (S.saturation == 0) return;
  int h2 = 2 * d;
  // Where the difference would be negative, d is added to it and the offset is 60 lower. This
  // keeps the dividend positive, so the integer division rounds the same way on both sides of a
  // sector's middle.
  if (which == 0) S.hue = g < b ? ((d + g - b) * 120 + d) / h2 + 300 : ((g - b) * 120 + d) / h2;
  else if (which == 1) S.hue = b > r ? ((b - r) * 120 + d) / h2 + 120 : ((d + b - r) * 120 + d) / h2 + 60;
  else S.hue = r > g ? ((r - g) * 120 + d) / h2 + 240 : ((d + r - g) * 120 + d) / h2 + 180;
}

// Paints from the back to the front: the ring covers the old markers, the square goes into its
// hole and the new markers go on last. Any code that changes the colour state calls this
// afterwards to bring wheels and fields into line.
void DrawColorPanel() {
  int L = S.left, T = S.top;
  BlitImage(MainWindow, SkinHueRing, L + 15, T + 41, 141, 141, BlitRgb24, nullptr);
  int sx = L + 20, sy = T + 223 + S.rowShift;
  // With alpha the swatch lies over a pattern of 6 pixel squares, so that the transparency can be
  // seen. The pattern goes into the background first because the blend reads from there.
  if (S.withAlpha) {
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 93; c++) {
        uint8_t v = ((c / 6 + r / 6) % 2) ? 128 : 0;
        uint8_t* d = SwatchChecker + (size_t(r) * 93 + c) * 3;
        d[0] = d[1] = d[2] = v;
      }
    CopyIntoBackground(MainWindow, SwatchChecker, sx, sy, 93, 24, BlitRgb24);
    BlendRectangleOverBackground(MainWindow, sx, sy, 93, 24, S.red, S.green, S.blue, S.alpha);
  } else {
    FillRectangle(MainWindow, sx, sy, 93, 24, S.red, S.green, S.blue);
  }
  if (auto* frame = static_cast<uint8_t*>(std::malloc(93 * 24 * 4))) {
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 93; c++) {
        // Three pieces make the width of 93: 16 columns on the left, one column repeated 61 times,
        // and 16 on the right. If the allocation fails, only the frame is left out.
        const uint8_t* s = c < 16 ? SkinSwatchFramePieces[0] + (r * 16 + c) * 4
                           : c < 77 ? SkinSwatchFramePieces[1] + r * 4
                                    : SkinSwatchFramePieces[2] + (r * 16 + c - 77) * 4;
        std::memcpy(frame + (size_t(r) * 93 + c) * 4, s, 4);
      }
    BlitImage(MainWindow, frame, sx, sy, 93, 24, BlitRgba32Alpha, nullptr);
    std::free(frame);
  }
  // The square keeps the colour state: HsvToRgb writes into it.
  int keep[3] = {S.red, S.green, S.blue};
  for (int r = 0; r < 64; r++)
    for (int c = 0; c < 64; c++) {
      // Saturation falls from left to right and value from top to bottom, 4 per pixel: 255 in the
      // first column or row, 3 in the last.
      HsvToRgb(255 - 4 * c, 255 - 4 * r);
      uint8_t* d = SquarePicture + (size_t(r) * 64 + c) * 3;
      d[0] = uint8_t(S.red); d[1] = uint8_t(S.green); d[2] = uint8_t(S.blue);
    }
  S.red = keep[0]; S.green = keep[1]; S.blue = keep[2];
  BlitImage(MainWindow, SquarePicture, L + 53, T + 79, 64, 64, BlitRgb24, nullptr);
  // The inverse of the square's steps. The marker's centre lies 5 pixels in, so saturation 255
  // puts it at L + 53, the square's first column, and saturation 3 puts it 63 columns further
  // right.
  BlitImage(MainWindow, MarkerPicture, L + 48 + (255 - S.saturation) / 4, T + 74 + (255 - S.value) / 4, 11, 11,
            BlitRgb24, &kMarkerMask[0][0]);
  // Hue 0 is at the top and runs clockwise, hence the 90 degrees taken off. The marker's centre
  // moves on a circle of radius 55 about the middle of the 141 pixel ring.
  float a = float(S.hue - 90) * 2.0f * float(M_PI) / 360.0f;
  BlitImage(MainWindow, MarkerPicture, L + 10 + int(std::cos(a) * 55.0f + 70.5f),
            T + 36 + int(std::sin(a) * 55.0f + 70.5f), 11, 11, BlitRgb24, &kMarkerMask[0][0]);
  int values[7] = {S.red, S.green, S.blue, S.hue, S.saturation, S.value, S.alpha};
  for (int i = 0; i < 6; i++) SetWheelValue(S.gadgets, 100 + i, values[i]);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  int rows = S.withAlpha ? 7 : 6;
  for (int i = 0; i < rows; i++) {
    if (i == 6) SetWheelValue(S.gadgets, 106, S.alpha);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", values[i]);
    // The terminating zero is copied before the loop ends, so a shorter number leaves nothing of a
    // longer one visible.
    for (int k = 0; k < 16; k++) {
      FieldText[i][k] = char16_t(static_cast<unsigned char>(buf[k]));
      if (!buf[k]) break;
    }
    Draw(180 + i);
  }
}

// Composes the three looks in the gadget's own picture buffers, with the same 16, 61 and 16
// columns as the swatch frame, and centres the text on each. Does nothing when the gadget does not
// exist.
void MakeColorRequesterButtonImages(int id, const char16_t* text) {
  Gadget* g = GadgetById(S.gadgets, id);
  if (!g) return;
  uint8_t* pics[3] = {g->imgNormal, g->imgHover, g->imgPressed};
  int w = MeasureText(text, &GuiFont), h = GuiFont.height;
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  for (int look = 0; look < 3; look++) {
    if (!pics[look]) continue;
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 93; c++) {
        const uint8_t* s = c < 16 ? SkinTextButtonPieces[look][0] + (r * 16 + c) * 3
                           : c < 77 ? SkinTextButtonPieces[look][1] + r * 3
                                    : SkinTextButtonPieces[look][2] + (r * 16 + c - 77) * 3;
        std::memcpy(pics[look] + (size_t(r) * 93 + c) * 3, s, 3);
      }
    DrawTextIntoImage(pics[look], 93, 24, text, &GuiFont, 46 - w / 2, (24 - h - 1) / 2);
  }
}

// Follows the pointer over the ring and the square. Positions are taken relative to the area,
// whose 141 pixels put the square at 38 to 101 both ways.
void OnColorAreaPointer(GadgetList*, int, int, intptr_t px, int py, int gx, int gy, int) {
  int dx = int(px) - gx, dy = py - gy;
  bool inSquare = dx >= 38 && dx <= 101 && dy >= 38 && dy <= 101;
  if (inSquare && S.squareDrag == 1) {
    // 255 - 4 * (dx - 38), the same step as in the drawn square: dx 38 gives 255 and dx 101 gives
    // 3.
    S.saturation = 407 - 4 * dx;
    S.value = 407 - 4 * dy;
    HsvToRgb(S.saturation, S.value);
    DrawColorPanel();
    RefreshWindow(MainWindow);
    return;
  }
  // A drag that began in the square does not spill over into the ring. The other way round needs
  // no test, as the square's corners are about 46 pixels from the centre and the ring begins at
  // 48.
  if (S.squareDrag == 1) return;
  float fx = float(dx) - 70.5f, fy = float(dy) - 70.5f;
  float r = std::sqrt(fx * fx + fy * fy);
  if (!(r >= 48.0f && r < 64.0f)) return;
  // The arc sine only tells -90 to 90 degrees, so the sign of fy picks the half. With fx and fy of
  // equal size, lower right turns 45 into 135, lower left turns -45 into 225 and upper left turns
  // -45 into 315.
  float a = std::asin(fx / r) * 360.0f / (2.0f * float(M_PI));
  if (a >= 0 && fy >= 0) a = 180.0f - a;
  else if (a < 0 && fy <= 0) a = a + 360.0f;
  else if (a < 0 && fy > 0) a = 180.0f - a;
  S.hue = int(a);
  HsvToRgb(S.saturation, S.value);
  DrawColorPanel();
  RefreshWindow(MainWindow);
}

void OnColorAreaPress(GadgetList* list, int index, int flags, intptr_t px, int py, int gx, int gy, int code) {
  int dx = int(px) - gx, dy = py - gy;
  // The place of the press decides for the whole drag which control is meant; the press itself
  // then counts as the first movement.
  S.squareDrag = (dx >= 38 && dx <= 101 && dy >= 38 && dy <= 101) ? 1 : 0;
  OnColorAreaPointer(list, index, flags, px, py, gx, gy, code);
}

// Runs the requester until it is answered: 0 for OK, 1 for Cancel, -1 when it cannot open or the
// program quits. *color is 0xAARRGGBB and changes only on OK; bit 0 of `flags` adds the alpha row.
int ColorRequester(uint32_t* color, int flags, int areaWidth, int areaHeight) {
  if (!color || !MainWindow) return -1;
  // From here on each way out must call RestoreMapArea, or the window stays dimmed and the stack
  // of saved pictures no longer pairs up.
  SaveAndDimMapArea();
  S.withAlpha = flags & 1;
  S.height = S.withAlpha ? 288 : 262;
  S.rowShift = S.withAlpha ? 28 : 0;
  S.left = MainLayout.clientX + (areaWidth - 360) / 2;
  S.top = (areaHeight - S.height) / 2;
  uint32_t c = *color;
  S.alpha = int(c >> 24);
  S.red = int((c >> 16) & 255);
  S.green = int((c >> 8) & 255);
  S.blue = int(c & 255);
  S.gadgets = NewGadgetList(100);
  if (!S.gadgets) {
    ShowRequestBox(MainWindow, ToolkitText(2), ToolkitText(3), ToolkitText(16), ToolkitText(16));
    RestoreMapArea();
    return -1;
  }
  GadgetList* G = S.gadgets;
  int L = S.left, T = S.top;
  GadgetValueCallback wheels[7] = {OnColorWheelR, OnColorWheelG, OnColorWheelB, OnColorWheelH,
                                   OnColorWheelS, OnColorWheelV, OnColorWheelA};
  uint32_t fill = Rgb3(SkinTrackFillPixel);
  AddLabel(G, L + 20, T + 8, 320, 26, GadgetFlagAlignLeft, 170);
  int rows = S.withAlpha ? 7 : 6;
  // The ids encode the row: wheel 100 + i, step down 110 + i, step up 120 + i, label 140 + i,
  // field 180 + i. The event loop and DrawColorPanel rely on this order of red, green, blue, hue,
  // saturation, value, alpha.
  for (int i = 0; i < rows; i++) {
    int y = T + 47 + 28 * i;
    AddValueWheel(G, L + 195, y, 100 + i, 0, i == 3 ? 359 : 255, 0, wheels[i]);
    AddImageButton(G, L + 177, y, 18, 24, 110 + i, SkinStepArrowPieces[0][0], SkinStepArrowPieces[0][1],
                   SkinStepArrowPieces[0][2], nullptr);
    AddImageButton(G, L + 275, y, 18, 24, 120 + i, SkinStepArrowPieces[1][0], SkinStepArrowPieces[1][1],
                   SkinStepArrowPieces[1][2], nullptr);
    AddTextField(G, L + 301, y + 6, 40, GadgetFlagIntegerInput | GadgetFlagAlignRight, 180 + i, FieldText[i], 16,
                 fill);
  }
  AddImageButton(G, L + 154, T + 223 + S.rowShift, 93, 24, 130, OkPictures[0], OkPictures[1], OkPictures[2], nullptr);
  AddImageButton(G, L + 248, T + 223 + S.rowShift, 93, 24, 131, CancelPictures[0], CancelPictures[1],
                 CancelPictures[2], nullptr);
  for (int i = 0; i < rows; i++) AddLabel(G, L + 153, T + 47 + 28 * i, 18, 23, GadgetFlagAlignRight, 140 + i);
  AddCustomArea(G, L + 15, T + 41, 141, 141, 160, OnColorAreaPointer, OnColorAreaPress, OnColorAreaPointer);
  for (int i = 0; i < rows; i++)
    for (int base : {100, 110, 120, 180}) SetGadgetState(G, base + i, GadgetShown);
  for (int id : {130, 131, 160}) SetGadgetState(G, id, GadgetShown);
  DrawRequesterFrame(L, T, 360, S.height);
  DrawRequesterPanel(L + 10, T + 41, 338, S.withAlpha ? 200 : 172);
  DrawRequesterPanel(L + 10, T + (S.withAlpha ? 245 : 217), 338, 32);
  // Must come before the first drawing, which reads hue, saturation and value. For a grey the hue
  // of the previous use remains.
  RgbToHsv(S.red, S.green, S.blue);
  DrawColorPanel();
  MakeColorRequesterButtonImages(130, ToolkitText(18));
  MakeColorRequesterButtonImages(131, ToolkitText(19));
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  DrawGadgetText(MainWindow, G, 170, ToolkitText(17), &GuiFontLarge);
  for (int i = 0; i < rows; i++) DrawGadgetText(MainWindow, G, 140 + i, ToolkitText(20 + i), &GuiFont);
  for (int i = 0; i < G->count; i++) DrawGadget(MainWindow, G, i);
  RefreshWindow(MainWindow);
  int result = -2;
  GadgetEvent ev;
  while (result == -2) {
    if (QuitRequested == 1) { result = -1; break; }
    WaitGadgetEvent(&ev, MainWindow, G, 0);
    if (ev.kind == -1) { result = -1; break; }
    if (ev.kind == EventTick) { RefreshWindow(MainWindow); continue; }
    // The ring and square need no branch below, since the callbacks of their custom area change
    // the state themselves.
    if (ev.kind != EventLeftUp || ev.gadget < 0) continue;
    Gadget& g = G->gadgets[ev.gadget];
    int id = g.id;
    if (g.type == GadgetImageButton) {
      int* rgb[3] = {&S.red, &S.green, &S.blue};
      if (id >= 110 && id <= 112) {
        if (*rgb[id - 110] > 0) { (*rgb[id - 110])--; RgbToHsv(S.red, S.green, S.blue); DrawColorPanel(); }
      } else if (id >= 120 && id <= 122) {
        if (*rgb[id - 120] < 255) { (*rgb[id - 120])++; RgbToHsv(S.red, S.green, S.blue); DrawColorPanel(); }
      } else if (id == 113) {
        // The hue stops at 0 and at 359 when stepped; it does not go round.
        if (S.hue > 0) { S.hue--; HsvToRgb(S.saturation, S.value); DrawColorPanel(); }
      } else if (id == 123) {
        if (S.hue < 359) { S.hue++; HsvToRgb(S.saturation, S.value); DrawColorPanel(); }
      } else if (id == 114 || id == 115 || id == 116) {
        int* v = id == 114 ? &S.saturation : id == 115 ? &S.value : &S.alpha;
        if (*v > 0) { (*v)--; HsvToRgb(S.saturation, S.value); DrawColorPanel(); }
      } else if (id == 124 || id == 125 || id == 126) {
        int* v = id == 124 ? &S.saturation : id == 125 ? &S.value : &S.alpha;
        if (*v < 255) { (*v)++; HsvToRgb(S.saturation, S.value); DrawColorPanel(); }
      } else if (id == 130) {
        uint32_t out = *color;
        // Without the alpha row the caller's top byte is kept: 0x80102030 with the new colour 1,
        // 2, 3 becomes 0x80010203.
        if (S.withAlpha) out = (out & 0x00FFFFFFu) | uint32_t(S.alpha) << 24;
        out = (out & 0xFF000000u) | uint32_t(S.red) << 16 | uint32_t(S.green) << 8 | uint32_t(S.blue);
        *color = out;
        result = 0;
      } else if (id == 131) {
        result = 1;
      }
    } else if (g.type == GadgetValueWheel) {
      int v = GetWheelValue(G, id);
      if (id <= 102) { (id == 100 ? S.red : id == 101 ? S.green : S.blue) = v; RgbToHsv(S.red, S.green, S.blue); }
      else if (id <= 105) { (id == 103 ? S.hue : id == 104 ? S.saturation : S.value) = v; HsvToRgb(S.saturation, S.value); }
      else { S.alpha = v; RgbToHsv(S.red, S.green, S.blue); }
      DrawColorPanel();
    } else if (g.type == GadgetTextField) {
      // Out of range input is clamped, and the redraw writes the result back into the field: 300
      // for red shows as 255, an empty text as 0.
      int v = FieldValue(id);
      if (id <= 182) {
        (id == 180 ? S.red : id == 181 ? S.green : S.blue) = Clamp(v, 0, 255);
        RgbToHsv(S.red, S.green, S.blue);
      } else if (id == 183) {
        S.hue = Clamp(v, 0, 359);
        HsvToRgb(S.saturation, S.value);
      } else {
        (id == 184 ? S.saturation : id == 185 ? S.value : S.alpha) = Clamp(v, 0, 255);
        HsvToRgb(S.saturation, S.value);
      }
      DrawColorPanel();
    }
  }
  FreeGadgetList(G);
  // The state outlives the requester, so it must not keep a pointer to the freed list.
  S.gadgets = nullptr;
  RestoreMapArea();
  return result;
}
