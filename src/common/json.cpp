/*
 * Measures how deeply JSON nests, on a parsed value with an explicit stack or on raw text with a
 * bracket counter, and stops at the first level past the limit.
 */
#include "common/json.h"

#include <vector>

namespace tarvik {

bool json_depth_within(const json& v, size_t limit) {
  struct Level {
    const json* container;
    json::const_iterator next;
  };
  if (!v.is_structured()) return true;
  if (limit == 0) return false;
  std::vector<Level> stack{{&v, v.cbegin()}};
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.container->cend()) {
      stack.pop_back();
      continue;
    }
    const json& child = *top.next++;
    if (!child.is_structured()) continue;
    // The stack size is the depth of the child's parent: with limit 2, the third array of [[[]]]
    // is refused.
    if (stack.size() >= limit) return false;
    stack.push_back({&child, child.cbegin()});
  }
  return true;
}

bool json_text_depth_within(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace tarvik
