// Which layer classes are drawn at a scale: the same switches that decide
// which styles the writer emits, so a class that passes here normally also
// gets a definition with something to draw.
#include <cstring>

#include "core/core.h"
#include "stylewriter/layer_class_data.h"
#include "stylewriter/stylewriter.h"

namespace {

// Decides from the style record, scale, view mode, land mask and regions whether a layer class is
// drawn. IsLayerClassVisible feeds the program's current globals to IsLayerClassVisibleFor, which
// takes all of these as parameters and so also serves a caller with its own copy of the record.
// The tests run from general to special: class range, regions, scale limit, background and
// borders, labels and symbols, roads, and last the switch named in the class table. The first test
// that decides returns, so their order is part of the rule.
uint8_t RecordByte(const MapStyleRecord& style, size_t offset) {
  uint8_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&style) + offset, 1);
  return value;
}

// Copies the bytes out because the table gives only a byte offset, which promises no alignment.
// The offset must leave room for a whole PathLineStyle within the record.
PathLineStyle RecordPathLine(const MapStyleRecord& style, size_t offset) {
  PathLineStyle line;
  std::memcpy(&line, reinterpret_cast<const uint8_t*>(&style) + offset, sizeof line);
  return line;
}

// The road kind of classes 100..114: 0 minor, 1 secondary, 2 primary,
// 3 trunk, 4 motorway; its display mode and line style.
int RoadDisplayModeOf(const MapStyleRecord& style, int kind) {
  // The roadDisplayMode slots run against the kind: primary is slot 2, trunk 1 and motorway 0. Any
  // kind outside 0 to 3 counts as motorway.
  switch (kind) {
    case 0: return style.minorRoadDisplayMode;
    case 1: return style.secondaryDisplayMode;
    case 2: return style.roadDisplayMode[2];
    case 3: return style.roadDisplayMode[1];
    default: return style.roadDisplayMode[0];
  }
}

// The reference points into the record, so it is valid only as long as that record.
const RoadLineStyle& RoadLineOf(const MapStyleRecord& style, int kind) {
  switch (kind) {
    case 0: return style.minorRoadLine;
    case 1: return style.secondaryLine;
    case 2: return style.primaryLine;
    case 3: return style.trunkLine;
    default: return style.motorwayLine;
  }
}

bool IsOnOrAuto(int mode) { return mode == 1 || mode == 2; }

// Expects a class from 100 to 114: three groups of five, each in the order of the road kinds.
// Class 107 gives kind 2, the casing of primary roads.
int RoadRuleVisible(const MapStyleRecord& style, int layerClass, int landMaskMode) {
  int kind = (layerClass - 100) % 5;
  int mode = RoadDisplayModeOf(style, kind);
  int32_t outlineOn = RoadLineOf(style, kind).outlineOn;
  if (layerClass <= 104) {  // bridges
    if (landMaskMode == 1) return 0;
    // As unsigned, a negative value becomes huge, so one comparison admits just 0 and 1. Mode 1
    // thus draws bridges with or without an outline, while mode 2 needs the outline.
    if (mode == 1) return uint32_t(outlineOn) <= 1u;
    if (mode == 2) return outlineOn == 1;
    return 0;
  }
  if (layerClass <= 109) return IsOnOrAuto(mode) && outlineOn == 1;  // casings
  // Any mode but 0 draws the minor-road fill, whereas the other fills need 1 or 2.
  if (layerClass == 110) return mode != 0;                          // minor-road fill
  return IsOnOrAuto(mode);                                          // fills
}

}  // namespace

// The result is null for a class out of range, so callers must check it before use.
const char* LayerClassName(int layerClass) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return nullptr;
  return kLayerClassInfo[layerClass].name;
}

double LayerClassMaxScale(int layerClass, bool alternative) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0.0;
  const LayerClassInfo& info = kLayerClassInfo[layerClass];
  return alternative ? info.alternativeLimit : info.normalLimit;
}

bool LayerClassPlacesLabels(int layerClass) {
  return layerClass == 120 || layerClass == 121 || layerClass == 122;
}

int IsLayerClassVisibleFor(const MapStyleRecord& style, int layerClass, double scale,
                           int viewMode, int landMaskMode, const int regionFlags[8]) {
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0;
  const LayerClassInfo& info = kLayerClassInfo[layerClass];

  bool anyRegion = false;
  for (int b = 0; b < kRegionCount; ++b) anyRegion = anyRegion || regionFlags[b] != 0;
  // This comes before every other switch, so without a region not even the background class 0 is
  // drawn.
  if (!anyRegion) return 0;

  // Limit: display modes that are on raise some line classes to their
  // alternative limit; maxDetails raises every class.
  bool alternative = false;
  if (layerClass == 91 && style.railDisplayMode == 1) alternative = true;
  if (layerClass == 115 && style.tramDisplayMode == 1) alternative = true;
  // Bridges (100 to 104) get the higher limit only while landMaskMode is 0; casings and fills get
  // it whatever the mask. Only display mode 1 counts here, not 2.
  if (layerClass >= 100 && layerClass <= 114 &&
      RoadDisplayModeOf(style, (layerClass - 100) % 5) == 1 &&
      (layerClass >= 105 || landMaskMode == 0))
    alternative = true;
  if (style.maxDetails == 1) alternative = true;
  double limit = alternative ? info.alternativeLimit : info.normalLimit;
  if (scale > limit) return 0;  // a scale equal to the limit is drawn

  bool transparentAll = style.transparentAreas == 2;
  bool borders = style.showCountryBorders == 1 || style.showFederalBorders == 1;
  // In view mode 0 this accepts any class unless areas are transparent, so the view mode tests
  // below matter only when transparentAreas is 2.
  if ((layerClass == 0 || viewMode == 0) && !transparentAll) return 1;
  // Class 2 has its own branch because borders keep it only in view mode 0. When neither test
  // holds it goes on to its table switch.
  if (layerClass == 2) {
    if (!transparentAll) return 1;
    if (viewMode == 0 && borders) return 1;
  } else if ((layerClass == 119 || viewMode == 0) && borders) {
    return 1;
  }
  // The first three place label modes also count for the view mode 0 map; the label switches
  // further down count for class 121 alone.
  if ((layerClass == 121 || viewMode == 0) &&
      (IsOnOrAuto(style.placeLabelMode[0]) || IsOnOrAuto(style.placeLabelMode[1]) ||
       IsOnOrAuto(style.placeLabelMode[2])))
    return 1;

  switch (layerClass) {
    case 121: {
      for (int i = 3; i < 6; ++i)
        if (IsOnOrAuto(style.placeLabelMode[i])) return 1;
      // Nature labels are on for any value but 0, unlike the place labels above, which need 1 or
      // 2.
      for (int i = 0; i < 6; ++i)
        if (style.natureLabelMode[i] != 0) return 1;
      return style.showTourismLabels == 1;
    }
    // The same ten switches that WriteSymbolStyles tests. A new symbol style needs its switch in
    // both places, or the class is skipped although it has something to draw.
    case 122:
      return style.showStations == 1 || style.showOtherSymbols == 1 ||
             style.showSustenance == 1 || style.showEducation == 1 ||
             style.showTransportation == 1 || style.showFinancial == 1 ||
             style.showHealthcare == 1 || style.showEntertainment == 1 ||
             style.showTourismSymbols == 1 || style.showDirections == 1;
    case 120:
      // A road label needs its road: one kind with labels on and a display mode other than 0 is
      // enough.
      for (int kind = 0; kind < 5; ++kind)
        if (IsOnOrAuto(RoadLineOf(style, kind).labelMode) && RoadDisplayModeOf(style, kind) != 0)
          return 1;
      return 0;
    default:
      break;
  }
  if (layerClass >= 100 && layerClass <= 114) return RoadRuleVisible(style, layerClass, landMaskMode);

  bool on = false;
  // The meaning of arg depends on the kind: an index into layerSwitches, or a byte offset into the
  // record for the byte and path kinds. Layer and byte switches must be exactly 1, while path,
  // tram, ferry and ocean accept any value but 0.
  switch (info.onSwitch.kind) {
    case kSwitchLayer: on = style.layerSwitches[info.onSwitch.arg] == 1; break;
    case kSwitchByte: on = RecordByte(style, info.onSwitch.arg) == 1; break;
    case kSwitchPath: on = RecordPathLine(style, info.onSwitch.arg).displayOn != 0; break;
    case kSwitchRail: on = IsOnOrAuto(style.railDisplayMode); break;
    case kSwitchTram: on = style.tramDisplayMode != 0; break;
    case kSwitchFerry: on = style.ferryDisplayMode != 0; break;
    case kSwitchOcean: on = style.oceanStyle != 0; break;
    default: on = false; break;  // relief, and the classes the steps above decide
  }
  if (!on) return 0;
  // With transparent areas, a class that is switched on stays only if its table entry says so.
  return info.keepsWithTransparentAreas || !transparentAll;
}

int IsLayerClassVisible(int layerClass, double scaleDenominator) {
  // Checked here as well, so that CollectAvailableLayerRegions is not called with a class out of
  // range.
  if (layerClass < 0 || layerClass >= kLayerClassCount) return 0;
  CollectAvailableLayerRegions(layerClass);
  return IsLayerClassVisibleFor(MapStyle, layerClass, scaleDenominator, ViewMode, LandMaskMode,
                                RegionsInView);
}
