// Map pictures saved where there is no room for them: the save says so with
// the file's path, and the picture saved there before is left byte for byte,
// its side file with it. Each format meets a file size limit (RLIMIT_FSIZE,
// with SIGXFSZ ignored so that the writes fail with EFBIG) in a child
// process; the PNG meets a real full disk on a small tmpfs where the test may
// mount one. A save killed in the middle of the picture leaves nothing once
// the picture has been saved whole.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"
#include "core/core.h"
#include "core/ui_seams.h"
#include "platform/platform.h"
#include "render/render.h"
#include "test_support.h"

namespace {

constexpr int kEdge = 2048;

std::string Chosen;
int ChooseFake(int, char16_t* path, const char16_t*, int) {
  U16Copy(path, kPathUnits, ToUtf16(Chosen));
  return 1;
}
std::vector<std::string> Messages;
int RecordMessage(const char16_t* text, int) {
  Messages.push_back(ToUtf8(text));
  return 1;
}

// A map-like picture that every encoder still stores in well over 4 KB:
// smooth areas and edges, different for every `seed`.
void PaintMap(int seed) {
  MapStyle.imageWidth = MapStyle.imageHeight = kEdge;
  ASSERT_EQ(AllocateMapBuffer(), 0);
  for (int y = 0; y < kEdge; ++y)
    for (int x = 0; x < kEdge; ++x) {
      uint8_t* p = MapImage + (size_t(y) * kEdge + x) * 4;
      p[0] = uint8_t(x / 8 + seed * 40);
      p[1] = uint8_t(y / 4 + ((x * 7 + y * 3) % 97 < 9 ? 90 : 0));
      p[2] = uint8_t((x * x + y * (seed + 3)) >> 9);
      p[3] = 255;
    }
  // Where the picture lies differs too, so that a new side file would differ.
  RenderedExtent[0] = 9.5 + seed;
  RenderedExtent[1] = 47.3;
  RenderedExtent[2] = 9.7 + seed;
  RenderedExtent[3] = 47.1;
}

// "Save current map" of the chosen format to `path` (its extension already
// right), as the user runs it.
void SaveAs(int format, const std::string& path) {
  AppSettings.imageFormat = uint16_t(format);
  AppSettings.quality = 90;
  Chosen = path;
  Messages.clear();
  SaveCurrentMapImage();
}

class ImageFullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMapStyleDefaults();
    ChooseFileSeam = ChooseFake;
    ShowMessageSeam = RecordMessage;
  }
  void TearDown() override {
    FreeMapBuffer();
    ChooseFileSeam = DefaultChooseFile;
    ShowMessageSeam = DefaultShowMessage;
  }
};

struct Format {
  int setting;
  const char* extension;
};
const Format kFormats[] = {{0, ".bmp"}, {1, ".jpg"}, {2, ".png"}, {3, ".ppm"},
                           {4, ".tga"}, {5, ".tif"}, {6, ".webp"}};

TEST_F(ImageFullDiskTest, EveryFormatOverAnOlderPictureWithoutRoom) {
  if (!InTestChild()) {
    std::string output;
    EXPECT_EQ(RunTestInChild(&output), 0) << output;
    return;
  }
  const std::string folder = MakeScratchFolder("image-full-disk");
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.extension);
    const std::string path = folder + "map" + f.extension;
    PaintMap(1);
    SaveAs(f.setting, path);
    ASSERT_EQ(Messages, std::vector<std::string>{});
    const std::string picture = ReadFileBytes(path), side = ReadFileBytes(path + ".aux.xml");
    ASSERT_GT(picture.size(), 8192u);
    ASSERT_FALSE(side.empty());

    // The same save of another map with room for 4 KB per file.
    PaintMap(2);
    {
      ScopedFileSizeLimit full(4096);
      SaveAs(f.setting, path);
    }
    EXPECT_EQ(Messages, std::vector<std::string>{ToUtf8(GetUiText(12)) + "\n\n" + path});
    EXPECT_TRUE(ReadFileBytes(path) == picture) << "the older picture was changed";
    EXPECT_EQ(ReadFileBytes(path + ".aux.xml"), side);
    EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
  }
  std::filesystem::remove_all(folder);
}

// The program's own writer saving a 2048-pixel map onto a 4 MB tmpfs with
// 4 KB free, over the map saved there before.
TEST_F(ImageFullDiskTest, PngOntoAFullTmpfsKeepsTheOlderPicture) {
  if (!InTestChild()) {
    std::string output;
    EXPECT_EQ(RunTestInChild(&output), 0) << output;
    if (output.find("[  SKIPPED ]") != std::string::npos)
      GTEST_SKIP() << "no tmpfs can be mounted here (needs root in a mount namespace)";
    return;
  }
  const std::string disk = MakeScratchFolder("image-tmpfs");
  // A mount of our own, seen by this process only.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string path = disk + "map.png";
  PaintMap(1);
  SaveAs(2, path);
  ASSERT_EQ(Messages, std::vector<std::string>{});
  const std::string picture = ReadFileBytes(path);
  ASSERT_GT(picture.size(), 8192u);
  struct statvfs fs;
  ASSERT_EQ(statvfs(disk.c_str(), &fs), 0);
  const unsigned long long free = (unsigned long long)fs.f_bavail * fs.f_frsize;
  ASSERT_GT(free, 8192u);
  const std::string filler(size_t(free - 4096), 'x');
  ASSERT_TRUE(WriteFileBytes(disk + "filler", filler));
  ASSERT_EQ(statvfs(disk.c_str(), &fs), 0);
  ASSERT_LE((unsigned long long)fs.f_bavail * fs.f_frsize, 4096u);

  PaintMap(2);
  SaveAs(2, path);
  EXPECT_EQ(Messages, std::vector<std::string>{ToUtf8(GetUiText(12)) + "\n\n" + path});
  EXPECT_TRUE(ReadFileBytes(path) == picture) << "the older picture was changed";
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
  umount2(disk.c_str(), MNT_DETACH);
}

// "Save current map" of a 2048-pixel TGA killed three times part-way through
// the picture, then run to its end: the older picture stays through the
// kills, and the whole save leaves only the new one.
TEST_F(ImageFullDiskTest, SavesKilledMidPictureLeaveNothingOnceOneEnds) {
  const char* folderVariable = "TV_KILLED_FOLDER";
  if (InTestChild()) {
    PaintMap(2);
    ASSERT_TRUE(EndProcessWhenAFilePasses(1 << 20));
    SaveAs(4, std::string(std::getenv(folderVariable)) + "map.tga");
    ADD_FAILURE() << "the save was not killed";
    return;
  }
  const std::string folder = MakeScratchFolder("image-killed");
  const std::string path = folder + "map.tga";
  PaintMap(1);
  SaveAs(4, path);
  ASSERT_EQ(Messages, std::vector<std::string>{});
  const std::string picture = ReadFileBytes(path);
  for (int kill = 1; kill <= 3; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    std::string output;
    ASSERT_EQ(RunTestInChild(&output, {std::string(folderVariable) + "=" + folder}), -2) << output;
    EXPECT_TRUE(ReadFileBytes(path) == picture) << "the older picture was changed";
    // Each killed save removed the one killed before it.
    EXPECT_EQ(TemporaryFilesBeside(path).size(), 1u);
  }
  PaintMap(2);
  SaveAs(4, path);
  EXPECT_EQ(Messages, std::vector<std::string>{});
  EXPECT_FALSE(ReadFileBytes(path) == picture);
  EXPECT_EQ(TemporaryFilesBeside(path), std::vector<std::string>{});
  // The whole new picture, not a part a killed save wrote: as a save of the
  // same map where nothing was killed.
  const std::string clean = MakeScratchFolder("image-not-killed") + "map.tga";
  SaveAs(4, clean);
  EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(clean)) << "not the whole new picture";
  std::filesystem::remove_all(folder);
  std::filesystem::remove(clean);
}

}  // namespace
