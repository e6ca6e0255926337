// The tile databases the compositors draw backgrounds from: the satellite
// or map picture of the background choice, the ocean picture, and the
// elevation tiles of the height tint and the shaded relief. Each is opened
// read-only on first use and stays open until CloseTileDatabases.
#pragma once

// Open the database into its handle (render.h) unless it is open already;
// the background and ocean ones give their largest zoom level. 0 on
// success, -1 when the database cannot be opened (or no ocean is chosen).
int OpenElevationDatabase();
int OpenBackgroundDatabase(int* zoom);
int OpenOceanDatabase(int* zoom);

// Whether any installed region lies in the map area (RegionsInView).
bool AnyRegionInView();
