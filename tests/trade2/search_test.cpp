// The whole search against an in-process stand-in of the service.
#include "trade2/search.h"

#include <gtest/gtest.h>

#include <asio/use_future.hpp>
#include <atomic>
#include <mutex>
#include <thread>

#include <tarvik/settings.h>
#include "support/loopback_server.h"
#include "trade2/commands.h"
#include "trade2/cooldown.h"

namespace tarvik::trade2 {
namespace {

using namespace std::chrono_literals;

// One whole search against `site`, waited for.
TradeResult search_on(const SearchSite& site, const json& query = json::object()) {
  // The calling thread blocks in get() until the coroutine has finished, and an exception that
  // leaves the coroutine is thrown again here. Both rates are 1 because the callers of this helper
  // do not look at converted prices.
  return asio::co_spawn(rt::io(), run_trade2_search(site, "Standard", query, 1, 1), asio::use_future).get();
}

// One request as the server received it. The path stays percent-encoded, while the query field
// holds the decoded "query" parameter and stays empty when the request has none, as with the
// search POST.
struct Seen {
  std::string method, path, query, body, user_agent, accept, content_type;
};

// Gives each test its own server, site and request log. Handlers run on the server's threads while
// the test body runs on another, so the log is reached only through record() and seen(), which
// take the mutex.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cooldown belongs to the whole process, not to the fixture. A wait left over from an
    // earlier test would make the first search here answer "Cooling down" without sending
    // anything.
    reset_trade_cooldown_for_tests();
    site_.base_url = server_.base();
    site_.user_agent = trade2_user_agent("http://data.example", "ops@example.org");
    site_.timeout = 2s;
  }
  void TearDown() override { reset_trade_cooldown_for_tests(); }

  void record(const httplib::Request& q) {
    std::lock_guard lock(mutex_);
    // The path as it came on the wire, before the server decodes it.
    Seen s{q.method,
           q.target.substr(0, q.target.find('?')),
           "",
           q.body,
           q.get_header_value("User-Agent"),
           q.get_header_value("Accept"),
           q.get_header_value("Content-Type")};
    // The parameter arrives already decoded here, unlike the path above, so a test compares it
    // with the plain id and not with its %20 form.
    if (q.has_param("query")) s.query = q.get_param_value("query");
    seen_.push_back(s);
  }
  // Returns a copy made under the lock, so a test can keep reading it while the server might still
  // be adding requests.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // Search answers with `status`, `body` and `headers`; fetch answers with `fetch_status` and `fetch_body`.
  void serve(int status, std::string body, httplib::Headers headers = {}, int fetch_status = 200,
             std::string fetch_body = R"({"result": []})", httplib::Headers fetch_headers = {}) {
    // The handlers capture the arguments by value because they run long after serve() has
    // returned. Call serve() before the first search of a test, or the request finds no route.
    server_.server().Post(R"(/api/trade2/search/poe2/(.*))",
                          [=, this](const httplib::Request& q, httplib::Response& r) {
                            // Recorded before the reply is filled in, so a request is in the log
                            // by the time the search that sent it returns.
                            record(q);
                            r.status = status;
                            for (const auto& [k, v] : headers) r.set_header(k, v);
                            r.set_content(body, "application/json");
                          });
    server_.server().Get(R"(/api/trade2/fetch/(.*))", [=, this](const httplib::Request& q, httplib::Response& r) {
      record(q);
      r.status = fetch_status;
      for (const auto& [k, v] : fetch_headers) r.set_header(k, v);
      r.set_content(fetch_body, "application/json");
    });
  }

  // The default rates are 100 exalted for a divine and 0.5 for a chaos, so 3 chaos become 1.5 and
  // 1 divine becomes 100.
  TradeResult run(const std::string& league = "Standard", const json& query = json::parse(R"({"query":{}})"),
                  double divine = 100, double chaos = 0.5) {
    return asio::co_spawn(rt::io(), run_trade2_search(site_, league, query, divine, chaos), asio::use_future).get();
  }

  // The link a reply falls back to when the service gave no query id. Its defaults must stay equal
  // to those of run(), since tests compare the link of a bare run() with a bare link().
  std::string link(const std::string& league = "Standard", const json& query = json::parse(R"({"query":{}})")) {
    return query_link(site_.base_url, league, query);
  }

  tarvik::testing::LoopbackServer server_;
  SearchSite site_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// The total is deliberately larger than the number of ids: 57 matches but four ids, which shows
// that total_matches is read from the reply and not counted from the result array.
const char* kSearchReply = R"({"id":"Qid42","complexity":3,"result":["a","b","c","d"],"total":57})";

// Five elements of which three are usable. The null and the element whose amount is the text "2"
// drop out, and the one without a currency counts as exalted. The order by price differs from the
// order here, so sorting shows.
const char* kFetchReply = R"({"result":[
  {"id":"a","listing":{"price":{"amount":3,"currency":"chaos"},"account":{"name":"A"}},"item":{"name":"One"}},
  null,
  {"id":"b","listing":{"price":{"amount":1,"currency":"divine"},"account":{"name":"B"}},"item":{"typeLine":"Two"}},
  {"id":"c","listing":{"price":{"amount":"2","currency":"exalted"}}},
  {"id":"d","listing":{"price":{"amount":1.25}},"item":{"ilvl":82}}
]})";

// Follows one search from the request to the finished reply. The fetched prices convert to 1.5,
// 100 and 1.25 exalted; 1.25 is rounded to 1.3, and sorting gives 1.3, 1.5, 100, so the minimum is
// 1.3, the median 1.5 and the maximum 100.
TEST_F(Search, SearchAndFetchFormsAndTheReply) {
  serve(200, kSearchReply, {}, 200, kFetchReply);
  const json query =
      json::parse(R"({"sort":{"price":"asc"},"query":{"status":{"option":"available"},"b":1.5,"a":[3,1]}})");
  const TradeResult r = run("Dawn of the Hunt", query, 100, 0.5);

  const auto s = seen();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].method, "POST");
  EXPECT_EQ(s[0].path, "/api/trade2/search/poe2/Dawn%20of%20the%20Hunt");
  // Object keys come out sorted at every level, "query" before "sort" and "a" before "b", because
  // the json type keeps its objects ordered by key. The array [3,1] keeps its own order, as its
  // order is part of its value.
  EXPECT_EQ(s[0].body, R"({"query":{"a":[3,1],"b":1.5,"status":{"option":"available"}},"sort":{"price":"asc"}})");
  EXPECT_EQ(s[0].accept, "application/json");
  EXPECT_EQ(s[0].content_type, "application/json");
  EXPECT_EQ(s[0].user_agent, "TarvikCompanion/" + std::string(settings::version) +
                                 " (+http://data.example/poe2; contact: ops@example.org)");
  EXPECT_EQ(s[1].method, "GET");
  // The commas between the ids are sent bare, while a comma inside an id is encoded;
  // OddQueryIdIsEncodedInTheFetchAndTheLink covers that side.
  EXPECT_EQ(s[1].path, "/api/trade2/fetch/a,b,c,d");
  EXPECT_EQ(s[1].query, "Qid42");
  EXPECT_EQ(s[1].accept, "application/json");
  EXPECT_EQ(s[1].user_agent, s[0].user_agent);
  EXPECT_EQ(s[1].body, "");

  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.total_matches, 57u);
  EXPECT_EQ(r.query_id, "Qid42");
  // With an id from the service the link names that id, and the long ?q= form is no longer used.
  EXPECT_EQ(r.trade_url, server_.base() + "/trade2/search/poe2/Dawn%20of%20the%20Hunt/Qid42");
  ASSERT_EQ(r.listings.size(), 3u) << "the null element and the text amount are skipped";
  // 1.25 is exact in binary, so this is a true tie: rounding halves to even would give 1.2 instead
  // of 1.3.
  EXPECT_DOUBLE_EQ(r.listings[0].price_ex, 1.3) << "1.25 exalted, halves away from zero";
  EXPECT_EQ(r.listings[0].currency, "exalted");
  EXPECT_EQ(r.listings[0].ilvl, 82u);
  EXPECT_DOUBLE_EQ(r.listings[1].price_ex, 1.5);
  EXPECT_EQ(r.listings[1].name, "One");
  EXPECT_DOUBLE_EQ(r.listings[2].price_ex, 100);
  EXPECT_EQ(r.listings[2].type_line, "Two");
  EXPECT_EQ(r.min_ex, 1.3);
  EXPECT_EQ(r.median_ex, 1.5);
  EXPECT_EQ(r.max_ex, 100);
  EXPECT_EQ(r.rate_limited_secs, std::nullopt);
}

// Covers each kind of encoding in one link: spaces become %20 and not a plus sign, the é becomes
// its two UTF-8 bytes %C3%A9, the null member is kept, and the keys are sorted so that equal
// queries give equal links.
TEST_F(Search, QueryLinkEncodesLeagueAndCompactSortedQuery) {
  const json query = json::parse(R"({"z":1,"a":{"y":"é","b":null}})");
  EXPECT_EQ(query_link("https://t.example", "Rise of the Abyssal", query),
            "https://t.example/trade2/search/poe2/Rise%20of%20the%20Abyssal?q="
            "%7B%22a%22%3A%7B%22b%22%3Anull%2C%22y%22%3A%22%C3%A9%22%7D%2C%22z%22%3A1%7D");
}

TEST_F(Search, RunningCooldownSendsNothingAndKeepsTheQueryLink) {
  serve(200, kSearchReply);
  // The service is set up to answer, so a search that ignored this wait would show up in seen()
  // and would carry an id.
  start_trade_cooldown(7);
  const TradeResult r = run();
  EXPECT_TRUE(seen().empty());
  ASSERT_TRUE(r.rate_limited_secs);
  // The range leaves room for up to two seconds passing between the start of the wait and the
  // search. The error text is therefore checked against the number the reply itself carries and
  // not against 7.
  EXPECT_GE(*r.rate_limited_secs, 5u);
  EXPECT_LE(*r.rate_limited_secs, 7u);
  EXPECT_EQ(r.error, "Cooling down " + std::to_string(*r.rate_limited_secs) + "s to respect GGG Trade2 rate limits.");
  EXPECT_EQ(r.trade_url, link());
  EXPECT_EQ(r.total_matches, 0u);
  EXPECT_EQ(r.query_id, "");
}

// The wait is the largest of three values. No header or a Retry-After of 4 gives the floor of 10,
// a Retry-After of 30 wins over the floor, and a running restriction of 60 wins over both.
TEST_F(Search, Status429WaitsTheLongestOfRetryAfterTheRestrictionAndTenSeconds) {
  struct Case {
    httplib::Headers headers;
    uint64_t want;
  };
  const Case cases[] = {
      {{}, 10},
      {{{"Retry-After", "4"}}, 10},
      {{{"Retry-After", "30"}}, 30},
      {{{"Retry-After", "30"}, {"X-Rate-Limit-Ip", "8:10:60"}, {"X-Rate-Limit-Ip-State", "9:10:60"}}, 60},
  };
  // A fresh server for each case, because the handler is bound to that case's headers and the
  // request count has to start at zero.
  for (const auto& c : cases) {
    tarvik::testing::LoopbackServer one;
    std::atomic<int> requests{0};
    one.server().Post(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) {
      ++requests;
      r.status = 429;
      for (const auto& [k, v] : c.headers) r.set_header(k, v);
      r.set_content(R"({"error":{"code":3,"message":"Rate limit exceeded"}})", "application/json");
    });
    // Each case ends with a wait running, at least 10 s long, which would hold back the first
    // search of the next case.
    reset_trade_cooldown_for_tests();
    site_.base_url = one.base();
    const TradeResult r = search_on(site_);
    EXPECT_EQ(r.error, "GGG Trade2 rate limit hit — wait ~" + std::to_string(c.want) + "s and retry.");
    EXPECT_EQ(r.rate_limited_secs, c.want);
    EXPECT_EQ(r.trade_url, query_link(one.base(), "Standard", json::object()));
    // The wait in the reply and the one that holds back later searches must agree, or a page that
    // counts down the first would run into the second.
    EXPECT_EQ(trade_cooldown_remaining(), c.want);
    EXPECT_EQ(requests.load(), 1) << "no fetch";

    // This search must end before the network: the count stays at 1 although the server is still
    // up and would answer.
    const TradeResult next = search_on(site_);
    EXPECT_EQ(requests.load(), 1) << "the next search is held back";
    EXPECT_TRUE(next.error->starts_with("Cooling down "));
  }
}

// The limit counts characters, not bytes. The 100 é take 200 bytes but only 100 of the 160
// characters, so 60 x follow them; a cut after 160 bytes would keep just 80 é and no x.
TEST_F(Search, OtherStatusGivesItsPhraseAndTheFirst160Characters) {
  std::string body;
  for (int i = 0; i < 100; ++i) body += "é";  // two bytes each
  for (int i = 0; i < 400; ++i) body += "x";
  serve(503, body);
  const TradeResult r = run();
  EXPECT_EQ(r.error, "Trade2 returned HTTP 503 Service Unavailable: " + body.substr(0, 200) + std::string(60, 'x'));
  EXPECT_EQ(r.rate_limited_secs, std::nullopt);
  EXPECT_EQ(r.trade_url, link());
}

// Edge cases of the error text: a status without a known phrase, an empty body that leaves the
// colon and space at the end, a 302 that is reported and not followed, and a byte that is not
// UTF-8, which turns into the three bytes of U+FFFD.
TEST_F(Search, StatusTable) {
  struct Case {
    int status;
    std::string body, want;
  };
  const Case cases[] = {
      {400, R"({"error":{"code":2,"message":"Invalid query"}})",
       R"(Trade2 returned HTTP 400 Bad Request: {"error":{"code":2,"message":"Invalid query"}})"},
      {599, "odd", "Trade2 returned HTTP 599 <unknown status code>: odd"},
      {500, "", "Trade2 returned HTTP 500 Internal Server Error: "},
      {302, "", "Trade2 returned HTTP 302 Found: "},  // a redirect without a Location header
      {404, "bad \xFF byte", "Trade2 returned HTTP 404 Not Found: bad \xEF\xBF\xBD byte"},
  };
  // No cooldown reset is needed between these cases, since their replies carry no rate-limit
  // headers. Adding a 429 or such headers to the table would make the following case answer with a
  // cooldown.
  for (const auto& c : cases) {
    tarvik::testing::LoopbackServer one;
    one.server().Post(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) {
      r.status = c.status;
      r.set_content(c.body, "text/plain");
    });
    site_.base_url = one.base();
    const TradeResult r = search_on(site_);
    EXPECT_EQ(r.error, c.want) << c.status;
  }
}

// A status of 200 does not make a reply usable. The search stops at the unreadable body, so one
// request is recorded and the link is still the one built from the query.
TEST_F(Search, SearchBodyNotJson) {
  serve(200, "<html>maintenance</html>");
  const TradeResult r = run();
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(r.error->starts_with("Invalid Trade2 search JSON: ")) << *r.error;
  EXPECT_GT(r.error->size(), std::string("Invalid Trade2 search JSON: ").size()) << "carries the reader's description";
  EXPECT_EQ(r.trade_url, link());
  EXPECT_EQ(seen().size(), 1u);
}

// A fetch needs both a text id and at least one text entry in the result array. Numbers in the
// array, a result that is not an array, a numeric id and a reply that is not an object all end the
// search quietly, without an error.
TEST_F(Search, NoIdOrNoResultIdsMakesNoFetch) {
  struct Case {
    const char* reply;
    uint64_t total;
    std::string query_id;
  };
  // The totals cover the range of the unsigned field: -5 and 2.5 are not valid counts and become
  // 0, while 18446744073709551615, the largest 64-bit value, must come through unchanged.
  const Case cases[] = {
      {R"({"id":"Q1","result":[],"total":0})", 0, "Q1"},
      {R"({"id":"Q2","result":[1,2],"total":2})", 2, "Q2"},
      {R"({"id":"Q3","result":"a","total":-5})", 0, "Q3"},
      {R"({"id":7,"result":["a","b"],"total":2.5})", 0, ""},
      {R"({"result":["a"],"total":18446744073709551615})", 18446744073709551615ull, ""},
      {R"([1,2,3])", 0, ""},
  };
  for (const auto& c : cases) {
    tarvik::testing::LoopbackServer one;
    std::atomic<int> fetches{0};
    one.server().Post(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) {
      // 8 of 8 requests are used in a window of 10 s, so the rule is full and the program starts a
      // wait of 10 s although the search itself succeeded.
      r.set_header("X-Rate-Limit-Ip", "8:10:60");
      r.set_header("X-Rate-Limit-Ip-State", "8:10:0");  // starts a cooldown
      r.set_content(c.reply, "application/json");
    });
    // This route exists only to count. A fetch sent by mistake would raise the count and not
    // vanish in a 404.
    one.server().Get(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) {
      ++fetches;
      r.set_content("{}", "application/json");
    });
    reset_trade_cooldown_for_tests();
    site_.base_url = one.base();
    const TradeResult r = search_on(site_);
    EXPECT_EQ(fetches.load(), 0) << c.reply;
    EXPECT_EQ(r.error, std::nullopt) << c.reply;
    EXPECT_EQ(r.total_matches, c.total) << c.reply;
    EXPECT_EQ(r.query_id, c.query_id) << c.reply;
    // A missing id cannot be linked, so those cases fall back to the link that carries the whole
    // query.
    EXPECT_EQ(r.trade_url, c.query_id.empty() ? query_link(one.base(), "Standard", json::object())
                                              : one.base() + "/trade2/search/poe2/Standard/" + c.query_id);
    EXPECT_EQ(r.rate_limited_secs, std::nullopt) << "a search with no fetch is not a cooldown";
    EXPECT_EQ(trade_cooldown_remaining(), 10u) << "the wait the headers started still holds back the next search";
  }
}

TEST_F(Search, FetchAsksForTheFirstTenTextIds) {
  json ids = json::array();
  // Entry 2 is the number 3, not a text. It is skipped before the ten are counted, so the request
  // runs from i0 to i10 without i2, and i11 is the one left out.
  for (int i = 0; i < 12; ++i) ids.push_back(i == 2 ? json(3) : json("i" + std::to_string(i)));
  serve(200, json{{"id", "Q"}, {"result", ids}, {"total", 12}}.dump());
  run();
  const auto s = seen();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].path, "/api/trade2/fetch/i0,i1,i3,i4,i5,i6,i7,i8,i9,i10");
}

// The id contains a space, a slash and a question mark, each of which would split or end the
// address if sent bare. In the link they become %20, %2F and %3F; in the fetch path the comma
// inside "x,y" becomes %2C so it is not taken for a separator.
TEST_F(Search, OddQueryIdIsEncodedInTheFetchAndTheLink) {
  serve(200, R"({"id":"a b/c?d","result":["x,y","z"],"total":2})");
  const TradeResult r = run("Standard");
  const auto s = seen();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].path, "/api/trade2/fetch/x%2Cy,z");
  EXPECT_EQ(s[1].query, "a b/c?d") << "decoded by the server: the id arrived whole";
  EXPECT_EQ(r.trade_url, server_.base() + "/trade2/search/poe2/Standard/a%20b%2Fc%3Fd");
}

// A failed fetch does not throw away what the search already found: the id, the total and the link
// by id stay in the reply beside the error, while the prices are absent and not zero.
TEST_F(Search, FetchRefusalWithoutListingsIsAnErrorWithItsStatus) {
  serve(200, kSearchReply, {}, 404, R"({"error":{"code":1,"message":"Resource not found"}})");
  TradeResult r = run();
  EXPECT_EQ(r.error,
            R"(Trade2 fetch returned HTTP 404 Not Found: {"error":{"code":1,"message":"Resource not found"}})");
  EXPECT_EQ(r.rate_limited_secs, std::nullopt);
  EXPECT_TRUE(r.listings.empty());
  EXPECT_EQ(r.min_ex, std::nullopt);
  EXPECT_EQ(r.query_id, "Qid42");
  EXPECT_EQ(r.total_matches, 57u);
  EXPECT_EQ(r.trade_url, server_.base() + "/trade2/search/poe2/Standard/Qid42");
}

// The body decides before the status does. The same 404 as in the test above counts as a success
// once its body holds usable listings.
TEST_F(Search, FetchRefusalThatStillListsGivesTheListings) {
  serve(200, kSearchReply, {}, 404, kFetchReply);
  const TradeResult r = run();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.listings.size(), 3u);
}

// The status is 200 here, so the reader's complaint becomes the error. With a failing status the
// same kind of body is reported by its status, as the "fetch 502 not JSON" case further down
// shows.
TEST_F(Search, FetchBodyNotJson) {
  serve(200, kSearchReply, {}, 200, "<html>Bad gateway</html>");
  const TradeResult r = run();
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(r.error->starts_with("Invalid Trade2 fetch JSON: ")) << *r.error;
  EXPECT_EQ(r.query_id, "Qid42");
  EXPECT_EQ(r.total_matches, 57u);
  EXPECT_EQ(r.trade_url, server_.base() + "/trade2/search/poe2/Standard/Qid42");
  EXPECT_TRUE(r.listings.empty());
}

// Two rules arrive together. The first has used 12 of 12 in its 4 s window and is full; the second
// has used 1 of 16 in 12 s and has room. Only the full one sets the wait, so the result is 4 and
// not 12.
TEST_F(Search, FetchHeadersStartACooldownThatTheReplyReports) {
  serve(200, kSearchReply, {}, 200, kFetchReply,
        {{"X-Rate-Limit-Ip", "12:4:10,16:12:300"}, {"X-Rate-Limit-Ip-State", "12:4:0,1:12:0"}});
  const TradeResult r = run();
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.listings.size(), 3u);
  ASSERT_TRUE(r.rate_limited_secs);
  EXPECT_EQ(*r.rate_limited_secs, 4u) << "the fetch window of 4 s is full";
}

// A reply that never stops sending is read only up to the reply limit, for the search and the fetch alike.
TEST_F(Search, EndlessRepliesStopAtTheReplyLimit) {
  // Sends 64 KiB at a time and reports whether the write worked, so the provider ends once the
  // client hangs up. Spaces are legal between JSON tokens, which leaves the size as the only thing
  // wrong; 64 chunks make exactly 4 MiB and the next one passes the limit.
  const auto endless = [](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
      static const std::string chunk(64 << 10, ' ');
      return sink.write(chunk.data(), chunk.size());
    });
  };
  server_.server().Post(R"(/api/trade2/search/poe2/Endless)", endless);
  // This league gets a good search reply, so its run goes on to the fetch and meets the endless
  // body there, while "Endless" meets it in the search.
  server_.server().Post(R"(/api/trade2/search/poe2/Standard)", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(kSearchReply, "application/json");
  });
  server_.server().Get(R"(/api/trade2/fetch/(.*))", endless);
  for (const char* league : {"Endless", "Standard"}) {
    const TradeResult r = run(league);
    ASSERT_TRUE(r.error) << league;
    // Searched for anywhere in the text, because the words before it may differ between the two
    // stages. Reaching the limit has to come before the 2 s time-out, or this text would be
    // missing.
    EXPECT_NE(r.error->find("the reply is larger than the 4 MiB limit"), std::string::npos) << *r.error;
    EXPECT_TRUE(r.listings.empty()) << league;
  }
}

// The query need not be an object: an array, a number, null and a text go out as they are. The 400
// ends each run after one request, so the log grows by exactly one per query.
TEST_F(Search, QueryOfAnyJsonTypeIsSentAsItIs) {
  serve(400, R"({"error":{"code":2,"message":"Invalid query"}})");
  for (const char* q : {R"([3,{"b":1,"a":2}])", "12.5", "null", R"("text")"}) {
    const size_t before = seen().size();
    const TradeResult r = run("Standard", json::parse(q));
    const auto s = seen();
    ASSERT_EQ(s.size(), before + 1) << q;
    EXPECT_EQ(s.back().body, json::parse(q).dump()) << q;
    EXPECT_TRUE(r.error->starts_with("Trade2 returned HTTP 400 Bad Request: ")) << q;
  }
  EXPECT_EQ(seen()[0].body, R"([3,{"a":2,"b":1}])");
}

// Which replies are cooldowns. Each kind of outcome runs once while the service reports a rule with room
// and once while it reports the rule full: only the two cooldowns (held back here, or 429 from the
// service) tell the page a wait; every other failure carries its error alone, and a full rule still
// holds back the next search, which is then the cooldown reply.
TEST(SearchFailures, OnlyCooldownsCarryAWait) {
  // Says whether a case may report a wait at all. The cases marked cooldown include the successful
  // fetches, which report one only if it is running; the others must stay silent even while a wait
  // runs.
  enum class Wait { none, cooldown };
  // The scripted answer of one route. The delay passes before anything is sent, so a delay above
  // the time-out means the program gets no headers either.
  struct Side {
    int status = 200;
    std::string body;
    std::chrono::milliseconds delay{0};
  };
  struct Case {
    const char* name;
    Side search, fetch;
    std::string error;  // the reply's error starts with this; empty: no error
    Wait wait;
    bool listings = false;
    // False only where the search itself times out. When the fetch times out, the headers of the
    // search reply have already arrived, so a full rule still starts a wait.
    bool heard = true;  // the rate-limit headers of a response reached the program
  };
  // Two text ids, so that a case with this search body goes on to its fetch.
  const std::string found = R"({"id":"Q","result":["a","b"],"total":2})";
  const std::string listed = R"({"result":[{"listing":{"price":{"amount":3,"currency":"exalted"}}}]})";
  const Case cases[] = {
      {"search 400",
       {400, R"({"error":{"code":2,"message":"Invalid query"}})"},
       {},
       "Trade2 returned HTTP 400 Bad Request: ",
       Wait::none},
      {"search 503", {503, "down"}, {}, "Trade2 returned HTTP 503 Service Unavailable: down", Wait::none},
      {"search not JSON", {200, "<html>"}, {}, "Invalid Trade2 search JSON: ", Wait::none},
      {"search times out", {200, found, 800ms}, {}, "Trade2 network error: ", Wait::none, false, false},
      {"search 429", {429, "{}"}, {}, "GGG Trade2 rate limit hit — wait ~", Wait::cooldown},
      {"no result ids", {200, R"({"id":"Q","result":[],"total":0})"}, {}, "", Wait::none},
      {"fetch 404",
       {200, found},
       {404, R"({"error":{"code":1}})"},
       "Trade2 fetch returned HTTP 404 Not Found: ",
       Wait::none},
      {"fetch 502 not JSON",
       {200, found},
       {502, "<html>"},
       "Trade2 fetch returned HTTP 502 Bad Gateway: <html>",
       Wait::none},
      {"fetch not JSON", {200, found}, {200, "<html>"}, "Invalid Trade2 fetch JSON: ", Wait::none},
      {"fetch times out", {200, found}, {200, listed, 800ms}, "Trade2 fetch error: ", Wait::none},
      {"fetch 429",
       {200, found},
       {429, R"({"error":{"code":3}})"},
       "GGG Trade2 rate limit hit — wait ~",
       Wait::cooldown},
      {"fetch without result", {200, found}, {200, "{}"}, "", Wait::cooldown},  // a real empty result
      {"listings", {200, found}, {200, listed}, "", Wait::cooldown, true},
  };
  for (const bool full : {false, true}) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.name) + (full ? ", rule full" : ", rule with room");
      reset_trade_cooldown_for_tests();
      tarvik::testing::LoopbackServer one;
      std::atomic<int> searches{0};
      // Both routes report the same rule, 2 requests in 6 s, with either both used or none. The
      // headers go out with every status, errors included, which lets a failed search still start
      // a wait.
      const auto answer = [&](const Side& side, httplib::Response& r) {
        std::this_thread::sleep_for(side.delay);
        r.status = side.status;
        r.set_header("X-Rate-Limit-Ip", "2:6:60");
        r.set_header("X-Rate-Limit-Ip-State", full ? "2:6:0" : "0:6:0");
        r.set_content(side.body, "application/json");
      };
      one.server().Post(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) {
        // Counted before the answer sleeps, so a search that times out is already in the count
        // when its error comes back.
        ++searches;
        answer(c.search, r);
      });
      one.server().Get(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) { answer(c.fetch, r); });
      SearchSite site;
      site.base_url = one.base();
      site.user_agent = "test";
      // Must stay well below the 800 ms delays of the time-out cases, yet long enough for a local
      // server to answer the others.
      site.timeout = 300ms;

      const TradeResult r = search_on(site);
      if (c.error.empty()) {
        EXPECT_EQ(r.error, std::nullopt) << what;
      } else {
        ASSERT_TRUE(r.error) << what;
        EXPECT_TRUE(r.error->starts_with(c.error)) << what << ": " << *r.error;
      }
      EXPECT_EQ(!r.listings.empty(), c.listings) << what;
      // Read before the next search runs, so that it shows what this search left behind.
      const auto left = trade_cooldown_remaining();
      // A refusal waits at least 10 s; a full rule waits its window of 6 s.
      const bool waits = c.error.starts_with("GGG") || (full && c.heard);
      EXPECT_EQ(left.has_value(), waits) << what;
      // Both conditions are needed: a success with room in the rule has nothing to report, and a
      // failure under a full rule has a wait running but must not mention it.
      if (c.wait == Wait::cooldown && waits) {
        ASSERT_TRUE(r.rate_limited_secs) << what;
        EXPECT_EQ(*r.rate_limited_secs, *left) << what;
        if (c.error.starts_with("GGG")) {
          EXPECT_EQ(*r.error, "GGG Trade2 rate limit hit — wait ~" + std::to_string(*left) + "s and retry.");
        }
      } else {
        EXPECT_EQ(r.rate_limited_secs, std::nullopt) << what;
      }

      // The next search: held back with a cooldown reply while a wait runs, sent otherwise.
      const int before = searches.load();
      const TradeResult next = search_on(site);
      if (waits) {
        EXPECT_EQ(searches.load(), before) << what;
        ASSERT_TRUE(next.error) << what;
        EXPECT_TRUE(next.error->starts_with("Cooling down ")) << what;
        EXPECT_TRUE(next.rate_limited_secs.value_or(0) > 0) << what;
      } else {
        EXPECT_EQ(searches.load(), before + 1) << what;
      }
    }
  }
  // These tests have no fixture to clean up after them, and the last case leaves a wait running.
  reset_trade_cooldown_for_tests();
}

TEST(SearchFailures, NoResponseFromTheServiceOrTheFetch) {
  reset_trade_cooldown_for_tests();
  SearchSite site;
  site.user_agent = "test";
  site.timeout = 300ms;

  {  // nothing listens on the port
    int port;
    {
      // The server is started only to obtain a port and is gone at the end of this block, so a
      // connection to that port should be refused.
      tarvik::testing::LoopbackServer gone;
      port = gone.port();
    }
    site.base_url = "http://127.0.0.1:" + std::to_string(port);
    const TradeResult r = search_on(site);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(r.error->starts_with("Trade2 network error: ")) << *r.error;
    EXPECT_EQ(r.trade_url, query_link(site.base_url, "Standard", json::object()));
  }
  {  // the search never answers within the time-out
    tarvik::testing::LoopbackServer slow;
    slow.server().Post(R"(/api/.*)", [](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(1500ms);
      r.set_content(kSearchReply, "application/json");
    });
    site.base_url = slow.base();
    const TradeResult r = search_on(site);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(r.error->starts_with("Trade2 network error: ")) << *r.error;
    EXPECT_EQ(r.rate_limited_secs, std::nullopt);
  }
  {  // the fetch never answers within the time-out
    // The search has answered by then, so the error names the fetch and the reply keeps the id and
    // the link by id, unlike the two cases above.
    tarvik::testing::LoopbackServer slow;
    slow.server().Post(R"(/api/.*)", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(kSearchReply, "application/json");
    });
    slow.server().Get(R"(/api/.*)", [](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(1500ms);
      r.set_content(kFetchReply, "application/json");
    });
    site.base_url = slow.base();
    const TradeResult r = search_on(site);
    ASSERT_TRUE(r.error);
    EXPECT_TRUE(r.error->starts_with("Trade2 fetch error: ")) << *r.error;
    EXPECT_EQ(r.query_id, "Qid42");
    EXPECT_EQ(r.trade_url, slow.base() + "/trade2/search/poe2/Standard/Qid42");
  }
}

TEST(QueryTrade2Command, CooldownReplyRecordUsesTheConfiguredSite) {
  reset_trade_cooldown_for_tests();
  // query_trade2_reply takes no site, so it would go to the configured one. The running wait is
  // what keeps this test off the network and must be started before the call.
  start_trade_cooldown(30);
  const json query = json::parse(R"({"query":{"status":{"option":"available"}}})");
  const ordered_json reply =
      asio::co_spawn(rt::io(), query_trade2_reply("Standard", query, 100, 0.5), asio::use_future).get();
  reset_trade_cooldown_for_tests();
  // The order of the keys is checked as well as their names; ordered_json keeps them in the order
  // in which they were inserted.
  std::vector<std::string> keys;
  for (const auto& [k, v] : reply.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"total_matches", "query_id", "trade_url", "min_ex", "median_ex", "max_ex",
                                            "listings", "rate_limited_secs", "error"}));
  EXPECT_EQ(reply["trade_url"], query_link(settings::trade_site_url, "Standard", query));
  EXPECT_TRUE(reply["rate_limited_secs"].get<uint64_t>() >= 28);
  EXPECT_TRUE(reply["listings"].empty());
  // A price that does not exist is written as null and its key stays, so a reader finds the same
  // keys in every reply.
  EXPECT_TRUE(reply["min_ex"].is_null());
  EXPECT_TRUE(reply["error"].get<std::string>().starts_with("Cooling down "));
}

}  // namespace
}  // namespace tarvik::trade2

namespace tarvik::trade2 {
namespace {

TEST(QueryDepth, AnOverDeepQueryIsRefusedWithoutAnyRequest) {
  reset_trade_cooldown_for_tests();
  tarvik::testing::LoopbackServer server;
  std::atomic<int> requests{0};
  server.server().Post(R"(/api/.*)", [&](const httplib::Request&, httplib::Response& r) {
    ++requests;
    r.set_content(R"({"id":"Q","result":[],"total":0})", "application/json");
  });
  SearchSite site;
  site.base_url = server.base();
  site.user_agent = "test";

  // Built and handed over without a copy: copying a value this deep would itself recurse.
  const auto deep = [] {
    // Each step puts one empty array into the innermost one and moves the pointer to it. An array
    // here never gets a second element, so the pointer stays valid until the next step.
    json v = json::array();
    json* inner = &v;
    for (int i = 0; i < 100000; ++i) inner = &inner->emplace_back(json::array());
    return v;
  };
  const TradeResult r =
      asio::co_spawn(rt::io(), run_trade2_search(site, "Standard", deep(), 1, 1), asio::use_future).get();
  EXPECT_EQ(r.error, "Trade2 query refused: it is nested more than 256 levels deep.");
  EXPECT_EQ(r.trade_url, "");
  EXPECT_EQ(requests.load(), 0);
  // The same refusal must come through the command. It is reached before any request, which
  // matters because this call has no loopback site.
  const ordered_json reply =
      asio::co_spawn(rt::io(), query_trade2_reply("Standard", deep(), 1, 1), asio::use_future).get();
  EXPECT_EQ(reply["error"], "Trade2 query refused: it is nested more than 256 levels deep.");

  json ok = json::object();
  json* inner = &ok;
  // The outer object is level 1 and the loop adds 255 more, which gives exactly the 256 that are
  // allowed. This search is sent, so the request count goes from 0 to 1.
  for (int i = 0; i < 255; ++i) inner = &((*inner)["q"] = json::object());
  EXPECT_EQ(search_on(site, ok).error, std::nullopt) << "256 levels are still a query";
  EXPECT_EQ(requests.load(), 1);
  reset_trade_cooldown_for_tests();
}

}  // namespace
}  // namespace tarvik::trade2
