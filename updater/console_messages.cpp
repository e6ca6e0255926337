// Messages of the update program on a terminal: the text on the standard
// error stream, a question's answer from the standard input.
#include <cstdio>
#include <cstring>

#include "updater/updater.h"

UpdaterMessageFunction UpdaterMessage = ConsoleUpdaterMessage;

int ConsoleUpdaterMessage(const char* caption, const char* text, int buttons) {
  std::fprintf(stderr, "%s\n%s\n", caption, text);
  if (buttons == kUpdaterOk) return 1;
  std::fprintf(stderr, buttons == kUpdaterYesNo ? "[Ja/Yes | Nein/No]: " : "[OK | Abbrechen/Cancel]: ");
  std::fflush(stderr);
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 0;
  line[std::strcspn(line, "\r\n")] = 0;
  for (char* p = line; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
  for (const char* yes : {"y", "yes", "j", "ja", "o", "ok"})
    if (std::strcmp(line, yes) == 0) return 1;
  return 0;
}
