// Shared set-up of the fuzzing harnesses: a private scratch folder (also the
// per-user data folder and the temporary folder, so nothing touches the real
// ones), quiet seams, and a writer that puts the input into a file for the
// readers that take paths.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"

namespace fuzz {

inline bool NoScreen(int&, int&) { return false; }
inline void NoRequestBox(const char16_t*, const char16_t*, const char16_t*, const char16_t*) {}

// The scratch folder, with a trailing '/'. The first call sets everything up.
inline const std::string& Scratch() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                        "/tervisol-fuzz-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    setenv("XDG_DATA_HOME", templ.c_str(), 1);
    // The program's private temporary folder (the KMZ unpack folder among
    // others) is per user: a harness running beside the tests gets its own.
    setenv("TMPDIR", templ.c_str(), 1);
    ScreenSizeSeam = NoScreen;
    ShowRequestBoxSeam = NoRequestBox;
    static std::string removeAtExit = templ;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return templ + "/";
  }();
  return folder;
}

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Writes the input to Scratch() + name and returns the path (empty on failure).
inline std::string InputFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Scratch() + name;
  return WriteInput(path, data, size) ? path : std::string();
}

}  // namespace fuzz
