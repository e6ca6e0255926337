// The export resume file beside a project. A resumed export writes into the
// record's folder under its map name without asking, so beyond "no crash"
// the harness checks what the loader promises: a file of another size, or
// with texts that make no usable output, is refused and leaves the record
// in memory as it was; a record taken has non-negative counters, a
// terminated folder and a plain map name that stays inside that folder, and
// saving it and loading it again gives the same bytes.
// Every input is tried as it is (the size check) and fitted to the record's
// size (cut, or padded with zeros), so that the fuzzer reaches the fields
// from inputs of any length.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "resume harness: %s\n", what);
  std::abort();
}

size_t Terminated(const char16_t* text, size_t units) {
  for (size_t i = 0; i < units; ++i)
    if (text[i] == 0) return i;
  return units;
}

void TryFile(const uint8_t* data, size_t size) {
  // The resume file of the project "map.prj" is "map.prj.mmp".
  if (fuzz::InputFile("map.prj.mmp", data, size).empty()) return;
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, ToUtf16(fuzz::Scratch() + "map.prj"));
  // A record that must survive a refused file untouched.
  ExportResumeRecord before;
  std::memset(&before, 0x5A, sizeof before);
  ExportResume = before;
  const int loaded = LoadExportResumeFile();
  if (loaded != 1) {
    Require(loaded == 0, "the loader answers 0 or 1");
    Require(std::memcmp(&ExportResume, &before, sizeof before) == 0, "a refused file changed the record");
    return;
  }
  Require(size == sizeof(ExportResumeRecord), "a file of another size was taken");
  const ExportResumeRecord r = ExportResume;
  Require(r.pieceColumn >= 0 && r.pieceRow >= 0 && r.piecesDone >= 0, "negative piece counters taken");
  const size_t folderLen = Terminated(r.outputFolder, 512), nameLen = Terminated(r.mapName, 64);
  Require(folderLen > 0 && folderLen < 512, "an empty or unterminated output folder taken");
  Require(nameLen > 0 && nameLen < 64, "an empty or unterminated map name taken");
  Require(Terminated(r.projectPath, 512) < 512, "an unterminated project path kept");
  std::string folder, name;
  Require(Utf16ToUtf8(std::u16string_view(r.outputFolder, folderLen), folder), "a folder that is no text");
  Require(Utf16ToUtf8(std::u16string_view(r.mapName, nameLen), name), "a map name that is no text");
  Require(IsPlainFileName(name), "a map name that is a path");
  // The output stays in its folder: the joined path is the folder, one
  // separator and the name.
  const std::string joined = JoinPath(folder, name);
  Require(joined.size() > name.size() && joined.compare(joined.size() - name.size(), name.size(), name) == 0 &&
              joined[joined.size() - name.size() - 1] == '/',
          "the output path leaves its folder");
  // Saved and loaded again, the record is the same.
  Require(SaveExportResumeFile() == 0, "the record taken could not be saved");
  std::memset(&ExportResume, 0, sizeof ExportResume);
  Require(LoadExportResumeFile() == 1, "the saved record was refused");
  Require(std::memcmp(&ExportResume, &r, sizeof r) == 0, "the saved record came back different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TryFile(data, size);
  if (size != sizeof(ExportResumeRecord)) {
    std::vector<uint8_t> fitted(sizeof(ExportResumeRecord), 0);
    if (size > 0) std::memcpy(fitted.data(), data, std::min(size, fitted.size()));
    TryFile(fitted.data(), fitted.size());
  }
  return 0;
}
