// The relief's sea over an extract's area from its coastline. The elevation
// pyramid is made once from the world outline's sea and shared by every data
// folder; where a folder's coast differs, the samples over its area are made
// again from the relief source with the folder's own sea (0 m) and the tiles
// that hold them written into the folder's own copy of the pyramid. Samples
// away from the area keep their bytes: they come from the same cells by the
// same rule.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "databuilder.h"

namespace {

constexpr int kStored = kElevationSamples + 1;

struct Range {
  int x0, x1, y0, y1;  // inclusive samples of one level
};

}  // namespace

int PatchElevationSea(const ExtractBox& box, const std::string& oceanShapes, const std::string& reliefFolder,
                      const std::string& elevationFile) {
  if (!FileExists(elevationFile)) return 0;
  // The folder's own copy: the pyramid is a link into the shared cache.
  const std::string copy = elevationFile + ".coast-" + std::to_string(getpid());
  if (CopyFile(elevationFile, copy) != 0 || std::rename(copy.c_str(), elevationFile.c_str()) != 0) {
    std::remove(copy.c_str());
    Fail("cannot copy %s", elevationFile.c_str());
    return -1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(elevationFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Fail("cannot open %s: %s", elevationFile.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return -1;
  }
  int maxZoom = -1;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE name='maxzoom'", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    maxZoom = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);

  // The samples over the box at every level, and the source cells they
  // take: those of the coarsest level's samples hold all the others'.
  std::vector<Range> ranges;
  for (int z = 0; z <= maxZoom; z++) {
    const int w = 2 << z << 8, h = 1 << z << 8;
    Range r;
    r.x0 = std::clamp(int(std::floor((box.west + 180) / 360 * w)), 0, w - 1);
    r.x1 = std::clamp(int(std::floor((box.east + 180) / 360 * w)), 0, w - 1);
    r.y0 = std::clamp(int(std::floor((90 - box.north) / 180 * h)), 0, h - 1);
    r.y1 = std::clamp(int(std::floor((90 - box.south) / 180 * h)), 0, h - 1);
    ranges.push_back(r);
  }
  int result = maxZoom >= 0 ? 0 : -1;
  if (result != 0) Fail("%s has no zoom levels", elevationFile.c_str());
  int left = 0, top = 0, right = 0, bottom = 0;
  if (result == 0) {
    const ReliefCells first = CellsOfSample(ranges[0].x0, ranges[0].y0, 2 << 8, 1 << 8);
    const ReliefCells last = CellsOfSample(ranges[0].x1, ranges[0].y1, 2 << 8, 1 << 8);
    left = first.x0, top = first.y0, right = last.x1, bottom = last.y1;
  }
  std::vector<uint8_t> grey, sea;
  if (result == 0) result = LoadReliefWindow(reliefFolder, left, top, right - left, bottom - top, &grey);
  if (result == 0)
    result = RasteriseOceanWindow(oceanShapes, kReliefSourceWidth, kReliefSourceHeight, left, top, right - left,
                                  bottom - top, &sea);
  const std::vector<int16_t> heights = result == 0 ? ReliefHeights(grey, sea) : std::vector<int16_t>();

  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  if (result == 0 &&
      (sqlite3_prepare_v2(db, "SELECT tile_data FROM tiles WHERE zoom_level=? AND tile_column=? AND tile_row=?", -1,
                          &read, nullptr) != SQLITE_OK ||
       sqlite3_prepare_v2(db, "UPDATE tiles SET tile_data=? WHERE zoom_level=? AND tile_column=? AND tile_row=?", -1,
                          &write, nullptr) != SQLITE_OK ||
       sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)) {
    Fail("SQLite: %s", sqlite3_errmsg(db));
    result = -1;
  }
  for (int z = 0; z <= maxZoom && result == 0; z++) {
    const int w = 2 << z << 8, h = 1 << z << 8;
    const Range& r = ranges[size_t(z)];
    const int across = r.x1 - r.x0 + 1;
    std::vector<int16_t> samples;
    for (int y = r.y0; y <= r.y1; y++)
      for (int x = r.x0; x <= r.x1; x++)
        samples.push_back(SampleHeight(heights.data(), right - left, left, top, CellsOfSample(x, y, w, h)));
    // The tiles holding those samples, the repeated last row and column of
    // their western and northern neighbours included.
    const int columns = w / kElevationSamples, rows = h / kElevationSamples;
    for (int tr = std::max(0, (r.y0 - 1) / kElevationSamples); tr <= r.y1 / kElevationSamples && result == 0; tr++)
      for (int tc = (r.x0 - 1 + w) % w / kElevationSamples; result == 0; tc = (tc + 1) % columns) {
        sqlite3_reset(read);
        sqlite3_bind_int(read, 1, z);
        sqlite3_bind_int(read, 2, tc);
        sqlite3_bind_int(read, 3, rows - 1 - tr);
        std::vector<int16_t> tile;
        if (sqlite3_step(read) != SQLITE_ROW ||
            DecodeElevationTile(sqlite3_column_blob(read, 0), size_t(sqlite3_column_bytes(read, 0)), kStored, kStored,
                                &tile) != 0) {
          Fail("cannot read elevation tile %d/%d/%d of %s", z, tc, rows - 1 - tr, elevationFile.c_str());
          result = -1;
          break;
        }
        bool changed = false;
        for (int ty = 0; ty < kStored; ty++)
          for (int tx = 0; tx < kStored; tx++) {
            const int gy = std::min(tr * kElevationSamples + ty, h - 1), gx = (tc * kElevationSamples + tx) % w;
            if (gx < r.x0 || gx > r.x1 || gy < r.y0 || gy > r.y1) continue;
            const int16_t sample = samples[size_t(gy - r.y0) * across + size_t(gx - r.x0)];
            int16_t& value = tile[size_t(ty) * kStored + tx];
            changed |= value != sample;
            value = sample;
          }
        std::vector<uint8_t> blob;
        if (changed) {
          if (EncodeElevationTile(tile.data(), kStored, kStored, &blob) != 0) {
            Fail("cannot encode elevation tile %d/%d/%d", z, tc, rows - 1 - tr);
            result = -1;
            break;
          }
          sqlite3_reset(write);
          sqlite3_bind_blob(write, 1, blob.data(), int(blob.size()), SQLITE_STATIC);
          sqlite3_bind_int(write, 2, z);
          sqlite3_bind_int(write, 3, tc);
          sqlite3_bind_int(write, 4, rows - 1 - tr);
          if (sqlite3_step(write) != SQLITE_DONE) {
            Fail("SQLite: %s", sqlite3_errmsg(db));
            result = -1;
          }
        }
        if (tc == r.x1 / kElevationSamples) break;
      }
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
  if (result == 0 && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail("cannot finish %s: %s", elevationFile.c_str(), sqlite3_errmsg(db));
    result = -1;
  }
  sqlite3_close(db);
  return result;
}
