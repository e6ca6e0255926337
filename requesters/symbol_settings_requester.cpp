// "Display of symbols": the ten symbol groups and the symbols' effects.
#include <cstddef>

#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// The frame and the record pointer below live at file scope because the event handler gets just
// the frame, an id and an event kind. Neither can serve two open symbol requesters at once.
RequesterFrame Symbols;
// Valid only between a successful BeginRequester and EndRequester; the handler dereferences it
// without a null test.
MapStyleRecord* SymbolRecord = nullptr;

// Ties one switch and its label to a field of the record. The offset counts bytes from the start
// of MapStyleRecord, so a new group needs just a row here, plus 28 pixels of height.
struct SymbolRow {
  int labelId, switchId, textId;
  size_t offset;
};
// In the order shown, one row every 28 pixels from y 67.
constexpr SymbolRow kSymbolRows[] = {
    {1101, 102, 365, offsetof(MapStyleRecord, showStations)},
    {1102, 103, 367, offsetof(MapStyleRecord, showSustenance)},
    {1103, 104, 366, offsetof(MapStyleRecord, showTourismSymbols)},
    {1107, 107, 370, offsetof(MapStyleRecord, showEducation)},
    {1108, 108, 371, offsetof(MapStyleRecord, showTransportation)},
    {1109, 109, 372, offsetof(MapStyleRecord, showFinancial)},
    {1110, 110, 373, offsetof(MapStyleRecord, showHealthcare)},
    {1111, 111, 374, offsetof(MapStyleRecord, showEntertainment)},
    {1104, 105, 368, offsetof(MapStyleRecord, showDirections)},
    {1105, 106, 369, offsetof(MapStyleRecord, showOtherSymbols)},
};
// Entry of the record's effects array that button 113 edits.
constexpr int kSymbolEffectSlot = 84;

// Acts on the release of the effects button alone and returns -2 for every event, handled or not.
int OnSymbolEvent(RequesterFrame& f, int id, int kind) {
  if (kind == EventLeftUp && id == 113)
    EffectSettingsRequester(&SymbolRecord->effects[kSymbolEffectSlot], 0, MainLayout.clientWidth,
                            MainLayout.clientHeight, 378);
  return -2;
}

}  // namespace

int SymbolSettingsRequester(MapStyleRecord* record, int, int areaWidth, int areaHeight) {
  // Both refusals return -1 before SymbolRecord is set, so nothing has to be undone.
  if (!record || !MainWindow) return -1;
  RequesterFrame& F = Symbols;
  if (BeginRequester(F, 340, 449, 40, areaWidth, areaHeight, record, sizeof *record) != 0) return -1;
  SymbolRecord = record;
  // A byte pointer is needed because the row offsets are in bytes; adding them to a MapStyleRecord
  // pointer would step by whole records.
  auto* base = reinterpret_cast<uint8_t*>(record);
  FrameOkCancel(F, 405);
  // Ten rows 28 pixels apart put the last switch at 67 + 9 * 28 = 319, above the effects heading
  // at 353.
  int y = 67;
  for (const SymbolRow& row : kSymbolRows) {
    FrameSwitch(F, row.switchId, 159, y, 160, base + row.offset, 1);
    FrameSwitchTexts(F, row.switchId, GetUiText(34), GetUiText(35));
    y += 28;
  }
  FrameSwitch(F, 112, 159, 375, 130, &record->symbolEffectsOn, 1);
  FrameIconButton(F, 113, 290, 375);
  FrameGovern(F, 112, 113);
  FrameLabelAt(F, 1100, 20, 8, 222, 26, GadgetFlagAlignLeft, GetUiText(363), FrameFontLarge);
  FrameHeading(F, 1112, 45, 110, GetUiText(377));
  // Start again at the first row so that each label lines up with its switch.
  y = 67;
  for (const SymbolRow& row : kSymbolRows) {
    FrameRowLabel(F, row.labelId, y, 129, GetUiText(row.textId));
    y += 28;
  }
  FrameHeading(F, 1113, 353, 110, GetUiText(378));
  FrameRowLabel(F, 1114, 375, 129, GetUiText(376));
  FrameGroup(F, 41, 304);
  FrameGroup(F, 349, 52);
  ShowRequester(F);
  // The effects button follows "Use effects" being exactly 1.
  SetGadgetDisabled(F.list, 113, record->symbolEffectsOn == 1 ? 0 : 1);
  int result = RunRequesterLoop(F, OnSymbolEvent);
  EndRequester(F);
  // Cleared after the loop, since the caller's record may not outlive this call.
  SymbolRecord = nullptr;
  return result;
}
