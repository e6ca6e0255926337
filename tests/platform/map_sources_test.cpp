// The map library's side of keeping loaded maps between renders: a loaded
// map tells when a file its data sources read has changed, and a reused
// buffer is still written whole when the definition's transparent
// background is left to the library's own clearing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/map_library.h"
#include "test_support.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A geographic definition drawing the polygons of a CSV file in red over a
// background of the given colour.
std::string WriteCsvDefinition(const std::string& folder, const std::string& csv,
                               const std::string& background) {
  const std::string path = folder + "csv_map.xml";
  WriteText(path,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Map background-color=\"" + background +
                "\" srs=\"EPSG:4326\">\n<Style name=\"fill\"><Rule><PolygonSymbolizer "
                "fill=\"#FF0000\"/></Rule></Style>\n<Layer name=\"shapes\" "
                "srs=\"EPSG:4326\"><StyleName>fill</StyleName><Datasource><Parameter "
                "name=\"type\">csv</Parameter><Parameter name=\"file\">" +
                csv + "</Parameter></Datasource></Layer>\n</Map>\n");
  return path;
}

// The western half of the world, or a small square far east.
const char* kWestHalf = "wkt\n\"POLYGON((-179 -80,0 -80,0 80,-179 80,-179 -80))\"\n";
const char* kEastSquare = "wkt\n\"POLYGON((100 -10,120 -10,120 10,100 10,100 -10))\"\n";

bool StartLibrary() {
  return init_map("./") == 0;
}

std::vector<uint8_t> Render(MapContext& context, uint8_t fill) {
  std::vector<uint8_t> pixels(size_t(64) * 32 * 4, fill);
  double a, b, c, d;
  EXPECT_EQ(render_to_buffer(context, -180, 90, 180, -90, pixels.data(), 64, 32, &a, &b, &c, &d,
                             nullptr, 0),
            0);
  return pixels;
}

const uint8_t* At(const std::vector<uint8_t>& p, int x, int y) { return &p[(size_t(y) * 64 + x) * 4]; }

TEST(MapSources, AChangedDataFileIsNoticedAndANewLoadDrawsIt) {
  ASSERT_TRUE(StartLibrary());
  const std::string folder = MakeScratchFolder("map-sources");
  const std::string csv = folder + "shapes.csv";
  WriteText(csv, kWestHalf);
  MapContext context;
  EXPECT_EQ(map_sources_changed(context), 1) << "nothing loaded";
  ASSERT_EQ(load_map(context, WriteCsvDefinition(folder, csv, "transparent").c_str(), 64, 32), 0);
  EXPECT_EQ(map_sources_changed(context), 0);
  std::vector<uint8_t> image = Render(context, 0x77);
  EXPECT_EQ(At(image, 10, 16)[0], 255);
  EXPECT_EQ(At(image, 10, 16)[3], 255);
  // The buffer held other bytes: the transparent half is still all zero.
  EXPECT_EQ(At(image, 50, 16)[0], 0);
  EXPECT_EQ(At(image, 50, 16)[3], 0);

  // Replaced under the same name (another size and time).
  // The new file's time is set a second on, not waited for: a file system
  // with coarse times would otherwise show the same time.
  struct stat old{};
  ASSERT_EQ(stat(csv.c_str(), &old), 0);
  WriteText(csv, kEastSquare);
  const timespec later[2] = {{old.st_atim.tv_sec + 1, 0}, {old.st_mtim.tv_sec + 1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, csv.c_str(), later, 0), 0);
  EXPECT_EQ(map_sources_changed(context), 1);
  ASSERT_EQ(load_map(context, WriteCsvDefinition(folder, csv, "transparent").c_str(), 64, 32), 0);
  EXPECT_EQ(map_sources_changed(context), 0);
  image = Render(context, 0x77);
  EXPECT_EQ(At(image, 10, 16)[3], 0);
  EXPECT_EQ(At(image, 51, 16)[0], 255);

  // Removed.
  std::remove(csv.c_str());
  EXPECT_EQ(map_sources_changed(context), 1);
}

TEST(MapSources, ABackgroundThatIsNotTransparentStillFillsTheImage) {
  ASSERT_TRUE(StartLibrary());
  const std::string folder = MakeScratchFolder("map-sources-background");
  const std::string csv = folder + "shapes.csv";
  WriteText(csv, kEastSquare);
  MapContext context;
  ASSERT_EQ(load_map(context, WriteCsvDefinition(folder, csv, "#0000FF").c_str(), 64, 32), 0);
  const std::vector<uint8_t> image = Render(context, 0x77);
  const uint8_t* p = At(image, 10, 16);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[3], 255);
}

}  // namespace
