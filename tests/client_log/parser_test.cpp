/*
 * Checks the parser that turns a piece of log text into its last zone, and the helper that tells
 * how much of a piece consists of finished lines. The area level is passed by reference: a level
 * line updates it, and a zone line takes the value it has at that moment. A caller that keeps the
 * same variable thus carries a level from one piece to the next.
 */
#include "client_log/parser.h"

#include <gtest/gtest.h>

namespace tarvik::client_log {
namespace {

constexpr const char* kStamp = "2025/01/02 10:00:00 123456 abc [INFO Client 42] ";

// Puts the stamp first, so the markers are found behind a prefix. No line end is added; callers
// join lines themselves.
std::string line(const std::string& s) { return kStamp + s; }

TEST(ParseClientLogChunk, LineRules) {
  struct Case {
    std::string text;
    std::optional<std::string> zone;
  };
  // A name is trimmed and loses its trailing dots, so "Clearfell..." gives "Clearfell", while dots
  // alone give no zone. The refused names match whole and by case: "Act 3" is dropped but "Act 3
  // Town" stays, and "(null)" is dropped but "(NULL)" stays. A bracket left open gives nothing,
  // even with the other marker further on in the line.
  const Case cases[] = {
      {line("[SCENE] Set Source [Clearfell]"), "Clearfell"},
      {line("[SCENE] Set Source [ Clearfell ]"), "Clearfell"},
      {line("[SCENE] Set Source [Login]"), std::nullopt},
      {line("[SCENE] Set Source [CHARACTER SELECT]"), std::nullopt},
      {line("[SCENE] Set Source [(null)]"), std::nullopt},
      {line("[SCENE] Set Source [(NULL)]"), "(NULL)"},
      {line("[SCENE] Set Source [(unknown)]"), std::nullopt},
      {line("[SCENE] Set Source [Act 3]"), std::nullopt},
      {line("[SCENE] Set Source [Act 10]"), std::nullopt},
      {line("[SCENE] Set Source [Atlas]"), std::nullopt},
      {line("[SCENE] Set Source [Act 3 Town]"), "Act 3 Town"},
      {line("[SCENE] Set Source [Actonian Halls]"), "Actonian Halls"},
      {line("[SCENE] Set Source [Atlas of Worlds]"), "Atlas of Worlds"},
      {line("[SCENE] Set Source []"), std::nullopt},
      {line("[SCENE] Set Source [Clearfell : You have entered Ogham."), std::nullopt},
      {line(": You have entered Clearfell..."), "Clearfell"},
      {line(": You have entered ..."), std::nullopt},
      {line(": You have entered The Grelwood. "), "The Grelwood"},
      {line("[scene] set source [Clearfell]"), std::nullopt},
      {line("Connecting to instance server"), std::nullopt},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so no level passes from one row to the next.
    std::optional<uint32_t> level;
    const auto z = parse_client_log_chunk(c.text, level);
    EXPECT_EQ(z ? std::optional<std::string>(z->zone) : std::nullopt, c.zone) << c.text;
  }
}

TEST(ParseClientLogChunk, AreaLevelIsCarriedAndUpdated) {
  const struct {
    const char* word;
    // The value expected after starting from 3. A word that is not wholly a number, is negative or
    // exceeds 4294967295 leaves the 3 in place; it does not clear it.
    std::optional<uint32_t> level;
  } cases[] = {{"45", 45}, {"+7", 7}, {"4x", 3}, {"-1", 3}, {"99999999999", 3}, {"", 3}};
  for (const auto& c : cases) {
    std::optional<uint32_t> level = 3;
    const std::string text = line(std::string("Generating level ") + c.word + " area \"G1_1\" with seed 1");
    EXPECT_FALSE(parse_client_log_chunk(text, level));
    EXPECT_EQ(level, c.level) << c.word;
  }
  // Any Unicode white space ends the word, as a blank does.
  for (const char* gap : {"\t", "\xC2\xA0", "\xE3\x80\x80"}) {
    // The gaps are a tab, a no-break space and an ideographic space. The last two take several
    // bytes in UTF-8, so a byte-wise test for blanks would read the word as "52" with stray bytes
    // and refuse it.
    std::optional<uint32_t> level;
    EXPECT_FALSE(parse_client_log_chunk(line(std::string("Generating level 52") + gap + "area \"G2_1\""), level));
    EXPECT_EQ(level, 52u) << gap;
  }
}

TEST(ParseClientLogChunk, LastZoneWinsWithTheLevelOfItsLine) {
  std::optional<uint32_t> level;
  // Clearfell is met with no level, then 2 is stored, The Grelwood takes the 2, and the 9 after it
  // changes only the carried level. Hence the zone has 2 while `level` ends at 9.
  const std::string text = line("[SCENE] Set Source [Clearfell]") + "\n" + line("Generating level 2 area \"G1_2\"") +
                           "\r\n" + line("[SCENE] Set Source [The Grelwood]") + "\r\n" +
                           line("Generating level 9 area \"G1_3\"");
  const auto z = parse_client_log_chunk(text, level);
  ASSERT_TRUE(z);
  EXPECT_EQ(*z, (ZoneFound{"The Grelwood", 2}));
  EXPECT_EQ(level, 9u);

  std::optional<uint32_t> none;
  EXPECT_EQ(parse_client_log_chunk(line("[SCENE] Set Source [Clearfell]"), none),
            (ZoneFound{"Clearfell", std::nullopt}));
}

TEST(ParseClientLogChunk, PanelAndLoginScenesKeepTheZoneBefore) {
  std::optional<uint32_t> level;
  const std::string text = line("Generating level 12 area \"G1_5\"") + "\n" +
                           line("[SCENE] Set Source [Ogham Farmlands]") + "\n" + line("[SCENE] Set Source [Act 1]") +
                           "\n" + line("[SCENE] Set Source [Atlas]") + "\n" + line("[SCENE] Set Source [(unknown)]") +
                           "\n";
  // The three scenes after Ogham Farmlands are refused names, so they neither replace the zone nor
  // clear it.
  EXPECT_EQ(parse_client_log_chunk(text, level), (ZoneFound{"Ogham Farmlands", 12}));
}

TEST(ParseClientLogChunk, CrLfLfAndCrAloneGiveTheSameZones) {
  const std::string lf = line("Generating level 5 area") + "\n" + line(": You have entered Ogham Farmlands.") + "\n" +
                         line("Generating level 7 area") + "\n";
  const auto with_ends = [&](const std::string& end) {
    std::string out;
    for (char c : lf) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  for (const std::string& text : {with_ends("\r\n"), with_ends("\r")}) {
    // Both levels start empty, so the 7 in `b` can only come from the last level line of the
    // converted text.
    std::optional<uint32_t> a, b;
    EXPECT_EQ(parse_client_log_chunk(text, b), parse_client_log_chunk(lf, a));
    EXPECT_EQ(b, 7u) << "the level line after the zone is a line of its own";
  }
  std::optional<uint32_t> level;
  EXPECT_EQ(parse_client_log_chunk(lf, level), (ZoneFound{"Ogham Farmlands", 5}));
}

TEST(CompleteLinesLength, UpToTheLastLineEnd) {
  // The length includes the line end. A pair of carriage return and line feed counts as one end,
  // so "a\r\nb" gives 3, and a final carriage return already ends its line without waiting for a
  // line feed.
  const std::pair<const char*, size_t> cases[] = {
      {"", 0}, {"no end", 0}, {"a\n", 2}, {"a\nb", 2}, {"a\r\nb", 3}, {"a\rb", 2}, {"a\r", 2}, {"a\nb\n\n", 5},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(complete_lines_length(text), want) << text;
}

}  // namespace
}  // namespace tarvik::client_log
