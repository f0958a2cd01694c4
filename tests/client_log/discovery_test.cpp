/*
 * Checks how a log is chosen and how its end is read at first sight, on files made in a temporary
 * folder. Known folders give an ordered list of candidate paths, and that order matters again when
 * two files have the same age. The tail scan then yields the offset from which reading goes on and
 * the last zone, with a level only if the level line lay within the scanned bytes.
 */
#include "client_log/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "feeds/test_support.h"

namespace tarvik::client_log {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::set_age;
using testing::TempDir;
using testing::write_file;

TEST(FindClientLog, NewestRegularFileAndEarlierOnTies) {
  TempDir d;
  // `folder` is a directory that bears the log's name. It is made last and so is newer than both
  // files, and would win if directories were not passed over.
  const fs::path a = d / "a" / "Client.txt", b = d / "b" / "Client.txt", folder = d / "c" / "Client.txt";
  fs::create_directories(folder);
  write_file(a, "a");
  write_file(b, "b");
  set_age(a, 60s);
  set_age(b, 10s);
  const std::vector<fs::path> candidates{folder, d / "missing" / "Client.txt", a, b};
  EXPECT_EQ(find_client_log(candidates), b);
  // With equal times the place in the list decides: `a` stands before `b`.
  fs::last_write_time(b, fs::last_write_time(a));
  EXPECT_EQ(find_client_log(candidates), a);
  EXPECT_FALSE(find_client_log({folder, d / "missing"}));
}

TEST(ClientLogCandidates, PrefixByPrefixGameFoldersFirst) {
  platform::KnownFolders k;
  k.home = "/home/p";
  k.profile = "/home/p";
  // Only the first prefix has game folders and a user, so the single programs path counted below
  // must be its own.
  k.wine_prefixes = {
      {"/home/p/.steam/steam/steamapps/compatdata/2694490/pfx",
       "/home/p/.steam/steam/steamapps/compatdata/2694490/pfx/drive_c/users/steamuser",
       {"/home/p/.steam/steam/steamapps/common/Path of Exile 2", "/mnt/games/steamapps/common/Path of Exile 2"},
       "Steam"},
      {"/home/p/.wine", std::nullopt, {}, "~/.wine"}};
  const auto c = client_log_candidates(k);
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0].path, fs::path("/home/p/.steam/steam/steamapps/common/Path of Exile 2/logs/Client.txt"));
  EXPECT_EQ(c[1].path, fs::path("/mnt/games/steamapps/common/Path of Exile 2/logs/Client.txt"));
  // Every place of a prefix comes before the next prefix's; the user's programs folder only with a user.
  auto programs = [](const LogCandidate& x) {
    return x.path.string().find("/AppData/Local/Programs/") != std::string::npos;
  };
  EXPECT_TRUE(std::is_sorted(c.begin(), c.end(), [](auto& x, auto& y) { return x.prefix < y.prefix; }));
  EXPECT_EQ(std::count_if(c.begin(), c.end(), programs), 1);
  EXPECT_EQ(c.back().prefix, 1u);
  for (const auto& x : c) EXPECT_EQ(x.path.filename(), "Client.txt");
  EXPECT_TRUE(client_log_candidates(platform::KnownFolders{}).empty());
}

TEST(ScanClientLogTail, ShortLogIsReadWhole) {
  TempDir d;
  const std::string text = "Generating level 3 area\n: You have entered Clearfell.\n";
  write_file(d / "Client.txt", text);
  const auto scan = scan_client_log_tail(d / "Client.txt");
  EXPECT_EQ(scan.offset, text.size());
  EXPECT_EQ(scan.zone, (ZoneFound{"Clearfell", 3}));
}

TEST(ScanClientLogTail, LongLogOnlyItsLastBytes) {
  TempDir d;
  std::string text = "Generating level 40 area\n[SCENE] Set Source [Old Zone]\n";
  // The filler and its line end are one byte longer than the tail, which pushes both earlier lines
  // out of it. The offset must still be the full size.
  text += std::string(kTailBytes, 'x') + "\n";
  write_file(d / "Client.txt", text);
  auto scan = scan_client_log_tail(d / "Client.txt");
  EXPECT_EQ(scan.offset, text.size());
  EXPECT_FALSE(scan.zone);

  text += "[SCENE] Set Source [New Zone]\n";
  write_file(d / "Client.txt", text);
  scan = scan_client_log_tail(d / "Client.txt");
  EXPECT_EQ(scan.zone, (ZoneFound{"New Zone", std::nullopt}));  // the level line lies before the tail
}

TEST(ScanClientLogTail, MissingFileAndInvalidUtf8) {
  TempDir d;
  const auto missing = scan_client_log_tail(d / "none.txt");
  EXPECT_EQ(missing.offset, 0u);
  EXPECT_FALSE(missing.zone);
  // The literal is split because a hex escape takes in the hex digits after it, here the "ea" of
  // the name.
  write_file(d / "Client.txt",
             "[SCENE] Set Source [Cl\xff"
             "earfell]\n");
  EXPECT_EQ(scan_client_log_tail(d / "Client.txt").zone->zone,
            "Cl\xEF\xBF\xBD"
            "earfell");
}

}  // namespace
}  // namespace tarvik::client_log
