// Label styles and label layers choose their language suffixes by the same
// rule, also for values a damaged project may hold: every label layer names a
// style the definition holds, and every label style is drawn by a layer.
#include <set>

#include "writer_test_support.h"

namespace {

class LabelBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeScratchFolder("stylewriter_labels");
    SetUpMainWriterState("/d/");
    path = folder + "osmdef.xml";
    for (uint8_t& m : MapStyle.placeLabelMode) m = 2;
    for (uint8_t& m : MapStyle.natureLabelMode) m = 1;
    MapStyle.sortCitiesBySize = 1;
  }
  std::string folder, path;
};

// Suffixes of the label groups whose styles and layers come in pairs.
bool IsLabelStyle(const std::string& name) {
  for (const char* prefix : {"country_lowpolygon_", "city_lowpolygon_", "town_lowpolygon_",
                             "suburb_highpolygon_", "village_highpolygon_", "hamlet_highpolygon_",
                             "island_text_", "forest_text_", "naturalwater_text_"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(LabelBindingTest, StylesAndLayersUseTheSameLanguages) {
  struct Case {
    int preferred, alternative;
    size_t languages;
  } cases[] = {{1, 2, 2}, {2, 2, 1}, {4, 0, 1}, {4, 4, 0}, {9, 3, 1}, {0, 300, 1}, {12, 12, 0}};
  for (const Case& c : cases) {
    MapStyle.preferredLanguage = uint16_t(c.preferred);
    MapStyle.alternativeLanguage = uint16_t(c.alternative);
    for (int viewMode : {1, 0}) {
      ViewMode = viewMode;
      int result = WriteMapDefinition(path.c_str(), viewMode ? 121 : 119);
      EXPECT_EQ(result, 1);  // switched-on groups count even without a language
      Definition def(path);
      ASSERT_TRUE(def.ok) << c.preferred << "/" << c.alternative;
      std::set<std::string> styles, bound;
      for (const std::string& s : def.StyleNames())
        if (IsLabelStyle(s)) styles.insert(s);
      for (TiXmlElement* layer : def.Children("Layer"))
        for (const std::string& s : LayerStyleNames(layer))
          if (IsLabelStyle(s)) bound.insert(s);
      EXPECT_EQ(styles, bound) << c.preferred << "/" << c.alternative << " view " << viewMode;
      // 28 city and 10 town size classes plus one country style per language.
      size_t perLanguage = viewMode ? 28 + 10 + 1 + 3 + 3 : 28 + 10 + 1;
      EXPECT_EQ(styles.size(), perLanguage * c.languages)
          << c.preferred << "/" << c.alternative << " view " << viewMode;
    }
  }
}

}  // namespace
