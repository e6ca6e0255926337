// Turning record values into the texts the templates need: colours and
// opacities, dash patterns, label languages, shield pictures, effect entries
// and scale-dependent values. Every record value that selects a table entry
// is range-checked here, so a damaged project can never index past a table.
#include <cmath>

#include "stylewriter/writer_context.h"

void ColorToHexOpacity(char* colorText, char* opacityText, uint32_t argb) {
  static const char kHex[] = "0123456789ABCDEF";
  colorText[0] = '#';
  for (int i = 0; i < 6; ++i) colorText[1 + i] = kHex[(argb >> (20 - 4 * i)) & 0xF];
  colorText[7] = '\0';
  // The opacity is the alpha byte over 255 in single precision, two decimals.
  float alpha = float(argb >> 24) / 255.0f;
  std::string text = Format("%1.2f", double(alpha));
  size_t n = text.size() < 7 ? text.size() : 7;
  text.copy(opacityText, n);
  opacityText[n] = '\0';
}

HexOpacity ColorTexts(uint32_t argb) {
  HexOpacity texts;
  ColorToHexOpacity(texts.color, texts.opacity, argb);
  return texts;
}

uint32_t HalveColor(uint32_t argb) { return ((argb >> 1) & 0x7F7F7Fu) | (argb & 0xFF000000u); }

uint32_t HalveOpacity(uint32_t argb) { return ((argb >> 1) & 0x7F000000u) | (argb & 0xFFFFFFu); }

uint32_t BlendWithLandColor(const WriterContext& ctx, uint32_t argb) {
  uint32_t land = ctx.style ? ctx.style->landColor : 0;
  uint32_t result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t c = (argb >> shift) & 0xFF;
    uint32_t l = (land >> shift) & 0xFF;
    result |= ((c + l) >> 1) << shift;
  }
  return result;  // alpha 0: only the colour text of the result is used
}

std::string BorderDashText(int dashStyle, int w) {
  switch (dashStyle) {
    case 0: return std::string();
    case 1: return Format(" stroke-dasharray=\"%d,%d\"", w, 4 * w);
    case 2: return Format(" stroke-dasharray=\"%d,%d\"", 2 * w, 2 * w);
    case 3: return Format(" stroke-dasharray=\"%d,%d\"", 4 * w, 2 * w);
    default: return Format(" stroke-dasharray=\"%d,%d,%d,%d\"", 4 * w, 3 * w, w, 3 * w);
  }
}

std::string TrackDashText(int dashStyle, int w, int firstGapFactor) {
  switch (dashStyle) {
    case 0: return std::string();
    case 1: return Format(" stroke-dasharray=\"%d,%d\"", w, firstGapFactor * w);
    case 2: return Format(" stroke-dasharray=\"%d,%d\"", 2 * w, 2 * w);
    case 3: return Format(" stroke-dasharray=\"%d,%d\"", 4 * w, 2 * w);
    case 4: return Format(" stroke-dasharray=\"%d,%d,%d,%d\"", 4 * w, 3 * w, w, 3 * w);
    case 5: return Format(" stroke-dasharray=\"%d,%d,%d,%d\"", 8 * w, 4 * w, 4 * w, 4 * w);
    default: return Format(" stroke-dasharray=\"%d,%d\"", 8 * w, 12 * w);
  }
}

namespace {
constexpr LabelLanguage kLabelLanguages[4] = {
    {"_locale", "name", "[name]!='' and"},
    {"_german", "namedde", "[namedde]!='' and"},
    {"_english", "nameeen", "[nameeen]!='' and"},
    {"_french", "nameffr", "[nameffr]!='' and"},
};
constexpr int kWaypointPictureNumbers[6] = {0, 3, 4, 8, 12, 16};
const EffectSettings kNoEffect{};
}  // namespace

const LabelLanguage* LabelLanguageOf(int value) {
  if (value < 0 || value > 3) return nullptr;
  return &kLabelLanguages[value];
}

int LabelLanguagesToWrite(const MapStyleRecord& style, const LabelLanguage* out[2]) {
  int count = 0;
  const LabelLanguage* preferred = LabelLanguageOf(style.preferredLanguage);
  if (preferred) out[count++] = preferred;
  if (style.alternativeLanguage != style.preferredLanguage) {
    const LabelLanguage* alternative = LabelLanguageOf(style.alternativeLanguage);
    if (alternative) out[count++] = alternative;
  }
  return count;
}

int WaypointPictureNumber(int pointSize) {
  if (pointSize < 1 || pointSize > 5) return 0;
  return kWaypointPictureNumbers[pointSize];
}

const EffectSettings& ClassEffect(const WriterContext& ctx, int layerClass) {
  if (!ctx.style || layerClass < 0 || layerClass >= kEffectSlotTableSize) return kNoEffect;
  int slot = EffectSlotOfObjectType[layerClass];
  if (slot < 0 || slot >= kEffectSlotCount) return kNoEffect;
  return ctx.style->effects[slot];
}

bool UseFullRoadDatabases(const WriterContext& ctx) {
  return ctx.scaleDenominator < 100000.0;  // false for NaN
}

float TreeSymbolScale(double scaleDenominator) {
  if (!std::isfinite(scaleDenominator) || scaleDenominator <= 0.0) return 0.1f;
  double q = 2500.0 / scaleDenominator;
  // A denominator near zero would give an infinite size and an overflowing
  // marker spacing; no real map comes near this bound.
  if (q > 1000.0) q = 1000.0;
  float s = float(q);
  return s > 0.1f ? s : 0.1f;
}
