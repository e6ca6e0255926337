// Text conversion and locale-free number parsing.
#include <clocale>

#include "platform/platform.h"
#include "test_support.h"

TEST(Text, ValidTextsRoundTrip) {
  // The edges of the valid range: U+D7FF and U+E000 border the surrogates, U+10FFFF is the last
  // code point, and U+FFFD as input is an ordinary character, no error. The explicit length 10
  // keeps the text after the embedded NUL, which a plain literal would lose.
  const std::u16string cases[] = {
      u"", u"plain ASCII", u"Österreich Weißrussland Ägypten", u"\u20AC \uFFFD \uD7FF \uE000",
      u"\U0001F600 emoji \U0010FFFF", std::u16string(u"nul\0inside", 10)};
  for (const std::u16string& s : cases) {
    std::string u8;
    ASSERT_TRUE(Utf16ToUtf8(s, u8));
    std::u16string back;
    ASSERT_TRUE(Utf8ToUtf16(u8, back));
    EXPECT_EQ(back, s);
    EXPECT_EQ(ToUtf16(ToUtf8(s)), s);
  }
  // A round trip would also pass if both directions shared a mistake, so the bytes are pinned
  // here: two for U+00E4, three for U+20AC, four for U+1F600, which is a surrogate pair in UTF-16.
  std::string u8;
  ASSERT_TRUE(Utf16ToUtf8(u"\u00E4\u20AC\U0001F600", u8));
  EXPECT_EQ(u8, "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Text, InvalidUtf16IsRejectedOrReplaced) {
  struct Case {
    std::u16string in;
    std::string lenient;
  };
  // Each unpaired surrogate becomes one U+FFFD (EF BF BD) and its neighbours survive. The literal
  // before "b" is split because b would otherwise be read as a further hex digit of the escape.
  const Case cases[] = {
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},                      // lone high
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},                      // lone low
      {u"a" + std::u16string(1, char16_t(0xD83D)) + u"b", "a\xEF\xBF\xBD" "b"},   // high + BMP
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed
      {u"x" + std::u16string(1, char16_t(0xDBFF)), "x\xEF\xBF\xBD"},              // high at end
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that the empty check proves a failed strict conversion clears its
    // output.
    std::string out = "stale";
    EXPECT_FALSE(Utf16ToUtf8(c.in, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ToUtf8(c.in), c.lenient);
  }
}

TEST(Text, InvalidUtf8IsRejectedOrReplaced) {
  struct Case {
    std::string in;
    std::u16string lenient;
  };
  // The start of a valid sequence that breaks off counts as one error, so E2 82 gives one U+FFFD.
  // In E0 80 AF the 80 may not follow E0, so each of the three bytes is replaced by itself.
  const Case cases[] = {
      {"\x80", u"\uFFFD"},                         // stray continuation byte
      {"a\xC3", u"a\uFFFD"},                       // truncated at the end
      {"\xC3(", u"\uFFFD("},                       // bad continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},     // overlong three bytes
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},                     // truncated euro sign: one replacement
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    EXPECT_FALSE(Utf8ToUtf16(c.in, out)) << c.in;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ToUtf16(c.in), c.lenient) << c.in;
  }
}

TEST(Text, LengthAndCopyIntoFixedArrays) {
  const char16_t text[] = u"abc";
  EXPECT_EQ(U16Length(text), 3u);
  EXPECT_EQ(U16Length(text, 2), 2u);
  EXPECT_EQ(U16Length(nullptr), 0u);

  char16_t buf[4];
  EXPECT_TRUE(U16Copy(buf, 4, u"abc"));
  EXPECT_EQ(std::u16string(buf), u"abc");
  // Overwrites the 'a' of the copy before, so the zero found below must come from the failing
  // call.
  buf[0] = u'x';
  EXPECT_FALSE(U16Copy(buf, 4, u"abcd"));  // no room for the NUL
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(U16Copy(buf, 4, std::u16string_view(u"ab\0cdef", 7)));  // stops at NUL
  EXPECT_EQ(std::u16string(buf), u"ab");
  // With no room at all even the empty text fails, since its NUL needs a place.
  EXPECT_FALSE(U16Copy(buf, 0, u""));
}

TEST(Text, NumbersParseWholeTextOnly) {
  struct D {
    const char* text;
    bool ok;
    double value;
  };
  // One leading plus is accepted, a second sign is not. 1e999 is well formed but beyond the range
  // of a double, and fails instead of giving infinity.
  const D doubles[] = {{"1.5", true, 1.5},     {"-0.25", true, -0.25}, {"+3", true, 3},
                       {"1e3", true, 1000},    {"47.123456789", true, 47.123456789},
                       {"1,5", false, 0},      {"", false, 0},         {" 1", false, 0},
                       {"1 ", false, 0},       {"abc", false, 0},      {"+-1", false, 0},
                       {"inf", false, 0},      {"nan", false, 0},      {"1e999", false, 0}};
  for (const D& d : doubles) {
    double v = -99;
    EXPECT_EQ(ParseDouble(d.text, v), d.ok) << d.text;
    // The value is compared only on success; what a failed parse leaves in v is not fixed here.
    if (d.ok) {
      EXPECT_DOUBLE_EQ(v, d.value) << d.text;
    }
  }
  struct I {
    const char* text;
    bool ok;
    long long value;
  };
  // 9223372036854775807 is the largest long long; one more must fail, not wrap or clamp.
  const I ints[] = {{"0", true, 0},        {"-42", true, -42}, {"+7", true, 7},
                    {"9223372036854775807", true, 9223372036854775807LL},
                    {"9223372036854775808", false, 0},  {"1.0", false, 0},
                    {"0x10", false, 0},    {"", false, 0},     {"12a", false, 0}};
  for (const I& i : ints) {
    long long v = -99;
    EXPECT_EQ(ParseInt(i.text, v), i.ok) << i.text;
    if (i.ok) {
      EXPECT_EQ(v, i.value) << i.text;
    }
  }
}

TEST(Text, ParsingAndFormattingIgnoreTheLocale) {
  // A locale with a decimal comma must not change anything.
  std::string why;
  if (!UseGermanNumbers(&why)) GTEST_SKIP() << why;
  double v = 0;
  EXPECT_TRUE(ParseDouble("2.5", v));
  EXPECT_EQ(v, 2.5);
  EXPECT_FALSE(ParseDouble("2,5", v));
  EXPECT_EQ(FormatFixed(-10.25, 3), "-10.250");
  char16_t out[32];
  const int ints[2] = {7, 5};
  const double reals[1] = {12.5};
  // Whole numbers and reals come from separate arrays, each used in order: 7, then 5 padded to 05,
  // then 12.5 with four decimals.
  FormatNumberText(out, 32, u"%d° %02d' %2.4f", ints, reals);
  EXPECT_EQ(std::u16string(out), u"7° 05' 12.5000");
  // The full text "12.50%" needs seven units with its NUL; six leave room for five characters, so
  // the percent sign goes.
  FormatNumberText(out, 6, u"%1.2f%%", nullptr, reals);  // cut to fit
  EXPECT_EQ(std::u16string(out), u"12.50");
  // The locale belongs to the whole process and would reach later tests. The checks above are
  // EXPECT, not ASSERT, so a failure still gets here.
  std::setlocale(LC_NUMERIC, "C");
}
