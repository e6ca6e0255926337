// Geometry helpers of the world shapes (world_from_topojson.cpp), shared
// with the coast's splice into them.
#pragma once
#include <ogr_api.h>

// A polygon of the box (degrees or metres, as given).
OGRGeometryH BoxGeometry(double west, double south, double east, double north);
// A copy of a geographic geometry cut at the latitudes Web Mercator reaches
// and projected to EPSG:3857; null when that fails.
OGRGeometryH ToWebMercator(OGRGeometryH geographic);
