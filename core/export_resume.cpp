// Export resume file: where an export in pieces stopped, beside the project
// (the project path with ".mmp"), so that the next start can go on from there.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "platform/platform.h"

ExportResumeRecord ExportResume;

static_assert(offsetof(ExportResumeRecord, pieceColumn) == 0);
static_assert(offsetof(ExportResumeRecord, pieceRow) == 4);
static_assert(offsetof(ExportResumeRecord, piecesDone) == 8);
static_assert(offsetof(ExportResumeRecord, projectPath) == 12);
static_assert(offsetof(ExportResumeRecord, outputFolder) == 1036);
static_assert(offsetof(ExportResumeRecord, mapName) == 2060);

void EnsureMmpExtension() { EnsureFileExtension(ChosenFilePath, kPathUnits, u"mmp"); }

namespace {

// ChosenFilePath = the resume file of the current project; false when the
// project has no name (never saved), so it can have no resume file.
bool BuildResumePath() {
  if (AppSettings.lastProjectPath[0] == 0 || DeriveProjectFileName() == 0) return false;
  U16Copy(ChosenFilePath, kPathUnits,
          std::u16string_view(AppSettings.lastProjectPath,
                              U16Length(AppSettings.lastProjectPath, kSettingsTextUnits)));
  EnsureMmpExtension();
  return true;
}

// A resumed export writes into outputFolder + mapName without asking, so a
// record is taken only when it is whole and its texts make a usable output.
bool IsUsableResumeRecord(ExportResumeRecord& r) {
  if (r.pieceColumn < 0 || r.pieceRow < 0 || r.piecesDone < 0) return false;
  const size_t folderLen = U16Length(r.outputFolder, 512);
  const size_t nameLen = U16Length(r.mapName, 64);
  if (folderLen == 0 || folderLen == 512 || nameLen == 0 || nameLen == 64) return false;
  std::string name;
  if (!Utf16ToUtf8(std::u16string_view(r.mapName, nameLen), name) || !IsPlainFileName(name))
    return false;
  std::string folder;
  if (!Utf16ToUtf8(std::u16string_view(r.outputFolder, folderLen), folder)) return false;
  // Nothing reads the project path; it only has to end within its array.
  if (U16Length(r.projectPath, 512) == 512) r.projectPath[511] = 0;
  return true;
}

}  // namespace

int LoadExportResumeFile() {
  if (!BuildResumePath()) return 0;
  const std::string path = PathForOpen(ChosenFilePath);
  if (path.empty()) return 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  ExportResumeRecord record;
  uint8_t extra = 0;
  const size_t n = std::fread(&record, 1, sizeof(record), f);
  const size_t more = std::fread(&extra, 1, 1, f);
  std::fclose(f);
  // A file of another size is damaged: resuming from half a record would
  // write the rest of the export somewhere else.
  if (n != sizeof(record) || more != 0 || !IsUsableResumeRecord(record)) return 0;
  ExportResume = record;
  return 1;
}

int SaveExportResumeFile() {
  if (!BuildResumePath()) return -1;
  const std::string path = PathForOpen(ChosenFilePath);
  const void* parts[1] = {&ExportResume};
  const size_t sizes[1] = {sizeof(ExportResume)};
  return WriteFileReplacing(path, parts, sizes, 1);
}

int DeleteExportResumeFile() {
  if (!BuildResumePath()) return -1;
  const std::string path = PathForOpen(ChosenFilePath);
  if (!path.empty()) std::remove(path.c_str());
  return 0;
}
