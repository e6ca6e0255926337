// Which controls of a style editor page are usable: each page's rule reads the
// live record (and the display value the page switch passed) and enables or
// disables its dependent controls. Disabled controls stay shown, washed out,
// with their stored values.
#include <initializer_list>

#include "editor/editor_pages.h"

namespace {

// Turns the record's switches and modes into enabled or disabled controls. The page builder and
// the event handler call a page's rule with the current arguments; the rule passes lists of ids
// through Enable to SetPageGadgetEnabled, which redraws them. Pages with the effect panel share
// EffectPanelRules. A rule can run again without the page being rebuilt, so its branches must set
// dependent controls both ways, or stale states would remain.
void Enable(std::initializer_list<int> ids, bool enabled) {
  for (int id : ids) SetPageGadgetEnabled(id, enabled ? 1 : 0);
}

// Returns null when the object type has no slot in 0 to 199; EffectPanelRules then treats the
// panel as switched off.
const EffectSettings* CurrentEffect() {
  int slot = EffectSlotOfObjectTypeLookup(EditorObjectType);
  if (slot < 0 || slot >= 200) return nullptr;
  return &EditedRecord().effects[slot];
}

}  // namespace

void EffectPanelRules(int enabled, int whole) {
  const EffectSettings* e = CurrentEffect();
  if (!enabled || !e) {
    Enable({502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 519, 520, 521}, false);
    if (whole) Enable({515, 516, 517, 518}, false);
    return;
  }
  Enable({502, 510}, true);
  Enable({503, 504, 505, 506, 507, 508, 509, 519, 520}, (e->flags & 2) != 0);
  Enable({511}, (e->flags & 1) != 0);
  // The mask 5 accepts bit 0 or bit 2, while 511 above needs bit 0. With flags 4, these four are
  // usable and 511 is not; with flags 2, all five are disabled.
  Enable({512, 513, 514, 521}, (e->flags & 5) != 0);
  if (whole) {
    Enable({515, 517}, true);
    Enable({516}, (e->textureOn & 1) != 0);
    Enable({518}, e->deformOn != 0);
  }
}

void BasicSettingsRules(const EditorPageArgs&) {
  const MapStyleRecord& r = EditedRecord();
  Enable({1204}, r.backgroundMode == 1);
  if (r.backgroundMode != 0) {
    Enable({1206, 1208}, false);
    Enable({1210}, true);
  } else {
    Enable({1208}, true);
    Enable({1206, 1210}, r.layerSwitches[17] != 0);
  }
  Enable({1205}, r.showRelief != 0);
  if (r.oceanStyle != 0) {
    Enable({1207, 1209}, false);
    Enable({1211}, true);
  } else {
    Enable({1209}, true);
    Enable({1207, 1211}, r.layerSwitches[0] != 0);
  }
}

void SportsFieldsRules(const EditorPageArgs&) {
  Enable({1303, 1306, 1304, 1305, 1307, 1308, 1302, 1301, 1340}, EditedRecord().layerSwitches[18] != 0);
}

void PathWaysRules(const EditorPageArgs& a) {
  Enable({900}, true);
  if (a.display == 0 || !EditorPathLineStyle) {
    Enable({902, 903, 904, 905, 906, 907, 908, 909, 910, 911, 912, 913}, false);
    return;
  }
  Enable({902, 903, 904, 905, 906, 912, 911}, true);
  Enable({907, 908, 909, 910, 913}, EditorPathLineStyle->outlineOn != 0);
}

void TrackLinesRules(const EditorPageArgs& a) {
  Enable({800}, true);
  if (a.display == 0) {
    Enable({802, 803, 804, 805, 806, 807, 808}, false);
    return;
  }
  Enable({802, 806, 807}, true);
  // A display value other than 0 or 1, such as 2, leaves 802, 806 and 807 usable but disables
  // these four.
  Enable({803, 804, 805, 808}, a.display == 1);
}

void BridgesRules(const EditorPageArgs&) {
  Enable({624}, true);
  EffectPanelRules(EditedRecord().bridgeEffectsOn != 0, 0);
}

void SymbolEffectsRules(const EditorPageArgs&) {
  Enable({712}, true);
  EffectPanelRules(EditedRecord().symbolEffectsOn != 0, 0);
}

void RoadNetworkRules(const EditorPageArgs& a) {
  const int m = a.display;
  const RoadLineStyle* s = EditorRoadLineStyle;
  const bool labels = s && s->labelMode != 0;
  const bool outline = s && s->outlineOn != 0;
  Enable({623}, true);
  Enable({619, 601, 600}, m != 0);
  Enable({602, 603, 604, 626}, m == 1);
  // Labels work at any nonzero display value; 606, 607, 618 and 627 below need exactly 1.
  Enable({620, 621, 622, 625}, m != 0 && labels);
  Enable({605}, m != 0 && outline);
  Enable({606, 607, 618, 627}, m == 1 && outline);
}

void AreaColourRules(const EditorPageArgs& a) {
  Enable({500}, true);
  Enable({501}, a.switchValue != 0);
  EffectPanelRules(a.switchValue != 0, 1);
}
