#include "feeds/cache.h"

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "feeds/fake_site.h"
#include "feeds/test_support.h"

namespace tarvik::feeds {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeSite;
using testing::TempDir;
using testing::read_file;
using testing::run_task;
using testing::set_age;
using testing::write_file;

TEST(IsCacheFresh, SixHourBoundaryAndFutureFiles) {
  TempDir dir;
  const fs::path f = dir / "economy-live.json";
  write_file(f, "{}");
  const auto written = fs::last_write_time(f);
  const struct {
    std::chrono::milliseconds age;
    bool fresh;
  } cases[] = {
      {0ms, true}, {21599900ms, true}, {21600000ms, false}, {21600500ms, false}, {-1000ms, false},
  };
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
  EXPECT_EQ(d, dir / "cache" / "TarvikCompanion" / "cache-v2");
  EXPECT_TRUE(fs::is_directory(d));
  EXPECT_EQ(feed_cache_dir(platform::KnownFolders{}), fs::temp_directory_path() / "TarvikCompanion" / "cache-v2");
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
  EXPECT_EQ(r->doc["meta"]["league"], "L");
  EXPECT_TRUE(site_.requests().empty());
}

TEST_F(FetchFeed, DownloadIsCachedWithTheSiteAgent) {
  site_.set("/poe2/data/economy-live.json", 200, R"({"b":1,"a":2})");
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->cached);
  EXPECT_EQ(r->doc.dump(), R"({"a":2,"b":1})");
  EXPECT_EQ(read_file(cached()), R"({"b":1,"a":2})");
  ASSERT_EQ(site_.agents().size(), 1u);
  EXPECT_EQ(site_.agents()[0], "TarvikCompanion/0.3.3 (+" + site_.base() + "/poe2)");
  EXPECT_EQ(site_.extra_headers()[0], "") << "no header of our own beyond the user agent";
  for (const auto& e : fs::directory_iterator(cached().parent_path()))
    EXPECT_FALSE(is_atomic_temp_of(cached(), e.path().filename())) << e.path();
}

TEST_F(FetchFeed, DamagedFreshCacheIsDownloadedAndReplaced) {
  for (std::string damaged : {std::string("{\"cut\":"), std::string("{\"a\":\"\xff\xfe\"}")}) {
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
  EXPECT_TRUE(r->doc.contains("new"));
}

TEST_F(FetchFeed, ErrorStatusFallsBackToACacheOfAnyAge) {
  for (int status : {404, 503}) {
    write_file(cached(), R"({"old":1})");
    set_age(cached(), 48h);
    site_.set("/poe2/data/economy-live.json", status, "gone");
    auto r = fetch();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->cached);
    EXPECT_TRUE(r->doc.contains("old"));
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
  EXPECT_EQ(r.error(), site_.data_url("economy-live.json") + " returned HTTP 500 Internal Server Error");
}

TEST_F(FetchFeed, BodyThatIsNotJsonFailsAndKeepsTheCache) {
  write_file(cached(), R"({"old":1})");
  set_age(cached(), 48h);
  site_.set("/poe2/data/economy-live.json", 200, "<html>maintenance</html>");
  auto r = fetch();
  ASSERT_FALSE(r);
  const std::string prefix = "Invalid JSON from " + site_.data_url("economy-live.json") + ": ";
  EXPECT_EQ(r.error().rfind(prefix, 0), 0u) << r.error();
  EXPECT_NE(r.error().find("line 1, column 1"), std::string::npos) << r.error();
  EXPECT_EQ(r.error().find("[json.exception"), std::string::npos) << r.error();
  EXPECT_EQ(read_file(cached()), R"({"old":1})");
}

TEST_F(FetchFeed, InvalidUtf8InsideAStringIsReplacedAndCachedDecoded) {
  site_.set("/poe2/data/economy-live.json", 200, "{\"name\":\"Ex\xff" "alted\"}");
  auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->doc["name"], "Ex\xEF\xBF\xBD" "alted");
  EXPECT_EQ(read_file(cached()), "{\"name\":\"Ex\xEF\xBF\xBD" "alted\"}");
}

TEST_F(FetchFeed, CacheFromTheFutureIsNotFreshButStillAFallback) {
  write_file(cached(), R"({"future":1})");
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
  EXPECT_TRUE(down->doc.contains("future"));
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
    r.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drop the connection with most of the body unsent
      sink.write("{\"partial\":", 11);
      return true;
    });
  });
  auto r = fetch(false, make_site_client(cut.base()));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Failed reading " + cut.url("/poe2/data/economy-live.json") + ": ", 0), 0u) << r.error();
  EXPECT_EQ(read_file(cached()), R"({"old":1})");
}

}  // namespace
}  // namespace tarvik::feeds
