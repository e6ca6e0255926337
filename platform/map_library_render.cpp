// Rendering a loaded definition into a caller's RGBA buffer, and the
// geometry the callers plan with: the area an image of some size shows and
// the scale denominator of the rules at that size.
//
// Areas come in as degrees. When the area's aspect ratio differs from the
// image's, the area is widened about its centre on its short side until the
// ratios agree, in the projection's own units (metres for Mercator), exactly
// as Mapnik widens a box it zooms to; nothing is cut off. The extents and
// scale denominators reported are those of the widened area.
#include <mapnik/agg_renderer.hpp>
#include <mapnik/feature_style_processor_impl.hpp>
#include <mapnik/image.hpp>
#include <mapnik/image_util.hpp>
#include <mapnik/label_collision_detector.hpp>
#include <mapnik/projection.hpp>
#include <mapnik/scale_denominator.hpp>
#include <mapnik/symbolizer.hpp>
#include <mapnik/view_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/map_library_cover.h"
#include "platform/map_library_internal.h"

namespace {

constexpr const char* kGeographicSrs = "EPSG:4326";
constexpr const char* kMercatorSrs =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 "
    "+units=m +nadgrids=@null +no_defs +over";
// Mapnik's image dimension limit: both sides below 65536.
constexpr int kMaxImageSide = 65535;
constexpr double kPi = 3.14159265358979323846;

double LongitudeToMercatorX(double longitude) { return kMercatorRadius * longitude * kPi / 180.0; }

double LatitudeToMercatorY(double latitude) {
  if (latitude > kMercatorMaxLatitude) latitude = kMercatorMaxLatitude;
  if (latitude < -kMercatorMaxLatitude) latitude = -kMercatorMaxLatitude;
  return kMercatorRadius * std::log(std::tan(kPi / 4.0 + latitude * kPi / 360.0));
}

double MercatorXToLongitude(double x) { return x / kMercatorRadius * 180.0 / kPi; }

double MercatorYToLatitude(double y) {
  return (2.0 * std::atan(std::exp(y / kMercatorRadius)) - kPi / 2.0) * 180.0 / kPi;
}

bool AskGeographic(int projection) {
  try {
    return mapnik::projection(MapSrsOfProjection(projection), true).is_geographic();
  } catch (...) {
    return projection == 0;
  }
}

// Zooms a scratch map of that size and srs to the box the way the renderer
// does; gives the widened box and Mapnik's map scale (units per pixel).
bool ZoomScratchMap(int projection, const mapnik::box2d<double>& area, int width, int height,
                    mapnik::box2d<double>& widened, double& scale) {
  try {
    mapnik::Map scratch(width, height, MapSrsOfProjection(projection));
    scratch.set_aspect_fix_mode(mapnik::Map::GROW_BBOX);
    scratch.zoom_to_box(area);
    widened = scratch.get_current_extent();
    scale = scratch.scale();
  } catch (...) {
    return false;
  }
  return widened.valid() && std::isfinite(scale) && scale > 0.0;
}

void SetOut(double* out, double value) {
  if (out) *out = value;
}

}  // namespace

const char* MapSrsOfProjection(int projection) {
  if (projection == 0) return kGeographicSrs;
  if (projection == 1) return kMercatorSrs;
  return nullptr;
}

bool MapProjectionIsGeographic(int projection) {
  // The renderer asks Mapnik for every render; the answer never changes for
  // the two srs strings, so ask once each.
  static const bool geographic0 = AskGeographic(0);
  static const bool geographic1 = AskGeographic(1);
  return projection == 0 ? geographic0 : geographic1;
}

bool MapSrsIsGeographic(const std::string& srs) {
  try {
    return mapnik::projection(srs, true).is_geographic();
  } catch (...) {
    return false;
  }
}

bool MapImageSizeValid(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

bool MapAreaToBox(int projection, double west, double north, double east, double south,
                  mapnik::box2d<double>& box) {
  if (!MapSrsOfProjection(projection)) return false;
  if (!std::isfinite(west) || !std::isfinite(north) || !std::isfinite(east) ||
      !std::isfinite(south))
    return false;
  if (projection == 1) {
    west = LongitudeToMercatorX(west);
    east = LongitudeToMercatorX(east);
    north = LatitudeToMercatorY(north);
    south = LatitudeToMercatorY(south);
  }
  box = mapnik::box2d<double>(west, south, east, north);
  // One side may be zero (widening gives it the image's ratio), not both.
  return box.width() > 0.0 || box.height() > 0.0;
}

bool MapWidenedBox(int projection, double west, double north, double east, double south,
                   int width, int height, mapnik::box2d<double>& box) {
  mapnik::box2d<double> area;
  double scale = 0.0;
  if (!MapImageSizeValid(width, height)) return false;
  if (!MapAreaToBox(projection, west, north, east, south, area)) return false;
  return ZoomScratchMap(projection, area, width, height, box, scale);
}

void MapBoxToDegrees(int projection, const mapnik::box2d<double>& box, double& west,
                     double& south, double& east, double& north) {
  west = box.minx();
  south = box.miny();
  east = box.maxx();
  north = box.maxy();
  if (projection == 1) {
    west = MercatorXToLongitude(west);
    east = MercatorXToLongitude(east);
    south = MercatorYToLatitude(south);
    north = MercatorYToLatitude(north);
  }
}

int get_map_extent(MapContext& context, double west, double north, double east, double south,
                   int width, int height, double* outWest, double* outSouth, double* outEast,
                   double* outNorth, int projection) {
  (void)context;
  mapnik::box2d<double> box;
  if (!MapWidenedBox(projection, west, north, east, south, width, height, box)) {
    // A caller that adopts the result keeps its area unchanged.
    SetOut(outWest, west);
    SetOut(outSouth, south);
    SetOut(outEast, east);
    SetOut(outNorth, north);
    return -1;
  }
  double w, s, e, n;
  MapBoxToDegrees(projection, box, w, s, e, n);
  SetOut(outWest, w);
  SetOut(outSouth, s);
  SetOut(outEast, e);
  SetOut(outNorth, n);
  return 0;
}

double getScaleDenominator(MapContext& context, double west, double north, double east,
                           double south, int width, int height, int projection) {
  (void)context;
  mapnik::box2d<double> area, widened;
  double scale = 0.0;
  if (!MapImageSizeValid(width, height) ||
      !MapAreaToBox(projection, west, north, east, south, area) ||
      !ZoomScratchMap(projection, area, width, height, widened, scale))
    return -1.0;
  return mapnik::scale_denominator(scale, MapProjectionIsGeographic(projection));
}

// Mapnik's collision detector of the labels placed so far, made for the
// extent of the first render that places labels in it.
struct LabelSpaceState {
  std::shared_ptr<mapnik::label_collision_detector4> detector;
};

LabelSpace::LabelSpace() = default;

LabelSpace::~LabelSpace() {
  delete state;
  state = nullptr;
}

void clear_label_space(LabelSpace& space) {
  if (space.state) space.state->detector.reset();
}

int label_space_boxes(LabelSpace& space, double* boxes, int capacity) {
  if (!space.state || !space.state->detector) return 0;
  int count = 0;
  mapnik::label_collision_detector4& detector = *space.state->detector;
  for (auto it = detector.begin(); it != detector.end(); ++it, ++count) {
    if (!boxes || count >= capacity) continue;
    const mapnik::box2d<double>& box = it->get().box;
    boxes[count * 4] = box.minx();
    boxes[count * 4 + 1] = box.miny();
    boxes[count * 4 + 2] = box.maxx();
    boxes[count * 4 + 3] = box.maxy();
  }
  return count;
}

namespace {

// The detector a render of the map places its labels in: the space's, made
// (or made anew, for an image of another extent) with the extent Mapnik's
// renderer gives its own, the image and the map's buffer around it: a
// label outside the detector's extent is never placed.
std::shared_ptr<mapnik::label_collision_detector4> DetectorFor(LabelSpace& space,
                                                                const mapnik::Map& map) {
  if (!space.state) space.state = new LabelSpaceState;
  const double buffer = map.buffer_size();
  const mapnik::box2d<double> extent(-buffer, -buffer, map.width() + buffer,
                                     map.height() + buffer);
  std::shared_ptr<mapnik::label_collision_detector4>& detector = space.state->detector;
  if (!detector || !(detector->extent() == extent))
    detector = std::make_shared<mapnik::label_collision_detector4>(extent);
  return detector;
}

void SpansWhole(int32_t* spans, int width, int height) {
  if (!spans) return;
  for (int y = 0; y < height; ++y) {
    spans[2 * y] = 0;
    spans[2 * y + 1] = width;
  }
}

// Where a render can have drawn: per row the part [from, to) outside which
// it wrote nothing. Polygons and lines drawn plainly (no offset, smoothing,
// geometry transform or compositing) stay within their feature's envelope
// widened by their stroke's reach and the anti-aliasing; for anything else
// (labels, symbols, patterns, rasters, style compositing, a layer in a
// projection whose transform bends the envelope) every row counts as drawn
// whole.
class DrawnRows {
 public:
  DrawnRows(int32_t* spans, int width, int height)
      : spans_(spans), width_(width), height_(height) {
    if (spans_) std::fill(spans_, spans_ + 2 * size_t(height_), 0);
  }
  bool Tracking() const { return spans_ && !whole_; }
  void MarkWhole() {
    if (!Tracking()) return;
    whole_ = true;
    SpansWhole(spans_, width_, height_);
  }
  // Rows and columns of the box (pixels) widened by `margin`.
  void Mark(const mapnik::box2d<double>& box, double margin) {
    if (!Tracking()) return;
    const double x0 = std::floor(box.minx() - margin), x1 = std::ceil(box.maxx() + margin);
    const double y0 = std::floor(box.miny() - margin), y1 = std::ceil(box.maxy() + margin);
    if (!(x0 <= x1 && y0 <= y1)) {  // NaN or an inverted box: nothing to bound it by
      MarkWhole();
      return;
    }
    const int from = int(std::clamp(x0, 0.0, double(width_)));
    const int to = int(std::clamp(x1 + 1.0, 0.0, double(width_)));
    const int top = int(std::clamp(y0, 0.0, double(height_)));
    const int bottom = int(std::clamp(y1 + 1.0, 0.0, double(height_)));
    if (from >= to) return;
    for (int y = top; y < bottom; ++y) {
      int32_t* span = spans_ + 2 * y;
      if (span[0] >= span[1]) {
        span[0] = from;
        span[1] = to;
      } else {
        span[0] = std::min(span[0], int32_t(from));
        span[1] = std::max(span[1], int32_t(to));
      }
    }
  }

 private:
  int32_t* spans_;
  int width_, height_;
  bool whole_ = false;
};

// Whether the srs is longitude/latitude on WGS84 or spherical Mercator.
bool LongitudeLatitudeOrMercator(const std::string& srs) {
  if (srs == MapSrsOfProjection(1)) return true;  // ours, which Mapnik does not know by name
  try {
    return bool(mapnik::projection(srs, true).well_known());
  } catch (...) {
    return false;
  }
}

// Whether every property the symbolizer sets is among `allowed`.
bool OnlyProperties(const mapnik::symbolizer_base& sym,
                    std::initializer_list<mapnik::keys> allowed) {
  for (const auto& property : sym.properties)
    if (std::find(allowed.begin(), allowed.end(), property.first) == allowed.end()) return false;
  return true;
}

// A style that draws into an image of its own, then composites it whole over
// what the image holds.
bool DrawsIntoOwnImage(const mapnik::feature_type_style& style) {
  return style.comp_op() || style.get_opacity() < 1.0 || !style.image_filters().empty() ||
         !style.direct_image_filters().empty();
}

// Mapnik's agg renderer ends every render by demultiplying the whole image,
// also where nothing was drawn. A worker's finishing sweep demultiplies the
// parts of the rows that hold pixels itself, so its renders use this
// renderer, which leaves the image premultiplied. The style processor calls
// the renderer's start and end hooks by its template type, so this type
// brings its own processor (instantiated here from Mapnik's implementation
// header); everything else is the agg renderer's.
//
// The processor also hands every symbolizer through this type first, which
// notes where it can draw (see DrawnRows).
class PremultipliedRenderer
    : public mapnik::agg_renderer<mapnik::image_rgba8>,
      public mapnik::feature_style_processor<PremultipliedRenderer> {
  using Agg = mapnik::agg_renderer<mapnik::image_rgba8>;

 public:
  PremultipliedRenderer(const mapnik::Map& map, mapnik::image_rgba8& image,
                        const mapnik::projection& projection, DrawnRows& drawn)
      : Agg(map, image),
        mapnik::feature_style_processor<PremultipliedRenderer>(map),
        mapProjection(projection),
        drawn_(drawn),
        image_(image),
        view_(map.width(), map.height(), map.get_current_extent()),
        srs_(map.srs()),
        imageBox_(ImageBoxWithMargin(map)) {}
  PremultipliedRenderer(const mapnik::Map& map, mapnik::image_rgba8& image,
                        const mapnik::projection& projection,
                        std::shared_ptr<mapnik::label_collision_detector4> detector,
                        DrawnRows& drawn)
      : Agg(map, image, std::move(detector)),
        mapnik::feature_style_processor<PremultipliedRenderer>(map),
        mapProjection(projection),
        drawn_(drawn),
        image_(image),
        view_(map.width(), map.height(), map.get_current_extent()),
        srs_(map.srs()),
        imageBox_(ImageBoxWithMargin(map)) {}
  void start_map_processing(const mapnik::Map& map) {
    if (map.background() || map.background_image()) drawn_.MarkWhole();
    // A background of a colour or a picture is painted before any fill.
    if (map.background_image() || (map.background() && map.background()->alpha() != 0))
      drewAny_ = true;
    Agg::start_map_processing(map);
  }
  void end_map_processing(const mapnik::Map&) {}
  void start_layer_processing(const mapnik::layer& layer, const mapnik::box2d<double>& extent) {
    axesApart_ = LongitudeLatitudeOrMercator(layer.srs()) && LongitudeLatitudeOrMercator(srs_);
    Agg::start_layer_processing(layer, extent);
  }
  void start_style_processing(const mapnik::feature_type_style& style) {
    stylePlain_ = !DrawsIntoOwnImage(style);
    if (!stylePlain_) {
      drawn_.MarkWhole();
      PaintPendingFill();
    }
    Agg::start_style_processing(style);
  }
  // The processor offers the rule's symbolizers together first.
  bool process(const mapnik::rule::symbolizers&, mapnik::feature_impl&,
               const mapnik::proj_transform&) {
    return false;
  }
  template <typename Symbolizer>
  void process(const Symbolizer& sym, mapnik::feature_impl& feature,
               const mapnik::proj_transform& transform) {
    if (drawn_.Tracking()) Note(sym, feature, transform);
    PaintPendingFill();
    drewAny_ = true;
    Agg::process(sym, feature, transform);
  }
  void process(const mapnik::polygon_symbolizer& sym, mapnik::feature_impl& feature,
               const mapnik::proj_transform& transform) {
    // Such a fill stays within its feature's envelope (and the
    // anti-aliasing), and may cover the whole image.
    const bool plain = PlainFill(sym);
    const mapnik::box2d<double> envelope =
        plain ? feature.envelope() : mapnik::box2d<double>();
    if (drawn_.Tracking()) {
      if (plain) NoteEnvelope(envelope, transform, 2.0);
      else drawn_.MarkWhole();
    }
    if (plain && FillWhenCovering(sym, feature, envelope, transform)) return;
    PaintPendingFill();
    drewAny_ = true;
    Agg::process(sym, feature, transform);
  }
  // A fill of the whole image that comes before anything else is drawn may
  // wait: when nothing follows it, the caller takes the colour instead of
  // the pixels (the image stays as it came, all zero).
  void LetFillWait() { fillMayWait_ = true; }
  // Whether the picture is the waiting fill's colour alone, and which.
  bool OneColour(uint32_t& pixel) const {
    pixel = pendingPixel_;
    return fillPending_;
  }
  void Draw();
  // The map's projection, made once per loaded map (see apply below).
  const mapnik::projection& mapProjection;

 private:
  template <typename Symbolizer>
  void Note(const Symbolizer&, mapnik::feature_impl&, const mapnik::proj_transform&) {
    drawn_.MarkWhole();
  }
  // A polygon symbolizer that sets nothing but its fill, gamma, clipping
  // and simplification.
  static bool PlainFill(const mapnik::polygon_symbolizer& sym) {
    using mapnik::keys;
    return OnlyProperties(sym, {keys::fill, keys::fill_opacity, keys::gamma, keys::gamma_method,
                                keys::clip, keys::simplify_algorithm, keys::simplify_tolerance});
  }
  void Note(const mapnik::line_symbolizer& sym, mapnik::feature_impl& feature,
            const mapnik::proj_transform& transform) {
    using mapnik::keys;
    if (!OnlyProperties(sym, {keys::stroke, keys::stroke_width, keys::stroke_opacity,
                              keys::stroke_linejoin, keys::stroke_linecap, keys::stroke_gamma,
                              keys::stroke_gamma_method, keys::stroke_dashoffset,
                              keys::stroke_dasharray, keys::stroke_miterlimit, keys::clip,
                              keys::simplify_algorithm, keys::simplify_tolerance,
                              keys::line_rasterizer})) {
      drawn_.MarkWhole();
      return;
    }
    const double width = mapnik::get<mapnik::value_double, keys::stroke_width>(sym, feature,
                                                                                variables());
    const double miter = mapnik::get<mapnik::value_double, keys::stroke_miterlimit>(
        sym, feature, variables());
    // A miter join reaches miterlimit half-widths from its vertex, a square
    // cap's corner under 1.5; two pixels for the anti-aliasing.
    const double reach = 0.5 * std::fabs(width) * scale_factor() * std::max(miter, 2.0) + 2.0;
    if (!std::isfinite(reach)) drawn_.MarkWhole();
    else NoteEnvelope(feature.envelope(), transform, reach);
  }
  // The rows a feature of this envelope can have been drawn in, `margin`
  // pixels around it.
  void NoteEnvelope(const mapnik::box2d<double>& envelope,
                    const mapnik::proj_transform& transform, double margin) {
    if (!envelope.valid()) return;  // no geometry: nothing drawn
    if (transform.equal()) {
      drawn_.Mark(view_.forward(envelope), margin);
    } else if (axesApart_) {
      // Each axis maps on its own, monotonically: the envelope's corners
      // bound the vertices as the renderer transforms them.
      drawn_.Mark(view_.forward(envelope, transform), margin);
    } else {
      drawn_.MarkWhole();
    }
  }

  // The view's extent widened by two pixels on every side: a polygon whose
  // edges all stay outside it covers every pixel of the image whole.
  static mapnik::box2d<double> ImageBoxWithMargin(const mapnik::Map& map) {
    mapnik::box2d<double> box = map.get_current_extent();
    const double dx = 2.0 * box.width() / std::max(1u, map.width());
    const double dy = 2.0 * box.height() / std::max(1u, map.height());
    return mapnik::box2d<double>(box.minx() - dx, box.miny() - dy, box.maxx() + dx,
                                 box.maxy() + dy);
  }

  // A plainly filled, opaque polygon that covers the whole image leaves
  // every pixel at its colour, whatever was there: the land under a town
  // map does. Filling the image with that colour gives the rasteriser's
  // very bytes (full coverage, source over with alpha 255) without blending
  // each pixel; anything else is drawn by the renderer.
  // Only for a PlainFill; `envelope` is the feature's.
  bool FillWhenCovering(const mapnik::polygon_symbolizer& sym, mapnik::feature_impl& feature,
                        const mapnik::box2d<double>& envelope,
                        const mapnik::proj_transform& transform) {
    using mapnik::keys;
    // Most features lie inside the view: their envelope rules them out
    // before their rings are walked.
    if (!stylePlain_ || !transform.equal() || !envelope.valid() ||
        !envelope.contains(imageBox_))
      return false;
    const auto method = mapnik::get<mapnik::gamma_method_enum, keys::gamma_method>(
        sym, feature, variables());
    if (method != mapnik::GAMMA_POWER && method != mapnik::GAMMA_NONE) return false;
    if (mapnik::get<mapnik::value_double, keys::simplify_tolerance>(sym, feature,
                                                                     variables()) != 0.0)
      return false;
    const mapnik::color fill = mapnik::get<mapnik::color, keys::fill>(sym, feature, variables());
    const double opacity =
        mapnik::get<mapnik::value_double, keys::fill_opacity>(sym, feature, variables());
    if (fill.alpha() != 255 || opacity != 1.0) return false;
    if (!PolygonRingsCoverBox(feature.get_geometry(), imageBox_)) return false;
    const uint32_t pixel = uint32_t(fill.red()) | uint32_t(fill.green()) << 8 |
                           uint32_t(fill.blue()) << 16 | 0xFF000000u;
    if (fillMayWait_ && !drewAny_) {
      // Covers whatever an earlier waiting fill would have painted.
      fillPending_ = true;
      pendingPixel_ = pixel;
    } else {
      Fill(pixel);
    }
    return true;
  }
  void Fill(uint32_t pixel) {
    for (size_t y = 0; y < image_.height(); ++y) {
      uint32_t* row = image_.get_row(y);
      std::fill(row, row + image_.width(), pixel);
    }
  }
  // Something more is drawn: the waiting fill goes under it first.
  void PaintPendingFill() {
    if (!fillPending_) return;
    fillPending_ = false;
    Fill(pendingPixel_);
  }

  DrawnRows& drawn_;
  mapnik::image_rgba8& image_;
  mapnik::view_transform view_;
  std::string srs_;
  mapnik::box2d<double> imageBox_;
  // The style draws straight into the image (no compositing of its own).
  bool stylePlain_ = true;
  bool fillMayWait_ = false;  // see LetFillWait
  // Something is in the image: a symbolizer has been handed to the renderer,
  // or a background painted.
  bool drewAny_ = false;
  bool fillPending_ = false;
  uint32_t pendingPixel_ = 0;
  // The layer's srs and the map's are longitude/latitude or spherical
  // Mercator, whose transforms map x and y each on their own.
  bool axesApart_ = false;
};

}  // namespace

// The processor's own apply makes a projection of the map's srs on every
// render; for an srs Mapnik does not know by name (the Mercator definition)
// that is a PROJ set-up, once per class and render. This one is the same
// walk over the layers with the projection the context keeps.
template <>
void mapnik::feature_style_processor<PremultipliedRenderer>::apply(double scale_denom) {
  PremultipliedRenderer& p = static_cast<PremultipliedRenderer&>(*this);
  p.start_map_processing(m_);
  const mapnik::projection& proj = p.mapProjection;
  if (scale_denom <= 0.0)
    scale_denom = mapnik::scale_denominator(m_.scale(), proj.is_geographic());
  scale_denom *= p.scale_factor();
  std::vector<layer_rendering_material> materials;
  feature_style_context_map contexts;
  for (const mapnik::layer& lyr : m_.layers()) {
    if (!lyr.visible(scale_denom)) continue;
    std::set<std::string> names;
    layer_rendering_material material(lyr, proj);
    prepare_layer(material, contexts, p, m_.scale(), scale_denom, m_.width(), m_.height(),
                  m_.get_current_extent(), m_.buffer_size(), names);
    if (!material.active_styles_.empty()) materials.emplace_back(std::move(material));
  }
  for (const layer_rendering_material& material : materials)
    if (!material.active_styles_.empty()) render_material(material, p);
  p.end_map_processing(m_);
}

namespace {

void PremultipliedRenderer::Draw() {
  mapnik::feature_style_processor<PremultipliedRenderer>::apply();
}

// The projection of the context's map, made anew only when its srs changed.
const mapnik::projection& MapProjectionOf(MapContextState& state) {
  if (!state.projection || state.projection->params() != state.map.srs())
    state.projection = std::make_unique<mapnik::projection>(state.map.srs(), true);
  return *state.projection;
}

long RenderInto(MapContext& context, double west, double north, double east, double south,
                uint8_t* pixels, int width, int height, double* minX, double* minY, double* maxX,
                double* maxY, int projection, bool alreadyClear, bool premultiplied,
                LabelSpace* labels, int32_t* drawnSpans, uint32_t* oneColour = nullptr) {
  // The out values are only written once known: callers seed them with the
  // last extent and keep it when the area is unusable.
  if (!pixels || !MapImageSizeValid(width, height)) {
    std::fprintf(stderr, "map library: no buffer to render %d x %d pixels into\n", width, height);
    return -1;
  }
  // Buffers are reused without clearing and an all-transparent result means
  // an empty layer, so every pixel is written, also when the render fails.
  const size_t bytes = size_t(width) * size_t(height) * 4;
  // Until the drawing has bounded them, all rows may be written.
  SpansWhole(drawnSpans, width, height);

  mapnik::box2d<double> area, widened;
  double scale = 0.0;
  if (!MapAreaToBox(projection, west, north, east, south, area) ||
      !ZoomScratchMap(projection, area, width, height, widened, scale)) {
    std::fprintf(stderr, "map library: cannot render the area %g, %g, %g, %g (projection %d)\n",
                 west, north, east, south, projection);
    std::memset(pixels, 0, bytes);
    return -1;
  }
  SetOut(minX, widened.minx());
  SetOut(minY, widened.miny());
  SetOut(maxX, widened.maxx());
  SetOut(maxY, widened.maxy());
  // An empty context (nothing loaded, or the load failed and said why) draws
  // nothing.
  if (!context.state || !context.state->loaded) {
    std::memset(pixels, 0, bytes);
    return -1;
  }

  // The area is converted for the caller's projection; a map in the other
  // one would be drawn at a meaningless place.
  if (context.state->geographic != MapProjectionIsGeographic(projection)) {
    std::fprintf(stderr, "map library: the loaded map's srs does not match projection %d\n",
                 projection);
    std::memset(pixels, 0, bytes);
    return -1;
  }
  mapnik::Map& map = context.state->map;
  // A map with a background colour (every written definition has a
  // transparent one) makes the renderer fill the whole image itself before
  // drawing; clearing it here first would write every pixel twice.
  if (!map.background() && !alreadyClear) std::memset(pixels, 0, bytes);
  try {
    if (int(map.width()) != width || int(map.height()) != height) {
      map.resize(unsigned(width), unsigned(height));
      if (int(map.width()) != width || int(map.height()) != height) {
        std::fprintf(stderr,
                     "map library: a map loaded for %u x %u pixels cannot be resized to %d x %d\n",
                     map.width(), map.height(), width, height);
        std::memset(pixels, 0, bytes);
        return -1;
      }
    }
    map.set_aspect_fix_mode(mapnik::Map::GROW_BBOX);
    map.zoom_to_box(area);
    const mapnik::box2d<double> drawn = map.get_current_extent();
    SetOut(minX, drawn.minx());
    SetOut(minY, drawn.miny());
    SetOut(maxX, drawn.maxx());
    SetOut(maxY, drawn.maxy());
    // Draw straight into the caller's buffer: R, G, B, A bytes are Mapnik's
    // rgba8 layout on little-endian machines.
    mapnik::image_rgba8 image(width, height, pixels, false, false);
    DrawnRows drawnRows(drawnSpans, width, height);
    if (premultiplied) {
      std::unique_ptr<PremultipliedRenderer> renderer =
          labels ? std::make_unique<PremultipliedRenderer>(map, image,
                                                           MapProjectionOf(*context.state),
                                                           DetectorFor(*labels, map), drawnRows)
                 : std::make_unique<PremultipliedRenderer>(
                       map, image, MapProjectionOf(*context.state), drawnRows);
      if (oneColour) renderer->LetFillWait();
      renderer->Draw();
      if (oneColour && renderer->OneColour(*oneColour)) return 1;
    } else {
      mapnik::agg_renderer<mapnik::image_rgba8> renderer(map, image);
      renderer.apply();
      // Mapnik draws premultiplied; callers want straight alpha (a no-op
      // when the renderer has already converted).
      mapnik::demultiply_alpha(image);
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "map library: render failed: out of memory\n");
    std::memset(pixels, 0, bytes);
    SpansWhole(drawnSpans, width, height);
    return -2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "map library: render failed: %s\n", e.what());
    std::memset(pixels, 0, bytes);
    SpansWhole(drawnSpans, width, height);
    return -1;
  } catch (...) {
    std::fprintf(stderr, "map library: render failed\n");
    std::memset(pixels, 0, bytes);
    SpansWhole(drawnSpans, width, height);
    return -1;
  }
  return 0;
}

}  // namespace

int map_working_images(MapContext& context) {
  if (!context.state || !context.state->loaded) return 0;
  for (const auto& named : context.state->map.styles()) {
    if (DrawsIntoOwnImage(named.second)) return 1;
  }
  return 0;
}

long render_to_buffer(MapContext& context, double west, double north, double east,
                      double south, uint8_t* pixels, int width, int height, double* minX,
                      double* minY, double* maxX, double* maxY, void* callback, int projection) {
  (void)callback;  // progress reports are not supported
  return RenderInto(context, west, north, east, south, pixels, width, height, minX, minY, maxX,
                    maxY, projection, false, false, nullptr, nullptr);
}

long render_premultiplied(MapContext& context, double west, double north, double east,
                          double south, uint8_t* pixels, int width, int height, double* minX,
                          double* minY, double* maxX, double* maxY, int projection,
                          int alreadyClear, LabelSpace* labels, int32_t* drawnSpans,
                          uint32_t* oneColour) {
  return RenderInto(context, west, north, east, south, pixels, width, height, minX, minY, maxX,
                    maxY, projection, alreadyClear != 0, true, labels, drawnSpans, oneColour);
}
