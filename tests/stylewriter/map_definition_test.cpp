// The frame of a map definition: header, Map element, font sets, which style
// groups a class gets, the result flag, the file write and its failures, and
// the agreement of the main-thread and worker writers.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/map_library.h"
#include "platform/platform.h"
#include "stylewriter/writer_context.h"
#include "writer_test_support.h"

namespace {

// Writes whole map definitions into a scratch folder and checks the frame, the result flag and
// whether a file is left behind. The main-thread writer takes its input from globals such as
// MapStyle, ViewMode, DatabaseFolder and RegionInstalled, so SetUp prepares that state before each
// test and the tests then change it freely. Write sends one class to a fixed path, and Definition
// parses that file back. The worker tests give WorkerDefinitionWriter objects their own style,
// folder and region flags and expect the same text as the main thread's.
class MapDefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeScratchFolder("stylewriter_frame");
    SetUpMainWriterState("/data/tervisol/");
    path = folder + "osmdef.xml";
  }
  int Write(int layerClass) { return WriteMapDefinition(path.c_str(), layerClass); }
  std::string folder, path;
};

TEST_F(MapDefinitionTest, HeaderAndMapElementInBothProjections) {
  for (int projection : {0, 1}) {
    MapStyle.projection = projection;
    Write(5);
    Definition def(path);
    ASSERT_TRUE(def.ok) << def.text.substr(0, 300);
    // rfind with position 0 can match only at the very start, so this tests a prefix: not even a
    // blank may precede the XML declaration.
    EXPECT_EQ(def.text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n", 0), 0u);
    EXPECT_STREQ(def.Map()->Attribute("background-color"), "transparent");
    EXPECT_STREQ(def.Map()->Attribute("srs"),
                 projection == 0 ? "EPSG:4326"
                                 : "+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 "
                                   "+x_0=0.0 +y_0=0 +k=1.0 +units=m +nadgrids=@null +no_defs "
                                   "+over");
    // The closing tag has six characters and the line break one, hence the 7. A file cut short
    // would fail here.
    EXPECT_EQ(def.text.substr(def.text.size() - 7), "</Map>\n");
  }
}

TEST_F(MapDefinitionTest, FontSetsOnlyForLabelClassesAndThePreview) {
  // In view mode 1 the font sets begin at class 120. Class 119 appears twice because it gets them
  // only in view mode 0, the preview.
  struct Case {
    int layerClass, viewMode;
    bool fontSets;
  } cases[] = {{5, 1, false}, {0, 1, false}, {119, 1, false}, {120, 1, true},
               {121, 1, true}, {122, 1, true}, {119, 0, true}};
  for (const Case& c : cases) {
    ViewMode = c.viewMode;
    Write(c.layerClass);
    Definition def(path);
    ASSERT_TRUE(def.ok) << c.layerClass;
    EXPECT_EQ(def.Children("FontSet").size(), c.fontSets ? 16u : 0u) << c.layerClass;
  }
}

TEST_F(MapDefinitionTest, FontSetFacesAreConvertedAndEscaped) {
  auto setFace = [](int slot, std::u16string_view face) {
    U16Copy(MapStyle.fonts[slot].faceName, 128, face);
  };
  // Each face tests one step of the conversion: plain text, characters that XML reserves, an empty
  // name, and letters beyond ASCII that must turn from UTF-16 into UTF-8. The parser undoes the
  // escaping, so the expected values below hold the plain characters; é, for instance, comes back
  // as the bytes c3 a9.
  setFace(0, u"Liberation Serif Bold");
  setFace(1, u"A&B <Condensed> \"Wide\"");
  setFace(2, u"");
  setFace(3, u"Caf\u00e9 \u65e5\u672c");
  Write(121);
  Definition def(path);
  ASSERT_TRUE(def.ok);
  const char* names[16] = {"country-fonts", "city-fonts",   "town-fonts",     "suburb-fonts",
                           "village-fonts", "hamlet-fonts", "island-fonts",   "leisure-fonts",
                           "wood-fonts",    "peak-fonts",   "peakelevation-fonts", "lakes-fonts",
                           "tourism-fonts", "book-fonts",   "bold-fonts",     "oblique-fonts"};
  std::vector<TiXmlElement*> sets = def.Children("FontSet");
  ASSERT_EQ(sets.size(), 16u);
  std::vector<std::string> firstFaces;
  for (int i = 0; i < 16; ++i) {
    EXPECT_STREQ(sets[i]->Attribute("name"), names[i]);
    TiXmlElement* first = sets[i]->FirstChildElement("Font");
    ASSERT_TRUE(first);
    TiXmlElement* second = first->NextSiblingElement("Font");
    ASSERT_TRUE(second);
    // Every set ends with this same face, so glyphs missing from the chosen font can still be
    // found. The check after it makes sure that there are exactly two entries.
    EXPECT_STREQ(second->Attribute("face-name"), "unifont Medium");
    EXPECT_EQ(second->NextSiblingElement("Font"), nullptr);
    firstFaces.push_back(first->Attribute("face-name"));
  }
  EXPECT_EQ(firstFaces[0], "Liberation Serif Bold");
  EXPECT_EQ(firstFaces[1], "A&B <Condensed> \"Wide\"");
  // An empty face name is still written as an attribute with an empty value; the set keeps its
  // place and its fallback.
  EXPECT_EQ(firstFaces[2], "");
  EXPECT_EQ(firstFaces[3], "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_EQ(firstFaces[13], "DejaVu Sans Book");
  EXPECT_EQ(firstFaces[14], "DejaVu Sans Bold");
  EXPECT_EQ(firstFaces[15], "DejaVu Sans Oblique");
  // Plain ASCII names are written byte for byte.
  EXPECT_NE(def.text.find("    <Font face-name=\"Liberation Serif Bold\" />\n"), std::string::npos);
}

TEST_F(MapDefinitionTest, NoInstalledRegionWritesNothingAndRemovesAnOldFile) {
  Write(0);
  // The file must exist first, otherwise its absence after the second write would prove nothing.
  ASSERT_TRUE(Exists(path));
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = 0;
  EXPECT_EQ(Write(0), 0);
  EXPECT_FALSE(Exists(path));
}

TEST_F(MapDefinitionTest, UnwritableFileGivesZeroAndLeavesNoStaleDefinition) {
  std::string missingFolder = folder + "no/such/folder/osmdef.xml";
  EXPECT_EQ(WriteMapDefinition(missingFolder.c_str(), 0), 0);
  EXPECT_FALSE(Exists(missingFolder));

  // A write that fails half-way (here: the temporary name is taken by a
  // folder) must not leave the previous definition for the caller to load.
  ASSERT_EQ(Write(0), 1);
  ASSERT_TRUE(Exists(path));
  // The writer fills a file with the suffix .part first. A folder of that name blocks it, so the
  // write fails before the finished file could be replaced.
  ASSERT_EQ(mkdir((path + ".part").c_str(), 0700), 0);
  EXPECT_EQ(Write(0), 0);
  EXPECT_FALSE(Exists(path));
  rmdir((path + ".part").c_str());
  // Once the obstacle is gone the same call succeeds, so a failed write leaves no lasting state
  // behind.
  EXPECT_EQ(Write(0), 1);

  EXPECT_EQ(WriteMapDefinition(nullptr, 0), 0);
  EXPECT_EQ(WriteMapDefinition("", 0), 0);
  // Classes run from 0 to 122; -1 and 123 are the nearest numbers outside on either side.
  EXPECT_EQ(Write(-1), 0);
  EXPECT_EQ(Write(123), 0);
}

TEST_F(MapDefinitionTest, OversizedDefinitionIsAbandoned) {
  // Every layer repeats the data folder: a folder name of 200 kB makes class
  // 82 over eight regions far larger than the limit.
  Write(82);
  ASSERT_TRUE(Exists(path));
  // Even a single layer for each of the eight regions would repeat the 200,000 letters eight
  // times, which makes 1.6 million characters.
  DatabaseFolder = "/" + std::string(200000, 'd') + "/";
  for (int b = 0; b < kRegionCount; ++b) RegionInstalled[b] = 1;
  EXPECT_EQ(Write(82), 0);
  EXPECT_FALSE(Exists(path));
}

TEST_F(MapDefinitionTest, EmptyDataFolderCountsAsEmpty) {
  Write(0);
  DatabaseFolder.clear();
  EXPECT_EQ(Write(0), 0);
  EXPECT_FALSE(Exists(path));
}

TEST_F(MapDefinitionTest, DataFolderIsEscapedAndEndsInASlash) {
  // The folder is given without its final slash, and the expected path has exactly one before
  // world.
  DatabaseFolder = "/data/R&D <maps>";
  Write(2);
  Definition def(path);
  ASSERT_TRUE(def.ok);
  EXPECT_EQ(LayerParameter(def.Layer("world_highpolygon"), "file"),
            "/data/R&D <maps>/world/world.shp");
}

TEST_F(MapDefinitionTest, ResultFlagOfTheFrameGroups) {
  // For classes 0 and 2, transparentAreas 2 leaves nothing to draw, while 1 still draws class 0.
  // Class 119 depends on the borders instead: either switch alone gives 1, even with
  // transparentAreas at 2.
  struct Case {
    int layerClass, transparentAreas, countryBorders, federalBorders, result;
  } cases[] = {
      {0, 0, 0, 0, 1}, {0, 1, 0, 0, 1}, {0, 2, 0, 0, 0},   {2, 0, 0, 0, 1},
      {2, 2, 0, 0, 0}, {119, 0, 0, 0, 0}, {119, 0, 1, 0, 1}, {119, 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    MapStyle.transparentAreas = uint8_t(c.transparentAreas);
    MapStyle.showCountryBorders = uint8_t(c.countryBorders);
    MapStyle.showFederalBorders = uint8_t(c.federalBorders);
    EXPECT_EQ(Write(c.layerClass), c.result) << c.layerClass << " " << c.transparentAreas;
    // A definition with nothing to draw is still complete.
    Definition def(path);
    // Result 0 has two meanings. Here the file exists and is complete but draws nothing; after a
    // failure there is no file. Only the file's presence tells the two apart.
    EXPECT_TRUE(def.ok) << c.layerClass;
  }
}

// Every layer names only styles its definition holds, whatever is switched
// off: the one-way arrows, the symbol groups, the low world polygons that
// full detail leaves out, the borders.
TEST_F(MapDefinitionTest, LayersNameOnlyStylesTheDefinitionHolds) {
  // Variant 0 has the switches off, variant 1 has them on, and variant 2 has them off again but
  // with full detail and the preview view mode. The state is set up anew each time so that no
  // variant inherits from the one before.
  for (int variant = 0; variant < 3; ++variant) {
    SetUpMainWriterState("/data/tervisol/");
    const uint8_t on = variant == 1 ? 1 : 0;
    MapStyle.showDirections = MapStyle.showStations = MapStyle.showOtherSymbols = on;
    MapStyle.showTourismSymbols = MapStyle.showCountryBorders = on;
    MapStyle.maxDetails = variant == 2 ? 1 : 0;
    ViewMode = variant == 2 ? 0 : 1;
    for (int layerClass = 0; layerClass < kLayerClassCount; ++layerClass) {
      // A class is skipped only when no file was left. A definition with result 0 but a file on
      // disk is still checked, since its layers could name missing styles too.
      if (Write(layerClass) == 0 && !Exists(path)) continue;
      Definition def(path);
      ASSERT_TRUE(def.ok) << layerClass;
      const std::vector<std::string> styles = def.StyleNames();
      for (TiXmlElement* layer : def.Children("Layer"))
        for (const std::string& name : LayerStyleNames(layer))
          EXPECT_NE(std::find(styles.begin(), styles.end(), name), styles.end())
              << "class " << layerClass << " variant " << variant << ": layer "
              << layer->Attribute("name") << " names style " << name;
    }
  }
}

TEST_F(MapDefinitionTest, TreeSymbolsFollowTheDefinitionsOwnScale) {
  MapStyle.showTrees = 1;
  struct Case {
    int width;
    const char* transform;  // nullptr: from the scale of the record's area and size
  } cases[] = {
      {800, "scale(0.100000)"},  // about 1:80000: the smallest symbols
      {40000, nullptr},          // about 1:2300
      {12000, nullptr},
      // A degenerate image size gives no usable scale: still a finite text.
      {0, "scale(0.100000)"},
      {-5, "scale(0.100000)"},
  };
  for (const Case& c : cases) {
    // A larger image over the same area means a smaller scale denominator, so the width alone
    // steers the symbol size.
    MapStyle.imageWidth = MapStyle.imageHeight = c.width;
    std::string want = c.transform ? c.transform : "";
    if (!c.transform) {
      double scale = getScaleDenominator(MainMapContext, MapStyle.areaWest, MapStyle.areaNorth,
                                         MapStyle.areaEast, MapStyle.areaSouth, c.width, c.width,
                                         MapStyle.projection);
      // The factor is 2500 divided by the scale, but not below 0.1, a floor reached at 25000. A
      // scale of 5000 would give scale(0.500000). The assertion keeps these cases under 25000,
      // where the floor does not hide the calculation.
      ASSERT_LT(scale, 2500.0 / 0.1);
      want = Format("scale(%f)", double(float(2500.0 / scale)));
    }
    ASSERT_EQ(Write(118), 1);
    std::string text = ReadFileText(path);
    EXPECT_NE(text.find(want), std::string::npos) << c.width << " " << want;
    // This searches the whole file, so a path or name containing these letters would fail it as
    // well.
    EXPECT_EQ(text.find("nan"), std::string::npos) << c.width;
    EXPECT_EQ(text.find("inf"), std::string::npos) << c.width;
  }
}

TEST_F(MapDefinitionTest, MainThreadAndWorkerWriteTheSameText) {
  WorkerDefinitionWriter worker;
  worker.style = MapStyle;
  worker.databaseFolder = DatabaseFolder;
  worker.regionFlags[7] = 1;
  std::string workerPath = folder + "osmdef_3.xml";
  MapStyle.backgroundMode = 2;
  // The worker received its style before backgroundMode was changed, so the change has to be made
  // on both sides. Without it the two texts would be built from different records.
  worker.style.backgroundMode = 2;
  for (int layerClass : {0, 2, 5, 35, 59, 70, 75, 81, 82, 83, 90, 99, 112, 118, 119, 121, 122}) {
    int a = Write(layerClass);
    int b = worker.WriteMapDefinition(workerPath.c_str(), layerClass);
    EXPECT_EQ(a, b) << layerClass;
    // The two writers use different file names, so equal text also shows that the output path does
    // not get into the definition.
    EXPECT_EQ(ReadFileText(path), ReadFileText(workerPath)) << layerClass;
  }
  EXPECT_GT(worker.scaleDenominator, 0.0);
  // The scratch text still holds the last definition written, that of class 122, the final one in
  // the list.
  EXPECT_EQ(worker.writerScratch, ReadFileText(workerPath));
}

TEST_F(MapDefinitionTest, WorkersWriteAtTheSameTimeWithoutInterfering) {
  MapStyle.sortCitiesBySize = 1;
  MapStyle.alternativeLanguage = 2;
  // The reference texts are finished before any thread starts. The main writer uses shared
  // globals, so running it beside the workers would mix two questions in one test.
  std::vector<std::string> reference(kLayerClassCount);
  std::vector<int> referenceResult(kLayerClassCount);
  for (int c = 0; c < kLayerClassCount; ++c) {
    referenceResult[c] = Write(c);
    reference[c] = ReadFileText(path);
  }
  constexpr int kWorkers = 6;
  std::vector<std::unique_ptr<WorkerDefinitionWriter>> workers;
  // Each thread appends only to its own list, so no lock is needed; the lists are read after all
  // threads have been joined.
  std::vector<std::string> mismatches[kWorkers];
  for (int w = 0; w < kWorkers; ++w) {
    workers.push_back(std::make_unique<WorkerDefinitionWriter>());
    workers[w]->style = MapStyle;
    workers[w]->databaseFolder = DatabaseFolder;
    workers[w]->regionFlags[7] = 1;
  }
  std::vector<std::thread> threads;
  for (int w = 0; w < kWorkers; ++w)
    threads.emplace_back([&, w] {
      std::string own = folder + "osmdef_" + std::to_string(w) + ".xml";
      // The second round writes class 0 straight after the last class, which shows whether
      // anything left over from an earlier definition changes a later one.
      for (int round = 0; round < 2; ++round)
        for (int c = 0; c < kLayerClassCount; ++c) {
          int r = workers[w]->WriteMapDefinition(own.c_str(), c);
          if (r != referenceResult[c] || ReadFileText(own) != reference[c])
            mismatches[w].push_back(std::to_string(c));
        }
    });
  for (std::thread& t : threads) t.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_TRUE(mismatches[w].empty()) << "worker " << w;
}

TEST_F(MapDefinitionTest, WorkerWithoutDataFolderAnswersEmpty) {
  WorkerDefinitionWriter worker;
  worker.style = MapStyle;
  worker.regionFlags[7] = 1;
  // The file does not exist in the fresh scratch folder, so no data folder can be read. The worker
  // then has an empty folder and must answer 0 without creating a file.
  SetRegistryFilePath(folder + "no-registry.ini");
  EXPECT_EQ(ReadWorkerDatabaseFolder(worker), -1);
  EXPECT_TRUE(worker.databaseFolder.empty());
  std::string workerPath = folder + "osmdef_1.xml";
  EXPECT_EQ(worker.WriteMapDefinition(workerPath.c_str(), 0), 0);
  EXPECT_FALSE(Exists(workerPath));

  // The stored value uses backslashes. The checks below want them all turned into forward slashes,
  // with one at the end, because file names are appended directly.
  ASSERT_EQ(RegistryWriteString(kRegKeyDataBase, kRegValueDataBaseDir, u"C:\\Karten\\Daten\\"), 0);
  EXPECT_EQ(ReadWorkerDatabaseFolder(worker), 0);
  EXPECT_EQ(worker.databaseFolder.back(), '/');
  EXPECT_EQ(worker.databaseFolder.find('\\'), std::string::npos);
  EXPECT_EQ(worker.WriteMapDefinition(workerPath.c_str(), 0), 1);
  // The registry path is set apart from the worker object and would outlast it, so it is cleared
  // here for the tests that follow.
  SetRegistryFilePath("");
}

}  // namespace
