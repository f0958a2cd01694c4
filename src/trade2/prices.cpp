#include "trade2/prices.h"

#include <cmath>
#include <string>

#include "common/text.h"

namespace tarvik::trade2 {

double price_in_exalted(double amount, std::string_view currency, double divine_ex, double chaos_ex) {
  // Every name in the table is ASCII without a "k", and the only non-ASCII characters whose full lower
  // case is ASCII are KELVIN SIGN (k) and the dotted capital I (i + a combining dot, never a match), so
  // ASCII lower-casing decides exactly as full Unicode lower-casing would.
  const std::string c = text::ascii_lower(currency);
  if (c == "c" || c == "chaos") return amount * chaos_ex;
  if (c == "div" || c == "divine") return amount * divine_ex;
  if (c == "mirror") return amount * divine_ex * 800;
  if (c == "exa" || c == "exalt" || c == "exalted") return amount;
  if (c == "alch" || c == "alchemy") return amount * 0.25;
  if (c == "vaal") return amount * 0.5;
  if (c == "regal") return amount * 0.2;
  return amount;
}

double round_to_tenth(double value) { return std::round(value * 10) / 10; }

}  // namespace tarvik::trade2
