// Font, size, colour, outline and point symbol of one kind of map label.
// Edits a label style and the two strings of its font slot.
#include <cstring>

#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// Edits a label style through bound controls and the two strings of its font slot through its
// callback. The font button takes file and face name from the font chooser, and the reset button
// puts back a default face. The generic Cancel covers just the style structure, so the strings are
// copied aside before the loop and given back by RestoreFontStrings, hooked in as cancelExtra. The
// static pointers hold the caller's buffers while the requester is open.
RequesterFrame Label;
char16_t* LabelFontFile = nullptr;
char16_t* LabelFaceName = nullptr;
int LabelDefaultVariant = 0;
// Sized like the slot's buffers, in 16-bit units. Save and restore copy the full size, so a caller
// must pass buffers of at least 80 and 128 units.
char16_t SavedFontFile[80];
char16_t SavedFaceName[128];

constexpr int kFontFileUnits = 80, kFaceNameUnits = 128;
constexpr const char16_t* kDefaultFaces[3] = {u"DejaVu Sans Book", u"DejaVu Sans Bold", u"DejaVu Sans Oblique"};

// Copies at most units - 1 characters and always ends the text.
void CopyText(char16_t* to, const char16_t* from, int units) {
  // A null source gives an empty text. The bound leaves room for the end mark, so units must be at
  // least 1.
  int i = 0;
  for (; from && from[i] && i < units - 1; i++) to[i] = from[i];
  to[i] = 0;
}

// Copies whole buffers instead of texts, which also brings back what stood behind the end mark.
void RestoreFontStrings() {
  std::memcpy(LabelFontFile, SavedFontFile, sizeof SavedFontFile);
  std::memcpy(LabelFaceName, SavedFaceName, sizeof SavedFaceName);
}

int OnLabelEvent(RequesterFrame& f, int id, int kind) {
  if (kind != EventLeftUp) return -2;
  if (id == 114) {
    InstalledFont* font = FontChooser(LabelFontFile, MainLayout.clientWidth, MainLayout.clientHeight);
    // Without a chosen font both strings stay as they are; otherwise they change as a pair.
    if (font) {
      CopyText(LabelFontFile, font->fileName, kFontFileUnits);
      CopyText(LabelFaceName, font->displayName, kFaceNameUnits);
    }
  } else if (id == 115) {
    // A variant outside 0..2 falls back to the book face, which keeps the index inside
    // kDefaultFaces.
    int v = LabelDefaultVariant >= 0 && LabelDefaultVariant <= 2 ? LabelDefaultVariant : 0;
    // The reset clears the file name and keeps only a face name, so variant 1 leaves "DejaVu Sans
    // Bold" with no file.
    LabelFontFile[0] = 0;
    CopyText(LabelFaceName, kDefaultFaces[v], kFaceNameUnits);
  }
  return -2;
}

}  // namespace

// Upper end of the font size field, fixed at build time. An undefined TV_EDITION counts as 0 in
// the preprocessor and so gives 100.
int LabelFontSizeLimit() {
#if TV_EDITION == 2
  return 200;
#else
  return 100;
#endif
}

int LabelHaloSizeLimit() {
#if TV_EDITION == 2
  return 20;
#else
  return 10;
#endif
}

int LabelStyleRequester(PlaceLabelStyle* style, char16_t* fontFile, char16_t* faceName, int defaultVariant,
                        int shortForm, int areaWidth, int areaHeight, int titleTextId) {
  if (!style || !fontFile || !faceName || !MainWindow) return -1;
  bool full = shortForm == 0;
  // The short form shows just the font and its size, in a window of 173 units instead of 369.
  int H = full ? 369 : 173;
  RequesterFrame& F = Label;
  if (BeginRequester(F, 360, H, 40, areaWidth, areaHeight, style, sizeof *style) != 0) return -1;
  LabelFontFile = fontFile;
  LabelFaceName = faceName;
  LabelDefaultVariant = defaultVariant;
  // The slot's strings may come unterminated from a file: saved within bounds.
  std::memcpy(SavedFontFile, fontFile, sizeof SavedFontFile);
  std::memcpy(SavedFaceName, faceName, sizeof SavedFaceName);
  // Runs in addition to the restoring of the style, which doesn't reach the two strings.
  F.cancelExtra = RestoreFontStrings;
  PlaceLabelStyle& s = *style;
  FrameOkCancel(F, H - 48);
  FrameTextButton(F, 114, 140, 67, 171, GetUiText(346));
  FrameIconButton(F, 115, 311, 67);
  FrameNumber(F, 103, 116, 140, 95, 73, 8, LabelFontSizeLimit(), &s.fontSize, 4, FrameFormatInt);
  if (full) {
    FrameColorButton(F, 102, 140, 123, 199, GetUiText(343), &s.fontColor);
    FrameColorWithoutAlpha(F, 102);
    FrameNumber(F, 107, 117, 140, 179, 73, 0, LabelHaloSizeLimit(), &s.haloSize, 4, FrameFormatInt);
    FrameColorButton(F, 106, 140, 207, 199, GetUiText(343), &s.haloColor);
    FrameColorWithoutAlpha(F, 106);
    FrameChoice(F, 110, 140, 263, 199, GetUiText(344), 6, &s.pointSize, 4, 0);
    FrameNumber(F, 111, 118, 140, 291, 73, -99, 99, &s.labelOffsetY, 4, FrameFormatInt);
  }
  FrameTitle(F, GetUiText(titleTextId));
  FrameHeading(F, 1112, 45, 300, GetUiText(353));
  FrameRowLabel(F, 1115, 67, 110, GetUiText(345));
  FrameRowLabel(F, 1103, 95, 110, GetUiText(347));
  // The colour row is missing in the short form, so the first group is one row of 28 units lower
  // in height.
  FrameGroup(F, 41, full ? 108 : 80);
  if (full) {
    FrameRowLabel(F, 1101, 123, 110, GetUiText(348));
    FrameHeading(F, 1113, 157, 300, GetUiText(354));
    FrameRowLabel(F, 1107, 179, 110, GetUiText(349));
    FrameRowLabel(F, 1105, 207, 110, GetUiText(350));
    FrameHeading(F, 1114, 241, 300, GetUiText(355));
    FrameRowLabel(F, 1109, 263, 110, GetUiText(351));
    FrameRowLabel(F, 1110, 291, 110, GetUiText(352));
    FrameGroup(F, 153, 80);
    FrameGroup(F, 237, 80);
  }
  ShowRequester(F);
  int result = RunRequesterLoop(F, OnLabelEvent);
  EndRequester(F);
  LabelFontFile = LabelFaceName = nullptr;
  return result;
}
