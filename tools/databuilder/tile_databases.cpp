// MBTiles databases of plate carree tile pyramids (the background, ocean and
// elevation pictures the program reads): the metadata and tiles tables, and
// the JPEG XL encoding of colour and 16-bit elevation tiles.
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <jxl/encode.h>
#include <sqlite3.h>

#include "databuilder.h"
#include "platform/jxl_codec.h"

namespace {

// Runs the encoder and collects its output.
bool FinishEncoding(JxlEncoder* encoder, std::vector<uint8_t>* out) {
  // Starts with 64 KiB and doubles whenever the encoder asks for more room, so a large tile needs
  // few rounds.
  out->resize(1 << 16);
  uint8_t* next = out->data();
  size_t avail = out->size();
  JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &avail);
  while (status == JXL_ENC_NEED_MORE_OUTPUT) {
    // The count of bytes written is taken before the resize, because growing the vector may move
    // its storage and leave the old pointer dangling.
    size_t used = size_t(next - out->data());
    out->resize(out->size() * 2);
    next = out->data() + used;
    avail = out->size() - used;
    status = JxlEncoderProcessOutput(encoder, &next, &avail);
  }
  // Cuts off the unused tail, so that the vector's size is the size of the encoded tile.
  out->resize(size_t(next - out->data()));
  return status == JXL_ENC_SUCCESS && !out->empty();
}

}  // namespace

// Lossy encoding of packed RGB, three bytes a pixel with no padding between rows. A distance of 0
// asks for the best quality and larger values for smaller files. Returns 0, or -1 if any step
// fails.
int EncodeColourTile(const uint8_t* rgb, int width, int height, float distance, std::vector<uint8_t>* out) {
  out->clear();
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  if (!encoder) return -1;
  JxlBasicInfo basic;
  JxlEncoderInitBasicInfo(&basic);
  basic.xsize = uint32_t(width);
  basic.ysize = uint32_t(height);
  basic.bits_per_sample = 8;
  // Lets the encoder work in its own colour space, which suits lossy compression. The elevation
  // encoder sets the opposite, because lossless samples must not be converted.
  basic.uses_original_profile = JXL_FALSE;
  JxlColorEncoding colour;
  JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
  JxlEncoderFrameSettings* frame = nullptr;
  // The chain stops at the first failure, so no later call sees a null frame. The frame settings
  // belong to the encoder and go with it in JxlEncoderDestroy.
  bool ok = JxlEncoderSetBasicInfo(encoder, &basic) == JXL_ENC_SUCCESS &&
            JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS &&
            (frame = JxlEncoderFrameSettingsCreate(encoder, nullptr)) != nullptr &&
            JxlEncoderSetFrameDistance(frame, distance) == JXL_ENC_SUCCESS &&
            JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, 3) == JXL_ENC_SUCCESS;
  const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  ok = ok && JxlEncoderAddImageFrame(frame, &format, rgb, size_t(width) * height * 3) == JXL_ENC_SUCCESS;
  // Tells the encoder that no further frame follows. This has to come before the output is
  // fetched, or the last frame is not finished properly.
  if (ok) JxlEncoderCloseInput(encoder);
  ok = ok && FinishEncoding(encoder, out);
  JxlEncoderDestroy(encoder);
  return ok ? 0 : -1;
}

int EncodeElevationTile(const int16_t* heights, int width, int height, std::vector<uint8_t>* out) {
  out->clear();
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  if (!encoder) return -1;
  // Heights are stored as their 16-bit two's complement, losslessly.
  std::vector<uint16_t> samples(size_t(width) * height);
  // Copies the bits unchanged, so negative heights wrap: -1 becomes 65535 and -5 becomes 65531.
  // DecodeElevationTile turns them back.
  std::memcpy(samples.data(), heights, samples.size() * 2);
  JxlBasicInfo basic;
  JxlEncoderInitBasicInfo(&basic);
  basic.xsize = uint32_t(width);
  basic.ysize = uint32_t(height);
  basic.num_color_channels = 1;
  basic.bits_per_sample = 16;
  basic.uses_original_profile = JXL_TRUE;
  JxlColorEncoding colour;
  JxlColorEncodingSetToLinearSRGB(&colour, JXL_TRUE);
  JxlEncoderFrameSettings* frame = nullptr;
  bool ok = JxlEncoderSetBasicInfo(encoder, &basic) == JXL_ENC_SUCCESS &&
            JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS &&
            (frame = JxlEncoderFrameSettingsCreate(encoder, nullptr)) != nullptr &&
            JxlEncoderSetFrameLossless(frame, JXL_TRUE) == JXL_ENC_SUCCESS &&
            JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, 2) == JXL_ENC_SUCCESS;
  const JxlPixelFormat format = {1, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
  ok = ok && JxlEncoderAddImageFrame(frame, &format, samples.data(), samples.size() * 2) == JXL_ENC_SUCCESS;
  if (ok) JxlEncoderCloseInput(encoder);
  ok = ok && FinishEncoding(encoder, out);
  JxlEncoderDestroy(encoder);
  return ok ? 0 : -1;
}

// Reverse of EncodeElevationTile. A tile that does not decode, has other dimensions or is not
// plain single-channel gives -1 and leaves width * height zeros in heights.
int DecodeElevationTile(const void* blob, size_t size, int width, int height, std::vector<int16_t>* heights) {
  float* samples = nullptr;
  uint64_t w = 0, h = 0;
  JxlBasicInfo info;
  bool ok = DecodeJxlBlob(static_cast<const uint8_t*>(blob), size, &samples, &w, &h, &info) && int(w) == width &&
            int(h) == height && info.num_color_channels == 1 && info.num_extra_channels == 0;
  heights->assign(size_t(width) * height, 0);
  // The heights' two's complement was stored as unsigned samples.
  ok = ok && ConvertJxlSamples(samples, info, heights->data()) == 0;
  std::free(samples);
  return ok ? 0 : -1;
}

// Calls work once for each index from 0 to count - 1, from up to four threads at a time, so work
// must be thread-safe. After a failure no new index is started, calls already running finish, and
// the result is -1.
int RunInParallel(int count, const std::function<int(int)>& work) {
  std::atomic<int> next{0};
  std::atomic<int> failed{0};
  auto worker = [&] {
    // The atomic increment gives each index to one thread only; the order in which they finish is
    // open.
    for (int i = next++; i < count && failed.load() == 0; i = next++)
      if (work(i) != 0) failed = 1;
  };
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  if (threads > 4) threads = 4;  // set-up shares the machine with builds
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: with four threads, three are created here.
  for (unsigned t = 1; t < threads; t++) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  return failed.load() ? -1 : 0;
}

int EncodeInParallel(int count, const std::function<int(int, std::vector<uint8_t>*)>& encode,
                     std::vector<std::vector<uint8_t>>* blobs) {
  // All slots exist before the threads start. Each call writes only its own element and the outer
  // vector never grows, so no lock is needed.
  blobs->assign(size_t(count), {});
  return RunInParallel(count, [&](int i) { return encode(i, &(*blobs)[size_t(i)]); });
}

// Replaces any file at the path and returns the database with a transaction still open. The caller
// adds its tiles and must end with FinishTileDatabase, which commits and closes. Returns null on
// failure, with the handle already closed.
sqlite3* CreateTileDatabase(const std::string& path, const std::vector<std::pair<std::string, std::string>>& metadata) {
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    Fail("cannot create %s: %s", path.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite may hand back a handle even when opening fails, and it has to be closed; closing null
    // does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // Without a journal there is no rollback, so a failed build is dealt with by deleting the file.
  bool ok = sqlite3_exec(db,
                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                         "CREATE TABLE metadata (name TEXT, value TEXT);"
                         "CREATE UNIQUE INDEX name ON metadata (name);"
                         "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
                         "tile_data BLOB);"
                         "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                         "BEGIN;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?, ?)", -1, &st, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < metadata.size(); i++) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, metadata[i].first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, metadata[i].second.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  sqlite3_finalize(st);
  if (!ok) {
    Fail("cannot write the metadata of %s: %s", path.c_str(), sqlite3_errmsg(db));
    sqlite3_close(db);
    std::remove(path.c_str());
    return nullptr;
  }
  return db;
}

// The row is stored as given, counted from the south as MBTiles demands, so the caller does any
// flipping. A second tile at the same zoom, column and row breaks the unique index and fails. The
// blob is bound without a copy, which works because it outlives the statement.
int AddTile(sqlite3* db, int zoom, int column, int tmsRow, const std::vector<uint8_t>& blob) {
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_bind_int(st, 1, zoom) == SQLITE_OK && sqlite3_bind_int(st, 2, column) == SQLITE_OK &&
            sqlite3_bind_int(st, 3, tmsRow) == SQLITE_OK &&
            sqlite3_bind_blob(st, 4, blob.data(), int(blob.size()), SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  if (!ok) Fail("cannot store tile %d/%d/%d: %s", zoom, column, tmsRow, sqlite3_errmsg(db));
  return ok ? 0 : -1;
}

// With keep false, or when the commit or the close fails, the file is removed and the result is
// -1. The handle must not be used afterwards.
int FinishTileDatabase(sqlite3* db, const std::string& path, bool keep) {
  bool ok = keep && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (keep && !ok) Fail("cannot finish %s: %s", path.c_str(), sqlite3_errmsg(db));
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok ? 0 : -1;
}
