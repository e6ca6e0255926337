// The map-rendering library: renders Mapnik XML map definitions into plain
// RGBA buffers. Only map_library*.cpp see Mapnik; callers use these calls.
// Areas are west, north, east, south in degrees; projection 0 is geographic
// WGS84, 1 spherical Web Mercator on a sphere of 6378137 m.
#pragma once
#include <cstdint>

struct MapContextState;  // the library's own state of one map

// One map being rendered; one thread uses each context.
class MapContext {
 public:
  MapContext();  // empty; needs no init_map (the global one is made before start-up)
  ~MapContext();
  MapContext(const MapContext&) = delete;
  MapContext& operator=(const MapContext&) = delete;
  MapContextState* state = nullptr;
};

// The main thread's context, alive for the whole process.
extern MapContext MainMapContext;

// Once at start-up, before anything else of the library: the program folder
// (UTF-8, trailing separator). Registers Mapnik's input plugins. 0 on success.
int init_map(const char* programFolder);
// Right after: registers every font file below the folder (UTF-16). 0 on success.
int init_fonts(const char16_t* fontsFolder);
// Replaces what the context held by the definition at `path` (UTF-8), for a
// target of width x height pixels. Loads non-strict. 0 on success, -1 when
// the definition cannot be read or parsed (the context is then empty).
int load_map(MapContext& context, const char* path, int width, int height);
// The area widened to the image's aspect ratio, in degrees. 0 on success.
int get_map_extent(MapContext& context, double west, double north, double east, double south,
                   int width, int height, double* outWest, double* outSouth, double* outEast,
                   double* outNorth, int projection);
// Draws the loaded map into `pixels` (width x height x 4 bytes R, G, B, A,
// straight alpha, rows top-down). Every pixel is written, alpha 0 where
// nothing is drawn. The out values are the extent drawn, in the projection's
// units. 0 on success, -1 on failure (the buffer is then fully transparent).
long render_to_buffer(MapContext& context, double west, double north, double east,
                      double south, uint8_t* pixels, int width, int height, double* minX,
                      double* minY, double* maxX, double* maxY, void* callback, int projection);
// The scale denominator Mapnik uses for rule scale limits for that area at
// that size; depends on the arguments only.
double getScaleDenominator(MapContext& context, double west, double north, double east,
                           double south, int width, int height, int projection);
