// What the number rows of the requesters and of the style editor share: the
// text a value field shows, the reading of a typed whole number or width in
// tenths, and the
// edition's largest shadow distance and glow width.
#include "platform/platform.h"
#include "toolkit/toolkit.h"

void FormatNumberField(char16_t* out, size_t cap, int format, int value) {
  // The localised formats "%d" (49), "%d°" (51) and "%1.2f" (52) of tenths,
  // written without the locale.
  const char16_t* fmt = ToolkitText(format == NumberFieldTenths ? 52 : format == NumberFieldDegrees ? 51 : 49);
  const double tenths = value / 10.0;
  FormatNumberText(out, cap, fmt, &value, &tenths);
}

int ReadTypedInteger(const char16_t* text) {
  int i = 0, sign = 1;
  while (text[i] == u' ') i++;
  if (text[i] == u'-' || text[i] == u'+') sign = text[i++] == u'-' ? -1 : 1;
  long long v = 0;
  for (; text[i] >= u'0' && text[i] <= u'9'; i++) {
    v = v * 10 + (text[i] - u'0');
    if (v > 1000000000LL) v = 1000000000LL;  // a long digit run saturates
  }
  return int(sign * v);
}

int ReadTypedTenths(const char16_t* text, int units) {
  auto at = [&](int i) { return i < units ? text[i] : u'\0'; };
  int i = 0;
  while (at(i) == u' ') i++;
  bool negative = false;
  if (at(i) == u'-' || at(i) == u'+') negative = at(i++) == u'-';
  // Whole pixels and up to six decimals are enough: the result is tenths of
  // a pixel, clamped to the row afterwards.
  long long whole = 0;
  bool digits = false;
  for (; at(i) >= u'0' && at(i) <= u'9'; i++) {
    digits = true;
    if (whole < 100000000LL) whole = whole * 10 + (at(i) - u'0');
  }
  long long micro = 0;  // fraction in millionths
  if (at(i) == u'.') {
    i++;
    long long scale = 100000;
    for (; at(i) >= u'0' && at(i) <= u'9'; i++) {
      digits = true;
      micro += (at(i) - u'0') * scale;
      scale /= 10;
    }
  }
  if (!digits) return 0;
  // trunc((x + 0.0001) * 10) in exact integer arithmetic: millionths plus
  // 100 (the small bias keeps 0.3 typed from becoming 2).
  long long millionths = whole * 1000000LL + micro;
  if (negative) millionths = -millionths;
  millionths += 100;
  long long tenths = millionths / 100000LL;  // truncates towards zero
  if (tenths > 1000000000LL) tenths = 1000000000LL;
  if (tenths < -1000000000LL) tenths = -1000000000LL;
  return int(tenths);
}

int EffectSizeLimit() { return kTopEdition ? 500 : 50; }
