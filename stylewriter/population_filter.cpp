// The population threshold of the place labels and the city and town label
// query that applies it.
#include "core/core.h"
#include "stylewriter/stylewriter.h"

namespace {
constexpr int kPopulationFilterMinimum[13] = {0,      5000,    10000,   25000,   50000,
                                              75000,  100000,  250000,  500000,  750000,
                                              1000000, 2500000, 5000000};
}  // namespace

int PopulationFilterMinimum(const MapStyleRecord& style) {
  // The step byte counts as signed, so 128..255 give 0 like any other value
  // outside the table.
  int step = int8_t(style.populationFilterStep);
  if (step < 0 || step > 12) return 0;
  return kPopulationFilterMinimum[step];
}

int PopulationFilterMinimum() { return PopulationFilterMinimum(MapStyle); }

std::string PlaceTableWithPopulationFilter(const MapStyleRecord& style) {
  if (style.populationFilterStep == 0) return "planet_osm_point";
  // "interger" is what the label databases have always been queried with;
  // SQLite gives any type name containing "INT" integer affinity, so the
  // cast works as intended.
  std::string minimum = std::to_string(PopulationFilterMinimum(style));
  if (style.alwaysShowCapitals != 0)
    return "(select * from planet_osm_point where (capital='yes' or capital='4' or "
           "(cast(population as interger) >= " + minimum + ")))";
  return "(select * from planet_osm_point where (cast(population as interger) >= " + minimum +
         "))";
}
