#include "common/json_text.h"

#include <simdjson.h>

#include "common/json.h"

namespace tarvik::json_text {
static_assert(kPadding >= simdjson::SIMDJSON_PADDING);

namespace {

std::string deep_message() { return "the document is nested deeper than " + std::to_string(kMaxDepth) + " levels"; }

// The reader's description of an error, without the library's bracketed tag.
std::string reader_message(const std::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

}  // namespace

Result<void> check(const std::string& text) {
  simdjson::dom::parser parser;
  // The reader counts a scalar inside the innermost container as one more level.
  if (parser.allocate(text.size(), kMaxDepth + 1) != simdjson::SUCCESS) return make_error("out of memory");
  const bool padded = text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING;
  const auto error = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/!padded).error();
  if (error == simdjson::SUCCESS) return {};
  if (error == simdjson::DEPTH_ERROR) return make_error(deep_message());
  return make_error(simdjson::error_message(error));
}

Result<std::string> canonical(std::string_view text) {
  if (!json_text_depth_within(text, kMaxDepth)) return make_error(deep_message());
  try {
    return json::parse(text).dump(-1, ' ', /*ensure_ascii=*/true);
  } catch (const json::exception& e) {
    return make_error(reader_message(e));
  }
}

}  // namespace tarvik::json_text
