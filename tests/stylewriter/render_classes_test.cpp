// Every layer class written for the Liechtenstein data must load and render,
// at a large and a small scale, in both projections; the land and area
// classes present in the data must draw something. Contact sheets of all
// classes go to test-output/ for a look.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "platform/map_library.h"
#include "platform/platform.h"
#include "writer_test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- Map library set-up -------------------------------------------------------
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class RenderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string program = std::string(TV_BUILD_DIR) + "/program/";
    ASSERT_EQ(init_map(program.c_str()), 0);
    std::string fonts = program + "lib/mapnik/fonts";
    if (fs::exists(fonts + "/unifont-medium.otf")) {
      init_fonts(Widen(fonts).c_str());
      return;
    }
    init_fonts(u"/usr/share/fonts/truetype/dejavu");
    std::string scratch = MakeScratchFolder("stylewriter-fonts");
    if (RunFontRename({"/usr/share/fonts/opentype/unifont/unifont.otf",
                       scratch + "unifont-medium.otf", "unifont", "Medium"}) == 0)
      init_fonts(Widen(scratch).c_str());
  }
};
const ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderEnvironment);

// ---- Data folder ------------------------------------------------------------------
// The data builder's output when the build has one; otherwise a folder made
// here whose regional databases are all the whole Liechtenstein extract
// (each theme then holds every object, which is enough to load and draw).
struct DataFolder {
  std::string path;
  bool madeHere = false;
};

DataFolder& RenderData() {
  static DataFolder data;
  if (!data.path.empty()) return data;
  std::string built = std::string(TV_BUILD_DIR) + "/data/";
  if (fs::exists(built + "world/europe_points_lite.sqlite")) {
    data.path = built;
  } else {
    data.path = MakeScratchFolder("stylewriter-render-data");
    data.madeHere = true;
    fs::create_directories(data.path + "world");
    fs::create_directories(data.path + "symbols");
    fs::create_directories(data.path + "bluemarble");
  }
  return data;
}

// A copy of the extract with the tables some themes carry under other names
// ("landuse" of the forest themes, "boundary" of the border and national-park
// themes), each with the R-tree the sqlite input looks for.
std::string DerivedDatabase() {
  static std::string path;
  if (!path.empty()) return path;
  path = RenderData().path + "derived.sqlite";
  std::string src = SharedDataFolder() + "/osm/liechtenstein_4326.sqlite";
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return path;
  std::string sql =
      "ATTACH '" + src + "' AS src;"
      "CREATE TABLE IF NOT EXISTS landuse AS SELECT * FROM src.planet_osm_polygon"
      "  WHERE landuse IS NOT NULL OR \"natural\" IS NOT NULL OR name IS NOT NULL;"
      "CREATE TABLE IF NOT EXISTS boundary AS SELECT * FROM src.planet_osm_polygon"
      "  WHERE boundary IS NOT NULL;"
      "CREATE TABLE IF NOT EXISTS planet_osm_polygon AS SELECT * FROM src.planet_osm_polygon;";
  for (const char* table : {"landuse", "boundary", "planet_osm_polygon"}) {
    std::string t = table;
    sql += "CREATE VIRTUAL TABLE IF NOT EXISTS idx_" + t +
           "_way USING rtree(pkid, xmin, xmax, ymin, ymax);"
           "INSERT INTO idx_" + t + "_way SELECT * FROM src.idx_planet_osm_polygon_way"
           "  WHERE pkid IN (SELECT fid FROM " + t + ");";
  }
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << "derived database: " << (error ? error : "?");
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return path;
}

std::string Placeholder() {
  static std::string path;
  if (path.empty()) {
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 3] = 255;
    path = SaveTestPng("stylewriter_placeholder_symbol", px.data(), 8, 8);
  }
  return path;
}

// Makes every file the definition names exist in a folder made here.
void ProvideFilesOf(const Definition& def) {
  if (!RenderData().madeHere) return;
  std::string shared = SharedDataFolder();
  auto provide = [&](const std::string& file, const std::string& table) {
    if (file.empty() || fs::exists(file)) return;
    fs::create_directories(fs::path(file).parent_path());
    std::string name = fs::path(file).filename().string();
    std::string target;
    if (name.size() > 7 && name.substr(name.size() - 7) == ".sqlite") {
      if (name == "admin_lowpolygon.sqlite") target = shared + "/world/admin_lowpolygon.sqlite";
      else if (table == "landuse" || table == "boundary") target = DerivedDatabase();
      else target = shared + "/osm/liechtenstein_4326.sqlite";
    } else if (name.find(".tif") != std::string::npos) {
      target = shared + (name.find("_mercator") != std::string::npos ? "/raster/test_mercator.tiff"
                                                                     : "/raster/test_wgs84.tiff");
    } else if (name.find(".png") != std::string::npos) {
      target = Placeholder();
    } else {
      // Shapefiles: link every part of the shared twin.
      std::string stem = fs::path(file).stem().string();
      for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        std::string to = fs::path(file).parent_path().string() + "/" + stem + ext;
        std::error_code ec;
        if (!fs::exists(to)) fs::create_symlink(shared + "/world/" + stem + ext, to, ec);
      }
      return;
    }
    std::error_code ec;
    fs::create_symlink(target, file, ec);
  };
  for (TiXmlElement* layer : def.Children("Layer"))
    provide(LayerParameter(layer, "file"), LayerParameter(layer, "table"));
  // Pictures of symbolizers.
  std::vector<const TiXmlElement*> stack;
  for (TiXmlElement* style : def.Children("Style")) stack.push_back(style);
  while (!stack.empty()) {
    const TiXmlElement* e = stack.back();
    stack.pop_back();
    if (const char* file = e->Attribute("file")) provide(file, "");
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
      stack.push_back(c);
  }
}

// ---- Rendering ---------------------------------------------------------------------
// A record with every class switched on and labels in the local language (the
// extract has no translated name columns).
void SwitchEverythingOn(MapStyleRecord& s) {
  for (uint8_t& b : s.layerSwitches) b = 1;
  for (uint8_t* b : {&s.showStadium, &s.showAthleticsTrack, &s.showZoo, &s.showBeach,
                     &s.showPlayground, &s.showMiniGolf, &s.showSwimmingPools, &s.showPier,
                     &s.showHarbourDam, &s.showPowerStation, &s.showPlaceOfWorship, &s.showApron,
                     &s.showRunway, &s.showTerminal, &s.showTrees, &s.showStations,
                     &s.showOtherSymbols, &s.showSustenance, &s.showEducation,
                     &s.showTransportation, &s.showFinancial, &s.showHealthcare,
                     &s.showEntertainment, &s.showTourismSymbols, &s.showDirections,
                     &s.showTourismLabels, &s.showCountryBorders, &s.showFederalBorders})
    *b = 1;
  s.oceanStyle = 1;
  s.railDisplayMode = 2;
  s.tramDisplayMode = 2;
  s.ferryDisplayMode = 1;
  s.minorRoadDisplayMode = s.secondaryDisplayMode = 2;
  for (uint8_t& m : s.roadDisplayMode) m = 2;
  for (PathLineStyle* p : {&s.pedestrianLine, &s.footwayLine, &s.bridlewayLine, &s.pathLine,
                           &s.trackLine, &s.cycleLine})
    p->displayOn = 1;
  for (uint8_t& m : s.placeLabelMode) m = 2;
  for (uint8_t& m : s.natureLabelMode) m = 2;
  s.preferredLanguage = 0;
  s.alternativeLanguage = 4;
  s.populationFilterStep = 0;
}

struct View {
  const char* name;
  double west, north, east, south;
};
constexpr View kViews[2] = {
    {"large", 9.50, 47.16, 9.54, 47.125},  // about 1:40,000 at 384 pixels
    {"small", 9.20, 47.40, 10.00, 46.90},  // about 1:500,000
};
constexpr int kSize = 384;

size_t DrawnPixels(const std::vector<uint8_t>& rgba) {
  size_t n = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0;
  return n;
}

// Class numbers in the corner of each cell: 3 x 5 pixel digits.
constexpr uint16_t kDigits[10] = {0x7B6F, 0x2492, 0x73E7, 0x73CF, 0x5BC9,
                                  0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
void PutNumber(std::vector<uint8_t>& sheet, int sheetWidth, int x0, int y0, int number) {
  std::string text = std::to_string(number);
  for (size_t i = 0; i < text.size(); ++i) {
    uint16_t bits = kDigits[text[i] - '0'];
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (bits & (1 << (14 - row * 3 - col)))
          for (int s = 0; s < 4; ++s) {  // 2x scale
            uint8_t* d = &sheet[(size_t(y0 + row * 2 + s / 2) * sheetWidth + x0 + int(i) * 8 +
                                 col * 2 + s % 2) * 4];
            d[0] = 255, d[1] = 0, d[2] = 160, d[3] = 255;
          }
  }
}

// A cell of the contact sheet: the class image over light grey (white fills
// stay visible), halved; classes without a definition are dark grey.
void PutCell(std::vector<uint8_t>& sheet, int sheetWidth, int cell, const std::vector<uint8_t>& rgba,
             bool written) {
  const int cellSize = kSize / 2 + 4, columns = 12;
  int x0 = (cell % columns) * cellSize + 2, y0 = (cell / columns) * cellSize + 2;
  for (int y = 0; y < kSize / 2; ++y)
    for (int x = 0; x < kSize / 2; ++x) {
      uint8_t* d = &sheet[(size_t(y0 + y) * sheetWidth + x0 + x) * 4];
      int acc[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* s = &rgba[(size_t(2 * y + dy) * kSize + 2 * x + dx) * 4];
          for (int c = 0; c < 3; ++c) acc[c] += (s[c] * s[3] + 200 * (255 - s[3])) / 255;
        }
      for (int c = 0; c < 3; ++c) d[c] = written ? uint8_t(acc[c] / 4) : 90;
      d[3] = 255;
    }
  PutNumber(sheet, sheetWidth, x0 + 3, y0 + 3, cell);
}

class RenderClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_REQUIRE_SHARED_DATA();
    folder = MakeScratchFolder("stylewriter-render");
    SetUpMainWriterState(RenderData().path);
    SwitchEverythingOn(MapStyle);
  }
  std::string folder;
};

// Area classes whose styles fill every polygon of their layers without a tag
// filter. Where such a class is visible at the scale, its first layer's style
// draws at that scale and its table holds a polygon of some size wholly
// inside the view, the class image must not be empty.
bool IsUnfilteredAreaClass(int c) {
  if (c == 45 || c == 46 || c == 47 || c == 68) return false;  // tag filters
  return (c >= 3 && c <= 44) || (c >= 48 && c <= 78) || c == 80 || c == 81 || c == 82 ||
         c == 87 || c == 88 || c == 89;
}

bool HasPolygonInside(const std::string& file, std::string table, const View& view) {
  // "(select * from planet_osm_polygon)" -> planet_osm_polygon
  size_t from = table.rfind("from ");
  if (from != std::string::npos) table = table.substr(from + 5);
  while (!table.empty() && (table.back() == ')' || table.back() == ' ')) table.pop_back();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  // At least some 40 m across, so it covers pixels at the large scale.
  std::string sql = "SELECT count(*) FROM idx_" + table +
                    "_way WHERE xmin >= ? AND xmax <= ? AND ymin >= ? AND ymax <= ? AND "
                    "xmax - xmin > 0.0005 AND ymax - ymin > 0.0005";
  sqlite3_stmt* st = nullptr;
  long long count = 0;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_double(st, 1, view.west);
    sqlite3_bind_double(st, 2, view.east);
    sqlite3_bind_double(st, 3, view.south);
    sqlite3_bind_double(st, 4, view.north);
    if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int64(st, 0);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return count > 0;
}

bool MustDraw(int cls, const Definition& def, const View& view, double scale) {
  if (cls == 0 || cls == 2) return true;
  if (!IsUnfilteredAreaClass(cls) || !IsLayerClassVisible(cls, scale)) return false;
  std::vector<TiXmlElement*> layers = def.Children("Layer");
  if (layers.empty()) return false;
  // Some styles stop short of the class's visibility limit (schools: the
  // class up to 1:1,000,000, its style up to 1:100,000).
  std::vector<std::string> styles = LayerStyleNames(layers[0]);
  if (styles.empty()) return false;
  bool ruleCovers = false;
  for (const RuleInfo& rule : Rules(def.Style(styles[0]))) {
    double max = rule.maxScale.empty() ? 1e300 : std::stod(rule.maxScale);
    double min = rule.minScale.empty() ? 0.0 : std::stod(rule.minScale);
    ruleCovers = ruleCovers || (scale < max && scale >= min);
  }
  if (!ruleCovers) return false;
  return HasPolygonInside(LayerParameter(layers[0], "file"), LayerParameter(layers[0], "table"),
                          view);
}

TEST_F(RenderClassesTest, EveryWrittenClassLoadsAndRenders) {
  std::vector<std::string> failures;
  const int columns = 12, rows = (kLayerClassCount + 1 + columns - 1) / columns;
  const int cellSize = kSize / 2 + 4;
  for (int projection : {0, 1}) {
    for (const View& view : kViews) {
      MapStyle.projection = projection;
      MapStyle.areaWest = view.west;
      MapStyle.areaNorth = view.north;
      MapStyle.areaEast = view.east;
      MapStyle.areaSouth = view.south;
      MapStyle.imageWidth = MapStyle.imageHeight = kSize;
      double scale = getScaleDenominator(MainMapContext, view.west, view.north, view.east,
                                         view.south, kSize, kSize, projection);
      std::vector<uint8_t> sheet(size_t(columns) * cellSize * rows * cellSize * 4, 255);
      int written = 0, drawn = 0, checked = 0;
      for (int cls = 0; cls <= kLayerClassCount; ++cls) {
        // The last cell is the reduced preview map.
        bool preview = cls == kLayerClassCount;
        ViewMode = preview ? 0 : 1;
        PreviewWidth = PreviewHeight = preview ? kSize : 0;
        std::string path = folder + "osmdef.xml";
        int result = WriteMapDefinition(path.c_str(), preview ? 119 : cls);
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
        std::string where = std::string(view.name) + " projection " + std::to_string(projection) +
                            (preview ? " preview" : " class " + std::to_string(cls));
        if (result == 1 || preview) {
          Definition def(path);
          if (!def.ok) {
            failures.push_back(where + ": not well-formed XML");
            continue;
          }
          ProvideFilesOf(def);
          ++written;
          if (load_map(MainMapContext, path.c_str(), kSize, kSize) != 0) {
            failures.push_back(where + ": load_map failed");
          } else {
            double x0, y0, x1, y1;
            if (render_to_buffer(MainMapContext, view.west, view.north, view.east, view.south,
                                 rgba.data(), kSize, kSize, &x0, &y0, &x1, &y1, nullptr,
                                 projection) != 0)
              failures.push_back(where + ": render failed");
          }
          size_t pixels = DrawnPixels(rgba);
          drawn += pixels > 0;
          bool mustDraw = !preview && MustDraw(cls, def, view, scale);
          checked += mustDraw;
          if (mustDraw && pixels == 0) failures.push_back(where + ": drew nothing");
        }
        PutCell(sheet, columns * cellSize, cls, rgba, result == 1 || preview);
      }
      ViewMode = 1;
      std::string name = std::string("stylewriter_classes_") + view.name + "_" +
                         (projection ? "mercator" : "geographic");
      SaveTestPng(name, sheet.data(), columns * cellSize, rows * cellSize);
      std::printf("%s: scale 1:%.0f, %d definitions loaded, %d drew something, %d had to\n",
                  name.c_str(), scale, written, drawn, checked);
    }
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace

namespace {

// The raster backgrounds: the whole-world rasters at small scales and the
// quarter tiles at large ones, with the bounds of each projection's files.
TEST_F(RenderClassesTest, RasterBackgroundsDrawInBothProjections) {
  std::vector<std::string> failures;
  for (int mode : {2, 4}) {
    for (int projection : {0, 1}) {
      for (const View& view : kViews) {
        MapStyle.backgroundMode = uint8_t(mode);
        MapStyle.projection = projection;
        MapStyle.areaWest = view.west;
        MapStyle.areaNorth = view.north;
        MapStyle.areaEast = view.east;
        MapStyle.areaSouth = view.south;
        MapStyle.imageWidth = MapStyle.imageHeight = kSize;
        std::string where = "mode " + std::to_string(mode) + " projection " +
                            std::to_string(projection) + " " + view.name;
        std::string path = folder + "osmdef.xml";
        if (WriteMapDefinition(path.c_str(), 0) != 1) {
          failures.push_back(where + ": nothing to draw");
          continue;
        }
        ProvideFilesOf(Definition(path));
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4, 0);
        double x0, y0, x1, y1;
        if (load_map(MainMapContext, path.c_str(), kSize, kSize) != 0 ||
            render_to_buffer(MainMapContext, view.west, view.north, view.east, view.south,
                             rgba.data(), kSize, kSize, &x0, &y0, &x1, &y1, nullptr,
                             projection) != 0)
          failures.push_back(where + ": load or render failed");
        else if (DrawnPixels(rgba) < size_t(kSize) * kSize / 2)
          failures.push_back(where + ": raster covers less than half the image");
      }
    }
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
