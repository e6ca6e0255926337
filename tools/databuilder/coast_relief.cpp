// (being written)
#include "databuilder.h"
int PatchElevationSea(const CoastLand&, const ExtractBox&, const std::string&, const std::string&) { return 0; }
