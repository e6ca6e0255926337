// In-place rewrites of the main window's gadgets for each layout pass: the
// list keeps its indexes, so the main loop's ids and states stay valid.
#include <cstring>

#include "toolkit/toolkit.h"

namespace {

// Rewrites existing main window gadgets in place, each looked up by id in MainGadgets; an id that
// is not found is skipped silently. Place sets type, rectangle and flags, and most callers then
// reset leftover state, zeroing the value slots before storing fresh values. The interaction loops
// call the handlers set here with arguments that depend on the gadget's type, so type and handler
// must change together. DrawZoomLabel paints from the rectangle and flags that PlaceZoomLabel
// stored.
void ClearValues(Gadget& g) { std::memset(g.slot, 0, sizeof g.slot); }

void Place(Gadget& g, int type, int x, int y, int w, int h, uint32_t flags) {
  g.type = type;
  g.x = x; g.y = y; g.width = w; g.height = h;
  g.flags = flags;
}

}  // namespace

// The normal, hover and pressed pictures and the mask are left as they were.
void PlaceToolButton(int x, int y, int id) {
  Gadget* g = GadgetById(MainGadgets, id);
  if (!g) return;
  Place(*g, GadgetImageButton, x, y, 36, 33, GadgetFlagFade);
  g->selected = g->hoverLevel = g->hovered = 0;
  g->imgSelNormal = g->imgSelHover = g->imgSelPressed = nullptr;
  ClearValues(*g);
  g->onChange = g->onPress = g->onRelease = nullptr;
  g->valueMap = nullptr;
  g->pressX = g->pressY = 0;
}

// Touches nothing beyond type, rectangle and flags, so the selected state, pictures and callbacks
// survive a layout pass.
void PlaceToolRadioButton(int x, int y, int id) {
  Gadget* g = GadgetById(MainGadgets, id);
  if (!g) return;
  Place(*g, GadgetRadio, x, y, 36, 33, GadgetFlagFade);
}

void PlaceViewDragKnob(int x, int y) {
  Gadget* g = GadgetById(MainGadgets, 202);
  if (!g) return;
  Place(*g, GadgetDragKnob, x, y, 24, 24, GadgetFlagFade);
  g->imgNormal = SkinKnobPicture[0];
  g->imgHover = SkinKnobPicture[1];
  g->imgPressed = SkinKnobPicture[2];
  g->selected = g->hoverLevel = g->hovered = 0;
  g->imgSelNormal = g->imgSelHover = g->imgSelPressed = nullptr;
  g->mask = nullptr;
  ClearValues(*g);
  // DragKnob casts this back to GadgetKnobCallback and passes the x and y offsets of each move.
  g->onChange = reinterpret_cast<AnyCallback>(ViewDragKnobSeam);
  g->onPress = g->onRelease = nullptr;
  g->valueMap = nullptr;
  g->pressX = g->pressY = 0;
}

void PlaceZoomWheel(int x, int y) {
  Gadget* g = GadgetById(MainGadgets, 229);
  if (!g) return;
  Place(*g, GadgetValueWheel, x, y, 80, 24, 0);
  g->imgNormal = SkinWheelStrip;
  g->imgHover = SkinWheelStrip;
  g->imgPressed = SkinWheelPressedStrip;
  g->mask = SkinWheelMask;
  ClearValues(*g);
  // DragValueWheel keeps the value within these bounds, and orientation 0 makes it follow
  // horizontal motion. The value returns to 100 on each call, whatever it was before.
  g->valueMin() = 25;
  g->valueMax() = 400;
  g->frameCount() = 8;
  g->value() = 100;
  g->orientation() = 0;
  g->selected = g->hoverLevel = g->hovered = 0;
  g->imgSelNormal = g->imgSelHover = g->imgSelPressed = nullptr;
  g->onChange = reinterpret_cast<AnyCallback>(ZoomWheelSeam);
  g->onPress = g->onRelease = nullptr;
  g->valueMap = nullptr;
  g->pressX = g->pressY = 0;
}

void PlaceZoomLabel(int x, int y) {
  Gadget* g = GadgetById(MainGadgets, 1227);
  if (!g) return;
  Place(*g, GadgetLabel, x, y, 50, 32, GadgetFlagAlignRight);
  g->selected = g->hoverLevel = g->hovered = 0;
  g->imgNormal = g->imgHover = g->imgPressed = nullptr;
  g->imgSelNormal = g->imgSelHover = g->imgSelPressed = nullptr;
  g->mask = nullptr;
  ClearValues(*g);
  g->onChange = g->onPress = g->onRelease = nullptr;
  g->valueMap = nullptr;
  g->pressX = g->pressY = 0;
}

// Copies its rectangle from MainLayout, so the layout must be computed before this runs.
void SetupMapAreaGadget() {
  Gadget* g = GadgetById(MainGadgets, 210);
  if (!g) return;
  Place(*g, GadgetCustomArea, MainLayout.imageX, MainLayout.imageY, MainLayout.imageWidth,
        MainLayout.imageHeight, 0);
  g->selected = g->hoverLevel = g->hovered = 0;
  g->imgNormal = g->imgHover = g->imgPressed = nullptr;
  g->imgSelNormal = g->imgSelHover = g->imgSelPressed = nullptr;
  g->mask = nullptr;
  ClearValues(*g);
  g->valueMap = nullptr;
  g->pressX = g->pressY = 0;
  g->helpId = -1;
  g->onChange = reinterpret_cast<AnyCallback>(MapAreaDragSeam);
  g->onPress = reinterpret_cast<AnyCallback>(MapAreaPressSeam);
  g->onRelease = reinterpret_cast<AnyCallback>(MapAreaReleaseSeam);
}

void DrawZoomLabel(int r, int g, int b) {
  Gadget* z = GadgetById(MainGadgets, 1227);
  if (!z) return;
  // The background is filled first so a shorter text leaves nothing of the old one. Without an
  // alignment flag the label stays blank.
  FillRectangle(MainWindow, z->x, z->y, z->width, z->height, r, g, b);
  int y0 = z->y + (z->height - GuiFont.height) / 2;
  int tw = MeasureText(ZoomLabelText, &GuiFont);
  int x0;
  // Right-aligned, a text 38 wide in the 50 wide label starts at z->x + 12.
  if (z->flags & GadgetFlagAlignLeft) x0 = z->x;
  else if (z->flags & GadgetFlagAlignCentre) x0 = z->x + z->width / 2 - tw / 2;
  else if (z->flags & GadgetFlagAlignRight) x0 = z->x + z->width - tw;
  else return;
  DrawFontText(MainWindow, ZoomLabelText, &GuiFont, x0, y0);
}
