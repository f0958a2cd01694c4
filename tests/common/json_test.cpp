/*
 * Measures nesting in two ways, over raw text and over a parsed value, and runs both through the
 * same cases so that they cannot drift apart.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonDepth, TextAndValueAgreeAtTheLimit) {
  struct Case {
    std::string text;
    size_t limit;
    bool within;
  };
  // Each open array or object is one level and a plain value is none. The longer text reaches 4 at
  // "[1,2]": object, array, object, array.
  const Case cases[] = {
      {"1", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {nested(256), 256, true},
      {nested(257), 256, false},
      {R"({"a":[{"b":[1,2]},3],"c":{}})", 4, true},
      {R"({"a":[{"b":[1,2]},3],"c":{}})", 3, false},
      {"[[],[],[[]]]", 3, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text_depth_within(c.text, c.limit), c.within) << c.text;
    EXPECT_EQ(json_depth_within(json::parse(c.text), c.limit), c.within) << c.text;
  }
}

TEST(JsonDepth, BracketsInsideStringsDoNotCount) {
  // The outer array and the object make 2; an escaped quote does not end its string.
  EXPECT_TRUE(json_text_depth_within(R"(["[[[[", "\"[[[[", "\\", {"k[[": "]]]"}])", 2));
  EXPECT_FALSE(json_text_depth_within(R"(["\\", [[]]])", 2)) << "an escaped backslash ends before the quote";
}

TEST(JsonDepth, AHundredThousandLevelsAreMeasuredWithoutRecursion) {
  EXPECT_FALSE(json_text_depth_within(nested(100000)));
  json deep = json::array();
  json* inner = &deep;
  // `inner` moves to the array just added, so each round goes one level deeper.
  for (int i = 0; i < 100000; ++i) inner = &inner->emplace_back(json::array());
  EXPECT_FALSE(json_depth_within(deep));
}

}  // namespace
}  // namespace tarvik
