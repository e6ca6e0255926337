// The style editor: the fast map editing window drawn inside the main window,
// with a live preview of the detail map at map scale and one page of controls
// per object type. Every change goes into the live record at once; Ok keeps
// the edits, Cancel puts back the record as it was when the editor opened.
#pragma once
#include "core/map_style_record.h"

// Runs the editor over the main window's client area (areaWidth x
// areaHeight). 0 Ok (the record keeps the edits); 1 Cancel (the record is as
// it was at entry), also when the editor cannot open (nothing shown, nothing
// changed); -1 the program is quitting (the edits stay) or the gadget list
// could not be made (nothing changed).
int RunStyleEditor(MapStyleRecord* record, int areaWidth, int areaHeight);

// Points the main window's style editor seam at RunStyleEditor (start-up
// calls it once).
void InstallStyleEditor();

