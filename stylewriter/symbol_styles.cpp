// Symbol styles of class 122: stations, symbols, the points-of-interest
// styles, aerialways and cliffs, directions.
#include "stylewriter/writer_context.h"

// Called for class 122 in the one-class view. Every picture is
// ctx.dataFolder + "symbols/<file>". Each style written sets ctx.result = 1.
void WriteSymbolStyles(WriterContext& ctx) {}
