// render/ holds rendering, compositing and export; it includes stylewriter/ and below.
//
// Map rendering, compositing and export: render workers and scheduler,
// compositing and effects, backgrounds, image and tile writers. Globals and
// entry points of the render subsystem live here.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/jxl_codec.h"

// JPEG XL decoding (platform/jxl_codec.h) and encoding at the settings'
// quality (EncodeJxlTile in core/core.h) serve the background tiles and the
// JPEG XL tile writer.

// ---- Layer class colours ----------------------------------------------------
struct MapStyleRecord;
// ARGB colour of a layer class from a record (0 for classes without one and
// for numbers outside 0..122).
uint32_t LayerClassColorOf(const MapStyleRecord& style, int layerClass);
uint32_t LayerClassColor(int layerClass);  // from the live record

// ---- Layer effects ----------------------------------------------------------
struct EffectSettings;
// Flattens an R, G, B, A image onto an opaque base colour (or the textured
// base), adding its glow and drop shadow; the image ends fully opaque. Takes
// ownership of `mask` (width x height bytes, malloc'ed) and frees it. 0 done,
// -1 when the glow failed.
int ApplyLayerEffects(uint8_t* image, int width, int height, int baseR, int baseG, int baseB,
                      const EffectSettings& effect, uint8_t* mask);
// Glow around the layer's own opaque pixels, painted into the layer.
int GlowLayer(uint8_t* layer, int width, int height, int glowSize, int r, int g, int b, int a);
// Glow around the map's opaque pixels (copied into the picture's alpha
// first), painted into a picture that goes under the map.
int GlowUnderlay(uint8_t* picture, int width, int height, int glowSize, int r, int g, int b,
                 int a);
// Dilation followed by a blur of a byte mask (two box filters).
void BoxFilterMask(const uint8_t* source, uint8_t* destination, int width, int height,
                   int radius);
// CPU flags read first thing at start-up (the core's DetectCpuFeatures);
// choose the non-zero loop variant.
extern uint8_t CpuHasAvx512F;
extern uint8_t CpuHasAvx2;

// ---- Render workers ---------------------------------------------------------
// The pool of render worker threads (15 in the top edition, 1 otherwise).
// Each has its own record copy, map context, definition file and layer
// buffer; the scheduler talks to them only through SendWorkerRequest and the
// status words of the record (render/pipeline/render_worker.h).
struct RenderWorker;
constexpr int kMaxRenderWorkers = 15;
extern RenderWorker* RenderWorkers[kMaxRenderWorkers];  // null where none
// Worker slots the schedulers hand classes to: the edition's worker count.
// Tests lower it to run the same render with fewer workers.
extern int RenderWorkerSlots;
enum WorkerRequestKind {
  kRequestSkip = 2,
  kRequestRender = 3,
  kRequestAcknowledge = 4,
  kRequestReleaseBuffer = 6,
  kRequestQuit = 7,
};
// Request word: kind in the low 16 bits, class in the high 16 bits.
constexpr uint32_t WorkerRequest(int kind, int layerClass) {
  return uint32_t(kind & 0xFFFF) | (uint32_t(layerClass & 0xFFFF) << 16);
}
void SendWorkerRequest(RenderWorker* worker, uint32_t request);
// Once, at start-up. A worker whose thread cannot be started is left out
// (the others render); 0, or -1 when not one started.
int StartRenderWorkers();
void StopRenderWorkers();   // asks every worker to quit; does not wait
// Waits until every worker thread has left its loop (after StopRenderWorkers);
// 0, or -1 when `timeoutMs` passed first.
int WaitRenderWorkersEnded(int timeoutMs);
// Waits until no worker is busy, so that its buffer and status words may be
// reset (a cancelled render can leave workers still rendering).
void WaitForIdleRenderWorkers();
// The label classes of a render (LayerClassPlacesLabels) share one label
// space, so that a label that would collide with one of an earlier label
// class is dropped, as within a class. The scheduler starts a label class
// only once every earlier one has placed its labels. A worker's render
// outside a scheduled render places its labels alone.
// Starts a render's label space empty (`on` 1) or leaves it out (0).
void StartRenderLabels(int on);
// 1 once the worker rendering the class has placed its labels in this
// render.
int LabelClassPlaced(int layerClass);
// Tests: called on the worker right after a label class's labels are
// placed, with every label placed so far (see label_space_boxes).
class LabelSpace;
extern void (*LabelClassPlacedHook)(int layerClass, LabelSpace& labels);
// The size of an OpenMP team of up to `wanted` threads that the calling
// thread can run: its missing threads are started first (under
// ThreadStartLock), and the team is no larger than they came, nor than the
// user's process limit leaves room for (OpenMP itself ends the process when
// it cannot start a thread). Every team of more than one thread takes its
// size from here: one of another size would make the runtime end or start
// threads on its own. 1 in the editions without parallel loops.
int GuardedTeamSize(int wanted);
// Starts the threads of the compositor's parallel loops (as many as the
// system gives, and never more later, as their library ends the process
// when it cannot start one). At start-up, before the render workers.
void StartParallelLoopThreads();
// Keeps the compositor's parallel loops to `cores` threads from now on
// (within the ones started): the scheduler calls it with the cores the
// process may use before each render.
void FitParallelLoopsToCores(int cores);

// Post-processing of a rendered layer, shared by the workers and the
// single-layer render: the trees colour ramp (class 118), the class tint
// (TintedLayerClasses) and the alpha lift.
bool IsTintedLayerClass(int layerClass);
void BuildAlphaLiftTable(uint8_t table[256]);
// Images of fewer pixels than this get their whole-image passes on the
// calling thread in the top edition too: such a pass takes well under a
// millisecond, less than waking a team, whose threads then spin on after it
// and take the cores from the work that follows (the style editor's preview).
constexpr long kSerialPassPixels = 512 * 512;
// `threads` is the size of the pass's team in the top edition (0: all).
void PostProcessLayer(uint8_t* pixels, int width, int height, const MapStyleRecord& style,
                      int layerClass, int threads = 0);
// The same for a layer as the map library draws it before its demultiply
// (render_premultiplied): Mapnik's demultiply and PostProcessLayer in one
// pass over every pixel, giving the bytes of the two in turn.
void PostProcessPremultipliedLayer(uint8_t* pixels, int width, int height,
                                   const MapStyleRecord& style, int layerClass, int threads = 0);
// 1 when every pixel of an R, G, B, A image has alpha 0.
int LayerIsTransparent(const uint8_t* pixels, size_t pixelCount);

// ---- Layer compositor ----------------------------------------------------------
struct sqlite3;
enum CompositeMode {
  ModeOver = 0,          // layer over map
  ModeCutAlpha = 1,      // water: layer alpha taken out of the map's
  ModeKnockOut = 2,      // land: what is not land becomes transparent
  ModeUnderlay = 3,      // ocean picture under the map
  ModeBorderColors = 4,  // borders as a two-colour mask
};
extern int NextLayerToStart;
extern int NextLayerToComposite;
extern int CompositeOpacity;
extern uint8_t LayerSkipFlag;
extern int RenderOutOfMemory;
extern uint8_t* BackgroundRgb;  // width x height x 3, while a background is chosen
extern sqlite3* BackgroundTilesDb;
extern sqlite3* OceanTilesDb;
extern sqlite3* ElevationTilesDb;
// The main view's preview pictures (the main view allocates them).
extern uint8_t* PreviewImage;
extern uint8_t* PreviewImageCopy;
extern uint8_t SatelliteDataFound;  // the core's
// Blends the next class (NextLayerToComposite) into MapImage; see the
// compositor for the rules. 1 when a class other than 2 and 83 went through
// to its blend (or the hillshade relief was drawn).
uint8_t CompositeLayer(uint8_t* layer, int workerIndex, int empty);
int CompositePreviewLayer(int layerClass);
void StoreEditorLayer(uint8_t* layer, int workerIndex, int empty);
// Opacity of a class (255, or the top 7 bits of its colour's alpha).
int ClassOpacity(const MapStyleRecord& style, int layerClass);
// Background and ocean tile databases by style; the path is formatted into
// `path`, the result is the largest zoom level.
int BackgroundDatabaseOf(const MapStyleRecord& style, char* path, size_t size);
int OceanDatabaseOf(const MapStyleRecord& style, char* path, size_t size);
// Opens a tile database read-only (a missing file is never created). 0 or -1.
int OpenTileDatabase(const char* path, sqlite3** db);
void CloseTileDatabases();

// ---- Backgrounds, relief and pitch overlay -----------------------------------
// 1 when the destination (R, G, B, A, width x height) was filled, 0 when
// there is nothing to show (no database tile under the area), -1 when the
// memory to build it could not be had (the destination may be half drawn).
int BuildSatelliteBackground(sqlite3* db, int maxZoom, double west, double north, double east,
                             double south, uint8_t* image, int width, int height);
// mode 1 hillshade, 2 height tint; results as BuildSatelliteBackground's.
int BuildReliefBackground(sqlite3* db, double west, double north, double east, double south,
                          uint8_t* image, int width, int height, int mode);
// The sports-pitch overlay: render/look/pitch_overlay.h.

// ---- Render scheduler -----------------------------------------------------------
extern int RenderCancelRequested;
extern int RenderCancelled;  // outcome of the last render; 1 blocks the next
extern int SerialCompositing;
extern double ScaleDenominator;
extern double RenderedExtent[4];  // left, top, right, bottom
extern int32_t ExportRunning;  // export_driver.cpp
// The program is to end: written by the main thread, read by the start
// screen's thread too.
extern std::atomic<int32_t> QuitRequested;
// Why the last render did not give a whole map (0: it did). A render that
// fails stops at once, shows UI text 13 and returns 0; what MapImage then
// holds is cleared, so that no caller saves or shows it as the map.
enum RenderFailure {
  kRenderComplete = 0,
  kRenderNoMemory = 1,    // a layer buffer or the compositor's memory
  kRenderClassFailed = 2, // the map library could not load or draw a class
  kRenderNoWorkers = 3,   // no render worker could be started
};
extern int RenderFailed;
// Main-thread time spent compositing (or storing) in the last render, for
// the benchmarks.
extern double RenderCompositeSeconds;
uint8_t RenderMap(uint8_t resetAfter, uint8_t previewMode, int previewNumber);
void RenderEditorPreview();

// ---- Map buffer and piece view ----------------------------------------------------
extern uint8_t* MapImage;  // imageWidth x imageHeight x 4, R, G, B, A
struct PieceViewSaved {
  int32_t imageWidth, imageHeight;
  double west, north, east, south;
};
extern PieceViewSaved PieceExportSaved;
extern int SelectedPieceColumn;
extern int SelectedPieceRow;
int AllocateMapBuffer();  // 0, or -1 (message shown, MapImage null)
void FreeMapBuffer();
// In map mode 0 the record's area becomes the area the image shows: the
// given one widened to the image's aspect. The big-map modes keep theirs.
void WidenAreaToImage(MapStyleRecord& style);
int PieceSizeOfIndex();
void EnterPieceView();
void LeavePieceView();
// A preset preview through the render workers (the core's RenderPresetMapSeam
// and ReleasePresetMapSeam, installed by StartRenderWorkers).
int RenderPresetMap(int previewNumber, const uint8_t** rgba);
void ReleasePresetMap();

// ---- Single-layer render and editor compositing ----------------------------------
extern uint8_t* LayerImages[123];
extern uint8_t* EditorPreviewImage;
extern uint8_t* EditorPreviewRgb;
extern int EditorPreviewWidth;
extern int EditorPreviewHeight;
// 0 when the class is in its slot or has nothing to show (slot released);
// else the RenderFailure that kept it from being drawn (kRenderNoMemory for
// its slot or the map library's memory, kRenderClassFailed for a definition
// that could not be written or a map the library could not load or draw).
int RenderSingleLayer(int layerClass);
void CompositeEditorLayer(uint8_t* work, int layerClass);

// ---- Map image files and GeoTIFF ---------------------------------------------
// Writers of MapImage (MapStyle.imageWidth x imageHeight, R, G, B, A) to
// ChosenFilePath, each with its ".aux.xml" side file carrying the
// georeference of RenderedExtent. Every file is written under a temporary
// name, synced and renamed when whole; results are 0, or -1 when it could not
// be written whole (a file saved there before then stays as it was).
extern char FormatText[4096];
// Margin of a piece of a big map on each side, in pixels: the cropped writers
// leave it out. 512 by default; the export driver sets it to its tile size.
extern int PieceMarginPixels;
void SaveCurrentMapImage();   // the "Save current map" command
int SaveMapImageByFormat();   // one piece of a big map, cropped, with side file
int SaveMapImage();           // JPEG, PNG, TGA, WebP through FreeImage
int SaveMapImageCropped();
int WriteMapPpm();
int WriteMapPpmCropped();
int WriteMapBmp();
int WriteMapBmpCropped();
int WriteAuxXml();
int WriteAuxXmlCropped();
// GeoTIFF through GDAL (tiled, LZW, four bands R, G, B, A, WGS 84 or
// Mercator). `path` is UTF-8.
int WriteGeoTiff(const char* path, int width, int height);
int WriteGeoTiffCropped(const char* path, int width, int height);
int SaveMapGeoTiff();
int SaveMapGeoTiffCropped();
// Extension fixers: an ending that matches in any letter case is lower-cased,
// otherwise the extension is appended. false when it did not fit.
bool FixPathExtension(char16_t* path, size_t cap, const char16_t* extension);
void EnsureJpgExtension();
void EnsureTgaExtension();
void EnsurePngExtension();
void EnsureWebpExtension();
void EnsurePpmExtension();
void EnsureTifExtension();
void EnsureBmpExtension();
void EnsureMbtilesExtension();  // on ExportBasePath

// ---- MBTiles output ------------------------------------------------------------
extern sqlite3* MbtilesDb;
extern int32_t MbtilesUpdateMode;  // 1 while an unfinished export is resumed
// Creates the database at `path` (UTF-8) with schema and metadata, replacing
// a file of that name, or in resume mode opens the existing one after
// checking that it is an MBTiles database. 0, or -1 (nothing open).
int OpenMbtilesOutput(const char* path, const char* mapName);
// 0 stored (or a tile of that key was already there), -1 on a failure.
int InsertMbtilesTile(const uint8_t* bytes, size_t size, int zoom, int column, int row);
// A malloc'ed copy of the tile's bytes, or null (size 0): no such tile
// (`failure` 0), one that cannot be read (a failed query, a row without
// bytes: kChildUnreadable), or no memory for the copy (kChildNoMemory).
uint8_t* ReadMbtilesTile(int zoom, int column, int row, size_t* size, int* failure = nullptr);
// "<database file> zoom/column/row" (the stored TMS row), for messages.
std::string MbtilesTileName(int zoom, int column, int row);
int ExecuteMbtilesStatement(const char* sql);
void OptimizeMbtilesOutput();
int CloseMbtilesOutput();

// ---- Tile storage ------------------------------------------------------------
// Tiles are T x T R, G, B, A buffers. Files live under TileFolderPath as
// level/column/row.ext with rows counted from the north; MBTiles rows are
// TMS rows (the caller flips them).
extern std::string TileFolderPath;  // UTF-8, no trailing '/'
int WriteJpegTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                  int width, int height);
int WritePngTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                 int width, int height);
int WriteTiffTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                  int width, int height);
int WriteWebpTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                  int width, int height);
int WriteJxlTile(const char* path, int level, int column, int row, const uint8_t* pixels,
                 int width, int height);
// The tile encoded by AppSettings.tileFormat for the output (a file or an
// MBTiles row), into `bytes`: 0, -1 (the encoder could not make it), or
// kTileEncoderNoMemory (it had no memory for it). Then stored by
// StoreEncodedTile (a file needs its path, an MBTiles row its TMS row): 0,
// or -1. Together they are WriteTileByFormat, and the encoding may run on any
// thread.
constexpr int kTileEncoderNoMemory = -2;
int EncodeTileByFormat(const uint8_t* pixels, int width, int height, std::vector<uint8_t>* bytes);
int StoreEncodedTile(const char* path, int level, int column, int row, const uint8_t* bytes,
                     size_t size);
// By AppSettings.tileFormat.
int WriteTileByFormat(const char* path, int level, int column, int row, const uint8_t* pixels,
                      int width, int height);
const char* TileExtension(int format);  // "jpg", "png", "tif", "webp", "jxl"
int CreateFolderPath(const std::string& path);  // 0, or -1
// Reads child (column + qx, row + qy) of `level` (MBTiles: `row` is the TMS
// row of the lower child, the row read is row - qy + 1) and writes it halved
// into quadrant (qx, qy) of the tile. 1 placed; 0 absent (no such file or
// row, or a picture of another size or depth: not a tile of this pyramid);
// kChildUnreadable when it is there but cannot be read or decoded;
// kChildNoMemory when there is no memory to decode it.
constexpr int kChildUnreadable = -1, kChildNoMemory = -2;
int ReduceChildTile(int level, int column, int row, int qx, int qy, uint8_t* tile);
int ReduceJxlChildTile(int level, int column, int row, int qx, int qy, uint8_t* tile);
// The child's file, or the database and key of its row, for messages.
std::string ChildTileName(int level, int column, int row, int qx, int qy);
int WriteTileMapXml(const char* word, int tileSize, int topOrder);

// ---- Tile pyramid ------------------------------------------------------------
enum TileThreadErrorCode {
  kTileOk = 0,
  kTileNoMemory = -1,
  kTileWriteFailed = -2,  // a tile (or the tile folder) could not be stored
  kTileReadFailed = -3,   // a child of the lower levels could not be read
  kTileBadSource = -4,    // a source or level the tiles cannot be cut from
};
extern int TileThreadMode;
extern int TilesDone;   // under AppLock
extern int TilesTotal;
extern int TileThreadError;
extern int ExportSourceWidth;
extern int ExportSourceHeight;
extern uint64_t ExportStartTick;
// Top level from MapImage (mode 0) or the lower levels (mode 1), on the tile
// thread, while this thread shows progress and polls Cancel.
void RunTileThread(int mode);
void FillMissingQuadrants(int bits, uint8_t* tile, int tileSize);
// A file error text (by default text 12: the file or folder could not be
// written), a blank line and the file or folder it names.
void ShowFileError(const std::string& path, int textId = 12);
uint64_t ReadTickCount64();
char* FormatDuration(char* text, size_t size, uint64_t milliseconds);

// ---- Export geometry ---------------------------------------------------------
// The grid of square pieces a big-map export renders, on the tile grid of its
// zoom level. Columns count from longitude 0 (geographic) or the world's west
// edge (Mercator); rows from the south pole (geographic, growing northwards)
// or the world's north edge (Mercator, growing southwards).
struct ExportGrid {
  int pieceSize, tileSize;        // P, T in pixels
  int bufferEdge;                 // P + 2T: a piece with its margin of one tile
  int tilesAcross, tilesDown;     // tiles per piece
  double tileWidth, tileHeight;   // degrees (geographic) or metres per tile
  int firstColumn, firstRow;      // the grid's first tile
  int columnTiles, rowTiles;      // the grid in tiles, whole pieces
  int pieceColumns, pieceRows;
  long long pieces;
};
enum ExportGridResult { kGridOk = 0, kGridBadTiles = 1, kGridBadArea = 2, kGridTooBig = 3 };
// The piece size in pixels of a piece size index (0..3; others 8192).
int ExportPieceSizeOfIndex(int index);
// The grid that covers the whole area of the record with pieces of
// `pieceSize` pixels. kGridBadTiles: the tile size does not divide the piece
// or the zoom level is out of range; kGridBadArea: the area is not a number
// or far outside the world; kGridTooBig: the lower levels cannot hold it.
int ComputeExportGrid(const MapStyleRecord& style, int pieceSize, ExportGrid* grid);
// West, north, east, south in degrees of the piece whose interior starts
// `rowOffset` and `columnOffset` tiles into the grid, margin included.
void ExportPieceArea(const ExportGrid& grid, int projection, int rowOffset, int columnOffset,
                     double area[4]);

// ---- Export driver -----------------------------------------------------------
extern char16_t ExportBasePath[2532];
extern char16_t ExportFolder[2532];   // ends with '/'
extern char16_t ExportMapName[2532];  // without extension
extern double ExportAreaAtStart[4];   // west, north, east, south
// Tests and benchmarks: a piece size in pixels instead of the record's (0).
extern int ExportPieceSizeOverride;
void ExportMap();
// The globe layer description ".wrt" in the common application data folder.
int WriteGlobeLayerFile(int mbtilesFlag);
