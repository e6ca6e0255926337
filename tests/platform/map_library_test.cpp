// The map-rendering library: loading definitions, rendering into straight
// RGBA buffers, the area and scale geometry, fonts, failures and threads.
#include "platform/map_library.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define TV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_LEAK_CHECKER 1
#endif
#endif
#ifdef TV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr const char* kGeographicSrs = "EPSG:4326";
constexpr const char* kMercatorSrs =
    "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 "
    "+units=m +nadgrids=@null +no_defs +over";
constexpr double kR = 6378137.0;
constexpr double kPi = 3.14159265358979323846;

// Liechtenstein with some of Switzerland and Austria around it.
constexpr double kLiWest = 9.40, kLiNorth = 47.28, kLiEast = 9.70, kLiSouth = 47.02;
// Western Europe with the Atlantic and the Mediterranean.
constexpr double kEuWest = -12.0, kEuNorth = 60.0, kEuEast = 30.0, kEuSouth = 34.0;

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

double MercX(double lon) { return kR * lon * kPi / 180.0; }
double MercY(double lat) { return kR * std::log(std::tan(kPi / 4.0 + lat * kPi / 360.0)); }

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The Liechtenstein test map for one projection, written into `folder`.
std::string WriteLiechtensteinMap(const std::string& folder, int projection) {
  std::string xml = ReadFileBytes(TestDataFolder() + "/maplib/liechtenstein.xml");
  ReplaceAll(xml, "@SRS@", projection == 0 ? kGeographicSrs : kMercatorSrs);
  ReplaceAll(xml, "@DATA@", SharedDataFolder() + "/");
  ReplaceAll(xml, "@EPSG@", projection == 0 ? "4326" : "3857");
  ReplaceAll(xml, "@WORLD@", projection == 0 ? "world" : "world_mercator");
  std::string path = folder + "liechtenstein_" + std::to_string(projection) + ".xml";
  WriteText(path, xml);
  return path;
}

// A definition of our own: a Map element of that projection around `body`.
std::string WriteDefinition(const std::string& folder, const std::string& name, int projection,
                            const std::string& body) {
  std::string xml = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map background-color=\"transparent\" srs=\"") +
                    (projection == 0 ? kGeographicSrs : kMercatorSrs) + "\">\n" + body + "</Map>\n";
  std::string path = folder + name + ".xml";
  WriteText(path, xml);
  return path;
}

// A layer of one polygon covering nearly the whole world, in the layer's srs.
std::string CoverLayer(int projection, const std::string& style) {
  const double x = projection == 0 ? 179.0 : MercX(179.0);
  const double y = projection == 0 ? 84.0 : MercY(84.0);
  char wkt[256];
  std::snprintf(wkt, sizeof wkt, "POLYGON((%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f,%.3f %.3f))",
                -x, -y, x, -y, x, y, -x, y, -x, -y);
  return std::string("<Layer name=\"cover\" srs=\"") + (projection == 0 ? kGeographicSrs : kMercatorSrs) +
         "\"><StyleName>" + style +
         "</StyleName><Datasource><Parameter name=\"type\">csv</Parameter>"
         "<Parameter name=\"inline\">wkt\n\"" + wkt + "\"\n</Parameter></Datasource></Layer>\n";
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  long result = -99;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
  // The pixel showing a degree position, through the reported extent.
  const uint8_t* AtDegrees(double lon, double lat, int projection) const {
    double x = projection == 0 ? lon : MercX(lon), y = projection == 0 ? lat : MercY(lat);
    int px = int((x - minX) / (maxX - minX) * width), py = int((maxY - y) / (maxY - minY) * height);
    EXPECT_TRUE(px >= 0 && px < width && py >= 0 && py < height) << lon << ", " << lat;
    return At(std::clamp(px, 0, width - 1), std::clamp(py, 0, height - 1));
  }
  bool AllTransparent() const {
    for (size_t i = 0; i < rgba.size(); ++i)
      if (rgba[i] != 0) return false;
    return true;
  }
  size_t CountAlpha(int minAlpha, int maxAlpha) const {
    size_t n = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] >= minAlpha && rgba[i] <= maxAlpha;
    return n;
  }
};

// Renders with a buffer full of garbage, as reused buffers are.
Image Render(MapContext& context, double west, double north, double east, double south,
             int width, int height, int projection) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(size_t(width) * height * 4, 0xAB);
  image.result = render_to_buffer(context, west, north, east, south, image.rgba.data(), width,
                                  height, &image.minX, &image.minY, &image.maxX, &image.maxY,
                                  nullptr, projection);
  return image;
}

::testing::AssertionResult HasColor(const uint8_t* px, uint32_t rgb, int alpha = 255) {
  if (px[0] == (rgb >> 16 & 0xFF) && px[1] == (rgb >> 8 & 0xFF) && px[2] == (rgb & 0xFF) &&
      px[3] == alpha)
    return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "pixel %02X%02X%02X/%d, wanted %06X/%d", px[0], px[1], px[2],
                px[3], rgb, alpha);
  return ::testing::AssertionFailure() << text;
}

std::string gUnifontError;  // why the renamed fallback face is missing, if it is

class MapLibraryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string program = std::string(TV_BUILD_DIR) + "/program/";
    ASSERT_EQ(init_map(program.c_str()), 0);
    ASSERT_EQ(init_map(program.c_str()), 0);  // a second call changes nothing
    ASSERT_EQ(init_fonts(u"/usr/share/fonts/truetype/dejavu"), 0);
    // The fallback face as the set-up script provides it.
    const std::string fonts = MakeScratchFolder("maplib-fonts");
    const std::string unifont = "/usr/share/fonts/opentype/unifont/unifont.otf";
    if (access(unifont.c_str(), R_OK) != 0)
      gUnifontError = unifont + " is missing (package fonts-unifont)";
    else if (RunFontRename({unifont, fonts + "unifont-medium.otf", "unifont", "Medium"}) != 0)
      gUnifontError = "tools/tervisol-fontrename failed or is not built";
    else if (init_fonts(Widen(fonts).c_str()) != 0)
      gUnifontError = "the renamed face did not register";
  }
};

const ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new MapLibraryEnvironment);

// ---- Area geometry ----------------------------------------------------------

struct AreaCase {
  int projection;
  double west, north, east, south;
  int width, height;
};

TEST(MapLibraryArea, ExtentIsTheAreaWidenedToTheImageAspect) {
  const AreaCase cases[] = {
      {0, 9.4, 47.3, 9.7, 47.0, 300, 300},   // same aspect: unchanged
      {0, 9.4, 47.3, 9.7, 47.0, 600, 300},   // wider image: wider area
      {0, 9.4, 47.3, 9.7, 47.0, 100, 400},   // taller image: taller area
      {0, -180, 90, 180, -90, 1000, 700},
      {1, 9.4, 47.3, 9.7, 47.0, 640, 480},
      {1, -10, 60, 30, 35, 300, 900},
      {1, -180, 85, 180, -85, 512, 512},
  };
  MapContext context;
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "projection " << c.projection << " area " << c.west
                                      << "," << c.north << " " << c.width << "x" << c.height);
    double w, s, e, n;
    ASSERT_EQ(get_map_extent(context, c.west, c.north, c.east, c.south, c.width, c.height, &w, &s,
                             &e, &n, c.projection),
              0);
    // Compare in the projection's units, where the widening happens.
    auto X = [&](double lon) { return c.projection == 0 ? lon : MercX(lon); };
    auto Y = [&](double lat) { return c.projection == 0 ? lat : MercY(lat); };
    const double tol = 1e-9 * (X(c.east) - X(c.west));
    EXPECT_NEAR((X(w) + X(e)) / 2, (X(c.west) + X(c.east)) / 2, tol);
    EXPECT_NEAR((Y(s) + Y(n)) / 2, (Y(c.south) + Y(c.north)) / 2, tol);
    EXPECT_NEAR((X(e) - X(w)) / (Y(n) - Y(s)), double(c.width) / c.height, 1e-9);
    // Widened, never cut.
    EXPECT_LE(w, c.west + 1e-9);
    EXPECT_GE(e, c.east - 1e-9);
    EXPECT_LE(s, c.south + 1e-9);
    EXPECT_GE(n, c.north - 1e-9);
    const bool wider = (X(c.east) - X(c.west)) / (Y(c.north) - Y(c.south)) <
                       double(c.width) / c.height - 1e-12;
    if (wider) EXPECT_NEAR(n, c.north, 1e-9); else EXPECT_NEAR(e, c.east, 1e-9);

    // A render reports the same extent, in the projection's units, even
    // when the context has nothing loaded.
    Image image = Render(context, c.west, c.north, c.east, c.south, c.width, c.height,
                         c.projection);
    EXPECT_EQ(image.result, -1);
    EXPECT_TRUE(image.AllTransparent());
    EXPECT_NEAR(image.minX, X(w), std::abs(X(w)) * 1e-12 + 1e-9);
    EXPECT_NEAR(image.maxX, X(e), std::abs(X(e)) * 1e-12 + 1e-9);
    EXPECT_NEAR(image.minY, Y(s), std::abs(Y(s)) * 1e-9 + 1e-9);
    EXPECT_NEAR(image.maxY, Y(n), std::abs(Y(n)) * 1e-9 + 1e-9);
  }
}

TEST(MapLibraryArea, MercatorAreasBeyondTheWorldEdgeAreClamped) {
  MapContext context;
  double w, s, e, n;
  ASSERT_EQ(get_map_extent(context, -180, 90, 180, -90, 400, 400, &w, &s, &e, &n, 1), 0);
  EXPECT_NEAR(n, 85.0511287798, 1e-6);
  EXPECT_NEAR(s, -85.0511287798, 1e-6);
  EXPECT_GT(getScaleDenominator(context, -180, 90, 180, -90, 400, 400, 1), 0.0);
}

TEST(MapLibraryArea, BadArgumentsFailAndLoseNothing) {
  const double nan = std::nan("");
  const AreaCase cases[] = {
      {2, 9.4, 47.3, 9.7, 47.0, 100, 100},   // unknown projection
      {-1, 9.4, 47.3, 9.7, 47.0, 100, 100},
      {0, nan, 47.3, 9.7, 47.0, 100, 100},
      {0, 9.4, INFINITY, 9.7, 47.0, 100, 100},
      {0, 9.5, 47.1, 9.5, 47.1, 100, 100},   // a point has no extent
      {1, 9.5, 47.1, 9.5, 47.1, 100, 100},
      {0, 9.4, 47.3, 9.7, 47.0, 0, 100},
      {0, 9.4, 47.3, 9.7, 47.0, 100, -5},
      {0, 9.4, 47.3, 9.7, 47.0, 70000, 10},
  };
  MapContext context;
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "projection " << c.projection << " west " << c.west
                                      << " size " << c.width << "x" << c.height);
    double w = 1, s = 2, e = 3, n = 4;
    EXPECT_EQ(get_map_extent(context, c.west, c.north, c.east, c.south, c.width, c.height, &w, &s,
                             &e, &n, c.projection),
              -1);
    // A caller adopting the result keeps its area.
    EXPECT_TRUE(w == c.west || (std::isnan(w) && std::isnan(c.west)));
    EXPECT_TRUE(n == c.north);
    EXPECT_EQ(getScaleDenominator(context, c.west, c.north, c.east, c.south, c.width, c.height,
                                  c.projection),
              -1.0);
    if (c.width > 0 && c.height > 0 && c.width < 65536) {
      std::vector<uint8_t> pixels(size_t(c.width) * c.height * 4, 0xAB);
      double extent[4] = {1, 2, 3, 4};  // the last extent, kept
      EXPECT_EQ(render_to_buffer(context, c.west, c.north, c.east, c.south, pixels.data(),
                                 c.width, c.height, &extent[0], &extent[1], &extent[2],
                                 &extent[3], nullptr, c.projection),
                -1);
      EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), long(pixels.size()));
      EXPECT_TRUE(extent[0] == 1 && extent[1] == 2 && extent[2] == 3 && extent[3] == 4);
    }
  }
  // No buffer: nothing to clear, no crash.
  EXPECT_EQ(render_to_buffer(context, 9.4, 47.3, 9.7, 47.0, nullptr, 10, 10, nullptr, nullptr,
                             nullptr, nullptr, nullptr, 0),
            -1);
}

// ---- Scale denominators -------------------------------------------------------

// A rule's scale limits just above and just below the value we report must
// switch it on and off exactly as Mapnik's renderer decides.
TEST(MapLibraryScale, RuleLimitsAgreeWithTheReportedScaleDenominator) {
  const std::string folder = MakeScratchFolder("maplib-scale");
  const AreaCase areas[] = {
      {0, 9.4, 47.3, 9.7, 47.0, 64, 48},
      {0, -12, 60, 30, 34, 40, 90},
      {0, 9.52, 47.15, 9.53, 47.14, 96, 96},
      {1, 9.4, 47.3, 9.7, 47.0, 64, 48},
      {1, -12, 60, 30, 34, 40, 90},
      {1, 9.52, 47.15, 9.53, 47.14, 96, 96},
  };
  struct Limit {
    const char* element;  // MaxScaleDenominator or MinScaleDenominator
    double factor;        // limit = denominator * factor
    bool drawn;
  };
  const double eps = 1e-9;
  const Limit limits[] = {
      {"MaxScaleDenominator", 1 + eps, true},
      {"MaxScaleDenominator", 1 - eps, false},
      {"MinScaleDenominator", 1 - eps, true},
      {"MinScaleDenominator", 1 + eps, false},
  };
  MapContext context;
  MapContext unrelated;  // loaded with something else: must not matter
  for (const AreaCase& a : areas) {
    const double denominator = getScaleDenominator(unrelated, a.west, a.north, a.east, a.south,
                                                   a.width, a.height, a.projection);
    ASSERT_GT(denominator, 0.0);
    for (const Limit& l : limits) {
      SCOPED_TRACE(::testing::Message() << "projection " << a.projection << " area " << a.west
                                        << " " << a.width << "x" << a.height << " "
                                        << l.element << " x " << l.factor);
      // The margin stays above Mapnik's own 1e-6 tolerance in rule tests.
      double limit = denominator * l.factor;
      if (std::abs(limit - denominator) < 1e-5) limit = denominator + (l.factor > 1 ? 1e-5 : -1e-5);
      char rule[256];
      std::snprintf(rule, sizeof rule,
                    "<Style name=\"probe\"><Rule><%s>%.17g</%s><PolygonSymbolizer "
                    "fill=\"#FF0000\" /></Rule></Style>\n",
                    l.element, limit, l.element);
      const std::string path =
          WriteDefinition(folder, "probe", a.projection, rule + CoverLayer(a.projection, "probe"));
      ASSERT_EQ(load_map(context, path.c_str(), a.width, a.height), 0);
      Image image = Render(context, a.west, a.north, a.east, a.south, a.width, a.height,
                           a.projection);
      ASSERT_EQ(image.result, 0);
      const uint8_t* centre = image.At(a.width / 2, a.height / 2);
      if (l.drawn)
        EXPECT_TRUE(HasColor(centre, 0xFF0000));
      else
        EXPECT_TRUE(image.AllTransparent());
    }
  }
  // The unrelated context's own map does not change the answer.
  const std::string other = WriteDefinition(folder, "other", 1, CoverLayer(1, "none"));
  const double before = getScaleDenominator(unrelated, 9.4, 47.3, 9.7, 47.0, 64, 48, 0);
  ASSERT_EQ(load_map(unrelated, other.c_str(), 999, 17), 0);
  EXPECT_EQ(getScaleDenominator(unrelated, 9.4, 47.3, 9.7, 47.0, 64, 48, 0), before);
  // Geographic: degrees per pixel times metres per degree at 0.28 mm a pixel.
  EXPECT_NEAR(before, 0.3 / 48 * (6378137.0 * 2 * kPi / 360.0) / 0.00028,
              before * 1e-12);
}

// ---- Fonts -----------------------------------------------------------------------

TEST(MapLibraryFonts, FallbackFaceRegistersUnderTheNameDefinitionsUse) {
  ASSERT_TRUE(gUnifontError.empty()) << gUnifontError;
  const std::string folder = MakeScratchFolder("maplib-fonts-test");
  auto labelMap = [&](const std::string& name, const std::string& faces, const std::string& text) {
    std::string body = "<FontSet name=\"set\">" + faces +
                       "</FontSet>\n<Style name=\"label\"><Rule><TextSymbolizer fontset-name=\"set\" "
                       "size=\"24\" fill=\"#000000\">[name]</TextSymbolizer></Rule></Style>\n"
                       "<Layer name=\"label\" srs=\"EPSG:4326\"><StyleName>label</StyleName>"
                       "<Datasource><Parameter name=\"type\">csv</Parameter><Parameter "
                       "name=\"inline\">x,y,name\n0,0," + text + "\n</Parameter></Datasource></Layer>\n";
    return WriteDefinition(folder, name, 0, body);
  };
  struct FontCase {
    const char* name;
    std::string faces;
    const char* text;
    int loads;
  };
  const FontCase cases[] = {
      {"both", "<Font face-name=\"DejaVu Sans Book\" /><Font face-name=\"unifont Medium\" />",
       "Vaduz \xE6\xBC\xA2\xE5\xAD\x97", 0},
      {"unifont", "<Font face-name=\"unifont Medium\" />", "\xE6\xBC\xA2\xE5\xAD\x97", 0},
      // Proves that a missing face is noticed at all.
      {"missing", "<Font face-name=\"No Such Face Regular\" />", "Vaduz", -1},
  };
  MapContext context;
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = labelMap(c.name, c.faces, c.text);
    ASSERT_EQ(load_map(context, path.c_str(), 200, 100), c.loads);
    Image image = Render(context, -10, 5, 10, -5, 200, 100, 0);
    SaveTestPng(std::string("maplib_font_") + c.name, image.rgba.data(), 200, 100);
    if (c.loads == 0) {
      EXPECT_EQ(image.result, 0);
      EXPECT_GT(image.CountAlpha(255, 255), 20u) << "no text drawn";
    } else {
      EXPECT_TRUE(image.AllTransparent());
    }
  }
}

// ---- Failures ------------------------------------------------------------------------

TEST(MapLibraryFailures, BrokenDefinitionsLeaveAnEmptyContext) {
  const std::string folder = MakeScratchFolder("maplib-broken");
  const std::string good = WriteDefinition(
      folder, "good", 0,
      "<Style name=\"fill\"><Rule><PolygonSymbolizer fill=\"#00FF00\" /></Rule></Style>\n" +
          CoverLayer(0, "fill"));
  WriteText(folder + "malformed.xml", "<?xml version=\"1.0\"?>\n<Map srs=\"EPSG:4326\"><Style name=\"a\"><Rule>\n");
  WriteText(folder + "empty.xml", "");
  WriteDefinition(folder, "symbol", 0,
                  "<Style name=\"s\"><Rule><PointSymbolizer file=\"" + folder +
                      "no-such-symbol.png\" /></Rule></Style>\n" + CoverLayer(0, "s"));
  WriteDefinition(folder, "pattern", 0,
                  "<Style name=\"s\"><Rule><PolygonPatternSymbolizer file=\"" + folder +
                      "no-such-pattern.png\" /></Rule></Style>\n" + CoverLayer(0, "s"));
  WriteDefinition(folder, "plugin", 0,
                  "<Layer name=\"x\"><Datasource><Parameter name=\"type\">nosuchplugin</Parameter>"
                  "</Datasource></Layer>\n");
  WriteDefinition(folder, "shapefile", 0,
                  "<Layer name=\"x\"><Datasource><Parameter name=\"type\">shape</Parameter>"
                  "<Parameter name=\"file\">" + folder + "missing.shp</Parameter></Datasource></Layer>\n");
  const char* broken[] = {"missing-file", "malformed", "empty", "symbol", "pattern", "plugin",
                          "shapefile"};
  MapContext context;
  for (const char* name : broken) {
    SCOPED_TRACE(name);
    ASSERT_EQ(load_map(context, good.c_str(), 32, 32), 0);
    EXPECT_EQ(Render(context, -10, 10, 10, -10, 32, 32, 0).CountAlpha(255, 255), 32u * 32u);
    EXPECT_EQ(load_map(context, (folder + name + ".xml").c_str(), 32, 32), -1);
    Image image = Render(context, -10, 10, 10, -10, 32, 32, 0);
    EXPECT_EQ(image.result, -1);
    EXPECT_TRUE(image.AllTransparent());
  }
  // A map in degrees asked for a Mercator area: nothing drawn at a wrong place.
  ASSERT_EQ(load_map(context, good.c_str(), 32, 32), 0);
  Image mismatch = Render(context, -10, 10, 10, -10, 32, 32, 1);
  EXPECT_EQ(mismatch.result, -1);
  EXPECT_TRUE(mismatch.AllTransparent());

  EXPECT_EQ(load_map(context, nullptr, 32, 32), -1);
  EXPECT_EQ(load_map(context, good.c_str(), 0, 32), -1);
  EXPECT_TRUE(Render(context, -10, 10, 10, -10, 32, 32, 0).AllTransparent());
}

TEST(MapLibraryFailures, FilterOnAMissingColumnFailsTheRenderCleanly) {
  TV_REQUIRE_SHARED_DATA();
  const std::string folder = MakeScratchFolder("maplib-column");
  const std::string path = WriteDefinition(
      folder, "column", 0,
      "<Style name=\"s\"><Rule><Filter>[no_such_column]='x'</Filter><PolygonSymbolizer "
      "fill=\"#FF0000\" /></Rule></Style>\n<Layer name=\"p\" srs=\"EPSG:4326\"><StyleName>s</StyleName>"
      "<Datasource><Parameter name=\"type\">sqlite</Parameter><Parameter name=\"file\">" +
          SharedDataFolder() +
          "/osm/liechtenstein_4326.sqlite</Parameter><Parameter "
          "name=\"table\">planet_osm_polygon</Parameter><Parameter "
          "name=\"geometry_field\">way</Parameter><Parameter "
          "name=\"key_field\">fid</Parameter></Datasource></Layer>\n");
  MapContext context;
  ASSERT_EQ(load_map(context, path.c_str(), 64, 64), 0);
  Image image = Render(context, kLiWest, kLiNorth, kLiEast, kLiSouth, 64, 64, 0);
  EXPECT_EQ(image.result, -1);
  EXPECT_TRUE(image.AllTransparent());
}

// ---- Rendering real data -----------------------------------------------------------

class MapLibraryRender : public ::testing::TestWithParam<int> {};

TEST_P(MapLibraryRender, LiechtensteinAtLargeScale) {
  TV_REQUIRE_SHARED_DATA();
  const int projection = GetParam();
  const std::string path = WriteLiechtensteinMap(MakeScratchFolder("maplib-li"), projection);
  MapContext context;
  ASSERT_EQ(load_map(context, path.c_str(), 600, 520), 0);
  Image image = Render(context, kLiWest, kLiNorth, kLiEast, kLiSouth, 600, 520, projection);
  SaveTestPng("maplib_liechtenstein_" + std::to_string(projection), image.rgba.data(), 600, 520);
  ASSERT_EQ(image.result, 0);
  // Inside municipalities, away from roads, labels and forest.
  EXPECT_TRUE(HasColor(image.AtDegrees(9.5650, 47.1500, projection), 0x3060C0));
  EXPECT_TRUE(HasColor(image.AtDegrees(9.6200, 47.0900, projection), 0x3060C0));
  // Forest drawn over the municipality below it.
  EXPECT_TRUE(HasColor(image.AtDegrees(9.5800, 47.1200, projection), 0x2E8B57));
  // Switzerland and Austria around it: nothing (world land is for small scales).
  EXPECT_EQ(image.AtDegrees(9.4200, 47.1000, projection)[3], 0);
  EXPECT_EQ(image.AtDegrees(9.6800, 47.2600, projection)[3], 0);
  // Most of the image is Liechtenstein, much of it is not.
  const size_t opaque = image.CountAlpha(255, 255), clear = image.CountAlpha(0, 0);
  EXPECT_GT(opaque, size_t(600 * 520) / 8);
  EXPECT_GT(clear, size_t(600 * 520) / 5);
}

TEST_P(MapLibraryRender, WorldLandAtSmallScaleWithStraightAlphaEdges) {
  TV_REQUIRE_SHARED_DATA();
  const int projection = GetParam();
  const std::string path = WriteLiechtensteinMap(MakeScratchFolder("maplib-eu"), projection);
  MapContext context;
  ASSERT_EQ(load_map(context, path.c_str(), 400, 400), 0);
  Image image = Render(context, kEuWest, kEuNorth, kEuEast, kEuSouth, 400, 400, projection);
  SaveTestPng("maplib_europe_" + std::to_string(projection), image.rgba.data(), 400, 400);
  ASSERT_EQ(image.result, 0);
  EXPECT_TRUE(HasColor(image.AtDegrees(10.0, 50.0, projection), 0xF2EFE9));  // Germany
  EXPECT_TRUE(HasColor(image.AtDegrees(-1.5, 47.0, projection), 0xF2EFE9));  // France
  EXPECT_EQ(image.AtDegrees(-8.0, 45.0, projection)[3], 0);                  // Atlantic
  EXPECT_EQ(image.AtDegrees(18.0, 35.5, projection)[3], 0);                  // Ionian Sea
  EXPECT_EQ(image.AtDegrees(4.0, 54.5, projection)[3], 0);                   // North Sea
  // Coastline pixels are partly covered; straight alpha keeps the land
  // colour in them instead of a colour darkened towards black.
  size_t edges = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* px = image.At(x, y);
      if (px[3] == 0 || px[3] == 255) continue;
      ++edges;
      // Premultiplied 8-bit blending loses up to a step or two of colour,
      // which dividing by alpha magnifies; a darkened pixel would be off by
      // (255 - alpha) / 255 of its colour, far more than this.
      if (px[3] < 64) continue;
      const int tol = 1 + 2 * 255 / px[3];
      ASSERT_NEAR(px[0], 0xF2, tol) << x << "," << y << " alpha " << int(px[3]);
      ASSERT_NEAR(px[1], 0xEF, tol) << x << "," << y;
      ASSERT_NEAR(px[2], 0xE9, tol) << x << "," << y;
    }
  EXPECT_GT(edges, 300u);
}

INSTANTIATE_TEST_SUITE_P(BothProjections, MapLibraryRender, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("Geographic")
                                                  : std::string("Mercator");
                         });

TEST(MapLibraryRender, RenderAtAnotherSizeThanLoaded) {
  const std::string folder = MakeScratchFolder("maplib-size");
  const std::string path = WriteDefinition(
      folder, "half", 0,
      "<Style name=\"fill\"><Rule><PolygonSymbolizer fill=\"#0000FF\" /></Rule></Style>\n"
      "<Layer name=\"west\" srs=\"EPSG:4326\"><StyleName>fill</StyleName><Datasource>"
      "<Parameter name=\"type\">csv</Parameter><Parameter name=\"inline\">wkt\n"
      "\"POLYGON((-50 -50,0 -50,0 50,-50 50,-50 -50))\"\n</Parameter></Datasource></Layer>\n");
  MapContext loadedSmall, loadedRight;
  ASSERT_EQ(load_map(loadedSmall, path.c_str(), 64, 64), 0);
  ASSERT_EQ(load_map(loadedRight, path.c_str(), 128, 96), 0);
  Image a = Render(loadedSmall, -20, 10, 20, -10, 128, 96, 0);
  Image b = Render(loadedRight, -20, 10, 20, -10, 128, 96, 0);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.rgba, b.rgba);
  EXPECT_TRUE(HasColor(a.At(10, 48), 0x0000FF));
  EXPECT_EQ(a.At(100, 48)[3], 0);
}

// Definitions may mix layers in degrees into a Mercator map.
TEST(MapLibraryRender, LayersInDegreesAreReprojectedOntoMercatorMaps) {
  const std::string folder = MakeScratchFolder("maplib-reproject");
  const std::string path = WriteDefinition(
      folder, "mixed", 1,
      "<Style name=\"fill\"><Rule><PolygonSymbolizer fill=\"#0000FF\" /></Rule></Style>\n"
      "<Layer name=\"box\" srs=\"EPSG:4326\"><StyleName>fill</StyleName><Datasource>"
      "<Parameter name=\"type\">csv</Parameter><Parameter name=\"inline\">wkt\n"
      "\"POLYGON((0 40,10 40,10 60,0 60,0 40))\"\n</Parameter></Datasource></Layer>\n");
  MapContext context;
  ASSERT_EQ(load_map(context, path.c_str(), 200, 200), 0);
  Image image = Render(context, -20, 70, 30, 20, 200, 200, 1);
  ASSERT_EQ(image.result, 0);
  EXPECT_TRUE(HasColor(image.AtDegrees(5, 45, 1), 0x0000FF));
  EXPECT_TRUE(HasColor(image.AtDegrees(9.5, 59.5, 1), 0x0000FF));
  EXPECT_EQ(image.AtDegrees(15, 45, 1)[3], 0);
  EXPECT_EQ(image.AtDegrees(5, 38, 1)[3], 0);
  EXPECT_EQ(image.AtDegrees(5, 62, 1)[3], 0);  // the north edge sits at 60 degrees, not lower
}

// Where a premultiplied render can have drawn: plain polygons and lines are
// bounded by their envelopes (every byte drawn lies inside its row's span,
// rows away from the features are untouched); labels and offset lines give
// every row whole; a view without features gives no row.
TEST(MapLibraryRender, DrawnSpansHoldEveryDrawnByte) {
  const std::string folder = MakeScratchFolder("maplib-spans");
  const std::string data =
      "<Parameter name=\"type\">csv</Parameter><Parameter name=\"inline\">wkt,name\n"
      "\"POLYGON((0 40,10 40,10 44,0 44,0 40))\",a\n"
      "\"LINESTRING(-15 50,25 52,-15 54)\",b\n</Parameter>";
  const std::string polygon = "<PolygonSymbolizer fill=\"#0000FF\" fill-opacity=\"0.5\" />";
  // A sharp miter join at 25 degrees east reaches far beyond the envelope.
  const std::string line =
      "<LineSymbolizer stroke=\"#FF0000\" stroke-width=\"9\" stroke-miterlimit=\"8\" />";
  const std::string offsetLine = "<LineSymbolizer stroke=\"#FF0000\" offset=\"30\" />";
  const std::string label =
      "<TextSymbolizer face-name=\"DejaVu Sans Book\" size=\"30\" fill=\"#000000\">[name]"
      "</TextSymbolizer>";
  enum { kBounded, kWhole, kNone };
  const struct {
    const char* name;
    int projection;
    std::string symbolizers;
    std::string layerSrs;
    int expect;
  } cases[] = {
      {"polygon and line", 0, polygon + line, kGeographicSrs, kBounded},
      {"degrees onto mercator", 1, polygon + line, kGeographicSrs, kBounded},
      {"mercator onto mercator", 1, polygon + line, kMercatorSrs, kBounded},
      {"label", 0, polygon + label, kGeographicSrs, kWhole},
      {"offset line", 0, offsetLine, kGeographicSrs, kWhole},
  };
  const int w = 160, h = 200;
  for (const auto& c : cases) {
    std::string layerData = data;
    if (c.layerSrs == kMercatorSrs) {
      char wkt[512];
      std::snprintf(wkt, sizeof wkt,
                    "<Parameter name=\"type\">csv</Parameter><Parameter name=\"inline\">"
                    "wkt,name\n\"POLYGON((0 %.3f,%.3f %.3f,%.3f %.3f,0 %.3f,0 %.3f))\",a\n"
                    "\"LINESTRING(%.3f %.3f,%.3f %.3f,%.3f %.3f)\",b\n</Parameter>",
                    MercY(40), MercX(10), MercY(40), MercX(10), MercY(44), MercY(44), MercY(40),
                    MercX(-15), MercY(50), MercX(25), MercY(52), MercX(-15), MercY(54));
      layerData = wkt;
    }
    const std::string path = WriteDefinition(
        folder, "spans", c.projection,
        "<Style name=\"s\"><Rule>" + c.symbolizers + "</Rule></Style>\n<Layer name=\"l\" srs=\"" +
            c.layerSrs + "\"><StyleName>s</StyleName><Datasource>" + layerData +
            "</Datasource></Layer>\n");
    MapContext context;
    ASSERT_EQ(load_map(context, path.c_str(), w, h), 0) << c.name;
    for (int view = 0; view < 2; ++view) {
      // The second view shows only the open sea south-west of the features.
      const double west = -20, east = view == 0 ? 30 : -12;
      const double north = view == 0 ? 62 : 30, south = view == 0 ? 34 : 20;
      std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xAB);
      std::vector<int32_t> spans(2 * size_t(h), -7);
      double x0, y0, x1, y1;
      ASSERT_EQ(render_premultiplied(context, west, north, east, south, pixels.data(), w, h, &x0,
                                     &y0, &x1, &y1, c.projection, 0, nullptr, spans.data()),
                0)
          << c.name;
      // Nothing in the second view: not even a label class draws there.
      const int expect = view == 0 ? c.expect : kNone;
      int untouchedRows = 0, drawnBytes = 0;
      for (int y = 0; y < h; ++y) {
        const int from = spans[2 * size_t(y)], to = spans[2 * size_t(y) + 1];
        ASSERT_TRUE(from >= 0 && to <= w) << c.name << " row " << y;
        if (expect == kWhole) ASSERT_TRUE(from == 0 && to == w) << c.name << " row " << y;
        untouchedRows += from >= to;
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < 4; ++k) {
            if (!pixels[(size_t(y) * w + x) * 4 + k]) continue;
            ++drawnBytes;
            ASSERT_TRUE(x >= from && x < to)
                << c.name << ", view " << view << ": pixel " << x << ", " << y
                << " drawn outside [" << from << ", " << to << ")";
          }
      }
      if (expect == kNone) {
        EXPECT_EQ(untouchedRows, h) << c.name;
        EXPECT_EQ(drawnBytes, 0) << c.name;
      } else if (expect == kBounded) {
        EXPECT_GT(drawnBytes, 0) << c.name;
        // The features lie between 40 and 54 degrees north: a good part of
        // the rows north and south of them is untouched.
        EXPECT_GT(untouchedRows, h / 4) << c.name;
      }
    }
  }
}

// A plain opaque fill whose polygon covers the whole image is written as
// one colour: the bytes must be the ones Mapnik's rasteriser gives, and
// polygons that only cover part of the image (an edge or a hole inside it,
// rings that overlap) must still be drawn as the rasteriser draws them.
TEST(MapLibraryRender, PolygonsCoveringTheImageGiveTheRasterisersBytes) {
  const std::string folder = MakeScratchFolder("maplib-cover");
  const std::string around = "(-60 0,60 0,60 80,-60 80,-60 0)";
  const struct {
    const char* name;
    std::string rows;  // csv rows: wkt, kind (land, or water drawn see-through)
    double lon, lat;   // a place in the view
    int land;          // which shows the land colour (1) or not (0); -1: by the fill rule
    const char* style = "";  // attributes of the style
    const char* background = "transparent";  // the map's background colour
  } cases[] = {
      {"covering ring", "\"POLYGON(" + around + ")\",land\n", 25, 55, 1},
      {"a lake inside the view", "\"POLYGON(" + around + ",(15 52,15 56,22 56,22 52,15 52))\",land\n",
       18, 54, 0},
      {"an edge through the view", "\"POLYGON((-60 0,20 0,20 80,-60 80,-60 0))\",land\n", 25, 55, 0},
      {"two rings wound alike", "\"MULTIPOLYGON((" + around + "),(" + around + "))\",land\n", 25, 55,
       -1},
      {"a see-through polygon over the cover",
       "\"POLYGON(" + around + ")\",land\n\"POLYGON((0 40,10 40,10 50,0 50,0 40))\",water\n", 5, 45, 0},
      {"a see-through style", "\"POLYGON(" + around + ")\",land\n", 25, 55, 0, " opacity=\"0.5\""},
      {"a covering ring over a background colour", "\"POLYGON(" + around + ")\",land\n", 25, 55, 1,
       "", "#102030"},
  };
  const int w = 160, h = 200;
  for (const auto& c : cases) {
    Image images[3];
    long oneColourResult = -99;
    uint32_t oneColour = 0;
    for (int k = 0; k < 3; ++k) {
      // The second definition has the renderer draw every polygon itself: a
      // compositing operation, even the default one, is never filled.
      const std::string extra = k != 1 ? "" : " comp-op=\"src-over\"";
      const std::string path = WriteDefinition(
          folder, "cover" + std::to_string(k), 0,
          "<Style name=\"s\"" + std::string(c.style) + "><Rule><Filter>[kind] = 'land'</Filter><PolygonSymbolizer "
          "fill=\"#F2EFE9\"" + extra + " /></Rule><Rule><Filter>[kind] = 'water'</Filter>"
          "<PolygonSymbolizer fill=\"#3050C0\" fill-opacity=\"0.5\"" + extra +
          " /></Rule></Style>\n"
          "<Layer name=\"l\" srs=\"" + std::string(kGeographicSrs) +
          "\"><StyleName>s</StyleName><Datasource><Parameter name=\"type\">csv</Parameter>"
          "<Parameter name=\"inline\">wkt,kind\n" + c.rows +
          "</Parameter></Datasource></Layer>\n");
      std::string text = ReadFileBytes(path);
      text.replace(text.find("transparent"), 11, c.background);
      WriteText(path, text);
      MapContext context;
      ASSERT_EQ(load_map(context, path.c_str(), w, h), 0) << c.name;
      Image& image = images[k];
      image.width = w;
      image.height = h;
      image.rgba.assign(size_t(w) * h * 4, 0xAB);
      image.result = render_premultiplied(context, -20, 62, 30, 34, image.rgba.data(), w, h,
                                          &image.minX, &image.minY, &image.maxX, &image.maxY, 0,
                                          0, nullptr, nullptr, k == 2 ? &oneColour : nullptr);
      if (k == 2) {
        oneColourResult = image.result;
        image.result = 0;
      }
      ASSERT_EQ(image.result, 0) << c.name;
    }
    EXPECT_TRUE(images[0].rgba == images[1].rgba) << c.name;
    // Only the ring alone is one colour; anything drawn after it, any part
    // left uncovered or a background painted before it gives the pixels.
    const bool ringAlone = std::string(c.name) == "covering ring";
    EXPECT_EQ(oneColourResult, ringAlone ? 1 : 0) << c.name;
    if (ringAlone) {
      EXPECT_TRUE(images[2].AllTransparent()) << c.name;
      EXPECT_EQ(oneColour, 0xFFE9EFF2u) << c.name;  // F2, EF, E9, FF in memory
    } else {
      EXPECT_TRUE(images[2].rgba == images[0].rgba) << c.name;
    }
    if (c.land < 0) continue;
    const uint8_t land[4] = {0xF2, 0xEF, 0xE9, 0xFF};
    const uint8_t* corner = images[0].At(0, 0);
    EXPECT_EQ(std::equal(land, land + 4, corner), !*c.style) << c.name;
    const uint8_t* probe = images[0].AtDegrees(c.lon, c.lat, 0);
    EXPECT_EQ(std::equal(land, land + 4, probe), c.land == 1) << c.name;
  }
}

// ---- Threads ------------------------------------------------------------------------------

TEST(MapLibraryThreads, SixteenContextsAtOnceDrawWhatOneDraws) {
  TV_REQUIRE_SHARED_DATA();
  const std::string folder = MakeScratchFolder("maplib-threads");
  const std::string paths[2] = {WriteLiechtensteinMap(folder, 0), WriteLiechtensteinMap(folder, 1)};
  const int size = 256;
  Image reference[2];
  for (int p = 0; p < 2; ++p) {
    MapContext context;
    ASSERT_EQ(load_map(context, paths[p].c_str(), size, size), 0);
    reference[p] = Render(context, kLiWest, kLiNorth, kLiEast, kLiSouth, size, size, p);
    ASSERT_EQ(reference[p].result, 0);
    ASSERT_GT(reference[p].CountAlpha(255, 255), 1000u);
  }
  constexpr int kThreads = 16;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      MapContext context;
      for (int round = 0; round < 4; ++round) {
        const int p = (t + round) % 2;
        if (load_map(context, paths[p].c_str(), size, size) != 0) {
          ++mismatches[t];
          continue;
        }
        Image image = Render(context, kLiWest, kLiNorth, kLiEast, kLiSouth, size, size, p);
        if (image.result != 0 || image.rgba != reference[p].rgba) ++mismatches[t];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// An object meant to live until the process ends: the leak checker of a
// sanitizer build counts it (and what it holds) as in use.
void KeepForTheWholeRun(const void* object) {
#ifdef TV_LEAK_CHECKER
  __lsan_ignore_object(object);
#else
  (void)object;
#endif
}

// The main context lives until the process exits, after Mapnik has unloaded
// its input plugins: exiting with a loaded map must still be clean.
TEST(MapLibraryContextDeathTest, ExitWithALoadedMainContextIsClean) {
  const std::string folder = MakeScratchFolder("maplib-exit");
  const std::string path = WriteDefinition(
      folder, "exit", 0,
      "<Style name=\"fill\"><Rule><PolygonSymbolizer fill=\"#00FF00\" /></Rule></Style>\n" +
          CoverLayer(0, "fill"));
  EXPECT_EXIT(
      {
        MapContext* worker = new MapContext;  // workers' contexts are never freed
        KeepForTheWholeRun(worker);
        if (load_map(MainMapContext, path.c_str(), 32, 32) != 0 ||
            load_map(*worker, path.c_str(), 32, 32) != 0)
          std::_Exit(3);
        Image image = Render(MainMapContext, -10, 10, 10, -10, 32, 32, 0);
        std::exit(image.result == 0 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MapLibraryContext, MainContextStartsEmpty) {
  EXPECT_EQ(MainMapContext.state, nullptr);
  Image image = Render(MainMapContext, 0, 1, 1, 0, 16, 16, 0);
  EXPECT_EQ(image.result, -1);
  EXPECT_TRUE(image.AllTransparent());
}

}  // namespace
