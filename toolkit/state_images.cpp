// Gadget state pictures: buttons, toggles, switches, check boxes and swatches
// composed once from skin pieces, labels and colours; and the panel helpers
// (group frame, separator line, gradient bar).
#include <cstdlib>
#include <cstring>

#include "toolkit/toolkit.h"

namespace {

// Composes the pictures a gadget shows in its states by laying skin pieces over one another, and
// draws a few panel decorations. A maker finds its gadget by id, allocates missing buffers (check
// boxes and swatches need theirs in place already) and paints from back to front, since later
// layers blend with what lies below. Pictures are packed RGB of the gadget's size, masks one byte
// per pixel. A filled slot is painted again in place; the Free functions release and clear slots
// so that they can be made anew. The skin must be cut before the makers run.
inline uint8_t Over(int under, int over, int a) { return uint8_t((under * (255 - a) + over * a) / 255); }

// Allocates a null slot with room for `frames` pictures of the gadget's size.
bool Ensure(uint8_t*& slot, const Gadget& g, int bytesPerPixel, int frames = 1) {
  // A slot already filled is kept, so the gadget's size must not have grown since. The zeroed
  // memory makes pixels that no layer reaches black.
  if (!slot) slot = static_cast<uint8_t*>(std::calloc(size_t(g.width) * g.height * frames, size_t(bytesPerPixel)));
  return slot != nullptr;
}

// A whole-picture piece (RGBA, `capacity` pixels) read with the gadget's
// width as row length: copied (background) or blended (overlays).
void CopyPiece(uint8_t* pic, const Gadget& g, const uint8_t* piece, size_t capacity) {
  for (int r = 0; r < g.height; r++)
    for (int c = 0; c < g.width; c++) {
      size_t i = size_t(r) * g.width + c;
      uint8_t* d = pic + i * 3;
      // The index ignores the piece's own width, so a piece must have been cut as wide as the
      // gadget. Past the piece's storage the picture turns black instead of reading beyond the
      // array.
      if (i >= capacity) { d[0] = d[1] = d[2] = 0; continue; }
      d[0] = piece[i * 4]; d[1] = piece[i * 4 + 1]; d[2] = piece[i * 4 + 2];
    }
}
void BlendPiece(uint8_t* pic, const Gadget& g, const uint8_t* piece, size_t capacity) {
  for (int r = 0; r < g.height; r++)
    for (int c = 0; c < g.width; c++) {
      size_t i = size_t(r) * g.width + c;
      if (i >= capacity) continue;
      const uint8_t* s = piece + i * 4;
      uint8_t* d = pic + i * 3;
      // For example, 200 over 100 with alpha 128 gives (100 * 127 + 200 * 128) / 255 = 150.
      d[0] = Over(d[0], s[0], s[3]); d[1] = Over(d[1], s[1], s[3]); d[2] = Over(d[2], s[2], s[3]);
    }
}

// A piece of its own width laid over columns x0.. of the picture (all rows
// the piece and the picture share).
void BlendColumns(uint8_t* pic, const Gadget& g, const uint8_t* piece, int pw, int ph, int x0, bool copy) {
  for (int r = 0; r < g.height && r < ph; r++)
    for (int c = 0; c < pw; c++) {
      int x = x0 + c;
      if (x < 0 || x >= g.width) continue;
      const uint8_t* s = piece + (size_t(r) * pw + c) * 4;
      uint8_t* d = pic + (size_t(r) * g.width + x) * 3;
      if (copy) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
      else { d[0] = Over(d[0], s[0], s[3]); d[1] = Over(d[1], s[1], s[3]); d[2] = Over(d[2], s[2], s[3]); }
    }
}

// Three-slice fill of a picture (bpp 3) or mask (bpp 1) from 16 / 1 / 16
// pieces; `frame` selects a stacked frame.
void ThreeSlice(uint8_t* pic, const Gadget& g, const uint8_t* left, const uint8_t* mid,
                const uint8_t* right, int bpp, int frame = 0) {
  uint8_t* base = pic + size_t(frame) * g.width * g.height * bpp;
  for (int r = 0; r < g.height && r < 32; r++)
    for (int c = 0; c < g.width; c++) {
      const uint8_t* s;
      // A gadget 80 wide takes columns 0 to 15 from the left piece, 16 to 63 from the middle and
      // 64 to 79 from the right. Below 32 the left piece wins: at width 24, column 16 shows column
      // 8 of the right piece.
      if (c < 16) s = left + (size_t(r) * 16 + c) * bpp;
      else if (c >= g.width - 16) s = right + (size_t(r) * 16 + (c - (g.width - 16))) * bpp;
      else s = mid + size_t(r) * bpp;
      std::memcpy(base + (size_t(r) * g.width + c) * bpp, s, size_t(bpp));
    }
}

void ColumnFill(uint8_t* pic, const Gadget& g, int look) {
  for (int r = 0; r < g.height && r < 24; r++)
    for (int c = 0; c < g.width; c++) {
      int part = c == 0 ? 0 : c == g.width - 1 ? 2 : 1;
      std::memcpy(pic + (size_t(r) * g.width + c) * 3, SkinToggleColumns[look][part] + r * 3, 3);
    }
}

// Draws in GuiFont's current colour, so the caller sets that first. Text is centred, or starts at
// column 43, clear of the 37 columns of the compartment; null text leaves the picture without a
// label.
void Label(uint8_t* pic, const Gadget& g, const char16_t* text, bool leftCompartment, int times = 1) {
  if (!text) return;
  int x, y = (g.height - GuiFont.height - 5) / 2;
  if (leftCompartment) { x = 43; y += 1; }
  else x = g.width / 2 - MeasureText(text, &GuiFont) / 2;
  for (int k = 0; k < times; k++) DrawTextIntoImage(pic, g.width, g.height, text, &GuiFont, x, y);
}

int RowIndex(int rowPosition) {
  switch (rowPosition) {
    case RowFirst: return 0;
    case RowInner: return 1;
    case RowLast: return 2;
    default: return 3;
  }
}

constexpr size_t kWidePixels = size_t(kWideW) * kWideH;

// Returns -1 without painting if the gadget is missing or a buffer cannot be had. Buffers that
// were obtained stay in the gadget for FreeButtonImages.
int IconButton(Gadget* g, const uint8_t* const icons[3], const uint8_t* background, bool wideFrames) {
  if (!g) return -1;
  uint8_t** slots[3] = {&g->imgNormal, &g->imgHover, &g->imgPressed};
  for (auto* s : slots) Ensure(*s, *g, 3);
  for (auto* s : slots)
    if (!*s) return -1;
  // Width 28 selects the narrow frames. CopyPiece and BlendPiece take the gadget's width as row
  // length, so a set of another width would come out sheared.
  int set = (!wideFrames && g->width == 28) ? 1 : 0;
  for (int look = 0; look < 3; look++) {
    CopyPiece(*slots[look], *g, background, kWidePixels);
    BlendPiece(*slots[look], *g, SkinButtonFrames[set][look], kWidePixels);
    if (icons[look]) BlendPiece(*slots[look], *g, icons[look], kWidePixels);
  }
  return 0;
}

}  // namespace

int MakeIconButtonImages(GadgetList* list, int id, const uint8_t* normal, const uint8_t* hover,
                         const uint8_t* pressed, int rowPosition) {
  Gadget* g = GadgetById(list, id);
  if (!g) return -1;
  const uint8_t* icons[3] = {normal, hover, pressed};
  int set = g->width == 28 ? 1 : 0;
  return IconButton(g, icons, SkinButtonRowPieces[set][RowIndex(rowPosition)], false);
}

// Works on MainGadgets whatever list is passed, and uses the wide frames even for a gadget 28
// wide.
int MakeMainIconButtonImages(GadgetList*, int id, const uint8_t* normal, const uint8_t* hover,
                             const uint8_t* pressed, int rowPosition) {
  Gadget* g = GadgetById(MainGadgets, id);
  const uint8_t* icons[3] = {normal, hover, pressed};
  return IconButton(g, icons, SkinToolBarRowPieces[RowIndex(rowPosition)], true);
}

int MakePlaceIconButtonImages(GadgetList*, int id, const uint8_t* normal, const uint8_t* hover,
                              const uint8_t* pressed) {
  Gadget* g = GadgetById(PlaceSearchGadgets, id);
  if (!g) return -1;
  uint8_t** slots[6] = {&g->imgNormal, &g->imgHover, &g->imgPressed,
                        &g->imgSelNormal, &g->imgSelHover, &g->imgSelPressed};
  for (auto* s : slots) Ensure(*s, *g, 3);
  for (auto* s : slots)
    if (!*s) return -1;
  int set = g->width == 28 ? 1 : 0;
  const uint8_t* icons[3] = {normal, hover, pressed};
  // A selected button at rest already has the hover look, so it differs from an unselected one.
  const int looks[6] = {0, 1, 2, 1, 1, 2};
  for (int k = 0; k < 6; k++) {
    CopyPiece(*slots[k], *g, SkinButtonRowPieces[set][3], kWidePixels);
    BlendPiece(*slots[k], *g, SkinButtonFrames[set][looks[k]], kWidePixels);
    if (icons[looks[k]]) BlendPiece(*slots[k], *g, icons[looks[k]], kWidePixels);
  }
  return 0;
}

// The slots point into static skin storage, which must not be handed to std::free, and so not to
// FreeToggleImages either.
uint8_t* const* CheckBoxPictureSlots() {
  static uint8_t* slots[6] = {SkinCheckBoxPictures[0], SkinCheckBoxPictures[1], SkinCheckBoxPictures[2],
                              SkinCheckBoxPictures[3], SkinCheckBoxPictures[4], SkinCheckBoxPictures[5]};
  return slots;
}

// Paints into six pictures that must already be there, with at least width * height * 3 bytes
// each; if one is missing, nothing is painted.
int MakeCheckboxImages(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  if (!g) return -1;
  uint8_t* slots[6] = {g->imgNormal, g->imgHover, g->imgPressed, g->imgSelNormal, g->imgSelHover, g->imgSelPressed};
  for (uint8_t* s : slots)
    if (!s) return -1;
  int set = g->width == 28 ? 1 : 0;
  for (int k = 0; k < 6; k++) {
    int look = k % 3;
    CopyPiece(slots[k], *g, SkinButtonRowPieces[set][3], kWidePixels);
    BlendPiece(slots[k], *g, SkinButtonFrames[set][look], kWidePixels);
    // The frame repeats after three states, while the face differs for all six: 0 to 2 unselected,
    // 3 to 5 selected.
    BlendColumns(slots[k], *g, SkinCheckFaces[k], kNarrowW, kNarrowH, 0, false);
  }
  return 0;
}

void FillColorSwatch(GadgetList* list, int id, uint32_t argb, int flags) {
  Gadget* g = GadgetById(list, id);
  if (!g || !g->imgNormal || !g->imgHover || !g->imgPressed) return;
  uint8_t* pics[3] = {g->imgNormal, g->imgHover, g->imgPressed};
  int cr = (argb >> 16) & 255, cg = (argb >> 8) & 255, cb = argb & 255, ca = argb >> 24;
  // The overlays are 37 pixels wide, so a larger gadget is painted in its left 37 columns and
  // first 24 rows and keeps the rest.
  int w = g->width < 37 ? g->width : 37, h = g->height < 24 ? g->height : 24;
  for (int k = 0; k < 3; k++) {
    uint8_t* p = pics[k];
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        uint8_t* d = p + (size_t(r) * g->width + c) * 3;
        if (flags & 1) {
          // Squares of 6 pixels alternate between 0 and 128: column 7, row 3 gives (1 + 0) % 2 = 1
          // and so 128, while column 7, row 8 gives 0. The colour's alpha then decides how much of
          // them shows through.
          int base = ((c / 6 + r / 6) % 2) ? 128 : 0;
          d[0] = Over(base, cr, ca); d[1] = Over(base, cg, ca); d[2] = Over(base, cb, ca);
        } else {
          d[0] = uint8_t(cr); d[1] = uint8_t(cg); d[2] = uint8_t(cb);
        }
      }
    for (const uint8_t* overlay : {SkinSwatchOverlays[k], SkinSwatchOverlays[3]})
      for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
          const uint8_t* s = overlay + (size_t(r) * 37 + c) * 4;
          uint8_t* d = p + (size_t(r) * g->width + c) * 3;
          d[0] = Over(d[0], s[0], s[3]); d[1] = Over(d[1], s[1], s[3]); d[2] = Over(d[2], s[2], s[3]);
        }
  }
}

// looks names the skin look for each of the three pictures, so callers can shift them; the single
// mask serves all three.
static int TextButton(Gadget* g, const char16_t* text, const int looks[3]) {
  if (!g) return -1;
  uint8_t** slots[3] = {&g->imgNormal, &g->imgHover, &g->imgPressed};
  for (auto* s : slots) Ensure(*s, *g, 3);
  Ensure(g->mask, *g, 1);
  for (auto* s : slots)
    if (!*s) return -1;
  if (!g->mask) return -1;
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  for (int k = 0; k < 3; k++) {
    int look = looks[k];
    ThreeSlice(*slots[k], *g, SkinTextButtonPieces[look][0], SkinTextButtonPieces[look][1],
               SkinTextButtonPieces[look][2], 3);
    Label(*slots[k], *g, text, false);
  }
  ThreeSlice(g->mask, *g, SkinTextButtonMaskPieces[0], SkinTextButtonMaskPieces[1],
             SkinTextButtonMaskPieces[2], 1);
  return 0;
}

int MakeTextButtonImages(GadgetList* list, int id, const char16_t* text) {
  const int looks[3] = {0, 1, 2};
  return TextButton(GadgetById(list, id), text, looks);
}

int MakeStartTextButtonImages(GadgetList*, int id, const char16_t* text) {
  // The start screen's buttons rest in the hover look and show the pressed look both under the
  // pointer and when held.
  const int looks[3] = {1, 2, 2};
  return TextButton(GadgetById(StartScreenGadgets, id), text, looks);
}

static int Toggle(Gadget* g, const char16_t* text, bool tabs) {
  if (!g) return -1;
  uint8_t** slots[6] = {&g->imgNormal, &g->imgHover, &g->imgPressed,
                        &g->imgSelNormal, &g->imgSelHover, &g->imgSelPressed};
  for (auto* s : slots) Ensure(*s, *g, 3);
  for (auto* s : slots)
    if (!*s) return -1;
  uint32_t saved = GetFontColor(&GuiFont);
  const int looks[6] = {0, 1, 2, 2, 2, 2};
  for (int k = 0; k < 6; k++) {
    if (tabs)
      ThreeSlice(*slots[k], *g, SkinTabPieces[looks[k]][0], SkinTabPieces[looks[k]][1], SkinTabPieces[looks[k]][2], 3);
    else
      ColumnFill(*slots[k], *g, looks[k]);
    SetFontColor(&GuiFont, Rgb3(k < 3 ? ButtonTextColor : SelectedButtonTextColor));
    // The label is drawn once, twice and three times at the same spot for the normal, hover and
    // pressed pictures.
    Label(*slots[k], *g, text, false, k % 3 + 1);
  }
  SetFontColor(&GuiFont, saved);
  return 0;
}

int MakeTextToggleImages(GadgetList* list, int id, const char16_t* text) {
  return Toggle(GadgetById(list, id), text, false);
}

int MakeMainTextToggleImages(GadgetList*, int id, const char16_t* text) {
  return Toggle(GadgetById(MainGadgets, id), text, true);
}

// The compartment pictures are stored normal, pressed, hover.
static const uint8_t* Compartment(int look) {
  return SkinCompartments[look == 0 ? 0 : look == 1 ? 2 : 1];
}

int MakeOnOffSwitchImages(GadgetList* list, int id, const char16_t* offText, const char16_t* onText,
                          int, int) {
  Gadget* g = GadgetById(list, id);
  if (!g) return -1;
  uint8_t** slots[6] = {&g->imgNormal, &g->imgHover, &g->imgPressed,
                        &g->imgSelNormal, &g->imgSelHover, &g->imgSelPressed};
  for (auto* s : slots) Ensure(*s, *g, 3);
  Ensure(g->mask, *g, 1);
  for (auto* s : slots)
    if (!*s) return -1;
  if (!g->mask) return -1;
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  const int looks[6] = {0, 1, 2, 0, 1, 2};
  // Faces 0 to 2 belong to off and 3 to 5 to on. The pressed pictures show the other state:
  // holding an off switch gives face 5 with the on text, holding an on switch gives face 2 with
  // the off text.
  const int faces[6] = {0, 1, 5, 3, 4, 2};
  const char16_t* labels[6] = {offText, offText, onText, onText, onText, offText};
  for (int k = 0; k < 6; k++) {
    int look = looks[k];
    ThreeSlice(*slots[k], *g, SkinTextButtonPieces[look][0], SkinTextButtonPieces[look][1],
               SkinTextButtonPieces[look][2], 3);
    // The compartment replaces columns 0 to 36 outright; the face is then blended over columns 5
    // to 32 inside it.
    BlendColumns(*slots[k], *g, Compartment(look), 37, 32, 0, true);
    BlendColumns(*slots[k], *g, SkinCheckFaces[faces[k]], 28, 32, 5, false);
    Label(*slots[k], *g, labels[k], true);
  }
  ThreeSlice(g->mask, *g, SkinTextButtonMaskPieces[0], SkinTextButtonMaskPieces[1], SkinTextButtonMaskPieces[2], 1);
  SetFontColor(&GuiFont, saved);
  return 0;
}

// Searches DisplaySettingsGadgets, not the list passed. A sample is read as 28 by 32 RGBA pixels;
// a null one leaves its compartment empty.
int MakeColorSampleButtonImages(GadgetList*, int id, const char16_t* text, const uint8_t* normal,
                                const uint8_t* hover, const uint8_t* pressed) {
  Gadget* g = GadgetById(DisplaySettingsGadgets, id);
  if (!g) return -1;
  uint8_t** slots[3] = {&g->imgNormal, &g->imgHover, &g->imgPressed};
  for (auto* s : slots) Ensure(*s, *g, 3);
  Ensure(g->mask, *g, 1);
  for (auto* s : slots)
    if (!*s) return -1;
  if (!g->mask) return -1;
  uint32_t saved = GetFontColor(&GuiFont);
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  const uint8_t* samples[3] = {normal, hover, pressed};
  for (int look = 0; look < 3; look++) {
    ThreeSlice(*slots[look], *g, SkinTextButtonPieces[look][0], SkinTextButtonPieces[look][1],
               SkinTextButtonPieces[look][2], 3);
    BlendColumns(*slots[look], *g, Compartment(look), 37, 32, 0, true);
    if (samples[look]) BlendColumns(*slots[look], *g, samples[look], 28, 32, 5, false);
    Label(*slots[look], *g, text, true);
  }
  ThreeSlice(g->mask, *g, SkinTextButtonMaskPieces[0], SkinTextButtonMaskPieces[1], SkinTextButtonMaskPieces[2], 1);
  SetFontColor(&GuiFont, saved);
  return 0;
}

// Does not touch the selected pictures; a gadget with six of them needs FreeToggleImages. The
// cleared pointers let Ensure allocate afresh, for example after a change of size.
void FreeButtonImages(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  for (uint8_t** s : {&g->imgNormal, &g->imgHover, &g->imgPressed, &g->mask}) {
    std::free(*s);
    *s = nullptr;
  }
}

void FreeToggleImages(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  for (uint8_t** s : {&g->imgNormal, &g->imgHover, &g->imgPressed, &g->imgSelNormal, &g->imgSelHover,
                      &g->imgSelPressed, &g->mask}) {
    std::free(*s);
    *s = nullptr;
  }
}

void FreeCycleImages(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  FreeToggleImages(list, id);
  std::free(g->valueMap);
  g->valueMap = nullptr;
}

// Clipping goes pixel by pixel, so a line partly outside the window shows the part inside: black
// at y, grey 87 just below it.
void DrawSeparatorLine(ToolkitWindow* w, int x, int y, int width) {
  if (!w || !w->backBuffer || width <= 0) return;
  for (int c = x; c < x + width; c++) {
    if (c < 0 || c >= w->clientWidth) continue;
    if (y >= 0 && y < w->clientHeight) {
      uint8_t* d = w->backBuffer + (size_t(y) * w->stride + c) * 4;
      d[0] = d[1] = d[2] = 0;
    }
    if (y + 1 >= 0 && y + 1 < w->clientHeight) {
      uint8_t* d = w->backBuffer + (size_t(y + 1) * w->stride + c) * 4;
      d[0] = d[1] = d[2] = 87;
    }
  }
  InvalidateArea(w, x, y, width, 2);
}

// The separator lies 21 pixels below the top and stops one pixel short of the frame on both sides.
// It is drawn second so that the box does not cover it.
void DrawGroupFrame(int x, int y, int w, int h, int r, int g, int b) {
  DrawSkinnedBox(MainWindow, x, y, w, h, 24, r, g, b, 255, FrameToBackBuffer | FrameToBackground,
                 SkinGroupFramePieces);
  DrawSeparatorLine(MainWindow, x + 1, y + 21, w - 2);
}

void DrawGradientBar(int x, int y, int w, int h) {
  if (w < 1 || h < 3) return;
  auto* pic = static_cast<uint8_t*>(std::calloc(size_t(w) * h, 4));
  if (!pic) return;
  int t = h - h / 2, b = h / 2;
  auto row = [&](int i, int grey) {
    for (int c = 0; c < w; c++) {
      uint8_t* d = pic + (size_t(i) * w + c) * 4;
      d[0] = d[1] = d[2] = uint8_t(grey);
    }
  };
  // With h 24 both halves have 12 rows: the grey falls from 79 to (948 - 374) / 12 = 47 here, then
  // starts at 31 in the lower half and falls to 24. An odd h gives the extra row to the upper
  // half.
  for (int i = 0; i < t; i++) row(i, (79 * t - 34 * i) / t);
  for (int i = 0; i < b; i++) row(t + i, (31 * b - 7 * i) / b);
  // Overwrites the first gradient row with a lighter edge, so it has to follow the loop.
  row(0, 118);
  BlitImage(MainWindow, pic, x, y, w, h, BlitBgrx32, nullptr);
  std::free(pic);
}
