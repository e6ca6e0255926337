// Interface fonts: grey-scale glyphs from FreeType, cached per character code
// below 1024, measured and drawn into back buffers, pictures and masks.
//
// The caches and faces are shared by the main and the start-screen thread. A
// font mutex is taken around every cache miss (never AppLock, which callbacks
// hold for long stretches); a cache entry is published only when it is
// complete, so the lock-free hit path never sees half an entry.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/platform.h"
#include "toolkit/toolkit.h"

// Turns text into pixels along one path: RenderText asks GlyphFor for each code, which takes the
// glyph from the font's cache or has RenderGlyph draw it with FreeType. The three drawing entries
// differ in target format, clipping size and baseline. Measuring goes through GlyphAdvance and
// uses the same advance as drawing, so a measured width agrees with how far the pen moves.
// CreateInterfaceFonts has to run before the shared fonts can show anything.
ToolkitFont GuiFont, GuiFontGrey, GuiFontLarge;

namespace {

// Not recursive. RenderGlyph takes it and lets go before returning, so GlyphFor and GlyphAdvance
// may lock it afterwards but must not hold it across that call.
std::mutex FontMutex;
FT_Library GlyphLibrary = nullptr;  // the glyph provider's own library

// What a font's hfont points to; CreateToolkitFont makes it and FreeToolkitFont releases it.
struct GlyphFace {
  FT_Face face;
  int pixelSize;
};

bool FileExists(const std::string& p) {
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Fontconfig offers its nearest font even for an unknown family, so the family it returns is
// compared with the one asked for. An empty result means there is no real match.
std::string FontconfigMatch(const char* family, bool bold) {
  std::string result;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
        strcasecmp(reinterpret_cast<const char*>(fam), family) == 0)
      result = reinterpret_cast<const char*>(file);
    // The file name belongs to the match, so it had to be copied into the result before this.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return result;
}

}  // namespace

std::string InterfaceFontPath(int bold) {
  // The Tahoma-compatible faces of the Wine fonts first, then a real Tahoma
  // known to fontconfig, then DejaVu Sans.
  const char* wine = bold ? "/usr/share/wine/fonts/tahomabd.ttf" : "/usr/share/wine/fonts/tahoma.ttf";
  if (FileExists(wine)) return wine;
  std::string p = FontconfigMatch("Tahoma", bold);
  if (!p.empty()) return p;
  p = FontconfigMatch("DejaVu Sans", bold);
  if (!p.empty()) return p;
  const char* dv = bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                        : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Returned without a check that it exists. If it does not, opening the face fails in
  // CreateToolkitFont and the font stays without glyphs.
  return dv;
}

// The lowest byte becomes channel 0: 0xFF6060 is stored as 0x60, 0x60, 0xFF. The blending code
// applies the channels to the target bytes in this order.
void SetFontColor(ToolkitFont* f, uint32_t rgb) {
  f->color[0] = uint8_t(rgb);
  f->color[1] = uint8_t(rgb >> 8);
  f->color[2] = uint8_t(rgb >> 16);
  f->color[3] = 0;
}
uint32_t GetFontColor(const ToolkitFont* f) {
  return uint32_t(f->color[0]) | uint32_t(f->color[1]) << 8 | uint32_t(f->color[2]) << 16;
}

// Overwrites the structure without freeing anything, so a font in use must go through
// FreeToolkitFont first. If no face can be opened, hfont stays null; such a font measures 0 and
// draws nothing.
void CreateToolkitFont(ToolkitFont* font, const ToolkitLogFont* lf) {
  std::memset(font, 0, sizeof *font);
  // The height comes in negative, as in Windows font descriptions: -11 asks for 11 pixels.
  font->height = font->pixelHeight = -lf->height;
  font->flags = FontOutline;
  SetFontColor(font, 0xFFFFFF);
  std::lock_guard<std::mutex> lock(FontMutex);
  if (!GlyphLibrary && FT_Init_FreeType(&GlyphLibrary) != 0) GlyphLibrary = nullptr;
  if (!GlyphLibrary) return;
  std::string face = ToUtf8(std::u16string_view(lf->faceName));
  // Weights are reduced to two kinds: 700 selects the bold face and 400 the regular one.
  bool bold = lf->weight >= 600;
  std::string path;
  if (strcasecmp(face.c_str(), "Tahoma") == 0) path = InterfaceFontPath(bold);
  else {
    path = FontconfigMatch(face.c_str(), bold);
    if (path.empty()) path = InterfaceFontPath(bold);
  }
  FT_Face ft = nullptr;
  if (FT_New_Face(GlyphLibrary, path.c_str(), 0, &ft) != 0) return;
  int px = font->height > 0 ? font->height : 11;
  FT_Set_Pixel_Sizes(ft, 0, px);
  font->hfont = new GlyphFace{ft, px};
}

// Readers use cached bitmaps without the lock, so no other thread may be drawing with this font.
// The final clearing makes a second call harmless.
void FreeToolkitFont(ToolkitFont* font) {
  std::lock_guard<std::mutex> lock(FontMutex);
  if (auto* gf = static_cast<GlyphFace*>(font->hfont)) {
    FT_Done_Face(gf->face);
    delete gf;
  }
  for (uint8_t* bitmap : font->glyphBitmap) delete[] bitmap;
  std::memset(font, 0, sizeof *font);
}

void CreateInterfaceFonts(int blueTheme) {
  ToolkitLogFont lf{};
  lf.height = -11;
  lf.weight = 700;
  lf.outPrecision = 3;
  lf.clipPrecision = 2;
  lf.quality = 5;
  lf.pitchAndFamily = 0x22;
  std::memcpy(lf.faceName, u"Tahoma", 7 * sizeof(char16_t));
  CreateToolkitFont(&GuiFont, &lf);
  // Colour is part of the font, so grey text gets a font of its own and callers need not keep
  // switching GuiFont.
  CreateToolkitFont(&GuiFontGrey, &lf);
  SetFontColor(&GuiFontGrey, 0xAAA7A8);
  lf.height = -19;
  lf.weight = 400;
  CreateToolkitFont(&GuiFontLarge, &lf);
  SetFontColor(&GuiFontLarge, blueTheme ? 0xFFFFFF : (255u << 16 | 158u << 8 | 35u));
}

// On 1 the caller owns the bitmap and must delete it or put it in the cache. On 0 the bitmap is
// null and the code should be skipped.
int RenderGlyph(void* handle, uint32_t c, CachedGlyph& m, uint8_t** bitmap, int& pitch, int& rows) {
  *bitmap = nullptr;
  auto* gf = static_cast<GlyphFace*>(handle);
  if (!gf) return 0;
  // A face has a single glyph slot, which the next load overwrites, so the lock is held until the
  // pixels have been copied out.
  std::lock_guard<std::mutex> lock(FontMutex);
  FT_UInt index = FT_Get_Char_Index(gf->face, c);
  // Index 0 is the font's missing-glyph box, which is not wanted in the text.
  if (index == 0 && c != 0) return 0;
  // Outlines only: the faces carry embedded one-bit bitmaps at small sizes.
  if (FT_Load_Glyph(gf->face, index, FT_LOAD_NO_BITMAP) != 0) return 0;
  if (FT_Render_Glyph(gf->face->glyph, FT_RENDER_MODE_NORMAL) != 0) return 0;
  FT_GlyphSlot slot = gf->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  int bw = int(bm.width), bh = int(bm.rows);
  // An empty glyph (a space) has a one-pixel empty black box, as the system
  // outlines give it.
  m.blackBoxX = uint32_t(bw > 0 ? bw : 1);
  m.blackBoxY = uint32_t(bh > 0 ? bh : 1);
  m.originX = slot->bitmap_left;
  m.originY = slot->bitmap_top;
  // Rounds 64ths to whole pixels: an advance of 422 (about 6.6) gives 454 >> 6 = 7.
  m.cellIncX = int16_t((slot->advance.x + 32) >> 6);
  m.cellIncY = 0;
  // Rows are padded to a multiple of four bytes, so a glyph 5 pixels wide takes 8.
  pitch = int((m.blackBoxX + 3) & ~3u);
  rows = int(m.blackBoxY);
  auto* out = new (std::nothrow) uint8_t[size_t(pitch) * rows];
  if (!out) return 0;
  // Needed for more than empty glyphs: RenderText reads the full pitch, so the padding columns
  // must have no coverage.
  std::memset(out, 0, size_t(pitch) * rows);
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    for (int k = 0; k < bh; k++) {
      const uint8_t* src = bm.buffer + k * bm.pitch;
      for (int j = 0; j < bw; j++) {
        // 65 grey levels, then 0..63 times 4 and 64 as 255.
        int level = (src[j] * 64 + 127) / 255;
        // A source value of 128 becomes level 32 and is stored as 128; 255 becomes level 64 and is
        // stored as 255, since 256 would not fit a byte.
        out[k * pitch + j] = uint8_t(level >= 64 ? 255 : level * 4);
      }
    }
  }
  *bitmap = out;
  return 1;
}

namespace {

// Advance of one code, measured (and cached below 1024) when needed. Returns
// false when the code has no glyph (skipped, no advance).
bool GlyphAdvance(ToolkitFont* font, uint32_t c, int& adv) {
  // The acquire pairs with the release that sets the flag, so the advance read next is the
  // finished one.
  if (c < 1024 && __atomic_load_n(&font->measured[c], __ATOMIC_ACQUIRE)) {
    adv = font->advance[c];
    return true;
  }
  CachedGlyph m{};
  uint8_t* bmp = nullptr;
  int pitch = 0, rows = 0;
  if (!RenderGlyph(font->hfont, c, m, &bmp, pitch, rows)) return false;
  // Only the metrics are wanted here; GlyphFor renders the glyph again when it is first drawn.
  delete[] bmp;
  // The left bearing is taken off because RenderText places bitmaps at the pen without adding it:
  // an advance of 7 with a bearing of 1 moves by 6. Both places must keep the same formula.
  adv = m.cellIncX - m.originX;
  if (c < 1024) {
    std::lock_guard<std::mutex> lock(FontMutex);
    if (!font->measured[c]) {
      font->advance[c] = int16_t(adv);
      __atomic_store_n(&font->measured[c], uint8_t(1), __ATOMIC_RELEASE);
    }
  }
  return true;
}

// The cached (or freshly rendered) glyph of a code. `owned` tells the caller
// to free the bitmap (codes of 1024 and more). False: skip the code.
bool GlyphFor(ToolkitFont* font, uint32_t c, const uint8_t*& bmp, int& pitch, int& rows,
              CachedGlyph& m, bool& owned) {
  owned = false;
  if (c < 1024) {
    const uint8_t* cached = __atomic_load_n(&font->glyphBitmap[c], __ATOMIC_ACQUIRE);
    if (cached) {
      bmp = cached;
      pitch = font->glyphPitch[c];
      rows = font->glyphRows[c];
      m = font->glyphMetrics[c];
      return true;
    }
  }
  uint8_t* fresh = nullptr;
  if (!RenderGlyph(font->hfont, c, m, &fresh, pitch, rows)) return false;
  bmp = fresh;
  if (c < 1024) {
    std::lock_guard<std::mutex> lock(FontMutex);
    if (font->glyphBitmap[c]) {  // the other thread was quicker
      // The cached bitmap may already be in use by another thread, so ours is dropped and the
      // stored one stays.
      delete[] fresh;
      bmp = font->glyphBitmap[c];
      pitch = font->glyphPitch[c];
      rows = font->glyphRows[c];
      m = font->glyphMetrics[c];
      return true;
    }
    font->glyphPitch[c] = uint16_t(pitch);
    font->glyphRows[c] = uint16_t(rows);
    font->glyphMetrics[c] = m;
    font->advance[c] = int16_t(m.cellIncX - m.originX);
    __atomic_store_n(&font->measured[c], uint8_t(1), __ATOMIC_RELEASE);
    // The pointer goes last: a reader that sees it also sees the pitch, rows and metrics stored
    // before it.
    __atomic_store_n(&font->glyphBitmap[c], fresh, __ATOMIC_RELEASE);
  } else {
    // Codes from 1024 up have no cache slot and are rendered at each use, so the caller has to
    // free them.
    owned = true;
  }
  return true;
}

enum TargetKind { TargetBackBuffer, TargetPicture, TargetMask };

// Walks the text and puts each glyph's coverage into the target.
void RenderText(TargetKind kind, uint8_t* target, int tw, int th, int strideBytes, int bpp,
                const char16_t* text, ToolkitFont* font, int x, int yTop, bool baselineFromPixelHeight) {
  if (!text || !font) return;
  int pen = 0;
  for (const char16_t* p = text; *p; p++) {
    uint32_t c = *p;
    const uint8_t* bmp = nullptr;
    int pitch = 0, rows = 0;
    CachedGlyph m{};
    bool owned = false;
    if (!GlyphFor(font, c, bmp, pitch, rows, m, owned)) continue;
    // Pictures and masks put the baseline a full pixel height below y, the back buffer three
    // quarters of the height: 19 against 14 pixels for the large font.
    int top = baselineFromPixelHeight ? yTop + font->pixelHeight - m.originY
                                      : yTop + font->height * 3 / 4 - m.originY;
    int left = x + pen;
    for (int k = 0; k < rows; k++) {
      int py = top + k;
      // Clipping is done for each row and pixel, so text may start outside the target or run over
      // its edge.
      if (py < 0 || py >= th) continue;
      uint8_t* row = target + size_t(py) * strideBytes;
      for (int j = 0; j < pitch; j++) {
        int px = left + j;
        if (px < 0 || px >= tw) continue;
        int a = bmp[k * pitch + j];
        if (kind == TargetMask) {
          // Coverage is stored as it is, zeros included, so where two glyph boxes overlap the
          // later one wins.
          row[px] = uint8_t(a);
          continue;
        }
        if (a <= 0) continue;
        uint8_t* d = row + px * bpp;
        // With a coverage of 128, colour 200 over 100 gives (25600 + 12800) >> 8 = 150. Three
        // channels are written, so the fourth byte of a back-buffer pixel is left alone.
        for (int ch = 0; ch < 3; ch++) d[ch] = uint8_t((a * font->color[ch] + (256 - a) * d[ch]) >> 8);
      }
    }
    if (owned) delete[] bmp;
    pen += m.cellIncX - m.originX;
  }
}

}  // namespace

// Stops at n units or at the end of the text, whichever comes first. Codes without a glyph add no
// width, just as they are skipped in drawing.
int MeasureTextPrefix(const char16_t* text, ToolkitFont* font, int n) {
  if (!text || !font) return 0;
  int w = 0;
  for (int i = 0; i < n && text[i]; i++) {
    int adv = 0;
    if (GlyphAdvance(font, text[i], adv)) w += adv;
  }
  return w;
}

int MeasureText(const char16_t* text, ToolkitFont* font) {
  return MeasureTextPrefix(text, font, 0x7fffffff);
}

void DrawFontText(ToolkitWindow* window, const char16_t* text, ToolkitFont* font, int x, int y) {
  if (!window || !window->backBuffer) return;
  // The window's stride counts pixels of four bytes, hence the factor.
  RenderText(TargetBackBuffer, window->backBuffer, window->clientWidth, window->clientHeight,
             window->stride * 4, 4, text, font, x, y, false);
}

void DrawTextIntoImage(uint8_t* picture, int pictureWidth, int pictureHeight, const char16_t* text,
                       ToolkitFont* font, int x, int y) {
  if (!picture) return;
  RenderText(TargetPicture, picture, pictureWidth, pictureHeight, pictureWidth * 3, 3, text, font,
             x, y, true);
}

void DrawTextIntoMask(uint8_t* mask, int maskWidth, int maskHeight, const char16_t* text,
                      ToolkitFont* font, int x, int y) {
  // CreateToolkitFont sets the outline flag, so a font that was never created, or has been freed,
  // is refused here.
  if (!mask || !font || !(font->flags & FontOutline)) return;
  RenderText(TargetMask, mask, maskWidth, maskHeight, maskWidth, 1, text, font, x, y, true);
}

// Colours the picture through a mask, starting at the given picture row. The width is clipped but
// the rows are not, so row + height must stay within the picture.
void BlendMaskIntoImage(const uint8_t* mask, uint8_t* picture, int pictureWidth, int row, int width,
                        int height, int c0, int c1, int c2) {
  if (!mask || !picture) return;
  int w = width < pictureWidth ? width : pictureWidth;
  for (int r = 0; r < height; r++) {
    uint8_t* d = picture + (size_t(row + r) * pictureWidth) * 3;
    // Mask rows are a full width apart even when the picture is narrower, so the clipped w must
    // not be used here.
    const uint8_t* m = mask + size_t(r) * width;
    for (int c = 0; c < w; c++) {
      int a = m[c];
      // Dividing by 255 makes the ends exact: coverage 255 gives the colour itself, 0 keeps the
      // picture, and 51 puts 255 over 0 at 51.
      d[c * 3 + 0] = uint8_t((c0 * a + (255 - a) * d[c * 3 + 0]) / 255);
      d[c * 3 + 1] = uint8_t((c1 * a + (255 - a) * d[c * 3 + 1]) / 255);
      d[c * 3 + 2] = uint8_t((c2 * a + (255 - a) * d[c * 3 + 2]) / 255);
    }
  }
}
