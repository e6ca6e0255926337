// Cycle pictures: one stacked frame per choice in each of the six state
// pictures and the mask, for text choices and for the seven line styles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/toolkit.h"

namespace {

// An alpha of 0 keeps the lower value and 255 gives the upper one exactly. The division truncates:
// under 100, over 200, a 128 gives 38300 / 255 = 150.
inline uint8_t Over(int under, int over, int a) { return uint8_t((under * (255 - a) + over * a) / 255); }

// The index order is relied on by the callers: 0 to 2 are the normal, hover and pressed faces, 3
// to 5 the same looks when selected, 6 the mask. It returns the address of the pointer so that
// AllocateFrames can fill an empty slot.
uint8_t** Slots(Gadget& g, int k) {
  uint8_t** s[7] = {&g.imgNormal, &g.imgHover, &g.imgPressed, &g.imgSelNormal,
                    &g.imgSelHover, &g.imgSelPressed, &g.mask};
  return s[k];
}

// Pictures a gadget already has are kept and not resized, so they must hold at least this many
// frames. After a failure the slots that did get memory stay with the gadget.
bool AllocateFrames(Gadget& g, int frames) {
  if (frames <= 0 || g.width <= 0 || g.height <= 0) return false;
  size_t px = size_t(g.width) * g.height * frames;
  for (int k = 0; k < 7; k++) {
    uint8_t*& s = *Slots(g, k);
    // The mask takes one byte per pixel, the pictures three. Zeroed memory matters because the
    // frame painters stop after 32 rows: lower rows stay black, with mask 0.
    if (!s) s = static_cast<uint8_t*>(std::calloc(px, k == 6 ? 1 : 3));
  }
  for (int k = 0; k < 7; k++)
    if (!*Slots(g, k)) return false;
  return true;
}

// Frames are stacked downwards without gaps. In a 192 x 24 picture with 3 bytes per pixel, frame 2
// starts at byte 2 * 192 * 24 * 3 = 27648.
uint8_t* Frame(uint8_t* pic, const Gadget& g, int j, int bpp) {
  return pic + size_t(j) * g.width * g.height * bpp;
}

// The end pieces are 16 columns wide and the middle piece is a single column repeated between
// them. At width 192 the right piece covers columns 176 to 191. Below width 32 the left piece wins
// the overlap: at width 24, column 16 already reads column 8 of the right piece.
void ThreeSliceFrame(uint8_t* dst, const Gadget& g, const uint8_t* const parts[3], int bpp) {
  for (int r = 0; r < g.height && r < 32; r++)
    for (int c = 0; c < g.width; c++) {
      const uint8_t* s;
      if (c < 16) s = parts[0] + (size_t(r) * 16 + c) * bpp;
      else if (c >= g.width - 16) s = parts[2] + (size_t(r) * 16 + (c - (g.width - 16))) * bpp;
      else s = parts[1] + size_t(r) * bpp;
      std::memcpy(dst + (size_t(r) * g.width + c) * bpp, s, size_t(bpp));
    }
}

// The pieces have four bytes per pixel with alpha last, and pw is both the width drawn and the row
// length of the piece. With copy set the alpha is ignored and the old pixels are replaced.
void LayOver(uint8_t* dst, const Gadget& g, const uint8_t* piece, int pw, int x0, bool copy) {
  for (int r = 0; r < g.height && r < 32; r++)
    for (int c = 0; c < pw; c++) {
      int x = x0 + c;
      if (x >= g.width) break;
      const uint8_t* s = piece + (size_t(r) * pw + c) * 4;
      uint8_t* d = dst + (size_t(r) * g.width + x) * 3;
      if (copy) { d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; }
      else { d[0] = Over(d[0], s[0], s[3]); d[1] = Over(d[1], s[1], s[3]); d[2] = Over(d[2], s[2], s[3]); }
    }
}

// The compartment table is not in look order: hover sits at index 2, as it does for the markers.
const uint8_t* CompartmentOf(int look) { return SkinCompartments[look == 0 ? 0 : look == 1 ? 2 : 1]; }

// Backgrounds, compartments, markers and mask of frame j.
void Backgrounds(Gadget& g, int j) {
  for (int look = 0; look < 3; look++) {
    const uint8_t* parts[3] = {SkinTextButtonPieces[look][0], SkinTextButtonPieces[look][1], SkinTextButtonPieces[look][2]};
    ThreeSliceFrame(Frame(*Slots(g, look), g, j, 3), g, parts, 3);
    const uint8_t* rows[3] = {SkinListRowPieces[look][0], SkinListRowPieces[look][1], SkinListRowPieces[look][2]};
    ThreeSliceFrame(Frame(*Slots(g, 3 + look), g, j, 3), g, rows, 3);
  }
  const uint8_t* maskParts[3] = {SkinTextButtonMaskPieces[0], SkinTextButtonMaskPieces[1], SkinTextButtonMaskPieces[2]};
  ThreeSliceFrame(Frame(g.mask, g, j, 1), g, maskParts, 1);
  // Normal: compartment normal, marker normal; hover: compartment and marker hover.
  LayOver(Frame(g.imgNormal, g, j, 3), g, CompartmentOf(0), 37, 0, true);
  // The marker must follow the compartment, because it is blended with what is there and the copy
  // would erase it. Columns 5 to 32 lie inside the 37 columns of the compartment.
  LayOver(Frame(g.imgNormal, g, j, 3), g, SkinCycleMarkers[0], 28, 5, false);
  LayOver(Frame(g.imgHover, g, j, 3), g, CompartmentOf(1), 37, 0, true);
  LayOver(Frame(g.imgHover, g, j, 3), g, SkinCycleMarkers[2], 28, 5, false);
}

// The label is rendered once into a mask of one frame, then blended into frame j of each target
// picture. A greyTarget of -1 means that no picture gets the grey text.
void BlendLabel(Gadget& g, int j, const char16_t* label, int x, const int targets[], int nTargets,
                const uint8_t grey[3], int greyTarget) {
  int y = (g.height - GuiFont.height - 5) / 2 + 1;
  auto* mask = static_cast<uint8_t*>(std::calloc(size_t(g.width) * g.height, 1));
  if (mask) {
    DrawTextIntoMask(mask, g.width, g.height, label, &GuiFont, x, y);
    for (int k = 0; k < nTargets; k++)
      BlendMaskIntoImage(mask, *Slots(g, targets[k]), g.width, j * g.height, g.width, g.height,
                         ButtonTextColor[0], ButtonTextColor[1], ButtonTextColor[2]);
    if (greyTarget >= 0)
      BlendMaskIntoImage(mask, *Slots(g, greyTarget), g.width, j * g.height, g.width, g.height, grey[0],
                         grey[1], grey[2]);
    std::free(mask);
    return;
  }
  // No memory for the mask: straight into the frames in the font colour.
  SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
  for (int k = 0; k < nTargets; k++)
    DrawTextIntoImage(*Slots(g, targets[k]), g.width, g.height * (j + 1), label, &GuiFont, x, y + j * g.height);
  if (greyTarget >= 0) {
    SetFontColor(&GuiFont, 0x202020);
    DrawTextIntoImage(*Slots(g, greyTarget), g.width, g.height * (j + 1), label, &GuiFont, x, y + j * g.height);
  }
}

void Fit(std::u16string& label, int limit) {
  while (!label.empty() && MeasureText(label.c_str(), &GuiFont) > limit) label.pop_back();
}

}  // namespace

// The text holds the choices separated by '|', but count decides the number of frames. "A|B" with
// count 3 gives the labels A, B and an empty one; surplus choices are ignored.
int MakeCycleImages(GadgetList* list, int id, const char16_t* text, int count) {
  Gadget* g = GadgetById(list, id);
  if (!g || !AllocateFrames(*g, count)) return -1;
  uint32_t saved = GetFontColor(&GuiFont);
  const char16_t* p = text ? text : u"";
  const uint8_t grey[3] = {32, 32, 32};
  for (int j = 0; j < count; j++) {
    Backgrounds(*g, j);
    std::u16string label;
    while (*p && *p != u'|') label.push_back(*p++);
    if (*p == u'|') p++;
    if (label.size() > 255) label.resize(255);
    // The margin is dropped when it would leave under 20 pixels: width 192 gives 178, while width
    // 30 gives 30 rather than 16.
    int l1 = g->width - 14 < 20 ? g->width : g->width - 14;
    Fit(label, l1);
    // These pictures show the label at x 10 in the button colour; the selected normal picture,
    // slot 3, shows it in grey.
    const int rowTargets[3] = {2, 4, 5};
    BlendLabel(*g, j, label.c_str(), 10, rowTargets, 3, grey, 3);
    int l2 = g->width - 40 < 20 ? g->width : g->width - 40;
    // Fit shortens the string for good, so the narrower limit has to come after the row labels are
    // drawn. The face text starts at 43, to the right of the compartment.
    Fit(label, l2);
    const int faceTargets[2] = {0, 1};
    BlendLabel(*g, j, label.c_str(), 43, faceTargets, 2, grey, -1);
  }
  SetFontColor(&GuiFont, saved);
  return 0;
}

static int Numbered(Gadget* g, bool centred) {
  if (!g || !AllocateFrames(*g, 7)) return -1;
  uint32_t saved = GetFontColor(&GuiFont);
  for (int i = 0; i < 7; i++) Backgrounds(*g, i);
  int total = g->height * 7;
  for (int i = 0; i < 7; i++) {
    char16_t label[8];
    label[0] = char16_t(u'1' + i);
    label[1] = u'.';
    label[2] = 0;
    // The numbers are right-aligned to end at x 30, so a label 12 pixels wide starts at 18.
    int x = 30 - MeasureText(label, &GuiFont);
    int y = (g->height - GuiFont.height - 5) / 2 + i * g->height + 1;
    SetFontColor(&GuiFont, Rgb3(ButtonTextColor));
    DrawTextIntoImage(g->imgSelHover, g->width, total, label, &GuiFont, x, y);
    DrawTextIntoImage(g->imgSelPressed, g->width, total, label, &GuiFont, x, y);
    SetFontColor(&GuiFont, 0x202020);
    DrawTextIntoImage(g->imgSelNormal, g->width, total, label, &GuiFont, x, y);
  }
  for (int k = 0; k < 6; k++) {
    uint8_t* pic = *Slots(*g, k);
    if (!centred) {
      // Pixel for pixel over the stacked picture (a 192 x 24 cycle puts
      // sample i over frame i); never beyond either picture.
      size_t n = size_t(g->width) * g->height * 7;
      // The cap limits how much of the sample picture is read. A 192 x 24 gadget needs only 192 x
      // 168 = 32256 pixels.
      if (n > size_t(192) * 224) n = size_t(192) * 224;
      for (size_t i = 0; i < n; i++) {
        const uint8_t* s = SkinLineStylePicture + i * 4;
        uint8_t* d = pic + i * 3;
        d[0] = Over(d[0], s[0], s[3]); d[1] = Over(d[1], s[1], s[3]); d[2] = Over(d[2], s[2], s[3]);
      }
    } else {
      // Both offsets turn negative when the gadget is smaller than a sample; the test in the loop
      // then crops it evenly. A 200 x 30 gadget gives offsets 4 and 3.
      int x0 = (g->width - 192) / 2, y0 = (g->height - 24) / 2;
      for (int i = 0; i < 7; i++)
        for (int r = 0; r < 24; r++)
          for (int c = 0; c < 192; c++) {
            int x = x0 + c, y = y0 + r;
            if (x < 0 || y < 0 || x >= g->width || y >= g->height) continue;
            const uint8_t* s = SkinLineStylePicture + ((size_t(24) * i + r) * 192 + c) * 4;
            uint8_t* d = pic + ((size_t(i) * g->height + y) * g->width + x) * 3;
            d[0] = Over(d[0], s[0], s[3]); d[1] = Over(d[1], s[1], s[3]); d[2] = Over(d[2], s[2], s[3]);
          }
    }
  }
  SetFontColor(&GuiFont, saved);
  return 0;
}

int MakeNumberedCycleImages(GadgetList* list, int id) { return Numbered(GadgetById(list, id), false); }

// The id is looked up in EditorGadgets whatever list is passed, and each sample is centred in its
// own frame.
int MakeNumberedCycleImagesEx(GadgetList*, int id, const uint8_t*, int) {
  return Numbered(GadgetById(EditorGadgets, id), true);
}
