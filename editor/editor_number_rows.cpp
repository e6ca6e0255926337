// The style editor's number rows (step-down button, value wheel, step-up
// button, text field) and where the page controls find their values: the
// record, the current object type's effect entry or the line style being
// edited. The wheels' value callbacks run inside the toolkit's event wait with
// AppLock held: they store, print, draw and render, and never wait for events.
#include <cstring>

#include "editor/editor_page_data.h"

// One class at a time goes through the preview's own render table, so that
// the pages and the preview render the same way.
static int PreviewSingleLayer(int layerClass) { return EditorRender.renderSingleLayer(layerClass); }

// The pages reach the preview through these pointers, so replacing an entry redirects every page
// that uses it. The third goes through PreviewSingleLayer, which looks up EditorRender at each
// call and so follows a later change of that table.
EditorPageRenderCalls EditorPageRender = {RenderEditorObjectType, RenderAllEditorLayers,
                                          PreviewSingleLayer,     SetEditorPreviewViewport,
                                          RestoreEditorMapArea,   CompositeEditorPreview};

// Falls back to the global MapStyle while EditorRecord is null, so field addresses can be worked
// out without a record being edited.
MapStyleRecord& EditedRecord() { return EditorRecord ? *EditorRecord : MapStyle; }

// Added to a page position it gives the place in the main window: with the editor at x 100 and a
// preview of 512, page x 230 becomes 842.
int EditorPageOriginX() { return EditorWindowX + EditorPreviewWidth; }
int EditorPageOriginY() { return EditorWindowY; }

// ---- Fields -------------------------------------------------------------------

void* EditorFieldAddress(const EditorField& f) {
  MapStyleRecord& rec = EditedRecord();
  auto* base = reinterpret_cast<uint8_t*>(&rec);
  switch (f.base) {
    case FieldRecord: return base + f.offset;
    case FieldEffect: {
      int slot = EffectSlotOfObjectTypeLookup(EditorObjectType);
      // Object types without an effect entry, such as basic settings, give -1 and so no address.
      if (slot < 0 || slot >= 200) return nullptr;
      return reinterpret_cast<uint8_t*>(&rec.effects[slot]) + f.offset;
    }
    case FieldRoad:
      // SetEditorLineStyle leaves this pointer alone for other object types, so it can still
      // belong to a line type chosen earlier.
      return EditorRoadLineStyle ? reinterpret_cast<uint8_t*>(EditorRoadLineStyle) + f.offset : nullptr;
    case FieldTrack:
      return EditorTrackLineStyle ? reinterpret_cast<uint8_t*>(EditorTrackLineStyle) + f.offset : nullptr;
    case FieldPath:
      return EditorPathLineStyle ? reinterpret_cast<uint8_t*>(EditorPathLineStyle) + f.offset : nullptr;
    case FieldAreaColor: {
      const AreaPageRow* row = AreaPageRowOfType(EditorObjectType);
      return row ? base + row->colourOffset : nullptr;
    }
    case FieldAreaSwitch: {
      const AreaPageRow* row = AreaPageRowOfType(EditorObjectType);
      return row ? base + row->switchOffset : nullptr;
    }
    case FieldDisplay: {
      const PageDispatchRow* row = PageDispatchOfType(EditorObjectType);
      // Offset 0 marks a dispatch row without a display field, as for the borders page.
      return row && row->displayOffset ? base + row->displayOffset : nullptr;
    }
    case FieldPlacePage: return &EditorPlacePage;
    case FieldSymbolsView: return &EditorSymbolsView;
    default: return nullptr;
  }
}

// The width of a field: the display fields differ by object type (a byte for
// rail and roads, 32 bits for ferries, trams and paths).
static int FieldBytes(const EditorField& f) {
  // The width in the binding is ignored here. Control 800 is bound as 4 bytes, but for rail (91)
  // the row says 1, and writing 4 would overwrite the three bytes after railDisplayMode.
  if (f.base == FieldDisplay) {
    const PageDispatchRow* row = PageDispatchOfType(EditorObjectType);
    return row ? row->displayBytes : 0;
  }
  return f.bytes;
}

// Gives 0 when the field has no address. One and two byte fields are read unsigned, and a masked
// field comes back as 0 or 1 whichever bit the mask names.
int ReadEditorField(const EditorField& f) {
  void* p = EditorFieldAddress(f);
  if (!p) return 0;
  int bytes = FieldBytes(f);
  int v = 0;
  if (bytes == 1) v = *static_cast<uint8_t*>(p);
  else if (bytes == 2) v = *static_cast<uint16_t*>(p);
  else if (bytes == 4) std::memcpy(&v, p, 4);
  if (f.mask) return (v & f.mask) ? 1 : 0;
  return v;
}

void WriteEditorField(const EditorField& f, int value) {
  void* p = EditorFieldAddress(f);
  if (!p) return;
  int bytes = FieldBytes(f);
  if (f.mask) {
    int old = 0;
    if (bytes == 1) old = *static_cast<uint8_t*>(p);
    else if (bytes == 4) std::memcpy(&old, p, 4);
    // The other bits of the field survive: with mask 2, flags 5 becomes 7 when switched on, and 7
    // goes back to 5 when switched off.
    value = value ? (old | f.mask) : (old & ~int(f.mask));
  }
  if (bytes == 1) *static_cast<uint8_t*>(p) = uint8_t(value);
  else if (bytes == 2) *static_cast<uint16_t*>(p) = uint16_t(value);
  else if (bytes == 4) std::memcpy(p, &value, 4);
}

// ---- Number rows -----------------------------------------------------------------

namespace {

constexpr int kRowCount = int(std::size(kEditorNumberRows));
char16_t RowTexts[kRowCount][kEditorRowTextUnits];

// Works by address, so the row must be an element of kEditorNumberRows itself; a copy of a row
// would give a meaningless index into RowTexts.
int RowIndex(const EditorNumberRowDef& row) { return int(&row - kEditorNumberRows); }

// Stores, prints, redraws the text field and renders, as every row's value
// callback does.
void RowValueChanged(int wheelId, int value) {
  const EditorNumberRowDef* row = FindEditorNumberRow(wheelId);
  // Without a field for the current object type nothing is stored, printed or rendered.
  if (!row || !EditorFieldAddress(row->field)) return;
  WriteEditorField(row->field, value);
  FormatEditorRowValue(*row, value, EditorRowText(*row));
  RedrawPageGadget(row->text);
  switch (row->render) {
    case RowRendersRoadNames: EditorPageRender.renderObjectType(120); break;
    case RowRendersRoadWidth:
    case RowRendersRoadOutline: {
      int fill, casing, bridge;
      RoadClassesOfCurrentType(fill, casing, bridge);
      // The current type is no road: the value is already stored and printed, but there is no road
      // class to render.
      if (fill < 0) break;
      if (row->render == RowRendersRoadWidth) {
        const int classes[3] = {fill, casing, bridge};
        RenderEditorRoadClasses(classes, 3);
      } else {
        // An outline change does not touch the fill class, so its image is kept and one render is
        // saved.
        const int classes[2] = {casing, bridge};
        RenderEditorRoadClasses(classes, 2);
      }
      break;
    }
    default: EditorPageRender.renderObjectType(EditorObjectType); break;
  }
}

}  // namespace

void OnShadowDistance(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnShadowAngle(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnGlowSize(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnRoadLabelSpacing(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnRoadLineWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnRoadOutlineWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnTrackLineWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnPathLineWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnPathOutlineWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnCountryBorderWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }
void OnFederalBorderWidth(GadgetList*, int id, int value) { RowValueChanged(id, value); }

// With a limit of 100, the shadow distance stops at 100 instead of 500. Rows without the flag keep
// their own maximum.
int EditorRowMaximum(const EditorNumberRowDef& row) {
  if (!row.editionLimited) return row.maxValue;
  int limit = EffectSizeLimit();
  return limit < row.maxValue ? limit : row.maxValue;
}

const EditorNumberRowDef* FindEditorNumberRow(int id) {
  for (const EditorNumberRowDef& r : kEditorNumberRows)
    if (id == r.wheel || id == r.down || id == r.up || id == r.text) return &r;
  return nullptr;
}

char16_t* EditorRowText(const EditorNumberRowDef& row) { return RowTexts[RowIndex(row)]; }

void FormatEditorRowValue(const EditorNumberRowDef& row, int value, char16_t* out16) {
  const int format = row.format == NumberTenths    ? NumberFieldTenths
                     : row.format == NumberDegrees ? NumberFieldDegrees
                                                   : NumberFieldInt;
  FormatNumberField(out16, kEditorRowTextUnits, format, value);
}

void PlaceEditorNumberRow(const EditorNumberRowDef& row, int top) {
  const int x0 = EditorPageOriginX(), y0 = EditorPageOriginY();
  MoveEditorGadget(x0 + 230, y0 + top, row.down);
  MoveEditorGadget(x0 + 248, y0 + top, row.wheel);
  MoveEditorGadget(x0 + 328, y0 + top, row.up);
  MoveEditorGadget(x0 + 354, y0 + top + 6, row.text);
}

// Copies the stored value to the wheel and the text without writing or rendering, so showing a
// page changes nothing in the record.
void ShowEditorNumberRowValue(const EditorNumberRowDef& row) {
  const int value = ReadEditorField(row.field);
  SetWheelValue(EditorGadgets, row.wheel, value);
  FormatEditorRowValue(row, value, EditorRowText(row));
  RedrawPageGadget(row.text);
}

// The limits are tested before delta is added, so steps of 1 or -1 stay in range. A stored 520
// with a maximum of 500 refuses a step up but can still step down to 519.
void StepEditorNumberRow(const EditorNumberRowDef& row, int delta) {
  if (!EditorFieldAddress(row.field)) return;
  int v = ReadEditorField(row.field);
  if (delta < 0 && v <= row.minValue) return;
  if (delta > 0 && v >= EditorRowMaximum(row)) return;
  v += delta;
  SetWheelValue(EditorGadgets, row.wheel, v);
  row.callback(EditorGadgets, row.wheel, v);
}

// Typed text is brought into range before it is stored: 900 in a 1 to 500 row becomes 500. The
// callback then prints the text again, so the field shows the value really kept.
void EndEditorNumberText(const EditorNumberRowDef& row) {
  if (!EditorFieldAddress(row.field)) return;
  const char16_t* text = EditorRowText(row);
  int v = row.format == NumberTenths ? ReadTypedTenths(text) : ReadTypedInteger(text);
  const int maxValue = EditorRowMaximum(row);
  if (v < row.minValue) v = row.minValue;
  if (v > maxValue) v = maxValue;
  row.callback(EditorGadgets, row.wheel, v);
  SetWheelValue(EditorGadgets, row.wheel, v);
}

// ---- Rendering of road classes ------------------------------------------------------

void RoadClassesOfCurrentType(int& fill, int& casing, int& bridge) {
  const int t = EditorObjectType;
  if (t < 105 || t > 114) {
    fill = casing = bridge = -1;
    return;
  }
  const int r = (t - 105) % 5;  // 0 minor ... 4 motorway
  fill = 110 + r;
  casing = 105 + r;
  bridge = 100 + r;
}

// One viewport covers the whole loop, and the record's area is put back before compositing. The
// first failure is kept and reported once, after the remaining classes have been rendered and
// drawn.
void RenderEditorRoadClasses(const int* classes, int count) {
  EditorPageRender.setViewport();
  int failure = 0;
  for (int i = 0; i < count; i++) {
    const int f = EditorPageRender.renderSingleLayer(classes[i]);
    if (!failure) failure = f;
  }
  EditorPageRender.restoreArea();
  EditorPageRender.composite();
  ReportEditorRenderFailure(failure);
}
