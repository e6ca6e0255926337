// The sequence every map style requester runs: dim the main window, copy what
// Cancel must put back, build and draw the gadgets, run the event loop with
// the common controls (switches, choices, number rows, colour buttons), tear
// down and restore the backdrop.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

// Builds and runs modal boxes whose state sits in one RequesterFrame. The Frame... builders add
// gadgets to f.list and record beside them what to draw (image jobs, labels, groups) and where
// values live (bindings, number rows). ShowRequester turns those records into pictures,
// RunRequesterLoop writes user input straight into the bound fields, and EndRequester frees by the
// same records. A caller therefore runs BeginRequester, the builders, ShowRequester,
// RunRequesterLoop and EndRequester in that order. Full tables drop the entry and raise
// FrameOverflows instead of writing past their end.
int FrameOverflows = 0;

namespace {

void AddBinding(RequesterFrame& f, const FrameBinding& binding) {
  if (f.bindingCount >= kFrameMaxBindings) return void(++FrameOverflows);
  f.bindings[f.bindingCount++] = binding;
}

// Requesters nest strictly; the wheel callbacks find their own frame here by
// the gadget list the toolkit hands them.
RequesterFrame* OpenFrames[kBackdropSlots + 2];
// Works as a stack: BeginRequester pushes a frame once its gadget list exists, and EndRequester
// pops it only if it is on top.
int OpenFrameCount = 0;

RequesterFrame* FrameOfList(GadgetList* list) {
  for (int i = OpenFrameCount - 1; i >= 0; i--)
    if (OpenFrames[i]->list == list) return OpenFrames[i];
  return nullptr;
}

// Only notes the picture to make; ShowRequester builds it later. The text pointer is stored, not
// copied, so the string must stay valid until then.
void AddImageJob(RequesterFrame& f, int id, int kind, const char16_t* text, int count, int icon) {
  if (f.imageCount >= kFrameMaxImages) return void(++FrameOverflows);
  f.images[f.imageCount++] = FrameImage{id, kind, text, count, icon, nullptr};
}

// Returns the first match, so a second binding with the same id would never be reached. Null is
// normal for number rows, plain buttons and state-only switches.
FrameBinding* FindBinding(RequesterFrame& f, int id) {
  for (int i = 0; i < f.bindingCount; i++)
    if (f.bindings[i].id == id) return &f.bindings[i];
  return nullptr;
}

// Maps any of a row's four gadgets to the row. With wheelId 112 and fieldId 117, id 112 gives part
// 0, 113 part 1 (step down), 114 part 2 (step up) and 117 part 3. The two ids after a wheel id
// must therefore stay free of other gadgets. Without a match, part is left as the caller set it.
FrameNumberRow* FindRowByAnyId(RequesterFrame& f, int id, int& part) {
  for (int i = 0; i < f.rowCount; i++) {
    FrameNumberRow& r = f.rows[i];
    if (id == r.wheelId) { part = 0; return &r; }
    if (id == r.wheelId + 1) { part = 1; return &r; }
    if (id == r.wheelId + 2) { part = 2; return &r; }
    if (id == r.fieldId) { part = 3; return &r; }
  }
  return nullptr;
}

ToolkitFont* FontOf(int font) {
  return font == FrameFontLarge ? &GuiFontLarge : font == FrameFontGui ? &GuiFont : &GuiFontGrey;
}

bool Minimised() { return WindowMinimised(); }

void RedrawTextField(RequesterFrame& f, int id) { RedrawFrameGadget(f, id); }

// The one place where a number row's new value is stored, printed and redrawn; wheel turns, step
// arrows and typed input all end here. It does not check the range, so callers must pass a value
// already within the row's limits.
void OnFrameWheel(GadgetList* list, int id, int value) {
  RequesterFrame* f = FrameOfList(list);
  if (!f) return;
  FrameNumberRow* r = FindNumberRow(*f, id);
  if (!r) return;
  SetFrameFieldValue(r->field, r->fieldBytes, value);
  FormatFrameNumber(*r, value);
  RedrawTextField(*f, r->fieldId);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The limit is tested before the step, which is enough because the loop only passes -1 or +1: in a
// row from 10 to 500, a step up at 500 does nothing and at 499 gives 500. The wheel is moved
// first, then OnFrameWheel brings the field and its text along.
void StepNumberRow(RequesterFrame& f, FrameNumberRow& r, int delta) {
  int v = FrameFieldValue(r.field, r.fieldBytes);
  if (delta < 0 && v <= r.minValue) return;
  if (delta > 0 && v >= r.maxValue) return;
  v += delta;
  SetWheelValue(f.list, r.wheelId, v);
  OnFrameWheel(f.list, r.wheelId, v);
}

// Parses what was typed into r.text and forces it into the row's range, so 900 in a row from 10 to
// 500 becomes 500. OnFrameWheel then prints the accepted value over the typed text, and the wheel
// is set from the stored field so that all three agree.
void EndNumberField(RequesterFrame& f, FrameNumberRow& r) {
  int v = r.format == FrameFormatTenths ? ReadTypedTenths(r.text, kFrameTextUnits) : ReadTypedInteger(r.text);
  v = Clamp(v, r.minValue, r.maxValue);
  OnFrameWheel(f.list, r.wheelId, v);
  SetWheelValue(f.list, r.wheelId, FrameFieldValue(r.field, r.fieldBytes));
}

}  // namespace

// One byte reads as unsigned (0 to 255), two bytes as signed, and any other size as four bytes.
// The four byte case goes through memcpy because the field may be of another type, such as a
// uint32_t colour.
int FrameFieldValue(const void* field, int bytes) {
  if (bytes == 1) return *static_cast<const uint8_t*>(field);
  if (bytes == 2) return *static_cast<const int16_t*>(field);
  int32_t v;
  std::memcpy(&v, field, 4);
  return v;
}

// Narrows without a check: 300 stored in one byte becomes 44. Row limits and choice offsets must
// fit the width of the field they are bound to.
void SetFrameFieldValue(void* field, int bytes, int value) {
  if (bytes == 1) *static_cast<uint8_t*>(field) = uint8_t(value);
  else if (bytes == 2) *static_cast<int16_t*>(field) = int16_t(value);
  else std::memcpy(field, &value, 4);
}

// Row formats are handed to FormatNumberField unconverted, so the two enums must keep equal
// values.
static_assert(int(FrameFormatInt) == NumberFieldInt && int(FrameFormatDegrees) == NumberFieldDegrees &&
              int(FrameFormatTenths) == NumberFieldTenths);

// Writes into row.text although the row is const, so the row itself must live in writable storage,
// as those in a RequesterFrame do.
void FormatFrameNumber(const FrameNumberRow& row, int value) {
  FormatNumberField(const_cast<char16_t*>(row.text), kFrameTextUnits, row.format, value);
}

FrameNumberRow* FindNumberRow(RequesterFrame& frame, int wheelId) {
  for (int i = 0; i < frame.rowCount; i++)
    if (frame.rows[i].wheelId == wheelId) return &frame.rows[i];
  return nullptr;
}

// Works by gadget id and does nothing if the list has no such gadget.
void RedrawFrameGadget(RequesterFrame& frame, int id) {
  int index = FindGadget(frame.list, id);
  if (index < 0) return;
  // Erased first: a masked or washed-out picture would blend over its old self.
  EraseGadget(MainWindow, frame.list, index);
  DrawGadget(MainWindow, frame.list, index);
}

// Reads the switch's state from the gadget, not from the bound field. Pass redraw 0 before the
// first drawing, when only the disabled flags are wanted. The governed list ends at the first 0
// or, when all sixteen places are used, at the array's end.
void ApplyGovernedState(RequesterFrame& frame, int switchId, int redraw) {
  FrameBinding* b = FindBinding(frame, switchId);
  if (!b || b->kind != BindSwitch) return;
  int on = GetGadgetSelected(frame.list, switchId);
  for (int k = 0; k < kFrameMaxGoverned && b->governed[k]; k++) {
    SetGadgetDisabled(frame.list, b->governed[k], on ? 0 : 1);
    if (redraw) RedrawFrameGadget(frame, b->governed[k]);
  }
}

// The frame is a reused record, so all counts and cancelExtra are reset here; a requester must set
// cancelExtra after this call. On -1 the frame is not on the open stack and the backdrop is
// already back, so the caller must not go on to EndRequester.
int BeginRequester(RequesterFrame& f, int width, int height, int capacity, int areaWidth, int areaHeight,
                   void* edited, size_t editedBytes) {
  SaveAndDimMapArea();
  f.edited = edited;
  // Bytes beyond the size of entryCopy are neither saved here nor put back by Cancel.
  f.editedBytes = editedBytes > sizeof f.entryCopy ? sizeof f.entryCopy : editedBytes;
  if (edited) std::memcpy(f.entryCopy, edited, f.editedBytes);
  f.width = width;
  f.height = height;
  // Centres the box: a 360 wide box in a 1000 wide area starts at 320 plus clientX.
  f.left = (areaWidth - width) / 2 + MainLayout.clientX;
  f.top = (areaHeight - height) / 2;
  f.groupCount = f.rowCount = f.bindingCount = f.labelCount = f.imageCount = 0;
  f.cancelExtra = nullptr;
  f.barTop = height - 43;
  f.list = NewGadgetList(capacity);
  if (!f.list) {
    ShowRequestBox(MainWindow, GetUiText(2), GetUiText(3), GetUiText(16), GetUiText(16));
    RestoreMapArea();
    return -1;
  }
  // With the stack full the frame still opens, but OnFrameWheel cannot find it and ignores its
  // calls.
  if (OpenFrameCount < int(sizeof OpenFrames / sizeof OpenFrames[0])) OpenFrames[OpenFrameCount++] = &f;
  return 0;
}

// Ids 100 and 101 are fixed: the event loop takes them as Ok and Cancel. In a 360 wide box the
// buttons start at 152 and 246, inside the panel that ShowRequester draws from 145 to 348.
void FrameOkCancel(RequesterFrame& f, int barTop) {
  f.barTop = barTop;
  AddImageButton(f.list, f.left + f.width - 208, f.top + barTop + 4, 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(f.list, f.left + f.width - 114, f.top + barTop + 4, 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  AddImageJob(f, 100, FrameImageText, GetUiText(27), 0, 0);
  AddImageJob(f, 101, FrameImageText, GetUiText(28), 0, 0);
}

void FrameGroup(RequesterFrame& f, int y, int height) {
  if (f.groupCount >= kFrameMaxGroups) return void(++FrameOverflows);
  f.groups[f.groupCount][0] = y;
  f.groups[f.groupCount][1] = height;
  f.groupCount++;
}

// The limit is checked before the gadget is added, so a dropped label leaves neither a record nor
// a gadget behind.
static void PushLabel(RequesterFrame& f, int id, int x, int y, int w, int h, uint32_t align,
                      const char16_t* text, int font) {
  if (f.labelCount >= kFrameMaxLabels) return void(++FrameOverflows);
  // Requesters add their labels after their controls, so the list keeps the
  // order buttons, controls, labels.
  FrameLabel& l = f.labels[f.labelCount++];
  l.id = id;
  l.text = text;
  l.font = font;
  AddLabel(f.list, f.left + x, f.top + y, w, h, align, id);
}

void FrameLabelAt(RequesterFrame& f, int id, int x, int y, int width, int height, uint32_t align,
                  const char16_t* text, int font) {
  PushLabel(f, id, x, y, width, height, align, text, font);
}

void FrameTitle(RequesterFrame& f, const char16_t* text) {
  PushLabel(f, 1100, 20, 8, 262, 26, GadgetFlagAlignLeft, text, FrameFontLarge);
}

void FrameHeading(RequesterFrame& f, int id, int y, int width, const char16_t* text) {
  PushLabel(f, id, 20, y, width, 19, GadgetFlagAlignLeft, text, FrameFontGui);
}

void FrameRowLabel(RequesterFrame& f, int id, int y, int width, const char16_t* text) {
  PushLabel(f, id, 20, y, width, 23, GadgetFlagAlignRight, text, FrameFontGrey);
}

// Any nonzero field shows as on. The field itself is left alone until the user toggles the switch.
void FrameSwitch(RequesterFrame& f, int id, int x, int y, int width, void* field, int bytes) {
  AddToggleButton(f.list, f.left + x, f.top + y, width, 24, id, FrameFieldValue(field, bytes) ? 1 : 0, nullptr);
  AddBinding(f, FrameBinding{id, BindSwitch, field, bytes, 0, {}});
  AddImageJob(f, id, FrameImageSwitch, nullptr, 0, 0);
}

// Adds no binding, so the event loop writes nothing and the requester's handler must act on the
// id. FrameGovern has no effect on such a switch either.
void FrameSwitchState(RequesterFrame& f, int id, int x, int y, int width, int selected) {
  AddToggleButton(f.list, f.left + x, f.top + y, width, 24, id, selected ? 1 : 0, nullptr);
  AddImageJob(f, id, FrameImageSwitch, nullptr, 0, 0);
}

// Count must be at least 1; with 0 the clamp would turn a current value of 0 into -1. Like
// FrameSwitchState it has no binding, so the handler has to fetch the new value.
void FrameChoiceState(RequesterFrame& f, int id, int x, int y, int width, const char16_t* choices, int count,
                      int current) {
  AddCycle(f.list, f.left + x, f.top + y, width, id, Clamp(current, 0, count - 1), count, nullptr);
  AddImageJob(f, id, FrameImageChoice, choices, count, 0);
}

void SetFrameGadgetsEnabled(RequesterFrame& f, const int* ids, int count, int enabled) {
  for (int i = 0; i < count; i++) {
    SetGadgetDisabled(f.list, ids[i], enabled ? 0 : 1);
    RedrawFrameGadget(f, ids[i]);
  }
}

// Must run after FrameSwitch and before ShowRequester, which makes the pictures from these texts.
// A null text keeps the default one.
void FrameSwitchTexts(RequesterFrame& f, int id, const char16_t* offText, const char16_t* onText) {
  for (int i = 0; i < f.imageCount; i++)
    if (f.images[i].id == id && f.images[i].kind == FrameImageSwitch) {
      f.images[i].text = offText;
      f.images[i].text2 = onText;
    }
}

// Must follow FrameColorButton, which creates the binding looked up here.
void FrameColorWithoutAlpha(RequesterFrame& f, int id) {
  FrameBinding* b = FindBinding(f, id);
  if (b && b->kind == BindColor) b->offset = 1;  // offset marks "no transparency" here
}

// The switch must have been added first; for an unknown id the call is dropped without being
// counted. A governed id cannot be 0, since 0 marks a free place.
void FrameGovern(RequesterFrame& f, int switchId, int governedId) {
  FrameBinding* b = FindBinding(f, switchId);
  if (!b) return;
  for (int k = 0; k < kFrameMaxGoverned; k++)
    if (!b->governed[k]) { b->governed[k] = governedId; return; }
  ++FrameOverflows;
}

void FrameChoice(RequesterFrame& f, int id, int x, int y, int width, const char16_t* choices, int count,
                 void* field, int bytes, int offset) {
  // A stored value outside the choices (a damaged file) shows the nearest one.
  int current = Clamp(FrameFieldValue(field, bytes) - offset, 0, count - 1);
  AddCycle(f.list, f.left + x, f.top + y, width, id, current, count, nullptr);
  AddBinding(f, FrameBinding{id, BindChoice, field, bytes, offset, {}});
  AddImageJob(f, id, FrameImageChoice, choices, count, 0);
}

// Stores 0 to 6 for the entries shown as 1 to 7.
void FrameNumberedChoice(RequesterFrame& f, int id, int x, int y, int width, void* field, int bytes) {
  int current = Clamp(FrameFieldValue(field, bytes), 0, 6);
  AddCycle(f.list, f.left + x, f.top + y, width, id, current, 7, nullptr);
  AddBinding(f, FrameBinding{id, BindChoice, field, bytes, 0, {}});
  AddImageJob(f, id, FrameImageNumbered, nullptr, 7, 0);
}

// Lays out one row as step down arrow (18 wide), wheel, step up arrow at x + 98 and text field at
// x + 124. Number rows get no binding; their events are found through f.rows.
void FrameNumber(RequesterFrame& f, int wheelId, int fieldId, int x, int y, int fieldWidth, int minValue,
                 int maxValue, void* field, int bytes, int format) {
  if (f.rowCount >= kFrameMaxNumberRows) return void(++FrameOverflows);
  FrameNumberRow& r = f.rows[f.rowCount++];
  r.wheelId = wheelId;
  r.fieldId = fieldId;
  r.minValue = minValue;
  r.maxValue = maxValue;
  r.field = field;
  r.fieldBytes = bytes;
  r.format = format;
  int value = FrameFieldValue(field, bytes);
  FormatFrameNumber(r, value);
  int L = f.left, T = f.top;
  AddImageButton(f.list, L + x, T + y, 18, 24, wheelId + 1, SkinStepArrowPieces[0][0], SkinStepArrowPieces[0][1],
                 SkinStepArrowPieces[0][2], nullptr);
  AddValueWheel(f.list, L + x + 18, T + y, wheelId, minValue, maxValue, value, OnFrameWheel);
  AddImageButton(f.list, L + x + 98, T + y, 18, 24, wheelId + 2, SkinStepArrowPieces[1][0], SkinStepArrowPieces[1][1],
                 SkinStepArrowPieces[1][2], nullptr);
  uint32_t flags = GadgetFlagAlignRight | (format == FrameFormatTenths ? GadgetFlagDecimalInput : GadgetFlagIntegerInput);
  // The text field is given r.text itself, the buffer EndNumberField parses, so the frame must
  // stay in place for as long as the list lives.
  AddTextField(f.list, L + x + 124, T + y + 6, fieldWidth, flags, fieldId, r.text, kFrameTextUnits,
               Rgb3(SkinTrackFillPixel));
}

void FrameColorButton(RequesterFrame& f, int id, int x, int y, int width, const char16_t* caption, uint32_t* field) {
  AddImageButton(f.list, f.left + x, f.top + y, width, 24, id, nullptr, nullptr, nullptr, nullptr);
  AddBinding(f, FrameBinding{id, BindColor, field, 4, 0, {}});
  AddImageJob(f, id, FrameImageColor, caption, 0, 0);
}

void FrameTextButton(RequesterFrame& f, int id, int x, int y, int width, const char16_t* text) {
  AddImageButton(f.list, f.left + x, f.top + y, width, 24, id, nullptr, nullptr, nullptr, nullptr);
  AddImageJob(f, id, FrameImageText, text, 0, 0);
}

void FrameIconButton(RequesterFrame& f, int id, int x, int y, int iconSet) {
  AddImageButton(f.list, f.left + x, f.top + y, 28, 24, id, nullptr, nullptr, nullptr, nullptr);
  AddImageJob(f, id, FrameImageIcon, nullptr, 0, iconSet);
}

// Bound as a switch, so the event loop stores it like one and it can govern other controls.
void FrameCheckBox(RequesterFrame& f, int id, int x, int y, void* field, int bytes) {
  AddToggleButton(f.list, f.left + x, f.top + y, 28, 24, id, FrameFieldValue(field, bytes) ? 1 : 0,
                  CheckBoxPictureSlots());
  AddBinding(f, FrameBinding{id, BindSwitch, field, bytes, 0, {}});
  AddImageJob(f, id, FrameImageCheck, nullptr, 0, 0);
}

void FrameSampleButton(RequesterFrame& f, int id, int x, int y, int width, const char16_t* text, int icon) {
  AddImageButton(f.list, f.left + x, f.top + y, width, 24, id, nullptr, nullptr, nullptr, nullptr);
  AddImageJob(f, id, FrameImageSample, text, 0, icon);
}

namespace {

// The settings and effects icons of the small buttons: images kept for the
// whole run and shared by every such button, made on first use.
constexpr int kIconOfSet[2] = {kSettingsSmallIcon, kEffectsSmallIcon};
// Three button states for each icon set, each 28 x 24 pixels at 3 bytes. Gadgets point straight
// into these arrays, so nothing may free them through a gadget.
uint8_t IconImages[2][3][28 * 24 * 3];
bool IconMade[2] = {false, false};

void MakeSettingsIconButton(GadgetList* list, int id, int set) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  set = set == FrameIconEffects ? 1 : 0;
  const int kSettingsIcon = kIconOfSet[set];
  uint8_t (&SettingsIconImages)[3][28 * 24 * 3] = IconImages[set];
  bool& SettingsIconMade = IconMade[set];
  if (!SettingsIconMade) {
    // Made once through a scratch gadget of our own, then copied.
    g->imgNormal = g->imgHover = g->imgPressed = nullptr;
    MakeIconButtonImages(list, id, SkinSmallIcons[kSettingsIcon][0], SkinSmallIcons[kSettingsIcon][1],
                         SkinSmallIcons[kSettingsIcon][2], RowSingle);
    uint8_t* made[3] = {g->imgNormal, g->imgHover, g->imgPressed};
    for (int k = 0; k < 3; k++)
      if (made[k]) std::memcpy(SettingsIconImages[k], made[k], sizeof SettingsIconImages[k]);
    // Has to come before the gadget is pointed at the shared arrays, or it would try to free
    // static memory.
    FreeButtonImages(list, id);
    // Stays false if any of the three pictures is missing, so the next button tries again.
    SettingsIconMade = made[0] && made[1] && made[2];
  }
  g->imgNormal = SettingsIconImages[0];
  g->imgHover = SettingsIconImages[1];
  g->imgPressed = SettingsIconImages[2];
}

}  // namespace

// Makes all pictures, then paints from back to front: box, groups, button panel, labels. The
// gadgets themselves are drawn at the start of RunRequesterLoop, so texts and governed controls
// must be set up before that.
void ShowRequester(RequesterFrame& f) {
  GadgetList* G = f.list;
  for (int i = 0; i < G->count; i++) G->gadgets[i].state = GadgetShown;
  for (int i = 0; i < f.imageCount; i++) {
    const FrameImage& im = f.images[i];
    switch (im.kind) {
      case FrameImageText: MakeTextButtonImages(G, im.id, im.text); break;
      case FrameImageColor: {
        MakeTextButtonImages(G, im.id, im.text);
        FrameBinding* b = FindBinding(f, im.id);
        // The swatch is painted into the finished button pictures, so the text button has to be
        // made first.
        if (b) FillColorSwatch(G, im.id, uint32_t(FrameFieldValue(b->field, 4)), 1);
        break;
      }
      case FrameImageChoice: MakeCycleImages(G, im.id, im.text, im.count); break;
      case FrameImageNumbered: MakeNumberedCycleImages(G, im.id); break;
      case FrameImageSwitch:
        MakeOnOffSwitchImages(G, im.id, im.text ? im.text : GetUiText(34), im.text2 ? im.text2 : GetUiText(33), 0, 0);
        break;
      case FrameImageIcon: MakeSettingsIconButton(G, im.id, im.icon); break;
      case FrameImageCheck: MakeCheckboxImages(G, im.id); break;
      case FrameImageSample:
        MakeColorSampleButtonImages(G, im.id, im.text, SkinSmallIcons[im.icon][0], SkinSmallIcons[im.icon][1],
                                    SkinSmallIcons[im.icon][2]);
        break;
    }
  }
  DrawRequesterFrame(f.left, f.top, f.width, f.height);
  for (int i = 0; i < f.groupCount; i++)
    DrawGroupFrame(f.left + 10, f.top + f.groups[i][0], f.width - 22, f.groups[i][1], GroupFrameColor[0],
                   GroupFrameColor[1], GroupFrameColor[2]);
  DrawRequesterPanel(f.left + f.width - 215, f.top + f.barTop, 203, 32);
  for (int i = 0; i < f.labelCount; i++)
    DrawGadgetText(MainWindow, G, f.labels[i].id, f.labels[i].text, FontOf(f.labels[i].font));
  // Sets the disabled flags without drawing, so that controls of a switch that starts off first
  // appear disabled.
  for (int i = 0; i < f.bindingCount; i++)
    if (f.bindings[i].kind == BindSwitch) ApplyGovernedState(f, f.bindings[i].id, 0);
}

void (*RequesterDrawnHook)(RequesterFrame& frame) = nullptr;

static void DrawRequesterGadgets(RequesterFrame& f) {
  for (int i = 0; i < f.list->count; i++) DrawGadget(MainWindow, f.list, i);
  if (!Minimised()) RefreshWindow(MainWindow);
  if (RequesterDrawnHook) RequesterDrawnHook(f);
}

// Common handling comes first, then the handler, which therefore sees fields already updated. The
// handler runs for presses and releases on any gadget, except when Ok or Cancel has already
// decided. Leaving by quitting or a lost connection keeps the result at -1 and does not copy the
// entry state back.
int RunRequesterLoop(RequesterFrame& f, FrameEventHandler handler) {
  DrawRequesterGadgets(f);
  int result = -1;
  GadgetEvent ev;
  while (QuitRequested != 1) {
    WaitGadgetEvent(&ev, MainWindow, f.list, 0);
    if (ev.kind == EventNone) break;  // the window's connection is gone
    if (ev.kind == EventTick) {
      if (!Minimised()) RefreshWindow(MainWindow);
      continue;
    }
    // Also guards the array access below, since an event may carry no valid gadget index.
    if ((ev.kind != EventLeftUp && ev.kind != EventLeftDown) || ev.gadget < 0 || ev.gadget >= f.list->count)
      continue;
    Gadget& g = f.list->gadgets[ev.gadget];
    int id = g.id;
    int decided = -2;
    if (ev.kind == EventLeftUp) {
      int part = -1;
      FrameNumberRow* row = FindRowByAnyId(f, id, part);
      FrameBinding* b = FindBinding(f, id);
      if (id == 100 && g.type == GadgetImageButton) {
        decided = 0;
      } else if (id == 101 && g.type == GadgetImageButton) {
        // Overwrites every change made since BeginRequester, including those a nested requester
        // made inside the same bytes.
        if (f.edited) std::memcpy(f.edited, f.entryCopy, f.editedBytes);
        if (f.cancelExtra) f.cancelExtra();
        decided = 1;
      } else if (row && part == 1) {
        StepNumberRow(f, *row, -1);
      } else if (row && part == 2) {
        StepNumberRow(f, *row, +1);
      } else if (row && part == 3) {
        EndNumberField(f, *row);
      } else if (b && b->kind == BindSwitch && g.type == GadgetToggle) {
        SetFrameFieldValue(b->field, b->fieldBytes, GetGadgetSelected(f.list, id));
        ApplyGovernedState(f, id, 1);
      } else if (b && b->kind == BindColor) {
        // The colour is edited in place through the pointer. The swatch is then refilled from the
        // field whatever the outcome, so no result needs checking.
        ColorRequester(static_cast<uint32_t*>(b->field), b->offset ? 0 : 1, MainLayout.clientWidth,
                       MainLayout.clientHeight);
        FillColorSwatch(f.list, id, uint32_t(FrameFieldValue(b->field, 4)), 1);
        RedrawFrameGadget(f, id);
      }
    } else if (g.type == GadgetCycle) {
      FrameBinding* b = FindBinding(f, id);
      if (b && b->kind == BindChoice) SetFrameFieldValue(b->field, b->fieldBytes, GetCycleValue(f.list, id) + b->offset);
    }
    if (decided == -2 && handler) decided = handler(f, id, ev.kind);
    if (decided != -2) {
      result = decided;
      break;
    }
  }
  return result;
}

// Pictures are freed by gadget id, so this must happen while the list still exists. Each kind
// needs the free call that matches how ShowRequester made it; a new image kind has to be added to
// both switches.
void EndRequester(RequesterFrame& f) {
  GadgetList* G = f.list;
  for (int i = 0; i < f.imageCount; i++) {
    const FrameImage& im = f.images[i];
    switch (im.kind) {
      case FrameImageText:
      case FrameImageColor:
      case FrameImageSample: FreeButtonImages(G, im.id); break;
      case FrameImageChoice:
      case FrameImageNumbered: FreeCycleImages(G, im.id); break;
      case FrameImageSwitch: FreeToggleImages(G, im.id); break;
      case FrameImageCheck: break;  // the toolkit's pictures, shared by every check box
      case FrameImageIcon: {
        // Shared static images: only the pointers go.
        Gadget* g = GadgetById(G, im.id);
        // Cleared before FreeGadgetList, so the list holds no pointer into the shared arrays when
        // it goes.
        if (g) g->imgNormal = g->imgHover = g->imgPressed = nullptr;
        break;
      }
    }
  }
  if (OpenFrameCount > 0 && OpenFrames[OpenFrameCount - 1] == &f) OpenFrameCount--;
  FreeGadgetList(G);
  f.list = nullptr;
  RestoreMapArea();
}
