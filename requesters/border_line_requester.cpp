// Colour, width and line style of the country or federal border line.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {
// The one frame is kept at file scope and begun afresh for each opening, so two of these
// requesters cannot be open at the same time.
RequesterFrame BorderLine;
}

// Returns -1 when there is no style, no main window or the frame cannot be begun, otherwise what
// the event loop returned. The controls get pointers into the caller's record, so it must outlive
// the loop.
int LineSettingsRequester(BorderLineStyle* style, int, int areaWidth, int areaHeight, int titleTextId) {
  if (!style || !MainWindow) return -1;
  RequesterFrame& F = BorderLine;
  if (BeginRequester(F, 353, 196, 20, areaWidth, areaHeight, style, sizeof *style) != 0) return -1;
  FrameOkCancel(F, 153);
  FrameColorButton(F, 102, 140, 67, 192, GetUiText(132), &style->color);
  FrameNumber(F, 103, 107, 140, 95, 67, 1, 20, &style->width, 4, FrameFormatInt);
  FrameNumberedChoice(F, 106, 140, 123, 192, &style->dashStyle, 4);
  FrameTitle(F, GetUiText(titleTextId));
  FrameHeading(F, 1106, 45, 262, GetUiText(titleTextId));
  // A label shares its vertical offset with its control: 67, 95 and 123, a pitch of 28. Move both
  // together.
  FrameRowLabel(F, 1101, 67, 110, GetUiText(253));
  FrameRowLabel(F, 1103, 95, 110, GetUiText(254));
  FrameRowLabel(F, 1105, 123, 110, GetUiText(255));
  FrameGroup(F, 41, 108);
  ShowRequester(F);
  int result = RunRequesterLoop(F, nullptr);
  EndRequester(F);
  return result;
}
