// What the outside reader we check against (GDAL) makes of MBTiles exports,
// and that the README and every manual tell the user so: GDAL takes every
// MBTiles file for Web Mercator, so a geographic export opens there but reads
// as empty, while the file itself stays a geographic pyramid.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "render/render.h"
#include "test_support.h"

namespace {

// Exports one white tile of a 1 x 1 degree area at level 8 and returns the
// database's path.
std::string ExportOneTile(const std::string& folder, int projection, int column, int row) {
  ResetMapStyleDefaults();
  MbtilesUpdateMode = 0;
  MapStyle.projection = projection;
  MapStyle.zoomLevel = 8;
  MapStyle.areaWest = 9.0;
  MapStyle.areaEast = 10.0;
  MapStyle.areaNorth = 48.0;
  MapStyle.areaSouth = 47.0;
  AppSettings.tileFormat = 1;
  AppSettings.tilesAsMbtiles = 1;
  const std::string path = folder + (projection ? "mercator" : "geographic") + ".mbtiles";
  if (OpenMbtilesOutput(path.c_str(), "Reader") != 0) return std::string();
  std::vector<uint8_t> tile(256 * 256 * 4, 255);
  const int written = WriteTileByFormat(nullptr, 8, column, row, tile.data(), 256, 256);
  const int closed = CloseMbtilesOutput();
  AppSettings.tilesAsMbtiles = 0;
  return written == 0 && closed == 0 ? path : std::string();
}

// Smallest and largest alpha GDAL reads over the whole file ("0.000,0.000"
// when it sees nothing).
std::string AlphaRange(const std::string& path) {
  const std::string info = CommandOutput("gdalinfo -mm '" + path + "' 2>&1");
  const size_t band = info.find("ColorInterp=Alpha");
  const size_t at = info.find("Computed Min/Max=", band == std::string::npos ? 0 : band);
  if (band == std::string::npos || at == std::string::npos) return info;
  const size_t from = at + 17;
  return info.substr(from, info.find('\n', from) - from);
}

}  // namespace

TEST(MbtilesOutsideReaders, GdalReadsOnlyWebMercatorExports) {
  if (CommandOutput("gdalinfo --version").rfind("GDAL", 0) != 0) GTEST_SKIP() << "no gdalinfo";
  const std::string folder = MakeScratchFolder("mbtiles-readers");
  // 9.5 E, 47.5 N at level 8: Web Mercator tile 134, TMS row 166; the
  // geographic pyramid's tile 269, TMS row 195 (0.703125 degrees a tile).
  const std::string mercator = ExportOneTile(folder, 1, 134, 166);
  const std::string geographic = ExportOneTile(folder, 0, 269, 195);
  ASSERT_FALSE(mercator.empty());
  ASSERT_FALSE(geographic.empty());
  EXPECT_EQ(AlphaRange(mercator), "0.000,255.000");
  // GDAL opens the geographic file as Web Mercator and finds no tile where
  // it looks: the limit the README and the manuals describe.
  const std::string info = CommandOutput("gdalinfo '" + geographic + "' 2>&1");
  EXPECT_NE(info.find("Pseudo-Mercator"), std::string::npos) << info;
  EXPECT_EQ(AlphaRange(geographic), "0.000,0.000");

  const std::string top = std::string(TV_TEST_DATA) + "/../../";
  const std::string readme = ReadFileBytes(top + "README.md");
  const size_t section = readme.find("## Outside readers");
  ASSERT_NE(section, std::string::npos);
  const std::string text = readme.substr(section, readme.find("\n## ", section + 1) - section);
  EXPECT_NE(text.find("Only Web Mercator (EPSG:3857) MBTiles open in GDAL"), std::string::npos);
  EXPECT_NE(text.find("reads as empty"), std::string::npos);
  for (const char* manual : {"Tervisol_EN.ms", "Tervisol_GE.ms", "Tervisol_FR.ms", "Tervisol_IT.ms"}) {
    const std::string ms = ReadFileBytes(top + "manual/" + manual);
    EXPECT_NE(ms.find("GDAL"), std::string::npos) << manual;
    EXPECT_NE(ms.find("EPSG:3857"), std::string::npos) << manual;
  }
}
