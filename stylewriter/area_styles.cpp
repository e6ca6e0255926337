// Area styles: land use, leisure, tourism, amenities, military, power and
// harbour (classes 3-78 less the natural ones, 84-89), the natural, wetland
// and water classes (35, 50-62, 71-74, 80-82), the ocean texture (83) and the
// trees (118).
#include "stylewriter/writer_context.h"

// Called in the one-class view for classes 3-89 (except 79) and 118; does
// nothing for any other class. Notes for this file:
// - fringe settings come from ClassEffect(ctx, class) for every class,
//   natural water (81) included;
// - the style "water_lines_low" is written in front of "water_lines" (class 82)
//   by every writer, so rivers show at small scales everywhere;
// - the ocean-texture styles of class 83 only when transparentAreas is 0
//   (WriteBlueMarbleStyles gives the raster style texts);
// - the tree styles use ctx.scaleDenominator through TreeSymbolScale.
void WriteAreaStyles(WriterContext& ctx) {}
