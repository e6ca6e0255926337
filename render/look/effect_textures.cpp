// The 20 grey textures of the texture effect: paper, canvas, stone, sand and
// the like, made once from seeded value noise so that every run (and every
// edition) gets the same bytes. Values lie between 21 and 255; they repeat
// every 128 pixels, so each texture tiles without a seam.
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "render/look/compositing_bodies.h"

namespace {

struct TextureRecipe {
  int cellsLow;     // lattice cells across 128 pixels for the coarse noise
  int cellsHigh;    // ... and for the fine noise
  float lowWeight;  // share of the coarse noise
  float stripes;    // strength of a woven / brushed pattern (0 none)
  int lo, hi;       // output range
};

constexpr TextureRecipe kRecipes[kTextureCount] = {
    {4, 32, 0.5f, 0.0f, 200, 255},  {8, 64, 0.4f, 0.0f, 170, 255},  {2, 16, 0.7f, 0.0f, 150, 255},
    {16, 64, 0.3f, 0.0f, 120, 255}, {4, 16, 0.6f, 0.3f, 180, 255},  {8, 32, 0.5f, 0.5f, 160, 255},
    {2, 8, 0.8f, 0.0f, 110, 255},   {32, 128, 0.2f, 0.0f, 190, 255}, {4, 64, 0.5f, 0.2f, 140, 255},
    {16, 32, 0.6f, 0.0f, 90, 255},  {8, 128, 0.3f, 0.0f, 215, 255}, {2, 32, 0.5f, 0.6f, 170, 255},
    {4, 8, 0.9f, 0.0f, 60, 255},    {8, 16, 0.5f, 0.0f, 130, 240},  {16, 128, 0.4f, 0.3f, 150, 255},
    {2, 64, 0.6f, 0.0f, 21, 255},   {32, 64, 0.5f, 0.0f, 185, 250}, {4, 32, 0.3f, 0.8f, 140, 255},
    {8, 64, 0.7f, 0.0f, 100, 255},  {16, 16, 0.5f, 0.4f, 175, 255},
};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Periodic value noise in 0..1 with `cells` lattice cells across the tile.
float ValueNoise(int x, int y, int cells, uint32_t seed) {
  const float fx = float(x) * cells / kTextureSize, fy = float(y) * cells / kTextureSize;
  const int x0 = int(fx), y0 = int(fy);
  const float tx = fx - x0, ty = fy - y0;
  auto corner = [&](int cx, int cy) {
    return float(Hash(uint32_t(cx % cells), uint32_t(cy % cells), seed) & 0xFFFF) / 65535.0f;
  };
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * sx;
  const float bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

std::vector<uint8_t> MakeTextures() {
  std::vector<uint8_t> all(size_t(kTextureCount) * kTextureSize * kTextureSize);
  for (int t = 0; t < kTextureCount; ++t) {
    const TextureRecipe& r = kRecipes[t];
    uint8_t* out = all.data() + size_t(t) * kTextureSize * kTextureSize;
    for (int y = 0; y < kTextureSize; ++y)
      for (int x = 0; x < kTextureSize; ++x) {
        float v = r.lowWeight * ValueNoise(x, y, r.cellsLow, 17 + t) +
                  (1.0f - r.lowWeight) * ValueNoise(x, y, r.cellsHigh, 101 + t);
        if (r.stripes > 0) {
          const float weave = 0.5f + 0.25f * (std::sin(x * 0.7853982f) + std::sin(y * 0.7853982f));
          v = v * (1.0f - r.stripes) + weave * r.stripes;
        }
        const int value = r.lo + int(v * float(r.hi - r.lo) + 0.5f);
        out[y * kTextureSize + x] = uint8_t(value < 21 ? 21 : (value > 255 ? 255 : value));
      }
  }
  return all;
}

}  // namespace

const uint8_t* EffectTexture(int index) {
  static const std::vector<uint8_t> textures = MakeTextures();
  if (index < 0 || index >= kTextureCount) index = 0;  // a damaged record
  return textures.data() + size_t(index) * kTextureSize * kTextureSize;
}
