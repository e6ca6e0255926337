// Shared set-up of the map style writer tests: a record over Liechtenstein,
// the region globals, and reading written definitions back with TinyXML.
#pragma once
#include <tinyxml.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "stylewriter/stylewriter.h"
#include "test_support.h"

// Liechtenstein, the area of the real test data.
inline void SetLiechtensteinArea(MapStyleRecord& style, int width, int height, int projection) {
  style.areaWest = 9.47;
  style.areaEast = 9.64;
  style.areaNorth = 47.27;
  style.areaSouth = 47.04;
  style.imageWidth = width;
  style.imageHeight = height;
  style.projection = projection;
}

// Main-thread state for a definition over Liechtenstein with only the
// europe region installed and no coverage grid (every region everywhere).
inline void SetUpMainWriterState(const std::string& dataFolder) {
  ResetMapStyleDefaults();
  SetLiechtensteinArea(MapStyle, 800, 800, 0);
  DatabaseFolder = dataFolder;
  LoadRegionCoverageGrid("/nonexistent/sqliteArea.bin");
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = b == 7;
  ViewMode = 1;
  MapRendered = 1;
  PreviewWidth = 0;
  PreviewHeight = 0;
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A parsed definition with quick access to its styles and layers.
struct Definition {
  std::string text;
  TiXmlDocument doc;
  bool ok = false;

  explicit Definition(const std::string& path) : text(ReadFileText(path)) {
    if (text.empty()) return;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    ok = !doc.Error() && doc.RootElement() && std::string(doc.RootElement()->Value()) == "Map";
  }
  TiXmlElement* Map() const { return const_cast<TiXmlDocument&>(doc).RootElement(); }
  std::vector<TiXmlElement*> Children(const char* name) const {
    std::vector<TiXmlElement*> out;
    if (!Map()) return out;
    for (TiXmlElement* e = Map()->FirstChildElement(name); e; e = e->NextSiblingElement(name))
      out.push_back(e);
    return out;
  }
  std::vector<std::string> Names(const char* element) const {
    std::vector<std::string> out;
    for (TiXmlElement* e : Children(element)) out.push_back(e->Attribute("name") ? e->Attribute("name") : "");
    return out;
  }
  std::vector<std::string> StyleNames() const { return Names("Style"); }
  std::vector<std::string> LayerNames() const { return Names("Layer"); }
  TiXmlElement* Find(const char* element, const std::string& name) const {
    for (TiXmlElement* e : Children(element))
      if (e->Attribute("name") && name == e->Attribute("name")) return e;
    return nullptr;
  }
  TiXmlElement* Style(const std::string& name) const { return Find("Style", name); }
  TiXmlElement* Layer(const std::string& name) const { return Find("Layer", name); }
};

inline std::string Text(const TiXmlElement* e) {
  return e && e->GetText() ? e->GetText() : "";
}

// The value of a Parameter of a layer's data source.
inline std::string LayerParameter(const TiXmlElement* layer, const std::string& name) {
  if (!layer) return {};
  const TiXmlElement* ds = layer->FirstChildElement("Datasource");
  if (!ds) return {};
  for (const TiXmlElement* p = ds->FirstChildElement("Parameter"); p;
       p = p->NextSiblingElement("Parameter"))
    if (p->Attribute("name") && name == p->Attribute("name")) return Text(p);
  return {};
}

inline std::vector<std::string> LayerStyleNames(const TiXmlElement* layer) {
  std::vector<std::string> out;
  if (!layer) return out;
  for (const TiXmlElement* s = layer->FirstChildElement("StyleName"); s;
       s = s->NextSiblingElement("StyleName"))
    out.push_back(Text(s));
  return out;
}

// The rules of a style as (MaxScaleDenominator, MinScaleDenominator, Filter).
struct RuleInfo {
  std::string maxScale, minScale, filter;
  const TiXmlElement* rule;
};
inline std::vector<RuleInfo> Rules(const TiXmlElement* style) {
  std::vector<RuleInfo> out;
  if (!style) return out;
  for (const TiXmlElement* r = style->FirstChildElement("Rule"); r; r = r->NextSiblingElement("Rule"))
    out.push_back({Text(r->FirstChildElement("MaxScaleDenominator")),
                   Text(r->FirstChildElement("MinScaleDenominator")),
                   Text(r->FirstChildElement("Filter")), r});
  return out;
}
