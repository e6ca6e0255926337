// Land-mask mode: the overrides while it is on, the record byte for byte
// afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"

namespace {

// The fields set first differ from what the mode forces or must be left alone, so both the
// overrides and the restoring become visible.
TEST(LandMaskMode, OverridesThenRestoresTheRecordExactly) {
  ResetMapStyleDefaults();
  MapStyle.areaWest = 9.47;
  MapStyle.mapMode = 1;
  MapStyle.roadDisplayMode[0] = 2;
  MapStyle.effects[39].flags = 3;
  MapStyle.effects[39].textureOn = 1;
  MapStyle.effects[39].glowSize = 7;
  MapStyleRecord before;
  // Copies the raw bytes, including any padding, because the final check compares the whole record
  // with memcmp.
  std::memcpy(&before, &MapStyle, sizeof before);
  EnterLandMaskMode();
  EXPECT_EQ(LandMaskMode, 1);
  EXPECT_EQ(MapStyle.landColor, 0xFFFFFFFFu);
  EXPECT_EQ(MapStyle.waterColor, 0xFF000000u);
  EXPECT_EQ(MapStyle.reserved932, 0xFF000000u);
  EXPECT_EQ(MapStyle.reserved936, 1);
  EXPECT_EQ(MapStyle.preferredLanguage, 4);
  EXPECT_EQ(MapStyle.alternativeLanguage, 4);
  // Only layers 0 and 17 stay on; the other 35 are switched off.
  for (int i = 0; i < 37; i++) EXPECT_EQ(MapStyle.layerSwitches[i], (i == 0 || i == 17) ? 1 : 0) << i;
  EXPECT_EQ(MapStyle.effects[39].flags, 0);
  EXPECT_EQ(MapStyle.effects[39].textureOn, 0);
  EXPECT_EQ(MapStyle.effects[39].glowSize, 7);  // only the switches
  // The colours checked from here on are white like the land, so whatever is still drawn in them
  // merges with it.
  EXPECT_EQ(MapStyle.minorRoadLine.lineColor, 0xFFFFFFFFu);
  EXPECT_EQ(MapStyle.motorwayLine.labelMode, 0);
  EXPECT_EQ(MapStyle.pathLine.displayOn, 0);
  EXPECT_EQ(MapStyle.railLine.color2, 0xFFFFFFFFu);
  EXPECT_EQ(MapStyle.pitchSurfaceColors[5], 0xFFFFFFFFu);
  EXPECT_EQ(MapStyle.breakwaterColor, 0xFFFFFFFFu);
  EXPECT_EQ(MapStyle.showRelief, 0);
  // Geometry and the main road modes stay.
  EXPECT_EQ(MapStyle.areaWest, 9.47);
  EXPECT_EQ(MapStyle.mapMode, 1);
  EXPECT_EQ(MapStyle.roadDisplayMode[0], 2);
  LeaveLandMaskMode();
  EXPECT_EQ(LandMaskMode, 0);
  // Covers every field, also those that no check above names.
  EXPECT_EQ(std::memcmp(&before, &MapStyle, sizeof before), 0);
}

}  // namespace
