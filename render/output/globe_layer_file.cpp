// The layer description through which the globe product Orlanthe shows a
// finished tile export: "<map name>.wrt" in its folder of own maps inside the
// common application data, UTF-16 little-endian text with a byte-order mark.
#include <cstdio>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

int WriteGlobeLayerFile(int mbtilesFlag) {
  const std::string common = CommonAppDataFolder();
  std::string name;
  if (common.empty() || !Utf16ToUtf8(ExportMapName, name) || !IsPlainFileName(name)) return -1;
  // The globe product makes the folder; without it there is nobody to tell.
  const std::string path = common + "Quennark/Dowlemere/OwnMaps/" + name + ".wrt";
  const MapStyleRecord& s = MapStyle;
  const long long t = s.tileSize;
  const long long height = t << s.zoomLevel;
  const long long width = s.projection == 0 ? height * 2 : height;
  static const char* const kFormats[] = {"JPG", "PNG", "TIF", "WEBP", "JXL"};
  const char* format = AppSettings.tileFormat < 5 ? kFormats[AppSettings.tileFormat] : "PNG";
  char numbers[512];
  std::snprintf(numbers, sizeof numbers,
                "\r\nWidth=%lld\r\nHeight=%lld\r\nminLevel=%d\r\nmaxLevel=%d\r\nTileSize=%d"
                "\r\nFormat=%s\r\nMode=%d\r\nMBTiles=%d\r\nFilename=\r\nCachePath=",
                width, height, 1, int(s.zoomLevel), int(s.tileSize), format,
                s.projection == 0 ? 1 : 3, mbtilesFlag);
  std::u16string text;
  text += char16_t(0xFEFF);
  text += LandMaskMode == 1 ? u"LandmaskLayer" : u"ImageLayer";
  text += u"\r\nName=";
  text += ExportMapName;
  text += ToUtf16(numbers);
  // The export folder ends with its separator; the format adds one more.
  text += ExportFolder;
  text += u"/\r\n";
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes += char(unit & 0xFF);
    bytes += char(unit >> 8);
  }
  const void* parts[1] = {bytes.data()};
  const size_t sizes[1] = {bytes.size()};
  return WriteFileReplacing(path, parts, sizes, 1);
}
