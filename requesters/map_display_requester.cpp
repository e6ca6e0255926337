// The "Map display" window: map size (or level of detail and piece size),
// projection, background, ocean, relief, transparency, borders and the
// buttons that open the other style requesters. Works on the whole record,
// so Cancel also takes back what a nested requester confirmed.
#include <cstring>

#include "core/core.h"
#include "core/ui_seams.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// Main window of the map style: it binds simple settings to the record and opens a nested
// requester for each more complex one. MapDisplayRequester lays out the gadgets, with the first
// two rows depending on the map mode, and OnDisplayEvent then routes button ids to the nested
// requesters, which edit parts of the same record. Image width and height take a detour through
// text buffers and EndSizeField. DisplayRecord and the global gadget list pointer are set before
// the loop and cleared after it. Other code opens the window through a function pointer that
// InstallMapStyleRequesters sets.
RequesterFrame Display;
MapStyleRecord* DisplayRecord = nullptr;
// Five characters and the end mark, enough for the largest permitted size, 20000.
char16_t WidthText[6], HeightText[6];

constexpr int kW = 440, kH = 727;
constexpr int kLabelW = 189, kControlX = 219;

// The "Change settings" buttons: id, row y, row label id and text, icon.
struct SettingsRow {
  int id, y, labelId, textId, icon;
};
// One table feeds both the buttons and their row labels, in display order. A new id also needs a
// case in OnDisplayEvent, otherwise its button does nothing.
constexpr SettingsRow kSettingsRows[] = {
    {117, 431, 1118, 151, 10}, {118, 459, 1119, 158, 11}, {119, 487, 1120, 159, 12},
    {120, 515, 1121, 160, 13}, {121, 543, 1122, 161, 14}, {132, 571, 1134, 223, 15},
    {122, 599, 1123, 162, 16},
};

// Writes at most five characters and an end mark, so text needs six units. Digits are produced
// from the lowest up and copied out backwards: 640 gives 0, 4, 6 and then "640".
void PrintNumber(char16_t* text, int value) {
  char16_t digits[12];
  int n = 0;
  bool negative = value < 0;
  // Negating in unsigned arithmetic is defined even for the smallest int, where -value would
  // overflow.
  unsigned v = negative ? 0u - unsigned(value) : unsigned(value);
  // The body runs at least once, so 0 prints as "0".
  do { digits[n++] = char16_t(u'0' + v % 10); v /= 10; } while (v && n < 11);
  int k = 0;
  if (negative && n < 5) text[k++] = u'-';
  while (n > 0 && k < 5) text[k++] = digits[--n];
  text[k] = 0;
}

// Width and height typed into the single-image fields: held to 100..20000;
// only a clamped number replaces what was typed.
void EndSizeField(int id) {
  // Any id but 115 is taken as the height field, so call this with 115 or 116 only.
  char16_t* text = id == 115 ? WidthText : HeightText;
  int32_t& field = id == 115 ? DisplayRecord->imageWidth : DisplayRecord->imageHeight;
  int v = ReadTypedInteger(text);
  // A typed 50 becomes 100 and 30000 becomes 20000, in the visible text as well as in the record.
  // A value such as 640 passes without a redraw.
  if (v < 100 || v > 20000) {
    v = v < 100 ? 100 : 20000;
    PrintNumber(text, v);
    RedrawFrameGadget(Display, id);
  }
  field = v;
}

// For use while the window is open, because it redraws the gadget at once.
void SetButtonEnabled(int id, bool on) {
  SetGadgetDisabled(Display.list, id, on ? 0 : 1);
  RedrawFrameGadget(Display, id);
}

int OnDisplayEvent(RequesterFrame& f, int id, int kind) {
  MapStyleRecord* r = DisplayRecord;
  int w = MainLayout.clientWidth, h = MainLayout.clientHeight;
  if (kind == EventLeftDown) {
    // The colour scheme button is usable in background mode 1 only. The mode is read from the
    // record, so the choice gadget must have stored its new value before this event arrives.
    if (id == 102) SetButtonEnabled(126, r->backgroundMode == 1);
    return -2;
  }
  // Everything else is handled on button up. The nested requesters get the live record or
  // addresses inside it, so confirmed changes are in place when they return.
  switch (id) {
    case 115:
    case 116: EndSizeField(id); break;
    case 126: ColorSchemeRequester(r->reliefColorStops, w, h); break;
    // ReliefRequester treats this address as a pair of 32-bit values and edits the second one, so
    // the intensity must directly follow reliefDirection in the record.
    case 127: ReliefRequester(&r->reliefDirection, 0, w, h); break;
    case 113: LineSettingsRequester(&r->countryBorderLine, 0, w, h, 251); break;
    case 114: LineSettingsRequester(&r->federalBorderLine, 0, w, h, 252); break;
    case 117: TrafficRoutesRequester(r, 0, w, h); break;
    case 118: DesignationSettingsRequester(r, 0, w, h); break;
    case 119: SymbolSettingsRequester(r, 0, w, h); break;
    case 120: NatureColorRequester(r, w, h); break;
    case 121: GreenAreaColorRequester(r, w, h); break;
    case 132: SportsFieldColorRequester(r, w, h); break;
    case 122: LandUseColorRequester(r, w, h); break;
    default: break;
  }
  return -2;
}

}  // namespace

int MapDisplayRequester(MapStyleRecord* record, int, int areaWidth, int areaHeight) {
  if (!record || !MainWindow) return -1;
  RequesterFrame& F = Display;
  if (BeginRequester(F, kW, kH, 80, areaWidth, areaHeight, record, sizeof *record) != 0) return -1;
  // Both the callback and EndSizeField use this pointer without a check.
  DisplayRecord = record;
  DisplaySettingsGadgets = F.list;  // the sample-button maker draws into this list by name
  MapStyleRecord& r = *record;
  FrameOkCancel(F, 685);
  // Map mode 0 shows width and height fields; other modes show zoom level and piece size in the
  // same two rows. Gadgets 115 and 116 exist in mode 0 only.
  bool single = r.mapMode == 0;
  if (single) {
    // Text fields edit the buffers and not the record, so the buffers have to be filled from it
    // first.
    PrintNumber(WidthText, r.imageWidth);
    PrintNumber(HeightText, r.imageHeight);
    uint32_t flags = GadgetFlagAlignLeft | GadgetFlagIntegerInput;
    AddTextField(F.list, F.left + 227, F.top + 71, 192, flags, 115, WidthText, 6, Rgb3(SkinTrackFillPixel));
    AddTextField(F.list, F.left + 227, F.top + 99, 192, flags, 116, HeightText, 6, Rgb3(SkinTrackFillPixel));
  } else {
    FrameChoice(F, 128, kControlX, 67, 200, GetUiText(175), 14, &r.zoomLevel, 4, 4);
    FrameChoice(F, 129, kControlX, 95, 200, GetUiText(176), 4, &r.pieceSizeIndex, 4, 0);
  }
  FrameChoice(F, 130, kControlX, 151, 200, GetUiText(182), 2, &r.projection, 4, 0);
  FrameChoice(F, 102, kControlX, 179, 172, GetUiText(125), 9, &r.backgroundMode, 1, 0);
  // No FrameGovern here, unlike the other icon buttons: this one depends on a particular value of
  // a choice, not on an on/off switch.
  FrameIconButton(F, 126, 391, 179);
  FrameChoice(F, 103, kControlX, 207, 200, GetUiText(127), 6, &r.oceanStyle, 4, 0);
  FrameSwitch(F, 125, kControlX, 235, 172, &r.showRelief, 1);
  FrameIconButton(F, 127, 391, 235);
  FrameGovern(F, 125, 127);
  FrameChoice(F, 124, kControlX, 263, 200, GetUiText(130), 3, &r.transparentAreas, 1, 0);
  FrameSwitch(F, 105, kControlX, 319, 172, &r.showCountryBorders, 1);
  FrameIconButton(F, 113, 391, 319);
  FrameGovern(F, 105, 113);
  FrameSwitch(F, 106, kControlX, 347, 172, &r.showFederalBorders, 1);
  FrameIconButton(F, 114, 391, 347);
  FrameGovern(F, 106, 114);
  FrameSwitch(F, 131, kControlX, 375, 200, &r.showWaterBorders, 1);
  for (const SettingsRow& s : kSettingsRows) FrameSampleButton(F, s.id, kControlX, s.y, 200, GetUiText(163), s.icon);
  FrameSwitch(F, 123, kControlX, 655, 200, &r.maxDetails, 1);

  FrameTitle(F, GetUiText(123));
  FrameHeading(F, 1124, 45, 262, GetUiText(157));
  if (single) {
    FrameRowLabel(F, 1116, 67, kLabelW, GetUiText(380));
    FrameRowLabel(F, 1117, 95, kLabelW, GetUiText(381));
  } else {
    FrameRowLabel(F, 1129, 67, kLabelW, GetUiText(173));
    FrameRowLabel(F, 1130, 95, kLabelW, GetUiText(174));
  }
  FrameHeading(F, 1101, 129, 262, GetUiText(156));
  FrameRowLabel(F, 1132, 151, kLabelW, GetUiText(181));
  FrameRowLabel(F, 1102, 179, kLabelW, GetUiText(124));
  FrameRowLabel(F, 1103, 207, kLabelW, GetUiText(126));
  FrameRowLabel(F, 1128, 235, kLabelW, GetUiText(128));
  FrameRowLabel(F, 1127, 263, kLabelW, GetUiText(129));
  FrameHeading(F, 1113, 297, 262, GetUiText(134));
  FrameRowLabel(F, 1105, 319, kLabelW, GetUiText(135));
  FrameRowLabel(F, 1106, 347, kLabelW, GetUiText(136));
  FrameRowLabel(F, 1133, 375, kLabelW, GetUiText(137));
  FrameHeading(F, 1114, 409, 262, GetUiText(138));
  for (const SettingsRow& s : kSettingsRows) FrameRowLabel(F, s.labelId, s.y, kLabelW, GetUiText(s.textId));
  FrameHeading(F, 1125, 633, 262, GetUiText(165));
  FrameRowLabel(F, 1126, 655, kLabelW, GetUiText(166));
  FrameGroup(F, 41, 80);
  FrameGroup(F, 125, 164);
  FrameGroup(F, 293, 108);
  FrameGroup(F, 405, 220);
  FrameGroup(F, 629, 52);

  ShowRequester(F);
  // Sets the starting state of the colour scheme button, since the callback updates it only after
  // a change of background mode.
  SetGadgetDisabled(F.list, 126, r.backgroundMode == 1 ? 0 : 1);
  int result = RunRequesterLoop(F, OnDisplayEvent);
  EndRequester(F);
  // The list belongs to this requester's frame, so the global pointer must not outlive the loop.
  DisplaySettingsGadgets = nullptr;
  DisplayRecord = nullptr;
  return result;
}

// Adapter with the untyped record pointer of the seam. The caller must pass a MapStyleRecord, as
// the cast checks nothing.
static int MapDisplaySeamCall(void* record, int ignored, int w, int h) {
  return MapDisplayRequester(static_cast<MapStyleRecord*>(record), ignored, w, h);
}

// Has to run before anything opens the window through the seam.
void InstallMapStyleRequesters() { MapDisplayRequesterSeam = MapDisplaySeamCall; }
