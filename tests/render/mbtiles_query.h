// Reading a database file back in the tests (MBTiles written by an export or
// by the tile writer): one value, or every row of a query, as text.
#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

using QueryRow = std::vector<std::string>;

// Every row that `sql` gives on the database at `path`, opened read-only:
// each column as its text, a blob as its bytes, NULL as ""; no rows when the
// file cannot be opened or the query fails.
inline std::vector<QueryRow> QueryRows(const std::string& path, const char* sql) {
  std::vector<QueryRow> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        QueryRow& row = rows.emplace_back();
        for (int k = 0; k < sqlite3_column_count(stmt); ++k) {
          // The text first, then its length: the length is of the text form.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, k));
          row.emplace_back(text ? std::string(text, size_t(sqlite3_column_bytes(stmt, k)))
                                : std::string());
        }
      }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// The first column of the first row that `sql` gives on the database at
// `path`, as text; "" when there is none (or it is NULL).
inline std::string QueryText(const std::string& path, const char* sql) {
  const std::vector<QueryRow> rows = QueryRows(path, sql);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}
