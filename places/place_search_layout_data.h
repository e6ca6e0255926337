// Layout of the place search window: its panels and frames, its labels and
// the pictures it draws itself, as offsets from the window's origin. The
// window (place_search_window.cpp) builds and draws itself from these rows.
#pragma once
#include <cstdint>

namespace place_search_layout {

constexpr int kWidth = 730;
constexpr int kHeightGps = 649;    // with the GPS point list
constexpr int kHeightPlace = 453;  // without it
constexpr int kGadgetCapacity = 60;

// Which opening a row belongs to.
enum Mode { Both = 0, GpsOnly = 1, PlaceOnly = 2 };

// The frame's pieces, drawn in this order.
enum FrameKind { RequesterBox, Panel, Group, ListFrame };
struct FrameRow {
  int kind;
  int x, y, w, h;
  int mode;
  bool fromBottom;  // y counts back from the window's bottom edge
};
constexpr FrameRow kFrameRows[] = {
    {RequesterBox, 0, 0, kWidth, 0, Both, false},  // height: the window's
    {Panel, 10, 41, 708, 62, Both, false},          // search settings
    {Panel, 519, 45, 199, 32, Both, true},          // Ok and Cancel
    {Group, 10, 107, 708, 241, Both, false},        // results
    {ListFrame, 14, 132, 670, 212, Both, false},
    {Group, 10, 352, 370, 248, GpsOnly, false},     // selected GPS points
    {Group, 385, 352, 334, 80, GpsOnly, false},     // GPS coordinates
    {Group, 385, 436, 334, 164, GpsOnly, false},    // editing the GPS list
    {ListFrame, 14, 377, 332, 217, GpsOnly, false},
    {Group, 10, 352, 708, 52, PlaceOnly, false},    // coordinates of the place
};

// Labels: hidden gadgets whose texts the frame draws (left-aligned).
struct LabelRow {
  int id;
  int x, y, w, h;
  int text;  // interface text
  int mode;
  bool large;
};
constexpr LabelRow kLabelRows[] = {
    {1000, 20, 5, 262, 26, 388, Both, true},    // "Search place"
    {1005, 404, 46, 80, 26, 394, Both, false},  // "Population"
    {1003, 22, 74, 80, 26, 392, Both, false},   // "Country"
    {1004, 404, 74, 80, 26, 393, Both, false},  // "Region"
    {1010, 22, 107, 150, 26, 396, Both, false},   // column heads: "City"
    {1011, 222, 107, 150, 26, 397, Both, false},  // "Region"
    {1012, 422, 107, 150, 26, 398, Both, false},  // "Country"
    {1007, 393, 378, 80, 26, 399, GpsOnly, false},  // "Longitude"
    {1008, 393, 406, 80, 26, 400, GpsOnly, false},  // "Latitude"
    {1015, 393, 352, 80, 26, 406, GpsOnly, false},  // "GPS coordinates"
    {1013, 18, 352, 80, 26, 404, GpsOnly, false},   // "Selected GPS points"
    {1016, 393, 436, 80, 26, 407, GpsOnly, false},  // "Edit GPS list"
    {1015, 18, 352, 80, 26, 406, PlaceOnly, false},
    {1007, 18, 378, 80, 26, 399, PlaceOnly, false},
    {1008, 372, 378, 80, 26, 400, PlaceOnly, false},
};

// The four search switches and the search button: small skin icons (by their
// pictogram in the skin sheet).
struct IconButtonRow {
  int id;
  int x, y;
  int icon;
};
constexpr IconButtonRow kSwitchRows[] = {
    {300, 18, 46, 13},   // match case
    {301, 46, 46, 7},    // whole names only
    {302, 74, 46, 12},   // alternative names too
    {303, 102, 46, 10},  // marked places only
};
constexpr IconButtonRow kSearchButton = {313, 356, 46, 8};  // magnifier

// The result rows and the GPS rows.
constexpr int kRows = 11;
constexpr int kRowHeight = 19;
constexpr int kMiddleRow = 5;
constexpr int kResultX = 18, kResultTop = 135, kResultWidth = 670;
constexpr int kResultClickTop = 129;
// Columns: name, region, country (the region column a little darker).
struct ColumnRow {
  int x, w;      // background
  int textX, textW;
};
constexpr ColumnRow kColumns[3] = {{18, 198, 28, 178}, {216, 198, 226, 178}, {414, 266, 424, 246}};
constexpr int kTextTop = 140;
// The middle row's highlight by interface theme: columns 1 and 3, column 2,
// and the text colour.
constexpr uint8_t kHighlight[2][2][3] = {{{198, 94, 12}, {190, 88, 10}}, {{154, 151, 152}, {146, 143, 144}}};
constexpr uint32_t kHighlightText[2] = {0xFFFFFF, 0x202020};
constexpr uint32_t kRowText = 0x202020;

constexpr int kGpsX = 18, kGpsTop = 381, kGpsWidth = 320, kGpsHeight = 209;
constexpr int kGpsClickWidth = 340;
constexpr int kGpsTextX = 28, kGpsTextTop = 386, kGpsTextWidth = 300;
constexpr uint8_t kGpsHighlight[3] = {154, 151, 152};

// The search's progress bar, three rows of the skin's bar picture.
constexpr int kBarX = 135, kBarY = 70, kBarHeight = 3;

// Marker icons of the marked places (8 x 8 coverage): a ring for the seats of
// regions (kind 1002), a filled star-like square for capitals (kind 1004).
constexpr uint8_t kSeatMarker[8][8] = {
    {0, 0, 160, 255, 255, 160, 0, 0},   {0, 200, 255, 120, 120, 255, 200, 0},
    {160, 255, 60, 0, 0, 60, 255, 160}, {255, 120, 0, 0, 0, 0, 120, 255},
    {255, 120, 0, 0, 0, 0, 120, 255},   {160, 255, 60, 0, 0, 60, 255, 160},
    {0, 200, 255, 120, 120, 255, 200, 0}, {0, 0, 160, 255, 255, 160, 0, 0},
};
constexpr uint8_t kCapitalMarker[8][8] = {
    {0, 0, 0, 255, 255, 0, 0, 0},       {0, 0, 255, 255, 255, 255, 0, 0},
    {255, 255, 255, 255, 255, 255, 255, 255}, {0, 255, 255, 255, 255, 255, 255, 0},
    {0, 255, 255, 255, 255, 255, 255, 0},     {0, 255, 255, 0, 0, 255, 255, 0},
    {255, 255, 0, 0, 0, 0, 255, 255},   {0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr uint8_t kSeatMarkerColor[3] = {40, 90, 190};     // R, G, B
constexpr uint8_t kCapitalMarkerColor[3] = {200, 30, 30};

}  // namespace place_search_layout
