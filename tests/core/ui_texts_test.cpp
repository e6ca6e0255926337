// The localised text table: completeness and shape of every translation,
// the file-chooser filters, and the choice of language.
#include <climits>
#include <string>
#include <vector>

#include "core/core.h"
#include "test_support.h"

namespace {

// Checks the language arrays directly, with the English row of the same id as the reference, so a
// translation is judged by its structure: emptiness, bars, line breaks and printf conversions. A
// second group of tests goes through GetUiText, whose result depends on the globals UiLanguage and
// SystemLanguageId, and runs in a fixture that puts both back afterwards. The helpers in between
// turn a table entry into comparable pieces. They rely on the size field counting UTF-16 units
// with the terminator included.
struct Language {
  const char* name;
  const UiText* table;
};
const Language kLanguages[] = {
    {"German", UiTextsGerman},
    {"English", UiTextsEnglish},
    {"French", UiTextsFrench},
    {"Italian", UiTextsItalian},
};

// These texts contain NULs between their parts, so checks that treat a text as one NUL-terminated
// string must skip them. The same ids are listed again in the filter test; a new filter text has
// to be added in both places.
bool IsFilterText(int id) {
  return id == 58 || id == 59 || id == 60 || id == 61 || id == 62 || id == 466;
}

// Built from the stored size, not by searching for a NUL, so an embedded NUL stays visible to the
// caller. The size must be at least 1, otherwise the unsigned subtraction wraps.
std::u16string Body(const UiText& t) { return std::u16string(t.text, t.size - 1); }

// Used only to make failure messages readable. Units are encoded one at a time, for example ö
// (0x00F6) becomes the bytes C3 B6.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The printf conversions of a format text in order, "%%" included.
std::vector<std::u16string> Conversions(const std::u16string& s) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'%') continue;
    size_t j = i + 1;
    // "%%" is kept in the list, so a translation that loses an escaped percent sign differs from
    // the English one. Moving i to the second sign stops it from being read as the start of
    // another conversion.
    if (j < s.size() && s[j] == u'%') {
      out.push_back(u"%%");
      i = j;
      continue;
    }
    while (j < s.size() && std::u16string_view(u"-+ #0").find(s[j]) != std::u16string_view::npos) ++j;
    while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
    if (j < s.size() && s[j] == u'.') {
      ++j;
      while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
    }
    while (j < s.size() && std::u16string_view(u"hlLzjt").find(s[j]) != std::u16string_view::npos) ++j;
    if (j < s.size()) ++j;  // the conversion letter
    // The whole specification is kept, flags, width and precision included: "%d° %02d'" gives "%d"
    // and "%02d", so a translation with "%2d" would not match. A lone "%" at the end gives just
    // "%".
    out.push_back(s.substr(i, j - i));
    // The loop's own increment then lands on the first unit after the conversion.
    i = j - 1;
  }
  return out;
}

size_t Count(const std::u16string& s, char16_t c) {
  size_t n = 0;
  for (char16_t x : s) n += (x == c);
  return n;
}

// Splits a filter text at its NULs (the final double NUL not included).
std::vector<std::u16string> FilterParts(const UiText& t) {
  std::vector<std::u16string> parts;
  std::u16string part;
  // Written as i + 2 < size because size - 2 would wrap for sizes below 2. With "N", NUL, "P",
  // NUL, NUL the size is 5 and i runs from 0 to 2, which leaves out both closing NULs.
  for (uint32_t i = 0; i + 2 < t.size; ++i) {
    if (t.text[i] == 0) {
      parts.push_back(part);
      part.clear();
    } else {
      part += t.text[i];
    }
  }
  // The last pattern has no NUL inside the scanned range, so it is added here. This also means the
  // result always has at least one part, even if that part is empty.
  parts.push_back(part);
  return parts;
}

// Both globals outlive a single test, so a language set here would otherwise leak into later ones.
// GoogleTest calls TearDown even when an ASSERT ends the test body early.
class UiTextLanguageGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLanguage_ = UiLanguage;
    savedSystem_ = SystemLanguageId;
  }
  void TearDown() override {
    UiLanguage = savedLanguage_;
    SystemLanguageId = savedSystem_;
  }
  int savedLanguage_ = 0;
  uint16_t savedSystem_ = 0;
};

}  // namespace

TEST(UiTexts, EveryIdHasATextOfTheSameShapeInEveryLanguage) {
  for (const Language& lang : kLanguages) {
    for (int id = 0; id < UiTextCount; ++id) {
      SCOPED_TRACE(std::string(lang.name) + " text " + std::to_string(id));
      const UiText& t = lang.table[id];
      const UiText& en = UiTextsEnglish[id];
      // These three are ASSERTs because the lines below dereference the text and subtract from its
      // size. A failure ends the whole test, so later ids and languages are not checked in that
      // run.
      ASSERT_NE(t.text, nullptr);
      ASSERT_GE(t.size, 1u);
      ASSERT_EQ(t.text[t.size - 1], 0);
      // A text may be empty only where the English one is empty too.
      EXPECT_EQ(t.size > 1, en.size > 1);
      if (IsFilterText(id)) continue;
      std::u16string body = Body(t), english = Body(en);
      // length() stops at the first NUL while the body spans the stored size, so the two agree
      // only if no NUL lies inside.
      EXPECT_EQ(std::char_traits<char16_t>::length(t.text), body.size()) << "text holds a NUL";
      // Bars separate the entries of a choice list. Text 66 has four of them for five choices, and
      // a missing bar would shift the meaning of the later positions.
      EXPECT_EQ(Count(body, u'|'), Count(english, u'|')) << Utf8(body);
      EXPECT_EQ(Count(body, u'\n'), Count(english, u'\n')) << Utf8(body);
      EXPECT_EQ(Conversions(body), Conversions(english)) << Utf8(body);
      // A source file saved in the wrong encoding shows up as "Ã" pairs or
      // replacement characters.
      EXPECT_EQ(body.find(u'\u00C3'), std::u16string::npos) << Utf8(body);
      EXPECT_EQ(body.find(u'\uFFFD'), std::u16string::npos) << Utf8(body);
    }
  }
}

TEST(UiTexts, TheEmptyTextIsEmptyEverywhere) {
  for (const Language& lang : kLanguages) {
    EXPECT_EQ(lang.table[16].size, 1u) << lang.name;
    EXPECT_EQ(lang.table[16].text[0], 0) << lang.name;
  }
}

TEST(UiTexts, FilterTextsAreNamePatternPairsEndedByTwoNuls) {
  const int ids[] = {58, 59, 60, 61, 62, 466};
  for (int id : ids) {
    const std::vector<std::u16string> english = FilterParts(UiTextsEnglish[id]);
    for (const Language& lang : kLanguages) {
      SCOPED_TRACE(std::string(lang.name) + " filter " + std::to_string(id));
      const UiText& t = lang.table[id];
      // Five units are the smallest valid list: a one-unit name, its NUL, a one-unit pattern and
      // two closing NULs. It also keeps the size - 3 index below in range.
      ASSERT_GE(t.size, 5u);
      EXPECT_EQ(t.text[t.size - 2], 0);
      EXPECT_NE(t.text[t.size - 3], 0) << "a pair list ends after its last pattern";
      std::vector<std::u16string> parts = FilterParts(t);
      ASSERT_EQ(parts.size() % 2, 0u);
      // Equal counts are needed before english[i + 1] can be read in the loop below.
      ASSERT_EQ(parts.size(), english.size());
      for (size_t i = 0; i < parts.size(); i += 2) {
        EXPECT_FALSE(parts[i].empty()) << "pair " << i / 2 << " has no name";
        // A star in a name would mean that names and patterns have slipped out of step.
        EXPECT_EQ(parts[i].find(u'*'), std::u16string::npos) << Utf8(parts[i]);
        // Patterns are file patterns, the same in every language.
        EXPECT_EQ(parts[i + 1], english[i + 1]);
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test.
        EXPECT_EQ(parts[i + 1].rfind(u"*.", 0), 0u) << Utf8(parts[i + 1]);
      }
    }
  }
  const std::vector<std::u16string> gps = FilterParts(UiTextsEnglish[62]);
  // Twelve pairs make 24 parts: indexes 0 and 1 hold the combined entry, 22 and 23 the last single
  // type.
  ASSERT_EQ(gps.size(), 24u);  // all formats, then the eleven types alone
  EXPECT_EQ(gps[0], u"All GPS formats");
  EXPECT_EQ(gps[1], u"*.crs;*.g7t;*.gpx;*.kml;*.kmz;*.log;*.ovl;*.tcx;*.tk;*.trk;*.txt");
  EXPECT_EQ(gps[22], u"TXT");
  EXPECT_EQ(gps[23], u"*.txt");
  EXPECT_EQ(FilterParts(UiTextsEnglish[60])[1], u"*.bmp;*.jpg;*.png;*.ppm;*.tga;*.tif;*.webp");
  EXPECT_EQ(FilterParts(UiTextsEnglish[466])[1], u"*.prs;*.prj");
}

// The structural checks cannot notice two texts swapped between ids or languages, so exact
// wordings are pinned here for a sample of ids.
TEST(UiTexts, RowsGivenForEveryLanguage) {
  struct Row {
    int id;
    const char16_t* german;
    const char16_t* english;
    const char16_t* french;
    const char16_t* italian;
  };
  const Row rows[] = {
      {27, u"Ok", u"Ok", u"Ok", u"Ok"},
      {28, u"Abbrechen", u"Cancel", u"Arrêter", u"Annulla"},
      {29, u"Wiederholen", u"Retry", u"Recommencer", u"Riprova"},
      {30, u"Ja", u"Yes", u"Oui", u"Si"},
      {31, u"Nein", u"No", u"Non", u"No"},
      {45, u"Das Projekt vor dem Verlassen des Programmes speichern?", u"Save project before exit?",
       u"Voulez-vous enregistrer votre projet avant de fermer le programme?",
       u"Salvare il progetto prima di uscire?"},
      {46, u"Möchten Sie wirklich Tervisol beenden?", u"Do you really want to quit?",
       u"Voulez-vous vraiment quitter Tervisol?", u"Vuoi realmente uscire?"},
      {66, u"Automatisch|Deutsch|English|Français|Italiano", u"Automatic|Deutsch|English|Français|Italiano",
       u"Automatique|Deutsch|English|Français|Italiano", u"Automatica|Tedesco|Inglese|Francese|Italiano"},
      {382, u"Karte wird erstellt...", u"Map will be created...", u"Création de la carte...",
       u"La mappa è in fase di creazione..."},
      {386, u"Vorschau", u"Preview", u"Aperçu", u"Anteprima"},
      {387, u"Vollbild", u"Full screen", u"Image", u"Full screen"},
      {439, u"Neues Projekt erstellen", u"Create new project", u"Créer un nouveau projet",
       u"Creare un nuovo progetto"},
      {440, u"Vorhandenes Projekt öffnen", u"Open existing project", u"Ouvrir un projet existant",
       u"Aprire un progetto esistente"},
      {441, u"Letztes Projekt öffnen", u"Open last project", u"Ouvrir le dernier projet",
       u"Aprire l'ultimo progetto"},
      // Coordinates: only German writes east as "O"; the reader takes W and
      // S as the negative hemispheres in every language.
      {411, u"%d° %02d' %02d\" O", u"%d° %02d' %02d\" E", u"%d° %02d' %02d\" E", u"%d° %02d' %02d\" E"},
      {412, u"%d° %02d' %02d\" W", u"%d° %02d' %02d\" W", u"%d° %02d' %02d\" W", u"%d° %02d' %02d\" W"},
      {413, u"%d° %02d' %02d\" N", u"%d° %02d' %02d\" N", u"%d° %02d' %02d\" N", u"%d° %02d' %02d\" N"},
      {414, u"%d° %02d' %02d\" S", u"%d° %02d' %02d\" S", u"%d° %02d' %02d\" S", u"%d° %02d' %02d\" S"},
      {415, u"%3.6f°", u"%3.6f°", u"%3.6f°", u"%3.6f°"},
      {416, u"S %d° %2.4f", u"S %d° %2.4f", u"S %d° %2.4f", u"S %d° %2.4f"},
      {417, u"N %d° %2.4f", u"N %d° %2.4f", u"N %d° %2.4f", u"N %d° %2.4f"},
      {418, u"O %d° %2.4f", u"E %d° %2.4f", u"E %d° %2.4f", u"E %d° %2.4f"},
      {419, u"W %d° %2.4f", u"W %d° %2.4f", u"W %d° %2.4f", u"W %d° %2.4f"},
      {49, u"%d", u"%d", u"%d", u"%d"},
      {50, u"%d%%", u"%d%%", u"%d%%", u"%d%%"},
      {51, u"%d°", u"%d°", u"%d°", u"%d°"},
      {52, u"%1.2f", u"%1.2f", u"%1.2f", u"%1.2f"},
      // The program's own file chooser.
      {476, u"Datei öffnen", u"Open file", u"Ouvrir un fichier", u"Apri file"},
      {477, u"Datei speichern", u"Save file", u"Enregistrer le fichier", u"Salva file"},
      {481, u"existiert bereits. Ersetzen?", u"exists already. Replace it?",
       u"existe déjà. Le remplacer ?", u"esiste già. Sostituirlo?"},
      // The tile export's read failure, beside the write failure of text 12.
      {486, u"Fehler, die Datei konnte nicht gelesen werden!", u"Error, file could not be read!",
       u"Erreur, le fichier n'a pas pu être lu!", u"Errore, impossibile leggere il file!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("text " + std::to_string(r.id));
    EXPECT_EQ(std::u16string(UiTextsGerman[r.id].text), r.german);
    EXPECT_EQ(std::u16string(UiTextsEnglish[r.id].text), r.english);
    EXPECT_EQ(std::u16string(UiTextsFrench[r.id].text), r.french);
    EXPECT_EQ(std::u16string(UiTextsItalian[r.id].text), r.italian);
  }
  // The umlaut is one UTF-16 unit, not a UTF-8 byte pair.
  EXPECT_EQ(UiTextsGerman[46].text[1], char16_t{0x00F6});
  EXPECT_EQ(UiTextsEnglish[51].text[2], char16_t{0x00B0});
}

// Setting 0 follows the system language, where 7, 12 and 16 choose German, French and Italian and
// the other values tried give English. Settings 1 to 4 override the system. A setting outside 0 to
// 4 gives English without consulting the system: 5 with system 7 is not German.
TEST_F(UiTextLanguageGuard, LookupFollowsTheSettingOrTheSystemLanguage) {
  struct Case {
    int setting;
    uint16_t system;
    const UiText* expected;
  };
  const Case cases[] = {
      {0, 7, UiTextsGerman},   {0, 12, UiTextsFrench},  {0, 16, UiTextsItalian},
      {0, 9, UiTextsEnglish},  {0, 10, UiTextsEnglish}, {0, 0, UiTextsEnglish},
      {1, 12, UiTextsGerman},  {2, 7, UiTextsEnglish},  {3, 7, UiTextsFrench},
      {4, 7, UiTextsItalian},  {5, 7, UiTextsEnglish},  {-1, 7, UiTextsEnglish},
      {INT_MAX, 16, UiTextsEnglish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("setting " + std::to_string(c.setting) + ", system " + std::to_string(c.system));
    UiLanguage = c.setting;
    SystemLanguageId = c.system;
    // Both sides are pointers, so this demands the very entry of the expected table, not just
    // equal wording.
    EXPECT_EQ(GetUiText(28), c.expected[28].text);
    EXPECT_EQ(GetUiText(473), c.expected[473].text);
  }
  // A change of the setting takes effect at the next lookup.
  UiLanguage = 1;
  EXPECT_EQ(std::u16string(GetUiText(386)), u"Vorschau");
  UiLanguage = 3;
  EXPECT_EQ(std::u16string(GetUiText(386)), u"Aperçu");
}

TEST_F(UiTextLanguageGuard, IdsOutsideTheTableGiveTheEmptyText) {
  for (int language = 0; language <= 4; ++language) {
    UiLanguage = language;
    // UiTextCount is the first invalid id, one past the last row; the extremes catch a bounds
    // check that overflows or ignores the sign.
    for (int id : {-1, UiTextCount, UiTextCount + 1, INT_MIN, INT_MAX}) {
      const char16_t* t = GetUiText(id);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t[0], 0) << "language " << language << ", id " << id;
    }
  }
}
