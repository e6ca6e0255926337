// Writing the styles and layers of one class straight through a
// WriterContext, with a chosen scale denominator and region set, and reading
// the result back with TinyXML.
#pragma once
#include <cstdio>
#include <string>

#include "stylewriter/writer_context.h"
#include "writer_test_support.h"

// The groups of the frame for one class (the one-class view unless
// viewMode is 0), in the frame's order, wrapped in a Map element.
inline std::string WriteClassText(const MapStyleRecord& style, int layerClass, double scale,
                                  int viewMode = 1, int* result = nullptr,
                                  const std::string& dataFolder = "/d/", int regionMask = 0x80) {
  std::string text;
  WriterContext ctx;
  ctx.style = &style;
  ctx.layerClass = layerClass;
  ctx.viewMode = viewMode;
  ctx.scaleDenominator = scale;
  ctx.dataFolder = dataFolder;
  for (int b = 0; b < kRegionCount; ++b) ctx.regionFlags[b] = (regionMask >> b) & 1;
  ctx.out = &text;
  OutText(ctx, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map srs=\"EPSG:4326\">\n");
  int c = layerClass;
  if (c == 121 || viewMode == 0) WriteMajorPlaceLabelStyles(ctx);
  if (viewMode == 0) {
    WritePreviewRoadStyles(ctx);
  } else {
    if (c == 121) WriteMinorLabelStyles(ctx);
    else if (c == 122) WriteSymbolStyles(ctx);
    else if ((c >= 3 && c <= 89 && c != 79) || c == 118) WriteAreaStyles(ctx);
    else if (c >= 90 && c <= 99) WriteLineStyles(ctx);
    else if ((c >= 100 && c <= 117) || c == 120) WriteRoadStyles(ctx);
    if (c >= 91 && c <= 114) WriteLineClassLayers(ctx);
    else if (c == 84 || c == 85 || (c >= 115 && c <= 117) || c >= 119) WriteLabelClassLayers(ctx);
  }
  OutText(ctx, "</Map>\n");
  if (result) *result = ctx.result;
  return text;
}

// Parses a definition text (through a scratch file, as the writer's reader does).
inline Definition ParseDefinition(const std::string& text) {
  static std::string folder = MakeScratchFolder("class_styles");
  std::string path = folder + "definition.xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return Definition(path);
}

inline Definition WriteClass(const MapStyleRecord& style, int layerClass, double scale = 50000,
                             int* result = nullptr) {
  return ParseDefinition(WriteClassText(style, layerClass, scale, 1, result));
}

inline MapStyleRecord DefaultStyle() {
  MapStyleRecord s;
  ResetMapStyleDefaults(s);
  return s;
}

inline std::string Attr(const TiXmlElement* e, const char* name) {
  const char* v = e ? e->Attribute(name) : nullptr;
  return v ? v : "";
}

// The n-th child element `name` of a rule (symbolizers in document order).
inline const TiXmlElement* Symbolizer(const TiXmlElement* rule, const char* name, int n = 0) {
  if (!rule) return nullptr;
  for (const TiXmlElement* e = rule->FirstChildElement(name); e; e = e->NextSiblingElement(name))
    if (n-- == 0) return e;
  return nullptr;
}

// The symbolizers of a rule in order, whatever their kind.
inline std::vector<const TiXmlElement*> Symbolizers(const TiXmlElement* rule) {
  std::vector<const TiXmlElement*> out;
  if (!rule) return out;
  for (const TiXmlElement* e = rule->FirstChildElement(); e; e = e->NextSiblingElement()) {
    std::string v = e->Value();
    if (v.size() > 10 && v.compare(v.size() - 10, 10, "Symbolizer") == 0) out.push_back(e);
  }
  return out;
}
