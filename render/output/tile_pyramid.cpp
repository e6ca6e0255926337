// The tile pyramid of a tile export: the tile thread cuts a rendered piece
// into tiles of the top level (mode 0), or builds every lower level from four
// children per tile (mode 1), while the main thread shows its progress and
// polls the Cancel button every 50 milliseconds.
//
// Tile addressing: columns from the world's west edge, rows from its north
// edge; MBTiles rows are flipped (TMS).
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_seams.h"

#if TV_EDITION == 2
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#endif

int TileThreadMode = 0;
int TilesDone = 0;
int TilesTotal = 100;
int TileThreadError = kTileOk;
int ExportSourceWidth = 0;
int ExportSourceHeight = 0;
uint64_t ExportStartTick = 0;

namespace {

std::atomic<int> TileCancelRequested{0};
std::atomic<int> TileThreadDone{0};
// Wakes the polling main thread as soon as the tile thread has finished, so
// that the next piece does not wait out the rest of a polling interval.
std::mutex TileThreadDoneLock;
std::condition_variable TileThreadDoneSignal;
// Set by the first tile that cannot be made or stored: the other bodies stop
// after their current tile, and no further level starts. A tile lost on a
// full disk would otherwise be built into the levels below it, and a resumed
// export keeps what is stored.
std::atomic<int> TileRunFailed{0};

// Tile indices come from divisions of map units that are whole numbers in
// exact arithmetic; a quotient a hair below one must not lose a tile.
int TileIndex(double x) {
  const double r = std::nearbyint(x);
  if (std::fabs(x - r) < 1e-6) x = r;
  return int(std::trunc(x));
}

// A source position a rounding error away from a pixel is that pixel: at the
// rendered scale every tile pixel is a copy of one source pixel.
double Snap(double x) {
  const double r = std::nearbyint(x);
  return std::fabs(x - r) < 1e-6 ? r : x;
}

void SetError(int code) {
  std::lock_guard<std::recursive_mutex> lock(AppLock);
  // Only the first failure of a run is told, whatever its kind; writers
  // that fail after it were stopping anyway.
  if (TileThreadError == kTileOk) TileThreadError = code;
}

void FailRun(int code) {
  SetError(code);
  TileRunFailed.store(1, std::memory_order_release);
}

// The child of the first read failure, named in the message.
std::string UnreadableChild;

void FailRead(const std::string& child) {
  {
    std::lock_guard<std::recursive_mutex> lock(AppLock);
    if (TileThreadError == kTileOk) UnreadableChild = child;
  }
  FailRun(kTileReadFailed);
}

// Counts one tile; true when the run is to stop.
bool CountTile() {
  std::lock_guard<std::recursive_mutex> lock(AppLock);
  ++TilesDone;
  return TileCancelRequested.load(std::memory_order_acquire) != 0 ||
         TileRunFailed.load(std::memory_order_acquire) != 0;
}

bool ToMbtiles() { return AppSettings.tilesAsMbtiles == 1; }

// The top edition groups the inserts of a whole loop in one transaction on
// the shared connection (the writer commits it every few hundred tiles). It
// is opened and committed by the tile thread around the loop, not by the
// bodies: on one connection a body's commit would also commit, or a failed
// one lose, what the other bodies were inserting.
bool UseTransactions() { return kTopEdition && ToMbtiles(); }
bool BeginTiles() {
  return !UseTransactions() || ExecuteMbtilesStatement("BEGIN TRANSACTION;") == 0;
}
void CommitTiles() {
  if (UseTransactions() && ExecuteMbtilesStatement("COMMIT;") != 0) FailRun(kTileWriteFailed);
}

// Stores an encoded tile as a file (creating its folder) or an MBTiles row.
int StoreTile(int level, int column, int row, int storedRow, const std::vector<uint8_t>& bytes) {
  if (ToMbtiles())
    return StoreEncodedTile(nullptr, level, column, storedRow, bytes.data(), bytes.size());
  char part[64];
  std::snprintf(part, sizeof part, "/%d/%d", level, column);
  const std::string folder = TileFolderPath + part;
  {
    std::lock_guard<std::recursive_mutex> lock(AppLock);
    if (CreateFolderPath(folder) != 0) return -1;
  }
  std::snprintf(part, sizeof part, "/%d.%s", row, TileExtension(AppSettings.tileFormat));
  return StoreEncodedTile((folder + part).c_str(), level, column, row, bytes.data(), bytes.size());
}

constexpr int kTileEncoded = 0, kTileNotEncoded = -1, kTileNotMade = -2, kTileEmpty = 1,
              kTileChildLost = -3;

// Encodes a made tile: kTileEncoded, kTileNotEncoded, or kTileNotMade when
// the encoder had no memory for it (the run then fails with the memory text,
// not as a tile that could not be stored).
int EncodeMadeTile(const uint8_t* tile, int t, std::vector<uint8_t>* bytes) {
  const int encoded = EncodeTileByFormat(tile, t, t, bytes);
  if (encoded == kTileEncoderNoMemory) return kTileNotMade;
  return encoded == 0 ? kTileEncoded : kTileNotEncoded;
}

// The tiles of one row of a body: made and encoded by make(k, bytes) for the
// columns k = 0 .. n - 1 (side by side in the top edition: the costly tiles,
// those with map detail, often crowd into a few rows), then stored in column
// order by the body, which counts them and stops as before.
template <class Make>
void MakeRowTiles(int n, const Make& make, std::vector<std::vector<uint8_t>>& bytes,
                  std::vector<int>& results) {
  bytes.resize(size_t(n));
  results.assign(size_t(n), kTileNotMade);
#if TV_EDITION == 2
  tbb::parallel_for(0, n, [&](int k) { results[k] = make(k, &bytes[k]); });
#else
  for (int k = 0; k < n; ++k) results[k] = make(k, &bytes[k]);
#endif
}

struct TileCutBody {  // ApplyCreateTileMapFalse
  int worldColumns, worldRows;
  int firstColumn, endColumn;
  int level;
  double tileUnitsX, tileUnitsY;
  double sourceUnitsX, sourceUnitsY;
  double sourceLeft, sourceRight, sourceTop, sourceBottom;
  int tileSize;

  // The source columns and weight of every pixel column of tile column a:
  // the same arithmetic per pixel as the rows', done once per tile instead of
  // once per pixel. True when every pixel column is a copy of the next source
  // column (the export renders its pieces at the tiles' scale), so that a row
  // of the tile is one run of source pixels.
  bool SampleColumns(int a, int* x0s, int* x1s, double* fxs, uint8_t* inside) const {
    const int t = tileSize, w = ExportSourceWidth;
    bool copy = true;
    for (int j = 0; j < t; ++j) {
      const double x = (double(a) * t + j) * tileUnitsX;
      inside[j] = !(x < sourceLeft || x >= sourceRight);
      if (!inside[j]) {
        copy = false;
        continue;
      }
      const double sx = Snap((x - sourceLeft) / sourceUnitsX);
      const int ix = int(sx);
      fxs[j] = std::max(0.0, sx - ix);
      x0s[j] = std::clamp(ix, 0, w - 1);
      x1s[j] = std::clamp(ix + 1, 0, w - 1);
      if (fxs[j] != 0.0 || x0s[j] != x0s[0] + j) copy = false;
    }
    return copy;
  }

  // Cuts tile (a, row) out of the source and encodes it.
  int CutTile(int row, int a, std::vector<uint8_t>* bytes) const {
    const int t = tileSize;
    const size_t rowBytes = size_t(t) * 4;
    // The column tables (a weight, two source columns and an inside flag per
    // pixel column) and the tile in one block.
    const size_t size = size_t(t) * (sizeof(double) + 2 * sizeof(int) + 1) + size_t(t) * rowBytes;
    double* fxs = static_cast<double*>(std::malloc(size));
    if (!fxs) return kTileNotMade;
    int* x0s = reinterpret_cast<int*>(fxs + t);
    int* x1s = x0s + t;
    uint8_t* inside = reinterpret_cast<uint8_t*>(x1s + t);
    uint8_t* tile = inside + t;
    const int w = ExportSourceWidth, h = ExportSourceHeight;
    const uint8_t* src = MapImage;
    const bool copyRows = SampleColumns(a, x0s, x1s, fxs, inside);
    for (int i = 0; i < t; ++i) {
      uint8_t* out = tile + size_t(i) * rowBytes;
      const double y = (double(row) * t + i) * tileUnitsY;
      if (y < sourceTop || y >= sourceBottom) {
        std::memset(out, 0, rowBytes);
        continue;
      }
      const double sy = Snap((y - sourceTop) / sourceUnitsY);
      const int iy = int(sy);
      const double fy = std::max(0.0, sy - iy);
      const int y0 = std::clamp(iy, 0, h - 1), y1 = std::clamp(iy + 1, 0, h - 1);
      // With both weights 0 the bilinear value is the first pixel's.
      if (copyRows && fy == 0.0) {
        std::memcpy(out, src + (size_t(y0) * w + x0s[0]) * 4, rowBytes);
        continue;
      }
      for (int j = 0; j < t; ++j) {
        if (!inside[j]) {
          std::memset(out + j * 4, 0, 4);
          continue;
        }
        const double fx = fxs[j];
        const uint8_t* p00 = src + (size_t(y0) * w + x0s[j]) * 4;
        const uint8_t* p10 = src + (size_t(y0) * w + x1s[j]) * 4;
        const uint8_t* p01 = src + (size_t(y1) * w + x0s[j]) * 4;
        const uint8_t* p11 = src + (size_t(y1) * w + x1s[j]) * 4;
        for (int k = 0; k < 4; ++k) {
          const double upper = p00[k] + (p10[k] - p00[k]) * fx;
          const double lower = p01[k] + (p11[k] - p01[k]) * fx;
          out[j * 4 + k] = uint8_t(upper + (lower - upper) * fy);
        }
      }
    }
    const int result = EncodeMadeTile(tile, t, bytes);
    std::free(fxs);
    return result;
  }

  void operator()(int rowBegin, int rowEnd) const {
    // Columns E + 1 to F - 2: the first and last are the piece's margin.
    const int n = std::max(0, endColumn - 2 - firstColumn);
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<int> results;
    for (int row = rowBegin; row < rowEnd; ++row) {
      // Rows outside the world do not exist.
      const bool inWorld = row >= 0 && row < worldRows;
      MakeRowTiles(
          n,
          [&](int k, std::vector<uint8_t>* out) {
            return inWorld ? CutTile(row, firstColumn + 1 + k, out) : kTileEmpty;
          },
          bytes, results);
      for (int k = 0; k < n; ++k) {
        if (results[k] == kTileNotMade) {
          FailRun(kTileNoMemory);
          return;
        }
        // Columns east (or west) of the world wrap around.
        int column = (firstColumn + 1 + k) % worldColumns;
        if (column < 0) column += worldColumns;
        if (inWorld && (results[k] != kTileEncoded ||
                        StoreTile(level, column, row, worldRows - row - 1, bytes[k]) != 0))
          FailRun(kTileWriteFailed);
        if (CountTile()) return;
      }
    }
  }
};

struct TileReduceBody {  // ApplyCreateTileMapTrue
  int firstColumn, endColumn;
  int level;
  int levelColumns, levelRows;
  int tileSize;

  // Builds tile (w, j) from its children and encodes it; kTileEmpty when it
  // has none.
  int ReduceTile(int j, int w, std::vector<uint8_t>* bytes) const {
    if (j < 0 || j >= levelRows) return kTileEmpty;
    const int t = tileSize;
    uint8_t* tile = static_cast<uint8_t*>(std::calloc(size_t(t) * t, 4));
    if (!tile) return kTileNotMade;
    // Files: the row of the northern child; MBTiles: the TMS row of the
    // southern one.
    const int childRow = ToMbtiles() ? 2 * levelRows - 2 - 2 * j : 2 * j;
    int bits = 0;
    for (int q = 0; q < 4; ++q) {
      const int qx = q & 1, qy = q >> 1;
      const int child = ReduceChildTile(level + 1, 2 * w, childRow, qx, qy, tile);
      if (child == 1) bits |= 1 << q;
      if (child >= 0) continue;
      // A child that is there but cannot be read is not absent: filling its
      // quadrant from its neighbours would give a tile that looks whole with
      // part of the map missing.
      std::free(tile);
      if (child == kChildNoMemory) return kTileNotMade;
      FailRead(ChildTileName(level + 1, 2 * w, childRow, qx, qy));
      return kTileChildLost;
    }
    int result = kTileEmpty;
    if (bits != 0) {
      FillMissingQuadrants(bits, tile, t);
      result = EncodeMadeTile(tile, t, bytes);
    }
    std::free(tile);
    return result;
  }

  void operator()(int rowBegin, int rowEnd) const {
    const int n = std::max(0, endColumn - firstColumn);
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<int> results;
    auto wrapped = [this](int c) {
      int w = c % levelColumns;
      return w < 0 ? w + levelColumns : w;
    };
    for (int j = rowBegin; j < rowEnd; ++j) {
      MakeRowTiles(
          n,
          [&](int k, std::vector<uint8_t>* out) {
            return ReduceTile(j, wrapped(firstColumn + k), out);
          },
          bytes, results);
      for (int k = 0; k < n; ++k) {
        if (results[k] == kTileNotMade) {
          FailRun(kTileNoMemory);
          return;
        }
        if (results[k] == kTileChildLost) return;  // the run has failed
        // No child found: nothing is stored (the tile still counts).
        if (results[k] != kTileEmpty &&
            (results[k] != kTileEncoded ||
             StoreTile(level, wrapped(firstColumn + k), j, levelRows - j - 1, bytes[k]) != 0))
          FailRun(kTileWriteFailed);
        if (CountTile()) return;
      }
    }
  }
};

// One loop of a body over its rows, inside the transaction of the top
// edition. The loop's worker threads are started on demand; one that cannot
// be started (no memory or address space left for its stack) throws, as does
// an allocation in a body: the run then fails with the memory text instead
// of ending the program.
template <class Body>
void RunTileRows(const Body& body, int first, int end) {
  if (first >= end) return;
  if (!BeginTiles()) {
    FailRun(kTileWriteFailed);
    return;
  }
  try {
#if TV_EDITION == 2
    tbb::parallel_for(
        tbb::blocked_range<int>(first, end, 1),
        [&body](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); },
        tbb::auto_partitioner());
#else
    body(first, end);
#endif
  } catch (const std::exception&) {
    FailRun(kTileNoMemory);
  }
  CommitTiles();
}

void TileThreadProc() {
  const int t = MapStyle.tileSize;
  const int W = ExportSourceWidth, H = ExportSourceHeight;
  const bool geographic = MapStyle.projection == 0;
  if (!ToMbtiles()) CreateFolderPath(TileFolderPath);
  if (W < 1024 || H < 512 || t < 2) {
    SetError(kTileBadSource);
    return;
  }
  const double left = RenderedExtent[0], top = RenderedExtent[1], right = RenderedExtent[2],
               bottom = RenderedExtent[3];
  const double ux = std::fabs((right - left) / W), uy = std::fabs((bottom - top) / H);
  const double worldX = geographic ? 360.0 / ux : kEarthCircumference / ux;
  const double worldY = geographic ? 180.0 / uy : kEarthCircumference / uy;
  const double nx = std::trunc(worldX / t + 0.5), ny = std::trunc(worldY / t + 0.5);
  auto bitsFor = [](double n) {
    for (int b = 0; b < 64; ++b)
      if (std::ldexp(1.0, b) >= n) return b;
    return 64;
  };
  const int bx = bitsFor(nx), by = bitsFor(ny);
  const int zc = bx > by ? bx : by + 1;
  const int v = zc - 1;
  if (v < 1 || v > 30) {
    SetError(kTileBadSource);
    return;
  }
  TileCutBody cut{};
  cut.tileSize = t;
  cut.level = v;
  if (geographic) {
    cut.worldColumns = 1 << zc;
    cut.worldRows = 1 << v;
    cut.tileUnitsX = 360.0 / (double(t) * cut.worldColumns);
    cut.tileUnitsY = 180.0 / (double(t) * cut.worldRows);
    cut.sourceLeft = left + 180.0;
    cut.sourceRight = right + 180.0;
    cut.sourceTop = 90.0 - top;
    cut.sourceBottom = 90.0 - bottom;
  } else {
    cut.worldColumns = cut.worldRows = 1 << v;
    cut.tileUnitsX = cut.tileUnitsY = kEarthCircumference / (double(t) * (1 << v));
    cut.sourceLeft = left;
    cut.sourceRight = right;
    cut.sourceTop = bottom;
    cut.sourceBottom = top;
  }
  cut.sourceUnitsX = ux;
  cut.sourceUnitsY = uy;
  int E = TileIndex(cut.sourceLeft / cut.tileUnitsX / t);
  int F = TileIndex(cut.sourceRight / cut.tileUnitsX / t);
  int G = TileIndex(cut.sourceTop / cut.tileUnitsY / t);
  int I = TileIndex(cut.sourceBottom / cut.tileUnitsY / t);
  cut.firstColumn = E;
  cut.endColumn = F;
  if (CreateFolderPath(TileFolderPath) != 0) {
    SetError(kTileWriteFailed);
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(AppLock);
    TilesDone = 0;
    if (TileThreadMode == 0) {
      TilesTotal = std::max(0, I - G - 2) * std::max(0, F - E - 2);
    } else {
      long long total = 0;
      int e = E, f = F, g = G, i = I;
      for (int n = v - 1; n >= 0; --n) {
        e /= 2, f = (f + 1) / 2, g /= 2, i = (i + 1) / 2;
        total += (long long)(i - g) * (f - e);
      }
      TilesTotal = int(std::clamp<long long>(total, 0, 0x7FFFFFFF));
    }
  }
  if (TileThreadMode == 0) {
    RunTileRows(cut, G + 1, I - 1);
  } else {
    int r = std::max(G, 0);
    for (int n = v - 1; n >= 0 && TileCancelRequested.load(std::memory_order_acquire) == 0 &&
                        TileRunFailed.load(std::memory_order_acquire) == 0;
         --n) {
      E /= 2, F = (F + 1) / 2, r /= 2, I = (I + 1) / 2;
      TileReduceBody reduce{};
      reduce.firstColumn = E;
      reduce.endColumn = F;
      reduce.level = n;
      reduce.levelColumns = geographic ? 2 << n : 1 << n;
      reduce.levelRows = 1 << n;
      reduce.tileSize = t;
      if (r < I) RunTileRows(reduce, r, I);
    }
    // A pyramid with a level that failed is not described: the resumed
    // export builds the levels again and writes it then.
    if (!ToMbtiles() && TileRunFailed.load(std::memory_order_acquire) == 0) {
      static const char* const kWords[] = {"JPG", "PNG", "TIF", "WEBP", "JXL"};
      const int format = AppSettings.tileFormat < 5 ? AppSettings.tileFormat : 1;
      if (WriteTileMapXml(kWords[format], t, v) != 0) SetError(kTileWriteFailed);
    }
  }
}

// The tile thread: nothing may leave it as an exception (that would end the
// program), and it is the only place that says it has finished.
void TileThreadMain() {
  try {
    TileThreadProc();
  } catch (const std::exception&) {
    SetError(kTileNoMemory);
  }
  {
    std::lock_guard<std::mutex> lock(TileThreadDoneLock);
    TileThreadDone.store(1, std::memory_order_release);
  }
  TileThreadDoneSignal.notify_all();
}

// The failure as the user reads it: memory that ran out (in the tile thread,
// a body or an encoder) is the memory text; a child that could not be read
// is named with the read-error text, not the write-error one; a tile that
// could not be written, or a source the tiles cannot be cut from, names the
// output that is short of its tiles.
void ShowTileError() {
  if (TileThreadError == kTileNoMemory) {
    ShowMessageSeam(GetUiText(13), 10);
    return;
  }
  if (TileThreadError == kTileReadFailed) {
    std::string child;
    {
      std::lock_guard<std::recursive_mutex> lock(AppLock);
      child = UnreadableChild;
    }
    ShowFileError(child, 486);  // the file could not be read
    return;
  }
  std::string output = TileFolderPath;
  if (ToMbtiles()) {
    std::lock_guard<std::recursive_mutex> lock(AppLock);
    const char* file = MbtilesDb ? sqlite3_db_filename(MbtilesDb, "main") : nullptr;
    if (file && *file) output = file;
  }
  ShowFileError(output);
}

}  // namespace

uint64_t ReadTickCount64() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

char* FormatDuration(char* text, size_t size, uint64_t n) {
  const unsigned long long days = n / 86400000, hours = n / 3600000 % 24,
                           minutes = n / 60000 % 60, seconds = n / 1000 % 60;
  if (days > 0)
    std::snprintf(text, size, "%llut %02lluh %02llum %02llus", days, hours, minutes, seconds);
  else if (hours > 0)
    std::snprintf(text, size, "%02lluh %02llum %02llus", hours, minutes, seconds);
  else
    std::snprintf(text, size, "%02llum %02llus %03llums", minutes, seconds,
                  (unsigned long long)(n % 1000));
  return text;
}

void RunTileThread(int mode) {
  const std::string folder = PathForOpen(ExportFolder);
  const std::string name = PathForOpen(ExportMapName);
  TileFolderPath = JoinPath(folder, name);
  TileThreadMode = mode;
  if (mode == 1) ExportStartTick = ReadTickCount64();
  {
    std::lock_guard<std::recursive_mutex> lock(AppLock);
    TilesDone = 0;
    TilesTotal = 100;
    TileThreadError = kTileOk;
  }
  TileCancelRequested.store(0, std::memory_order_release);
  TileRunFailed.store(0, std::memory_order_release);
  TileThreadDone.store(0, std::memory_order_release);
  std::thread thread;
  try {
    std::lock_guard<std::mutex> hold(ThreadStartLock);
    thread = std::thread(TileThreadMain);
  } catch (const std::exception&) {
    // No thread (no memory or address space for its stack): nothing was
    // stored, and the export stops as for any other failed run.
    SetError(kTileNoMemory);
    RenderCancelled = 0;
    UpdateDualProgressSeam(1, 100.0f, nullptr, 0);
    ShowTileError();
    return;
  }
  char text[160], elapsedText[32], totalText[32], remainingText[32];
  while (TileThreadDone.load(std::memory_order_acquire) == 0) {
    int n, total;
    {
      std::lock_guard<std::recursive_mutex> lock(AppLock);
      n = TilesDone;
      total = std::max(TilesTotal, 1);
    }
    if (TileCancelRequested.load(std::memory_order_acquire) == 0) {
      const float percent = float(n) * 100.0f / float(total);
      int cancel;
      if (mode == 0) {
        cancel = UpdateDualProgressSeam(1, percent, "Kacheln berechnen...", 1);
      } else {
        const uint64_t elapsed = ReadTickCount64() - ExportStartTick;
        const uint64_t all = uint64_t(double(total) / (n + 1) * double(elapsed));
        const uint64_t remaining = all > elapsed ? all - elapsed : 0;
        std::snprintf(text, sizeof text, "Zeit: %s Insgesamt: %s Noch: %s",
                      FormatDuration(elapsedText, sizeof elapsedText, elapsed),
                      FormatDuration(totalText, sizeof totalText, all),
                      FormatDuration(remainingText, sizeof remainingText, remaining));
        cancel = UpdateDualProgressSeam(0, percent, text, 1);
        if (cancel == 0)
          cancel = UpdateDualProgressSeam(1, percent, "Die unteren Kacheln berechnen...", 1);
      }
      if (cancel == 1) TileCancelRequested.store(1, std::memory_order_release);
    }
    std::unique_lock<std::mutex> lock(TileThreadDoneLock);
    TileThreadDoneSignal.wait_for(lock, std::chrono::milliseconds(50), [] {
      return TileThreadDone.load(std::memory_order_acquire) != 0;
    });
  }
  thread.join();
  RenderCancelled = TileCancelRequested.load(std::memory_order_acquire);
  UpdateDualProgressSeam(1, 100.0f, nullptr, 0);
  if (TileThreadError != kTileOk) ShowTileError();
}

void FillMissingQuadrants(int bits, uint8_t* tile, int t) {
  const int q = t / 2;
  const int present = bits;  // quadrants that were there before any filling
  auto px = [&](int row, int column) -> uint32_t {
    uint32_t v;
    std::memcpy(&v, tile + (size_t(row) * t + column) * 4, 4);
    return v & 0x01FFFFFFu;  // the colour stays, the alpha keeps its lowest bit
  };
  auto put = [&](int row, int column, uint32_t v) {
    std::memcpy(tile + (size_t(row) * t + column) * 4, &v, 4);
  };
  auto has = [&](int quadrant) { return (present >> quadrant) & 1; };
  static const int kNeighbours[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
  for (int m = 0; m < 4; ++m) {
    if (has(m)) continue;
    const int A = kNeighbours[m][0], B = kNeighbours[m][1], O = kNeighbours[m][2];
    const int mode = has(A) && has(B) ? 0 : has(A) ? 1 : has(B) ? 2 : has(O) ? 3 : -1;
    if (mode < 0) continue;
    const int r0 = (m >> 1) * q, c0 = (m & 1) * q;
    for (int i = 0; i < q; ++i) {
      for (int k = 0; k < q; ++k) {
        int sr = 0, sc = 0;
        switch (m) {
          case 0:
            if (mode == 0) { if (k < i) { sr = q; sc = k; } else { sr = i; sc = q; } }
            else if (mode == 1) { sr = i; sc = q; }
            else if (mode == 2) { sr = q; sc = k; }
            else { sr = q; sc = q; }
            break;
          case 1:
            if (mode == 0) { if (k < q - i) { sr = i; sc = q - 1; } else { sr = q; sc = q + k; } }
            else if (mode == 1) { sr = i; sc = q - 1; }
            else if (mode == 2) { sr = q; sc = q + k; }
            else { sr = q; sc = q - 1; }
            break;
          case 2:
            if (mode == 0) { if (k < q - i) { sr = q - 1; sc = k; } else { sr = q + i; sc = q; } }
            else if (mode == 1) { sr = q + i; sc = q; }
            else if (mode == 2) { sr = q - 1; sc = k; }
            else { sr = q - 1; sc = q; }
            break;
          default:
            if (mode == 0) { if (k < i) { sr = q + i; sc = q - 1; } else { sr = q - 1; sc = q + k; } }
            else if (mode == 1) { sr = q + i; sc = q - 1; }
            else if (mode == 2) { sr = q - 1; sc = q + k; }
            else { sr = q - 1; sc = q - 1; }
            break;
        }
        put(r0 + i, c0 + k, px(sr, sc));
      }
    }
  }
}
