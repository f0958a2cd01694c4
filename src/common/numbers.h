// Numbers from outside (the page, a document) turned into the program's integer types without undefined
// conversions.
#pragma once
#include <cmath>
#include <optional>

namespace tarvik {

// `v` with its fraction dropped, when that is a whole number from `lo` to `hi`; nothing for a value out of
// range, infinite or not a number.
inline std::optional<int> int_in_range(double v, int lo, int hi) {
  if (!std::isfinite(v)) return std::nullopt;
  const double whole = std::trunc(v);
  if (whole < static_cast<double>(lo) || whole > static_cast<double>(hi)) return std::nullopt;
  return static_cast<int>(whole);
}

}  // namespace tarvik
