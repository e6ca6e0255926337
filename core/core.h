// Application core: start-up, the map style record and its files, program
// settings, undo, localised texts, region coverage and Web-Mercator helpers.
// Globals and entry points of the core live here.
#pragma once
#include <cstdint>
#include <string>

#include "core/map_style_record.h"

// ---- Map style record -------------------------------------------------------
extern MapStyleRecord MapStyle;      // the live record
extern MapStyleRecord StyleBackup;   // scratch copy (land mask, preset previews)
void ResetMapStyleDefaults();        // defaults into MapStyle
void ResetMapStyleDefaults(MapStyleRecord& record);

// ---- Folders and data -------------------------------------------------------
// Program folder and data folder, UTF-8 with a trailing '/'.
extern std::string ProgramFolderPath;
extern std::string DatabaseFolder;
extern std::string SatelliteFolder;  // MapDir of the sibling product, may be empty
