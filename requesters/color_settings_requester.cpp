// The colour settings family (building land, green areas, nature): one row
// per area kind with its on/off check box, colour and effects.
#include <cstring>

#include "core/core.h"
#include "requesters/color_rows_data.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// Builds one dialog from a table and lets the user edit the map style record through it. The three
// public functions differ only in the ColorRequesterKind they hand to RunColorSettings, which
// binds a check box and a colour button per row straight to bytes of the record and then runs the
// event loop. The event callback has no argument for its context, so ColorRecord and ColorKind
// carry the current record and table to it and must be set before the loop starts.
RequesterFrame ColorSettings;
MapStyleRecord* ColorRecord = nullptr;
const ColorRequesterKind* ColorKind = nullptr;

int OnColorRowEvent(RequesterFrame& f, int id, int kind) {
  if (kind != EventLeftUp) return -2;
  MapStyleRecord& r = *ColorRecord;
  for (int i = 0; i < ColorKind->rowCount; i++) {
    const ColorRow& row = ColorKind->rows[i];
    if (row.effectsId != id) continue;
    // Option 4 asks for the pattern and deform section as well. The nested requester edits the
    // entry in place, so the copies below read its final state.
    EffectSettingsRequester(&r.effects[row.effectEntry], 4, MainLayout.clientWidth, MainLayout.clientHeight,
                            row.labelTextId);
    // Classes that share the kind's look take its entry whatever the result.
    for (int copy : row.copies)
      if (copy >= 0) r.effects[copy] = r.effects[row.effectEntry];
  }
  return -2;
}

int RunColorSettings(const ColorRequesterKind& k, MapStyleRecord* record, int areaWidth, int areaHeight) {
  if (!record || !MainWindow) return -1;
  RequesterFrame& F = ColorSettings;
  // The whole record is registered, not only the rows' fields, so Cancel also covers the effect
  // entries that the callback copied to other classes.
  if (BeginRequester(F, 440, k.height, k.capacity, areaWidth, areaHeight, record, sizeof *record) != 0) return -1;
  // Nested members never run at once, but keep the caller's pointers anyway.
  MapStyleRecord* outerRecord = ColorRecord;
  const ColorRequesterKind* outerKind = ColorKind;
  ColorRecord = record;
  ColorKind = &k;
  // The table stores byte offsets into the record, hence the byte pointer. Each switchOffset must
  // lead to a one-byte switch and each colorOffset to a 32-bit colour.
  auto* base = reinterpret_cast<uint8_t*>(record);
  FrameOkCancel(F, k.barTop);
  for (int i = 0; i < k.rowCount; i++)
    FrameCheckBox(F, k.rows[i].checkId, 191, 67 + 28 * i, base + k.rows[i].switchOffset, 1);
  for (int i = 0; i < k.rowCount; i++)
    FrameColorButton(F, k.rows[i].colorId, 219, 67 + 28 * i, 173, GetUiText(132),
                     reinterpret_cast<uint32_t*>(base + k.rows[i].colorOffset));
  // Rows lie 28 units apart from 67 on, so row 2 sits at 67 + 28 * 2 = 123 in each of these loops.
  for (int i = 0; i < k.rowCount; i++) {
    FrameIconButton(F, k.rows[i].effectsId, 392, 67 + 28 * i, FrameIconEffects);
    // The row's check box controls both its colour button and its effects button.
    FrameGovern(F, k.rows[i].checkId, k.rows[i].colorId);
    FrameGovern(F, k.rows[i].checkId, k.rows[i].effectsId);
  }
  FrameTitle(F, GetUiText(k.titleTextId));
  for (int i = 0; i < k.rowCount; i++)
    FrameRowLabel(F, k.rows[i].labelId, 67 + 28 * i, 161, GetUiText(k.rows[i].labelTextId));
  FrameGroup(F, 41, k.groupHeight);
  ShowRequester(F);
  int result = RunRequesterLoop(F, OnColorRowEvent);
  EndRequester(F);
  ColorRecord = outerRecord;
  ColorKind = outerKind;
  return result;
}

}  // namespace

int LandUseColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight) {
  return RunColorSettings(kLandUseKind, record, areaWidth, areaHeight);
}

int GreenAreaColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight) {
  return RunColorSettings(kGreenAreaKind, record, areaWidth, areaHeight);
}

int NatureColorRequester(MapStyleRecord* record, int areaWidth, int areaHeight) {
  return RunColorSettings(kNatureKind, record, areaWidth, areaHeight);
}
