// The map-rendering library: renders Mapnik XML map definitions into plain
// RGBA buffers. Only map_library*.cpp see Mapnik; callers use these calls.
// Areas are west, north, east, south in degrees; projection 0 is geographic
// WGS84, 1 spherical Web Mercator on a sphere of 6378137 m (latitudes are
// clamped to +-85.0511 degrees, the edge of the square Mercator world); any
// other projection value is an error.
//
// When the area's aspect ratio differs from the image's, the area is widened
// about its centre on its short side (in the projection's units) until the
// ratios agree; nothing is cut off. Extents and scale denominators are those
// of the widened area. Images are 1 to 65535 pixels a side.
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
// Further calls change nothing; safe from any thread.
int init_map(const char* programFolder);
// Right after: registers every font file below the folder (UTF-16). 0 on
// success, -1 when the folder gave no font. May be called again for another
// folder (its faces are added), but not while any context loads or renders.
int init_fonts(const char16_t* fontsFolder);
// Replaces what the context held by the definition at `path` (UTF-8), for a
// target of width x height pixels. Loads non-strict. 0 on success, -1 when
// the definition cannot be read or parsed, names a missing file, plugin or
// font (the context is then empty and draws nothing), -2 when memory ran
// out on the way (the context is empty too). The reason goes to stderr.
int load_map(MapContext& context, const char* path, int width, int height);
// 1 when a file that a data source of the loaded map reads has been
// changed, replaced or removed since the load (or nothing is loaded), else
// 0: a caller that keeps a loaded map for the same definition text loads it
// again then.
int map_sources_changed(MapContext& context);
// Images of the map's size the renderer draws into beside the caller's
// buffer when it draws the loaded map: 1 when a style draws into an image of
// its own (a composite mode, an opacity, image filters) and is then blended
// over the rest, else 0.
int map_working_images(MapContext& context);
// The area widened to the image's aspect ratio, in degrees. 0 on success;
// -1 for an unusable area, size or projection, the outputs then being the
// area as given. Out pointers may be null.
int get_map_extent(MapContext& context, double west, double north, double east, double south,
                   int width, int height, double* outWest, double* outSouth, double* outEast,
                   double* outNorth, int projection);
// Draws the loaded map into `pixels` (width x height x 4 bytes R, G, B, A,
// straight alpha, rows top-down). Every pixel is written, alpha 0 where
// nothing is drawn. The out values are the extent drawn, in the projection's
// units (also after a failure, when the area is usable; else unchanged). 0 on
// success, -1 on failure: nothing loaded, a map whose srs is not of that
// projection, a render error (the buffer is then fully transparent; a null
// buffer is left alone), -2 when memory ran out while drawing (the buffer is
// transparent too). A size other than the loaded one works from 16 to 16384
// pixels a side. The callback is not used.
long render_to_buffer(MapContext& context, double west, double north, double east,
                      double south, uint8_t* pixels, int width, int height, double* minX,
                      double* minY, double* maxX, double* maxY, void* callback, int projection);
// The labels placed by a series of renders of one image (its size and
// area), shared so that a label of a later render that would collide with
// one placed before it is dropped, as within one definition. One render
// uses it at a time; the caller orders them and clears it for a new image.
struct LabelSpaceState;  // the library's own state
class LabelSpace {
 public:
  LabelSpace();
  ~LabelSpace();
  LabelSpace(const LabelSpace&) = delete;
  LabelSpace& operator=(const LabelSpace&) = delete;
  LabelSpaceState* state = nullptr;
};
// Forgets every placed label.
void clear_label_space(LabelSpace& space);
// The boxes of the labels placed so far (pixels, x0, y0, x1, y1 each, in no
// particular order): writes up to `capacity` of them and returns how many
// there are.
int label_space_boxes(LabelSpace& space, double* boxes, int capacity);

// As render_to_buffer, but the pixels stay premultiplied by their alpha, as Mapnik's renderer draws them:
// the caller demultiplies what it reads the way Mapnik does (agg's integer
// arithmetic: a pixel of alpha 0 becomes all zero, else each colour byte
// becomes min(255, c * 255 / a)). alreadyClear 1: the caller has set every
// byte to zero (a worker clears only the rows its last layer left non-zero),
// so the library does not clear it again. Failures leave every byte zero.
// With `labels` the render places its labels against those already in it
// and adds its own; without, against none. `drawnSpans` (null, or two a
// row) gets where the render can have drawn: per row the part [from, to)
// outside which it left every byte as it was ([0, 0) for a row it did not
// touch); [0, width) for every row where the library cannot tell, and
// after a failure. With `oneColour` (null: never) a render whose picture is
// one colour over the whole image (the land under a town map) may instead
// leave every byte zero, write that premultiplied pixel there (R, G, B, A
// bytes in memory order) and return 1; the spans then mean nothing.
long render_premultiplied(MapContext& context, double west, double north, double east,
                          double south, uint8_t* pixels, int width, int height, double* minX,
                          double* minY, double* maxX, double* maxY, int projection,
                          int alreadyClear, LabelSpace* labels = nullptr,
                          int32_t* drawnSpans = nullptr, uint32_t* oneColour = nullptr);
// The scale denominator Mapnik uses for rule scale limits for that area at
// that size; depends on the arguments only, never on what the context holds.
// -1 for an unusable area, size or projection.
double getScaleDenominator(MapContext& context, double west, double north, double east,
                           double south, int width, int height, int projection);
