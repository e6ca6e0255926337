// Project files: the project reader and the style reader that also takes
// presets (Load style from file) on the same bytes.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::InputFile("map.prj", data, size);
  if (path.empty()) return 0;
  const std::u16string wide = ToUtf16(path);
  static MapStyleRecord record;
  ResetMapStyleDefaults(record);
  ReadStyleFile(wide.c_str(), record, true);
  LoadProjectFile(wide.c_str());
  return 0;
}
