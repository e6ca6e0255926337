// One drawing for two classes. In most styles the background class fills
// the same land polygons as the land class, with the same definition: the
// worker of the land class then takes a copy of the background's drawing,
// as the map library left it and before either is finished, instead of
// drawing the polygons a second time. Pixels are the same either way: the
// copy is taken only when the definition text, the image size, the area and
// the projection are all the same.
#pragma once
#include <string>

#include "render/pipeline/layer_buffers.h"

// What decides a class's drawing besides the data.
struct DrawingKey {
  std::string definition;
  int width = 0, height = 0, projection = 0;
  double area[4] = {};  // west, north, east, south
  bool operator==(const DrawingKey&) const = default;
};

// The class whose drawing `layerClass` may take (-1: none), and whether the
// drawing of `layerClass` is offered to another.
int ClassWhoseDrawingIsTaken(int layerClass);
bool ClassOffersItsDrawing(int layerClass);

// The scheduler, on handing the offering class to a worker: a taker may wait
// for that worker's drawing. Every render request is served, and the worker
// ends the offer on every path (DrawingOffer), so a taker never waits for
// ever.
void ExpectOfferedDrawing();
// Render start, with every worker idle: nothing is offered.
void ResetOfferedDrawing();
// Takers waiting now for a drawing to be announced or drawn.
int TakersWaiting();

// The offering worker's side, for one class render. Ends the offer when it
// goes, whatever happened.
class DrawingOffer {
 public:
  explicit DrawingOffer(bool offers) : offers_(offers) {}
  ~DrawingOffer();
  DrawingOffer(const DrawingOffer&) = delete;
  DrawingOffer& operator=(const DrawingOffer&) = delete;
  // Before drawing: what the drawing will be of.
  void Announce(const DrawingKey& key);
  // After a successful drawing: a taker waiting for it copies it now (the
  // drawing stays untouched until it has).
  void Give(const LayerBuffer& drawn, const double extent[4]);

 private:
  bool offers_;
};

// The taking worker's side: true when `into` (of the key's size, its spans
// sized for its rows) now holds the offered drawing and `extent` its
// extent; false when there is none for this key, and the class must be
// drawn. Waits while the expected offer has not been announced, and while
// an announced one of the same key is being drawn.
bool TakeOfferedDrawing(const DrawingKey& key, LayerBuffer& into, double extent[4]);
