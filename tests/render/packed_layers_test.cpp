// Finished layers packed to their drawn parts: the blend from the packed
// rows gives the whole-image blend's bytes, packing clears the layer, the
// pool's limit leaves a layer unpacked; and layer buffers that record their
// writes name exactly the rows written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/core.h"
#include "render/pipeline/blend_plan.h"
#include "render/pipeline/packed_layers.h"
#include "render/render.h"

namespace {

constexpr int kWidth = 67, kHeight = 9;

class PackedLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = MapStyle;
    MapStyle.imageWidth = kWidth;
    MapStyle.imageHeight = kHeight;
  }
  void TearDown() override {
    MapStyle = saved;
    SetPackedPoolLimit(size_t(16) << 20);
  }
  MapStyleRecord saved;
};

// A finished layer: rows 1, 4 and 8 hold pixels between their spans' ends
// (some transparent inside), every other byte is zero.
struct Finished {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 0);
  std::vector<uint8_t> rows = std::vector<uint8_t>(kHeight, 0);
  std::vector<int32_t> spans = std::vector<int32_t>(2 * kHeight, 0);
  Finished() {
    std::mt19937 random(7);
    const int drawn[3][3] = {{1, 0, 67}, {4, 20, 21}, {8, 33, 60}};
    for (const auto& d : drawn) {
      rows[d[0]] = 2;
      spans[2 * d[0]] = d[1];
      spans[2 * d[0] + 1] = d[2];
      for (int x = d[1]; x < d[2]; ++x) {
        uint8_t* p = &pixels[(size_t(d[0]) * kWidth + x) * 4];
        const int kind = int(random() % 4);  // transparent, opaque, or anything between
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(random());
        p[3] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(random());
        if (p[3] == 0) p[0] = p[1] = p[2] = 0;
      }
    }
  }
};

std::vector<uint8_t> RandomMap() {
  std::mt19937 random(11);
  std::vector<uint8_t> map(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(random());
  for (size_t i = 3; i < map.size(); i += 16) map[i] = 0;  // some transparent map pixels
  return map;
}

TEST_F(PackedLayers, BlendsAsTheWholeImageAndLeavesTheLayerClear) {
  MapStyle.countryBorderLine.color = 0xFF102030;
  MapStyle.federalBorderLine.color = 0xFFA0B0C0;
  for (int mode : {int(ModeOver), int(ModeCutAlpha), int(ModeBorderColors)}) {
    Finished layer;
    std::vector<uint8_t> whole = RandomMap(), packed = RandomMap();
    BlendLayer(layer.pixels.data(), whole.data(), kHeight, mode, MapStyle, layer.rows.data());

    PackedLayer p;
    const std::vector<uint8_t> before = layer.pixels;
    ASSERT_TRUE(PackLayer(layer.pixels.data(), kWidth, kHeight, layer.rows.data(),
                          layer.spans.data(), p));
    EXPECT_EQ(p.Bytes(), size_t(67 + 1 + 27) * 4);
    EXPECT_EQ(layer.pixels, std::vector<uint8_t>(before.size(), 0)) << "mode " << mode;
    BlendPackedLayer(p, packed.data(), mode, MapStyle);
    EXPECT_EQ(packed, whole) << "mode " << mode;

    std::vector<uint8_t> unpacked(before.size(), 0);
    UnpackLayer(p, unpacked.data());
    EXPECT_EQ(unpacked, before);
  }
}

TEST_F(PackedLayers, PoolLimitLeavesALayerUnpacked) {
  Finished layer;
  const std::vector<uint8_t> before = layer.pixels;
  // Blocks of the pool already mapped may be reused: take them all first.
  std::vector<PackedLayer> taken;
  SetPackedPoolLimit(0);
  for (;;) {
    Finished other;
    PackedLayer p;
    if (!PackLayer(other.pixels.data(), kWidth, kHeight, other.rows.data(), other.spans.data(), p))
      break;
    taken.push_back(std::move(p));
    ASSERT_LT(taken.size(), 1000u);
  }
  PackedLayer p;
  EXPECT_FALSE(PackLayer(layer.pixels.data(), kWidth, kHeight, layer.rows.data(),
                         layer.spans.data(), p));
  EXPECT_EQ(layer.pixels, before);
  SetPackedPoolLimit(size_t(16) << 20);
  EXPECT_TRUE(PackLayer(layer.pixels.data(), kWidth, kHeight, layer.rows.data(),
                        layer.spans.data(), p));
}

// Blocks the pool mapped for one render serve the next without new
// mappings (whose pages the packing would fault in again), up to the pool's
// limit; a release keeps at most kPackedPoolKeep bytes.
TEST_F(PackedLayers, PoolKeepsItsBlocksBetweenRenders) {
  constexpr int kSide = 1536;  // 9 MB a fully drawn layer: three pass kPackedPoolKeep
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 0x7F);
  std::vector<uint8_t> rows(kSide, 2);
  std::vector<int32_t> spans(2 * kSide);
  for (int y = 0; y < kSide; ++y) spans[2 * y + 1] = kSide;
  auto packThree = [&] {
    std::vector<PackedLayer> packed(3);
    for (PackedLayer& p : packed) {
      std::fill(pixels.begin(), pixels.end(), 0x7F);
      ASSERT_TRUE(PackLayer(pixels.data(), kSide, kSide, rows.data(), spans.data(), p));
    }
  };
  SetPackedPoolLimit(size_t(48) << 20);
  packThree();
  TrimPackedPool();
  const uint64_t mapped = PackedPoolMappings();
  packThree();
  TrimPackedPool();
  EXPECT_EQ(PackedPoolMappings(), mapped) << "the second render mapped blocks anew";

  ReleasePackedPool(kPackedPoolKeep);
  packThree();
  EXPECT_EQ(PackedPoolMappings(), mapped + 2) << "a release keeps one 9 MB block of three";

  // Unused blocks beyond a lower limit go: one 9 MB block is left.
  SetPackedPoolLimit(size_t(16) << 20);
  PackedLayer first, second;
  EXPECT_TRUE(PackLayer(pixels.data(), kSide, kSide, rows.data(), spans.data(), first));
  EXPECT_EQ(PackedPoolMappings(), mapped + 2);
  std::fill(pixels.begin(), pixels.end(), 0x7F);
  EXPECT_FALSE(PackLayer(pixels.data(), kSide, kSide, rows.data(), spans.data(), second));
}

}  // namespace
