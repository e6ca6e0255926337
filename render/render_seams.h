// Seams between the render scheduler and the toolkit's progress requester.
//
// The scheduler shows progress, polls for the Cancel button once per pass and
// shows the out-of-memory message. Those belong to the toolkit; until (and
// besides) its code, the scheduler calls them through these pointers. Each
// defaults to the harmless answer: nothing shown, never cancelled. The
// toolkit assigns its real functions once at start-up; tests assign fakes.
// Messages go through ShowMessageSeam of core/ui_seams.h.
#pragma once

// Opens the one-bar progress requester with a Cancel button over the main
// window (`OpenProgress`(title, 1, main window size)).
inline void DefaultOpenRenderProgress(const char16_t* /*title*/) {}
inline void (*OpenRenderProgressSeam)(const char16_t* title) = DefaultOpenRenderProgress;

// Sets the one-bar requester to `percent` (0..100).
inline void DefaultUpdateRenderProgress(float /*percent*/) {}
inline void (*UpdateRenderProgressSeam)(float percent) = DefaultUpdateRenderProgress;

// Bar 1 of the export's two-bar requester, with a text or none, no polling.
inline void DefaultUpdateExportProgress(int /*bar*/, float /*percent*/, const char* /*text*/) {}
inline void (*UpdateExportProgressSeam)(int bar, float percent, const char* text) =
    DefaultUpdateExportProgress;

// Closes the one-bar requester (and restores the dimmed main window).
inline void DefaultCloseRenderProgress() {}
inline void (*CloseRenderProgressSeam)() = DefaultCloseRenderProgress;

// One non-blocking poll of the main window and the progress requester's
// gadgets (`WaitGadgetEvent` with poll 1): 1 when the Cancel button (id 100)
// was released, else 0.
inline int DefaultPollRenderCancel() { return 0; }
inline int (*PollRenderCancelSeam)() = DefaultPollRenderCancel;

// ---- The export's two-bar progress requester -------------------------------
// Opens the two-bar requester with a Cancel button (`OpenDualProgress`(title,
// main window size)): 0 opened, -1 not. The default counts as opened and
// shows nothing, so the export's time estimates still run.
inline int DefaultOpenDualProgress(const char16_t* /*title*/) { return 0; }
inline int (*OpenDualProgressSeam)(const char16_t* title) = DefaultOpenDualProgress;

// Sets bar 0 or 1 to `percent` with a status text (or none) and, with poll 1,
// runs the toolkit's events once: 1 when Cancel was pressed, else 0.
inline int DefaultUpdateDualProgress(int /*bar*/, float /*percent*/, const char* /*text*/,
                                     int /*poll*/) {
  return 0;
}
inline int (*UpdateDualProgressSeam)(int bar, float percent, const char* text, int poll) =
    DefaultUpdateDualProgress;

// Closes the two-bar requester (`CloseProgress`).
inline void DefaultCloseDualProgress() {}
inline void (*CloseDualProgressSeam)() = DefaultCloseDualProgress;
