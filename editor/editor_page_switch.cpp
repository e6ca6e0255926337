// The style editor's page column: creates every page gadget once, shows the
// page of the current object type (one builder for every page, driven by the
// page tables), and handles the page controls' events: a control's binding
// says what it edits and what is shown and rendered after a change.
#include <cstring>

#include "editor/editor_page_data.h"
#include "editor/editor_seams.h"

// Tables drive the whole column: ShowEditorPage hides the page gadgets, finds the page for
// EditorObjectType and has BuildEditorPage show, fill and enable its controls.
// HandleEditorPageEvent goes the other way, writing a control's new state through its binding into
// the edited record, then refreshing the page or its rules and finally rendering. Both work on the
// shared EditorGadgets list, so AddEditorPageGadgets must have run first. Gadgets are looked up by
// id, and an id that is not in the list is skipped when redrawing.
void RedrawPageGadget(int id) {
  int i = FindGadget(EditorGadgets, id);
  if (i < 0) return;
  EraseGadget(MainWindow, EditorGadgets, i);
  DrawGadget(MainWindow, EditorGadgets, i);
}

namespace {

// Relative to the page origin. ShowEditorPage clears exactly this rectangle, so anything a page
// draws outside it would stay behind on the next switch.
constexpr int kColumnX = 49, kColumnY = 125, kColumnW = 418, kColumnH = 500;

const PageGadgetDef* FindPageGadgetDef(int id) {
  for (const PageGadgetDef& d : kPageGadgets)
    if (d.id == id) return &d;
  return nullptr;
}


// Needs the gadget to be in the list already, as the images are attached by id. Headings and row
// labels fall to the default and get none. A kind added here needs its counterpart in
// FreePageGadgetImages.
void MakePageGadgetImages(const PageGadgetDef& d) {
  GadgetList* G = EditorGadgets;
  switch (d.kind) {
    case KindSwitch:
      MakeOnOffSwitchImages(G, d.id, GetUiText(d.text), GetUiText(d.text2), 0, 0);
      break;
    case KindCheck: MakeCheckboxImages(G, d.id); break;
    case KindCycle: MakeCycleImages(G, d.id, GetUiText(d.text), d.count); break;
    case KindLineCycle:
      MakeNumberedCycleImagesEx(G, d.id, SkinLineStylePicture, 192);
      break;
    case KindColor: MakeTextButtonImages(G, d.id, GetUiText(d.text)); break;
    case KindIcon:
      // The pages' settings buttons share the requesters' gear icon.
      MakeIconButtonImages(G, d.id, SkinSmallIcons[kSettingsSmallIcon][0], SkinSmallIcons[kSettingsSmallIcon][1],
                           SkinSmallIcons[kSettingsSmallIcon][2], RowSingle);
      break;
    case KindSmall: MakeIconButtonImages(G, d.id, nullptr, nullptr, nullptr, RowSingle); break;
    case KindTextButton: MakeTextButtonImages(G, d.id, GetUiText(d.text)); break;
    case KindRadio: MakeTextToggleImages(G, d.id, GetUiText(d.text)); break;
    default: break;
  }
}

void FreePageGadgetImages(const PageGadgetDef& d) {
  GadgetList* G = EditorGadgets;
  switch (d.kind) {
    case KindSwitch:
    case KindRadio: FreeToggleImages(G, d.id); break;
    case KindCycle:
    case KindLineCycle: FreeCycleImages(G, d.id); break;
    case KindColor:
    case KindIcon:
    case KindSmall:
    case KindTextButton: FreeButtonImages(G, d.id); break;
    case KindCheck: {
      // The toolkit's shared check box pictures: only the pointers go.
      if (Gadget* g = GadgetById(G, d.id))
        g->imgNormal = g->imgHover = g->imgPressed = g->imgSelNormal = g->imgSelHover = g->imgSelPressed =
            nullptr;
      break;
    }
    default: break;
  }
}

// A stored choice outside the cycle's choices (the record comes from a file)
// shows the nearest valid choice; the stored value is left as it is.
int ValidChoice(int value, int count) {
  if (value < 0) return 0;
  // With three choices, a stored 7 shows choice 2 and a stored -1 shows choice 0.
  if (value >= count) return count - 1;
  return value;
}

// An unknown id counts as one choice, so ValidChoice then gives 0.
int CycleChoiceCount(int id) {
  const PageGadgetDef* d = FindPageGadgetDef(id);
  return d ? d->count : 1;
}

// Bit 0 wins over bit 2: flags 5 give choice 1, flags 4 give choice 2, and flags 2 give choice 0
// because the other bits are ignored.
int GlowChoiceOfFlags(int flags) { return (flags & 1) ? 1 : (flags & 4) ? 2 : 0; }

void ShowGadget(int id) { SetGadgetState(EditorGadgets, id, GadgetShown); }

// Sets a shown control from its bound field (page drawing step 5).
void ShowBindingValue(int id) {
  GadgetList* G = EditorGadgets;
  const PageBinding* b = FindPageBinding(id);
  if (!b) return;
  int i = FindGadget(G, id);
  if (i < 0) return;
  Gadget& g = G->gadgets[i];
  // Colour, view and action bindings have no value to set here; colours are handled by
  // FillBoundSwatch.
  switch (b->kind) {
    case BindToggle:
      g.selected = ReadEditorField(b->field) != 0 ? 1 : 0;
      RedrawPageGadget(id);
      break;
    case BindCycle:
      g.currentChoice() = ValidChoice(ReadEditorField(b->field), CycleChoiceCount(id));
      RedrawPageGadget(id);
      break;
    case BindGlowCycle:
      g.currentChoice() = GlowChoiceOfFlags(ReadEditorField(b->field));
      RedrawPageGadget(id);
      break;
    default: break;
  }
}

// Does nothing for controls without a colour binding, so the builder can call it for its whole id
// list.
void FillBoundSwatch(int id) {
  const PageBinding* b = FindPageBinding(id);
  if (!b || b->kind != BindColour) return;
  FillColorSwatch(EditorGadgets, id, uint32_t(ReadEditorField(b->field)), 1);
}

ToolkitFont* PageFont(int font) { return font == PageFontGui ? &GuiFont : &GuiFontGrey; }

void DrawPageLabels(const PageLabel* labels, int count, const EditorPageArgs& args) {
  for (int i = 0; i < count; i++) {
    const PageLabel& l = labels[i];
    // Two special text values stand for the title and item in the arguments, which lets one label
    // table serve many object types. Other values are text numbers used directly.
    int text = l.text == LabelTitleArg ? args.title : l.text == LabelItemArg ? args.item : l.text;
    DrawGadgetText(MainWindow, EditorGadgets, l.id, GetUiText(text), PageFont(l.font));
  }
}

// The one page builder: frames, show, swatches, draw, values, enabling,
// labels, value texts (the page drawing order).
void BuildEditorPage(const EditorPageDef& page, const EditorPageArgs& args) {
  const int x0 = EditorPageOriginX(), y0 = EditorPageOriginY();
  for (int i = 0; i < page.frameCount; i++)
    DrawGroupFrame(x0 + kColumnX, y0 + page.frames[i].y, kColumnW, page.frames[i].h, GroupFrameColor[0],
                   GroupFrameColor[1], GroupFrameColor[2]);

  const int16_t* panel = nullptr;
  int panelCount = 0;
  const PageLabel* panelLabels = nullptr;
  int panelLabelCount = 0;
  if (page.panel == PanelHome) {
    // The panel's gadgets are shared between pages, so a page using them places them again before
    // they are drawn; the previous page may have left them raised.
    PlaceEffectPanel(0);
    panel = kPanelAll;
    panelCount = int(std::size(kPanelAll));
    panelLabels = kPanelLabels;
    panelLabelCount = int(std::size(kPanelLabels));
  } else if (page.panel == PanelRaised) {
    PlaceEffectPanel(-28);
    panel = kPanelShadowGlow;
    panelCount = int(std::size(kPanelShadowGlow));
    panelLabels = kPanelShadowGlowLabels;
    panelLabelCount = int(std::size(kPanelShadowGlowLabels));
  }

  // The page's own controls and the panel's, in one list.
  int ids[64];
  int count = 0;
  // The page's own controls go in first, so if the list reached 64 entries the panel's would be
  // the ones cut.
  for (int i = 0; i < page.shownCount && count < 64; i++) ids[count++] = page.shown[i];
  for (int i = 0; i < panelCount && count < 64; i++) ids[count++] = panel[i];

  GadgetList* G = EditorGadgets;
  // The flag is cleared directly rather than through SetPageGadgetEnabled, which would redraw the
  // control before its swatch is filled.
  for (int i = 0; i < count; i++) {
    ShowGadget(ids[i]);
    // Every control the page shows starts enabled; its rules disable.
    if (Gadget* g = GadgetById(G, ids[i])) g->flags &= ~GadgetFlagDisabled;
  }
  // Swatches are filled before the draw below, so the controls appear with the record's colours.
  for (int i = 0; i < count; i++) FillBoundSwatch(ids[i]);
  for (int i = 0; i < count; i++) {
    int k = FindGadget(G, ids[i]);
    if (k >= 0 && G->gadgets[k].type != GadgetTextField) RedrawPageGadget(ids[i]);
  }

  // Values; the display controls show the value the dispatch passed.
  for (int i = 0; i < count; i++) {
    const int id = ids[i];
    if (const EditorNumberRowDef* row = FindEditorNumberRow(id)) {
      // The four gadgets of a number row find the same row definition. Acting on the wheel's id
      // alone shows the value once instead of four times.
      if (row->wheel == id) ShowEditorNumberRowValue(*row);
      continue;
    }
    const PageBinding* b = FindPageBinding(id);
    const int k = FindGadget(G, id);
    if (!b || k < 0) continue;
    // Display and area switch values come from the arguments, so the controls agree with what the
    // page's rules are about to receive.
    if (b->field.base == FieldDisplay) {
      if (b->kind == BindToggle) G->gadgets[k].selected = args.display != 0 ? 1 : 0;
      else G->gadgets[k].currentChoice() = ValidChoice(args.display, CycleChoiceCount(id));
      RedrawPageGadget(id);
    } else if (b->field.base == FieldAreaSwitch) {
      G->gadgets[k].selected = args.switchValue != 0 ? 1 : 0;
      RedrawPageGadget(id);
    } else {
      ShowBindingValue(id);
    }
  }

  // Must come after the loop that enables the shown controls, which would otherwise undo what the
  // rules disable.
  if (page.rules) page.rules(args);

  DrawPageLabels(page.labels, page.labelCount, args);
  DrawPageLabels(panelLabels, panelLabelCount, args);
  if (page.radio) SelectRadioButton(MainWindow, G, page.radio);
}

// Builds the same arguments for a full page build and for a rules-only refresh. Fields that do not
// apply stay 0: an area page has no display value, and the other pages have no switch value.
EditorPageArgs ArgsOfCurrentType(int page) {
  EditorPageArgs a{0, 0, 0, 0};
  if (page == PageArea) {
    const AreaPageRow* row = AreaPageRowOfType(EditorObjectType);
    if (row) {
      const auto* rec = reinterpret_cast<const uint8_t*>(&EditedRecord());
      a.title = row->group;
      a.item = row->item;
      // The table gives the switch as a byte offset into the record, so rows must be kept in step
      // with the layout of MapStyleRecord.
      a.switchValue = rec[row->switchOffset];
    }
    return a;
  }
  const PageDispatchRow* row = PageDispatchOfType(EditorObjectType);
  if (row) {
    a.title = row->title;
    a.item = row->item;
    // A zero displayOffset marks a type without a display value; display then stays 0.
    if (row->displayOffset) a.display = ReadEditorField(EditorField{FieldDisplay, 0, 0, 0});
  }
  return a;
}

// ---- Buttons that open sub-requesters ---------------------------------------------

void RunPageAction(int action, int id) {
  MapStyleRecord& rec = EditedRecord();
  const int w = MainLayout.clientWidth, h = MainLayout.clientHeight;
  switch (action) {
    case ActionColourScheme: ColorSchemeRequesterSeam(rec.reliefColorStops, w, h); break;
    case ActionRelief: ReliefRequesterSeam(&rec.reliefDirection, 0, w, h); break;
    case ActionLandEffects: EffectSettingsRequesterSeam(&rec.effects[0], 4, w, h, 185); break;
    case ActionWaterEffects: EffectSettingsRequesterSeam(&rec.effects[39], 4, w, h, 186); break;
    case ActionSportsEffects: EffectSettingsRequesterSeam(&rec.effects[46], 4, w, h, 207); break;
    case ActionPlaceLabel:
    case ActionNatureLabel:
      // The button's id selects the table row, and the action decides whether its labelIndex
      // counts into the place labels or the nature labels.
      for (const LabelStyleButton& b : kLabelStyleButtons) {
        if (b.id != id) continue;
        PlaceLabelStyle* style =
            action == ActionPlaceLabel ? &rec.placeLabels[b.labelIndex] : &rec.natureLabels[b.labelIndex];
        LabelStyleRequesterSeam(style, rec.fonts[b.fontSlot].fontFile, rec.fonts[b.fontSlot].faceName, b.resetFace,
                            0, w, h, b.title);
      }
      break;
    default: break;
  }
}

// Reads the object type and record as they are after the edit, so the handler calls it last. A
// render value without a case renders nothing.
void RenderAfterChange(const PageBinding& b) {
  int fill, casing, bridge;
  switch (b.render) {
    case RenderCurrentType: EditorPageRender.renderObjectType(EditorObjectType); break;
    case RenderFixedType: EditorPageRender.renderObjectType(b.renderType); break;
    case RenderEveryLayer: EditorPageRender.renderAll(); break;
    case RenderRoadFill:
    case RenderRoadCasing:
      RoadClassesOfCurrentType(fill, casing, bridge);
      if (fill >= 0) EditorPageRender.renderObjectType(b.render == RenderRoadFill ? fill : casing);
      break;
    case RenderRoadClasses: {
      RoadClassesOfCurrentType(fill, casing, bridge);
      // A negative fill means the current type has no road classes, so there is nothing to render.
      if (fill < 0) break;
      const int classes[3] = {fill, casing, bridge};
      RenderEditorRoadClasses(classes, 3);
      break;
    }
    default: break;
  }
}

// Reruns the current page's rules without rebuilding it. The arguments are read afresh, so a
// display value just written by the handler is already taken into account.
void ApplyCurrentRules() {
  int page = CurrentEditorPage();
  if (page < 0 || !kEditorPages[page].rules) return;
  kEditorPages[page].rules(ArgsOfCurrentType(page));
}

}  // namespace

// ---- Lookups ---------------------------------------------------------------------------

const PageBinding* FindPageBinding(int id) {
  for (const PageBinding& b : kPageBindings)
    if (b.id == id) return &b;
  return nullptr;
}

const PageDispatchRow* PageDispatchOfType(int objectType) {
  for (const PageDispatchRow& r : kPageDispatch)
    if (r.objectType == objectType) return &r;
  return nullptr;
}

// A row lists up to 12 types, and a negative entry ends it early: 5, 9, -1 matches 5 and 9 only.
// Negative object types are refused at once.
const AreaPageRow* AreaPageRowOfType(int objectType) {
  if (objectType < 0) return nullptr;
  for (const AreaPageRow& r : kAreaPageTable)
    for (int k = 0; k < 12 && r.types[k] >= 0; k++)
      if (r.types[k] == objectType) return &r;
  return nullptr;
}

// The dispatch table is asked first, and a type missing from it may still have an area page; -1
// means no page at all. Places and symbols rows stand for several pages, chosen by the view
// variables: EditorPlacePage 0 gives places, 1 gives nature and any other value gives language.
int CurrentEditorPage() {
  const PageDispatchRow* row = PageDispatchOfType(EditorObjectType);
  if (!row) return AreaPageRowOfType(EditorObjectType) ? PageArea : -1;
  if (row->page == PagePlaces) return EditorPlacePage == 0 ? PagePlaces : EditorPlacePage == 1 ? PageNature : PageLanguage;
  if (row->page == PageSymbols) return EditorSymbolsView == 1 ? PageSymbolEffects : PageSymbols;
  return row->page;
}

// ---- Creation and teardown -----------------------------------------------------------

void AddEditorPageGadgets() {
  GadgetList* G = EditorGadgets;
  if (!G) return;
  const int x0 = EditorPageOriginX(), y0 = EditorPageOriginY();
  for (const PageGadgetDef& d : kPageGadgets) {
    const int x = x0 + d.x, y = y0 + d.y;
    switch (d.kind) {
      case KindSwitch: AddToggleButton(G, x, y, d.w, 24, d.id, 0, nullptr); break;
      case KindCheck: AddToggleButton(G, x, y, 28, 24, d.id, 0, CheckBoxPictureSlots()); break;
      case KindCycle:
      case KindLineCycle: AddCycle(G, x, y, d.w, d.id, 0, d.count, nullptr); break;
      case KindColor:
      case KindIcon:
      case KindSmall:
      case KindTextButton:
        AddImageButton(G, x, y, d.w, 24, d.id, nullptr, nullptr, nullptr, nullptr);
        break;
      case KindRadio:
        // Created with the first of each group selected.
        AddRadioButton(G, x, y, d.w, 24, d.id, d.text2 == 0 ? 1 : 0, d.text2, d.count, nullptr);
        break;
      case KindHeading: AddLabel(G, x, y, 110, 19, GadgetFlagAlignLeft, d.id); break;
      case KindRowLabel: AddLabel(G, x, y, 161, 23, GadgetFlagAlignRight, d.id); break;
      default: break;
    }
  }
  // Offsets from the page origin put the down arrow at 230 to 248, the wheel from 248, the up
  // arrow at 328 to 346 and the text field at 354 to 458. That stays within the column, which ends
  // at 49 + 418 = 467.
  for (const EditorNumberRowDef& r : kEditorNumberRows) {
    const int y = y0 + r.top;
    AddImageButton(G, x0 + 230, y, 18, 24, r.down, SkinStepArrowPieces[0][0], SkinStepArrowPieces[0][1],
                   SkinStepArrowPieces[0][2], nullptr);
    AddValueWheel(G, x0 + 248, y, r.wheel, r.minValue, EditorRowMaximum(r), r.initial, r.callback);
    AddImageButton(G, x0 + 328, y, 18, 24, r.up, SkinStepArrowPieces[1][0], SkinStepArrowPieces[1][1],
                   SkinStepArrowPieces[1][2], nullptr);
    // Width rows take a decimal point ("3.5" is 3.5 pixels): decimal input.
    const uint32_t flags =
        GadgetFlagAlignRight | (r.format == NumberTenths ? GadgetFlagDecimalInput : GadgetFlagIntegerInput);
    char16_t* text = EditorRowText(r);
    // The initial value is formatted into the row's text before the field is created with it.
    FormatEditorRowValue(r, r.initial, text);
    AddTextField(G, x0 + 354, y + 6, 104, flags, r.text, text, kEditorRowTextUnits, Rgb3(SkinTrackFillPixel));
  }
  // Every page gadget starts hidden.
  for (const PageGadgetDef& d : kPageGadgets) SetGadgetState(G, d.id, GadgetHidden);
  for (const EditorNumberRowDef& r : kEditorNumberRows)
    for (int id : {r.down, r.wheel, r.up, r.text}) SetGadgetState(G, id, GadgetHidden);
  // Runs last because the image makers find their gadgets by id, so the gadgets must exist by now.
  for (const PageGadgetDef& d : kPageGadgets) MakePageGadgetImages(d);
}

// Goes through kPageGadgets alone. The number rows' arrows were created with pieces of the skin,
// not with images made here, so they are not freed.
void FreeEditorPageImages() {
  if (!EditorGadgets) return;
  for (const PageGadgetDef& d : kPageGadgets) FreePageGadgetImages(d);
}

// ---- The page switch ----------------------------------------------------------------

void ShowEditorPage() {
  if (!EditorGadgets || !MainWindow) return;
  const int x0 = EditorPageOriginX(), y0 = EditorPageOriginY();
  // The theme colour is stored B, G, R (as the requester box is tinted with it).
  const int r = ThemeTextColor[2], g = ThemeTextColor[1], b = ThemeTextColor[0];
  FillRectangle(MainWindow, x0 + kColumnX, y0 + kColumnY, kColumnW, kColumnH, r, g, b);
  FillBackgroundRectangle(MainWindow, x0 + kColumnX, y0 + kColumnY, kColumnW, kColumnH, r, g, b);
  // Both ends of a range are included. Hiding comes before the page lookup, so a type without a
  // page leaves an empty column rather than the previous page's controls.
  for (const auto& range : kPageGadgetRanges)
    for (int id = range[0]; id <= range[1]; id++) SetGadgetState(EditorGadgets, id, GadgetHidden);
  const int page = CurrentEditorPage();
  if (page < 0) return;
  BuildEditorPage(kEditorPages[page], ArgsOfCurrentType(page));
}

// Offsets are taken from the table positions, not from where the gadgets now are, so calls do not
// add up: a control at table y 300 goes to 272 with -28 and back to 300 with 0.
void PlaceEffectPanel(int dy) {
  const int x0 = EditorPageOriginX(), y0 = EditorPageOriginY();
  for (int id : kPanelMovable) {
    const PageGadgetDef* d = FindPageGadgetDef(id);
    if (d) MoveEditorGadget(x0 + d->x, y0 + d->y + dy, id);
  }
  // The panel's number rows are placed as whole rows, found here by their wheel ids.
  for (int wheel : {504, 507, 512}) {
    const EditorNumberRowDef* row = FindEditorNumberRow(wheel);
    if (row) PlaceEditorNumberRow(*row, row->top + dy);
  }
}

// Changes the one flag and redraws, leaving the selection or choice alone, so a control shows its
// old value when it is enabled again.
void SetPageGadgetEnabled(int id, int enabled) {
  Gadget* g = GadgetById(EditorGadgets, id);
  if (!g) return;
  if (enabled) g->flags &= ~GadgetFlagDisabled;
  else g->flags |= GadgetFlagDisabled;
  RedrawPageGadget(id);
}

// ---- Events ---------------------------------------------------------------------------

int HandleEditorPageEvent(const GadgetEvent& event) {
  GadgetList* G = EditorGadgets;
  if (!G || event.gadget < 0 || event.gadget >= G->count) return 0;
  const Gadget& g = G->gadgets[event.gadget];
  const int id = g.id;

  // Number rows are handled before bindings and return without reaching the refresh and render
  // steps below. The wheel itself returns 0, as its changes go through the callback given at
  // creation.
  if (const EditorNumberRowDef* row = FindEditorNumberRow(id)) {
    if (event.kind != EventLeftUp) return 0;
    if (id == row->down) StepEditorNumberRow(*row, -1);
    else if (id == row->up) StepEditorNumberRow(*row, +1);
    else if (id == row->text) EndEditorNumberText(*row);
    else return 0;
    return 1;
  }

  const PageBinding* b = FindPageBinding(id);
  if (!b) return 0;
  const bool cycle = b->kind == BindCycle || b->kind == BindGlowCycle;
  // Cycles act on the button press, the other bound controls on its release. Any other event is
  // reported as not handled.
  if (cycle ? event.kind != EventLeftDown : event.kind != EventLeftUp) return 0;

  switch (b->kind) {
    case BindToggle: WriteEditorField(b->field, GetGadgetSelected(G, id) ? 1 : 0); break;
    case BindCycle: WriteEditorField(b->field, GetCycleValue(G, id)); break;
    case BindGlowCycle: {
      // Clears bits 0 and 2 and keeps the rest, since the same field holds other switches. Flags 7
      // become 2; choice 2 then makes them 6, and choice 0 leaves 2.
      int flags = ReadEditorField(b->field) & ~5;
      int choice = GetCycleValue(G, id);
      if (choice == 1) flags |= 1;
      else if (choice == 2) flags |= 4;
      WriteEditorField(b->field, flags);
      break;
    }
    case BindColour: {
      void* field = EditorFieldAddress(b->field);
      // With no address there is nothing to edit; the event still counts as handled, but no
      // refresh or render follows.
      if (!field) return 1;
      // The requester works on a copy, which is written back whatever it
      // returns (unchanged after Cancel).
      uint32_t colour;
      // Four bytes are copied each way, so a field bound as a colour must be four bytes wide.
      std::memcpy(&colour, field, 4);
      ColorRequester(&colour, 1, MainLayout.clientWidth, MainLayout.clientHeight);
      std::memcpy(field, &colour, 4);
      FillColorSwatch(G, id, colour, 1);
      RedrawPageGadget(id);
      break;
    }
    // Stores the binding's fixed argument, not the control's state, so several buttons can each
    // set their own value in one field.
    case BindView: WriteEditorField(b->field, b->arg); break;
    case BindAction: RunPageAction(b->arg, id); break;
    default: return 0;
  }
  // A reshow already runs the page's rules through BuildEditorPage, so the rules are run
  // separately only without one. Both read the field just written and must stay after the switch.
  if (b->after & AfterReshow) ShowEditorPage();
  else if (b->after & AfterRules) ApplyCurrentRules();
  RenderAfterChange(*b);
  return 1;
}
