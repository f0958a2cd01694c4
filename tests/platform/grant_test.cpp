/*
 * Checks the rules that decide what a page may ask of the shell, mostly as tables of input and
 * expected answer. A command such as plugin:window|hide is parsed into a service and an operation,
 * whose permission text window:hide is the form a capability lists and grant_allows looks up for a
 * window. The opener's URL patterns come from the same capabilities and are matched with a star
 * glob. Event names have a character rule of their own.
 */
#include "platform/grant.h"

#include <gtest/gtest.h>

using namespace tarvik::platform;

// Parsing needs the exact lower-case prefix, the bar and text on both sides of it. The name
// hide_overlay has no prefix and is therefore no shell operation.
TEST(ShellOperation, ParsesPluginNames) {
  struct Case {
    std::string command;
    std::optional<std::pair<std::string, std::string>> parsed;
  };
  const std::vector<Case> cases = {
      {"plugin:window|hide", std::pair<std::string, std::string>{"window", "hide"}},
      {"plugin:event|listen", std::pair<std::string, std::string>{"event", "listen"}},
      {"plugin:deep-link|get_current", std::pair<std::string, std::string>{"deep-link", "get_current"}},
      {"hide_overlay", std::nullopt},
      {"plugin:window", std::nullopt},
      {"plugin:|hide", std::nullopt},
      {"plugin:window|", std::nullopt},
      {"Plugin:window|hide", std::nullopt},
  };
  for (const auto& c : cases) {
    auto op = parse_shell_operation(c.command);
    // Stops on a mismatch, so that inside the branch below the expected pair is known to be there.
    ASSERT_EQ(op.has_value(), c.parsed.has_value()) << c.command;
    if (op) {
      EXPECT_EQ(op->service, c.parsed->first);
      EXPECT_EQ(op->op, c.parsed->second);
      EXPECT_EQ(op->permission(), c.parsed->first + ":" + c.parsed->second);
    }
  }
}

TEST(Grant, AppliesToItsWindowsOnly) {
  const std::vector<Capability> caps = {
      {"main-capability", {"main"}, {"window:hide", "clipboard:read_text"}, {"https://*"}},
      {"other", {"tools"}, {"window:maximize"}, {"mailto:*"}}};
  EXPECT_TRUE(grant_allows(caps, "main", "window:hide"));
  EXPECT_TRUE(grant_allows(caps, "main", "clipboard:read_text"));
  // The permission exists, but only in the capability for the window tools.
  EXPECT_FALSE(grant_allows(caps, "main", "window:maximize"));
  // Permissions are compared whole and by case: neither a shortened name nor a capital letter
  // matches.
  EXPECT_FALSE(grant_allows(caps, "main", "window:hid"));
  EXPECT_FALSE(grant_allows(caps, "main", "Window:hide"));
  EXPECT_TRUE(grant_allows(caps, "tools", "window:maximize"));
  EXPECT_FALSE(grant_allows(caps, "nobody", "window:hide"));
  // Only the patterns of capabilities naming this window are returned, so mailto:* is absent.
  EXPECT_EQ(opener_patterns(caps, "main"), std::vector<std::string>{"https://*"});
}

TEST(UrlPatterns, TheOpenersFourPatterns) {
  const std::vector<std::string> patterns = {"mailto:*", "tel:*", "http://*", "https://*"};
  struct Case {
    std::string url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://tarvik.gg/poe2?utm_source=companion", true},
      {"http://127.0.0.1:47801/", true},
      {"HTTPS://Tarvik.gg/", true},  // schemes are not case-sensitive
      {"mailto:support@tarvik.gg", true},
      {"tel:+15551234", true},
      {"https://", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tarvik://sync?build=druid/frost-wolf", false},
      {"ftp://example.com", false},
      {"xhttps://example.com", false},
      {"https:example.com", false},
      {"", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--flag", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allowed(patterns, c.url), c.allowed) << c.url;
  // With no patterns nothing is allowed.
  EXPECT_FALSE(url_allowed({}, "https://tarvik.gg"));
}

TEST(UrlPatterns, GlobStar) {
  struct Case {
    std::string pattern, text;
    bool match;
  };
  // A star stands for any run of characters, even none, and the pattern must use up the whole
  // text. For a*a*a on aaaa, the first star takes nothing and the second takes one a. For a*b*c on
  // acb, no c is left after the b.
  const std::vector<Case> cases = {
      {"*", "", true},          {"a*", "a", true},       {"a*c", "abbbc", true}, {"a*c", "abcd", false},
      {"*b*", "abc", true},     {"a*b*c", "acb", false}, {"abc", "abc", true},   {"abc", "abcd", false},
      {"**", "anything", true}, {"a*a*a", "aaaa", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// The four marks are hyphen, slash, colon and underscore. Letters are ASCII only, so the UTF-8
// bytes of an accented one are refused, as is an empty name.
TEST(EventNames, LettersDigitsAndFourMarks) {
  for (const char* ok : {"zone-changed", "appraise-item", "deep-link-sync", "updater://progress", "a_b", "A1:b/c"})
    EXPECT_TRUE(valid_event_name(ok)) << ok;
  for (const char* bad :
       {"", "zone changed", "zone.changed", "zone\"changed", "a);alert(1);(", "zone\n", "\xC3\xA9vent", "a*"})
    EXPECT_FALSE(valid_event_name(bad)) << bad;
}
