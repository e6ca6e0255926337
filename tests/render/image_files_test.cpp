// Map image files: every format written from MapImage and read back with
// FreeImage (and GDAL for GeoTIFF) with the right pixels and georeference;
// the side file texts, the extension fixers, names up to the file system's
// limit, and failures that leave nothing.
#include <FreeImage.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "render/render.h"
#include "test_support.h"

namespace {

// Puts a UTF-8 path into the shared ChosenFilePath, where the writers and extension fixers called
// directly by these tests look for their target. It has to be set before each such call.
void SetChosen(const std::string& path) { U16Copy(ChosenFilePath, kPathUnits, ToUtf16(path)); }

// Reads the same global back as UTF-8. The extension fixers change the path in place, so this
// shows their result.
std::string Chosen() { return ToUtf8(ChosenFilePath); }

// A map image with distinct colours everywhere and a transparent corner.
class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    folder_ = MakeScratchFolder("image-files");
    // 37 by 23 is odd and unequal, so swapped axes or a missing row padding show up: a BMP row of
    // 37 * 3 = 111 bytes needs one byte to reach a multiple of 4.
    Allocate(37, 23);
    AppSettings.quality = 100;
    PieceMarginPixels = 512;
    // The extent is ordered west, north, east, south. With 37 columns over 0.2 degrees, a pixel is
    // 0.2 / 37 = 0.0054054 degrees wide, the number the side file test looks for.
    RenderedExtent[0] = 9.5;
    RenderedExtent[1] = 47.3;
    RenderedExtent[2] = 9.7;
    RenderedExtent[3] = 47.1;
    messages_ = 0;
    // The lambda captures nothing, since the test cannot hand it an object. That is why the
    // message counter is static and has to be zeroed for each test.
    ShowMessageSeam = [](const char16_t*, int) { ++messages_; return 1; };
  }
  // The buffer and the seams are globals that outlive the fixture, so they are put back here to
  // keep one test's fakes out of the next.
  void TearDown() override {
    FreeMapBuffer();
    ShowMessageSeam = DefaultShowMessage;
    ChooseFileSeam = DefaultChooseFile;
  }
  // Sets the size and fills a fresh buffer. Tests that want another size call FreeMapBuffer first.
  // A failed ASSERT in here leaves only this helper, not the test that called it.
  void Allocate(int w, int h) {
    MapStyle.imageWidth = w;
    MapStyle.imageHeight = h;
    ASSERT_EQ(AllocateMapBuffer(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = MapImage + (size_t(y) * w + x) * 4;
        // At 37 by 23 no channel wraps: red reaches 180, green 198, and blue falls no lower than
        // 142. In wider images the cast wraps, so x = 52 gives 260 - 256 = 4.
        p[0] = uint8_t(x * 5);
        p[1] = uint8_t(y * 9);
        p[2] = uint8_t(200 - x - y);
        // Only alpha is zero in the 4 by 4 corner; the colours stay. A format compared with
        // tolerance 0 must therefore keep the colours under transparent pixels too.
        p[3] = (x < 4 && y < 4) ? 0 : 255;
      }
  }
  // Rows run from the top down without padding, four bytes a pixel in the order red, green, blue,
  // alpha. The row offset is computed as size_t so that large images do not overflow an int.
  const uint8_t* Pixel(int x, int y) const {
    return MapImage + (size_t(y) * MapStyle.imageWidth + x) * 4;
  }
  // Largest channel difference between the file (read with FreeImage) and
  // the map area starting at (x0, y0).
  int CompareWithFile(const std::string& path, int x0, int y0, int w, int h, bool alpha) {
    // TIFF files are read through GDAL, where all four bands are compared, whatever the alpha
    // argument says. The length test keeps the subtraction from going below zero on short paths.
    if (path.size() > 4 && path.substr(path.size() - 4) == ".tif") return CompareWithTiff(path, x0, y0, w, h);
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
    // 1000 is more than two bytes can differ by (255 at most), so a file that cannot be read fails
    // the check at every tolerance.
    if (!loaded) return 1000;
    // The conversion returns a new bitmap and leaves the loaded one alone, so each needs its own
    // unload.
    FIBITMAP* bitmap = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), w);
    EXPECT_EQ(int(FreeImage_GetHeight(bitmap)), h);
    int worst = 0;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = FreeImage_GetScanLine(bitmap, h - 1 - y);
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = Pixel(x0 + x, y0 + y);
        const uint8_t* q = row + x * 4;
        worst = std::max({worst, std::abs(q[FI_RGBA_RED] - p[0]), std::abs(q[FI_RGBA_GREEN] - p[1]),
                          std::abs(q[FI_RGBA_BLUE] - p[2])});
        if (alpha) worst = std::max(worst, std::abs(q[FI_RGBA_ALPHA] - p[3]));
      }
    }
    FreeImage_Unload(bitmap);
    return worst;
  }
  // GeoTIFF through GDAL, all four bands.
  int CompareWithTiff(const std::string& path, int x0, int y0, int w, int h) {
    GDALAllRegister();
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds) return 1000;
    EXPECT_EQ(ds->GetRasterXSize(), w);
    EXPECT_EQ(ds->GetRasterYSize(), h);
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    // The spacings ask for interleaved pixels as in MapImage: 4 bytes to the next pixel, w * 4 to
    // the next row (148 for w = 37), and 1 to the next band.
    const CPLErr err = ds->RasterIO(GF_Read, 0, 0, w, h, rgba.data(), w, h, GDT_Byte, 4, nullptr,
                                    4, GSpacing(w) * 4, 1, nullptr);
    // Closed before the error is looked at, so that a failed read does not leak the dataset.
    GDALClose(ds);
    if (err != CE_None) return 1000;
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k)
          worst = std::max(worst, std::abs(rgba[(size_t(y) * w + x) * 4 + k] - Pixel(x0 + x, y0 + y)[k]));
    return worst;
  }
  std::string folder_;
  static int messages_;
};
int ImageFilesTest::messages_ = 0;

TEST_F(ImageFilesTest, EveryFormatReadsBackWithItsPixelsAndSideFile) {
  struct Case {
    int format;
    const char* extension;
    bool alpha;
    int tolerance;  // JPEG and WebP are lossy
  } cases[] = {{0, ".bmp", false, 0}, {1, ".jpg", false, 40}, {2, ".png", true, 0},
               {3, ".ppm", false, 0}, {4, ".tga", true, 0},   {6, ".webp", true, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    AppSettings.imageFormat = uint16_t(c.format);
    const std::string chosen = folder_ + "map" + std::to_string(c.format);
    ChooseFileSeam = [](int, char16_t* path, const char16_t*, int) {
      return 1;  // the path set below stays as chosen
    };
    // The setting holds a whole file path without extension here, not just a folder. The save
    // starts from it and adds the extension of the format.
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(chosen));
    SaveCurrentMapImage();
    const std::string path = chosen + c.extension;
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
    EXPECT_LE(CompareWithFile(path, 0, 0, 37, 23, c.alpha), c.tolerance);
    const std::string side = ReadFileBytes(path + ".aux.xml");
    // The texts carry 15 decimals, enough to show that 47.3 has no exact double: it prints as
    // 47.299999999999997.
    EXPECT_NE(side.find("<GeoTransform> 9.500000000000000, 0.005405405405405, 0.000000000000000, 47.299999999999997"), std::string::npos)
        << side;
    EXPECT_EQ(ToUtf8(AppSettings.imagesFolder), chosen);  // as chosen, before the fix
  }
  EXPECT_EQ(messages_, 0);
}

TEST_F(ImageFilesTest, BmpAndPpmLayouts) {
  FreeMapBuffer();
  Allocate(4321, 10);
  SetChosen(folder_ + "wide.bmp");
  ASSERT_EQ(WriteMapBmp(), 0);
  const std::string bmp = ReadFileBytes(folder_ + "wide.bmp");
  // A row takes 4321 * 3 = 12963 bytes, padded to 12964; ten rows make 129640. The 54 bytes before
  // them are the 14-byte file header and the 40-byte info header.
  ASSERT_EQ(bmp.size(), 54u + 129640u);
  uint32_t fileSize, imageSize;
  // The sizes sit at offsets 2 and 34 of the file. They are copied out because a direct read
  // through a pointer could be misaligned.
  std::memcpy(&fileSize, bmp.data() + 2, 4);
  std::memcpy(&imageSize, bmp.data() + 34, 4);
  EXPECT_EQ(fileSize, 54u + 129640u);
  EXPECT_EQ(imageSize, 129640u);
  // The first row stored is the bottom map row, as blue, green, red.
  const uint8_t* p = Pixel(1, 9);
  EXPECT_EQ(uint8_t(bmp[54 + 3]), p[2]);
  EXPECT_EQ(uint8_t(bmp[54 + 4]), p[1]);
  EXPECT_EQ(uint8_t(bmp[54 + 5]), p[0]);
  EXPECT_EQ(bmp[54 + 12963], 0);  // padding byte of the row

  FreeMapBuffer();
  Allocate(2, 1);
  SetChosen(folder_ + "tiny.ppm");
  ASSERT_EQ(WriteMapPpm(), 0);
  const std::string ppm = ReadFileBytes(folder_ + "tiny.ppm");
  // Width and height stand on lines of their own, after a comment line. Two pixels of three bytes
  // follow, so the file is the header plus 6.
  const std::string header = "P6\n#Created with Tervisol 14\n2\n1\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 6);
  EXPECT_EQ(ppm.substr(0, header.size()), header);
  EXPECT_EQ(uint8_t(ppm[header.size() + 3]), Pixel(1, 0)[0]);
}

TEST_F(ImageFilesTest, SideFileTexts) {
  // Only the sizes change; the buffer is still 37 by 23. That works because the side file comes
  // from sizes and extent, not from pixels: 360 / 4320 = 0.0833 degrees.
  MapStyle.imageWidth = 4320;
  MapStyle.imageHeight = 2160;
  const double world[4] = {-180, 90, 180, -90};
  std::memcpy(RenderedExtent, world, sizeof world);
  SetChosen(folder_ + "world.png");
  ASSERT_EQ(WriteAuxXml(), 0);
  EXPECT_EQ(ReadFileBytes(folder_ + "world.png.aux.xml"),
            "<PAMDataset>\n  <GeoTransform> -180.000000000000000, 0.083333333333333, "
            "0.000000000000000, 90.000000000000000, 0.000000000000000, "
            "-0.083333333333333</GeoTransform>\n  <Metadata domain=\"IMAGE_STRUCTURE\">\n    "
            "<MDI key=\"INTERLEAVE\">PIXEL</MDI>\n  </Metadata>\n</PAMDataset>\n");
  // A piece of 8192 + 1024 pixels: the extent is divided by 8192.
  MapStyle.imageWidth = MapStyle.imageHeight = 9216;
  MapStyle.projection = 1;
  const double piece[4] = {0, 8192, 8192, 0};
  std::memcpy(RenderedExtent, piece, sizeof piece);
  SetChosen(folder_ + "piece.png");
  // The margin of 512 from SetUp comes off both sides: 9216 - 2 * 512 = 8192 pixels over 8192
  // metres, so a pixel is exactly 1.
  ASSERT_EQ(WriteAuxXmlCropped(), 0);
  const std::string text = ReadFileBytes(folder_ + "piece.png.aux.xml");
  EXPECT_EQ(text.rfind("<PAMDataset>\n  <SRS>PROJCS[\"Mercator Projection\"", 0), 0u);
  EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"3857\"]]</SRS>\n  <GeoTransform>"), std::string::npos);
  EXPECT_NE(text.find(" 1.000000000000000, 0.000000000000000, 8192.000000000000000, "
                      "0.000000000000000, -1.000000000000000</GeoTransform>"),
            std::string::npos);
}

TEST_F(ImageFilesTest, ExtensionFixers) {
  struct Case {
    void (*fix)();
    const char* in;
    const char* out;
  } cases[] = {{EnsureJpgExtension, "map.JPG", "map.jpg"},
               {EnsureJpgExtension, "map.jpeg", "map.jpeg.jpg"},
               {EnsureJpgExtension, "map", "map.jpg"},
               {EnsureTifExtension, "Bild.TIF", "Bild.tif"},
               {EnsureWebpExtension, "Bild", "Bild.webp"},
               {EnsureWebpExtension, "a.WebP", "a.webp"},
               {EnsurePngExtension, ".png", ".png.png"},  // the path must be longer
               {EnsureBmpExtension, "x.bmpx", "x.bmpx.bmp"}};
  // An extension that matches in any case is rewritten in lower case; anything else gets the
  // extension appended, so map.jpeg becomes map.jpeg.jpg.
  for (const Case& c : cases) {
    SetChosen(c.in);
    c.fix();
    EXPECT_EQ(Chosen(), c.out) << c.in;
  }
  U16Copy(ExportBasePath, kPathUnits, u"/maps/Alps/Alps.MBTiles");
  // Unlike the fixers in the table, this one works on ExportBasePath and leaves ChosenFilePath out
  // of it.
  EnsureMbtilesExtension();
  EXPECT_EQ(ToUtf8(ExportBasePath), "/maps/Alps/Alps.mbtiles");
}

TEST_F(ImageFilesTest, GeoTiffGeoreferenceInBothProjections) {
  GDALAllRegister();
  for (int projection : {0, 1}) {
    SCOPED_TRACE(projection);
    MapStyle.projection = projection;
    const std::string path = folder_ + "geo" + std::to_string(projection) + ".tif";
    SetChosen(path);
    ASSERT_EQ(SaveMapGeoTiff(), 0);
    GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->GetRasterXSize(), 37);
    EXPECT_EQ(ds->GetRasterCount(), 4);
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    EXPECT_DOUBLE_EQ(gt[0], 9.5);
    EXPECT_DOUBLE_EQ(gt[1], (9.7 - 9.5) / 37);
    EXPECT_DOUBLE_EQ(gt[3], 47.3);
    // The row step is negative because rows run southwards from the north edge: -0.2 / 23 degrees.
    EXPECT_DOUBLE_EQ(gt[5], (47.1 - 47.3) / 23);
    OGRSpatialReference srs(ds->GetProjectionRef());
    EXPECT_EQ(srs.IsProjected() != 0, projection == 1);
    EXPECT_NE(srs.IsGeographic() != 0, projection == 1);
    if (projection == 1) EXPECT_STREQ(srs.GetAttrValue("PROJECTION"), "Mercator_1SP");
    EXPECT_EQ(ds->GetRasterBand(4)->GetColorInterpretation(), GCI_AlphaBand);
    uint8_t rgba[4];
    for (int b = 0; b < 4; ++b)
      ASSERT_EQ(ds->GetRasterBand(b + 1)->RasterIO(GF_Read, 10, 7, 1, 1, &rgba[b], 1, 1, GDT_Byte,
                                                   0, 0, nullptr),
                CE_None);
    EXPECT_EQ(0, std::memcmp(rgba, Pixel(10, 7), 4));
    // Starts at 1 so that a read that stores nothing cannot pass for a transparent pixel.
    uint8_t corner = 1;
    EXPECT_EQ(ds->GetRasterBand(4)->RasterIO(GF_Read, 0, 0, 1, 1, &corner, 1, 1, GDT_Byte, 0, 0,
                                             nullptr),
              CE_None);
    EXPECT_EQ(corner, 0);  // transparent stays transparent
    GDALClose(ds);
  }
}

TEST_F(ImageFilesTest, PiecesLeaveTheirMarginOut) {
  FreeMapBuffer();
  Allocate(40, 30);
  // 5 pixels off each side of 40 by 30 leave 30 by 20, so the file is compared with the map from
  // (5, 5) on. The extent belongs to that inner part: 0.2 / 30 = 0.00667 degrees a pixel.
  PieceMarginPixels = 5;
  MapStyle.mapMode = 1;
  struct Case {
    int format;
    // A value of 1 outranks the image format: the last case asks for format 2, otherwise PNG, and
    // gets a .tif.
    uint16_t geotiffPieces;
    const char* extension;
  } cases[] = {{2, 0, ".png"}, {0, 0, ".bmp"}, {3, 0, ".ppm"}, {2, 1, ".tif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    AppSettings.imageFormat = uint16_t(c.format);
    AppSettings.geotiffPieces = c.geotiffPieces;
    SetChosen(folder_ + "piece_1_" + std::to_string(c.format + 10 * c.geotiffPieces));
    ASSERT_EQ(SaveMapImageByFormat(), 0);
    // Read after the save, because saving adds the extension to the chosen path.
    const std::string path = Chosen();
    ASSERT_EQ(path.substr(path.size() - std::strlen(c.extension)), c.extension);
    EXPECT_EQ(CompareWithFile(path, 5, 5, 30, 20, false), 0);
    EXPECT_NE(ReadFileBytes(path + ".aux.xml").find(", 0.006666666666667, "), std::string::npos);
  }
}

// Names the file system takes, up to 255 bytes with the extension: each kind
// of writer (our own, FreeImage's, GDAL's) saves the picture; a side file
// whose name would pass the limit cannot be made, and the user hears so.
TEST_F(ImageFilesTest, PictureNamesUpToTheFileSystemsLimit) {
  struct Case {
    int format;
    const char* extension;
    const char* character;  // the name is made of it
    size_t bytes;           // the picture's name with its extension
  } cases[] = {{0, ".bmp", "m", 244},           {2, ".png", "m", 247}, {5, ".tif", "m", 247},
               {2, ".png", "\xe5\x9c\xb0", 247}, {0, ".bmp", "m", 255}, {2, ".png", "m", 255},
               {5, ".tif", "m", 255}};
  ChooseFileSeam = [](int, char16_t*, const char16_t*, int) { return 1; };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " " + std::to_string(c.bytes) + " bytes");
    // The limit counts bytes, not characters. The three-byte character fills 247 - 4 = 243 bytes
    // with 81 repeats, and the later ASSERT checks that the length came out exactly.
    const std::string name = NameOfBytes(c.character, c.bytes - std::strlen(c.extension));
    AppSettings.imageFormat = uint16_t(c.format);
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(folder_ + name));
    messages_ = 0;
    SaveCurrentMapImage();
    const std::string path = folder_ + name + c.extension;
    ASSERT_EQ(name.size() + std::strlen(c.extension), c.bytes);
    EXPECT_EQ(CompareWithFile(path, 0, 0, 37, 23, c.format != 0), 0);
    // The side file's ending adds 8 bytes: 247 + 8 = 255 just fits, while 255 + 8 = 263 does not.
    // Then the picture is still saved and one message is shown.
    const bool sideFits = c.bytes + std::strlen(".aux.xml") <= 255;
    EXPECT_EQ(Exists(path + ".aux.xml"), sideFits);
    EXPECT_EQ(messages_, sideFits ? 0 : 1);
    EXPECT_EQ(TemporaryFilesBelow(folder_), std::vector<std::string>{});
    std::remove(path.c_str());
    std::remove((path + ".aux.xml").c_str());
  }
}

TEST_F(ImageFilesTest, FailuresLeaveNoFileAndSayIt) {
  // A folder that does not exist: nothing can be created there.
  const std::string missing = folder_ + "no-such-folder/map";
  for (int format : {0, 2, 3, 5}) {
    SCOPED_TRACE(format);
    AppSettings.imageFormat = uint16_t(format);
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, ToUtf16(missing));
    ChooseFileSeam = [](int, char16_t*, const char16_t*, int) { return 1; };
    messages_ = 0;
    SaveCurrentMapImage();
    EXPECT_EQ(messages_, 1);
  }
  // A BMP over 4 GiB cannot carry its size: refused before any byte.
  FreeMapBuffer();
  // 40000 * 40000 * 3 bytes is 4.8 billion, above the 4294967295 that the 32-bit size field of a
  // BMP can hold.
  MapStyle.imageWidth = 40000;
  MapStyle.imageHeight = 40000;
  uint8_t dummy[4] = {};
  // Gives the writer a non-null image of only four bytes, which is enough because it must refuse
  // before it reads a pixel.
  MapImage = dummy;
  SetChosen(folder_ + "huge.bmp");
  EXPECT_EQ(WriteMapBmp(), -1);
  EXPECT_FALSE(Exists(folder_ + "huge.bmp"));
  EXPECT_EQ(TemporaryFilesBeside(folder_ + "huge.bmp"), std::vector<std::string>{});
  // The pointer leads to a local array, so it has to be cleared before TearDown hands the buffer
  // to FreeMapBuffer.
  MapImage = nullptr;
  // Chooser cancelled: nothing written, no message.
  ChooseFileSeam = DefaultChooseFile;
  messages_ = 0;
  // The images folder still names the missing path from the loop above, where each attempted save
  // gave a message. A count of 0 therefore shows that no save was tried.
  SaveCurrentMapImage();
  EXPECT_EQ(messages_, 0);
}

}  // namespace
