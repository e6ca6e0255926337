// Line colour, width, style and fill colour of railways, trams or ferries.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {

// One shared frame serves railways, trams and ferries, so these requesters can't be open at the
// same time.
RequesterFrame TrackLine;
// The style being edited, set while the requester runs and null otherwise; the handler relies on
// that.
TrackLineStyle* TrackStyle = nullptr;

// The fill colour only shows in the patterned styles.
int OnTrackLineEvent(RequesterFrame& f, int id, int kind) {
  // The decision comes from the stored dashStyle, not from the gadget: 0 disables the fill colour
  // button 107, and any other value enables it.
  if (kind == EventLeftDown && id == 106) {
    // The call takes an array and a count, so the single id needs a variable with an address.
    int one = 107;
    SetFrameGadgetsEnabled(f, &one, 1, TrackStyle->dashStyle != 0);
  }
  return -2;
}

}  // namespace

int TrackLineRequester(TrackLineStyle* style, int, int areaWidth, int areaHeight, int titleTextId) {
  if (!style || !MainWindow) return -1;
  RequesterFrame& F = TrackLine;
  if (BeginRequester(F, 353, 253, 20, areaWidth, areaHeight, style, sizeof *style) != 0) return -1;
  TrackStyle = style;
  FrameOkCancel(F, 209);
  FrameColorButton(F, 102, 140, 67, 192, GetUiText(132), &style->color);
  FrameNumber(F, 103, 108, 140, 95, 67, 1, 20, &style->width, 4, FrameFormatInt);
  FrameNumberedChoice(F, 106, 140, 151, 192, &style->dashStyle, 4);
  FrameColorButton(F, 107, 140, 179, 192, GetUiText(132), &style->color2);
  // The caller's title is the one text that differs between the kinds of line.
  FrameTitle(F, GetUiText(titleTextId));
  FrameHeading(F, 1117, 45, 110, GetUiText(274));
  FrameRowLabel(F, 1101, 67, 110, GetUiText(270));
  FrameRowLabel(F, 1103, 95, 110, GetUiText(272));
  FrameHeading(F, 1118, 129, 110, GetUiText(275));
  FrameRowLabel(F, 1105, 151, 110, GetUiText(273));
  FrameRowLabel(F, 1106, 179, 110, GetUiText(271));
  FrameGroup(F, 41, 80);
  FrameGroup(F, 125, 80);
  ShowRequester(F);
  // The handler runs only on events, so the opening state must be set here with the same test on
  // dashStyle.
  SetGadgetDisabled(F.list, 107, style->dashStyle == 0 ? 1 : 0);
  int result = RunRequesterLoop(F, OnTrackLineEvent);
  EndRequester(F);
  TrackStyle = nullptr;
  return result;
}
