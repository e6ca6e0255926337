// The world land and ocean shapes (normal, "_low" and "_mercator" twins) and
// the boundary database admin_lowpolygon.sqlite of the data folder's world
// folder: copied from a folder that holds them ready.
#include <string>

#include "databuilder.h"

namespace {
const char* const WorldShapeStems[] = {"world", "world_low", "ocean", "ocean_low",
                                       "world_mercator", "world_low_mercator", "ocean_mercator",
                                       "ocean_low_mercator"};
const char* const ShapeParts[] = {".shp", ".shx", ".dbf", ".prj"};
}  // namespace

int CopyWorldFiles(const std::string& source, const std::string& worldFolder) {
  if (MakeFolders(worldFolder) != 0) return -1;
  for (const char* stem : WorldShapeStems) {
    for (const char* part : ShapeParts) {
      std::string from = source + "/" + stem + part;
      if (!FileExists(from)) {
        Fail("world shape file %s is missing", from.c_str());
        return -1;
      }
      if (CopyFile(from, worldFolder + "/" + stem + part) != 0) return -1;
    }
  }
  std::string admin = source + "/admin_lowpolygon.sqlite";
  if (!FileExists(admin)) {
    Fail("boundary database %s is missing", admin.c_str());
    return -1;
  }
  return CopyFile(admin, worldFolder + "/admin_lowpolygon.sqlite");
}
