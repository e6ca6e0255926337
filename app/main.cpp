// Program entry. With a display the program runs with its windows (start
// screen, main window, command loop). Without one (a server, CI) it prepares
// the same process state, renders the map of the demo town through the
// render workers and saves it as "demo-map.png" in the program folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/test_signals.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"
#include "stylewriter/stylewriter.h"

int RenderDemoMap();

int main(int, char** argv) {
  ShortenOpenMpSpinning(argv);
  TuneSqliteForThreads();
  FitReservationsToAddressLimit();
  StartParallelLoopThreads();
  if (WindowedStartAvailable() == 0) {
    InstallTestSignals();
    return RunWindowedProgram();
  }
  return RenderDemoMap();
}

namespace {

// Without a display the user reads what the program says on its error
// output.
int PrintMessage(const char16_t* text, int) {
  std::fprintf(stderr, "Tervisol: %s\n", ToUtf8(text ? text : u"").c_str());
  return 1;
}

// Every way out of the run once the workers are started: they are stopped
// and waited for, so that nothing the process tears down at its end is
// still in use by one of them.
int EndDemoRun(int code) {
  StopRenderWorkers();
  if (WaitRenderWorkersEnded(30000) != 0)
    std::fprintf(stderr, "Tervisol: the render workers did not stop\n");
  FreeMapBuffer();
  return code;
}

}  // namespace

int RenderDemoMap() {
  ShowMessageSeam = PrintMessage;
  if (PrepareProcessState() != 0) {
    std::fprintf(stderr, "Tervisol: start-up failed (data folder or map library)\n");
    return 1;
  }
  int installed = 0;
  for (int b = 0; b < kRegionCount; ++b) installed += RegionInstalled[b];
  std::printf("Tervisol: program folder %s\n", ProgramFolderString.c_str());
  std::printf("Tervisol: data folder %s (%d region%s installed)\n", DatabaseFolder.c_str(),
              installed, installed == 1 ? "" : "s");
  if (!installed) {
    std::fprintf(stderr, "Tervisol: no regional database is installed in the data folder\n");
    return 1;
  }
  // The demo town, as a single image.
  MapStyle.areaWest = 10.84;
  MapStyle.areaEast = 10.96;
  MapStyle.areaNorth = 47.85;
  MapStyle.areaSouth = 47.75;
  MapStyle.imageWidth = 1600;
  MapStyle.imageHeight = 1200;
  MapStyle.mapMode = 0;
  if (StartRenderWorkers() != 0) {
    std::fprintf(stderr, "Tervisol: no render worker could be started\n");
    return EndDemoRun(1);
  }
  ViewMode = 1;
  // AllocateMapBuffer has said why when it fails.
  if (AllocateMapBuffer() != 0) return EndDemoRun(1);
  RenderMap(1, 0, 0);
  if (RenderFailed != kRenderComplete) {
    std::fprintf(stderr, "Tervisol: the demo map could not be rendered (reason %d)\n",
                 RenderFailed);
    return EndDemoRun(1);
  }
  const std::string out = ProgramFolderString + "demo-map.png";
  // The map image writers save ChosenFilePath in the chosen image format.
  AppSettings.imageFormat = 2;  // PNG
  const bool saved = U16Copy(ChosenFilePath, kPathUnits, ToUtf16(out)) && SaveMapImage() == 0;
  if (!saved) {
    std::fprintf(stderr, "Tervisol: could not write %s\n", out.c_str());
    return EndDemoRun(1);
  }
  std::printf("Tervisol: rendered the demo map into %s\n", out.c_str());
  return EndDemoRun(0);
}
