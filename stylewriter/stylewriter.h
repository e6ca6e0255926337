// stylewriter/ holds the Mapnik map-definition writer; it includes core/ and platform/.
//
// Map style writer: turns the map style record into the Mapnik XML map
// definition of one layer class (or of the reduced "Preview" map), and tells
// which layer classes are visible at a scale.
#pragma once
#include <cstdint>
#include <string>

#include "core/map_style_record.h"
#include "stylewriter/worker_definition_writer.h"

// ---- Globals ------------------------------------------------------------------
// 0 while the "Preview" view is shown or written, 1 for the "Full screen" view
// and every one-class definition. Main thread only.
extern int ViewMode;
// 0 until a scheduled render started; the single-class render sets it while it
// runs. Main thread only.
extern int MapRendered;
// 1 while the record is overridden for a land-mask export (owned by the core).
extern int LandMaskMode;

// ---- Map definitions --------------------------------------------------------------
// Main thread: writes the definition of `layerClass` from MapStyle,
// DatabaseFolder, ViewMode, MapRendered and the regions of the class in the
// map area, to `path` (UTF-8). The reduced preview map takes its scale from
// the preview picture (PreviewWidth x PreviewHeight; the record's image size
// while that is 0). Returns 1 when the class has something to draw. Returns 0
// when it has nothing to draw, and also when no installed region covers the
// class or the file could not be written completely; in those cases no file
// is left at `path`, so a caller can never load an older definition by
// mistake.
int WriteMapDefinition(const char* path, int layerClass);
// The same, telling a definition that could not be written (-1: no usable
// path, or the text or the file could not be written whole) from a class
// with nothing to draw (0).
int WriteMapDefinitionChecked(const char* path, int layerClass);
// WorkerDefinitionWriter::WriteMapDefinition (worker_definition_writer.h) is the same on a
// worker's own record copy, region flags and data folder.

// ---- Visibility -----------------------------------------------------------------------
// 1 when the class must be rendered at this scale, 0 when it is skipped.
// Leaves the installed regions with data of the class in RegionsInView.
int IsLayerClassVisible(int layerClass, double scaleDenominator);
// The same decision on explicit inputs (no globals touched).
int IsLayerClassVisibleFor(const MapStyleRecord& style, int layerClass, double scaleDenominator,
                           int viewMode, int landMaskMode, const int regionFlags[8]);
// Minimum population for place labels from MapStyle.populationFilterStep.
int PopulationFilterMinimum();
int PopulationFilterMinimum(const MapStyleRecord& style);
// The "table" parameter of the city and town label layers: "planet_osm_point"
// or the population sub-select (with the capitals clause when asked for).
std::string PlaceTableWithPopulationFilter(const MapStyleRecord& style);

// ---- Layer classes -----------------------------------------------------------------------
// What a class draws ("schools", "motorway fills"); nullptr outside 0..122.
const char* LayerClassName(int layerClass);
// Largest scale denominator at which the class is drawn: normal limit
// (alternative = false) or the limit with maxDetails / display mode on.
double LayerClassMaxScale(int layerClass, bool alternative);
// Whether the class's definition places labels that others must not cover:
// text, shields, or symbols without allow-overlap (road names and shields,
// place and nature names, point-of-interest symbols). The trees allow
// overlap and are no such class.
bool LayerClassPlacesLabels(int layerClass);
