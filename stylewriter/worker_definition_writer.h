// What a render worker keeps for writing its classes' map definitions: its
// copy of the style record, the regions of the current class, its map, and
// the data folder. The render pool's worker record (render/pipeline/
// render_worker.h) builds on it.
#pragma once
#include <string>

#include "core/map_style_record.h"
#include "platform/map_library.h"

struct WorkerDefinitionWriter {
  MapStyleRecord style{};    // the worker's copy of the record
  int regionFlags[8] = {};   // installed regions with data of the current class
  MapContext context;        // the worker's own map
  std::string writerScratch; // definition text, reused from class to class
  double scaleDenominator = 0.0;  // of the last definition written
  // The data folder, UTF-8 with a trailing '/'; empty when it could not be
  // read (every class then counts as empty).
  std::string databaseFolder;

  // Puts the definition of `layerClass` into writerScratch, always as a
  // one-class definition: 1 when it has something to draw, else 0 (the text
  // is empty when there is no definition at all).
  int BuildMapDefinition(int layerClass);
  // Writes writerScratch to `path` (the worker's own "osmdef_%d.xml") whole;
  // false when it could not, and then no file is left at `path`.
  bool SaveMapDefinition(const char* path) const;
  // Both: the result of the build, or 0 when the file could not be written
  // (no file is left at `path` then).
  int WriteMapDefinition(const char* path, int layerClass);
};

// Reads the data folder from the registry into writer.databaseFolder.
// 0 on success; -1 when the key or value is missing (the folder stays empty).
int ReadWorkerDatabaseFolder(WorkerDefinitionWriter& writer);
