// Small MBTiles fixtures for the background tests: a tiles table written
// with SQLite, tiles encoded as PNG (FreeImage) or lossless JPEG XL. Tests
// that only read MBTiles back use mbtiles_query.h.
#pragma once
#include <FreeImage.h>
#include <jxl/encode.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline sqlite3* CreateTileDatabase(const std::string& path) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
  sqlite3_exec(db,
               "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
               "tile_data BLOB)",
               nullptr, nullptr, nullptr);
  return db;
}

inline void InsertTile(sqlite3* db, int z, int column, int row, const std::vector<uint8_t>& blob) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &st, nullptr);
  sqlite3_bind_int(st, 1, z);
  sqlite3_bind_int(st, 2, column);
  sqlite3_bind_int(st, 3, row);
  sqlite3_bind_blob(st, 4, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
  sqlite3_step(st);
  sqlite3_finalize(st);
}

// The bitmap as a PNG saved by FreeImage with `flags`; the bitmap is
// unloaded.
inline std::vector<uint8_t> SavedPngAndUnload(FIBITMAP* bmp, int flags) {
  FIMEMORY* mem = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_PNG, bmp, mem, flags);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(mem, &data, &size);
  std::vector<uint8_t> out(data, data + size);
  FreeImage_CloseMemory(mem);
  FreeImage_Unload(bmp);
  return out;
}

// R, G, B, A rows top-down of a loaded bitmap, which is unloaded; empty for
// none.
inline std::vector<uint8_t> RgbaRowsAndUnload(FIBITMAP* loaded) {
  std::vector<uint8_t> out;
  if (!loaded) return out;
  FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  if (!bitmap) return out;
  const int w = int(FreeImage_GetWidth(bitmap)), h = int(FreeImage_GetHeight(bitmap));
  out.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = FreeImage_GetScanLine(bitmap, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint8_t* o = &out[(size_t(y) * w + x) * 4];
      o[0] = row[x * 4 + FI_RGBA_RED];
      o[1] = row[x * 4 + FI_RGBA_GREEN];
      o[2] = row[x * 4 + FI_RGBA_BLUE];
      o[3] = row[x * 4 + FI_RGBA_ALPHA];
    }
  }
  FreeImage_Unload(bitmap);
  return out;
}

// A PNG of R, G, B pixels, rows top-down.
inline std::vector<uint8_t> EncodePngRgb(const uint8_t* rgb, int w, int h) {
  FIBITMAP* bmp = FreeImage_Allocate(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = FreeImage_GetScanLine(bmp, h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgb + (size_t(y) * w + x) * 3;
      row[x * 3 + FI_RGBA_RED] = p[0];
      row[x * 3 + FI_RGBA_GREEN] = p[1];
      row[x * 3 + FI_RGBA_BLUE] = p[2];
    }
  }
  return SavedPngAndUnload(bmp, 0);
}

// Lossless JPEG XL: 3 channels of 8 bits (bytes) or 1 channel of 16 bits
// (native uint16), rows top-down.
inline std::vector<uint8_t> EncodeJxlLossless(const void* pixels, int w, int h, int channels) {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = w;
  info.ysize = h;
  info.num_color_channels = channels;
  info.bits_per_sample = channels == 1 ? 16 : 8;
  info.uses_original_profile = JXL_TRUE;
  JxlEncoderSetBasicInfo(enc, &info);
  JxlColorEncoding color;
  JxlColorEncodingSetToSRGB(&color, channels == 1 ? JXL_TRUE : JXL_FALSE);
  JxlEncoderSetColorEncoding(enc, &color);
  JxlEncoderFrameSettings* fs = JxlEncoderFrameSettingsCreate(enc, nullptr);
  JxlEncoderSetFrameLossless(fs, JXL_TRUE);
  JxlEncoderSetFrameDistance(fs, 0);
  JxlPixelFormat fmt = {uint32_t(channels), channels == 1 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8,
                        JXL_NATIVE_ENDIAN, 0};
  const size_t bytes = size_t(w) * h * channels * (channels == 1 ? 2 : 1);
  JxlEncoderAddImageFrame(fs, &fmt, pixels, bytes);
  JxlEncoderCloseInput(enc);
  std::vector<uint8_t> out(1 << 16);
  uint8_t* next = out.data();
  size_t avail = out.size();
  JxlEncoderStatus st;
  while ((st = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
    const size_t used = size_t(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  out.resize(st == JXL_ENC_SUCCESS ? size_t(next - out.data()) : 0);
  JxlEncoderDestroy(enc);
  return out;
}
