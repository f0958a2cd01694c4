// The whole search against the Trade2 stand-in of scripts/dev_sites, with its rules enforced for real.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/use_future.hpp>
#include <cstdio>
#include <string>
#include <thread>

#include "trade2/cooldown.h"
#include "trade2/search.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawnp so
// that the child gets the same environment as the test.
extern char** environ;

namespace tarvik::trade2 {
namespace {

using namespace std::chrono_literals;

// python3 trade2_standin.py --port 0, ended by its id when the suite ends.
class StandinProcess {
 public:
  // Starts the script with its standard output on a pipe and waits for the first line, which holds
  // the address. Any failure leaves base_ empty and nothing is thrown; SetUp() checks for that.
  StandinProcess() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string script = std::string(TARVIK_SOURCE_DIR) + "/scripts/dev_sites/trade2_standin.py";
    // Port 0 lets the system choose a free port, which is why the address has to be read back from
    // the output. The list must end in a null pointer, and script must live until the spawn call
    // returns.
    const char* argv[] = {"python3", script.c_str(), "--port", "0", "--quiet", nullptr};
    // A failure is reported by a nonzero return value, and the id is then unspecified, so it is
    // put back to -1 for the destructor.
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its writing end. Otherwise the pipe would never reach its end if
    // the script died without printing, and fgets below would wait forever.
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[256] = {0};
    if (out && fgets(line, sizeof line, out)) {
      const std::string text(line);
      const auto at = text.find("http://");
      // The length runs from the start of the address to the last character that is not a line
      // break: with the address at 8 and that character at 28, it is 28 + 1 - 8 = 21.
      if (at != std::string::npos) base_ = text.substr(at, text.find_last_not_of("\r\n") + 1 - at);
    }
    if (out) fclose(out);
  }
  ~StandinProcess() {
    // The check matters: kill() with -1 would signal every process the user may signal. Waiting
    // afterwards collects the child so that no zombie stays behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& base() const { return base_; }

 private:
  pid_t pid_ = -1;
  std::string base_;
};

// One process serves the whole suite, so its switches and counters outlive a test. SetUp() puts
// both back, along with the program's own cooldown, which the process knows nothing about.
class Standin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { process_ = new StandinProcess(); }
  static void TearDownTestSuite() {
    delete process_;
    process_ = nullptr;
  }

  void SetUp() override {
    // Comes first because configure() needs a running process. A fatal failure in SetUp() also
    // keeps the test body from running.
    ASSERT_FALSE(process_->base().empty()) << "the stand-in did not start";
    reset_trade_cooldown_for_tests();
    configure(R"({"rules":"","fetch_rules":"","delay":0,"search_delay":0,"fetch_delay":0,"bad_json":null,)"
              R"("search_status":null,"fetch_status":null,"total":null})");
    site_.base_url = process_->base();
    site_.user_agent = trade2_user_agent("http://data.example", "ops@example.org");
    site_.timeout = 5s;
  }
  void TearDown() override { reset_trade_cooldown_for_tests(); }

  // Sets the given switches and then resets the service, so the counts in stats() start from zero
  // after each call. The assertions end only this helper; the calling test goes on.
  void configure(const std::string& switches) {
    httplib::Client c(process_->base());
    auto res = c.Post("/_standin/config", switches, "application/json");
    ASSERT_TRUE(res && res->status == 200) << switches;
    ASSERT_TRUE(c.Post("/_standin/reset", "", "application/json"));
  }
  json stats() {
    httplib::Client c(process_->base());
    auto res = c.Get("/_standin/stats");
    // Without a response this is a null value, so a comparison with a count fails in the test that
    // asked.
    return res ? json::parse(res->body) : json();
  }

  TradeResult run(const json& query = json::parse(R"({"query":{"status":{"option":"available"},"name":"Doom Crown"},)"
                                                  R"("sort":{"price":"asc"}})")) {
    return asio::co_spawn(rt::io(), run_trade2_search(site_, "Standard", query, 200, 0.1), asio::use_future).get();
  }

  static StandinProcess* process_;
  SearchSite site_;
};

StandinProcess* Standin::process_ = nullptr;

TEST_F(Standin, RealisticSearchAndFetch) {
  configure(R"({"total": 57})");
  const TradeResult r = run();
  // The message is built only when the check fails, and then the error is present, so reading it
  // there is valid.
  ASSERT_EQ(r.error, std::nullopt) << *r.error;
  EXPECT_EQ(r.total_matches, 57u);
  ASSERT_FALSE(r.query_id.empty());
  EXPECT_EQ(r.trade_url, process_->base() + "/trade2/search/poe2/Standard/" + r.query_id);
  // 57 matches, but one fetch asks for at most ten ids, so ten listings come back.
  ASSERT_EQ(r.listings.size(), 10u);
  for (size_t i = 1; i < r.listings.size(); ++i) EXPECT_LE(r.listings[i - 1].price_ex, r.listings[i].price_ex);
  EXPECT_EQ(r.min_ex, r.listings.front().price_ex);
  EXPECT_EQ(r.listings.front().name, "Doom Crown");
  EXPECT_FALSE(r.listings.front().account.empty());
  EXPECT_FALSE(r.listings.front().explicit_mods.empty());
  EXPECT_EQ(stats()["fetches"], 1);
}

// A burst that waits out every told cooldown, as the page's countdown and re-run do, against short rules:
// nothing is refused and nothing is held back, because every told wait is the whole wait.
TEST_F(Standin, BurstThatWaitsAsToldIsNeverRefusedNorHeldBack) {
  // The longer rule comes first: the shorter one must not decide the wait.
  configure(R"({"rules": "2:6:30,2:2:30", "fetch_rules": "3:2:30", "total": 4})");
  // Searches 1 and 2 fill the 6 s rule, then comes a wait; 3 and 4 fill it again, then a second
  // wait; 5 and 6 finish. Following the 2 s rule instead would send search 3 too early and get it
  // refused.
  constexpr int kSearches = 6;
  int held = 0, failed = 0, waits = 0;
  for (int i = 0; i < kSearches; ++i) {
    const TradeResult r = run();
    if (r.error && r.error->starts_with("Cooling down ")) ++held;
    else if (r.error || r.listings.empty()) ++failed;
    // The wait after the last search is neither slept nor counted, as nothing follows it; counting
    // it would make three.
    if (i + 1 < kSearches && r.rate_limited_secs) {
      ++waits;
      std::this_thread::sleep_for(std::chrono::seconds(*r.rate_limited_secs));
    }
  }
  const json s = stats();
  EXPECT_EQ(s["refused"], 0);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(s["searches"], kSearches);
  EXPECT_EQ(s["fetches"], kSearches);
  EXPECT_EQ(waits, 2) << "two searches per 6 s window";
}

TEST_F(Standin, ARefusalWaitsOutTheServicesRestriction) {
  // One search per 10 s, with 30 s of restriction for breaking the rule. The first search
  // therefore reports 10 and the refused one 30.
  configure(R"({"rules": "1:10:30", "total": 4})");
  const TradeResult first = run();
  EXPECT_EQ(first.error, std::nullopt);
  EXPECT_EQ(first.rate_limited_secs, 10u) << "the one request of the window is used";

  // A program that forgot its log (a restart) runs into the rule: the service restricts for 30 s.
  reset_trade_cooldown_for_tests();
  const TradeResult refused = run();
  EXPECT_EQ(refused.error, "GGG Trade2 rate limit hit — wait ~30s and retry.");
  EXPECT_EQ(refused.rate_limited_secs, 30u);
  const TradeResult held = run();
  EXPECT_TRUE(held.error->starts_with("Cooling down ")) << *held.error;
  EXPECT_EQ(stats()["searches"], 2) << "the cooldown sent nothing";
  EXPECT_EQ(stats()["refused"], 1);
}

// A search the service refuses (a stat it no longer knows) while its rule is full: the error is the
// reply, with no wait to run it again by; the rule still holds back the next search.
TEST_F(Standin, ARefusedSearchDuringAFullRuleIsAnErrorAndTheRuleStillHolds) {
  // The status switch fails the search while the rule still counts it, so the one allowed request
  // is used up by a refused query.
  configure(R"({"rules": "1:6:30", "search_status": 400})");
  const TradeResult refused = run();
  EXPECT_EQ(refused.error,
            R"(Trade2 returned HTTP 400 Bad Request: {"error": {"code": 2, "message": "Invalid query"}})");
  EXPECT_EQ(refused.rate_limited_secs, std::nullopt);
  const TradeResult held = run();
  ASSERT_TRUE(held.error);
  EXPECT_TRUE(held.error->starts_with("Cooling down ")) << *held.error;
  // The wait is the 6 s window; one second is allowed to pass before the second search reads it.
  EXPECT_GE(held.rate_limited_secs.value_or(0), 5u);
  EXPECT_EQ(stats()["searches"], 1) << "the full rule sent nothing more";
  EXPECT_EQ(stats()["refused"], 0);
}

TEST_F(Standin, Switches) {
  struct Case {
    const char* switches;
    std::string error_prefix;  // empty: no error
  };
  const Case cases[] = {
      {R"({"bad_json": "search"})", "Invalid Trade2 search JSON: "},
      {R"({"bad_json": "fetch", "total": 3})", "Invalid Trade2 fetch JSON: "},
      {R"({"search_status": 503})",
       R"(Trade2 returned HTTP 503 Service Unavailable: {"error": {"code": 0, "message": "Service unavailable"}})"},
      {R"({"fetch_status": 404, "total": 3})",
       R"(Trade2 fetch returned HTTP 404 Not Found: {"error": {"code": 1, "message": "Resource not found"}})"},
      {R"({"fetch_status": 429, "total": 3})", "GGG Trade2 rate limit hit — wait ~10s and retry."},
      {R"({"total": 0})", ""},
      {R"({"search_delay": 1.5})", "Trade2 network error: "},
      {R"({"fetch_delay": 1.5, "total": 3})", "Trade2 fetch error: "},
  };
  // Long enough for a local answer, and well below the 1.5 s delays that have to run into it.
  site_.timeout = 400ms;
  for (const auto& c : cases) {
    // Undoes the switches of the previous case, since the next call names only its own.
    configure(R"({"bad_json":null,"search_status":null,"fetch_status":null,"total":null,"search_delay":0,)"
              R"("fetch_delay":0})");
    configure(c.switches);
    // The service's reset does not touch the wait kept in this process. Without this line the case
    // after the 429 would be held back for 10 s and never reach its switch.
    reset_trade_cooldown_for_tests();
    const TradeResult r = run();
    if (c.error_prefix.empty()) {
      EXPECT_EQ(r.error, std::nullopt) << c.switches << ": " << r.error.value_or("");
      EXPECT_TRUE(r.listings.empty()) << c.switches;
    } else {
      ASSERT_TRUE(r.error) << c.switches;
      EXPECT_TRUE(r.error->starts_with(c.error_prefix)) << c.switches << ": " << *r.error;
    }
  }
}

}  // namespace
}  // namespace tarvik::trade2
