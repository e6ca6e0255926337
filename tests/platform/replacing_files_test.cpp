// Files replaced whole: a replaced file keeps its permissions, a link at the
// target has the file it names replaced, and saves of one file from two
// threads at once each put a whole file in place, never a mixture or a
// failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "test_support.h"

namespace {

int Save(const std::string& path, const std::string& bytes) {
  const void* parts[1] = {bytes.data()};
  const size_t sizes[1] = {bytes.size()};
  return WriteFileReplacing(path, parts, sizes, 1);
}

TEST(ReplacingFiles, PermissionsAndLinksStay) {
  const std::string folder = MakeScratchFolder("replacing-files");
  const std::string path = folder + "settings.prf";
  ASSERT_EQ(Save(path, "old"), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(Save(path, "new"), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(path), "new");

  const std::string link = folder + "link.prf";
  std::filesystem::create_symlink(path, link);
  ASSERT_EQ(Save(link, "through the link"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(path), "through the link");
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
}

TEST(ReplacingFiles, TwoSavesAtOnceEachPutAWholeFile) {
  const std::string path = MakeScratchFolder("replacing-files-race") + "map.png";
  const std::string a(300000, 'a'), b(200000, 'b');
  ASSERT_EQ(Save(path, a), 0);
  std::atomic<int> failed{0}, writersLeft{2};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 50; ++i)
      if (Save(path, bytes) != 0) ++failed;
    --writersLeft;
  };
  std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
  int mixed = 0;
  while (writersLeft > 0) {
    const std::string now = ReadFileBytes(path);
    if (now != a && now != b) ++mixed;
  }
  first.join();
  second.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(mixed, 0);
  const std::string last = ReadFileBytes(path);
  EXPECT_TRUE(last == a || last == b);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
}

}  // namespace
