// The symbol pictures and how each is drawn (symbol_table.cpp).
#pragma once
#include <cstdint>

enum class SymbolShape {
  Circle, Square, Crossing, WindTurbine, Mast, Gate, CableCar, ChairLift, Cliff, Tree, Fringe,
  Waypoint, Shield, Pitch
};

struct SymbolPicture {
  const char* name;
  int width, height;
  SymbolShape shape;
  uint32_t color;     // 0xRRGGBB
  const char* glyph;  // UTF-8 text drawn on the picture; for pitches the sport
};

extern const SymbolPicture SymbolPictures[];
extern const int SymbolPictureCount;
