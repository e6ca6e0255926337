// Gadget layouts of the application requesters: positions relative to the
// requester's top-left corner, ids and text ids, as constant tables.
#pragma once
#include <cstdint>

// Pictures of the skin's message symbols.
constexpr int kSymbolError = 0, kSymbolWarning = 1, kSymbolInformation = 2;

// Message requester: button columns for three, two and one buttons.
constexpr int kMessageButtonX3[3] = {160, 254, 348};
constexpr int kMessageButtonX2[2] = {254, 348};
constexpr int kMessageButtonX1[1] = {348};

// A label or cycle row of a settings-style requester.
enum LayoutKind : uint8_t { LayoutLabel, LayoutGreyLabel, LayoutLargeLabel, LayoutCycle, LayoutToggle,
                            LayoutButton };
struct LayoutEntry {
  LayoutKind kind;
  int16_t id;
  int16_t x, y, w, h;
  int16_t textId;      // label text, button text, cycle choices, toggle "Off"
  int16_t choices;     // cycle entries; toggle "On" text id
};

// Program settings requester (460 x 335).
constexpr int kSettingsWidth = 460, kSettingsHeight = 335;
constexpr LayoutEntry kSettingsLayout[] = {
    {LayoutLargeLabel, 102, 20, 8, 262, 26, 63, 0},
    {LayoutLabel, 1111, 20, 45, 262, 19, 86, 0},
    {LayoutGreyLabel, 1110, 20, 67, 170, 23, 87, 0},
    {LayoutCycle, 110, 200, 67, 239, 24, 88, 3},
    {LayoutLabel, 1117, 20, 101, 262, 19, 79, 0},
    {LayoutGreyLabel, 1116, 20, 123, 170, 23, 80, 0},
    {LayoutCycle, 116, 200, 123, 239, 24, 81, 3},
    {LayoutLabel, 109, 20, 157, 262, 19, 64, 0},
    {LayoutGreyLabel, 1115, 20, 179, 170, 23, 65, 0},
    {LayoutCycle, 115, 200, 179, 239, 24, 66, 5},
    {LayoutGreyLabel, 1108, 20, 207, 170, 23, 67, 0},
    {LayoutToggle, 108, 200, 207, 239, 24, 34, 33},
    {LayoutLabel, 1119, 20, 241, 262, 19, 89, 0},
    {LayoutGreyLabel, 1118, 20, 263, 170, 23, 90, 0},
    {LayoutCycle, 117, 200, 263, 239, 24, 91, 2},
    {LayoutButton, 100, 252, 297, 93, 24, 27, 0},
    {LayoutButton, 101, 346, 297, 93, 24, 28, 0},
};
constexpr int16_t kSettingsPanels[][4] = {
    {10, 41, 438, 52}, {10, 97, 438, 52}, {10, 153, 438, 80}, {10, 237, 438, 52}, {245, 293, 203, 32}};

// Output format requester (460 wide), by map mode: height, button row b and
// quality row q.
struct OutputModeGeometry {
  int16_t height, buttonY, qualityY;
};
constexpr OutputModeGeometry kOutputModeGeometry[3] = {{167, 129, 95}, {223, 185, 151}, {195, 157, 123}};
constexpr int kOutputWidth = 460;

// Start screen window (680 x 578).
constexpr int kStartWidth = 680, kStartHeight = 578;
struct StartButton {
  int16_t id, x, y, textId, choice;
};
constexpr StartButton kStartButtons[3] = {
    {100, 462, 540, 439, 1}, {101, 239, 540, 440, 2}, {102, 16, 540, 441, 4}};

// Map mode requester (776 wide): the three picture buttons.
constexpr int kMapModeWidth = 776;
constexpr int16_t kMapModeButtonX[3] = {25, 274, 523};
constexpr int16_t kMapModeTextIds[3] = {177, 178, 179};
