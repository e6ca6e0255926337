// Stand-ins for the pages until their own files exist.
#include "editor/editor_internal.h"

void AddEditorPageGadgets() {}
void FreeEditorPageImages() {}
void ShowEditorPage() {}
int HandleEditorPageEvent(const GadgetEvent&) { return 0; }
