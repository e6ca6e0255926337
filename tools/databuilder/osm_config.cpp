// The GDAL OSM driver configuration the builder reads extracts with: the
// osm2pgsql tag columns plus the translated names and the place and peak
// tags, with the osm2pgsql rule for which closed ways are areas.
#include "osm_config.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Holds two INI texts for GDAL's OSM driver and turns either one into a file, because the driver
// takes its configuration by path. A caller passes a text to WriteDriverConfigFile, gives the
// returned path to the driver as CONFIG_FILE and unlinks it after closing the dataset. With
// other_tags=no, a tag missing from a layer's attributes line does not reach the reader. On lines
// z_order sums tag values: highway=primary with bridge=yes and layer=1 gives 7 + 10 + 10 = 27, a
// residential tunnel at layer=-1 gives 3 - 10 - 10 = -17.
const char* const OsmDriverConfig = R"INI(
closed_ways_are_polygons=aeroway,amenity,boundary,building,harbour,historic,landuse,leisure,man_made,military,natural,office,place,power,public_transport,shop,sport,tourism,water,waterway,wetland,building:part,area:highway
attribute_name_laundering=no

[points]
osm_id=yes
osm_version=no
osm_timestamp=no
osm_uid=no
osm_user=no
osm_changeset=no
attributes=access,addr:housename,addr:housenumber,addr:interpolation,admin_level,aerialway,aeroway,amenity,area,barrier,bicycle,brand,bridge,boundary,building,capital,construction,covered,culvert,cutting,denomination,disused,ele,embankment,foot,generator:source,harbour,highway,historic,horse,intermittent,junction,landuse,layer,leisure,lock,man_made,military,motorcar,name,name:de,name:en,name:fr,natural,office,oneway,operator,place,population,power,power_source,public_transport,railway,ref,religion,route,service,shop,sport,surface,toll,tourism,tower:type,tunnel,water,waterway,wetland,width,wood
unsignificant=created_by,converted_by,source,time,attribution,note,fixme,FIXME
ignore=created_by,converted_by,source,time,note,todo,fixme,FIXME
other_tags=no

[lines]
osm_id=yes
osm_version=no
osm_timestamp=no
osm_uid=no
osm_user=no
osm_changeset=no
attributes=access,addr:housename,addr:housenumber,addr:interpolation,admin_level,aerialway,aeroway,amenity,area,barrier,bicycle,brand,bridge,boundary,building,construction,covered,culvert,cutting,denomination,disused,embankment,foot,generator:source,harbour,highway,historic,horse,intermittent,junction,landuse,layer,leisure,lock,man_made,military,motorcar,name,name:de,name:en,name:fr,natural,office,oneway,operator,place,population,power,power_source,public_transport,railway,ref,religion,route,service,shop,sport,surface,toll,tourism,tower:type,tracktype,tunnel,water,waterway,wetland,width,wood
ignore=created_by,converted_by,source,time,note,todo,fixme,FIXME
other_tags=no
computed_attributes=z_order
z_order_type=Integer
z_order_sql="SELECT (CASE [highway] WHEN 'minor' THEN 3 WHEN 'road' THEN 3 WHEN 'unclassified' THEN 3 WHEN 'residential' THEN 3 WHEN 'tertiary_link' THEN 4 WHEN 'tertiary' THEN 4 WHEN 'secondary_link' THEN 6 WHEN 'secondary' THEN 6 WHEN 'primary_link' THEN 7 WHEN 'primary' THEN 7 WHEN 'trunk_link' THEN 8 WHEN 'trunk' THEN 8 WHEN 'motorway_link' THEN 9 WHEN 'motorway' THEN 9 ELSE 0 END) + (CASE WHEN [bridge] IN ('yes', 'true', '1') THEN 10 ELSE 0 END) + (CASE WHEN [tunnel] IN ('yes', 'true', '1') THEN -10 ELSE 0 END) + (CASE WHEN [railway] IS NOT NULL THEN 5 ELSE 0 END) + (CASE WHEN [layer] IS NOT NULL THEN 10 * CAST([layer] AS INTEGER) ELSE 0 END)"

[multipolygons]
osm_id=yes
osm_version=no
osm_timestamp=no
osm_uid=no
osm_user=no
osm_changeset=no
attributes=access,addr:housename,addr:housenumber,addr:interpolation,admin_level,aerialway,aeroway,amenity,area,barrier,bicycle,brand,bridge,boundary,building,construction,covered,culvert,cutting,denomination,disused,embankment,foot,generator:source,harbour,highway,historic,horse,intermittent,junction,landuse,layer,leisure,lock,man_made,military,motorcar,name,name:de,name:en,name:fr,natural,office,oneway,operator,place,population,power,power_source,public_transport,railway,ref,religion,route,service,shop,sport,surface,toll,tourism,tower:type,tracktype,tunnel,water,waterway,wetland,width,wood,type
ignore=created_by,converted_by,source,time,note,todo,fixme,FIXME
other_tags=no
computed_attributes=z_order
z_order_type=Integer
z_order_sql="SELECT (CASE WHEN [layer] IS NOT NULL THEN 10 * CAST([layer] AS INTEGER) ELSE 0 END)"

[multilinestrings]
osm_id=yes
osm_version=no
osm_timestamp=no
osm_uid=no
osm_user=no
osm_changeset=no
attributes=access,admin_level,boundary,bicycle,foot,highway,name,name:de,name:en,name:fr,network,operator,railway,ref,route,waterway,type
ignore=created_by,converted_by,source,time,note,todo,fixme,FIXME
other_tags=no

[other_relations]
osm_id=yes
osm_version=no
osm_timestamp=no
osm_uid=no
osm_user=no
osm_changeset=no
attributes=name,type
other_tags=no
)INI";

// Only what the coastline needs, with every closed way a line: a closed
// coastline way staged as an area loses nothing but its direction, yet the
// driver leaves out closed ways that are the outer ways of a relation
// (an island's boundary relation holds them).
const char* const CoastlineDriverConfig = R"INI(
closed_ways_are_polygons=building
attribute_name_laundering=no
[lines]
osm_id=yes
attributes=natural
other_tags=no
)INI";

// The caller owns the file and must unlink it. Failures are reported through the empty string
// alone, without a Fail call, so the caller words the message. The text must be NUL-terminated,
// since its length comes from strlen.
std::string WriteDriverConfigFile(const char* config) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp. The six X characters must stay at the
  // very end, because mkstemp replaces them there; this is why .ini is added later by renaming.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tervisol-osmconf-XXXXXX";
  // mkstemp writes the chosen name into its argument, so it needs a modifiable, NUL-terminated
  // buffer rather than the string's c_str().
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemp(path.data());
  if (fd < 0) return "";
  size_t length = std::strlen(config);
  // One write call has to take the whole text; a short count is treated like an error, since a
  // cut-off configuration would lose layers or attributes.
  bool ok = write(fd, config, length) == static_cast<ssize_t>(length);
  close(fd);
  // The descriptor is already closed here, so a failure only has to remove the file that mkstemp
  // created.
  if (!ok) {
    unlink(path.data());
    return "";
  }
  // The driver picks the format from the name; give the file its extension.
  std::string named = std::string(path.data()) + ".ini";
  // Both names lie in the same folder, so the rename stays within one file system. If it fails,
  // the file still has its first name, and that is the one to remove.
  if (std::rename(path.data(), named.c_str()) != 0) {
    unlink(path.data());
    return "";
  }
  return named;
}

