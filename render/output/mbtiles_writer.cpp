// The MBTiles output of a tile export: one SQLite database with the metadata
// and tiles tables. Every value goes in through bound parameters; nothing of
// a name or a path is ever part of an SQL text.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

sqlite3* MbtilesDb = nullptr;
sqlite3_stmt* MbtilesInsertStmt = nullptr;
int32_t MbtilesUpdateMode = 0;

namespace {

const char kSelectTile[] =
    "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?;";

void RemoveDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    std::remove((path + suffix).c_str());
}

int Exec(const char* sql) {
  return sqlite3_exec(MbtilesDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : -1;
}

// Tiles inserted since the last commit. A transaction the tile thread keeps
// open over a whole level is committed every so many tiles, so that the
// write-ahead log (and the disk space it takes beside the database) stays
// small however large the level is.
constexpr int kTilesPerCommit = 256;
int UncommittedTiles = 0;

// Switches the journal and checks that it took: SQLite answers with the mode
// it kept when it cannot change it (a checkpoint that cannot be written).
bool SetJournalMode(const char* sql, const char* expected) {
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(MbtilesDb, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) &&
            sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            expected) == 0;
  sqlite3_finalize(stmt);
  return ok;
}

// The map area at the export's start as MBTiles 1.3 readers (GDAL, QGIS,
// web map clients) take it: WGS 84 degrees in the order left, bottom, right,
// top. An area beyond 180 degrees east or west is the whole world; Mercator
// maps end at the latitudes the square world reaches.
void MetadataBounds(double bounds[4]) {
  const MapStyleRecord& s = MapStyle;
  double west = std::min(s.areaWest, s.areaEast), east = std::max(s.areaWest, s.areaEast);
  double south = std::min(s.areaSouth, s.areaNorth), north = std::max(s.areaSouth, s.areaNorth);
  const double limit = s.projection == 0 ? 90.0 : 85.0511287798066;
  if (west < -180.0 || east > 180.0) {
    west = -180.0;
    east = 180.0;
    south = -limit;
    north = limit;
  }
  bounds[0] = west;
  bounds[1] = std::clamp(south, -limit, limit);
  bounds[2] = east;
  bounds[3] = std::clamp(north, -limit, limit);
}

int WriteSchemaAndMetadata(const char* mapName) {
  if (Exec("CREATE TABLE metadata (name text, value text)") != 0 ||
      Exec("CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, "
           "tile_data blob)") != 0 ||
      Exec("CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row)") != 0)
    return -1;
  static const char* const kFormats[] = {"jpg", "png", "tif", "webp", "jxl"};
  const char* format = AppSettings.tileFormat < 5 ? kFormats[AppSettings.tileFormat] : "png";
  double b[4];
  MetadataBounds(b);
  const std::string bounds = FormatFixed(b[0], 9) + "," + FormatFixed(b[1], 9) + "," +
                             FormatFixed(b[2], 9) + "," + FormatFixed(b[3], 9);
  const std::string maxZoom = std::to_string(MapStyle.zoomLevel);
  const std::string center =
      FormatFixed((b[0] + b[2]) / 2, 9) + "," + FormatFixed((b[1] + b[3]) / 2, 9) + "," + maxZoom;
  // The public MBTiles 1.3 form: outside readers ignore bounds in projected
  // metres or in the order west, north, east, south, and want the zoom
  // range; the tile version is a plain number.
  struct Row {
    const char* name;
    const char* value;
  } rows[] = {{"name", mapName},
              {"type", "overlay"},
              {"version", "1"},
              {"description", "Map created with Tervisol / Quennark"},
              {"format", format},
              {"profile", "global-geodetic"},
              {"bounds", bounds.c_str()},
              {"center", center.c_str()},
              {"minzoom", "0"},
              {"maxzoom", maxZoom.c_str()},
              // OpenStreetMap's licence asks every map made from its data
              // to credit it; MBTiles readers show this row with the map.
              {"attribution", "\u00A9 OpenStreetMap contributors"}};
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(MbtilesDb, "INSERT INTO metadata (name, value) VALUES (?, ?)", -1, &stmt,
                         nullptr) != SQLITE_OK)
    return -1;
  int result = 0;
  for (const Row& row : rows) {
    // Mercator maps have no profile row.
    if (MapStyle.projection != 0 && std::strcmp(row.name, "profile") == 0) continue;
    sqlite3_bind_text(stmt, 1, row.name, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, row.value, -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_DONE) result = -1;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  return result;
}

// A resumed export adds to the file of its first run: it must be a database
// with the tiles table and its unique key, or the rest would go nowhere.
bool LooksLikeOurMbtiles() {
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(MbtilesDb, kSelectTile, -1, &stmt, nullptr) == SQLITE_OK;
  sqlite3_finalize(stmt);
  if (!ok) return false;
  ok = sqlite3_prepare_v2(MbtilesDb,
                          "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                          "name = 'tile_index'",
                          -1, &stmt, nullptr) == SQLITE_OK &&
       sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
  sqlite3_finalize(stmt);
  return ok;
}

}  // namespace

int OpenMbtilesOutput(const char* path, const char* mapName) {
  CloseMbtilesOutput();
  if (!path || !*path) return -1;
  const bool resume = MbtilesUpdateMode == 1;
  // A new export replaces a database of the same name: adding a second set of
  // metadata rows to it and keeping its old tiles would mix two maps.
  if (!resume) RemoveDatabaseFiles(path);
  const int flags = SQLITE_OPEN_READWRITE | (resume ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(path, &MbtilesDb, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(MbtilesDb);
    MbtilesDb = nullptr;
    return -1;
  }
  UncommittedTiles = 0;
  bool ok = Exec("PRAGMA journal_mode = WAL;") == 0;
  if (ok) ok = resume ? LooksLikeOurMbtiles() : WriteSchemaAndMetadata(mapName ? mapName : "") == 0;
  if (ok)
    ok = sqlite3_prepare_v2(MbtilesDb,
                            "INSERT INTO tiles (zoom_level, tile_column, tile_row, tile_data) "
                            "VALUES (?, ?, ?, ?)",
                            -1, &MbtilesInsertStmt, nullptr) == SQLITE_OK;
  if (!ok) {
    sqlite3_finalize(MbtilesInsertStmt);
    MbtilesInsertStmt = nullptr;
    sqlite3_close(MbtilesDb);
    MbtilesDb = nullptr;
    if (!resume) RemoveDatabaseFiles(path);
    return -1;
  }
  return 0;
}

int InsertMbtilesTile(const uint8_t* bytes, size_t size, int zoom, int column, int row) {
  std::lock_guard<std::recursive_mutex> lock(AppLock);
  if (!MbtilesDb || !MbtilesInsertStmt || !bytes || size == 0 || size > 0x7FFFFFFF) return -1;
  if (MbtilesUpdateMode == 1) {
    sqlite3_stmt* stmt = nullptr;
    bool exists = false;
    if (sqlite3_prepare_v2(MbtilesDb, kSelectTile, -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(stmt, 1, zoom);
      sqlite3_bind_int(stmt, 2, column);
      sqlite3_bind_int(stmt, 3, row);
      exists = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    if (exists) return 0;
  }
  sqlite3_reset(MbtilesInsertStmt);
  sqlite3_bind_int(MbtilesInsertStmt, 1, zoom);
  sqlite3_bind_int(MbtilesInsertStmt, 2, column);
  sqlite3_bind_int(MbtilesInsertStmt, 3, row);
  sqlite3_bind_blob(MbtilesInsertStmt, 4, bytes, int(size), SQLITE_STATIC);
  const int rc = sqlite3_step(MbtilesInsertStmt);
  const int extended = sqlite3_extended_errcode(MbtilesDb);
  sqlite3_reset(MbtilesInsertStmt);
  sqlite3_clear_bindings(MbtilesInsertStmt);
  // A tile already stored under the key stays: the unique index refuses the
  // second one, which is not a failure of the export (a resumed export
  // renders its first piece again). Every other refusal (a full disk, a file
  // size limit, a damaged database) loses the tile and is a failure.
  if (rc != SQLITE_DONE && extended != SQLITE_CONSTRAINT_UNIQUE) return -1;
  if (sqlite3_get_autocommit(MbtilesDb) == 0 && ++UncommittedTiles >= kTilesPerCommit) {
    UncommittedTiles = 0;
    if (Exec("COMMIT;") != 0 || Exec("BEGIN TRANSACTION;") != 0) return -1;
  }
  return 0;
}

uint8_t* ReadMbtilesTile(int zoom, int column, int row, size_t* size, int* failure) {
  std::lock_guard<std::recursive_mutex> lock(AppLock);
  *size = 0;
  // Only a key without a row is absent: a query that fails (a damaged
  // database, a read error) or a row without bytes is a tile lost.
  int lost = kChildUnreadable;
  sqlite3_stmt* stmt = nullptr;
  uint8_t* copy = nullptr;
  if (MbtilesDb && sqlite3_prepare_v2(MbtilesDb, kSelectTile, -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_int(stmt, 1, zoom);
    sqlite3_bind_int(stmt, 2, column);
    sqlite3_bind_int(stmt, 3, row);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const void* blob = sqlite3_column_blob(stmt, 0);
      const int n = sqlite3_column_bytes(stmt, 0);
      if (blob && n > 0) {
        copy = static_cast<uint8_t*>(std::malloc(size_t(n)));
        if (copy) {
          std::memcpy(copy, blob, size_t(n));
          *size = size_t(n);
          lost = 0;
        } else {
          lost = kChildNoMemory;
        }
      }
    } else if (rc == SQLITE_DONE) {
      lost = 0;
    }
  }
  sqlite3_finalize(stmt);
  if (failure) *failure = lost;
  return copy;
}

std::string MbtilesTileName(int zoom, int column, int row) {
  std::lock_guard<std::recursive_mutex> lock(AppLock);
  const char* file = MbtilesDb ? sqlite3_db_filename(MbtilesDb, "main") : nullptr;
  return std::string(file ? file : "") + " " + std::to_string(zoom) + "/" +
         std::to_string(column) + "/" + std::to_string(row);
}

int ExecuteMbtilesStatement(const char* sql) {
  std::lock_guard<std::recursive_mutex> lock(AppLock);
  if (!MbtilesDb) return -1;
  UncommittedTiles = 0;
  return Exec(sql);
}

void OptimizeMbtilesOutput() {
  if (!MbtilesDb) return;
  for (const char* sql : {"ANALYZE", "VACUUM"}) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(MbtilesDb, sql, -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_reset(stmt);
      sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
  }
}

int CloseMbtilesOutput() {
  sqlite3_finalize(MbtilesInsertStmt);
  MbtilesInsertStmt = nullptr;
  if (!MbtilesDb) return 0;
  // A cancel can stop the tile bodies inside a transaction: what they wrote
  // is kept, not rolled back by the close.
  bool ok = true;
  if (sqlite3_get_autocommit(MbtilesDb) == 0) {
    ok = Exec("COMMIT;") == 0;
    if (!ok && sqlite3_get_autocommit(MbtilesDb) == 0) Exec("ROLLBACK;");
  }
  // Back to one self-contained file. When the log cannot be folded into the
  // database (no space) it stays beside it, whole, and the next open reads
  // it; the close says so, since the file is not yet what readers expect.
  if (!SetJournalMode("PRAGMA journal_mode = DELETE;", "delete")) ok = false;
  if (sqlite3_close(MbtilesDb) != SQLITE_OK) ok = false;
  MbtilesDb = nullptr;
  UncommittedTiles = 0;
  return ok ? 0 : -1;
}
