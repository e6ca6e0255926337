// The map library's set-up and the lifetime of map contexts: plugin and font
// registration, loading definitions.
#include <mapnik/datasource.hpp>
#include <mapnik/datasource_cache.hpp>
#include <mapnik/params.hpp>
#include <sys/stat.h>
#include <mapnik/font_engine_freetype.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/load_map.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/map_library_internal.h"
#include "platform/platform.h"

MapContext MainMapContext;

MapContext::MapContext() = default;

MapContext::~MapContext() {
  delete state;
  state = nullptr;
}

namespace {

std::mutex gInitLock;
bool gPluginsRegistered = false;

// Mapnik's plugin registry is a singleton destroyed by an atexit handler,
// which unloads the plugin libraries. A map still holding a datasource of
// such a plugin would run unloaded code when destroyed later by the static
// destructor of MainMapContext. Handlers run in reverse order of
// registration, so ours, registered right after the registry exists, drops
// the main context's map first.
void ReleaseMainMapContext() {
  delete MainMapContext.state;
  MainMapContext.state = nullptr;
}

// "EPSG:4326" as the definitions write it costs a PROJ database look-up for
// the map and for every layer on every render (about 1.3 ms each here);
// Mapnik knows the lower-case spelling without PROJ. Same CRS either way.
bool IsGeographicEpsg(const std::string& srs) {
  size_t from = srs.find_first_not_of(" \t\r\n");
  size_t to = srs.find_last_not_of(" \t\r\n");
  if (from == std::string::npos) return false;
  const std::string_view code(srs.data() + from, to - from + 1);
  static constexpr std::string_view kCode = "epsg:4326";
  if (code.size() != kCode.size()) return false;
  for (size_t i = 0; i < code.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(code[i])) != kCode[i]) return false;
  return true;
}

void UseWellKnownSrs(mapnik::Map& map) {
  if (IsGeographicEpsg(map.srs())) map.set_srs("epsg:4326");
  for (mapnik::layer& layer : map.layers())
    if (IsGeographicEpsg(layer.srs())) layer.set_srs("epsg:4326");
}

bool ReadDefinition(const char* path, std::string& text) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// A fully transparent background makes the renderer fill the whole image
// with zero bytes pixel by pixel before it draws; render_to_buffer clears a
// map without background with one memset instead. Same pixels either way.
void DropTransparentBackground(std::string& text) {
  const size_t map = text.find("<Map ");
  if (map == std::string::npos) return;
  const size_t end = text.find('>', map);
  static constexpr std::string_view kAttribute = " background-color=\"transparent\"";
  const size_t at = text.find(kAttribute, map);
  if (at == std::string::npos || at > end) return;
  text.erase(at, kAttribute.size());
}

void StatFile(const std::string& path, long long& modified, long long& size) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    modified = size = -1;
    return;
  }
  modified = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  size = (long long)info.st_size;
}

// The "file" parameters of the loaded map's data sources.
void RecordSourceFiles(MapContextState& state) {
  state.sources.clear();
  for (const mapnik::layer& layer : state.map.layers()) {
    const mapnik::datasource_ptr ds = layer.datasource();
    if (!ds) continue;
    const boost::optional<std::string> file = ds->params().get<std::string>("file");
    if (!file || file->empty()) continue;
    MapContextState::SourceFile source;
    source.path = *file;
    StatFile(source.path, source.modified, source.size);
    state.sources.push_back(std::move(source));
  }
}

}  // namespace

int map_sources_changed(MapContext& context) {
  if (!context.state || !context.state->loaded) return 1;
  for (const MapContextState::SourceFile& source : context.state->sources) {
    long long modified, size;
    StatFile(source.path, modified, size);
    if (modified != source.modified || size != source.size) return 1;
  }
  return 0;
}

void MapEnsureExitOrder() {
  static std::once_flag once;
  std::call_once(once, [] {
    mapnik::datasource_cache::instance();
    std::atexit(ReleaseMainMapContext);
  });
}

int init_map(const char* programFolder) {
  // Mapnik's input plugins are the system's (its build names their folder);
  // the program folder holds none of them.
  (void)programFolder;
  std::lock_guard<std::mutex> lock(gInitLock);
  if (gPluginsRegistered) return 0;
  try {
    MapEnsureExitOrder();
    mapnik::datasource_cache::instance().register_datasources(TV_MAPNIK_INPUT_PLUGINS);
    if (mapnik::datasource_cache::instance().plugin_names().empty()) {
      std::fprintf(stderr, "map library: no input plugins in %s\n", TV_MAPNIK_INPUT_PLUGINS);
      return -1;
    }
    // libxml2 sets itself up on first use, which is not safe when several
    // threads load their first definitions at once: parse one here.
    mapnik::Map scratch(16, 16);
    mapnik::load_map_string(scratch, "<Map srs=\"EPSG:4326\"/>", false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "map library: set-up failed: %s\n", e.what());
    return -1;
  } catch (...) {
    std::fprintf(stderr, "map library: set-up failed\n");
    return -1;
  }
  gPluginsRegistered = true;
  return 0;
}

int init_fonts(const char16_t* fontsFolder) {
  std::string folder;
  if (!fontsFolder || !Utf16ToUtf8(fontsFolder, folder) || folder.empty()) {
    std::fprintf(stderr, "map library: no usable fonts folder given\n");
    return -1;
  }
  std::lock_guard<std::mutex> lock(gInitLock);
  try {
    if (!mapnik::freetype_engine::register_fonts(folder, true)) {
      std::fprintf(stderr, "map library: no fonts registered from %s\n", folder.c_str());
      return -1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "map library: fonts of %s: %s\n", folder.c_str(), e.what());
    return -1;
  }
  return 0;
}

// Drops what the context held (closing its data sources); it then draws
// nothing.
static void EmptyContext(MapContext& context) {
  if (!context.state) return;
  context.state->loaded = false;
  try {
    context.state->map = mapnik::Map(16, 16);
  } catch (...) {
  }
}

int load_map(MapContext& context, const char* path, int width, int height) {
  // Whatever happens below, the old definition is gone: a failed load leaves
  // an empty context that draws nothing rather than a stale map.
  if (!path || !*path) {
    std::fprintf(stderr, "map library: load_map without a path\n");
    EmptyContext(context);
    return -1;
  }
  if (!MapImageSizeValid(width, height)) {
    std::fprintf(stderr, "map library: cannot load %s for a %d x %d image\n", path, width, height);
    EmptyContext(context);
    return -1;
  }
  try {
    MapEnsureExitOrder();
    if (!context.state) context.state = new MapContextState;
    // A fresh map each time: loading into a used map would add to its layers.
    context.state->map = mapnik::Map(width, height);
    std::string text;
    if (!ReadDefinition(path, text)) throw std::runtime_error("the file cannot be read");
    // Relative names in the definition stay relative to its own folder.
    std::string folder = path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
    DropTransparentBackground(text);
    mapnik::load_map_string(context.state->map, text, false, folder);
    UseWellKnownSrs(context.state->map);
    RecordSourceFiles(*context.state);
    context.state->geographic = MapSrsIsGeographic(context.state->map.srs());
    context.state->loaded = true;
    return 0;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "map library: cannot load %s: out of memory\n", path);
    EmptyContext(context);
    return -2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "map library: cannot load %s: %s\n", path, e.what());
  } catch (...) {
    std::fprintf(stderr, "map library: cannot load %s\n", path);
  }
  // Drop whatever the failed load left half-built.
  EmptyContext(context);
  return -1;
}
