#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "feeds/test_support.h"

namespace tarvik {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

TEST(AtomicTempPath, ReplacesOrAddsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/g/Tarvik-druid-frost-wolf.filter", "/g/Tarvik-druid-frost-wolf.tarvik.tmp"},
      {"/c/economy-live.json", "/c/economy-live.tarvik.tmp"},
      {"/c/noext", "/c/noext.tarvik.tmp"},
      {"/c/tarvik-a.b-lv60.build", "/c/tarvik-a.b-lv60.tarvik.tmp"},
  };
  for (const auto& [target, temp] : cases) EXPECT_EQ(atomic_temp_path(target), fs::path(temp)) << target;
}

TEST(WriteFileAtomic, CreatesFoldersAndReplacesWhole) {
  TempDir dir;
  const fs::path target = dir / "a" / "b" / "file.filter";
  ASSERT_TRUE(write_file_atomic(target, "first version, longer"));
  ASSERT_TRUE(write_file_atomic(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_FALSE(fs::exists(atomic_temp_path(target)));
}

void crash_before_move(const fs::path&) { std::_Exit(3); }

TEST(WriteFileAtomicDeathTest, CrashBetweenWriteAndMoveLeavesTargetIntact) {
  TempDir dir;
  const fs::path target = dir / "economy-live.json";
  write_file(target, "{\"old\":true}");
  EXPECT_EXIT(
      {
        detail::atomic_before_move_hook = &crash_before_move;
        (void)write_file_atomic(target, "{\"new\":true}");
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read_file(target), "{\"old\":true}");
  EXPECT_EQ(read_file(atomic_temp_path(target)), "{\"new\":true}");
  // The next write reuses the leftover temporary.
  ASSERT_TRUE(write_file_atomic(target, "{\"newer\":true}"));
  EXPECT_EQ(read_file(target), "{\"newer\":true}");
  EXPECT_FALSE(fs::exists(atomic_temp_path(target)));
}

TEST(WriteFileAtomic, ReadOnlyTargetIsKeptAndTheTemporaryStays) {
  TempDir dir;
  const fs::path target = dir / "Tarvik-druid-frost-wolf.filter";
  write_file(target, "old filter");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto r = write_file_atomic(target, "new filter");
  ASSERT_FALSE(r);
  const fs::path temp = dir / "Tarvik-druid-frost-wolf.tarvik.tmp";
  EXPECT_EQ(r.error(), "Failed to move " + temp.string() + " -> " + target.string() + ": Permission denied");
  EXPECT_EQ(read_file(target), "old filter");
  EXPECT_EQ(read_file(temp), "new filter");
}

TEST(WriteFileAtomic, TargetOccupiedByAFolderFailsTheMove) {
  TempDir dir;
  const fs::path target = dir / "x.filter";
  write_file(target / "inside", "keep");
  const auto r = write_file_atomic(target, "bytes");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to move " + (dir / "x.tarvik.tmp").string() + " -> " + target.string() + ": "))
      << r.error();
  EXPECT_EQ(read_file(target / "inside"), "keep");
}

TEST(WriteFileAtomic, FolderThatCannotBeCreated) {
  TempDir dir;
  write_file(dir / "plain", "a file where a folder should be");
  const auto r = write_file_atomic(dir / "plain" / "sub" / "f.json", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Failed to create dir " + (dir / "plain" / "sub").string() + ": ", 0), 0u) << r.error();
}

TEST(WriteFileAtomic, TemporaryThatCannotBeWritten) {
  TempDir dir;
  fs::create_directories(dir / "f.tarvik.tmp");
  const auto r = write_file_atomic(dir / "f.json", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to write " + (dir / "f.tarvik.tmp").string() + ": Is a directory");
  EXPECT_FALSE(fs::exists(dir / "f.json"));
}

}  // namespace
}  // namespace tarvik
