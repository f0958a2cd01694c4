// The game as the launchers lay it out on a player's disk: its log and its Documents folder come from the
// same Wine prefix.
#include <gtest/gtest.h>

#include <functional>

#include "client_log/discovery.h"
#include "feeds/game_folder.h"
#include "feeds/test_support.h"
#include "platform/folders.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::set_age;
using testing::TempDir;
using testing::write_file;

const fs::path kGame = "Path of Exile 2";
const fs::path kLog = fs::path("logs") / "Client.txt";

// A log written `age` ago.
fs::path log_in(const fs::path& game_folder, std::chrono::seconds age = 60s) {
  const fs::path log = game_folder / kLog;
  write_file(log, "[SCENE] Set Source [Clearfell]\n");
  // The age comes after the write, since writing would reset the modification time that decides
  // which log is newest.
  set_age(log, age);
  return log;
}

// The game's Documents folder under a prefix's user folder, as the game makes it when it first runs.
fs::path documents_of(const fs::path& user) {
  const fs::path d = user / "Documents" / "My Games" / kGame;
  fs::create_directories(d);
  return d;
}

// Only builds the path and creates nothing; a caller that needs the folder passes the result to
// log_in or create_directories.
fs::path installed(const fs::path& prefix) {
  return prefix / "drive_c" / "Program Files (x86)" / "Grinding Gear Games" / kGame;
}

// What one layout may touch. The references point at locals of one loop round, so a Machine must
// not outlive it; env is mutable so that a layout can set $WINEPREFIX.
struct Machine {
  const TempDir& home;
  const TempDir& disk;  // another disk: a second Steam library, a prefix outside the home folder
  platform::FolderEnv& env;
};

// The answer a layout expects. An empty log means that no Client.txt is to be found; the Documents
// path is expected even where the folder does not exist yet.
struct Found {
  std::optional<fs::path> log;
  fs::path poe2_folder;
};

// One function both lays out the disk and returns the expected answer, so the paths created and
// the paths compared come from the same variables.
struct Case {
  const char* what;
  std::function<Found(Machine&)> lay_out;
};

TEST(GameInstall, EachLayoutGivesTheLogAndTheDocumentsOfOnePrefix) {
  const Case cases[] = {
      {"Steam's copy beside the game's Proton prefix",
       [](Machine& m) {
         const fs::path apps = m.home / ".local/share/Steam/steamapps";
         return Found{log_in(apps / "common" / kGame),
                      documents_of(apps / "compatdata/2694490/pfx/drive_c/users/steamuser")};
       }},
      {"Steam's copy in a second library",
       [](Machine& m) {
         write_file(
             m.home / ".steam/steam/steamapps/libraryfolders.vdf",
             "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + m.disk.path().string() + "\"\n\t}\n}\n");
         const fs::path apps = m.disk / "steamapps";
         return Found{log_in(apps / "common" / kGame),
                      documents_of(apps / "compatdata/2694490/pfx/drive_c/users/steamuser")};
       }},
      {"a non-Steam game under Proton (the game's own installer)",
       [](Machine& m) {
         fs::create_directories(m.home / ".steam/steam/steamapps/compatdata/2694490");  // Steam's, never run
         // The number differs from the one in the cases above, so the prefix has to be found by
         // what it contains.
         const fs::path pfx = m.home / ".steam/steam/steamapps/compatdata/3228819515/pfx";
         // An earlier try of the game in another prefix: the log decides.
         documents_of(m.home / ".steam/steam/steamapps/compatdata/1245620/pfx/drive_c/users/steamuser");
         fs::create_directories(pfx / "drive_c/users/Public/Documents");
         return Found{log_in(installed(pfx)), documents_of(pfx / "drive_c/users/steamuser")};
       }},
      {"$WINEPREFIX, the user folder named after the login",
       [](Machine& m) {
         const fs::path pfx = m.disk / "poe2 prefix";
         // The path holds a space and lies outside the home folder, so this variable is the only
         // way to find it.
         m.env.wine_prefix = pfx.string();
         fs::create_directories(pfx / "drive_c/users/Public/Documents");
         // This user folder also has Documents and sorts before player, so only env.user_name can
         // settle the choice.
         fs::create_directories(pfx / "drive_c/users/aaron/Documents");
         fs::create_directories(pfx / "drive_c/users/player/Documents");
         // Program Files without "(x86)" has to be searched as well. The expected My Games folder
         // is not created; its path is still the answer.
         return Found{log_in(pfx / "drive_c/Program Files/Grinding Gear Games" / kGame),
                      pfx / "drive_c/users/player/Documents/My Games" / kGame};
       }},
      {"~/.wine",
       [](Machine& m) {
         return Found{log_in(installed(m.home / ".wine")), documents_of(m.home / ".wine/drive_c/users/player")};
       }},
      {"Lutris: the program inside its prefix",
       [](Machine& m) {
         const fs::path pfx = m.home / "Games/path-of-exile-2";
         const fs::path exe = installed(pfx) / "PathOfExile.exe";
         write_file(m.home / ".config/lutris/games/path-of-exile-2-1733000000.yml",
                    "game:\n  exe: " + exe.string() + "\n  prefix: " + pfx.string() +
                        "\ngame_slug: path-of-exile-2\nsystem: {}\nwine:\n  version: lutris-GE-Proton8-26-x86_64\n");
         return Found{log_in(installed(pfx)), documents_of(pfx / "drive_c/users/player")};
       }},
      {"Lutris (Flatpak): the game's folder outside its prefix",
       [](Machine& m) {
         const fs::path pfx = m.disk / "wine/poe2";
         // The game lies outside drive_c, so searching inside the prefix would miss its log; only
         // the exe line links this folder to the prefix.
         const fs::path folder = m.disk / "games/Path of Exile 2";
         write_file(
             m.home / ".var/app/net.lutris.Lutris/data/lutris/games/poe2.yml",
             "game:\n  exe: '" + (folder / "PathOfExile_x64.exe").string() + "'\n  prefix: \"" + pfx.string() + "\"\n");
         fs::create_directories(pfx / "drive_c");
         return Found{log_in(folder), documents_of(pfx / "drive_c/users/player")};
       }},
      {"Heroic: a sideloaded game, its prefix in the game's settings",
       [](Machine& m) {
         const fs::path pfx = m.home / "Games/Heroic/Prefixes/default/Path of Exile 2";
         const fs::path folder = m.home / "Games/Path of Exile 2";
         // The prefix and the executable sit in two files, joined by the app name Xd3kP9a.
         write_file(
             m.home / ".config/heroic/GamesConfig/Xd3kP9a.json",
             R"({"Xd3kP9a":{"winePrefix":")" + pfx.string() + R"(","wineVersion":{"type":"wine"}},"version":"v0"})");
         // The first entry belongs to another game, so taking the first executable instead of
         // matching app_name would give /elsewhere.
         write_file(m.home / ".config/heroic/sideload_apps/library.json",
                    R"({"games":[{"app_name":"Other","install":{"executable":"/elsewhere/x.exe"}},)"
                    R"({"app_name":"Xd3kP9a","install":{"executable":")" +
                        (folder / "PathOfExile.exe").string() + R"("}}]})");
         fs::create_directories(pfx / "drive_c");
         return Found{log_in(folder), documents_of(pfx / "drive_c/users/player")};
       }},
      {"Heroic (Flatpak) with Proton: the prefix is the pfx folder inside the one named",
       [](Machine& m) {
         const fs::path named = m.home / "Games/Heroic/Prefixes/default/PoE2";
         // The "~" has to become the home folder, and the type "proton" goes with the extra pfx
         // level. No library file is written, so the log is found in the install folder inside the
         // prefix.
         write_file(
             m.home / ".var/app/com.heroicgameslauncher.hgl/config/heroic/GamesConfig/poe2.json",
             R"({"poe2":{"winePrefix":"~/Games/Heroic/Prefixes/default/PoE2","wineVersion":{"type":"proton"}}})");
         return Found{log_in(installed(named / "pfx")), documents_of(named / "pfx/drive_c/users/steamuser")};
       }},
      {"Bottles",
       [](Machine& m) {
         const fs::path bottle = m.home / ".local/share/bottles/bottles/Gaming";
         return Found{log_in(installed(bottle)), documents_of(bottle / "drive_c/users/player")};
       }},
      {"Bottles (Flatpak)",
       [](Machine& m) {
         const fs::path bottle = m.home / ".var/app/com.usebottles.bottles/data/bottles/bottles/PoE2";
         return Found{log_in(bottle / "drive_c/Program Files/Grinding Gear Games" / kGame),
                      documents_of(bottle / "drive_c/users/player")};
       }},
      {"several installs: the newest log wins, with its own prefix's Documents",
       [](Machine& m) {
         const fs::path apps = m.home / ".local/share/Steam/steamapps";
         // The logs are 3600, 600 and 5 seconds old, so the bottle wins although all three
         // prefixes have the game's Documents.
         log_in(apps / "common" / kGame, 3600s);
         documents_of(apps / "compatdata/2694490/pfx/drive_c/users/steamuser");
         log_in(installed(m.home / ".wine"), 600s);
         documents_of(m.home / ".wine/drive_c/users/player");
         const fs::path bottle = m.home / ".local/share/bottles/bottles/Gaming";
         return Found{log_in(installed(bottle), 5s), documents_of(bottle / "drive_c/users/player")};
       }},
      {"no log yet: the prefix where the game has run",
       [](Machine& m) {
         // Here the game is installed but has no Documents folder, while the bottle below has one
         // and no install folder; having run counts for more.
         fs::create_directories(installed(m.home / ".wine"));
         fs::create_directories(m.home / ".wine/drive_c/users/player");
         return Found{std::nullopt, documents_of(m.home / ".local/share/bottles/bottles/Gaming/drive_c/users/player")};
       }},
      {"no log yet: the prefix where the game is installed",
       [](Machine& m) {
         // This prefix has a user but no trace of the game, so taking the first prefix with a user
         // folder could go wrong.
         fs::create_directories(m.home / ".wine/drive_c/users/player");
         const fs::path bottle = m.home / ".local/share/bottles/bottles/Gaming";
         fs::create_directories(installed(bottle));
         fs::create_directories(bottle / "drive_c/users/player");
         return Found{std::nullopt, bottle / "drive_c/users/player/Documents/My Games" / kGame};
       }},
      {"no Wine prefix: the player's own Documents",
       [](Machine& m) {
         return Found{std::nullopt, m.home / "Documents/My Games" / kGame};
       }},
  };
  for (const auto& c : cases) {
    // Each round gets its own folders, so one layout's prefixes cannot be found by the next.
    TempDir home, disk;
    platform::FolderEnv env;
    env.home = home.path().string();
    // A fixed name keeps the choice of user folder independent of who runs the tests.
    env.user_name = "player";
    Machine m{home, disk, env};
    // The layout must run before resolving, because it writes the files the resolver reads and may
    // change env.
    const Found want = c.lay_out(m);
    const platform::KnownFolders k = platform::resolve_known_folders(env);
    EXPECT_EQ(client_log::find_game_install(k).client_log, want.log) << c.what;
    // This look-up is given only the known folders, not the log found above, yet has to arrive at
    // the same prefix; the search report is printed on a mismatch.
    EXPECT_EQ(locate_poe2_folder(k), want.poe2_folder)
        << c.what << "\n"
        << client_log::describe_game_search(k, client_log::find_game_install(k));
  }
}

// The program's log names every prefix searched and what was found in it.
TEST(GameInstall, TheSearchIsDescribed) {
  TempDir home;
  platform::FolderEnv env;
  env.home = home.path().string();
  env.user_name = "player";
  const fs::path bottle = home / ".local/share/bottles/bottles/Gaming";
  const fs::path log = log_in(installed(bottle));
  // With drive_c but no users folder inside, the prefix is still listed, marked "(no user
  // folder)".
  fs::create_directories(home / ".wine/drive_c");
  const platform::KnownFolders k = platform::resolve_known_folders(env);
  const std::string text = client_log::describe_game_search(k, client_log::find_game_install(k));
  EXPECT_NE(text.find("~/.wine: " + (home / ".wine").string() + " (no user folder)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Bottles: " + bottle.string() + " (no user folder)\n"), std::string::npos) << text;
  // The bottle holds the log but no user folder, so Documents falls back to the player's own.
  EXPECT_NE(text.find("the game's log: " + log.string() +
                      "; the game's Documents folder: " + (home / "Documents").string() + "\n"),
            std::string::npos)
      << text;

  // Empty input still yields a full report: it lists the places searched and says "none known"
  // instead of giving a path.
  const std::string none = client_log::describe_game_search(platform::KnownFolders{}, client_log::GameInstall{});
  EXPECT_EQ(none,
            "Tarvik Companion: no Wine prefix found (searched: Steam, $WINEPREFIX, ~/.wine, Lutris, Heroic, Bottles)\n"
            "Tarvik Companion: no Client.txt found yet; the game's Documents folder: none known\n");
}

}  // namespace
}  // namespace tarvik::feeds
