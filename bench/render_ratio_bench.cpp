// The render pipeline against one Mapnik pass of the same written
// definitions, side by side in one run, on the Liechtenstein bench data:
//  - the full render (RenderMap: workers, scheduler, compositing) against
//    one single-threaded render of all the classes' definitions merged into
//    one map, at 2048 and 4096 pixels in both projections, warm, medians,
//    with the peak memory of each;
//  - an MBTiles export of one piece (zoom-15 tiles per second until the
//    lower levels start) against single-pass 8 x 8 metatiles of the same
//    tiles written by the same PNG writer into an MBTiles file.
// The merged map takes the first definition's Map element and font sets,
// then every class's font sets and styles (a style name already taken gets
// the prefix "c<class>_", and the class's layers follow the rename) and the
// layers in class order.
//
// Usage: render_ratio_bench [--sizes 2048,4096] [--runs 3] [--export]
//   [--export-piece 8192] [--projections 0,1] [--unrecorded]
// --unrecorded makes layer buffers that do not record their writes (the
// finishing sweep then reads every row), to compare with where they do.
// Run it on an otherwise idle machine; pin it with taskset to compare with
// the base edition on one core.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/map_library.h"
#include "platform/platform.h"
#include "render/layer_buffers.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "stylewriter/render_worker_fields.h"
#include "stylewriter/stylewriter.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// ---- Memory ------------------------------------------------------------------------

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}
// Resets the peak resident size to the current one (Linux 4.0 and later).
void ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
}
double PeakMb() { return StatusKb("VmHWM:") / 1024.0; }
double ResidentMb() { return StatusKb("VmRSS:") / 1024.0; }

// ---- Set-up (the same data folder as render_map_bench) --------------------------------

std::string DataFolder;

bool SetUpRendering() {
  const std::string data = BenchDataFolderWithRegistry();
  if (data.empty()) return false;
  const std::string build = TV_BUILD_DIR;
  const std::string temp = build + "/bench-data/tmp-" + std::to_string(getpid());
  MakeFolders(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  DataFolder = data + "/";
  DatabaseFolder = DataFolder;
  LoadRegionCoverageGrid(build + "/bench-data/sqliteArea.bin");
  DetectRegionDatabases();
  const std::string fonts = build + "/program/lib/mapnik/fonts";
  const std::string fontFolder =
      Exists(fonts + "/DejaVuSans.ttf") ? fonts : "/usr/share/fonts/truetype/dejavu";
  if (init_map(ProgramFolder().c_str()) != 0 || init_fonts(ToUtf16(fontFolder).c_str()) != 0)
    return false;
  StartRenderWorkers();
  return true;
}

void SetMap(int size, int projection) {
  SetLiechtensteinMap(size, projection);
  RenderCancelled = 0;
}

void ReleaseWorkerBuffers() {
  WaitForIdleRenderWorkers();
  for (RenderWorker* worker : RenderWorkers)
    if (worker) SendWorkerRequest(worker, WorkerRequest(kRequestReleaseBuffer, 0));
}

// ---- The merged definition ----------------------------------------------------------

struct Element {
  std::string tag, name, text;
};

// The top-level elements between <Map ...> and </Map>.
bool SplitDefinition(const std::string& xml, std::string& mapTag, std::vector<Element>& out) {
  const size_t open = xml.find("<Map");
  if (open == std::string::npos) return false;
  const size_t openEnd = xml.find('>', open);
  const size_t close = xml.rfind("</Map>");
  if (openEnd == std::string::npos || close == std::string::npos) return false;
  mapTag = xml.substr(open, openEnd + 1 - open);
  size_t i = openEnd + 1;
  while (i < close) {
    const size_t lt = xml.find('<', i);
    if (lt == std::string::npos || lt >= close) break;
    if (xml.compare(lt, 4, "<!--") == 0) {
      i = xml.find("-->", lt) + 3;
      continue;
    }
    // Walk the element's tags, counting depth; quotes may hold '>'.
    size_t p = lt;
    int depth = 0;
    do {
      const size_t tagStart = xml.find('<', p);
      if (tagStart == std::string::npos) return false;
      if (xml.compare(tagStart, 4, "<!--") == 0) {
        p = xml.find("-->", tagStart) + 3;
        continue;
      }
      size_t q = tagStart + 1;
      char quote = 0;
      for (; q < xml.size(); ++q) {
        const char ch = xml[q];
        if (quote) {
          if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
          quote = ch;
        } else if (ch == '>') {
          break;
        }
      }
      if (xml[tagStart + 1] == '/') --depth;
      else if (xml[q - 1] != '/') ++depth;
      p = q + 1;
    } while (depth > 0);
    Element e;
    e.text = xml.substr(lt, p - lt);
    size_t nameEnd = lt + 1;
    while (nameEnd < xml.size() && std::isalnum(static_cast<unsigned char>(xml[nameEnd]))) ++nameEnd;
    e.tag = xml.substr(lt + 1, nameEnd - lt - 1);
    const size_t attr = e.text.find("name=\"");
    const size_t tagEnd = e.text.find('>');
    if (attr != std::string::npos && attr < tagEnd) {
      const size_t from = attr + 6;
      e.name = e.text.substr(from, e.text.find('"', from) - from);
    }
    out.push_back(std::move(e));
    i = p;
  }
  return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Writes the definition of every class the scheduler would hand to a worker
// for the live record, merged into one map. Returns the number of classes.
int WriteMergedDefinition(const std::string& path, int* layerCount) {
  RenderWorker writer;
  writer.style = MapStyle;
  writer.databaseFolder = DataFolder;
  writer.mapRendered = 1;
  writer.viewMode = 1;
  const std::string classPath = path + ".class";
  std::string mapTag, fontSets, styles, layers;
  std::set<std::string> styleNames, fontSetNames;
  int classes = 0;
  *layerCount = 0;
  for (int c = 0; c < kLayerClassCount; ++c) {
    if (c == 0 && MapStyle.backgroundMode > 1) continue;
    if (IsLayerClassVisible(c, ScaleDenominator) != 1 &&
        !(c == 82 && MapStyle.transparentAreas == 0 && MapStyle.oceanStyle == 0))
      continue;
    writer.CollectRegions(c);
    bool any = false;
    for (int k = 0; k < kRegionCount; ++k) {
      writer.regionFlags[k] = writer.regionFlags[k] && RegionInstalled[k];
      any = any || writer.regionFlags[k];
    }
    if (!any || writer.WriteMapDefinition(classPath.c_str(), c) != 1) continue;
    std::string tag;
    std::vector<Element> elements;
    if (!SplitDefinition(writer.writerScratch, tag, elements)) continue;
    if (mapTag.empty()) mapTag = tag;
    ++classes;
    std::map<std::string, std::string> renamed;
    for (Element& e : elements) {
      if (e.tag == "FontSet") {
        if (fontSetNames.insert(e.name).second) fontSets += e.text + "\n";
      } else if (e.tag == "Style") {
        if (!styleNames.insert(e.name).second) {
          const std::string fresh = "c" + std::to_string(c) + "_" + e.name;
          renamed[e.name] = fresh;
          ReplaceAll(e.text, "name=\"" + e.name + "\"", "name=\"" + fresh + "\"");
          styleNames.insert(fresh);
        }
        styles += e.text + "\n";
      }
    }
    for (Element& e : elements) {
      if (e.tag != "Layer") continue;
      for (const auto& [from, to] : renamed)
        ReplaceAll(e.text, "<StyleName>" + from + "</StyleName>", "<StyleName>" + to + "</StyleName>");
      layers += e.text + "\n";
      ++*layerCount;
    }
  }
  std::remove(classPath.c_str());
  std::ofstream out(path, std::ios::trunc);
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << mapTag << "\n"
      << fontSets << styles << layers << "</Map>\n";
  return classes;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// ---- Full render against the single pass ------------------------------------------------

void CompareFullRender(int size, int projection, int runs) {
  SetMap(size, projection);
  if (AllocateMapBuffer() != 0) {
    std::printf("%5d %-10s no memory for the map\n", size, projection ? "mercator" : "wgs84");
    return;
  }
  // Warm: buffers of this size, loaded maps, file caches.
  RenderMap(0, 0, 0);
  std::vector<double> pipeline;
  double composite = 0.0, pipelinePeak = 0.0;
  for (int i = 0; i < runs; ++i) {
    RenderCancelled = 0;
    ResetPeak();
    const auto start = Clock::now();
    RenderMap(0, 0, 0);
    pipeline.push_back(Seconds(start));
    pipelinePeak = std::max(pipelinePeak, PeakMb());
    composite += RenderCompositeSeconds;
  }
  ReleaseWorkerBuffers();
  FreeMapBuffer();
  const double restingAfterPipeline = ResidentMb();

  // The single pass over the same area (the render has widened it).
  const std::string merged = TempFolder() + "merged_map.xml";
  int layerCount = 0;
  const int classes = WriteMergedDefinition(merged, &layerCount);
  MapContext context;
  std::vector<double> single;
  double singlePeak = 0.0;
  if (load_map(context, merged.c_str(), size, size) != 0) {
    std::printf("the merged definition %s does not load\n", merged.c_str());
    return;
  }
  for (int i = 0; i <= runs; ++i) {
    ResetPeak();
    const auto start = Clock::now();
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    double x0, y0, x1, y1;
    render_to_buffer(context, MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
                     MapStyle.areaSouth, pixels.data(), size, size, &x0, &y0, &x1, &y1, nullptr,
                     projection);
    if (i > 0) {  // the first one warms
      single.push_back(Seconds(start));
      singlePeak = std::max(singlePeak, PeakMb());
    }
  }
  const double p = Median(pipeline), s = Median(single);
  std::printf("%5d %-9s pipeline %7.3f s (composite %5.3f s) peak %7.0f MB | single pass %7.3f s "
              "(%d classes, %d layers) peak %6.0f MB | ratio %5.2f | resting %5.0f MB\n",
              size, projection ? "mercator" : "wgs84", p, composite / std::max(runs, 1),
              pipelinePeak, s, classes, layerCount, singlePeak, s > 0 ? p / s : 0.0,
              restingAfterPipeline);
  std::fflush(stdout);
}

// ---- MBTiles export against single-pass metatiles ----------------------------------------

double LowerLevelsStart = 0.0;
Clock::time_point ExportStart;
int NoteProgress(int, float, const char* text, int) {
  if (text && LowerLevelsStart == 0.0 && std::strcmp(text, "Die unteren Kacheln berechnen...") == 0)
    LowerLevelsStart = Seconds(ExportStart);
  return 0;
}
std::string ChosenPath;
int ChooseBenchFile(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(ChosenPath));
  return 1;
}

int CountTiles(const std::string& path, int zoom) {
  sqlite3* db = nullptr;
  int n = 0;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tiles WHERE zoom_level = ?", -1, &st,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_int(st, 1, zoom);
      if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

void CompareExport(int pieceSize, int projection) {
  constexpr int kZoom = 15;
  ResetMapStyleDefaults();
  MapStyle.projection = projection;
  MapStyle.mapMode = 2;
  MapStyle.zoomLevel = kZoom;
  MapStyle.tileSize = 512;
  // One piece of the grid around Vaduz: a small area inside one piece.
  MapStyle.areaWest = 9.515;
  MapStyle.areaEast = 9.525;
  MapStyle.areaNorth = 47.145;
  MapStyle.areaSouth = 47.135;
  MapStyle.imageWidth = MapStyle.imageHeight = 1024;
  ViewMode = 1;
  RenderCancelled = 0;
  AppSettings.tilesAsMbtiles = 1;
  AppSettings.tileFormat = 1;
  ExportPieceSizeOverride = pieceSize;
  const std::string folder = TempFolder() + "export-" + std::to_string(projection) + "/";
  MakeFolders(folder);
  ChosenPath = folder + "Bench.mbtiles";
  const std::string db = folder + "Bench/Bench.mbtiles";
  std::remove(db.c_str());
  ChooseFileSeam = ChooseBenchFile;
  UpdateDualProgressSeam = NoteProgress;
  MbtilesUpdateMode = 0;
  LowerLevelsStart = 0.0;
  ResetPeak();
  ExportStart = Clock::now();
  ExportMap();
  const double total = Seconds(ExportStart);
  const double exportPeak = PeakMb();
  const int tiles = CountTiles(db, kZoom);
  const double topSeconds = LowerLevelsStart > 0 ? LowerLevelsStart : total;
  UpdateDualProgressSeam = DefaultUpdateDualProgress;
  ChooseFileSeam = DefaultChooseFile;
  ExportPieceSizeOverride = 0;

  // The same tiles as 8 x 8 metatiles of one pass of the merged map, written
  // by the same PNG writer into a fresh MBTiles file. The export leaves the
  // grid's extent in RenderedExtent: west, north, east, south in degrees
  // (geographic), or metres from the world's west and north edges (Mercator,
  // where [1] is the south edge and [3] the north edge).
  const int tilesAcross = pieceSize / 512;
  const int metas = std::max(1, tilesAcross / 8);
  const double e0 = RenderedExtent[0], e1 = RenderedExtent[1], e2 = RenderedExtent[2],
               e3 = RenderedExtent[3];
  auto metatileArea = [&](int mx, int my, double& w, double& n, double& e, double& s) {
    if (projection == 0) {
      w = e0 + (e2 - e0) * mx / metas;
      e = e0 + (e2 - e0) * (mx + 1) / metas;
      n = e1 - (e1 - e3) * my / metas;
      s = e1 - (e1 - e3) * (my + 1) / metas;
    } else {
      w = (e0 + (e2 - e0) * mx / metas) * 360.0 / kEarthCircumference - 180.0;
      e = (e0 + (e2 - e0) * (mx + 1) / metas) * 360.0 / kEarthCircumference - 180.0;
      n = MercatorYToLatitude(e3 + (e1 - e3) * my / metas);
      s = MercatorYToLatitude(e3 + (e1 - e3) * (my + 1) / metas);
    }
  };
  MapStyle.mapMode = 0;
  MapStyle.imageWidth = MapStyle.imageHeight = 4096;
  metatileArea(0, 0, MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
               MapStyle.areaSouth);
  ScaleDenominator = getScaleDenominator(MainMapContext, MapStyle.areaWest, MapStyle.areaNorth,
                                         MapStyle.areaEast, MapStyle.areaSouth, 4096, 4096,
                                         projection);
  const std::string merged = TempFolder() + "merged_tiles.xml";
  int layers = 0;
  WriteMergedDefinition(merged, &layers);
  MapContext context;
  const std::string metaDb = folder + "Meta.mbtiles";
  std::remove(metaDb.c_str());
  ResetPeak();
  const auto start = Clock::now();
  int written = 0;
  if (load_map(context, merged.c_str(), 4096, 4096) == 0 &&
      OpenMbtilesOutput(metaDb.c_str(), "Meta") == 0) {
    std::vector<uint8_t> meta(size_t(4096) * 4096 * 4), tile(size_t(512) * 512 * 4);
    for (int my = 0; my < metas; ++my)
      for (int mx = 0; mx < metas; ++mx) {
        double w, n, e, s, a, b, c, d;
        metatileArea(mx, my, w, n, e, s);
        render_to_buffer(context, w, n, e, s, meta.data(), 4096, 4096, &a, &b, &c, &d, nullptr,
                         projection);
        for (int ty = 0; ty < 8; ++ty)
          for (int tx = 0; tx < 8; ++tx) {
            for (int row = 0; row < 512; ++row)
              std::memcpy(&tile[size_t(row) * 512 * 4],
                          &meta[(size_t(ty * 512 + row) * 4096 + size_t(tx) * 512) * 4], 512 * 4);
            if (WritePngTile(nullptr, kZoom, mx * 8 + tx, my * 8 + ty, tile.data(), 512, 512) == 0)
              ++written;
          }
      }
    CloseMbtilesOutput();
  }
  const double metaSeconds = Seconds(start);
  const double metaPeak = PeakMb();
  const double exportRate = tiles / std::max(topSeconds, 1e-9);
  const double metaRate = written / std::max(metaSeconds, 1e-9);
  std::printf("export %5d-px piece %-9s %4d z15 tiles in %6.2f s (%6.1f tiles/s, whole export "
              "%6.2f s) peak %7.0f MB | metatiles %4d tiles in %6.2f s (%6.1f tiles/s) peak %6.0f "
              "MB | export/metatile rate %5.2f\n",
              pieceSize, projection ? "mercator" : "wgs84", tiles, topSeconds, exportRate, total,
              exportPeak, written, metaSeconds, metaRate, metaPeak,
              metaRate > 0 ? exportRate / metaRate : 0.0);
  std::fflush(stdout);
}

std::vector<int> IntList(const char* text) {
  std::vector<int> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::atoi(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {2048, 4096}, projections = {0, 1};
  int runs = 3, piece = 8192;
  bool exportToo = false, renders = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--sizes" && i + 1 < argc) sizes = IntList(argv[++i]);
    else if (a == "--projections" && i + 1 < argc) projections = IntList(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--export") exportToo = true;
    else if (a == "--export-only") exportToo = true, renders = false;
    else if (a == "--export-piece" && i + 1 < argc) piece = std::atoi(argv[++i]);
    else if (a == "--unrecorded") SetLayerWriteRecording(false);
    else {
      std::fprintf(stderr,
                   "usage: %s [--sizes 2048,4096] [--projections 0,1] [--runs 3] [--export] "
                   "[--export-only] [--export-piece 8192] [--unrecorded]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!SetUpRendering()) {
    std::fprintf(stderr, "no bench data (needs ../shared/data and the data builder)\n");
    return 1;
  }
  std::printf("edition %d, %d workers, %ld processors online; resting %0.f MB\n", TV_EDITION,
              kRenderWorkerCount, sysconf(_SC_NPROCESSORS_ONLN), ResidentMb());
  if (renders)
    for (int size : sizes)
      for (int projection : projections) CompareFullRender(size, projection, runs);
  if (exportToo)
    for (int projection : projections) CompareExport(piece, projection);
  StopRenderWorkers();
  WaitRenderWorkersEnded(30000);
  return 0;
}
