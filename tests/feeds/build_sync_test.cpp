/*
 * Runs sync_build_to_poe2 against a fake site and a temporary game folder. A sync downloads the
 * loot filter and writes it, then does the same for the planner file. A failure with the filter
 * ends the call with an error before the planner is requested, while a planner file the site does
 * not have only leaves build_path empty. The tests therefore look at three things together: the
 * result, the files on disk and the list of requests the site received.
 */
#include "feeds/build_sync.h"

#include <gtest/gtest.h>

#include "feeds/fake_site.h"
#include "feeds/test_support.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using testing::FakeSite;
using testing::read_file;
using testing::run_task;
using testing::TempDir;
using testing::write_file;

class Sync : public ::testing::Test {
 protected:
  Result<SyncResult> sync(std::string cls, std::string slug, uint32_t level, std::optional<std::string> model = {}) {
    // The last field is the model slug used when model is empty as an optional; it is what puts
    // "tarvik-lv60.build" into the requested address.
    SyncRequest req{std::move(cls), std::move(slug), level, std::move(model), "tarvik"};
    return run_task(sync_build_to_poe2(site_.client(), game(), std::move(req)));
  }
  // Several levels deep and not created by the fixture, so a successful sync has to make the
  // folders itself.
  fs::path game() const { return dir_ / "Documents" / "My Games" / "Path of Exile 2"; }
  // The length 34 is given explicitly because the text holds a NUL byte; without it the string
  // would end there. The NUL and the 0xff also show that the bytes are stored unchanged and not
  // treated as text.
  void serve_filter(std::string bytes = std::string("Show\r\n  BaseType \"Sapphire Ring\"\0\xff", 34)) {
    site_.set("/poe2/data/filters/Tarvik-druid-frost-wolf.filter", 200, std::move(bytes));
  }

  FakeSite site_;
  TempDir dir_;
};

TEST_F(Sync, WritesFilterAndPlannerFileIntoAFolderItCreates) {
  serve_filter();
  site_.set("/poe2/data/poe2-builds/druid-frost-wolf/tarvik-lv60.build", 200, R"({"name":"Frost Wolf"})");
  auto r = sync("druid", "frost-wolf", 60);
  ASSERT_TRUE(r) << r.error();
  const fs::path filter = game() / "Tarvik-druid-frost-wolf.filter";
  // The local name is built from the slug and the level; class and model appear only in the
  // address.
  const fs::path build = game() / "BuildPlanner" / "tarvik-frost-wolf-lv60.build";
  EXPECT_EQ(read_file(filter), std::string("Show\r\n  BaseType \"Sapphire Ring\"\0\xff", 34));
  EXPECT_EQ(read_file(build), R"({"name":"Frost Wolf"})");
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/poe2/data/filters/Tarvik-druid-frost-wolf.filter",
                                                        "/poe2/data/poe2-builds/druid-frost-wolf/tarvik-lv60.build"}));
  EXPECT_EQ(sync_result_to_json(*r), R"({"filter_path":")" + filter.string() + R"(","build_path":")" + build.string() +
                                         R"(","poe2_dir":")" + game().string() + R"("})");
}

TEST_F(Sync, MissingPlannerFileStillSucceeds) {
  serve_filter();
  // No planner response is set up for this address, so the fake site answers 404, and the sync
  // still succeeds.
  auto r = sync("druid", "frost-wolf", 45, std::string("poe-ninja"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->build_path);
  EXPECT_EQ(site_.requests().back(), "/poe2/data/poe2-builds/druid-frost-wolf/poe-ninja-lv45.build");
  EXPECT_EQ(serialize_sync_result(*r)["build_path"], nullptr);
}

TEST_F(Sync, EmptyModelSlugIsUsedAsGiven) {
  serve_filter();
  (void)sync("druid", "frost-wolf", 15, std::string());
  // An empty string is a value and not an absent model, so the default "tarvik" is not put in and
  // the file name starts with the dash.
  EXPECT_EQ(site_.requests().back(), "/poe2/data/poe2-builds/druid-frost-wolf/-lv15.build");
}

TEST_F(Sync, LaterModelReplacesThePlannerFile) {
  serve_filter();
  site_.set("/poe2/data/poe2-builds/druid-frost-wolf/a-lv60.build", 200, "A");
  site_.set("/poe2/data/poe2-builds/druid-frost-wolf/b-lv60.build", 200, "B");
  // Both models lead to the same local file, so the second sync has to overwrite what the first
  // one wrote.
  ASSERT_TRUE(sync("druid", "frost-wolf", 60, std::string("a")));
  ASSERT_TRUE(sync("druid", "frost-wolf", 60, std::string("b")));
  EXPECT_EQ(read_file(game() / "BuildPlanner" / "tarvik-frost-wolf-lv60.build"), "B");
}

TEST_F(Sync, FilterErrorStatusRejectsAndSkipsThePlanner) {
  auto r = sync("druid", "frost-wolf", 60);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Loot filter Tarvik-druid-frost-wolf.filter returned HTTP 404 Not Found");
  EXPECT_EQ(site_.requests().size(), 1u);
  // The folder is created only when there is something to write, so a failed download leaves no
  // trace on disk.
  EXPECT_FALSE(fs::exists(game()));
}

TEST_F(Sync, UnreachableSite) {
  SyncRequest req{"druid", "frost-wolf", 60, std::nullopt, "tarvik"};
  // Calls the function directly, because the fixture's helper is tied to the client of the
  // reachable fake site.
  auto r = run_task(sync_build_to_poe2(make_site_client(testing::unreachable_base()), game(), req));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Failed downloading loot filter: ", 0), 0u) << r.error();
}

TEST_F(Sync, ReadOnlyFilterIsKeptAndTheCallRejected) {
  serve_filter("new");
  const fs::path filter = game() / "Tarvik-druid-frost-wolf.filter";
  write_file(filter, "old");
  fs::permissions(filter, fs::perms::owner_read);
  auto r = sync("druid", "frost-wolf", 60);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Failed to move " + (game() / "Tarvik-druid-frost-wolf.").string())) << r.error();
  EXPECT_TRUE(r.error().ends_with(".tarvik.tmp -> " + filter.string() + ": Permission denied")) << r.error();
  EXPECT_EQ(read_file(filter), "old");
  for (const auto& e : fs::directory_iterator(game()))
    EXPECT_FALSE(e.path().string().ends_with(".tarvik.tmp")) << "the temporary is removed: " << e.path();
  // The single request shows that a filter which cannot be written also stops the sync before the
  // planner download.
  EXPECT_EQ(site_.requests().size(), 1u);
}

TEST_F(Sync, PathSeparatorsAreRefusedBeforeAnyRequest) {
  // The field named is the one the refusal must mention, which proves that the intended part was
  // caught. Both kinds of slash are refused, on every platform, and rows without a model use the
  // default.
  const struct {
    const char* cls;
    const char* slug;
    const char* named;
    std::optional<std::string> model;
  } cases[] = {{"druid/..", "x", "classSlug"},
               {"druid", "..\\..\\x", "slug"},
               {"a", "b/c", "slug"},
               {"druid", "frost-wolf", "modelSlug", "../../../../outside"},
               {"druid", "frost-wolf", "modelSlug", "a\\b"}};
  for (const auto& c : cases) {
    auto r = sync(c.cls, c.slug, 60, c.model);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind(std::string("Refused ") + c.named + " ", 0), 0u) << r.error();
  }
  // The length 7 keeps the NUL and the "x" behind it; without it the slug would be plain "frost"
  // and pass.
  auto nul = sync("druid", std::string("frost\0x", 7), 60);
  ASSERT_FALSE(nul);
  // Checked once after all the cases, so a single request from one of them would fail the test.
  EXPECT_TRUE(site_.requests().empty());
  EXPECT_FALSE(fs::exists(dir_ / "Documents"));
}

TEST_F(Sync, EveryPartOfAnAddressIsEncoded) {
  // The site sees the names whole (it decodes the path): nothing is cut off as a query or a fragment.
  site_.set("/poe2/data/filters/Tarvik-dru id-a?b#c.filter", 200, "filter");
  // The percent sign has to be encoded as well, since "%x?" sent as it stands would read as a
  // broken escape.
  site_.set("/poe2/data/poe2-builds/dru id-a?b#c/m%x?-lv60.build", 200, "planner");
  auto r = sync("dru id", "a?b#c", 60, std::string("m%x?"));
  ASSERT_TRUE(r) << r.error();
  // Encoding applies to the address only; the local files keep the characters as given.
  EXPECT_EQ(read_file(game() / "Tarvik-dru id-a?b#c.filter"), "filter");
  ASSERT_TRUE(r->build_path);
  EXPECT_EQ(read_file(game() / "BuildPlanner" / "tarvik-a?b#c-lv60.build"), "planner");
}

}  // namespace
}  // namespace tarvik::feeds
