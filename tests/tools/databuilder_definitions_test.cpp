// The map definitions of every layer class, written by the map style writer
// over a data folder that the data builder made, name only what that folder
// holds: every database, table or sub-select, geometry and key column, R-tree,
// every column a filter or label of the bound styles reads, every shape file,
// raster and picture. A name the data lacks makes Mapnik refuse or fail the
// whole class, so this walks all classes with every style group switched on.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "databuilder_test_support.h"
#include "stylewriter/writer_test_support.h"

namespace {

// Writes the map definition of each layer class to one scratch XML file, parses it back and
// compares the names in it with the files and databases on disk. WalkAllClasses drives this
// through the writer's global MapStyle, once for each pairing of two projections and two display
// modes. CheckDefinition then follows each layer to its file, table, columns and bound styles.
// Findings do not stop the walk: they collect as text in a shared Walk, and the tests expect that
// text to be empty and the counters to be high.
std::string Normalised(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The table a sub-select reads ("(select ... from planet_osm_point where ...)").
std::string BaseTable(const std::string& table) {
  // A plain table name comes back unchanged. Only text with a parenthesis is treated as a
  // sub-select.
  if (table.find('(') == std::string::npos) return table;
  std::string lower = table;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lower.find(" from ");
  // The empty result turns the caller's index name into something like "idx__way", so an
  // unreadable sub-select shows up as a missing R-tree.
  if (at == std::string::npos) return {};
  // Skips the six characters of " from ", so the name starts right behind the first FROM.
  at += 6;
  size_t end = at;
  while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '_')) end++;
  // Cut from the original text, not the lowered copy, because the index name is compared with its
  // case intact.
  return table.substr(at, end - at);
}

// The [column] names in a filter or label text.
std::set<std::string> ColumnsIn(const std::string& text) {
  std::set<std::string> out;
  // The search resumes one character after the last opening bracket, not after the closing one. In
  // "[[name]" the first try gives "[name", which is rejected, and the second finds "name".
  for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    size_t close = text.find(']', open);
    if (close == std::string::npos) break;
    std::string name = text.substr(open + 1, close - open - 1);
    // Regular expression classes inside .match('...') are not columns.
    bool column = !name.empty() && name.find("::") == std::string::npos;
    // Colons are allowed because tag keys contain them, as in [addr:housenumber]. A range such as
    // [a-z] falls out here by its hyphen, and [0] by the digit test below.
    for (char c : name) column = column && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':');
    if (column && !std::isdigit(static_cast<unsigned char>(name[0]))) out.insert(name);
  }
  return out;
}

// Running totals over all definitions of one walk. The counters count checks, not distinct names,
// so a picture used by ten rules counts ten times. Each problem is one line of text that starts
// with where it was found.
struct Walk {
  std::string problems;
  int layers = 0, definitions = 0, columnsChecked = 0, picturesChecked = 0;
};

// Columns a style reads: filters and label texts of all its rules.
std::set<std::string> StyleColumns(const TiXmlElement* style) {
  std::set<std::string> out;
  for (const RuleInfo& rule : Rules(style)) {
    for (const std::string& c : ColumnsIn(rule.filter)) out.insert(c);
    for (const TiXmlElement* s = rule.rule->FirstChildElement(); s; s = s->NextSiblingElement()) {
      std::string kind = s->Value();
      if (kind == "TextSymbolizer" || kind == "ShieldSymbolizer")
        for (const std::string& c : ColumnsIn(Text(s))) out.insert(c);
    }
  }
  return out;
}

// Looks at the file attribute of every symbolizer whatever its kind, and at all styles of the
// definition, including those that no layer names.
void CheckPictures(const Definition& def, const std::string& where, Walk* walk) {
  for (TiXmlElement* style : def.Children("Style"))
    for (const RuleInfo& rule : Rules(style))
      for (const TiXmlElement* s = rule.rule->FirstChildElement(); s; s = s->NextSiblingElement())
        if (const char* file = s->Attribute("file")) {
          walk->picturesChecked++;
          if (!Exists(Normalised(file))) walk->problems += where + ": missing picture " + file + "\n";
        }
}

void CheckDefinition(const std::string& path, const std::string& where, Walk* walk) {
  Definition def(path);
  // A definition that does not parse is reported but not counted, so the definition count covers
  // parsed ones only.
  if (!def.ok) {
    walk->problems += where + ": definition does not parse\n";
    return;
  }
  walk->definitions++;
  CheckPictures(def, where, walk);
  for (TiXmlElement* layer : def.Children("Layer")) {
    walk->layers++;
    std::string name = layer->Attribute("name") ? layer->Attribute("name") : "?";
    std::string at = where + " layer " + name;
    std::string type = LayerParameter(layer, "type");
    std::string file = Normalised(LayerParameter(layer, "file"));
    if (!Exists(file)) {
      walk->problems += at + ": missing file " + file + "\n";
      // Without the file the later checks would only repeat the same problem, so the layer ends
      // here.
      continue;
    }
    if (type == "shape") {
      // Drops the four characters of the extension to reach the companion files: "land.shp" gives
      // "land", then "land.shx" and "land.dbf".
      std::string stem = file.substr(0, file.size() - 4);
      for (const char* part : {".shx", ".dbf"})
        if (!Exists(stem + part)) walk->problems += at + ": missing " + stem + part + "\n";
      continue;
    }
    if (type != "sqlite") continue;  // rasters: the file is all they need
    Db db(file);
    std::string table = LayerParameter(layer, "table");
    std::string error;
    // LIMIT 0 yields the column names without reading rows. The table text goes in unquoted
    // because it may be a whole parenthesised sub-select. A missing table or a bad inner column
    // leaves the list empty and puts the reason in the error text.
    std::vector<std::string> columns = db.ResultColumns("SELECT * FROM " + table + " LIMIT 0", &error);
    if (columns.empty()) {
      walk->problems += at + ": table " + table + " fails: " + error + "\n";
      continue;
    }
    // These are the columns of the query result, so a sub-select must pass on each column that its
    // styles read, even if the base table has it.
    std::set<std::string> have(columns.begin(), columns.end());
    std::string geometry = LayerParameter(layer, "geometry_field"), key = LayerParameter(layer, "key_field");
    for (const std::string& c : {geometry, key})
      if (!have.count(c)) walk->problems += at + ": no column " + c + "\n";
    // The R-tree belongs to the base table, not to the sub-select: "(select ... from
    // planet_osm_point ...)" with geometry column "way" gives "idx_planet_osm_point_way".
    std::string index = "idx_" + BaseTable(table) + "_" + geometry;
    if (db.Int("SELECT count(*) FROM sqlite_master WHERE name='" + index + "'") != 1)
      walk->problems += at + ": no R-tree " + index + " in " + file + "\n";
    for (const std::string& styleName : LayerStyleNames(layer)) {
      const TiXmlElement* style = def.Style(styleName);
      if (!style) continue;  // a layer may name a style the switches left out
      // The increment stands inside the condition only to count. It is never zero there, so the
      // column lookup alone decides whether a problem is added.
      for (const std::string& c : StyleColumns(style))
        if (++walk->columnsChecked && !have.count(c)) walk->problems += at + ": style " + styleName + " reads missing column " + c + "\n";
    }
  }
}

// Every style group on, in the automatic or the "on" display modes.
void SwitchEverythingOn(MapStyleRecord& s, bool onModes) {
  s.showCountryBorders = s.showFederalBorders = 1;
  s.showDirections = s.showStations = s.showSustenance = s.showTourismSymbols = 1;
  s.showOtherSymbols = s.showEducation = s.showTransportation = s.showFinancial = 1;
  s.showHealthcare = s.showEntertainment = 1;
  s.showStadium = s.showAthleticsTrack = s.showZoo = s.showBeach = s.showPlayground = 1;
  s.showMiniGolf = s.showSwimmingPools = s.showPier = s.showHarbourDam = s.showPowerStation = 1;
  s.showPlaceOfWorship = s.showApron = s.showRunway = s.showTerminal = s.showTrees = 1;
  s.showTourismLabels = 1;
  for (auto& sw : s.layerSwitches) sw = 1;
  for (int i = 0; i < kEffectSlotCount; ++i) {
    s.effects[i].deformOn = 1;
    // Cycles through levels 0, 1 and 2, so neighbouring effect slots get different levels within
    // one pass.
    s.effects[i].deformLevel = uint8_t(i % 3);
  }
  s.oceanStyle = 1;
  s.ferryDisplayMode = 2;
  // 1 is the "on" mode and 2 the automatic one, here and in the mode fields below. The ferry mode
  // stays at 2 in both passes.
  s.railDisplayMode = s.tramDisplayMode = onModes ? 1 : 2;
  for (auto& m : s.roadDisplayMode) m = onModes ? 1 : 2;
  s.secondaryDisplayMode = s.minorRoadDisplayMode = onModes ? 1 : 2;
  for (RoadLineStyle* r : {&s.motorwayLine, &s.trunkLine, &s.primaryLine, &s.secondaryLine, &s.minorRoadLine}) {
    r->labelMode = onModes ? 1 : 2;
    r->outlineOn = 1;
  }
  for (auto& m : s.placeLabelMode) m = onModes ? 1 : 2;
  for (auto& l : s.placeLabels) l.pointSize = onModes ? 3 : 0;
  for (auto& m : s.natureLabelMode) m = onModes ? 1 : 2;
  for (auto& l : s.natureLabels) l.pointSize = onModes ? 5 : 0;
  s.preferredLanguage = onModes ? 3 : 0;
  s.alternativeLanguage = onModes ? 2 : 1;
  s.sortCitiesBySize = 1;
  s.populationFilterStep = onModes ? 7 : 1;
  s.alwaysShowCapitals = 1;
  s.maxDetails = onModes ? 1 : 0;
  s.showWaterBorders = onModes ? 1 : 0;
}

// The span is the width in degrees, and the height is two thirds of it. With longitude 10.90,
// latitude 47.80 and span 0.05 the area runs from 10.875 to 10.925 east and from about 47.783 to
// 47.817 north.
Walk WalkAllClasses(const std::string& data, double lon, double lat, double span) {
  Walk walk;
  std::string scratch = MakeScratchFolder("databuilder_definitions");
  std::string path = scratch + "/osmdef.xml";
  for (int projection = 0; projection <= 1; ++projection) {
    for (bool onModes : {false, true}) {
      // Comes first in each setting, before the switches and the area are filled in, so that these
      // are laid over the prepared state.
      SetUpMainWriterState(data + "/");
      SwitchEverythingOn(MapStyle, onModes);
      MapStyle.areaWest = lon - span / 2, MapStyle.areaEast = lon + span / 2;
      MapStyle.areaNorth = lat + span / 3, MapStyle.areaSouth = lat - span / 3;
      MapStyle.imageWidth = MapStyle.imageHeight = 800;
      MapStyle.projection = projection;
      std::string setting = std::string(projection ? "mercator" : "geographic") + (onModes ? " on" : " automatic");
      for (int c = 0; c < kLayerClassCount; ++c) {
        // The same path serves every run. Without the removal, a class that writes nothing would
        // be checked against the definition of the class before it.
        std::remove(path.c_str());
        WriteMapDefinition(path.c_str(), c);
        // A class that writes no file is skipped, not reported.
        if (Exists(path)) CheckDefinition(path, setting + " class " + std::to_string(c), &walk);
      }
      // Every background raster set, and the reduced preview map.
      for (int mode : {2, 3, 4, 5, 6, 7}) {
        // Only class 0 is written again for these modes. The last mode, 7, is still set when the
        // preview is written.
        MapStyle.backgroundMode = uint8_t(mode);
        std::remove(path.c_str());
        WriteMapDefinition(path.c_str(), 0);
        if (Exists(path)) CheckDefinition(path, setting + " background " + std::to_string(mode), &walk);
      }
      // ViewMode is global and is not put back here, so the preview comes last in each setting.
      ViewMode = 0;
      std::remove(path.c_str());
      WriteMapDefinition(path.c_str(), 119);
      if (Exists(path)) CheckDefinition(path, setting + " preview", &walk);
    }
  }
  return walk;
}

TEST(DataFolderDefinitions, DemoDataHoldsEverythingTheDefinitionsName) {
  TV_REQUIRE_SHARED_DATA();  // the demo folder has world shapes and rasters only then
  std::string why;
  std::string data = DemoDataFolder(&why);
  if (data.empty()) GTEST_SKIP() << why;
  Walk walk = WalkAllClasses(data, 10.90, 47.80, 0.05);
  std::printf("  %d definitions, %d layers, %d style columns, %d pictures checked\n", walk.definitions,
              walk.layers, walk.columnsChecked, walk.picturesChecked);
  // The lower bounds keep the test from passing on an empty walk, where no problem would be found
  // because nothing was checked.
  EXPECT_GT(walk.definitions, 400);
  EXPECT_GT(walk.layers, 1000);
  EXPECT_GT(walk.columnsChecked, 2000);
  EXPECT_GT(walk.picturesChecked, 1000);
  EXPECT_EQ(walk.problems, "");
}

TEST(DataFolderDefinitions, RealDataHoldsEverythingTheDefinitionsName) {
  std::string why;
  std::string data = LiechtensteinDataFolder(&why);
  if (data.empty()) GTEST_SKIP() << why;
  // The centre lies inside the extract, so the area of 9.525 to 9.575 east falls on real data.
  Walk walk = WalkAllClasses(data, 9.55, 47.15, 0.05);
  EXPECT_GT(walk.layers, 1000);
  EXPECT_EQ(walk.problems, "");
}

}  // namespace
