// The place list beside the program, read into the place tree.
#include "fuzz_support.h"
#include "places/places.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::InputFile("places.dat", data, size);
  if (path.empty()) return 0;
  LoadPlaceListFile(path);
  FreePlaceList();
  return 0;
}
