// The font renaming set-up tool: the renamed face as FreeType (and so the
// renderer) sees it, a sound file, and refusals that leave nothing behind.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kUnifont = "/usr/share/fonts/opentype/unifont/unifont.otf";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FaceInfo {
  std::string family, style;
  // Stays -1 when the face could not be opened. Two failed reads would therefore compare equal,
  // which is why the test also asks for more than 100 glyphs.
  long glyphs = -1;
};

// Copies the names into strings before FT_Done_Face, because FreeType owns them and frees them
// with the face. A face without a name gives an empty string.
FaceInfo ReadFace(const std::string& path) {
  FaceInfo info;
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return info;
  FT_Face face;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    info.family = face->family_name ? face->family_name : "";
    info.style = face->style_name ? face->style_name : "";
    info.glyphs = face->num_glyphs;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return info;
}

TEST(FontRename, RenamedFacesKeepTheirGlyphsUnderTheNewName) {
  const std::string folder = MakeScratchFolder("fontrename");
  struct Case {
    std::string in, family, style;
  };
  const Case cases[] = {
      {kUnifont, "unifont", "Medium"},  // OpenType, the program's fallback face
      {kDejaVu, "Test Sans", "Light"},   // TrueType
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The skip returns from the whole test, so cases after a missing font are not run either.
    if (!Exists(c.in)) GTEST_SKIP() << c.in << " is not installed";
    // Both cases write to the same path, so the second one also has to replace an existing output
    // file.
    const std::string out = folder + "renamed.font";
    ASSERT_EQ(RunFontRename({c.in, out, c.family, c.style}), 0);
    const FaceInfo before = ReadFace(c.in), after = ReadFace(out);
    EXPECT_EQ(after.family, c.family);
    EXPECT_EQ(after.style, c.style);
    EXPECT_EQ(after.glyphs, before.glyphs);
    EXPECT_GT(after.glyphs, 100);
    // The whole file sums to the magic value the head table's adjustment
    // promises.
    const std::string file = ReadFileBytes(out);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // The loop below reads four bytes at a time and would run past the end of a file with any
    // other length.
    ASSERT_EQ(file.size() % 4, 0u);
    // Adds the file up as big-endian 32-bit words, wrapping modulo 2^32: the bytes 00 01 00 00 add
    // 0x00010000. The unsigned type makes the wrap well defined.
    uint32_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 4)
      sum += uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
             uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    EXPECT_FALSE(Exists(out + ".part"));
  }
}

TEST(FontRename, RefusalsLeaveNoFileBehind) {
  const std::string folder = MakeScratchFolder("fontrename-bad");
  ASSERT_TRUE(WriteFileBytes(folder + "not-a-font.ttf",
                             "certainly not a font, but long enough to look at"));
  ASSERT_TRUE(WriteFileBytes(folder + "short.ttf", "ab"));
  // A font whose table directory points past its end.
  const std::string truncated = ReadFileBytes(kDejaVu).substr(0, 4096);
  ASSERT_TRUE(WriteFileBytes(folder + "truncated.ttf", truncated));
  struct Case {
    std::vector<std::string> args;
    // 1 stands for a file that cannot be read, used or written, 2 for arguments refused as such:
    // an empty family, a family with a non-ASCII letter, or a missing style.
    int exitCode;
  };
  const std::string out = folder + "out.otf";
  const Case cases[] = {
      {{folder + "missing.ttf", out, "a", "b"}, 1},
      {{folder + "not-a-font.ttf", out, "a", "b"}, 1},
      {{folder + "short.ttf", out, "a", "b"}, 1},
      {{folder + "truncated.ttf", out, "a", "b"}, 1},
      {{kDejaVu, out, "", "b"}, 2},
      {{kDejaVu, out, "caf\xC3\xA9", "b"}, 2},
      {{kDejaVu, out, "a"}, 2},
      {{kDejaVu, folder + "no-such-folder/out.otf", "a", "b"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    EXPECT_EQ(RunFontRename(c.args), c.exitCode);
    // The cases share this output path, so a file left by one refusal would also fail the cases
    // after it.
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + ".part"));
  }
}

}  // namespace
