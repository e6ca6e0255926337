// "Designation settings": label languages, the place filter, the display
// modes of place, nature and tourism names and their label styles.
#include "core/core.h"
#include "requesters/designation_layout.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// Edits the label languages, city sorting, population filter and name display modes of a map style
// record, and opens the label style requester for single name kinds. The table kDesignationRows
// drives both halves: the build loop creates a mode control and a style button per row, and the
// event callback finds the row again by its button id. Plain controls write into the record by
// themselves, so the callback deals with the style buttons alone. DesignationRecord passes the
// record to it and is valid just while the requester runs.
RequesterFrame Designation;
MapStyleRecord* DesignationRecord = nullptr;

int OnDesignationEvent(RequesterFrame& f, int id, int kind) {
  if (kind != EventLeftUp) return -2;
  MapStyleRecord& r = *DesignationRecord;
  for (const DesignationRow& row : kDesignationRows) {
    // Button ids are unique in the table, so at most one row opens a requester per event.
    if (row.buttonId != id) continue;
    // Place and nature names have an array of styles each, while tourism has a single style and
    // ignores styleIndex.
    PlaceLabelStyle* style = row.nature == 2   ? &r.tourismLabel
                             : row.nature == 1 ? &r.natureLabels[row.styleIndex]
                                               : &r.placeLabels[row.styleIndex];
    // Font slots are numbered through all groups, unlike styleIndex, which starts again for nature
    // names: the row with button 126 uses natureLabels[0] but fonts[6].
    FontSlot& slot = r.fonts[row.fontSlot];
    // Style and font strings both lie inside the record, so Cancel in this outer requester also
    // takes back changes confirmed in the nested one.
    LabelStyleRequester(style, slot.fontFile, slot.faceName, row.defaultVariant, row.shortForm,
                        MainLayout.clientWidth, MainLayout.clientHeight, row.titleTextId);
  }
  return -2;
}

}  // namespace

int DesignationSettingsRequester(MapStyleRecord* record, int, int areaWidth, int areaHeight) {
  if (!record || !MainWindow) return -1;
  RequesterFrame& F = Designation;
  if (BeginRequester(F, 390, 702, 100, areaWidth, areaHeight, record, sizeof *record) != 0) return -1;
  // The callback dereferences this without a check, so it has to be set before the loop runs.
  DesignationRecord = record;
  MapStyleRecord& r = *record;
  FrameOkCancel(F, 657);
  // The preferred language offers the first four choices only: "No language"
  // is for the alternative.
  FrameChoice(F, 114, 179, 67, 190, GetUiText(318), 4, &r.preferredLanguage, 2, 0);
  FrameChoice(F, 115, 179, 95, 190, GetUiText(318), 5, &r.alternativeLanguage, 2, 0);
  FrameSwitch(F, 116, 179, 123, 190, &r.sortCitiesBySize, 1);
  FrameSwitchTexts(F, 116, GetUiText(37), GetUiText(36));
  FrameChoice(F, 140, 179, 179, 190, GetUiText(323), 13, &r.populationFilterStep, 1, 0);
  FrameSwitch(F, 141, 179, 207, 190, &r.alwaysShowCapitals, 1);
  FrameSwitchTexts(F, 141, GetUiText(325), GetUiText(326));
  for (const DesignationRow& row : kDesignationRows) {
    // The tourism row has choiceId 0 and no mode element. It gets an on/off switch with the fixed
    // id 132 instead of a three-way choice.
    if (row.nature == 2) {
      FrameSwitch(F, 132, 179, row.y, 162, &r.showTourismLabels, 1);
    } else {
      // The rows stand in display order, not in array order: the second nature row, at y 487, uses
      // natureLabelMode[5]. Reordering rows is harmless as long as modeIndex moves along.
      uint8_t* mode = row.nature ? &r.natureLabelMode[row.modeIndex] : &r.placeLabelMode[row.modeIndex];
      FrameChoice(F, row.choiceId, 179, row.y, 162, GetUiText(309), 3, mode, 1, 0);
    }
    FrameIconButton(F, row.buttonId, 341, row.y);
  }
  FrameLabelAt(F, 1100, 20, 8, 222, 26, GadgetFlagAlignLeft, GetUiText(308), FrameFontLarge);
  FrameHeading(F, 1111, 45, 300, GetUiText(328));
  FrameRowLabel(F, 1107, 67, 149, GetUiText(316));
  FrameRowLabel(F, 1108, 95, 149, GetUiText(317));
  FrameRowLabel(F, 1109, 123, 149, GetUiText(319));
  FrameHeading(F, 1140, 157, 300, GetUiText(321));
  FrameRowLabel(F, 1141, 179, 149, GetUiText(322));
  FrameRowLabel(F, 1142, 207, 149, GetUiText(324));
  FrameHeading(F, 1110, 241, 300, GetUiText(327));
  FrameHeading(F, 1126, 437, 300, GetUiText(329));
  for (const DesignationRow& row : kDesignationRows) FrameRowLabel(F, row.labelId, row.y, 149, GetUiText(row.labelTextId));
  FrameGroup(F, 41, 108);
  FrameGroup(F, 153, 80);
  FrameGroup(F, 237, 192);
  FrameGroup(F, 433, 220);
  ShowRequester(F);
  int result = RunRequesterLoop(F, OnDesignationEvent);
  EndRequester(F);
  DesignationRecord = nullptr;
  return result;
}
