// Log text of any bytes: the complete-line cut, and that parsing in two pieces split at a line end gives
// what parsing the whole gives.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client_log/parser.h"
#include "common/text.h"

using namespace tarvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t split_hint = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const size_t complete = client_log::complete_lines_length(bytes);
  if (complete > bytes.size()) std::abort();
  if (complete > 0 && bytes[complete - 1] != '\n' && bytes[complete - 1] != '\r') std::abort();
  if (bytes.substr(complete).find_first_of("\r\n") != std::string_view::npos) std::abort();

  const std::string text = text::lossy_utf8(bytes);
  std::optional<uint32_t> whole_level;
  const auto whole = client_log::parse_client_log_chunk(text, whole_level);
  if (whole && whole->zone.empty()) std::abort();

  // A split just after a line feed: the second piece carries the level of the first.
  size_t at = text.find('\n', split_hint % (text.size() + 1));
  if (at == std::string::npos) return 0;
  ++at;
  std::optional<uint32_t> level;
  const auto first = client_log::parse_client_log_chunk(std::string_view(text).substr(0, at), level);
  const auto second = client_log::parse_client_log_chunk(std::string_view(text).substr(at), level);
  const auto pieces = second ? second : first;
  if (pieces != whole || level != whole_level) std::abort();
  return 0;
}
