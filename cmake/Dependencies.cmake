# Debian 12 packages; see scripts/install-packages.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED)
pkg_check_modules(GDAL REQUIRED IMPORTED_TARGET gdal)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(JXL REQUIRED IMPORTED_TARGET libjxl libjxl_threads)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(TBB REQUIRED IMPORTED_TARGET tbb)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext xfixes)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
add_library(FreeImage::FreeImage UNKNOWN IMPORTED)
set_target_properties(FreeImage::FreeImage PROPERTIES
  IMPORTED_LOCATION ${FREEIMAGE_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${FREEIMAGE_INCLUDE_DIR})

# Mapnik has no pkg-config or CMake package: ask mapnik-config. Its defines
# (BIGINT among them) must always be passed, or the ABI silently breaks.
find_program(MAPNIK_CONFIG mapnik-config REQUIRED)
execute_process(COMMAND ${MAPNIK_CONFIG} --defines OUTPUT_VARIABLE MAPNIK_DEFINES OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MAPNIK_CONFIG} --includes OUTPUT_VARIABLE MAPNIK_INCLUDES_RAW OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MAPNIK_CONFIG} --dep-includes OUTPUT_VARIABLE MAPNIK_DEP_INCLUDES_RAW OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${MAPNIK_CONFIG} --input-plugins OUTPUT_VARIABLE MAPNIK_INPUT_PLUGINS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(MAPNIK_DEFINES_LIST UNIX_COMMAND "${MAPNIK_DEFINES}")
separate_arguments(MAPNIK_INCLUDES_LIST UNIX_COMMAND "${MAPNIK_INCLUDES_RAW} ${MAPNIK_DEP_INCLUDES_RAW}")
set(MAPNIK_INCLUDE_DIRS "")
foreach(flag IN LISTS MAPNIK_INCLUDES_LIST)
  string(REGEX REPLACE "^-I" "" dir "${flag}")
  list(APPEND MAPNIK_INCLUDE_DIRS "${dir}")
endforeach()
list(REMOVE_DUPLICATES MAPNIK_INCLUDE_DIRS)
add_library(Mapnik::Mapnik INTERFACE IMPORTED)
set_target_properties(Mapnik::Mapnik PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${MAPNIK_INCLUDE_DIRS}"
  INTERFACE_COMPILE_OPTIONS "${MAPNIK_DEFINES_LIST}"
  INTERFACE_LINK_LIBRARIES "mapnik;icuuc")

find_package(GTest REQUIRED)
find_package(benchmark QUIET)
