// Internals of the style editor's page column: where a page control's value
// lives, the shapes of the constant page tables (editor_page_data.h), the
// number rows and the effect panel, and the rendering calls the pages make
// after a change (through a table the tests can redirect).
#pragma once
#include <cstdint>

#include "editor/editor_internal.h"

// ---- Where a value lives ------------------------------------------------------
enum EditorFieldBase : uint8_t {
  FieldNone = 0,
  FieldRecord,      // offset into the live map style record
  FieldEffect,      // offset into the effect entry of the current object type
  FieldRoad,        // offset into *EditorRoadLineStyle
  FieldTrack,       // offset into *EditorTrackLineStyle
  FieldPath,        // offset into *EditorPathLineStyle
  FieldAreaColor,   // colour field of the current type's area row
  FieldAreaSwitch,  // switch field of the current type's area row
  FieldDisplay,     // display field of the current type (page dispatch row)
  FieldPlacePage,   // EditorPlacePage
  FieldSymbolsView  // EditorSymbolsView
};

struct EditorField {
  uint8_t base;
  uint16_t offset;
  uint8_t bytes;  // 1, 2 or 4
  uint8_t mask;   // a single flag bit of the field; 0: the whole field
};

// Address of a field for the current object type; null when it has none
// (no line style chosen yet, no area row, no effect slot).
void* EditorFieldAddress(const EditorField& f);
int ReadEditorField(const EditorField& f);
void WriteEditorField(const EditorField& f, int value);

// ---- Page gadgets as created ---------------------------------------------------
enum PageGadgetKind : uint8_t {
  KindSwitch,      // toggle with two text images (text = off, text2 = on)
  KindCheck,       // 28 x 24 check box
  KindCycle,       // choices of UI text `text`, `count` of them
  KindLineCycle,   // seven numbered line patterns
  KindColor,       // "Select color" button with a swatch
  KindIcon,        // 28 x 24 button with the settings icon
  KindSmall,       // 28 x 24 button with the skin's plain small-button look
  KindTextButton,  // button carrying UI text `text`
  KindRadio,       // text radio; count = group size, text2 = index in group
  KindHeading,     // label 110 x 19, left-aligned
  KindRowLabel     // label 161 x 23, right-aligned
};

struct PageGadgetDef {
  int16_t id;
  uint8_t kind;
  int16_t x, y, w;  // page position (from the window's x + Z, y)
  int16_t text, text2;
  int8_t count;
};

// ---- Number rows -------------------------------------------------------------------
enum EditorNumberFormat : uint8_t { NumberInt, NumberDegrees, NumberTenths };
enum EditorRowRender : uint8_t {
  RowRendersCurrent,      // RenderEditorObjectType of EditorObjectType
  RowRendersRoadNames,    // RenderEditorObjectType of 120
  RowRendersRoadWidth,    // fill, casing and bridge class, then the composite
  RowRendersRoadOutline   // casing and bridge class, then the composite
};

struct EditorNumberRowDef {
  int16_t wheel, down, up, text;
  int16_t top;  // row top as created
  int16_t minValue, maxValue, initial;
  EditorField field;
  uint8_t format;
  uint8_t render;
  uint8_t editionLimited;  // maximum 500 only in the top edition, else 50
  GadgetValueCallback callback;
};

// Range of a row in this edition.
int EditorRowMaximum(const EditorNumberRowDef& row);
const EditorNumberRowDef* FindEditorNumberRow(int anyId);  // wheel, step or text id
// Moves a number row's four gadgets to a row top.
void PlaceEditorNumberRow(const EditorNumberRowDef& row, int top);
// Sets the wheel to the field (erased, set, drawn) and prints the text field.
void ShowEditorNumberRowValue(const EditorNumberRowDef& row);
// A step button (-1 / +1) or the end of a text entry of a row.
void StepEditorNumberRow(const EditorNumberRowDef& row, int delta);
void EndEditorNumberText(const EditorNumberRowDef& row);
// Text buffer of a row's text field (kEditorRowTextUnits units).
constexpr int kEditorRowTextUnits = 16;
char16_t* EditorRowText(const EditorNumberRowDef& row);
// The row's value printed in its format ("%d", "%d°", "%1.2f" of tenths) into
// kEditorRowTextUnits units.
void FormatEditorRowValue(const EditorNumberRowDef& row, int value, char16_t* out16);

// Value callbacks of the rows (the toolkit calls them with AppLock held; they
// store, print and render, and never wait for events).
void OnShadowDistance(GadgetList* list, int id, int value);
void OnShadowAngle(GadgetList* list, int id, int value);
void OnGlowSize(GadgetList* list, int id, int value);
void OnRoadLabelSpacing(GadgetList* list, int id, int value);
void OnRoadLineWidth(GadgetList* list, int id, int value);
void OnRoadOutlineWidth(GadgetList* list, int id, int value);
void OnTrackLineWidth(GadgetList* list, int id, int value);
void OnPathLineWidth(GadgetList* list, int id, int value);
void OnPathOutlineWidth(GadgetList* list, int id, int value);
void OnCountryBorderWidth(GadgetList* list, int id, int value);
void OnFederalBorderWidth(GadgetList* list, int id, int value);

// ---- Bindings: what a control edits and what follows a change -------------------
enum PageBindingKind : uint8_t {
  BindToggle,     // switch or check box: field = selected (or its flag bit)
  BindCycle,      // field = the choice
  BindColour,     // colour requester on the field
  BindGlowCycle,  // effect flags bits 0 and 2 from the glow choice
  BindView,       // radio: field = arg
  BindAction      // a button that opens a sub-requester (arg: action)
};
enum PageAfter : uint8_t { AfterNothing = 0, AfterReshow = 1, AfterRules = 2 };
enum PageRender : uint8_t {
  RenderNothing,
  RenderCurrentType,   // RenderEditorObjectType of EditorObjectType
  RenderFixedType,     // RenderEditorObjectType of renderType
  RenderEveryLayer,    // RenderAllEditorLayers
  RenderRoadFill,      // the road's fill class
  RenderRoadCasing,    // the road's casing class
  RenderRoadClasses    // fill, casing, bridge by hand, then the composite
};
enum PageActionId : uint8_t {
  ActionNone,
  ActionColourScheme,   // 1204
  ActionRelief,         // 1205
  ActionLandEffects,    // 1210
  ActionWaterEffects,   // 1211
  ActionSportsEffects,  // 1340
  ActionPlaceLabel,     // 1008-1013
  ActionNatureLabel     // 1026-1031
};

struct PageBinding {
  int16_t id;
  uint8_t kind;
  EditorField field;
  uint8_t after;
  uint8_t render;
  int16_t renderType;
  int16_t arg;
};
const PageBinding* FindPageBinding(int id);

// ---- Pages -----------------------------------------------------------------------
struct PageFrame {
  int16_t y, h;
};
constexpr int16_t LabelTitleArg = -1;  // the title text the dispatch passes
constexpr int16_t LabelItemArg = -2;   // the item text the dispatch passes
enum PageFont : uint8_t { PageFontGui, PageFontGrey };
struct PageLabel {
  int16_t id;
  int16_t text;
  uint8_t font;
};
enum PagePanel : uint8_t { PanelNone, PanelHome, PanelRaised };

// Values the page dispatch passes to the builder.
struct EditorPageArgs {
  int title, item;
  int display;       // display value (path, track, road pages)
  int switchValue;   // area page
};
using PageRules = void (*)(const EditorPageArgs& args);

struct EditorPageDef {
  const PageFrame* frames;
  int frameCount;
  const int16_t* shown;
  int shownCount;
  const PageLabel* labels;
  int labelCount;
  uint8_t panel;
  int16_t radio;  // radio the view selects; 0 none
  PageRules rules;
};

// Page of each object type.
enum EditorPageKind : uint8_t {
  PageBasic, PageBorders, PageSports, PagePlaces, PageNature, PageLanguage, PagePaths,
  PageTracks, PageBridges, PageSymbols, PageSymbolEffects, PageRoads, PageArea, PageKindCount
};
struct PageDispatchRow {
  int16_t objectType;
  uint8_t page;
  int16_t title, item;
  uint16_t displayOffset;  // record offset of the display field; 0 none
  uint8_t displayBytes;
};
struct AreaPageRow {
  int16_t types[12];  // object types of the row; -1 ends
  int16_t group, item;
  uint16_t colourOffset, switchOffset;
};
const PageDispatchRow* PageDispatchOfType(int objectType);
const AreaPageRow* AreaPageRowOfType(int objectType);
// The page (view included) ShowEditorPage draws for the current object type;
// -1 for none.
int CurrentEditorPage();

// Enabling rules of the pages (editor_page_rules.cpp).
void BasicSettingsRules(const EditorPageArgs& a);
void SportsFieldsRules(const EditorPageArgs& a);
void PathWaysRules(const EditorPageArgs& a);
void TrackLinesRules(const EditorPageArgs& a);
void BridgesRules(const EditorPageArgs& a);
void SymbolEffectsRules(const EditorPageArgs& a);
void RoadNetworkRules(const EditorPageArgs& a);
void AreaColourRules(const EditorPageArgs& a);
// The effect panel's own rules (shadow and glow; pattern and deform too when
// `whole`); `enabled` 0 disables every panel gadget shown.
void EffectPanelRules(int enabled, int whole);
// Enables or disables a page gadget and draws it again.
void SetPageGadgetEnabled(int id, int enabled);
// Erases and draws one page gadget by id.
void RedrawPageGadget(int id);

// Puts the effect panel's gadgets and labels at their home rows (dy 0) or
// 28 pixels higher (dy -28, bridges and symbol effects).
void PlaceEffectPanel(int dy);

// The road classes of the road being edited: fill, casing, bridge (-1 when
// the current type is no road).
void RoadClassesOfCurrentType(int& fill, int& casing, int& bridge);
// Renders the listed road classes inside the preview viewport, then
// composites: what the road width rows and the display cycle do.
void RenderEditorRoadClasses(const int* classes, int count);

// Page origin in the window: (EditorWindowX + Z, EditorWindowY).
int EditorPageOriginX();
int EditorPageOriginY();

// Rendering calls the pages make; the tests point them elsewhere to see what
// a change renders. Defaults: the preview's own functions.
struct EditorPageRenderCalls {
  void (*renderObjectType)(int objectType);
  void (*renderAll)();
  int (*renderSingleLayer)(int layerClass);  // 0, or a RenderFailure
  void (*setViewport)();
  void (*restoreArea)();
  void (*composite)();
};
extern EditorPageRenderCalls EditorPageRender;

// The record the pages edit: EditorRecord while the editor runs, else MapStyle.
MapStyleRecord& EditedRecord();
