// The GDAL OSM driver configuration text (osm_config.cpp).
#pragma once
extern const char* const OsmDriverConfig;
