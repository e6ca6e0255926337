// Land-mask mode: for the export of a land mask the map style record is
// replaced by a copy that draws white land on black water and nothing else;
// leaving the mode puts the record back byte for byte.
#include <cstring>

#include "core/core.h"

// Swaps the live style for a mask style and back. EnterLandMaskMode saves MapStyle in StyleBackup,
// raises the flag and then edits MapStyle in place; LeaveLandMaskMode copies the backup over it
// and lowers the flag. Area, image size, map mode and projection are left alone, so the mask
// covers the same ground as the map. The two calls have to alternate: a second entry in a row
// would save the mask itself as the backup.
int LandMaskMode = 0;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// RoadLineStyle has no display switch, so a road is only recoloured; line and outline both turn
// white, or the casing would leave an edge on the land.
void WhiteRoad(RoadLineStyle& s) { s.lineColor = kWhite; s.outlineColor = kWhite; }
void WhitePath(PathLineStyle& s) { s.lineColor = kWhite; s.outlineColor = kWhite; s.displayOn = 0; }

}  // namespace

void EnterLandMaskMode() {
  // Has to come before the first edit below, or the backup would already hold mask values.
  std::memcpy(&StyleBackup, &MapStyle, sizeof(MapStyleRecord));
  LandMaskMode = 1;
  MapStyleRecord& s = MapStyle;
  s.backgroundMode = 0;
  s.showCountryBorders = 0;
  s.showFederalBorders = 0;
  std::memset(s.placeLabelMode, 0, sizeof s.placeLabelMode);
  s.showDirections = s.showStations = s.showSustenance = s.showTourismSymbols = s.showOtherSymbols = 0;
  s.railDisplayMode = 0;
  s.tramDisplayMode = 0;
  s.minorRoadDisplayMode = 0;
  s.ferryDisplayMode = 0;
  // The road style carries no colour for its names that could be whitened, so they are switched
  // off.
  for (RoadLineStyle* r : {&s.motorwayLine, &s.trunkLine, &s.primaryLine, &s.secondaryLine, &s.minorRoadLine}) {
    r->labelMode = 0;
    WhiteRoad(*r);
  }
  s.sortCitiesBySize = 0;
  s.showMiniGolf = 0;
  s.showEducation = s.showTransportation = s.showFinancial = s.showHealthcare = s.showEntertainment = 0;
  s.showSwimmingPools = 0;
  std::memset(s.layerSwitches, 0, sizeof s.layerSwitches);
  // These two follow the clearing of the whole array, which would otherwise wipe them as well.
  s.layerSwitches[0] = 1;
  s.layerSwitches[17] = 1;
  // With 1 or 2 the water would be transparent instead of black.
  s.transparentAreas = 0;
  s.showRelief = 0;
  std::memset(s.natureLabelMode, 0, sizeof s.natureLabelMode);
  s.symbolEffectsOn = s.bridgeEffectsOn = 0;
  s.showPlaceOfWorship = s.showApron = s.showTerminal = s.showPier = 0;
  s.showPlayground = s.showZoo = s.showTourismLabels = 0;
  s.oceanStyle = 0;
  s.showBeach = 0;
  s.showWaterBorders = 0;
  s.showRunway = s.showPowerStation = 0;
  s.showTrees = s.showStadium = s.showAthleticsTrack = s.showPitchMarking = 0;
  s.showHarbourDam = 0;
  for (PathLineStyle* p : {&s.pedestrianLine, &s.footwayLine, &s.cycleLine, &s.trackLine, &s.pathLine,
                           &s.bridlewayLine})
    WhitePath(*p);
  // Shadow, glow and texture would bring other tones into the mask. The deform settings keep their
  // values.
  for (EffectSettings& e : s.effects) { e.flags = 0; e.textureOn = 0; }

  s.landColor = kWhite;
  s.reserved12 = kWhite;
  for (TrackLineStyle* t : {&s.tramLine, &s.railLine}) { t->color = kWhite; t->color2 = kWhite; }
  // An area colour added to the record belongs in this list too, otherwise it keeps its own tone
  // in the mask. Borders and ferries are switched off above, so their colours can stay.
  for (uint32_t* c : {&s.parkColor, &s.buildingColor, &s.natureReserveColor, &s.miniGolfColor,
                      &s.swimmingPoolColor, &s.stepsColor, &s.parkingColor, &s.pitchColor, &s.commercialColor,
                      &s.allotmentsColor, &s.greenFieldsColor, &s.forestColor, &s.vineyardColor, &s.woodColor,
                      &s.cemeteryColor, &s.farmColor, &s.industrialColor, &s.residentialColor,
                      &s.golfCourseColor, &s.heathColor, &s.sportsCentreColor, &s.brownfieldColor,
                      &s.militaryColor, &s.saltPondColor, &s.railwayAreaColor, &s.scrubColor, &s.mudColor,
                      &s.sandColor, &s.wetlandColor, &s.reserved560, &s.glacierColor, &s.quarryColor,
                      &s.sinkholeColor, &s.schoolColor, &s.hospitalColor, &s.picnicSiteColor,
                      &s.attractionColor, &s.placeOfWorshipColor, &s.apronColor, &s.terminalColor,
                      &s.pierColor, &s.playgroundColor, &s.zooColor, &s.beachColor, &s.runwayColor,
                      &s.powerColor, &s.treeColor, &s.stadiumColor, &s.athleticsTrackColor,
                      &s.breakwaterColor})
    *c = kWhite;
  for (uint32_t& c : s.pitchSurfaceColors) c = kWhite;

  s.waterColor = kBlack;
  s.preferredLanguage = 4;
  s.alternativeLanguage = 4;
  s.reserved932 = kBlack;
  s.reserved936 = 1;
}

void LeaveLandMaskMode() {
  // Changes made to MapStyle while the mode was on are lost here.
  std::memcpy(&MapStyle, &StyleBackup, sizeof(MapStyleRecord));
  LandMaskMode = 0;
}
