// Map image files: the finished map (or one piece of a big map without its
// margin) as BMP, PPM, JPEG, PNG, TGA, WebP or GeoTIFF, each with a PAM side
// file ("<image>.aux.xml") that places the picture for GIS programs.
//
// Every file is written through the checked writer of platform/ (a
// temporary file renamed over the target only when it is whole): a save on a
// full disk fails and leaves the older picture as it was. FreeImage writes
// through that writer too, as its own file output reports neither a short
// write nor a failed flush.
#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"

// Turns the rendered pixels of MapImage into a picture at ChosenFilePath plus its side file. A
// save first fixes the extension in ChosenFilePath, because the writers build their target from
// that global when they run. A writer then asks AreaOf for its rectangle, copies the rows in the
// channel and row order its format wants, and passes one success flag to EndReplacingFile. The
// side file follows once the picture has succeeded. MapImage, MapStyle, PieceMarginPixels and
// RenderedExtent must stay unchanged between the two steps, or the side file describes another
// picture. FormatText is the shared buffer in which the side file's text is built.
char FormatText[4096];
// Border in pixels on each of the four sides that the cropped variants leave out. It is read anew
// by the picture writer and by the side file writer, so both must see the same value.
int PieceMarginPixels = 512;

namespace {

// The area of MapImage a writer takes: the whole map or the map without the
// piece margin.
struct Area {
  int x0 = 0, y0 = 0, width = 0, height = 0;
};

// False when there is no image or nothing would be left, so a writer can give up before it touches
// the target. On success width and height are at least 1.
bool AreaOf(bool cropped, Area& a) {
  const int w = MapStyle.imageWidth, h = MapStyle.imageHeight;
  if (!MapImage || w <= 0 || h <= 0) return false;
  if (!cropped) {
    a = {0, 0, w, h};
    return true;
  }
  // The margin comes off both sides: with 512, an image of 2048 x 1536 gives the area 1024 x 512
  // starting at (512, 512), while one exactly 1024 wide is refused.
  const int m = PieceMarginPixels;
  if (m < 0 || w <= 2 * m || h <= 2 * m) return false;
  a = {m, m, w - 2 * m, h - 2 * m};
  return true;
}

std::string TargetPath() { return PathForOpen(ChosenFilePath); }

// Storing single bytes gives little-endian fields whatever the host's byte order, and lets the BMP
// header use unaligned offsets such as 2 and 10.
void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

int WriteBmp(bool cropped) {
  Area a;
  if (!AreaOf(cropped, a)) return -1;
  const std::string path = TargetPath();
  if (path.empty()) return -1;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
  // 16. The sum is done in 64 bits so that the size check below sees the true value.
  const uint64_t rowSize = (uint64_t(a.width) * 3 + 3) & ~uint64_t(3);
  const uint64_t imageSize = rowSize * uint64_t(a.height);
  // The header holds the sizes in 32 bits: a larger picture cannot be a BMP.
  if (54 + imageSize > 0xFFFFFFFFull) return -1;
  // 14 bytes of file header and 40 of info header. Fields not set here stay 0, among them the
  // compression field, where 0 means plain pixels.
  uint8_t header[54] = {'B', 'M'};
  PutLe32(header + 2, uint32_t(54 + imageSize));
  PutLe32(header + 10, 54);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, uint32_t(a.width));
  // A positive height declares the bottom row first, which is why the loop below runs from the
  // last row up.
  PutLe32(header + 22, uint32_t(a.height));
  header[26] = 1;
  header[28] = 24;
  PutLe32(header + 34, uint32_t(imageSize));
  PutLe32(header + 38, 2835);
  PutLe32(header + 42, 2835);
  ReplacingFile out;
  if (!BeginReplacingFile(out, path)) return -1;
  bool ok = WriteReplacingFile(out, header, 54);
  // Zero-filled once and reused; the loop never writes the padding bytes at the end, so they stay
  // 0 in each row.
  std::vector<uint8_t> row(rowSize, 0);
  // Steps through the full image width even for a cropped area; using a.width here would shear the
  // picture.
  const size_t stride = size_t(MapStyle.imageWidth) * 4;
  for (int y = a.height - 1; ok && y >= 0; --y) {
    const uint8_t* src = MapImage + size_t(a.y0 + y) * stride + size_t(a.x0) * 4;
    for (int x = 0; x < a.width; ++x) {
      row[size_t(x) * 3 + 0] = src[x * 4 + 2];
      row[size_t(x) * 3 + 1] = src[x * 4 + 1];
      row[size_t(x) * 3 + 2] = src[x * 4 + 0];
    }
    ok = WriteReplacingFile(out, row.data(), row.size());
  }
  return EndReplacingFile(out, ok);
}

// PPM wants R, G, B with the top row first and no row padding, so rows go out in MapImage's own
// order and only the alpha byte is dropped.
int WritePpm(bool cropped) {
  Area a;
  if (!AreaOf(cropped, a)) return -1;
  const std::string path = TargetPath();
  if (path.empty()) return -1;
  ReplacingFile out;
  if (!BeginReplacingFile(out, path)) return -1;
  char header[96];
  const int n = std::snprintf(header, sizeof header, "P6\n#Created with Tervisol 14\n%d\n%d\n255\n",
                              a.width, a.height);
  bool ok = WriteReplacingFile(out, header, size_t(n));
  std::vector<uint8_t> row(size_t(a.width) * 3);
  const size_t stride = size_t(MapStyle.imageWidth) * 4;
  for (int y = 0; ok && y < a.height; ++y) {
    const uint8_t* src = MapImage + size_t(a.y0 + y) * stride + size_t(a.x0) * 4;
    for (int x = 0; x < a.width; ++x) {
      row[size_t(x) * 3 + 0] = src[x * 4 + 0];
      row[size_t(x) * 3 + 1] = src[x * 4 + 1];
      row[size_t(x) * 3 + 2] = src[x * 4 + 2];
    }
    ok = WriteReplacingFile(out, row.data(), row.size());
  }
  return EndReplacingFile(out, ok);
}

// FreeImage's output as calls of the checked writer. A failed write is
// remembered by the writer even where an encoder ignores the count.
unsigned DLL_CALLCONV ReadNothing(void*, unsigned, unsigned, fi_handle) { return 0; }
// Follows the fwrite contract, which counts items and not bytes. A write that fails reports 0
// items, never a partial count.
unsigned DLL_CALLCONV WriteToReplacingFile(void* buffer, unsigned size, unsigned count,
                                           fi_handle handle) {
  ReplacingFile& out = *static_cast<ReplacingFile*>(handle);
  return WriteReplacingFile(out, buffer, size_t(size) * count) ? count : 0;
}
// Encoders may go back to fill in sizes or offsets, so the handle has to seek as well as write.
// The origin values are those of fseek.
int DLL_CALLCONV SeekInReplacingFile(fi_handle handle, long offset, int origin) {
  ReplacingFile& out = *static_cast<ReplacingFile*>(handle);
  return out.file ? std::fseek(out.file, offset, origin) : -1;
}
long DLL_CALLCONV TellInReplacingFile(fi_handle handle) {
  ReplacingFile& out = *static_cast<ReplacingFile*>(handle);
  return out.file ? std::ftell(out.file) : -1;
}

int SaveThroughFreeImage(bool cropped) {
  Area a;
  if (!AreaOf(cropped, a)) return -1;
  const std::string path = TargetPath();
  if (path.empty()) return -1;
  const int format = AppSettings.imageFormat;
  // PNG, TGA and WebP keep the alpha channel. JPEG has none, and FreeImage's JPEG encoder would
  // refuse a 32-bit bitmap.
  const bool withAlpha = format == 2 || format == 4 || format == 6;
  const int bpp = withAlpha ? 32 : 24;
  FIBITMAP* bitmap = FreeImage_Allocate(a.width, a.height, bpp);
  if (!bitmap) return -1;
  const size_t stride = size_t(MapStyle.imageWidth) * 4;
  const int bytes = bpp / 8;
  for (int y = 0; y < a.height; ++y) {
    // FreeImage keeps the bottom row first and its pixels as B, G, R (, A).
    uint8_t* dst = FreeImage_GetScanLine(bitmap, a.height - 1 - y);
    const uint8_t* src = MapImage + size_t(a.y0 + y) * stride + size_t(a.x0) * 4;
    for (int x = 0; x < a.width; ++x) {
      // The FI_RGBA constants carry the channel order of the FreeImage build, so the copy holds
      // for either order.
      dst[x * bytes + FI_RGBA_RED] = src[x * 4 + 0];
      dst[x * bytes + FI_RGBA_GREEN] = src[x * 4 + 1];
      dst[x * bytes + FI_RGBA_BLUE] = src[x * 4 + 2];
      if (bytes == 4) dst[x * bytes + FI_RGBA_ALPHA] = src[x * 4 + 3];
    }
  }
  FREE_IMAGE_FORMAT fif = FIF_JPEG;
  // The quality number sits in the low bits and the progressive flag above them, so both fit in
  // one value: 90 becomes 90 | 0x2000.
  int flags = AppSettings.quality | JPEG_PROGRESSIVE;
  if (format == 4) {
    fif = FIF_TARGA;
    flags = 0;
  } else if (format == 6) {
    fif = FIF_WEBP;
    flags = AppSettings.quality;
  } else if (format == 2) {
    fif = FIF_PNG;
    flags = PNG_Z_BEST_COMPRESSION;
  }
  ReplacingFile out;
  bool ok = BeginReplacingFile(out, path);
  if (ok) {
    FreeImageIO io = {ReadNothing, WriteToReplacingFile, SeekInReplacingFile,
                      TellInReplacingFile};
    ok = FreeImage_SaveToHandle(fif, bitmap, &io, static_cast<fi_handle>(&out), flags) != 0;
  }
  // The bitmap is released whether or not the encoder succeeded; the encoded bytes have already
  // gone to the writer, so ending the file no longer needs it.
  FreeImage_Unload(bitmap);
  return EndReplacingFile(out, ok);
}

const char kMercatorSrs[] =
    "  <SRS>PROJCS[\"Mercator Projection\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,"
    "AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Mercator_1SP\"],"
    "PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\","
    "0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"X\","
    "EAST],AXIS[\"Y\",NORTH],EXTENSION[\"PROJ4\",\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 "
    "+lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +wktext +no_defs\"],AUTHORITY["
    "\"EPSG\",\"3857\"]]</SRS>\n";

// The pixel size is the extent divided by the pixels actually written: 10 units over 1000 columns
// give 0.01. RenderedExtent holds left, top, right, bottom, and the two zeros in the transform
// mean no rotation. A projection other than 1 gets no SRS element.
int WriteSideFile(bool cropped) {
  const int margin = cropped ? 2 * PieceMarginPixels : 0;
  const int w = MapStyle.imageWidth - margin, h = MapStyle.imageHeight - margin;
  if (w <= 0 || h <= 0) return -1;
  const std::string image = TargetPath();
  if (image.empty()) return -1;
  const double* e = RenderedExtent;
  const int n = std::snprintf(
      FormatText, sizeof FormatText,
      "<PAMDataset>\n%s  <GeoTransform> %15.15f, %15.15f, %15.15f, %15.15f, %15.15f, "
      "%15.15f</GeoTransform>\n  <Metadata domain=\"IMAGE_STRUCTURE\">\n    <MDI "
      "key=\"INTERLEAVE\">PIXEL</MDI>\n  </Metadata>\n</PAMDataset>\n",
      MapStyle.projection == 1 ? kMercatorSrs : "", e[0], (e[2] - e[0]) / w, 0.0, e[1], 0.0,
      (e[3] - e[1]) / h);
  // snprintf returns the length it needed, so a value at or above the buffer size means cut-off
  // XML, which must not be written.
  if (n <= 0 || size_t(n) >= sizeof FormatText) return -1;
  const void* parts[1] = {FormatText};
  const size_t sizes[1] = {size_t(n)};
  return WriteFileReplacing(image + ".aux.xml", parts, sizes, 1);
}

bool FixChosen(const char16_t* extension) {
  return FixPathExtension(ChosenFilePath, kPathUnits, extension);
}

}  // namespace

// Compares ASCII letters without regard to case and lowers a matching ending in place: "map.JPG"
// becomes "map.jpg". A different ending is kept and the new one added, so "map.png" becomes
// "map.png.jpg". A path that is nothing but the extension also gets it appended. cap counts the
// terminating zero; when the result would not fit, the path is left as it was and false is
// returned.
bool FixPathExtension(char16_t* path, size_t cap, const char16_t* extension) {
  const size_t len = U16Length(path, cap);
  const size_t n = U16Length(extension);
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
  if (len > n) {
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = lower(path[len - n + i]) == lower(extension[i]);
    if (same) {
      for (size_t i = 0; i < n; ++i) path[len - n + i] = lower(path[len - n + i]);
      return true;
    }
  }
  if (len + n + 1 > cap) return false;
  std::memcpy(path + len, extension, n * sizeof(char16_t));
  path[len + n] = 0;
  return true;
}

void EnsureJpgExtension() { FixChosen(u".jpg"); }
void EnsureTgaExtension() { FixChosen(u".tga"); }
void EnsurePngExtension() { FixChosen(u".png"); }
void EnsureWebpExtension() { FixChosen(u".webp"); }
void EnsurePpmExtension() { FixChosen(u".ppm"); }
void EnsureTifExtension() { FixChosen(u".tif"); }
void EnsureBmpExtension() { FixChosen(u".bmp"); }
void EnsureMbtilesExtension() { FixPathExtension(ExportBasePath, kPathUnits, u".mbtiles"); }

int SaveMapImage() { return SaveThroughFreeImage(false); }
int SaveMapImageCropped() { return SaveThroughFreeImage(true); }
int WriteMapPpm() { return WritePpm(false); }
int WriteMapPpmCropped() { return WritePpm(true); }
int WriteMapBmp() { return WriteBmp(false); }
int WriteMapBmpCropped() { return WriteBmp(true); }
int WriteAuxXml() { return WriteSideFile(false); }
int WriteAuxXmlCropped() { return WriteSideFile(true); }

void SaveCurrentMapImage() {
  // The chooser starts from the images folder setting; if that cannot be copied it starts from an
  // empty path and not from the last target.
  if (!U16Copy(ChosenFilePath, kPathUnits,
               std::u16string_view(AppSettings.imagesFolder,
                                   U16Length(AppSettings.imagesFolder, kSettingsTextUnits))))
    ChosenFilePath[0] = 0;
  if (ChooseFileSeam(0, ChosenFilePath, GetUiText(60), 0) == 0) return;
  // The chooser opens where the last map went (a path too long for the
  // setting keeps the old one).
  const size_t len = U16Length(ChosenFilePath, kPathUnits);
  // Strictly less, so that the terminating zero still fits in the setting.
  if (len < size_t(kSettingsTextUnits))
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits,
            std::u16string_view(ChosenFilePath, len));
  int image = -1;
  switch (AppSettings.imageFormat) {
    case 0: EnsureBmpExtension(); image = WriteMapBmp(); break;
    case 1: EnsureJpgExtension(); image = SaveMapImage(); break;
    case 2: EnsurePngExtension(); image = SaveMapImage(); break;
    case 3: EnsurePpmExtension(); image = WriteMapPpm(); break;
    case 4: EnsureTgaExtension(); image = SaveMapImage(); break;
    case 5: EnsureTifExtension(); image = SaveMapGeoTiff(); break;
    case 6: EnsureWebpExtension(); image = SaveMapImage(); break;
    default: return;
  }
  // A picture that could not be saved leaves the older one in place, and its
  // side file with it: a new side file would place the old picture wrongly.
  const std::string path = TargetPath();
  if (image != 0) {
    ShowFileError(path);
    return;
  }
  if (WriteAuxXml() != 0) ShowFileError(path + ".aux.xml");
}

// Saves one piece without its margin, asking and showing nothing: the caller learns of a failed
// picture, a failed side file or an unknown format by -1.
int SaveMapImageByFormat() {
  int image = -1;
  int format = AppSettings.imageFormat;
  // Overrides the format for this call and leaves the setting alone. SaveThroughFreeImage reads
  // AppSettings.imageFormat itself, which still agrees with the switch because the forced value 5
  // goes to the GeoTIFF writer.
  if (MapStyle.mapMode == 1 && AppSettings.geotiffPieces == 1) format = 5;
  switch (format) {
    case 0: EnsureBmpExtension(); image = WriteMapBmpCropped(); break;
    case 1: EnsureJpgExtension(); image = SaveMapImageCropped(); break;
    case 2: EnsurePngExtension(); image = SaveMapImageCropped(); break;
    case 3: EnsurePpmExtension(); image = WriteMapPpmCropped(); break;
    case 4: EnsureTgaExtension(); image = SaveMapImageCropped(); break;
    case 5: EnsureTifExtension(); image = SaveMapGeoTiffCropped(); break;
    case 6: EnsureWebpExtension(); image = SaveMapImageCropped(); break;
    default: return -1;
  }
  // Stopping here keeps an older picture paired with its older side file.
  if (image != 0) return -1;
  return WriteAuxXmlCropped();
}
