// Path helpers.
#include "platform/platform.h"
#include "test_support.h"

// Pins three path helpers to exact results: NativePath turns backslashes into slashes and gives
// UTF-8 from narrow and UTF-16 text alike, IsPlainFileName tells a bare name from a path, and
// JoinPath puts a folder and a name together.
TEST(Paths, NativePathTurnsBackslashes) {
  EXPECT_EQ(NativePath(std::string_view("data\\world\\europe_points_lite.sqlite")),
            "data/world/europe_points_lite.sqlite");
  EXPECT_EQ(NativePath(u"lib\\mapnik\\fonts"), "lib/mapnik/fonts");
  EXPECT_EQ(NativePath(u"/srv/d\u00E4ta\\x"), "/srv/d\xC3\xA4ta/x");
  EXPECT_EQ(NativePath(std::string_view("")), "");
}

TEST(Paths, PlainFileNames) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The last name carries its length, since a bare literal would end at the NUL and test only "a".
  const Case cases[] = {{"map.png", true},      {"My Map 1", true},    {"..map", true},
                        {"", false},            {".", false},          {"..", false},
                        {"a/b", false},         {"a\\b", false},       {"/etc", false},
                        {"..\\x", false},       {std::string("a\0b", 3), false}};
  for (const Case& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(Paths, JoinPathUsesOneSlash) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // An empty folder adds no slash, so "a" stays relative.
  const Case cases[] = {{"/tmp", "a", "/tmp/a"},   {"/tmp/", "a", "/tmp/a"},
                        {"/tmp//", "/a", "/tmp/a"}, {"/", "a", "/a"},
                        {"", "a", "a"},            {"rel", "b/c", "rel/b/c"}};
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined);
}
