// Layers of the harbour structures (84, 85), trams (115), buildings (116),
// airport terminals (117), borders and ocean (119), road names (120), place
// and nature labels (121) and symbols (122); and the place-name layers of the
// reduced preview map.
#include "stylewriter/writer_context.h"

// Called for classes 84, 85, 115-117 and 119-122; nothing for other classes.
// Label layers use LabelLanguagesToWrite (a language outside 0..3 writes no
// layer) and PlaceTableWithPopulationFilter for cities and towns. No extra
// natural-water name layer over "naturalwater_low" is written.
void WriteLabelClassLayers(WriterContext& ctx) {}

// The country, city and town name layers of the reduced preview map, exactly
// as for class 121 (ctx.regionFlags are those of class 0 there).
void WritePreviewPlaceNameLayers(WriterContext& ctx) {}
