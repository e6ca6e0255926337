// The toolkit's link to the core: its localised texts, and the core's seams
// (file chooser, request box, window title) that the toolkit fills.
#include "core/core.h"
#include "core/ui_seams.h"
#include "toolkit/toolkit.h"

const char16_t* ToolkitText(int id) { return GetUiText(id); }

void InstallToolkitSeams() {
  ChooseFileSeam = ChooseFile;
  ShowRequestBoxSeam = [](const char16_t* t1, const char16_t* t2, const char16_t* t3, const char16_t* t4) {
    ShowRequestBox(nullptr, t1, t2, t3, t4);
  };
  SetWindowTitleSeam = [](const char16_t* title) { return SetToolkitWindowTitle(MainWindow, title); };
}
