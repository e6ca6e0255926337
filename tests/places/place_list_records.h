// Place list files for tests: records written in the list's binary layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One place of a list file, in file order.
struct Rec {
  float lon, lat;
  int32_t population, regionId;
  uint16_t kind, country;
  std::u16string name, alt;
};

// The records as the bytes of a place list file.
inline std::string Encode(const std::vector<Rec>& recs) {
  std::string out;
  for (const Rec& r : recs) {
    out.append(reinterpret_cast<const char*>(&r.lon), 4);
    out.append(reinterpret_cast<const char*>(&r.lat), 4);
    out.append(reinterpret_cast<const char*>(&r.population), 4);
    out.append(reinterpret_cast<const char*>(&r.regionId), 4);
    out.append(reinterpret_cast<const char*>(&r.kind), 2);
    out.append(reinterpret_cast<const char*>(&r.country), 2);
    out.append(reinterpret_cast<const char*>(r.name.c_str()), (r.name.size() + 1) * 2);
    out.append(reinterpret_cast<const char*>(r.alt.c_str()), (r.alt.size() + 1) * 2);
  }
  return out;
}
