// "Color settings sports fields": one switch for all pitches, a colour per
// surface, the marking switch and the pitches' effects.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

RequesterFrame Sports;
MapStyleRecord* SportsRecord = nullptr;

constexpr int kPitchEffectEntry = 46;
constexpr int kPitchSwitch = 18;

struct PitchRow {
  int y, labelId, textId, buttonId, surface;  // surface -1: pitchColor
};
// Not in the order of the surface table: artificial turf follows grass.
constexpr PitchRow kPitchRows[] = {
    {67, 1103, 225, 103, 0}, {95, 1106, 228, 106, 3},  {123, 1104, 226, 104, 1}, {151, 1105, 227, 105, 2},
    {179, 1107, 229, 107, 4}, {207, 1108, 230, 108, 5}, {235, 1102, 224, 102, -1},
};

int OnSportsEvent(RequesterFrame& f, int id, int kind) {
  if (kind == EventLeftUp && id == 140)
    EffectSettingsRequester(&SportsRecord->effects[kPitchEffectEntry], 4, MainLayout.clientWidth,
                            MainLayout.clientHeight, 207);
  return -2;
}

}  // namespace

int SportsFieldColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight) {
  if (!record || !MainWindow) return -1;
  RequesterFrame& F = Sports;
  if (BeginRequester(F, 440, 373, 100, areaWidth, areaHeight, record, sizeof *record) != 0) return -1;
  SportsRecord = record;
  MapStyleRecord& r = *record;
  FrameOkCancel(F, 321);
  FrameCheckBox(F, 120, 18, 42, &r.layerSwitches[kPitchSwitch], 1);
  for (const PitchRow& row : kPitchRows)
    FrameColorButton(F, row.buttonId, 191, row.y, 229, GetUiText(132),
                     row.surface < 0 ? &r.pitchColor : &r.pitchSurfaceColors[row.surface]);
  FrameSwitch(F, 121, 191, 263, 229, &r.showPitchMarking, 1);
  FrameTextButton(F, 140, 18, 291, 402, GetUiText(231));
  for (const PitchRow& row : kPitchRows) FrameGovern(F, 120, row.buttonId);
  FrameGovern(F, 120, 121);
  FrameGovern(F, 120, 140);
  FrameTitle(F, GetUiText(222));
  FrameLabelAt(F, 1110, 48, 44, 262, 20, GadgetFlagAlignLeft, GetUiText(223), FrameFontGrey);
  for (const PitchRow& row : kPitchRows) FrameRowLabel(F, row.labelId, row.y, 161, GetUiText(row.textId));
  FrameRowLabel(F, 1109, 263, 161, GetUiText(232));
  FrameGroup(F, 41, 276);
  ShowRequester(F);
  // Only a switch of exactly 1 counts as on for the controls it governs.
  if (r.layerSwitches[kPitchSwitch] != 1) {
    for (const PitchRow& row : kPitchRows) SetGadgetDisabled(F.list, row.buttonId, 1);
    SetGadgetDisabled(F.list, 121, 1);
    SetGadgetDisabled(F.list, 140, 1);
  }
  int result = RunRequesterLoop(F, OnSportsEvent);
  EndRequester(F);
  SportsRecord = nullptr;
  return result;
}
