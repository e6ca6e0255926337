// The tile databases the compositors draw backgrounds from: the satellite
// or map picture of the background choice, the ocean picture, and the
// elevation tiles of the height tint and the shaded relief. Each is opened
// read-only on first use and stays open until CloseTileDatabases.
#pragma once
#include <cstdint>

// The record's area (MapStyle) drawn into `image` of w x h pixels from the
// tile databases: the background picture, the ocean picture, or the relief
// of `mode` (1 hillshade, 2 height tint). As BuildSatelliteBackground: 1
// drawn, 0 nothing to show (also without the database), -1 no memory.
int BuildBackgroundPicture(uint8_t* image, int w, int h);
int BuildOceanPicture(uint8_t* image, int w, int h);
int BuildRelief(uint8_t* image, int w, int h, int mode);
