// The map style record: every style setting of a map together with its area,
// image size, map mode and projection. Project files are this record written
// byte for byte, so its layout (reserved stretches included) is a file format.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct BorderLineStyle {
  uint32_t color;
  int32_t width;      // whole pixels
  int32_t dashStyle;  // 0 solid
};

struct RoadLineStyle {
  int32_t labelMode;  // road names: 0 off, 1 on, 2 automatic
  int32_t outlineOn;
  uint32_t lineColor;
  int32_t lineWidth;  // tenths of a pixel
  uint32_t outlineColor;
  int32_t outlineWidth;  // tenths, added to lineWidth for the casing
  int32_t labelSpacing;  // pixels between repeated road shields
};

struct PathLineStyle {
  int32_t displayOn;
  int32_t dashStyle;
  int32_t outlineOn;
  uint32_t lineColor;
  int32_t lineWidth;  // tenths of a pixel
  uint32_t outlineColor;
  int32_t outlineWidth;  // tenths
};

struct TrackLineStyle {
  uint32_t color;   // top line, dashed when a dash style is set
  uint32_t color2;  // base line under it
  int32_t width;    // whole pixels
  int32_t dashStyle;
};

struct PlaceLabelStyle {
  int32_t pointSize;  // 0 label alone, 1..5 shield picture size
  int32_t labelOffsetY;
  int32_t fontSize;
  uint32_t fontColor;
  int32_t haloSize;
  uint32_t haloColor;
};

struct ReliefColorStop {
  int32_t heightMetres;  // -12345 ends the table
  uint32_t color;
};
constexpr int32_t kReliefStopEnd = -12345;

struct EffectSettings {
  uint8_t flags;  // bit 0 glow in glowColor, bit 1 drop shadow, bit 2 glow in class colour
  uint8_t textureOn;
  uint8_t deformOn;
  uint8_t deformLevel;  // 0 fine, 1 medium, 2 rough
  uint32_t shadowColor;
  int32_t shadowDistance;
  int32_t shadowAngle;
  uint32_t glowColor;
  int32_t glowSize;
  int32_t textureIndex;  // 0..19
};

struct FontSlot {
  char16_t fontFile[80];   // empty for the renderer's own fonts
  char16_t faceName[128];  // face name written into the font set
};

struct MapStyleRecord {
  uint32_t signature;  // 'TL13' live and in projects, 'PR13' in presets
  uint32_t version;    // 256
  uint32_t landColor;
  uint32_t reserved12;
  uint8_t backgroundMode;
  uint8_t showCountryBorders;
  uint8_t showFederalBorders;
  uint8_t placeLabelMode[6];  // country, city, town, suburb, village, hamlet
  uint8_t showDirections;
  uint8_t showStations;
  uint8_t showSustenance;
  uint8_t showTourismSymbols;
  uint8_t showOtherSymbols;
  uint8_t roadDisplayMode[3];  // motorway, trunk, primary
  uint8_t railDisplayMode;
  uint8_t reserved34[2];
  BorderLineStyle countryBorderLine;
  BorderLineStyle federalBorderLine;
  RoadLineStyle motorwayLine;
  RoadLineStyle trunkLine;
  RoadLineStyle primaryLine;
  PlaceLabelStyle placeLabels[6];
  int32_t imageWidth;
  int32_t imageHeight;
  double areaWest;
  double areaNorth;
  double areaEast;
  double areaSouth;
  uint32_t waterColor;
  uint32_t parkColor;
  uint32_t buildingColor;
  uint32_t natureReserveColor;
  uint32_t miniGolfColor;
  uint32_t swimmingPoolColor;
  uint32_t stepsColor;
  uint32_t parkingColor;
  uint32_t pitchColor;
  uint32_t commercialColor;
  uint32_t allotmentsColor;
  int32_t tramDisplayMode;
  RoadLineStyle secondaryLine;
  RoadLineStyle minorRoadLine;
  uint8_t secondaryDisplayMode;
  uint8_t minorRoadDisplayMode;
  uint8_t reserved434[2];
  TrackLineStyle tramLine;
  TrackLineStyle railLine;
  uint16_t preferredLanguage;    // 0 local, 1 German, 2 English, 3 French
  uint16_t alternativeLanguage;  // same, 4 none
  uint8_t sortCitiesBySize;
  uint8_t populationFilterStep;  // 0..12
  uint8_t alwaysShowCapitals;
  uint8_t showMiniGolf;
  uint32_t greenFieldsColor;
  uint32_t forestColor;
  uint32_t vineyardColor;
  uint32_t woodColor;
  uint32_t cemeteryColor;
  uint32_t farmColor;
  uint32_t industrialColor;
  uint32_t residentialColor;
  uint32_t golfCourseColor;
  uint32_t heathColor;
  uint32_t sportsCentreColor;
  uint32_t brownfieldColor;
  uint32_t militaryColor;
  uint8_t showEducation;
  uint8_t showTransportation;
  uint8_t showFinancial;
  uint8_t showHealthcare;
  uint8_t showEntertainment;
  uint8_t maxDetails;
  uint8_t showSwimmingPools;
  uint8_t reserved535;
  uint32_t saltPondColor;
  uint32_t railwayAreaColor;
  uint32_t scrubColor;
  uint32_t mudColor;
  uint32_t sandColor;
  uint32_t wetlandColor;
  uint32_t reserved560;
  uint32_t glacierColor;
  uint32_t quarryColor;
  uint32_t sinkholeColor;
  int32_t ferryDisplayMode;
  TrackLineStyle ferryLine;
  uint8_t layerSwitches[37];
  uint8_t reserved633[3];
  uint32_t schoolColor;
  uint32_t hospitalColor;
  uint32_t picnicSiteColor;
  uint32_t attractionColor;
  PathLineStyle footwayLine;
  PathLineStyle cycleLine;
  PathLineStyle trackLine;
  PathLineStyle pathLine;
  PathLineStyle bridlewayLine;
  uint8_t transparentAreas;  // 0 none, 1 water, 2 water and land
  uint8_t showRelief;
  uint8_t reserved794[2];
  int32_t reliefDirection;  // not read
  int32_t reliefIntensity;  // 0..100
  ReliefColorStop reliefColorStops[16];
  uint32_t reserved932;
  uint8_t reserved936;
  uint8_t natureLabelMode[6];  // island, leisure, wood, peak, peak elevation, lake
  uint8_t reserved943;
  PlaceLabelStyle natureLabels[6];
  uint8_t symbolEffectsOn;
  uint8_t bridgeEffectsOn;
  uint8_t reserved1090[2];
  EffectSettings legacyEffects[85];  // read only by the upgrade of old layouts
  uint8_t showPlaceOfWorship;
  uint8_t showApron;
  uint8_t showTerminal;
  uint8_t showPier;
  uint32_t placeOfWorshipColor;
  uint32_t apronColor;
  uint32_t terminalColor;
  uint32_t pierColor;
  uint32_t playgroundColor;
  uint32_t zooColor;
  uint8_t showPlayground;
  uint8_t showZoo;
  uint8_t showTourismLabels;
  uint8_t reserved3503;
  int32_t mapMode;         // 0 one image, 1 big map in pieces, 2 globe tiles
  int32_t pieceSizeIndex;  // 0..3 = 4096, 8192, 12288, 16384
  int32_t zoomLevel;       // 4..17
  int32_t tileSize;
  int32_t projection;  // 0 WGS84, 1 spherical Web Mercator
  int32_t oceanStyle;  // 0..5
  uint8_t showBeach;
  uint8_t reserved3529[3];
  uint32_t beachColor;
  uint8_t showWaterBorders;
  uint8_t reserved3537[3];
  PathLineStyle pedestrianLine;
  EffectSettings effects[200];  // chosen through EffectSlotOfObjectType
  uint8_t showRunway;
  uint8_t showPowerStation;
  uint8_t reserved9170[2];
  uint32_t runwayColor;
  uint32_t powerColor;
  PlaceLabelStyle tourismLabel;
  FontSlot fonts[13];
  uint8_t showTrees;
  uint8_t showStadium;
  uint8_t showAthleticsTrack;
  uint8_t showPitchMarking;
  uint32_t treeColor;
  uint32_t stadiumColor;
  uint32_t athleticsTrackColor;
  uint32_t pitchSurfaceColors[6];  // grass, tartan, clay, artificial turf, acrylic, sand
  uint8_t showHarbourDam;
  uint8_t reserved14653[3];
  uint32_t breakwaterColor;
  uint8_t reserved14660[24];
  uint32_t presetPreviewSizes[8];
  uint8_t reserved14716[4];
};

#pragma pack(pop)

static_assert(sizeof(BorderLineStyle) == 12);
static_assert(sizeof(RoadLineStyle) == 28);
static_assert(sizeof(PathLineStyle) == 28);
static_assert(sizeof(TrackLineStyle) == 16);
static_assert(sizeof(PlaceLabelStyle) == 24);
static_assert(sizeof(ReliefColorStop) == 8);
static_assert(sizeof(EffectSettings) == 28);
static_assert(sizeof(FontSlot) == 416);
static_assert(sizeof(MapStyleRecord) == 14720);

#define TV_CHECK_OFFSET(field, off) static_assert(offsetof(MapStyleRecord, field) == off, #field)
TV_CHECK_OFFSET(landColor, 8);
TV_CHECK_OFFSET(backgroundMode, 16);
TV_CHECK_OFFSET(placeLabelMode, 19);
TV_CHECK_OFFSET(roadDisplayMode, 30);
TV_CHECK_OFFSET(countryBorderLine, 36);
TV_CHECK_OFFSET(motorwayLine, 60);
TV_CHECK_OFFSET(placeLabels, 144);
TV_CHECK_OFFSET(imageWidth, 288);
TV_CHECK_OFFSET(areaWest, 296);
TV_CHECK_OFFSET(waterColor, 328);
TV_CHECK_OFFSET(tramDisplayMode, 372);
TV_CHECK_OFFSET(secondaryLine, 376);
TV_CHECK_OFFSET(minorRoadLine, 404);
TV_CHECK_OFFSET(secondaryDisplayMode, 432);
TV_CHECK_OFFSET(tramLine, 436);
TV_CHECK_OFFSET(railLine, 452);
TV_CHECK_OFFSET(preferredLanguage, 468);
TV_CHECK_OFFSET(populationFilterStep, 473);
TV_CHECK_OFFSET(greenFieldsColor, 476);
TV_CHECK_OFFSET(cemeteryColor, 492);
TV_CHECK_OFFSET(militaryColor, 524);
TV_CHECK_OFFSET(showEducation, 528);
TV_CHECK_OFFSET(showSwimmingPools, 534);
TV_CHECK_OFFSET(saltPondColor, 536);
TV_CHECK_OFFSET(scrubColor, 544);
TV_CHECK_OFFSET(quarryColor, 568);
TV_CHECK_OFFSET(ferryDisplayMode, 576);
TV_CHECK_OFFSET(ferryLine, 580);
TV_CHECK_OFFSET(layerSwitches, 596);
TV_CHECK_OFFSET(schoolColor, 636);
TV_CHECK_OFFSET(attractionColor, 648);
TV_CHECK_OFFSET(footwayLine, 652);
TV_CHECK_OFFSET(bridlewayLine, 764);
TV_CHECK_OFFSET(transparentAreas, 792);
TV_CHECK_OFFSET(showRelief, 793);
TV_CHECK_OFFSET(reliefDirection, 796);
TV_CHECK_OFFSET(reliefColorStops, 804);
TV_CHECK_OFFSET(natureLabelMode, 937);
TV_CHECK_OFFSET(natureLabels, 944);
TV_CHECK_OFFSET(symbolEffectsOn, 1088);
TV_CHECK_OFFSET(legacyEffects, 1092);
TV_CHECK_OFFSET(showPlaceOfWorship, 3472);
TV_CHECK_OFFSET(showPier, 3475);
TV_CHECK_OFFSET(pierColor, 3488);
TV_CHECK_OFFSET(showPlayground, 3500);
TV_CHECK_OFFSET(mapMode, 3504);
TV_CHECK_OFFSET(projection, 3520);
TV_CHECK_OFFSET(oceanStyle, 3524);
TV_CHECK_OFFSET(showBeach, 3528);
TV_CHECK_OFFSET(beachColor, 3532);
TV_CHECK_OFFSET(showWaterBorders, 3536);
TV_CHECK_OFFSET(pedestrianLine, 3540);
TV_CHECK_OFFSET(effects, 3568);
TV_CHECK_OFFSET(showRunway, 9168);
TV_CHECK_OFFSET(powerColor, 9176);
TV_CHECK_OFFSET(tourismLabel, 9180);
TV_CHECK_OFFSET(fonts, 9204);
TV_CHECK_OFFSET(showTrees, 14612);
TV_CHECK_OFFSET(treeColor, 14616);
TV_CHECK_OFFSET(pitchSurfaceColors, 14628);
TV_CHECK_OFFSET(showHarbourDam, 14652);
TV_CHECK_OFFSET(breakwaterColor, 14656);
TV_CHECK_OFFSET(presetPreviewSizes, 14684);
#undef TV_CHECK_OFFSET

// Four characters as a little-endian word: the file's first bytes are the
// characters in reverse order ('TL13' is written "31LT").
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
         (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}
constexpr uint32_t kStyleSignature = FourCC('T', 'L', '1', '3');
constexpr uint32_t kPresetSignature = FourCC('P', 'R', '1', '3');
constexpr uint32_t kFormatVersion = 256;

constexpr int kEffectSlotCount = 200;
// Effect slot of each style-editor object type 0..123 (the layer classes,
// then 123 which names nothing). Object type 124, the editor's basic
// settings page, has no effects and no entry here.
constexpr int kEffectSlotTableSize = 124;
extern const int16_t EffectSlotOfObjectType[kEffectSlotTableSize];
// The bridge classes 100..103 take the motorway bridges' (104) shadow, glow
// and texture; the deform settings stay each class's own.
void CopyBridgeEffects(MapStyleRecord& record);
