// placeholder
#include "render/render.h"
// Reports nothing to show (0) in either mode, leaving the destination unwritten.
int BuildReliefBackground(sqlite3*, double, double, double, double, uint8_t*, int, int, int) {
  return 0;
}
