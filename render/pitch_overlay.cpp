// placeholder
#include "render/render.h"
// Leaves the pixel buffer untouched and returns 0 for any size.
int DrawPitchOverlay(uint8_t*, int, int) { return 0; }
