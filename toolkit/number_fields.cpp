// What the number rows of the requesters and of the style editor share: the
// text a value field shows, the reading of a typed whole number, and the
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

int EffectSizeLimit() { return kTopEdition ? 500 : 50; }
