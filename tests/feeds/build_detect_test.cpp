/*
 * Checks how the active build is worked out from the files in the game's folder. The filter named
 * in the config file comes first, then the newest planner file that yields a slug or a name, then
 * the newest Tarvik filter lying in the folder. The fixture writes files with chosen ages below a
 * temporary folder and runs find_active_build_in on it. Results are compared mostly as JSON, which
 * also fixes the order of the fields and the source text.
 */
#include "feeds/build_detect.h"

#include <gtest/gtest.h>

#include "feeds/test_support.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::set_age;
using testing::TempDir;
using testing::write_file;

TEST(FilterNameToBuildKey, Rules) {
  // The class ends at the first dash after the prefix and the rest is the slug, so
  // "Tarvik-Druid-Frost-Wolf.filter" gives "druid/frost-wolf". Both parts must be non-empty, and
  // ".filter" must be present but may be followed by more, as in ".filter.bak". Lowercasing covers
  // letters outside ASCII too.
  const std::pair<const char*, const char*> cases[] = {
      {"Tarvik-Druid-Frost-Wolf.filter", "druid/frost-wolf"},
      {"  tarvik-monk-wind-dancer.filter  ", "monk/wind-dancer"},
      {"TARVIK-RANGER-DEADEYE.FILTER", "ranger/deadeye"},
      {"Tarvik-druid-frost-wolf.filter.bak", "druid/frost-wolf"},
      {"Tarvik--x.filter", nullptr},
      {"Tarvik-x-.filter", nullptr},
      {"Tarvik-x.filter", nullptr},
      {"Tarvik-druid-frost-wolf", nullptr},
      {"NeverSink-Strict.filter", nullptr},
      {"tarvik", nullptr},
      {"Tarvik-", nullptr},
      {"Tarvik-Ünter-Wölf.filter", "ünter/wölf"},
  };
  for (const auto& [name, key] : cases) {
    const auto got = filter_name_to_build_key(name);
    if (key) EXPECT_EQ(got.value_or("<none>"), key) << name;
    else EXPECT_FALSE(got) << name << " gave " << *got;
  }
}

TEST(NameHelpers, LvSplitMarkerAndDigits) {
  // The split is made at the last "-lv", so a slug that itself ends in "-lv" stays whole.
  const auto split = rsplit_once_lv("a-lv-lv30");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->first, "a-lv");
  EXPECT_EQ(split->second, "30");
  EXPECT_FALSE(rsplit_once_lv("frost-wolf"));
  // The first marker counts: "frost wolf " takes 11 characters, so "lv " starts at index 11. The
  // fallback 99 lies beyond the text and cannot pass for a real position.
  EXPECT_EQ(find_lv_marker("frost wolf lv 52 lv 3").value_or(99), 11u);
  EXPECT_FALSE(find_lv_marker("lv52"));
  EXPECT_EQ(leading_digits("52 leveling"), "52");
  EXPECT_EQ(leading_digits("x52"), "");
}

class Detect : public ::testing::Test {
 protected:
  fs::path game() const { return dir_ / "Path of Exile 2"; }
  void planner(const std::string& name, const std::string& content, std::chrono::seconds age) {
    write_file(game() / "BuildPlanner" / name, content);
    // The age is set after writing, since writing the file resets its modification time.
    set_age(game() / "BuildPlanner" / name, age);
  }
  void file(const std::string& name, const std::string& content, std::chrono::seconds age) {
    write_file(game() / name, content);
    set_age(game() / name, age);
  }
  std::optional<DetectedBuild> detect() { return find_active_build_in(game()); }
  TempDir dir_;
};

// Nothing has been written yet, so not even the game folder exists inside the temporary one.
TEST_F(Detect, MissingFolderFindsNothing) { EXPECT_FALSE(detect()); }

TEST_F(Detect, ConfiguredFilterWinsAndOnlyTarvikNamesCount) {
  // The config is older than the two files below, which shows that its place in the order decides
  // and not its age. The first entry is passed over for not being a Tarvik name, and the spaces
  // around the second are trimmed.
  file("poe2_production_Config.ini",
       "[UI]\r\nitem_filter=NeverSink.filter\r\n  item_filter=  Tarvik-druid-frost-wolf.filter  "
       "\r\nITEM_FILTER=Tarvik-a-b.filter\n",
       10s);
  planner("tarvik-deadeye-lv60.build", "{}", 0s);
  file("Tarvik-ranger-deadeye.filter", "", 0s);
  const auto b = detect();
  ASSERT_TRUE(b);
  // The second literal uses the delimiter j because its text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  EXPECT_EQ(detected_build_to_json(b),
            R"({"build_key":"druid/frost-wolf","slug_hint":null,"name_hint":null,"stage_level":null,)"
            R"j("source":"Active PoE2 filter (Tarvik-druid-frost-wolf.filter)"})j");
}

TEST_F(Detect, KeyWordInAnotherCaseIsNotRead) {
  file("poe2_production_Config.ini", "ITEM_FILTER=Tarvik-monk-wind-dancer.filter\n", 0s);
  EXPECT_FALSE(detect());
}

TEST_F(Detect, ConfigThatIsNotUtf8IsSkipped) {
  // The stray byte comes after a perfectly good entry, so the test shows that the whole file is
  // dropped and not just the bad line.
  file("poe2_production_Config.ini", "item_filter=Tarvik-monk-wind-dancer.filter\n\xff\n", 0s);
  file("Tarvik-ranger-deadeye.filter", "", 0s);
  EXPECT_EQ(detect()->build_key.value_or(""), "ranger/deadeye");
}

TEST_F(Detect, NewestPlannerFileGivesSlugLevelAndName) {
  planner("My Build.build", R"({"name":"Old One"})", 3600s);
  planner("tarvik-frost-wolf-lv60.build", R"({"name":"  Frost Wolf Druid  ","passives":[]})", 60s);
  const auto b = detect();
  ASSERT_TRUE(b);
  EXPECT_EQ(detected_build_to_json(b),
            R"({"build_key":null,"slug_hint":"frost-wolf","name_hint":"Frost Wolf Druid","stage_level":60,)"
            R"j("source":"PoE2 BuildPlanner (tarvik-frost-wolf-lv60.build)"})j");
}

TEST_F(Detect, PlannerNameRules) {
  struct Case {
    const char* file;
    const char* content;
    std::optional<std::string> slug, name;
    std::optional<uint32_t> level;
  };
  // A level comes from the file name first and from "lv " in the build's name otherwise: "-lvx"
  // has no digits, so 52 is taken from "Lv 52". 99999999999 does not fit in uint32_t and gives no
  // level, yet the slug is still cut before "-lv". An empty slug, as in "tarvik--lv15", counts as
  // none.
  const Case cases[] = {
      {"Tarvik-Frost-Wolf-LV45.BUILD", "", "frost-wolf", std::nullopt, 45},
      {"tarvik-a-lv-lv30.build", "", "a-lv", std::nullopt, 30},
      {"tarvik-frost-wolf-lvx.build", R"({"name":"Frost Wolf Lv 52 Leveling"})", "frost-wolf",
       "Frost Wolf Lv 52 Leveling", 52},
      {"tarvik-frost-wolf.build", "", "frost-wolf", std::nullopt, std::nullopt},
      {"tarvik-frost-wolf-lv99999999999.build", "", "frost-wolf", std::nullopt, std::nullopt},
      {"tarvik--lv15.build", R"({"name":"Named"})", std::nullopt, "Named", 15},
      {"leveling-lv40.build", R"({"name":"Leveler"})", std::nullopt, "Leveler", 40},
      {"Mine.build", R"({"name":"Mine lv 7"})", std::nullopt, "Mine lv 7", 7},
  };
  for (const auto& c : cases) {
    // Each case gets its own folder, or the files of earlier cases would compete for being the
    // newest.
    TempDir d;
    write_file(d / "BuildPlanner" / c.file, c.content);
    const auto b = find_active_build_in(d.path());
    ASSERT_TRUE(b) << c.file;
    EXPECT_EQ(b->slug_hint, c.slug) << c.file;
    EXPECT_EQ(b->name_hint, c.name) << c.file;
    EXPECT_EQ(b->stage_level, c.level) << c.file;
    EXPECT_EQ(b->source, std::string("PoE2 BuildPlanner (") + c.file + ")");
  }
}

TEST_F(Detect, PlannerFilesWithoutHintsAreDroppedForTheFilters) {
  // The name yields level 40, but a level without a slug or a name is not enough to identify a
  // build.
  planner("leveling-lv40.build", "not json", 0s);
  planner("Other.build", R"({"name":"   "})", 0s);
  planner("notes.txt", R"({"name":"Not a build"})", 0s);
  // Of the two usable filters the one aged 60 seconds beats the one aged 7200. The newer files
  // below do not take part because of their names.
  file("Tarvik-ranger-deadeye.filter", "", 7200s);
  file("tarvik-druid-frost-wolf.filter", "", 60s);
  file("Tarvik-monk-x.filter.bak", "", 0s);  // not a .filter name
  file("NeverSink.filter", "", 0s);
  const auto b = detect();
  ASSERT_TRUE(b);
  EXPECT_EQ(detected_build_to_json(b),
            R"({"build_key":"druid/frost-wolf","slug_hint":null,"name_hint":null,"stage_level":null,)"
            R"j("source":"Synced filter (tarvik-druid-frost-wolf.filter)"})j");
}

TEST_F(Detect, EqualTimesKeepTheFirstListed) {
  planner("tarvik-one-lv15.build", "", 0s);
  planner("tarvik-two-lv15.build", "", 0s);
  // The time is copied from one file to the other, because two separate set_age calls could differ
  // by a fraction of a second.
  const auto t = fs::last_write_time(game() / "BuildPlanner" / "tarvik-one-lv15.build");
  fs::last_write_time(game() / "BuildPlanner" / "tarvik-two-lv15.build", t);
  // Listing order is unspecified, so the expected name is read from the folder rather than
  // assumed.
  const std::string first = fs::directory_iterator(game() / "BuildPlanner")->path().filename().string();
  EXPECT_EQ(detect()->source, "PoE2 BuildPlanner (" + first + ")");
}

TEST(DetectedBuildJson, NoneIsNull) { EXPECT_EQ(detected_build_to_json(std::nullopt), "null"); }

}  // namespace
}  // namespace tarvik::feeds
