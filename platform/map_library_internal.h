// What the map library's own source files share. Pulls in Mapnik: include it
// from platform/map_library*.cpp only.
#pragma once
#include <mapnik/box2d.hpp>
#include <mapnik/map.hpp>
#include <mapnik/projection.hpp>

#include <memory>

#include <string>
#include <vector>

#include "platform/map_library.h"

// The loaded definition of one context. `loaded` is false after a failed
// load: the context then draws nothing.
struct MapContextState {
  mapnik::Map map;
  bool loaded = false;
  bool geographic = false;  // the loaded map's srs is in degrees
  // The files the loaded map's data sources read, with their modification
  // time and size at load time (-1 when they could not be read).
  struct SourceFile {
    std::string path;
    long long modified = -1, size = -1;
  };
  std::vector<SourceFile> sources;
  // The projection of the map's srs, kept between renders (null until the
  // first render).
  std::unique_ptr<mapnik::projection> projection;
};

// Spherical Web Mercator on a sphere of this radius (metres).
constexpr double kMercatorRadius = 6378137.0;
// Latitudes beyond this have no finite Mercator y; the square Web Mercator
// world ends here.
constexpr double kMercatorMaxLatitude = 85.05112877980659;

// The srs a definition of that projection carries (0 geographic, 1 Mercator);
// nullptr for an unknown projection.
const char* MapSrsOfProjection(int projection);
// Whether Mapnik treats that projection's srs as geographic, asked of Mapnik
// itself so that scale denominators agree with the renderer's.
bool MapProjectionIsGeographic(int projection);

// The degree area as a box in the projection's units, not yet widened.
// False for an unknown projection, non-finite values or an area without
// extent in both directions.
bool MapAreaToBox(int projection, double west, double north, double east, double south,
                  mapnik::box2d<double>& box);
// The box widened the way the renderer widens it for an image of that size
// (about its centre, on the short side, to the image's aspect ratio).
bool MapWidenedBox(int projection, double west, double north, double east, double south,
                   int width, int height, mapnik::box2d<double>& box);
// A box in the projection's units back to degrees.
void MapBoxToDegrees(int projection, const mapnik::box2d<double>& box, double& west,
                     double& south, double& east, double& north);
// Width and height a render can use.
bool MapImageSizeValid(int width, int height);

// Whether Mapnik treats an srs as geographic; false when it cannot tell.
bool MapSrsIsGeographic(const std::string& srs);

// Makes sure Mapnik's plugin registry outlives every context: see the .cpp.
void MapEnsureExitOrder();
