// Symbol styles and layers of class 122, and the pictures that the styles of
// all classes name in the data folder.
#include <unistd.h>

#include "class_styles_test_support.h"
#include "render_test_support.h"
#include "stylewriter/symbol_style_tables.h"

namespace {

// Checks the symbol class 122 by writing its definition, parsing it and comparing styles, layers,
// rules and symbolizers. SymbolsOff supplies the base record: the defaults with the symbol
// switches at 0, so that a test turns on just what it examines. The first tests work on the
// written text alone, while the last two need a real data folder and skip when none can be had.
// One of those looks for the picture files on disk, and the other writes a definition from the
// global MapStyle and renders it.
MapStyleRecord SymbolsOff() {
  MapStyleRecord s = DefaultStyle();
  s.showStations = s.showOtherSymbols = s.showSustenance = s.showEducation = 0;
  s.showTransportation = s.showFinancial = s.showHealthcare = s.showEntertainment = 0;
  s.showTourismSymbols = s.showDirections = 0;
  return s;
}

// Goes from no switch to every switch and follows three things: the styles written, the styles
// that the layers name, and the result, which is 0 when no symbol is on although the text still
// holds a layer.
TEST(SymbolStyles, SwitchesChooseTheStyles) {
  MapStyleRecord s = SymbolsOff();
  int result = 1;
  Definition none = WriteClass(s, 122, 5000, &result);
  EXPECT_TRUE(none.StyleNames().empty());
  EXPECT_EQ(result, 0);
  // The arrow layers stay, without a style: naming the missing one would
  // make the renderer log an error at every render.
  EXPECT_EQ(none.LayerNames(), std::vector<std::string>{"europe_directions"});
  EXPECT_TRUE(LayerStyleNames(none.Layer("europe_directions")).empty());
  EXPECT_EQ(none.text.find("<StyleName>directions</StyleName>"), std::string::npos);

  s.showStations = 1;
  Definition stations = WriteClass(s, 122, 5000, &result);
  EXPECT_EQ(stations.StyleNames(), std::vector<std::string>{"stations"});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(LayerStyleNames(stations.Layer("europe_amenity")), std::vector<std::string>{"stations"});

  // A switch counts only at 1, so the value 2 takes the stations away again. The switch for other
  // symbols brings three styles at once.
  s.showStations = 2;
  s.showOtherSymbols = 1;
  Definition other = WriteClass(s, 122);
  EXPECT_EQ(other.StyleNames(), (std::vector<std::string>{"symbols", "aerialways", "cliffs"}));

  MapStyleRecord all = SymbolsOff();
  all.showStations = all.showOtherSymbols = all.showSustenance = all.showEducation = 1;
  all.showTransportation = all.showFinancial = all.showHealthcare = all.showEntertainment = 1;
  all.showTourismSymbols = all.showDirections = 1;
  Definition full = WriteClass(all, 122);
  // The order of the styles in the definition is not the order in which the layer names them:
  // pointsTourism comes last of the points styles here, but first in the layer below. Both lists
  // are compared exactly, so a new style needs a place in each.
  EXPECT_EQ(full.StyleNames(),
            (std::vector<std::string>{"stations", "symbols", "pointsSustenance", "pointsEducation",
                                      "pointsTransportation", "pointsFinancial", "pointsHealthcare",
                                      "pointsEntertainment", "pointsTourism", "aerialways",
                                      "cliffs", "directions"}));
  TiXmlElement* amenity = full.Layer("europe_amenity");
  EXPECT_EQ(LayerStyleNames(amenity),
            (std::vector<std::string>{"stations", "symbols", "pointsTourism", "pointsSustenance",
                                      "pointsEducation", "pointsTransportation", "pointsFinancial",
                                      "pointsHealthcare", "pointsEntertainment", "aerialways",
                                      "cliffs"}));
  EXPECT_EQ(LayerParameter(amenity, "file"), "/d/world/europe_points_icon.sqlite");
  // The column name is quoted because NATURAL is a keyword in SQL.
  EXPECT_NE(LayerParameter(amenity, "table").find("or \"natural\" is NOT NULL or"), std::string::npos);
  EXPECT_EQ(LayerParameter(full.Layer("europe_directions"), "file"),
            "/d/world/europe_direction.sqlite");
  EXPECT_EQ(LayerStyleNames(full.Layer("europe_directions")),
            std::vector<std::string>{"directions"});
  // Exact rule counts make a lost or doubled row in the style tables show up.
  EXPECT_EQ(Rules(full.Style("pointsSustenance")).size(), 9u);
  EXPECT_EQ(Rules(full.Style("pointsTransportation")).size(), 9u);
  EXPECT_EQ(Rules(full.Style("pointsTourism")).size(), 23u);
}

TEST(SymbolStyles, StationRulesAndArrows) {
  MapStyleRecord s = SymbolsOff();
  s.showStations = 1;
  s.showDirections = 1;
  s.preferredLanguage = 2;  // stations keep the local name whatever the language
  Definition def = WriteClass(s, 122);
  std::vector<RuleInfo> st = Rules(def.Style("stations"));
  // Fatal, because rules 0 and 8 are read by index below.
  ASSERT_EQ(st.size(), 10u);
  // Scale range and picture are joined into one text, so a single comparison covers them and a
  // failure shows them together.
  EXPECT_EQ(st[0].maxScale + "/" + st[0].minScale + " " +
                Attr(Symbolizer(st[0].rule, "PointSymbolizer"), "file"),
            "250000/100000 /d/symbols/halt.png");
  const TiXmlElement* big = Symbolizer(st[8].rule, "TextSymbolizer");
  // The label must read [name], although language 2 would give the column nameeen in a style that
  // follows the language setting.
  EXPECT_EQ(Attr(big, "fontset-name") + " " + Attr(big, "size") + " " + Attr(big, "dy") + " " +
                Attr(big, "fill") + " " + Text(big),
            "bold-fonts 11 -14 #66f [name]");
  std::vector<RuleInfo> arrows = Rules(def.Style("directions"));
  ASSERT_EQ(arrows.size(), 2u);
  // In OpenStreetMap data the value -1 marks a one-way road whose traffic runs against the
  // direction in which the line is drawn, so it needs a rule of its own.
  EXPECT_EQ(arrows[1].filter, "[oneway] = '-1'");
  // An arrow is made of four strokes in one rule. The last one, 4 wide, starts with an empty dash
  // and a gap of 18, then draws 1 and leaves 155 free, so it repeats every 174 units.
  std::vector<const TiXmlElement*> strokes = Symbolizers(arrows[0].rule);
  ASSERT_EQ(strokes.size(), 4u);
  EXPECT_EQ(Attr(strokes[3], "stroke-width") + " " + Attr(strokes[3], "stroke-dasharray") + " " +
                Attr(strokes[3], "stroke-linejoin"),
            "4 0,18,1,155 bevel");
}

// The "symbols" style carries the data folder 24 times: a long folder with
// characters that XML must escape comes out whole and exact in every one.
TEST(SymbolStyles, LongDataFolderIsCopiedWholeAndEscaped) {
  MapStyleRecord s = SymbolsOff();
  s.showOtherSymbols = 1;
  // The name holds the characters &, ", < and > as well as a two-byte letter. It starts at 22
  // bytes and grows by 22 at a time to 3014, so the 24 copies alone come to more than 72000 bytes.
  std::string folder = "/data/R&D \"maps\" <ü>/";
  while (folder.size() < 3000) folder += "very_long_folder_name/";
  // The folder is handed over already escaped. The parser turns the entities back, which is why
  // the paths are compared with the raw folder further down.
  std::string text = WriteClassText(s, 122, 5000, 1, nullptr, XmlEscape(folder));
  Definition def = ParseDefinition(text);
  // Unescaped characters or a text cut short would already fail here, as the definition could not
  // be parsed.
  ASSERT_TRUE(def.ok);
  int pictures = 0;
  for (const RuleInfo& r : Rules(def.Style("symbols")))
    for (const TiXmlElement* sym : Symbolizers(r.rule))
      if (!Attr(sym, "file").empty()) {
        ++pictures;
        // rfind with position 0 looks only at the start of the path, so 0 means that it begins
        // with the whole folder.
        EXPECT_EQ(Attr(sym, "file").rfind(folder + "symbols/", 0), 0u);
      }
  // The count keeps the loop from passing without having compared anything.
  EXPECT_EQ(pictures, 24);
}

// Every picture that a style can name exists in a data folder built by the
// data builder; a missing one would make the renderer refuse the class.
TEST(SymbolPictures, EveryNamedPictureIsInTheDataFolder) {
  TV_REQUIRE_SHARED_DATA();
  std::string why;
  std::string data = RealDataFolder(&why);
  if (data.empty()) GTEST_SKIP() << why;
  std::vector<std::string> files;
  // The rule tables give the bulk of the names. Rules without a picture are passed over, and a
  // name used twice is simply tested twice.
  for (const SymbolStyle* style : kAllSymbolStyles)
    for (size_t i = 0; i < style->ruleCount; ++i)
      if (style->rules[i].picture) files.push_back(style->rules[i].picture);
  // These names are put together from numbers and so are not in the rule tables. The waypoint
  // numbers are the nonzero results of WaypointPictureNumber.
  for (int n : {3, 4, 8, 12, 16}) files.push_back("waypoint_" + std::to_string(n) + ".png");
  for (int n : {0, 1, 2}) files.push_back("fringe_" + std::to_string(n) + ".png");
  files.push_back("tree.png");
  for (int n = 1; n <= 6; ++n) files.push_back("motorway_shield" + std::to_string(n) + ".png");
  // Four road kinds with eight shields each make 32 names, whereas the motorway has six.
  for (const char* kind : {"trunk", "primary", "secondary", "tertiary"})
    for (int n = 1; n <= 8; ++n) files.push_back(std::string(kind) + "_shield" + std::to_string(n) + ".png");
  // A failed check does not stop the loop, so one run lists all the pictures that cannot be read.
  for (const std::string& f : files)
    EXPECT_EQ(access((data + "symbols/" + f).c_str(), R_OK), 0) << f;
}

}  // namespace

namespace {

// With the defaults (stations on, arrows off) the arrow layers name a style
// that the definition does not hold: the map still loads and draws.
TEST(SymbolStyles, MissingArrowStyleStillLoadsAndRenders) {
  TV_REQUIRE_SHARED_DATA();
  std::string why;
  std::string data = RealDataFolder(&why);
  if (data.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(EnsureMapLibrary());
  // Resets the global record to its defaults and sets an area and a size of its own, so the values
  // below have to come after it.
  SetUpMainWriterState(data);
  MapStyle.areaWest = 9.47;
  MapStyle.areaEast = 9.64;
  MapStyle.areaNorth = 47.27;
  MapStyle.areaSouth = 47.04;
  // Must match the size passed to the renderer below.
  MapStyle.imageWidth = MapStyle.imageHeight = 512;
  // Guards the premise of the test: if the default changed, the arrow style would be written and
  // nothing would be missing.
  ASSERT_EQ(MapStyle.showDirections, 0);
  std::string path = MakeScratchFolder("symbols_missing_style") + "osmdef.xml";
  // The result is 1 because the stations, on by default, give the class something to draw.
  ASSERT_EQ(WriteMapDefinition(path.c_str(), 122), 1);
  Definition def(path);
  ASSERT_TRUE(def.Layer("europe_directions"));
  ASSERT_FALSE(def.Style("directions"));
  std::vector<uint8_t> rgba;
  // The corners go in as west, north, east, south, and 0 means that the map was drawn.
  ASSERT_EQ(RenderDefinitionFile(path, MapStyle.areaWest, MapStyle.areaNorth, MapStyle.areaEast,
                                 MapStyle.areaSouth, 512, 512, 0, rgba),
            0);
  EXPECT_GT(CountOpaquePixels(rgba), 0u);  // the stations
}

}  // namespace
