// Appending to the definition text: a small printf whose numbers never follow
// the locale (Mapnik reads "0.50", whatever LC_NUMERIC says), XML escaping,
// and the size limit of one definition.
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "stylewriter/writer_context.h"

namespace {

// Expands printf-like formats and appends the outcome to the definition under a size limit.
// FormatInto does the expansion for both Out and Format, and AppendField places each converted
// value in its width. Out, OutText and OutEscaped ask Room before appending, so a piece goes in
// whole or not at all and no tag is cut in half. Once a piece does not fit, ctx.overflow stays set
// and later appends do nothing, so the text is usable only while that flag is false.
void Pad(std::string& out, size_t count, char c) { out.append(count, c); }

// Appends `body` with sign/prefix handling for width and flags.
void AppendField(std::string& out, std::string_view sign, std::string_view digits, int width,
                 bool leftAlign, bool zeroPad) {
  size_t len = sign.size() + digits.size();
  // The width is a minimum: a longer value is written in full with no padding.
  size_t padding = (width > 0 && size_t(width) > len) ? size_t(width) - len : 0;
  if (leftAlign) {
    out.append(sign);
    out.append(digits);
    Pad(out, padding, ' ');
  } else if (zeroPad) {
    out.append(sign);
    // Zeros go between sign and digits, so -5 in width 4 becomes "-005" and not "00-5".
    Pad(out, padding, '0');
    out.append(digits);
  } else {
    Pad(out, padding, ' ');
    out.append(sign);
    out.append(digits);
  }
}

void FormatInto(std::string& out, const char* format, va_list args) {
  for (const char* p = format; *p;) {
    if (*p != '%') {
      // Copies the whole run up to the next percent sign, or to the end, in one step.
      const char* next = std::strchr(p, '%');
      size_t n = next ? size_t(next - p) : std::strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    ++p;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    bool leftAlign = false, zeroPad = false, plus = false, space = false;
    // Flags may come in any order, and '#' is accepted without effect. A leading zero is taken
    // here, so "%02X" yields zeroPad and then width 2.
    for (;; ++p) {
      if (*p == '-') leftAlign = true;
      else if (*p == '0') zeroPad = true;
      else if (*p == '+') plus = true;
      else if (*p == ' ') space = true;
      else if (*p == '#') {
      } else break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    // -1 means no precision was given, which differs from 0: a bare "." gives 0.
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    int longs = 0;
    bool sizeT = false;
    // 'h' is skipped because short arguments reach a variadic function as int anyway. The other
    // lengths matter, since va_arg must name the type that was really passed.
    for (;; ++p) {
      if (*p == 'l') ++longs;
      else if (*p == 'z') sizeT = true;
      else if (*p == 'h') {
      } else break;
    }
    char conv = *p;
    // The format ended inside a conversion: stop before p moves past the terminator, without
    // reading an argument.
    if (conv == '\0') break;
    ++p;
    // Large enough for the longest %f text: 309 digits before the point, the point itself and at
    // most 60 decimals make 370 characters.
    char buf[400];
    switch (conv) {
      case 'd':
      case 'i': {
        long long v = longs >= 2 ? va_arg(args, long long)
                      : longs == 1 ? va_arg(args, long)
                      : sizeT      ? (long long)va_arg(args, size_t)
                                   : va_arg(args, int);
        // Negating in unsigned arithmetic also covers the smallest long long, whose magnitude
        // 9223372036854775808 has no positive long long.
        unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
        auto r = std::to_chars(buf, buf + sizeof buf, mag);
        const char* sign = v < 0 ? "-" : plus ? "+" : space ? " " : "";
        AppendField(out, sign, std::string_view(buf, size_t(r.ptr - buf)), width, leftAlign,
                    zeroPad && !leftAlign);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long long v = longs >= 2 ? va_arg(args, unsigned long long)
                               : longs == 1 ? va_arg(args, unsigned long)
                               : sizeT      ? va_arg(args, size_t)
                                            : va_arg(args, unsigned int);
        auto r = std::to_chars(buf, buf + sizeof buf, v, conv == 'u' ? 10 : 16);
        // std::to_chars writes hexadecimal letters in lower case, so 'X' raises them afterwards:
        // 239 gives "ef" and then "EF".
        if (conv == 'X')
          for (char* c = buf; c < r.ptr; ++c)
            if (*c >= 'a' && *c <= 'f') *c = char(*c - 'a' + 'A');
        AppendField(out, "", std::string_view(buf, size_t(r.ptr - buf)), width, leftAlign,
                    zeroPad && !leftAlign);
        break;
      }
      case 'c': {
        char c = char(va_arg(args, int));
        AppendField(out, "", std::string_view(&c, 1), width, leftAlign, false);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        // A null pointer counts as empty text, which is still padded to the width.
        if (!s) s = "";
        std::string_view text(s);
        // The precision counts bytes, not characters.
        if (precision >= 0 && text.size() > size_t(precision)) text = text.substr(0, precision);
        AppendField(out, "", text, width, leftAlign, false);
        break;
      }
      case 'f':
      case 'F': {
        double v = va_arg(args, double);
        if (precision < 0) precision = 6;
        // Keeps the digits within buf.
        if (precision > 60) precision = 60;
        if (std::isnan(v)) {
          AppendField(out, "", "nan", width, leftAlign, false);
          break;
        }
        if (std::isinf(v)) {
          AppendField(out, v < 0 ? "-" : "", "inf", width, leftAlign, false);
          break;
        }
        // Taken from the sign bit, so negative zero and small values keep their minus: -0.001 with
        // "%1.2f" gives "-0.00". The digits are made from the absolute value, which leaves the
        // sign to AppendField.
        bool negative = std::signbit(v);
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed,
                               precision);
        std::string_view digits = r.ec == std::errc() ? std::string_view(buf, size_t(r.ptr - buf))
                                                      : std::string_view("0");
        const char* sign = negative ? "-" : plus ? "+" : space ? " " : "";
        AppendField(out, sign, digits, width, leftAlign, zeroPad && !leftAlign);
        break;
      }
      default:
        // Unknown conversion: keep it visible rather than consume an argument.
        out.push_back('%');
        out.push_back(conv);
        break;
    }
  }
}

// A definition of exactly kMaxDefinitionBytes still passes. A context without an output string
// gets false too, but overflow is not set for it.
bool Room(WriterContext& ctx, size_t extra) {
  if (ctx.overflow || !ctx.out) return false;
  if (ctx.out->size() + extra > kMaxDefinitionBytes) {
    ctx.overflow = true;
    return false;
  }
  return true;
}

}  // namespace

void Out(WriterContext& ctx, const char* format, ...) {
  // The same conditions as in Room, tested early to save formatting a piece that would be dropped.
  if (ctx.overflow || !ctx.out) return;
  std::string piece;
  va_list args;
  va_start(args, format);
  FormatInto(piece, format, args);
  va_end(args);
  if (Room(ctx, piece.size())) ctx.out->append(piece);
}

void OutText(WriterContext& ctx, std::string_view text) {
  if (Room(ctx, text.size())) ctx.out->append(text);
}

// Escaping comes first, so the limit counts the longer text: "a&b" takes 7 bytes, not 3.
void OutEscaped(WriterContext& ctx, std::string_view text) { OutText(ctx, XmlEscape(text)); }

std::string Format(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  FormatInto(out, format, args);
  va_end(args);
  return out;
}

// Works byte by byte and leaves UTF-8 sequences intact, because their bytes, compared as unsigned,
// are all above the control range. Apply it once only: a second pass would turn "&amp;" into
// "&amp;amp;".
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters other than tab and line breaks cannot stand in
        // XML 1.0 at all; leaving them out keeps the document loadable.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out.push_back(c);
        break;
    }
  }
  return out;
}
