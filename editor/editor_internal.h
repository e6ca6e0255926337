// State and calls shared by the style editor's modules: the window and its
// command loop (editor_window.cpp), the object-type tables (style_categories.cpp),
// the preview (editor_preview.cpp), the number rows and effect panel, the page
// switch and the pages (editor_rows.cpp, editor_page_switch.cpp, editor_page_*.cpp).
// Everything here runs on the main thread only.
#pragma once
#include <cstdint>
#include "core/core.h"
#include "render/render.h"
#include "toolkit/toolkit.h"

// ---- Window, geometry and state (defined in editor_window.cpp) ----
extern int EditorObjectType;            // 0..124; 124 is the basic settings page
extern RoadLineStyle* EditorRoadLineStyle;
extern TrackLineStyle* EditorTrackLineStyle;
extern PathLineStyle* EditorPathLineStyle;
extern int EditorSymbolsView;           // 0 symbols, 1 effects
extern int EditorPlacePage;             // 0 place names, 1 nature names, 2 sorting and language
// EditorGadgets (capacity 500) is the toolkit's global, see toolkit/toolkit.h.
extern int EditorWindowX, EditorWindowY, EditorWindowWidth, EditorWindowHeight;
extern int EditorPreviewX, EditorPreviewY;   // window + (15, 46)
extern int EditorScrollX, EditorScrollY;
extern MapStyleRecord* EditorRecord;    // the live record being edited
// (EditorPreviewImage, EditorPreviewRgb, EditorPreviewWidth, EditorPreviewHeight
//  are the render subsystem's globals, see render/render.h.)

// Sets the line-style pointers from an object type (91..115 line types);
// other object types leave them as they are.
void SetEditorLineStyle(int objectType);

// The preview size Z for a client area of areaWidth x areaHeight, the
// record's image size and the program setting (0 512, 1 capped at 1024,
// 2 automatic). Below 32 the editor cannot open.
int EditorPreviewSizeFor(int setting, int imageWidth, int imageHeight, int areaWidth,
                         int areaHeight);

// ---- Object types and categories (style_categories.cpp) ----
// One row of StyleCategoryTable: the object type that a (main category,
// subcategory) pair of the editor's two cycles selects.
struct StyleCategoryEntry {
  int16_t objectType;
  int16_t mainCategory;      // 0..8, the choices of UI text 447
  int16_t subcategory;       // choice of the subcategory cycle
  int16_t subcategoryCount;  // rows of that main category
};
constexpr int kStyleCategoryRows = 69;
constexpr int kEditorObjectTypes = 125;   // 0..124
constexpr int kBasicSettingsType = 124;
extern const StyleCategoryEntry StyleCategoryTable[kStyleCategoryRows];
// Row of StyleCategoryTable that the cycles show for each object type 0..124.
extern const int16_t StyleCategoryRowOfType[kEditorObjectTypes];
// First row with that pair, in table order; 0 (land) when none matches.
int StyleCategoryLookup(int mainCategory, int subCategory);
// The row the cycles show for an object type (row 0, basic settings, for a
// number outside 0..124).
const StyleCategoryEntry& StyleCategoryRowOf(int objectType);
// UI text of a main category's subcategory choices: 448 for 0..4, 449..452
// for 5..8.
int SubcategoryTextId(int mainCategory);
// The object type's entry in MapStyleRecord.effects; -1 for 124 and for
// numbers outside 0..123.
int EffectSlotOfObjectTypeLookup(int objectType);

// ---- Preview (editor_preview.cpp) ----
// The render group of an object type: the layer classes a re-render renders,
// in order (at most 8); returns the count (0 for 123, 124 and out of range).
int EditorRenderGroup(int objectType, int classes[8]);
// Viewport: saves the record's area and image size and puts the preview
// window there. Calls nest: only the outermost pair saves and restores.
void SetEditorPreviewViewport();
void RestoreEditorMapArea();
// Puts the record's area back whatever the nesting (the editor's closing:
// no viewport may outlive the editor).
void EndEditorViewport();
void ResetEditorScrollers();
void DrawEditorPreview();
// The map view at the offsets: the full-size map, or without one the last
// composite moved there with the Preview's picture of the place around it.
void DrawEditorMapView(int offsetX, int offsetY);
// The Preview's picture shows the record as it is now (the editor's
// opening); after a change the map view has it rendered again before use.
void KeepPlacePictureStyle();
int HitTestEditorPreview(int x, int y);
// Renders the object type's render group at preview size, composites and draws.
void RenderEditorObjectType(int objectType);
// Tells the user that a class of a change could not be drawn (`failure`, a
// RenderFailure; nothing for 0), as the map render tells it: the preview
// does not show the class as if it had nothing to draw.
void ReportEditorRenderFailure(int failure);
void RenderAllEditorLayers();
// Composites every present class image into EditorPreviewImage and draws it.
// Sets the viewport itself when none stands, so that what depends on the
// map area (the pitch symbols) is drawn for the preview window.
void CompositeEditorPreview();
void RecalculateEditorMap();
void OnEditorScrollX();
void OnEditorScrollY();
void OnEditorPanKnob(GadgetList* list, int id, int dx, int dy);
// Full map (or piece) size the scrollers move over.
int EditorFullMapWidth();
int EditorFullMapHeight();

// ---- Pages (number rows, effect panel, page switch, pages) ----
// Creates every page gadget of every page, hidden, with its images, into
// EditorGadgets; the page column starts at window x = Z + 49, y = 125.
void AddEditorPageGadgets();
// Frees the images the page gadgets were given (not the list itself).
void FreeEditorPageImages();
// Frees the preview pictures and every class image of the editor.
void FreeEditorImages();
// Erases the page column, hides every page gadget and draws the page of
// EditorObjectType.
void ShowEditorPage();
// Handles an event of a page gadget (any id not among the fixed ids 100-102,
// 110-118); returns 1 when it was a page gadget's event, 0 otherwise.
int HandleEditorPageEvent(const GadgetEvent& event);

// ---- Allocation (editor_window.cpp) ----
// The preview images and the gadget list come through these, so that tests
// can take the failure paths of the opening.
extern void* (*EditorCalloc)(size_t count, size_t size);
extern GadgetList* (*EditorNewGadgetList)(int capacity);

// ---- Render side as the preview calls it (editor_preview.cpp) ----
// The preview reaches the renderers through this table (filled with the
// render subsystem's functions), so that tests can watch what is rendered,
// and with which area in the record, without a map library.
struct EditorRenderCalls {
  int (*renderSingleLayer)(int layerClass);  // 0, or a RenderFailure
  void (*renderEditorPreview)();
  void (*compositeEditorLayer)(uint8_t* scratch, int layerClass);
  int (*allocateMapBuffer)();
  uint8_t (*renderMap)(uint8_t resetAfter, uint8_t previewMode, int previewNumber);
};
extern EditorRenderCalls EditorRender;
