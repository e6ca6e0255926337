// What an installer would leave for a user, made on the first start: the
// per-user Projects, Presets and Images folders, the colour schemes shipped
// in the program folder copied into an empty Presets folder, and the list of
// installed fonts the label font chooser offers.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app.h"
#include "core/core.h"
#include "platform/platform.h"
#include "toolkit/toolkit.h"

namespace {

bool HasPreset(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == ".prs") return true;
  }
  return false;
}

}  // namespace

int PrepareUserFolders() {
  const std::u16string user = UserSettingsFolder();
  if (user.empty()) return -1;
  const std::string base = NativePath(std::u16string_view(user));
  int result = 0;
  for (const char* name : {"Projects/", "Presets/", "Images/"})
    if (!MakeFolders(base + name)) result = -1;
  // An empty Presets folder gets the shipped schemes, so the presets window
  // offers real choices on a fresh install; a folder with any preset of the
  // user's own is left alone.
  namespace fs = std::filesystem;
  const fs::path presets(base + "Presets/");
  const fs::path shipped(ProgramFolderString + "presets/");
  std::error_code ec;
  if (result == 0 && !HasPreset(presets) && fs::is_directory(shipped, ec)) {
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec) || it->path().extension() != ".prs") continue;
      std::error_code copyError;
      fs::copy_file(it->path(), presets / it->path().filename(), fs::copy_options::skip_existing,
                    copyError);
      if (copyError) result = -1;
    }
  }
  return result;
}

int LoadInstalledFonts() {
  const std::u16string folder = ToUtf16(SystemFontsFolder());
  if (folder.empty() || folder.size() + 1 >= std::size(FontsPathW)) return 0;
  U16Copy(FontsPathW, std::size(FontsPathW), folder);
  char16_t walk[520];
  U16Copy(walk, std::size(walk), folder);
  FindFilesRecursive(walk, u"*.*", 0, ScanFontFile);
  return InstalledFontCount;
}
