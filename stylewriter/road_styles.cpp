// Road styles: bridges (100-104), casings (105-109), fills (110-114), trams
// (115), buildings (116), airport terminals (117) and road names (120); and
// the span-dependent road, building and pedestrian styles of the reduced
// preview map.
#include "stylewriter/writer_context.h"

// Called in the one-class view for classes 100-117 and 120; nothing for
// other classes.
void WriteRoadStyles(WriterContext& ctx) {}

// Called for the reduced preview map (ctx.viewMode 0), after the country,
// city and town label styles. Does not change ctx.result.
void WritePreviewRoadStyles(WriterContext& ctx) {}
