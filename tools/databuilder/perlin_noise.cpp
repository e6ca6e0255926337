// The noise table "perlinnoise.bin": 1024 x 1024 little-endian 32-bit floats,
// row-major, of tileable fractal Perlin noise in -1 .. 1 (zero mean). The
// relief detail adds it, scaled by the local height range, to the elevations,
// so it must be signed and of unit amplitude.
#include <cmath>
#include <cstdint>
#include <vector>

#include "databuilder.h"

namespace {
constexpr int NoiseSize = 1024;

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Gradient noise on a lattice of `period` cells that wraps around, so the
// table tiles without seams (the relief code indexes it modulo 1024).
float PerlinAt(float x, float y, int period, const std::vector<uint8_t>& perm) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float xf = x - xi, yf = y - yi;
  auto gradient = [&](int gx, int gy, float dx, float dy) {
    int h = perm[(perm[((gx % period) + period) % period % 256] + ((gy % period) + period) % period) % 256] & 7;
    static const float gxs[8] = {1, -1, 1, -1, 1.4142f, -1.4142f, 0, 0};
    static const float gys[8] = {1, 1, -1, -1, 0, 0, 1.4142f, -1.4142f};
    return gxs[h] * dx + gys[h] * dy;
  };
  float n00 = gradient(xi, yi, xf, yf), n10 = gradient(xi + 1, yi, xf - 1, yf);
  float n01 = gradient(xi, yi + 1, xf, yf - 1), n11 = gradient(xi + 1, yi + 1, xf - 1, yf - 1);
  float u = Fade(xf), v = Fade(yf);
  float a = n00 + u * (n10 - n00), b = n01 + u * (n11 - n01);
  return a + v * (b - a);
}
}  // namespace

int WritePerlinNoise(const std::string& outputFile) {
  std::vector<uint8_t> perm(256);
  uint32_t seed = 20130803u;
  for (int i = 0; i < 256; i++) perm[i] = static_cast<uint8_t>(i);
  for (int i = 255; i > 0; i--) {
    seed = seed * 1664525u + 1013904223u;
    int j = static_cast<int>((seed >> 8) % static_cast<uint32_t>(i + 1));
    std::swap(perm[i], perm[j]);
  }
  std::vector<float> table(NoiseSize * NoiseSize);
  float peak = 0;
  for (int y = 0; y < NoiseSize; y++) {
    for (int x = 0; x < NoiseSize; x++) {
      float sum = 0, amplitude = 1;
      int period = 16;  // cells across the table in the first octave
      for (int octave = 0; octave < 5; octave++) {
        float scale = static_cast<float>(period) / NoiseSize;
        sum += amplitude * PerlinAt(x * scale, y * scale, period, perm);
        amplitude *= 0.5f;
        period *= 2;
      }
      table[y * NoiseSize + x] = sum;
      peak = std::max(peak, std::fabs(sum));
    }
  }
  double mean = 0;
  for (float v : table) mean += v;
  mean /= table.size();
  for (float& v : table) v = static_cast<float>((v - mean) / (peak + std::fabs(mean)));
  return WriteFileAtomically(outputFile, table.data(), table.size() * sizeof(float));
}
