// "Display of the relief": one number row for the relief intensity.
#include "core/core.h"
#include "requesters/requesters.h"
#include "toolkit/toolkit.h"

namespace {
RequesterFrame Relief;
}

int ReliefRequester(int32_t* reliefPair, int, int areaWidth, int areaHeight) {
  if (!reliefPair || !MainWindow) return -1;
  RequesterFrame& F = Relief;
  // Direction and intensity both go back on Cancel; only the intensity is edited.
  if (BeginRequester(F, 353, 140, 20, areaWidth, areaHeight, reliefPair, 8) != 0) return -1;
  FrameOkCancel(F, 97);
  FrameNumber(F, 105, 108, 140, 67, 68, 0, 100, &reliefPair[1], 4, FrameFormatInt);
  FrameTitle(F, GetUiText(256));
  FrameHeading(F, 1105, 45, 262, GetUiText(256));
  FrameRowLabel(F, 1103, 67, 110, GetUiText(258));
  FrameGroup(F, 41, 52);
  ShowRequester(F);
  int result = RunRequesterLoop(F, nullptr);
  EndRequester(F);
  return result;
}
