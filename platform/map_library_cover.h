// Whether a feature's polygon rings cover a whole box, so that filling
// them would paint every pixel of an image over that box at full coverage.
#pragma once

#include <mapnik/box2d.hpp>
#include <mapnik/geometry.hpp>

// True when no edge of any ring of `geometry` comes into `box` and the
// box's centre lies inside the rings by both the non-zero and the even-odd
// rule (a winding number of 1 or -1). Rings are taken as closed. Anything
// that is not a polygon or multi-polygon covers nothing.
bool PolygonRingsCoverBox(const mapnik::geometry::geometry<double>& geometry,
                          const mapnik::box2d<double>& box);
