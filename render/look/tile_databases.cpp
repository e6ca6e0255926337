// The background, ocean and elevation tile databases: which file a choice
// names, and the handles the compositors share.
#include "render/look/tile_databases.h"

#include <sqlite3.h>

#include <cstdio>

#include "core/core.h"
#include "render/render.h"

sqlite3* BackgroundTilesDb = nullptr;
sqlite3* OceanTilesDb = nullptr;
sqlite3* ElevationTilesDb = nullptr;

namespace {
char DbPathText[2048];  // the path of the database being opened

// Open the database into its handle (render.h) unless it is open already;
// the background and ocean ones give their largest zoom level. 0 on
// success, -1 when the database cannot be opened (or no ocean is chosen).
int OpenElevationDatabase() {
  if (ElevationTilesDb) return 0;
  std::snprintf(DbPathText, sizeof DbPathText, "%selevation/elevation.mbtiles",
                DatabaseFolder.c_str());
  return OpenTileDatabase(DbPathText, &ElevationTilesDb);
}

int OpenBackgroundDatabase(int* zoom) {
  *zoom = BackgroundDatabaseOf(MapStyle, DbPathText, sizeof DbPathText);
  if (BackgroundTilesDb) return 0;
  return OpenTileDatabase(DbPathText, &BackgroundTilesDb);
}

int OpenOceanDatabase(int* zoom) {
  *zoom = OceanDatabaseOf(MapStyle, DbPathText, sizeof DbPathText);
  if (*zoom < 0) return -1;
  if (OceanTilesDb) return 0;
  return OpenTileDatabase(DbPathText, &OceanTilesDb);
}

int BuildPicture(int (*open)(int* zoom), sqlite3* const& db, uint8_t* image, int w, int h) {
  int zoom = 0;
  if (open(&zoom) != 0) return 0;
  const MapStyleRecord& s = MapStyle;
  return BuildSatelliteBackground(db, zoom, s.areaWest, s.areaNorth, s.areaEast, s.areaSouth,
                                  image, w, h);
}
}  // namespace

int BuildBackgroundPicture(uint8_t* image, int w, int h) {
  return BuildPicture(OpenBackgroundDatabase, BackgroundTilesDb, image, w, h);
}

int BuildOceanPicture(uint8_t* image, int w, int h) {
  return BuildPicture(OpenOceanDatabase, OceanTilesDb, image, w, h);
}

int BuildRelief(uint8_t* image, int w, int h, int mode) {
  if (OpenElevationDatabase() != 0) return 0;
  const MapStyleRecord& s = MapStyle;
  return BuildReliefBackground(ElevationTilesDb, s.areaWest, s.areaNorth, s.areaEast,
                               s.areaSouth, image, w, h, mode);
}

namespace {
// The satellite pictures, when their data was found, in place of the
// chosen database in the data folder.
void UseSatelliteData(const char** folder, const char** name, int* zoom) {
  if (SatelliteDataFound != 1) return;
  *folder = SatelliteFolder.c_str();
  *name = "Brillwent2.mbtiles";
  *zoom = 12;
}
}  // namespace

int BackgroundDatabaseOf(const MapStyleRecord& style, char* path, size_t size) {
  const char* folder = DatabaseFolder.c_str();
  const char* name = "bluemarble/bluemarble_wgs84.mbtiles";
  int zoom = 6;
  switch (style.backgroundMode) {
    case 3: name = "bluemarble/classicsat_wgs84.mbtiles"; break;
    case 4: name = "bluemarble/naturalearth2_wgs84.mbtiles"; zoom = 4; break;
    case 5: name = "bluemarble/worldreliefmap_wgs84.mbtiles"; zoom = 4; break;
    case 6: name = "bluemarble/wintermap_wgs84.mbtiles"; break;
    case 7: name = "bluemarble/rtumap_wgs84.mbtiles"; break;
    case 8: UseSatelliteData(&folder, &name, &zoom); break;
    default: break;
  }
  std::snprintf(path, size, "%s%s", folder, name);
  return zoom;
}

int OceanDatabaseOf(const MapStyleRecord& style, char* path, size_t size) {
  const char* folder = DatabaseFolder.c_str();
  const char* name = "bluemarble/oceandark_wgs84.mbtiles";
  int zoom = 6;
  switch (style.oceanStyle) {
    case 0: path[0] = 0; return -1;
    case 1: name = "bluemarble/ocean_wgs84.mbtiles"; break;
    case 3: name = "bluemarble/oceandark_winter_wgs84.mbtiles"; break;
    case 4: name = "bluemarble/oceanlight_wgs84.mbtiles"; zoom = 4; break;
    case 5: UseSatelliteData(&folder, &name, &zoom); break;
    default: break;
  }
  std::snprintf(path, size, "%s%s", folder, name);
  return zoom;
}

int OpenTileDatabase(const char* path, sqlite3** db) {
  *db = nullptr;
  // Read-only and without SQLITE_OPEN_CREATE: a missing database stays
  // missing instead of turning into an empty file in the data folder.
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(path, &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return -1;
  }
  *db = handle;
  return 0;
}

void CloseTileDatabases() {
  for (sqlite3** db : {&BackgroundTilesDb, &OceanTilesDb, &ElevationTilesDb}) {
    if (*db) sqlite3_close(*db);
    *db = nullptr;
  }
}
