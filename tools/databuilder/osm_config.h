// The GDAL OSM driver configuration texts (osm_config.cpp).
#pragma once
#include <string>
extern const char* const OsmDriverConfig;
extern const char* const CoastlineDriverConfig;
// Writes a configuration into a private temporary file named *.ini (the
// driver picks the format from the name); its path, or empty on failure.
std::string WriteDriverConfigFile(const char* config);
