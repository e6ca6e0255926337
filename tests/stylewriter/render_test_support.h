// Rendering written definitions in the tests: the map library set up once,
// a data folder built from the real extract, and small image helpers.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/map_library.h"
#include "test_support.h"

// The checkout, for the demo extract of the data builder.
#ifndef TV_SOURCE_DIR_FOR_DEMO
#define TV_SOURCE_DIR_FOR_DEMO TV_TEST_DATA "/../.."
#endif

extern char** environ;

// init_map and the DejaVu faces, once per process. The "unifont Medium"
// fall-back of the font sets is not needed: every set has a DejaVu face here.
// (The folder name is ASCII, so widening it byte by byte is exact.)
inline bool EnsureMapLibrary() {
  static int state = -1;
  if (state < 0) {
    std::string program = std::string(TV_BUILD_DIR) + "/program/";
    state = init_map(program.c_str()) == 0 &&
                    init_fonts(u"/usr/share/fonts/truetype/dejavu") == 0
                ? 1
                : 0;
    // The program folder's fonts carry the fall-back face once the set-up ran.
    std::string fonts = program + "lib/mapnik/fonts";
    if (state == 1 && access(fonts.c_str(), R_OK) == 0)
      init_fonts(std::u16string(fonts.begin(), fonts.end()).c_str());
  }
  return state == 1;
}

// A data folder built by the data builder under the build folder (built
// once and kept): "liechtenstein" from the real extract, "demo" from the
// builder's own demo town. Empty, with the reason in `why`, when the real
// data or the builder is missing.
inline std::string BuiltDataFolder(const std::string& kind, std::string* why) {
  std::string shared = SharedDataFolder();
  bool demo = kind == "demo";
  // Without the real world shapes, the set-up's own demo data folder, when
  // it has been prepared from the demo town.
  std::string prepared = std::string(TV_BUILD_DIR) + "/data/";
  if (demo && shared.empty()) {
    std::string stamp;
    if (FILE* f = std::fopen((prepared + "databuilder.txt").c_str(), "rb")) {
      char buf[4096];
      stamp.assign(buf, std::fread(buf, 1, sizeof buf, f));
      std::fclose(f);
    }
    if (stamp.find("wendelstadt.osm") != std::string::npos &&
        access((prepared + "world/world.shp").c_str(), R_OK) == 0)
      return prepared;
  }
  if (shared.empty()) {
    *why = "../shared/data is absent";
    return {};
  }
  // The demo town of the set-up, with the world shapes of the real data.
  std::string input = demo ? std::string(TV_SOURCE_DIR_FOR_DEMO) + "/tools/databuilder/demo/wendelstadt.osm"
                           : shared + "/osm/liechtenstein-2013-08-03.osm.pbf";
  return CachedTestDataFolder(kind, {"--input", input, "--world", shared + "/world"}, why);
}

inline std::string RealDataFolder(std::string* why) { return BuiltDataFolder("liechtenstein", why); }

// Loads and renders a definition file; 0 on success, -1 when loading, -2
// when rendering failed.
inline int RenderDefinitionFile(const std::string& path, double west, double north, double east,
                                double south, int width, int height, int projection,
                                std::vector<uint8_t>& rgba) {
  static MapContext context;
  rgba.assign(size_t(width) * height * 4, 0);
  if (load_map(context, path.c_str(), width, height) != 0) return -1;
  double x0, y0, x1, y1;
  if (render_to_buffer(context, west, north, east, south, rgba.data(), width, height, &x0, &y0,
                       &x1, &y1, nullptr, projection) != 0)
    return -2;
  return 0;
}

inline size_t CountOpaquePixels(const std::vector<uint8_t>& rgba) {
  size_t n = 0;
  for (size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] != 0;
  return n;
}

// Alpha-blends src over dst (both straight R, G, B, A of the same size).
inline void BlendOver(std::vector<uint8_t>& dst, const std::vector<uint8_t>& src) {
  for (size_t i = 0; i + 3 < dst.size() && i + 3 < src.size(); i += 4) {
    unsigned a = src[i + 3];
    if (!a) continue;
    for (int k = 0; k < 3; ++k) dst[i + k] = uint8_t((src[i + k] * a + dst[i + k] * (255 - a)) / 255);
    dst[i + 3] = 255;
  }
}

// Like SaveTestPng, but deflate-compressed: the contact sheets of the render
// matrix are large and mostly empty. Returns the file path, or "" on failure.
inline std::string SaveCompressedPng(const std::string& name, const uint8_t* rgba, int width,
                                     int height) {
  std::string dir = std::string(TV_BUILD_DIR) + "/test-output";
  mkdir(dir.c_str(), 0755);
  std::string raw;
  raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(rgba) + size_t(y) * width * 4, size_t(width) * 4);
  }
  uLongf zsize = compressBound(uLong(raw.size()));
  std::string z(zsize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zsize,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6) != Z_OK)
    return {};
  z.resize(zsize);
  auto put32 = [](std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xFF));
  };
  std::string png = "\x89PNG\r\n\x1a\n";
  auto chunk = [&](const char* type, const std::string& data) {
    put32(png, uint32_t(data.size()));
    std::string td = std::string(type, 4) + data;
    png += td;
    put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(td.data()), uInt(td.size()))));
  };
  std::string ihdr;
  put32(ihdr, uint32_t(width));
  put32(ihdr, uint32_t(height));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", "");
  std::string path = dir + "/" + name + ".png";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? path : std::string();
}
