// Road names, line and casing of one road class.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {
// Shows a modal box that edits one RoadLineStyle in place through the common frame. Controls are
// bound directly to the style's fields, so the shared event loop does all the work and no handler
// is needed. The frame is a single static record, so this requester must not be opened again while
// it is already open.
RequesterFrame RoadLine;
}

int RoadLineStyleRequester(RoadLineStyle* style, int, int areaWidth, int areaHeight, int titleTextId) {
  if (!style || !MainWindow) return -1;
  RequesterFrame& F = RoadLine;
  if (BeginRequester(F, 360, 365, 40, areaWidth, areaHeight, style, sizeof *style) != 0) return -1;
  RoadLineStyle& s = *style;
  FrameOkCancel(F, 321);
  FrameChoice(F, 111, 140, 67, 199, GetUiText(148), 3, &s.labelMode, 4, 0);
  FrameNumber(F, 112, 117, 140, 95, 74, 10, 500, &s.labelSpacing, 4, FrameFormatInt);
  FrameColorButton(F, 103, 140, 151, 199, GetUiText(132), &s.lineColor);
  FrameNumber(F, 104, 115, 140, 179, 74, 1, 200, &s.lineWidth, 4, FrameFormatTenths);
  FrameSwitch(F, 102, 140, 235, 199, &s.outlineOn, 4);
  FrameColorButton(F, 107, 140, 263, 199, GetUiText(132), &s.outlineColor);
  FrameNumber(F, 108, 116, 140, 291, 74, 1, 100, &s.outlineWidth, 4, FrameFormatTenths);
  // Greys out the outline's colour button and its whole number row while switch 102 is off: wheel
  // 108, its arrows 109 and 110, and text field 116.
  for (int id : {107, 108, 109, 110, 116}) FrameGovern(F, 102, id);
  FrameTitle(F, GetUiText(titleTextId));
  FrameHeading(F, 1113, 45, 110, GetUiText(291));
  FrameRowLabel(F, 1110, 67, 110, GetUiText(285));
  FrameRowLabel(F, 1111, 95, 110, GetUiText(290));
  FrameHeading(F, 1114, 129, 110, GetUiText(292));
  FrameRowLabel(F, 1102, 151, 110, GetUiText(286));
  FrameRowLabel(F, 1106, 179, 110, GetUiText(287));
  FrameHeading(F, 1115, 213, 110, GetUiText(293));
  FrameRowLabel(F, 1101, 235, 110, GetUiText(284));
  FrameRowLabel(F, 1104, 263, 110, GetUiText(288));
  FrameRowLabel(F, 1108, 291, 110, GetUiText(289));
  FrameGroup(F, 41, 80);
  FrameGroup(F, 125, 80);
  FrameGroup(F, 209, 108);
  ShowRequester(F);
  int result = RunRequesterLoop(F, nullptr);
  EndRequester(F);
  return result;
}
