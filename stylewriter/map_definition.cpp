// The frame of every map definition: header, Map element, font sets, the
// choice of style groups for the class and view, the hand-over to the layer
// writers, and the file write. The main thread and every render worker run
// the same code on their own WriterContext.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/core.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "stylewriter/stylewriter.h"
#include "stylewriter/writer_context.h"

int ViewMode = 0;
int MapRendered = 0;

namespace {

struct FontSetName {
  const char* name;
  int slot;           // font slot of the record, or -1 for a fixed face
  const char* fixed;  // the fixed face
};

constexpr FontSetName kFontSets[16] = {
    {"country-fonts", 0, nullptr},      {"city-fonts", 1, nullptr},
    {"town-fonts", 2, nullptr},         {"suburb-fonts", 3, nullptr},
    {"village-fonts", 4, nullptr},      {"hamlet-fonts", 5, nullptr},
    {"island-fonts", 6, nullptr},       {"leisure-fonts", 7, nullptr},
    {"wood-fonts", 8, nullptr},         {"peak-fonts", 9, nullptr},
    {"peakelevation-fonts", 10, nullptr}, {"lakes-fonts", 11, nullptr},
    {"tourism-fonts", 12, nullptr},     {"book-fonts", -1, "DejaVu Sans Book"},
    {"bold-fonts", -1, "DejaVu Sans Bold"}, {"oblique-fonts", -1, "DejaVu Sans Oblique"},
};

void OutFontSets(WriterContext& ctx) {
  for (const FontSetName& set : kFontSets) {
    std::string face;
    if (set.slot >= 0) {
      const char16_t* name = ctx.style->fonts[set.slot].faceName;
      face = ToUtf8(std::u16string_view(name, U16Length(name, 128)));
    } else {
      face = set.fixed;
    }
    Out(ctx, "  <FontSet name=\"%s\">\n    <Font face-name=\"", set.name);
    OutEscaped(ctx, face);
    OutText(ctx, "\" />\n    <Font face-name=\"unifont Medium\" />\n  </FontSet>\n");
  }
  OutText(ctx, "\n");
}

// The styles of the class's own groups in the one-class view.
void WriteClassStyles(WriterContext& ctx) {
  int c = ctx.layerClass;
  if (c == 121) WriteMinorLabelStyles(ctx);
  else if (c == 122) WriteSymbolStyles(ctx);
  else if ((c >= 3 && c <= 89 && c != 79) || c == 118) WriteAreaStyles(ctx);
  else if (c >= 90 && c <= 99) WriteLineStyles(ctx);
  else if ((c >= 100 && c <= 117) || c == 120) WriteRoadStyles(ctx);
}

// Layers of one class in the one-class view.
void WriteLayerClassLayers(WriterContext& ctx) {
  int c = ctx.layerClass;
  if (c >= 91 && c <= 114) WriteLineClassLayers(ctx);
  else if (c == 84 || c == 85 || (c >= 115 && c <= 117) || c >= 119) WriteLabelClassLayers(ctx);
  else WriteAreaClassLayers(ctx);
}

// Writes the text to `path` through a temporary file in the same folder, so
// that the path holds either the complete new definition or nothing.
bool ReplaceFile(const char* path, const std::string& text) {
  std::string temp = std::string(path) + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok && std::rename(temp.c_str(), path) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

std::string FolderWithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

double DefinitionScale(MapContext& context, const MapStyleRecord& style, int width, int height) {
  return getScaleDenominator(context, style.areaWest, style.areaNorth, style.areaEast,
                             style.areaSouth, width, height, style.projection);
}

// Assembles the definition described by ctx in *ctx.out. Returns the result
// flag, or -1 when the text outgrew its limit.
int BuildDefinition(WriterContext& ctx) {
  std::string& out = *ctx.out;
  out.clear();
  ctx.result = 0;
  ctx.overflow = false;
  const MapStyleRecord& style = *ctx.style;
  const int c = ctx.layerClass;
  const bool preview = ctx.viewMode == 0;

  OutText(ctx, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n");
  Out(ctx, "<Map background-color=\"%s\" srs=\"%s\">\n\n", "transparent",
      style.projection == 0 ? "EPSG:4326" : kMercatorSrs);
  if (preview || c == 120 || c == 121 || c == 122) OutFontSets(ctx);

  bool landVisible = style.transparentAreas != 2;
  if ((c == 0 || preview) && landVisible) WriteBackgroundStyles(ctx);
  if (c == 2 && landVisible) WriteLandStyles(ctx);
  if (c == 119 || preview) WriteOceanAndBorderStyles(ctx);
  if (c == 121 || preview) WriteMajorPlaceLabelStyles(ctx);
  if (preview) WritePreviewRoadStyles(ctx);
  else WriteClassStyles(ctx);

  if (preview) WritePreviewLayers(ctx);
  else WriteLayerClassLayers(ctx);
  OutText(ctx, "</Map>\n");
  return ctx.overflow ? -1 : ctx.result;
}

// Assembles the definition described by ctx and writes it to `path`.
// Returns the result flag, or -1 when the text or the file could not be
// written whole.
int WriteDefinition(WriterContext& ctx, const char* path) {
  const int result = BuildDefinition(ctx);
  if (result < 0 || !ReplaceFile(path, *ctx.out)) {
    std::remove(path);
    return -1;
  }
  return result;
}

bool UsablePath(const char* path) { return path && path[0] != '\0'; }

}  // namespace

int WriteMapDefinition(const char* path, int layerClass) {
  return std::max(WriteMapDefinitionChecked(path, layerClass), 0);
}

int WriteMapDefinitionChecked(const char* path, int layerClass) {
  if (!UsablePath(path)) return -1;
  if (layerClass < 0 || layerClass >= kLayerClassCount || DatabaseFolder.empty()) {
    std::remove(path);
    return 0;
  }
  CollectAvailableLayerRegions(layerClass);
  if (!AnyRegionFlagSet()) {
    std::remove(path);  // never leave an older definition for the caller to load
    return 0;
  }
  std::string text;
  WriterContext ctx;
  ctx.style = &MapStyle;
  ctx.layerClass = layerClass;
  ctx.viewMode = ViewMode == 0 ? 0 : 1;
  ctx.mapRendered = MapRendered;
  ctx.dataFolder = XmlEscape(FolderWithSlash(DatabaseFolder));
  ctx.out = &text;
  if (ctx.viewMode == 0) {
    // The reduced preview map names the regions of the background class and
    // is drawn at the size of the preview picture.
    CollectLayerRegions(0);
    for (int b = 0; b < kRegionCount; ++b) RegionsInView[b] = RegionsInView[b] && RegionInstalled[b];
    int width = PreviewWidth > 0 ? PreviewWidth : MapStyle.imageWidth;
    int height = PreviewHeight > 0 ? PreviewHeight : MapStyle.imageHeight;
    ctx.scaleDenominator = DefinitionScale(MainMapContext, MapStyle, width, height);
  } else {
    ctx.scaleDenominator =
        DefinitionScale(MainMapContext, MapStyle, MapStyle.imageWidth, MapStyle.imageHeight);
  }
  for (int b = 0; b < kRegionCount; ++b) ctx.regionFlags[b] = RegionsInView[b];
  return WriteDefinition(ctx, path);
}

int WorkerDefinitionWriter::BuildMapDefinition(int layerClass) {
  writerScratch.clear();
  if (layerClass < 0 || layerClass >= kLayerClassCount || databaseFolder.empty()) return 0;
  WriterContext ctx;
  ctx.style = &style;
  ctx.layerClass = layerClass;
  // A worker always writes one-class definitions, for a scheduled render.
  ctx.viewMode = 1;
  ctx.mapRendered = 1;
  ctx.dataFolder = XmlEscape(FolderWithSlash(databaseFolder));
  for (int b = 0; b < kRegionCount; ++b) ctx.regionFlags[b] = regionFlags[b];
  scaleDenominator = DefinitionScale(context, style, style.imageWidth, style.imageHeight);
  ctx.scaleDenominator = scaleDenominator;
  ctx.out = &writerScratch;
  const int result = BuildDefinition(ctx);
  if (result < 0) writerScratch.clear();
  return result < 0 ? 0 : result;
}

bool WorkerDefinitionWriter::SaveMapDefinition(const char* path) const {
  if (!UsablePath(path)) return false;
  if (ReplaceFile(path, writerScratch)) return true;
  std::remove(path);
  return false;
}

int WorkerDefinitionWriter::WriteMapDefinition(const char* path, int layerClass) {
  if (!UsablePath(path)) return 0;
  const int result = BuildMapDefinition(layerClass);
  if (writerScratch.empty() || !SaveMapDefinition(path)) {
    std::remove(path);
    return 0;
  }
  return result;
}

int ReadWorkerDatabaseFolder(WorkerDefinitionWriter& worker) {
  worker.databaseFolder.clear();
  char16_t value[4096];
  if (RegistryReadString(kRegKeyDataBase, kRegValueDataBaseDir, value, 4096) != kRegOk) return -1;
  std::u16string_view text(value, U16Length(value, 4096));
  std::string utf8;
  if (text.empty() || !Utf16ToUtf8(text, utf8)) return -1;
  worker.databaseFolder = FolderWithSlash(NativePath(text));
  return 0;
}
