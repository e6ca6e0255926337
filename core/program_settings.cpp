// Program settings: the defaults, the desktop-size check and the settings
// file "Tervisol.prf" (a raw dump of ProgramSettings, no header).
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"

ProgramSettings AppSettings;
std::string SettingsPathW;

#define TV_CHECK_SETTING(field, off) static_assert(offsetof(ProgramSettings, field) == off, #field)
TV_CHECK_SETTING(dontShowAgainFlags, 0);
TV_CHECK_SETTING(reserved4, 4);
TV_CHECK_SETTING(showQuickHelp, 8);
TV_CHECK_SETTING(windowX, 12);
TV_CHECK_SETTING(windowY, 16);
TV_CHECK_SETTING(windowWidth, 20);
TV_CHECK_SETTING(windowHeight, 24);
TV_CHECK_SETTING(language, 28);
TV_CHECK_SETTING(mouseTool, 32);
TV_CHECK_SETTING(tileFormat, 36);
TV_CHECK_SETTING(imageFormat, 38);
TV_CHECK_SETTING(quality, 40);
TV_CHECK_SETTING(lastProjectPath, 44);
TV_CHECK_SETTING(imagesFolder, 1068);
TV_CHECK_SETTING(coordinateFormat, 2092);
TV_CHECK_SETTING(presetsFolder, 2096);
TV_CHECK_SETTING(reserved3120, 3120);
TV_CHECK_SETTING(windowStateFlags, 3124);
TV_CHECK_SETTING(lastTrackPath, 3128);
TV_CHECK_SETTING(tilesAsMbtiles, 4152);
TV_CHECK_SETTING(geotiffPieces, 4154);
TV_CHECK_SETTING(geotiffJpeg, 4156);
TV_CHECK_SETTING(editorPreviewSize, 4158);
TV_CHECK_SETTING(restoreX, 4160);
TV_CHECK_SETTING(restoreY, 4164);
TV_CHECK_SETTING(restoreWidth, 4168);
TV_CHECK_SETTING(restoreHeight, 4172);
TV_CHECK_SETTING(uiTheme, 4176);
#undef TV_CHECK_SETTING

namespace {

constexpr int kNotPlaced = 0x10000;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 740;
// Window sizes beyond this are damage, not a desktop.
constexpr int kMaxWindowEdge = 32768;

void SetFolderDefault(char16_t* field, const std::u16string& folder, const char16_t* sub) {
  field[0] = 0;
  if (folder.empty()) {
    // No user folder: the paths stay relative, as the program always did.
    U16Copy(field, kSettingsTextUnits, sub);
    return;
  }
  U16Copy(field, kSettingsTextUnits, folder + sub);
}

template <typename T>
void KeepInRange(T& value, long long low, long long high, T fallback) {
  if (static_cast<long long>(value) < low || static_cast<long long>(value) > high) value = fallback;
}

// Repairs what a damaged or foreign file may hold: texts that the file cut
// or left unterminated, and values that later index tables or size buffers.
void RepairSettings(ProgramSettings& s, const ProgramSettings& d, size_t bytesRead) {
  struct TextField {
    char16_t* value;
    const char16_t* fallback;
    size_t offset;
  };
  const TextField texts[] = {
      {s.lastProjectPath, d.lastProjectPath, offsetof(ProgramSettings, lastProjectPath)},
      {s.imagesFolder, d.imagesFolder, offsetof(ProgramSettings, imagesFolder)},
      {s.presetsFolder, d.presetsFolder, offsetof(ProgramSettings, presetsFolder)},
      {s.lastTrackPath, d.lastTrackPath, offsetof(ProgramSettings, lastTrackPath)},
  };
  const size_t textBytes = kSettingsTextUnits * sizeof(char16_t);
  for (const TextField& t : texts) {
    // A field the file ends in is whole when its terminator was read.
    size_t unitsRead = kSettingsTextUnits;
    if (bytesRead > t.offset && bytesRead < t.offset + textBytes)
      unitsRead = (bytesRead - t.offset) / sizeof(char16_t);
    else if (bytesRead <= t.offset)
      continue;  // not in the file: the default stays
    if (U16Length(t.value, unitsRead) == unitsRead) std::memcpy(t.value, t.fallback, textBytes);
  }
  // A language the program does not know shows English, as the text lookup
  // does for it, not the system language of the setting 0.
  if (s.language < 0 || s.language > 4) s.language = 2;
  KeepInRange(s.tileFormat, 0, 4, d.tileFormat);
  KeepInRange(s.imageFormat, 0, 6, d.imageFormat);
  KeepInRange(s.quality, 1, 100, d.quality);
  KeepInRange(s.coordinateFormat, 0, 2, d.coordinateFormat);
  KeepInRange(s.tilesAsMbtiles, 0, 1, d.tilesAsMbtiles);
  KeepInRange(s.geotiffPieces, 0, 1, d.geotiffPieces);
  KeepInRange(s.geotiffJpeg, 0, 1, d.geotiffJpeg);
  KeepInRange(s.editorPreviewSize, 0, 2, d.editorPreviewSize);
  KeepInRange(s.uiTheme, 0, 1, d.uiTheme);
  KeepInRange(s.windowWidth, 1, kMaxWindowEdge, d.windowWidth);
  KeepInRange(s.windowHeight, 1, kMaxWindowEdge, d.windowHeight);
  KeepInRange(s.restoreWidth, 1, kMaxWindowEdge, d.restoreWidth);
  KeepInRange(s.restoreHeight, 1, kMaxWindowEdge, d.restoreHeight);
}

}  // namespace

std::u16string UserSettingsFolder() {
  const std::string base = UserAppDataFolder();
  if (base.empty()) return std::u16string();
  MakeFolders(base);  // the per-user data folder itself is created if missing
  return ToUtf16(base + NativePath(std::string_view("Quennark\\Tervisol 14\\")));
}

void SetProgramSettingsDefaults() {
  const uint32_t flags = AppSettings.dontShowAgainFlags;  // never reset by the defaults
  std::memset(&AppSettings, 0, sizeof(AppSettings));
  AppSettings.dontShowAgainFlags = flags;
  const std::u16string folder = UserSettingsFolder();
  SetFolderDefault(AppSettings.lastProjectPath, folder, u"Projects/");
  SetFolderDefault(AppSettings.presetsFolder, folder, u"Presets/");
  SetFolderDefault(AppSettings.imagesFolder, folder, u"Images/");
  AppSettings.showQuickHelp = 1;
  AppSettings.windowX = kNotPlaced;
  AppSettings.windowY = kNotPlaced;
  AppSettings.windowWidth = kMinWidth;
  AppSettings.windowHeight = kMinHeight;
  AppSettings.language = 0;
  AppSettings.mouseTool = 0;
  AppSettings.tileFormat = 1;
  AppSettings.imageFormat = 5;
  AppSettings.quality = 80;
  AppSettings.coordinateFormat = 0;
  AppSettings.reserved3120 = 1;
  AppSettings.windowStateFlags = 1;
  AppSettings.tilesAsMbtiles = 0;
  AppSettings.geotiffPieces = 1;
  AppSettings.geotiffJpeg = 1;
  AppSettings.editorPreviewSize = 2;
  AppSettings.restoreX = kNotPlaced;
  AppSettings.restoreY = kNotPlaced;
  AppSettings.restoreWidth = kMinWidth;
  AppSettings.restoreHeight = kMinHeight;
  AppSettings.uiTheme = 0;
}

int LoadProgramSettings() {
  SetProgramSettingsDefaults();

  int width = 0, height = 0;
  if (ScreenSizeSeam(width, height) && (width < kMinWidth || height < kMinHeight)) {
    ShowRequestBoxSeam(GetUiText(11), u"", u"", u"");
    ExitProgramSeam(0);
    return -1;  // reached only when a test replaced the exit
  }

  const std::u16string folder = UserSettingsFolder();
  SettingsPathW = ToUtf8(folder) + "Tervisol.prf";
  static ProgramSettings defaults;
  static ProgramSettings loaded;
  defaults = AppSettings;
  loaded = AppSettings;
  std::FILE* f = std::fopen(SettingsPathW.c_str(), "rb");
  if (f != nullptr) {
    const size_t n = std::fread(&loaded, 1, sizeof(loaded), f);
    std::fclose(f);
    RepairSettings(loaded, defaults, n);
    AppSettings = loaded;
  }
  if (AppSettings.windowHeight < kMinHeight) AppSettings.windowHeight = kMinHeight;
  UiLanguage = AppSettings.language;
  AppSettings.mouseTool = 0;
  return AppSettings.language;
}

int SaveProgramSettings() {
  const std::u16string folder = UserSettingsFolder();
  if (folder.empty()) return kSettingsNoFolder;
  const std::string folder8 = ToUtf8(folder);
  // Unlike the installer-made folder on Windows, ours may not exist yet.
  MakeFolders(folder8);
  SettingsPathW = folder8 + "Tervisol.prf";
  const void* parts[1] = {&AppSettings};
  const size_t sizes[1] = {sizeof(AppSettings)};
  return WriteFileReplacing(SettingsPathW, parts, sizes, 1);
}
