// Project files: the map style record written as a file, the readers of its
// older layouts with their upgrade steps, the open and save flows and the
// main window's title.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"

char16_t ChosenFilePath[kPathUnits];
int ProjectModified = 0;
char16_t ProjectFileName[512];

// ---- Small text helpers -----------------------------------------------------

namespace {

constexpr int kTitleUnits = 256;

// Index after the last '/' of a NUL-terminated text of at most `cap` units.
size_t NameStart(const char16_t* path, size_t cap) {
  size_t start = 0;
  for (size_t i = 0; i < cap && path[i] != 0; ++i)
    if (path[i] == u'/') start = i + 1;
  return start;
}

char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// The extension rule of the program's files: a path that ends in '.' and the
// three letters in any case gets them lower-cased; anything else (also an
// empty path) gets '.' and the letters appended, when there is room.
void EnsureExtension(char16_t* path, size_t cap, const char16_t* letters) {
  size_t len = U16Length(path, cap);
  if (len > 3 && path[len - 4] == u'.' && LowerAscii(path[len - 3]) == letters[0] &&
      LowerAscii(path[len - 2]) == letters[1] && LowerAscii(path[len - 1]) == letters[2]) {
    for (size_t i = len - 3; i < len; ++i) path[i] = LowerAscii(path[i]);
    return;
  }
  if (len + 4 >= cap) return;  // no room: the caller's length check refuses it
  path[len++] = u'.';
  for (int i = 0; i < 3; ++i) path[len++] = letters[i];
  path[len] = 0;
}

}  // namespace

void EnsurePrjExtension() { EnsureExtension(ChosenFilePath, kPathUnits, u"prj"); }

// The extension fixers of the other files share the rule.
void EnsureFileExtension(char16_t* path, size_t cap, const char16_t* letters) {
  EnsureExtension(path, cap, letters);
}

std::string PathForOpen(const char16_t* path) {
  std::string out;
  if (path == nullptr || path[0] == 0) return out;
  if (!Utf16ToUtf8(std::u16string_view(path, U16Length(path, kPathUnits)), out)) out.clear();
  return out;
}

int DeriveProjectFileName() {
  ProjectFileName[0] = 0;
  const char16_t* path = AppSettings.lastProjectPath;
  const size_t len = U16Length(path, kSettingsTextUnits);
  if (len == 0 || len >= kSettingsTextUnits) return 0;
  const size_t start = NameStart(path, len);
  size_t dot = len;
  for (size_t i = start; i < len; ++i)
    if (path[i] == u'.') dot = i;
  if (dot == len) return 0;  // no dot: no name
  const size_t n = dot - start;
  std::memcpy(ProjectFileName, path + start, n * sizeof(char16_t));
  ProjectFileName[n] = 0;
  return int(n);
}

// ---- Older layouts and their upgrade ----------------------------------------

namespace {

enum Upgrade : int { kNone = 0, kNewFields = 1, kGlow = 2, kLegacy = 4 };
enum Kept : int { kKeepNothing, kKeepGeometry, kKeepSizeAndArea };

struct StyleLayout {
  uint32_t signature;
  uint32_t bodyBytes;
  int upgrades;
  bool preset;  // accepted only where presets are (LoadStyleFromFile)
  Kept kept;    // kept across the read when taking a style out of a file
};

constexpr uint32_t kLongBody = 14712;
constexpr uint32_t kMidBody = 14648;
constexpr uint32_t kShortBody = 3536;

constexpr StyleLayout kStyleLayouts[] = {
    {FourCC('T', 'L', '1', '3'), kLongBody, kNone, false, kKeepGeometry},
    {FourCC('T', 'L', '1', '2'), kMidBody, kNone, false, kKeepGeometry},
    {FourCC('T', 'L', '1', '1'), kMidBody, kNewFields, false, kKeepGeometry},
    {FourCC('T', 'L', 'V', 'X'), kMidBody, kNewFields, false, kKeepGeometry},
    {FourCC('T', 'L', 'V', '9'), kMidBody, kNewFields | kGlow, false, kKeepGeometry},
    {FourCC('T', 'L', 'V', '6'), kShortBody, kNewFields | kGlow | kLegacy, false, kKeepGeometry},
    {FourCC('T', 'L', 'V', '5'), kShortBody, kNewFields | kGlow | kLegacy, false,
     kKeepSizeAndArea},
    {FourCC('T', 'L', 'V', '4'), kShortBody, kNewFields | kGlow | kLegacy, false,
     kKeepSizeAndArea},
    {FourCC('P', 'R', '1', '3'), kLongBody, kNone, true, kKeepGeometry},
    {FourCC('P', 'R', '1', '2'), kMidBody, kNone, true, kKeepGeometry},
    {FourCC('P', 'R', '1', '1'), kMidBody, kNewFields, true, kKeepGeometry},
    {FourCC('P', 'R', 'S', 'X'), kMidBody, kNewFields, true, kKeepGeometry},
    {FourCC('P', 'R', 'S', '9'), kMidBody, kNewFields | kGlow, true, kKeepGeometry},
    {FourCC('P', 'R', 'S', '7'), kShortBody, kNewFields | kGlow | kLegacy, true, kKeepGeometry},
    {FourCC('P', 'R', 'S', '6'), kShortBody, kNewFields | kGlow | kLegacy, true, kKeepGeometry},
    {FourCC('P', 'R', 'S', '5'), kShortBody, kNewFields | kGlow | kLegacy, true,
     kKeepSizeAndArea},
    {FourCC('P', 'R', 'S', '4'), kShortBody, kNewFields | kGlow | kLegacy, true,
     kKeepSizeAndArea},
};

const StyleLayout* FindLayout(uint32_t signature, bool presetSignatures) {
  for (const StyleLayout& layout : kStyleLayouts)
    if (layout.signature == signature && (presetSignatures || !layout.preset)) return &layout;
  return nullptr;
}

struct Geometry {
  int32_t imageWidth, imageHeight;
  double west, north, east, south;
  int32_t mapMode, pieceSizeIndex, zoomLevel, tileSize, projection;
};

Geometry TakeGeometry(const MapStyleRecord& r) {
  return {r.imageWidth, r.imageHeight, r.areaWest,  r.areaNorth, r.areaEast, r.areaSouth,
          r.mapMode,    r.pieceSizeIndex, r.zoomLevel, r.tileSize, r.projection};
}

void PutGeometry(MapStyleRecord& r, const Geometry& g, Kept kept) {
  r.imageWidth = g.imageWidth;
  r.imageHeight = g.imageHeight;
  r.areaWest = g.west;
  r.areaNorth = g.north;
  r.areaEast = g.east;
  r.areaSouth = g.south;
  if (kept != kKeepGeometry) return;
  r.mapMode = g.mapMode;
  r.pieceSizeIndex = g.pieceSizeIndex;
  r.zoomLevel = g.zoomLevel;
  r.tileSize = g.tileSize;
  r.projection = g.projection;
}

template <size_t N>
void TerminateText(char16_t (&text)[N]) {
  if (U16Length(text, N) == N) text[N - 1] = 0;
}

}  // namespace

void MoveLegacyEffects(MapStyleRecord& record) {
  static_assert(sizeof(record.legacyEffects) == 2380);
  std::memcpy(record.effects, record.legacyEffects, sizeof(record.legacyEffects));
}

void ConvertLegacyGlow(MapStyleRecord& record) {
  for (EffectSettings& e : record.effects) {
    if ((e.flags & 1) == 0) continue;
    // Older layouts drew glows at four times the size and twice the alpha.
    const uint32_t alpha = (e.glowColor >> 24) >> 1;
    e.glowColor = (e.glowColor & 0x00FFFFFFu) | (alpha << 24);
    e.glowSize /= 4;
    if (e.glowSize == 0) e.glowSize = 1;
  }
}

void ResetNewStyleFields(MapStyleRecord& record) {
  record.miniGolfColor = 0xFF8AD3AF;
  record.swimmingPoolColor = 0xFF0BE3FA;
  record.treeColor = 0xFF779B43;
  record.stadiumColor = 0xFF8CC78B;
  record.athleticsTrackColor = 0xFFB3825F;
  static constexpr uint32_t kPitchSurfaces[6] = {0xFF55AF33, 0xFFAF4738, 0xFFC16B5A,
                                                 0xFF73B300, 0xFF7887AE, 0xFFF4DAA5};
  std::memcpy(record.pitchSurfaceColors, kPitchSurfaces, sizeof(kPitchSurfaces));
  record.showTrees = 1;
  record.showStadium = 1;
  record.showAthleticsTrack = 1;
  record.showPitchMarking = 1;
  record.alwaysShowCapitals = 0;
  record.showMiniGolf = 1;
  record.showSwimmingPools = 1;
  record.populationFilterStep = 0;
  for (EffectSettings& e : record.effects) {
    e.deformOn = 0;
    e.deformLevel = 0;  // older files had no fringes: fine, not the new default
  }
}

void TerminateStyleTexts(MapStyleRecord& record) {
  for (FontSlot& slot : record.fonts) {
    TerminateText(slot.fontFile);
    TerminateText(slot.faceName);
  }
}

int ReadStyleFile(const char16_t* path, MapStyleRecord& record, bool presetSignatures) {
  const std::string name = PathForOpen(path);
  if (name.empty()) return -1;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return -1;

  // The live record changes only when the whole file was accepted. Bytes
  // without a default (reserved stretches, legacy effects) carry over from
  // the record as they would when the defaults were written over it.
  static MapStyleRecord scratch;
  scratch = record;
  ResetMapStyleDefaults(scratch);
  const Geometry geometry = TakeGeometry(scratch);
  const int32_t pedestrianDisplayOn = scratch.pedestrianLine.displayOn;

  uint32_t header[2] = {0, 0};
  const StyleLayout* layout = nullptr;
  bool ok = std::fread(header, 1, sizeof(header), f) == sizeof(header);
  if (ok) layout = FindLayout(header[0], presetSignatures);
  ok = ok && layout != nullptr && header[1] == kFormatVersion;
  // A body shorter than its layout is a damaged file, not an older one.
  if (ok)
    ok = std::fread(reinterpret_cast<uint8_t*>(&scratch) + 8, 1, layout->bodyBytes, f) ==
         layout->bodyBytes;
  std::fclose(f);
  if (!ok) return -1;

  scratch.signature = header[0];
  scratch.version = header[1];
  if (layout->upgrades & kLegacy) {
    // The short body overwrote the pedestrian switch with other data.
    scratch.pedestrianLine.displayOn = pedestrianDisplayOn;
    MoveLegacyEffects(scratch);
  }
  if (layout->upgrades & kGlow) ConvertLegacyGlow(scratch);
  if (layout->upgrades & kNewFields) ResetNewStyleFields(scratch);
  // A style taken out of any file keeps the geometry of the project.
  if (presetSignatures) PutGeometry(scratch, geometry, layout->kept);
  TerminateStyleTexts(scratch);
  // A zoom level outside the levels a map can have (a damaged or foreign
  // file) would make the piece grid and the export count tiles of no size.
  if (scratch.zoomLevel < 4 || scratch.zoomLevel > 17) scratch.zoomLevel = geometry.zoomLevel;
  record = scratch;
  return 0;
}

// ---- Open and save ----------------------------------------------------------

int LoadProjectFile(const char16_t* path) {
  if (ReadStyleFile(path, MapStyle, false) != 0) return -1;
  ProjectModified = 0;
  return 0;
}

namespace {

void SwapNorthSouth() {
  if (MapStyle.areaSouth > MapStyle.areaNorth) {
    const double t = MapStyle.areaSouth;
    MapStyle.areaSouth = MapStyle.areaNorth;
    MapStyle.areaNorth = t;
  }
}

// Writes MapStyle as a current-layout project to ChosenFilePath and makes
// that path the project's. On failure nothing changes but the message.
int WriteProjectToChosenPath() {
  const size_t len = U16Length(ChosenFilePath, kPathUnits);
  const std::string name = PathForOpen(ChosenFilePath);
  int result = -1;
  if (len > 0 && len < size_t(kSettingsTextUnits) && !name.empty()) {
    static MapStyleRecord out;
    out = MapStyle;
    out.signature = kStyleSignature;
    out.version = kFormatVersion;
    const void* parts[1] = {&out};
    const size_t sizes[1] = {sizeof(out)};
    result = WriteFileReplacing(name, parts, sizes, 1);
  }
  if (result != 0) {
    ShowMessageSeam(GetUiText(12), 10);
    return -1;
  }
  MapStyle.signature = kStyleSignature;
  MapStyle.version = kFormatVersion;
  ProjectModified = 0;
  // The project is now the file that was written, extension fixed included.
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits,
          std::u16string_view(ChosenFilePath, len));
  return 0;
}

}  // namespace

int OpenProjectDialog() {
  U16Copy(ChosenFilePath, kPathUnits,
          std::u16string_view(AppSettings.lastProjectPath,
                              U16Length(AppSettings.lastProjectPath, kSettingsTextUnits)));
  if (ChooseFileSeam(0, ChosenFilePath, GetUiText(59), 1) == 0) return -1;
  // A path the settings cannot hold could not be saved back to: refuse it
  // before the current project is replaced.
  const size_t len = U16Length(ChosenFilePath, kPathUnits);
  if (len == 0 || len >= size_t(kSettingsTextUnits)) return -1;
  if (LoadProjectFile(ChosenFilePath) != 0) return -1;
  U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits,
          std::u16string_view(ChosenFilePath, len));
  SwapNorthSouth();
  return 0;
}

int SaveProjectAs() {
  U16Copy(ChosenFilePath, kPathUnits,
          std::u16string_view(AppSettings.lastProjectPath,
                              U16Length(AppSettings.lastProjectPath, kSettingsTextUnits)));
  if (ChooseFileSeam(0, ChosenFilePath, GetUiText(59), 0) == 0) return -1;
  EnsurePrjExtension();
  return WriteProjectToChosenPath();
}

int SaveProject() {
  if (AppSettings.lastProjectPath[0] == 0 || DeriveProjectFileName() == 0)
    return SaveProjectAs();
  U16Copy(ChosenFilePath, kPathUnits,
          std::u16string_view(AppSettings.lastProjectPath,
                              U16Length(AppSettings.lastProjectPath, kSettingsTextUnits)));
  EnsurePrjExtension();
  return WriteProjectToChosenPath();
}

int UpdateWindowTitle() {
  std::u16string title = GetUiText(38);
  std::u16string name;
  if (AppSettings.lastProjectPath[0] != 0 && DeriveProjectFileName() > 0) name = ProjectFileName;
  if (name.empty()) name = GetUiText(39);
  const std::u16string mark = ProjectModified == 1 ? GetUiText(40) : u"";
  // The title holds 255 units: a long name is cut and ends in "...".
  const size_t room = kTitleUnits - 1;
  if (title.size() + name.size() + mark.size() > room) {
    const size_t fixed = title.size() + mark.size() + 3;
    name.resize(fixed < room ? room - fixed : 0);
    name += u"...";
  }
  title += name;
  title += mark;
  if (title.size() > room) title.resize(room);
  return SetWindowTitleSeam(title.c_str());
}
