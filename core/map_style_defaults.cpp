// The live map style record and its defaults.
#include <cstring>

#include "core/core.h"

// Holds the live style and its backup, and fills a record with the starting style of a new map.
// ResetMapStyleDefaults assigns field by field, roughly in record order, with small helpers for
// the repeated line, label and font structures. General values are written by loops first and
// exceptions put over them afterwards, so those steps can't be swapped. Nothing is cleared
// beforehand: bytes without an assignment keep their content.
MapStyleRecord MapStyle;
// Written by EnterLandMaskMode and copied back by LeaveLandMaskMode; all zero at program start, so
// it is no usable style until something has been saved in it.
MapStyleRecord StyleBackup;

namespace {

// The values go in by position, so the parameters must keep the field order of RoadLineStyle.
// Swapped fields of the same type would still compile.
void SetRoad(RoadLineStyle& r, int32_t labelMode, int32_t outlineOn, uint32_t lineColor,
             int32_t lineWidth, uint32_t outlineColor, int32_t outlineWidth, int32_t spacing) {
  r = {labelMode, outlineOn, lineColor, lineWidth, outlineColor, outlineWidth, spacing};
}

// Positional like SetRoad, but the first value is a display switch instead of a label mode, and
// there is no label spacing at the end.
void SetPath(PathLineStyle& p, int32_t displayOn, int32_t dashStyle, int32_t outlineOn,
             uint32_t lineColor, int32_t lineWidth, uint32_t outlineColor, int32_t outlineWidth) {
  p = {displayOn, dashStyle, outlineOn, lineColor, lineWidth, outlineColor, outlineWidth};
}

void SetLabel(PlaceLabelStyle& l, int32_t pointSize, int32_t offsetY, int32_t fontSize,
              uint32_t fontColor, int32_t haloSize, uint32_t haloColor) {
  l = {pointSize, offsetY, fontSize, fontColor, haloSize, haloColor};
}

// Writes the face name and its NUL, nothing behind it: the rest of the slot
// keeps what an earlier file put there.
void SetFace(FontSlot& slot, const char16_t* face) {
  // An empty file name selects the renderer's own fonts, so the face name below is looked up
  // there.
  slot.fontFile[0] = 0;
  size_t i = 0;
  // Stops at 127 characters so that the NUL still fits into the 128 of faceName. "DejaVu Sans
  // Book" has 16, which puts the NUL at index 16.
  for (; face[i] && i + 1 < 128; ++i) slot.faceName[i] = face[i];
  slot.faceName[i] = 0;
}

}  // namespace

// Leaves legacyEffects and most reserved stretches as they are, while reserved12, reserved560,
// reserved932 and reserved936 do get values. As projects are the record byte for byte, leftovers
// in untouched bytes would end up in the file; a record outside static storage needs zeroing
// first.
void ResetMapStyleDefaults(MapStyleRecord& s) {
  // The signature of live records and projects; a preset needs kPresetSignature in its place.
  s.signature = kStyleSignature;
  s.version = kFormatVersion;
  s.landColor = 0xFFF2EFE9;
  s.reserved12 = 0xFF99B3CC;
  s.backgroundMode = 0;
  s.showCountryBorders = 0;
  s.showFederalBorders = 0;
  for (auto& m : s.placeLabelMode) m = 2;
  s.showDirections = 0;
  s.showStations = 1;
  s.showSustenance = 0;
  s.showTourismSymbols = 0;
  s.showOtherSymbols = 0;
  for (auto& m : s.roadDisplayMode) m = 2;
  s.railDisplayMode = 2;
  // Border widths are whole pixels, unlike the tenths of the road and path lines: 2 here is as
  // wide as 20 there.
  s.countryBorderLine = {0xFFFF0000, 2, 0};
  s.federalBorderLine = {0xFF808080, 1, 0};
  // 40 tenths give a line of 4 pixels; the outline adds 20 tenths, so the casing is 6 pixels wide.
  // The last 40 is the shield spacing in whole pixels.
  SetRoad(s.motorwayLine, 2, 1, 0xFFF2BF24, 40, 0xFFC39610, 20, 40);
  SetRoad(s.trunkLine, 2, 1, 0xFFF2BF24, 40, 0xFFC39610, 20, 40);
  SetRoad(s.primaryLine, 2, 1, 0xFFFFFA73, 20, 0xFFC4B98B, 20, 40);
  SetLabel(s.placeLabels[0], 0, 0, 12, 0xFF000000, 1, 0xFFFFFFFF);
  // The label offset grows with the shield picture: size 4 goes with -18, size 3 with -12, size 2
  // with -9. Entries of size 0 have no picture and no offset.
  SetLabel(s.placeLabels[1], 4, -18, 20, 0xFF000000, 1, 0xFFFFFFFF);
  SetLabel(s.placeLabels[2], 3, -12, 12, 0xFF000000, 1, 0xFFFFFFFF);
  SetLabel(s.placeLabels[3], 2, -9, 9, 0xFF000000, 1, 0xFFFFFFFF);
  SetLabel(s.placeLabels[4], 0, 0, 8, 0xFF000000, 1, 0xFFFFFFFF);
  SetLabel(s.placeLabels[5], 0, 0, 8, 0xFF000000, 1, 0xFFFFFFFF);
  // The whole world at 12 pixels per degree in both directions: 4320 / 360 and 2160 / 180. Size
  // and area below belong together; changing one alone alters the scale.
  s.imageWidth = 4320;
  s.imageHeight = 2160;
  s.areaWest = -180.0;
  s.areaNorth = 90.0;
  s.areaEast = 180.0;
  s.areaSouth = -90.0;
  s.waterColor = 0xFF99B3CC;
  s.parkColor = 0xFFB6FDB6;
  s.buildingColor = 0xFFCC9999;
  s.natureReserveColor = 0xFFF9F4E8;
  s.miniGolfColor = 0xFF8AD3AF;
  s.swimmingPoolColor = 0xFF0BE3FA;
  s.stepsColor = 0xFFFA8072;
  s.parkingColor = 0xFFF7EFB7;
  s.pitchColor = 0xFF8AD3AF;
  s.commercialColor = 0xFFEFC8C8;
  s.allotmentsColor = 0xFFC8B084;
  s.tramDisplayMode = 2;
  SetRoad(s.secondaryLine, 2, 1, 0xFFFFFFFF, 20, 0xFFB1A69D, 20, 40);
  SetRoad(s.minorRoadLine, 2, 1, 0xFFFFFFFF, 20, 0xFFB1A69D, 20, 40);
  s.secondaryDisplayMode = 2;
  s.minorRoadDisplayMode = 2;
  // Top and base line share one colour, so the gaps of the dashed top line show the same tone
  // until one of the two is changed.
  s.tramLine = {0xFFF1E5D4, 0xFFF1E5D4, 3, 5};
  s.railLine = {0xFFF1E5D4, 0xFFF1E5D4, 1, 6};
  s.preferredLanguage = 0;
  s.alternativeLanguage = 4;
  s.sortCitiesBySize = 0;
  s.populationFilterStep = 0;
  s.alwaysShowCapitals = 0;
  s.showMiniGolf = 1;
  s.greenFieldsColor = 0xFFF9F4E8;
  s.forestColor = 0xFFD1E3A8;
  s.vineyardColor = 0xFFCDD684;
  s.woodColor = 0xFFC4D9C4;
  s.cemeteryColor = 0xFFCDD684;
  s.farmColor = 0xFFF9F4E8;
  s.industrialColor = 0xFFF9F4E8;
  s.residentialColor = 0xFFF9F4E8;
  s.golfCourseColor = 0xFF8CC78B;
  s.heathColor = 0xFFF9F4E8;
  s.sportsCentreColor = 0xFF8CC78B;
  s.brownfieldColor = 0xFFF9F4E8;
  s.militaryColor = 0xFFDCD1D1;
  s.showEducation = 0;
  s.showTransportation = 0;
  s.showFinancial = 0;
  s.showHealthcare = 0;
  s.showEntertainment = 0;
  s.maxDetails = 0;
  s.showSwimmingPools = 1;
  s.saltPondColor = 0xFFFFA0A0;
  s.railwayAreaColor = 0xFFC0C0C0;
  s.scrubColor = 0xFF57B15B;
  s.mudColor = 0xFFC8B084;
  s.sandColor = 0xFFE7DDD2;
  s.wetlandColor = 0xFF79A95D;
  s.reserved560 = 0xFF99B3CC;
  s.glacierColor = 0xFFDDECEC;
  s.quarryColor = 0xFFBFBFBF;
  s.sinkholeColor = 0xFF8F8F8F;
  s.ferryDisplayMode = 2;
  s.ferryLine = {0xFF0E1775, 0xFF0E1775, 2, 6};
  for (auto& sw : s.layerSwitches) sw = 1;
  s.layerSwitches[7] = 0;  // national parks and nature reserves start hidden
  s.schoolColor = 0xFFF0F0D8;
  s.hospitalColor = 0xFFFFF080;
  s.picnicSiteColor = 0xFF8DC56C;
  s.attractionColor = 0xFFF2CAEA;
  // The outline colour 0x66FFFFFF is white at 102 of 255, about 40 percent opacity, so the map
  // shows through beside the path.
  SetPath(s.footwayLine, 1, 1, 1, 0xFFFA8072, 20, 0x66FFFFFF, 40);
  SetPath(s.cycleLine, 1, 1, 1, 0xFF000000, 13, 0x66FFFFFF, 20);
  SetPath(s.trackLine, 1, 1, 1, 0xFF996600, 15, 0x66FFFFFF, 30);
  SetPath(s.pathLine, 1, 3, 1, 0xFF000000, 5, 0x66FFFFFF, 5);
  SetPath(s.bridlewayLine, 1, 3, 1, 0xFF008000, 15, 0x66FFFFFF, 25);
  s.transparentAreas = 0;
  s.showRelief = 0;
  s.reliefDirection = 135;
  s.reliefIntensity = 30;
  // Heights rise from stop to stop. The first three share a colour, so land from -100 to 50 metres
  // has a single tone.
  static constexpr ReliefColorStop kStops[10] = {
      {-100, 0xFF5D9740}, {0, 0xFF5D9740},    {50, 0xFF5D9740},   {100, 0xFF79A141},
      {200, 0xFF95AB43},  {500, 0xFFEBCB49},  {1000, 0xFFDBAB48}, {2000, 0xFFB07C48},
      {4000, 0xFFFFFFFF}, {8000, 0xFFFFFFFF}};
  // Fills all 16 entries so that no stop of an earlier table survives: index 9 is the 8000 metre
  // stop, 10 to 15 carry the end mark. The mark has to differ from real heights, as 0 and -100 are
  // ordinary stops.
  for (int i = 0; i < 16; ++i)
    s.reliefColorStops[i] = i < 10 ? kStops[i] : ReliefColorStop{kReliefStopEnd, 0xFFFFFFFF};
  s.reserved932 = 0xFFAAC3DF;
  s.reserved936 = 1;
  for (auto& m : s.natureLabelMode) m = 2;
  SetLabel(s.natureLabels[0], 0, 0, 9, 0xFF000000, 1, 0xFFFFFFFF);
  SetLabel(s.natureLabels[1], 0, 0, 9, 0xFF000000, 2, 0xFFFFFFFF);
  SetLabel(s.natureLabels[2], 0, 0, 10, 0xFF000000, 2, 0xFFFFFFFF);
  SetLabel(s.natureLabels[3], 0, 0, 10, 0xFFA52A2A, 1, 0xFFFFFFFF);
  SetLabel(s.natureLabels[4], 0, 0, 9, 0xFFA52A2A, 1, 0xFFFFFFFF);
  SetLabel(s.natureLabels[5], 0, 0, 10, 0xFF99B3CC, 1, 0xFFFFFFFF);
  s.symbolEffectsOn = 0;
  s.bridgeEffectsOn = 1;
  s.showPlaceOfWorship = 1;
  s.showApron = 1;
  s.showTerminal = 1;
  s.showPier = 1;
  s.placeOfWorshipColor = 0xFF777777;
  s.apronColor = 0xFFF0E0FF;
  s.terminalColor = 0xFFCC99FF;
  s.pierColor = 0xFFEDEDED;
  s.playgroundColor = 0xFFEBDEA7;
  s.zooColor = 0xFF8DC56C;
  s.showPlayground = 1;
  s.showZoo = 1;
  s.showTourismLabels = 1;
  // One single image; the piece size index 1 (8192) only matters once the map is exported in
  // pieces.
  s.mapMode = 0;
  s.pieceSizeIndex = 1;
  s.zoomLevel = 12;
  s.tileSize = 512;
  s.projection = 0;
  s.oceanStyle = 0;
  s.showBeach = 1;
  s.beachColor = 0xFFFFF1BA;
  s.showWaterBorders = 0;
  SetPath(s.pedestrianLine, 1, 0, 1, 0xFFFFFFFF, 30, 0x66FFFFFF, 50);
  // Every slot gets usable shadow and glow values, but flags 0 keeps them idle: setting a bit
  // later is enough to show the effect.
  for (auto& e : s.effects)
    e = {0, 0, 0, 1, 0x80000000, 8, 135, 0x80000000, 32, 0};
  // Bridges and buildings cast a drop shadow by default.
  for (int slot : {64, 67, 70, 73, 76, 80}) {
    // 2 is bit 1, the drop shadow. The list holds slots, not object types: 64, 67, 70, 73 and 76
    // belong to the bridge types 100 to 104, and 80 to type 116. The five bridge slots end up
    // equal, so CopyBridgeEffects changes nothing on a fresh record.
    s.effects[slot].flags = 2;
    // Fine instead of the medium level set for all slots above; without effect while deformOn is
    // 0.
    s.effects[slot].deformLevel = 0;
  }
  s.showRunway = 1;
  s.showPowerStation = 1;
  s.runwayColor = 0xFFBBBBCC;
  s.powerColor = 0xFFBBBBBB;
  SetLabel(s.tourismLabel, 0, 0, 10, 0xFF99B3CC, 1, 0xFFFFFFFF);
  // Slot 0 is bold, 6 and 11 are oblique, and the other ten use the regular face.
  for (int i = 0; i < 13; ++i) {
    const char16_t* face = u"DejaVu Sans Book";
    if (i == 0) face = u"DejaVu Sans Bold";
    else if (i == 6 || i == 11) face = u"DejaVu Sans Oblique";
    SetFace(s.fonts[i], face);
  }
  s.showTrees = 1;
  s.showStadium = 1;
  s.showAthleticsTrack = 1;
  s.showPitchMarking = 1;
  s.treeColor = 0xFF779B43;
  s.stadiumColor = 0xFF8CC78B;
  s.athleticsTrackColor = 0xFFB3825F;
  // The order is that of pitchSurfaceColors: grass, tartan, clay, artificial turf, acrylic, sand.
  static constexpr uint32_t kPitch[6] = {0xFF55AF33, 0xFFAF4738, 0xFFC16B5A,
                                         0xFF73B300, 0xFF7887AE, 0xFFF4DAA5};
  for (int i = 0; i < 6; ++i) s.pitchSurfaceColors[i] = kPitch[i];
  s.showHarbourDam = 1;
  s.breakwaterColor = 0xFF808080;
  for (auto& v : s.presetPreviewSizes) v = 0;
}

// Touches neither StyleBackup nor LandMaskMode, so after a reset inside land-mask mode, leaving
// the mode still brings back the style saved on entry.
void ResetMapStyleDefaults() { ResetMapStyleDefaults(MapStyle); }
