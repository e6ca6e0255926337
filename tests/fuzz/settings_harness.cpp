// The program settings file, read at start-up and repaired field by field.
#include <filesystem>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  static const std::string folder = [] {
    const std::string f = ToUtf8(UserSettingsFolder());
    std::filesystem::create_directories(f);
    return f;
  }();
  if (!fuzz::WriteInput(folder + "Tervisol.prf", data, size)) return 0;
  LoadProgramSettings();
  return 0;
}
