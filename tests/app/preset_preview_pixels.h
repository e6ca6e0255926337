// What a preset preview's square on the screen holds, counted in an R, G, B,
// A picture: the placeholder's panel grey (96), light text (the scheme's name
// and "No preview" over the panel) and pixels of one colour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct PresetPreviewPixels {
  size_t panel = 0, text = 0, ofColor = 0, total = 0;
};

// The square of `edge` pixels at (x0, y0) of a picture `width` pixels wide;
// `rgb` is 0xRRGGBB.
inline PresetPreviewPixels CountPresetPreview(const std::vector<uint8_t>& rgba, int width, int x0, int y0,
                                              int edge, uint32_t rgb) {
  PresetPreviewPixels n;
  for (int y = y0; y < y0 + edge; ++y)
    for (int x = x0; x < x0 + edge; ++x, ++n.total) {
      const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
      n.panel += p[0] == 96 && p[1] == 96 && p[2] == 96;
      n.text += p[0] > 200 && p[1] > 200 && p[2] > 200;
      n.ofColor += p[0] == (rgb >> 16 & 255) && p[1] == (rgb >> 8 & 255) && p[2] == (rgb & 255);
    }
  return n;
}
