// Shadow, glow and (on request) pattern and deform settings of one effect
// entry. The shadow and glow switches are bits of the entry's flags byte, so
// this requester keeps those controls itself instead of binding a field.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// Edits one EffectSettings entry in place: shadow, glow and, if asked for, pattern and deform.
// Colours, numbers and the optional section are bound to fields, but the shadow switch and the
// glow choice are only shown from the flags byte, and OnEffectEvent writes their bits back. The
// same callback enables or disables the dependent gadgets. EffectEntry points to the entry for the
// length of the loop, and the opening code must set the first enabled state itself because the
// callback reacts to changes only.
RequesterFrame Effect;
EffectSettings* EffectEntry = nullptr;

// Glow uses two bits of which the callback sets at most one, and shadow is independent of them. A
// flags value of 6 means shadow plus glow in the category colour.
constexpr uint8_t kGlowOwnColor = 1, kShadow = 2, kGlowCategoryColor = 4;
// Gadgets that follow the shadow switch. The calls below pass the lengths of these two lists as
// the literals 9 and 4, so change both together.
constexpr int kShadowGadgets[] = {103, 104, 105, 106, 119, 107, 108, 109, 120};
constexpr int kGlowSizeGadgets[] = {112, 113, 114, 121};

// Turns the glow bits into the index of the cycle gadget. The own-colour bit wins if both are set,
// so flags 5 gives 1.
int GlowChoice(uint8_t flags) {
  if (flags & kGlowOwnColor) return 1;
  if (flags & kGlowCategoryColor) return 2;
  return 0;
}

// Choice 0 disables all glow controls, 1 enables colour and size, and 2 enables the size only,
// since the colour then comes from the category. With redraw 0 only the gadget state changes, as
// used for the initial setup.
void ApplyGlowState(int choice, int redraw) {
  int colour = choice == 1 ? 1 : 0, size = choice != 0 ? 1 : 0;
  if (redraw) {
    int one = 111;
    SetFrameGadgetsEnabled(Effect, &one, 1, colour);
    SetFrameGadgetsEnabled(Effect, kGlowSizeGadgets, 4, size);
  } else {
    SetGadgetDisabled(Effect.list, 111, !colour);
    for (int id : kGlowSizeGadgets) SetGadgetDisabled(Effect.list, id, !size);
  }
}

int OnEffectEvent(RequesterFrame& f, int id, int kind) {
  EffectSettings& e = *EffectEntry;
  // The glow choice is handled on button down, the shadow switch on button up.
  if (kind == EventLeftDown && id == 110) {
    int choice = GetCycleValue(f.list, 110);
    // Both glow bits go first so that the old choice can't remain beside the new one, and the
    // shadow bit stays. With flags 6 and choice 1, clearing leaves 2 and the result is 3.
    e.flags &= uint8_t(~(kGlowOwnColor | kGlowCategoryColor));
    if (choice == 1) e.flags |= kGlowOwnColor;
    if (choice == 2) e.flags |= kGlowCategoryColor;
    ApplyGlowState(choice, 1);
  } else if (kind == EventLeftUp && id == 102) {
    int on = GetGadgetSelected(f.list, 102);
    if (on) e.flags |= kShadow;
    else e.flags &= uint8_t(~kShadow);
    SetFrameGadgetsEnabled(f, kShadowGadgets, 9, on);
  }
  return -2;
}

}  // namespace

int EffectSettingsRequester(EffectSettings* effect, int options, int areaWidth, int areaHeight, int titleTextId) {
  if (!effect || !MainWindow) return -1;
  // Bit 4 of options adds the pattern and deform section, which makes the window 168 units taller
  // (505 instead of 337).
  bool section = (options & 4) != 0;
  int H = section ? 505 : 337;
  RequesterFrame& F = Effect;
  // The saved range includes the flags byte, so Cancel also undoes the bits that the callback sets
  // directly.
  if (BeginRequester(F, 360, H, 60, areaWidth, areaHeight, effect, sizeof *effect) != 0) return -1;
  EffectEntry = effect;
  EffectSettings& e = *effect;
  int limit = EffectSizeLimit();
  FrameOkCancel(F, H - 44);
  // This variant takes a value, not a field address, so the switch can't write the entry. The same
  // goes for the glow choice 110 below.
  FrameSwitchState(F, 102, 140, 67, 199, (e.flags & kShadow) ? 1 : 0);
  FrameColorButton(F, 103, 140, 95, 199, GetUiText(132), &e.shadowColor);
  FrameNumber(F, 104, 119, 140, 123, 74, 1, limit, &e.shadowDistance, 4, FrameFormatInt);
  FrameNumber(F, 107, 120, 140, 151, 74, 0, 359, &e.shadowAngle, 4, FrameFormatDegrees);
  FrameChoiceState(F, 110, 140, 207, 199, GetUiText(429), 3, GlowChoice(e.flags));
  FrameColorButton(F, 111, 140, 235, 199, GetUiText(132), &e.glowColor);
  FrameNumber(F, 112, 121, 140, 263, 74, 1, limit, &e.glowSize, 4, FrameFormatInt);
  if (section) {
    FrameSwitch(F, 115, 140, 319, 199, &e.textureOn, 1);
    FrameGovern(F, 115, 116);
    FrameChoice(F, 116, 140, 347, 199, GetUiText(434), 20, &e.textureIndex, 4, 0);
    FrameSwitch(F, 117, 140, 403, 199, &e.deformOn, 1);
    FrameGovern(F, 117, 118);
    FrameChoice(F, 118, 140, 431, 199, GetUiText(438), 3, &e.deformLevel, 1, 0);
  }
  // Title in label 1103 here (the caller's object type name).
  FrameHeading(F, 1104, 45, 110, GetUiText(421));
  FrameRowLabel(F, 1107, 67, 110, GetUiText(424));
  FrameRowLabel(F, 1108, 95, 110, GetUiText(425));
  FrameRowLabel(F, 1109, 123, 110, GetUiText(426));
  FrameRowLabel(F, 1110, 151, 110, GetUiText(427));
  FrameHeading(F, 1105, 185, 110, GetUiText(422));
  FrameRowLabel(F, 1111, 207, 110, GetUiText(428));
  FrameRowLabel(F, 1112, 235, 110, GetUiText(430));
  FrameRowLabel(F, 1113, 263, 110, GetUiText(431));
  FrameGroup(F, 41, 136);
  FrameGroup(F, 181, 108);
  if (section) {
    FrameHeading(F, 1106, 297, 110, GetUiText(423));
    FrameRowLabel(F, 1114, 319, 110, GetUiText(432));
    FrameRowLabel(F, 1115, 347, 110, GetUiText(433));
    FrameHeading(F, 1116, 381, 110, GetUiText(435));
    FrameRowLabel(F, 1117, 403, 110, GetUiText(436));
    FrameRowLabel(F, 1118, 431, 110, GetUiText(437));
    FrameGroup(F, 293, 80);
    FrameGroup(F, 377, 80);
  }
  FrameLabelAt(F, 1103, 20, 8, 262, 26, GadgetFlagAlignLeft, GetUiText(titleTextId), FrameFontLarge);
  ShowRequester(F);
  // Brings the gadgets in line with the entry as it was passed in.
  if (!(e.flags & kShadow))
    for (int id : kShadowGadgets) SetGadgetDisabled(F.list, id, 1);
  ApplyGlowState(GlowChoice(e.flags), 0);
  int result = RunRequesterLoop(F, OnEffectEvent);
  EndRequester(F);
  EffectEntry = nullptr;
  return result;
}
