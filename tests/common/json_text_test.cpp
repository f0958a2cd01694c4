/*
 * Pins the strict reading of JSON text. `check` accepts a text that is exactly one valid value,
 * and `canonical` rewrites such a text compactly with sorted members; both refuse nesting beyond
 * `kMaxDepth` with an error that says so.
 */
#include "common/json_text.h"

#include <gtest/gtest.h>

namespace tarvik::json_text {
namespace {

std::string nested(size_t depth, const char* open = "[", const char* close = "]") {
  std::string s;
  for (size_t i = 0; i < depth; ++i) s += open;
  // A value in the middle keeps the text valid when `open` ends in a member name, as `{"k":` does.
  s += "1";
  for (size_t i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(JsonCheck, AcceptsOneValueAndRefusesTheRest) {
  // Blanks around the value are allowed, a second value is not, and strings must be valid UTF-8.
  // The depth limit is inclusive.
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {R"({"a":[1,2.5,-3e2,true,null,"x"]})", true},
      {" 7 ", true},
      {"\"Caf\xC3\xA9\"", true},
      {nested(kMaxDepth), true},
      {"", false},
      {"{\"cut\":", false},
      {"[1,]", false},
      {"{} {}", false},
      {"<html>portal</html>", false},
      {"\"\xff\xfe\"", false},
      {nested(kMaxDepth + 1), false},
  };
  for (const auto& c : cases) {
    // Both with and without spare room after the text.
    std::string padded = c.text;
    padded.reserve(padded.size() + kPadding);
    std::string tight = c.text;
    tight.shrink_to_fit();
    EXPECT_EQ(bool(check(padded)), c.ok) << c.text.substr(0, 40);
    EXPECT_EQ(bool(check(tight)), c.ok) << c.text.substr(0, 40);
  }
}

TEST(JsonCheck, NamesTooDeepNesting) {
  const auto r = check(nested(60000));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the document is nested deeper than 256 levels");
}

TEST(JsonCanonical, SortsMembersKeepsTheLastDuplicateAndIsCompact) {
  // "b" comes twice and the later 3 stays. Objects inside arrays are sorted too, but array order
  // is kept. "é" is written as an escape and sorts after "z".
  const auto r = canonical(R"( {"z": {"b":1, "a":2}, "b":1, "a":{"y":[{"d":1,"c":2}]}, "b":3, "é":0, "e":0 } )");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"({"a":{"y":[{"c":2,"d":1}]},"b":3,"e":0,"z":{"a":2,"b":1},"\u00e9":0})");
  EXPECT_TRUE(check(*r));
}

TEST(JsonCanonical, RefusesWithTheReason) {
  const auto portal = canonical("<html>maintenance</html>");
  ASSERT_FALSE(portal);
  // The position is kept for the reader, while the library's own prefix must not show.
  EXPECT_NE(portal.error().find("line 1, column 1"), std::string::npos) << portal.error();
  EXPECT_EQ(portal.error().find("[json.exception"), std::string::npos) << portal.error();

  // Deep nesting is refused before anything is built, also when the text is cut off or of objects.
  for (const std::string& deep : {nested(60000), nested(100000, "{\"k\":", "}"), std::string(120000, '[')}) {
    const auto r = canonical(deep);
    ASSERT_FALSE(r);
    // The text of only opening brackets is also cut off, so this message proves that depth is
    // judged first.
    EXPECT_EQ(r.error(), "the document is nested deeper than 256 levels");
  }
  EXPECT_TRUE(canonical(nested(kMaxDepth)));
}

}  // namespace
}  // namespace tarvik::json_text
