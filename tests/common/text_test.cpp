/*
 * Checks the text helpers that work on UTF-8 by characters and not by bytes: repair of ill-formed
 * input, trimming, lower case, counting and cutting.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace tarvik::text {
namespace {

struct LossyCase {
  std::string in;
  std::string out;
};

TEST(LossyUtf8, ReplacesEachIllFormedSubpartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  // How many marks appear depends on where a sequence breaks. E2 82 is a valid start that lacks
  // its end and gives one; after ED the byte A0 is not allowed, so ED A0 80 gives three. The row
  // with a zero byte passes its length, as the string would otherwise end there.
  const LossyCase cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},  // truncated three-byte sequence is one subpart
      {"\xE2\x82x", r + "x"},
      {"\xED\xA0\x80", r + r + r},  // surrogate: each byte on its own
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},  // overlong
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

TEST(Trim, StripsAsciiAndUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t x y \r\n"), "x y");
  EXPECT_EQ(trim("\xC2\xA0name\xE3\x80\x80"), "name");
  EXPECT_EQ(trim(" \n "), "");
}

TEST(UnicodeLower, LowersEveryScriptAndReplacesIllFormedBytes) {
  EXPECT_EQ(unicode_lower("ÄÖÜ Frost İ"), "äöü frost i̇");
  EXPECT_EQ(unicode_lower("PATH OF EXILE 2"), "path of exile 2");
  EXPECT_EQ(unicode_lower("A\xFF"
                          "B"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(CodePoints, CountAndCutAtCharacterBoundaries) {
  struct Case {
    std::string text;
    size_t n;
    std::string first;
  };
  const std::vector<Case> cases = {
      {"abc", 2, "ab"}, {"abc", 9, "abc"}, {"", 1, ""}, {"äöü", 2, "äö"},  // two-byte characters are never split
      {"€x", 1, "€"},                                                      // three bytes
      {"😀ab", 1, "😀"},                                                     // four bytes
      {"a😀", 0, ""},
  };
  // `n` counts characters and may exceed the text, which then comes back whole.
  for (const auto& c : cases) EXPECT_EQ(first_chars(c.text, c.n), c.first) << c.text << " " << c.n;
  // Four characters in ten bytes: 1 + 3 + 4 + 2.
  EXPECT_EQ(char_count("a€😀ä"), 4u);
  EXPECT_EQ(char_count(""), 0u);
}

}  // namespace
}  // namespace tarvik::text
