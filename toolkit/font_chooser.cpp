// The installed-font list (built once at start-up from the fonts folder) and
// the font chooser: an 11-row list with the chosen font in the middle row
// and a sample rendered with FreeType, shrunk until it fits.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "toolkit/toolkit.h"

// Keeps a sorted, doubly linked list of usable fonts and lets the user pick one in a modal
// requester. InitFreeTypeLibrary has to succeed before ScanFontFile, which takes one found file at
// a time, can add anything. In the chooser the scroller's top value is the selection itself:
// arrows, clicks and dragging change it, and DrawFontList reads it back to paint the rows around
// it and the sample. The chosen node is handed out as a pointer into the list, which keeps
// ownership.
InstalledFont* InstalledFonts;
int32_t InstalledFontCount;
void* FreeTypeLibrary;
char16_t FontsPathW[520];
int32_t FontSampleLastSize;

namespace {

// Kept outside FontChooser because DrawFontList also serves as the scroller's callback, which
// takes no arguments, and must find the position and gadget list here.
struct ChooserState {
  int left = 0, top = 0, listTop = 0;
  GadgetList* list = nullptr;
} F;

FT_Library Lib() { return static_cast<FT_Library>(FreeTypeLibrary); }

// The zero that ends the shorter text sorts below any character, so "Arial" comes before "Arial
// Bold".
int CompareNoCase(const char16_t* a, const char16_t* b) {
  for (;; a++, b++) {
    wint_t ca = std::towlower(wint_t(*a)), cb = std::towlower(wint_t(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!*a) return 0;
  }
}

bool EndsWithFontExtension(const std::string& p) {
  if (p.size() < 4) return false;
  std::string e = p.substr(p.size() - 4);
  return e == ".ttf" || e == ".TTF" || e == ".otf" || e == ".OTF";
}

// Names in FreeType are bytes of the face's code page: taken as Latin-1.
void AppendBytes(std::u16string& out, const char* s, size_t limit) {
  // The cast to unsigned matters where char is signed: byte 0xE9 must become U+00E9, not 0xFFE9. A
  // null string adds nothing.
  for (size_t i = 0; s && s[i] && i < limit; i++) out.push_back(char16_t(static_cast<unsigned char>(s[i])));
}

// Walks from the head and gives null when the index is past the end or the list is empty.
InstalledFont* NodeAt(int index) {
  InstalledFont* n = InstalledFonts;
  for (int i = 0; n && i < index; i++) n = n->next;
  return n;
}

void Fill(int x, int y, int w, int h) {
  FillRectangle(MainWindow, x, y, w, h, SkinTrackFillPixel[0], SkinTrackFillPixel[1], SkinTrackFillPixel[2]);
}

}  // namespace

// Returns 0 when the library is ready, also if an earlier call set it up, and -1 when FreeType
// fails to start.
int InitFreeTypeLibrary() {
  if (FreeTypeLibrary) return 0;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return -1;
  FreeTypeLibrary = lib;
  return 0;
}

// Files that cannot be used are skipped without a message, so one bad font does not disturb the
// scan of the rest.
void ScanFontFile(const char16_t* path, const FileFindData* entry) {
  if (!path || !entry || (entry->attributes & FileAttributeDirectory)) return;
  if (!Lib()) return;
  // The whole path, converted in full (never cut at its character count).
  std::string narrow = NativePath(std::u16string_view(path));
  if (!EndsWithFontExtension(narrow)) return;
  // A font in a subfolder of the fonts folder keeps its path below that
  // folder, so that the sample (fonts folder + name) opens the same file.
  const char16_t* name = entry->fileName;
  const size_t rootLen = U16Length(FontsPathW, 520);
  const std::u16string_view full(path);
  // With a fonts folder of "fonts/", the path "fonts/sub/a.ttf" is stored as "sub/a.ttf". A path
  // outside that folder keeps the plain file name.
  if (rootLen > 0 && full.size() > rootLen &&
      full.substr(0, rootLen) == std::u16string_view(FontsPathW, rootLen))
    name = path + rootLen;
  size_t nameLen = U16Length(name, 260);
  if (nameLen > 79) return;  // would not fit the node; could not be opened later anyway
  FT_Face face = nullptr;
  if (FT_New_Face(Lib(), narrow.c_str(), 0, &face) != 0) return;
  bool ok = face->family_name && face->style_name && face->num_faces >= 1 && face->num_glyphs >= 1;
  std::u16string display;
  if (ok) {
    AppendBytes(display, face->family_name, 80);
    display.push_back(u' ');
    AppendBytes(display, face->style_name, 40);
  }
  // The family and style names belong to the face, which is why the display name was copied
  // together before this call.
  FT_Done_Face(face);
  if (!ok) return;
  // The zero fill supplies the terminators, since both copies below bring none, and leaves the two
  // links null.
  auto* node = static_cast<InstalledFont*>(std::calloc(1, sizeof(InstalledFont)));
  if (!node) return;
  std::memcpy(node->fileName, name, nameLen * sizeof(char16_t));
  size_t dn = display.size() < 127 ? display.size() : 127;
  std::memcpy(node->displayName, display.data(), dn * sizeof(char16_t));
  // Inserts in order of display name, so no sort is needed later. A new smallest name must move
  // the head; otherwise the search runs past equal names, and fonts with the same name stay in the
  // order they were found.
  if (!InstalledFonts) {
    InstalledFonts = node;
  } else if (CompareNoCase(InstalledFonts->displayName, node->displayName) > 0) {
    node->next = InstalledFonts;
    InstalledFonts->previous = node;
    InstalledFonts = node;
  } else {
    InstalledFont* p = InstalledFonts;
    while (p->next && CompareNoCase(p->next->displayName, node->displayName) <= 0) p = p->next;
    node->next = p->next;
    node->previous = p;
    if (p->next) p->next->previous = node;
    p->next = node;
  }
  InstalledFontCount++;
}

void DrawFontSample(const char16_t* fileName) {
  int L = F.left, lt = F.listTop;
  // Cleared before the checks, so a font that cannot be opened leaves an empty field instead of
  // the previous font's sample.
  Fill(L + 18, lt + 238, 348, 72);
  FontSampleLastSize = 0;
  if (!fileName || !Lib()) return;
  std::u16string full = std::u16string(FontsPathW) + fileName;
  std::string narrow = NativePath(full);
  FT_Face face = nullptr;
  if (FT_New_Face(Lib(), narrow.c_str(), 0, &face) != 0) return;
  const char* sample = "ABC abc 123";
  struct Placed {
    FT_Glyph glyph;
    int x;
  };
  std::vector<Placed> glyphs;
  int size = 36;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  // Each round lays out the whole sample at one size and measures it, and leaves the loop with the
  // glyphs of the size that is kept.
  for (;;) {
    // Sizes are in 64ths of a point, and at 72 dots per inch a point is a pixel, so 36 gives 36
    // pixels.
    FT_Set_Char_Size(face, size * 64, size * 64, 72, 72);
    bool kerning = FT_HAS_KERNING(face);
    int pen = 0;
    FT_UInt previous = 0;
    for (const char* p = sample; *p; p++) {
      FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(*p));
      // Kerning needs a pair of glyphs, so the first character and those missing from the font
      // (index 0) are left out. The shift is in 64ths of a pixel, like the advance below.
      if (kerning && previous && index) {
        FT_Vector delta;
        FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
        pen += int(delta.x >> 6);
      }
      if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
      FT_Glyph g;
      if (FT_Get_Glyph(face->glyph, &g) != 0) continue;
      glyphs.push_back({g, pen});
      previous = index;
      pen += int(face->glyph->advance.x >> 6);
    }
    xMin = yMin = 32000;
    xMax = yMax = -32000;
    for (const Placed& pg : glyphs) {
      FT_BBox box;
      // The box is relative to the glyph's own origin. The pen position is added across, but not
      // in height, because the glyphs share a baseline.
      FT_Glyph_Get_CBox(pg.glyph, FT_GLYPH_BBOX_PIXELS, &box);
      xMin = std::min(xMin, int(box.xMin) + pg.x);
      xMax = std::max(xMax, int(box.xMax) + pg.x);
      yMin = std::min(yMin, int(box.yMin));
      yMax = std::max(yMax, int(box.yMax));
    }
    // With no glyph, or with empty boxes alone, the starting limits would survive and give a
    // nonsense size.
    if (glyphs.empty() || xMin > xMax) xMin = yMin = xMax = yMax = 0;
    int w = xMax - xMin, h = yMax - yMin;
    // The sizes run 36, 24, 16, 10, 6, 4, 2, 1; at 1 the sample is drawn as
    // it comes, so the loop always ends.
    if ((w < 340 && h < 64) || size <= 1) break;
    // The glyphs are copies owned by this function and must be released before the next size
    // replaces them.
    for (Placed& pg : glyphs) FT_Done_Glyph(pg.glyph);
    glyphs.clear();
    size = size * 2 / 3;
    if (size < 1) size = 1;
  }
  FontSampleLastSize = size;
  int width = xMax - xMin, height = yMax - yMin;
  for (Placed& pg : glyphs) {
    FT_Glyph bmpGlyph = pg.glyph;
    // The 0 tells FreeType to keep the original glyph, so there are two objects to free: the
    // bitmap here and the outline after it.
    if (FT_Glyph_To_Bitmap(&bmpGlyph, FT_RENDER_MODE_NORMAL, nullptr, 0) == 0) {
      auto* bg = reinterpret_cast<FT_BitmapGlyph>(bmpGlyph);
      const FT_Bitmap& bm = bg->bitmap;
      int bw = int(bm.width), bh = int(bm.rows);
      if (bw > 0 && bh > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
        std::vector<uint8_t> mask(size_t(bw) * bh), pic(size_t(bw) * bh * 3, 0);
        for (int r = 0; r < bh; r++)
          for (int c = 0; c < bw; c++) {
            // Coverage goes into the mask and a flat dark grey into the picture, so the blit makes
            // the soft edges. Source rows are bm.pitch bytes apart, which can differ from the
            // width.
            uint8_t a = bm.buffer[r * bm.pitch + c];
            mask[size_t(r) * bw + c] = a;
            if (a) std::memset(&pic[(size_t(r) * bw + c) * 3], 32, 3);
          }
        int x = L + 14 + (356 - width) / 2 + pg.x + bg->left;
        // Centres the sample in its 80-pixel field. With height 40 and yMax 30 the baseline lies
        // at 234 + 20 + 30 = 284 below listTop, and a glyph reaching 30 above it starts at 254.
        int y = lt + 234 + (80 - height) / 2 + yMax - bg->top;
        BlitImage(MainWindow, pic.data(), x, y, bw, bh, BlitRgb24, mask.data());
      }
      FT_Done_Glyph(bmpGlyph);
    }
    FT_Done_Glyph(pg.glyph);
  }
  FT_Done_Face(face);
}

void DrawFontList() {
  if (InstalledFontCount < 1) return;
  int L = F.left, lt = F.listTop;
  Fill(L + 18, lt + 4, 320, 220);
  int top = GetScrollerTop(F.list, 200);
  InstalledFont* node = InstalledFonts;
  int row = 0;
  // The font at index top belongs in row 5. With top 2 the first font starts in row 3, leaving
  // three blank rows above; with top 8 three fonts are skipped and row 0 shows index 3.
  if (top <= 5) {
    row = 5 - top;
  } else {
    for (int i = 0; i < top - 5; i++) {
      node = node ? node->next : nullptr;
      if (!node) return;
    }
  }
  uint32_t saved = GetFontColor(&GuiFont);
  for (; row <= 10 && node; row++, node = node->next) {
    // The bar stays put at 4 + 5 * 20 = 104 below listTop, and the list moves behind it.
    if (row == 5) FillRectangle(MainWindow, L + 18, lt + 104, 320, 20, 154, 151, 152);
    SetFontColor(&GuiFont, 0x202020);
    DrawFontText(MainWindow, node->displayName, &GuiFont, L + 28, lt + 9 + 20 * row);
  }
  SetFontColor(&GuiFont, saved);
  InstalledFont* chosen = NodeAt(top);
  // Each redraw opens the chosen font again, so the sample follows every scroll step.
  if (chosen) DrawFontSample(chosen->fileName);
}

void DrawFontChooserBody() {
  int L = F.left, T = F.top;
  DrawRequesterPanel(L + 10, T + 41, 366, 324);
  DrawRequesterPanel(L + 177, T + 369, 199, 32);
  uint8_t* fill = SkinTrackFillPixel;
  DrawSkinnedFrame(MainWindow, L + 14, F.listTop, 328, 228, 8, fill[0], fill[1], fill[2], FrameToBackBuffer,
                   SkinTextFieldFramePieces);
  DrawSkinnedFrame(MainWindow, L + 14, F.listTop + 234, 356, 80, 8, fill[0], fill[1], fill[2], FrameToBackBuffer,
                   SkinTextFieldFramePieces);
  // Frames first, then title and gadgets, and the list last, since it paints inside a frame drawn
  // above.
  DrawGadgetText(MainWindow, F.list, 1000, ToolkitText(465), &GuiFontLarge);
  for (int i = 0; i < F.list->count; i++) DrawGadget(MainWindow, F.list, i);
  DrawFontList();
}

// Returns null when the user cancels, on a quit request and when the requester cannot open, so the
// caller should then keep its present font.
InstalledFont* FontChooser(const char16_t* current, int areaWidth, int areaHeight) {
  if (!MainWindow) return nullptr;
  SaveAndDimMapArea();
  F.left = MainLayout.clientX + (areaWidth - 388) / 2;
  if (F.left < 0) F.left = 0;
  if (F.left + 388 >= areaWidth) F.left = areaWidth - 388;
  F.top = (areaHeight - 414) / 2;
  if (F.top < 0) F.top = 0;
  if (F.top + 414 >= areaHeight) F.top = areaHeight - 414;
  F.listTop = F.top + 45;
  F.list = NewGadgetList(20);
  if (!F.list) {
    ShowRequestBox(MainWindow, ToolkitText(2), ToolkitText(3), ToolkitText(16), ToolkitText(16));
    RestoreMapArea();
    return nullptr;
  }
  GadgetList* G = F.list;
  int L = F.left, T = F.top;
  AddLabel(G, L + 20, T + 8, 262, 26, GadgetFlagAlignLeft, 1000);
  AddImageButton(G, L + 183, T + 373, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, L + 277, T + 373, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  // Starts on the current font. If it is null or not in the list, index 0 is used.
  int pre = 0, i = 0;
  for (InstalledFont* n = InstalledFonts; n; n = n->next, i++)
    if (current && std::u16string_view(n->fileName) == std::u16string_view(current)) { pre = i; break; }
  // The total is ten more than the number of fonts, so that the first and last can both reach the
  // middle row: 30 fonts give 40, and with 11 rows visible top runs from 0 to 29.
  AddScroller(G, L + 350, T + 68, 10, 182, 200, pre, InstalledFontCount + 10, 11, 1, SkinVKnobPieces, DrawFontList);
  AddImageButton(G, L + 342, T + 45, 28, 18, 201, SkinScrollArrowPieces[0][0], SkinScrollArrowPieces[0][1],
                 SkinScrollArrowPieces[0][2], nullptr);
  AddImageButton(G, L + 342, T + 255, 28, 18, 202, SkinScrollArrowPieces[1][0], SkinScrollArrowPieces[1][1],
                 SkinScrollArrowPieces[1][2], nullptr);
  AddArea(G, L + 18, T + 49, 328, 220, 203);
  MakeTextButtonImages(G, 100, ToolkitText(27));
  MakeTextButtonImages(G, 101, ToolkitText(28));
  for (int id : {100, 101, 200, 201, 202, 203}) SetGadgetState(G, id, GadgetShown);
  DrawRequesterFrame(L, T, 388, 414);
  DrawFontChooserBody();
  RefreshWindow(MainWindow);
  InstalledFont* result = nullptr;
  bool done = false;
  GadgetEvent ev;
  while (!done) {
    if (QuitRequested == 1) { result = nullptr; break; }
    WaitGadgetEvent(&ev, MainWindow, G, 0);
    if (ev.kind == -1) break;
    if (ev.kind == EventTick) { RefreshWindow(MainWindow); continue; }
    if (ev.kind != EventLeftUp || ev.gadget < 0) continue;
    int id = G->gadgets[ev.gadget].id;
    int top = GetScrollerTop(G, 200), total = GetScrollerTotal(G, 200);
    switch (id) {
      // The choice is whatever stands in the middle row, so no separate selection has to be kept.
      case 100: result = NodeAt(top); done = true; break;
      case 101: result = nullptr; done = true; break;
      case 201: SetScrollerTop(G, 200, top > 0 ? top - 1 : top); DrawFontList(); break;
      case 202:
        if (top + 11 < total) SetScrollerTop(G, 200, top + 1);
        DrawFontList();
        break;
      case 203:
        if (ev.x >= L + 18 && ev.x < L + 346 && ev.y >= F.listTop + 4 && ev.y < F.listTop + 224) {
          // Brings the clicked row to the middle: 145 pixels down is row 7, and 7 - 5 moves the
          // list on by 2. The limits below stop it at the first and last font.
          int nt = top + (ev.y - F.listTop - 4) / 20 - 5;
          if (nt < 0) nt = 0;
          if (nt + 10 >= total) nt = total - 11;
          SetScrollerTop(G, 200, nt);
        }
        DrawFontList();
        break;
      default: break;
    }
  }
  // The two text buttons had images made for them. The arrows use the skin's own pieces, which
  // must stay.
  FreeButtonImages(G, 100);
  FreeButtonImages(G, 101);
  FreeGadgetList(G);
  F.list = nullptr;
  RestoreMapArea();
  return result;
}
