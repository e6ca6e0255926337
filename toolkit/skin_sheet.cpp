// The skin sheet: loaded once at start-up and cut by the piece table into the
// fixed piece storage and the theme colours.
#include <FreeImage.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "platform/skin_layout_data.h"
#include "toolkit/toolkit.h"

// Turns one sheet picture into the pixel arrays and colours that the gadgets are drawn from.
// LoadSkinSheet and LoadSkinSheetFrom have the picture read as top-down BGRA, its size checked and
// the result passed to CutSkinSheet, which walks a table of rectangles and copies them into their
// arrays. The table is built once, on first use, by matching the layout list's entries to their
// arrays through Destination. The arrays keep their addresses, so cutting a second sheet replaces
// the pixels in place and pointers such as the frame sets stay valid.
uint8_t SkinButtonRowPieces[2][4][kWideW * kWideH * 4];
uint8_t SkinToolBarRowPieces[4][kWideW * kWideH * 4];
uint8_t SkinButtonFrames[2][3][kWideW * kWideH * 4];
uint8_t SkinLargeIcons[kLargeIconCount][3][kWideW * kWideH * 4];
uint8_t SkinSmallIcons[kSmallIconCount][3][kNarrowW * kNarrowH * 4];
uint8_t SkinCheckFaces[6][kNarrowW * kNarrowH * 4];
uint8_t SkinCycleMarkers[3][kNarrowW * kNarrowH * 4];
uint8_t SkinSmallRgbPictures[10][3][kNarrowW * kNarrowH * 3];
// The first index is the look, the second the slice: left, one-pixel middle, right.
uint8_t SkinTextButtonPieces[3][3][kSliceBytes];
uint8_t SkinTextButtonMaskPieces[3][kSliceBytes];
uint8_t SkinListRowPieces[3][3][kSliceBytes];
uint8_t SkinTabPieces[3][3][kSliceBytes];
uint8_t SkinExtraSlicePieces[3][3][kSliceBytes];
uint8_t SkinSwatchFramePieces[3][kSliceBytes];
uint8_t SkinToggleColumns[3][3][24 * 3];
uint8_t SkinSwatchOverlays[4][37 * 28 * 4];
uint8_t SkinCompartments[3][37 * 32 * 4];
uint8_t SkinLineStylePicture[192 * 224 * 4];
uint8_t SkinWheelStrip[80 * 192 * 3];
uint8_t SkinWheelPressedStrip[80 * 192 * 3];
uint8_t SkinWheelMask[80 * 192];
uint8_t SkinCheckBoxPictures[6][26 * 26 * 3];
uint8_t SkinKnobPicture[3][24 * 24 * 3];
uint8_t SkinScrollArrowPieces[2][3][28 * 18 * 3];
uint8_t SkinStepArrowPieces[2][3][18 * 28 * 3];
uint8_t SkinMessageSymbols[3][68 * 73 * 3];
uint8_t SkinHueRing[141 * 141 * 3];
uint8_t SkinProgressColumn[1 * 8 * 3];
uint8_t SkinTrackFillPixel[3];
uint8_t ThemeTextColor[3];
uint32_t GradientCorners[4];
// Two RGB triples in a row: ordinary button text, then the text of selected toggles, which
// SelectedButtonTextColor points at.
uint8_t ButtonTextColor[6];
uint8_t* const SelectedButtonTextColor = ButtonTextColor + 3;
uint8_t GroupFrameColor[8];

namespace {
// Frame sets: requester, group, panel, h-track, v-track, cycle, text field, list.
uint8_t FrameStore[8][8][36 * 36 * 4];
uint8_t Extra26Store[6][26 * 26 * 3];
uint8_t VKnobStore[6][10 * 12 * 3];
uint8_t HKnobStore[6][12 * 10 * 3];
uint8_t HKnobLongStore[2][34 * 10 * 3];
uint8_t* OtherStore[SkinOtherCount];
uint8_t PlaceholderByte;

}  // namespace

// The set number picks a row of FrameStore and must agree with the row Destination returns for the
// same frame kind; otherwise a frame would be drawn from another one's pieces.
#define FRAME_SET(name, set)                                                                  \
  const uint8_t* name[8] = {FrameStore[set][0], FrameStore[set][1], FrameStore[set][2],      \
                            FrameStore[set][3], FrameStore[set][4], FrameStore[set][5],      \
                            FrameStore[set][6], FrameStore[set][7]};
FRAME_SET(SkinRequesterFramePieces, 0)
FRAME_SET(SkinGroupFramePieces, 1)
FRAME_SET(SkinPanelFramePieces, 2)
FRAME_SET(SkinHScrollTrackPieces, 3)
FRAME_SET(SkinVScrollTrackPieces, 4)
FRAME_SET(SkinCycleFramePieces, 5)
FRAME_SET(SkinTextFieldFramePieces, 6)
FRAME_SET(SkinListFramePieces, 7)
#undef FRAME_SET

uint8_t* SkinVKnobPieces[6] = {VKnobStore[0], VKnobStore[1], VKnobStore[2],
                               VKnobStore[3], VKnobStore[4], VKnobStore[5]};
uint8_t* SkinHKnobPieces[6] = {HKnobStore[0], HKnobStore[1], HKnobStore[2],
                               HKnobStore[3], HKnobStore[4], HKnobStore[5]};
// Gives the text and corner colour entries a non-null destination. BuildTable drops entries with a
// null one, and CutSkinSheet writes those colours to their own variables instead of here.
uint8_t* const SkinColorPlaceholder = &PlaceholderByte;
char16_t SkinPathBuffer[512];

namespace {

// Where an index covers two dimensions it counts the inner one first: index 7 of the large icons
// is icon 7 / 3 = 2, look 7 % 3 = 1. Apart from DestOther the index is used unchecked, so the
// layout list must keep it within the array. Null means the entry has no storage.
uint8_t* Destination(const SkinLayoutPiece& p) {
  int i = p.index;
  switch (p.dest) {
    case DestThemeText: case DestCorners: return SkinColorPlaceholder;
    case DestButtonTextColors: return ButtonTextColor;
    case DestGroupFrameColor: return GroupFrameColor;
    case DestTrackFill: return SkinTrackFillPixel;
    case DestProgressColumn: return SkinProgressColumn;
    case DestButtonRowWide: return SkinButtonRowPieces[0][i];
    case DestButtonRowNarrow: return SkinButtonRowPieces[1][i];
    case DestToolBarRow: return SkinToolBarRowPieces[i];
    case DestButtonFrameWide: return SkinButtonFrames[0][i];
    case DestButtonFrameNarrow: return SkinButtonFrames[1][i];
    case DestLargeIcon: return SkinLargeIcons[i / 3][i % 3];
    case DestSmallIcon: return SkinSmallIcons[i / 3][i % 3];
    case DestCheckFace: return SkinCheckFaces[i];
    case DestCycleMarker: return SkinCycleMarkers[i];
    case DestSmallRgb: return SkinSmallRgbPictures[i / 3][i % 3];
    case DestTextButton: return SkinTextButtonPieces[i / 3][i % 3];
    case DestTextButtonMask: return SkinTextButtonMaskPieces[i];
    case DestListRow: return SkinListRowPieces[i / 3][i % 3];
    case DestTab: return SkinTabPieces[i / 3][i % 3];
    case DestExtraSlice: return SkinExtraSlicePieces[i / 3][i % 3];
    case DestSwatchFrame: return SkinSwatchFramePieces[i];
    case DestToggleColumn: return SkinToggleColumns[i / 3][i % 3];
    case DestSwatchOverlay: return SkinSwatchOverlays[i];
    case DestCompartment: return SkinCompartments[i];
    case DestLineStyle: return SkinLineStylePicture;
    case DestFrameRequester: return FrameStore[0][i];
    case DestFrameGroup: return FrameStore[1][i];
    case DestFramePanel: return FrameStore[2][i];
    case DestFrameHTrack: return FrameStore[3][i];
    case DestFrameVTrack: return FrameStore[4][i];
    case DestFrameCycle: return FrameStore[5][i];
    case DestFrameTextField: return FrameStore[6][i];
    case DestFrameList: return FrameStore[7][i];
    case DestWheelStrip: return SkinWheelStrip;
    case DestWheelPressed: return SkinWheelPressedStrip;
    case DestWheelMask: return SkinWheelMask;
    case DestCheckBoxStorage: return SkinCheckBoxPictures[i];
    case DestExtra26: return Extra26Store[i];
    case DestKnob: return SkinKnobPicture[i];
    case DestVKnob: return VKnobStore[i];
    case DestHKnob: return HKnobStore[i];
    case DestHKnobLong: return HKnobLongStore[i];
    case DestScrollArrow: return SkinScrollArrowPieces[i / 3][i % 3];
    case DestStepArrow: return SkinStepArrowPieces[i / 3][i % 3];
    case DestMessageSymbol: return SkinMessageSymbols[i];
    case DestHueRing: return SkinHueRing;
    case DestOther: {
      if (i < 0 || i >= SkinOtherCount) return nullptr;
      // Four bytes per pixel are enough for every piece kind. An index that occurs again shares
      // the first buffer, so its later rectangles must not need more room.
      if (!OtherStore[i]) OtherStore[i] = new uint8_t[size_t(p.w) * p.h * 4]();
      return OtherStore[i];
    }
    default: return nullptr;
  }
}

// The table with its terminator, made once from the layout list.
SkinPiece* BuildTable(int& count) {
  const auto& layout = SkinLayout();
  auto* table = new SkinPiece[layout.size() + 1];
  count = 0;
  for (const SkinLayoutPiece& p : layout) {
    uint8_t* d = Destination(p);
    if (!d) continue;
    table[count++] = SkinPiece{d, p.x, p.y, p.w, p.h, p.kind};
  }
  // CutSkinSheet stops at the null destination, so the terminator must directly follow the last
  // stored entry, which lies before the end of the array when entries were skipped.
  table[count] = SkinPiece{nullptr, 0, 0, 0, 0, 0};
  return table;
}

SkinPiece* TableStorage() {
  // count is declared before table because building the table fills it in. SkinPieceCount stays 0
  // until the first call.
  static int count = 0;
  static SkinPiece* table = BuildTable(count);
  SkinPieceCount = count;
  return table;
}

}  // namespace

int SkinPieceCount;
SkinPiece* SkinPieceTablePtr() { return TableStorage(); }

uint8_t* SkinOtherPiece(int index) {
  if (index < 0 || index >= SkinOtherCount) return nullptr;
  // Building the table is what allocates these buffers, so it has to come first; an index the
  // layout does not use gives null.
  TableStorage();
  return OtherStore[index];
}

void FreeSkinImage(SkinImage* image) {
  if (!image) return;
  std::free(image->pixels);
  std::free(image);
}

namespace {
std::once_flag freeImageOnce;

SkinImage* LoadImageFile(const std::string& path) {
  std::call_once(freeImageOnce, [] { FreeImage_Initialise(FALSE); });
  auto* img = static_cast<SkinImage*>(std::calloc(1, sizeof(SkinImage)));
  if (!img) return nullptr;
  // The file's content is tried first and its name second, since a TGA file need not carry a
  // signature.
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
  FIBITMAP* bmp = fif == FIF_UNKNOWN ? nullptr : FreeImage_Load(fif, path.c_str(), 0);
  if (!bmp) { std::free(img); return nullptr; }
  int w = int(FreeImage_GetWidth(bmp)), h = int(FreeImage_GetHeight(bmp));
  img->pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * h * 4));
  FIBITMAP* b32 = img->pixels ? FreeImage_ConvertTo32Bits(bmp) : nullptr;
  FreeImage_Unload(bmp);
  if (!b32) { std::free(img->pixels); std::free(img); return nullptr; }
  img->width = int(FreeImage_GetWidth(b32));
  img->height = int(FreeImage_GetHeight(b32));
  for (int i = 0; i < img->height; i++)
    std::memcpy(img->pixels + size_t(i) * img->width * 4, FreeImage_GetScanLine(b32, img->height - 1 - i),
                size_t(img->width) * 4);
  FreeImage_Unload(b32);
  return img;
}
}  // namespace

// Reads the path LoadSkinSheet last stored; the caller releases the result with FreeSkinImage.
// Null if the file cannot be read.
SkinImage* LoadImageBgra() {
  return LoadImageFile(ToUtf8(std::u16string_view(SkinPathBuffer)));
}

// The image must cover every rectangle of the table, as pixels are read without a bounds check.
// LoadAndCut tests the size before it calls this; another caller has to do the same.
void CutSkinSheet(const SkinImage* image) {
  SkinPiece* table = TableStorage();
  auto px = [&](int x, int y) { return image->pixels + (size_t(y) * image->width + x) * 4; };
  for (SkinPiece* e = table; e->destination; e++) {
    if (e->kind == SkinPieceTextColor) {
      const uint8_t* p = px(e->x, e->y);
      ThemeTextColor[0] = p[2]; ThemeTextColor[1] = p[1]; ThemeTextColor[2] = p[0];
      continue;
    }
    if (e->kind == SkinPieceCornerColors) {
      for (int k = 0; k < 4; k++) {
        const uint8_t* p = px(e->x + k, e->y);
        // The first byte is blue, so the packed value is 0xBBGGRR: red 10, green 20, blue 30 gives
        // 0x1E140A.
        GradientCorners[k] = uint32_t(p[0]) * 65536 + uint32_t(p[1]) * 256 + p[2];
      }
      continue;
    }
    uint8_t* d = e->destination;
    for (int r = 0; r < e->height; r++)
      for (int c = 0; c < e->width; c++) {
        const uint8_t* p = px(e->x + c, e->y + r);
        // Pieces are stored without row gaps, at 4, 1 or 3 bytes per pixel, colours in RGB order.
        // An alpha piece takes its value from the sheet's blue byte, not from the alpha byte.
        if (e->kind == SkinPieceRgba) {
          *d++ = p[2]; *d++ = p[1]; *d++ = p[0]; *d++ = p[3];
        } else if (e->kind == SkinPieceAlpha) {
          *d++ = p[0];
        } else {
          *d++ = p[2]; *d++ = p[1]; *d++ = p[0];
        }
      }
  }
}

// Returns 0 on success and -1 on failure. A failure leaves the pieces cut earlier as they were,
// because the size is tested before cutting.
static int LoadAndCut(const std::string& path) {
  SkinImage* img = LoadImageFile(path);
  if (!img) return -1;
  // Every rectangle lies inside the top-left 1023 x 1023 pixels: a smaller
  // sheet counts as missing rather than being read past its end.
  if (img->width < 1023 || img->height < 1023) {
    FreeSkinImage(img);
    return -1;
  }
  CutSkinSheet(img);
  FreeSkinImage(img);
  return 0;
}

int LoadSkinSheetFrom(const std::string& path) { return LoadAndCut(path); }

int LoadSkinSheet(int blue) {
  std::string folder = ProgramFolder();
  std::string path = folder + (blue ? "xvb2plusbuttons_blue.tga" : "xvb2plusbuttons.tga");
  std::u16string p16 = ToUtf16(path);
  if (p16.size() >= 512) return -1;  // does not fit the path buffer: as missing
  // Up to 511 units plus the terminator fit. The path is stored before loading, so it stays in the
  // buffer even when the load then fails.
  std::memcpy(SkinPathBuffer, p16.c_str(), (p16.size() + 1) * sizeof(char16_t));
  return LoadAndCut(path);
}
