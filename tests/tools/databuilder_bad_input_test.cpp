// The data builder refuses bad input with a clear message and a non-zero
// exit, and never leaves a half-built data folder behind: neither a new one
// nor a damaged old one.
#include <csignal>
#include <fstream>

#include "databuilder_test_support.h"

namespace {

// The stream closes when the function returns, so the builder started afterwards reads the
// complete file. Binary mode keeps the bytes exactly as given.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Returns at most `limit` bytes from the start of the file: the buffer is made full size, then cut
// to what the read delivered. A file that cannot be opened gives an empty string, so callers that
// need content must check the size.
std::string ReadBytes(const std::string& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Leftovers of an interrupted build beside the output folder.
bool HasTemporaryFolders(const std::string& parent) {
  // Stays false when `parent` cannot be opened.
  bool found = false;
  if (DIR* dir = opendir(parent.c_str())) {
    while (dirent* e = readdir(dir)) found = found || std::string(e->d_name).find(".building-") != std::string::npos;
    closedir(dir);
  }
  return found;
}

struct BadInput {
  const char* name;
  std::string bytes;       // file content; unused when `missing`
  bool missing;
  const char* message;     // part of the error message
};

TEST(DataBuilderBadInput, RefusesWithoutLeavingAFolder) {
  std::string demo = ReadBytes(DemoExtractPath(), 1 << 20);
  // The last two cases are cut from these bytes; an unreadable or tiny extract would make them
  // test nothing.
  ASSERT_GT(demo.size(), 100000u);
  const BadInput cases[] = {
      {"missing.osm", "", true, "does not exist"},
      {"empty.osm", "", false, "not an OpenStreetMap extract"},
      {"text.osm", "name,lat,lon\nVaduz,47.14,9.52\n", false, "not an OpenStreetMap extract"},
      {"picture.osm.pbf", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\0'), false,
       "not an OpenStreetMap extract"},
      {"cut.osm", demo.substr(0, demo.size() / 2), false, "damaged or truncated"},
      {"unclosed.osm", demo.substr(0, demo.rfind("</osm>")), false, "damaged or truncated"},
  };
  for (const BadInput& c : cases) {
    // A scratch folder per case keeps one case's output from being taken for another's.
    std::string scratch = MakeScratchFolder(std::string("databuilder_bad_") + c.name);
    std::string input = scratch + "/" + c.name;
    // The missing case still passes a path, but nothing is written there.
    if (!c.missing) WriteBytes(input, c.bytes);
    std::string errors;
    int code = RunBuilder({"build", "--input", input, "--output", scratch + "/data"}, &errors);
    EXPECT_NE(code, 0) << c.name;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    EXPECT_FALSE(Exists(scratch + "/data")) << c.name;
    EXPECT_FALSE(HasTemporaryFolders(scratch)) << c.name;
  }
}

TEST(DataBuilderBadInput, TruncatedPbfFails) {
  TV_REQUIRE_SHARED_DATA();
  std::string pbf = ReadBytes(SharedDataFolder() + "/osm/liechtenstein-2013-08-03.osm.pbf", 1 << 22);
  std::string scratch = MakeScratchFolder("databuilder_bad_pbf");
  std::string input = scratch + "/cut.osm.pbf";
  // The first half keeps a genuine PBF beginning, so the input is recognised and the failure comes
  // from the data breaking off.
  WriteBytes(input, pbf.substr(0, pbf.size() / 2));
  std::string errors;
  EXPECT_NE(RunBuilder({"build", "--input", input, "--output", scratch + "/data"}, &errors), 0);
  EXPECT_NE(errors.find("damaged or truncated"), std::string::npos) << errors;
  EXPECT_FALSE(Exists(scratch + "/data"));
}

TEST(DataBuilderBadInput, FailedRebuildKeepsTheOldFolder) {
  std::string scratch = MakeScratchFolder("databuilder_keep_old");
  std::string data = scratch + "/data";
  // What a killed build left behind is cleared by the next one.
  pid_t gone = 4000000;
  while (kill(gone, 0) == 0) gone++;
  // Signal 0 only probes for a process, so the loop above stops at a number that kill cannot
  // reach, and the folder looks like that of a builder no longer running.
  std::string leftover = data + ".building-" + std::to_string(gone);
  ASSERT_EQ(mkdir(leftover.c_str(), 0755), 0);
  // This build has two jobs: it must clear the leftover, and it makes the good folder that the
  // failed rebuild below must not damage.
  ASSERT_EQ(RunBuilder({"build", "--input", DemoExtractPath(), "--output", data}), 0);
  EXPECT_FALSE(Exists(leftover));
  ASSERT_TRUE(Exists(data + "/world/europe_points_lite.sqlite"));
  // Starts like an OSM file but stops inside a node's tag.
  WriteBytes(scratch + "/bad.osm", "<osm version=\"0.6\"><node id=\"1\" lat=\"47\"");
  EXPECT_NE(RunBuilder({"build", "--input", scratch + "/bad.osm", "--output", data}), 0);
  EXPECT_TRUE(Exists(data + "/world/europe_points_lite.sqlite"));
  EXPECT_TRUE(Exists(data + "/databuilder.txt"));
  EXPECT_FALSE(HasTemporaryFolders(scratch));
}

TEST(DataBuilderBadInput, BadArgumentsAreRefused) {
  std::string scratch = MakeScratchFolder("databuilder_args");
  std::string errors;
  // Bad arguments give exactly 2; the failures on bad input are only required to be non-zero.
  EXPECT_EQ(RunBuilder({"build", "--input", DemoExtractPath(), "--output", scratch + "/d", "--region", "atlantis"},
                       &errors),
            2);
  EXPECT_NE(errors.find("unknown region"), std::string::npos) << errors;
  EXPECT_EQ(RunBuilder({"build", "--input", DemoExtractPath()}), 2);
  EXPECT_EQ(RunBuilder({"frobnicate"}), 2);
  // The arguments are well formed here, but the data folder does not exist.
  EXPECT_NE(RunBuilder({"grid", scratch + "/nowhere", scratch + "/grid.bin"}), 0);
  EXPECT_FALSE(Exists(scratch + "/d"));
  EXPECT_FALSE(Exists(scratch + "/grid.bin"));
}

}  // namespace
