/*
 * Checks that write_file_atomic either replaces a target completely or leaves it as it was. The
 * writer puts the bytes in a temporary beside the target and then moves it into place, so the
 * tests read the target back and list what temporaries remain. The first two tests cover the
 * naming rules on which the clean-up of old temporaries rests. The later ones make single steps
 * fail: creating the folder, writing the bytes, moving the file, or the process dying between the
 * last two.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "feeds/test_support.h"

namespace tarvik {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The temporaries this program's writer left in `dir`.
std::vector<fs::path> temporaries(const fs::path& dir) {
  // The listing does not descend into subfolders, so callers pass the folder that holds the target
  // itself. The order of the result is whatever the file system gives.
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().string().ends_with(".tarvik.tmp")) out.push_back(e.path());
  return out;
}

// Only the last extension is replaced: "tarvik-a.b-lv60.build" keeps its inner dot and becomes
// "tarvik-a.b-lv60.tarvik.tmp".
TEST(AtomicTempPath, FixedNameReplacesOrAddsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/g/Tarvik-druid-frost-wolf.filter", "/g/Tarvik-druid-frost-wolf.tarvik.tmp"},
      {"/c/economy-live.json", "/c/economy-live.tarvik.tmp"},
      {"/c/noext", "/c/noext.tarvik.tmp"},
      {"/c/tarvik-a.b-lv60.build", "/c/tarvik-a.b-lv60.tarvik.tmp"},
  };
  for (const auto& [target, temp] : cases) EXPECT_EQ(atomic_temp_path(target), fs::path(temp)) << target;
}

TEST(AtomicTempPath, UniqueNameBesideTheTargetThatTheWriterRecognises) {
  const fs::path targets[] = {"/g/Tarvik-druid-frost-wolf.filter", "/c/economy-live.json", "/c/noext",
                              "/c/tarvik-a.b-lv60.build"};
  for (const fs::path& target : targets) {
    // Two calls for one target must differ, or two writers working at the same time would write
    // into the same temporary.
    const fs::path a = unique_atomic_temp_path(target), b = unique_atomic_temp_path(target);
    EXPECT_NE(a, b) << target;
    EXPECT_EQ(a.parent_path(), target.parent_path());
    EXPECT_TRUE(a.filename().string().starts_with(target.stem().string() + ".")) << a;
    EXPECT_TRUE(a.filename().string().ends_with(".tarvik.tmp")) << a;
    EXPECT_TRUE(is_atomic_temp_of(target, a.filename())) << a;
  }
  const fs::path target = "/c/economy-live.json";
  // Apart from the fixed name, a match needs the exact stem, a dot and sixteen lowercase hex
  // digits. "0123456789abcde" has fifteen and is refused, and "economy-live-2" is a different stem
  // although it starts with the same text.
  const std::pair<const char*, bool> names[] = {
      {"economy-live.tarvik.tmp", true},  // the fixed name
      {"economy-live.0123456789abcdef.tarvik.tmp", true},
      {"economy-live.0123456789ABCDEF.tarvik.tmp", false},
      {"economy-live.0123456789abcde.tarvik.tmp", false},
      {"economy-live.notes.tarvik.tmp", false},
      {"economy-live.json", false},
      {"economy.tarvik.tmp", false},
      {"economy-live-2.0123456789abcdef.tarvik.tmp", false},
  };
  for (const auto& [name, own] : names) EXPECT_EQ(is_atomic_temp_of(target, name), own) << name;
}

TEST(WriteFileAtomic, CreatesFoldersAndReplacesWhole) {
  TempDir dir;
  const fs::path target = dir / "a" / "b" / "file.filter";
  // The first text has 21 characters and the second 6, so overwriting in place without truncation
  // would leave a visible tail.
  ASSERT_TRUE(write_file_atomic(target, "first version, longer"));
  ASSERT_TRUE(write_file_atomic(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_TRUE(temporaries(dir / "a" / "b").empty());
}

TEST(WriteFileAtomic, TwoWritersOfOneTargetAndAReader) {
  TempDir dir;
  const fs::path target = dir / "economy-live.json";
  // The versions differ in both letter and length, so a mixture or a partly written file equals
  // neither of them.
  const std::string versions[] = {std::string(256 * 1024, 'a'), std::string(128 * 1024, 'b')};
  // The target exists before the reader starts, so every read has a complete version to find.
  ASSERT_TRUE(write_file_atomic(target, versions[0]));
  std::atomic<bool> done{false};
  std::atomic<int> failures{0}, torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      const std::string seen = read_file(target);
      if (seen != versions[0] && seen != versions[1]) ++torn;
      ++reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < 150; ++i)
        if (!write_file_atomic(target, versions[w])) ++failures;
    });
  for (auto& t : writers) t.join();
  // Set only after both writers have joined, so the reader keeps reading through all 300 writes.
  done = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn.load(), 0) << "of " << reads.load() << " reads";
  // With no reads at all, a torn count of zero would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

// _Exit runs no destructors or exit handlers, so nothing in the process gets to tidy up the
// temporary, much as in a real crash. The code 3 tells this exit apart from a normal end of the
// child.
void crash_before_move(const fs::path&) { std::_Exit(3); }

TEST(WriteFileAtomicDeathTest, CrashBetweenWriteAndMoveLeavesTargetIntact) {
  TempDir dir;
  const fs::path target = dir / "economy-live.json";
  write_file(target, "{\"old\":true}");
  // The statement runs in a child process. The hook is therefore set only there, and the write
  // further down in this process goes through normally.
  EXPECT_EXIT(
      {
        detail::atomic_before_move_hook = &crash_before_move;
        (void)write_file_atomic(target, "{\"new\":true}");
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read_file(target), "{\"old\":true}");
  const auto left = temporaries(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(read_file(left[0]), "{\"new\":true}");

  // The next write uses a temporary name of its own, so the leftover neither blocks it nor gets
  // reused. The leftover is much younger than kStaleTempAge and so survives the clean-up.
  ASSERT_TRUE(write_file_atomic(target, "{\"newer\":true}"));
  EXPECT_EQ(read_file(target), "{\"newer\":true}");
  EXPECT_EQ(temporaries(dir.path()), left) << "a fresh temporary may still be another writer's";
}

TEST(WriteFileAtomic, StaleTemporariesOfTheSameTargetAreRemoved) {
  TempDir dir;
  const fs::path target = dir / "Tarvik-druid-frost-wolf.filter";
  // One minute past the limit, so the aged files count as stale without resting on an exact
  // boundary.
  const auto old = fs::file_time_type::clock::now() - kStaleTempAge - std::chrono::minutes(1);
  const char* stale[] = {"Tarvik-druid-frost-wolf.tarvik.tmp", "Tarvik-druid-frost-wolf.00000000deadbeef.tarvik.tmp"};
  // Each entry is kept for one reason only. The first two are given the old time below, so just
  // their names save them: "notes" is not sixteen hex digits, and "Tarvik-other" is another stem.
  // The third has a matching name and is saved by its age alone.
  const char* kept[] = {"Tarvik-druid-frost-wolf.notes.tarvik.tmp", "Tarvik-other.00000000deadbeef.tarvik.tmp",
                        "Tarvik-druid-frost-wolf.1111111111111111.tarvik.tmp" /* fresh */};
  for (const char* n : stale) write_file(dir / n, "x"), fs::last_write_time(dir / n, old);
  for (const char* n : kept) write_file(dir / n, "x");
  fs::last_write_time(dir / kept[0], old);
  fs::last_write_time(dir / kept[1], old);

  ASSERT_TRUE(write_file_atomic(target, "filter"));
  for (const char* n : stale) EXPECT_FALSE(fs::exists(dir / n)) << n;
  for (const char* n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
}

TEST(WriteFileAtomic, ReadOnlyTargetIsKeptAndNothingIsLeftBehind) {
  TempDir dir;
  const fs::path target = dir / "Tarvik-druid-frost-wolf.filter";
  write_file(target, "old filter");
  // On POSIX a rename needs write permission on the folder, not on the file it replaces, so the
  // move alone would succeed here. The refusal has to come from the writer respecting the
  // read-only mode.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto r = write_file_atomic(target, "new filter");
  ASSERT_FALSE(r);
  // The middle of the temporary's name changes from call to call, so the message is checked from
  // both ends.
  EXPECT_TRUE(r.error().starts_with("Failed to move " + (dir / "Tarvik-druid-frost-wolf.").string())) << r.error();
  EXPECT_TRUE(r.error().ends_with(".tarvik.tmp -> " + target.string() + ": Permission denied")) << r.error();
  EXPECT_EQ(read_file(target), "old filter");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(WriteFileAtomic, TargetOccupiedByAFolderFailsTheMove) {
  TempDir dir;
  const fs::path target = dir / "x.filter";
  // A folder with something in it cannot be replaced by renaming a file over it. The system's
  // wording of the reason is left unchecked below.
  write_file(target / "inside", "keep");
  const auto r = write_file_atomic(target, "bytes");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to move " + (dir / "x.").string())) << r.error();
  EXPECT_NE(r.error().find(".tarvik.tmp -> " + target.string() + ": "), std::string::npos) << r.error();
  EXPECT_EQ(read_file(target / "inside"), "keep");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST(WriteFileAtomic, FolderThatCannotBeCreated) {
  TempDir dir;
  write_file(dir / "plain", "a file where a folder should be");
  const auto r = write_file_atomic(dir / "plain" / "sub" / "f.json", "x");
  ASSERT_FALSE(r);
  // The message names the whole parent folder that was asked for, not the component "plain" that
  // stands in the way.
  EXPECT_EQ(r.error().rfind("Failed to create dir " + (dir / "plain" / "sub").string() + ": ", 0), 0u) << r.error();
}

TEST(WriteFileAtomic, AWriteThatFailsLeavesTheTargetAndNoTemporary) {
  TempDir dir;
  const fs::path target = dir / "f.json";
  write_file(target, "old");
  // The file-size limit stands in for a full disk.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with "File too large" instead.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, so it can be raised again afterwards. The 5000 bytes written
  // below cross it.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto r = write_file_atomic(target, std::string(5000, 'x'));
  // Limit and signal handler are restored before the assertions, because a failing ASSERT returns
  // at once and would leave both in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to write " + (dir / "f.").string())) << r.error();
  EXPECT_TRUE(r.error().ends_with(".tarvik.tmp: File too large")) << r.error();
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

}  // namespace
}  // namespace tarvik
