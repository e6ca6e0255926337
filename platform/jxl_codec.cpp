// JPEG XL in memory: decoding of background and elevation tiles and of preset
// previews, encoding at a given quality.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/resizable_parallel_runner.h>

#include "platform/jxl_codec.h"

// ---- Decoding ---------------------------------------------------------------

bool DecodeJxlBlob(const uint8_t* blob, size_t blobSize, float** samples, uint64_t* width,
                   uint64_t* height, JxlBasicInfo* info) {
  *samples = nullptr;
  // The runner is created before the decoder that will call it, and both are tested together
  // below, so the early exit has to free whichever of the two exists.
  void* runner = JxlResizableParallelRunnerCreate(nullptr);
  JxlDecoder* decoder = JxlDecoderCreate(nullptr);
  bool ok = false;
  if (runner == nullptr || decoder == nullptr || blob == nullptr || blobSize == 0) {
    if (decoder != nullptr) JxlDecoderDestroy(decoder);
    if (runner != nullptr) JxlResizableParallelRunnerDestroy(runner);
    return false;
  }
  // The 4 channels are only a starting value, replaced once the basic information is known. The
  // final 0 asks for no row alignment, so rows follow each other without padding.
  JxlPixelFormat format = {4, JXL_TYPE_FLOAT, JXL_NATIVE_ENDIAN, 0};
  // Subscriptions must be made before decoding starts, as only subscribed events make
  // JxlDecoderProcessInput return early. The size is needed before the sample buffer can be
  // allocated.
  if (JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                             JXL_DEC_FULL_IMAGE) == JXL_DEC_SUCCESS &&
      JxlDecoderSetParallelRunner(decoder, JxlResizableParallelRunner, runner) ==
          JXL_DEC_SUCCESS &&
      JxlDecoderSetInput(decoder, blob, blobSize) == JXL_DEC_SUCCESS) {
    // The blob is always complete: a stream that asks for more is truncated.
    JxlDecoderCloseInput(decoder);
    bool running = true;
    while (running) {
      // Each call resumes where the last one stopped and returns at the next event. A still image
      // passes through basic info, colour encoding, buffer request, full image and success.
      const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
      switch (status) {
        case JXL_DEC_BASIC_INFO: {
          if (JxlDecoderGetBasicInfo(decoder, info) != JXL_DEC_SUCCESS) {
            // The break leaves only the switch, so clearing this flag is what ends the loop.
            running = false;
            break;
          }
          *width = info->xsize;
          *height = info->ysize;
          // Colour and extra channels are interleaved in one buffer: RGB with alpha gives 3 + 1 =
          // 4, plain grey gives 1.
          format.num_channels = info->num_color_channels + info->num_extra_channels;
          JxlResizableParallelRunnerSetThreads(
              runner, JxlResizableParallelRunnerSuggestThreads(info->xsize, info->ysize));
          break;
        }
        case JXL_DEC_COLOR_ENCODING:
          break;  // the colour profile is not used
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
          size_t bytes = 0;
          // Widening the first factor keeps the product in 64 bits. A 256 x 256 image with 4
          // channels needs 256 * 256 * 4 * 4 = 1048576 bytes; a different answer from the decoder
          // ends the decode.
          const uint64_t expected = uint64_t(info->xsize) * info->ysize * format.num_channels * 4;
          if (JxlDecoderImageOutBufferSize(decoder, &format, &bytes) != JXL_DEC_SUCCESS ||
              bytes != expected || bytes == 0) {
            running = false;
            break;
          }
          *samples = static_cast<float*>(std::malloc(bytes));
          // The decoder keeps this pointer and fills the buffer during later calls, so it must
          // stay allocated until the loop ends.
          if (*samples == nullptr ||
              JxlDecoderSetImageOutBuffer(decoder, &format, *samples, bytes) != JXL_DEC_SUCCESS)
            running = false;
          break;
        }
        case JXL_DEC_FULL_IMAGE:
          break;
        case JXL_DEC_SUCCESS:
          // Only reaching the end of the stream counts as success, and only if a sample buffer was
          // handed out on the way.
          ok = *samples != nullptr;
          running = false;
          break;
        default:  // error, need more input (truncated stream), anything else
          running = false;
          break;
      }
    }
  }
  // The decoder holds a pointer to the runner, so it is destroyed first.
  JxlDecoderDestroy(decoder);
  JxlResizableParallelRunnerDestroy(runner);
  return ok;
}

int ConvertJxlSamples(const float* samples, const JxlBasicInfo& info, void* dest) {
  const uint64_t channels = uint64_t(info.num_color_channels) + info.num_extra_channels;
  const uint32_t bits = info.bits_per_sample;
  if (samples == nullptr || dest == nullptr || info.xsize == 0 || info.ysize == 0 ||
      channels == 0 || bits == 0 || bits > 16)
    return 1;
  const uint64_t c = channels < 4 ? channels : 4;
  const uint64_t count = uint64_t(info.xsize) * info.ysize * c;
  const uint32_t mask = (1u << bits) - 1u;
  // Bytes are truncated toward zero, as the tiles were always read.
  if (bits <= 8) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    for (uint64_t i = 0; i < count; ++i) {
      // Full scale is 255, and the conversion drops the fraction: 0.5 becomes 127.5 and is stored
      // as 127.
      const float v = samples[i] * 255.0f;
      if (!(v >= 0.0f)) out[i] = 0;  // negative or NaN
      else if (v > 255.0f) out[i] = uint8_t(mask);
      else out[i] = uint8_t(uint32_t(v) & mask);
    }
  } else {
    // 16-bit heights are rounded to nearest: the encoder's samples are
    // k / 65535, and a float product just below k must still give k (a
    // truncated height would be one metre low).
    uint16_t* out = static_cast<uint16_t*>(dest);
    for (uint64_t i = 0; i < count; ++i) {
      // A sample of 1.0 gives 65535.0, and adding 0.5 still truncates to 65535, so rounding cannot
      // carry past the 16-bit range.
      const float v = samples[i] * 65535.0f;
      if (!(v >= 0.0f)) out[i] = 0;
      else if (v > 65535.0f) out[i] = uint16_t(mask);
      else out[i] = uint16_t(uint32_t(v + 0.5f) & mask);
    }
  }
  return 0;
}

// ---- Encoding ---------------------------------------------------------------

float JxlDistanceForQuality(int quality) {
  const float q = float(quality);
  // The upper branch is linear: quality 100 gives 0.1, 90 gives 1.0 and 30 gives 6.4. Below 30 the
  // distance grows exponentially, from about 6.59 at 29 to 6.8 at 25.
  if (quality >= 30) return (100.0f - q) * 0.09f + 0.1f;
  return std::pow(2.5f, (30.0f - q) / 5.0f) / 6.25f + 6.4f;
}

float JxlEncoderDistance(int quality) {
  if (quality < 1) quality = 1;
  if (quality > 100) quality = 100;
  // The library refuses distances above 15, and qualities below about 14
  // would ask for more: such a frame would never be encoded.
  const float d = JxlDistanceForQuality(quality);
  // Quality 10 gives 12.65 and passes unchanged; quality 5 gives about 22.0 and becomes 15.
  return d > 15.0f ? 15.0f : d;
}

namespace {
constexpr size_t kOutputStep = 0x400000;  // the output grows in 4 MiB steps
}  // namespace

// Every set-up step runs only while `ok` holds, so the first failure skips the rest and control
// still reaches the single clean-up at the end.
size_t EncodeJxlImage(const uint8_t* pixels, int width, int height, int channels, int quality,
                      uint8_t** out, bool* noMemory) {
  *out = nullptr;
  bool outOfMemory = false;
  // Cleared before the argument check, so unusable arguments return 0 without being reported as a
  // lack of memory.
  if (noMemory) *noMemory = false;
  if (pixels == nullptr || width <= 0 || height <= 0) return 0;
  JxlEncoder* encoder = JxlEncoderCreate(nullptr);
  if (encoder == nullptr) {
    if (noMemory) *noMemory = true;
    return 0;
  }
  size_t written = 0;
  // Without a runner the library encodes on the calling thread.
  bool ok = JxlEncoderSetParallelRunner(encoder, nullptr, nullptr) == JXL_ENC_SUCCESS;

  JxlBasicInfo basic;
  // This fills every field with defaults, among them three colour channels, so it must come before
  // the assignments below.
  JxlEncoderInitBasicInfo(&basic);
  basic.xsize = uint32_t(width);
  basic.ysize = uint32_t(height);
  basic.bits_per_sample = 8;
  basic.exponent_bits_per_sample = 0;
  // Lets the encoder work in its own XYB colour space, which its lossy mode relies on.
  basic.uses_original_profile = JXL_FALSE;
  // Alpha counts as an extra channel beside the three colours, so 3 + 1 matches the 4 interleaved
  // channels of the pixel format below.
  if (channels == 4) {
    basic.num_extra_channels = 1;
    basic.alpha_bits = 8;
    basic.alpha_exponent_bits = 0;
  }
  ok = ok && JxlEncoderSetBasicInfo(encoder, &basic) == JXL_ENC_SUCCESS;

  JxlColorEncoding color;
  JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
  ok = ok && JxlEncoderSetColorEncoding(encoder, &color) == JXL_ENC_SUCCESS;

  // The encoder owns the frame settings and frees them when it is destroyed.
  JxlEncoderFrameSettings* frame = ok ? JxlEncoderFrameSettingsCreate(encoder, nullptr) : nullptr;
  ok = ok && frame != nullptr &&
       JxlEncoderSetFrameDistance(frame, JxlEncoderDistance(quality)) ==
           JXL_ENC_SUCCESS &&
       JxlEncoderSetFrameLossless(frame, JXL_FALSE) == JXL_ENC_SUCCESS &&
       JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, 3) ==
           JXL_ENC_SUCCESS &&
       // Photon noise is a float option in this library.
       JxlEncoderFrameSettingsSetFloatOption(frame, JXL_ENC_FRAME_SETTING_PHOTON_NOISE, 0.0f) ==
           JXL_ENC_SUCCESS &&
       JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_DOTS, 0) ==
           JXL_ENC_SUCCESS;

  const JxlPixelFormat format = {uint32_t(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  // Converting before multiplying avoids int overflow: 20000 x 30000 x 4 is 2.4 billion, more than
  // an int holds.
  const size_t bytes = size_t(width) * size_t(height) * size_t(channels);
  ok = ok && JxlEncoderAddImageFrame(frame, &format, pixels, bytes) == JXL_ENC_SUCCESS;
  // Tells the encoder that no more frames follow, which it must know to finish the stream.
  if (ok) JxlEncoderCloseInput(encoder);

  size_t capacity = kOutputStep;
  uint8_t* buffer = ok ? static_cast<uint8_t*>(std::malloc(capacity)) : nullptr;
  *out = buffer;
  if (ok && buffer == nullptr) outOfMemory = true;
  if (buffer != nullptr) {
    uint8_t* next = buffer;
    size_t avail = capacity;
    JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &avail);
    while (status == JXL_ENC_NEED_MORE_OUTPUT) {
      // realloc may move the block and leave `next` dangling, so the position is kept as an offset
      // and rebuilt from the new address.
      const size_t used = size_t(next - buffer);
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(buffer, capacity + kOutputStep));
      if (grown == nullptr) {
        // A failed realloc leaves the old block allocated. It is freed here and both pointers are
        // cleared, so the caller's own free gets null.
        std::free(buffer);
        buffer = nullptr;
        *out = nullptr;
        outOfMemory = true;
        break;
      }
      buffer = grown;
      *out = buffer;
      capacity += kOutputStep;
      next = buffer + used;
      avail = capacity - used;
      status = JxlEncoderProcessOutput(encoder, &next, &avail);
    }
    // Any other final status leaves the size at 0, while the buffer stays with the caller.
    if (buffer != nullptr && status == JXL_ENC_SUCCESS) written = size_t(next - buffer);
  }
  // The error must be read before the encoder is destroyed; it also catches memory failures inside
  // the library during set-up.
  if (written == 0 && JxlEncoderGetError(encoder) == JXL_ENC_ERR_OOM) outOfMemory = true;
  JxlEncoderDestroy(encoder);
  if (noMemory) *noMemory = outOfMemory;  // set only where nothing was written
  return written;
}
