// Text track readers: NMEA logs, plain columns, TRK, G7T, TK and OVL files,
// read byte by byte through a buffered stream and cut into tokens.
//
// A token begins at the first character that is not a tab, carriage return or
// space (whatever it is, also a comma) and runs to the next separator of the
// reader, which is consumed. A line feed met before a token ends the line. A
// line feed right after a token's last character also ends the token and the
// line, so that files with bare line feeds read like files with CR LF.
// Tokens longer than the buffer keep their first kTokenBytes - 1 characters.
#include <cstring>

#include "core/core.h"
#include "places/places.h"

namespace {

constexpr size_t kTokenBytes = 4096;
char g_token[kTokenBytes];
size_t g_tokenLength = 0;
int g_lastSeparator = EOF;  // what ended the last token

enum TokenStatus {
  kTokenEnded = 0,    // ended by a separator (or a line feed, left for the next read)
  kTokenAtEof = 1,    // the end of the file cut it; it keeps what was read
  kLineEnd = 2,       // a line feed came before any token; the token is empty
  kEndOfFile = -1,    // the end of the file came before any token; the token is empty
};

bool IsBlank(int c) { return c == '\t' || c == '\r' || c == ' '; }

void Append(int c) {
  if (g_tokenLength + 1 < kTokenBytes) g_token[g_tokenLength++] = static_cast<char>(c);
  g_token[g_tokenLength] = 0;
}

void ClearToken() {
  g_tokenLength = 0;
  g_token[0] = 0;
}

// Reads the rest of a token whose first character `first` was read already.
int ReadTokenRest(std::FILE* f, int first, const char* separators) {
  ClearToken();
  Append(first);
  for (;;) {
    const int c = std::getc(f);
    g_lastSeparator = c;
    if (c == EOF) return kTokenAtEof;
    if (c == '\n') {
      std::ungetc(c, f);
      return kTokenEnded;
    }
    if (c != 0 && std::strchr(separators, c) != nullptr) return kTokenEnded;
    Append(c);
  }
}

int ReadToken(std::FILE* f, const char* separators) {
  ClearToken();
  int c;
  do c = std::getc(f);
  while (IsBlank(c));
  if (c == EOF) return kEndOfFile;
  if (c == '\n') return kLineEnd;
  return ReadTokenRest(f, c, separators);
}

constexpr char kBlankSeparators[] = "\t\r ";
constexpr char kCommaSeparators[] = "\t\r ,";
constexpr char kOvlSeparators[] = "\t\r =";

// Reads up to and including the next tab, line feed or carriage return;
// false at the end of the file.
bool SkipLine(std::FILE* f) {
  for (;;) {
    const int c = std::getc(f);
    if (c == EOF) return false;
    if (c == '\t' || c == '\n' || c == '\r') return true;
  }
}

// ReadTrackToken: blank separators; a field ends its line at a line feed.
int ReadTrackToken(std::FILE* f) { return ReadToken(f, kBlankSeparators); }

int Group(size_t position, size_t digits) {
  return ReadDigitGroup(g_token, g_tokenLength, position, digits);
}
double TokenNumberFrom(size_t position) {
  return position < g_tokenLength ? ReadTrackNumber(g_token + position) : 0.0;
}
long long TokenInteger() {
  const char* p = g_token;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  while (*p >= '0' && *p <= '9' && value < 1000000) value = value * 10 + (*p++ - '0');
  return negative ? -value : value;
}
double HhMmSsSeconds() { return double(Group(0, 2) * 3600 + Group(3, 2) * 60 + Group(6, 2)); }

struct TrackFile {
  std::FILE* f;
  explicit TrackFile(std::FILE* file) : f(file) {}
  ~TrackFile() {
    if (f != nullptr) std::fclose(f);
  }
};

// ---- NMEA ----------------------------------------------------------------------

void HandleNmeaField(int field, int pass) {
  TrackPoint* r = CurrentTrackRecord(pass);
  switch (field) {
    case 0: r->secondsOfDay = double(Group(0, 2) * 3600 + Group(2, 2) * 60 + Group(4, 2)); break;
    case 2: r->latitude = Group(0, 2) + TokenNumberFrom(2) / 60.0; break;
    case 3:
      if (g_token[0] == 'S' || g_token[0] == 's') r->latitude = -r->latitude;
      break;
    case 4: r->longitude = Group(0, 3) + TokenNumberFrom(3) / 60.0; break;
    case 5:
      if (g_token[0] == 'W' || g_token[0] == 'w') r->longitude = -r->longitude;
      break;
    case 8:
      r->day = ClampInt16(Group(0, 2));
      r->month = ClampInt16(Group(2, 2));
      r->year = ClampInt16(2000 + Group(4, 2));
      CompleteTrackPoint(pass);
      break;
    default: break;
  }
}

// ---- Plain columns ---------------------------------------------------------------

void HandleColumnField(int field, int pass) {
  TrackPoint* r = CurrentTrackRecord(pass);
  switch (field) {
    case 0: r->latitude = TokenNumberFrom(0); break;
    case 1: r->longitude = TokenNumberFrom(0); break;
    case 2: r->elevation = TokenNumberFrom(0); break;
    case 3:
      r->year = ClampInt16(Group(0, 4));
      r->month = ClampInt16(Group(4, 2));
      r->day = ClampInt16(Group(6, 2));
      CompleteTrackPoint(pass);
      break;
    default: break;
  }
}

int ReadPlainColumns(int pass) {
  BeginTrackPass(1);
  TrackFile file(OpenTrackFile(ChosenFilePath));
  if (file.f == nullptr) return -1;
  int field = 0;
  for (;;) {
    const int status = ReadToken(file.f, kCommaSeparators);
    if (status == kLineEnd) {
      field = 0;
      continue;
    }
    if (status == kEndOfFile) {
      HandleColumnField(field, pass);
      break;
    }
    if (g_token[0] == '#') {
      // A comment; at the end of the file the field being read still counts.
      if (status == kTokenAtEof || !SkipLine(file.f)) {
        ClearToken();
        HandleColumnField(field, pass);
        break;
      }
      field = 0;
      continue;
    }
    // A token cut by the end of the file is handled; the next read then
    // finds the end and handles the (empty) field after it.
    HandleColumnField(field++, pass);
  }
  return 0;
}

constexpr const char* kUpperMonths[11] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV"};
constexpr const char* kMixedMonths[11] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov"};

// Looks for the next character that is not blank, passing over line feeds
// (each counted in `lineFeeds`); EOF at the end of the file.
int NextRecordChar(std::FILE* f, int* lineFeeds) {
  for (;;) {
    const int c = std::getc(f);
    if (c == '\n') {
      if (lineFeeds) ++*lineFeeds;
      continue;
    }
    if (!IsBlank(c)) return c;
  }
}

}  // namespace

int ReadNmeaTrack(int pass) {
  BeginTrackPass(1);
  TrackFile file(OpenTrackFile(ChosenFilePath));
  if (file.f == nullptr) return -1;
  std::FILE* f = file.f;
  int field = 0;
  for (;;) {
    int status = ReadToken(f, kCommaSeparators);
    if (status == kLineEnd) {
      field = 0;
      continue;
    }
    if (status == kEndOfFile) {
      HandleNmeaField(field, pass);
      break;
    }
    if (g_token[0] == '$') {
      // "$GPRMC," opens a sentence: the character after the comma, whatever
      // it is, begins field 0. Other sentences are skipped.
      const bool rmc = status == kTokenEnded && g_lastSeparator == ',' &&
                       std::strcmp(g_token, "$GPRMC") == 0;
      if (!rmc) {
        if (status == kTokenAtEof || !SkipLine(f)) break;
        field = 0;
        continue;
      }
      const int c = std::getc(f);
      if (c == EOF) {
        ClearToken();
        HandleNmeaField(field, pass);
        break;
      }
      if (c == '\n') {  // the sentence ended right after its name
        std::ungetc(c, f);
        ClearToken();
        HandleNmeaField(field++, pass);
        continue;
      }
      status = ReadTokenRest(f, c, kCommaSeparators);
    } else if (g_token[0] == '@') {
      if (status == kTokenAtEof || !SkipLine(f)) break;
      field = 0;
      continue;
    }
    HandleNmeaField(field++, pass);
  }
  return 0;
}

int ReadTxtTrack(int pass) {
  if (pass == 1) {
    // A ".txt" file may hold NMEA sentences; plain columns otherwise.
    ClearTrackBlock();
    if (ReadNmeaTrack(1) == 0 && TrackPointCount >= 1) return 0;
    ClearTrackBlock();
  }
  return ReadPlainColumns(pass);
}

int ReadTrkTrack(int pass) {
  BeginTrackPass(1);
  TrackFile file(OpenTrackFile(ChosenFilePath));
  if (file.f == nullptr) return -1;
  std::FILE* f = file.f;
  for (;;) {
    const int c = NextRecordChar(f, nullptr);
    if (c == EOF) break;
    if (c != 'T') {
      if (!SkipLine(f)) break;
      continue;
    }
    if (ReadTokenRest(f, c, kBlankSeparators) == kTokenAtEof) break;
    TrackPoint* r = CurrentTrackRecord(pass);
    bool atEnd = false;
    for (int field = 0; field < 5; ++field) {
      const int status = atEnd ? kEndOfFile : ReadTrackToken(f);
      if (status == kTokenAtEof || status == kEndOfFile) atEnd = true;
      switch (field) {
        case 0: r->latitude = TokenNumberFrom(0); break;
        case 1: r->longitude = TokenNumberFrom(0); break;
        case 2:
          r->day = ClampInt16(Group(0, 2));
          r->month = ClampInt16(MonthOfAbbreviation(g_token, g_tokenLength, 3, kUpperMonths));
          r->year = ClampInt16(2000 + Group(7, 2));
          break;
        case 3: r->secondsOfDay = HhMmSsSeconds(); break;
        case 4: r->elevation = TokenNumberFrom(0); break;
      }
    }
    CompleteTrackPoint(pass);
    if (atEnd) break;
  }
  return 0;
}

int ReadG7tTrack(int pass) {
  BeginTrackPass(1);
  TrackFile file(OpenTrackFile(ChosenFilePath));
  if (file.f == nullptr) return -1;
  std::FILE* f = file.f;
  bool lineStart = true;
  for (;;) {
    int lineFeeds = 0;
    const int c = NextRecordChar(f, &lineFeeds);
    if (lineFeeds > 0) lineStart = true;
    if (c == EOF) break;
    if (c != 'T') {
      if (!SkipLine(f)) break;
      lineStart = true;
      continue;
    }
    if (!lineStart) {  // a "T" later in a line is passed over
      if (ReadTokenRest(f, c, kBlankSeparators) == kTokenAtEof) break;
      continue;
    }
    if (ReadTokenRest(f, c, kBlankSeparators) == kTokenAtEof) break;
    lineStart = false;
    TrackPoint* r = CurrentTrackRecord(pass);
    bool atEnd = false;
    for (int field = 0; field < 8; ++field) {
      const int status = atEnd ? kEndOfFile : ReadTrackToken(f);
      if (status == kTokenAtEof || status == kEndOfFile) atEnd = true;
      switch (field) {
        case 0:
        case 1: {
          // The hemisphere letter in front becomes the sign.
          const char south = field == 0 ? 'S' : 'W';
          if (g_tokenLength > 0) g_token[0] = (g_token[0] == south) ? '-' : '+';
          if (field == 0)
            r->latitude = TokenNumberFrom(0);
          else
            r->longitude = TokenNumberFrom(0);
          break;
        }
        case 3:
          r->month = ClampInt16(MonthOfAbbreviation(g_token, g_tokenLength, 0, kMixedMonths));
          break;
        case 4: r->day = ClampInt16(TokenInteger()); break;
        case 5: r->secondsOfDay = HhMmSsSeconds(); break;
        case 6: r->year = ClampInt16(TokenInteger()); break;
        case 7:
          if (g_token[0] == ';') g_token[0] = '0';
          r->elevation = TokenNumberFrom(0);
          break;
        default: break;
      }
    }
    CompleteTrackPoint(pass);
    if (atEnd) break;
  }
  return 0;
}

int ReadTkTrack(int pass) {
  BeginTrackPass(1);
  TrackFile file(OpenTrackFile(ChosenFilePath));
  if (file.f == nullptr) return -1;
  int field = 0;
  for (;;) {
    const int status = ReadToken(file.f, kCommaSeparators);
    if (status == kLineEnd) {
      field = 0;
      continue;
    }
    // A token cut by the end of the file is dropped.
    if (status == kEndOfFile || status == kTokenAtEof) break;
    TrackPoint* r = CurrentTrackRecord(pass);
    if (field == 0) {
      r->latitude = TokenNumberFrom(0);
    } else if (field == 1) {
      r->longitude = TokenNumberFrom(0);
      CompleteTrackPoint(pass);
    }
    ++field;
  }
  return 0;
}

int ReadOvlTrack(int pass) {
  BeginTrackPass(1);
  TrackFile file(OpenTrackFile(ChosenFilePath));
  if (file.f == nullptr) return -1;
  std::FILE* f = file.f;
  // Reads the next token, passing over line feeds; false at the end of the
  // file with nothing read.
  auto nextToken = [f](bool& atEof) {
    for (;;) {
      const int status = ReadToken(f, kOvlSeparators);
      if (status == kLineEnd) continue;
      atEof = (status == kTokenAtEof || status == kEndOfFile);
      return status != kEndOfFile;
    }
  };
  bool atEof = false;
  while (!atEof && nextToken(atEof)) {
    char key[32];
    const bool isX = std::strncmp(g_token, "XKoord", 6) == 0;
    const bool isY = std::strncmp(g_token, "YKoord", 6) == 0;
    if (!isX && !isY) continue;
    std::snprintf(key, sizeof key, "%cKoord%d", isX ? 'X' : 'Y', int(TrackPointCount));
    if (std::strcmp(g_token, key) != 0) continue;
    if (atEof || !nextToken(atEof)) ClearToken();
    TrackPoint* r = CurrentTrackRecord(pass);
    if (isX) {
      r->longitude = TokenNumberFrom(0);
    } else {
      r->latitude = TokenNumberFrom(0);
      CompleteTrackPoint(pass);
    }
  }
  return 0;
}
