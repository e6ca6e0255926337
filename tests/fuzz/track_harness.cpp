// GPS track import, built once per track type: TV_TRACK_EXTENSION picks the
// reader through the file's extension as the program does (a KMZ is unpacked
// first, then its KML read).
#include "fuzz_support.h"
#include "places/places.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::InputFile("track." TV_TRACK_EXTENSION, data, size);
  if (path.empty()) return 0;
  U16Copy(ChosenFilePath, kPathUnits, ToUtf16(path));
  ImportGpsTrack();
  std::free(TrackPoints);
  TrackPoints = nullptr;
  TrackPointCount = 0;
  return 0;
}
