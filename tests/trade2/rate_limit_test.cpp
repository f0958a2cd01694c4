/*
 * Tests the way from rate limit headers to a waiting time: number parsing, the shared cooldown
 * deadline, the reading of whole responses, and the program's own request log. The cooldown and
 * the log outlive a single test, so the fixtures reset them around each one. Most tests pass in a
 * fixed time and move it by hand, which makes waits exact without sleeping. A request is first
 * reserved for both policies, then settled or released, and the response's headers are applied
 * last.
 */
#include "trade2/rate_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "trade2/cooldown.h"

namespace tarvik::trade2 {
namespace {

using namespace std::chrono_literals;
using Numbers = std::vector<uint64_t>;

TEST(ParseRateLimitNumbers, KeepsNumbersSkipsOtherPieces) {
  struct Case {
    const char* text;
    Numbers want;
  };
  // A piece between colons counts only if all of it is a number, with a leading plus allowed. In
  // "8: 10:60" the middle piece starts with a blank, so 8 and 60 remain. The result does not show
  // which piece was dropped, so positions cannot be relied on after a skip.
  const Case cases[] = {
      {"8:10:60", {8, 10, 60}},
      {"8: 10:60", {8, 60}},
      {"x:10:60", {10, 60}},
      {"", {}},
      {"+7:10", {7, 10}},
      {"-1:5", {5}},
      {"+:5", {5}},
      {"7::9:", {7, 9}},
      {"18446744073709551615:1", {18446744073709551615ull, 1}},
      {"18446744073709551616:1", {1}},  // too large for 64 bits
      {"1.5:2", {2}},
      {"0x10:3", {3}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_rate_limit_numbers(c.text), c.want) << '"' << c.text << '"';
}

TEST(NextRateLimitNumber, ResumesAfterEachNumberAndEndsCleanly) {
  std::string_view text = "a:4:b:5";
  size_t pos = 0;
  // `pos` is moved past each number found. The first call skips "a" and returns 4, the second
  // skips "b" and returns 5. At the end of the text, further calls keep returning nothing.
  EXPECT_EQ(next_rate_limit_number(text, pos), 4u);
  EXPECT_EQ(next_rate_limit_number(text, pos), 5u);
  EXPECT_EQ(next_rate_limit_number(text, pos), std::nullopt);
  EXPECT_EQ(next_rate_limit_number(text, pos), std::nullopt);
}

// The deadline is shared by the whole process, so it is cleared on both sides of a test: before,
// in case something left one behind, and after, so that it does not reach other tests.
class Cooldown : public ::testing::Test {
 protected:
  void SetUp() override { reset_trade_cooldown_for_tests(); }
  void TearDown() override { reset_trade_cooldown_for_tests(); }
  // One fixed moment per test. Later times are written as offsets from it, so a slow machine does
  // not change the results.
  const CooldownClock::time_point now_ = CooldownClock::now();
};

TEST_F(Cooldown, RemainingIsWholeSecondsRoundedUp) {
  EXPECT_EQ(trade_cooldown_remaining_at(now_), std::nullopt) << "no deadline yet";
  start_trade_cooldown_at(now_, 10);
  EXPECT_EQ(trade_cooldown_remaining_at(now_), 10u);
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 300ms), 10u) << "9.7 s left: waiting 9 s would be too short";
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 9600ms), 1u) << "0.4 s left";
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 10s), std::nullopt) << "deadline reached";
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 20s), std::nullopt) << "deadline passed";
}

// Starting sets the deadline even if it is earlier, so 60 s followed by 3 s leaves 3 s. Extending
// keeps the later deadline, so 60 s followed by 5 s leaves 60 s.
TEST_F(Cooldown, StartReplacesButExtendNeverShortens) {
  start_trade_cooldown_at(now_, 60);
  start_trade_cooldown_at(now_, 3);
  EXPECT_EQ(trade_cooldown_remaining_at(now_), 3u);
  extend_trade_cooldown_at(now_, 60s);
  extend_trade_cooldown_at(now_, 5s);
  EXPECT_EQ(trade_cooldown_remaining_at(now_), 60u) << "a later, shorter wait does not cut the longer one";
  // Adding the largest duration to the current time would overflow the clock's signed count, and a
  // wrapped deadline would lie in the past and end the cooldown at once.
  extend_trade_cooldown_at(now_, CooldownClock::duration::max());
  EXPECT_TRUE(trade_cooldown_remaining_at(now_ + 1000h).has_value()) << "capped, not wrapped";
}

TEST_F(Cooldown, EnormousSecondsNeitherOverflowNorFail) {
  // This many seconds does not fit the clock's duration either, so the conversion has to be capped
  // as well as the addition. The exact cap is left open: more than 100 years is enough.
  start_trade_cooldown_at(now_, UINT64_MAX);
  const auto left = trade_cooldown_remaining_at(now_);
  ASSERT_TRUE(left.has_value());
  EXPECT_GT(*left, 100ull * 365 * 24 * 3600) << "still a very long cooldown, not a wrapped-around short one";
  start_trade_cooldown(UINT64_MAX);
  EXPECT_TRUE(trade_cooldown_remaining().has_value());
}

TEST_F(Cooldown, ConcurrentStartsAndReadsStayConsistent) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        // All threads overwrite the same deadline, with waits from 5 to 12 s. A read may therefore
        // see another thread's value, and the bound below must fit the longest wait, not this
        // thread's own.
        start_trade_cooldown(static_cast<uint64_t>(5 + t));
        const auto left = trade_cooldown_remaining();
        // An assertion that fails here leaves only this thread's function; the other threads run
        // on and are still joined.
        ASSERT_TRUE(left.has_value());
        // A start that read the clock just after this read's own clock may end a moment beyond 12 s.
        ASSERT_LE(*left, 13u);
      }
    });
  for (auto& th : threads) th.join();
}

// What one response's headers leave behind, with an empty own log: the seconds of the cooldown, or nothing.
class RateLimitHeaders : public Cooldown {
 protected:
  std::optional<uint64_t> after(const HeaderList& headers, bool refused = false) {
    // Cleared per call, not just per test, so that one table row cannot leave a deadline or logged
    // requests for the next.
    reset_trade_cooldown_for_tests();
    apply_rate_limit_headers(Policy::search, headers, refused, now_);
    return trade_cooldown_remaining_at(now_);
  }
};

// A rule reads limit:window:restriction and a state used:window:restriction left, both in seconds
// after the first number; commas separate entries, and the n-th state belongs to the n-th rule.
// With "8:10:60" and "8:10:0" the window is full, and as the own log is empty the whole 10 s are
// waited. With 7 used, one more request still fits, so there is no wait.
TEST_F(RateLimitHeaders, Table) {
  struct Case {
    const char* what;
    HeaderList headers;
    std::optional<uint64_t> want;
    bool refused = false;
  };
  // Where several waits apply, the longest wins. Retry-after is raised to at least 2 s and cut to
  // a day (86400 s), while a rule or state with a time far beyond a day is ignored whole. A
  // refused request waits at least 10 s, even without headers.
  const Case cases[] = {
      {"no headers", {}, std::nullopt},
      {"retry-after 30", {{"retry-after", "30"}}, 30},
      {"retry-after 0 is raised to 2", {{"retry-after", "0"}}, 2},
      {"retry-after 1 is raised to 2", {{"retry-after", "1"}}, 2},
      {"retry-after with a plus", {{"retry-after", "+5"}}, 5},
      {"retry-after with blanks around", {{"retry-after", " 7\t"}}, 7},
      {"retry-after longer than a full window",
       {{"retry-after", "30"}, {"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "8:10:0"}},
       30},
      {"a full window longer than retry-after",
       {{"retry-after", "5"}, {"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "8:10:0"}},
       10},
      {"retry-after as a date, the rules decide",
       {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"x-rate-limit-ip", "8:10:60"},
        {"x-rate-limit-ip-state", "8:10:0"}},
       10},
      {"retry-after not visible text is passed over", {{"retry-after", "3\x01"}}, std::nullopt},
      {"first retry-after counts", {{"retry-after", "4"}, {"retry-after", "40"}}, 4},
      {"first rule full, second not",
       {{"x-rate-limit-ip", "8:10:60,15:60:120"}, {"x-rate-limit-ip-state", "8:10:0,1:60:0"}},
       10},
      {"one more request only reaches the limit",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "7:10:0"}},
       std::nullopt},
      {"a rule of 1 s", {{"x-rate-limit-ip", "2:1:60"}, {"x-rate-limit-ip-state", "2:1:0"}}, 1},
      {"a 300 s window is waited out whole",
       {{"x-rate-limit-ip", "5:300:600"}, {"x-rate-limit-ip-state", "5:300:0"}},
       300},
      {"the longest of two full rules wins",
       {{"x-rate-limit-ip", "3:12:60,3:5:60"}, {"x-rate-limit-ip-state", "3:12:0,3:5:0"}},
       12},
      {"a reported restriction", {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "1:10:45"}}, 45},
      {"a restriction longer than the window",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "9:10:60"}},
       60},
      {"three rules, two states: the third has no count",
       {{"x-rate-limit-ip", "9:10:60,9:11:60,1:4:60"}, {"x-rate-limit-ip-state", "0:10:0,0:11:0"}},
       std::nullopt},
      // A malformed entry is ignored whole: its numbers never move into other places.
      {"a blank after the colon makes the rule malformed",  // not read as 8, 60: a window of 60 s
       {{"x-rate-limit-ip", "8: 10:60"}, {"x-rate-limit-ip-state", "8:10:0"}},
       std::nullopt},
      {"a blank before the state count makes the state malformed",  // not read as 10 used of 8
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", " 7:10:0"}},
       std::nullopt},
      {"a malformed rule leaves the others",
       {{"x-rate-limit-ip", "8:x:60,8:10:60"}, {"x-rate-limit-ip-state", "8:10:0,8:10:0"}},
       10},
      {"a rule of four numbers", {{"x-rate-limit-ip", "8:10:60:1"}, {"x-rate-limit-ip-state", "8:10:0"}}, std::nullopt},
      {"a rule whose window is ten years",
       {{"x-rate-limit-ip", "5:315359999:315359999"}, {"x-rate-limit-ip-state", "5:315359999:0"}},
       std::nullopt},
      {"a state whose restriction is ten years",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "1:10:315359999"}},
       std::nullopt},
      {"a restriction of a day is believed",
       {{"x-rate-limit-ip", "8:10:86400"}, {"x-rate-limit-ip-state", "1:10:86400"}},
       86400},
      {"retry-after of ten years waits a day", {{"retry-after", "315359999"}}, 86400},
      {"retry-after past 64 bits is passed over", {{"retry-after", "99999999999999999999999"}}, std::nullopt},
      {"state with one number is passed over",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "8"}},
       std::nullopt},
      {"rules without states", {{"x-rate-limit-ip", "1:10:60"}}, std::nullopt},
      {"states not visible text",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "8:10:0\xC3\xA9"}},
       std::nullopt},
      {"state at the largest number",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "18446744073709551615:10:0"}},
       10},
      {"a limit of 0 waits a whole window", {{"x-rate-limit-ip", "0:7:60"}, {"x-rate-limit-ip-state", "0:7:0"}}, 7},
      {"garbage", {{"x-rate-limit-ip", ",,::,"}, {"x-rate-limit-ip-state", "::,:"}}, std::nullopt},
      {"refused without headers: 10 s", {}, 10, true},
      {"refused, retry-after shorter than 10 s", {{"retry-after", "3"}}, 10, true},
      {"refused, retry-after 30", {{"retry-after", "30"}}, 30, true},
      {"refused, retry-after of ten years waits a day", {{"retry-after", "315359999"}}, 86400, true},
      {"refused, the reported restriction",
       {{"retry-after", "20"}, {"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "9:10:60"}},
       60,
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(after(c.headers, c.refused), c.want) << c.what;
}

// The program's own request log: exact windows, never less than the service's counts, both policies.
class OwnLog : public Cooldown {
 protected:
  // One whole search call at `at` that the service answers with `state` for rules `rules`.
  CooldownClock::duration call(CooldownClock::time_point at, const char* rules, const char* state) {
    // A reservation takes a place in both policies. The search is settled before the headers are
    // applied, so the log already holds this request when it is compared with the service's count.
    // The fetch place is given back, since no fetch is made and it would otherwise go on counting
    // as in flight.
    const Reservation r = reserve_trade_requests(at);
    EXPECT_TRUE(r.granted);
    settle_request(Policy::search, r.search, at);
    release_request(Policy::fetch, r.fetch);
    return apply_rate_limit_headers(Policy::search, {{"x-rate-limit-ip", rules}, {"x-rate-limit-ip-state", state}},
                                    false, at);
  }
};

TEST_F(OwnLog, WaitsExactlyUntilTheOldestRequestLeavesTheWindow) {
  EXPECT_EQ(call(now_, "3:10:60", "1:10:0"), 0s);
  EXPECT_EQ(call(now_ + 1s, "3:10:60", "2:10:0"), 0s);
  // The requests were made at 0, 1 and 2 s. The oldest leaves the 10 s window at 10 s, which is 8
  // s after this call; without the log the wait would be the full 10 s.
  EXPECT_EQ(call(now_ + 2s, "3:10:60", "3:10:0"), 8s) << "the first request leaves the window at 10 s";

  const Reservation early = reserve_trade_requests(now_ + 3s);
  EXPECT_FALSE(early.granted) << "the own log alone holds the fourth request back";
  EXPECT_EQ(early.wait, 7s);
  // At exactly 10 s the first request no longer counts, so the window's end is exclusive. The
  // requests from 1 and 2 s and this new one fill the limit of 3 again.
  const Reservation on_time = reserve_trade_requests(now_ + 10s);
  EXPECT_TRUE(on_time.granted);
  const Reservation next = reserve_trade_requests(now_ + 10s);
  EXPECT_FALSE(next.granted) << "the one in flight counts: the second request leaves at 11 s";
  EXPECT_EQ(next.wait, 1s);
  release_request(Policy::search, on_time.search);
  release_request(Policy::fetch, on_time.fetch);
  EXPECT_TRUE(reserve_trade_requests(now_ + 10s).granted) << "a released request does not count";
}

TEST_F(OwnLog, NeverLessThanTheServiceCounts) {
  // Another program on the same address made two requests the log does not know: they may be that recent.
  EXPECT_EQ(call(now_, "3:10:60", "3:10:0"), 10s);
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 9s), 1u);
}

TEST_F(OwnLog, AFullFetchPolicyHoldsTheSearchBack) {
  // Each round settles both places as used, and the fetch headers report one and then two requests
  // of the two allowed in 4 s.
  for (int i = 0; i < 2; ++i) {
    const Reservation r = reserve_trade_requests(now_);
    ASSERT_TRUE(r.granted);
    settle_request(Policy::search, r.search, now_);
    settle_request(Policy::fetch, r.fetch, now_);
    apply_rate_limit_headers(Policy::fetch,
                             {{"x-rate-limit-ip", "2:4:10"}, {"x-rate-limit-ip-state", i == 0 ? "1:4:0" : "2:4:0"}},
                             false, now_);
  }
  // Both policies feed one cooldown, so a full fetch window shows up here although only fetch
  // headers were applied.
  EXPECT_EQ(trade_cooldown_remaining_at(now_), 4u);
  // A reservation needs room in both policies. The fetch window is full until 4 s, so at 1 s it is
  // refused with 3 s to wait.
  const Reservation r = reserve_trade_requests(now_ + 1s);
  EXPECT_FALSE(r.granted);
  EXPECT_EQ(r.wait, 3s);
}

}  // namespace
}  // namespace tarvik::trade2
