// STUB: stand-ins for the satellite and relief backgrounds and the
// sports-pitch overlay until their code lands (that work replaces this one
// file). Each answers "nothing drawn" (0), so the compositor skips those
// classes exactly as when no background data is installed.
#include "render/render.h"

int BuildSatelliteBackground(sqlite3* /*db*/, int /*maxZoom*/, double /*west*/,
                             double /*north*/, double /*east*/, double /*south*/,
                             uint8_t* /*image*/, int /*width*/, int /*height*/) {
  return 0;
}

int BuildReliefBackground(sqlite3* /*db*/, double /*west*/, double /*north*/, double /*east*/,
                          double /*south*/, uint8_t* /*image*/, int /*width*/, int /*height*/,
                          int /*mode*/) {
  return 0;
}

int DrawPitchOverlay(uint8_t* /*image*/, int /*width*/, int /*height*/) { return 0; }
