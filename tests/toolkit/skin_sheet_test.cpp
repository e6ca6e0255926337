// The skin layout, the generated sheets and the loader's cutting rules.
#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/platform.h"
#include "platform/skin_layout_data.h"
#include "toolkit_fixture.h"

namespace {

TEST(SkinLayout, EveryPieceInsideTheSheetAndNoTwoOverlap) {
  const auto& layout = SkinLayout();
  ASSERT_GT(layout.size(), 600u);
  for (const auto& p : layout) {
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.x + p.w, 1023) << "dest " << p.dest << " index " << p.index;
    EXPECT_LE(p.y + p.h, 1023);
  }
  // Pieces may share a place only when they are the knob's one rectangle.
  for (size_t i = 0; i < layout.size(); i++)
    for (size_t j = i + 1; j < layout.size(); j++) {
      const auto &a = layout[i], &b = layout[j];
      if (a.dest == DestKnob && b.dest == DestKnob) continue;
      int w = a.dest == DestCorners ? 4 : a.w, bw = b.dest == DestCorners ? 4 : b.w;
      bool overlap = a.x < b.x + bw && b.x < a.x + w && a.y < b.y + b.h && b.y < a.y + a.h;
      EXPECT_FALSE(overlap) << "dest " << a.dest << "/" << a.index << " and " << b.dest << "/" << b.index;
    }
}

TEST(SkinLayout, KnownPiecesSitWhereTheDialogsExpectThem) {
  struct Case { int dest, index, x, y, w, h, kind; };
  const Case cases[] = {
      {DestThemeText, 0, 192, 10, 1, 1, 2},       {DestCorners, 0, 199, 10, 1, 1, 3},
      {DestButtonTextColors, 0, 199, 12, 2, 1, 0}, {DestGroupFrameColor, 0, 192, 23, 2, 1, 1},
      {DestButtonFrameWide, 1, 38, 35, 36, 33, 1}, {DestTextButton, 1, 223, 1, 1, 32, 0},
      {DestTextButtonMask, 2, 333, 1, 16, 32, 4},  {DestLineStyle, 0, 637, 143, 192, 224, 1},
      {DestHueRing, 0, 698, 1, 141, 141, 0},       {DestTrackFill, 0, 322, 157, 1, 1, 0},
      {DestFrameRequester, 3, 426, 104, 36, 1, 1}, {DestScrollArrow, 0, 274, 336, 28, 18, 0},
      {DestStepArrow, 5, 131, 127, 18, 28, 0},
  };
  for (const Case& c : cases) {
    bool found = false;
    for (const auto& p : SkinLayout())
      if (p.dest == c.dest && p.index == c.index) {
        found = true;
        EXPECT_EQ(p.x, c.x) << c.dest;
        EXPECT_EQ(p.y, c.y) << c.dest;
        EXPECT_EQ(p.w, c.w) << c.dest;
        EXPECT_EQ(p.h, c.h) << c.dest;
        EXPECT_EQ(p.kind, c.kind) << c.dest;
      }
    EXPECT_TRUE(found) << c.dest;
  }
}

TEST(SkinSheetLoader, TheTableHasEveryEntryOfEachKind) {
  const SkinPiece* table = SkinPieceTablePtr();
  ASSERT_EQ(SkinPieceCount, 636);
  EXPECT_EQ(table[636].destination, nullptr);
  int kinds[5] = {};
  int maxRight = 0, maxBottom = 0;
  for (int i = 0; i < 636; i++) {
    ASSERT_NE(table[i].destination, nullptr) << i;
    ASSERT_GE(table[i].kind, 0);
    ASSERT_LE(table[i].kind, 4);
    kinds[table[i].kind]++;
    maxRight = std::max(maxRight, table[i].x + table[i].width);
    maxBottom = std::max(maxBottom, table[i].y + table[i].height);
  }
  EXPECT_EQ(kinds[1], 431);
  EXPECT_EQ(kinds[0], 187);
  EXPECT_EQ(kinds[4], 16);
  EXPECT_EQ(kinds[2], 1);
  EXPECT_EQ(kinds[3], 1);
  EXPECT_LE(maxRight, 1023);
  EXPECT_LE(maxBottom, 1023);
  // Rows of the table by their sheet rectangle.
  auto count = [&](int x, int y, int w, int h, int kind) {
    int n = 0;
    for (int i = 0; i < 636; i++)
      n += table[i].x == x && table[i].y == y && table[i].width == w && table[i].height == h &&
           table[i].kind == kind;
    return n;
  };
  EXPECT_EQ(count(192, 10, 1, 1, 2), 1);
  EXPECT_EQ(count(199, 10, 1, 1, 3), 1);
  EXPECT_EQ(count(199, 12, 2, 1, 0), 1);
  EXPECT_EQ(count(192, 23, 2, 1, 1), 1);
  for (int x : {1, 38, 75}) EXPECT_EQ(count(x, 35, 36, 33, 1), 1) << x;
  EXPECT_EQ(count(206, 1, 16, 32, 0) + count(223, 1, 1, 32, 0) + count(225, 1, 16, 32, 0), 3);
  EXPECT_EQ(count(314, 1, 16, 32, 4) + count(331, 1, 1, 32, 4) + count(333, 1, 16, 32, 4), 3);
  EXPECT_EQ(count(637, 143, 192, 224, 1), 1);
  // The families the table once lacked, by their piece sizes.
  auto sized = [&](int w, int h, int kind) {
    int n = 0;
    for (int i = 0; i < 636; i++)
      n += table[i].width == w && table[i].height == h && table[i].kind == kind;
    return n;
  };
  EXPECT_EQ(sized(12, 24, 4) + sized(1, 24, 4), 3);  // the 24-high mask set
  EXPECT_EQ(sized(24, 12, 0), 2);                   // the vertical track's caps
  EXPECT_EQ(sized(5, 24, 0), 2);
  EXPECT_EQ(sized(24, 5, 0), 2);
}

// Writes a 32-bit sheet of the given size whose pixels are all `bgra`.
std::string WriteSheet(const std::string& folder, int w, int h, const uint8_t bgra[4],
                       void (*edit)(FIBITMAP*) = nullptr) {
  FIBITMAP* bmp = FreeImage_Allocate(w, h, 32);
  for (int y = 0; y < h; y++) {
    uint8_t* row = FreeImage_GetScanLine(bmp, y);
    for (int x = 0; x < w; x++) std::memcpy(row + x * 4, bgra, 4);
  }
  if (edit) edit(bmp);
  std::string path = folder + "sheet.tga";
  FreeImage_Save(FIF_TARGA, bmp, path.c_str(), 0);
  FreeImage_Unload(bmp);
  return path;
}

// Sheet pixel (x, y) counted from the top.
uint8_t* TopPixel(FIBITMAP* bmp, int x, int y) {
  return FreeImage_GetScanLine(bmp, int(FreeImage_GetHeight(bmp)) - 1 - y) + x * 4;
}

TEST(SkinSheetLoader, ColoursCutWithTheirChannelConventions) {
  std::string folder = MakeScratchFolder("skin-colours");
  const uint8_t grey[4] = {10, 20, 30, 40};
  std::string path = WriteSheet(folder, 1100, 1030, grey, [](FIBITMAP* bmp) {
    // Four gradient corners differing only in red; theme pixel B, G, R = 1, 2, 3.
    for (int k = 0; k < 4; k++) {
      uint8_t* p = TopPixel(bmp, 199 + k, 10);
      p[0] = 5; p[1] = 6; p[2] = uint8_t(100 + k);
    }
    uint8_t* t = TopPixel(bmp, 192, 10);
    t[0] = 1; t[1] = 2; t[2] = 3;
  });
  ASSERT_EQ(LoadSkinSheetFrom(path), 0);
  for (int k = 0; k < 4; k++) EXPECT_EQ(GradientCorners[k], 5u * 65536 + 6u * 256 + uint32_t(100 + k));
  EXPECT_EQ(ThemeTextColor[0], 3);  // red from the third stored byte
  EXPECT_EQ(ThemeTextColor[2], 1);
  // An RGBA piece keeps its alpha; a mask takes the blue channel.
  EXPECT_EQ(SkinButtonFrames[0][0][0], 30);
  EXPECT_EQ(SkinButtonFrames[0][0][3], 40);
  EXPECT_EQ(SkinTextButtonMaskPieces[0][0], 10);
  EXPECT_EQ(SkinTextButtonPieces[0][0][0], 30);
  EXPECT_EQ(SkinTextButtonPieces[0][0][2], 10);
  // Put the real skin back for the other tests of this program.
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath()), 0);
}

TEST(SkinSheetLoader, MissingOrTooSmallSheetChangesNothing) {
  LoadTestSkin();
  uint8_t before[3];
  std::memcpy(before, ThemeTextColor, 3);
  std::string folder = MakeScratchFolder("skin-small");
  const uint8_t px[4] = {1, 2, 3, 4};
  EXPECT_EQ(LoadSkinSheetFrom(WriteSheet(folder, 500, 500, px)), -1);
  EXPECT_EQ(LoadSkinSheetFrom(folder + "nothing-here.tga"), -1);
  EXPECT_EQ(std::memcmp(before, ThemeTextColor, 3), 0);
}

TEST(SkinSheetLoader, ThemeFileNameFollowsTheBlueFlag) {
  std::string folder = MakeScratchFolder("skin-theme");
  SetProgramFolder(folder);
  EXPECT_EQ(LoadSkinSheet(0), -1);
  EXPECT_NE(std::u16string(SkinPathBuffer).find(u"xvb2plusbuttons.tga"), std::u16string::npos);
  EXPECT_EQ(LoadSkinSheet(7), -1);
  EXPECT_NE(std::u16string(SkinPathBuffer).find(u"xvb2plusbuttons_blue.tga"), std::u16string::npos);
  SetProgramFolder("");
}

TEST(SkinSheetLoader, GeneratedSheetsHoldTheTrapsRight) {
  for (bool blue : {false, true}) {
    ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath(blue)), 0);
    // Gradient corners: dark greys/blues, top-left lighter than bottom-right.
    auto sum = [](uint32_t c) { return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255); };
    EXPECT_GT(sum(GradientCorners[0]), sum(GradientCorners[3]));
    if (blue) EXPECT_GT(GradientCorners[0] & 255, (GradientCorners[0] >> 16) & 255) << "gradient blue must read as blue";
    // Masks are coverage: inside the text button opaque, the corner pixel not.
    EXPECT_EQ(SkinTextButtonMaskPieces[0][12 * 16 + 8], 255);
    EXPECT_LT(SkinTextButtonMaskPieces[0][0], 128);
    // The hue ring: red at the top of the band, the panel colour in the hole.
    const uint8_t* top = SkinHueRing + (size_t(14) * 141 + 70) * 3;
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    const uint8_t* right = SkinHueRing + (size_t(70) * 141 + 126) * 3;  // hue 90: yellow-green
    EXPECT_GT(right[1], 200);
    const uint8_t* hole = SkinHueRing + (size_t(70) * 141 + 70) * 3;
    EXPECT_EQ(hole[0], GroupFrameColor[0]);
  }
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath()), 0);
  // The orange sheet itself, for a look.
  std::u16string path = ToUtf16(SkinSheetPath());
  std::memcpy(SkinPathBuffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  SkinImage* img = LoadImageBgra();
  ASSERT_NE(img, nullptr);
  std::vector<uint8_t> rgba(size_t(img->width) * img->height * 4);
  for (size_t i = 0; i < size_t(img->width) * img->height; i++) {
    const uint8_t* p = img->pixels + i * 4;
    // Transparent pixels over magenta so the alpha shows.
    int a = p[3];
    rgba[i * 4] = uint8_t((p[2] * a + 255 * (255 - a)) / 255);
    rgba[i * 4 + 1] = uint8_t((p[1] * a) / 255);
    rgba[i * 4 + 2] = uint8_t((p[0] * a + 255 * (255 - a)) / 255);
    rgba[i * 4 + 3] = 255;
  }
  SaveTestPng("toolkit_skin_sheet", rgba.data(), img->width, img->height);
  FreeSkinImage(img);
}

}  // namespace
