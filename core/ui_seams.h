// Seams between the core's file flows and the subsystems that draw and render.
//
// The project, preset, settings and resume files need a file chooser, message
// boxes, the window title and a full-size render. Those belong to the toolkit
// and the render subsystem; until (and besides) their code, the core calls
// them through these pointers. Each defaults to the harmless answer
// ("cancelled", "no picture", nothing shown). The owning subsystem assigns
// its real function once at start-up; tests assign fakes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

// The file chooser: open (mode 1) or save (mode 0) dialog over the main
// window. `path` (kPathUnits UTF-16 units) holds the starting path; its
// folder part is the starting folder. `filter` is "name", NUL, "pattern",
// NUL pairs ended by a second NUL. On success the chosen path is copied into
// `path` and the result is nonzero; on Cancel the result is 0 and `path`
// keeps only its folder part (up to and including the last '/').
// Toolkit: set to ChooseFile.
inline int DefaultChooseFile(int /*ignored*/, char16_t* path, const char16_t* /*filter*/,
                             int /*mode*/) {
  size_t cut = 0;
  for (size_t i = 0; path[i] != 0; ++i)
    if (path[i] == u'/') cut = i + 1;
  path[cut] = 0;
  return 0;
}
inline int (*ChooseFileSeam)(int ignored, char16_t* path, const char16_t* filter,
                             int mode) = DefaultChooseFile;

// The program's own message requester over the main window's client area
// (`ShowMessageRequester` with the main window's client size). Flags and
// results as the message requester defines them (10: warning with Ok; -1:
// quitting or not shown). Toolkit: set to a call of ShowMessageRequester.
inline int DefaultShowMessage(const char16_t* /*text*/, int /*flags*/) { return -1; }
inline int (*ShowMessageSeam)(const char16_t* text, int flags) = DefaultShowMessage;

// The platform's standard request box (no owner window here): four texts
// joined by line feeds, caption "Request:". Toolkit: set to ShowRequestBox
// with a null window. The default writes the texts to the error stream so a
// fatal start-up message is never lost.
inline void DefaultShowRequestBox(const char16_t* t1, const char16_t* t2, const char16_t* t3,
                                  const char16_t* t4) {
  std::fprintf(stderr, "Request:\n%s\n%s\n%s\n%s\n", ToUtf8(t1 ? t1 : u"").c_str(),
               ToUtf8(t2 ? t2 : u"").c_str(), ToUtf8(t3 ? t3 : u"").c_str(),
               ToUtf8(t4 ? t4 : u"").c_str());
}
inline void (*ShowRequestBoxSeam)(const char16_t* t1, const char16_t* t2, const char16_t* t3,
                                  const char16_t* t4) = DefaultShowRequestBox;

// Sets the main window's title; the result is the platform call's and is not
// used. Toolkit: set to a call that titles MainWindow (no-op without one).
inline int DefaultSetWindowTitle(const char16_t* /*title*/) { return 0; }
inline int (*SetWindowTitleSeam)(const char16_t* title) = DefaultSetWindowTitle;

// The primary screen's size in pixels; false without a display (then the
// size check is left to the window that fails to open). Tests fake it.
inline bool (*ScreenSizeSeam)(int& width, int& height) = PrimaryScreenSize;

// Ends the process (start-up failures). Tests replace it.
[[noreturn]] inline void DefaultExitProgram(int code) { std::exit(code); }
inline void (*ExitProgramSeam)(int code) = DefaultExitProgram;

// Renders MapStyle at its image size (1024 x 1024 for the presets) through
// the render workers as a preset preview: AllocateMapBuffer, RenderCancelled
// = 0, ViewMode = 1, RenderMap(1, 1, previewNumber), ViewMode back, and hands
// out MapImage (R, G, B, A, rows top-down). 0 with `*rgba` set, -1 when there
// is no map image. ReleasePresetMapSeam then calls FreeMapBuffer.
// Render subsystem: set both.
inline int DefaultRenderPresetMap(int /*previewNumber*/, const uint8_t** rgba) {
  *rgba = nullptr;
  return -1;
}
inline void DefaultReleasePresetMap() {}
inline int (*RenderPresetMapSeam)(int previewNumber, const uint8_t** rgba) =
    DefaultRenderPresetMap;
inline void (*ReleasePresetMapSeam)() = DefaultReleasePresetMap;

// Lists every entry matching `pattern` ("*.prs") in `folder` (UTF-8, '/')
// and, recursively, its subfolders, in the platform's order, calling
// `callback` with the full path and whether it is a directory. Toolkit: may
// set it to a wrapper of FindFilesRecursive; the default walks the folder
// with the standard library and skips paths longer than 259 characters.
int DefaultFindFilesRecursive(const std::string& folder, const char* pattern,
                              int (*callback)(const char* path, int isDirectory));
inline int (*FindFilesSeam)(const std::string& folder, const char* pattern,
                            int (*callback)(const char* path, int isDirectory)) =
    DefaultFindFilesRecursive;
