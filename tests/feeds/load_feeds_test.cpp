/*
 * Runs load_tarvik_feeds against a fake data site, with temporary folders for the cache and the
 * player's home. A test first sets up the site's replies, the cached files or both, then awaits
 * one load and checks the payload together with the list of requests the site saw. That list is
 * what proves the order of the downloads, the early stop after a failure and the use of the cache.
 * The last test needs no site and checks only how a payload is turned into JSON.
 */
#include "feeds/load_feeds.h"

#include <gtest/gtest.h>

#include "feeds/fake_site.h"
#include "feeds/test_support.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeSite;
using testing::run_task;
using testing::set_age;
using testing::TempDir;
using testing::write_file;

class LoadFeeds : public ::testing::Test {
 protected:
  // Documents is only named here, not created; a test that wants files there writes them, which
  // makes the folders too.
  FeedsContext context(const SiteClient& client) {
    FeedsContext ctx;
    ctx.client = client;
    ctx.cache_dir = cache_.path();
    ctx.folders.home = home_.path();
    ctx.folders.profile = home_.path();
    ctx.folders.documents = home_ / "Documents";
    return ctx;
  }
  Result<FeedsPayload> load(bool force) { return run_task(load_tarvik_feeds(context(site_.client()), force)); }
  // Call this first and then set a single path again to make just that document fail.
  void serve_all() {
    site_.set("/poe2/data/build-weights.json", 200, R"({"builds":[{"key":"druid/frost-wolf"}]})");
    site_.set("/poe2/data/economy-live.json", 200, R"({"meta":{"divine_ex":214}})");
    site_.set("/poe2/data/anoints.json", 200, R"({"anoints":[{"name":"x"}],"emotions":[]})");
  }
  // Each cached text names its own file, as in {"cached":"anoints.json"}, and no reply of the site
  // has that key, so a test can tell where a document came from.
  void cache_all(std::chrono::seconds age) {
    for (const char* f : {kBuildWeightsFile, kEconomyFile, kAnointsFile}) {
      write_file(cache_ / f, R"({"cached":")" + std::string(f) + "\"}");
      // Must follow the write, which would set the time back to now.
      set_age(cache_ / f, age);
    }
  }

  FakeSite site_;
  TempDir cache_, home_;
};

// Nothing is served here, so a request would show up in the list and its reply could not yield the
// cached text.
TEST_F(LoadFeeds, FreshCacheSendsNoRequest) {
  cache_all(60s);
  auto r = load(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->from_cache);
  EXPECT_EQ(r->economy, R"({"cached":"economy-live.json"})");
  EXPECT_TRUE(site_.requests().empty());
}

// Force asks for a download whatever the cache's age, and the download fails. Files three days old
// are then still a success, marked as cached, not an error.
TEST_F(LoadFeeds, ForcedRefreshOnAnUnreachableSiteServesTheOldCache) {
  cache_all(72h);
  auto r = run_task(load_tarvik_feeds(context(make_site_client(testing::unreachable_base())), true));
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->from_cache);
  EXPECT_EQ(r->anoints, R"({"cached":"anoints.json"})");
}

// The cache starts empty, so all three are fetched. Comparing the whole list also rules out
// repeated requests.
TEST_F(LoadFeeds, FetchesInOrderAndDownloadsAreNotFromCache) {
  serve_all();
  auto r = load(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->from_cache);
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/poe2/data/build-weights.json", "/poe2/data/economy-live.json",
                                                        "/poe2/data/anoints.json"}));
}

// Unlike the forced refresh above, there is no cached copy to fall back on, so the 404 becomes the
// load's error.
TEST_F(LoadFeeds, BuildWeightsFailureStopsBeforeTheOthers) {
  serve_all();
  site_.set("/poe2/data/build-weights.json", 404, "");
  auto r = load(false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), site_.data_url("build-weights.json") + " returned HTTP 404 Not Found");
  EXPECT_EQ(site_.requests().size(), 1u);
}

TEST_F(LoadFeeds, EconomyFailureStopsBeforeAnoints) {
  serve_all();
  site_.set("/poe2/data/economy-live.json", 200, "{oops");
  auto r = load(false);
  ASSERT_FALSE(r);
  // rfind with position 0 matches only at the start, so this checks a prefix and leaves the
  // parser's own wording after the colon open.
  EXPECT_EQ(r.error().rfind("Invalid JSON from " + site_.data_url("economy-live.json") + ": ", 0), 0u);
  EXPECT_EQ(site_.requests().size(), 2u);
}

TEST_F(LoadFeeds, MissingAnointsAreReplacedAndCountAsCached) {
  serve_all();
  site_.set("/poe2/data/anoints.json", 404, "");
  auto r = load(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->anoints, R"({"anoints":[],"emotions":[]})");
  EXPECT_FALSE(r->from_cache);  // the other two were downloaded

  // With the other two fresh in the cache, the whole reply counts as cached.
  fs::remove(cache_ / kAnointsFile);
  // The site still answers 404 for the anoints, so the replacement is made again. If it counted as
  // a download, from_cache would be false here.
  auto again = load(false);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->from_cache);
  EXPECT_EQ(again->anoints, R"({"anoints":[],"emotions":[]})");
}

TEST_F(LoadFeeds, ReplyCarriesFolderLogAndBuildInFieldOrder) {
  serve_all();
  // Keys inside a document come out sorted and the last duplicate wins: "b":1 and "b":3 give "b":3
  // between "a" and "z". The reply's own fields keep their fixed order instead.
  site_.set("/poe2/data/economy-live.json", 200, R"({"z":{"b":1,"a":2},"b":1,"a":{"y":[{"d":1,"c":2}]},"b":3})");
  const fs::path game = home_ / "Documents" / "My Games" / "Path of Exile 2";
  // Only the first hyphen of druid-frost-wolf turns into the slash of the key druid/frost-wolf.
  write_file(game / "Tarvik-druid-frost-wolf.filter", "Show");
  auto r = load(false);
  ASSERT_TRUE(r) << r.error();
  const std::string text = feeds_payload_to_json(*r);
  const std::string dir = game.string();
  // The last piece needs the j delimiter: its text has a bracket followed by a quote after
  // ".filter", which would end a plain raw string.
  EXPECT_EQ(text, std::string(R"({"build_weights":{"builds":[{"key":"druid/frost-wolf"}]},)") +
                      R"("economy":{"a":{"y":[{"c":2,"d":1}]},"b":3,"z":{"a":2,"b":1}},)" +
                      R"("anoints":{"anoints":[{"name":"x"}],"emotions":[]},"from_cache":false,)" + R"("poe2_dir":")" +
                      dir + R"(","client_log_path":"",)" +
                      R"("detected_build":{"build_key":"druid/frost-wolf","slug_hint":null,"name_hint":null,)" +
                      R"j("stage_level":null,"source":"Synced filter (Tarvik-druid-frost-wolf.filter)"}})j");

  // Served from the cache, the documents arrive exactly as they did from the download.
  auto again = load(false);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->from_cache);
  EXPECT_EQ(again->economy, r->economy);
  EXPECT_EQ(again->build_weights, r->build_weights);
}

TEST_F(LoadFeeds, DeeplyNestedEconomyIsRefusedAndNeverCached) {
  serve_all();
  // The brackets balance, so depth is the only ground for refusal.
  site_.set("/poe2/data/economy-live.json", 200, std::string(60000, '[') + std::string(60000, ']'));
  // The first call asks for two documents. The second finds the build weights in the cache and
  // asks for the economy alone, which makes three requests in all.
  for (int call = 0; call < 2; ++call) {
    auto r = load(false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Invalid JSON from " + site_.data_url("economy-live.json") +
                             ": the document is nested deeper than 256 levels");
    EXPECT_FALSE(fs::exists(cache_ / kEconomyFile));
  }
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/poe2/data/build-weights.json", "/poe2/data/economy-live.json",
                                                        "/poe2/data/economy-live.json"}))
      << "the economy asked for again, the anoints never";
}

TEST_F(LoadFeeds, ReportsTheNewestClientLog) {
  serve_all();
  const fs::path log = home_ / ".steam" / "steam" / "steamapps" / "common" / "Path of Exile 2" / "logs" / "Client.txt";
  write_file(log, "x\n");
  FeedsContext ctx = context(site_.client());
  platform::FolderEnv env;
  env.home = home_.path().string();
  // Replaces the fixture's hand-filled folders with those resolved from a home folder alone.
  ctx.folders = platform::resolve_known_folders(env);
  auto r = run_task(load_tarvik_feeds(std::move(ctx), false));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->client_log_path, log.string());
}

TEST(FeedsPayloadJson, NoDocumentsFolderAndNoBuild) {
  FeedsPayload p;
  // The three documents are JSON text already and go in unquoted, while poe2_dir is a plain string
  // that gets quoted and escaped.
  p.build_weights = "[]";
  p.economy = "{}";
  p.anoints = kEmptyAnointsDocument;
  p.from_cache = true;
  p.poe2_dir = "Path of Exile 2";
  EXPECT_EQ(feeds_payload_to_json(p),
            R"({"build_weights":[],"economy":{},"anoints":{"anoints":[],"emotions":[]},"from_cache":true,)"
            R"("poe2_dir":"Path of Exile 2","client_log_path":"","detected_build":null})");

  // Paths beyond ASCII are escaped like the documents' texts.
  p.poe2_dir = "/home/zo\xC3\xAB/Path of Exile 2";
  EXPECT_NE(feeds_payload_to_json(p).find(R"("poe2_dir":"/home/zo\u00eb/Path of Exile 2")"), std::string::npos);
}

}  // namespace
}  // namespace tarvik::feeds
