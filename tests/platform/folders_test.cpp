// Application folders, and the private temporary folder in particular.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/platform.h"
#include "test_support.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode;
}

// A scratch folder without its trailing '/'.
std::string Scratch(const std::string& name) {
  std::string f = MakeScratchFolder(name);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

std::string PrivateName() { return "tervisol-" + std::to_string(geteuid()); }

}  // namespace

TEST(Folders, UserAppDataFollowsXdg) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(UserAppDataFolder(), "/data/xdg/");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(UserAppDataFolder(), "/home/someone/.local/share/");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(UserAppDataFolder(), "/home/someone/.local/share/");
    SetUserAppDataFolder("/override");
    EXPECT_EQ(UserAppDataFolder(), "/override/");
    SetUserAppDataFolder("");
    EXPECT_EQ(UserAppDataFolder(), "/home/someone/.local/share/");
  }
}

TEST(Folders, CommonAppDataIsOursAndEndsInSlash) {
  ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
  const std::string common = CommonAppDataFolder();
  if (access("/var/lib/tervisol", W_OK | X_OK) == 0)
    EXPECT_EQ(common, "/var/lib/tervisol/");
  else
    EXPECT_EQ(common, "/data/xdg/tervisol-common/");
  SetCommonAppDataFolder("/c");
  EXPECT_EQ(CommonAppDataFolder(), "/c/");
  SetCommonAppDataFolder("");
}

TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(access((folder + "platform_folders_test").c_str(), X_OK), 0) << folder;
  SetProgramFolder("/opt/x");
  EXPECT_EQ(ProgramFolder(), "/opt/x/");
  SetProgramFolder("");
  EXPECT_EQ(ProgramFolder(), folder);
}

TEST(Folders, TempFolderIsPrivate) {
  const std::string base = Scratch("tmpbase");
  ScopedEnv tmp("TMPDIR", base.c_str());
  const std::string folder = TempFolder();
  EXPECT_EQ(folder, base + "/" + PrivateName() + "/");
  EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
  EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
  EXPECT_EQ(TempFolder(), folder);  // the same one again
  {
    // A relative TMPDIR is ignored.
    ScopedEnv rel("TMPDIR", "relative");
    EXPECT_EQ(TempFolder().rfind("/tmp/", 0), 0u);
  }
}

TEST(Folders, TempFolderRefusesWhatOthersCouldHavePlanted) {
  // Whatever sits at the private name: a link to a folder of the attacker,
  // a loose folder, a file. Each must be left alone and a fresh private
  // folder used instead.
  enum Plant { kSymlink, kLooseFolder, kFile };
  for (Plant plant : {kSymlink, kLooseFolder, kFile}) {
    const std::string base = Scratch("tmpplant" + std::to_string(plant));
    const std::string name = base + "/" + PrivateName();
    const std::string target = base + "/attacker";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    if (plant == kSymlink) {
      ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    } else if (plant == kLooseFolder) {
      ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
      ASSERT_EQ(chmod(name.c_str(), 0777), 0);
    } else {
      std::ofstream(name) << "x";
    }
    ScopedEnv tmp("TMPDIR", base.c_str());
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, name + "/") << plant;
    EXPECT_EQ(folder.rfind(base + "/", 0), 0u) << folder;
    EXPECT_TRUE(S_ISDIR(ModeOf(folder.substr(0, folder.size() - 1)))) << folder;  // not a link
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    EXPECT_EQ(TempFolder(), folder);  // stays for the run
    // What was planted is untouched.
    if (plant == kSymlink) {
      EXPECT_TRUE(S_ISLNK(ModeOf(name)));
    } else if (plant == kLooseFolder) {
      EXPECT_EQ(ModeOf(name) & 07777, 0777u);
    } else {
      EXPECT_TRUE(S_ISREG(ModeOf(name)));
    }
  }
}

// What a child process leaves in the temporary folder: its definitions
// folder, after a normal exit (`quick` 0) or a crash-like one (1).
std::string DefinitionsFolderOfChild(int quick, pid_t* childPid) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::string();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    const std::string folder = DefinitionsFolder();
    std::ofstream(folder + "osmdef_0.xml") << "<Map/>";
    if (write(pipeFds[1], folder.data(), folder.size()) < 0) _exit(2);
    close(pipeFds[1]);
    if (quick) _exit(0);  // no exit handlers, as after a crash
    std::exit(0);
  }
  close(pipeFds[1]);
  char buffer[4096];
  const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  *childPid = pid;
  return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

TEST(Folders, EachProcessHasItsOwnDefinitionsFolder) {
  const std::string base = Scratch("defsbase");
  ScopedEnv tmp("TMPDIR", base.c_str());
  const std::string temp = TempFolder();
  const std::string mine = DefinitionsFolder();
  ASSERT_FALSE(mine.empty());
  EXPECT_EQ(mine.rfind(temp + "defs-" + std::to_string(getpid()) + "-", 0), 0u) << mine;
  EXPECT_EQ(ModeOf(mine) & 07777, 0700u);
  EXPECT_EQ(DefinitionsFolder(), mine);  // one for the whole run
  // Another process gets another folder, removed when it exits.
  pid_t child = 0;
  const std::string exited = DefinitionsFolderOfChild(0, &child);
  ASSERT_FALSE(exited.empty());
  EXPECT_NE(exited, mine);
  EXPECT_EQ(exited.rfind(temp + "defs-" + std::to_string(child) + "-", 0), 0u) << exited;
  EXPECT_EQ(ModeOf(exited), 0u) << "left behind: " << exited;
  // A process that ended without its exit handlers leaves its folder; the
  // next start removes it, and keeps the folders of running processes.
  const std::string crashed = DefinitionsFolderOfChild(1, &child);
  ASSERT_FALSE(crashed.empty());
  EXPECT_TRUE(S_ISDIR(ModeOf(crashed)));
  EXPECT_EQ(RemoveStaleDefinitionFolders(), 1);
  EXPECT_EQ(ModeOf(crashed), 0u);
  EXPECT_TRUE(S_ISDIR(ModeOf(mine)));
}

TEST(Folders, MakeFoldersCreatesTheWholePath) {
  const std::string base = Scratch("mkdirs");
  EXPECT_TRUE(MakeFolders(base + "/a/b/c/"));
  EXPECT_TRUE(S_ISDIR(ModeOf(base + "/a/b/c")));
  EXPECT_TRUE(MakeFolders(base + "/a/b/c"));  // already there
  EXPECT_TRUE(MakeFolders(base + "/a//d"));
  std::ofstream(base + "/file") << "x";
  EXPECT_FALSE(MakeFolders(base + "/file"));
  EXPECT_FALSE(MakeFolders(base + "/file/sub"));
  EXPECT_FALSE(MakeFolders(""));
}
