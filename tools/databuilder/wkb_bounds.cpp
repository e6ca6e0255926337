// Bounding boxes of WKB geometries, for the R-tree indexes and the coverage
// grid. Reads both byte orders and the 2D/3D/M variants of ISO and EWKB-less
// WKB; anything malformed yields no box.
#include <cmath>
#include <cstring>
#include <sqlite3.h>

#include "databuilder.h"

namespace {
// A cursor over one blob that widens the box with each point read. Once ok turns false it stays so
// and the loops stop. The box starts inverted, so the first point sets all four sides.
struct WkbReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool ok = true;
  double minx = HUGE_VAL, maxx = -HUGE_VAL, miny = HUGE_VAL, maxy = -HUGE_VAL;

  uint32_t U32(bool little) {
    if (pos + 4 > size) { ok = false; return 0; }
    uint32_t v;
    std::memcpy(&v, data + pos, 4);
    // The swap for big-endian input presumes a little-endian host.
    if (!little) v = __builtin_bswap32(v);
    pos += 4;
    return v;
  }
  double F64(bool little) {
    if (pos + 8 > size) { ok = false; return 0; }
    uint64_t v;
    std::memcpy(&v, data + pos, 8);
    if (!little) v = __builtin_bswap64(v);
    pos += 8;
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  void Points(uint32_t count, int dims, bool little) {
    // Rejects an absurd count before looping. With 160 bytes left and two dimensions the limit is
    // 160 / 16 + 1 = 11; F64 still checks each read.
    if (count > (size - pos) / (8u * dims) + 1) { ok = false; return; }
    for (uint32_t i = 0; i < count && ok; i++) {
      double x = F64(little), y = F64(little);
      for (int d = 2; d < dims; d++) F64(little);
      // WKB writes an empty point as NaN coordinates, which must not touch the box.
      if (!ok || std::isnan(x) || std::isnan(y)) continue;
      if (x < minx) minx = x;
      if (x > maxx) maxx = x;
      if (y < miny) miny = y;
      if (y > maxy) maxy = y;
    }
  }
  void Geometry(int depth) {
    // Each nested part has its own byte order and type, hence the recursion; the depth limit
    // protects the stack.
    if (depth > 8 || pos >= size) { ok = false; return; }
    bool little = data[pos++] == 1;
    uint32_t type = U32(little);
    if (!ok) return;
    int dims = 2;
    if (type & 0x80000000u) dims++;  // EWKB Z flag
    if (type & 0x40000000u) dims++;  // EWKB M flag
    type &= 0x0FFFFFFFu;
    // ISO types carry their dimensions in the thousands: 3001 is a point with Z and M, so dims is
    // 4 and type 1.
    if (type >= 3000) { dims = 4; type -= 3000; }
    else if (type >= 2000) { dims = 3; type -= 2000; }
    else if (type >= 1000) { dims = 3; type -= 1000; }
    switch (type) {
      case 1: Points(1, dims, little); break;
      case 2: Points(U32(little), dims, little); break;
      case 3: {
        uint32_t rings = U32(little);
        for (uint32_t r = 0; r < rings && ok; r++) Points(U32(little), dims, little);
        break;
      }
      case 4: case 5: case 6: case 7: {
        uint32_t parts = U32(little);
        for (uint32_t p = 0; p < parts && ok; p++) Geometry(depth + 1);
        break;
      }
      default: ok = false;
    }
  }
};

void BoundFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const uint8_t* blob = static_cast<const uint8_t*>(sqlite3_value_blob(argv[0]));
  int size = sqlite3_value_bytes(argv[0]);
  double b[4];
  if (!blob || !WkbBounds(blob, size, &b[0], &b[1], &b[2], &b[3])) {
    sqlite3_result_null(context);
    return;
  }
  // The index was stored as user data by RegisterWkbFunctions; it selects from b.
  intptr_t which = reinterpret_cast<intptr_t>(sqlite3_user_data(context));
  sqlite3_result_double(context, b[which]);
}
}  // namespace

bool WkbBounds(const uint8_t* data, size_t size, double* minx, double* maxx, double* miny, double* maxy) {
  WkbReader reader{data, size};
  reader.Geometry(0);
  // A box still inverted means that no point was counted, as with an empty geometry.
  if (!reader.ok || reader.minx > reader.maxx) return false;
  *minx = reader.minx, *maxx = reader.maxx, *miny = reader.miny, *maxy = reader.maxy;
  return true;
}

int RegisterWkbFunctions(sqlite3* db) {
  // The order must match b in BoundFunction: minx, maxx, miny, maxy.
  const char* names[4] = {"tv_minx", "tv_maxx", "tv_miny", "tv_maxy"};
  for (intptr_t i = 0; i < 4; i++) {
    if (sqlite3_create_function(db, names[i], 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                reinterpret_cast<void*>(i), BoundFunction, nullptr, nullptr) != SQLITE_OK)
      return -1;
  }
  return 0;
}
