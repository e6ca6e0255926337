// PNG tile encoding on real tiles: FreeImage over zlib at levels 6 and 9 (the
// tile writers' encoder before libdeflate: files took 6, MBTiles rows 9)
// against EncodePngImage at every libdeflate level. The tiles are those of
// an MBTiles export of the Liechtenstein bench data (by default a dense area
// of the country at zoom 15, 256-px tiles, with its lower levels; with
// --pictures over the satellite picture and the relief), decoded once; each
// encoder then encodes every tile on this one thread (the tiles of one colour
// too, which the export encodes once per colour). Per encoder:
// the total bytes, the CPU time of this thread (the minimum over the runs:
// on a shared machine the wall time says little, and other work only ever
// adds to the CPU time), and both against FreeImage's zlib 9. Every tile
// EncodePngImage writes is decoded again by FreeImage and must give the same
// pixels. The export's own figures (wall and CPU time of the top level and
// of the lower levels) are printed too: their CPU over wall time shows how
// many cores the levels kept busy.
//
// Usage: tile_encoding_bench [--area W,N,E,S] [--pictures] [--tiles FILE.mbtiles]
//   [--runs 3] [--levels 1,...,12] [--only NAME] [--keep-files]
// (--tiles encodes the tiles of an existing export instead of exporting;
// --levels limits the libdeflate levels, the highest being slow on pictures;
// --only runs one encoder once, without checks, for valgrind --tool=callgrind
// --toggle-collect='*EncodeAllTiles*'; NAME as in the table: zlib6, zlib9,
// deflate1 .. deflate12)
#include <FreeImage.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_export.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "platform/png_encoder.h"
#include "render/render.h"
#include "render/render_seams.h"

namespace {

double ThreadCpu() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Tile {
  int zoom = 0, edge = 0;
  std::vector<uint8_t> rgba;  // rows top-down
};

// ---- The export ---------------------------------------------------------------------

double Area[4] = {9.47, 47.27, 9.64, 47.05};
bool WithPictures = false;  // the satellite picture under the map, and the relief
// Exports the area at zoom 15 into an MBTiles file; its path, empty when the
// export failed.
std::string ExportArea() {
  SetBenchExportRecord(Area, 0, WithPictures);
  const std::string folder = BenchRendering.scratch + "/export/";
  MakeFolders(folder);
  const BenchExport e = RunBenchExport(folder);
  if (RenderCancelled != 0 || !e.lowerLevels) return {};
  const double lowerWall = e.totalSeconds - e.topSeconds, lowerCpu = e.cpu - e.topCpu;
  std::printf("export (edition %d): top level %.2f s wall, %.2f s CPU; lower levels %.2f s wall, "
              "%.2f s CPU (%.1f cores busy)\n",
              TV_EDITION, e.topSeconds, e.topCpu, lowerWall, lowerCpu,
              lowerCpu / std::max(lowerWall, 1e-9));
  return e.database;
}

// ---- Tiles --------------------------------------------------------------------------

bool DecodeTile(const void* blob, int size, Tile* tile) {
  FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(blob)), DWORD(size));
  if (!memory) return false;
  FIBITMAP* loaded = FreeImage_LoadFromMemory(FreeImage_GetFileTypeFromMemory(memory, 0), memory, 0);
  FreeImage_CloseMemory(memory);
  FIBITMAP* bitmap = loaded ? FreeImage_ConvertTo32Bits(loaded) : nullptr;
  FreeImage_Unload(loaded);
  if (!bitmap) return false;
  const int w = int(FreeImage_GetWidth(bitmap)), h = int(FreeImage_GetHeight(bitmap));
  const bool ok = w == h && w > 0;
  if (ok) {
    tile->edge = w;
    tile->rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = FreeImage_GetScanLine(bitmap, h - 1 - y);
      uint8_t* dst = &tile->rgba[size_t(y) * w * 4];
      for (int x = 0; x < w; ++x) {
        dst[x * 4 + 0] = src[x * 4 + FI_RGBA_RED];
        dst[x * 4 + 1] = src[x * 4 + FI_RGBA_GREEN];
        dst[x * 4 + 2] = src[x * 4 + FI_RGBA_BLUE];
        dst[x * 4 + 3] = src[x * 4 + FI_RGBA_ALPHA];
      }
    }
  }
  FreeImage_Unload(bitmap);
  return ok;
}

// The tiles of the database; `undecoded` counts those that could not be read.
std::vector<Tile> ReadTiles(const std::string& path, int* undecoded) {
  std::vector<Tile> tiles;
  *undecoded = 0;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT zoom_level, tile_data FROM tiles ORDER BY rowid", -1, &st,
                           nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) {
        Tile tile;
        tile.zoom = sqlite3_column_int(st, 0);
        if (DecodeTile(sqlite3_column_blob(st, 1), sqlite3_column_bytes(st, 1), &tile))
          tiles.push_back(std::move(tile));
        else
          ++*undecoded;
      }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return tiles;
}

// ---- Encoders -----------------------------------------------------------------------

using Encoder = std::function<bool(const Tile&, std::vector<uint8_t>*)>;

// As the tile writers called FreeImage: a 32-bit bitmap, saved to memory.
bool EncodeWithFreeImage(int flags, const Tile& tile, std::vector<uint8_t>* out) {
  const int t = tile.edge;
  FIBITMAP* bitmap = FreeImage_Allocate(t, t, 32);
  if (!bitmap) return false;
  for (int y = 0; y < t; ++y) {
    uint8_t* dst = FreeImage_GetScanLine(bitmap, t - 1 - y);
    const uint8_t* src = &tile.rgba[size_t(y) * t * 4];
    for (int x = 0; x < t; ++x) {
      dst[x * 4 + FI_RGBA_RED] = src[x * 4 + 0];
      dst[x * 4 + FI_RGBA_GREEN] = src[x * 4 + 1];
      dst[x * 4 + FI_RGBA_BLUE] = src[x * 4 + 2];
      dst[x * 4 + FI_RGBA_ALPHA] = src[x * 4 + 3];
    }
  }
  bool ok = false;
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  BYTE* bytes = nullptr;
  DWORD size = 0;
  if (memory && FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, flags) &&
      FreeImage_AcquireMemory(memory, &bytes, &size)) {
    out->assign(bytes, bytes + size);
    ok = true;
  }
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return ok;
}

struct Variant {
  std::string name;
  Encoder encode;
};

std::vector<Variant> Variants(const std::vector<int>& levels) {
  std::vector<Variant> v;
  v.push_back({"zlib6", [](const Tile& t, std::vector<uint8_t>* o) {
                 return EncodeWithFreeImage(PNG_DEFAULT, t, o);
               }});
  v.push_back({"zlib9", [](const Tile& t, std::vector<uint8_t>* o) {
                 return EncodeWithFreeImage(PNG_Z_BEST_COMPRESSION, t, o);
               }});
  for (int level : levels)
    v.push_back({"deflate" + std::to_string(level),
                 [level](const Tile& t, std::vector<uint8_t>* o) {
                   return EncodePngImage(t.rgba.data(), t.edge, t.edge, level, o) == 0;
                 }});
  return v;
}

struct Figures {
  double cpu = 0;     // seconds of this thread
  size_t bytes = 0;
  size_t topBytes = 0;  // of the top zoom's tiles
  bool ok = true;
};

// Encodes every tile once; the noinline keeps it a function of its own for
// callgrind's --toggle-collect.
__attribute__((noinline)) Figures EncodeAllTiles(const Variant& variant,
                                                 const std::vector<Tile>& tiles, int topZoom) {
  Figures f;
  std::vector<uint8_t> out;
  const double c0 = ThreadCpu();
  for (const Tile& tile : tiles) {
    if (!variant.encode(tile, &out)) {
      f.ok = false;
      continue;
    }
    f.bytes += out.size();
    if (tile.zoom == topZoom) f.topBytes += out.size();
  }
  f.cpu = ThreadCpu() - c0;
  return f;
}

// Whether every tile comes back from the encoder's bytes as FreeImage reads
// them.
int TilesNotRoundTripping(const Variant& variant, const std::vector<Tile>& tiles) {
  int bad = 0;
  std::vector<uint8_t> out;
  for (const Tile& tile : tiles) {
    Tile back;
    if (!variant.encode(tile, &out) || !DecodeTile(out.data(), int(out.size()), &back) ||
        back.edge != tile.edge || back.rgba != tile.rgba)
      ++bad;
  }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tilesPath, only;
  int runs = 3;
  bool keepFiles = false;
  std::vector<int> levels;
  for (int level = kPngFastestLevel; level <= kPngSmallestLevel; ++level) levels.push_back(level);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--area" && i + 1 < argc &&
        std::sscanf(argv[i + 1], "%lf,%lf,%lf,%lf", &Area[0], &Area[1], &Area[2], &Area[3]) == 4)
      ++i;
    else if (a == "--tiles" && i + 1 < argc) tilesPath = argv[++i];
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a == "--keep-files") keepFiles = true;
    else if (a == "--pictures") WithPictures = true;
    else if (a == "--levels" && i + 1 < argc) {
      levels.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        const long level = std::strtol(p, &end, 10);
        if (end == p) break;
        if (level >= kPngFastestLevel && level <= kPngSmallestLevel) levels.push_back(int(level));
        p = *end == ',' ? end + 1 : end;
      }
    }
    else {
      std::fprintf(stderr,
                   "usage: %s [--area W,N,E,S] [--pictures] [--tiles FILE.mbtiles] [--runs 3] "
                   "[--levels 1,...,12] [--only NAME] [--keep-files]\n",
                   argv[0]);
      return 2;
    }
  }
  // As the program does.
  ShortenOpenMpSpinning(argv);
  TuneSqliteForThreads();
  if (tilesPath.empty()) {
    if (!Exists(std::string(TV_SHARED_DATA))) {
      std::printf("skipped: no bench data (%s is absent)\n", TV_SHARED_DATA);
      return 0;
    }
    if (!SetUpBenchRendering()) {
      std::fprintf(stderr, "no bench data (needs ../shared/data and the data builder)\n");
      return 1;
    }
    BenchRendering.keepScratch = keepFiles;
    tilesPath = ExportArea();
    if (tilesPath.empty()) {
      std::fprintf(stderr, "the export failed\n");
      return 1;
    }
    if (keepFiles) std::printf("tiles kept in %s\n", tilesPath.c_str());
  }
  int undecoded = 0;
  const std::vector<Tile> tiles = ReadTiles(tilesPath, &undecoded);
  if (tiles.empty() || undecoded) {
    std::fprintf(stderr, "%zu tiles in %s, %d of them unreadable\n", tiles.size(),
                 tilesPath.c_str(), undecoded);
    return 1;
  }
  int topZoom = 0, topTiles = 0;
  for (const Tile& t : tiles) topZoom = std::max(topZoom, t.zoom);
  for (const Tile& t : tiles) topTiles += t.zoom == topZoom;

  std::vector<Variant> variants = Variants(levels);
  if (!only.empty()) {
    for (const Variant& v : variants)
      if (v.name == only) {
        const Figures f = EncodeAllTiles(v, tiles, topZoom);
        std::printf("%s: %zu bytes, %.3f s CPU\n", v.name.c_str(), f.bytes, f.cpu);
        return f.ok ? 0 : 1;
      }
    std::fprintf(stderr, "no encoder %s\n", only.c_str());
    return 2;
  }
  std::printf("%zu tiles (%d at zoom %d), one thread, minimum CPU time of %d runs\n",
              tiles.size(), topTiles, topZoom, runs);
  std::printf("%-10s | %12s %12s %8s | %9s %8s %8s | %s\n", "encoder", "bytes", "top bytes",
              "/zlib9", "CPU s", "ms/tile", "/zlib9", "round trip");
  std::vector<Figures> figures(variants.size());
  for (int r = 0; r < runs; ++r)
    for (size_t k = 0; k < variants.size(); ++k) {
      const Figures f = EncodeAllTiles(variants[k], tiles, topZoom);
      if (r == 0 || f.cpu < figures[k].cpu) figures[k] = f;
    }
  const Figures& zlib9 = figures[1];
  bool failed = false;
  for (size_t k = 0; k < variants.size(); ++k) {
    const Figures& f = figures[k];
    const bool ours = variants[k].name.rfind("deflate", 0) == 0;
    const int bad = ours ? TilesNotRoundTripping(variants[k], tiles) : 0;
    failed = failed || !f.ok || bad != 0;
    std::printf("%-10s | %12zu %12zu %8.4f | %9.3f %8.3f %8.3f | %s\n", variants[k].name.c_str(),
                f.bytes, f.topBytes, double(f.bytes) / double(zlib9.bytes), f.cpu,
                1000.0 * f.cpu / double(tiles.size()), f.cpu / zlib9.cpu,
                !f.ok ? "encoding failed"
                : !ours ? "-"
                : bad  ? (std::to_string(bad) + " tiles differ").c_str()
                       : "exact");
  }
  return failed ? 1 : 0;
}
