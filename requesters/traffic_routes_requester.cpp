// "Traffic routes": display modes of roads, rail, trams, ferries and path
// ways, the bridge effects switch, and the buttons to each line's style.
#include <cstring>

#include "core/core.h"
#include "requesters/requesters.h"
#include "requesters/traffic_routes_layout.h"
#include "toolkit/toolkit.h"

namespace {

// Kept at file scope, so just one such requester can be open at a time.
RequesterFrame Traffic;
// Set before the event loop starts and cleared after it ends.
MapStyleRecord* TrafficRecord = nullptr;

// Dereferences TrafficRecord at once, so it may run only while the requester is open. The return
// value is -2 on every path.
int OnTrafficEvent(RequesterFrame& f, int id, int kind) {
  MapStyleRecord& r = *TrafficRecord;
  if (kind == EventLeftDown) {
    // 135 is the bridge effects choice and 136 its settings button; the button is enabled only
    // while the stored value is exactly 1.
    if (id == 135) {
      int one = 136;
      SetFrameGadgetsEnabled(f, &one, 1, r.bridgeEffectsOn == 1);
    }
    // Presses end here, so a button's requester can't open on the press itself.
    return -2;
  }
  int w = MainLayout.clientWidth, h = MainLayout.clientHeight;
  auto* base = reinterpret_cast<uint8_t*>(&r);
  for (const TrafficRow& row : kTrafficRows) {
    // Button ids are unique in the table, so at most one row matches; an id without a row opens
    // nothing.
    if (row.buttonId != id) continue;
    // The offset is in bytes, and row.opens names the type found there.
    void* line = base + row.lineOffset;
    switch (row.opens) {
      case OpensRoad: RoadLineStyleRequester(static_cast<RoadLineStyle*>(line), 0, w, h, row.titleTextId); break;
      case OpensTrack: TrackLineRequester(static_cast<TrackLineStyle*>(line), 0, w, h, row.titleTextId); break;
      case OpensPath:
        // This requester takes the address of the dashStyle member, not of the whole path line,
        // unlike the road and track cases.
        LineStyleRequester(&static_cast<PathLineStyle*>(line)->dashStyle, 0, w, h, row.titleTextId);
        break;
      case OpensBridgeEffects:
        EffectSettingsRequester(static_cast<EffectSettings*>(line), 0, w, h, row.titleTextId);
        // Runs after the effects requester has closed, whatever it returned, so the copies are
        // made from the final settings.
        CopyBridgeEffects(r);
        break;
    }
  }
  return -2;
}

}  // namespace

int TrafficRoutesRequester(MapStyleRecord* record, int, int areaWidth, int areaHeight) {
  if (!record || !MainWindow) return -1;
  RequesterFrame& F = Traffic;
  if (BeginRequester(F, 399, 589, 80, areaWidth, areaHeight, record, sizeof *record) != 0) return -1;
  TrafficRecord = record;
  auto* base = reinterpret_cast<uint8_t*>(record);
  FrameOkCancel(F, 545);
  for (const TrafficRow& row : kTrafficRows) {
    // The field's width travels with its address, because the table mixes one-byte and four-byte
    // fields.
    FrameChoice(F, row.choiceId, 188, row.y, 162, GetUiText(row.choicesTextId), row.choiceCount,
                base + row.fieldOffset, row.fieldBytes, 0);
    FrameIconButton(F, row.buttonId, 350, row.y);
  }
  FrameLabelAt(F, 1100, 20, 8, 262, 26, GadgetFlagAlignLeft, GetUiText(151), FrameFontLarge);
  FrameHeading(F, 1101, 45, 158, GetUiText(152));
  FrameHeading(F, 1102, 213, 158, GetUiText(153));
  FrameHeading(F, 1103, 269, 158, GetUiText(154));
  // Labels are added in a second pass over the same rows and share their y, so they stay level
  // with the choices.
  for (const TrafficRow& row : kTrafficRows) FrameRowLabel(F, row.labelId, row.y, 158, GetUiText(row.labelTextId));
  FrameGroup(F, 41, 164);
  FrameGroup(F, 209, 52);
  FrameGroup(F, 265, 276);
  ShowRequester(F);
  SetGadgetDisabled(F.list, 136, record->bridgeEffectsOn == 0 ? 1 : 0);
  int result = RunRequesterLoop(F, OnTrafficEvent);
  EndRequester(F);
  // The handler must not find a record that the caller may since have released.
  TrafficRecord = nullptr;
  return result;
}
