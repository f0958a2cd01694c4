// Listing prices in exalted orbs.
#pragma once
#include <string_view>

namespace tarvik::trade2 {

// `amount` of `currency` in exalted orbs, with the exalted values of one divine and one chaos orb.
// Unknown currencies count as exalted.
double price_in_exalted(double amount, std::string_view currency, double divine_ex, double chaos_ex);

// Rounded to one decimal, halves away from zero.
double round_to_tenth(double value);

}  // namespace tarvik::trade2
