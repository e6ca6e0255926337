// The state of one map definition being written, and the small append and
// formatting API that every style and layer writer uses.
//
// One definition is written by one call on one thread; everything it reads
// (the style record, the view mode, the region flags, the data folder, the
// scale) is copied or pointed to here, so the main-thread writer and every
// render worker run the same code on their own context without a lock.
//
// Rules for the writers:
// - Append only through Out/OutText/OutEscaped (or the layer helpers below):
//   they keep numbers independent of the locale and enforce the size limit.
// - Text that comes from outside the program's own templates (face names,
//   paths) must go through OutEscaped or be taken from ctx.dataFolder, which
//   is already UTF-8 and XML-escaped.
// - Never index a table with a record value without a range check: use
//   LabelLanguageOf, WaypointPictureNumber and ClassEffect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"  // the record, kRegionCount, kLayerClassCount, RegionNames

// Upper bound of one definition. Beyond it the definition is abandoned
// (result 0, no file) rather than truncated.
constexpr size_t kMaxDefinitionBytes = 4u * 1024u * 1024u;
// "Every scale" in scale-denominator bounds.
constexpr double kEveryScale = 250000000000.0;

struct WriterContext {
  const MapStyleRecord* style = nullptr;  // the record the definition is made from
  int layerClass = 0;                     // 0..122 (119 for the reduced preview map)
  int viewMode = 1;                       // 0 reduced "Preview" map, 1 one-class definition
  int mapRendered = 1;                    // 0 before the first scheduled render (main thread only)
  int regionFlags[kRegionCount] = {};     // 1 for each region whose databases the map names
  // Scale denominator of this definition: the record's area at the record's
  // image size (the preview picture's size for the reduced preview map). May
  // be NaN or non-positive when the area is degenerate; use the helpers below.
  double scaleDenominator = 0.0;
  // The data folder, UTF-8 with a trailing '/', already XML-escaped: paste it
  // with "%s" in front of "world/...", "symbols/..." and "bluemarble/...".
  std::string dataFolder;
  std::string* out = nullptr;  // the definition text
  // Names of the styles written so far. Styles precede the layers, and a
  // layer names only styles from here: Mapnik logs an error at every render
  // for a StyleName of a style the map does not hold.
  std::vector<std::string> styleNames;
  int result = 0;              // 1 once a style group has something to draw
  bool overflow = false;       // the text passed kMaxDefinitionBytes
};

// ---- Appending ----------------------------------------------------------------
// printf-like append. Supported: %d %i %u %ld %lld %zu %x %X %c %s %f %F %%
// with flags "-0+ ", width and precision ("%1.2f", "%1.3f", "%02X").
// Numbers never follow the locale. "%s" text is appended as given (templates
// pass only texts that are already XML-safe).
void Out(WriterContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void OutText(WriterContext& ctx, std::string_view text);     // as is
void OutEscaped(WriterContext& ctx, std::string_view text);  // & < > " ' escaped
// Into a string instead of the definition (same formatting rules).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string XmlEscape(std::string_view text);

// ---- Colours and widths ---------------------------------------------------------
// "#RRGGBB" (upper-case hex) and the alpha as "%1.2f" of alpha / 255 in single
// precision: 0xFFF2EFE9 gives "#F2EFE9" and "1.00", 0x80FF0000 "#FF0000" and "0.50".
void ColorToHexOpacity(char* colorText, char* opacityText, uint32_t argb);
struct HexOpacity {
  char color[8];
  char opacity[8];
};
HexOpacity ColorTexts(uint32_t argb);
// Red, green and blue halved, alpha kept.
uint32_t HalveColor(uint32_t argb);
// Alpha halved, colour kept.
uint32_t HalveOpacity(uint32_t argb);
// Mean of the colour and the record's land colour per channel; alpha 0.
uint32_t BlendWithLandColor(const WriterContext& ctx, uint32_t argb);

// Dash attribute texts: "" (solid) or ` stroke-dasharray="a,b"` style text
// (one leading blank), ready for a "%s" inside a LineSymbolizer.
// Border lines: 1 w,4w; 2 2w,2w; 3 4w,2w; 4 and any other 4w,3w,w,3w.
std::string BorderDashText(int dashStyle, int w);
// Track and path lines: 1 w,(firstGapFactor)w; 2 2w,2w; 3 4w,2w; 4 4w,3w,w,3w;
// 5 8w,4w,4w,4w; any other 8w,12w. firstGapFactor is 3 or 4 by line kind.
std::string TrackDashText(int dashStyle, int w, int firstGapFactor);

// ---- Record values that index tables ---------------------------------------------
// The label-language rule. Values 0..3 have a suffix, a name column and a
// non-empty test; 4 ("none") and anything else give nullptr, the same for
// styles and layers.
struct LabelLanguage {
  const char* suffix;        // "_locale", "_german", "_english", "_french"
  const char* column;        // "name", "namedde", "nameeen", "nameffr"
  const char* nonEmptyTest;  // "[name]!='' and" ...
};
const LabelLanguage* LabelLanguageOf(int value);
// The languages a label group is written in, preferred first: the preferred
// language when it has one, then the alternative when it differs from the
// preferred value and has one. Returns the count (0..2).
int LabelLanguagesToWrite(const MapStyleRecord& style, const LabelLanguage* out[2]);
// Shield picture number of a point size: 1..5 give 3, 4, 8, 12, 16; 0 and any
// value outside 1..5 give 0 (write the text rule, no picture).
int WaypointPictureNumber(int pointSize);
// The effect entry of a layer class (its object type's slot); a class without
// a valid slot gets an all-zero entry. Every class uses its own entry, natural
// water (81) included.
const EffectSettings& ClassEffect(const WriterContext& ctx, int layerClass);

// ---- Scale -------------------------------------------------------------------------
// The full road databases are used strictly below 1:100000; NaN counts as not below.
bool UseFullRoadDatabases(const WriterContext& ctx);
// Tree symbol scale: max(0.1, 2500 / D) in single precision; a NaN, infinite
// or non-positive D gives 0.1 and the scale is at most 1000, so the text and
// the marker spacing derived from it are always finite.
float TreeSymbolScale(double scaleDenominator);

// ---- Layers --------------------------------------------------------------------------
extern const char kMercatorSrs[];  // "+proj=merc +a=6378137 ... +over"
// Regions are numbered in bit order; RegionNames (core) holds their names.
// "<dataFolder>world/<region>_<theme>.sqlite"
std::string RegionDatabasePath(const WriterContext& ctx, int region, std::string_view theme);
// Pieces of a Layer element. Names, srs, style names, files and tables are
// written as given: they come from templates, and file paths are built on
// ctx.dataFolder, which is already escaped.
void OutLayerOpen(WriterContext& ctx, std::string_view name, std::string_view srs);
void OutStyleName(WriterContext& ctx, std::string_view styleName);
// sqlite data source: type, file, table, geometry_field "way", key_field
// "fid", extent "-180,-89.99,180,89.99".
void OutSqliteDatasource(WriterContext& ctx, std::string_view file, std::string_view table);
void OutSqliteDatasourceWithGeometry(WriterContext& ctx, std::string_view file,
                                     std::string_view table, std::string_view geometryField);
void OutShapeDatasource(WriterContext& ctx, std::string_view file);
void OutLayerClose(WriterContext& ctx);
// One complete sqlite layer with one style.
void OutSqliteLayer(WriterContext& ctx, std::string_view name, std::string_view styleName,
                    std::string_view file, std::string_view table);
// The region loop: for each region in view, in region order, the layer
// "<region>_<kind>" with one style over "world/<region>_<theme>.sqlite".
void OutRegionLayers(WriterContext& ctx, std::string_view kind, std::string_view styleName,
                     std::string_view theme, std::string_view table);

// ---- Shared style texts ------------------------------------------------------------------
// The raster styles "blue_marble_3", "blue_marble_2" and (unless twoStyles)
// "blue_marble_0". With twoStyles, "blue_marble_2" has no lower bound.
// Used by the class-0 background and the class-83 ocean texture.
void WriteBlueMarbleStyles(WriterContext& ctx, bool twoStyles);

// ---- Groups of the frame ------------------------------------------------------------------------
void WriteBackgroundStyles(WriterContext& ctx);      // class 0 and the preview map
void WriteLandStyles(WriterContext& ctx);            // class 2
void WriteOceanAndBorderStyles(WriterContext& ctx);  // class 119 and the preview map
void WriteAreaClassLayers(WriterContext& ctx);       // classes 0, 2, 3-90 less 83-85, 118
void WritePreviewLayers(WriterContext& ctx);         // the reduced preview map

// ---- Style and layer groups written by the class-specific files ---------------------------
// Styles (appended after the frame's background, land, ocean and border groups).
void WriteMajorPlaceLabelStyles(WriterContext& ctx);  // label_styles.cpp
void WriteMinorLabelStyles(WriterContext& ctx);       // label_styles.cpp
void WriteSymbolStyles(WriterContext& ctx);           // symbol_styles.cpp
void WriteAreaStyles(WriterContext& ctx);             // area_styles.cpp
void WriteLineStyles(WriterContext& ctx);             // line_styles.cpp
void WriteRoadStyles(WriterContext& ctx);             // road_styles.cpp
void WritePreviewRoadStyles(WriterContext& ctx);      // road_styles.cpp
// Layers.
void WriteLineClassLayers(WriterContext& ctx);         // line_layers.cpp
void WriteLabelClassLayers(WriterContext& ctx);        // label_layers.cpp
void WritePreviewPlaceNameLayers(WriterContext& ctx);  // label_layers.cpp
