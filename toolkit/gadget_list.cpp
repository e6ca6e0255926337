// Gadget lists: the records of every gadget kind, their creators, the
// in-place rewrites and the getters and setters by id.
#include <cstdlib>
#include <cstring>

#include "toolkit/toolkit.h"

// Keeps each gadget as a fixed-size record in an array whose capacity is set at creation. The
// creators append hidden records, which appear only once their state is set to shown and they are
// drawn. Type-specific numbers live in shared slots, so what a slot means depends on the gadget's
// type. Setters look a gadget up by id, change its record and, in most cases, repaint it in the
// main window, erasing first where old pixels would remain. Scroller setters must also keep the
// stored knob position in step with the scroll values, since drawing reads it as it is.
ToolkitWindow* MainWindow;
// The list pointers start out null. Lookups in a null list find nothing and appends to it are
// refused, so calls made before a list exists have no effect.
GadgetList* MainGadgets;
GadgetList* StartScreenGadgets;
GadgetList* PlaceSearchGadgets;
GadgetList* DisplaySettingsGadgets;
GadgetList* EditorGadgets;
MainLayoutRecord MainLayout;
char16_t ZoomLabelText[32];

// The record array never grows or moves, so a Gadget pointer stays valid until the list is freed.
// A capacity of 0 or less still allocates one record, but Append then refuses to use it.
GadgetList* NewGadgetList(int capacity) {
  auto* list = static_cast<GadgetList*>(std::calloc(1, sizeof(GadgetList)));
  if (!list) return nullptr;
  list->gadgets = static_cast<Gadget*>(std::calloc(size_t(capacity > 0 ? capacity : 1), sizeof(Gadget)));
  if (!list->gadgets) { std::free(list); return nullptr; }
  list->capacity = capacity;
  list->count = 0;
  return list;
}

// Releases the records and the list itself; pictures and text buffers were only borrowed and stay
// with their owners.
void FreeGadgetList(GadgetList* list) {
  if (!list) return;
  std::free(list->gadgets);
  std::free(list);
}

// Searches from the front, so if an id occurs twice the earlier gadget is the one found.
int FindGadget(GadgetList* list, int id) {
  if (!list) return -1;
  for (int i = 0; i < list->count; i++)
    if (list->gadgets[i].id == id) return i;
  return -1;
}

Gadget* GadgetById(GadgetList* list, int id) {
  int i = FindGadget(list, id);
  return i < 0 ? nullptr : &list->gadgets[i];
}

namespace {

// Returns null when the list is full. The public creators return nothing, so a caller must size
// the list for every gadget it adds. The record is cleared first, so a creator sets only the
// fields that differ from zero.
Gadget* Append(GadgetList* list, int type, int x, int y, int w, int h, uint32_t flags, int id) {
  if (!list || list->count >= list->capacity) return nullptr;
  Gadget& g = list->gadgets[list->count++];
  std::memset(&g, 0, sizeof g);
  g.state = GadgetHidden;
  g.type = type;
  g.x = x; g.y = y; g.width = w; g.height = h;
  g.flags = flags;
  g.id = id;
  g.helpId = -1;
  return &g;
}

void SetPictures(Gadget& g, uint8_t* const p[6]) {
  if (!p) return;
  g.imgNormal = p[0]; g.imgHover = p[1]; g.imgPressed = p[2];
  g.imgSelNormal = p[3]; g.imgSelHover = p[4]; g.imgSelPressed = p[5];
}

// For a scroller the six pointers are start cap, middle slice and end cap, followed by the alpha
// masks of those three in the same order.
void SetKnobPieces(Gadget& g, uint8_t* const p[6]) { SetPictures(g, p); }

}  // namespace

int ScrollerTrackLength(const Gadget& g) {
  int o = g.slot[5];
  // Slot 5 is tested against the same values, 0 and 3, that DrawScrollerKnob treats as horizontal,
  // so the two must stay in agreement.
  return (o == 0 || o == 3) ? g.width : g.height;
}

// The knob takes the same share of the track as the visible part has of the total. A track of 200
// with 10 of 50 visible gives 40.
int ScrollerKnobLength(Gadget& g) {
  int L = ScrollerTrackLength(g);
  int T = g.scrollTotal(), V = g.visibleCount();
  // A total of 0 would divide by zero: the knob then fills the track.
  int K = T > 0 ? int(int64_t(L) * V / T) : L;
  // Room for both caps and at least one pixel of middle. With caps of 12 the minimum is 25, so 10
  // visible of 1000 on a track of 200 gives 25 rather than 2.
  int minK = 2 * g.capLength() + 1;
  // The minimum is tested first and wins, even on a track shorter than it.
  if (K < minK) K = minK;
  else if (K > L) K = L;
  return K;
}

int ScrollerKnobPosition(Gadget& g) {
  int L = ScrollerTrackLength(g);
  int T = g.scrollTotal(), V = g.visibleCount(), P = g.scrollTop();
  int K = ScrollerKnobLength(g);
  // Spreads the scroll range over the free track. With L = 200, K = 40, V = 10 and T = 50, top 20
  // gives 20 * 160 / 40 = 80, and the last top, 40, gives 160, where the knob touches the end. The
  // test also rules out a zero divisor; a top beyond the last page yields 0.
  if (V < T && P <= T - V) return int(int64_t(P) * (L - K) / (T - V));
  return 0;
}

// Stores the picture pointers without copying, so the pixels must outlive the gadget.
void AddImageButton(GadgetList* list, int x, int y, int w, int h, int id, uint8_t* normal,
                    uint8_t* hover, uint8_t* pressed, uint8_t* mask) {
  Gadget* g = Append(list, GadgetImageButton, x, y, w, h, GadgetFlagFade, id);
  if (!g) return;
  g->imgNormal = normal; g->imgHover = hover; g->imgPressed = pressed; g->mask = mask;
}

// DrawGadget skips labels. Their text comes from DrawGadgetText, which needs one of the alignment
// flags to place it.
void AddLabel(GadgetList* list, int x, int y, int w, int h, uint32_t flags, int id) {
  Append(list, GadgetLabel, x, y, w, h, flags, id);
}

void AddTextField(GadgetList* list, int x, int y, int w, uint32_t flags, int id, char16_t* text,
                  int maxLength, uint32_t backColor) {
  Gadget* g = Append(list, GadgetTextField, x, y, w, 16, flags, id);
  if (!g) return;
  g->font = &GuiFont;
  g->textColor = 0x202020;
  g->backColor = backColor;
  g->frameInset() = 8;
  // The field works directly on the caller's buffer, which must stay alive as long as the gadget.
  g->text = text;
  // The edit backup holds 1024 units: a longer buffer is edited in its first 1024.
  g->maxLength = maxLength > 1024 ? 1024 : maxLength;
  for (int i = 0; i < 8; i++) g->framePieces[i] = SkinTextFieldFramePieces[i];
}

void AddToggleButton(GadgetList* list, int x, int y, int w, int h, int id, int selected,
                     uint8_t* const pictures[6]) {
  Gadget* g = Append(list, GadgetToggle, x, y, w, h, GadgetFlagFade, id);
  if (!g) return;
  g->selected = selected;
  SetPictures(*g, pictures);
}

// The members of a group must be appended one after another with groupIndex counting up from 0,
// because SelectRadioButton finds the others by their place in the list.
void AddRadioButton(GadgetList* list, int x, int y, int w, int h, int id, int selected,
                    int groupIndex, int groupSize, uint8_t* const pictures[6]) {
  Gadget* g = Append(list, GadgetRadio, x, y, w, h, GadgetFlagFade, id);
  if (!g) return;
  g->selected = selected;
  g->groupIndex() = groupIndex;
  g->groupSize() = groupSize;
  SetPictures(*g, pictures);
}

static void FillScroller(Gadget& g, int top, int total, int visible, int orientation,
                         uint8_t* const pieces[6], GadgetChangeCallback cb) {
  g.scrollTop() = top;
  // An empty list is stored as a total of 1, which keeps the total usable as a divisor.
  g.scrollTotal() = total == 0 ? 1 : total;
  g.capLength() = 12;
  g.visibleCount() = visible;
  g.orientation() = orientation;
  SetKnobPieces(g, pieces);
  // Has to come last: the position depends on the top, total, visible count, cap length and
  // orientation set above, and on the size set by the caller.
  g.knobPos() = ScrollerKnobPosition(g);
  g.onChange = cb;
}

void AddScroller(GadgetList* list, int x, int y, int w, int h, int id, int top, int total,
                 int visible, int orientation, uint8_t* const knobPieces[6],
                 GadgetChangeCallback onChange) {
  Gadget* g = Append(list, GadgetScroller, x, y, w, h, 0, id);
  if (!g) return;
  // The top is taken as given here, whereas ResetScroller limits it to the last page.
  FillScroller(*g, top, total, visible, orientation, knobPieces, onChange);
}

// currentChoice is an index, not a mapped value. The map needs choiceCount entries and must come
// from malloc or calloc, because ResetCycle passes it to free.
void AddCycle(GadgetList* list, int x, int y, int w, int id, int currentChoice, int choiceCount,
              int32_t* valueMap) {
  Gadget* g = Append(list, GadgetCycle, x, y, w, 24, GadgetFlagFade, id);
  if (!g) return;
  g->currentChoice() = currentChoice;
  g->gridRows() = choiceCount;
  // A single column stacks the choices downwards, so at height 24 choice 2 starts 48 picture rows
  // down.
  g->gridColumns() = 1;
  g->frameInset() = 9;
  g->valueMap = valueMap;
  for (int i = 0; i < 8; i++) g->framePieces[i] = SkinCycleFramePieces[i];
}

void AddValueWheel(GadgetList* list, int x, int y, int id, int minValue, int maxValue, int value,
                   GadgetValueCallback onChange) {
  Gadget* g = Append(list, GadgetValueWheel, x, y, 80, 24, 0, id);
  if (!g) return;
  g->imgNormal = SkinWheelStrip;
  g->imgHover = SkinWheelStrip;
  g->imgPressed = SkinWheelPressedStrip;
  g->mask = SkinWheelMask;
  g->valueMin() = minValue;
  g->valueMax() = maxValue;
  g->value() = value;
  // The strips and the mask must each hold this many frames of 80 by 24, as DrawWheel picks a
  // frame by value modulo this count.
  g->frameCount() = 8;
  g->orientation() = 0;
  // Callbacks of different signatures share one field, so the caller of this one must cast it back
  // to GadgetValueCallback first.
  g->onChange = reinterpret_cast<AnyCallback>(onChange);
}

void AddDragKnob(GadgetList* list, int x, int y, int id, GadgetKnobCallback onChange) {
  Gadget* g = Append(list, GadgetDragKnob, x, y, 24, 24, GadgetFlagFade, id);
  if (!g) return;
  g->imgNormal = SkinKnobPicture[0];
  g->imgHover = SkinKnobPicture[1];
  g->imgPressed = SkinKnobPicture[2];
  g->onChange = reinterpret_cast<AnyCallback>(onChange);
}

// Nothing is painted for an area; the record just gives a rectangle an id.
void AddArea(GadgetList* list, int x, int y, int w, int h, int id) {
  Append(list, GadgetArea, x, y, w, h, 0, id);
}

void AddCustomArea(GadgetList* list, int x, int y, int w, int h, int id, GadgetPointerCallback drag,
                   GadgetPointerCallback press, GadgetPointerCallback release) {
  Gadget* g = Append(list, GadgetCustomArea, x, y, w, h, 0, id);
  if (!g) return;
  g->onChange = reinterpret_cast<AnyCallback>(drag);
  g->onPress = reinterpret_cast<AnyCallback>(press);
  g->onRelease = reinterpret_cast<AnyCallback>(release);
}

// Works on the main list only and sets no pictures, without which DrawPictureLook paints nothing.
// The two buttons of a pair must be neighbours, with groupIndex 0 and 1.
void AddSwitchButton(int x, int y, int id, int selected, int groupIndex) {
  Gadget* g = Append(MainGadgets, GadgetSwitchButton, x, y, 80, 24, GadgetFlagFade, id);
  if (!g) return;
  g->selected = selected;
  g->groupIndex() = groupIndex;
  g->groupSize() = 2;
}

void AddPlainGadget(GadgetList* list, int type, int x, int y, int w, int h, uint32_t flags, int id) {
  Append(list, type, x, y, w, h, flags, id);
}

// Rewrites a scroller at its place in the list, keeping only its id, state and help id. Flags,
// including disabled, are cleared, and nothing is redrawn.
void ResetScroller(GadgetList* list, int x, int y, int w, int h, int id, int top, int total,
                   int visible, int orientation, uint8_t* const knobPieces[6],
                   GadgetChangeCallback onChange) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  int state = g->state, help = g->helpId;
  // With total 50 and visible 10, a top of 45 becomes 40. If everything fits, the difference would
  // be negative, so the next line sets 0.
  if (top + visible > total) top = total - visible;
  if (total < visible) top = 0;
  std::memset(g, 0, sizeof *g);
  g->state = state;
  g->helpId = help;
  g->type = GadgetScroller;
  g->x = x; g->y = y; g->width = w; g->height = h;
  g->id = id;
  FillScroller(*g, top, total, visible, orientation, knobPieces, onChange);
}

// An argument of -1 keeps the current value. State and help id are also kept, but pictures, mask
// and callbacks are dropped and must be set again.
void ResetCycle(GadgetList* list, int x, int y, int w, int h, int flags, int id, int currentChoice,
                int choiceCount) {
  Gadget* g = GadgetById(list, id);
  if (!g) return;
  g->type = GadgetCycle;
  if (x != -1) g->x = x;
  if (y != -1) g->y = y;
  if (w != -1) g->width = w;
  if (h != -1) g->height = h;
  if (flags != -1) g->flags = uint32_t(flags);
  if (currentChoice != -1) g->currentChoice() = currentChoice;
  if (choiceCount != -1) g->gridRows() = choiceCount;
  g->selected = 0; g->hoverLevel = 0; g->hovered = 0;
  g->imgNormal = g->imgHover = g->imgPressed = nullptr;
  g->mask = nullptr;
  for (int s : {0, 1, 3, 4, 5, 8}) g->slot[s] = 0;
  g->onChange = g->onPress = g->onRelease = nullptr;
  g->frameInset() = 9;
  g->gridColumns() = 1;
  g->pressX = g->pressY = 0;
  // The record gives up its map here, and clearing the pointer prevents a second free on the next
  // reset. From then on the cycle's value is the plain choice index.
  std::free(g->valueMap);
  g->valueMap = nullptr;
  for (int i = 0; i < 8; i++) g->framePieces[i] = SkinCycleFramePieces[i];
}

// Getters: an id that is not in the list reads as 0.
int GetGadgetSelected(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  return g ? g->selected : 0;
}
int GetScrollerTop(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  return g ? g->scrollTop() : 0;
}
int GetScrollerTotal(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  return g ? g->scrollTotal() : 0;
}
int GetWheelValue(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  return g ? g->value() : 0;
}
int GetCycleValue(GadgetList* list, int id) {
  Gadget* g = GadgetById(list, id);
  if (!g) return 0;
  int c = g->currentChoice();
  // With a map of 5, 10, 20, choice 1 reads as 10. An index outside the map is returned unchanged.
  if (g->valueMap && c >= 0 && c < g->gridRows()) return g->valueMap[c];
  return c;
}

// Changes the flag without repainting. To hide a gadget, call EraseGadget first, because it
// ignores gadgets that are no longer shown.
void SetGadgetState(GadgetList* list, int id, int state) {
  if (Gadget* g = GadgetById(list, id)) g->state = state;
}

void SetGadgetDisabled(GadgetList* list, int id, int disabled) {
  int i = FindGadget(list, id);
  if (i < 0) return;
  Gadget& g = list->gadgets[i];
  if (disabled) g.flags |= GadgetFlagDisabled;
  else g.flags &= ~GadgetFlagDisabled;
  DrawGadget(MainWindow, list, i);
}

void SetGadgetHelpId(int id, int helpId) {
  if (Gadget* g = GadgetById(MainGadgets, id)) g->helpId = helpId;
}

void SetCycleValue(GadgetList* list, int id, int value) {
  int i = FindGadget(list, id);
  if (i < 0) return;
  Gadget& g = list->gadgets[i];
  if (g.valueMap) {
    // Turns the value back into its index, the first match winning; a value not in the map leaves
    // the choice as it was.
    for (int k = 0; k < g.gridRows(); k++)
      if (g.valueMap[k] == value) { g.currentChoice() = k; break; }
  } else {
    g.currentChoice() = value;
  }
  DrawGadget(MainWindow, list, i);
}

void SetWheelValue(GadgetList* list, int id, int value) {
  int i = FindGadget(list, id);
  if (i < 0) return;
  // The wheel is blended through its mask, so without erasing, the old frame would shine through
  // at partly transparent pixels.
  EraseGadget(MainWindow, list, i);
  list->gadgets[i].value() = value;
  DrawGadget(MainWindow, list, i);
}

void SetScrollerTop(GadgetList* list, int id, int top) {
  int i = FindGadget(list, id);
  if (i < 0) return;
  Gadget& g = list->gadgets[i];
  EraseGadget(MainWindow, list, i);
  g.scrollTop() = top;
  // Must follow the new top, which the position is computed from. The change callback is not
  // called.
  g.knobPos() = ScrollerKnobPosition(g);
  DrawGadget(MainWindow, list, i);
}

void SetScrollerRange(GadgetList* list, int id, int visible, int total) {
  int i = FindGadget(list, id);
  if (i < 0) return;
  Gadget& g = list->gadgets[i];
  EraseGadget(MainWindow, list, i);
  g.visibleCount() = visible;
  g.scrollTotal() = total;
  // A new range starts at the top, where the knob position is 0 by definition, so no calculation
  // is needed.
  g.scrollTop() = 0;
  g.knobPos() = 0;
  DrawGadget(MainWindow, list, i);
}

void SetPlaceScrollerTotal(int id, int total) {
  int i = FindGadget(PlaceSearchGadgets, id);
  if (i < 0) return;
  EraseGadget(MainWindow, PlaceSearchGadgets, i);
  // The knob's length follows the new total at the next draw, while the top and the stored
  // position stay as they were.
  PlaceSearchGadgets->gadgets[i].scrollTotal() = total;
  DrawGadget(MainWindow, PlaceSearchGadgets, i);
}

void SelectRadioButton(ToolkitWindow* window, GadgetList* list, int id) {
  int i = FindGadget(list, id);
  if (i < 0) return;
  // A gadget at place 7 with groupIndex 2 in a group of 3 gives places 5 to 7, of which only 7
  // ends up selected.
  int first = i - list->gadgets[i].groupIndex();
  int size = list->gadgets[i].groupSize();
  for (int k = first; k < first + size; k++) {
    if (k < 0 || k >= list->count) continue;
    list->gadgets[k].selected = k == i ? 1 : 0;
    DrawGadget(window, list, k);
  }
}

// Affects this one gadget and leaves any group neighbours alone.
void SetEditorGadgetSelected(int id, int value) {
  int i = FindGadget(EditorGadgets, id);
  if (i < 0) return;
  EditorGadgets->gadgets[i].selected = value;
  DrawGadget(MainWindow, EditorGadgets, i);
}

// Only the coordinates change: erase the gadget before the move and draw it afterwards, or its old
// image stays behind.
void MoveEditorGadget(int x, int y, int id) {
  if (Gadget* g = GadgetById(EditorGadgets, id)) { g->x = x; g->y = y; }
}
