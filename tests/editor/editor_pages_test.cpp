// The style editor's page column on the scripted back-end: where each page
// puts its gadgets, the wheels' ranges, which controls each page enables, what
// a control writes into the record and what it renders afterwards, typed
// numbers (widths with a decimal point), and stored values outside a cycle's
// choices. Expected values are the design's own numbers typed here.
#include <set>
#include <string>

#include "editor/editor_pages.h"
#include "editor_fixture.h"
#include "editor/editor_seams.h"
#include "requesters/requesters.h"

namespace {

// What the pages asked the preview to render, in order: "T<type>" for an
// object type's group, "A" every layer, "V"/"R" viewport set/restored,
// "S<class>" one class, "C" the composite.
std::vector<std::string> Rendered;

class PageTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    EditorPreviewWidth = EditorPreviewHeight = Z;
    EditorWindowX = WinX;
    EditorWindowY = WinY;
    EditorWindowWidth = WinW;
    EditorWindowHeight = WinH;
    EditorRecord = &MapStyle;
    EditorGadgets = NewGadgetList(500);
    ASSERT_NE(EditorGadgets, nullptr);
    AddEditorPageGadgets();
    savedPageRender = EditorPageRender;
    EditorPageRender = {
        [](int t) { Rendered.push_back("T" + std::to_string(t)); },
        [] { Rendered.push_back("A"); },
        [](int c) {
          Rendered.push_back("S" + std::to_string(c));
          return 0;
        },
        [] { Rendered.push_back("V"); },
        [] { Rendered.push_back("R"); },
        [] { Rendered.push_back("C"); }};
    Rendered.clear();
  }
  void TearDown() override {
    EditorPageRender = savedPageRender;
    FreeEditorPageImages();
    FreeGadgetList(EditorGadgets);
    EditorGadgets = nullptr;
    EditorRecord = nullptr;
    EditorTest::TearDown();
  }
  void Show(int type) {
    EditorObjectType = type;
    SetEditorLineStyle(type);
    ShowEditorPage();
    Rendered.clear();
  }
  Gadget* G(int id) {
    Gadget* g = GadgetById(EditorGadgets, id);
    EXPECT_NE(g, nullptr) << id;
    return g;
  }
  bool Shown(int id) { return G(id) && G(id)->state == GadgetShown; }
  bool Disabled(int id) { return G(id) && (G(id)->flags & GadgetFlagDisabled) != 0; }
  GadgetEvent EventOn(int id, int kind) {
    GadgetEvent ev{};
    ev.kind = kind;
    ev.gadget = FindGadget(EditorGadgets, id);
    return ev;
  }
  // What the toolkit does before it reports a release on a switch.
  void Flip(int id) {
    G(id)->selected ^= 1;
    EXPECT_EQ(HandleEditorPageEvent(EventOn(id, EventLeftUp)), 1) << id;
  }
  void Press(int id) { EXPECT_EQ(HandleEditorPageEvent(EventOn(id, EventLeftUp)), 1) << id; }
  // What the toolkit does before it reports the press on a cycle.
  void Pick(int id, int choice) {
    G(id)->currentChoice() = choice;
    EXPECT_EQ(HandleEditorPageEvent(EventOn(id, EventLeftDown)), 1) << id;
  }
  // Types into a text field through the toolkit (its input filter included)
  // and hands the end of the edit to the page.
  void Type(int id, const std::u16string& text) {
    const Gadget* g = G(id);
    ASSERT_NE(g, nullptr);
    WsScriptClick(ws, g->x + 5, g->y + 5);
    WsScriptKey(ws, WsKeyEnd);
    for (int i = 0; i < 10; i++) WsScriptChar(ws, 8);
    if (!text.empty()) WsScriptText(ws, text);
    WsScriptKey(ws, WsKeyReturn, 13);
    const int index = FindGadget(EditorGadgets, id);
    for (int n = 0; n < 200 && WsScriptQueued(ws) > 0; n++) {
      GadgetEvent ev{};
      WaitGadgetEvent(&ev, MainWindow, EditorGadgets, 1);
      if (ev.kind == EventLeftUp && ev.gadget == index) {
        HandleEditorPageEvent(ev);
        return;
      }
    }
    ADD_FAILURE() << "the text field " << id << " reported no end of editing";
  }
  std::u16string Text(int id) { return G(id) && G(id)->text ? std::u16string(G(id)->text) : u""; }
  std::set<int> ShownPageIds() {
    std::set<int> out;
    for (int i = 0; i < EditorGadgets->count; i++) {
      const Gadget& g = EditorGadgets->gadgets[i];
      if (g.state == GadgetShown && g.type != GadgetLabel) out.insert(g.id);
    }
    return out;
  }
  EditorPageRenderCalls savedPageRender{};
};

std::set<int> Ids(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> out;
  for (auto [a, b] : ranges)
    for (int i = a; i <= b; i++) out.insert(i);
  return out;
}

// ---- Positions and what each page shows -------------------------------------------

TEST_F(PageTest, EachPageShowsItsGadgetsWhereTheDesignPutsThem) {
  struct Case {
    int type, id, x, y, w, h;
  };
  const Case cases[] = {
      // Area colour page (land), panel at home
      {0, 500, 230, 151, 229, 24}, {0, 501, 230, 179, 229, 24}, {0, 502, 230, 235, 229, 24},
      {0, 505, 230, 291, 18, 24},  {0, 504, 248, 291, 80, 24},  {0, 506, 328, 291, 18, 24},
      {0, 519, 354, 297, 104, 16}, {0, 520, 354, 325, 104, 16}, {0, 510, 230, 375, 229, 24},
      {0, 521, 354, 437, 104, 16}, {0, 516, 230, 515, 229, 24}, {0, 518, 230, 599, 229, 24},
      // Bridges: the shadow and glow part 28 pixels higher
      {104, 624, 230, 151, 229, 24}, {104, 502, 230, 207, 229, 24}, {104, 503, 230, 235, 229, 24},
      {104, 504, 248, 263, 80, 24}, {104, 520, 354, 297, 104, 16}, {104, 510, 230, 347, 229, 24},
      {104, 514, 328, 403, 18, 24},
      // Road networks
      {114, 623, 230, 151, 229, 24}, {114, 619, 230, 207, 229, 24}, {114, 625, 354, 241, 104, 16},
      {114, 601, 230, 291, 229, 24}, {114, 603, 230, 319, 18, 24}, {114, 626, 354, 325, 104, 16},
      {114, 600, 230, 375, 229, 24}, {114, 618, 328, 431, 18, 24}, {114, 627, 354, 437, 104, 16},
      // Basic settings
      {124, 1200, 230, 151, 201, 24}, {124, 1204, 431, 151, 28, 24}, {124, 1208, 230, 179, 28, 24},
      {124, 1206, 258, 179, 173, 24}, {124, 1210, 431, 179, 28, 24}, {124, 1202, 230, 291, 229, 24},
      // Border lines, sports fields, place names, symbols, tracks, paths
      {119, 1106, 248, 207, 80, 24}, {119, 1116, 354, 353, 104, 16}, {119, 1104, 230, 431, 229, 24},
      {68, 1340, 57, 403, 402, 24}, {68, 1301, 230, 375, 229, 24},
      {121, 1034, 192, 125, 133, 24}, {121, 1013, 431, 291, 28, 24},
      {122, 701, 259, 125, 200, 24}, {122, 706, 230, 403, 229, 24},
      {91, 808, 354, 241, 104, 16}, {91, 807, 230, 319, 229, 24},
      {95, 911, 230, 207, 229, 24}, {95, 913, 354, 381, 104, 16},
  };
  for (const Case& c : cases) {
    Show(c.type);
    const Gadget* g = G(c.id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, GadgetShown) << c.type << "/" << c.id;
    EXPECT_EQ(g->x - WinX - Z, c.x) << c.type << "/" << c.id;
    EXPECT_EQ(g->y - WinY, c.y) << c.type << "/" << c.id;
    EXPECT_EQ(g->width, c.w) << c.type << "/" << c.id;
    EXPECT_EQ(g->height, c.h) << c.type << "/" << c.id;
  }
  // After the bridges page an area page puts the panel home again.
  Show(104);
  Show(75);
  EXPECT_EQ(G(502)->y - WinY, 235);
  EXPECT_EQ(G(512)->y - WinY, 431);
  EXPECT_EQ(G(521)->y - WinY, 437);
}

TEST_F(PageTest, OnlyThePageOfTheCurrentTypeIsShown) {
  struct Case {
    int type, placeView, symbolsView;
    std::set<int> ids;
  };
  const std::set<int> panel = Ids({{502, 521}});
  const std::set<int> raised = Ids({{502, 514}, {519, 521}});
  auto with = [](std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {17, 0, 0, with({500, 501}, panel)},
      {124, 0, 0, Ids({{1200, 1211}})},
      {119, 0, 0, Ids({{1100, 1101}, {1104, 1116}})},
      {68, 0, 0, with(Ids({{1300, 1308}}), {1340})},
      {121, 0, 0, Ids({{1002, 1013}, {1033, 1035}})},
      {121, 1, 0, Ids({{1020, 1035}})},
      {121, 2, 0, with(Ids({{1014, 1016}}), Ids({{1033, 1035}}))},
      {122, 0, 0, Ids({{700, 711}})},
      {122, 0, 1, with({700, 701, 712}, raised)},
      {104, 0, 0, with({624}, raised)},
      {93, 0, 0, with({900}, Ids({{902, 913}}))},
      {98, 0, 0, with({800}, Ids({{802, 808}}))},
      {110, 0, 0, Ids({{600, 607}, {618, 623}, {625, 627}})},
      {1, 0, 0, {}}, {2, 0, 0, {}}, {79, 0, 0, {}}, {100, 0, 0, {}}, {103, 0, 0, {}},
      {120, 0, 0, {}}, {123, 0, 0, {}}, {125, 0, 0, {}}, {-1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    EditorPlacePage = c.placeView;
    EditorSymbolsView = c.symbolsView;
    Show(c.type);
    EXPECT_EQ(ShownPageIds(), c.ids) << "object type " << c.type;
  }
  EditorPlacePage = EditorSymbolsView = 0;
}

TEST_F(PageTest, WheelsHaveTheRangesOfTheirRows) {
  const int effectMax = EffectSizeLimit();  // 500 in the top edition, 50 in the others
  struct Case {
    int wheel, min, max;
  };
  const Case cases[] = {{504, 1, effectMax}, {507, 0, 359}, {512, 1, effectMax}, {620, 10, 500},
                        {602, 10, 200},      {606, 1, 100}, {803, 1, 20},        {904, 1, 200},
                        {908, 1, 100},       {1106, 1, 20}, {1111, 1, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(G(c.wheel)->valueMin(), c.min) << c.wheel;
    EXPECT_EQ(G(c.wheel)->valueMax(), c.max) << c.wheel;
  }
#if TV_EDITION == 2
  EXPECT_EQ(effectMax, 500);
#else
  EXPECT_EQ(effectMax, 50);
#endif
}

// ---- Enabling rules ------------------------------------------------------------------

TEST_F(PageTest, RoadPageEnablesByDisplayModeLetteringAndBorder) {
  struct Case {
    int mode, labelMode, outlineOn;
    std::set<int> disabled;
  };
  const std::set<int> spacing = {620, 621, 622, 625}, width = {602, 603, 604, 626},
                      outline = {606, 607, 618, 627};
  auto all = [](std::initializer_list<std::set<int>> sets) {
    std::set<int> out;
    for (auto& s : sets) out.insert(s.begin(), s.end());
    return out;
  };
  const Case cases[] = {
      {0, 1, 1, all({{619, 601, 600, 605}, spacing, width, outline})},
      {1, 1, 1, {}},
      {1, 0, 1, spacing},
      {1, 1, 0, all({{605}, outline})},
      {2, 1, 1, all({width, outline})},
      {2, 0, 0, all({{605}, spacing, width, outline})},
      {7, 1, 1, all({width, outline})},  // any other value behaves as "Automatic"
  };
  for (const Case& c : cases) {
    MapStyle.roadDisplayMode[0] = uint8_t(c.mode);
    MapStyle.motorwayLine.labelMode = c.labelMode;
    MapStyle.motorwayLine.outlineOn = c.outlineOn;
    Show(114);
    std::set<int> seen;
    for (int id : Ids({{600, 607}, {618, 627}}))
      if (Shown(id) && Disabled(id)) seen.insert(id);
    EXPECT_EQ(seen, c.disabled) << "mode " << c.mode << " lettering " << c.labelMode << " border "
                                << c.outlineOn;
  }
}

TEST_F(PageTest, BasicPathTrackAndSportsPagesFollowTheirSwitches) {
  struct Case {
    const char* what;
    std::function<void()> set;
    int type;
    std::set<int> disabled;  // of the page's controls
  };
  const Case cases[] = {
      {"monochrome, land off, relief off",
       [] { MapStyle.backgroundMode = 0; MapStyle.layerSwitches[17] = 0; MapStyle.showRelief = 0;
            MapStyle.oceanStyle = 0; MapStyle.layerSwitches[0] = 1; },
       124, {1204, 1205, 1206, 1210}},
      {"coloured heights, ocean style",
       [] { MapStyle.backgroundMode = 1; MapStyle.layerSwitches[17] = 1; MapStyle.showRelief = 1;
            MapStyle.oceanStyle = 2; },
       124, {1206, 1208, 1207, 1209}},
      {"other background, water off",
       [] { MapStyle.backgroundMode = 4; MapStyle.oceanStyle = 0; MapStyle.layerSwitches[0] = 0; },
       124, {1204, 1206, 1208, 1207, 1211}},
      {"path off", [] { MapStyle.footwayLine.displayOn = 0; }, 93, Ids({{902, 913}})},
      {"path on, outline off",
       [] { MapStyle.footwayLine.displayOn = 1; MapStyle.footwayLine.outlineOn = 0; },
       93, {907, 908, 909, 910, 913}},
      {"path on, outline on", [] { MapStyle.footwayLine.outlineOn = 1; }, 93, {}},
      {"tram off", [] { MapStyle.tramDisplayMode = 0; }, 115, Ids({{802, 808}})},
      {"tram on", [] { MapStyle.tramDisplayMode = 1; }, 115, {}},
      {"tram automatic", [] { MapStyle.tramDisplayMode = 2; }, 115, {803, 804, 805, 808}},
      {"pitches off", [] { MapStyle.layerSwitches[18] = 0; }, 68, Ids({{1301, 1308}, {1340, 1340}})},
      {"pitches on", [] { MapStyle.layerSwitches[18] = 1; }, 68, {}},
  };
  for (const Case& c : cases) {
    c.set();
    Show(c.type);
    std::set<int> seen;
    for (int id : ShownPageIds())
      if (Disabled(id)) seen.insert(id);
    EXPECT_EQ(seen, c.disabled) << c.what;
  }
}

TEST_F(PageTest, EffectPanelFollowsTheAreaSwitchAndItsOwnStates) {
  EffectSettings& e = MapStyle.effects[13];  // "Green fields" (object type 34)
  e.flags = 4;  // glow in the category colour, no shadow
  e.textureOn = 0;
  e.deformOn = 1;
  MapStyle.layerSwitches[3] = 1;
  Show(34);
  std::set<int> seen;
  for (int id : ShownPageIds())
    if (Disabled(id)) seen.insert(id);
  EXPECT_EQ(seen, (std::set<int>{503, 504, 505, 506, 507, 508, 509, 519, 520, 511, 516}));

  // Switched off: the colour and every effect control washed out, the
  // switch itself usable, the stored values still shown.
  Flip(500);
  EXPECT_EQ(MapStyle.layerSwitches[3], 0);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T34"}));
  EXPECT_FALSE(Disabled(500));
  for (int id : Ids({{501, 521}})) EXPECT_TRUE(Disabled(id)) << id;
  EXPECT_EQ(G(510)->currentChoice(), 2);
  EXPECT_EQ(G(517)->selected, 1);

  Flip(500);
  Pick(510, 0);  // glow off: colour and width off
  EXPECT_EQ(e.flags & 5, 0);
  EXPECT_TRUE(Disabled(511));
  EXPECT_TRUE(Disabled(512));
  Pick(510, 1);  // glow in the chosen colour: both on
  EXPECT_EQ(e.flags & 5, 1);
  EXPECT_FALSE(Disabled(511));
  EXPECT_FALSE(Disabled(521));
  Pick(510, 2);  // category colour: colour off, width on
  EXPECT_EQ(e.flags & 5, 4);
  EXPECT_TRUE(Disabled(511));
  EXPECT_FALSE(Disabled(513));

  e.textureIndex = 12;
  Flip(515);  // pattern on keeps the material and enables its choice
  EXPECT_EQ(e.textureOn & 1, 1);
  EXPECT_FALSE(Disabled(516));
  Flip(515);
  EXPECT_EQ(e.textureOn & 1, 0);
  EXPECT_EQ(e.textureIndex, 12);
  EXPECT_TRUE(Disabled(516));

  Flip(502);  // shadow on: bit 1 set, its controls enabled
  EXPECT_EQ(e.flags & 2, 2);
  for (int id : {503, 504, 505, 506, 507, 508, 509, 519, 520}) EXPECT_FALSE(Disabled(id)) << id;
}

TEST_F(PageTest, BridgeAndSymbolEffectsAreUsableOnlyWithUseEffects) {
  EffectSettings& bridge = MapStyle.effects[76];
  bridge.flags = 1;  // glow in the chosen colour, no shadow
  MapStyle.bridgeEffectsOn = 0;
  Show(104);
  for (int id : Ids({{502, 514}, {519, 521}})) EXPECT_TRUE(Disabled(id)) << id;
  EXPECT_FALSE(Disabled(624));
  Flip(624);
  EXPECT_EQ(MapStyle.bridgeEffectsOn, 1);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T104"}));
  std::set<int> seen;
  for (int id : ShownPageIds())
    if (Disabled(id)) seen.insert(id);
  EXPECT_EQ(seen, (std::set<int>{503, 504, 505, 506, 507, 508, 509, 519, 520}));

  EditorSymbolsView = 1;
  MapStyle.symbolEffectsOn = 0;
  Show(122);
  EXPECT_EQ(G(502)->y - WinY, 207);
  for (int id : Ids({{502, 514}, {519, 521}})) EXPECT_TRUE(Disabled(id)) << id;
  Flip(712);
  EXPECT_EQ(MapStyle.symbolEffectsOn, 1);
  EXPECT_FALSE(Disabled(502));
  EXPECT_FALSE(Disabled(510));
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T122"}));
  EditorSymbolsView = 0;
}

// ---- What a change writes and renders ------------------------------------------------

TEST_F(PageTest, RoadSettingsRenderOnlyTheClassesConcerned) {
  MapStyle.roadDisplayMode[0] = 1;
  MapStyle.motorwayLine.outlineOn = 1;
  MapStyle.motorwayLine.lineWidth = 35;
  MapStyle.motorwayLine.outlineWidth = 7;
  Show(109);  // the motorway's casing class: the same road

  Press(604);  // line width one step up: fill, casing, bridge, then the composite
  EXPECT_EQ(MapStyle.motorwayLine.lineWidth, 36);
  EXPECT_EQ(Text(626), u"3.60");
  EXPECT_EQ(Rendered, (std::vector<std::string>{"V", "S114", "S109", "S104", "R", "C"}));

  Rendered.clear();
  Press(607);  // border width one step down: casing and bridge only
  EXPECT_EQ(MapStyle.motorwayLine.outlineWidth, 6);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"V", "S109", "S104", "R", "C"}));

  Rendered.clear();
  Press(622);  // label spacing: the road names
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T120"}));

  Rendered.clear();
  const uint8_t trunk = MapStyle.roadDisplayMode[1];
  Pick(623, 2);  // display mode "Automatic"
  EXPECT_EQ(MapStyle.roadDisplayMode[0], 2);
  EXPECT_EQ(MapStyle.roadDisplayMode[1], trunk);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"V", "S114", "S109", "S104", "R", "C"}));
  EXPECT_TRUE(Disabled(602));

  // Border switched off in mode "On": colour and width row off at once,
  // and only the casing class is rendered.
  Pick(623, 1);
  Rendered.clear();
  Flip(600);
  EXPECT_EQ(MapStyle.motorwayLine.outlineOn, 0);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T109"}));
  for (int id : {605, 606, 607, 618, 627}) EXPECT_TRUE(Disabled(id)) << id;
  Flip(600);
  for (int id : {605, 606, 607, 618, 627}) EXPECT_FALSE(Disabled(id)) << id;

  // The living street page edits the minor road and its classes.
  MapStyle.minorRoadDisplayMode = 1;
  Show(110);
  Rendered.clear();
  Press(603);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"V", "S110", "S105", "S100", "R", "C"}));
}

TEST_F(PageTest, DisplayFieldsAreWrittenWithTheirOwnWidths) {
  // Rail keeps its display mode in a byte, ferries and trams in 32 bits.
  std::memset(reinterpret_cast<uint8_t*>(&MapStyle) + 33, 0x55, 1);
  MapStyle.reserved34[0] = 0x77;
  Show(91);
  Pick(800, 2);
  EXPECT_EQ(MapStyle.railDisplayMode, 2);
  EXPECT_EQ(MapStyle.reserved34[0], 0x77);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T91"}));

  MapStyle.ferryDisplayMode = 0x01010101;
  Show(98);
  Pick(800, 1);
  EXPECT_EQ(MapStyle.ferryDisplayMode, 1);

  MapStyle.cycleLine.displayOn = 0;
  Show(97);
  Flip(900);
  EXPECT_EQ(MapStyle.cycleLine.displayOn, 1);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T97"}));
  EXPECT_FALSE(Disabled(903));  // the page was drawn again with the line controls on
}

TEST_F(PageTest, BasicSettingsRenderTheirFixedGroups) {
  Show(124);
  Pick(1202, 1);
  EXPECT_EQ(MapStyle.transparentAreas, 1);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"A"}));
  Rendered.clear();
  Pick(1200, 1);
  EXPECT_EQ(MapStyle.backgroundMode, 1);
  EXPECT_FALSE(Disabled(1204));  // page drawn again: height colours usable
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T1"}));
  Rendered.clear();
  MapStyle.oceanStyle = -1;
  Pick(1201, 3);
  EXPECT_EQ(MapStyle.oceanStyle, 3);  // all 32 bits
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T83"}));
  Rendered.clear();
  MapStyle.showRelief = 0;
  Show(124);
  Flip(1203);
  EXPECT_EQ(MapStyle.showRelief, 1);
  EXPECT_FALSE(Disabled(1205));
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T79"}));
}

TEST_F(PageTest, TypesSharingARowShareColourAndSwitchButNotEffects) {
  MapStyle.layerSwitches[3] = 1;
  MapStyle.effects[91].flags = 0;
  MapStyle.effects[13].flags = 0;
  Show(17);  // a single grass class: "Green fields", slot 91
  Flip(502);
  EXPECT_EQ(MapStyle.effects[91].flags & 2, 2);
  EXPECT_EQ(MapStyle.effects[13].flags & 2, 0);
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T17"}));
  Show(34);  // the row's own type: slot 13, shadow still off
  EXPECT_EQ(G(502)->selected, 0);
  Flip(500);
  EXPECT_EQ(MapStyle.layerSwitches[3], 0);
  Show(17);
  EXPECT_EQ(G(500)->selected, 0);
  EXPECT_EQ(G(502)->selected, 1);
}

TEST_F(PageTest, PlaceNamePagesWriteModesLanguagesAndSwitches) {
  EditorPlacePage = 0;
  Show(121);
  Pick(1005, 2);
  EXPECT_EQ(MapStyle.placeLabelMode[3], 2);  // suburb, offset 22
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T121"}));
  Press(1034);
  EXPECT_EQ(EditorPlacePage, 1);
  EXPECT_TRUE(Shown(1025));
  EXPECT_FALSE(Shown(1005));
  Pick(1025, 0);  // lakes, the second row of the view
  EXPECT_EQ(MapStyle.natureLabelMode[5], 0);
  Press(1035);
  Pick(1015, 4);
  EXPECT_EQ(MapStyle.alternativeLanguage, 4);
  MapStyle.sortCitiesBySize = 0;
  Flip(1016);
  EXPECT_EQ(MapStyle.sortCitiesBySize, 1);
  EXPECT_EQ(G(1035)->selected, 1);
  EXPECT_EQ(G(1033)->selected, 0);
  EditorPlacePage = 0;
}

// The requesters the settings buttons opened, through the editor's seams.
std::vector<std::string> Opened;

void InstallRecordingRequesterSeams() {
  ReliefRequesterSeam = [](int32_t* pair, int ignored, int w, int h) {
    Opened.push_back("relief");
    return ReliefRequester(pair, ignored, w, h);
  };
  EffectSettingsRequesterSeam = [](EffectSettings* e, int options, int w, int h, int title) {
    Opened.push_back("effects " + std::to_string(e - MapStyle.effects) + " " + std::to_string(title));
    return EffectSettingsRequester(e, options, w, h, title);
  };
  LabelStyleRequesterSeam = [](PlaceLabelStyle* s, char16_t* file, char16_t* face, int variant, int shortForm,
                               int w, int h, int title) {
    Opened.push_back("label " + std::to_string(title));
    return LabelStyleRequester(s, file, face, variant, shortForm, w, h, title);
  };
  ColorSchemeRequesterSeam = [](ReliefColorStop* stops, int w, int h) {
    Opened.push_back(stops == MapStyle.reliefColorStops ? "scheme" : "scheme elsewhere");
    return ColorSchemeRequester(stops, w, h);
  };
}

TEST_F(PageTest, ButtonsThatOpenRequestersRenderWhateverTheRequesterEndsWith) {
  // With nothing scripted every requester ends at once without Ok: the
  // record keeps its values and the object type's group is rendered anyway.
  InstallRecordingRequesterSeams();
  MapStyle.layerSwitches[3] = 1;
  MapStyle.backgroundMode = 1;
  MapStyle.showRelief = 1;
  MapStyle.layerSwitches[18] = 1;
  const MapStyleRecord before = MapStyle;
  struct Case {
    int type, place, button;
    const char* rendered;
    const char* opened;  // the map style requester the button opened, if any
  };
  const Case cases[] = {
      {17, 0, 501, "T17", ""},           {17, 0, 503, "T17", ""},
      {124, 0, 1206, "T1", ""},          {124, 0, 1204, "T1", "scheme"},
      {124, 0, 1205, "T79", "relief"},   {124, 0, 1210, "T0", "effects 0 185"},
      {124, 0, 1211, "T82", "effects 39 186"}, {68, 0, 1340, "T68", "effects 46 207"},
      {68, 0, 1305, "T68", ""},          {121, 0, 1008, "T121", "label 337"},
      {121, 1, 1030, "T121", "label 360"}, {114, 0, 605, "T109", ""},
  };
  for (const Case& c : cases) {
    EditorPlacePage = c.place;
    Show(c.type);
    Opened.clear();
    Press(c.button);
    EXPECT_EQ(Rendered, (std::vector<std::string>{c.rendered})) << c.button;
    EXPECT_EQ(Opened, *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.button;
  }
  EditorPlacePage = 0;
  EXPECT_TRUE(ChangedOffsets(before, MapStyle).empty());
}

// ---- Typed numbers ---------------------------------------------------------------------

TEST_F(PageTest, WidthFieldsAcceptADecimalPoint) {
  MapStyle.roadDisplayMode[0] = 1;
  MapStyle.motorwayLine.outlineOn = 1;
  MapStyle.footwayLine.displayOn = 1;
  MapStyle.footwayLine.outlineOn = 1;
  struct Case {
    int type, field;
    std::u16string typed;
    int stored;
    std::u16string shown;
  };
  const Case cases[] = {
      {114, 626, u"3.5", 35, u"3.50"},   {114, 627, u"2.5", 25, u"2.50"},
      {114, 626, u"2.99", 29, u"2.90"},  {114, 626, u"0.25", 10, u"1.00"},
      {114, 626, u"30", 200, u"20.00"},  {114, 627, u"0.1", 1, u"0.10"},
      {93, 912, u"2.5", 25, u"2.50"},    {93, 913, u"3.5", 35, u"3.50"},
      {93, 912, u"0.04", 1, u"0.10"},    {93, 912, u"50", 200, u"20.00"},
      {93, 913, u"50", 100, u"10.00"},   {93, 912, u"abc", 1, u"0.10"},
  };
  for (const Case& c : cases) {
    Show(c.type);
    Type(c.field, c.typed);
    const int stored = c.field == 626   ? MapStyle.motorwayLine.lineWidth
                       : c.field == 627 ? MapStyle.motorwayLine.outlineWidth
                       : c.field == 912 ? MapStyle.footwayLine.lineWidth
                                        : MapStyle.footwayLine.outlineWidth;
    EXPECT_EQ(stored, c.stored) << c.field << " typed " << std::string(c.typed.begin(), c.typed.end());
    EXPECT_EQ(Text(c.field), c.shown) << c.field;
    const int wheel = FindEditorNumberRow(c.field)->wheel;
    EXPECT_EQ(G(wheel)->value(), c.stored);
  }
}

TEST_F(PageTest, WholeNumberFieldsClampAndStepButtonsStopAtTheLimits) {
  const int effectMax = EffectSizeLimit();
  struct Case {
    int type, field;
    std::u16string typed;
    int stored;
  };
  MapStyle.railDisplayMode = 1;  // "On": the width row is usable
  const Case cases[] = {
      {119, 1115, u"25", 20}, {119, 1115, u"0", 1},  {119, 1115, u"-3", 1},
      {119, 1116, u"x", 1},   {119, 1116, u"7", 7},  {91, 808, u"25", 20},
  };
  for (const Case& c : cases) {
    Show(c.type);
    Type(c.field, c.typed);
    const int stored = c.field == 1115 ? MapStyle.countryBorderLine.width
                       : c.field == 1116 ? MapStyle.federalBorderLine.width
                                         : MapStyle.railLine.width;
    EXPECT_EQ(stored, c.stored) << c.field;
  }
  // The angle and distance of the current type's shadow (type 5: slot 3).
  MapStyle.layerSwitches[21] = 1;
  MapStyle.effects[3].flags = 2;
  Show(5);
  Type(520, u"-5");
  EXPECT_EQ(MapStyle.effects[3].shadowAngle, 0);
  EXPECT_EQ(Text(520), u"0°");
  Type(519, u"600");
  EXPECT_EQ(MapStyle.effects[3].shadowDistance, effectMax);
  EXPECT_EQ(Text(519), std::u16string(effectMax == 500 ? u"500" : u"50"));

  MapStyle.countryBorderLine.width = 1;
  Show(119);
  Rendered.clear();
  Press(1107);
  EXPECT_EQ(MapStyle.countryBorderLine.width, 1);
  EXPECT_TRUE(Rendered.empty());
  MapStyle.countryBorderLine.width = 20;
  Press(1108);
  EXPECT_EQ(MapStyle.countryBorderLine.width, 20);
  EXPECT_TRUE(Rendered.empty());
  Press(1107);
  EXPECT_EQ(MapStyle.countryBorderLine.width, 19);
  EXPECT_EQ(Text(1115), u"19");
  EXPECT_EQ(Rendered, (std::vector<std::string>{"T119"}));
}

// ---- Values from files -------------------------------------------------------------------

TEST_F(PageTest, OutOfRangeStoredChoicesShowAValidChoiceAndStayStored) {
  MapStyle.backgroundMode = 200;
  MapStyle.oceanStyle = -3;
  MapStyle.transparentAreas = 9;
  MapStyle.countryBorderLine.dashStyle = 99;
  MapStyle.federalBorderLine.dashStyle = -1;
  MapStyle.placeLabelMode[0] = 5;
  MapStyle.natureLabelMode[4] = 250;
  MapStyle.preferredLanguage = 9;
  MapStyle.alternativeLanguage = 40000;
  MapStyle.effects[0].textureIndex = 55;
  MapStyle.effects[0].deformLevel = 7;
  MapStyle.roadDisplayMode[0] = 9;
  MapStyle.motorwayLine.labelMode = -4;
  const MapStyleRecord before = MapStyle;
  struct Case {
    int type, place, id, choice;
  };
  const Case cases[] = {
      {124, 0, 1200, 8}, {124, 0, 1201, 0}, {124, 0, 1202, 2}, {119, 0, 1109, 6}, {119, 0, 1114, 0},
      {121, 0, 1002, 2}, {121, 1, 1024, 2}, {121, 2, 1014, 3}, {121, 2, 1015, 4}, {0, 0, 516, 19},
      {0, 0, 518, 2},    {114, 0, 623, 2},  {114, 0, 619, 0},
  };
  for (const Case& c : cases) {
    EditorPlacePage = c.place;
    Show(c.type);
    EXPECT_EQ(G(c.id)->currentChoice(), c.choice) << c.id;
  }
  EditorPlacePage = 0;
  EXPECT_TRUE(ChangedOffsets(before, MapStyle).empty());
}

// ---- Through the running editor ---------------------------------------------------------

TEST_F(EditorTest, PageControlsWorkInsideTheRunningEditor) {
  // Opens on the land page: its switch at page (230, 151).
  MapStyle.layerSwitches[17] = 1;
  MapStyle.roadDisplayMode[0] = 1;
  MapStyle.motorwayLine.lineWidth = 40;
  const AreaSeen real = AreaOf(MapStyle);
  Click(Z + 240, 161);
  // "Traffic networks" shows the motorway page; its line width one step up.
  {
    // The pop-up of "Nature" (choice 6) would start above the window: it
    // is pushed down to the frame inset, 9 pixels from the top.
    const int cx = WinX + Z + 240, cy = WinY + 67 + 10;
    WsScriptClick(ws, cx, cy);
    const int top = std::max(9, WinY + 67 - 6 * 24);
    WsScriptMove(ws, cx, top + 5 * 24 + 10);
    WsScriptClick(ws, cx, top + 5 * 24 + 10);
  }
  Click(Z + 328 + 5, 319 + 5);
  ClickOk();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(MapStyle.layerSwitches[17], 0);
  EXPECT_EQ(MapStyle.motorwayLine.lineWidth, 41);
  EXPECT_EQ(AreaOf(MapStyle), real);
  // The land switch rendered the land fill and the land polygons (classes 0
  // and 2); the width rendered exactly the motorway's fill, casing and bridge
  // classes, inside the preview window.
  std::vector<int> singles;
  for (const RenderLogEntry& e : RenderLog)
    if (e.kind == 'S') {
      singles.push_back(e.layerClass);
      EXPECT_EQ(e.area.width, Z);
      EXPECT_EQ(e.area.height, Z);
    }
  EXPECT_EQ(singles, (std::vector<int>{0, 2, 114, 109, 104}));
}

TEST_F(EditorTest, DraggingTheRoadWidthWheelRendersTheRoadForEveryValue) {
  MapStyle.roadDisplayMode[0] = 1;
  MapStyle.motorwayLine.lineWidth = 40;
  const AreaSeen real = AreaOf(MapStyle);
  {
    const int cx = WinX + Z + 240, cy = WinY + 67 + 10;
    WsScriptClick(ws, cx, cy);
    const int top = std::max(9, WinY + 67 - 6 * 24);
    WsScriptMove(ws, cx, top + 5 * 24 + 10);
    WsScriptClick(ws, cx, top + 5 * 24 + 10);
  }
  // The wheel of the line width at page (248, 319); the toolkit parks the
  // pointer in the middle of the client and reads motion from there.
  WsScriptPress(ws, WinX + Z + 248 + 40, WinY + 319 + 12);
  WsScriptMove(ws, kW / 2 + 5, kH / 2);
  WsScriptMove(ws, kW / 2 - 2, kH / 2);
  WsScriptRelease(ws, kW / 2, kH / 2);
  ClickOk();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(MapStyle.motorwayLine.lineWidth, 43);
  EXPECT_EQ(AreaOf(MapStyle), real);
  std::vector<int> singles;
  for (const RenderLogEntry& e : RenderLog)
    if (e.kind == 'S') singles.push_back(e.layerClass);
  EXPECT_EQ(singles, (std::vector<int>{114, 109, 104, 114, 109, 104}));
}

// ---- The pages as a person sees them -------------------------------------------------------

// A control's rectangle in page positions (offsets from the page origin:
// the editor window's left edge plus the preview size, its top edge).
struct Box {
  int x, y, w, h;
};
// The parts of a number row whose top is at `y`.
constexpr Box kNumberRowParts[] = {{230, 0, 18, 24}, {248, 0, 80, 24}, {328, 0, 18, 24}, {354, 6, 104, 16}};
constexpr int kSwitch = 229, kRow = 24;

struct PageShot {
  int type, placeView, symbolsView;
  const char* name;
  // Where the page shows a control (switches, cycles, colour, icon and text
  // buttons, radios), and the rows that hold number rows.
  std::vector<Box> controls;
  std::vector<int> numberRows;
  // The lowest group frame's bottom edge: the page column below it stays
  // as the erase left it (nothing of the page shown before).
  int bottom;
};
// The pages with the positions the design gives them. The first is an
// object type without a page (relief): its empty column is the reference.
const PageShot kShots[] = {
    {1, 0, 0, "empty", {}, {}, 125},
    {0, 0, 0, "area_land",
     {{230, 151, kSwitch, kRow}, {230, 179, kSwitch, kRow}, {230, 235, kSwitch, kRow}, {230, 263, kSwitch, kRow},
      {230, 375, kSwitch, kRow}, {230, 403, kSwitch, kRow}},
     {291, 319, 431}, 625},
    {124, 0, 0, "basic",
     {{230, 151, 201, kRow}, {431, 151, 28, kRow}, {230, 179, 28, kRow}, {258, 179, 173, kRow},
      {431, 179, 28, kRow}, {230, 207, kSwitch, kRow}, {230, 235, 28, kRow}, {258, 235, 173, kRow},
      {431, 235, 28, kRow}, {230, 263, 201, kRow}, {431, 263, 28, kRow}, {230, 291, kSwitch, kRow}},
     {}, 125 + 192},
    {119, 0, 0, "borders",
     {{230, 151, kSwitch, kRow}, {230, 179, kSwitch, kRow}, {230, 235, kSwitch, kRow}, {230, 291, kSwitch, kRow},
      {230, 319, kSwitch, kRow}, {230, 375, kSwitch, kRow}, {230, 431, kSwitch, kRow}},
     {207, 347}, 405 + 52},
    {68, 0, 0, "sports",
     {{230, 151, kSwitch, kRow}, {230, 179, kSwitch, kRow}, {230, 207, kSwitch, kRow}, {230, 235, kSwitch, kRow},
      {230, 263, kSwitch, kRow}, {230, 291, kSwitch, kRow}, {230, 319, kSwitch, kRow}, {230, 347, kSwitch, kRow},
      {230, 375, kSwitch, kRow}, {57, 403, 402, kRow}},
     {}, 125 + 304},
    {121, 0, 0, "places",
     {{59, 125, 133, kRow}, {192, 125, 133, kRow}, {325, 125, 133, kRow}, {230, 151, 201, kRow},
      {431, 151, 28, kRow}, {230, 291, 201, kRow}, {431, 291, 28, kRow}},
     {}, 125 + 192},
    {121, 1, 0, "nature_names",
     {{59, 125, 133, kRow}, {325, 125, 133, kRow}, {230, 151, 201, kRow}, {431, 151, 28, kRow},
      {230, 291, 201, kRow}, {431, 291, 28, kRow}, {230, 319, kSwitch, kRow}},
     {}, 125 + 220},
    {121, 2, 0, "languages",
     {{59, 125, 133, kRow}, {325, 125, 133, kRow}, {230, 151, kSwitch, kRow}, {230, 179, kSwitch, kRow},
      {230, 207, kSwitch, kRow}},
     {}, 125 + 108},
    {122, 0, 0, "symbols",
     {{59, 125, 200, kRow}, {259, 125, 200, kRow}, {230, 151, kSwitch, kRow}, {230, 263, kSwitch, kRow},
      {230, 403, kSwitch, kRow}},
     {}, 125 + 304},
    {122, 0, 1, "symbol_effects",
     {{59, 125, 200, kRow}, {259, 125, 200, kRow}, {230, 151, kSwitch, kRow}, {230, 207, kSwitch, kRow},
      {230, 235, kSwitch, kRow}, {230, 347, kSwitch, kRow}, {230, 375, kSwitch, kRow}},
     {263, 291, 403}, 321 + 108},
    {93, 0, 0, "footway",
     {{230, 151, kSwitch, kRow}, {230, 207, kSwitch, kRow}, {230, 235, kSwitch, kRow}, {230, 319, kSwitch, kRow},
      {230, 347, kSwitch, kRow}},
     {263, 375}, 293 + 108},
    {91, 0, 0, "railroad",
     {{230, 151, kSwitch, kRow}, {230, 207, kSwitch, kRow}, {230, 291, kSwitch, kRow}, {230, 319, kSwitch, kRow}},
     {235}, 265 + 80},
    {104, 0, 0, "bridges",
     {{230, 151, kSwitch, kRow}, {230, 207, kSwitch, kRow}, {230, 235, kSwitch, kRow}, {230, 347, kSwitch, kRow},
      {230, 375, kSwitch, kRow}},
     {263, 291, 403}, 321 + 108},
    {114, 0, 0, "motorway",
     {{230, 151, kSwitch, kRow}, {230, 207, kSwitch, kRow}, {230, 291, kSwitch, kRow}, {230, 375, kSwitch, kRow},
      {230, 403, kSwitch, kRow}},
     {235, 319, 431}, 349 + 108},
    {6, 0, 0, "area_residential",
     {{230, 151, kSwitch, kRow}, {230, 179, kSwitch, kRow}, {230, 235, kSwitch, kRow}, {230, 375, kSwitch, kRow}},
     {291, 319, 431}, 625},
};

// What a person sees of each page: the page column (x 49, y 125, 418 x
// 500) of the empty page is one colour; every control of a page covers its
// rectangle with the skin's gadget (most of its pixels differ from that
// colour), and below the page's lowest frame the column is still empty.
void CheckPageShots(const std::vector<std::vector<uint8_t>>& shots, int stride, int pageX, int pageY) {
  ASSERT_EQ(shots.size(), std::size(kShots));
  auto at = [&](const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* p = rgba.data() + (size_t(pageY + y) * stride + pageX + x) * 4;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  const uint32_t empty = at(shots[0], 49, 125);
  int otherInEmpty = 0;
  for (int y = 125; y < 625; ++y)
    for (int x = 49; x < 49 + 418; ++x) otherInEmpty += at(shots[0], x, y) != empty;
  EXPECT_EQ(otherInEmpty, 0) << "the empty page column is one colour";
  for (size_t i = 1; i < std::size(kShots); ++i) {
    const PageShot& s = kShots[i];
    std::vector<Box> boxes = s.controls;
    for (int row : s.numberRows)
      for (const Box& part : kNumberRowParts) boxes.push_back({part.x, row + part.y, part.w, part.h});
    for (const Box& b : boxes) {
      int drawn = 0;
      for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) drawn += at(shots[i], x, y) != empty;
      EXPECT_GE(drawn * 10, b.w * b.h * 3)
          << s.name << ": no control at (" << b.x << ", " << b.y << "), " << b.w << " x " << b.h;
    }
    int leftOver = 0, firstY = -1;
    for (int y = s.bottom + 3; y < 625; ++y)
      for (int x = 49; x < 49 + 418; ++x)
        if (at(shots[i], x, y) != empty) {
          ++leftOver;
          if (firstY < 0) firstY = y;
        }
    EXPECT_EQ(leftOver, 0) << s.name << ": the column below y " << s.bottom << " is not empty (first at y "
                           << firstY << ")";
  }
}

void ShootEveryPage(EditorTest& t, WsWindow* ws, bool blue, int winX, int winY, int pageX) {
  // The editor runs for real; each press on the preview scroller renders
  // every layer, and the fake render shows the next page and keeps a
  // picture of the window.
  size_t next = 0;
  std::vector<std::string> saved;
  std::vector<std::vector<uint8_t>> shots;
  const int W = MainWindow->clientWidth, H = MainWindow->clientHeight;
  OnPreviewRender = [&] {
    if (next >= std::size(kShots) + 1) return;
    if (next > 0) {
      // The page chosen at the previous press is on screen now.
      const std::vector<uint8_t> rgba = BackBufferRgba(MainWindow, W, H);
      saved.push_back(SaveTestPng(std::string("editor_page_") + (blue ? "blue_" : "") +
                                      kShots[next - 1].name,
                                  rgba.data(), W, H));
      shots.push_back(rgba);
    }
    if (next < std::size(kShots)) {
      const PageShot& s = kShots[next];
      EditorPlacePage = s.placeView;
      EditorSymbolsView = s.symbolsView;
      EditorObjectType = s.type;
      SetEditorLineStyle(s.type);
      // The category cycles show where the type lives, as after a pick.
      const StyleCategoryEntry& r = StyleCategoryRowOf(s.type);
      const int cx = EditorWindowX + EditorPreviewWidth + 230;
      const struct {
        int id, y, text, choice, count;
      } cycles[2] = {{110, 67, 447, r.mainCategory, 9},
                     {111, 95, SubcategoryTextId(r.mainCategory), r.subcategory, r.subcategoryCount}};
      for (const auto& c : cycles) {
        FreeCycleImages(EditorGadgets, c.id);
        ResetCycle(EditorGadgets, cx, EditorWindowY + c.y, 229, 24, -1, c.id, c.choice, c.count);
        MakeCycleImages(EditorGadgets, c.id, GetUiText(c.text), c.count);
        SetCycleValue(EditorGadgets, c.id, c.choice);
      }
      ShowEditorPage();
    }
    next++;
  };
  // The horizontal scroller's track, right of its knob.
  const int sx = winX + 15 + 400, sy = winY + 46 + 512 + 7 + 5;
  for (size_t i = 0; i < std::size(kShots); i++) WsScriptClick(ws, sx, sy);
  WsScriptClick(ws, winX + 991 - 208 + 10, winY + 673 - 40 + 10);  // Ok
  EXPECT_EQ(RunStyleEditor(&MapStyle, MainWindow->clientWidth, MainWindow->clientHeight), 0);
  EXPECT_EQ(saved.size(), std::size(kShots));
  for (const std::string& p : saved) EXPECT_FALSE(p.empty());
  CheckPageShots(shots, W, pageX, winY);
  OnPreviewRender = nullptr;
  EditorPlacePage = EditorSymbolsView = 0;
}

TEST_F(EditorTest, ScreenshotsOfEveryPage) {
  MapStyle.roadDisplayMode[0] = 1;
  MapStyle.motorwayLine.outlineOn = 1;
  MapStyle.footwayLine.displayOn = 1;
  MapStyle.railDisplayMode = 2;
  MapStyle.bridgeEffectsOn = 1;
  ShootEveryPage(*this, ws, false, WinX, WinY, WinX + Z);
}

TEST_F(EditorTest, ScreenshotsOfEveryPageInTheBlueSkin) {
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath(true)), 0);
  MapStyle.roadDisplayMode[0] = 2;
  MapStyle.symbolEffectsOn = 1;
  ShootEveryPage(*this, ws, true, WinX, WinY, WinX + Z);
  ASSERT_EQ(LoadSkinSheetFrom(SkinSheetPath(false)), 0);
}

}  // namespace
