// Line styles of the airport apron (90), railway lines (91), the six path
// kinds (92-97), ferry routes (98) and runways and taxiways (99).
#include "stylewriter/writer_context.h"

// Called in the one-class view for classes 90-99; nothing for other classes.
void WriteLineStyles(WriterContext& ctx) {}
