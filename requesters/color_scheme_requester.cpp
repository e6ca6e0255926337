// "Color scheme": the colours of the ten height stops of the relief tint.
// Heights are never read or changed here.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {
RequesterFrame Scheme;
constexpr int kShownStops = 10;
}

int ColorSchemeRequester(ReliefColorStop* stops, int areaWidth, int areaHeight) {
  if (!stops || !MainWindow) return -1;
  RequesterFrame& F = Scheme;
  // All 16 stops go back on Cancel, also those not shown.
  if (BeginRequester(F, 353, 392, 50, areaWidth, areaHeight, stops, 16 * sizeof *stops) != 0) return -1;
  FrameOkCancel(F, 349);
  for (int i = 0; i < kShownStops; i++)
    FrameColorButton(F, 102 + i, 140, 67 + 28 * i, 192, GetUiText(132), &stops[i].color);
  FrameTitle(F, GetUiText(259));
  FrameHeading(F, 1101, 45, 262, GetUiText(259));
  for (int i = 0; i < kShownStops; i++) FrameRowLabel(F, 1102 + i, 67 + 28 * i, 110, GetUiText(260 + i));
  FrameGroup(F, 41, 304);
  ShowRequester(F);
  int result = RunRequesterLoop(F, nullptr);
  EndRequester(F);
  return result;
}
