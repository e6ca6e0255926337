// tervisol-databuilder: builds the data folder and the program-folder data
// files that the program renders from. See usage() for the commands.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <sqlite3.h>

#include "databuilder.h"

namespace {
// Goes to stderr, apart from the progress lines on stdout. Every caller returns 2 afterwards, the
// exit code for a wrong command line.
void Usage() {
  std::fputs(
      "usage:\n"
      "  tervisol-databuilder build --input EXTRACT.osm[.pbf] --output DATAFOLDER\n"
      "        [--region NAME] [--world FOLDER | --world-topojson FOLDER] [--places LIST.tsv]\n"
      "        [--marble FOLDER] [--background-cache FOLDER] [--no-coastline]\n"
      "      Builds a complete data folder: the regional theme databases of the\n"
      "      extract's region (from its location unless --region is given), the world\n"
      "      and ocean shapes (copied from FOLDER, or made from the world-atlas TopoJSON\n"
      "      files in FOLDER), the background rasters and the symbol pictures. The folder\n"
      "      is built beside DATAFOLDER under a temporary name and renamed at the end.\n"
      "      Inside the extract's area the land and the sea come from its\n"
      "      natural=coastline ways (closed along the area's edge where they leave it);\n"
      "      a coastline with gaps or drawn the wrong way round is reported and the\n"
      "      world outline kept. --no-coastline keeps the world outline regardless.\n"
      "      --places fills missing populations of places from a GeoNames-style list\n"
      "      (tab-separated, with the columns name, population, lon and lat).\n"
      "      The background pictures (satellite and ocean tiles, GeoTIFF rasters,\n"
      "      elevation tiles) come from the Blue Marble picture and the SRTM30 relief\n"
      "      of marble-qt-data in FOLDER (default /usr/share/marble/data/maps/earth);\n"
      "      with --background-cache they are made once into that folder (again only\n"
      "      when a source changes) and hard-linked into every data folder.\n"
      "  tervisol-databuilder grid DATAFOLDER OUTPUT.bin\n"
      "      Writes the region coverage grid (sqliteArea.bin) of a data folder.\n"
      "  tervisol-databuilder noise OUTPUT.bin\n"
      "      Writes the 1024 x 1024 Perlin noise table (perlinnoise.bin).\n"
      "  tervisol-databuilder symbols FOLDER\n"
      "      Draws the symbol pictures into FOLDER.\n"
      "  tervisol-databuilder demo-osm OUTPUT.osm\n"
      "      Writes the demo extract of a fictional town.\n",
      stderr);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Removes what interrupted builds left beside the output folder: temporary
// folders of builder processes that no longer run.
void RemoveAbandonedFolders(const std::string& output) {
  // A bare name such as "data" has an empty parent path, which cannot be listed, so "." stands in
  // for it.
  std::filesystem::path out(output);
  std::filesystem::path parent = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  // With ec given, a parent that cannot be opened yields an empty loop rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
    std::string name = entry.path().filename().string();
    std::string base = out.filename().string();
    for (const char* mark : {".building-", ".old-"}) {
      std::string prefix = base + mark;
      if (name.rfind(prefix, 0) != 0) continue;
      // For output "data", the entry "data.building-4711" gives 4711. A suffix without leading
      // digits gives 0 and is left alone.
      long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves it
      // gone; EPERM means it runs under another user, so its folder stays. The pid > 0 test
      // matters because kill takes 0 and negative numbers as process groups.
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) RemoveTree(entry.path().string());
    }
  }
}

// The temporary names are made by appending to the output path: "data/" would give
// "data/.building-4711", inside the folder instead of beside it. A lone "/" is kept.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Returns 0 when the new folder is in place, 2 for a wrong command line or unknown region, and 1
// for other failures. Once the temporary folder is begun, the steps are chained through result:
// the first failure makes the later ones skip, and control still reaches the clean-up at the end,
// so a new step must test result and not return early.
int BuildDataFolder(int argc, char** argv) {
  std::string input, output, region, world, topojson, places, cache;
  std::string marble = DefaultMarbleFolder;
  bool coastline = true;
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    auto value = [&](std::string* target) {
      // Takes the next argument by advancing the loop's own i, captured by reference; false when
      // the option is the last argument.
      if (i + 1 >= argc) return false;
      *target = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--input") ok = value(&input);
    else if (arg == "--output") ok = value(&output);
    else if (arg == "--region") ok = value(&region);
    else if (arg == "--world") ok = value(&world);
    else if (arg == "--world-topojson") ok = value(&topojson);
    else if (arg == "--places") ok = value(&places);
    else if (arg == "--marble") ok = value(&marble);
    else if (arg == "--background-cache") ok = value(&cache);
    else if (arg == "--no-coastline") coastline = false;
    else ok = false;
    if (!ok) {
      Usage();
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    Usage();
    return 2;
  }
  output = StripTrailingSlashes(output);
  if (!region.empty() && RegionIndexOfName(region) < 0) {
    Fail("unknown region '%s' (africa, antarctica, asia, australia, namerica, camerica, samerica, europe)",
         region.c_str());
    return 2;
  }
  if (!world.empty() && !IsDirectory(world)) {
    Fail("world folder %s does not exist", world.c_str());
    return 1;
  }
  if (!topojson.empty() && !IsDirectory(topojson)) {
    Fail("TopoJSON folder %s does not exist", topojson.c_str());
    return 1;
  }

  auto start = std::chrono::steady_clock::now();
  sqlite3* staging = nullptr;
  StagingSummary summary;
  if (StageOsmExtract(input, &staging, &summary) != 0) return 1;
  std::printf("read %s: %lld points, %lld lines, %lld polygons (%.2f s)\n", input.c_str(),
              static_cast<long long>(summary.points), static_cast<long long>(summary.lines),
              static_cast<long long>(summary.polygons), Seconds(start));
  // Has to come before WriteThemeDatabases, which reads the same staging database and so picks up
  // the populations filled in here.
  if (!places.empty()) {
    int filled = 0;
    if (FillPopulationFromPlaceList(staging, places, summary, &filled) != 0) {
      sqlite3_close(staging);
      return 1;
    }
    std::printf("populations of %d places taken from %s\n", filled, places.c_str());
  }
  if (region.empty()) {
    // Without objects there is no bounding box whose centre could be looked up. With --region
    // given, an empty extract is accepted.
    if (summary.points + summary.lines + summary.polygons == 0) {
      sqlite3_close(staging);
      Fail("%s holds no mapped objects; give the region with --region", input.c_str());
      return 1;
    }
    // The region is that of the centre of the box: west 9.4, east 9.6, south 47.0 and north 47.2
    // look up longitude 9.5, latitude 47.1. An extract spanning two regions therefore gets just
    // one.
    region = BuilderRegionNames[RegionOfLocation((summary.west + summary.east) / 2, (summary.south + summary.north) / 2)];
  }

  RemoveAbandonedFolders(output);
  // Lies beside the output so that the final rename stays within one file system. The process id
  // keeps simultaneous builds apart and is what RemoveAbandonedFolders reads back from the name.
  std::string temp = output + ".building-" + std::to_string(getpid());
  // A leftover can carry this very process id if the system has reused it. RemoveAbandonedFolders
  // sees that id as running and keeps the folder, so it is cleared here.
  RemoveTree(temp);
  int result = MakeFolders(temp);
  if (result == 0) result = WriteThemeDatabases(staging, temp, region);
  std::printf("theme databases of %s written (%.2f s)\n", region.c_str(), Seconds(start));
  const bool shapes = !world.empty() || !topojson.empty();
  // When both --world and --world-topojson are given, --world wins and the TopoJSON folder goes
  // unused.
  if (result == 0 && !world.empty()) result = CopyWorldFiles(world, temp + "/world");
  if (result == 0 && world.empty() && !topojson.empty())
    result = MakeWorldFilesFromTopoJson(topojson, temp + "/world");
  CoastLand coast;
  ExtractBox coastBox;
  // Needs both the staging database, closed just below, and the world.shp that the step above put
  // into the temporary folder.
  if (result == 0 && shapes && coastline)
    result = CoastOfExtract(staging, input, summary, temp + "/world/world.shp", &coast, &coastBox);
  sqlite3_close(staging);
  BackgroundSources sources;
  // An empty text means that all sources were found and sources is usable; otherwise it says what
  // is missing. Missing pictures do not fail the build: they select the simpler rasters further
  // down.
  const std::string missing = MissingBackgroundSources(marble, &sources);
  if (result == 0) {
    // The pictures are made from the world outline's sea, once for every
    // folder; the coast's own sea is put into the relief below.
    if (shapes) sources.oceanShapes = temp + "/world/ocean.shp";
    auto backgrounds = std::chrono::steady_clock::now();
    if (missing.empty()) {
      if (!shapes)
        std::fprintf(stderr,
                     "tervisol-databuilder: no world shapes: the ocean pictures are left out and the sea of the "
                     "elevation is taken from the relief's grey levels\n");
      // Without a cache the pictures are made straight into the temporary folder. The cached ones
      // serve other extracts too, which is why this runs before the extract's own coast is spliced
      // into the shapes.
      result = cache.empty() ? BuildBackgrounds(sources, temp)
                             : BackgroundsFromCache(sources, StripTrailingSlashes(cache), temp);
      std::printf("background pictures ready (%.2f s)\n", Seconds(backgrounds));
    } else {
      std::fprintf(stderr, "tervisol-databuilder: no satellite, ocean or relief backgrounds: %s\n", missing.c_str());
    }
  }
  // A coastline with recorded problems is not spliced in, and the build goes on with the world
  // outline.
  if (result == 0 && coast.hasCoast && coast.problems.empty()) {
    auto spliced = std::chrono::steady_clock::now();
    result = SpliceCoastIntoWorldShapes(coast, coastBox, temp + "/world");
    // 1 is no failure but means that the outline was kept. It is reset to 0, or the steps below
    // would be skipped and the finished folder thrown away.
    if (result == 1) {
      std::fprintf(stderr, "tervisol-databuilder: coastline: the world outline is kept for this extract's area\n");
      result = 0;
    } else if (result == 0) {
      // Runs after the splice because it takes the sea from the ocean.shp just changed. With
      // sources missing, no elevation tiles were built that could be patched.
      if (missing.empty())
        result = PatchElevationSea(coastBox, temp + "/world/ocean.shp", sources.reliefFolder,
                                   temp + "/elevation/elevation.mbtiles");
      std::printf("land and sea of the extract's area from its coastline (%.2f s)\n", Seconds(spliced));
    }
  }
  // The fallback when the picture sources are missing: rasters made from the shapes alone. It
  // comes after the splice, so they show the extract's own coast.
  if (result == 0 && shapes && !missing.empty()) result = WriteBackgroundRasters(temp + "/world", temp + "/bluemarble");
  if (result == 0 && shapes) std::printf("world shapes and background rasters written (%.2f s)\n", Seconds(start));
  if (result == 0) result = DrawSymbolPictures(temp + "/symbols");
  if (result == 0) {
    std::string stamp = "region=" + region + "\ninput=" + input + "\n";
    if (!places.empty()) stamp += "places=" + places + "\n";
    // Written before the swap, so the record of region and input arrives together with the data it
    // describes.
    result = WriteFileAtomically(temp + "/databuilder.txt", stamp.data(), stamp.size());
  }
  if (result == 0) {
    // Swap the finished folder in; an older one is moved aside first and
    // removed only once the new one is in place.
    std::string old = output + ".old-" + std::to_string(getpid());
    // The old folder has to be moved away because rename cannot replace a directory that is not
    // empty.
    bool hadOld = access(output.c_str(), F_OK) == 0;
    // If this first rename fails, nothing has moved and the existing output stays as it was.
    if (hadOld && std::rename(output.c_str(), old.c_str()) != 0) {
      Fail("cannot move the old %s aside", output.c_str());
      result = -1;
    } else if (std::rename(temp.c_str(), output.c_str()) != 0) {
      Fail("cannot rename %s to %s", temp.c_str(), output.c_str());
      // Puts the old folder back under its name, so a failed swap does not leave the output path
      // empty.
      if (hadOld) std::rename(old.c_str(), output.c_str());
      result = -1;
    } else if (hadOld) {
      // The result is ignored since the new folder is already in place. Remains keep their ".old-"
      // name, and a later build removes them once this process has ended.
      RemoveTree(old);
    }
  }
  if (result != 0) {
    // Also reached after a failed swap, when the complete new folder is still under its temporary
    // name.
    RemoveTree(temp);
    return 1;
  }
  std::printf("data folder %s complete (%.2f s)\n", output.c_str(), Seconds(start));
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  std::string command = argv[1];
  // Only build parses options of its own. The other commands need an exact argument count, and a
  // wrong one falls through to the usage text and exit code 2.
  if (command == "build") return BuildDataFolder(argc, argv);
  if (command == "grid" && argc == 4) return WriteCoverageGrid(argv[2], argv[3]) == 0 ? 0 : 1;
  if (command == "noise" && argc == 3) return WritePerlinNoise(argv[2]) == 0 ? 0 : 1;
  if (command == "symbols" && argc == 3) return DrawSymbolPictures(argv[2]) == 0 ? 0 : 1;
  if (command == "demo-osm" && argc == 3) return WriteDemoExtract(argv[2]) == 0 ? 0 : 1;
  Usage();
  return 2;
}
