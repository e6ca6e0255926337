// The place list: read once at start-up into one buffer and built into a
// three-level tree of countries, regions and places. Place names are not
// copied (the nodes point into the buffer) and place nodes come from one
// pool, so loading millions of places costs no per-place allocation.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "places/places.h"
#include "platform/platform.h"

CountryNode* PlaceTree = nullptr;
char16_t* PlaceFileData = nullptr;
size_t PlaceFileBytes = 0;
PlaceNode* PlacePool = nullptr;
int32_t PlaceCount = 0;

namespace {

int32_t g_poolCapacity = 0;  // nodes in PlacePool
int32_t g_poolUsed = 0;

bool GermanNames() { return UiTextLanguage() == 1; }

// Compares the folded forms of two names as unsigned 16-bit units; a prefix
// sorts first.
int CompareFolded(const char16_t* a, const char16_t* b) {
  char16_t fa[2 * 40 + 1], fb[2 * 40 + 1];
  // Table names hold at most 39 units; longer names are cut to fit.
  char16_t ca[40], cb[40];
  U16Copy(ca, 40, std::u16string_view(a, U16Length(a, 39)));
  U16Copy(cb, 40, std::u16string_view(b, U16Length(b, 39)));
  FoldUmlauts(fa, ca);
  FoldUmlauts(fb, cb);
  for (size_t i = 0;; ++i) {
    const uint16_t x = fa[i], y = fb[i];
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Inserts `node` before the first node whose key is greater; equal keys keep
// the order of creation.
template <typename Node>
void InsertSorted(Node*& head, Node* node) {
  Node* prev = nullptr;
  Node* at = head;
  while (at != nullptr && CompareFolded(at->sortName, node->sortName) <= 0) {
    prev = at;
    at = at->next;
  }
  node->prev = prev;
  node->next = at;
  if (at != nullptr) at->prev = node;
  if (prev != nullptr)
    prev->next = node;
  else
    head = node;
}

CountryNode* FindOrAddCountry(uint16_t code) {
  for (CountryNode* c = PlaceTree; c != nullptr; c = c->next)
    if (c->code == code) return c;
  CountryNode* c = static_cast<CountryNode*>(std::calloc(1, sizeof(CountryNode)));
  if (c == nullptr) return nullptr;
  c->code = code;
  c->sortName = CountryNameOf(code);
  InsertSorted(PlaceTree, c);
  return c;
}

RegionNode* FindOrAddRegion(CountryNode* country, int32_t regionId) {
  for (RegionNode* r = country->regions; r != nullptr; r = r->next)
    if (r->regionId == regionId) return r;
  RegionNode* r = static_cast<RegionNode*>(std::calloc(1, sizeof(RegionNode)));
  if (r == nullptr) return nullptr;
  r->regionId = regionId;
  r->country = country;
  r->sortName = RegionNameOf(regionId);
  InsertSorted(country->regions, r);
  return r;
}

// Length in units of the NUL-terminated text at `unit`, or -1 when the
// buffer ends before its terminator.
ptrdiff_t TerminatedLength(size_t unit, size_t units) {
  for (size_t i = unit; i < units; ++i)
    if (PlaceFileData[i] == 0) return ptrdiff_t(i - unit);
  return -1;
}

void BuildTree() {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(PlaceFileData);
  const size_t units = PlaceFileBytes / 2;  // an odd last byte belongs to no record
  size_t offset = 0;                        // in bytes; records begin on even offsets
  RegionNode* lastRegion = nullptr;
  while (offset + kPlaceRecordFixedBytes <= units * 2) {
    float longitude, latitude;
    int32_t population, regionId;
    uint16_t kind, countryCode;
    std::memcpy(&longitude, bytes + offset + 0, 4);
    std::memcpy(&latitude, bytes + offset + 4, 4);
    std::memcpy(&population, bytes + offset + 8, 4);
    std::memcpy(&regionId, bytes + offset + 12, 4);
    std::memcpy(&kind, bytes + offset + 16, 2);
    std::memcpy(&countryCode, bytes + offset + 18, 2);
    const size_t nameUnit = (offset + kPlaceRecordFixedBytes) / 2;
    const ptrdiff_t nameLength = TerminatedLength(nameUnit, units);
    if (nameLength < 0) break;  // a truncated last record is left out
    const size_t altUnit = nameUnit + size_t(nameLength) + 1;
    const ptrdiff_t altLength = TerminatedLength(altUnit, units);
    if (altLength < 0) break;
    offset = (altUnit + size_t(altLength) + 1) * 2;

    if (countryCode == 0 || nameLength == 0) continue;
    if (g_poolUsed >= g_poolCapacity) break;  // the pool is full: no further places
    ++PlaceCount;
    RegionNode* region = lastRegion;
    if (region == nullptr || region->regionId != regionId || region->country->code != countryCode) {
      CountryNode* country = FindOrAddCountry(countryCode);
      region = country != nullptr ? FindOrAddRegion(country, regionId) : nullptr;
      if (region == nullptr) continue;  // no memory for the node: the place is left out
      lastRegion = region;
    }
    PlaceNode* place = &PlacePool[g_poolUsed++];
    place->latitude = latitude;
    place->longitude = longitude;
    place->population = population;
    place->kind = kind;
    place->name = PlaceFileData + nameUnit;
    place->alternativeNames = PlaceFileData + altUnit;
    place->region = region;
    place->next = nullptr;
    place->prev = region->lastPlace;
    if (region->lastPlace != nullptr)
      region->lastPlace->next = place;
    else
      region->places = place;
    region->lastPlace = place;
  }
}

}  // namespace

const char16_t* CountryNameOf(uint16_t code) {
  const bool german = GermanNames();
  int i = 0;
  while (CountryTable[i].code != 0 && CountryTable[i].code != code) ++i;
  return german ? CountryTable[i].germanName : CountryTable[i].englishName;
}

const char16_t* RegionNameOf(int32_t regionId) {
  const bool german = GermanNames();
  int i = 0;
  while (RegionTable[i].regionId != 0 && RegionTable[i].regionId != regionId) ++i;
  return german ? RegionTable[i].germanName : RegionTable[i].englishName;
}

void FoldUmlauts(char16_t* dst, const char16_t* src) {
  for (;; ++src) {
    const char16_t c = *src;
    switch (c) {
      case u'Ä': *dst++ = u'A'; break;
      case u'Ö': *dst++ = u'O'; break;
      case u'Ü': *dst++ = u'U'; break;
      case u'ä': *dst++ = u'a'; break;
      case u'ö': *dst++ = u'o'; break;
      case u'ü': *dst++ = u'u'; break;
      case u'ß':
        *dst++ = u's';
        *dst++ = u's';
        break;
      default: *dst++ = c; break;
    }
    if (c == 0) return;
  }
}

void FreePlaceList() {
  for (CountryNode* c = PlaceTree; c != nullptr;) {
    for (RegionNode* r = c->regions; r != nullptr;) {
      RegionNode* next = r->next;
      std::free(r);
      r = next;
    }
    CountryNode* next = c->next;
    std::free(c);
    c = next;
  }
  PlaceTree = nullptr;
  std::free(PlacePool);
  PlacePool = nullptr;
  std::free(PlaceFileData);
  PlaceFileData = nullptr;
  PlaceFileBytes = 0;
  PlaceCount = 0;
  g_poolCapacity = 0;
  g_poolUsed = 0;
}

int LoadPlaceListFile(const std::string& path) {
  FreePlaceList();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  struct stat st;
  // The size is a signed 32-bit count in the file's own convention.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    std::fclose(f);
    return -1;
  }
  const size_t size = size_t(st.st_size);
  // One more unit than the file so that an empty file still has a buffer.
  PlaceFileData = static_cast<char16_t*>(std::malloc(size + 2));
  if (PlaceFileData == nullptr) {
    std::fclose(f);
    return -1;
  }
  const size_t got = std::fread(PlaceFileData, 1, size, f);
  std::fclose(f);
  PlaceFileBytes = got;
  // Every record takes at least 24 bytes, so the pool never needs more nodes
  // than that allows; the edition's capacity bounds it as well.
  const size_t records = got / (kPlaceRecordFixedBytes + 4);
  g_poolCapacity = int32_t(records < size_t(kPlacePoolCapacity) ? records : kPlacePoolCapacity);
  if (g_poolCapacity > 0) {
    PlacePool = static_cast<PlaceNode*>(std::calloc(size_t(g_poolCapacity), sizeof(PlaceNode)));
    if (PlacePool == nullptr) {
      FreePlaceList();
      return -1;
    }
  }
  BuildTree();
  return 0;
}

int LoadPlaceList() {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return -1;
  return LoadPlaceListFile(folder + kPlaceListFileName);
}
