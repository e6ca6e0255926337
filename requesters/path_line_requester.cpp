// Dash style, line and casing of one path-type way (footway, cycleway, ...).
#include <cstddef>

#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {
// Edits the dash style, line and casing of a single path-type way. The caller passes the address
// of the dashStyle field, from which the enclosing PathLineStyle is worked out. All controls are
// bound to its fields, so the loop runs without a callback, and the casing switch governs the
// casing controls.
RequesterFrame PathLine;
}

int LineStyleRequester(int32_t* dashStyleField, int, int areaWidth, int areaHeight, int titleTextId) {
  if (!dashStyleField || !MainWindow) return -1;
  // Steps back from the member to the start of its structure. The pointer must therefore address
  // dashStyle inside a real PathLineStyle; a lone int32_t would make the other fields point at
  // foreign memory.
  auto* style = reinterpret_cast<PathLineStyle*>(reinterpret_cast<uint8_t*>(dashStyleField) -
                                                 offsetof(PathLineStyle, dashStyle));
  PathLineStyle& s = *style;
  RequesterFrame& F = PathLine;
  // The six fields from dashStyle on; displayOn before them is not ours.
  if (BeginRequester(F, 360, 309, 40, areaWidth, areaHeight, dashStyleField,
                     sizeof(PathLineStyle) - offsetof(PathLineStyle, dashStyle)) != 0)
    return -1;
  FrameOkCancel(F, 265);
  FrameNumberedChoice(F, 111, 147, 67, 192, &s.dashStyle, 4);
  FrameColorButton(F, 103, 147, 95, 192, GetUiText(132), &s.lineColor);
  FrameNumber(F, 104, 112, 147, 123, 67, 1, 200, &s.lineWidth, 4, FrameFormatTenths);
  FrameSwitch(F, 102, 147, 179, 192, &s.outlineOn, 4);
  FrameColorButton(F, 107, 147, 207, 192, GetUiText(132), &s.outlineColor);
  FrameNumber(F, 108, 113, 147, 235, 67, 1, 100, &s.outlineWidth, 4, FrameFormatTenths);
  // All casing controls follow switch 102: colour button 107 and the gadgets of the width row,
  // including 113, the second id passed to FrameNumber.
  for (int id : {107, 108, 109, 110, 113}) FrameGovern(F, 102, id);
  FrameTitle(F, GetUiText(titleTextId));
  FrameHeading(F, 1114, 45, 117, GetUiText(306));
  FrameRowLabel(F, 1110, 67, 117, GetUiText(301));
  FrameRowLabel(F, 1102, 95, 117, GetUiText(302));
  FrameRowLabel(F, 1106, 123, 117, GetUiText(303));
  FrameHeading(F, 1115, 157, 117, GetUiText(307));
  FrameRowLabel(F, 1101, 179, 117, GetUiText(300));
  FrameRowLabel(F, 1104, 207, 117, GetUiText(304));
  FrameRowLabel(F, 1108, 235, 117, GetUiText(305));
  FrameGroup(F, 41, 108);
  FrameGroup(F, 153, 108);
  ShowRequester(F);
  // No callback is needed, because no control here opens another requester or changes packed bits.
  int result = RunRequesterLoop(F, nullptr);
  EndRequester(F);
  return result;
}
