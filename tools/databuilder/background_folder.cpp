// The background pictures of a data folder: the world picture's tile
// databases and GeoTIFFs in bluemarble/, the elevation pyramid in elevation/
// and the satellite folder's database in satellite/. They take about a
// minute to make and depend only on their sources, so a build can keep them
// in a cache folder (rebuilt only when a source or the format changes) and
// hard-link them into every data folder it makes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "../tool_files.h"
#include "databuilder.h"

namespace {
// Raised whenever what the builder writes for the backgrounds changes, so
// that caches made by an older builder are made again.
constexpr int kBackgroundFormat = 3;

const char* const kBackgroundFolders[] = {"bluemarble", "elevation", "satellite"};

// Identity of a source file: its size and a checksum of its bytes (a world
// folder made afresh from TopoJSON has new times but the same shapes).
std::string FileIdentity(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "missing";
  uint64_t hash = 1469598103934665603ull, size = 0;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); i++) hash = (hash ^ uint8_t(buffer[i])) * 1099511628211ull;
    size += uint64_t(in.gcount());
  }
  char text[64];
  std::snprintf(text, sizeof text, "%llu %016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash));
  return text;
}

std::string SourceStamp(const BackgroundSources& sources) {
  std::string stamp = "format=" + std::to_string(kBackgroundFormat) + "\n";
  stamp += "picture=" + sources.picture + " " + FileIdentity(sources.picture) + "\n";
  // The relief tiles: the first and the last stand for the set.
  stamp += "relief=" + sources.reliefFolder + " " + FileIdentity(sources.reliefFolder + "/000000/000000_000000.jpg") +
           " " + FileIdentity(sources.reliefFolder + "/000007/000007_000015.jpg") + "\n";
  if (!sources.oceanShapes.empty()) stamp += "ocean=" + FileIdentity(sources.oceanShapes) + "\n";
  return stamp;
}

std::string FileText(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);  // a missing file reads empty
  return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Hard links (or copies, across file systems) of every file of `from` in `to`.
int LinkFolder(const std::string& from, const std::string& to) {
  if (MakeFolders(to) != 0) return -1;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string target = to + "/" + entry.path().filename().string();
    std::remove(target.c_str());
    if (link(entry.path().c_str(), target.c_str()) != 0 && CopyFile(entry.path().string(), target) != 0) return -1;
  }
  if (ec) {
    Fail("cannot read %s: %s", from.c_str(), ec.message().c_str());
    return -1;
  }
  return 0;
}
}  // namespace

const char* const DefaultMarbleFolder = "/usr/share/marble/data/maps/earth";

std::string MissingBackgroundSources(const std::string& marbleFolder, BackgroundSources* sources) {
  sources->picture = marbleFolder + "/bluemarble/bluemarble.jpg";
  sources->reliefFolder = marbleFolder + "/srtm/3";
  if (!FileExists(sources->picture) || !IsDirectory(sources->reliefFolder))
    return "the Blue Marble picture and the SRTM30 relief are not in " + marbleFolder +
           " (the Debian package marble-qt-data installs them)";
  return {};
}

int BuildBackgrounds(const BackgroundSources& sources, const std::string& folder) {
  auto start = std::chrono::steady_clock::now();
  WorldPicture picture;
  if (MakeFolders(folder + "/bluemarble") != 0 || MakeFolders(folder + "/elevation") != 0 ||
      MakeFolders(folder + "/satellite") != 0 || LoadWorldPicture(sources.picture, &picture) != 0)
    return -1;
  if (WriteWorldPictureDatabases(picture, sources.oceanShapes, folder + "/bluemarble",
                                 folder + "/satellite/Brillwent2.mbtiles") != 0)
    return -1;
  std::printf("world picture tiles and rasters written (%.2f s)\n", Seconds(start));
  if (WriteElevationDatabase(sources.reliefFolder, sources.oceanShapes, folder + "/elevation/elevation.mbtiles") != 0)
    return -1;
  std::printf("elevation tiles written (%.2f s)\n", Seconds(start));
  const std::string stamp = SourceStamp(sources);
  return WriteFileAtomically(folder + "/backgrounds.txt", stamp.data(), stamp.size());
}

int BackgroundsFromCache(const BackgroundSources& sources, const std::string& cacheFolder, const std::string& dataFolder) {
  if (MakeFolders(cacheFolder) != 0) return -1;
  // One set of pictures per set of sources (with and without ocean shapes,
  // say), so that builds of both kinds do not keep replacing each other's.
  const std::string wanted = SourceStamp(sources);
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : wanted) hash = (hash ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "/set-%016llx", static_cast<unsigned long long>(hash));
  const std::string cache = cacheFolder + name;
  // One builder at a time makes a set; the others wait and then find it up
  // to date.
  const int lock = open((cacheFolder + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  int result = 0;
  if (FileText(cache + "/backgrounds.txt") == wanted) {
    std::printf("backgrounds in %s are up to date\n", cache.c_str());
  } else {
    // Sets an older builder made are of no further use.
    const std::string format = "format=" + std::to_string(kBackgroundFormat) + "\n";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, ec)) {
      const std::string stamp = FileText(entry.path().string() + "/backgrounds.txt");
      if (entry.is_directory() && stamp.rfind(format, 0) != 0) RemoveTree(entry.path().string());
    }
    const std::string temp = cache + ".building-" + std::to_string(getpid());
    RemoveTree(temp);
    RemoveTree(cache);
    result = BuildBackgrounds(sources, temp);
    if (result == 0 && std::rename(temp.c_str(), cache.c_str()) != 0) {
      Fail("cannot rename %s to %s", temp.c_str(), cache.c_str());
      result = -1;
    }
    RemoveTree(temp);
  }
  // Linked while the lock is held: no other builder replaces the set under
  // the links being made.
  for (const char* folder : kBackgroundFolders)
    if (result == 0 && IsDirectory(cache + "/" + folder))
      result = LinkFolder(cache + "/" + folder, dataFolder + "/" + folder);
  if (lock >= 0) close(lock);
  return result;
}
