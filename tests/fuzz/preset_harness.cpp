// Preset files: the preset reader with its preview blobs (a preset whose
// previews do not decode is written back over itself, as the program does).
#include <filesystem>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  static const std::string folder = [] {
    const std::string f = ToUtf8(PresetsFolderPath());
    std::filesystem::create_directories(f);
    return f;
  }();
  if (!fuzz::WriteInput(folder + "fuzz.prs", data, size)) return 0;
  U16Copy(PresetNames[0], kPresetNameUnits, u"fuzz.prs");
  PresetCount = 1;
  PresetSelected = 0;
  LoadPreset();
  return 0;
}
