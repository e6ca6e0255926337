// Undo: whole copies of the map style record, newest last. The stack is
// never cleared, so undo after opening a project brings back the previous one.
#include <cstring>

#include "core/core.h"

MapStyleRecord UndoStack[kUndoCapacity];
int UndoCount = 0;

void PushSettingsUndo() {
  ProjectModified = 1;
  if (UndoCount >= kUndoCapacity) {
    // Full: the oldest copy goes.
    std::memmove(&UndoStack[0], &UndoStack[1], sizeof(MapStyleRecord) * (kUndoCapacity - 1));
    UndoCount = kUndoCapacity - 1;
  }
  UndoStack[UndoCount] = MapStyle;
  ++UndoCount;
}

void PopSettingsUndo() {
  if (UndoCount < 1) return;
  ProjectModified = 1;
  --UndoCount;
  MapStyle = UndoStack[UndoCount];
}

void DropSettingsUndo() {
  if (UndoCount > 0) --UndoCount;
}
