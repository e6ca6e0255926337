// Place-name, "text", island, wood and lake label styles.
#include "stylewriter/writer_context.h"

// Country, city and town labels: class 121 in either view, and the reduced
// preview map. Styles "country_lowpolygon<suffix>", "city_lowpolygon<suffix>_<n>",
// "town_lowpolygon<suffix>_<n>" per language (LabelLanguagesToWrite), size
// classes by sortCitiesBySize. A group that is switched on sets ctx.result = 1
// even when no language writes a style. Picture paths: ctx.dataFolder +
// "symbols/waypoint_%d.png" with WaypointPictureNumber (0 = text rule).
void WriteMajorPlaceLabelStyles(WriterContext& ctx) {}

// Class 121 in the one-class view only (the frame calls it there): suburb,
// village and hamlet labels, then the "text<suffix>" styles (leisure, peak,
// peak elevation, tourism), then "island_text", "forest_text" and
// "naturalwater_text".
void WriteMinorLabelStyles(WriterContext& ctx) {}
