// requesters/ holds the map style requesters; it includes toolkit/ and below.
//
// Map style requesters: the "Map display" window and the small modal boxes it
// opens (relief, border lines, ...). Each one is drawn over the dimmed main
// window, edits the live map style record in place while it is open and puts
// back what it copied at entry when the user cancels.
//
// Results of every requester: 0 Ok, 1 Cancel, -1 quitting or no gadget list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/map_style_record.h"

struct GadgetList;
struct GadgetEvent;

// ---- Requester entry points -------------------------------------------------
int MapDisplayRequester(MapStyleRecord* record, int ignored, int areaWidth, int areaHeight);
// `reliefPair` points at reliefDirection; only the intensity after it is edited.
int ReliefRequester(int32_t* reliefPair, int ignored, int areaWidth, int areaHeight);
int LineSettingsRequester(BorderLineStyle* style, int ignored, int areaWidth, int areaHeight,
                          int titleTextId);
int TrafficRoutesRequester(MapStyleRecord* record, int ignored, int areaWidth, int areaHeight);
int RoadLineStyleRequester(RoadLineStyle* style, int ignored, int areaWidth, int areaHeight,
                           int titleTextId);
// `dashStyleField` points at PathLineStyle.dashStyle: the display switch
// before it belongs to the traffic routes requester and is never touched.
int LineStyleRequester(int32_t* dashStyleField, int ignored, int areaWidth, int areaHeight,
                       int titleTextId);
// Options bit 2 (value 4) adds the pattern and deform section.
int EffectSettingsRequester(EffectSettings* effect, int options, int areaWidth, int areaHeight,
                            int titleTextId);
int TrackLineRequester(TrackLineStyle* style, int ignored, int areaWidth, int areaHeight,
                       int titleTextId);
int SymbolSettingsRequester(MapStyleRecord* record, int ignored, int areaWidth, int areaHeight);
int DesignationSettingsRequester(MapStyleRecord* record, int ignored, int areaWidth, int areaHeight);
// Default face of the reset button: 0 book, 1 bold, 2 oblique. Short form
// (1): only the font and its size.
int LabelStyleRequester(PlaceLabelStyle* style, char16_t* fontFile, char16_t* faceName,
                        int defaultVariant, int shortForm, int areaWidth, int areaHeight,
                        int titleTextId);
// Largest label font size and outline size of this edition.
int LabelFontSizeLimit();
int NatureColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight);
int GreenAreaColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight);
int LandUseColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight);
int SportsFieldColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight);
// `stops` is MapStyleRecord.reliefColorStops (16 stops).
int ColorSchemeRequester(ReliefColorStop* stops, int areaWidth, int areaHeight);
int LabelHaloSizeLimit();

// Points the main window's seam at MapDisplayRequester (start-up calls it once).
void InstallMapStyleRequesters();

// ---- The common requester frame ----------------------------------------------
// State of one open requester. Every requester owns one of these as a
// module-level record, so a nested requester never touches the state of the
// one below it; the wheel callbacks find their requester by its gadget list.
constexpr int kFrameMaxNumberRows = 16;
constexpr int kFrameMaxBindings = 64;
constexpr int kFrameMaxLabels = 64;
constexpr int kFrameMaxGroups = 8;
constexpr int kFrameMaxImages = 80;
constexpr int kFrameTextUnits = 16;
// The sports fields' switch governs nine controls, the most of any requester.
constexpr int kFrameMaxGoverned = 16;
// What a requester asked for beyond these limits and did not get (a row, a
// label, a governed control...): never more than 0 in a correct program; the
// tests check it after every requester.
extern int FrameOverflows;

enum FrameFont { FrameFontLarge = 0, FrameFontGui = 1, FrameFontGrey = 2 };
// The toolkit's number field formats (NumberFieldFormat), value for value.
enum FrameNumberFormat { FrameFormatInt = 0, FrameFormatDegrees = 1, FrameFormatTenths = 2 };
enum FrameBindingKind { BindSwitch = 0, BindChoice = 1, BindColor = 2 };
enum FrameImageKind {
  FrameImageText = 0,      // MakeTextButtonImages, freed with FreeButtonImages
  FrameImageColor = 1,     // text button with a colour swatch
  FrameImageChoice = 2,    // MakeCycleImages from a "|" text
  FrameImageNumbered = 3,  // MakeNumberedCycleImages ("1." to "7.")
  FrameImageSwitch = 4,    // MakeOnOffSwitchImages
  FrameImageIcon = 5,      // MakeIconButtonImages with the settings icon (static, not freed)
  FrameImageSample = 6,    // MakeColorSampleButtonImages (map display list only)
  FrameImageCheck = 7      // the toolkit's shared check box pictures (not freed)
};
// Shared icon sets of the small image buttons (static, never freed).
enum FrameIconSet { FrameIconSettings = 0, FrameIconEffects = 1 };

struct FrameNumberRow {
  int wheelId;  // step-down wheelId + 1, step-up wheelId + 2
  int fieldId;
  int minValue, maxValue;
  void* field;
  int fieldBytes;  // 1, 2 or 4
  int format;      // FrameNumberFormat
  char16_t text[kFrameTextUnits];
};

struct FrameBinding {
  int id;
  int kind;  // FrameBindingKind
  void* field;
  int fieldBytes;
  int offset;  // choice: field = choice + offset
  int governed[kFrameMaxGoverned];  // disabled while the switch is off; 0 ends
};

struct FrameLabel {
  int id;
  const char16_t* text;
  int font;
};

struct FrameImage {
  int id;
  int kind;
  const char16_t* text;
  int count;
  int icon;  // small skin icon of sample buttons
  const char16_t* text2;  // switches: the "on" text
};

struct RequesterFrame {
  int left, top, width, height;
  GadgetList* list;
  int barTop;  // button bar, from the box origin
  int groupCount;
  int groups[kFrameMaxGroups][2];  // y, height
  int rowCount;
  FrameNumberRow rows[kFrameMaxNumberRows];
  int bindingCount;
  FrameBinding bindings[kFrameMaxBindings];
  int labelCount;
  FrameLabel labels[kFrameMaxLabels];
  int imageCount;
  FrameImage images[kFrameMaxImages];
  // Work Cancel must do beyond the entry copy (strings kept elsewhere).
  void (*cancelExtra)();
  // Entry copy for Cancel.
  void* edited;
  size_t editedBytes;
  uint8_t entryCopy[sizeof(MapStyleRecord)];
};

// Requester-specific work after the common handling of an event: returns the
// decided result (0, 1) or -2 to go on.
using FrameEventHandler = int (*)(RequesterFrame& frame, int id, int eventKind);

// Steps 1 to 4 of every requester: backdrop, entry copy, origin, gadget list.
// 0, or -1 after the error box (backdrop already restored).
int BeginRequester(RequesterFrame& frame, int width, int height, int capacity, int areaWidth,
                   int areaHeight, void* edited, size_t editedBytes);
// Gadget builders; positions are offsets from the box origin.
void FrameOkCancel(RequesterFrame& frame, int barTop);
void FrameGroup(RequesterFrame& frame, int y, int height);
void FrameTitle(RequesterFrame& frame, const char16_t* text);
void FrameLabelAt(RequesterFrame& frame, int id, int x, int y, int width, int height,
                  uint32_t align, const char16_t* text, int font);
void FrameHeading(RequesterFrame& frame, int id, int y, int width, const char16_t* text);
void FrameRowLabel(RequesterFrame& frame, int id, int y, int width, const char16_t* text);
void FrameSwitch(RequesterFrame& frame, int id, int x, int y, int width, void* field, int bytes);
void FrameGovern(RequesterFrame& frame, int switchId, int governedId);
// Other texts than "Off" / "On" on a switch already added.
void FrameSwitchTexts(RequesterFrame& frame, int id, const char16_t* offText,
                      const char16_t* onText);
// Colour buttons offer the transparency control unless told otherwise.
void FrameColorWithoutAlpha(RequesterFrame& frame, int id);
// A switch or choice whose state the requester keeps itself (flag bits).
void FrameSwitchState(RequesterFrame& frame, int id, int x, int y, int width, int selected);
void FrameChoiceState(RequesterFrame& frame, int id, int x, int y, int width,
                      const char16_t* choices, int count, int current);
// Enables or disables gadgets and redraws them.
void SetFrameGadgetsEnabled(RequesterFrame& frame, const int* ids, int count, int enabled);
void FrameChoice(RequesterFrame& frame, int id, int x, int y, int width, const char16_t* choices,
                 int count, void* field, int bytes, int offset);
void FrameNumberedChoice(RequesterFrame& frame, int id, int x, int y, int width, void* field,
                         int bytes);
void FrameNumber(RequesterFrame& frame, int wheelId, int fieldId, int x, int y, int fieldWidth,
                 int minValue, int maxValue, void* field, int bytes, int format);
void FrameColorButton(RequesterFrame& frame, int id, int x, int y, int width,
                      const char16_t* caption, uint32_t* field);
void FrameTextButton(RequesterFrame& frame, int id, int x, int y, int width,
                     const char16_t* text);
void FrameIconButton(RequesterFrame& frame, int id, int x, int y, int iconSet = FrameIconSettings);
// A 28 x 24 check box bound to a byte (the toolkit's shared pictures).
void FrameCheckBox(RequesterFrame& frame, int id, int x, int y, void* field, int bytes);
void FrameSampleButton(RequesterFrame& frame, int id, int x, int y, int width,
                       const char16_t* text, int icon);
// Steps 5 to 9: labels appended, gadgets shown, images made, box drawn.
void ShowRequester(RequesterFrame& frame);
// Step 10: the event loop. Returns 0, 1 or -1.
int RunRequesterLoop(RequesterFrame& frame, FrameEventHandler handler);
// Steps 11 and 12.
void EndRequester(RequesterFrame& frame);

// Called once a requester has drawn itself, before its event loop (tests
// take pictures and read the gadget list here). Null by default.
extern void (*RequesterDrawnHook)(RequesterFrame& frame);

// Helpers the requesters share.
void RedrawFrameGadget(RequesterFrame& frame, int id);
void ApplyGovernedState(RequesterFrame& frame, int switchId, int redraw);
int FrameFieldValue(const void* field, int bytes);
void SetFrameFieldValue(void* field, int bytes, int value);
// Prints a number row's value into its text buffer (localised format).
void FormatFrameNumber(const FrameNumberRow& row, int value);
FrameNumberRow* FindNumberRow(RequesterFrame& frame, int wheelId);
