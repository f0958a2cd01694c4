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
  EXPECT_EQ(next_rate_limit_number(text, pos), 4u);
  EXPECT_EQ(next_rate_limit_number(text, pos), 5u);
  EXPECT_EQ(next_rate_limit_number(text, pos), std::nullopt);
  EXPECT_EQ(next_rate_limit_number(text, pos), std::nullopt);
}

class Cooldown : public ::testing::Test {
 protected:
  void SetUp() override { reset_trade_cooldown_for_tests(); }
  void TearDown() override { reset_trade_cooldown_for_tests(); }
  const CooldownClock::time_point now_ = CooldownClock::now();
};

TEST_F(Cooldown, RemainingIsWholeSecondsRoundedDownAtLeastOne) {
  EXPECT_EQ(trade_cooldown_remaining_at(now_), std::nullopt) << "no deadline yet";
  start_trade_cooldown_at(now_, 10);
  EXPECT_EQ(trade_cooldown_remaining_at(now_), 10u);
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 300ms), 9u) << "9.7 s left";
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 9600ms), 1u) << "0.4 s left";
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 10s), std::nullopt) << "deadline reached";
  EXPECT_EQ(trade_cooldown_remaining_at(now_ + 20s), std::nullopt) << "deadline passed";
}

TEST_F(Cooldown, StartReplacesEvenALaterDeadline) {
  start_trade_cooldown_at(now_, 60);
  start_trade_cooldown_at(now_, 3);
  EXPECT_EQ(trade_cooldown_remaining_at(now_), 3u);
}

TEST_F(Cooldown, EnormousSecondsNeitherOverflowNorFail) {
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
        start_trade_cooldown(static_cast<uint64_t>(5 + t));
        const auto left = trade_cooldown_remaining();
        ASSERT_TRUE(left.has_value());
        ASSERT_LE(*left, 12u);
      }
    });
  for (auto& th : threads) th.join();
}

// What the headers leave behind: the seconds of the cooldown they started, or nothing.
class RateLimitHeaders : public Cooldown {
 protected:
  std::optional<uint64_t> after(const HeaderList& headers) {
    reset_trade_cooldown_for_tests();
    apply_rate_limit_headers(headers, now_);
    return trade_cooldown_remaining_at(now_);
  }
};

TEST_F(RateLimitHeaders, Table) {
  struct Case {
    const char* what;
    HeaderList headers;
    std::optional<uint64_t> want;
  };
  const Case cases[] = {
      {"no headers", {}, std::nullopt},
      {"retry-after 30", {{"retry-after", "30"}}, 30},
      {"retry-after 0 is raised to 2", {{"retry-after", "0"}}, 2},
      {"retry-after 1 is raised to 2", {{"retry-after", "1"}}, 2},
      {"retry-after with a plus", {{"retry-after", "+5"}}, 5},
      {"retry-after with blanks around", {{"retry-after", " 7\t"}}, 7},
      {"retry-after wins over the rules",
       {{"retry-after", "30"}, {"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "7:10:0"}}, 30},
      {"retry-after as a date, the rules decide",
       {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"},
        {"x-rate-limit-ip", "8:10:60"},
        {"x-rate-limit-ip-state", "7:10:0"}},
       10},
      {"retry-after not visible text is passed over", {{"retry-after", "3\x01"}}, std::nullopt},
      {"first retry-after counts", {{"retry-after", "4"}, {"retry-after", "40"}}, 4},
      {"first pair qualifies, second does not",
       {{"x-rate-limit-ip", "8:10:60,15:60:120"}, {"x-rate-limit-ip-state", "7:10:0,1:60:0"}}, 10},
      {"below the limit", {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "6:10:0"}}, std::nullopt},
      {"length 1 raised to 2", {{"x-rate-limit-ip", "2:1:60"}, {"x-rate-limit-ip-state", "1:1:0"}}, 2},
      {"length 300 cut to 12", {{"x-rate-limit-ip", "5:300:600"}, {"x-rate-limit-ip-state", "4:300:0"}}, 12},
      {"last qualifying pair decides",
       {{"x-rate-limit-ip", "3:12:60,3:5:60"}, {"x-rate-limit-ip-state", "2:12:0,2:5:0"}}, 5},
      {"three rules, two states: only two pairs",
       {{"x-rate-limit-ip", "9:10:60,9:11:60,1:4:60"}, {"x-rate-limit-ip-state", "0:10:0,0:11:0"}}, std::nullopt},
      {"a blank after the colon moves the numbers up",  // rule "8: 10:60" reads 8, 60: length 60, cut to 12
       {{"x-rate-limit-ip", "8: 10:60"}, {"x-rate-limit-ip-state", "7:10:0"}}, 12},
      {"a blank before the state count loses it",  // state " 7:10:0" reads 10, 0: 11 reaches 8
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", " 7:10:0"}}, 10},
      {"state with one number is passed over", {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "7"}},
       std::nullopt},
      {"rules without states", {{"x-rate-limit-ip", "1:10:60"}}, std::nullopt},
      {"states not visible text",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "7:10:0\xC3\xA9"}}, std::nullopt},
      {"state at the largest number does not wrap",
       {{"x-rate-limit-ip", "8:10:60"}, {"x-rate-limit-ip-state", "18446744073709551615:10:0"}}, 10},
      {"garbage", {{"x-rate-limit-ip", ",,::,"}, {"x-rate-limit-ip-state", "::,:"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(after(c.headers), c.want) << c.what;
}

}  // namespace
}  // namespace tarvik::trade2
