// Preset files (colour schemes): a map style with three JPEG XL preview
// pictures behind it, their rendering, encoding and decoding, saving, loading
// with the conversion of older presets, and the scan of the Presets folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "platform/jxl_codec.h"

MapStyleRecord PresetStyle;
int PresetStyleValid = 0;
uint8_t* PresetPreviewBlobs[kPresetBlobCount];
uint8_t* PresetPreviewImages[kPresetPreviewCount];
int PresetPreviewReady[kPresetPreviewCount];
char16_t PresetNames[kMaxPresets][kPresetNameUnits];
int PresetCount = 0;
int PresetSelected = 0;
char16_t PresetPath[kPathUnits];

// Squares of one centre at city-district, city and country scale.
const double PresetPreviewAreas[kPresetPreviewCount][4] = {
    {11.578613333574793, 48.15347671585559, 11.601340803995498, 48.130749245434885},
    {11.408157305419508, 48.323932744010875, 11.771796832150784, 47.9602932172796},
    {10.862698015322593, 48.86939203410779, 12.317256122247699, 47.414833927182684},
};

static_assert(kPresetPreviewEdge == kJxlPreviewEdge);

namespace {

constexpr int kPreviewQuality = 90;
constexpr uint32_t kOldPresetSignature = FourCC('P', 'R', '1', '2');
constexpr uint32_t kOldPresetBody = 14648;

// The name part of a path: after the last '/', cut at the last dot unless
// that dot is the first character.
std::u16string NameWithoutExtension(const char16_t* path, size_t cap) {
  const size_t len = U16Length(path, cap);
  size_t start = 0;
  for (size_t i = 0; i < len; ++i)
    if (path[i] == u'/') start = i + 1;
  std::u16string name(path + start, len - start);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot != 0) name.resize(dot);
  return name;
}

bool SetPresetPath(const std::u16string& path) {
  PresetPath[0] = 0;
  // Room for ".prs" as well, so the extension rule never cuts the name.
  if (path.size() + 4 >= size_t(kPathUnits)) return false;
  U16Copy(PresetPath, kPathUnits, path);
  EnsurePrsExtension();
  return true;
}

bool g_automaticSave = false;  // set while an older preset is converted

// Writes PresetStyle and its blobs as a current-layout preset to PresetPath.
int WritePresetFile() {
  PresetStyle.signature = kPresetSignature;
  PresetStyle.version = kFormatVersion;
  // A size without a blob would make the file claim bytes it does not have.
  for (int i = 0; i < kPresetBlobCount; ++i)
    if (PresetPreviewBlobs[i] == nullptr) PresetStyle.presetPreviewSizes[i] = 0;
  const void* parts[1 + kPresetBlobCount];
  size_t sizes[1 + kPresetBlobCount];
  int count = 0;
  parts[count] = &PresetStyle;
  sizes[count++] = sizeof(PresetStyle);
  for (int i = 0; i < kPresetBlobCount; ++i) {
    if (PresetPreviewBlobs[i] == nullptr || PresetStyle.presetPreviewSizes[i] == 0) continue;
    parts[count] = PresetPreviewBlobs[i];
    sizes[count++] = PresetStyle.presetPreviewSizes[i];
  }
  if (WriteFileReplacing(PathForOpen(PresetPath), parts, sizes, count) == 0) return 0;
  // The user asked for this save and must learn that it failed; the silent
  // conversion of an older preset simply tries again next time.
  if (!g_automaticSave) ShowMessageSeam(GetUiText(12), 10);
  return -1;
}

bool AllocatePreviewImage(int entry) {
  if (PresetPreviewImages[entry] == nullptr)
    PresetPreviewImages[entry] = static_cast<uint8_t*>(std::calloc(kPresetPreviewBytes, 1));
  return PresetPreviewImages[entry] != nullptr;
}

// Renders, encodes and writes by mode. With `needRenders` nothing is written
// unless all three previews were rendered (the automatic conversion must not
// store pictures left over from another preset).
int SavePresetWith(int mode, bool needRenders) {
  PresetStyle.imageWidth = kPresetPreviewEdge;
  PresetStyle.imageHeight = kPresetPreviewEdge;
  PresetStyle.mapMode = 0;
  bool rendered = true;
  for (int entry = 0; entry < kPresetPreviewCount; ++entry) {
    PresetStyle.areaWest = PresetPreviewAreas[entry][0];
    PresetStyle.areaNorth = PresetPreviewAreas[entry][1];
    PresetStyle.areaEast = PresetPreviewAreas[entry][2];
    PresetStyle.areaSouth = PresetPreviewAreas[entry][3];
    const int outcome = RenderPresetPreview(entry);
    if (outcome != 0) {
      rendered = false;
      // Nothing will be written. A failed render ends the renders; a place
      // without data leaves the others to be rendered and shown.
      if (needRenders && outcome < 0) break;
      // The picture holds nothing of this preset (blank, or another
      // preset's): the entry is written without one.
      DropPresetPreviewBlob(entry);
      continue;
    }
    // A preview that cannot be encoded (no memory) is missing like one that
    // could not be rendered: the automatic conversion then writes nothing.
    if (EncodePresetPreview(entry) != 0) rendered = false;
  }
  int result = -1;
  if (rendered || !needRenders) {
    g_automaticSave = needRenders;
    if (mode == 0) result = SavePresetUnderLastName();
    else if (mode == 1) result = SaveSelectedPreset();
    else result = SavePresetAs();
    g_automaticSave = false;
  }
  FreePresetPreviewBlobs();
  return result;
}

bool MatchesPattern(const std::string& name, const char* pattern) {
  // The one form in use: "*" followed by a suffix, compared without case.
  std::string_view p(pattern);
  if (p.empty() || p[0] != '*') return name == p;
  p.remove_prefix(1);
  if (name.size() < p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    char a = name[name.size() - p.size() + i], b = p[i];
    if (a >= 'A' && a <= 'Z') a = char(a + 32);
    if (b >= 'A' && b <= 'Z') b = char(b + 32);
    if (a != b) return false;
  }
  return true;
}

void ScanFolder(const std::filesystem::path& folder, const char* pattern,
                int (*callback)(const char*, int)) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  // Listed by name, as the Windows file system lists them.
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) {
              return a.path().filename().string() < b.path().filename().string();
            });
  for (const fs::directory_entry& e : entries) {
    const std::string full = e.path().string();
    if (full.size() > 259) continue;
    const bool isDir = e.is_directory(ec) && !e.is_symlink(ec);
    if (MatchesPattern(e.path().filename().string(), pattern)) callback(full.c_str(), isDir);
  }
  for (const fs::directory_entry& e : entries)
    if (e.is_directory(ec) && !e.is_symlink(ec) && e.path().string().size() <= 259)
      ScanFolder(e.path(), pattern, callback);
}

}  // namespace

int DefaultFindFilesRecursive(const std::string& folder, const char* pattern,
                              int (*callback)(const char* path, int isDirectory)) {
  if (folder.empty()) return -1;
  ScanFolder(std::filesystem::path(folder), pattern, callback);
  return 0;
}

std::u16string PresetsFolderPath() {
  const std::u16string folder = UserSettingsFolder();
  if (folder.empty()) return folder;
  return folder + u"Presets/";
}

void EnsurePrsExtension() { EnsureFileExtension(PresetPath, kPathUnits, u"prs"); }

void StripPrsExtension() {
  const size_t len = U16Length(PresetPath, kPathUnits);
  if (len < 4 || PresetPath[len - 4] != u'.') return;
  char16_t ext[3];
  for (int i = 0; i < 3; ++i) {
    const char16_t c = PresetPath[len - 3 + i];
    ext[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  }
  if (ext[0] == u'p' && ext[1] == u'r' && ext[2] == u's') PresetPath[len - 4] = 0;
}

void BuildSelectedPresetPath() {
  PresetPath[0] = 0;
  if (PresetSelected < 0 || PresetSelected >= PresetCount) return;
  const std::u16string folder = PresetsFolderPath();
  if (folder.empty()) return;
  U16Copy(PresetPath, kPathUnits,
          folder + std::u16string(PresetNames[PresetSelected],
                                  U16Length(PresetNames[PresetSelected], kPresetNameUnits)));
}

void FreePresetPreviewBlobs() {
  for (uint8_t*& blob : PresetPreviewBlobs) {
    std::free(blob);
    blob = nullptr;
  }
}

void FreePresetPreviewImages() {
  for (uint8_t*& image : PresetPreviewImages) {
    std::free(image);
    image = nullptr;
  }
  std::fill(std::begin(PresetPreviewReady), std::end(PresetPreviewReady), 0);
}

// 0 when the entry's picture holds the preset's preview; 1 when no installed
// region has data of its own in the style's area (nothing rendered); -1 when
// the render failed.
int RenderPresetPreview(int entry) {
  if (entry < 0 || entry >= kPresetPreviewCount) return -1;
  StyleBackup = MapStyle;
  MapStyle = PresetStyle;
  // Where no installed region has data of its own the render draws nothing of
  // the place but the land: no picture of the preset to show or to store.
  if (!AnyRegionDetailInView()) {
    MapStyle = StyleBackup;
    PresetPreviewReady[entry] = 0;
    return 1;
  }
  const uint8_t* rgba = nullptr;
  const bool haveMap = RenderPresetMapSeam(entry, &rgba) == 0 && rgba != nullptr &&
                       MapStyle.imageWidth == kPresetPreviewEdge &&
                       MapStyle.imageHeight == kPresetPreviewEdge;
  const bool havePicture = AllocatePreviewImage(entry);
  if (haveMap && havePicture) {
    // Over a checkerboard of 8-pixel cells, grey 96 in the top-left one.
    uint8_t* out = PresetPreviewImages[entry];
    for (int y = 0; y < kPresetPreviewEdge; ++y) {
      for (int x = 0; x < kPresetPreviewEdge; ++x) {
        const uint8_t* p = rgba + (size_t(y) * kPresetPreviewEdge + x) * 4;
        uint8_t* o = out + (size_t(y) * kPresetPreviewEdge + x) * 3;
        const int grey = (((x >> 3) + (y >> 3)) & 1) ? 160 : 96;
        const int a = p[3];
        for (int c = 0; c < 3; ++c) o[c] = uint8_t((p[c] * a + (255 - a) * grey) / 255);
      }
    }
  }
  ReleasePresetMapSeam();
  MapStyle = StyleBackup;
  PresetPreviewReady[entry] = haveMap && havePicture;
  return haveMap && havePicture ? 0 : -1;
}

void DropPresetPreviewBlob(int entry) {
  if (entry < 0 || entry >= kPresetPreviewCount) return;
  std::free(PresetPreviewBlobs[entry]);
  PresetPreviewBlobs[entry] = nullptr;
  PresetStyle.presetPreviewSizes[entry] = 0;
}

int EncodePresetPreview(int entry) {
  if (entry < 0 || entry >= kPresetPreviewCount) return -1;
  DropPresetPreviewBlob(entry);
  if (PresetPreviewImages[entry] == nullptr) return -1;
  const int quality = AppSettings.quality;
  AppSettings.quality = kPreviewQuality;
  uint8_t* blob = nullptr;
  const size_t size = EncodeJxlPreview(PresetPreviewImages[entry], &blob);
  AppSettings.quality = quality;
  if (size == 0 || size > UINT32_MAX) {
    std::free(blob);
    return -1;
  }
  PresetPreviewBlobs[entry] = blob;
  PresetStyle.presetPreviewSizes[entry] = uint32_t(size);
  return 0;
}

int DecodePresetPreview(int entry) {
  if (entry < 0 || entry >= kPresetPreviewCount) return 0;
  int ok = 0;
  uint8_t* blob = PresetPreviewBlobs[entry];
  const uint32_t size = PresetStyle.presetPreviewSizes[entry];
  if (blob != nullptr && size != 0 && AllocatePreviewImage(entry)) {
    float* samples = nullptr;
    uint64_t width = 0, height = 0;
    JxlBasicInfo info;
    std::memset(&info, 0, sizeof(info));
    // Only a picture of exactly the preview's shape may be written into it.
    if (DecodeJxlBlob(blob, size, &samples, &width, &height, &info) &&
        width == kPresetPreviewEdge && height == kPresetPreviewEdge &&
        info.num_color_channels == 3 && info.num_extra_channels == 0 &&
        info.bits_per_sample >= 1 && info.bits_per_sample <= 8 &&
        ConvertJxlSamples(samples, info, PresetPreviewImages[entry]) == 0)
      ok = 1;
    std::free(samples);
  }
  std::free(blob);
  PresetPreviewBlobs[entry] = nullptr;
  PresetStyle.presetPreviewSizes[entry] = 0;
  PresetPreviewReady[entry] = ok;
  return ok;
}

int SaveSelectedPreset() {
  BuildSelectedPresetPath();
  if (PresetPath[0] == 0) return -1;
  return WritePresetFile();
}

int SavePresetUnderLastName() {
  if (AppSettings.presetsFolder[0] == 0) return -1;
  const std::u16string name = NameWithoutExtension(AppSettings.presetsFolder, kSettingsTextUnits);
  const std::u16string folder = PresetsFolderPath();
  if (name.empty() || folder.empty() || !SetPresetPath(folder + name)) return -1;
  return WritePresetFile();
}

int SavePresetAs() {
  const std::u16string folder = PresetsFolderPath();
  if (folder.empty()) return -1;
  U16Copy(ChosenFilePath, kPathUnits, folder);
  if (ChooseFileSeam(0, ChosenFilePath, GetUiText(58), 0) == 0 || ChosenFilePath[0] == 0)
    return -1;
  // Whatever folder was chosen, presets live in the Presets folder.
  const std::u16string name = NameWithoutExtension(ChosenFilePath, kPathUnits);
  if (name.empty() || !SetPresetPath(folder + name)) return -1;
  return WritePresetFile();
}

int SavePreset(int mode) { return SavePresetWith(mode, false); }

int WritePresetTo(const std::u16string& path) {
  if (!SetPresetPath(path)) return -1;
  g_automaticSave = true;  // no message box: the caller reports the failure
  const int result = WritePresetFile();
  g_automaticSave = false;
  return result;
}

int LoadPreset() {
  FreePresetPreviewBlobs();
  PresetStyleValid = 0;
  // The pictures still hold the last preset's previews until this one's
  // are decoded or rendered.
  std::fill(std::begin(PresetPreviewReady), std::end(PresetPreviewReady), 0);
  // A preset that cannot be read leaves the defaults, never a zero style.
  static MapStyleRecord scratch;
  std::memset(&scratch, 0, sizeof(scratch));
  ResetMapStyleDefaults(scratch);
  PresetStyle = scratch;

  BuildSelectedPresetPath();
  const std::string path = PathForOpen(PresetPath);
  if (path.empty()) return -1;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  long long fileBytes = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) fileBytes = std::ftell(f);
  std::rewind(f);

  uint32_t header[2] = {0, 0};
  bool ok = fileBytes >= 8 && std::fread(header, 1, sizeof(header), f) == sizeof(header) &&
            header[1] == kFormatVersion;
  uint8_t* blobs[kPresetBlobCount] = {};
  uint8_t* body = reinterpret_cast<uint8_t*>(&scratch) + 8;
  if (ok && header[0] == kPresetSignature) {
    ok = std::fread(body, 1, sizeof(scratch) - 8, f) == sizeof(scratch) - 8;
    if (ok && scratch.presetPreviewSizes[0] != 0) {
      // The sizes come from the file: together they must fit in what follows.
      unsigned long long total = 0;
      for (uint32_t s : scratch.presetPreviewSizes) total += s;
      ok = total <= static_cast<unsigned long long>(fileBytes) - sizeof(scratch);
      for (int i = 0; ok && i < kPresetBlobCount; ++i) {
        const uint32_t s = scratch.presetPreviewSizes[i];
        if (s == 0) continue;
        blobs[i] = static_cast<uint8_t*>(std::malloc(s));
        ok = blobs[i] != nullptr && std::fread(blobs[i], 1, s, f) == s;
      }
    } else if (ok) {
      // Blobs are read only when the first one is there.
      std::memset(scratch.presetPreviewSizes, 0, sizeof(scratch.presetPreviewSizes));
    }
  } else if (ok && header[0] == kOldPresetSignature) {
    ok = std::fread(body, 1, kOldPresetBody, f) == kOldPresetBody;
  } else {
    ok = false;
  }
  std::fclose(f);
  if (!ok) {
    for (uint8_t* b : blobs) std::free(b);
    return -1;
  }

  scratch.signature = header[0];
  scratch.version = header[1];
  TerminateStyleTexts(scratch);
  PresetStyle = scratch;
  PresetStyleValid = 1;
  for (int i = 0; i < kPresetBlobCount; ++i) PresetPreviewBlobs[i] = blobs[i];

  bool previewsOk = true;
  for (int entry = 0; entry < kPresetPreviewCount && previewsOk; ++entry)
    previewsOk = DecodePresetPreview(entry) == 1;
  FreePresetPreviewBlobs();
  if (!previewsOk) {
    // No usable previews (always so for an older preset): render new ones and
    // store the preset over itself in the current layout.
    SavePresetWith(1, true);
  }
  return 0;
}

int LoadStyleFromFile() {
  U16Copy(ChosenFilePath, kPathUnits,
          std::u16string_view(AppSettings.presetsFolder,
                              U16Length(AppSettings.presetsFolder, kSettingsTextUnits)));
  if (ChooseFileSeam(0, ChosenFilePath, GetUiText(466), 1) == 0) return -1;
  const size_t len = U16Length(ChosenFilePath, kPathUnits);
  if (len < size_t(kSettingsTextUnits))
    U16Copy(AppSettings.presetsFolder, kSettingsTextUnits,
            std::u16string_view(ChosenFilePath, len));
  if (ReadStyleFile(ChosenFilePath, MapStyle, true) != 0) return -1;
  ProjectModified = 0;
  return 0;
}

int CollectPresetName(const char* path, int isDirectory) {
  if (isDirectory || PresetCount >= kMaxPresets || path == nullptr) return 0;
  const char* name = std::strrchr(path, '/');
  name = name ? name + 1 : path;
  std::u16string name16;
  // A longer name could not be found again when the preset is loaded.
  if (!Utf8ToUtf16(name, name16) || name16.empty() || name16.size() >= size_t(kPresetNameUnits))
    return 0;
  U16Copy(PresetNames[PresetCount], kPresetNameUnits, name16);
  ++PresetCount;
  return 0;
}

int ScanPresetsFolder() {
  PresetCount = 0;
  const std::u16string folder = PresetsFolderPath();
  if (folder.empty()) return 0;
  FindFilesSeam(ToUtf8(folder), "*.prs", CollectPresetName);
  return PresetCount;
}
