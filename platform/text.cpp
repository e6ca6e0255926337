// UTF-16 <-> UTF-8 conversion, fixed-array UTF-16 helpers and number parsing
// that never looks at the locale.
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/platform.h"

namespace {

// Stands in for each malformed sequence in ToUtf8 and ToUtf16. Utf16ToUtf8 and Utf8ToUtf16 run the
// same decoders but stop at the first bad sequence with an empty result.
constexpr char32_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Expects a code point the decoders have already accepted: surrogates and values above U+10FFFF
// are not checked here. U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The 20 bits left after the subtraction are split ten and ten: U+1F600 leaves 0xF600, which
    // gives D83D DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one code point of UTF-16 at `i`; returns false for a lone surrogate
// (then `i` advances by one unit so the caller can replace it).
bool NextUtf16(std::u16string_view in, size_t& i, char32_t& cp) {
  char16_t c = in[i++];
  if (IsHighSurrogate(c)) {
    // The second unit is only peeked at. When it is no low surrogate it stays unread, so the next
    // call decodes it in its own right.
    if (i < in.size() && IsLowSurrogate(in[i])) {
      cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (in[i] - 0xDC00);
      ++i;
      return true;
    }
    return false;
  }
  if (IsLowSurrogate(c)) return false;
  cp = c;
  return true;
}

// Decodes one code point of UTF-8 at `i`. Rejects overlong forms, surrogates,
// values above U+10FFFF and truncated sequences; on failure `i` advances past
// the longest invalid prefix (at least one byte), as the Unicode "maximal
// subpart" practice for replacement characters.
bool NextUtf8(std::string_view in, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(in[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int length;
  char32_t value;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII. They end in the
  // last branch, as do stray continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    ++i;
    return false;
  }
  size_t j = i + 1;
  for (int k = 1; k < length; ++k, ++j) {
    if (j >= in.size()) {
      // The input ended inside a sequence: the whole tail counts as one error, and the caller's
      // loop ends.
      i = j;
      return false;
    }
    const auto b = static_cast<unsigned char>(in[j]);
    const unsigned char low = (k == 1) ? lo : 0x80;
    const unsigned char high = (k == 1) ? hi : 0xBF;
    if (b < low || b > high) {
      // The offending byte is not consumed, since it may start a valid character: E2 82 41 gives
      // one replacement and then "A".
      i = j;
      return false;
    }
    value = (value << 6) | (b & 0x3F);
  }
  i = j;
  cp = value;
  return true;
}

}  // namespace

bool Utf16ToUtf8(std::u16string_view in, std::string& out) {
  out.clear();
  // A first guess only: one unit can need three bytes, so the string may still grow.
  out.reserve(in.size() * 3 / 2 + 1);
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    if (!NextUtf16(in, i, cp)) {
      out.clear();
      return false;
    }
    AppendUtf8(out, cp);
  }
  return true;
}

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
  out.clear();
  // Enough for any input, as no UTF-8 byte yields more than one UTF-16 unit.
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    if (!NextUtf8(in, i, cp)) {
      out.clear();
      return false;
    }
    AppendUtf16(out, cp);
  }
  return true;
}

std::string ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size() * 3 / 2 + 1);
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    // A failed decode leaves cp unset but still advances i, so the replacement is appended and the
    // loop always ends.
    AppendUtf8(out, NextUtf16(in, i, cp) ? cp : kReplacement);
  }
  return out;
}

std::u16string ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp;
    AppendUtf16(out, NextUtf8(in, i, cp) ? cp : kReplacement);
  }
  return out;
}

// Returns cap when no NUL is found within it, so an array filled to the last unit is not read past
// its end.
size_t U16Length(const char16_t* s, size_t cap) {
  if (s == nullptr) return 0;
  size_t n = 0;
  while (n < cap && s[n] != 0) ++n;
  return n;
}

bool U16Copy(char16_t* dst, size_t cap, std::u16string_view src) {
  if (dst == nullptr || cap == 0) return false;
  // A NUL inside the view ends the text, as it would for a C string.
  size_t n = src.find(u'\0');
  if (n == std::u16string_view::npos) n = src.size();
  // Text that does not fit with its NUL is refused, not cut: a cap of 4 holds at most 3 units.
  if (n >= cap) {
    dst[0] = 0;
    return false;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  return true;
}

bool ParseDouble(std::string_view text, double& out) {
  // from_chars takes no leading '+'; we accept one, but not "+-1".
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  }
  if (text.empty()) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::general);
  // The whole text must be used up, so "1.5x" and "1.5 " fail, as does a value out of range. On
  // every failure `out` keeps its old value.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // "inf" and "nan" are no numbers for this program.
  if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

// Each %d takes the next entry of `ints` and each %f the next of `reals`, so both arrays must hold
// enough values in format order. `cap` must be at least 1, because the terminator is always
// written.
void FormatNumberText(char16_t* out, size_t cap, const char16_t* format, const int* ints,
                const double* reals) {
  std::u16string text;
  for (const char16_t* p = format; *p != 0; ++p) {
    if (*p != u'%') {
      text.push_back(*p);
      continue;
    }
    ++p;
    if (*p == u'%') {
      text.push_back(u'%');
      continue;
    }
    bool zeroPad = false;
    if (*p == u'0') {
      zeroPad = true;
      ++p;
    }
    // A precision of -1 means none was given and later becomes 6 decimals; a bare "." means 0.
    int width = 0, precision = -1;
    while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
    if (*p == u'.') {
      precision = 0;
      ++p;
      while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
    }
    char number[64];
    std::to_chars_result r{number, std::errc()};
    if (*p == u'd') {
      r = std::to_chars(number, number + sizeof number, *ints++);
    } else if (*p == u'f') {
      r = std::to_chars(number, number + sizeof number, *reals++, std::chars_format::fixed,
                        precision < 0 ? 6 : precision);
    } else {
      // A format ending inside a conversion must leave the loop here, or the loop's ++p would step
      // past the terminator.
      if (*p == 0) break;
      continue;  // an unknown conversion prints nothing
    }
    // A number too long for the buffer, such as 1e80 with %f, becomes empty text and only the
    // padding is printed.
    std::string digits(number, r.ec == std::errc() ? r.ptr : number);
    while (int(digits.size()) < width) {
      if (zeroPad) {
        // Zeros go after the minus sign: -42 with %05d grows to -042 and then -0042.
        const size_t at = (!digits.empty() && digits[0] == '-') ? 1 : 0;
        digits.insert(at, 1, '0');
      } else {
        digits.insert(0, 1, ' ');
      }
    }
    for (char c : digits) text.push_back(char16_t(c));
  }
  // Unlike U16Copy, this cuts text that is too long: "12345" with a cap of 4 leaves "123".
  const size_t n = text.size() < cap ? text.size() : cap - 1;
  std::memcpy(out, text.data(), n * sizeof(char16_t));
  out[n] = 0;
}

std::string FormatFixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so with sign and point at least 89
  // decimals fit. A longer result returns an empty string.
  char text[400];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                 decimals < 0 ? 0 : decimals);
  if (ec != std::errc()) return std::string();
  return std::string(text, end);
}

bool ParseInt(std::string_view text, long long& out) {
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  }
  if (text.empty()) return false;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // As in ParseDouble, trailing characters fail and `out` is then left alone; so does a value
  // beyond long long, such as 9223372036854775808.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}
