// The extract's natural=coastline ways and the chains they form. A coast is
// mapped as many ways, each running with the land on its left, that meet end
// to start; islands close on themselves. Ways are joined at shared nodes
// (equal coordinates: the nodes are the same, so their degrees are too).
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <sqlite3.h>
#include <unistd.h>

#include "databuilder.h"
#include "osm_config.h"

namespace {

using Node = std::pair<double, double>;
Node NodeOf(const CoastPoint& p) { return {p.x, p.y}; }

}  // namespace

std::string PlaceText(const CoastPoint& p) {
  char text[64];
  std::snprintf(text, sizeof text, "lon %.5f, lat %.5f", p.x, p.y);
  return text;
}

std::string WayList(const std::vector<int64_t>& ways) {
  std::string text = ways.size() == 1 ? "way " : "ways ";
  const size_t shown = std::min<size_t>(ways.size(), 6);
  for (size_t i = 0; i < shown; i++) {
    if (i > 0) text += i + 1 == ways.size() ? " and " : ", ";
    text += std::to_string(ways[i]);
  }
  if (shown < ways.size()) text += " and " + std::to_string(ways.size() - shown) + " more";
  return text;
}

int64_t WayAtPoint(const CoastChain& chain, size_t at) {
  if (chain.ways.empty()) return 0;
  // The last way that begins at or before the point.
  const auto next = std::upper_bound(chain.firstPoint.begin(), chain.firstPoint.end(), at);
  return chain.ways[size_t(next - chain.firstPoint.begin()) - 1];
}

bool MayHoldCoastline(sqlite3* staging) {
  sqlite3_stmt* stmt = nullptr;
  const char* sql =
      "SELECT EXISTS (SELECT 1 FROM staged_lines WHERE \"natural\"='coastline') OR "
      "EXISTS (SELECT 1 FROM staged_polygons WHERE \"natural\"='coastline' OR place IN ('island','islet'))";
  bool found = sqlite3_prepare_v2(staging, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
               sqlite3_column_int(stmt, 0) != 0;
  sqlite3_finalize(stmt);
  return found;
}

int ReadCoastlineWays(const std::string& input, std::vector<CoastWay>* ways) {
  const std::string config = WriteDriverConfigFile(CoastlineDriverConfig);
  if (config.empty()) {
    Fail("cannot write the OSM driver configuration into the temporary folder");
    return -1;
  }
  GDALAllRegister();
  const char* drivers[] = {"OSM", nullptr};
  const std::string option = "CONFIG_FILE=" + config;
  const char* options[] = {option.c_str(), nullptr};
  GDALDatasetH ds = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options, nullptr);
  OGRLayerH lines = ds ? GDALDatasetGetLayerByName(ds, "lines") : nullptr;
  int result = lines && OGR_L_SetAttributeFilter(lines, "\"natural\" = 'coastline'") == OGRERR_NONE ? 0 : -1;
  if (result != 0) Fail("%s cannot be read for its coastline", input.c_str());
  const int idField = lines ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(lines), "osm_id") : -1;
  // The driver reports a read error only through the error state and then
  // ends the layer early: a coast read in part would look like gaps.
  CPLErrorReset();
  OGRFeatureH feature;
  while (result == 0 && (feature = OGR_L_GetNextFeature(lines)) != nullptr) {
    OGRGeometryH line = OGR_F_GetGeometryRef(feature);
    CoastWay way;
    way.id = idField >= 0 ? OGR_F_GetFieldAsInteger64(feature, idField) : 0;
    if (line && OGR_GT_Flatten(OGR_G_GetGeometryType(line)) == wkbLineString)
      for (int i = 0; i < OGR_G_GetPointCount(line); i++) way.points.push_back({OGR_G_GetX(line, i), OGR_G_GetY(line, i)});
    if (way.points.size() >= 2) ways->push_back(std::move(way));
    OGR_F_Destroy(feature);
  }
  if (result == 0 && CPLGetLastErrorType() >= CE_Failure) {
    Fail("%s cannot be read for its coastline: %s", input.c_str(), CPLGetLastErrorMsg());
    result = -1;
  }
  if (ds) GDALClose(ds);
  unlink(config.c_str());
  return result;
}

std::vector<CoastChain> JoinCoastlineWays(const std::vector<CoastWay>& ways, std::vector<std::string>* problems) {
  std::vector<CoastChain> chains;
  std::map<Node, std::vector<size_t>> startsAt, endsAt;
  for (size_t i = 0; i < ways.size(); i++) {
    const CoastRing& p = ways[i].points;
    if (NodeOf(p.front()) == NodeOf(p.back())) continue;
    startsAt[NodeOf(p.front())].push_back(i);
    endsAt[NodeOf(p.back())].push_back(i);
  }
  // Two ways leaving one node (or two arriving) cannot both keep the land
  // on their left: one of them was drawn the wrong way round.
  for (const auto* table : {&startsAt, &endsAt})
    for (const auto& [node, list] : *table)
      if (list.size() > 1) {
        std::vector<int64_t> ids;
        for (size_t i : list) ids.push_back(ways[i].id);
        problems->push_back("coastline " + WayList(ids) + (table == &startsAt ? " all start" : " all end") +
                            " at " + PlaceText({node.first, node.second}) +
                            ": one of them runs the wrong way round");
      }

  std::vector<bool> used(ways.size(), false);
  auto append = [&](CoastChain* chain, size_t w) {
    const CoastRing& p = ways[w].points;
    const size_t skip = chain->points.empty() ? 0 : 1;
    chain->ways.push_back(ways[w].id);
    chain->firstPoint.push_back(chain->points.size() - skip);
    chain->points.insert(chain->points.end(), p.begin() + skip, p.end());
    used[w] = true;
  };
  auto follow = [&](size_t first) {
    CoastChain chain;
    size_t w = first;
    while (true) {
      append(&chain, w);
      auto next = startsAt.find(NodeOf(chain.points.back()));
      if (next == startsAt.end()) break;
      size_t candidate = ways.size();
      for (size_t n : next->second)
        if (!used[n]) {
          candidate = n;
          break;
        }
      if (candidate == ways.size()) break;
      w = candidate;
    }
    chain.closed = chain.points.size() >= 4 && NodeOf(chain.points.front()) == NodeOf(chain.points.back());
    chains.push_back(std::move(chain));
  };
  for (size_t i = 0; i < ways.size(); i++) {
    const CoastRing& p = ways[i].points;
    if (NodeOf(p.front()) == NodeOf(p.back())) {
      CoastChain ring;
      append(&ring, i);
      ring.closed = p.size() >= 4;
      chains.push_back(std::move(ring));
    }
  }
  // Chains begin at ways no other way leads into; what is left are rings of
  // several ways.
  for (size_t i = 0; i < ways.size(); i++)
    if (!used[i] && endsAt.find(NodeOf(ways[i].points.front())) == endsAt.end()) follow(i);
  for (size_t i = 0; i < ways.size(); i++)
    if (!used[i]) follow(i);
  return chains;
}
