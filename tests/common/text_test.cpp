/*
 * Tables the repair of broken UTF-8, where ill-formed parts become U+FFFD, and the trimming of
 * white space.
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
  // E2 82 is a correct start cut short, hence one mark. A0 may not follow ED, so each of those
  // three bytes gets its own.
  const LossyCase cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82", r},                  // truncated three-byte sequence is one subpart
      {"\xE2\x82x", r + "x"},
      {"\xED\xA0\x80", r + r + r},      // surrogate: each byte on its own
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", r + r},              // overlong
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.in), c.out) << c.in;
}

TEST(Trim, StripsAsciiAndUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t x y \r\n"), "x y");
  // Both spaces here are multi-byte and must be removed whole.
  EXPECT_EQ(trim("\xC2\xA0name\xE3\x80\x80"), "name");
  EXPECT_EQ(trim(" \n "), "");
}

}  // namespace
}  // namespace tarvik::text
