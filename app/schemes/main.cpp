// The colour schemes shipped with the program, made at set-up: each scheme is
// the default style with its own colours, its three previews rendered from
// the data folder through the render workers, written by the program's own
// preset writer into the program folder's presets/ (first start copies them
// to the user's Presets folder).
// Usage: tervisol-schemes PROGRAM-FOLDER
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// Squares of one centre in the demo town, at city-district, city and
// surroundings scale (the demo data covers no more).
constexpr double kCentreLon = 10.90, kCentreLat = 47.80;
// Full edge lengths in degrees, one per preview; MakeScheme puts half of each on either side of
// the centre.
constexpr double kPreviewEdges[kPresetPreviewCount] = {0.0227, 0.09, 0.36};

// Packs an opaque colour with red in bits 16 to 23. Clamping stops an out-of-range channel from
// spilling into its neighbour: Rgb(300, -5, 16) gives 0xFFFF0010.
uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
         uint32_t(std::clamp(b, 0, 255));
}
int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }
// Takes the colour from c and the top byte from old, so recolouring leaves a style's opacity
// alone.
uint32_t KeepAlpha(uint32_t old, uint32_t c) { return (old & 0xFF000000u) | (c & 0x00FFFFFFu); }

// Every area colour of the record.
uint32_t* const* AreaColors(MapStyleRecord& s, int& n) {
  // Static storage, so the returned list is overwritten by the next call and must be used up
  // before it. It has 64 slots for the 57 entries below; std::copy does not check, so adding more
  // than seven colours means enlarging it.
  static uint32_t* list[64];
  uint32_t* all[] = {
      &s.landColor, &s.waterColor, &s.parkColor, &s.buildingColor, &s.natureReserveColor,
      &s.miniGolfColor, &s.swimmingPoolColor, &s.stepsColor, &s.parkingColor, &s.pitchColor,
      &s.commercialColor, &s.allotmentsColor, &s.greenFieldsColor, &s.forestColor,
      &s.vineyardColor, &s.woodColor, &s.cemeteryColor, &s.farmColor, &s.industrialColor,
      &s.residentialColor, &s.golfCourseColor, &s.heathColor, &s.sportsCentreColor,
      &s.brownfieldColor, &s.militaryColor, &s.saltPondColor, &s.railwayAreaColor,
      &s.scrubColor, &s.mudColor, &s.sandColor, &s.wetlandColor, &s.glacierColor,
      &s.quarryColor, &s.sinkholeColor, &s.schoolColor, &s.hospitalColor, &s.picnicSiteColor,
      &s.attractionColor, &s.placeOfWorshipColor, &s.apronColor, &s.terminalColor,
      &s.pierColor, &s.playgroundColor, &s.zooColor, &s.beachColor, &s.runwayColor,
      &s.powerColor, &s.treeColor, &s.stadiumColor, &s.athleticsTrackColor,
      &s.breakwaterColor, &s.pitchSurfaceColors[0], &s.pitchSurfaceColors[1],
      &s.pitchSurfaceColors[2], &s.pitchSurfaceColors[3], &s.pitchSurfaceColors[4],
      &s.pitchSurfaceColors[5]};
  n = int(std::size(all));
  std::copy(all, all + n, list);
  return list;
}

// Every line colour: roads, paths, rail, tram and ferry lines, borders.
uint32_t* const* LineColors(MapStyleRecord& s, int& n) {
  // Same lifetime as the list in AreaColors. The loops and the two borders fill 30 of the 40
  // slots: 10 for roads, 12 for paths, 6 for tracks and 2 for borders.
  static uint32_t* list[40];
  n = 0;
  for (RoadLineStyle* r : {&s.motorwayLine, &s.trunkLine, &s.primaryLine, &s.secondaryLine,
                           &s.minorRoadLine}) {
    list[n++] = &r->lineColor;
    list[n++] = &r->outlineColor;
  }
  for (PathLineStyle* p : {&s.footwayLine, &s.cycleLine, &s.trackLine, &s.pathLine,
                           &s.bridlewayLine, &s.pedestrianLine}) {
    list[n++] = &p->lineColor;
    list[n++] = &p->outlineColor;
  }
  for (TrackLineStyle* t : {&s.tramLine, &s.railLine, &s.ferryLine}) {
    list[n++] = &t->color;
    list[n++] = &t->color2;
  }
  list[n++] = &s.countryBorderLine.color;
  list[n++] = &s.federalBorderLine.color;
  return list;
}

// Lets a scheme treat place, nature and tourism labels alike; f gets a reference, so it changes
// the record itself.
template <typename F>
void ForEachLabel(MapStyleRecord& s, F f) {
  for (PlaceLabelStyle& l : s.placeLabels) f(l);
  for (PlaceLabelStyle& l : s.natureLabels) f(l);
  f(s.tourismLabel);
}

// Rewrites each colour that the chosen list function points to, in place. f sees the current value
// including its alpha, but the alpha it returns is dropped by KeepAlpha, so the opaque result of
// Rgb does not make a see-through area solid.
template <typename F>
void MapColors(uint32_t* const* (*colors)(MapStyleRecord&, int&), MapStyleRecord& s, F f) {
  int n = 0;
  uint32_t* const* list = colors(s, n);
  for (int i = 0; i < n; ++i) *list[i] = KeepAlpha(*list[i], f(*list[i]));
}

// Weighted brightness in whole numbers. The weights add up to 1000, so white stays 255 and the
// result needs no clamping; pure green gives 255 * 587 / 1000 = 149.
int Grey(uint32_t c) { return (R(c) * 299 + G(c) * 587 + B(c) * 114) / 1000; }

// Scales each channel down and adds an offset. A white area becomes (79, 83, 106), while a white
// line becomes (211, 193, 150), which keeps roads readable on the dark ground.
void NightScheme(MapStyleRecord& s) {
  // Areas dark with a blue cast; lines kept brighter so the roads lead.
  MapColors(AreaColors, s,
            [](uint32_t c) { return Rgb(R(c) * 28 / 100 + 8, G(c) * 28 / 100 + 12, B(c) * 30 / 100 + 30); });
  MapColors(LineColors, s,
            [](uint32_t c) { return Rgb(R(c) * 75 / 100 + 20, G(c) * 70 / 100 + 15, B(c) * 55 / 100 + 10); });
  // Land and water are in the area list as well, so they are set after the mapping; set earlier,
  // they would be darkened a second time. Unlike the mapped colours they become fully opaque.
  s.landColor = Rgb(22, 26, 40);
  s.waterColor = Rgb(8, 16, 42);
  ForEachLabel(s, [](PlaceLabelStyle& l) {
    l.fontColor = KeepAlpha(l.fontColor, Rgb(232, 232, 240));
    l.haloColor = KeepAlpha(l.haloColor, Rgb(16, 20, 34));
  });
}

void GreyPrintScheme(MapStyleRecord& s) {
  // Light greys for areas (little ink), darker greys for lines.
  MapColors(AreaColors, s, [](uint32_t c) {
    // Squeezes 0 to 255 into 150 to 250, so even a black area prints as a light grey. The lines
    // below get 0 to 204 instead.
    const int v = 150 + Grey(c) * 100 / 255;
    return Rgb(v, v, v);
  });
  MapColors(LineColors, s, [](uint32_t c) {
    const int v = Grey(c) * 80 / 100;
    return Rgb(v, v, v);
  });
  // Overrides what the mapping made of these two, so the order matters here too.
  s.landColor = Rgb(255, 255, 255);
  s.waterColor = Rgb(200, 200, 200);
  ForEachLabel(s, [](PlaceLabelStyle& l) {
    l.fontColor = KeepAlpha(l.fontColor, Rgb(0, 0, 0));
    l.haloColor = KeepAlpha(l.haloColor, Rgb(255, 255, 255));
  });
}

// Replaces selected colours only; the rest, labels included, keep the defaults. Area colours
// become opaque, while line colours keep their alpha.
void TopographicScheme(MapStyleRecord& s) {
  s.showRelief = 1;
  s.landColor = Rgb(245, 240, 220);
  s.waterColor = Rgb(140, 190, 230);
  s.forestColor = Rgb(170, 205, 140);
  s.woodColor = Rgb(182, 212, 150);
  s.scrubColor = Rgb(200, 220, 170);
  s.greenFieldsColor = Rgb(222, 236, 196);
  s.farmColor = Rgb(238, 232, 200);
  s.residentialColor = Rgb(226, 214, 204);
  s.buildingColor = Rgb(170, 140, 130);
  s.wetlandColor = Rgb(160, 200, 190);
  s.glacierColor = Rgb(235, 245, 255);
  s.primaryLine.lineColor = KeepAlpha(s.primaryLine.lineColor, Rgb(230, 120, 60));
  s.secondaryLine.lineColor = KeepAlpha(s.secondaryLine.lineColor, Rgb(240, 190, 80));
  s.minorRoadLine.lineColor = KeepAlpha(s.minorRoadLine.lineColor, Rgb(255, 255, 255));
  s.pathLine.lineColor = KeepAlpha(s.pathLine.lineColor, Rgb(150, 60, 40));
  s.trackLine.lineColor = KeepAlpha(s.trackLine.lineColor, Rgb(130, 90, 50));
}

// The name doubles as the preset's file name, so it has to be unique and valid in a path. A null
// apply leaves the default style unchanged.
struct Scheme {
  const char* name;
  void (*apply)(MapStyleRecord&);
};
constexpr Scheme kSchemes[] = {
    {"Standard", nullptr},
    {"Night", NightScheme},
    {"Grey print", GreyPrintScheme},
    {"Topographic", TopographicScheme},
};

// Works on the shared PresetStyle, which is reset first so that nothing of the previous scheme
// carries over. Size, mode and projection are set after apply, so a scheme cannot alter them.
int MakeScheme(const Scheme& scheme, const std::string& folder) {
  ResetMapStyleDefaults(PresetStyle);
  if (scheme.apply) scheme.apply(PresetStyle);
  PresetStyle.imageWidth = kPresetPreviewEdge;
  PresetStyle.imageHeight = kPresetPreviewEdge;
  PresetStyle.mapMode = 0;
  PresetStyle.projection = 0;
  for (int entry = 0; entry < kPresetPreviewCount; ++entry) {
    const double half = kPreviewEdges[entry] / 2;
    // For the second preview, edge 0.09, half is 0.045: longitude 10.855 to 10.945 and latitude
    // 47.755 to 47.845.
    PresetStyle.areaWest = kCentreLon - half;
    PresetStyle.areaEast = kCentreLon + half;
    PresetStyle.areaNorth = kCentreLat + half;
    PresetStyle.areaSouth = kCentreLat - half;
    // Encoding is tried only after the render has succeeded. On failure the previews already
    // encoded are released and no preset is written.
    if (RenderPresetPreview(entry) != 0 || EncodePresetPreview(entry) != 0) {
      std::fprintf(stderr, "tervisol-schemes: preview %d of \"%s\" failed\n", entry, scheme.name);
      FreePresetPreviewBlobs();
      return -1;
    }
  }
  // Runs after the loop because the preset is written with all its previews. PresetStyle still
  // holds the area of the last, widest one at this point.
  const int result = WritePresetTo(ToUtf16(folder + scheme.name));
  FreePresetPreviewBlobs();
  if (result != 0) std::fprintf(stderr, "tervisol-schemes: cannot write %s%s.prs\n", folder.c_str(), scheme.name);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tervisol-schemes PROGRAM-FOLDER\n");
    return 2;
  }
  SetProgramFolder(argv[1]);
  if (PrepareProcessState() != 0) {
    std::fprintf(stderr, "tervisol-schemes: no data folder or map library\n");
    return 1;
  }
  const std::string folder = ProgramFolderString + "presets/";
  if (!MakeFolders(folder)) {
    std::fprintf(stderr, "tervisol-schemes: cannot make %s\n", folder.c_str());
    return 1;
  }
  StartRenderWorkers();
  int failed = 0;
  // The call stands on the right of |=, so it runs even after an earlier failure: the remaining
  // schemes are still made, and one failure is enough for exit code 1.
  for (const Scheme& scheme : kSchemes) failed |= MakeScheme(scheme, folder) != 0;
  FreePresetPreviewImages();
  StopRenderWorkers();
  // The map buffer is freed only after this wait, which gives workers still finishing time to end
  // first.
  WaitRenderWorkersEnded(10000);
  FreeMapBuffer();
  if (!failed) std::printf("tervisol-schemes: %d colour schemes in %s\n", int(std::size(kSchemes)), folder.c_str());
  return failed ? 1 : 0;
}
