/*
 * Drives the zone watcher by hand: a test writes a log, calls start once and then tick, and
 * compares the events and the state left behind. Start reads the tail of the log that the finder
 * names, and later ticks read what was added since the stored offset. An event goes out when the
 * zone or its level differs from the last one reported. The last test runs the watcher on the
 * runtime instead, where its callback and the test share data under a lock.
 */
#include "client_log/watcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "client_log/discovery.h"
#include "feeds/test_support.h"

namespace tarvik::client_log {
namespace {
namespace fs = std::filesystem;
using testing::append_file;
using testing::TempDir;
using testing::write_file;

// The line end is part of the result, since the watcher takes only finished lines.
std::string scene(const std::string& zone) {
  return "2025/01/02 10:00:00 1 a [INFO Client 1] [SCENE] Set Source [" + zone + "]\n";
}
// Must come before the scene line it belongs to, because a zone takes the level known when its
// line is read.
std::string level(int n) {
  return "2025/01/02 10:00:00 1 a [DEBUG Client 1] Generating level " + std::to_string(n) + " area \"x\"\n";
}

// A watcher whose log is whatever `current` names, recording what it reports.
class Watch : public ::testing::Test {
 protected:
  Watch()
      : watcher_(
            [this]() -> std::optional<fs::path> {
              // Counts the lookups, which lets a test tell a rediscovery from a plain read.
              ++finds_;
              return current_;
            },
            [this](const ZoneChanged& z) { events_.push_back(serialize_zone_changed(z).dump()); }) {}

  // Builds the expected text with the same serializer as the callback, so whole events can be
  // compared. The format itself is pinned by the SerializeZoneChanged test.
  std::string event(const std::string& zone, std::optional<uint32_t> lvl, const fs::path& log) const {
    return serialize_zone_changed(ZoneChanged{zone, lvl, log.string()}).dump();
  }

  TempDir dir_;
  fs::path log_ = dir_ / "Client.txt";
  std::optional<fs::path> current_;
  int finds_ = 0;
  std::vector<std::string> events_;
  // Declared last because its callbacks use the members above: it is built after them and
  // destroyed before them.
  ZoneWatcher watcher_;
};

TEST(SerializeZoneChanged, FieldOrderAndNullLevel) {
  EXPECT_EQ(serialize_zone_changed(ZoneChanged{"Clearfell", 3, "/l/Client.txt"}).dump(),
            R"({"zone":"Clearfell","area_level":3,"log_path":"/l/Client.txt"})");
  EXPECT_EQ(serialize_zone_changed(ZoneChanged{"Clearfell", std::nullopt, "/l"}).dump(),
            R"({"zone":"Clearfell","area_level":null,"log_path":"/l"})");
}

TEST_F(Watch, TailZoneAtStartThenOnlyChanges) {
  write_file(log_, level(1) + scene("Clearfell"));
  current_ = log_;
  watcher_.start();
  EXPECT_EQ(events_, std::vector<std::string>{event("Clearfell", 1, log_)});

  watcher_.tick();  // nothing new
  append_file(log_, level(1) + scene("Clearfell"));
  watcher_.tick();  // the same zone at the same level: dropped
  // The 6 follows the zone line, so the event has 5 and only the state moves on to 6.
  append_file(log_, level(5) + scene("The Grelwood") + level(6));
  watcher_.tick();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("The Grelwood", 5, log_));
  EXPECT_EQ(watcher_.state().area_level, 6u);
  EXPECT_EQ(finds_, 1);  // no rediscovery before the 20th tick
}

// Entering the zone the page shows once more, at another area level: the page gets the new level.
TEST_F(Watch, TheSameZoneAtAnotherLevel) {
  const std::string entered = "2025/01/02 10:00:00 1 a [INFO Client 1] : You have entered Clearfell.\n";
  struct Case {
    const char* what;
    std::string at_start, then;
    std::vector<std::string> want;  // events after the one at start
  };
  // What counts is the pair of zone and level at the zone line. Going from no level to 4 is a
  // change, as is going down from 9 to 3. In the row with level 7 the zone line is read while 1
  // still holds, so the pair is the same and nothing is sent.
  const Case cases[] = {
      {"a higher level", level(1) + scene("Clearfell"), level(2) + scene("Clearfell"), {event("Clearfell", 2, log_)}},
      {"a lower level", level(9) + scene("Clearfell"), level(3) + entered, {event("Clearfell", 3, log_)}},
      {"a level where none was known",
       scene("Clearfell"),
       level(4) + scene("Clearfell"),
       {event("Clearfell", 4, log_)}},
      {"the level line of the next area after it", level(1) + scene("Clearfell"), scene("Clearfell") + level(7), {}},
      {"the same level in the other line form", level(1) + scene("Clearfell"), entered, {}},
  };
  for (const auto& c : cases) {
    write_file(log_, c.at_start);
    current_ = log_;
    events_.clear();
    // Each case needs its own watcher, because the last reported zone and the offset live in it.
    ZoneWatcher watcher([this] { return current_; },
                        [this](const ZoneChanged& z) { events_.push_back(serialize_zone_changed(z).dump()); });
    watcher.start();
    ASSERT_EQ(events_.size(), 1u) << c.what;
    events_.clear();
    append_file(log_, c.then);
    watcher.tick();
    // A second tick with nothing appended shows that the event is not sent twice.
    watcher.tick();
    EXPECT_EQ(events_, c.want) << c.what;
  }
}

TEST_F(Watch, NoLogAtStartIsLookedForEveryTick) {
  watcher_.start();
  watcher_.tick();
  watcher_.tick();
  // One lookup by start and one by each of the two ticks.
  EXPECT_EQ(finds_, 3);
  EXPECT_TRUE(events_.empty());
  write_file(log_, scene("Clearfell"));
  current_ = log_;
  // The tick that finds the log also reads its tail, so the zone is reported at once and not a
  // tick later.
  watcher_.tick();
  EXPECT_EQ(events_, std::vector<std::string>{event("Clearfell", std::nullopt, log_)});
  watcher_.tick();
  // The fourth lookup found the log; with a log in hand this tick did not look again.
  EXPECT_EQ(finds_, 4);
}

TEST_F(Watch, ShorterNewLogIsReadFromTheStart) {
  write_file(log_, std::string(5000, 'x') + "\n" + scene("Clearfell"));
  current_ = log_;
  watcher_.start();
  write_file(log_, scene("Ogham Farmlands"));  // rotated: shorter than the offset
  watcher_.tick();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("Ogham Farmlands", std::nullopt, log_));
  EXPECT_EQ(watcher_.state().offset, fs::file_size(log_));
}

// The log rewritten in place or replaced by another file, at any new length: the new content is read from
// its start, so its first zone line counts and nothing is read from the old offset as a broken line.
TEST_F(Watch, ALogRewrittenOrReplacedAtAnyLengthIsReadFromItsStart) {
  const std::string old_log = std::string(5000, 'x') + "\n" + scene("Clearfell");
  // Gives exactly n bytes, the line end included; n must be at least 1, or the count would wrap.
  // With n as the old size less the size of `fresh`, the new content is as long as the old, and
  // the file size alone cannot show the change.
  const auto filler = [](size_t n) { return std::string(n - 1, 'y') + "\n"; };
  const std::string fresh = scene("Ogham Farmlands");
  struct Case {
    const char* what;
    std::string content;
    bool by_rename;
  };
  const Case cases[] = {
      {"rewritten longer", fresh + filler(old_log.size() + 3000), false},
      {"rewritten to the same length", fresh + filler(old_log.size() - fresh.size()), false},
      {"rewritten shorter", fresh, false},
      {"replaced by a longer file", fresh + filler(old_log.size() + 3000), true},
      {"replaced by a file of the same length", fresh + filler(old_log.size() - fresh.size()), true},
  };
  for (const auto& c : cases) {
    events_.clear();
    write_file(log_, old_log);
    current_ = log_;
    ZoneWatcher watcher([this]() -> std::optional<fs::path> { return current_; },
                        [this](const ZoneChanged& z) { events_.push_back(serialize_zone_changed(z).dump()); });
    watcher.start();
    // An idle tick first, so the change meets a watcher that is already following the log.
    watcher.tick();
    if (c.by_rename) {
      // Written beside the log and then renamed over it, so the path never goes missing and simply
      // names another file afterwards.
      write_file(dir_ / "Client.new", c.content);
      fs::rename(dir_ / "Client.new", log_);
    } else {
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // file before the next tick reads it.
      std::ofstream(log_, std::ios::binary | std::ios::trunc) << c.content;  // same file, truncated and rewritten
    }
    watcher.tick();
    ASSERT_EQ(events_.size(), 2u) << c.what;
    EXPECT_EQ(events_[1], event("Ogham Farmlands", std::nullopt, log_)) << c.what;
    // An offset equal to the new size shows that the whole content was taken, filler included.
    EXPECT_EQ(watcher.state().offset, c.content.size()) << c.what;

    // Afterwards it is followed as before: an append is read once, from where the rewrite ended.
    append_file(log_, scene("The Grelwood"));
    watcher.tick();
    ASSERT_EQ(events_.size(), 3u) << c.what;
    EXPECT_EQ(events_[2], event("The Grelwood", std::nullopt, log_)) << c.what;
    watcher.tick();
    EXPECT_EQ(events_.size(), 3u) << c.what;
  }
}

TEST_F(Watch, MoreThanTheReadCapSkipsTheOlderBytes) {
  write_file(log_, scene("Clearfell"));
  current_ = log_;
  watcher_.start();
  // The scene line has 73 bytes, so with the last line end this is 74 bytes over the cap. The
  // bytes skipped are the oldest, the whole scene line among them, and the offset still moves to
  // the end of the file.
  append_file(log_, scene("Missed Zone") + std::string(kMaxReadPerTick, 'y') + "\n");
  watcher_.tick();
  EXPECT_EQ(events_.size(), 1u);
  EXPECT_EQ(watcher_.state().offset, fs::file_size(log_));
  // This adds 28 bytes less than the cap: 100 fewer in the filler, then one line end and a scene
  // line of 71 bytes. Nothing is skipped, so the zone at the end is seen.
  append_file(log_, std::string(kMaxReadPerTick - 100, 'y') + "\n" + scene("Seen Zone"));
  watcher_.tick();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("Seen Zone", std::nullopt, log_));
}

// The game writes a line in pieces: only finished lines count, joined before they are decoded.
TEST_F(Watch, ALineWrittenInPiecesIsReadOnceItEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::string zone;
  };
  const std::string entered = "2025/01/02 10:00:00 1 a [INFO Client 1] : You have entered ";
  // Decoding each piece alone would turn the halves of the cut character into replacement marks.
  // Where a carriage return has already ended the line, the line feed that comes later must not
  // yield a second event.
  const Case cases[] = {
      {"a name cut in two", {entered + "The Grel", "wood.\n"}, "The Grelwood"},
      {"a character cut in two", {entered + "Caf\xC3", "\xA9 Noir.\r\n"}, "Caf\xC3\xA9 Noir"},
      {"a carriage return alone ends the line", {entered + "Ogham Farmlands.\r"}, "Ogham Farmlands"},
      {"the line end cut from its carriage return", {entered + "Clearfell Abyss.\r", "\n"}, "Clearfell Abyss"},
      {"three pieces", {entered + "The ", "Red ", "Vale.\n"}, "The Red Vale"},
  };
  for (const auto& c : cases) {
    write_file(log_, scene("Start"));
    current_ = log_;
    events_.clear();
    ZoneWatcher watcher([this] { return current_; },
                        [this](const ZoneChanged& z) { events_.push_back(serialize_zone_changed(z).dump()); });
    watcher.start();
    for (const auto& piece : c.writes) {
      append_file(log_, piece);
      watcher.tick();
    }
    watcher.tick();
    // Exactly two events: a zone taken from a half-written name, or one read twice, would add a
    // third.
    EXPECT_EQ(events_,
              (std::vector<std::string>{event("Start", std::nullopt, log_), event(c.zone, std::nullopt, log_)}))
        << c.what;
  }
}

TEST_F(Watch, TheTailScanLeavesAnUnfinishedLineForTheNextRead) {
  write_file(log_, scene("Clearfell") + "2025/01/02 10:00:00 1 a [INFO Client 1] : You have entered The Grel");
  current_ = log_;
  watcher_.start();
  EXPECT_EQ(events_, std::vector<std::string>{event("Clearfell", std::nullopt, log_)});
  // The offset stops at the end of the last finished line, 71 bytes in, so the half line is read
  // again in full once its end arrives.
  EXPECT_EQ(watcher_.state().offset, scene("Clearfell").size());
  append_file(log_, "wood.\n");
  watcher_.tick();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("The Grelwood", std::nullopt, log_));
}

TEST_F(Watch, AnEndlessLineIsHeldToTheReadCap) {
  write_file(log_, scene("Clearfell"));
  current_ = log_;
  watcher_.start();
  for (int i = 0; i < 3; ++i) {
    // Two of these appends together already exceed the cap, so the bound is tested from the second
    // round on.
    append_file(log_, std::string(kMaxReadPerTick / 2 + 1, 'z'));
    watcher_.tick();
    EXPECT_LE(watcher_.state().unfinished.size(), kMaxReadPerTick);
  }
  append_file(log_, "\n" + scene("Ogham"));
  // The line end closes the overlong line, which is then let go, and the scene after it is parsed
  // as a line of its own.
  watcher_.tick();
  EXPECT_TRUE(watcher_.state().unfinished.empty());
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("Ogham", std::nullopt, log_));
}

TEST_F(Watch, SwitchToAnotherLogReportsItsZoneEvenWhenUnchanged) {
  const fs::path other = dir_ / "other" / "Client.txt";
  write_file(log_, level(12) + scene("Clearfell"));
  write_file(other, std::string("no zone here\n"));
  current_ = log_;
  watcher_.start();
  current_ = other;
  for (int i = 0; i < 19; ++i) watcher_.tick();
  EXPECT_EQ(events_.size(), 1u);  // rediscovery only every 20th tick
  watcher_.tick();
  EXPECT_EQ(watcher_.state().log_path, other);
  EXPECT_EQ(watcher_.state().area_level, 12u);  // carried: the new tail named no zone
  // The carried 12 makes this the same pair of zone and level as in the last event, so the new
  // path alone sends nothing.
  append_file(other, scene("Clearfell"));
  watcher_.tick();
  EXPECT_EQ(events_.size(), 1u);  // same name as the last event

  write_file(log_, scene("Clearfell"));
  current_ = log_;
  // One tick has passed since the 20th, so twenty more are sure to take in the 40th, when the
  // finder is asked again. The log now has no level line, and its event has a null level and not
  // the carried 12.
  for (int i = 0; i < 20; ++i) watcher_.tick();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("Clearfell", std::nullopt, log_));
}

TEST_F(Watch, VanishedLogIsRetriedWithoutError) {
  write_file(log_, scene("Clearfell"));
  current_ = log_;
  watcher_.start();
  fs::remove(log_);
  // The finder still names the path here, so this tick meets a log that cannot be opened; it must
  // neither throw nor send an event.
  watcher_.tick();
  write_file(log_, scene("Clearfell") + scene("Ogham"));
  // Both zones are new to read, but only the last in the piece counts, which gives one event more
  // and not two.
  watcher_.tick();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1], event("Ogham", std::nullopt, log_));
}

TEST(RunZoneWatcher, EmitsFromTheRuntimeOnAShortTick) {
  struct Shared {
    std::mutex mu;
    std::vector<std::string> zones;
  };
  // Held through shared pointers that the callbacks copy, because the spawned watcher goes on
  // after this function has returned and must not reach into its locals.
  auto shared = std::make_shared<Shared>();
  auto dir = std::make_shared<TempDir>();
  const fs::path log = *dir / "Client.txt";
  write_file(log, scene("Clearfell"));
  rt::spawn(run_zone_watcher(ZoneWatcher([dir, log]() -> std::optional<fs::path> { return log; },
                                         [shared](const ZoneChanged& z) {
                                           std::lock_guard lock(shared->mu);
                                           shared->zones.push_back(z.zone);
                                         }),
                             std::chrono::milliseconds(5)));
  // Generous waits: a loaded machine may be slow, the tick itself is short.
  auto wait_for = [&](size_t n) {
    std::vector<std::string> seen;
    // Gives up after 4000 rounds of 5 ms, at least 20 seconds, and returns what was seen, so a
    // failure shows the zones that did arrive. The sleep comes before the lock, so the callback is
    // not held up by it.
    for (int i = 0; i < 4000 && seen.size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard lock(shared->mu);
      seen = shared->zones;
    }
    return seen;
  };
  EXPECT_EQ(wait_for(1), std::vector<std::string>{"Clearfell"});
  append_file(log, scene("Ogham"));
  EXPECT_EQ(wait_for(2), (std::vector<std::string>{"Clearfell", "Ogham"}));
  // The watcher never ends; it finds nothing from here on.
  std::error_code ec;
  // The finder's copy of `dir` keeps the folder object alive, so its destructor does not run here
  // and the files are removed by hand. The error code keeps a failed removal from throwing.
  fs::remove_all(dir->path(), ec);
}

}  // namespace
}  // namespace tarvik::client_log
