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

// ---- Requesters the main window's commands open ---------------------------------
// The main loop opens these windows through pointers so that it runs before
// every one of them exists; each default is the user's "Cancel" (nothing
// changed). Whoever builds a requester assigns it at start-up
// (InstallMainWindowRequesters in app/ does so for those that exist).
//
// The style editor: 0 Ok, 1 Cancel (record restored), 255 not opened.
inline int DefaultRunStyleEditor(void* /*record*/, int /*ignored*/, int /*w*/, int /*h*/) {
  return 255;
}
inline int (*RunStyleEditorSeam)(void* record, int ignored, int w, int h) = DefaultRunStyleEditor;
// The "Map display" requester: 0 Ok, otherwise the record is as before.
inline int DefaultMapDisplayRequester(void* /*record*/, int /*ignored*/, int /*w*/, int /*h*/) {
  return 1;
}
inline int (*MapDisplayRequesterSeam)(void* record, int ignored, int w, int h) =
    DefaultMapDisplayRequester;
// The place search: without `pointBounds` the chosen place (latitude,
// longitude as floats) or null; with it nonzero after filling west, east,
// north, south of the GPS points entered.
inline void* DefaultPlaceSearchRequester(int /*ignored*/, int /*w*/, int /*h*/, int* /*out*/,
                                         float* /*pointBounds*/) {
  return nullptr;
}
inline void* (*PlaceSearchRequesterSeam)(int ignored, int w, int h, int* out,
                                         float* pointBounds) = DefaultPlaceSearchRequester;
// The application requesters over the main window (results as their own
// windows define them; the defaults answer Cancel).
inline int DefaultMapModeRequester() { return 0; }
inline int (*MapModeRequesterSeam)() = DefaultMapModeRequester;
inline int DefaultPresetsWindow() { return 0; }
inline int (*PresetsWindowSeam)() = DefaultPresetsWindow;
inline int DefaultProgramSettingsRequester() { return 0; }
inline int (*ProgramSettingsRequesterSeam)() = DefaultProgramSettingsRequester;
// 0 after Ok, 1 on Cancel.
inline int DefaultOutputFormatRequester() { return 1; }
inline int (*OutputFormatRequesterSeam)() = DefaultOutputFormatRequester;
inline void DefaultLandMaskModeSwitch() {}
inline void (*EnterLandMaskModeSeam)() = DefaultLandMaskModeSwitch;
inline void (*LeaveLandMaskModeSeam)() = DefaultLandMaskModeSwitch;
// The progress requester of the Preview: opened with a text, no Cancel button.
inline void DefaultOpenPreviewProgress(const char16_t* /*text*/) {}
inline void (*OpenPreviewProgressSeam)(const char16_t* text) = DefaultOpenPreviewProgress;
inline void DefaultClosePreviewProgress() {}
inline void (*ClosePreviewProgressSeam)() = DefaultClosePreviewProgress;
// The start screen: starts its thread (0) or fails (-1, the choice is then -1).
inline int DefaultStartStartScreen() { return -1; }
inline int (*StartStartScreenSeam)() = DefaultStartStartScreen;
// Main thread: hands a status line to the start screen (and waits until it
// was shown), and waits for the start screen's choice (1 new, 2 open, 4 last,
// -1 no start screen; never longer than `timeoutMs`).
inline void DefaultSetStartStatus(const char16_t* /*text*/) {}
inline void (*SetStartStatusSeam)(const char16_t* text) = DefaultSetStartStatus;
inline int DefaultWaitForStartChoice(int /*timeoutMs*/) { return -1; }
inline int (*WaitForStartChoiceSeam)(int timeoutMs) = DefaultWaitForStartChoice;
// ---- end of the main window section
