// Fonts, text wrapping and the colour requester's conversions.
#include <cstring>
#include <functional>
#include <thread>

#include "platform/platform.h"

#include "toolkit_fixture.h"

namespace {

using Text = ScriptedWindowTest;

// Walks one font through measuring and then drawing. The first pass over a letter stores its
// advance alone, the drawing adds its bitmap, and the width must come out the same before and
// after.
TEST_F(Text, MeasuringIsStableAndWideCodesStayOutOfTheCache) {
  ToolkitFont probe;
  ToolkitLogFont lf{};
  lf.height = -11;
  lf.weight = 700;
  // Seven units are the six letters and the closing zero.
  std::memcpy(lf.faceName, u"Tahoma", 7 * sizeof(char16_t));
  CreateToolkitFont(&probe, &lf);
  EXPECT_EQ(probe.height, 11);
  EXPECT_EQ(probe.flags, FontOutline);
  int first = MeasureText(u"Measure me", &probe);
  EXPECT_GT(first, 30);
  EXPECT_EQ(probe.glyphBitmap['M'], nullptr);  // measuring fills only the advance
  EXPECT_EQ(probe.measured['M'], 1);
  DrawFontText(MainWindow, u"Measure me", &probe, 10, 10);
  EXPECT_NE(probe.glyphBitmap['M'], nullptr);
  EXPECT_EQ(MeasureText(u"Measure me", &probe), first);
  EXPECT_EQ(MeasureTextPrefix(u"Measure me", &probe, 3), MeasureText(u"Mea", &probe));
  // A count past the end of the text stops at its end, so ten units of "ab" measure as two.
  EXPECT_EQ(MeasureTextPrefix(u"ab", &probe, 10), MeasureText(u"ab", &probe));
  // The euro sign (8364) is measured and drawn every time, never cached.
  int euro = MeasureText(u"\u20AC", &probe);
  EXPECT_GT(euro, 0);
  DrawFontText(MainWindow, u"\u20AC\u20AC", &probe, 10, 30);
  EXPECT_EQ(MeasureText(u"\u20AC", &probe), euro);
  FreeToolkitFont(&probe);
  // Line heights of the interface fonts.
  EXPECT_EQ(GuiFont.height + GuiFont.height / 5, 13);
  // The line step is the height plus a fifth in whole numbers: 11 + 2 = 13 for the small font, 19
  // + 3 = 22 for the large one.
  EXPECT_EQ(GuiFontLarge.height + GuiFontLarge.height / 5, 22);
}

// Renders the expected lines with DrawFontText and compares with what the
// wrapping drew.
class Wrapping : public ScriptedWindowTest {
 protected:
  // Clears the back buffer, runs `fn` and returns a copy of all its bytes, so ink left by an
  // earlier drawing can't hide a difference and a stray pixel anywhere counts as one.
  std::vector<uint8_t> Draw(const std::function<void()>& fn) {
    std::memset(MainWindow->backBuffer, 0, size_t(kW) * kH * 4);
    fn();
    return std::vector<uint8_t>(MainWindow->backBuffer, MainWindow->backBuffer + size_t(kW) * kH * 4);
  }
};

TEST_F(Wrapping, DrawnLinesMatchTheRules) {
  ToolkitFont* f = &GuiFontGrey;
  int lh = 13;
  // One pixel more than the text measures: the prefix fits, the character after it does not.
  auto W = [&](const char16_t* s) { return MeasureText(s, f) + 1; };
  struct Case {
    const char16_t* text;
    int width, maxHeight, hardWrap;
    std::vector<std::u16string> lines;
  };
  // A space or hyphen at the break is dropped, so "ab cd-efgh" goes on with "efgh". A word may run
  // one character past the width when a space or hyphen follows it: "abcdef" stays whole in the
  // width of "abcde", and "-fgh" then keeps its hyphen. With a height of 20 the second line would
  // end at 26, so only the first is drawn. Hard wrapping cuts at the character and leaves the
  // space at the head of " again".
  const Case cases[] = {
      {u"Hello world again", W(u"Hello world"), 100, 0, {u"Hello world", u"again"}},
      {u"abcdefghijkl", W(u"abcde"), 100, 0, {u"abcde", u"fghij", u"kl"}},
      {u"abcdef   ghi", W(u"abcde"), 100, 0, {u"abcdef", u"ghi"}},
      {u"abcde-fgh", W(u"abcd"), 100, 0, {u"abcde", u"-fgh"}},
      {u"ab cd-efgh", W(u"ab cd-e"), 100, 0, {u"ab cd", u"efgh"}},
      {u"abcdefghijkl", W(u"abcde"), 20, 0, {u"abcde"}},
      {u"ab\ncd", 200, 100, 0, {u"ab", u"cd"}},
      {u"Hello world again", W(u"Hello world"), 100, 1, {u"Hello world", u" again"}},
      {u"", 200, 100, 0, {}},
  };
  for (const Case& c : cases) {
    auto got = Draw([&] { DrawWrappedText(c.text, f, 20, 20, c.width, c.maxHeight, c.hardWrap); });
    auto want = Draw([&] {
      for (size_t k = 0; k < c.lines.size(); k++) DrawFontText(MainWindow, c.lines[k].c_str(), f, 20, 20 + int(k) * lh);
    });
    EXPECT_TRUE(got == want) << ToUtf8(c.text);
  }
  // A width below one character still moves on (one unit a line).
  auto got = Draw([&] { DrawWrappedText(u"WWW", f, 20, 20, 1, 100, 1); });
  // Each W is wider than the one pixel allowed, yet takes a line of its own at y = 20, 33 and 46.
  // A wrap that waited for a fitting character would never get past the first.
  auto want = Draw([&] {
    for (int k = 0; k < 3; k++) DrawFontText(MainWindow, u"W", f, 20, 20 + k * lh);
  });
  EXPECT_TRUE(got == want);
}

// Heights are whole lines of 13. Empty text still counts as one line, though drawing it leaves no
// ink, and a closing line feed opens a second, empty line: 26. The widths come from the grey font,
// so the function has to measure with matching advances.
TEST_F(Wrapping, MeasuredHeights) {
  auto W = [&](const char16_t* s) { return MeasureText(s, &GuiFontGrey) + 1; };
  struct Case { const char16_t* text; int width, height; };
  const Case cases[] = {
      {u"", 100, 13},
      {u"ab\ncd", 200, 26},
      {u"ab\n", 200, 26},
      {u"abcdefghijkl", W(u"abcde"), 39},
      {u"Hello world again", W(u"Hello world"), 26},
      {u"abcde-fgh", W(u"abcd"), 39},  // no break at the hyphen: one line more than drawn
  };
  for (const Case& c : cases) EXPECT_EQ(MeasureWrappedText(c.text, c.width), c.height) << ToUtf8(c.text);
}

TEST(ColourConversions, RgbToHsvTable) {
  struct Case { int r, g, b, hue, sat, val; };
  // Results are rounded to the nearest whole number. For 200, 200, 100 the saturation is 100 x 255
  // / 200 = 127.5, giving 128. For 255, 0, 1 the hue is 359.76, which becomes 360 and is not
  // wrapped to 0.
  const Case cases[] = {
      {255, 0, 1, 360, 255, 255}, {200, 200, 100, 60, 128, 200}, {0, 255, 0, 120, 255, 255},
      {0, 0, 255, 240, 255, 255}, {255, 128, 0, 30, 255, 255},   {10, 20, 30, 210, 170, 30},
  };
  for (const Case& c : cases) {
    // An impossible hue first, so a conversion that left the field alone would show.
    ColorState.hue = -1;
    RgbToHsv(c.r, c.g, c.b);
    EXPECT_EQ(ColorState.hue, c.hue) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(ColorState.saturation, c.sat);
    EXPECT_EQ(ColorState.value, c.val);
  }
  // A grey keeps the hue it had.
  ColorState.hue = 77;
  RgbToHsv(90, 90, 90);
  EXPECT_EQ(ColorState.hue, 77);
  EXPECT_EQ(ColorState.saturation, 0);
  EXPECT_EQ(ColorState.value, 90);
}

// The hue is read from ColorState, only saturation and value are passed. 360 and 0 both give red,
// and with saturation 0 the hue has no effect: 200 with value 77 is plain grey.
TEST(ColourConversions, HsvToRgbTable) {
  struct Case { int hue, sat, val, r, g, b; };
  const Case cases[] = {
      {360, 255, 255, 255, 0, 0}, {0, 255, 255, 255, 0, 0},     {120, 255, 255, 0, 255, 0},
      {30, 255, 255, 255, 128, 0}, {90, 255, 255, 128, 255, 0}, {200, 0, 77, 77, 77, 77},
      {300, 128, 200, 200, 100, 200},
  };
  for (const Case& c : cases) {
    ColorState.hue = c.hue;
    HsvToRgb(c.sat, c.val);
    EXPECT_EQ(ColorState.red, c.r) << c.hue << "/" << c.sat << "/" << c.val;
    EXPECT_EQ(ColorState.green, c.g);
    EXPECT_EQ(ColorState.blue, c.b);
  }
  // Round trips stay within one step of the conversions.
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 85) {
        // The hue passes between the two calls through ColorState, so nothing may change it in
        // between. Rounding to whole degrees loses up to half a degree, about 255 / 120 = 2 levels
        // of the middle channel at full strength, hence the tolerance of 3.
        RgbToHsv(r, g, b);
        HsvToRgb(ColorState.saturation, ColorState.value);
        EXPECT_NEAR(ColorState.red, r, 3);
        EXPECT_NEAR(ColorState.green, g, 3);
        EXPECT_NEAR(ColorState.blue, b, 3);
      }
}

}  // namespace

namespace {

// The main and the start-screen thread draw with the same fonts: both fill
// the cache at once and still get the same pictures as one thread alone.
TEST(FontCache, TwoThreadsFillingTheCacheDrawTheSame) {
  ToolkitLogFont lf{};
  lf.height = -11;
  lf.weight = 700;
  std::memcpy(lf.faceName, u"Tahoma", 7 * sizeof(char16_t));
  // Codes 32 to 1023 leave out zero, which would end a slice early. With the two wide codes added
  // that makes 994 units, or 16 slices of up to 64.
  std::u16string all;
  for (char16_t c = 32; c < 1024; c++) all.push_back(c);
  all += u"\u20AC\u2013";
  // The slices are drawn over each other at the same place. That still compares, because every run
  // draws them in the same order on a cleared picture.
  auto render = [&](ToolkitFont* f, std::vector<uint8_t>& pic) {
    pic.assign(size_t(4096) * 16 * 3, 0);
    for (size_t i = 0; i < all.size(); i += 64) {
      std::u16string part = all.substr(i, 64);
      DrawTextIntoImage(pic.data(), 4096, 16, part.c_str(), f, 0, 0);
    }
  };
  ToolkitFont shared, alone;
  CreateToolkitFont(&shared, &lf);
  CreateToolkitFont(&alone, &lf);
  std::vector<uint8_t> a, b, reference;
  // Each thread has its own picture; the font is the one thing they share. Both must be joined
  // before the pictures are read or the font is freed.
  std::thread t1([&] { render(&shared, a); });
  std::thread t2([&] { render(&shared, b); });
  t1.join();
  t2.join();
  render(&alone, reference);
  EXPECT_TRUE(a == reference);
  EXPECT_TRUE(b == reference);
  // Equal pictures could still hide a wrong width under overlapping ink, so the cached advances
  // are compared one by one.
  for (int c = 32; c < 1024; c++) EXPECT_EQ(shared.advance[c], alone.advance[c]) << c;
  FreeToolkitFont(&shared);
  FreeToolkitFont(&alone);
  EXPECT_EQ(shared.hfont, nullptr);
}

}  // namespace
