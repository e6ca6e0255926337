// toolkit/ holds the windows, gadgets and standard requesters; it includes render/ and below.
//
// The GUI toolkit: windows that show a software back buffer, gadgets of 18
// types drawn from the skin sheet, the event loop that runs them, glyph-cached
// fonts, and the standard requesters (colour, font, selection pop-up, message
// box, file chooser). Everything draws into 32-bit back buffers (B, G, R, x);
// the window layer (platform/window_system.h) shows them.
//
// Globals of the main program that the toolkit reads by name (the main
// window, its gadget lists, its layout) are declared and defined here, so
// that every subsystem shares one definition; the quit flag is the render
// subsystem's. The application's handlers come in through seams.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct WsWindow;
struct GadgetList;

// ============================================================================
// Windows
// ============================================================================
constexpr int ToolkitWindowFramed = 0;
constexpr int ToolkitWindowMaximisedPopup = 0x1;
constexpr int ToolkitWindowPopup = 0x2;
constexpr int ChosenFileNameUnits = 2532;

using WheelCallback = void (*)(int delta, int gadgetIndex, int pointerX, int zero);

// State of one file chooser run (our own requester stands in for the system
// dialog): the filter, the mode and the flags it honours.
struct FileChooserRecord {
  const char16_t* filter = nullptr;  // pairs description, pattern; double-NUL ended
  char16_t* file = nullptr;          // result buffer
  int32_t maxFile = 0;
  const char16_t* initialDir = nullptr;
  uint32_t flags = 0;
};
constexpr uint32_t FileMustExist = 0x1000;     // open: the file must exist
constexpr uint32_t FileOverwritePrompt = 0x2;  // save: ask before replacing

struct ToolkitWindow {
  WsWindow* hwnd;
  void* instance;
  int32_t dirtyRect[4];  // left, top, right, bottom; empty = {16384, 16384, 0, 0}
  void* dc;
  int32_t gadgetCount;
  int16_t rawPointerX, rawPointerY;
  int32_t pointerX, pointerY;
  uint8_t highlightColor[3];  // B, G, R
  int32_t pendingTextField;
  int32_t pressedGadget;
  int32_t eventCode;
  int32_t eventValue;
  int32_t clientWidth, clientHeight;
  int32_t outerWidth, outerHeight;
  // clientWidth x clientHeight x 4 bytes B, G, R, x. Owned by the window and
  // possibly shared with the X server: replace it only through
  // ResizeToolkitBackBuffer (never free() it).
  uint8_t* backBuffer;
  uint8_t* background;  // caller's picture, same layout; not owned
  int32_t stride;       // pixels per back-buffer row
  uint8_t tintColor[3];  // B, G, R
  WheelCallback wheelCallback;
  FileChooserRecord fileDialog;
  const char16_t* className;
  char16_t chosenFileName[ChosenFileNameUnits];
};

constexpr int MaxToolkitWindows = 10;
extern ToolkitWindow* ToolkitWindows[MaxToolkitWindows];
extern int32_t WindowFrameExtra[2];  // frame width, frame height
extern int32_t WindowClosing;

// Window placement in the program settings. The main program points these at
// its settings record at start-up (BindWindowSettings); until then they point
// at the toolkit's own storage.
//   rect: windowX, windowY, windowWidth, windowHeight (0x10000 = not set)
//   stateFlags: bit 0 normal (restored), clear = maximised; bit 3 minimised
//   restore: restoreX, restoreY, restoreWidth, restoreHeight
extern int32_t* SettingsWindowRect;
extern uint32_t* SettingsWindowStateFlags;
extern int32_t* SettingsRestoreRect;
void BindWindowSettings(int32_t* windowRect4, uint32_t* stateFlags, int32_t* restoreRect4);
inline bool WindowMinimised() { return (*SettingsWindowStateFlags & 8u) != 0; }

ToolkitWindow* OpenToolkitWindow(const char16_t* className, uint8_t* background, int clientWidth,
                                 int clientHeight, int x, int y, int flags);
void CloseToolkitWindow(ToolkitWindow* ignored);
// Closes any toolkit window (the start screen's thread, tests).
void DestroyToolkitWindow(ToolkitWindow* window);
void ShowToolkitWindow(ToolkitWindow* window, int showMode);  // WsShowMode
void MoveToolkitWindow(ToolkitWindow* window, int x, int y);
// Window title (UTF-16) and pointer shape (WsCursorArrow, WsCursorCross,
// WsCursorHand) of a toolkit window.
int SetToolkitWindowTitle(ToolkitWindow* window, const char16_t* title);
void SetToolkitCursor(ToolkitWindow* window, int shape);
// Points the main program's service seams (core/ui_seams.h) at the toolkit:
// the file chooser, the request box and the main window's title. Start-up
// calls it once.
void InstallToolkitSeams();
// Tells the window layer that the back buffer or its size changed.
void AttachBackBuffer(ToolkitWindow* window);
// The main loop's resize: a new back buffer of the client size, filled from
// the new background picture (the caller's, not copied), the old one freed,
// clientWidth, clientHeight and stride set, the whole window repainted.
// 0, or -1 when the memory is not there (nothing changed then).
int ResizeToolkitBackBuffer(ToolkitWindow* window, int clientWidth, int clientHeight,
                            uint8_t* background);
void InvalidateArea(ToolkitWindow* window, int x, int y, int w, int h);
void RefreshWindow(ToolkitWindow* window);
// Fetches and handles one message of the window. 1: handled; 0: none waiting
// (block 0); -1: the window's connection is gone.
int PumpWindowMessage(ToolkitWindow* window, int block);
// The window procedure: turns one message into eventCode/eventValue.
void ToolkitWindowProc(ToolkitWindow* window, const struct WsEvent& ev);

// ============================================================================
// Fonts
// ============================================================================
constexpr uint32_t FontProportional = 0x1, FontGrey = 0x2, FontAlphaMask = 0x4,
                   FontArgbStrip = 0x10, FontOutline = 0x40;

struct CachedGlyph {
  uint32_t blackBoxX, blackBoxY;
  int32_t originX, originY;  // originY: from the baseline up to the box top
  int16_t cellIncX, cellIncY;
};

struct ToolkitLogFont {
  int32_t height;  // negative: character height in pixels
  int32_t width;
  int32_t weight;  // 400 normal, 700 bold
  uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality,
      pitchAndFamily;
  char16_t faceName[32];
};

struct ToolkitFont {
  uint8_t* bitmapStrip;
  int32_t cellWidth;
  int32_t height;
  int32_t stripStride;
  int32_t pixelHeight;
  uint32_t flags;
  uint8_t color[4];  // target byte order (B, G, R for the back buffer)
  int32_t spacing;
  void* hfont;  // the glyph face (FreeType) behind the font
  // Advance per code, signed 16-bit, valid only where `measured` is 1.
  int16_t advance[1024];
  uint8_t measured[1024];
  uint8_t* glyphBitmap[1024];
  uint16_t glyphPitch[1024];
  uint16_t glyphRows[1024];
  CachedGlyph glyphMetrics[1024];
};

extern ToolkitFont GuiFont, GuiFontGrey, GuiFontLarge;
// Writes 0x00RRGGBB into the font colour (bytes B, G, R).
void SetFontColor(ToolkitFont* font, uint32_t rgb);
uint32_t GetFontColor(const ToolkitFont* font);
void CreateToolkitFont(ToolkitFont* font, const ToolkitLogFont* logfont);
// Releases what CreateToolkitFont and drawing gave a font (its face and its
// cached glyphs); the record is left empty. For fonts that do not live for
// the whole run.
void FreeToolkitFont(ToolkitFont* font);
// Makes the three interface fonts (start-up calls it before any window).
void CreateInterfaceFonts(int blueTheme);
int MeasureText(const char16_t* text, ToolkitFont* font);
int MeasureTextPrefix(const char16_t* text, ToolkitFont* font, int n);
void DrawFontText(ToolkitWindow* window, const char16_t* text, ToolkitFont* font, int x, int y);
// Pictures: 3 bytes a pixel, `pictureHeight` rows (writes outside are dropped).
void DrawTextIntoImage(uint8_t* picture, int pictureWidth, int pictureHeight, const char16_t* text,
                       ToolkitFont* font, int x, int y);
void DrawTextIntoMask(uint8_t* mask, int maskWidth, int maskHeight, const char16_t* text,
                      ToolkitFont* font, int x, int y);
void BlendMaskIntoImage(const uint8_t* mask, uint8_t* picture, int pictureWidth, int row, int width,
                        int height, int c0, int c1, int c2);
int MeasureWrappedText(const char16_t* text, int width);
void DrawWrappedText(const char16_t* text, ToolkitFont* font, int x, int y, int width,
                     int maxHeight, int hardWrap);
// Glyph provider (FreeType with its own library, behind a font mutex).
// Renders code `c` of the face: 65-level coverage converted to 0..255.
// Returns 0 on failure. The caller frees *bitmap with delete[].
int RenderGlyph(void* face, uint32_t c, CachedGlyph& metrics, uint8_t** bitmap, int& pitch,
                int& rows);
// Path of the file behind the interface face (for the tests and the look).
std::string InterfaceFontPath(int bold);

// ============================================================================
// Skin sheet
// ============================================================================
struct SkinImage {
  uint8_t* pixels;  // B, G, R, A, top row first
  int32_t width, height;
};
enum SkinPieceKind {
  SkinPieceRgb = 0, SkinPieceRgba = 1, SkinPieceTextColor = 2, SkinPieceCornerColors = 3,
  SkinPieceAlpha = 4
};
struct SkinPiece {
  uint8_t* destination;
  int32_t x, y, width, height, kind;
};
// The piece table (made from the layout list), ended by a null destination.
SkinPiece* SkinPieceTablePtr();
extern int SkinPieceCount;  // entries before the terminator
// Pictures of individual windows, by index (0..53; see platform/skin_layout_data.h).
uint8_t* SkinOtherPiece(int index);
// Marks the colour entries: not a storage, but the walk must go on.
extern uint8_t* const SkinColorPlaceholder;

extern char16_t SkinPathBuffer[512];
int LoadSkinSheet(int blue);
SkinImage* LoadImageBgra();
void FreeSkinImage(SkinImage* image);
// Cuts a decoded picture by the table (LoadSkinSheet's step 5).
void CutSkinSheet(const SkinImage* image);
// Loads from an explicit path (tests, the generator's check).
int LoadSkinSheetFrom(const std::string& pathUtf8);

constexpr int kLargeIconCount = 80;
constexpr int kSmallIconCount = 36;
constexpr int kWideW = 36, kWideH = 33, kNarrowW = 28, kNarrowH = 32;
// The pictograms the skin sheet draws for commands: the main tool bar's
// buttons from this large icon on (in the order of its icon column), and
// the small buttons' settings gear and effects sparkle.
constexpr int kCommandIconFirst = 40;
constexpr int kSettingsSmallIcon = 20, kEffectsSmallIcon = 21;
// Button backgrounds by set (0 wide 36 x 33, 1 narrow 28 x 32) and row position
// (0 first, 1 inner, 2 last, 3 single). RGBA.
extern uint8_t SkinButtonRowPieces[2][4][kWideW * kWideH * 4];
extern uint8_t SkinToolBarRowPieces[4][kWideW * kWideH * 4];
// Frames by set and look (normal, hover, pressed). RGBA.
extern uint8_t SkinButtonFrames[2][3][kWideW * kWideH * 4];
extern uint8_t SkinLargeIcons[kLargeIconCount][3][kWideW * kWideH * 4];
extern uint8_t SkinSmallIcons[kSmallIconCount][3][kNarrowW * kNarrowH * 4];
// Check faces: off normal, hover, pressed; on normal, hover, pressed. RGBA 28 x 32.
extern uint8_t SkinCheckFaces[6][kNarrowW * kNarrowH * 4];
// Cycle markers: normal, middle (unused), hover. RGBA 28 x 32.
extern uint8_t SkinCycleMarkers[3][kNarrowW * kNarrowH * 4];
extern uint8_t SkinSmallRgbPictures[10][3][kNarrowW * kNarrowH * 3];
// Three-slice pieces [look][part]: part 0 left 16 x 32, 1 middle 1 x 32,
// 2 right 16 x 32. RGB.
constexpr int kSliceBytes = 16 * 32 * 4;
extern uint8_t SkinTextButtonPieces[3][3][kSliceBytes];  // normal, hover, pressed
extern uint8_t SkinTextButtonMaskPieces[3][kSliceBytes];  // one byte a pixel
extern uint8_t SkinListRowPieces[3][3][kSliceBytes];     // plain, hovered, current
extern uint8_t SkinTabPieces[3][3][kSliceBytes];         // normal, hover, pressed
extern uint8_t SkinExtraSlicePieces[3][3][kSliceBytes];
extern uint8_t SkinSwatchFramePieces[3][kSliceBytes];    // RGBA: left, middle, right
// Toggle columns [look][part] 1 x 24 RGB: left, middle, right.
extern uint8_t SkinToggleColumns[3][3][24 * 3];
// Swatch overlays: normal, hover, pressed, common. RGBA 37 x 28.
extern uint8_t SkinSwatchOverlays[4][37 * 28 * 4];
// Compartments: normal, pressed, hover. RGBA 37 x 32.
extern uint8_t SkinCompartments[3][37 * 32 * 4];
extern uint8_t SkinLineStylePicture[192 * 224 * 4];
// Nine-piece frames (top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left).
extern const uint8_t* SkinRequesterFramePieces[8];  // corner 36, RGBA
extern const uint8_t* SkinGroupFramePieces[8];      // corner 24, RGBA
extern const uint8_t* SkinPanelFramePieces[8];      // corner 24, RGBA (second set)
extern const uint8_t* SkinHScrollTrackPieces[8];    // corner 12, RGB
extern const uint8_t* SkinVScrollTrackPieces[8];    // corner 12, RGB
extern const uint8_t* SkinCycleFramePieces[8];      // corner 9, RGBA
extern const uint8_t* SkinTextFieldFramePieces[8];  // corner 8, RGB
extern const uint8_t* SkinListFramePieces[8];       // corner 8, RGB (second set)
extern uint8_t SkinWheelStrip[80 * 192 * 3];
extern uint8_t SkinWheelPressedStrip[80 * 192 * 3];
extern uint8_t SkinWheelMask[80 * 192];
extern uint8_t SkinCheckBoxPictures[6][26 * 26 * 3];
extern uint8_t SkinKnobPicture[3][24 * 24 * 3];
// Scroller knobs in the order of the scroller's six picture slots: start cap,
// middle, end cap, and their alpha.
extern uint8_t* SkinVKnobPieces[6];
extern uint8_t* SkinHKnobPieces[6];
// Arrow buttons [up/down][normal, hover, pressed] 28 x 18 RGB; step buttons
// [down/up][normal, hover, pressed] 18 x 28 RGB.
extern uint8_t SkinScrollArrowPieces[2][3][28 * 18 * 3];
extern uint8_t SkinStepArrowPieces[2][3][18 * 28 * 3];
extern uint8_t SkinMessageSymbols[3][68 * 73 * 3];
extern uint8_t SkinHueRing[141 * 141 * 3];
extern uint8_t SkinProgressColumn[1 * 8 * 3];
extern uint8_t SkinTrackFillPixel[3];
extern uint8_t ThemeTextColor[3];
extern uint32_t GradientCorners[4];
extern uint8_t ButtonTextColor[6];  // ButtonTextColor, then SelectedButtonTextColor
extern uint8_t* const SelectedButtonTextColor;
extern uint8_t GroupFrameColor[8];
inline uint32_t Rgb3(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// ============================================================================
// Drawing primitives
// ============================================================================
constexpr int BlitRgb24 = 0x1, BlitXrgb32 = 0x2, BlitBgr24 = 0x4, BlitBgrx32 = 0x8,
              BlitYcbcrToArgb = 0x10, BlitYcbcrToBgr = 0x20, BlitGrey8 = 0x40,
              BlitTintMask = 0x80, BlitNoInvalidate = 0x100, BlitArgb32Alpha = 0x200,
              BlitRgba32Alpha = 0x400;
constexpr int FrameToBackBuffer = 0x1, FrameToBackground = 0x2;

struct ProgressFillRecord {
  void* unused0;
  void* unused1;
  const uint8_t* column;  // 3-byte R, G, B pixels, one a row
};
struct ProgressBarStyle {
  int32_t one;
  const ProgressFillRecord* fill;
  int32_t cornerSize;
  int32_t red, green, blue;
  int32_t flagWord;
  const uint8_t* framePieces[8];
};

void BlitImage(ToolkitWindow* window, uint8_t* pixels, int x, int y, int w, int h, int format,
               const uint8_t* mask);
void FillRectangle(ToolkitWindow* window, int x, int y, int w, int h, int r, int g, int b);
void BlendRectangleOverBackground(ToolkitWindow* window, int x, int y, int w, int h, int r, int g,
                                  int b, int alpha);
void FillBackgroundRectangle(ToolkitWindow* window, int x, int y, int w, int h, int r, int g, int b);
void CopyIntoBackground(ToolkitWindow* window, const uint8_t* pixels, int x, int y, int w, int h,
                        int format);
void DrawSkinnedFrame(ToolkitWindow* window, int x, int y, int w, int h, int corner, int r, int g,
                      int b, int flags, const uint8_t* const pieces[8]);
void DrawSkinnedBox(ToolkitWindow* window, int x, int y, int w, int h, int corner, int r, int g,
                    int b, int alpha, int flags, const uint8_t* const pieces[8]);
void FillGradientImage(uint8_t* picture, int width, int height);
void PaintWindowGradient();
void DrawProgressBar(int x, int y, int w, int h, const ProgressBarStyle* style, float percent);
void InvertLine(ToolkitWindow* window, int x, int y, int w, int h);
void DrawClippedRedLine(int x, int y, int w, int h);
void DrawScaledSquareImage(ToolkitWindow* window, const uint8_t* picture1024, int x, int y, int w,
                           int h);
void InvertPixel(int x, int y);
void PutPixel(ToolkitWindow* window, int x, int y, int r, int g, int b);
void PutImagePixel(uint8_t* picture, int row, int column, int width, int r, int g, int b);
void FillPixelsGrey(uint8_t* pixels, int n);
// The standard requester box (corner 36, theme colour) and its inner panels
// (corner 24, group colour), into MainWindow's back buffer and background.
void DrawRequesterFrame(int left, int top, int w, int h);
void DrawRequesterPanel(int x, int y, int w, int h);

// ============================================================================
// Gadgets
// ============================================================================
enum GadgetType {
  GadgetImageButton = 0, GadgetSlider = 1, GadgetToggle = 2, GadgetGridChoice = 3,
  GadgetPlainButton = 4, GadgetRadio = 5, GadgetArea = 6, GadgetCustomArea = 7,
  GadgetPressArea = 8, GadgetLabel = 9, GadgetScroller = 10, GadgetCycle = 11,
  GadgetValueWheel = 12, GadgetMoveArea = 13, GadgetDragArea = 14, GadgetTextField = 15,
  GadgetDragKnob = 16, GadgetSwitchButton = 17
};
enum GadgetState { GadgetHidden = 0, GadgetShown = 1 };
constexpr uint32_t GadgetFlagFade = 0x1, GadgetFlagDisabled = 0x4, GadgetFlagHoverFrame = 0x10,
                   GadgetFlagNoHover = 0x20, GadgetFlagRightButton = 0x40,
                   GadgetFlagAlignLeft = 0x400, GadgetFlagAlignCentre = 0x800,
                   GadgetFlagAlignRight = 0x1000, GadgetFlagIntegerInput = 0x10000,
                   GadgetFlagDecimalInput = 0x20000, GadgetFlagDotColonInput = 0x40000,
                   GadgetFlagCoordinateInput = 0x80000;

using GadgetChangeCallback = void (*)();
using GadgetValueCallback = void (*)(GadgetList* list, int id, int value);
using GadgetKnobCallback = void (*)(GadgetList* list, int id, int dx, int dy);
// pointerX carries a CellGridRequest pointer for the right-button grid.
using GadgetPointerCallback = void (*)(GadgetList* list, int index, int flags, intptr_t pointerX,
                                       int pointerY, int gadgetX, int gadgetY, int code);
using GadgetDragCallback = int (*)(GadgetList* list, int index, int phase, int pointerX,
                                   int pointerY);
using AnyCallback = void (*)();

struct ToolkitFont;
struct Gadget {
  int32_t state;
  int32_t x, y, width, height;
  int32_t type;
  uint32_t flags;
  int32_t id;
  int32_t selected;
  int32_t hoverLevel;
  int32_t hovered;
  uint8_t* imgNormal;
  uint8_t* imgHover;
  uint8_t* imgPressed;
  uint8_t* imgSelNormal;
  uint8_t* imgSelHover;
  uint8_t* imgSelPressed;
  uint8_t* mask;
  int32_t slot[10];  // the value block, by type (accessors below)
  AnyCallback onChange;
  AnyCallback onPress;
  AnyCallback onRelease;
  int32_t* valueMap;
  int32_t pressX, pressY;
  char16_t* text;
  int32_t maxLength;
  ToolkitFont* font;
  uint32_t textColor;
  uint32_t backColor;
  const uint8_t* framePieces[8];
  int32_t helpId;

  // Scroller
  int32_t& scrollTop() { return slot[0]; }
  int32_t& scrollTotal() { return slot[1]; }
  int32_t& capLength() { return slot[2]; }
  int32_t& visibleCount() { return slot[3]; }
  int32_t& knobPos() { return slot[4]; }
  int32_t& orientation() { return slot[5]; }
  // Slider
  int32_t& sliderMax() { return slot[2]; }
  int32_t& value() { return slot[3]; }  // slider knob offset, wheel value
  // Value wheel
  int32_t& valueMin() { return slot[0]; }
  int32_t& valueMax() { return slot[1]; }
  int32_t& frameCount() { return slot[2]; }
  // Text field
  int32_t& textScroll() { return slot[0]; }
  int32_t& cursor() { return slot[1]; }
  int32_t& frameInset() { return slot[2]; }
  // Cycle, grid choice
  int32_t& gridColumns() { return slot[6]; }
  int32_t& gridRows() { return slot[7]; }
  int32_t& currentChoice() { return slot[9]; }
  // Radio, switch
  int32_t& groupIndex() { return slot[6]; }
  int32_t& groupSize() { return slot[7]; }
};

struct GadgetList {
  int32_t capacity;
  int32_t count;
  Gadget* gadgets;
};

struct CellGridRequest {
  const uint8_t* cellsPicture;
  const uint8_t* highlightPicture;
  int32_t anchorX, anchorY;
  int32_t cellWidth, cellHeight;
  int32_t columns, rows;
  int32_t frameSize;
  int32_t currentCell;
  const uint8_t* framePieces[8];
};

GadgetList* NewGadgetList(int capacity);
void FreeGadgetList(GadgetList* list);
int FindGadget(GadgetList* list, int id);
Gadget* GadgetById(GadgetList* list, int id);

void AddImageButton(GadgetList* list, int x, int y, int w, int h, int id, uint8_t* normal,
                    uint8_t* hover, uint8_t* pressed, uint8_t* mask);
void AddLabel(GadgetList* list, int x, int y, int w, int h, uint32_t flags, int id);
void AddTextField(GadgetList* list, int x, int y, int w, uint32_t flags, int id, char16_t* text,
                  int maxLength, uint32_t backColor);
void AddToggleButton(GadgetList* list, int x, int y, int w, int h, int id, int selected,
                     uint8_t* const pictures[6]);
void AddRadioButton(GadgetList* list, int x, int y, int w, int h, int id, int selected,
                    int groupIndex, int groupSize, uint8_t* const pictures[6]);
void AddScroller(GadgetList* list, int x, int y, int w, int h, int id, int top, int total,
                 int visible, int orientation, uint8_t* const knobPieces[6],
                 GadgetChangeCallback onChange);
void AddCycle(GadgetList* list, int x, int y, int w, int id, int currentChoice, int choiceCount,
              int32_t* valueMap);
void AddValueWheel(GadgetList* list, int x, int y, int id, int minValue, int maxValue, int value,
                   GadgetValueCallback onChange);
void AddDragKnob(GadgetList* list, int x, int y, int id, GadgetKnobCallback onChange);
void AddArea(GadgetList* list, int x, int y, int w, int h, int id);
void AddCustomArea(GadgetList* list, int x, int y, int w, int h, int id,
                   GadgetPointerCallback drag, GadgetPointerCallback press,
                   GadgetPointerCallback release);
void AddSwitchButton(int x, int y, int id, int selected, int groupIndex);
// Types the program makes without a creator of its own (sliders, press, move,
// drag areas, grid choices) are added with this plain form.
void AddPlainGadget(GadgetList* list, int type, int x, int y, int w, int h, uint32_t flags, int id);
void ResetScroller(GadgetList* list, int x, int y, int w, int h, int id, int top, int total,
                   int visible, int orientation, uint8_t* const knobPieces[6],
                   GadgetChangeCallback onChange);
void ResetCycle(GadgetList* list, int x, int y, int w, int h, int flags, int id, int currentChoice,
                int choiceCount);
// Knob length and position of a scroller (track length from its orientation).
int ScrollerTrackLength(const Gadget& g);
int ScrollerKnobLength(Gadget& g);
int ScrollerKnobPosition(Gadget& g);

int GetGadgetSelected(GadgetList* list, int id);
int GetScrollerTop(GadgetList* list, int id);
int GetScrollerTotal(GadgetList* list, int id);
int GetWheelValue(GadgetList* list, int id);
int GetCycleValue(GadgetList* list, int id);
void SetGadgetState(GadgetList* list, int id, int state);
void SetGadgetDisabled(GadgetList* list, int id, int disabled);
void SetGadgetHelpId(int id, int helpId);
void SetCycleValue(GadgetList* list, int id, int value);
void SetWheelValue(GadgetList* list, int id, int value);
void SetScrollerTop(GadgetList* list, int id, int top);
void SetScrollerRange(GadgetList* list, int id, int visible, int total);
void SetPlaceScrollerTotal(int id, int total);
void SelectRadioButton(ToolkitWindow* window, GadgetList* list, int id);
void SetEditorGadgetSelected(int id, int value);
void MoveEditorGadget(int x, int y, int id);

// ---- Gadget drawing ---------------------------------------------------------
void DrawGadget(ToolkitWindow* window, GadgetList* list, int index);
void DrawAllGadgets(GadgetList* list);
void DrawGadgetImage(ToolkitWindow* window, GadgetList* list, int id);
void DrawGadgetText(ToolkitWindow* window, GadgetList* list, int id, const char16_t* text,
                    ToolkitFont* font);
void EraseGadget(ToolkitWindow* window, GadgetList* list, int index);
void DrawTextFieldContent(ToolkitWindow* window, GadgetList* list, int index, ToolkitFont* font);

// ---- Event loop ---------------------------------------------------------------
enum GadgetEventKind {
  EventNone = -1, EventMouseMove = 1, EventLeftDown = 2, EventLeftUp = 3, EventClose = 4,
  EventKeyDown = 5, EventTick = 6, EventRightDown = 7, EventRightUp = 8, EventChar = 10,
  EventWheel = 11, EventKeyUp = 12, EventMiddleDown = 13, EventMiddleUp = 14
};
struct GadgetEvent {
  int32_t kind;
  int32_t gadget;
  int32_t value;
  int32_t reserved;
  int32_t clickKind;
  int32_t x, y;
};
GadgetEvent* WaitGadgetEvent(GadgetEvent* event, ToolkitWindow* window, GadgetList* list, int poll);
int HitTestGadgets(GadgetList* list, int count, int x, int y);
void AnimateGadgetHover(ToolkitWindow* window, GadgetList* list, int count);
void DrawHoverFrame(ToolkitWindow* window, GadgetList* list, int index);
void InitAppLock();
void EnterAppLock();
void LeaveAppLock();
extern int32_t AppLockReady;

// ---- Interaction loops --------------------------------------------------------
extern char16_t EditTextBackup[1024];
void EditTextGadget(ToolkitWindow* window, GadgetList* list, int index);
void RunCyclePopup(ToolkitWindow* window, GadgetList* list, int index);
void RunGridChoicePopup(ToolkitWindow* window, GadgetList* list, int index);
void TrackCustomArea(ToolkitWindow* window, GadgetList* list, int index, int startCode);
void TrackCustomAreaRight(ToolkitWindow* window, GadgetList* list, int index);
void DragValueWheel(ToolkitWindow* window, GadgetList* list, int index);
void DragKnob(ToolkitWindow* window, GadgetList* list, int index);
void DragScrollerKnob(ToolkitWindow* window, GadgetList* list, int index);
void DragSlider(ToolkitWindow* window, GadgetList* list, int index);
// 1 when the text field's filter accepts the typed character.
int TextFilterAccepts(uint32_t flags, int ch);

// ---- State images -------------------------------------------------------------
constexpr int RowFirst = 1, RowInner = 2, RowLast = 4, RowSingle = 8;
int MakeIconButtonImages(GadgetList* list, int id, const uint8_t* normal, const uint8_t* hover,
                         const uint8_t* pressed, int rowPosition);
int MakeMainIconButtonImages(GadgetList* list, int id, const uint8_t* normal,
                             const uint8_t* hover, const uint8_t* pressed, int rowPosition);
int MakePlaceIconButtonImages(GadgetList* list, int id, const uint8_t* normal,
                              const uint8_t* hover, const uint8_t* pressed);
int MakeCheckboxImages(GadgetList* list, int id);
void FillColorSwatch(GadgetList* list, int id, uint32_t argb, int flags);
int MakeTextButtonImages(GadgetList* list, int id, const char16_t* text);
int MakeStartTextButtonImages(GadgetList* list, int id, const char16_t* text);
int MakeTextToggleImages(GadgetList* list, int id, const char16_t* text);
int MakeMainTextToggleImages(GadgetList* list, int id, const char16_t* text);
int MakeOnOffSwitchImages(GadgetList* list, int id, const char16_t* offText,
                          const char16_t* onText, int ignored1, int ignored2);
int MakeColorSampleButtonImages(GadgetList* list, int id, const char16_t* text,
                                const uint8_t* normal, const uint8_t* hover,
                                const uint8_t* pressed);
void FreeButtonImages(GadgetList* list, int id);
void FreeToggleImages(GadgetList* list, int id);
void FreeCycleImages(GadgetList* list, int id);
void DrawGroupFrame(int x, int y, int w, int h, int r, int g, int b);
void DrawSeparatorLine(ToolkitWindow* window, int x, int y, int w);
void DrawGradientBar(int x, int y, int w, int h);
// Check box pictures of the six slots (every check box points at them).
uint8_t* const* CheckBoxPictureSlots();

// ---- Cycle images -------------------------------------------------------------
int MakeCycleImages(GadgetList* list, int id, const char16_t* text, int count);
int MakeNumberedCycleImages(GadgetList* list, int id);
int MakeNumberedCycleImagesEx(GadgetList* list, int id, const uint8_t* picture, int pictureWidth);

// ============================================================================
// Main window layout
// ============================================================================
struct MainLayoutRecord {
  int32_t clientX, clientWidth, clientHeight;
  int32_t imageX, imageY, imageWidth, imageHeight;
};
extern ToolkitWindow* MainWindow;
extern GadgetList* MainGadgets;
extern GadgetList* StartScreenGadgets;
extern GadgetList* PlaceSearchGadgets;
extern GadgetList* DisplaySettingsGadgets;
extern GadgetList* EditorGadgets;
extern MainLayoutRecord MainLayout;
extern char16_t ZoomLabelText[32];
extern std::atomic<int32_t> QuitRequested;  // defined by the render subsystem

void PlaceToolButton(int x, int y, int id);
void PlaceToolRadioButton(int x, int y, int id);
void PlaceViewDragKnob(int x, int y);
void PlaceZoomWheel(int x, int y);
void PlaceZoomLabel(int x, int y);
void SetupMapAreaGadget();
void DrawZoomLabel(int r, int g, int b);

// Handlers of the main window's own gadgets (map area, view knob, zoom
// wheel). They belong to the application, which sets them when it makes the
// main window's gadgets (InstallMainWindowHandlers in app/); the layout
// passes above give them to the gadgets they place. Each defaults to doing
// nothing.
inline void IgnoreMapAreaEvent(GadgetList*, int, int, intptr_t, int, int, int, int) {}
inline void IgnoreDragKnob(GadgetList*, int, int, int) {}
inline void IgnoreValueWheel(GadgetList*, int, int) {}
inline GadgetPointerCallback MapAreaDragSeam = IgnoreMapAreaEvent;
inline GadgetPointerCallback MapAreaPressSeam = IgnoreMapAreaEvent;
inline GadgetPointerCallback MapAreaReleaseSeam = IgnoreMapAreaEvent;
inline GadgetKnobCallback ViewDragKnobSeam = IgnoreDragKnob;
inline GadgetValueCallback ZoomWheelSeam = IgnoreValueWheel;

// ---- Backdrop stack of the requesters ----------------------------------------
// Every requester is drawn inside the main window: opening one saves the
// client area and dims it, closing it puts the saved picture back. The saves
// nest (requesters open requesters); pushes beyond the slots are counted but
// save nothing.
constexpr int kBackdropSlots = 10;
extern uint8_t* BackdropStack[kBackdropSlots];
extern int BackdropStackDepth;
inline int DimColourByte(int c) { return c * 127 / 255; }
void SaveAndDimMapArea();
void RestoreMapArea();

// Localised interface text by id: the core's GetUiText.
const char16_t* ToolkitText(int id);

// ---- Number fields -------------------------------------------------------------
// The number rows of the requesters and of the style editor: a step-down
// button, a value wheel, a step-up button and a text field.
enum NumberFieldFormat { NumberFieldInt = 0, NumberFieldDegrees = 1, NumberFieldTenths = 2 };
// The field's text of `value` (whole, degrees, or tenths shown with two
// decimals), cut to `cap` units with the terminator.
void FormatNumberField(char16_t* out, size_t cap, int format, int value);
// A typed whole number: leading spaces and a sign, then digits up to the
// first other character; a long digit run saturates. No digits read as 0.
int ReadTypedInteger(const char16_t* text);
// A typed width in pixels with decimals, as tenths of a pixel: the leading
// number of the text (a point before the decimals, whatever the locale),
// truncated after a bias of a ten-thousandth ("3.5" 35, "2.99" 29, "0.3"
// 3), read in exact integer arithmetic; at most `units` characters are read.
// No digits read as 0.
int ReadTypedTenths(const char16_t* text, int units = 1 << 30);
// Largest shadow distance and glow width of this edition.
int EffectSizeLimit();
// Text ids of the file chooser's own texts in the program's text table.
enum FileChooserTextId {
  kChooserYes = 30, kChooserNo = 31,
  kChooserOpen = 474, kChooserSave = 475, kChooserOpenTitle = 476, kChooserSaveTitle = 477,
  kChooserName = 478, kChooserNoFolder = 479, kChooserNoFile = 480, kChooserReplace = 481,
  kChooserPathTooLong = 482,
};

// ============================================================================
// Message box, file chooser, file search
// ============================================================================
int ShowRequestBox(ToolkitWindow* window, const char16_t* t1, const char16_t* t2,
                   const char16_t* t3, const char16_t* t4);
// mode 1 open, 0 save. `path` holds ChosenFileNameUnits units; the filter is
// pairs of description and pattern(s) (";"-separated), double-NUL ended.
int ChooseFile(int ignored, char16_t* path, const char16_t* filter, int mode);
// A question in a small window of its own: 1 yes, 0 no (or no display).
int ShowQuestionBox(const char16_t* text, const char16_t* yes, const char16_t* no);
// The same with the capacity of the caller's buffer.
int ChooseFileInto(char16_t* path, size_t capacity, const char16_t* filter, int mode);
// What the found-file callback gets about an entry.
struct FileFindData {
  uint32_t attributes;  // 0x10 folder
  char16_t fileName[260];
};
constexpr uint32_t FileAttributeDirectory = 0x10;
using FileFoundCallback = void (*)(const char16_t* path, const FileFindData* entry);
// path: a folder ending in '/' (or '\'), in a buffer of at least 520 units.
int FindFilesRecursive(char16_t* path, const char16_t* pattern, int ignored,
                       FileFoundCallback callback);
// Case-insensitive wildcard match ("*", "?") of a file name.
int MatchFilePattern(const char16_t* pattern, const char16_t* name);

// ============================================================================
// Standard requesters
// ============================================================================
struct ColorRequesterState {
  int32_t red, green, blue, alpha;
  int32_t hue, saturation, value;
  int32_t squareDrag;
  int32_t withAlpha;
  int32_t left, top, height, rowShift;
  GadgetList* gadgets;
};
extern ColorRequesterState ColorState;
int ColorRequester(uint32_t* color, int flags, int areaWidth, int areaHeight);
void HsvToRgb(int saturation, int value);
void RgbToHsv(int red, int green, int blue);
void DrawColorPanel();
void MakeColorRequesterButtonImages(int id, const char16_t* text);
void OnColorAreaPress(GadgetList*, int, int, intptr_t, int, int, int, int);
void OnColorAreaPointer(GadgetList*, int, int, intptr_t, int, int, int, int);

struct InstalledFont {
  InstalledFont* next;
  InstalledFont* previous;
  char16_t fileName[80];
  char16_t displayName[128];
};
extern InstalledFont* InstalledFonts;
extern int32_t InstalledFontCount;
extern void* FreeTypeLibrary;  // FT_Library of the font list and samples
extern char16_t FontsPathW[520];  // fonts folder, ending in '/'
int InitFreeTypeLibrary();
void ScanFontFile(const char16_t* path, const FileFindData* entry);
InstalledFont* FontChooser(const char16_t* currentFileName, int areaWidth, int areaHeight);
void DrawFontList();
void DrawFontSample(const char16_t* fileName);
void DrawFontChooserBody();
// Size the last sample was drawn at (0 when none).
extern int32_t FontSampleLastSize;

int SelectionPopup(Gadget* cycle, int areaWidth, int areaHeight);
void DrawSelectionPopupRows();
