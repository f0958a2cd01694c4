/*
 * Tables `int_in_range`: a double is cut toward zero and returned only if the result lies within
 * both bounds.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvik {
namespace {

TEST(IntInRange, WholeNumbersInsideTheRangeOnly) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    int lo, hi;
    std::optional<int> want;
  };
  // 2147483647.9 is cut to the largest int and fits, 2147483648.0 does not; 0.9 becomes 0, below
  // the bound of 1. Converting a double outside int's range is undefined in C++, so the range has
  // to be tested first.
  const Case cases[] = {
      {12.7, kMin, kMax, 12},
      {-12.7, kMin, kMax, -12},
      {-0.5, kMin, kMax, 0},
      {2147483647.9, kMin, kMax, kMax},
      {-2147483648.9, kMin, kMax, kMin},
      {2147483648.0, kMin, kMax, std::nullopt},
      {3e9, kMin, kMax, std::nullopt},
      {-3e9, kMin, kMax, std::nullopt},
      {1e20, kMin, kMax, std::nullopt},
      {kInf, kMin, kMax, std::nullopt},
      {-kInf, kMin, kMax, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), kMin, kMax, std::nullopt},
      {0.9, 1, kMax, std::nullopt},
      {1.0, 1, kMax, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(int_in_range(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
}

}  // namespace
}  // namespace tarvik
