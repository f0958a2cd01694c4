/*
 * Checks how resolve_known_folders turns a FolderEnv into folder paths, Steam libraries and Wine
 * prefixes. The environment is filled in by hand and, where a home is set, points into a temporary
 * folder, so the home of whoever runs the tests plays no part. The disk is read anew at each call,
 * which lets a test resolve, change the layout and resolve again.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include "feeds/test_support.h"

namespace tarvik::platform {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(KnownFolders, XdgFoldersWithoutSteam) {
  TempDir home;
  FolderEnv env;
  env.home = home.path().string();
  // Without a user-dirs.dirs file the defaults under the home folder apply, whether or not those
  // folders exist.
  const KnownFolders plain = resolve_known_folders(env);
  EXPECT_EQ(plain.documents, home / "Documents");
  EXPECT_EQ(plain.profile, home.path());
  EXPECT_EQ(plain.cache, home / ".cache");
  EXPECT_EQ(plain.local_app_data, home / ".local/share");

  write_file(home / ".config" / "user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(resolve_known_folders(env).documents, home / "Dokumente");
  write_file(home / "xdg" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  // Moving the configuration folder switches which user-dirs.dirs is read, so /srv/docs replaces
  // the Dokumente entry still lying in ~/.config.
  env.xdg_config_home = (home / "xdg").string();
  // A relative cache path is ignored and the default under the home folder stays.
  env.xdg_cache_home = "relative/ignored";
  const KnownFolders custom = resolve_known_folders(env);
  EXPECT_EQ(custom.documents, fs::path("/srv/docs"));
  EXPECT_EQ(custom.cache, home / ".cache");
}

TEST(KnownFolders, NoHomeMeansNoDocuments) {
  const KnownFolders k = resolve_known_folders(FolderEnv{});
  EXPECT_FALSE(k.documents);
  EXPECT_FALSE(k.profile);
  EXPECT_FALSE(k.cache);
}

TEST(KnownFolders, SteamLibrariesAndTheGamesProtonPrefix) {
  TempDir home, disk;
  FolderEnv env;
  env.home = home.path().string();
  const fs::path steam = home / ".local" / "share" / "Steam";
  fs::create_directories(steam / "steamapps");
  fs::create_directories(home / ".steam");
  // One library is now reachable as the link, as its target and as entry "0" of the list below; it
  // is reported under the link's path.
  fs::create_directory_symlink(steam, home / ".steam" / "steam");
  // The game lives in a second library, listed by Steam.
  write_file(steam / "steamapps" / "libraryfolders.vdf",
             "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
                 "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + disk.path().string() + "\"\n\t}\n}\n");
  const KnownFolders before = resolve_known_folders(env);
  EXPECT_EQ(before.documents, home / "Documents");
  ASSERT_EQ(before.steam_libraries.size(), 2u);  // the link and its target count once
  EXPECT_EQ(before.steam_libraries[0], home / ".steam" / "steam");
  EXPECT_EQ(before.steam_libraries[1], disk.path());

  ASSERT_EQ(before.wine_prefixes.size(), 1u);
  EXPECT_FALSE(before.wine_prefixes[0].profile);  // the game has no prefix yet

  // The prefix lies in the library the game is installed in; both libraries' copies run in it.
  const fs::path pfx = disk / "steamapps" / "compatdata" / "2694490" / "pfx";
  const fs::path user = pfx / "drive_c" / "users" / "steamuser";
  fs::create_directories(user);
  // Public must not be taken for the user's profile.
  fs::create_directories(pfx / "drive_c" / "users" / "Public");
  const KnownFolders k = resolve_known_folders(env);
  EXPECT_EQ(k.documents, home / "Documents");  // the player's own stay as they are
  EXPECT_EQ(k.home, home.path());
  ASSERT_EQ(k.wine_prefixes.size(), 1u);
  EXPECT_EQ(k.wine_prefixes[0].root, pfx);
  EXPECT_EQ(k.wine_prefixes[0].profile, user);
  // Candidate folders follow the order of the libraries and are listed without existing on disk.
  EXPECT_EQ(k.wine_prefixes[0].game_folders,
            (std::vector<fs::path>{home / ".steam" / "steam" / "steamapps" / "common" / "Path of Exile 2",
                                   disk / "steamapps" / "common" / "Path of Exile 2"}));
}

// A prefix reached in two ways is searched once, with the game folders of both.
TEST(KnownFolders, EachPrefixOnce) {
  TempDir home;
  FolderEnv env;
  env.home = home.path().string();
  env.wine_prefix = (home / ".wine").string();
  fs::create_directories(home / ".wine" / "drive_c");
  // The prefix must match $WINEPREFIX despite the "~", the trailing slash, the CRLF line ends and
  // the blank line inside the block.
  write_file(home / ".config" / "lutris" / "games" / "poe2.yml",
             "# Lutris\r\ngame:\r\n  exe: /games/Path of Exile 2/PathOfExile.exe\r\n   \r\n  prefix: ~/.wine/\r\n");
  const KnownFolders k = resolve_known_folders(env);
  ASSERT_EQ(k.wine_prefixes.size(), 1u);
  EXPECT_EQ(k.wine_prefixes[0].found_by, "$WINEPREFIX");
  // The game folder is the parent of the exe path, spaces kept, although the test creates nothing
  // there.
  EXPECT_EQ(k.wine_prefixes[0].game_folders, std::vector<fs::path>{"/games/Path of Exile 2"});
}

}  // namespace
}  // namespace tarvik::platform
