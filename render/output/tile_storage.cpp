// Tile storage of a tile export: the writers of the five tile formats (files
// or MBTiles rows), tile folders, the child-tile readers that halve a tile of
// the level above into one quadrant, and the "tms.xml" description.
#include <FreeImage.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "platform/png_encoder.h"
#include "render/pipeline/fault_injection.h"
#include "render/render.h"

std::string TileFolderPath;

namespace {

bool ToMbtiles() { return AppSettings.tilesAsMbtiles == 1; }

int TileSize() { return MapStyle.tileSize; }

FIBITMAP* BitmapOfTile(const uint8_t* pixels, int width, int height, int bpp) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, bpp);
  if (!bitmap) return nullptr;
  const int bytes = bpp / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = FreeImage_GetScanLine(bitmap, height - 1 - y);
    const uint8_t* src = pixels + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      dst[x * bytes + FI_RGBA_RED] = src[x * 4 + 0];
      dst[x * bytes + FI_RGBA_GREEN] = src[x * 4 + 1];
      dst[x * bytes + FI_RGBA_BLUE] = src[x * 4 + 2];
      if (bytes == 4) dst[x * bytes + FI_RGBA_ALPHA] = src[x * 4 + 3];
    }
  }
  return bitmap;
}

// A few recent results shared by the encoding threads, the oldest dropped
// first when more come.
template <typename Entry>
class RecentEntries {
 public:
  explicit RecentEntries(size_t most) : most_(most) {}
  // Copies the first entry `match` accepts into `found`.
  template <typename Match>
  bool Find(Match match, Entry* found) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& entry : entries_)
      if (match(entry)) {
        *found = entry;
        return true;
      }
    return false;
  }
  // Keeps the entry unless one the same is kept already (another thread
  // made it at the same time).
  template <typename Same>
  void Keep(Entry entry, Same same) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& kept : entries_)
      if (same(kept)) return;
    if (entries_.size() >= most_) entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
  }

 private:
  const size_t most_;
  std::mutex lock_;
  std::vector<Entry> entries_;  // the oldest first
};

// Tiles of one colour (sea, land beyond the data, the empty margins of the
// lower levels) make up most of many exports, and encoding one at the best
// PNG compression costs as much as a detailed tile. Each is encoded once per
// encoder and settings: the encoders are deterministic, so the kept bytes are
// the ones a fresh encode would give.
constexpr int kJxlKey = -1, kPngKey = -2;
struct UniformTileKey {
  int encoder;  // a FreeImage format, kJxlKey or kPngKey
  int bpp, flags, width, height;
  uint32_t pixel;
  bool operator==(const UniformTileKey&) const = default;
};
struct UniformTileBytes {
  UniformTileKey key;
  std::vector<uint8_t> bytes;
};
RecentEntries<UniformTileBytes> UniformTiles(64);

// True, with the pixel, when all pixels of the tile are the same.
bool UniformPixel(const uint8_t* pixels, int width, int height, uint32_t* pixel) {
  const size_t n = size_t(width) * height;
  if (n == 0) return false;
  uint32_t first;
  std::memcpy(&first, pixels, 4);
  for (size_t i = 1; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, pixels + i * 4, 4);
    if (v != first) return false;
  }
  *pixel = first;
  return true;
}

bool FindUniformTile(const UniformTileKey& key, std::vector<uint8_t>* bytes) {
  UniformTileBytes found;
  if (!UniformTiles.Find([&](const UniformTileBytes& kept) { return kept.key == key; }, &found))
    return false;
  *bytes = std::move(found.bytes);
  return true;
}

void KeepUniformTile(const UniformTileKey& key, const uint8_t* bytes, size_t size) {
  UniformTiles.Keep({key, std::vector<uint8_t>(bytes, bytes + size)},
                    [&](const UniformTileBytes& kept) { return kept.key == key; });
}

// Encodes a tile by `encode` (0, -1 or kTileEncoderNoMemory, with the bytes
// in `out`); a tile of one colour is encoded only the first time for its key.
template <class Encode>
int EncodeKeepingUniform(UniformTileKey key, const uint8_t* pixels, int width, int height,
                         std::vector<uint8_t>* out, const Encode& encode) {
  out->clear();
  const bool uniform = UniformPixel(pixels, width, height, &key.pixel);
  if (uniform && FindUniformTile(key, out)) return 0;
  const int result =
      FaultDue(FaultPoint::TileEncoderMemory) ? kTileEncoderNoMemory : encode(out);
  if (result != 0) {
    out->clear();
    return result;
  }
  if (uniform) KeepUniformTile(key, out->data(), out->size());
  return 0;
}

// The encoder's bytes into `bytes`: 0, or kTileEncoderNoMemory.
int TakeEncodedBytes(const uint8_t* data, size_t size, std::vector<uint8_t>* bytes) {
  try {
    bytes->assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return kTileEncoderNoMemory;
  }
  return 0;
}

// Encodes the tile in memory for the output (a file or an MBTiles row, which
// may take other settings). 0, -1 or kTileEncoderNoMemory.
int EncodeFreeImageTile(FREE_IMAGE_FORMAT fif, int bpp, int fileFlags, int mbtilesFlags,
                        const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
  const int flags = ToMbtiles() ? mbtilesFlags : fileFlags;
  const UniformTileKey key{int(fif), bpp, flags, width, height, 0};
  return EncodeKeepingUniform(key, pixels, width, height, out, [&](std::vector<uint8_t>* bytes) {
    // The bitmap and the memory stream fail only for lack of memory; a
    // failed save does not say why.
    FIBITMAP* bitmap = BitmapOfTile(pixels, width, height, bpp);
    if (!bitmap) return kTileEncoderNoMemory;
    int result = kTileEncoderNoMemory;
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    if (memory) {
      BYTE* data = nullptr;
      DWORD size = 0;
      result = FreeImage_SaveToMemory(fif, bitmap, memory, flags) &&
                       FreeImage_AcquireMemory(memory, &data, &size) && size > 0
                   ? TakeEncodedBytes(data, size, bytes)
                   : -1;
      FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(bitmap);
    return result;
  });
}

int EncodeJxlTileFor(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
  const UniformTileKey key{kJxlKey, 32, AppSettings.quality, width, height, 0};
  return EncodeKeepingUniform(key, pixels, width, height, out, [&](std::vector<uint8_t>* bytes) {
    uint8_t* encoded = nullptr;
    bool noMemory = false;
    const size_t size =
        EncodeJxlTile(pixels, size_t(width) * height * 4, width, height, &encoded, &noMemory);
    const int result = size >= 1   ? TakeEncodedBytes(encoded, size, bytes)
                       : noMemory ? kTileEncoderNoMemory
                                  : -1;
    std::free(encoded);
    return result;
  });
}

// PNG tiles (files and MBTiles rows alike) at libdeflate's level 8: the
// lowest whose tiles take no more bytes than zlib's best compression did, on
// maps over the satellite picture and the relief as well as on drawing
// alone, at a quarter to a third of its CPU time (bench/tile_encoding_bench).
constexpr int kPngTileLevel = 8;

int EncodePngTile(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* out) {
  const UniformTileKey key{kPngKey, 32, kPngTileLevel, width, height, 0};
  return EncodeKeepingUniform(key, pixels, width, height, out, [&](std::vector<uint8_t>* bytes) {
    const int result = EncodePngImage(pixels, width, height, kPngTileLevel, bytes);
    return result == kPngNoMemory ? kTileEncoderNoMemory : result;
  });
}

int EncodeByFormat(int format, const uint8_t* pixels, int width, int height,
                   std::vector<uint8_t>* out) {
  switch (format) {
    case 0: {
      const int flags = AppSettings.quality | 0x62000;
      return EncodeFreeImageTile(FIF_JPEG, 24, flags, flags, pixels, width, height, out);
    }
    case 2:
      return EncodeFreeImageTile(FIF_TIFF, 32, TIFF_LZW, TIFF_LZW, pixels, width, height, out);
    case 3:
      return EncodeFreeImageTile(FIF_WEBP, 32, AppSettings.quality, AppSettings.quality, pixels,
                                 width, height, out);
    case 4: return EncodeJxlTileFor(pixels, width, height, out);
    default: return EncodePngTile(pixels, width, height, out);
  }
}

// Encodes and stores. The file is written by our own checked writer, not by
// FreeImage's: that ignores short writes and the result of the final flush,
// so a full disk would leave a cut-off tile that looks written.
int EncodeAndStore(int format, const char* path, int level, int column, int row,
                   const uint8_t* pixels, int width, int height) {
  if (!ToMbtiles() && !path) return -1;
  std::vector<uint8_t> bytes;
  if (EncodeByFormat(format, pixels, width, height, &bytes) != 0) return -1;
  return StoreEncodedTile(path, level, column, row, bytes.data(), bytes.size());
}

// 2 x 2 reduction of a T x T R, G, B, A (or R, G, B with `channels` 3) image
// into quadrant (qx, qy) of the tile.
void HalveInto(const uint8_t* src, int channels, int t, int qx, int qy, uint8_t* tile) {
  const int half = t / 2;
  for (int r = 0; r < half; ++r) {
    uint8_t* dst = tile + (size_t(qy * half + r) * t + size_t(qx) * half) * 4;
    const uint8_t* a = src + size_t(2 * r) * t * channels;
    const uint8_t* b = a + size_t(t) * channels;
    for (int c = 0; c < half; ++c) {
      const uint8_t* p[4] = {a + 2 * c * channels, a + (2 * c + 1) * channels,
                             b + 2 * c * channels, b + (2 * c + 1) * channels};
      uint8_t* o = dst + c * 4;
      if (channels == 3) {
        for (int k = 0; k < 3; ++k) o[k] = uint8_t((p[0][k] + p[1][k] + p[2][k] + p[3][k]) >> 2);
        o[3] = 255;
      } else {
        const int s = p[0][3] + p[1][3] + p[2][3] + p[3][3];
        if (s == 0) {
          o[0] = o[1] = o[2] = o[3] = 0;
          continue;
        }
        for (int k = 0; k < 3; ++k)
          o[k] = uint8_t((p[0][k] * p[0][3] + p[1][k] * p[1][3] + p[2][k] * p[2][3] +
                          p[3][k] * p[3][3]) / s);
        o[3] = uint8_t(s >> 2);
      }
    }
  }
}

std::string ChildFilePath(int level, int column, int row, const char* extension) {
  char name[96];
  std::snprintf(name, sizeof name, "/%d/%d/%d.%s", level, column, row, extension);
  return TileFolderPath + name;
}

// Whole file into a malloc'ed buffer: 1 read, 0 no such file, or
// kChildUnreadable (it cannot be opened or read, or holds nothing).
int ReadWholeFile(const std::string& path, uint8_t** data, size_t* size) {
  *data = nullptr;
  *size = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return errno == ENOENT ? 0 : kChildUnreadable;
  int result = kChildUnreadable;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long n = std::ftell(f);
    if (n > 0 && n <= 0x7FFFFFFE && std::fseek(f, 0, SEEK_SET) == 0) {
      uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size_t(n)));
      if (!bytes) {
        result = kChildNoMemory;
      } else if (std::fread(bytes, 1, size_t(n), f) == size_t(n)) {
        *data = bytes;
        *size = size_t(n);
        result = 1;
      } else {
        std::free(bytes);
      }
    }
  }
  std::fclose(f);
  return result;
}

// The stored bytes of a child: 1 with `blob` (malloc'ed), 0 absent, or
// kChildUnreadable / kChildNoMemory.
int ReadChild(int level, int column, int row, int qx, int qy, uint8_t** blob, size_t* size) {
  if (!ToMbtiles())
    return ReadWholeFile(
        ChildFilePath(level, column + qx, row + qy, TileExtension(AppSettings.tileFormat)), blob,
        size);
  int failure = 0;
  *blob = ReadMbtilesTile(level, column + qx, row - qy + 1, size, &failure);
  return *blob ? 1 : failure;
}

// Children of one colour, by their stored bytes: most children in the empty
// parts of a map are the same few tiles, and decoding one costs more than the
// halving. What is kept is the decoder's own result for those bytes.
struct UniformChild {
  std::vector<uint8_t> bytes;
  int edge = 0, channels = 0;
  uint8_t pixel[4] = {};
};
constexpr size_t kLargestUniformChild = 64 * 1024;
RecentEntries<UniformChild> UniformChildren(64);

// Whether the kept child is the one of these stored bytes.
auto SameChild(const uint8_t* blob, size_t size, int edge) {
  return [=](const UniformChild& child) {
    return child.edge == edge && child.bytes.size() == size &&
           std::memcmp(child.bytes.data(), blob, size) == 0;
  };
}

bool FindUniformChild(const uint8_t* blob, size_t size, int edge, UniformChild* found) {
  if (size > kLargestUniformChild) return false;
  return UniformChildren.Find(SameChild(blob, size, edge), found);
}

void KeepIfUniformChild(const uint8_t* blob, size_t size, int edge, int channels,
                        const uint8_t* rows) {
  if (size > kLargestUniformChild) return;
  const size_t n = size_t(edge) * edge;
  for (size_t i = 1; i < n; ++i)
    if (std::memcmp(rows + i * channels, rows, size_t(channels)) != 0) return;
  UniformChild child;
  child.bytes.assign(blob, blob + size);
  child.edge = edge;
  child.channels = channels;
  std::memcpy(child.pixel, rows, size_t(channels));
  UniformChildren.Keep(std::move(child), SameChild(blob, size, edge));
}

// The quadrant of a child of one colour: the halving of two by two such
// pixels, everywhere in the quadrant.
void HalveUniformInto(const UniformChild& child, int t, int qx, int qy, uint8_t* tile) {
  uint8_t square[16], halved[16] = {};
  for (int k = 0; k < 4; ++k)
    std::memcpy(square + k * child.channels, child.pixel, size_t(child.channels));
  HalveInto(square, child.channels, 2, 0, 0, halved);
  const int half = t / 2;
  for (int r = 0; r < half; ++r) {
    uint8_t* dst = tile + (size_t(qy * half + r) * t + size_t(qx) * half) * 4;
    for (int c = 0; c < half; ++c) std::memcpy(dst + c * 4, halved, 4);
  }
}

}  // namespace

const char* TileExtension(int format) {
  static const char* const kExtensions[] = {"jpg", "png", "tif", "webp", "jxl"};
  return format >= 0 && format < 5 ? kExtensions[format] : "png";
}

int EncodeTileByFormat(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* bytes) {
  return EncodeByFormat(AppSettings.tileFormat, pixels, width, height, bytes);
}

int StoreEncodedTile(const char* path, int level, int column, int row, const uint8_t* bytes,
                     size_t size) {
  if (ToMbtiles()) return InsertMbtilesTile(bytes, size, level, column, row);
  if (!path || size == 0) return -1;
  const void* parts[1] = {bytes};
  const size_t sizes[1] = {size};
  // A sync per tile would cost a disk round trip for every one of thousands
  // of small files: the export syncs a piece's tiles together before its
  // resume record says they are stored.
  return WriteFileReplacingUnsynced(path, parts, sizes, 1);
}

int WriteJpegTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                  int width, int height) {
  return EncodeAndStore(0, path, level, column, row, pixels, width, height);
}

int WritePngTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                 int width, int height) {
  return EncodeAndStore(1, path, level, column, row, pixels, width, height);
}

int WriteTiffTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                  int width, int height) {
  return EncodeAndStore(2, path, level, column, row, pixels, width, height);
}

int WriteWebpTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                  int width, int height) {
  return EncodeAndStore(3, path, level, column, row, pixels, width, height);
}

int WriteJxlTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                 int width, int height) {
  return EncodeAndStore(4, path, level, column, row, pixels, width, height);
}

int WriteTileByFormat(const char* path, int level, int column, int row, const uint8_t* pixels,
                      int width, int height) {
  const int format = AppSettings.tileFormat;
  return EncodeAndStore(format >= 0 && format < 5 ? format : 1, path, level, column, row, pixels,
                        width, height);
}

int CreateFolderPath(const std::string& path) { return MakeFolders(path) ? 0 : -1; }

int ReduceChildTile(int level, int column, int row, int qx, int qy, uint8_t* tile) {
  if (AppSettings.tileFormat == 4) return ReduceJxlChildTile(level, column, row, qx, qy, tile);
  const int t = TileSize();
  size_t size = 0;
  uint8_t* blob = nullptr;
  const int found = ReadChild(level, column, row, qx, qy, &blob, &size);
  if (found != 1) return found;
  UniformChild known;
  if (FindUniformChild(blob, size, t, &known)) {
    std::free(blob);
    HalveUniformInto(known, t, qx, qy, tile);
    return 1;
  }
  FIBITMAP* bitmap = nullptr;
  FIMEMORY* memory = FreeImage_OpenMemory(blob, DWORD(size));
  if (memory) {
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (fif != FIF_UNKNOWN) bitmap = FreeImage_LoadFromMemory(fif, memory, 0);
    FreeImage_CloseMemory(memory);
  }
  // Bytes that are no picture (a cut or damaged file): the child is lost, and
  // its quadrant must not be filled from its neighbours as if it were absent.
  if (!bitmap) {
    std::free(blob);
    return kChildUnreadable;
  }
  const int bpp = int(FreeImage_GetBPP(bitmap));
  if (int(FreeImage_GetWidth(bitmap)) != t || int(FreeImage_GetHeight(bitmap)) != t ||
      (bpp != 24 && bpp != 32)) {
    FreeImage_Unload(bitmap);
    std::free(blob);
    return 0;
  }
  // Into top-down R, G, B (, A) rows for the halving.
  const int channels = bpp / 8;
  uint8_t* rows = static_cast<uint8_t*>(std::malloc(size_t(t) * t * channels));
  if (!rows) {
    FreeImage_Unload(bitmap);
    std::free(blob);
    return kChildNoMemory;
  }
  for (int y = 0; y < t; ++y) {
    const uint8_t* src = FreeImage_GetScanLine(bitmap, t - 1 - y);
    uint8_t* dst = rows + size_t(y) * t * channels;
    for (int x = 0; x < t; ++x) {
      dst[x * channels + 0] = src[x * channels + FI_RGBA_RED];
      dst[x * channels + 1] = src[x * channels + FI_RGBA_GREEN];
      dst[x * channels + 2] = src[x * channels + FI_RGBA_BLUE];
      if (channels == 4) dst[x * 4 + 3] = src[x * 4 + FI_RGBA_ALPHA];
    }
  }
  KeepIfUniformChild(blob, size, t, channels, rows);
  HalveInto(rows, channels, t, qx, qy, tile);
  std::free(rows);
  FreeImage_Unload(bitmap);
  std::free(blob);
  return 1;
}

int ReduceJxlChildTile(int level, int column, int row, int qx, int qy, uint8_t* tile) {
  const int t = TileSize();
  size_t size = 0;
  uint8_t* blob = nullptr;
  const int found = ReadChild(level, column, row, qx, qy, &blob, &size);
  if (found != 1) return found;
  float* samples = nullptr;
  uint64_t width = 0, height = 0;
  JxlBasicInfo info{};
  const bool decoded = DecodeJxlBlob(blob, size, &samples, &width, &height, &info);
  std::free(blob);
  const int channels = int(info.num_color_channels + info.num_extra_channels);
  if (!decoded) {
    std::free(samples);
    return kChildUnreadable;
  }
  // Only a tile as the pyramid writes it (8-bit R, G, B with or without
  // alpha) is read: deeper samples convert to two bytes each and would not
  // fit the work buffer.
  if (width != uint64_t(t) || height != uint64_t(t) || info.bits_per_sample < 1 ||
      info.bits_per_sample > 8 || (channels != 3 && channels != 4)) {
    std::free(samples);
    return 0;
  }
  uint8_t* work = static_cast<uint8_t*>(std::malloc(size_t(t) * t * 4));
  int result = work ? kChildUnreadable : kChildNoMemory;
  if (work && ConvertJxlSamples(samples, info, work) == 0) {
    result = 1;
    HalveInto(work, channels, t, qx, qy, tile);
  }
  std::free(work);
  std::free(samples);
  return result;
}

std::string ChildTileName(int level, int column, int row, int qx, int qy) {
  if (ToMbtiles()) return MbtilesTileName(level, column + qx, row - qy + 1);
  return ChildFilePath(level, column + qx, row + qy, TileExtension(AppSettings.tileFormat));
}

int WriteTileMapXml(const char* word, int tileSize, int topOrder) {
  std::string text;
  char line[1024];
  double units;
  if (MapStyle.projection == 1) {
    std::snprintf(line, sizeof line,
                  "<?xml version=\"1.0\"?>\n<tilemap tilemapservice=\"\" version=\"\">\n    "
                  "<title>\n    </title>\n    <abstract>\n    </abstract>\n    <srs>\n        "
                  "epsg:900913\n    </srs>\n    <boundingbox maxx=\"20037508.34\" "
                  "maxy=\"20037508.34\" minx=\"-20037508.34\" miny=\"-20037508.34\">\n    "
                  "</boundingbox>\n    <origin x=\"-20037508.34\" y=\"-20037508.34\">\n    "
                  "</origin>\n    <tileformat extension=\"%s\" height=\"%d\" mime-type=\"\" "
                  "width=\"%d\">\n    </tileformat>\n    <tilesets "
                  "profile=\"spherical-mercator\">\n",
                  word, tileSize, tileSize);
    units = 78271.51695;
  } else {
    double w = ExportAreaAtStart[0], n = ExportAreaAtStart[1], e = ExportAreaAtStart[2],
           s = ExportAreaAtStart[3];
    if (w < -180.0 || e > 180.0) {
      w = -180.0;
      n = 90.0;
      e = 180.0;
      s = -90.0;
    }
    std::snprintf(line, sizeof line,
                  "<?xml version=\"1.0\"?>\n<tilemap tilemapservice=\"\" version=\"\">\n    "
                  "<title>\n    </title>\n    <abstract>\n    </abstract>\n    <srs>\n        "
                  "epsg:4326\n    </srs>\n    <boundingbox maxx=\"%.25f\" maxy=\"%.25f\" "
                  "minx=\"%.25f\" miny=\"%.25f\">\n    </boundingbox>\n    <origin "
                  "x=\"-180.0000000000000000000000000\" y=\"-90.0000000000000000000000000\">\n    "
                  "</origin>\n    <tileformat extension=\"%s\" height=\"%d\" mime-type=\"\" "
                  "width=\"%d\">\n    </tileformat>\n    <tilesets profile=\"global-geodetic\">\n",
                  e, n, w, s, word, tileSize, tileSize);
    units = 0.3515625;
  }
  text = line;
  for (int order = 0; order <= topOrder && order <= 19; ++order) {
    std::snprintf(line, sizeof line,
                  "        <tileset href=\"\" order=\"%d\" units-per-pixel=\"%.25f\">\n        "
                  "</tileset>\n",
                  order, units);
    text += line;
    units /= 2.0;
  }
  text += "    </tilesets>\n</tilemap>\n";
  const void* parts[1] = {text.data()};
  const size_t sizes[1] = {text.size()};
  return WriteFileReplacing(TileFolderPath + "/tms.xml", parts, sizes, 1);
}
