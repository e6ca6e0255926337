// Lookup of the localised interface texts. The texts themselves live in the
// data files ui_texts_data_<language>.cpp, one table per language.
#include "core/core.h"
#include "platform/platform.h"

int UiLanguage = 0;
uint16_t SystemLanguageId = 0;

void TakeSystemLanguage() {
  // Only the primary language matters; the sub-language (region) is dropped.
  SystemLanguageId = static_cast<uint16_t>(QuerySystemLanguageId() & 0xFF);
}

int UiTextLanguage() {
  switch (UiLanguage) {
    case 0:
      if (SystemLanguageId == 7) return 1;
      if (SystemLanguageId == 12) return 3;
      if (SystemLanguageId == 16) return 4;
      return 2;
    case 1:
    case 3:
    case 4:
      return UiLanguage;
    default:
      // A language value the program does not know (a newer or damaged
      // settings file) shows English.
      return 2;
  }
}

const char16_t* GetUiText(int id) {
  // Callers pass constant ids; a bad one must still not read past the table.
  if (id < 0 || id >= UiTextCount) return u"";
  switch (UiTextLanguage()) {
    case 1:
      return UiTextsGerman[id].text;
    case 3:
      return UiTextsFrench[id].text;
    case 4:
      return UiTextsItalian[id].text;
    default:
      return UiTextsEnglish[id].text;
  }
}
