/*
 * Checks the conversion of listed prices to exalted with fixed rates, and the rounding to one
 * decimal.
 */
#include "trade2/prices.h"

#include <gtest/gtest.h>

namespace tarvik::trade2 {
namespace {

TEST(PriceInExalted, CurrencyTable) {
  constexpr double divine = 200, chaos = 0.125;
  struct Case {
    double amount;
    const char* currency;
    double want;
  };
  // With chaos at 0.125, 4 chaos give 4 × 0.125 = 0.5. Case is ignored but blanks are not trimmed:
  // " chaos" counts as an unknown name, and unknown names leave the amount unchanged.
  const Case cases[] = {
      {4, "c", 0.5},      {4, "chaos", 0.5},       {4, "Chaos", 0.5},     {4, "CHAOS", 0.5}, {2, "div", 400},
      {2, "divine", 400}, {2, "Divine", 400},      {1, "mirror", 160000}, {3, "exa", 3},     {3, "exalt", 3},
      {3, "exalted", 3},  {3, "EXALTED", 3},       {8, "alch", 2},        {8, "alchemy", 2}, {8, "vaal", 4},
      {10, "regal", 2},   {5, "chaos orb", 5},     {5, " chaos", 5},      {5, "divine ", 5}, {5, "", 5},
      {5, "annul", 5},    {5, "d\xC4\xB0vine", 5},  // a dotted capital I lower-cases to two characters
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(price_in_exalted(c.amount, c.currency, divine, chaos), c.want) << '"' << c.currency << '"';
}

TEST(RoundToTenth, HalvesAwayFromZero) {
  struct Case {
    double value, want;
  };
  // 0.35 is stored slightly below its written value, yet it must still round up to 0.4.
  const Case cases[] = {{0.25, 0.3}, {0.35, 0.4}, {-0.25, -0.3}, {12.34, 12.3}, {0.05, 0.1}, {7, 7}, {0.04, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(round_to_tenth(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace tarvik::trade2
