// The area an extract was cut to, as its file states it: the bounding box of
// a .osm.pbf's header block, or the <bounds> element of an .osm file. The
// extract's objects reach beyond it (ways are kept whole, relations pull in
// far members), so their own bounding box cannot tell where the extract's
// data is complete; the coastline is closed along this box. Files that state
// none (osmium extract writes none unless asked) are given the box of their
// buildings and tagged nodes, which lie inside the area they were cut to.
#include <ogr_api.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "databuilder.h"

namespace {

// A protobuf message read field by field (only what the header needs).
struct ProtoReader {
  const uint8_t* at;
  const uint8_t* end;

  bool Varint(uint64_t* value) {
    *value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= end) return false;
      const uint8_t byte = *at++;
      *value |= uint64_t(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  // The next field's number and wire type; false at the end or on damage.
  bool Next(uint32_t* field, uint32_t* wire) {
    uint64_t key;
    if (at >= end || !Varint(&key)) return false;
    *field = uint32_t(key >> 3);
    *wire = uint32_t(key & 7);
    return true;
  }
  bool Bytes(const uint8_t** data, size_t* size) {
    uint64_t length;
    if (!Varint(&length) || length > uint64_t(end - at)) return false;
    *data = at;
    *size = size_t(length);
    at += length;
    return true;
  }
  bool Skip(uint32_t wire) {
    uint64_t v;
    const uint8_t* d;
    size_t n;
    switch (wire) {
      case 0: return Varint(&v);
      case 1: if (end - at < 8) return false; at += 8; return true;
      case 2: return Bytes(&d, &n);
      case 5: if (end - at < 4) return false; at += 4; return true;
      default: return false;
    }
  }
};

int64_t ZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// 1 with the box from a HeaderBlock, 0 when it has none, -1 when damaged.
int BoxOfHeaderBlock(const uint8_t* data, size_t size, ExtractBox* box) {
  ProtoReader header{data, data + size};
  uint32_t field, wire;
  while (header.Next(&field, &wire)) {
    if (field != 1 || wire != 2) {
      if (!header.Skip(wire)) return -1;
      continue;
    }
    const uint8_t* bbox;
    size_t length;
    if (!header.Bytes(&bbox, &length)) return -1;
    ProtoReader r{bbox, bbox + length};
    int64_t value[5] = {};
    int seen = 0;
    while (r.Next(&field, &wire)) {
      uint64_t v;
      if (wire != 0 || !r.Varint(&v)) return -1;
      if (field >= 1 && field <= 4) {
        value[field] = ZigZag(v);
        seen |= 1 << field;
      }
    }
    if (seen != 0x1E) return -1;
    // left, right, top, bottom in nanodegrees.
    box->west = double(value[1]) * 1e-9;
    box->east = double(value[2]) * 1e-9;
    box->north = double(value[3]) * 1e-9;
    box->south = double(value[4]) * 1e-9;
    return 1;
  }
  return 0;
}

int BoxOfPbf(FILE* f, ExtractBox* box) {
  uint8_t lengthBytes[4];
  if (std::fread(lengthBytes, 1, 4, f) != 4) return -1;
  const uint32_t headerLength = uint32_t(lengthBytes[0]) << 24 | uint32_t(lengthBytes[1]) << 16 |
                                uint32_t(lengthBytes[2]) << 8 | lengthBytes[3];
  if (headerLength == 0 || headerLength > 64 * 1024) return -1;
  std::vector<uint8_t> blobHeader(headerLength);
  if (std::fread(blobHeader.data(), 1, headerLength, f) != headerLength) return -1;
  ProtoReader r{blobHeader.data(), blobHeader.data() + headerLength};
  uint32_t field, wire;
  std::string type;
  uint64_t dataSize = 0;
  while (r.Next(&field, &wire)) {
    if (field == 1 && wire == 2) {
      const uint8_t* d;
      size_t n;
      if (!r.Bytes(&d, &n)) return -1;
      type.assign(reinterpret_cast<const char*>(d), n);
    } else if (field == 3 && wire == 0) {
      if (!r.Varint(&dataSize)) return -1;
    } else if (!r.Skip(wire)) {
      return -1;
    }
  }
  if (type != "OSMHeader" || dataSize == 0 || dataSize > 32 * 1024 * 1024) return -1;
  std::vector<uint8_t> blob(dataSize);
  if (std::fread(blob.data(), 1, dataSize, f) != dataSize) return -1;
  // Blob: raw (1) or zlib_data (3) with raw_size (2).
  ProtoReader b{blob.data(), blob.data() + blob.size()};
  const uint8_t* raw = nullptr;
  const uint8_t* packed = nullptr;
  size_t rawSize = 0, packedSize = 0;
  uint64_t unpackedSize = 0;
  while (b.Next(&field, &wire)) {
    if (field == 1 && wire == 2) {
      if (!b.Bytes(&raw, &rawSize)) return -1;
    } else if (field == 3 && wire == 2) {
      if (!b.Bytes(&packed, &packedSize)) return -1;
    } else if (field == 2 && wire == 0) {
      if (!b.Varint(&unpackedSize)) return -1;
    } else if (!b.Skip(wire)) {
      return -1;
    }
  }
  if (raw) return BoxOfHeaderBlock(raw, rawSize, box);
  if (!packed || unpackedSize == 0 || unpackedSize > 32 * 1024 * 1024) return -1;
  std::vector<uint8_t> header(unpackedSize);
  uLongf outSize = uLongf(unpackedSize);
  if (uncompress(header.data(), &outSize, packed, uLong(packedSize)) != Z_OK || outSize != unpackedSize) return -1;
  return BoxOfHeaderBlock(header.data(), header.size(), box);
}

// The value of attribute `name` inside one XML start tag.
bool AttributeValue(const std::string& tag, const char* name, double* value) {
  const std::string key = std::string(" ") + name + "=";
  size_t at = tag.find(key);
  if (at == std::string::npos) return false;
  at += key.size();
  if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return false;
  const char* start = tag.c_str() + at + 1;
  char* stop = nullptr;
  *value = std::strtod(start, &stop);
  return stop != start;
}

int BoxOfXml(FILE* f, ExtractBox* box) {
  // <bounds> comes before the first node; the head of the file holds it.
  std::string head(64 * 1024, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), f));
  const size_t at = head.find("<bounds");
  if (at == std::string::npos) return 0;
  const size_t close = head.find('>', at);
  if (close == std::string::npos) return -1;
  const std::string tag = head.substr(at, close - at);
  if (!AttributeValue(tag, "minlon", &box->west) || !AttributeValue(tag, "maxlon", &box->east) ||
      !AttributeValue(tag, "minlat", &box->south) || !AttributeValue(tag, "maxlat", &box->north))
    return -1;
  return 1;
}

}  // namespace

int ReadExtractBox(const std::string& input, ExtractBox* box) {
  FILE* f = std::fopen(input.c_str(), "rb");
  if (!f) return -1;
  char first[8] = {};
  const size_t n = std::fread(first, 1, sizeof first, f);
  std::rewind(f);
  // An .osm file starts with its XML declaration or the <osm> element.
  const bool xml = n > 0 && (first[0] == '<' || (n >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0));
  int found = xml ? BoxOfXml(f, box) : BoxOfPbf(f, box);
  std::fclose(f);
  if (found == 1 && !(box->west < box->east && box->south < box->north && box->west >= -180 && box->east <= 180 &&
                      box->south >= -90 && box->north <= 90))
    found = -1;
  return found;
}

int MappedPlacesBox(sqlite3* staging, ExtractBox* box) {
  const char* sql =
      "SELECT way FROM staged_points UNION ALL "
      "SELECT way_label FROM staged_polygons WHERE building IS NOT NULL AND way_label IS NOT NULL";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(staging, sql, -1, &stmt, nullptr) != SQLITE_OK) return -1;
  std::vector<double> xs, ys;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    OGRGeometryH g = nullptr;
    if (OGR_G_CreateFromWkb(sqlite3_column_blob(stmt, 0), nullptr, &g, sqlite3_column_bytes(stmt, 0)) != OGRERR_NONE ||
        !g)
      continue;
    if (OGR_G_GetPointCount(g) == 1) {
      xs.push_back(OGR_G_GetX(g, 0));
      ys.push_back(OGR_G_GetY(g, 0));
    }
    OGR_G_DestroyGeometry(g);
  }
  sqlite3_finalize(stmt);
  if (xs.size() < 50) return 0;
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  // The area's edge is where its places end. A few tagged nodes lie on ways
  // kept whole across the edge (a crossing on a road, a ferry's far end):
  // from the innermost 98 percent outwards, a place counts while it is no
  // further from the last one than a hundredth of the area's width.
  auto edges = [](const std::vector<double>& v, double* low, double* high) {
    const size_t n = v.size(), a = n / 100, b = n - 1 - n / 100;
    const double gap = (v[b] - v[a]) / 100;
    size_t i = a, j = b;
    while (i > 0 && v[i] - v[i - 1] <= gap) i--;
    while (j + 1 < n && v[j + 1] - v[j] <= gap) j++;
    *low = v[i];
    *high = v[j];
  };
  edges(xs, &box->west, &box->east);
  edges(ys, &box->south, &box->north);
  return box->west < box->east && box->south < box->north ? 1 : 0;
}
