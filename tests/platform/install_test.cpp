// Replacing the program's file: in place with its mode, refused (and said so) in a folder the player cannot
// write to or for a file the package manager installed, and safe against a crash half-way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "platform/update_fixtures.h"
#include "platform/updater/install.h"

namespace tarvik::platform::updater {
namespace {

namespace fs = std::filesystem;
using tarvik::testing::read_text;

// Each test gets a new folder that holds nothing but the program's file with the text "old
// program".
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the chosen name over the X characters.
    char tmpl[] = "/tmp/tarvik-install-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    exe_ = dir_ / "tarvik-companion";
    std::ofstream(exe_, std::ios::binary) << "old program";
    // A newly created file has no execute bits, so this mode survives a replacement only if it is
    // carried over.
    fs::permissions(exe_, fs::perms(0750));
  }
  void TearDown() override {
    // Has to come before the removal: a test may have left the folder read-only, and its entries
    // could not be deleted then.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
    // The hook is a global and would otherwise reach into the next test.
    detail::before_rename_hook = nullptr;
  }
  // The order of directory entries is unspecified, so compare only lists of one name or none.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir_, exe_;
};

TEST_F(Install, ReplacesTheFileKeepingItsMode) {
  ASSERT_TRUE(replace_executable(exe_, "new program"));
  EXPECT_EQ(read_text(exe_), "new program");
  struct stat st {};
  ASSERT_EQ(::stat(exe_.c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_EQ(names(), std::vector<std::string>{"tarvik-companion"});  // no temporary left
}

// Runs `fn` in a child process (as the unprivileged "nobody" when the test runs as root, since root may
// write anywhere) and answers the child's exit status.
template <class F>
int in_child(F fn, bool drop_root) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first, since after setuid the process may no longer change it. Status 90
    // means the drop itself failed. Leaving through _exit keeps the child from running the
    // parent's exit handlers and flushing its copied buffers.
    if (drop_root && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    ::_exit(fn());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal becomes 100 plus its number, so signal 9 gives 109 and cannot be mistaken
  // for one of the small codes the tests return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(Install, FolderThePlayerCannotWriteIsNamedAndNotBlamedOnThePackageManager) {
  // The folder is the player's to read only, as /usr/bin is.
  fs::permissions(dir_, fs::perms(0755));
  // As root the child becomes another user, and 0755 lets that user enter the folder but not write
  // to it; mkdtemp's 0700 would shut it out altogether. Otherwise the child still owns the folder,
  // so the owner's write bit has to go too.
  if (::geteuid() != 0) fs::permissions(dir_, fs::perms(0555));
  const std::string folder = dir_.string();
  const int status = in_child(
      [&] {
        // A failed expectation in the child would not reach the parent's test result, so each
        // outcome has its own status: 3 for a wrong blocker, 1 for a replacement that went
        // through, 2 for a wrong error text. The package list does not exist, which leaves the
        // folder as the only possible reason.
        const auto blocked = install_blocker(exe_, dir_ / "no-such.list");
        if (!blocked || blocked->reason != InstallBlock::Reason::folder_not_writable || blocked->folder != dir_ ||
            blocked->message.find("its folder " + folder + " is not writable") == std::string::npos ||
            blocked->message.find("package manager") != std::string::npos)
          return 3;
        const auto r = replace_executable(exe_, "new program");
        if (r) return 1;
        return r.error().find("cannot write into " + folder) != std::string::npos ? 0 : 2;
      },
      true);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_text(exe_), "old program");
  EXPECT_EQ(names(), std::vector<std::string>{"tarvik-companion"});
}

TEST_F(Install, AFileThePackageListsIsLeftToThePackageManager) {
  const fs::path list = dir_ / "tarvik-companion.list";
  struct Case {
    std::string listed;
    bool blocked;
  };
  // Only a whole line equal to the program's path counts. The second list holds the same file name
  // in another folder, and the path with "-old" added, and neither blocks.
  const Case cases[] = {
      {"/.\n/usr\n/usr/bin\n" + exe_.string() + "\n", true},
      {"/usr/bin/tarvik-companion\n" + exe_.string() + "-old\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::ofstream(list, std::ios::binary) << c.listed;
    const auto blocked = install_blocker(exe_, list);
    ASSERT_EQ(blocked.has_value(), c.blocked) << c.listed;
    if (!blocked) continue;
    EXPECT_EQ(blocked->reason, InstallBlock::Reason::package_manager);
    EXPECT_NE(blocked->message.find("update it through the package manager"), std::string::npos);
  }
  // Without a list file the package question is answered with no, as it is for an empty list.
  fs::remove(list);
  EXPECT_FALSE(install_blocker(exe_, list)) << "a writable folder and no package";
}

TEST_F(Install, CrashBeforeTheRenameLeavesTheOldFileAndTheNextInstallWorks) {
  const int status = in_child(
      [&] {
        // Set after the fork, so only the child's copy of the hook changes. If the hook were never
        // called, the child would end with 0 and the status check below would fail.
        detail::before_rename_hook = [](const fs::path&) { ::_exit(42); };
        (void)replace_executable(exe_, "half-installed program");
        return 0;
      },
      false);
  ASSERT_EQ(status, 42);
  EXPECT_EQ(read_text(exe_), "old program");

  ASSERT_TRUE(replace_executable(exe_, "new program"));
  EXPECT_EQ(read_text(exe_), "new program");
  // Also shows that nothing the stopped child left behind remains after the next install.
  EXPECT_EQ(names(), std::vector<std::string>{"tarvik-companion"});
}

// Installing only replaces: a target that is gone is an error and is not created.
TEST_F(Install, MissingTargetFailsAndWritesNothing) {
  fs::remove(exe_);
  const auto r = replace_executable(exe_, "new program");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("Could not install the update"), std::string::npos) << r.error();
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace tarvik::platform::updater
