/*
 * Exercises the feed cache's choice between the file on disk, a download and an error, which turns
 * on the file's age and validity, the force flag and the way a download fails. The fixture runs
 * fetch_feed_cached against a temporary cache folder and either its own loopback site or a client
 * passed in. A test lays out the cache file and the site's answer, fetches, then checks the text,
 * the cached flag and often the file left behind. File times are set instead of waited for, so a
 * file must be written before its age is set.
 */
#include "feeds/cache.h"

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "feeds/fake_site.h"
#include "feeds/test_support.h"
#include "tarvik/settings.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeSite;
using testing::read_file;
using testing::run_task;
using testing::set_age;
using testing::TempDir;
using testing::write_file;

TEST(IsCacheFresh, SixHourBoundaryAndFutureFiles) {
  TempDir dir;
  const fs::path f = dir / "economy-live.json";
  write_file(f, "{}");
  // The time is read back from the file, not taken from a clock, so rounding by the file system
  // cannot shift the boundary cases.
  const auto written = fs::last_write_time(f);
  const struct {
    std::chrono::milliseconds age;
    bool fresh;
  } cases[] = {
      {0ms, true}, {21599900ms, true}, {21600000ms, false}, {21600500ms, false}, {-1000ms, false},
  };
  // The limit itself is already stale: 6 × 3600 × 1000 = 21600000 ms fails while 21599900 ms
  // passes. A clock one second behind the file, -1000 ms, fails too.
  for (const auto& c : cases)
    EXPECT_EQ(is_cache_fresh_at(f, kFeedMaxAgeSecs, written + c.age), c.fresh) << c.age.count() << " ms";
  EXPECT_FALSE(is_cache_fresh(dir / "missing.json", kFeedMaxAgeSecs));
  EXPECT_TRUE(is_cache_fresh(f, kFeedMaxAgeSecs));
}

TEST(FeedCacheDir, UnderTheCacheFolderOrTheTemporaryFolder) {
  TempDir dir;
  platform::KnownFolders k;
  k.cache = dir / "cache";
  const fs::path d = feed_cache_dir(k);
  EXPECT_EQ(d, dir / "cache" / "TarvikCompanion" / "cache-v3");
  EXPECT_TRUE(fs::is_directory(d));
  EXPECT_EQ(feed_cache_dir(platform::KnownFolders{}), fs::temp_directory_path() / "TarvikCompanion" / "cache-v3");
}

class FetchFeed : public ::testing::Test {
 protected:
  Result<FetchedDoc> fetch(bool force, const SiteClient& client) {
    return run_task(fetch_feed_cached(client, cache_.path(), "economy-live.json", force));
  }
  Result<FetchedDoc> fetch(bool force = false) { return fetch(force, site_.client()); }
  fs::path cached() const { return cache_ / "economy-live.json"; }

  FakeSite site_;
  TempDir cache_;
};

TEST_F(FetchFeed, FreshCacheIsUsedWithoutRequest) {
  write_file(cached(), R"({"meta":{"league":"L"}})");
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->cached);
  EXPECT_EQ(r->text, R"({"meta":{"league":"L"}})");
  // The decisive check: a request here would get the fake site's 404 and fall back to the same
  // text with cached set.
  EXPECT_TRUE(site_.requests().empty());
}

TEST_F(FetchFeed, DownloadIsCachedInCanonicalFormWithTheSiteAgent) {
  site_.set("/poe2/data/economy-live.json", 200, R"( {"b": 1, "a": {"d": [2], "c": 3}, "b": 4} )");
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->cached);
  // Keys come out sorted at both levels, spaces are dropped and the last of the two "b" entries
  // wins, so 4 replaces 1.
  const std::string canonical = R"({"a":{"c":3,"d":[2]},"b":4})";
  EXPECT_EQ(r->text, canonical);
  EXPECT_EQ(read_file(cached()), canonical);
  ASSERT_EQ(site_.agents().size(), 1u);
  EXPECT_EQ(site_.agents()[0], "TarvikCompanion/" + std::string(settings::version) + " (+" + site_.base() + "/poe2)");
  EXPECT_EQ(site_.extra_headers()[0], "") << "no header of our own beyond the user agent";
  // The cache is written through a temporary file, and none may remain beside it.
  for (const auto& e : fs::directory_iterator(cached().parent_path()))
    EXPECT_FALSE(is_atomic_temp_of(cached(), e.path().filename())) << e.path();
}

TEST_F(FetchFeed, DamagedFreshCacheIsDownloadedAndReplaced) {
  const std::string too_deep = std::string(300, '[') + std::string(300, ']');
  // All three files are new enough to be served, so only their content can force the download: a
  // cut-off object, bytes that are not UTF-8, and 300 levels of nesting where the limit is 256.
  for (const std::string& damaged : {std::string("{\"cut\":"), std::string("{\"a\":\"\xff\xfe\"}"), too_deep}) {
    write_file(cached(), damaged);
    site_.set("/poe2/data/economy-live.json", 200, R"({"ok":1})");
    auto r = fetch();
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->cached);
    EXPECT_EQ(read_file(cached()), R"({"ok":1})");
  }
}

TEST_F(FetchFeed, ForceSkipsAFreshCache) {
  write_file(cached(), R"({"old":1})");
  site_.set("/poe2/data/economy-live.json", 200, R"({"new":1})");
  auto r = fetch(true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->cached);
  EXPECT_EQ(r->text, R"({"new":1})");
}

TEST_F(FetchFeed, ErrorStatusFallsBackToACacheOfAnyAge) {
  for (int status : {404, 503}) {
    write_file(cached(), R"({"old":1})");
    // 48 hours is past the six-hour limit, so the site is asked first; the old file then serves
    // because the fallback ignores age.
    set_age(cached(), 48h);
    site_.set("/poe2/data/economy-live.json", status, "gone");
    auto r = fetch();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->cached);
    EXPECT_EQ(r->text, R"({"old":1})");
  }
}

TEST_F(FetchFeed, ErrorStatusWithoutCacheNamesUrlAndReason) {
  const struct {
    int status;
    const char* text;
  } cases[] = {{404, "404 Not Found"}, {503, "503 Service Unavailable"}, {599, "599 <unknown status code>"}};
  for (const auto& c : cases) {
    site_.set("/poe2/data/economy-live.json", c.status, "no");
    auto r = fetch();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), site_.data_url("economy-live.json") + " returned HTTP " + c.text);
  }
}

TEST_F(FetchFeed, DamagedCacheIsNoFallback) {
  write_file(cached(), "not json");
  set_age(cached(), 48h);
  site_.set("/poe2/data/economy-live.json", 500, "");
  auto r = fetch();
  ASSERT_FALSE(r);
  // The message reports the failed download, not the unreadable cache file.
  EXPECT_EQ(r.error(), site_.data_url("economy-live.json") + " returned HTTP 500 Internal Server Error");
}

TEST_F(FetchFeed, BodyThatIsNotJsonFallsBackToACacheOfAnyAge) {
  // A captive portal answering 200, and a document nested too deeply to be read safely.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  const struct {
    std::string body;
    std::string reason;
  } cases[] = {
      {"<html>maintenance</html>", "line 1, column 1"},
      {deep, "the document is nested deeper than 256 levels"},
  };
  const std::string prefix = "Invalid JSON from " + site_.data_url("economy-live.json") + ": ";
  for (const auto& c : cases) {
    // The previous round leaves a valid old file behind, which would turn this round's expected
    // error into a fallback.
    fs::remove(cached());
    site_.set("/poe2/data/economy-live.json", 200, c.body);
    auto r = fetch();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind(prefix, 0), 0u) << r.error();
    EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
    // The JSON library's own exception tag must not show up in the message.
    EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
    EXPECT_FALSE(fs::exists(cached())) << "never cached";

    write_file(cached(), R"({"old":1})");
    set_age(cached(), 48h);
    auto old = fetch();
    ASSERT_TRUE(old) << old.error();
    EXPECT_TRUE(old->cached);
    EXPECT_EQ(old->text, R"({"old":1})");
    // The bad body must not overwrite the file that the fallback depends on.
    EXPECT_EQ(read_file(cached()), R"({"old":1})");
  }
}

TEST_F(FetchFeed, InvalidUtf8InsideAStringIsReplacedAndCached) {
  // The literal is split after \xff because a following "a" is a hex digit and would be read as
  // part of the escape.
  site_.set("/poe2/data/economy-live.json", 200,
            "{\"name\":\"Ex\xff"
            "alted\"}");
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->text, R"({"name":"Ex\ufffdalted"})");
  EXPECT_EQ(read_file(cached()), R"({"name":"Ex\ufffdalted"})");
}

TEST_F(FetchFeed, CacheFromTheFutureIsNotFreshButStillAFallback) {
  write_file(cached(), R"({"future":1})");
  // A negative age puts the modification time an hour ahead of now.
  set_age(cached(), -3600s);
  site_.set("/poe2/data/economy-live.json", 200, R"({"downloaded":1})");
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->cached);
  ASSERT_EQ(site_.requests().size(), 1u);

  write_file(cached(), R"({"future":1})");
  set_age(cached(), -3600s);
  auto down = fetch(false, make_site_client(testing::unreachable_base()));
  ASSERT_TRUE(down) << down.error();
  EXPECT_TRUE(down->cached);
  EXPECT_EQ(down->text, R"({"future":1})");
}

TEST_F(FetchFeed, UnreachableSiteWithoutCache) {
  const std::string base = testing::unreachable_base();
  auto r = fetch(false, make_site_client(base));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Network error fetching " + base + "/poe2/data/economy-live.json: ", 0), 0u) << r.error();
}

TEST_F(FetchFeed, SilentServerTimesOutThenFallsBack) {
  testing::SilentListener silent;
  const SiteClient client = make_site_client(silent.base(), 300ms);
  auto r = fetch(false, client);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Network error fetching " + silent.base() + "/poe2/data/economy-live.json: ", 0), 0u)
      << r.error();

  write_file(cached(), R"({"old":1})");
  auto forced = fetch(true, client);
  ASSERT_TRUE(forced) << forced.error();
  EXPECT_TRUE(forced->cached);
}

TEST_F(FetchFeed, BodyCutShortFailsWithoutFallback) {
  write_file(cached(), R"({"old":1})");
  set_age(cached(), 48h);
  testing::LoopbackServer cut;
  cut.server().Get("/poe2/data/economy-live.json", [](const httplib::Request&, httplib::Response& r) {
    // 1000 bytes are announced but only the 11 of the first call are sent; the next call sees
    // offset 11 and returns false.
    r.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drop the connection with most of the body unsent
      sink.write("{\"partial\":", 11);
      return true;
    });
  });
  auto r = fetch(false, make_site_client(cut.base()));
  // Unlike an error status or an unreachable site, a body that breaks off is reported even though
  // a valid old cache is there.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Failed reading " + cut.url("/poe2/data/economy-live.json") + ": ", 0), 0u) << r.error();
  EXPECT_EQ(read_file(cached()), R"({"old":1})");
}

TEST_F(FetchFeed, EndlessDocumentStopsAtTheLimitAndFallsBackToTheCache) {
  testing::LoopbackServer endless;
  testing::serve_endless(endless.server(), "/poe2/data/economy-live.json");
  const SiteClient client = make_site_client(endless.base());
  auto r = fetch(false, client);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed reading " + endless.url("/poe2/data/economy-live.json") +
                           ": the reply is larger than the 16 MiB limit");

  // With a cache file present the same failure does fall back, unlike a body cut short, though
  // both messages begin with "Failed reading".
  write_file(cached(), R"({"old":1})");
  set_age(cached(), 48h);
  auto old = fetch(false, client);
  ASSERT_TRUE(old) << old.error();
  EXPECT_TRUE(old->cached);
  EXPECT_EQ(old->text, R"({"old":1})");
  EXPECT_EQ(read_file(cached()), R"({"old":1})");
}

}  // namespace
}  // namespace tarvik::feeds
