// JPEG XL: the quality-to-distance rule, preview and tile round trips, exact
// 8- and 16-bit sample conversion, damaged blobs.
#include <jxl/encode.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "platform/jxl_codec.h"
#include "test_support.h"

namespace {

// A lossless stream made with the library directly (as the elevation and
// background tile sets are made), `channels` 1 or 3 of `bits` 8 or 16.
std::vector<uint8_t> EncodeLossless(const void* pixels, int width, int height, int channels,
                                    int bits) {
  JxlEncoder* enc = JxlEncoderCreate(nullptr);
  JxlBasicInfo basic;
  // This fills in valid defaults for the fields that are not set below.
  JxlEncoderInitBasicInfo(&basic);
  basic.xsize = uint32_t(width);
  basic.ysize = uint32_t(height);
  basic.bits_per_sample = uint32_t(bits);
  basic.num_color_channels = uint32_t(channels);
  // Exact samples need the original colour profile. Without the flag libjxl converts the colours
  // to its own XYB space, which does not give the same integers back.
  basic.uses_original_profile = JXL_TRUE;
  EXPECT_EQ(JxlEncoderSetBasicInfo(enc, &basic), JXL_ENC_SUCCESS);
  JxlColorEncoding color;
  // The grey flag must agree with num_color_channels, or the encoder refuses the colour encoding.
  JxlColorEncodingSetToSRGB(&color, channels == 1 ? JXL_TRUE : JXL_FALSE);
  EXPECT_EQ(JxlEncoderSetColorEncoding(enc, &color), JXL_ENC_SUCCESS);
  JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
  EXPECT_EQ(JxlEncoderSetFrameLossless(frame, JXL_TRUE), JXL_ENC_SUCCESS);
  // The final 0 means rows without padding, which matches the byte count below. Native endianness
  // lets callers pass uint16_t arrays as they are.
  const JxlPixelFormat format = {uint32_t(channels), bits == 8 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16,
                                 JXL_NATIVE_ENDIAN, 0};
  const size_t bytes = size_t(width) * height * channels * (bits / 8);
  EXPECT_EQ(JxlEncoderAddImageFrame(frame, &format, pixels, bytes), JXL_ENC_SUCCESS);
  // Input must be closed before the output loop, or the encoder cannot finish the last frame.
  JxlEncoderCloseInput(enc);
  std::vector<uint8_t> out(1 << 16);
  uint8_t* next = out.data();
  size_t avail = out.size();
  JxlEncoderStatus status;
  while ((status = JxlEncoderProcessOutput(enc, &next, &avail)) == JXL_ENC_NEED_MORE_OUTPUT) {
    // The offset is saved before the resize, which may move the storage and leave next dangling.
    // The encoder then continues at the same place in the larger buffer.
    const size_t used = size_t(next - out.data());
    out.resize(out.size() * 2);
    next = out.data() + used;
    avail = out.size() - used;
  }
  EXPECT_EQ(status, JXL_ENC_SUCCESS);
  out.resize(size_t(next - out.data()));
  JxlEncoderDestroy(enc);
  return out;
}

struct Decoded {
  bool ok = false;
  uint64_t width = 0, height = 0;
  JxlBasicInfo info{};
  std::vector<uint8_t> bytes;  // converted samples
};

// Runs a blob through both steps: DecodeJxlBlob yields float samples, and ConvertJxlSamples turns
// them into integers of the stream's bit depth. On failure ok stays false and bytes stays empty.
Decoded DecodeAndConvert(const uint8_t* blob, size_t size) {
  Decoded d;
  float* samples = nullptr;
  d.ok = DecodeJxlBlob(blob, size, &samples, &d.width, &d.height, &d.info);
  if (d.ok) {
    const uint32_t c = std::min(4u, d.info.num_color_channels + d.info.num_extra_channels);
    // Samples deeper than 8 bits take two bytes: a 257 x 257 grey image of 16 bits needs 132,098.
    d.bytes.resize(d.width * d.height * c * (d.info.bits_per_sample > 8 ? 2 : 1));
    // EXPECT is used because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(ConvertJxlSamples(samples, d.info, d.bytes.data()), 0);
  }
  // The caller owns the float buffer. Freeing it is also right after a failed decode that left the
  // pointer null.
  std::free(samples);
  return d;
}

// Both vectors must have the same length and must not be empty, since the loop and the divisor
// rely on a alone.
double MeanAbsDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

class JxlCodecTest : public ::testing::Test {
 protected:
  // The quality is a global setting that the preview test changes, so it is reset before each test
  // to keep the results independent of the order.
  void SetUp() override { AppSettings.quality = 90; }
};

TEST_F(JxlCodecTest, DistanceFollowsTheQualityScale) {
  struct Case {
    int quality;
    float distance;
    float limited;
  };
  // From 100 down to 30 the distance grows by 0.09 per step: 0.1 + 20 x 0.09 = 1.9 at quality 80.
  // Below 30 it climbs much faster, and the encoder distance stops at 15, which in this table
  // affects quality 1.
  const Case cases[] = {
      {100, 0.1f, 0.1f},      {80, 1.9f, 1.9f},       {30, 6.4f, 6.4f},
      {29, 6.5922f, 6.5922f}, {10, 12.65f, 12.65f},   {1, 38.92f, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    EXPECT_NEAR(JxlDistanceForQuality(c.quality), c.distance, 0.01f);
    EXPECT_NEAR(JxlEncoderDistance(c.quality), c.limited, 0.01f);
  }
}

TEST_F(JxlCodecTest, PreviewRoundTripsAtEveryQuality) {
  std::vector<uint8_t> picture(size_t(1024) * 1024 * 3);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      // The gradients are scaled to end at 255 without wrapping, for example 2046 / 8 = 255 in
      // blue. A wrap would add hard edges, which lossy coding reproduces badly.
      uint8_t* p = &picture[(size_t(y) * 1024 + x) * 3];
      p[0] = uint8_t(x / 4);
      p[1] = uint8_t(y / 4);
      p[2] = uint8_t((x + y) / 8);
    }
  // Quality 1 asks for a distance the library refuses unless it is limited.
  for (int quality : {90, 1}) {
    SCOPED_TRACE(quality);
    // EncodeJxlPreview takes no quality argument, so the value has to be set here before the call.
    AppSettings.quality = quality;
    uint8_t* blob = nullptr;
    const size_t size = EncodeJxlPreview(picture.data(), &blob);
    ASSERT_GT(size, 0u);
    const Decoded d = DecodeAndConvert(blob, size);
    std::free(blob);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 1024u);
    EXPECT_EQ(d.height, 1024u);
    EXPECT_EQ(d.info.num_color_channels, 3u);
    EXPECT_EQ(d.info.num_extra_channels, 0u);
    EXPECT_EQ(d.info.bits_per_sample, 8u);
    // The coding is lossy, so the mean error is bounded instead of comparing bytes. The lowest
    // quality gets a wider bound.
    EXPECT_LT(MeanAbsDifference(d.bytes, picture), quality == 90 ? 1.5 : 8.0);
  }
}

TEST_F(JxlCodecTest, TilesKeepTheirAlphaChannel) {
  const int edge = 256;
  std::vector<uint8_t> tile(size_t(edge) * edge * 4);
  for (int alphaKind = 0; alphaKind < 2; ++alphaKind) {
    for (int y = 0; y < edge; ++y)
      for (int x = 0; x < edge; ++x) {
        uint8_t* p = &tile[(size_t(y) * edge + x) * 4];
        p[0] = uint8_t(x);
        p[1] = uint8_t(255 - y);
        p[2] = 128;
        // The first round is fully opaque. The second is transparent on the left half and opaque
        // from column 128 on.
        p[3] = alphaKind == 0 ? 255 : uint8_t(x < edge / 2 ? 0 : 255);
      }
    uint8_t* blob = nullptr;
    const size_t size = EncodeJxlTile(tile.data(), tile.size(), edge, edge, &blob);
    ASSERT_GT(size, 0u);
    const Decoded d = DecodeAndConvert(blob, size);
    std::free(blob);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.info.num_extra_channels, 1u);  // also when fully opaque
    EXPECT_EQ(d.info.alpha_bits, 8u);
    // The loop below indexes the decoded bytes by the tile's size, so a different size has to stop
    // the test here.
    ASSERT_EQ(d.bytes.size(), tile.size());
    // The colour under fully transparent pixels is free for the encoder.
    double colourError = 0, alphaError = 0;
    size_t visible = 0;
    for (size_t i = 0; i < tile.size(); i += 4) {
      alphaError += std::abs(int(d.bytes[i + 3]) - int(tile[i + 3]));
      // Alpha is compared for each pixel before this skip, colour just for the visible ones. In
      // the second round that leaves 32,768 of 65,536 pixels in the colour mean.
      if (tile[i + 3] == 0) continue;
      ++visible;
      for (int c = 0; c < 3; ++c) colourError += std::abs(int(d.bytes[i + c]) - int(tile[i + c]));
    }
    EXPECT_LT(colourError / double(visible * 3), 2.0);
    EXPECT_LT(alphaError / double(tile.size() / 4), 1.0);
  }
  // The pointer starts as a non-null dummy, so the check below shows that a refused call resets
  // it. The size passed is one byte short of 256 x 256 x 4.
  uint8_t* blob = reinterpret_cast<uint8_t*>(1);
  EXPECT_EQ(EncodeJxlTile(tile.data(), tile.size() - 1, edge, edge, &blob), 0u);
  EXPECT_EQ(blob, nullptr);
}

TEST_F(JxlCodecTest, LosslessTilesConvertExactly) {
  // 16-bit elevation: every value, including the pattern of a negative height.
  const int edge = 257;
  std::vector<uint16_t> heights(size_t(edge) * edge);
  // 997 is odd, so 65,536 consecutive multiples hit each 16-bit value once. The 66,049 samples are
  // enough to cover them all, even with the first three replaced.
  for (size_t i = 0; i < heights.size(); ++i) heights[i] = uint16_t(i * 997);
  // As an unsigned word this is 65536 - 9999 = 55537, and it must read as -9999 again after the
  // round trip.
  heights[0] = uint16_t(int16_t(-9999));
  heights[1] = 65535;
  heights[2] = 0;
  std::vector<uint8_t> blob = EncodeLossless(heights.data(), edge, edge, 1, 16);
  Decoded d = DecodeAndConvert(blob.data(), blob.size());
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.info.bits_per_sample, 16u);
  ASSERT_EQ(d.bytes.size(), heights.size() * 2);
  EXPECT_EQ(std::memcmp(d.bytes.data(), heights.data(), d.bytes.size()), 0);
  EXPECT_EQ(int16_t(reinterpret_cast<const uint16_t*>(d.bytes.data())[0]), -9999);

  // 8-bit R, G, B: every byte value comes back as itself.
  const int w = 256, h = 3;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
  blob = EncodeLossless(rgb.data(), w, h, 3, 8);
  d = DecodeAndConvert(blob.data(), blob.size());
  ASSERT_TRUE(d.ok);
  // The 8-bit conversion truncates, so a decoded sample slightly too small would come back one
  // lower. This comparison would catch that.
  EXPECT_EQ(d.bytes, rgb);
}

TEST_F(JxlCodecTest, DamagedBlobsFail) {
  std::vector<uint8_t> picture(size_t(1024) * 1024 * 3, 77);
  uint8_t* blob = nullptr;
  const size_t size = EncodeJxlPreview(picture.data(), &blob);
  // A blob this long keeps the cuts below distinct and inside the data.
  ASSERT_GT(size, 100u);
  // The last cut drops a single byte, so a nearly complete stream must be refused too, not
  // returned as a partial picture.
  for (size_t cut : {size_t(1), size_t(12), size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    float* samples = nullptr;
    uint64_t width = 0, height = 0;
    JxlBasicInfo info{};
    EXPECT_FALSE(DecodeJxlBlob(blob, cut, &samples, &width, &height, &info));
    std::free(samples);
  }
  std::vector<uint8_t> garbage(4096, 0xAB);
  float* samples = nullptr;
  uint64_t width = 0, height = 0;
  JxlBasicInfo info{};
  EXPECT_FALSE(DecodeJxlBlob(garbage.data(), garbage.size(), &samples, &width, &height, &info));
  std::free(samples);
  std::free(blob);
}

TEST_F(JxlCodecTest, ConversionLimitsAndRefusals) {
  JxlBasicInfo info{};
  info.xsize = 4;
  info.ysize = 1;
  info.num_color_channels = 1;
  // In order: full scale, just below the range, above the range, and a half that shows how
  // fractions are treated.
  const float samples[4] = {1.0f, -0.001f, 2.0f, 0.5f};
  info.bits_per_sample = 8;
  uint8_t bytes[4] = {};
  ASSERT_EQ(ConvertJxlSamples(samples, info, bytes), 0);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 255);
  EXPECT_EQ(bytes[3], 127);  // 127.5 truncated
  info.bits_per_sample = 16;
  uint16_t words[4] = {};
  ASSERT_EQ(ConvertJxlSamples(samples, info, words), 0);
  EXPECT_EQ(words[0], 65535);
  EXPECT_EQ(words[1], 0);
  EXPECT_EQ(words[2], 65535);
  EXPECT_EQ(words[3], 32768);  // 32767.5: heights are rounded

  // The words start at 9 so that a refused call that still wrote output is noticed. The calls
  // below spoil first the bit depth, then the width.
  uint16_t untouched[4] = {9, 9, 9, 9};
  info.bits_per_sample = 17;
  EXPECT_EQ(ConvertJxlSamples(samples, info, untouched), 1);
  info.bits_per_sample = 8;
  info.xsize = 0;
  EXPECT_EQ(ConvertJxlSamples(samples, info, untouched), 1);
  EXPECT_EQ(untouched[0], 9);
}

}  // namespace
