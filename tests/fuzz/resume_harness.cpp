// The export resume file beside a project.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (fuzz::InputFile("map.mmp", data, size).empty()) return 0;
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(fuzz::Scratch() + "map.prj"));
  LoadExportResumeFile();
  return 0;
}
