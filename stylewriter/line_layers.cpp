// Layers of the rail, path, ferry, runway and road classes 91-114.
#include "stylewriter/writer_context.h"

// Called for classes 91-114 (nothing for other classes). Road themes by
// UseFullRoadDatabases(ctx); the runway layer keeps its name "%s_aeroway_Line".
void WriteLineClassLayers(WriterContext& ctx) {}
