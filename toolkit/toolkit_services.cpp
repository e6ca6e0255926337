// Services of the main program that the toolkit calls, with do-nothing
// defaults so the toolkit links (and is tested) on its own; the main
// program's own definitions take their place.
#include "core/ui_seams.h"
#include "toolkit/toolkit.h"

// The localised text table of the main program, when it is linked in.
const char16_t* GetUiText(int id) __attribute__((weak));

__attribute__((weak)) void OnMapAreaDrag(GadgetList*, int, int, intptr_t, int, int, int, int) {}
__attribute__((weak)) void OnMapAreaPress(GadgetList*, int, int, intptr_t, int, int, int, int) {}
__attribute__((weak)) void OnMapAreaRelease(GadgetList*, int, int, intptr_t, int, int, int, int) {}
__attribute__((weak)) void OnViewDragKnob(GadgetList*, int, int, int) {}
__attribute__((weak)) void OnZoomSlider(GadgetList*, int, int) {}
__attribute__((weak)) void SaveAndDimMapArea() {}
__attribute__((weak)) void RestoreMapArea() {}

const char16_t* ToolkitText(int id) {
  if (GetUiText) {
    const char16_t* t = GetUiText(id);
    if (t) return t;
  }
  switch (id) {
    case 2: return u"Error, can't init buttons!";
    case 3: return u"Free some memory and try again!";
    case 17: return u"Color requester";
    case 18: case 27: return u"Ok";
    case 19: case 28: return u"Cancel";
    case 20: return u"R";
    case 21: return u"G";
    case 22: return u"B";
    case 23: return u"H";
    case 24: return u"S";
    case 25: return u"V";
    case 26: return u"Transparency";
    case 30: return u"Yes";
    case 31: return u"No";
    case 49: return u"%d";
    case 420: return u"Selection";
    case 465: return u"Choose Font";
    case 474: return u"Open";
    case 475: return u"Save";
    case 476: return u"Open file";
    case 477: return u"Save file";
    case 478: return u"Name:";
    case 479: return u"The folder does not exist.";
    case 480: return u"The file does not exist.";
    case 481: return u"exists already. Replace it?";
    case 482: return u"The path is too long.";
    default: return u"";
  }
}

void InstallToolkitSeams() {
  ChooseFileSeam = ChooseFile;
  ShowRequestBoxSeam = [](const char16_t* t1, const char16_t* t2, const char16_t* t3, const char16_t* t4) {
    ShowRequestBox(nullptr, t1, t2, t3, t4);
  };
  SetWindowTitleSeam = [](const char16_t* title) { return SetToolkitWindowTitle(MainWindow, title); };
}
