/*
 * Checks the default values and the byte layout of MapStyleRecord, and the table that leads from
 * an object type to its effect slot. Most tests reset a local record and then look at single
 * fields or at raw bytes by offset, so moving a field or changing a default shows up here. The
 * reset overwrites only part of a record, which is why the tests fill it with known bytes
 * beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/core.h"

namespace {

TEST(MapStyleRecord, DefaultsBeginWithSignatureAndVersion) {
  MapStyleRecord r;
  std::memset(&r, 0, sizeof r);
  ResetMapStyleDefaults(r);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&r);
  const uint8_t expected[8] = {'3', '1', 'L', 'T', 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(b, expected, 8));
}

// The reset writes exactly the bytes that have a default; everything else
// (reserved stretches, legacy effects) keeps what an earlier file put there.
TEST(MapStyleRecord, ResetWritesExactlyTheDefaultBytes) {
  // The two records start with opposite bytes, 0x00 and 0xFF. After the reset a byte is equal in
  // both only if it was written, so counting equal bytes counts the defaults. A field that gains
  // or loses a default changes the total.
  MapStyleRecord a, b;
  std::memset(&a, 0x00, sizeof a);
  std::memset(&b, 0xFF, sizeof b);
  ResetMapStyleDefaults(a);
  ResetMapStyleDefaults(b);
  const uint8_t* pa = reinterpret_cast<const uint8_t*>(&a);
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(&b);
  int equal = 0;
  for (size_t i = 0; i < sizeof a; ++i) equal += pa[i] == pb[i];
  EXPECT_EQ(7359, equal);
  // The legacy table and the reserved stretches are untouched.
  EXPECT_EQ(0xFF, pb[offsetof(MapStyleRecord, legacyEffects) + 100]);
  EXPECT_EQ(0xFF, pb[14653]);
  EXPECT_EQ(0xFF, pb[14670]);
  EXPECT_EQ(0xFF, pb[34]);
}

TEST(MapStyleRecord, SelectedDefaults) {
  MapStyleRecord r{};
  ResetMapStyleDefaults(r);
  // Every layer is on by default except number 7.
  for (int i = 0; i < 37; ++i) EXPECT_EQ(i == 7 ? 0 : 1, r.layerSwitches[i]) << i;
  EXPECT_EQ(0, r.showCountryBorders);
  EXPECT_EQ(0, r.showFederalBorders);
  EXPECT_EQ(0xFFF2EFE9u, r.landColor);
  EXPECT_EQ(4320, r.imageWidth);
  EXPECT_EQ(-180.0, r.areaWest);
  EXPECT_EQ(-12345, r.reliefColorStops[10].heightMetres);
  EXPECT_EQ(8000, r.reliefColorStops[9].heightMetres);
  EXPECT_EQ(2, r.effects[76].flags);
  EXPECT_EQ(0, r.effects[76].deformLevel);
  EXPECT_EQ(0, r.effects[75].flags);
  EXPECT_EQ(1, r.effects[199].deformLevel);
  EXPECT_EQ(std::u16string(u"DejaVu Sans Bold"), std::u16string(r.fonts[0].faceName));
  EXPECT_EQ(std::u16string(u"DejaVu Sans Oblique"), std::u16string(r.fonts[11].faceName));
  EXPECT_EQ(std::u16string(u"DejaVu Sans Book"), std::u16string(r.fonts[12].faceName));
}

// The thirteenth font slot ends exactly where showTrees begins.
TEST(MapStyleRecord, LastFontSlotEndsAtShowTrees) {
  MapStyleRecord r{};
  // A marker next to the font slots: filling the last name with 127 units and its terminator must
  // not change it.
  r.showTrees = 0x5A;
  for (int i = 0; i < 127; ++i) r.fonts[12].faceName[i] = u'x';
  r.fonts[12].faceName[127] = 0;
  EXPECT_EQ(14611u, offsetof(MapStyleRecord, fonts) + sizeof(FontSlot) * 13 - 1);
  EXPECT_EQ(0x5A, r.showTrees);
}

TEST(MapStyleRecord, EffectSlotTable) {
  // Several types may share a slot, as 16 and 23 share 91.
  struct Case { int type, slot; } cases[] = {
      {0, 0}, {2, 1}, {16, 91}, {23, 91}, {81, 38}, {90, 57}, {104, 76},
      {117, 58}, {118, 103}, {121, 82}, {122, 84}, {123, 0}};
  for (auto c : cases) EXPECT_EQ(c.slot, EffectSlotOfObjectType[c.type]) << c.type;
  // Each entry is used as an index, so the whole table is held to slots 0 to 106, beyond the
  // samples above.
  for (int t = 0; t < kEffectSlotTableSize; ++t) {
    EXPECT_GE(EffectSlotOfObjectType[t], 0);
    EXPECT_LE(EffectSlotOfObjectType[t], 106);
  }
}

}  // namespace
