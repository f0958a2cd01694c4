// The depth guard: the text count and the value count agree for every document that parses, and neither
// recurses.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/json.h"

using tarvik::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The JSON reader takes a NUL byte for the end of its input.
  text = text.substr(0, text.find('\0'));
  constexpr size_t kLimit = 32;
  const bool text_within = tarvik::json_text_depth_within(text, kLimit);
  const json v = json::parse(text, nullptr, false);
  if (v.is_discarded()) return 0;
  if (tarvik::json_depth_within(v, kLimit) != text_within) std::abort();
  if (text_within) (void)v.dump();  // within the guard, writing is safe
  return 0;
}
