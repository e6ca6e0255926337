// GPX tracks read as a stream: a small tokenizer walks the file in chunks
// and follows only the elements a GPX list is made of (trk, trkseg, trkpt;
// the first rte with its rtept and Garmin "gpxx:rpt" points; wpt; and their
// ele, time and cmt), so a 40 MB track needs a buffer of a megabyte beside
// its records instead of a TinyXML tree ten times the file.
//
// TinyXML decides what a GPX document holds. The tokenizer therefore accepts
// only markup whose TinyXML tree it knows for certain and declines the rest
// (unquoted or repeated attributes, character references and unknown
// entities, "</x >", declarations or DOCTYPEs inside elements, text after the
// last top-level element, a name with bytes above ASCII, a file that ends
// early, ...). The caller then reads the file with TinyXML, whose answer
// stands, so broken and unusual files give exactly the document reader's
// result. Where TinyXML's reading of text depends on the encoding it detected
// (a UTF-8 character that would swallow the next ASCII byte, the characters
// it skips as white space), the tokenizer declines as well.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "places/places.h"

namespace {

constexpr size_t kChunkBytes = size_t(1) << 20;
// Garmin route points are kept until their route point closes (its own
// record comes first even when its ele or time follow the extension).
constexpr size_t kMaxBufferedRoutePoints = 65536;

enum Step { kParsed, kNeedMore, kDecline };

enum Role : uint8_t {
  kOther,
  kRoot,
  kTrk,
  kTrkseg,
  kTrkpt,
  kRte,
  kRtept,
  kRouteExtensions,
  kRoutePointExtension,
  kRoutePoint,  // gpxx:rpt
  kWpt,
  kEle,
  kTime,
  kCmt,
};

enum List { kTracks, kRoute, kWaypoints, kListCount };

// A point whose element is open: what its children have given so far.
struct PendingPoint {
  double latitude = 0.0;
  double longitude = 0.0;
  double elevation = 0.0;
  TrackPoint date = {};  // day, month, year, secondsOfDay
  bool hasElevation = false;
  bool hasDate = false;
  // Only the first child of each name counts, as Child() finds it.
  bool eleSeen = false;
  bool timeSeen = false;
  bool cmtSeen = false;
  bool extensionsSeen = false;
};

struct OpenElement {
  size_t nameOffset;
  size_t nameLength;
  Role role;
  bool hasChild;   // a child node (text, CDATA, comment or element) was read
  bool innerSeen;  // the extensions element's first RoutePointExtension
};

struct GpxStream {
  std::FILE* file = nullptr;
  std::vector<char> buffer;
  size_t pos = 0;  // next unread byte
  size_t end = 0;  // end of the bytes read
  bool eof = false;
  bool utf8 = false;           // TinyXML's encoding: UTF-8 or byte by byte
  bool encodingKnown = false;  // a byte order mark or a declaration decided it

  std::vector<OpenElement> open;
  std::string names;  // names of the open elements, end to end

  int pass = 0;
  int fillList = -1;  // the list the fill pass writes; -1 while counting
  bool rootSeen = false;
  bool tracksSeen = false;
  bool routeSeen = false;
  bool routeHasPoint = false;
  bool waypointSeen = false;
  int64_t points[kListCount] = {};
  int32_t segments[kListCount] = {};
  bool segmentFirst = false;
  bool routeFirst = true;
  bool extensionSeen = false;
  PendingPoint point;  // the open trkpt, rtept or wpt
  PendingPoint extra;  // the open gpxx:rpt
  std::vector<PendingPoint> routeExtras;
  bool valueIsText = false;  // the open ele/time/cmt has text as its first child
  std::string value;

  // Scratch of the start tag being read.
  std::string lat, lon;
  bool hasLat = false, hasLon = false;
  std::vector<std::string_view> attributeNames;
};

// Byte classes: TinyXML's white space (isspace in the C locale), the
// characters of a name, and those that end a plain run of text.
enum : uint8_t { kSpace = 1, kLetter = 2, kNameChar = 4, kTextSpecial = 8 };
constexpr auto kByteClasses = [] {
  std::array<uint8_t, 256> table = {};
  for (int c : {' ', '\t', '\n', '\r', '\v', '\f'}) table[size_t(c)] = kSpace | kTextSpecial;
  for (int c = 'a'; c <= 'z'; ++c) table[size_t(c)] = kLetter | kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) table[size_t(c)] = kLetter | kNameChar;
  for (int c = '0'; c <= '9'; ++c) table[size_t(c)] = kNameChar;
  for (int c : {'_', '-', '.', ':'}) table[size_t(c)] = kNameChar;
  for (int c : {'&', '<', '"', '\''}) table[size_t(c)] |= kTextSpecial;
  for (int c = 0x80; c < 0x100; ++c) table[size_t(c)] = kTextSpecial;
  return table;
}();

bool IsSpace(unsigned char c) { return (kByteClasses[c] & kSpace) != 0; }
bool IsLetter(unsigned char c) { return (kByteClasses[c] & kLetter) != 0; }
bool IsNameStart(unsigned char c) { return IsLetter(c) || c == '_'; }
bool IsNameChar(unsigned char c) { return (kByteClasses[c] & kNameChar) != 0; }

// Bytes of a UTF-8 character by its lead byte, as TinyXML counts them.
int Utf8Length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 1;
}

Step Need(const GpxStream& s) { return s.eof ? kDecline : kNeedMore; }

// 1 when [p, e) starts with `literal`, 0 when it does not, -1 when the bytes
// end first.
int Match(const char* p, const char* e, std::string_view literal, bool ignoreCase = false) {
  for (size_t i = 0; i < literal.size(); ++i) {
    if (p + i >= e) return -1;
    char c = p[i];
    if (ignoreCase && c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != literal[i]) return 0;
  }
  return 1;
}

// More bytes behind the unread ones: 1 read, 0 end of file, -1 the file has a
// zero byte (the document reader refuses it) or cannot be read.
int Fill(GpxStream& s) {
  if (s.eof) return 0;
  if (s.pos > 0) {
    std::memmove(s.buffer.data(), s.buffer.data() + s.pos, s.end - s.pos);
    s.end -= s.pos;
    s.pos = 0;
  }
  if (s.end == s.buffer.size()) s.buffer.resize(s.buffer.size() * 2);
  const size_t n = std::fread(s.buffer.data() + s.end, 1, s.buffer.size() - s.end, s.file);
  if (n == 0) {
    if (std::ferror(s.file)) return -1;
    s.eof = true;
    return 0;
  }
  if (std::memchr(s.buffer.data() + s.end, 0, n) != nullptr) return -1;
  s.end += n;
  return 1;
}

// Text up to `stop` ('<' or the closing quote, not consumed) as TinyXML
// reads it: the five named entities decoded, and with `condense` every run
// of white space one space (leading white space is already passed over,
// trailing white space dropped).
Step ScanText(const GpxStream& s, const char*& q, const char* e, char stop, bool condense,
              std::string* out) {
  static constexpr struct {
    std::string_view text;
    char value;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  bool space = false;
  for (;;) {
    // A run of bytes that are copied as they stand.
    const char* run = q;
    while (q < e && (kByteClasses[static_cast<unsigned char>(*q)] & kTextSpecial) == 0) ++q;
    if (q > run) {
      if (space && out != nullptr) out->push_back(' ');
      space = false;
      if (out != nullptr) out->append(run, size_t(q - run));
    }
    if (q >= e) return Need(s);
    const unsigned char c = static_cast<unsigned char>(*q);
    if (c == static_cast<unsigned char>(stop)) return kParsed;
    if (condense && IsSpace(c)) {
      space = true;
      ++q;
      continue;
    }
    if (space && out != nullptr) out->push_back(' ');
    space = false;
    if (c == '&') {
      bool known = false;
      for (const auto& entity : kEntities) {
        const int m = Match(q, e, entity.text);
        if (m < 0) return Need(s);
        if (m == 1) {
          if (out != nullptr) out->push_back(entity.value);
          q += entity.text.size();
          known = true;
          break;
        }
      }
      if (!known) return kDecline;
      continue;
    }
    if (c >= 0x80 && s.utf8) {
      const int n = Utf8Length(c);
      if (e - q < n) return Need(s);
      for (int i = 1; i < n; ++i)
        if (static_cast<unsigned char>(q[i]) < 0x80) return kDecline;
      if (c == 0xEF) {
        const unsigned char b1 = static_cast<unsigned char>(q[1]);
        const unsigned char b2 = static_cast<unsigned char>(q[2]);
        if ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)))
          return kDecline;
      }
      if (out != nullptr) out->append(q, size_t(n));
      q += n;
      continue;
    }
    if (out != nullptr) out->push_back(char(c));
    ++q;
  }
}

PendingPoint& PointOf(GpxStream& s, Role parent) {
  return parent == kRoutePoint ? s.extra : s.point;
}

void StartPoint(GpxStream& s, PendingPoint& point) {
  point = PendingPoint();
  if (s.pass == 0) return;  // counting needs no values
  point.latitude = s.hasLat ? ReadTrackNumber(s.lat.c_str()) : 0.0;
  point.longitude = s.hasLon ? ReadTrackNumber(s.lon.c_str()) : 0.0;
}

void Emit(GpxStream& s, List list, const PendingPoint& point, bool segmentStart) {
  ++s.points[list];
  if (s.pass != 1 || s.fillList != list) return;
  TrackPoint* record = CurrentTrackRecord(1);
  record->latitude = point.latitude;
  record->longitude = point.longitude;
  if (point.hasElevation) record->elevation = point.elevation;
  if (point.hasDate) {
    record->day = point.date.day;
    record->month = point.date.month;
    record->year = point.date.year;
    record->secondsOfDay = point.date.secondsOfDay;
  }
  if (segmentStart) record->segmentStart = 1;
  CompleteTrackPoint(1);
}

Step CloseElement(GpxStream& s) {
  const OpenElement element = s.open.back();
  s.open.pop_back();
  s.names.resize(element.nameOffset);
  const Role parent = s.open.empty() ? kOther : s.open.back().role;
  const char* text = s.valueIsText ? s.value.c_str() : nullptr;
  if (s.pass == 0 && (element.role == kEle || element.role == kTime || element.role == kCmt))
    return kParsed;
  switch (element.role) {
    case kEle: {
      PendingPoint& point = PointOf(s, parent);
      point.hasElevation = true;
      point.elevation = text != nullptr ? ReadTrackNumber(text) : 0.0;
      break;
    }
    case kTime:
      PointOf(s, parent).hasDate = true;
      ReadIsoDateTime(text, &PointOf(s, parent).date);
      break;
    case kCmt:
      s.point.hasDate = true;
      ReadWaypointComment(text, &s.point.date);
      break;
    case kTrkpt:
      Emit(s, kTracks, s.point, s.segmentFirst);
      s.segmentFirst = false;
      break;
    case kRoutePoint:
      if (s.routeExtras.size() >= kMaxBufferedRoutePoints) return kDecline;
      s.routeExtras.push_back(s.extra);
      break;
    case kRtept: {
      const bool mark = s.routeFirst || s.extensionSeen;
      s.routeFirst = false;
      if (mark) ++s.segments[kRoute];
      Emit(s, kRoute, s.point, mark);
      for (const PendingPoint& extra : s.routeExtras) Emit(s, kRoute, extra, false);
      if (!s.routeExtras.empty()) s.extensionSeen = true;
      s.routeExtras.clear();
      break;
    }
    case kWpt: Emit(s, kWaypoints, s.point, false); break;
    default: break;
  }
  return kParsed;
}

// The role of a new element by its name and its parent's role; notes what
// the walk has met.
Role RoleOf(GpxStream& s, std::string_view name) {
  if (s.open.empty()) {
    if (name == "gpx" && !s.rootSeen) {
      s.rootSeen = true;
      return kRoot;
    }
    return kOther;
  }
  OpenElement& parent = s.open.back();
  switch (parent.role) {
    case kRoot:
      if (name == "trk") {
        s.tracksSeen = true;
        return kTrk;
      }
      if (name == "rte" && !s.routeSeen) {
        s.routeSeen = true;
        return kRte;
      }
      if (name == "wpt") {
        s.waypointSeen = true;
        StartPoint(s, s.point);
        return kWpt;
      }
      return kOther;
    case kTrk:
      if (name != "trkseg") return kOther;
      ++s.segments[kTracks];
      s.segmentFirst = true;
      return kTrkseg;
    case kTrkseg:
      if (name != "trkpt") return kOther;
      StartPoint(s, s.point);
      return kTrkpt;
    case kRte:
      if (name != "rtept") return kOther;
      s.routeHasPoint = true;
      StartPoint(s, s.point);
      return kRtept;
    case kRouteExtensions:
      if (name != "gpxx:RoutePointExtension" || parent.innerSeen) return kOther;
      parent.innerSeen = true;
      return kRoutePointExtension;
    case kRoutePointExtension:
      if (name != "gpxx:rpt") return kOther;
      StartPoint(s, s.extra);
      return kRoutePoint;
    case kTrkpt:
    case kRtept:
    case kRoutePoint:
    case kWpt: {
      PendingPoint& point = PointOf(s, parent.role);
      if (name == "ele" && !point.eleSeen) {
        point.eleSeen = true;
        return kEle;
      }
      if (name == "time" && !point.timeSeen && parent.role != kWpt) {
        point.timeSeen = true;
        return kTime;
      }
      if (name == "cmt" && !point.cmtSeen && parent.role == kWpt) {
        point.cmtSeen = true;
        return kCmt;
      }
      if (name == "extensions" && !point.extensionsSeen && parent.role == kRtept) {
        point.extensionsSeen = true;
        return kRouteExtensions;
      }
      return kOther;
    }
    default: return kOther;
  }
}

// A start tag "<name attr='value' ...>" or "<name .../>" at s.pos.
Step StartTag(GpxStream& s) {
  const char* const p = s.buffer.data() + s.pos;
  const char* const e = s.buffer.data() + s.end;
  const char* q = p + 1;
  const char* const name = q;
  for (;; ++q) {
    if (q >= e) return Need(s);
    if (!IsNameChar(static_cast<unsigned char>(*q))) break;
  }
  if (static_cast<unsigned char>(*q) >= 0x7F) return kDecline;
  const std::string_view elementName(name, size_t(q - name));
  s.hasLat = s.hasLon = false;
  s.attributeNames.clear();
  bool selfClosing = false;
  for (;;) {
    while (q < e && IsSpace(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    if (*q == '/') {
      if (++q >= e) return Need(s);
      if (*q != '>') return kDecline;
      ++q;
      selfClosing = true;
      break;
    }
    if (*q == '>') {
      ++q;
      break;
    }
    if (!IsNameStart(static_cast<unsigned char>(*q))) return kDecline;
    const char* const attribute = q;
    for (;; ++q) {
      if (q >= e) return Need(s);
      if (!IsNameChar(static_cast<unsigned char>(*q))) break;
    }
    if (static_cast<unsigned char>(*q) >= 0x7F) return kDecline;
    const std::string_view attributeName(attribute, size_t(q - attribute));
    for (std::string_view seen : s.attributeNames)
      if (seen == attributeName) return kDecline;
    s.attributeNames.push_back(attributeName);
    while (q < e && IsSpace(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    if (*q != '=') return kDecline;
    ++q;
    while (q < e && IsSpace(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    const char quote = *q;
    if (quote != '"' && quote != '\'') return kDecline;
    ++q;
    std::string* target = nullptr;
    if (s.pass == 0) {
      // counting needs no values
    } else if (attributeName == "lat") {
      target = &s.lat;
      s.hasLat = true;
    } else if (attributeName == "lon") {
      target = &s.lon;
      s.hasLon = true;
    }
    if (target != nullptr) target->clear();
    const Step step = ScanText(s, q, e, quote, false, target);
    if (step != kParsed) return step;
    ++q;  // the closing quote
  }

  // The whole tag is read: now it counts.
  if (!s.open.empty()) s.open.back().hasChild = true;
  const Role role = RoleOf(s, elementName);
  if (role == kEle || role == kTime || role == kCmt) {
    s.valueIsText = false;
    s.value.clear();
  }
  s.open.push_back({s.names.size(), elementName.size(), role, false, false});
  s.names.append(elementName);
  s.pos += size_t(q - p);
  // The document reader refuses a document nested deeper than this.
  if (s.open.size() > size_t(kMaxXmlDepth)) return kDecline;
  return selfClosing ? CloseElement(s) : kParsed;
}

// Passes over a construct that ends at the first `terminator` after `from`.
Step SkipTo(GpxStream& s, size_t from, std::string_view terminator) {
  const char* const p = s.buffer.data() + s.pos;
  const char* const e = s.buffer.data() + s.end;
  if (p + from > e) return Need(s);
  const void* found = memmem(p + from, size_t(e - p) - from, terminator.data(), terminator.size());
  if (found == nullptr) return Need(s);
  s.pos = size_t(static_cast<const char*>(found) - s.buffer.data()) + terminator.size();
  return kParsed;
}

// A "<!...>" or "<?...>" node TinyXML keeps as unknown: it ends at the first
// '>'. A quote inside is declined: the nesting check before TinyXML reads
// would pass over a quoted '>' where TinyXML stops.
Step SkipUnknown(GpxStream& s) {
  const char* const e = s.buffer.data() + s.end;
  for (const char* q = s.buffer.data() + s.pos + 2; q < e; ++q) {
    if (*q == '"' || *q == '\'') return kDecline;
    if (*q == '>') {
      s.pos = size_t(q + 1 - s.buffer.data());
      return kParsed;
    }
  }
  return Need(s);
}

// "<?xml ...?>" with only version, encoding and standalone in quotes. The
// first declaration at the top level sets TinyXML's encoding when no byte
// order mark did.
Step Declaration(GpxStream& s) {
  const char* const p = s.buffer.data() + s.pos;
  const char* const e = s.buffer.data() + s.end;
  if (std::memcmp(p, "<?xml", 5) != 0) return kDecline;
  const char* q = p + 5;
  if (q >= e) return Need(s);
  if (!IsSpace(static_cast<unsigned char>(*q)) && *q != '?') return kDecline;
  std::string encoding;
  for (;;) {
    while (q < e && IsSpace(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    if (*q == '?') {
      if (++q >= e) return Need(s);
      if (*q != '>') return kDecline;
      ++q;
      break;
    }
    if (*q == '>') {
      ++q;
      break;
    }
    const char* const name = q;
    while (q < e && IsLetter(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    const std::string_view attribute(name, size_t(q - name));
    if (attribute != "version" && attribute != "encoding" && attribute != "standalone")
      return kDecline;
    while (q < e && IsSpace(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    if (*q++ != '=') return kDecline;
    while (q < e && IsSpace(static_cast<unsigned char>(*q))) ++q;
    if (q >= e) return Need(s);
    const char quote = *q++;
    if (quote != '"' && quote != '\'') return kDecline;
    const char* const value = q;
    for (;; ++q) {
      if (q >= e) return Need(s);
      if (*q == quote) break;
      if (*q < 0x20 || *q > 0x7E || *q == '&' || *q == '<' || *q == '>') return kDecline;
    }
    if (attribute == "encoding") encoding.assign(value, size_t(q - value));
    ++q;
  }
  if (!s.encodingKnown) {
    s.encodingKnown = true;
    const char* enc = encoding.c_str();
    const char* encEnd = enc + encoding.size();
    s.utf8 = encoding.empty() || Match(enc, encEnd, "utf-8", true) == 1 ||
             Match(enc, encEnd, "utf8", true) == 1;
  }
  s.pos += size_t(q - p);
  return kParsed;
}

// One node at the top level of the document, at a '<'.
Step TopLevelNode(GpxStream& s) {
  const char* const p = s.buffer.data() + s.pos;
  const char* const e = s.buffer.data() + s.end;
  // TinyXML stops reading at text here and ignores the rest of the file.
  if (*p != '<') return kDecline;
  if (e - p < 2) return Need(s);
  if (p[1] == '?') {
    const int m = Match(p, e, "<?xml", true);
    if (m < 0) return Need(s);
    return m == 1 ? Declaration(s) : SkipUnknown(s);
  }
  if (p[1] == '!') {
    int m = Match(p, e, "<!--");
    if (m < 0) return Need(s);
    if (m == 1) return SkipTo(s, 4, "-->");
    m = Match(p, e, "<![CDATA[");
    if (m < 0) return Need(s);
    if (m == 1) return kDecline;
    return SkipUnknown(s);
  }
  if (IsNameStart(static_cast<unsigned char>(p[1]))) return StartTag(s);
  return kDecline;
}

// One node inside the innermost open element, at a byte that is no white
// space.
Step ContentNode(GpxStream& s) {
  const char* const p = s.buffer.data() + s.pos;
  const char* const e = s.buffer.data() + s.end;
  OpenElement& element = s.open.back();
  const bool capture = s.pass != 0 && !element.hasChild &&
                       (element.role == kEle || element.role == kTime || element.role == kCmt);
  if (*p != '<') {
    const char* q = p;
    if (capture) s.value.clear();
    const Step step = ScanText(s, q, e, '<', true, capture ? &s.value : nullptr);
    if (step != kParsed) return step;
    if (capture) s.valueIsText = true;
    element.hasChild = true;
    s.pos += size_t(q - p);
    return kParsed;
  }
  if (e - p < 2) return Need(s);
  if (p[1] == '/') {
    const size_t length = element.nameLength;
    if (size_t(e - p) < length + 3) return Need(s);
    if (std::memcmp(p + 2, s.names.data() + element.nameOffset, length) != 0 ||
        p[2 + length] != '>')
      return kDecline;
    s.pos += length + 3;
    return CloseElement(s);
  }
  if (p[1] == '!') {
    int m = Match(p, e, "<!--");
    if (m < 0) return Need(s);
    if (m == 1) {
      const Step step = SkipTo(s, 4, "-->");
      if (step == kParsed) element.hasChild = true;
      return step;
    }
    m = Match(p, e, "<![CDATA[");
    if (m < 0) return Need(s);
    if (m == 0) return kDecline;
    const size_t start = s.pos + 9;
    const Step step = SkipTo(s, 9, "]]>");
    if (step != kParsed) return step;
    if (capture) {
      s.value.assign(s.buffer.data() + start, s.pos - 3 - start);
      s.valueIsText = true;
    }
    element.hasChild = true;
    return kParsed;
  }
  if (IsNameStart(static_cast<unsigned char>(p[1]))) return StartTag(s);
  return kDecline;
}

// Reads the whole file; 0 or -1 as the document reader answers, or
// kGpxStreamDeclined. `list` receives the list the document gives.
int RunStream(GpxStream& s, int* list) {
  s.buffer.resize(kChunkBytes);
  while (s.end - s.pos < 3 && !s.eof)
    if (Fill(s) < 0) return kGpxStreamDeclined;
  if (s.end - s.pos >= 3 && std::memcmp(s.buffer.data() + s.pos, "\xEF\xBB\xBF", 3) == 0) {
    s.utf8 = true;
    s.encodingKnown = true;
    s.pos += 3;
  }
  for (;;) {
    for (;;) {
      while (s.pos < s.end && IsSpace(static_cast<unsigned char>(s.buffer[s.pos]))) ++s.pos;
      if (s.pos < s.end) break;
      const int filled = Fill(s);
      if (filled < 0) return kGpxStreamDeclined;
      if (filled == 0) {
        // The end of the file inside an element: TinyXML reports the
        // document broken.
        if (!s.open.empty()) return kGpxStreamDeclined;
        goto finished;
      }
    }
    const Step step = s.open.empty() ? TopLevelNode(s) : ContentNode(s);
    if (step == kDecline) return kGpxStreamDeclined;
    if (step == kNeedMore && Fill(s) <= 0) return kGpxStreamDeclined;
  }
finished:
  if (!s.rootSeen) return -1;
  if (s.tracksSeen) {
    *list = kTracks;
  } else if (s.routeSeen) {
    if (!s.routeHasPoint) return -1;
    *list = kRoute;
  } else if (s.waypointSeen) {
    *list = kWaypoints;
    s.segments[kWaypoints] = 1;
  } else {
    return -1;
  }
  if (s.points[*list] > kMaxTrackPoints) return kGpxStreamDeclined;
  return 0;
}

// What the count pass found, for the fill pass of the same file.
struct CountedFile {
  bool valid = false;
  int result = 0;  // of the count pass (kGpxStreamDeclined included)
  int list = -1;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
};
CountedFile g_counted;

bool SameFile(const CountedFile& counted, const struct stat& st) {
  return counted.valid && counted.device == st.st_dev && counted.inode == st.st_ino &&
         counted.size == st.st_size && counted.modified.tv_sec == st.st_mtim.tv_sec &&
         counted.modified.tv_nsec == st.st_mtim.tv_nsec;
}

int StreamPass(std::FILE* file, int pass, int fillList, int* list) {
  GpxStream s;
  s.file = file;
  s.pass = pass;
  s.fillList = fillList;
  BeginTrackPass(0);
  const int result = RunStream(s, list);
  if (result == 0) {
    TrackSegmentCount = s.segments[*list];
    if (pass == 0) TrackPointCount = int32_t(s.points[*list]);
  }
  return result;
}

}  // namespace

int StreamGpxTrack(int pass) {
  std::FILE* file = OpenTrackFile(ChosenFilePath);
  if (file == nullptr) return -1;
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || st.st_size > kMaxXmlTrackBytes) {
    std::fclose(file);
    return -1;
  }
  int list = -1;
  int result;
  if (pass == 0) {
    result = StreamPass(file, 0, -1, &list);
    g_counted = {true, result, list, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  } else {
    if (!SameFile(g_counted, st)) {
      // No count of this file: find its list first.
      g_counted.valid = false;
      result = StreamPass(file, 0, -1, &list);
      g_counted = {true, result, list, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
      std::rewind(file);
    }
    if (g_counted.result != 0) {
      result = g_counted.result;
    } else {
      const int fillList = g_counted.list;
      result = StreamPass(file, 1, fillList, &list);
      // The file changed between the passes: the document reader decides.
      if (result == 0 && list != fillList) result = kGpxStreamDeclined;
    }
    g_counted.valid = false;
  }
  std::fclose(file);
  return result;
}
