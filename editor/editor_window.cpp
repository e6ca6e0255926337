// The style editor window: opening (preview size, images, gadgets, drawing,
// piece view), the command loop that dispatches gadget events to the category
// cycles, the preview and the pages, and the closing that frees everything and
// puts the record's whole-map area back. Ok keeps the edits in the live
// record; Cancel copies back the whole record taken at entry.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/ui_seams.h"
#include "editor/editor.h"
#include "editor/editor_internal.h"

// Runs the style editor as a loop over state kept in globals: the object type chosen in the cycles
// or on the preview decides which line style is edited and what the cycles show. RunStyleEditor
// sets the geometry first, because gadgets and drawing take their positions from it, then adds the
// gadgets, makes their images and draws them. Gadget events go to HandleEditorEvent, which deals
// with the fixed gadgets itself, passes other left-button events to the page code and returns -1
// until Ok (0) or Cancel (1) ends the loop.
int EditorObjectType = 0;
// The three line style pointers point into the record and are set by SetEditorLineStyle. It
// changes just the one that fits the object type, so the other two keep their earlier target: type
// 98 moves the track pointer to ferryLine and leaves road and path alone.
RoadLineStyle* EditorRoadLineStyle = nullptr;
TrackLineStyle* EditorTrackLineStyle = nullptr;
PathLineStyle* EditorPathLineStyle = nullptr;
int EditorSymbolsView = 0;
int EditorPlacePage = 0;
int EditorWindowX = 0, EditorWindowY = 0, EditorWindowWidth = 0, EditorWindowHeight = 0;
int EditorPreviewX = 0, EditorPreviewY = 0;
MapStyleRecord* EditorRecord = nullptr;

// Both allocators are called through pointers so that they can be replaced. A replacement for
// EditorCalloc must return null or memory that std::free accepts, because the images are released
// with it.
void* (*EditorCalloc)(size_t count, size_t size) = std::calloc;
GadgetList* (*EditorNewGadgetList)(int capacity) = NewGadgetList;

// Each pointer is cleared after its free, so a second call does nothing. The loop takes the layer
// pointers by reference; a copy would leave freed addresses in LayerImages.
void FreeEditorImages() {
  std::free(EditorPreviewRgb);
  EditorPreviewRgb = nullptr;
  std::free(EditorPreviewImage);
  EditorPreviewImage = nullptr;
  for (uint8_t*& layer : LayerImages) {
    std::free(layer);
    layer = nullptr;
  }
}

namespace {

// Taken before EnterPieceView, so it still holds the whole-map area. Cancel copies it back byte by
// byte.
MapStyleRecord EditorEntryCopy;

constexpr int kEditorGadgetCapacity = 500;

int Z() { return EditorPreviewWidth; }

// Window offsets to main-window pixels.
int WX(int x) { return EditorWindowX + x; }
int WY(int y) { return EditorWindowY + y; }

// Works for any gadget id, and DrawEditorFrame also uses it for the buttons 100 to 102. An id that
// is not in the list draws nothing.
void DrawCycle(int id) {
  const int i = FindGadget(EditorGadgets, id);
  if (i >= 0) DrawGadget(MainWindow, EditorGadgets, i);
}

// Frees and rebuilds a category cycle in place with the choices of `text`.
void RebuildCycle(int id, int y, const char16_t* text, int choice, int count) {
  // The old images go first, because the reset gives the gadget a new number of choices and the
  // new images are made for that number.
  FreeCycleImages(EditorGadgets, id);
  ResetCycle(EditorGadgets, WX(Z() + 230), WY(y), 229, 24, -1, id, choice, count);
  MakeCycleImages(EditorGadgets, id, text, count);
  SetCycleValue(EditorGadgets, id, choice);
  DrawCycle(id);
}

// Sets both cycles from an object type, the reverse of the two Choose methods. Types without a row
// of their own show the row of their group: 105 leads to the row of 110, so the cycles show main
// category 5, subcategory 4, while EditorObjectType stays 105.
void ShowCategoryOf(int objectType) {
  const StyleCategoryEntry& r = StyleCategoryRowOf(objectType);
  RebuildCycle(110, 67, GetUiText(447), r.mainCategory, 9);
  RebuildCycle(111, 95, GetUiText(SubcategoryTextId(r.mainCategory)), r.subcategory,
               r.subcategoryCount);
}

// A new main category starts at its first subcategory: choosing 5 selects type 114 and rebuilds
// the second cycle with 15 choices. The line style is set before the page is shown, so that the
// page finds the pointer of the new type.
void ChooseMainCategory() {
  const int main = GetCycleValue(EditorGadgets, 110);
  EditorObjectType = StyleCategoryLookup(main, 0);
  const StyleCategoryEntry& r = StyleCategoryRowOf(EditorObjectType);
  RebuildCycle(111, 95, GetUiText(SubcategoryTextId(r.mainCategory)), 0, r.subcategoryCount);
  SetEditorLineStyle(EditorObjectType);
  ShowEditorPage();
}

// Neither cycle needs rebuilding here, since the main category and its list of choices stay the
// same. The pair (5, 6), for example, selects type 91 and with it railLine.
void ChooseSubcategory() {
  EditorObjectType =
      StyleCategoryLookup(GetCycleValue(EditorGadgets, 110), GetCycleValue(EditorGadgets, 111));
  SetEditorLineStyle(EditorObjectType);
  ShowEditorPage();
}

// A release on the preview picks the object type of the topmost class under
// the pointer. No rendering follows.
void PickFromPreview(int x, int y) {
  int t = HitTestEditorPreview(x - EditorPreviewX, y - EditorPreviewY);
  // Types of one group are folded into the one that has a row in the category table. A hit on 101
  // becomes 104, and the cycles then show main category 5, subcategory 5.
  if (t >= 80 && t <= 83) t = 82;
  if (t >= 100 && t <= 103) t = 104;
  EditorObjectType = t;
  SetEditorLineStyle(t);
  ShowEditorPage();
  ShowCategoryOf(t);
}

void AddFixedGadgets() {
  GadgetList* G = EditorGadgets;
  const int z = Z(), w = EditorWindowWidth, h = EditorWindowHeight;
  const int px = EditorPreviewX, py = EditorPreviewY;
  const StyleCategoryEntry& r = StyleCategoryRowOf(EditorObjectType);
  AddImageButton(G, WX(w - 208), WY(h - 40), 93, 24, 100, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, WX(w - 114), WY(h - 40), 93, 24, 101, nullptr, nullptr, nullptr, nullptr);
  AddImageButton(G, WX(18), WY(h - 40), 154, 24, 102, nullptr, nullptr, nullptr, nullptr);
  AddCycle(G, WX(z + 230), WY(67), 229, 110, r.mainCategory, 9, nullptr);
  AddCycle(G, WX(z + 230), WY(95), 229, 111, r.subcategory, r.subcategoryCount, nullptr);
  // The scrollers lie 7 pixels outside the preview and stop 10 pixels short of its corners; a
  // preview of 512 gives them a length of 492.
  AddScroller(G, px + 10, py + z + 7, z - 20, 10, 112, 0, 100, z, 0, SkinHKnobPieces,
              &OnEditorScrollX);
  AddScroller(G, px + z + 7, py + 10, 10, z - 20, 113, 0, 100, z, 1, SkinVKnobPieces,
              &OnEditorScrollY);
  AddDragKnob(G, px + z, py + z, 114, &OnEditorPanKnob);
  AddArea(G, px, py, z, z, 115);
  AddLabel(G, WX(z + 59), WY(45), 110, 19, GadgetFlagAlignLeft, 116);
  AddLabel(G, WX(z + 59), WY(67), 161, 23, GadgetFlagAlignRight, 117);
  AddLabel(G, WX(z + 59), WY(95), 161, 23, GadgetFlagAlignRight, 118);
  // The labels 116 to 118 are not in this list; DrawEditorFrame draws their texts itself.
  for (int id : {100, 101, 102, 110, 111, 112, 113, 114, 115}) SetGadgetState(G, id, GadgetShown);
}

// Needs the gadgets of AddFixedGadgets, which were added without images. On opening the object
// type is 0, so the cycles start at main category 6, subcategory 0.
void MakeFixedImages() {
  GadgetList* G = EditorGadgets;
  const StyleCategoryEntry& r = StyleCategoryRowOf(EditorObjectType);
  MakeTextButtonImages(G, 100, GetUiText(27));
  MakeTextButtonImages(G, 101, GetUiText(28));
  MakeTextButtonImages(G, 102, GetUiText(458));
  MakeCycleImages(G, 110, GetUiText(447), 9);
  MakeCycleImages(G, 111, GetUiText(SubcategoryTextId(r.mainCategory)), r.subcategoryCount);
  SetCycleValue(G, 110, r.mainCategory);
  SetCycleValue(G, 111, r.subcategory);
}

void DrawEditorFrame() {
  const int z = Z(), w = EditorWindowWidth, h = EditorWindowHeight;
  const int px = EditorPreviewX, py = EditorPreviewY;
  DrawRequesterFrame(EditorWindowX, EditorWindowY, w, h);
  DrawRequesterPanel(WX(10), WY(41), z + 32, z + 32);
  DrawGroupFrame(WX(z + 49), WY(41), w - z - 61, 80, GroupFrameColor[0], GroupFrameColor[1],
                 GroupFrameColor[2]);
  DrawRequesterPanel(WX(10), WY(h - 44), 170, 32);
  DrawRequesterPanel(WX(w - 215), WY(h - 44), 203, 32);
  for (int id : {100, 101, 102, 110, 111}) DrawCycle(id);
  DrawGadgetText(MainWindow, EditorGadgets, 116, GetUiText(459), &GuiFont);
  DrawGadgetText(MainWindow, EditorGadgets, 117, GetUiText(460), &GuiFontGrey);
  DrawGadgetText(MainWindow, EditorGadgets, 118, GetUiText(461), &GuiFontGrey);
  // End pieces that close the scroller strips, in the preview frame's colour.
  const uint8_t* c = GroupFrameColor;
  FillRectangle(MainWindow, px, py + z, 5, 24, c[0], c[1], c[2]);
  FillRectangle(MainWindow, px + z - 5, py + z, 5, 24, c[0], c[1], c[2]);
  FillRectangle(MainWindow, px + z, py, 24, 5, c[0], c[1], c[2]);
  FillRectangle(MainWindow, px + z, py + z - 5, 24, 5, c[0], c[1], c[2]);
}

// Images are found through the gadget list by id, so they must be freed before the list itself.
void FreeEditorGadgets() {
  if (!EditorGadgets) return;
  for (int id : {100, 101, 102}) FreeButtonImages(EditorGadgets, id);
  for (int id : {110, 111}) FreeCycleImages(EditorGadgets, id);
  FreeEditorPageImages();
  FreeGadgetList(EditorGadgets);
  EditorGadgets = nullptr;
}

// One event of the loop; returns the result (-1: go on).
int HandleEditorEvent(const GadgetEvent& ev) {
  // An event can come without a valid gadget index; the check must stand before the array access
  // below.
  if (ev.gadget < 0 || ev.gadget >= EditorGadgets->count) return -1;
  const Gadget& g = EditorGadgets->gadgets[ev.gadget];
  const int id = g.id;
  if (ev.kind == EventLeftUp) {
    if (g.type == GadgetImageButton && id == 100) return 0;
    if (g.type == GadgetImageButton && id == 101) {
      std::memcpy(EditorRecord, &EditorEntryCopy, sizeof EditorEntryCopy);
      return 1;
    }
    if (g.type == GadgetImageButton && id == 102) {
      RecalculateEditorMap();
      return -1;
    }
    // The radio ids are consecutive, so the id minus the first one gives the view: 700 and 701
    // become 0 and 1, and below 1033 to 1035 become pages 0 to 2.
    if (g.type == GadgetRadio && (id == 700 || id == 701)) {
      EditorSymbolsView = id - 700;
      ShowEditorPage();
      return -1;
    }
    if (g.type == GadgetRadio && id >= 1033 && id <= 1035) {
      EditorPlacePage = id - 1033;
      ShowEditorPage();
      return -1;
    }
    // A release on any area gadget ends here, so the page code does not receive it.
    if (g.type == GadgetArea) {
      if (id == 115) PickFromPreview(ev.x, ev.y);
      return -1;
    }
  } else if (ev.kind == EventLeftDown) {
    if (g.type == GadgetCycle && id == 110) {
      ChooseMainCategory();
      return -1;
    }
    if (g.type == GadgetCycle && id == 111) {
      ChooseSubcategory();
      return -1;
    }
    if ((g.type == GadgetScroller && (id == 112 || id == 113)) ||
        (g.type == GadgetDragKnob && id == 114)) {
      RenderAllEditorLayers();
      return -1;
    }
  } else {
    return -1;
  }
  HandleEditorPageEvent(ev);
  return -1;
}

}  // namespace

// Setting 0 gives 512 whatever the image and area. Otherwise the size is limited by the image and
// by the area less the window's borders, then rounded down to a multiple of 32: a 2000 x 1500
// image in a 1500 x 1000 area allows min(1005, 843) = 843, which becomes 832. Setting 1 also caps
// it at 1024.
int EditorPreviewSizeFor(int setting, int imageWidth, int imageHeight, int areaWidth,
                         int areaHeight) {
  if (setting == 0) return 512;
  const int m = std::max(0, std::min(areaWidth - 495, areaHeight - 157));
  int z = std::min({imageWidth, imageHeight, m});
  if (z < 0) z = 0;
  z &= ~31;
  if (setting == 1 && z > 1024) z = 1024;
  return z;
}

int RunStyleEditor(MapStyleRecord* record, int areaWidth, int areaHeight) {
  if (!record || !MainWindow) return 1;
  // Opening: geometry and the two preview images. A preview below 32 pixels
  // (a client area too small for the editor) takes the same way out as a
  // failed allocation: nothing shown, nothing changed.
  EditorObjectType = 0;
  EditorRecord = record;
  const int z = EditorPreviewSizeFor(AppSettings.editorPreviewSize, record->imageWidth,
                                     record->imageHeight, areaWidth, areaHeight);
  if (z < 32) return 1;
  EditorPreviewWidth = EditorPreviewHeight = z;
  EditorWindowWidth = z + 479;
  // The minimum height applies to small previews: 512 + 141 is 653, so the window becomes 673
  // high.
  EditorWindowHeight = std::max(z + 141, 673);
  EditorWindowX = (areaWidth - EditorWindowWidth) / 2 + MainLayout.clientX;
  EditorWindowY = (areaHeight - EditorWindowHeight) / 2;
  EditorPreviewX = EditorWindowX + 15;
  EditorPreviewY = EditorWindowY + 46;
  EditorScrollX = EditorScrollY = 0;
  EditorPreviewImage = static_cast<uint8_t*>(EditorCalloc(size_t(z) * z, 4));
  if (!EditorPreviewImage) return 1;
  EditorPreviewRgb = static_cast<uint8_t*>(EditorCalloc(size_t(z) * z, 3));
  if (!EditorPreviewRgb) {
    std::free(EditorPreviewImage);
    EditorPreviewImage = nullptr;
    return 1;
  }
  // Comes after the image allocations, so the early returns above have no map area to restore.
  SaveAndDimMapArea();
  std::memcpy(&EditorEntryCopy, record, sizeof EditorEntryCopy);

  EditorGadgets = EditorNewGadgetList(kEditorGadgetCapacity);
  if (!EditorGadgets) {
    ShowRequestBox(MainWindow, GetUiText(2), GetUiText(3), GetUiText(16), GetUiText(16));
    // The piece view was not entered yet: leaving it here would write the
    // area and size it saved last time into the record.
    FreeEditorImages();
    RestoreMapArea();
    return -1;
  }
  AddFixedGadgets();
  AddEditorPageGadgets();
  MakeFixedImages();
  DrawEditorFrame();
  EnterPieceView();
  ResetEditorScrollers();
  KeepPlacePictureStyle();
  DrawAllGadgets(EditorGadgets);
  RefreshWindow(MainWindow);
  DrawEditorMapView(0, 0);
  ShowEditorPage();
  RenderAllEditorLayers();
  if (!WindowMinimised()) RefreshWindow(MainWindow);

  int result = -1;
  while (result == -1 && QuitRequested != 1) {
    GadgetEvent ev;
    WaitGadgetEvent(&ev, MainWindow, EditorGadgets, 0);
    // Leaves the result at -1, as a quit request does. Nothing is copied back then, and the
    // closing steps below still run.
    if (ev.kind == EventNone) break;  // the window's connection is gone
    if (ev.kind == EventTick) {
      if (!WindowMinimised()) RefreshWindow(MainWindow);
      continue;
    }
    result = HandleEditorEvent(ev);
  }

  EndEditorViewport();
  FreeEditorGadgets();
  FreeEditorImages();
  LeavePieceView();
  RestoreMapArea();
  return result;
}

// The lambda captures nothing, so it converts to the plain function pointer of the seam. The
// caller's void pointer must point at a MapStyleRecord.
void InstallStyleEditor() {
  RunStyleEditorSeam = [](void* record, int, int w, int h) {
    return RunStyleEditor(static_cast<MapStyleRecord*>(record), w, h);
  };
}
