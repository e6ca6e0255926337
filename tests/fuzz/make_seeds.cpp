// Writes the binary seed files of the harnesses with the program's own
// writers and checks that the readers accept each of them. Run by hand
// (target fuzz_make_seeds) with the seeds folder as argument when a file
// layout changes; the text seeds are written by hand.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <FreeImage.h>

#include "fuzz_support.h"
#include "places/places.h"
#include "render/look/background_tiles.h"
#include "render/render.h"

namespace {

std::string g_seeds;
int g_failures = 0;

void Put(const std::string& name, const void* data, size_t size) {
  std::ofstream out(g_seeds + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
}

void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  Put(name, bytes.data(), bytes.size());
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "seed not accepted: %s\n", what);
    ++g_failures;
  }
}

// A flat-coloured picture with a diagonal, R, G, B(, A).
std::vector<uint8_t> Picture(int edge, int channels) {
  std::vector<uint8_t> p(size_t(edge) * edge * channels);
  for (int y = 0; y < edge; ++y)
    for (int x = 0; x < edge; ++x) {
      uint8_t* px = &p[(size_t(y) * edge + x) * channels];
      px[0] = x == y ? 200 : 40;
      px[1] = 120;
      px[2] = uint8_t(x < edge / 2 ? 30 : 220);
      if (channels == 4) px[3] = 255;
    }
  return p;
}

std::vector<uint8_t> PngOf(FIBITMAP* bitmap) {
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
  BYTE* bytes = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &bytes, &size);
  std::vector<uint8_t> out(bytes, bytes + size);
  FreeImage_CloseMemory(memory);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds SEEDS-FOLDER\n");
    return 2;
  }
  g_seeds = argv[1];
  fuzz::Scratch();
  FreeImage_Initialise(FALSE);
  AppSettings.quality = 30;

  // Project: the default style as the project writer stores it.
  {
    ResetMapStyleDefaults();
    const std::u16string path = ToUtf16(g_seeds + "/project/default.prj");
    U16Copy(AppSettings.lastProjectPath, kSettingsTextUnits, path);
    Check(SaveProject() == 0, "project written");
    static MapStyleRecord record;
    Check(ReadStyleFile(path.c_str(), record, false) == 0, "project");
  }

  // Preset with its three previews, written into the presets folder.
  {
    const std::vector<uint8_t> rgb = Picture(kPresetPreviewEdge, 3);
    ResetMapStyleDefaults(PresetStyle);
    for (int i = 0; i < kPresetPreviewCount; ++i) {
      uint8_t* blob = nullptr;
      const size_t size = EncodeJxlPreview(rgb.data(), &blob);
      if (i == 0) Put("preset_preview/flat.jxl", blob, size);
      PresetPreviewBlobs[i] = blob;
      PresetStyle.presetPreviewSizes[i] = uint32_t(size);
    }
    std::filesystem::create_directories(ToUtf8(PresetsFolderPath()));
    U16Copy(PresetNames[0], kPresetNameUnits, u"previews.prs");
    PresetCount = 1;
    PresetSelected = 0;
    Check(SaveSelectedPreset() == 0, "preset written");
    const std::vector<uint8_t> preset = Slurp(ToUtf8(PresetsFolderPath()) + "previews.prs");
    Put("preset/previews.prs", preset);
    // The same without previews (quick to read), and in the older layout:
    // "PR12" and a shorter body.
    std::vector<uint8_t> bare(preset.begin(), preset.begin() + sizeof(MapStyleRecord));
    std::memset(bare.data() + offsetof(MapStyleRecord, presetPreviewSizes), 0,
                sizeof(PresetStyle.presetPreviewSizes));
    Put("preset/no-previews.prs", bare);
    std::vector<uint8_t> older(preset.begin(), preset.begin() + 8 + 14648);
    const uint32_t oldSignature = FourCC('P', 'R', '1', '2');
    std::memcpy(older.data(), &oldSignature, 4);
    Put("preset/older-layout.prs", older);
    Check(LoadPreset() == 0 && PresetStyleValid == 1, "preset");
    const std::vector<uint8_t> preview = Slurp(g_seeds + "/preset_preview/flat.jxl");
    PresetPreviewBlobs[0] = static_cast<uint8_t*>(std::malloc(preview.size()));
    std::memcpy(PresetPreviewBlobs[0], preview.data(), preview.size());
    PresetStyle.presetPreviewSizes[0] = uint32_t(preview.size());
    Check(DecodePresetPreview(0) == 1, "preset preview");
  }

  // Settings: the defaults as the settings writer stores them.
  {
    LoadProgramSettings();
    Check(SaveProgramSettings() == 0, "settings");
    const std::vector<uint8_t> bytes = Slurp(ToUtf8(UserSettingsFolder()) + "Tervisol.prf");
    Put("settings/defaults.prf", bytes);
  }

  // Export resume record.
  {
    ExportResumeRecord r{};
    r.pieceColumn = 3;
    r.pieceRow = 2;
    r.piecesDone = 7;
    U16Copy(r.projectPath, 512, u"/home/u/map.prj");
    U16Copy(r.outputFolder, 512, u"/home/u/out/");
    U16Copy(r.mapName, 64, u"Wendelstadt");
    Put("resume/record.mmp", &r, sizeof r);
    // One record for each way the loader takes or refuses one.
    ExportResumeRecord longest = r;  // the longest texts taken; the project path unterminated
    for (int i = 0; i < 512; ++i) longest.projectPath[i] = u'p';
    for (int i = 0; i < 511; ++i) longest.outputFolder[i] = i == 0 || i == 510 ? u'/' : u'f';
    for (int i = 0; i < 63; ++i) longest.mapName[i] = u'n';
    Put("resume/longest.mmp", &longest, sizeof longest);
    ExportResumeRecord wide = r;  // a name beyond the basic plane, in a surrogate pair
    U16Copy(wide.mapName, 64, u"Z\u00fcrich \U0001F5FA");
    Put("resume/wide-name.mmp", &wide, sizeof wide);
    const struct {
      const char* file;
      const char16_t* name;
      int32_t row;
      const char16_t* folder;
    } refused[] = {
        {"resume/dotdot.mmp", u"..", 2, u"/home/u/out/"},
        {"resume/slash.mmp", u"../etc/x", 2, u"/home/u/out/"},
        {"resume/lone-surrogate.mmp", u"map\xD800", 2, u"/home/u/out/"},
        {"resume/negative-row.mmp", u"Wendelstadt", -1, u"/home/u/out/"},
        {"resume/no-folder.mmp", u"Wendelstadt", 2, u""},
    };
    for (const auto& c : refused) {
      ExportResumeRecord bad = r;
      std::memset(bad.mapName, 0, sizeof bad.mapName);
      std::memset(bad.outputFolder, 0, sizeof bad.outputFolder);
      for (int i = 0; c.name[i] != 0; ++i) bad.mapName[i] = c.name[i];
      for (int i = 0; c.folder[i] != 0; ++i) bad.outputFolder[i] = c.folder[i];
      bad.pieceRow = c.row;
      Put(c.file, &bad, sizeof bad);
    }
    std::vector<uint8_t> longer(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r + 1));
    longer.push_back(0);  // one byte more than a record
    Put("resume/one-byte-more.mmp", longer);
  }

  // Background tiles: a JPEG XL and a PNG colour tile, a 16-bit elevation PNG.
  {
    const std::vector<uint8_t> rgba = Picture(512, 4);
    uint8_t* blob = nullptr;
    const size_t size = EncodeJxlTile(rgba.data(), rgba.size(), 512, 512, &blob);
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), blob, blob + size);
    std::free(blob);
    Check(DecodeColourTile(seed.data() + 1, seed.size() - 1), "jxl colour tile");
    Put("background_tile/colour.jxl", seed);

    FIBITMAP* colour = FreeImage_Allocate(512, 512, 24);
    std::vector<uint8_t> png{0};
    const std::vector<uint8_t> encoded = PngOf(colour);
    png.insert(png.end(), encoded.begin(), encoded.end());
    FreeImage_Unload(colour);
    Check(DecodeColourTile(png.data() + 1, png.size() - 1), "png colour tile");
    Put("background_tile/colour.png", png);

    FIBITMAP* heights = FreeImage_AllocateT(FIT_UINT16, 257, 257);
    for (int y = 0; y < 257; ++y) {
      uint16_t* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(heights, y));
      for (int x = 0; x < 257; ++x) row[x] = uint16_t(400 + x + y);
    }
    std::vector<uint8_t> elevation{1};
    const std::vector<uint8_t> grey = PngOf(heights);
    elevation.insert(elevation.end(), grey.begin(), grey.end());
    FreeImage_Unload(heights);
    Check(DecodeElevationTile(elevation.data() + 1, elevation.size() - 1), "elevation tile");
    Put("background_tile/elevation.png", elevation);
  }

  // Child tiles of a 64-pixel pyramid in PNG and JPEG XL.
  {
    const std::vector<uint8_t> rgba = Picture(64, 4);
    TileFolderPath = fuzz::Scratch() + "seedtiles";
    MapStyle.tileSize = 64;
    AppSettings.tilesAsMbtiles = 0;
    for (int format : {1, 4}) {
      AppSettings.tileFormat = uint16_t(format);
      const std::string path = TileFolderPath + "/3/2/5." + TileExtension(format);
      std::filesystem::create_directories(TileFolderPath + "/3/2");
      Check(WriteTileByFormat(path.c_str(), 3, 2, 5, rgba.data(), 64, 64) == 0, "child tile");
      std::vector<uint8_t> tile(size_t(64) * 64 * 4);
      Check(ReduceChildTile(3, 2, 5, 0, 0, tile.data()) == 1, "child tile read");
      std::vector<uint8_t> seed{uint8_t(format)};
      const std::vector<uint8_t> bytes = Slurp(path);
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      Put(std::string("child_tile/tile.") + TileExtension(format), seed);
    }
  }
  FreeImage_DeInitialise();
  return g_failures == 0 ? 0 : 1;
}
