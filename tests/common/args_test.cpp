/*
 * Checks the reader that takes typed values out of a command's JSON arguments. A value that does
 * not fit throws Invalid, whose message names the argument and the command, so the reader is given
 * the command's name when it is built.
 */
#include "common/args.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

TEST(ArgumentReader, AcceptsWhatTheCommandsAllow) {
  const json args = {{"stage", 4294967295ULL},
                     {"zero", 0},
                     {"nullSlug", nullptr},
                     {"slug", "x"},
                     {"int", 3},
                     {"float", 2.5},
                     {"payload", json::array({1, 2})},
                     {"nil", nullptr}};
  const ArgReader r(args, "cmd");
  // The largest value 32 unsigned bits can hold, which must pass unchanged.
  EXPECT_EQ(r.u32("stage"), 4294967295u);
  EXPECT_EQ(r.u32("zero"), 0u);
  EXPECT_EQ(r.optional_text("nullSlug"), std::nullopt);
  EXPECT_EQ(r.optional_text("absent"), std::nullopt);
  EXPECT_EQ(r.optional_text("slug"), "x");
  EXPECT_DOUBLE_EQ(r.number("int"), 3.0);
  EXPECT_DOUBLE_EQ(r.number("float"), 2.5);
  EXPECT_EQ(r.any("payload"), json::array({1, 2}));
  EXPECT_TRUE(r.any("nil").is_null());
  // Here null and absent differ: a null is handed back as a value, while a missing key throws. For
  // optional_text both mean no value.
  EXPECT_THROW(r.any("absent"), ArgReader::Invalid);
}

TEST(ArgumentReader, RefusalsNameTheArgumentAndTheCommand) {
  const json args = {{"flag", "yes"}, {"x", 1e12}, {"name", 3}, {"x2", 7.9}};
  const ArgReader r(args, "plugin:window|set_position");
  // Returns the message, or "accepted" if nothing was thrown, so a missing refusal fails with
  // readable text.
  const auto refusal = [](auto&& read) {
    try {
      read();
    } catch (const ArgReader::Invalid& e) {
      return e.message;
    }
    return std::string("accepted");
  };
  EXPECT_EQ(refusal([&] { r.boolean("flag"); }),
            "invalid args `flag` for command `plugin:window|set_position`: invalid type: a string, expected a boolean");
  EXPECT_EQ(
      refusal([&] { r.text("name"); }),
      "invalid args `name` for command `plugin:window|set_position`: invalid type: an integer, expected a string");
  // 1e12 is a number, so the message gives the allowed range and not a type.
  EXPECT_EQ(refusal([&] { r.int_in("x", -100, 100); }),
            "invalid args `x` for command `plugin:window|set_position`: expected a number from -100 to 100");
  EXPECT_EQ(refusal([&] { r.text("absent"); }),
            "invalid args `absent` for command `plugin:window|set_position`: command plugin:window|set_position "
            "missing required key absent");
  // The fraction is cut off, not rounded: 7.9 gives 7.
  EXPECT_EQ(r.int_in("x2", -100, 100), 7);
  EXPECT_TRUE(r.any_or_null("absent").is_null());
}

}  // namespace
