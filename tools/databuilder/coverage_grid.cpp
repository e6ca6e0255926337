// The region coverage grid "sqliteArea.bin": one byte per layer class and
// one-degree cell (123 x 180 x 360, class c, row r, column k at
// c*64800 + r*360 + k; row r spans latitudes 90-r down to 89-r, column k
// longitudes k-180 to k-179); bit b set = region b has data of the class
// there. Computed from the R-trees of the regional databases that a data
// folder really holds, class by class.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "coverage_classes.h"
#include "databuilder.h"

namespace {
using CellSet = std::vector<uint8_t>;  // 180 x 360 flags

void MarkBox(CellSet* cells, double minx, double maxx, double miny, double maxy) {
  int c0 = std::clamp(static_cast<int>(std::floor(minx + 180)), 0, 359);
  int c1 = std::clamp(static_cast<int>(std::floor(maxx + 180)), 0, 359);
  int r0 = std::clamp(static_cast<int>(std::floor(90 - maxy)), 0, 179);
  int r1 = std::clamp(static_cast<int>(std::floor(90 - miny)), 0, 179);
  for (int r = r0; r <= r1; r++)
    for (int c = c0; c <= c1; c++) (*cells)[r * 360 + c] = 1;
}

// Cells touched by the objects of every R-tree of one database.
int CellsOfDatabase(const std::string& path, CellSet* cells) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    Fail("cannot open %s", path.c_str());
    return -1;
  }
  std::vector<std::string> indexes;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE 'CREATE VIRTUAL TABLE%rtree%'",
                     -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
    indexes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const std::string& index : indexes) {
    // Placeholder rows of empty tables (negative ids) cover nothing.
    std::string sql = "SELECT xmin, xmax, ymin, ymax FROM \"" + index + "\" WHERE pkid >= 0";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      MarkBox(cells, sqlite3_column_double(stmt, 0), sqlite3_column_double(stmt, 1),
              sqlite3_column_double(stmt, 2), sqlite3_column_double(stmt, 3));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return 0;
}

std::vector<std::string> Words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}
}  // namespace

int ComputeCoverageGrid(const std::string& dataFolder, std::vector<uint8_t>* grid) {
  grid->assign(CoverageGridBytes, 0);
  std::string world = dataFolder + "/world";
  if (!IsDirectory(world)) {
    Fail("%s has no world folder", dataFolder.c_str());
    return -1;
  }
  for (int region = 0; region < RegionCount; region++) {
    std::string prefix = world + "/" + BuilderRegionNames[region] + "_";
    // A region counts as installed only when its points database exists.
    if (!FileExists(prefix + "points_lite.sqlite")) continue;
    std::map<std::string, CellSet> themeCells;
    for (int c = 0; c < LayerClassCount; c++) {
      for (const std::string& theme : Words(LayerClassThemes[c])) {
        auto found = themeCells.find(theme);
        if (found == themeCells.end()) {
          CellSet cells(180 * 360, 0);
          if (theme == "@region") {
            // A box's east and south edges close its last cells.
            for (const auto& box : RegionTerritory(region))
              MarkBox(&cells, box[0], std::nextafter(box[2], -1e9), std::nextafter(box[1], 1e9), box[3]);
          } else if (FileExists(prefix + theme + ".sqlite")) {
            if (CellsOfDatabase(prefix + theme + ".sqlite", &cells) != 0) return -1;
          }
          found = themeCells.emplace(theme, std::move(cells)).first;
        }
        uint8_t bit = static_cast<uint8_t>(1u << region);
        uint8_t* classCells = grid->data() + size_t(c) * 64800;
        for (int i = 0; i < 64800; i++)
          if (found->second[i]) classCells[i] |= bit;
      }
    }
  }
  return 0;
}

int WriteCoverageGrid(const std::string& dataFolder, const std::string& outputFile) {
  std::vector<uint8_t> grid;
  if (ComputeCoverageGrid(dataFolder, &grid) != 0) return -1;
  return WriteFileAtomically(outputFile, grid.data(), grid.size());
}
