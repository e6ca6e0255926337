// The export of the two big-map modes: the area is cut into square pieces on
// the tile grid of the zoom level, each rendered with a margin of one tile on
// every side. Mode 1 saves every piece as an image file (GeoTIFF pieces are
// joined into one file by the GDAL tools at the end); mode 2 cuts every piece
// into top-level tiles, builds the lower levels at the end, and announces the
// pyramid to the globe product. After every finished piece the resume record
// is written, so an interrupted export continues at the next start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/render_seams.h"
#include "render/pipeline/render_worker.h"

char16_t ExportBasePath[kPathUnits];
char16_t ExportFolder[kPathUnits];
char16_t ExportMapName[kPathUnits];
double ExportAreaAtStart[4];
int ExportPieceSizeOverride = 0;
int32_t ExportRunning = 0;

namespace {

constexpr double kHalfWorld = kEarthCircumference / 2;  // 20037508.3428

size_t Len(const char16_t* s) { return U16Length(s, kPathUnits); }

// Splits a chosen path into ExportFolder (up to its last '/') and
// ExportMapName (the rest, cut at its last '.'). False when the name is not
// one plain file name.
bool SplitChosenPath(const char16_t* path) {
  const size_t len = Len(path);
  size_t nameStart = 0;
  for (size_t i = 0; i < len; ++i)
    if (path[i] == u'/') nameStart = i + 1;
  size_t nameEnd = len;
  for (size_t i = nameStart; i < len; ++i)
    if (path[i] == u'.') nameEnd = i;
  if (nameEnd == nameStart && nameStart < len) nameEnd = len;  // ".name": keep it whole
  const std::u16string folder(path, nameStart), name(path + nameStart, nameEnd - nameStart);
  std::string utf8;
  if (folder.empty() || !Utf16ToUtf8(name, utf8) || !IsPlainFileName(utf8)) return false;
  U16Copy(ExportFolder, kPathUnits, folder);
  U16Copy(ExportMapName, kPathUnits, name);
  return true;
}

// The base of the piece names, the GDAL list files and the joined image: the
// chosen path without its extension.
std::u16string BasePath() { return std::u16string(ExportFolder) + ExportMapName; }

std::string Utf8(const std::u16string& s) { return ToUtf8(s); }

// The resume record holds the folder and the name in fixed fields: an export
// whose folder or name does not fit can run, but cannot be resumed.
bool FillResumeTexts() {
  const size_t folderLen = Len(ExportFolder), nameLen = Len(ExportMapName);
  if (folderLen >= 512 || nameLen >= 64) return false;
  U16Copy(ExportResume.outputFolder, 512, std::u16string_view(ExportFolder, folderLen));
  U16Copy(ExportResume.mapName, 64, std::u16string_view(ExportMapName, nameLen));
  const size_t projectLen = U16Length(AppSettings.lastProjectPath, kSettingsTextUnits);
  if (!U16Copy(ExportResume.projectPath, 512,
               std::u16string_view(AppSettings.lastProjectPath, projectLen)))
    ExportResume.projectPath[0] = 0;
  return true;
}

void SetImagesFolder(const char16_t* folder) {
  const size_t len = Len(folder);
  if (len < size_t(kSettingsTextUnits))
    U16Copy(AppSettings.imagesFolder, kSettingsTextUnits, std::u16string_view(folder, len));
}

// Step 1: where the export goes. False when it is not to start.
bool ChooseTarget(int mode) {
  const size_t imagesLen = U16Length(AppSettings.imagesFolder, kSettingsTextUnits);
  U16Copy(ExportBasePath, kPathUnits, std::u16string_view(AppSettings.imagesFolder, imagesLen));
  if (MbtilesUpdateMode == 1) {
    const std::u16string folder(ExportResume.outputFolder, U16Length(ExportResume.outputFolder, 512));
    const std::u16string name(ExportResume.mapName, U16Length(ExportResume.mapName, 64));
    std::string utf8;
    if (folder.empty() || !Utf16ToUtf8(name, utf8) || !IsPlainFileName(utf8)) return false;
    U16Copy(ExportFolder, kPathUnits, folder);
    U16Copy(ExportMapName, kPathUnits, name);
    SetImagesFolder(ExportFolder);
    return true;
  }
  bool chosenOnce = false;
  for (;;) {
    const int chosen = ChooseFileSeam(0, ExportBasePath, GetUiText(mode == 1 ? 60 : 61), 0);
    // The chosen folder is kept for the next run; the user hears when it
    // cannot be (the export itself may still find room).
    if (SaveProgramSettings() == -1) ShowFileError(SettingsPathW);
    if (chosen != 0) {
      if (!SplitChosenPath(ExportBasePath)) {
        ShowMessageSeam(GetUiText(12), 10);
        return false;
      }
      chosenOnce = true;
      SetImagesFolder(ExportFolder);
      if (LandMaskMode != 1) FillResumeTexts();
    } else if (!chosenOnce) {
      return false;
    }
    if (mode == 2 && Len(ExportMapName) > 30 && ShowMessageSeam(GetUiText(14), 90) == 1) continue;
    return true;
  }
}

// Waits for workers still rendering a class of a cancelled piece, then takes
// their buffers back.
void ReleaseWorkerBuffers() {
  WaitForIdleRenderWorkers();
  for (RenderWorker* worker : RenderWorkers) {
    if (!worker) continue;
    worker->busy.store(0, std::memory_order_release);
    worker->done.store(0, std::memory_order_release);
    worker->composited.store(0, std::memory_order_release);
    SendWorkerRequest(worker, WorkerRequest(kRequestReleaseBuffer, 0));
  }
}

// Closes the tile databases and releases the workers' buffers on a thread of
// its own; when no thread can be started, the caller does it later.
void StartReleasingWorkers(std::thread& releaser) {
  if (releaser.joinable()) return;
  try {
    std::lock_guard<std::mutex> hold(ThreadStartLock);
    releaser = std::thread([] {
      CloseTileDatabases();
      ReleaseWorkerBuffers();
    });
  } catch (const std::exception&) {
  }
}

std::u16string PieceName(int row, int column) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "_%d_%d", row, column);
  return BasePath() + ToUtf16(suffix);
}

// Joins the GeoTIFF pieces into "<base>.tif" with gdalbuildvrt and
// gdal_translate. The pieces are removed only when the joined file is there.
bool JoinGeoTiffPieces(const std::vector<std::string>& pieces) {
  const std::string base = Utf8(BasePath());
  const std::string list = base + "_list.txt", vrt = base + "_list.vrt", joined = base + ".tif";
  std::string text;
  for (const std::string& piece : pieces) text += piece + "\r\n";
  const void* parts[1] = {text.data()};
  const size_t sizes[1] = {text.size()};
  std::remove(vrt.c_str());
  ReplacingFile out;
  // The list is gdalbuildvrt's input only, removed below: no sync.
  if (WriteFileReplacingUnsynced(list, parts, sizes, 1) != 0 || !ReserveReplacingName(out, joined))
    return false;
  const std::string& temp = out.temp;
  bool ok = RunProgramAndWait("gdalbuildvrt", {"-q", "-input_file_list", list, vrt}) == 0;
  // IF_SAFER keeps maps below 4 GB classic TIFFs that every reader opens.
  std::vector<std::string> args = {"-q", "-of", "GTiff", "-co", "BIGTIFF=IF_SAFER"};
  if (AppSettings.geotiffJpeg == 0) {
    args.insert(args.end(), {"-co", "COMPRESS=LZW"});
  } else {
    args.insert(args.end(),
                {"-co", "COMPRESS=JPEG", "-co", "QUALITY=" + std::to_string(AppSettings.quality)});
  }
  args.insert(args.end(), {"-co", "TILED=YES", vrt, temp});
  if (ok) ok = RunProgramAndWait("gdal_translate", args) == 0;
  std::remove((temp + ".aux.xml").c_str());
  if (EndReplacingFile(out, ok) != 0) return false;
  for (const std::string& piece : pieces) {
    std::remove(piece.c_str());
    std::remove((piece + ".aux.xml").c_str());
  }
  std::remove(list.c_str());
  std::remove(vrt.c_str());
  return true;
}

// Removes what saves into the output left when their export was killed
// before they ended: the pieces, their side files, the list and the joined
// file begin with the map's name in the chosen folder, the tiles lie below
// the folder of that name. Tiles do not look for such files as each is
// saved: a scan of its folder for every tile of a column would grow with the
// square of the column.
void RemoveStaleOutputTemporaries(int mode) {
  const std::string folder = PathForOpen(ExportFolder), name = PathForOpen(ExportMapName);
  if (folder.empty() || name.empty()) return;
  if (mode == 1)
    RemoveStaleTemporaries(folder, name, 0);
  else  // a tile lies two levels below that folder ("<level>/<column>/")
    RemoveStaleTemporaries(JoinPath(folder, name), "", 2);
}

// Tile files are written without a sync each (thousands of small files):
// a piece's tiles, and at the end the lower levels, reach the disk together
// before the resume record names them stored or goes. MBTiles commits sync
// by themselves. False, with the message, when the disk reports a failure.
bool SyncTileFiles(bool mbtiles) {
  if (mbtiles || SyncFileSystemOf(TileFolderPath) == 0) return true;
  ShowFileError(TileFolderPath);
  return false;
}

}  // namespace

void ShowFileError(const std::string& path, int textId) {
  std::u16string text = GetUiText(textId);
  text += u"\n\n";
  text += ToUtf16(path);
  ShowMessageSeam(text.c_str(), 10);
}

void ExportMap() {
  MapStyleRecord& s = MapStyle;
  const int mode = s.mapMode;
  if (mode != 1 && mode != 2) return;
  const int P = ExportPieceSizeOverride > 0 ? ExportPieceSizeOverride
                                            : ExportPieceSizeOfIndex(s.pieceSizeIndex);
  const int T = s.tileSize;
  ExportGrid grid;
  const int gridResult = ComputeExportGrid(s, P, &grid);
  // A tile size that does not divide the piece would render the piece at
  // another scale than its tiles: such a record cannot be exported.
  if (gridResult == kGridBadTiles) {
    ShowMessageSeam(GetUiText(12), 10);
    return;
  }
  if (!ChooseTarget(mode)) return;
  RemoveStaleOutputTemporaries(mode);
  // A land mask is an extra output of the project: it neither supersedes nor
  // records the project's own export (its resume would continue it as a
  // coloured map into the mask's output).
  const bool landMask = LandMaskMode == 1;
  const bool resumable = !landMask && FillResumeTexts();
  const bool mbtiles = mode == 2 && AppSettings.tilesAsMbtiles == 1;
  const bool resuming = MbtilesUpdateMode == 1;
  // A new export supersedes an interrupted one of this project: its resume
  // file must not send the next start back to the old output.
  if (!resuming && !landMask) DeleteExportResumeFile();

  // Step 2: the MBTiles output, before anything is rendered.
  if (mbtiles) {
    const std::string folder = Utf8(BasePath());
    if (CreateFolderPath(folder) != 0) {
      ShowFileError(folder);
      return;
    }
    std::u16string path = BasePath() + u"/" + ExportMapName;
    U16Copy(ExportBasePath, kPathUnits, path);
    EnsureMbtilesExtension();
    const std::string file = PathForOpen(ExportBasePath);
    if (OpenMbtilesOutput(file.c_str(), Utf8(ExportMapName).c_str()) != 0) {
      ShowFileError(file);
      return;
    }
  }

  const int32_t savedRunning = ExportRunning;
  ExportRunning = 1;
  const int savedMargin = PieceMarginPixels;
  PieceMarginPixels = T;
  // Step 3: sizes.
  const double west = s.areaWest, north = s.areaNorth, east = s.areaEast, south = s.areaSouth;
  const int32_t savedWidth = s.imageWidth, savedHeight = s.imageHeight;
  ExportAreaAtStart[0] = west;
  ExportAreaAtStart[1] = north;
  ExportAreaAtStart[2] = east;
  ExportAreaAtStart[3] = south;
  s.imageWidth = s.imageHeight = grid.bufferEdge;
  ExportSourceWidth = ExportSourceHeight = grid.bufferEdge;
  // Without the piece buffer the export has said so (text 13) and stops as a
  // render short of memory does; the resume file stays.
  if (AllocateMapBuffer() != 0) RenderFailed = kRenderNoMemory;
  bool failed = false;
  bool progressOpen = false;
  if (MapImage) {
    // Step 4: progress.
    ExportStartTick = ReadTickCount64();
    RenderCancelled = 0;
    progressOpen = OpenDualProgressSeam(GetUiText(382)) == 0;
    if (progressOpen) {
      UpdateDualProgressSeam(0, 0.0f, "Zeitangaben werden berechnet...", 0);
      UpdateDualProgressSeam(1, 0.0f, "Kartenbereich berechnen...", 0);
    }
    // Step 5: the grid of pieces on the tile grid of level z.
    const bool geographic = s.projection == 0;
    const double g = grid.tileWidth, h = grid.tileHeight;
    const int e = grid.tilesAcross, d = grid.tilesDown;
    const int t = grid.firstColumn, u = grid.firstRow;
    const int D = grid.columnTiles, F = grid.rowTiles;
    const int C = grid.pieceColumns, R = grid.pieceRows;
    const long long N = grid.pieces;
    long long J0 = 0, J = 0;
    // A damaged area (not a number, far outside the world) has no grid; an
    // area beyond C x P by R x P pixels cannot be exported at this level.
    if (gridResult != kGridOk) {
      ShowMessageSeam(GetUiText(gridResult == kGridTooBig ? 13 : 12), 10);
      failed = true;
    }
    std::vector<std::string> pieceFiles;
    char text[160], elapsedText[32], totalText[32], remainingText[32];

    // Step 6: the pieces, row by row.
    double piece[4];
    auto rowEdges = [&](int I) {
      ExportPieceArea(grid, s.projection, I, 0, piece);
      s.areaNorth = piece[1];
      s.areaSouth = piece[3];
    };
    bool stop = false;
    std::thread releaser;
    for (int I = 0; I < F && !stop && !failed; I += d) {
      rowEdges(I);
      for (int M = 0; M < D; M += e) {
        ExportPieceArea(grid, s.projection, I, M, piece);
        s.areaWest = piece[0];
        s.areaEast = piece[2];
        if (MbtilesUpdateMode == 1) {
          // Resume: go on behind the piece the record names (on the grid).
          I = std::max(0, ExportResume.pieceRow) / d * d;
          M = std::max(0, ExportResume.pieceColumn) / e * e;
          J = J0 = std::max(0, ExportResume.piecesDone);
          MbtilesUpdateMode = 0;
          rowEdges(I);
          continue;
        }
        RenderCancelled = 0;
        const uint8_t r = RenderMap(0, 0, 0);
        // A piece that could not be rendered whole (the scheduler has said
        // why) ends the export like one that could not be stored: the resume
        // file stays and names the last piece that was, so that a later
        // resume renders this one again.
        if (RenderFailed != kRenderComplete) failed = true;
        bool stored = false;
        if (r == 1 && RenderCancelled == 0 && !failed) {
          if (mode == 2) {
            RenderedExtent[0] = (t + M - 1) * g;
            RenderedExtent[2] = (t + M + e + 1) * g;
            if (geographic) {
              RenderedExtent[1] = (u + I + d + 1) * h - 90.0;
              RenderedExtent[3] = (u + I - 1) * h - 90.0;
            } else {
              RenderedExtent[1] = (u + I + d + 1) * h;
              RenderedExtent[3] = (u + I - 1) * h;
            }
            // The last piece's tiles need only the map image: the workers'
            // buffers (some hundred megabytes at these sizes, slow to give
            // back) are released meanwhile.
            if (I + d >= F && M + e >= D) StartReleasingWorkers(releaser);
            RunTileThread(0);
            stored = TileThreadError == kTileOk && SyncTileFiles(mbtiles);
          } else {
            if (geographic) {
              RenderedExtent[0] = (t + M) * g;
              RenderedExtent[2] = (t + M + e) * g;
              RenderedExtent[1] = (u + I + d) * h - 90.0;
              RenderedExtent[3] = (u + I) * h - 90.0;
            } else {
              RenderedExtent[0] = (t + M) * g - kHalfWorld;
              RenderedExtent[2] = (t + M + e) * g - kHalfWorld;
              RenderedExtent[1] = kHalfWorld - (u + I) * h;
              RenderedExtent[3] = kHalfWorld - (u + I + d) * h;
            }
            U16Copy(ChosenFilePath, kPathUnits, PieceName(R - I / d, C - M / e));
            stored = SaveMapImageByFormat() == 0;
            if (!stored) ShowFileError(PathForOpen(ChosenFilePath));
          }
          // A piece that could not be stored ends the export; the resume
          // record still names the last piece that was.
          if (!stored) failed = true;
        }
        ++J;
        if (progressOpen && RenderCancelled == 0) {
          const uint64_t elapsed = ReadTickCount64() - ExportStartTick;
          const uint64_t total =
              J > J0 ? uint64_t(double(N - J0) * double(elapsed) / double(J - J0)) : elapsed;
          const uint64_t remaining = total > elapsed ? total - elapsed : 0;
          std::snprintf(text, sizeof text, "Zeit: %s Insgesamt: %s Noch: %s",
                        FormatDuration(elapsedText, sizeof elapsedText, elapsed),
                        FormatDuration(totalText, sizeof totalText, total),
                        FormatDuration(remainingText, sizeof remainingText, remaining));
          RenderCancelled = UpdateDualProgressSeam(0, float(J) * 100.0f / float(N), text, 1);
        }
        if (RenderCancelled == 1 || failed) {
          stop = true;
          break;
        }
        ExportResume.pieceColumn = M;
        ExportResume.pieceRow = I;
        ExportResume.piecesDone = int32_t(std::min<long long>(J, 0x7FFFFFFF));
        if (r == 1 && resumable) SaveExportResumeFile();
      }
    }
    (void)stop;

    // Step 7 and 8: the tile databases of the backgrounds and the workers.
    if (releaser.joinable()) {
      releaser.join();
    } else {
      CloseTileDatabases();
      ReleaseWorkerBuffers();
    }

    // Step 9: joining the GeoTIFF pieces.
    if (mode == 1 && AppSettings.geotiffPieces == 1 && RenderCancelled == 0 && !failed) {
      for (int I = 0; I < F; I += d)
        for (int M = 0; M < D; M += e) {
          U16Copy(ChosenFilePath, kPathUnits, PieceName(R - I / d, C - M / e));
          EnsureTifExtension();
          pieceFiles.push_back(PathForOpen(ChosenFilePath));
        }
      if (!JoinGeoTiffPieces(pieceFiles)) {
        failed = true;
        ShowFileError(Utf8(BasePath()) + ".tif");
      } else {
        if (geographic) {
          RenderedExtent[0] = t * g;
          RenderedExtent[2] = (t + D) * g;
          RenderedExtent[1] = (u + F) * h - 90.0;
          RenderedExtent[3] = u * h - 90.0;
        } else {
          RenderedExtent[0] = t * g - kHalfWorld;
          RenderedExtent[2] = (t + D) * g - kHalfWorld;
          RenderedExtent[1] = kHalfWorld - u * h;
          RenderedExtent[3] = kHalfWorld - (u + F) * h;
        }
        s.imageWidth = C * P + 2 * T;
        s.imageHeight = R * P + 2 * T;
        U16Copy(ChosenFilePath, kPathUnits, BasePath() + u".tif");
        WriteAuxXmlCropped();
        s.imageWidth = s.imageHeight = grid.bufferEdge;
      }
    }

    // Step 10: the lower tile levels.
    if (mode == 2) {
      RenderedExtent[0] = t * g;
      RenderedExtent[2] = (t + D) * g;
      if (geographic) {
        RenderedExtent[1] = (u + F) * h - 90.0;
        RenderedExtent[3] = u * h - 90.0;
      } else {
        RenderedExtent[1] = (u + F) * h;
        RenderedExtent[3] = u * h;
      }
      ExportSourceWidth = C * P;
      ExportSourceHeight = R * P;
      if (RenderCancelled == 0 && !failed) {
        RunTileThread(1);
        if (TileThreadError != kTileOk || !SyncTileFiles(mbtiles)) failed = true;
        if (mbtiles && RenderCancelled == 0 && !failed) OptimizeMbtilesOutput();
        // A pyramid whose lower levels were cancelled is not announced yet.
        if (RenderCancelled == 0 && !failed) WriteGlobeLayerFile(mbtiles ? 1 : 0);
      }
    }
  }
  // The last commit or the fold of the write-ahead log can still fail (a
  // full disk): the user hears of it unless an earlier failure was shown.
  if (mbtiles && CloseMbtilesOutput() != 0) {
    if (!failed && RenderCancelled == 0) ShowFileError(PathForOpen(ExportBasePath));
    failed = true;
  }

  // Step 11 and 12.
  if (progressOpen) {
    UpdateDualProgressSeam(0, 100.0f, nullptr, 0);
    CloseDualProgressSeam();
  }
  if (MapImage && RenderCancelled == 0 && !failed && !landMask) DeleteExportResumeFile();

  // Step 13: the area and size of the map as they were.
  s.areaWest = west;
  s.areaNorth = north;
  s.areaEast = east;
  s.areaSouth = south;
  s.imageWidth = savedWidth;
  s.imageHeight = savedHeight;
  PieceMarginPixels = savedMargin;
  ExportRunning = savedRunning;
  AllocateMapBuffer();
}
