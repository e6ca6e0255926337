#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string SharedDataFolder() {
  std::error_code ec;
  if (fs::is_directory(fs::path(TV_SHARED_DATA) / "osm", ec)) return TV_SHARED_DATA;
  return {};
}

std::string TestDataFolder() { return TV_TEST_DATA; }

std::string MakeScratchFolder(const std::string& name) {
  fs::path p = fs::path(TV_BUILD_DIR) / "test-scratch" /
               (name + "-" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  return p.string() + "/";
}

bool UseGermanNumbers(std::string* why) {
  const std::string folder = std::string(TV_BUILD_DIR) + "/test-locales";
  setenv("LOCPATH", folder.c_str(), 1);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    // The set-up makes the locale; without it, build one into a folder of this
    // process and move it in whole, so tests running at once never see half of it.
    const std::string mine = folder + "/tmp-" + std::to_string(getpid());
    const std::string build = "mkdir -p '" + mine + "' && localedef -i de_DE -f UTF-8 '" + mine +
                              "/de_DE.UTF-8' >/dev/null 2>&1 && { mv -T '" + mine + "/de_DE.UTF-8' '" +
                              folder + "/de_DE.UTF-8' 2>/dev/null; rm -rf '" + mine + "'; true; }";
    if (std::system(build.c_str()) != 0 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
      *why = "no German locale (localedef and /usr/share/i18n are needed)";
      return false;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 2.5);
  if (std::string(text) != "2,5") {
    std::setlocale(LC_NUMERIC, "C");
    *why = "the German locale writes no decimal comma";
    return false;
  }
  return true;
}

// Minimal PNG writer (stored deflate blocks) so tests need no image library.
namespace {
uint32_t Crc(const uint8_t* d, size_t n, uint32_t c = 0xFFFFFFFFu) {
  static uint32_t table[256];
  static bool init = false;
  if (!init) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      table[i] = v;
    }
    init = true;
  }
  for (size_t i = 0; i < n; ++i) c = table[(c ^ d[i]) & 0xFF] ^ (c >> 8);
  return c;
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, uint32_t(data.size()));
  std::string td = std::string(type, 4) + data;
  out += td;
  Put32(out, Crc(reinterpret_cast<const uint8_t*>(td.data()), td.size()) ^ 0xFFFFFFFFu);
}
}  // namespace

std::string SaveTestPng(const std::string& name, const uint8_t* rgba, int width, int height) {
  fs::path dir = fs::path(TV_BUILD_DIR) / "test-output";
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path file = dir / (name + ".png");
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(rgba) + size_t(y) * width * 4, size_t(width) * 4);
  }
  std::string z = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) { a = (a + c) % 65521; b = (b + a) % 65521; }
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n >= raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(char(n & 0xFF)); z.push_back(char(n >> 8));
    z.push_back(char(~n & 0xFF)); z.push_back(char((~n >> 8) & 0xFF));
    z.append(raw, pos, n);
    pos += n;
    if (last) break;
  }
  Put32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, uint32_t(width)); Put32(ihdr, uint32_t(height));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return {};
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  return file.string();
}
